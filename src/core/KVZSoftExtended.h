#pragma once

// TSoftExtended: the 80-bit format computed in integers, the same bits on every platform, with
// fast paths inline for normal operands and results; the general cases are in KVZSoftExtended.cpp.

#include "KVZExtendedBits.h"
#include "KVZPlatform.h"

#include <bit>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace KVZExtendedBits {

// The general cases: special values, denormals, and results outside the normal range. Never
// inlined, so that the fast paths stay small; declared functions of their operands alone, which
// lets a caller keep its values in registers across them. They take their operands as words: a
// structure would be passed in memory, and in WebAssembly the fast path's operands were then
// stored there on every call.
[[gnu::noinline, gnu::const]] TExtendedBits AddGeneral(std::uint64_t aSignificand,
                                                       std::uint16_t aSignExponent,
                                                       std::uint64_t bSignificand,
                                                       std::uint16_t bSignExponent) noexcept;
[[gnu::noinline, gnu::const]] TExtendedBits MultiplyGeneral(std::uint64_t aSignificand,
                                                            std::uint16_t aSignExponent,
                                                            std::uint64_t bSignificand,
                                                            std::uint16_t bSignExponent) noexcept;
[[gnu::noinline, gnu::const]] TExtendedBits DivideGeneral(std::uint64_t aSignificand,
                                                          std::uint16_t aSignExponent,
                                                          std::uint64_t bSignificand,
                                                          std::uint16_t bSignExponent) noexcept;
[[gnu::noinline, gnu::const]] TExtendedBits SquareRootGeneral(std::uint64_t aSignificand,
                                                              std::uint16_t aSignExponent) noexcept;
[[gnu::noinline, gnu::const]] TExtendedBits FromDoubleGeneral(double value) noexcept;
[[gnu::noinline, gnu::const]] double ToDoubleGeneral(std::uint64_t xSignificand,
                                                     std::uint16_t xSignExponent) noexcept;

// Fast paths for the common case, both operands normal with the integer bit set, in 64-bit
// words only: WebAssembly has no 128-bit operations, and each one there is a library call.
// They decline (false) whatever leaves the normal range, which the general code then does.

struct TWords {
    std::uint64_t High;
    std::uint64_t Low;
};

// The 128-bit product from 32-bit pieces.
constexpr TWords MultiplyPieces(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32, b0 = b & 0xFFFFFFFF, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFF)};
}

constexpr TWords MultiplyWide(std::uint64_t a, std::uint64_t b) {
#ifdef DEMOBIVISTA_INT128_INSTRUCTIONS
    const TUInt128 p = TUInt128{a} * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
    return MultiplyPieces(a, b);
#endif
}

constexpr bool IsPlainNormal(const TExtendedBits& x) {
    return static_cast<unsigned>(FieldOf(x) - 1) < MaxField - 1 && (x.Significand & Top) != 0;
}

// high:low, high with its top bit set, rounded to high at the given field.
[[gnu::always_inline]] constexpr bool RoundNormal(std::uint16_t sign, int field, std::uint64_t high,
                                                  std::uint64_t low, TExtendedBits& result) {
    if (field < 1)
        return false;
    high += static_cast<std::uint64_t>((low > Top) | ((low == Top) & (high & 1)));
    if (high == 0) [[unlikely]] {
        high = Top;
        ++field;
    }
    if (field >= MaxField)
        return false;
    result = {high, static_cast<std::uint16_t>(sign | field)};
    return true;
}

