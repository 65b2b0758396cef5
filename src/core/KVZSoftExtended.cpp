#include "KVZSoftExtended.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace KVZExtendedBits {

TExtendedBits AddGeneral(std::uint64_t aSignificand, std::uint16_t aSignExponent,
                         std::uint64_t bSignificand, std::uint16_t bSignExponent) noexcept {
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
    // x becomes the operand of larger magnitude, so d is never negative, the difference cannot
    // wrap and the result takes x's sign.
    if (x.Exponent < y.Exponent || (x.Exponent == y.Exponent && x.M < y.M)) {
        const TUnpacked t = x;
        x = y;
        y = t;
    }
    // 63 guard bits below each significand; what falls off the smaller one is kept as a sticky bit.
    const TUInt128 big = TUInt128{x.M} << 63;
    TUInt128 small = TUInt128{y.M} << 63;
    const int d = x.Exponent - y.Exponent;
    // small is below 2^127, so from this distance only the sticky bit would remain; the test also
    // keeps the shift below under 128.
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
    // The leading bit of big is bit 126. 1 + 1 carries into bit 127, so k = 0 and the exponent
    // rises by 1; with neither carry nor cancellation k = 1 leaves it as it was.
    const int k =
        high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(sum));
    return Round(x.Negative, x.Exponent + 1 - k, sum << k);
}

TExtendedBits MultiplyGeneral(std::uint64_t aSignificand, std::uint16_t aSignExponent,
                              std::uint64_t bSignificand, std::uint16_t bSignExponent) noexcept {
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
    // Two significands of at least 2^63 multiply to at least 2^126, so one shift is enough: 1.5 x
    // 1.5 = 2.25 sets bit 127 and gets exponent 1, while 1 x 1 takes k = 1 and stays at 0.
    const int k = static_cast<int>(product >> 127) ? 0 : 1;
    return Round(negative, x.Exponent + y.Exponent + 1 - k, product << k);
}

TExtendedBits DivideGeneral(std::uint64_t aSignificand, std::uint16_t aSignExponent,
                            std::uint64_t bSignificand, std::uint16_t bSignExponent) noexcept {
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
    // q has 65 bits when x.M is at least y.M; q2 then gives up its lowest bit, which joins the
    // sticky one.
    if (q >> 64) {
        const TUInt128 sig = (q << 63) | (q2 >> 1) | ((q2 & 1) | (sticky ? 1 : 0));
        return Round(negative, x.Exponent - y.Exponent, sig);
    }
    // Here x.M is below y.M and the exponent drops by one: 1 / 3 has exponents 0 and 1, giving 0 -
    // 1 - 1 = -2, as 1/3 is 1.33 x 2^-2.
    const TUInt128 sig = (q << 64) | q2 | (sticky ? 1 : 0);
    return Round(negative, x.Exponent - y.Exponent - 1, sig);
}

TExtendedBits SquareRootGeneral(std::uint64_t aSignificand, std::uint16_t aSignExponent) noexcept {
    const TExtendedBits a{aSignificand, aSignExponent};
    if (IsNaN(a))
        return Quiet(a);
    // Tested before the sign, so that the root of -0 is -0.
    if (IsZero(a))
        return a;
    if (NegativeOf(a))
        return Indefinite;
    if (IsInfinite(a))
        return a;
    const TUnpacked x = Unpack(a);
    // n = m * 2^t with an even exponent left over: value = n * 2^(e - 63 - t).
    const int t = ((x.Exponent + 1) & 1) ? 63 : 64;
    // n lies from 2^126 up to 2^128, so its root fills 64 bits with the top bit set.
    const TUInt128 n = TUInt128{x.M} << t;
    // A double's square root as the first guess, one Newton step, then exact correction.
    double guess = std::sqrt(static_cast<double>(n));
    std::uint64_t r =
        guess >= 18446744073709551615.0 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(guess);
    if (r < Top)
        r = Top;
    const TUInt128 next = (TUInt128{r} + n / r) >> 1;
    r = next >> 64 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(next);
    // This loop and the next leave r as the whole part of the root, whichever side the guess fell
    // on; a step up takes (r + 1)^2 - r^2 = 2r + 1 from the rest.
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

TExtendedBits FromDoubleGeneral(double value) noexcept {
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
        // A denormal is fraction x 2^-1074; the smallest, fraction 1, gives k = 63 and exponent
        // -1011 - 63 = -1074.
        const int k = std::countl_zero(fraction);
        return {fraction << k, static_cast<std::uint16_t>(sign | (-1011 - k + Bias))};
    }
    return {Top | (fraction << 11), static_cast<std::uint16_t>(sign | (field - 1023 + Bias))};
}

double ToDoubleGeneral(std::uint64_t xSignificand, std::uint16_t xSignExponent) noexcept {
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
    // Shifting a 64-bit value by 64 is undefined, so this case stands apart. The value lies from
    // 2^-1075 up to 2^-1074, the smallest denormal: exactly half of that ties to even, zero, and
    // more rounds up.
    if (shift == 64) {
        up = u.M > Top;
    } else {
        m = u.M >> shift;
        const std::uint64_t rest = u.M & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        up = rest > half || (rest == half && (m & 1));
    }
    m += up ? 1 : 0;
    // For a normal result m still holds the leading 1 as bit 52, which restores the one taken off
    // the field: 1.0 gives (1022 << 52) + 2^52, field 1023.
    std::uint64_t bits = field >= 1 ? (static_cast<std::uint64_t>(field - 1) << 52) + m : m;
    if (bits >= 0x7FF0000000000000)
        bits = 0x7FF0000000000000;
    return BitCast<double>(sign | bits);
}

} // namespace KVZExtendedBits
