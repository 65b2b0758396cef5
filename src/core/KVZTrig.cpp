#include "KVZTrig.h"

#include "KVZTrigTables.h"

#include <bit>
#include <cstdint>

namespace {

using namespace KVZTrigTables;

TExtended Constant(const TExtendedBits& bits) {
    return FromBits(bits);
}

// s + e = a + b exactly.
void TwoSum(TExtended a, TExtended b, TExtended& s, TExtended& e) {
    s = a + b;
    const TExtended bb = s - a;
    e = (a - (s - bb)) + (b - bb);
}

// Halves of 32 bits each: a = high + low exactly.
void Split(TExtended a, TExtended& high, TExtended& low) {
    const TExtended scaled = a * 4294967297.0; // 2^32 + 1
    high = scaled - (scaled - a);
    low = a - high;
}

// p + e = a * b exactly (no overflow or underflow in the ranges used here).
void TwoProduct(TExtended a, TExtended b, TExtended& p, TExtended& e) {
    TExtended ah, al, bh, bl;
    Split(a, ah, al);
    Split(b, bh, bl);
    p = a * b;
    e = (((ah * bh - p) + ah * bl) + al * bh) + al * bl;
}

template <std::size_t N> TExtended Horner(const TExtendedBits (&c)[N], TExtended z) {
    TExtended sum = Constant(c[N - 1]);
    for (std::size_t i = N - 1; i-- > 0;)
        sum = sum * z + Constant(c[i]);
    return sum;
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
TExtended SinReduced(TExtended high, TExtended low) {
    const TExtended z = high * high;
    const TExtended tail = low - low * z * 0.5 + high * z * Horner(SinCoefficients, z);
    return high + tail;
}

TExtended CosReduced(TExtended high, TExtended low) {
    TExtended z, ze;
    TwoProduct(high, high, z, ze);
    const TExtended hz = z * 0.5;
    const TExtended w = 1 - hz;
    const TExtended tail =
        (((1 - w) - hz) - ze * 0.5) + (z * z * Horner(CosCoefficients, z) - high * low);
    return w + tail;
}

} // namespace

void ExtendedSinCos(TExtended angle, TExtended& sine, TExtended& cosine) {
    const TExtendedPrecision precision;
    const TExtendedBits bits = BitsOf(angle);
    const int field = bits.SignExponent & 0x7FFF;
    if (field == 0x7FFF) {
        sine = cosine = angle != angle ? angle : FromBits(KVZExtendedBits::Indefinite);
        return;
    }
    const bool negative = (bits.SignExponent & 0x8000) != 0;
    const TExtended magnitude = negative ? -angle : angle;
    TReduced reduced{0, magnitude, 0};
    if (magnitude > Constant(HalfPi[0]) * 0.5)
        reduced = ReduceLarge(BitsOf(magnitude));
    const TExtended s = SinReduced(reduced.High, reduced.Low);
    const TExtended c = CosReduced(reduced.High, reduced.Low);
    switch (reduced.Quadrant) {
    case 0:
        sine = s;
        cosine = c;
        break;
    case 1:
        sine = c;
        cosine = -s;
        break;
    case 2:
        sine = -s;
        cosine = -c;
        break;
    default:
        sine = -c;
        cosine = s;
        break;
    }
    if (negative)
        sine = -sine;
}

namespace {

// atan(high + low) as a sum hi + lo for 0 <= high <= 1 + 1/32.
void AtanReduced(TExtended high, TExtended low, TExtended& hi, TExtended& lo) {
    if (high < 0.03125) {
        const TExtended z = high * high;
        hi = high;
        lo = low + high * z * Horner(AtanCoefficients, z);
        return;
    }
    // atan(x) = atan(c) + atan((x - c) / (1 + x c)), c = i/16 nearest x.
    const int i = static_cast<int>(static_cast<double>(high * 16 + 0.5));
    const TExtended c = static_cast<TExtended>(i) / 16;
    const TExtended numerator = high - c; // exact: c/2 <= high <= 2c
    TExtended p, pe, dh, de;
    TwoProduct(c, high, p, pe);
    TwoSum(1, p, dh, de);
    de = de + (pe + c * low);
    const TExtended th = numerator / dh;
    TExtended q, qe;
    TwoProduct(th, dh, q, qe);
    const TExtended residual = (((numerator - q) - qe) + low) - th * de;
    const TExtended tl = residual / dh;
    const TExtended z = th * th;
    const TExtended poly = th * z * Horner(AtanCoefficients, z);
    TExtended s, e;
    TwoSum(Constant(AtanTable[i][0]), th, s, e);
    hi = s;
    lo = e + (Constant(AtanTable[i][1]) + (tl + poly));
}

} // namespace

TExtended ExtendedAtan(TExtended value) {
    const TExtendedPrecision precision;
    if (value != value)
        return value;
    const bool negative = value < 0;
    const TExtended magnitude = negative ? -value : value;
    TExtended hi, lo, result;
    if (magnitude <= 1) {
        AtanReduced(magnitude, 0, hi, lo);
        result = hi + lo;
    } else {
        // atan(x) = pi/2 - atan(1/x), with 1/x as a sum of two.
        const TExtended y = 1 / magnitude;
        TExtended yl = 0;
        if (BitsOf(magnitude).SignExponent < KVZExtendedBits::Bias + 16000) {
            TExtended q, qe;
            TwoProduct(y, magnitude, q, qe);
            yl = ((1 - q) - qe) / magnitude;
        }
        AtanReduced(y, yl, hi, lo);
        TExtended s, e;
        TwoSum(Constant(HalfPi[0]), -hi, s, e);
        result = s + (e + (Constant(HalfPi[1]) - lo));
    }
    return negative ? -result : result;
}