[[gnu::always_inline]] constexpr bool AddNormal(const TExtendedBits& a, const TExtendedBits& b,
                                                TExtendedBits& result) {
    if (!IsPlainNormal(a) || !IsPlainNormal(b))
        return false;
    const int fa = FieldOf(a), fb = FieldOf(b);
    const bool swap = fa < fb || (fa == fb && a.Significand < b.Significand);
    int field = swap ? fb : fa;
    const int d = swap ? fb - fa : fa - fb;
    const std::uint64_t mx = swap ? b.Significand : a.Significand;
    const std::uint64_t my = swap ? a.Significand : b.Significand;
    const auto sign = static_cast<std::uint16_t>((swap ? b : a).SignExponent & 0x8000);
    // y shifted right by d across two words; below them, a sticky bit.
    std::uint64_t sh = 0, sl = 0;
    if (d < 64) [[likely]] {
        sh = my >> d;
        sl = (my << (63 - d)) << 1;
    } else if (d == 64) {
        sl = my;
    } else if (d < 128) {
        sl = (my >> (d - 64)) | ((my << (128 - d)) != 0 ? 1 : 0);
    } else {
        sl = 1;
    }
    std::uint64_t high = 0, low = 0;
    if (NegativeOf(a) == NegativeOf(b)) {
        high = mx + sh;
        // A carry out shifts the sum right by one, its last bit kept as a sticky bit.
        const std::uint64_t carry = high < mx ? 1 : 0;
        low = (sl >> carry) | (sl & carry) | ((high << 63) & (0 - carry));
        high = (high >> carry) | (carry << 63);
        field += static_cast<int>(carry);
    } else {
        low = 0 - sl;
        high = mx - sh - (sl != 0 ? 1 : 0);
        if (high != 0) [[likely]] {
            const int k = std::countl_zero(high);
            high = (high << k) | ((low >> 1) >> (63 - k));
            low <<= k;
            field -= k;
        } else {
            if (low == 0) {
                result = Zero(false);
                return true;
            }
            const int k = std::countl_zero(low);
            high = low << k;
            low = 0;
            field -= 64 + k;
        }
    }
    return RoundNormal(sign, field, high, low, result);
}

[[gnu::always_inline]] constexpr bool MultiplyNormal(const TExtendedBits& a, const TExtendedBits& b,
                                                     TExtendedBits& result) {
    if (!IsPlainNormal(a) || !IsPlainNormal(b))
        return false;
    TWords p = MultiplyWide(a.Significand, b.Significand);
    int field = FieldOf(a) + FieldOf(b) - Bias + 1;
    if ((p.High & Top) == 0) {
        p.High = (p.High << 1) | (p.Low >> 63);
        p.Low <<= 1;
        --field;
    }
    const auto sign = static_cast<std::uint16_t>((a.SignExponent ^ b.SignExponent) & 0x8000);
    return RoundNormal(sign, field, p.High, p.Low, result);
}

[[gnu::always_inline]] constexpr TExtendedBits Add(const TExtendedBits& a, const TExtendedBits& b) {
    // The general code's result is copied field by field, which keeps the operands and the
    // result out of memory on the fast path (in WebAssembly, an aggregate in a call is).
    TExtendedBits result;
    if (!AddNormal(a, b, result)) [[unlikely]] {
        const TExtendedBits general =
            AddGeneral(a.Significand, a.SignExponent, b.Significand, b.SignExponent);
        result.Significand = general.Significand;
        result.SignExponent = general.SignExponent;
    }
    return result;
}

[[gnu::always_inline]] constexpr TExtendedBits Multiply(const TExtendedBits& a,
                                                        const TExtendedBits& b) {
    TExtendedBits result;
    if (!MultiplyNormal(a, b, result)) [[unlikely]] {
        const TExtendedBits general =
            MultiplyGeneral(a.Significand, a.SignExponent, b.Significand, b.SignExponent);
        result.Significand = general.Significand;
        result.SignExponent = general.SignExponent;
    }
    return result;
}

// Estimates in doubles for the quotient and the square root. Only signed conversions, and a
// rounding by adding 2^52: WebAssembly's unsigned ones and its truncation to an integer are
// guarded sequences. The second estimate of each is an integer product, which is quicker than
// a double's round trip.

// Half a word as a double, to within a relative 2^-52.
constexpr double HalfAsDouble(std::uint64_t x) {
    return static_cast<double>(static_cast<std::int64_t>(x >> 1));
}

