#pragma once

// TExtended: the x87 80-bit format (64-bit significand, 15-bit exponent), rounded to nearest
// even. On x86 with an 80-bit long double it is long double itself; everywhere else, or with
// DEMOBIVISTA_SOFT_EXTENDED, it is TSoftExtended, which computes the same bits in integers.

#include <bit>
#include <cfloat>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64 &&                           \
    !defined(DEMOBIVISTA_SOFT_EXTENDED)
#define DEMOBIVISTA_X87_EXTENDED 1
#endif

__extension__ typedef unsigned __int128 TUInt128;

// The two fields of the 80-bit format: the significand with its explicit integer bit, and the
// sign with the biased exponent.
struct TExtendedBits {
    std::uint64_t Significand = 0;
    std::uint16_t SignExponent = 0;
    friend constexpr bool operator==(const TExtendedBits&, const TExtendedBits&) = default;
};

namespace KVZExtendedBits {

// std::bit_cast, which some standard libraries still lack.
template <class To, class From> constexpr To BitCast(const From& from) {
    return __builtin_bit_cast(To, from);
}

constexpr int Bias = 16383;
constexpr int MaxField = 0x7FFF;
constexpr std::uint64_t Top = std::uint64_t{1} << 63;
constexpr TExtendedBits Indefinite{Top | (Top >> 1), 0xFFFF}; // the x87's default NaN

constexpr TExtendedBits Infinity(bool negative) {
    return {Top, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | MaxField)};
}

constexpr TExtendedBits Zero(bool negative) {
    return {0, static_cast<std::uint16_t>(negative ? 0x8000 : 0)};
}

// sig * 2^(exponent - 127), sig with its bit 127 set, rounded once to nearest even, with
// gradual underflow and overflow to infinity.
constexpr TExtendedBits Round(bool negative, int exponent, TUInt128 sig) {
    const std::uint16_t sign = negative ? 0x8000 : 0;
    const int field = exponent + Bias;
    if (field >= 1) {
        std::uint64_t m = static_cast<std::uint64_t>(sig >> 64);
        const std::uint64_t rest = static_cast<std::uint64_t>(sig);
        int f = field;
        if (rest > Top || (rest == Top && (m & 1))) {
            if (++m == 0) {
                m = Top;
                ++f;
            }
        }
        if (f >= MaxField)
            return Infinity(negative);
        return {m, static_cast<std::uint16_t>(sign | f)};
    }
    // Below the normal range: the significand is shifted to the fixed exponent 1 - Bias.
    const int shift = 64 + (1 - field);
    if (shift > 128)
        return Zero(negative);
    std::uint64_t m = 0;
    bool up = false;
    if (shift == 128) {
        up = sig > (TUInt128{1} << 127);
    } else {
        m = static_cast<std::uint64_t>(sig >> shift);
        const TUInt128 rest = sig & ((TUInt128{1} << shift) - 1);
        const TUInt128 half = TUInt128{1} << (shift - 1);
        up = rest > half || (rest == half && (m & 1));
    }
    if (up)
        ++m;
    return {m, static_cast<std::uint16_t>(sign | (m >> 63))}; // a carry makes it normal
}

// A finite nonzero value as m * 2^(exponent - 63), m with its top bit set.
struct TUnpacked {
    bool Negative;
    int Exponent;
    std::uint64_t M;
};

constexpr int FieldOf(const TExtendedBits& x) {
    return x.SignExponent & MaxField;
}
constexpr bool NegativeOf(const TExtendedBits& x) {
    return (x.SignExponent & 0x8000) != 0;
}
constexpr bool IsZero(const TExtendedBits& x) {
    return FieldOf(x) != MaxField && x.Significand == 0;
}
constexpr bool IsNaN(const TExtendedBits& x) {
    return FieldOf(x) == MaxField && (x.Significand << 1) != 0;
}
constexpr bool IsInfinite(const TExtendedBits& x) {
    return FieldOf(x) == MaxField && (x.Significand << 1) == 0;
}

