#include "KVZTrig.h"

#include "KVZTrigTables.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

using namespace KVZTrigTables;

TExtended Constant(const TExtendedBits& bits) {
    return FromBits(bits);
}

template <std::size_t N> struct TCoefficients {
    TExtended Value[N];
    explicit TCoefficients(const TExtendedBits (&bits)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            Value[i] = FromBits(bits[i]);
    }
};

const TCoefficients Sin(SinCoefficients);
const TCoefficients Cos(CosCoefficients);
const TCoefficients Atan(AtanCoefficients);

// atan(i/16), high and low parts, as values: built once, so that no call assembles them anew.
struct TAtanTable {
    TExtended High[17];
    double Low[17];               // the low parts as doubles, whose precision is enough
    TExtended ComplementHigh[17]; // atan(16/i) = pi/2 - atan(i/16)
    double ComplementLow[17];
    TAtanTable() {
        for (int i = 0; i < 17; ++i) {
            High[i] = FromBits(AtanTable[i][0]);
            ComplementHigh[i] = FromBits(AtanComplementTable[i][0]);
            ComplementLow[i] = static_cast<double>(FromBits(AtanComplementTable[i][1]));
            Low[i] = static_cast<double>(FromBits(AtanTable[i][1]));
        }
    }
};
const TAtanTable AtanOfSixteenths;
// The first two parts of pi/2 have 44 bits: as doubles, exactly.
const double P1 = static_cast<double>(Constant(HalfPi3[0])),
             P2 = static_cast<double>(Constant(HalfPi3[1]));
const TExtended P3 = Constant(HalfPi3[2]);
// Doubles where their precision is enough: 2/pi only picks the multiple of pi/2 nearest, and
// the double nearest pi/4 lies below it, where the reduction leaves an angle as it is.
const double TwoOverPiValue = static_cast<double>(Constant(TwoOverPiRounded));
const TExtended HalfPiHigh = Constant(HalfPi[0]);
const double QuarterPi = static_cast<double>(HalfPiHigh * 0.5);
// Adding and taking away 1.5 * 2^63 rounds a value below 2^62 to a whole number.
constexpr double RoundingShift = 0x1.8p63;

[[gnu::always_inline]] inline TExtended Nearest(TExtended x) {
    return (x + RoundingShift) - RoundingShift;
}

// s + e = a + b exactly, for |a| >= |b|.
[[gnu::always_inline]] inline void FastTwoSum(TExtended a, TExtended b, TExtended& s,
                                              TExtended& e) {
    s = a + b;
    e = b - (s - a);
}

// Halves of 32 bits each: a = high + low exactly.
[[gnu::always_inline]] inline void Split(TExtended a, TExtended& high, TExtended& low) {
    const TExtended scaled = a * 4294967297.0; // 2^32 + 1
    high = scaled - (scaled - a);
    low = a - high;
}

// p + e = a * b exactly (no overflow or underflow in the ranges used here).
[[gnu::always_inline]] inline void TwoProduct(TExtended a, TExtended b, TExtended& p,
                                              TExtended& e) {
    TExtended ah, al, bh, bl;
    Split(a, ah, al);
    Split(b, bh, bl);
    p = a * b;
    e = (((ah * bh - p) + ah * bl) + al * bh) + al * bl;
}

// Polynomials in z by pairs of terms, which shortens the chain of dependent operations. The later
// terms weigh so little in the result that their coefficients are doubles, which load faster.
[[gnu::always_inline]] inline TExtended SinPolynomial(TExtended z) { // 9 coefficients
    const TExtended* c = Sin.Value;
    const double* d = SinCoefficientsDouble;
    const TExtended z2 = z * z, z4 = z2 * z2;
    return ((c[0] + c[1] * z) + z2 * (d[2] + d[3] * z)) +
           z4 * (((d[4] + d[5] * z) + z2 * (d[6] + d[7] * z)) + z4 * d[8]);
}