// The nearest integer to x, 0 <= x < 2^52: the bits below the units of x + 2^52.
constexpr std::uint64_t NearestInteger(double x) {
    return BitCast<std::uint64_t>(x + 0x1p52) & ((std::uint64_t{1} << 52) - 1);
}

// c * y, c below 2^32, in two products.
constexpr TWords MultiplyShort(std::uint64_t c, std::uint64_t y) {
    const std::uint64_t low = c * (y & 0xFFFFFFFF), middle = c * (y >> 32);
    const std::uint64_t sum = low + (middle << 32);
    return {(middle >> 32) + (sum < low ? 1 : 0), sum};
}

// The quotient of two normal operands, rounded, without a 128-bit division. With the
// numerator N = high:low below 2^64 * y, the quotient N / y lies in [2^63, 2^64): a double's
// reciprocal of y gives it to within 2^13, lowered on purpose so that the remainder stays
// positive; the remainder N - q * y, exact in two words and below 2^16 * y, over y gives the
// rest of the quotient rounded to nearest: exact or one too many, as one step down corrects.
// The remainder r < y then rounds: above, at or below the midpoint as 2r is to y.
[[gnu::always_inline]] constexpr bool DivideNormal(const TExtendedBits& a, const TExtendedBits& b,
                                                   TExtendedBits& result) {
    if (!IsPlainNormal(a) || !IsPlainNormal(b))
        return false;
    const std::uint64_t y = b.Significand;
    // N = a's significand times 2^63 when it is at least y's, else times 2^64; without branches,
    // as this and the correction below go either way about as often.
    const std::uint64_t shift = a.Significand >= y ? 1 : 0;
    const std::uint64_t high = a.Significand >> shift, low = (a.Significand << 63) & (0 - shift);
    const int field = FieldOf(a) - FieldOf(b) + Bias - 1 + static_cast<int>(shift);
    const double scale = 0x1p51 / HalfAsDouble(y);                // 2^52 / y
    const std::uint64_t inverse = NearestInteger(scale * 0x1p34); // 2^86 / y, to within 1/2
    // N / y within 2^13 + 2^12, in units of 2^13, lowered by 2^15: below it by less than 2^16.
    std::uint64_t q = (NearestInteger(HalfAsDouble(high) * scale) << 13) - 0x8000;
    TWords p = MultiplyWide(q, y);
    std::uint64_t restHigh = high - p.High - (low < p.Low ? 1 : 0), rest = low - p.Low;
    // The rest of the quotient, below 2^16, to nearest: exact or one too many. The remainder's
    // bits from 2^40 up times 2^86 / y are within 2^-7 of it, in units of 2^-46.
    const std::uint64_t top = (restHigh << 24) | (rest >> 40);
    const std::uint64_t c = (top * inverse + (std::uint64_t{1} << 45)) >> 46;
    p = MultiplyShort(c, y);
    restHigh -= p.High + (rest < p.Low ? 1 : 0);
    rest -= p.Low;
    q += c + restHigh; // restHigh is all ones if the remainder is negative (above -y), else 0
    rest += y & restHigh;
    const std::uint64_t above = y - rest; // what the quotient lacks to the next unit, times y
    const std::uint64_t fraction = rest > above ? ~std::uint64_t{0} : rest == above ? Top : 0;
    const auto sign = static_cast<std::uint16_t>((a.SignExponent ^ b.SignExponent) & 0x8000);
    return RoundNormal(sign, field, q, fraction, result);
}