constexpr TUnpacked Unpack(const TExtendedBits& x) {
    const int field = FieldOf(x);
    if (field == 0) { // denormal
        const int k = std::countl_zero(x.Significand);
        return {NegativeOf(x), 1 - Bias - k, x.Significand << k};
    }
    return {NegativeOf(x), field - Bias, x.Significand};
}

constexpr TExtendedBits Quiet(const TExtendedBits& x) {
    return {x.Significand | (Top >> 1), x.SignExponent};
}

// The x87's choice: a quiet NaN before a signalling one, else the larger significand, else the
// positive one; quieted.
constexpr TExtendedBits PickNaN(const TExtendedBits& a, const TExtendedBits& b) {
    if (!IsNaN(a) || !IsNaN(b))
        return Quiet(IsNaN(a) ? a : b);
    const bool quietA = (a.Significand >> 62) & 1, quietB = (b.Significand >> 62) & 1;
    if (quietA != quietB)
        return Quiet(quietA ? a : b);
    if (a.Significand != b.Significand)
        return Quiet(a.Significand > b.Significand ? a : b);
    return Quiet(NegativeOf(a) ? b : a);
}

constexpr TExtendedBits Negate(const TExtendedBits& x) {
    return {x.Significand, static_cast<std::uint16_t>(x.SignExponent ^ 0x8000)};
}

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
#ifdef __wasm__
    return MultiplyPieces(a, b);
#else
    const TUInt128 p = TUInt128{a} * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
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

// The general cases take their operands as words: a structure would be passed in memory, and in
// WebAssembly the fast path's operands were then stored there on every call.
[[gnu::noinline]] constexpr TExtendedBits AddGeneral(std::uint64_t aSignificand,
                                                     std::uint16_t aSignExponent,
                                                     std::uint64_t bSignificand,
                                                     std::uint16_t bSignExponent) {
    TExtendedBits a{aSignificand, aSignExponent}, b{bSignificand, bSignExponent};
    if (IsNaN(a) || IsNaN(b))
        return PickNaN(a, b);
    if (IsInfinite(a) || IsInfinite(b)) {
        if (IsInfinite(a) && IsInfinite(b) && NegativeOf(a) != NegativeOf(b))
            return Indefinite;
        return IsInfinite(a) ? a : b;
    }
    if (IsZero(a) || IsZero(b)) {
        if (IsZero(a) && IsZero(b))
            return Zero(NegativeOf(a) && NegativeOf(b));
        return IsZero(a) ? b : a;
    }
    TUnpacked x = Unpack(a), y = Unpack(b);
    if (x.Exponent < y.Exponent || (x.Exponent == y.Exponent && x.M < y.M)) {
        const TUnpacked t = x;
        x = y;
        y = t;
    }
    // 63 guard bits below each significand; what falls off the smaller one is kept as a sticky bit.
    const TUInt128 big = TUInt128{x.M} << 63;
    TUInt128 small = TUInt128{y.M} << 63;
    const int d = x.Exponent - y.Exponent;
    if (d >= 127) {
        small = 1;
    } else if (d > 0) {
        const bool lost = (small & ((TUInt128{1} << d) - 1)) != 0;
        small = (small >> d) | (lost ? 1 : 0);
    }
    TUInt128 sum = x.Negative == y.Negative ? big + small : big - small;
    if (sum == 0)
        return Zero(false);
    const std::uint64_t high = static_cast<std::uint64_t>(sum >> 64);
    const int k =
        high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(sum));
    return Round(x.Negative, x.Exponent + 1 - k, sum << k);
}