[[gnu::always_inline]] inline TExtended CosPolynomial(TExtended z) { // 9 coefficients
    const TExtended* c = Cos.Value;
    const double* d = CosCoefficientsDouble;
    const TExtended z2 = z * z, z4 = z2 * z2;
    return ((c[0] + c[1] * z) + z2 * (d[2] + d[3] * z)) +
           z4 * (((d[4] + d[5] * z) + z2 * (d[6] + d[7] * z)) + z4 * d[8]);
}

[[gnu::always_inline]] inline TExtended AtanPolynomial(TExtended z) { // 6 coefficients
    const TExtended* c = Atan.Value;
    const double* d = AtanCoefficientsDouble;
    const TExtended z2 = z * z;
    return (c[0] + d[1] * z) + z2 * ((d[2] + d[3] * z) + z2 * (d[4] + d[5] * z));
}

// ---------------------------------------------------------------------------------------------
// Argument reduction: |x| = (4k + Quadrant) * pi/2 + (High + Low), |High + Low| <= pi/4.

struct TReduced {
    int Quadrant;
    TExtended High;
    TExtended Low;
};

// Bits start .. start + 63 of 2/pi after the binary point (bit 1 weighs 1/2), zero before it.
std::uint64_t TwoOverPiWord(int start) {
    if (start <= -63)
        return 0;
    if (start < 1)
        return TwoOverPiWord(1) >> (1 - start);
    const int j = (start - 1) / 64;
    const int s = (start - 1) % 64;
    return s == 0 ? TwoOverPi[j] : (TwoOverPi[j] << s) | (TwoOverPi[j + 1] >> (64 - s));
}

// m * 2^exponent exactly, |m| < 2^64.
TExtended Scaled(bool negative, std::uint64_t m, int exponent) {
    if (m == 0)
        return 0;
    const int k = std::countl_zero(m);
    return RoundToExtended(negative, exponent + 63 - k, TUInt128{m << k} << 64);
}

// Payne and Hanek's reduction in integers: the product of the 64-bit significand with 320 bits of
// 2/pi starting where they first matter modulo 4, then the fraction times pi/2.
TReduced ReduceLarge(const TExtendedBits& bits) {
    const int exponent = (bits.SignExponent & 0x7FFF) - KVZExtendedBits::Bias;
    const std::uint64_t m = bits.Significand;
    // x * 2/pi = m * 2^(exponent - 63) * sum(b_k 2^-k); bits k < exponent - 64 give multiples of 4.
    const int first = exponent - 64;
    std::uint64_t window[5]; // most significant first
    for (int i = 0; i < 5; ++i)
        window[i] = TwoOverPiWord(first + 64 * i);
    // p = m * window, six words, least significant first; the binary point lies at bit 318.
    std::uint64_t p[6];
    TUInt128 carry = 0;
    for (int i = 0; i < 5; ++i) {
        const TUInt128 t = TUInt128{m} * window[4 - i] + carry;
        p[i] = static_cast<std::uint64_t>(t);
        carry = t >> 64;
    }
    p[5] = static_cast<std::uint64_t>(carry);
    int quadrant = static_cast<int>((p[4] >> 62) & 3);
    p[4] &= (std::uint64_t{1} << 62) - 1; // the fraction: bits 0 .. 317
    bool negative = false;
    if (p[4] >> 61) { // fraction >= 1/2: the next quadrant, minus the rest
        quadrant = (quadrant + 1) & 3;
        negative = true;
        // 2^318 - fraction
        std::uint64_t borrow = 1;
        for (int i = 0; i < 5; ++i) {
            const std::uint64_t v = ~p[i] + borrow;
            borrow = (borrow && v == 0) ? 1 : 0;
            p[i] = v;
        }
        p[4] &= (std::uint64_t{1} << 62) - 1;
    }
    // The leading bit L of the fraction, and the 128 bits from it down.
    int top = 4;
    while (top > 0 && p[top] == 0)
        --top;
    if (p[top] == 0) // an exact multiple of pi/2 cannot occur, but stay defined
        return {quadrant, 0, 0};
    const int lead = 64 * top + 63 - std::countl_zero(p[top]);
    auto bit = [&](int from) { // 64 bits from bit `from` upwards
        if (from <= -64)
            return std::uint64_t{0};
        if (from < 0)
            return p[0] << (-from);
        const int w = from / 64, s = from % 64;
        const std::uint64_t low = p[w] >> s;
        const std::uint64_t high = (s != 0 && w + 1 < 6) ? p[w + 1] << (64 - s) : 0;
        return low | high;
    };
    const TUInt128 f = (TUInt128{bit(lead - 63)} << 64) | bit(lead - 127);
    // r = f * 2^(lead - 127 - 318) * pi/2, pi/2 = HalfPiFixed * 2^-127.
    const std::uint64_t f1 = static_cast<std::uint64_t>(f >> 64),
                        f0 = static_cast<std::uint64_t>(f);
    const std::uint64_t h1 = HalfPiFixed[0], h0 = HalfPiFixed[1];
    const TUInt128 mid = (TUInt128{f1} * h0 >> 64) + (TUInt128{f0} * h1 >> 64);
    TUInt128 r = TUInt128{f1} * h1 + mid;
    int k = static_cast<int>(r >> 127) ? 0 : 1;
    r <<= k;
    const int rExponent = lead - 317 - k; // r = sig * 2^(rExponent - 127)
    // High: r rounded to 64 bits; Low: what that leaves, exactly.
    std::uint64_t high = static_cast<std::uint64_t>(r >> 64);
    const std::uint64_t rest = static_cast<std::uint64_t>(r);
    bool lowNegative = false;
    std::uint64_t low = rest;
    int highExponent = rExponent - 63;
    if (rest > KVZExtendedBits::Top || (rest == KVZExtendedBits::Top && (high & 1))) {
        if (++high == 0) {
            high = KVZExtendedBits::Top;
            ++highExponent;
        }
        low = ~rest + 1;
        lowNegative = true;
    }
    return {quadrant, Scaled(negative, high, highExponent),
            Scaled(negative != lowNegative, low, rExponent - 127)};
}