// The square root of a positive normal operand without 128-bit arithmetic: n = m * 2^t in
// [2^126, 2^128) as two words, r = floor(sqrt(n)) from a double's square root (within 2^12),
// in units of 2^13 and lowered by 2^14 so that n - r^2 stays positive; that remainder over
// 2 sqrt(n) gives the rest of r rounded to nearest: exact or one too many, as one step down
// corrects. r rounds up when n - r^2 > r, as (r + 1/2)^2 = r^2 + r + 1/4; a midpoint cannot
// occur.
[[gnu::always_inline]] inline bool SquareRootNormal(const TExtendedBits& a, TExtendedBits& result) {
    if (!IsPlainNormal(a) || NegativeOf(a))
        return false;
    const int exponent = FieldOf(a) - Bias;
    const std::uint64_t m = a.Significand;
    // value = n * 2^(exponent - 63 - t), the exponent of 2 even.
    const bool even = (exponent & 1) == 0;
    const std::uint64_t high = even ? m >> 1 : m, low = even ? m << 63 : 0;
    const double root = std::sqrt(HalfAsDouble(m) * (even ? 0x1p64 : 0x1p65));
    // 2^85 / (2 sqrt(n)) to within 1/2 and 2^-30, ready before the remainder is.
    const std::uint64_t inverse = NearestInteger(0x1p84 / root);
    std::uint64_t r = (NearestInteger(root * 0x1p-13) - 2) << 13;
    TWords s = MultiplyWide(r, r);
    std::uint64_t restHigh = high - s.High - (low < s.Low ? 1 : 0), rest = low - s.Low;
    // floor(sqrt(n)) - r, below 2^15, to nearest: (n - r^2) / (sqrt(n) + r) is within 2^-34 of
    // (n - r^2) / (2 sqrt(n)), and the remainder's bits from 2^40 up times the inverse within
    // 2^-6, in units of 2^-45. Then n - (r + d)^2 = rest - d (2r + d).
    const std::uint64_t top = (restHigh << 24) | (rest >> 40);
    const std::uint64_t d = (top * inverse + (std::uint64_t{1} << 44)) >> 45;
    s = MultiplyShort(d, r);
    s = {(s.High << 1) | (s.Low >> 63), s.Low << 1};
    s.Low += d * d;
    s.High += s.Low < d * d ? 1 : 0;
    restHigh -= s.High + (rest < s.Low ? 1 : 0);
    rest -= s.Low;
    // One too many if negative, about as often as not: then, without a branch, 2r + 1 back as
    // (r + 1)^2 - r^2 = 2r + 1.
    const std::uint64_t over = restHigh >> 63;
    r += d - over;
    const std::uint64_t sum = rest + (((r << 1) | 1) & (0 - over));
    restHigh += ((r >> 63) & over) + (sum < rest ? 1 : 0);
    rest = sum;
    int field = (exponent - 63 - (even ? 63 : 64)) / 2 + 63 + Bias;
    if (restHigh != 0 || rest > r) {
        if (++r == 0) {
            r = Top;
            ++field;
        }
    }
    result = {r, static_cast<std::uint16_t>(field)};
    return true;
}

[[gnu::always_inline]] constexpr TExtendedBits Divide(const TExtendedBits& a,
                                                      const TExtendedBits& b) {
    TExtendedBits result;
    if (!DivideNormal(a, b, result)) [[unlikely]] {
        const TExtendedBits general =
            DivideGeneral(a.Significand, a.SignExponent, b.Significand, b.SignExponent);
        result.Significand = general.Significand;
        result.SignExponent = general.SignExponent;
    }
    return result;
}

[[gnu::always_inline]] inline TExtendedBits SquareRoot(const TExtendedBits& a) {
    TExtendedBits result;
    if (!SquareRootNormal(a, result)) [[unlikely]] {
        const TExtendedBits general = SquareRootGeneral(a.Significand, a.SignExponent);
        result.Significand = general.Significand;
        result.SignExponent = general.SignExponent;
    }
    return result;
}

[[gnu::always_inline]] constexpr TExtendedBits FromDouble(double value) {
    const auto bits = BitCast<std::uint64_t>(value);
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    TExtendedBits result{Top | (bits << 11), static_cast<std::uint16_t>(((bits >> 48) & 0x8000) |
                                                                        (field - 1023 + Bias))};
    if (static_cast<unsigned>(field - 1) >= 0x7FE) [[unlikely]] {
        const TExtendedBits general = FromDoubleGeneral(value);
        result.Significand = general.Significand;
        result.SignExponent = general.SignExponent;
    }
    return result;
}

