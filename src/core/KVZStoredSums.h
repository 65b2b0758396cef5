#pragma once

#include "KVZExtended.h"

#include <cmath>
#include <cstdint>

// The two steps that the analyses repeat for every point: a sum of two doubles, and a sum with
// a product of two doubles, each computed in TExtended and stored unchecked as a double, so
// rounded twice: to 64 bits, then to 53.
//
// Where TExtended is the core's own type, the double arithmetic itself settles all but about
// one case in a thousand: the error-free sum and product (Knuth's TwoSum, Dekker's product)
// give the exact value beside its double rounding, and the second rounding can only differ from
// that double when the 64-bit rounding lands on a midpoint between two doubles. Those cases,
// and anything near the ends of the double range, go to TExtended. In WebAssembly this makes the
// analyses about four times faster.

namespace KVZStoredSums {

namespace Detail {

constexpr std::uint64_t FractionBits = (std::uint64_t{1} << 52) - 1;

inline int FieldOf(double v) {
    return static_cast<int>((KVZExtendedBits::BitCast<std::uint64_t>(v) >> 52) & 0x7FF);
}

inline bool IsPowerOfTwo(double v) {
    return (KVZExtendedBits::BitCast<std::uint64_t>(v) & FractionBits) == 0;
}

// 2^(field - 1023), for a normal field.
inline double PowerOfField(int field) {
    return KVZExtendedBits::BitCast<double>(static_cast<std::uint64_t>(field) << 52);
}

// s + e = a + b exactly, for any finite a and b whose sum does not overflow.
inline void TwoSum(double a, double b, double& s, double& e) {
    s = a + b;
    const double b1 = s - a;
    e = (a - (s - b1)) + (b - b1);
}

// 1.5 times 2^52 units of the 64-bit significand in the binade of a double with this field:
// adding and taking away this rounds to whole units, ties to even.
inline double UnitShift(int field) {
    return 1.5 * PowerOfField(field - 11);
}

// Whether the double s is the double rounding of s + e + e2, e and e2 exact, e the error of the
// double rounding that gave s. s must lie well inside the normal range and not be a power of
// two (below one, the doubles and the 64-bit values are twice as close). Then either |e + e2|
// is at least a 64-bit unit short of half a unit of s, where no 64-bit rounding can reach the
// midpoint (the margin allows for e + e2 being rounded), or e2 is 0 and e is a whole number of
// 64-bit units: the 64-bit rounding changes nothing and the double rounding is the one that
// gave s, midpoints included.
inline bool Settles(double s, double e, double e2) {
    const int field = FieldOf(s);
    if (field < 54 || field >= 0x7FF || IsPowerOfTwo(s))
        return false;
    if (std::fabs(e + e2) < PowerOfField(field - 53) * (1 - 0x1p-9))
        return true;
    const double shift = UnitShift(field);
    return e2 == 0 && (e + shift) - shift == e;
}

} // namespace Detail

// a + b rounded to 64 bits, then to double: true, with the result, when double arithmetic
// settles it.
inline bool TrySum(double a, double b, double& result) {
    double s, e;
    Detail::TwoSum(a, b, s, e);
    result = s;
    return e == 0 || Detail::Settles(s, e, 0); // e == 0 only when everything was finite
}

// s + x * y, the product rounded to 64 bits, the sum to 64 bits then to double: true, with the
// result, when double arithmetic settles it.
inline bool TryProductSum(double s, double x, double y, double& result) {
    using namespace Detail;
    const double p = x * y;
    const int field = FieldOf(p);
    // Far enough from both ends of the range for the splits below not to overflow and for
    // every partial product to be exact; not a power of two, so that x y lies in p's binade.
    if (field < 256 || field > 1790 || IsPowerOfTwo(p) || FieldOf(x) >= 2000 || FieldOf(y) >= 2000)
        return false;
    // Dekker: x y = p + pe exactly, from halves of 26 bits.
    const double cx = x * 134217729.0, xh = cx - (cx - x), xl = x - xh;
    const double cy = y * 134217729.0, yh = cy - (cy - y), yl = y - yh;
    const double pe = (((xh * yh - p) + xh * yl) + xl * yh) + xl * yl;
    // The product rounded to 64 bits is p + r: pe rounded to whole 64-bit units of p's binade,
    // ties to even (p itself counts an even number of them).
    const double shift = UnitShift(field);
    const double r = (pe + shift) - shift;
    // s + p + r = s2 + e3 + e2 exactly.
    double s1, e1, t, e2, s2, e3;
    TwoSum(s, p, s1, e1);
    TwoSum(e1, r, t, e2);
    TwoSum(s1, t, s2, e3);
    result = s2;
    return Settles(s2, e3, e2);
}

[[gnu::noinline]] inline double SumInExtended(double a, double b) {
    return static_cast<double>(static_cast<TExtended>(a) + b);
}

[[gnu::noinline]] inline double ProductSumInExtended(double s, double x, double y) {
    return static_cast<double>(s + static_cast<TExtended>(x) * y);
}

} // namespace KVZStoredSums

// a + b in TExtended, rounded to double without a check.
inline double SumStored(double a, double b) {
#ifdef DEMOBIVISTA_X87_EXTENDED
    return static_cast<double>(static_cast<TExtended>(a) + b);
#else
    double result;
    if (KVZStoredSums::TrySum(a, b, result)) [[likely]]
        return result;
    return KVZStoredSums::SumInExtended(a, b);
#endif
}

// s + x * y in TExtended, rounded to double without a check.
inline double ProductSumStored(double s, double x, double y) {
#ifdef DEMOBIVISTA_X87_EXTENDED
    return static_cast<double>(s + static_cast<TExtended>(x) * y);
#else
    double result;
    if (KVZStoredSums::TryProductSum(s, x, y, result)) [[likely]]
        return result;
    return KVZStoredSums::ProductSumInExtended(s, x, y);
#endif
}
