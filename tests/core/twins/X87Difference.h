#pragma once

// The core's own 80-bit type against the x87, where long double is the x87's format: every
// operation, the comparisons and the conversions on two operands, bit for bit.

#include "KVZExtended.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#define DEMOBIVISTA_TEST_X87 1

namespace X87DifferenceDetail {

inline long double Hard(const TExtendedBits& bits) {
    long double value = 0;
    std::memcpy(&value, &bits.Significand, 8);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &bits.SignExponent, 2);
    return value;
}

inline TExtendedBits BitsOfHard(long double value) {
    TExtendedBits bits;
    std::memcpy(&bits.Significand, &value, 8);
    std::memcpy(&bits.SignExponent, reinterpret_cast<const char*>(&value) + 8, 2);
    return bits;
}

inline std::string Show(const TExtendedBits& bits) {
    char text[40];
    std::snprintf(text, sizeof text, "%04X:%016llX", bits.SignExponent,
                  static_cast<unsigned long long>(bits.Significand));
    return text;
}

} // namespace X87DifferenceDetail

// The encodings that arithmetic produces: the explicit integer bit set exactly when the
// exponent field is not zero.
inline TExtendedBits Canonical(std::uint64_t significand, std::uint16_t signExponent) {
    constexpr std::uint64_t Top = std::uint64_t{1} << 63;
    significand = (signExponent & 0x7FFF) != 0 ? significand | Top : significand & ~Top;
    return {significand, signExponent};
}

// "" when the own type gives the x87's bits for a and b (canonical encodings), for the double
// whose bits are raw and for the integer n; else the first difference.
inline std::string X87Difference(const TExtendedBits& a, const TExtendedBits& b, std::uint64_t raw,
                                 std::int64_t n) {
    using namespace X87DifferenceDetail;
    const TSoftExtended sa = TSoftExtended::FromBits(a), sb = TSoftExtended::FromBits(b);
    const long double x = Hard(a), y = Hard(b);
    const std::string operands = " of " + Show(a) + " and " + Show(b);
    const auto check = [&](const char* what, TSoftExtended soft, long double hard) {
        if (soft.Bits == BitsOfHard(hard))
            return std::string();
        return what + operands + ": " + Show(soft.Bits) + ", the x87 " + Show(BitsOfHard(hard));
    };
    std::string d;
    if (!(d = check("sum", sa + sb, x + y)).empty() ||
        !(d = check("difference", sa - sb, x - y)).empty() ||
        !(d = check("product", sa * sb, x * y)).empty() ||
        !(d = check("quotient", sa / sb, x / y)).empty() ||
        !(d = check("square root", ExtendedSqrt(sa), ExtendedSqrt(x))).empty() ||
        !(d = check("negation", -sa, -x)).empty())
        return d;
    if ((sa < sb) != (x < y) || (sa == sb) != (x == y) || (sa >= sb) != (x >= y) ||
        (sa <= sb) != (x <= y) || (sa > sb) != (x > y))
        return "a comparison" + operands;
    const double e = static_cast<double>(sa), f = static_cast<double>(x);
    if (std::memcmp(&e, &f, sizeof e) != 0 && !(e != e && f != f)) {
        char text[80];
        std::snprintf(text, sizeof text, ": %a, the x87 %a", e, f);
        return "to double" + operands + text;
    }
    double value = 0;
    std::memcpy(&value, &raw, sizeof value);
    if (!(d = check("from double", TSoftExtended(value), static_cast<long double>(value)))
             .empty() ||
        !(d = check("from integer", TSoftExtended(n), static_cast<long double>(n))).empty() ||
        !(d = check("from unsigned", TSoftExtended(static_cast<std::uint64_t>(n)),
                    static_cast<long double>(static_cast<std::uint64_t>(n))))
             .empty())
        return d;
    return "";
}

#endif