[[gnu::always_inline]] constexpr double ToDouble(const TExtendedBits& x) {
    const int normal = FieldOf(x) - Bias + 1023; // the double's field, if it is normal there
    if (static_cast<unsigned>(normal - 1) < 0x7FE && (x.Significand & Top) != 0) [[likely]] {
        // Rounded to 53 bits; a carry runs into the field, up to infinity.
        const std::uint64_t sign = static_cast<std::uint64_t>(x.SignExponent & 0x8000) << 48;
        const std::uint64_t q = x.Significand >> 11, rest = x.Significand & 0x7FF;
        const std::uint64_t up = rest + (q & 1) > 0x400 ? 1 : 0;
        return BitCast<double>(sign | ((static_cast<std::uint64_t>(normal - 1) << 52) + q + up));
    }
    return ToDoubleGeneral(x.Significand, x.SignExponent);
}

} // namespace KVZExtendedBits

// The 80-bit format in integers, the same bits on every platform.
class TSoftExtended {
public:
    TExtendedBits Bits;

    constexpr TSoftExtended() = default;
    [[gnu::always_inline]] constexpr TSoftExtended(double value)
        : Bits(KVZExtendedBits::FromDouble(value)) {}
    constexpr TSoftExtended(float value) : TSoftExtended(static_cast<double>(value)) {}
    template <std::integral I>
    constexpr TSoftExtended(I value)
        : Bits(std::is_signed_v<I> && value < 0
                   ? KVZExtendedBits::FromUnsigned(true, std::uint64_t{0} -
                                                             static_cast<std::uint64_t>(value))
                   : KVZExtendedBits::FromUnsigned(false, static_cast<std::uint64_t>(value))) {}
    // For constants written as long double: rounded once from whatever long double is here.
    constexpr TSoftExtended(long double value) : Bits(FromLongDouble(value)) {}

    static constexpr TSoftExtended FromBits(const TExtendedBits& bits) {
        TSoftExtended x;
        x.Bits = bits;
        return x;
    }

    [[gnu::always_inline]] explicit constexpr operator double() const {
        return KVZExtendedBits::ToDouble(Bits);
    }

    [[gnu::always_inline]] friend constexpr TSoftExtended operator+(TSoftExtended a,
                                                                    TSoftExtended b) {
        return FromBits(KVZExtendedBits::Add(a.Bits, b.Bits));
    }
    [[gnu::always_inline]] friend constexpr TSoftExtended operator-(TSoftExtended a,
                                                                    TSoftExtended b) {
        if (KVZExtendedBits::IsNaN(a.Bits) || KVZExtendedBits::IsNaN(b.Bits))
            return FromBits(KVZExtendedBits::PickNaN(a.Bits, b.Bits));
        return FromBits(KVZExtendedBits::Add(a.Bits, KVZExtendedBits::Negate(b.Bits)));
    }
    [[gnu::always_inline]] friend constexpr TSoftExtended operator*(TSoftExtended a,
                                                                    TSoftExtended b) {
        return FromBits(KVZExtendedBits::Multiply(a.Bits, b.Bits));
    }
    friend constexpr TSoftExtended operator/(TSoftExtended a, TSoftExtended b) {
        return FromBits(KVZExtendedBits::Divide(a.Bits, b.Bits));
    }
    friend constexpr TSoftExtended operator-(TSoftExtended a) {
        return FromBits(KVZExtendedBits::Negate(a.Bits));
    }
    friend constexpr TSoftExtended operator+(TSoftExtended a) { return a; }
    constexpr TSoftExtended& operator+=(TSoftExtended b) { return *this = *this + b; }
    constexpr TSoftExtended& operator-=(TSoftExtended b) { return *this = *this - b; }
    constexpr TSoftExtended& operator*=(TSoftExtended b) { return *this = *this * b; }
    constexpr TSoftExtended& operator/=(TSoftExtended b) { return *this = *this / b; }