[[gnu::noinline]] constexpr TExtendedBits MultiplyGeneral(std::uint64_t aSignificand,
                                                          std::uint16_t aSignExponent,
                                                          std::uint64_t bSignificand,
                                                          std::uint16_t bSignExponent) {
    const TExtendedBits a{aSignificand, aSignExponent}, b{bSignificand, bSignExponent};
    const bool negative = NegativeOf(a) != NegativeOf(b);
    if (IsNaN(a) || IsNaN(b))
        return PickNaN(a, b);
    if (IsInfinite(a) || IsInfinite(b)) {
        if (IsZero(a) || IsZero(b))
            return Indefinite;
        return Infinity(negative);
    }
    if (IsZero(a) || IsZero(b))
        return Zero(negative);
    const TUnpacked x = Unpack(a), y = Unpack(b);
    const TUInt128 product = TUInt128{x.M} * y.M;
    const int k = static_cast<int>(product >> 127) ? 0 : 1;
    return Round(negative, x.Exponent + y.Exponent + 1 - k, product << k);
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

[[gnu::noinline]] constexpr TExtendedBits DivideGeneral(std::uint64_t aSignificand,
                                                        std::uint16_t aSignExponent,
                                                        std::uint64_t bSignificand,
                                                        std::uint16_t bSignExponent) {
    const TExtendedBits a{aSignificand, aSignExponent}, b{bSignificand, bSignExponent};
    const bool negative = NegativeOf(a) != NegativeOf(b);
    if (IsNaN(a) || IsNaN(b))
        return PickNaN(a, b);
    if (IsInfinite(a))
        return IsInfinite(b) ? Indefinite : Infinity(negative);
    if (IsInfinite(b))
        return Zero(negative);
    if (IsZero(b))
        return IsZero(a) ? Indefinite : Infinity(negative);
    if (IsZero(a))
        return Zero(negative);
    const TUnpacked x = Unpack(a), y = Unpack(b);
    // 128 quotient bits in two long divisions, then whether anything remains.
    const TUInt128 numerator = TUInt128{x.M} << 64;
    const TUInt128 q = numerator / y.M;
    const TUInt128 r = numerator % y.M;
    const TUInt128 numerator2 = r << 64;
    const std::uint64_t q2 = static_cast<std::uint64_t>(numerator2 / y.M);
    const bool sticky = numerator2 % y.M != 0;
    if (q >> 64) {
        const TUInt128 sig = (q << 63) | (q2 >> 1) | ((q2 & 1) | (sticky ? 1 : 0));
        return Round(negative, x.Exponent - y.Exponent, sig);
    }
    const TUInt128 sig = (q << 64) | q2 | (sticky ? 1 : 0);
    return Round(negative, x.Exponent - y.Exponent - 1, sig);
}

[[gnu::noinline]] inline TExtendedBits SquareRootGeneral(std::uint64_t aSignificand,
                                                         std::uint16_t aSignExponent) {
    const TExtendedBits a{aSignificand, aSignExponent};
    if (IsNaN(a))
        return Quiet(a);
    if (IsZero(a))
        return a;
    if (NegativeOf(a))
        return Indefinite;
    if (IsInfinite(a))
        return a;
    const TUnpacked x = Unpack(a);
    // n = m * 2^t with an even exponent left over: value = n * 2^(e - 63 - t).
    const int t = ((x.Exponent + 1) & 1) ? 63 : 64;
    const TUInt128 n = TUInt128{x.M} << t;
    // A double's square root as the first guess, one Newton step, then exact correction.
    double guess = std::sqrt(static_cast<double>(n));
    std::uint64_t r =
        guess >= 18446744073709551615.0 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(guess);
    if (r < Top)
        r = Top;
    const TUInt128 next = (TUInt128{r} + n / r) >> 1;
    r = next >> 64 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(next);
    while (TUInt128{r} * r > n)
        --r;
    TUInt128 rest = n - TUInt128{r} * r;
    while (rest >= 2 * TUInt128{r} + 1) {
        rest -= 2 * TUInt128{r} + 1;
        ++r;
    }
    int exponent = (x.Exponent - 63 - t) / 2 + 63;
    if (rest > r) { // above the midpoint; an exact midpoint cannot occur
        if (++r == 0) {
            r = Top;
            ++exponent;
        }
    }
    return {r, static_cast<std::uint16_t>(exponent + Bias)};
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

// Negative, equal, positive or unordered.
constexpr std::partial_ordering Compare(const TExtendedBits& a, const TExtendedBits& b) {
    if (IsNaN(a) || IsNaN(b))
        return std::partial_ordering::unordered;
    if (IsZero(a) && IsZero(b))
        return std::partial_ordering::equivalent;
    const bool na = NegativeOf(a), nb = NegativeOf(b);
    if (na != nb)
        return na ? std::partial_ordering::less : std::partial_ordering::greater;
    // Same sign: the magnitude order is that of (field, significand), denormals included.
    const int fa = FieldOf(a), fb = FieldOf(b);
    if (fa == fb && a.Significand == b.Significand)
        return std::partial_ordering::equivalent;
    const bool smaller = fa != fb ? fa < fb : a.Significand < b.Significand;
    return smaller != na ? std::partial_ordering::less : std::partial_ordering::greater;
}

[[gnu::noinline]] constexpr TExtendedBits FromDoubleGeneral(double value) {
    const auto bits = BitCast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint16_t sign = negative ? 0x8000 : 0;
    if (field == 0x7FF) {
        if (fraction == 0)
            return Infinity(negative);
        return {Top | (Top >> 1) | (fraction << 11), static_cast<std::uint16_t>(sign | MaxField)};
    }
    if (field == 0) {
        if (fraction == 0)
            return Zero(negative);
        const int k = std::countl_zero(fraction);
        return {fraction << k, static_cast<std::uint16_t>(sign | (-1011 - k + Bias))};
    }
    return {Top | (fraction << 11), static_cast<std::uint16_t>(sign | (field - 1023 + Bias))};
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

[[gnu::noinline]] constexpr double ToDoubleGeneral(std::uint64_t xSignificand,
                                                   std::uint16_t xSignExponent) {
    const TExtendedBits x{xSignificand, xSignExponent};
    const bool negative = NegativeOf(x);
    const std::uint64_t sign = negative ? Top : 0;
    if (IsNaN(x))
        return BitCast<double>(sign | 0x7FF8000000000000 | ((x.Significand << 1) >> 12));
    if (IsInfinite(x))
        return BitCast<double>(sign | 0x7FF0000000000000);
    if (IsZero(x))
        return BitCast<double>(sign);
    const TUnpacked u = Unpack(x);
    const int field = u.Exponent + 1023;
    if (field >= 0x7FF)
        return BitCast<double>(sign | 0x7FF0000000000000);
    // The significand shifted to 53 bits (fewer for a denormal double); a carry of the rounding
    // runs into the exponent field, which is what it should do.
    const int shift = field >= 1 ? 11 : 11 + (1 - field);
    if (shift > 64)
        return BitCast<double>(sign);
    std::uint64_t m = 0;
    bool up = false;
    if (shift == 64) {
        up = u.M > Top;
    } else {
        m = u.M >> shift;
        const std::uint64_t rest = u.M & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        up = rest > half || (rest == half && (m & 1));
    }
    m += up ? 1 : 0;
    std::uint64_t bits = field >= 1 ? (static_cast<std::uint64_t>(field - 1) << 52) + m : m;
    if (bits >= 0x7FF0000000000000)
        bits = 0x7FF0000000000000;
    return BitCast<double>(sign | bits);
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

constexpr TExtendedBits FromUnsigned(bool negative, std::uint64_t magnitude) {
    if (magnitude == 0)
        return Zero(false);
    const int k = std::countl_zero(magnitude);
    return {magnitude << k, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (63 - k + Bias))};
}

// Truncation toward zero; false for a NaN, an infinity or a value outside the signed 64-bit range.
constexpr bool Truncate(const TExtendedBits& x, std::int64_t& result) {
    const int field = FieldOf(x);
    if (field == MaxField)
        return false;
    const int exponent = field - Bias;
    if (exponent < 0) {
        result = 0;
        return true;
    }
    const bool negative = NegativeOf(x);
    if (exponent >= 63) {
        if (exponent == 63 && negative && x.Significand == Top) {
            result = INT64_MIN;
            return true;
        }
        return false;
    }
    const std::uint64_t magnitude = x.Significand >> (63 - exponent);
    result =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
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

private:
    static constexpr TExtendedBits FromLongDouble(long double value) {
#if LDBL_MANT_DIG == 113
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
#elif LDBL_MANT_DIG == 53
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

// The functions of <cmath> that the core applies to TExtended.
namespace std {
constexpr TSoftExtended fabs(TSoftExtended x) {
    x.Bits.SignExponent &= 0x7FFF;
    return x;
}
constexpr TSoftExtended abs(TSoftExtended x) {
    return fabs(x);
}
inline TSoftExtended sqrt(TSoftExtended x) {
    return TSoftExtended::FromBits(KVZExtendedBits::SquareRoot(x.Bits));
}
constexpr bool isnan(TSoftExtended x) {
    return KVZExtendedBits::IsNaN(x.Bits);
}
constexpr bool isinf(TSoftExtended x) {
    return KVZExtendedBits::IsInfinite(x.Bits);
}
constexpr bool isfinite(TSoftExtended x) {
    return KVZExtendedBits::FieldOf(x.Bits) != KVZExtendedBits::MaxField;
}
constexpr bool signbit(TSoftExtended x) {
    return KVZExtendedBits::NegativeOf(x.Bits);
}
} // namespace std

#ifdef DEMOBIVISTA_X87_EXTENDED

using TExtended = long double;

inline TExtendedBits BitsOf(TExtended value) {
    TExtendedBits bits;
    std::memcpy(&bits.Significand, &value, 8);
    std::memcpy(&bits.SignExponent, reinterpret_cast<const char*>(&value) + 8, 2);
    return bits;
}

inline TExtended FromBits(const TExtendedBits& bits) {
    TExtended value = 0;
    std::memcpy(&value, &bits.Significand, 8);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &bits.SignExponent, 2);
    return value;
}

#else

using TExtended = TSoftExtended;

inline TExtendedBits BitsOf(TExtended value) {
    return value.Bits;
}

inline TExtended FromBits(const TExtendedBits& bits) {
    return TSoftExtended::FromBits(bits);
}

#endif

// For its lifetime, the x87 computes with a 64-bit significand, rounds to nearest and masks its
// exceptions, whatever the thread had set (a Windows thread may start at 53 bits); then what
// was there is put back. Each public function of the core that computes in TExtended holds one.
// Where TExtended is the core's own type there is nothing to set.
class TExtendedPrecision {
public:
#ifdef DEMOBIVISTA_X87_EXTENDED
    TExtendedPrecision() {
        __asm__ volatile("fnstcw %0" : "=m"(Found));
        if ((Found & Fields) != Wanted) [[unlikely]] {
            const std::uint16_t wanted = static_cast<std::uint16_t>((Found & ~Fields) | Wanted);
            __asm__ volatile("fldcw %0" : : "m"(wanted) : "memory");
            Changed = true;
        }
    }
    ~TExtendedPrecision() {
        if (Changed) [[unlikely]] {
            __asm__ volatile("fldcw %0" : : "m"(Found) : "memory");
        }
    }
#else
    TExtendedPrecision() {}
    ~TExtendedPrecision() {}
#endif
    TExtendedPrecision(const TExtendedPrecision&) = delete;
    TExtendedPrecision& operator=(const TExtendedPrecision&) = delete;

#ifdef DEMOBIVISTA_X87_EXTENDED
private:
    static constexpr std::uint16_t Fields = 0x0F3F; // precision, rounding, exception masks
    static constexpr std::uint16_t Wanted = 0x033F; // 64 bits, to nearest, all masked
    std::uint16_t Found = 0;
    bool Changed = false;
#endif
};

// The value sig * 2^(exponent - 127), with bit 127 of sig set, rounded once to nearest even.
inline TExtended RoundToExtended(bool negative, int exponent, TUInt128 sig) {
    return FromBits(KVZExtendedBits::Round(negative, exponent, sig));
}