// sin and cos of High + Low, |High + Low| <= pi/4.
[[gnu::always_inline]] inline TExtended SinReduced(TExtended high, TExtended low) {
    const TExtended z = high * high;
    const TExtended tail = low - low * z * 0.5 + high * z * SinPolynomial(z);
    return high + tail;
}

[[gnu::always_inline]] inline TExtended CosReduced(TExtended high, TExtended low) {
    // high^2 = square + rest, the square of the upper half exact and the rest nearly so.
    TExtended hh, hl;
    Split(high, hh, hl);
    const TExtended square = hh * hh, rest = hl * (hh + high);
    const TExtended z = high * high;
    const TExtended hz = square * 0.5;
    const TExtended w = 1 - hz;
    const TExtended tail = (((1 - w) - hz) - rest * 0.5) + (z * z * CosPolynomial(z) - high * low);
    return w + tail;
}

} // namespace

namespace {

// Moderate angles, |x| < 2^19: Cody and Waite's reduction with pi/2 in three parts. False when
// x lies so close to a multiple of pi/2 that the integer reduction must do it.
bool ReduceModerate(TExtended x, TReduced& reduced) {
    const TExtended n = Nearest(x * TwoOverPiValue);
    const TExtended a = x - n * P1; // exact: n * P1 has at most 64 bits, and lies near x
    if (ExtendedAbs(a) < 0x1p-20)
        return false;
    const TExtended b = n * P2; // exact
    FastTwoSum(a, -b, reduced.High, reduced.Low);
    reduced.Low = reduced.Low - n * P3;
    reduced.Quadrant = static_cast<int>(static_cast<double>(n)) & 3;
    return true;
}

} // namespace

void ExtendedSinCos(TExtended angle, TExtended& sine, TExtended& cosine) {
    const TExtendedPrecision precision;
    if (!(angle - angle == 0)) { // an infinity or a NaN
        sine = cosine = angle != angle ? angle : FromBits(KVZExtendedBits::Indefinite);
        return;
    }
    if (angle == 0) { // either zero; below, the sign is found by a comparison, cheaper than its bit
        sine = angle;
        cosine = 1;
        return;
    }
    const bool negative = angle < 0;
    const TExtended magnitude = ExtendedAbs(angle);
    TReduced reduced{0, magnitude, 0};
    if (magnitude > QuarterPi) {
        if (!(magnitude < 0x1p19 && ReduceModerate(magnitude, reduced)))
            reduced = ReduceLarge(BitsOf(magnitude));
    }
    const TExtended s = SinReduced(reduced.High, reduced.Low);
    const TExtended c = CosReduced(reduced.High, reduced.Low);
    const int q = reduced.Quadrant;
    const TExtended a = (q & 1) ? c : s, b = (q & 1) ? s : c;
    sine = ((q & 2) != 0) != negative ? -a : a;
    cosine = ((q + 1) & 2) ? -b : b;
}