    [[gnu::always_inline]] friend constexpr std::partial_ordering operator<=>(TSoftExtended a,
                                                                              TSoftExtended b) {
        return KVZExtendedBits::Compare(a.Bits, b.Bits);
    }
    [[gnu::always_inline]] friend constexpr bool operator==(TSoftExtended a, TSoftExtended b) {
        return KVZExtendedBits::Compare(a.Bits, b.Bits) == 0;
    }

    // The functions of <cmath> that the core applies to it, under their names there, found by
    // argument-dependent lookup. The core calls them through KVZExtended.h's Extended* set.
    friend constexpr TSoftExtended fabs(TSoftExtended x) {
        x.Bits.SignExponent &= 0x7FFF;
        return x;
    }
    friend constexpr TSoftExtended abs(TSoftExtended x) {
        x.Bits.SignExponent &= 0x7FFF;
        return x;
    }
    friend TSoftExtended sqrt(TSoftExtended x) {
        return FromBits(KVZExtendedBits::SquareRoot(x.Bits));
    }
    friend constexpr bool isnan(TSoftExtended x) { return KVZExtendedBits::IsNaN(x.Bits); }
    friend constexpr bool isinf(TSoftExtended x) { return KVZExtendedBits::IsInfinite(x.Bits); }
    friend constexpr bool isfinite(TSoftExtended x) {
        return KVZExtendedBits::FieldOf(x.Bits) != KVZExtendedBits::MaxField;
    }
    friend constexpr bool signbit(TSoftExtended x) { return KVZExtendedBits::NegativeOf(x.Bits); }

private:
    static constexpr TExtendedBits FromLongDouble(long double value) {
#if defined(DEMOBIVISTA_LONG_DOUBLE_QUADRUPLE)
        // The quadruple format: the same exponent, 112 fraction bits, rounded once.
        const auto bits = KVZExtendedBits::BitCast<TUInt128>(value);
        const bool negative = (bits >> 127) != 0;
        const int field = static_cast<int>((bits >> 112) & 0x7FFF);
        const TUInt128 fraction = bits & ((TUInt128{1} << 112) - 1);
        if (field == 0x7FFF)
            return fraction != 0 ? KVZExtendedBits::Indefinite
                                 : KVZExtendedBits::Infinity(negative);
        if (field == 0) {
            if (fraction == 0)
                return KVZExtendedBits::Zero(negative);
            const auto high = static_cast<std::uint64_t>(fraction >> 64);
            const int k = high != 0 ? std::countl_zero(high)
                                    : 64 + std::countl_zero(static_cast<std::uint64_t>(fraction));
            return KVZExtendedBits::Round(negative, 1 - 16383 - (k - 15), fraction << k);
        }
        return KVZExtendedBits::Round(negative, field - 16383,
                                      (TUInt128{1} << 127) | (fraction << 15));
#elif defined(DEMOBIVISTA_LONG_DOUBLE_DOUBLE)
        return KVZExtendedBits::FromDouble(static_cast<double>(value));
#else
        // The x87 format itself (DEMOBIVISTA_SOFT_EXTENDED on x86): scaled into [2^63, 2^64) by
        // powers of two, which is exact, then read as an integer.
        if (value != value)
            return KVZExtendedBits::Indefinite;
        if (value == 0)
            return KVZExtendedBits::Zero(1 / value < 0);
        const bool negative = value < 0;
        long double a = negative ? -value : value;
        if (a * 0.5L == a)
            return KVZExtendedBits::Infinity(negative);
        int exponent = 0; // value = a * 2^exponent throughout
        while (a >= 0x1p64L) {
            a *= 0x1p-64L;
            exponent += 64;
        }
        while (a < 0x1p63L) {
            a *= 2;
            --exponent;
        }
        while (a >= 0x1p64L) {
            a *= 0.5L;
            ++exponent;
        }
        const auto m = static_cast<std::uint64_t>(a);
        return KVZExtendedBits::Round(negative, exponent + 63, TUInt128{m} << 64);
#endif
    }
};
