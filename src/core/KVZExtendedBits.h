#pragma once

// The x87's 80-bit format as bits (64-bit significand with its explicit integer bit, 15-bit
// exponent): its classes of values and their order, conversions from and to integers, and the
// one rounding to it from a wider significand.

#include "KVZPlatform.h"

#include <bit>
#include <compare>
#include <cstdint>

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