namespace {

// atan(x) as a sum hi + lo for 0 <= x <= 1.
[[gnu::always_inline]] inline void AtanReduced(TExtended high, TExtended& hi, TExtended& lo) {
    if (high < 0.03125) {
        const TExtended z = high * high;
        hi = high;
        lo = high * z * AtanPolynomial(z);
        return;
    }
    // atan(x) = atan(c) + atan(t), t = (x - c) / (1 + x c), c = i/16 nearest x; t is formed as
    // a sum th + tl with the exact remainder of the division.
    const TExtended sixteenths = Nearest(high * 16);
    const int i = static_cast<int>(static_cast<double>(sixteenths));
    const TExtended c = sixteenths * 0.0625;
    const TExtended numerator = high - c; // exact: c/2 <= high <= 2c
    if (i >= 8) {
        // From c = 1/2 on, the result is large enough beside t for t to be rounded twice.
        const TExtended t = numerator / (1 + c * high);
        const TExtended z = t * t;
        TExtended s, e;
        FastTwoSum(AtanOfSixteenths.High[i], t, s, e);
        hi = s;
        lo = e + (AtanOfSixteenths.Low[i] + t * z * AtanPolynomial(z));
        return;
    }
    TExtended hh, hl, dh, de;
    Split(high, hh, hl);                 // c has at most 5 bits: c * hh and c * hl are exact
    FastTwoSum(1, c * hh, dh, de);       // 1 + x c = dh + de
    FastTwoSum(dh, de + c * hl, dh, de); // |de| <= half a unit of dh
    const TExtended inverse = 1 / dh;
    const TExtended th = numerator * inverse;
    TExtended q, qe;
    TwoProduct(th, dh, q, qe);
    const TExtended residual = ((numerator - q) - qe) - th * de;
    const TExtended tl = residual * inverse;
    const TExtended z = th * th;
    const TExtended poly = th * z * AtanPolynomial(z);
    TExtended s, e;
    FastTwoSum(AtanOfSixteenths.High[i], th, s, e);
    hi = s;
    lo = e + (AtanOfSixteenths.Low[i] + (tl + poly));
}

} // namespace

TExtended ExtendedAtan(TExtended value) {
    const TExtendedPrecision precision;
    if (value != value || value == 0)
        return value;
    const bool negative = value < 0;
    const TExtended magnitude = ExtendedAbs(value);
    TExtended hi, lo, result;
    if (magnitude <= 1) {
        AtanReduced(magnitude, hi, lo);
        result = hi + lo;
    } else {
        // atan(x) = atan(1/c) - atan(t), t = (1 - c x) / (x + c), c = i/16 nearest 1/x: c has
        // at most 5 bits, so its products with the halves of x are exact, and 1 less the upper
        // one, which lies near 1, too. From x = 32 on, c = 0 and t = 1/x.
        const TExtended y = 1 / magnitude;
        const TExtended sixteenths = Nearest(y * 16);
        const int i = static_cast<int>(static_cast<double>(sixteenths));
        TExtended t = y;
        if (i != 0) {
            const TExtended c = sixteenths * 0.0625;
            TExtended xh, xl;
            Split(magnitude, xh, xl);
            t = ((1 - c * xh) - c * xl) / (magnitude + c);
        }
        const TExtended z = t * t;
        TExtended s, e;
        FastTwoSum(AtanOfSixteenths.ComplementHigh[i], -t, s, e);
        result = s + (e + (AtanOfSixteenths.ComplementLow[i] - t * z * AtanPolynomial(z)));
    }
    return negative ? -result : result;
}
