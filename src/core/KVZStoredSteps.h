#pragma once

#include "KVZExtended.h"
#include "KVZPlatform.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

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

// Each step that needs the error of a product comes twice, as its template argument Fused says:
// with Dekker's product on any processor, and with a fused multiply-add, written out where it is
// exact (the build keeps -ffp-contract=off, so nothing else is fused). Both give the same bits.
// Without an argument, a step takes the fused product where every processor of the platform has
// one (DEMOBIVISTA_ALWAYS_FUSED); on x86-64 the analyses choose at run time (KVZAnalyses.cpp).

namespace KVZStoredSums {

#ifdef DEMOBIVISTA_ALWAYS_FUSED
inline constexpr bool DefaultFused = true;
#else
inline constexpr bool DefaultFused = false;
#endif

namespace Detail {

// s + e = a + b exactly, for any finite a and b whose sum does not overflow; lane by lane for
// pairs.
template <class T> inline void TwoSum(T a, T b, T& s, T& e) {
    s = a + b;
    const T b1 = s - a;
    e = (a - (s - b1)) + (b - b1);
}

inline double Magnitude(double v) {
    return std::fabs(v);
}

#ifdef DEMOBIVISTA_DOUBLE_VECTORS
typedef std::int64_t TMaskVector __attribute__((vector_size(16)));

inline TDoubleVector Magnitude(TDoubleVector v) {
#ifdef __wasm_simd128__
    return __builtin_wasm_abs_f64x2(v); // one instruction, the same bits
#else
    constexpr std::int64_t NoSign = 0x7FFFFFFFFFFFFFFF;
    return KVZExtendedBits::BitCast<TDoubleVector>(KVZExtendedBits::BitCast<TMaskVector>(v) &
                                                   NoSign);
#endif
}

// Four lanes, for the blocks at the end; a vector cast keeps the bits. A vector of four never
// crosses a call (every function that takes one is always inlined), so that the caller's
// instruction set decides how it is held; -Wpsabi is turned off for the core's includers.
typedef double TQuad __attribute__((vector_size(32)));
typedef std::int64_t TQuadMask __attribute__((vector_size(32)));

[[gnu::always_inline]] inline TQuad Magnitude(TQuad v) {
    constexpr std::int64_t NoSign = 0x7FFFFFFFFFFFFFFF;
    return (TQuad)((TQuadMask)v & NoSign);
}
#endif

// Whether s is the double rounding of a value v = s + d + r, for d a double and r what d leaves
// out, when |r| <= R h with R < 2^-Margin - 2^-2Margin - 2^-11 - 2^-52, h being half the gap to
// its neighbour on d's side. s + d K rounds to s only when |d| K (1 - 2^-53) <= h, so
// h - |d| >= h (2^-Margin - 2^-2Margin). The 64-bit values near s are 2^-10 h apart (below a
// power of two both gaps halve) and the midpoint s +- h is one of them: v, more than half that
// spacing from it, rounds to a 64-bit value on s's side of it, then to s. |s| >= 2^-900 keeps
// s and its neighbours normal and every error counted by the callers far above 2^-1074. The
// margins: 7 takes R < 15 2^-11 - 2^-14, 9 R < 3 2^-11 - 2^-18, 10 R < 2^-11 - 2^-20 (about
// 2^-11: an exact d, or nearly).
// Lane by lane for vectors, whose comparisons give masks.
template <int Margin, class T> [[gnu::always_inline]] inline auto Near(T s, T e) {
    constexpr double K = 1 + 1.0 / (1 << Margin);
    return (Magnitude(s) >= 0x1p-900) & (s + e * K == s);
}

// x y = p + the result exactly, p = x y rounded, when |p| >= 2^-900: Dekker's product from
// halves of 26 bits (splitting by 2^27 + 1), whose smallest partial product has its last bit
// near 2^-104 |p| >= 2^-1004, above 2^-1074, so every one is exact; or a fused multiply-add,
// whose one rounding leaves the error exact (a double once |p| >= 2^-969).
template <bool Fused, class T> inline T ProductError(T x, T y, T p) {
    if constexpr (Fused) {
        if constexpr (sizeof(T) == sizeof(double))
            return __builtin_fma(x, y, -p);
        else
            return T{__builtin_fma(x[0], y[0], -p[0]), __builtin_fma(x[1], y[1], -p[1])};
    } else {
        const T cx = x * 134217729.0, xh = cx - (cx - x), xl = x - xh;
        const T cy = y * 134217729.0, yh = cy - (cy - y), yl = y - yh;
        return (((xh * yh - p) + xh * yl) + xl * yh) + xl * yl;
    }
}

// Whether s + e, e exact and at most half a unit of s away, lies on the 64-bit grid already:
// the 64-bit rounding then leaves it, and the double rounding is the one that gave s, midpoints
// included. Sums of two doubles of one binade often end so, half a unit from s. The grid of
// s's binade 2^E has units 2^(E - 63), 2^(E - 11) = 2^52 of them is the double with exponent
// field field - 11; a field >= 64 keeps that shift normal and the units at or above 2^-1011,
// so e, a double, is a whole number of them exactly when the shift leaves it. A power of two
// for s is refused: below it the grid is finer than e's side of the test assumes.
inline bool OnTheGrid(double s, double e) {
    const auto bits = KVZExtendedBits::BitCast<std::uint64_t>(s);
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    constexpr std::uint64_t Fraction = (std::uint64_t{1} << 52) - 1;
    if (field < 64 || field >= 0x7FF || (bits & Fraction) == 0)
        return false;
    // 1.5 times 2^52 units of the 64-bit significand in s's binade: adding and taking it away
    // leaves e only if e is a whole number of them.
    const double shift =
        1.5 * KVZExtendedBits::BitCast<double>(static_cast<std::uint64_t>(field - 11) << 52);
    return (e + shift) - shift == e;
}

// s2 + e = s + p exactly when |s| >= |p| (Dekker's fast sum, half the operations of TwoSum),
// which the tests below that use e require first.
template <class T> inline void FastSum(T s, T p, T& s2, T& e) {
    s2 = s + p;
    e = p - (s2 - s);
}

// Once a running sum of products has grown past 2^12 times its term, the product's error and
// its 64-bit rounding fit in the margin of Near without being computed: with h >= 2^-54 |s2|,
// the error is at most 2^-53 |p| <= 2^-65 |s2| <= 2^-11 h and the rounding 2^-64 |x y| below
// 2^-22 h, together R < 2^-10, inside Near<7>'s bound. |p| <= 2^-12 |s2| also gives |s| > |p|,
// which FastSum needs. Lane by lane for vectors; SquareSettled for a sum of squares, where
// nothing is negative.
template <class T> [[gnu::always_inline]] inline auto SmallTermSettled(T p, T s2, T e) {
    return (Magnitude(p) <= 0x1p-12 * Magnitude(s2)) & Near<7>(s2, e);
}
template <class T> [[gnu::always_inline]] inline auto SquareSettled(T p, T s2, T e) {
    return (p <= 0x1p-12 * s2) & Near<7>(s2, e);
}

} // namespace Detail

// a + b rounded to 64 bits, then to double: true, with the result, when double arithmetic
// settles it.
inline bool TrySum(double a, double b, double& result) {
    double s, e;
    Detail::TwoSum(a, b, s, e);
    result = s;
    // e == 0 only when everything was finite. Both first tests are made, without the branch
    // between them that chance would decide.
    if ((e == 0) | Detail::Near<9>(s, e)) [[likely]]
        return true;
    return Detail::OnTheGrid(s, e);
}

// s + x * y, the product rounded to 64 bits, the sum to 64 bits then to double, with the
// product's error computed: true, with the result, when double arithmetic settles it.
template <bool Fused = DefaultFused>
inline bool TryProductSumExactly(double s, double x, double y, double& result) {
    using Detail::TwoSum;
    const double p = x * y;
    // Far enough from the bottom of the range for every partial product below to be exact;
    // false for a zero or a NaN too. An overflow anywhere below ends as a NaN or an infinity,
    // which Near refuses.
    if (!(std::fabs(p) >= 0x1p-900))
        return false;
    const double pe = Detail::ProductError<Fused>(x, y, p);
    // s + x y = s2 + e + pe exactly. With |p| <= |s2| and h >= 2^-54 |s2|, the sum e + pe is
    // rounded once more, by at most 2^-53 |e + pe| <= 2^-52 h, and the product rounded to 64
    // bits lies within 2^-64 |x y| <= 2^-10 h of x y: R < 2^-10 + 2^-52, inside Near<7>'s bound
    // 15 2^-11. When s2 is not the double nearest the sum, Near refuses it.
    double s2, e;
    TwoSum(s, p, s2, e);
    const double d = e + pe;
    result = s2;
    return (std::fabs(p) <= std::fabs(s2)) & Detail::Near<7>(s2, d);
}

// The same, first without the product's error, which a sum that has grown past its terms
// leaves out.
template <bool Fused = DefaultFused>
inline bool TryProductSum(double s, double x, double y, double& result) {
    const double p = x * y;
    double s2, e;
    Detail::FastSum(s, p, s2, e);
    result = s2;
    if (Detail::SmallTermSettled(p, s2, e)) [[likely]]
        return true;
    return TryProductSumExactly<Fused>(s, x, y, result);
}

// s + x * x, as TryProductSum: a square's running sum only grows, past its terms after its first
// few thousand.
template <bool Fused = DefaultFused> inline bool TrySquareSum(double s, double x, double& result) {
    const double p = x * x;
    double s2, e;
    Detail::FastSum(s, p, s2, e);
    result = s2;
    if (Detail::SquareSettled(p, s2, e)) [[likely]]
        return true;
    return TryProductSumExactly<Fused>(s, x, x, result);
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
#if defined(DEMOBIVISTA_X87_EXTENDED) || FLT_EVAL_METHOD != 0
    return static_cast<double>(static_cast<TExtended>(a) + b);
#else
    double result;
    if (KVZStoredSums::TrySum(a, b, result)) [[likely]]
        return result;
    return KVZStoredSums::SumInExtended(a, b);
#endif
}

// The same for the running sums of coordinates: on the x87 too the double route is faster there
// (in vectors, two sums at a time), as each sum waits on one addition of doubles, not on an
// 80-bit sum, a store and a reload. For the centred values and their products, with their
// error-free products, the x87 wins.
inline double RunningSumStored(double a, double b) {
#if FLT_EVAL_METHOD != 0 // doubles computed in a wider format: no error-free sum
    return static_cast<double>(static_cast<TExtended>(a) + b);
#else
    double result;
    if (KVZStoredSums::TrySum(a, b, result)) [[likely]]
        return result;
    return KVZStoredSums::SumInExtended(a, b);
#endif
}

// s + x * y in TExtended, rounded to double without a check.
template <bool Fused = KVZStoredSums::DefaultFused>
inline double ProductSumStored(double s, double x, double y) {
#if defined(DEMOBIVISTA_X87_EXTENDED) || FLT_EVAL_METHOD != 0
    return static_cast<double>(s + static_cast<TExtended>(x) * y);
#else
    double result;
    if (KVZStoredSums::TryProductSum<Fused>(s, x, y, result)) [[likely]]
        return result;
    return KVZStoredSums::ProductSumInExtended(s, x, y);
#endif
}

// s + x * x in TExtended, rounded to double without a check.
template <bool Fused = KVZStoredSums::DefaultFused>
inline double SquareSumStored(double s, double x) {
#if defined(DEMOBIVISTA_X87_EXTENDED) || FLT_EVAL_METHOD != 0
    return static_cast<double>(s + static_cast<TExtended>(x) * x);
#else
    double result;
    if (KVZStoredSums::TrySquareSum<Fused>(s, x, result)) [[likely]]
        return result;
    return KVZStoredSums::ProductSumInExtended(s, x, x);
#endif
}

// Two steps side by side: the two coordinates of a point, or one sum of each cloud, each lane
// exactly its own scalar step. A plain pair runs the lanes one after the other; a vector of two
// doubles, where the machine has them, takes the double route in both lanes at once, which
// halves its operations. On the x87 the 80-bit steps keep plain pairs, as a vector's lanes would
// cost their chains a second store and reload; its running sums take the vectors.
struct TPlainPair {
    double Lane[2];
    double operator[](int i) const { return Lane[i]; }
};

inline TPlainPair SumStored(TPlainPair a, TPlainPair b) {
    return {SumStored(a[0], b[0]), SumStored(a[1], b[1])};
}
inline TPlainPair RunningSumStored(TPlainPair a, TPlainPair b) {
    return {RunningSumStored(a[0], b[0]), RunningSumStored(a[1], b[1])};
}
template <bool Fused = KVZStoredSums::DefaultFused>
inline TPlainPair SquareSumStored(TPlainPair s, TPlainPair x) {
    return {SquareSumStored<Fused>(s[0], x[0]), SquareSumStored<Fused>(s[1], x[1])};
}
template <bool Fused = KVZStoredSums::DefaultFused>
inline TPlainPair ProductSumStored(TPlainPair s, TPlainPair x, TPlainPair y) {
    return {ProductSumStored<Fused>(s[0], x[0], y[0]), ProductSumStored<Fused>(s[1], x[1], y[1])};
}

#ifdef DEMOBIVISTA_DOUBLE_VECTORS
namespace KVZStoredSums::Detail {

inline bool Both(TMaskVector m) {
    return (m[0] & m[1]) != 0;
}

// The first tiers of TrySum, TrySquareSum and TryProductSum in both lanes: true when both
// settle.
inline bool BothSums(TDoubleVector a, TDoubleVector b, TDoubleVector& s) {
    TDoubleVector e;
    TwoSum(a, b, s, e);
    return Both((e == 0) | Near<9>(s, e));
}

inline bool BothSquareSums(TDoubleVector s, TDoubleVector x, TDoubleVector& s2) {
    const TDoubleVector p = x * x;
    TDoubleVector e;
    FastSum(s, p, s2, e);
    return Both(SquareSettled(p, s2, e));
}

template <bool Fused>
inline bool BothProductSums(TDoubleVector s, TDoubleVector x, TDoubleVector y, TDoubleVector& s2) {
    const TDoubleVector p = x * y;
    TDoubleVector e;
    FastSum(s, p, s2, e);
    if (Both(SmallTermSettled(p, s2, e))) [[likely]]
        return true;
    const TDoubleVector pe = ProductError<Fused>(x, y, p);
    TwoSum(s, p, s2, e);
    const TDoubleVector m = Magnitude(p);
    return Both((m >= 0x1p-900) & (m <= Magnitude(s2)) & Near<7>(s2, e + pe));
}

} // namespace KVZStoredSums::Detail

inline TDoubleVector SumStored(TDoubleVector a, TDoubleVector b) {
    TDoubleVector s;
    if (KVZStoredSums::Detail::BothSums(a, b, s)) [[likely]]
        return s;
    return TDoubleVector{SumStored(a[0], b[0]), SumStored(a[1], b[1])};
}

inline TDoubleVector RunningSumStored(TDoubleVector a, TDoubleVector b) {
    TDoubleVector s;
    if (KVZStoredSums::Detail::BothSums(a, b, s)) [[likely]]
        return s;
    return TDoubleVector{RunningSumStored(a[0], b[0]), RunningSumStored(a[1], b[1])};
}

template <bool Fused = KVZStoredSums::DefaultFused>
inline TDoubleVector SquareSumStored(TDoubleVector s, TDoubleVector x) {
    TDoubleVector s2;
    if (KVZStoredSums::Detail::BothSquareSums(s, x, s2)) [[likely]]
        return s2;
    return TDoubleVector{SquareSumStored<Fused>(s[0], x[0]), SquareSumStored<Fused>(s[1], x[1])};
}

template <bool Fused = KVZStoredSums::DefaultFused>
inline TDoubleVector ProductSumStored(TDoubleVector s, TDoubleVector x, TDoubleVector y) {
    TDoubleVector s2;
    if (KVZStoredSums::Detail::BothProductSums<Fused>(s, x, y, s2)) [[likely]]
        return s2;
    return TDoubleVector{ProductSumStored<Fused>(s[0], x[0], y[0]),
                         ProductSumStored<Fused>(s[1], x[1], y[1])};
}

using TRunningPair = TDoubleVector;
#ifdef DEMOBIVISTA_X87_EXTENDED
using TDoublePair = TPlainPair;
#else
using TDoublePair = TDoubleVector;
#endif

#else
using TRunningPair = TPlainPair;
using TDoublePair = TPlainPair;
#endif

// Two steps computed in TExtended on every platform, without the double route: the lanes of the
// Extended route (KVZRoutes.h), the only one where doubles are computed in a wider format.
struct TExtendedPair {
    double Lane[2];
    double operator[](int i) const { return Lane[i]; }
};

namespace KVZStoredSums::Detail {
inline double SumExtended(double a, double b) {
    return static_cast<double>(static_cast<TExtended>(a) + b);
}
inline double ProductSumExtended(double s, double x, double y) {
    return static_cast<double>(s + static_cast<TExtended>(x) * y);
}
} // namespace KVZStoredSums::Detail

inline TExtendedPair SumStored(TExtendedPair a, TExtendedPair b) {
    using KVZStoredSums::Detail::SumExtended;
    return {SumExtended(a[0], b[0]), SumExtended(a[1], b[1])};
}
inline TExtendedPair RunningSumStored(TExtendedPair a, TExtendedPair b) {
    return SumStored(a, b);
}
template <bool Fused = KVZStoredSums::DefaultFused>
inline TExtendedPair SquareSumStored(TExtendedPair s, TExtendedPair x) {
    using KVZStoredSums::Detail::ProductSumExtended;
    return {ProductSumExtended(s[0], x[0], x[0]), ProductSumExtended(s[1], x[1], x[1])};
}
template <bool Fused = KVZStoredSums::DefaultFused>
inline TExtendedPair ProductSumStored(TExtendedPair s, TExtendedPair x, TExtendedPair y) {
    using KVZStoredSums::Detail::ProductSumExtended;
    return {ProductSumExtended(s[0], x[0], y[0]), ProductSumExtended(s[1], x[1], y[1])};
}

// One lane's s + x y as the lanes TLanes compute it.
template <bool Fused, class TLanes>
inline double LaneProductSumStored(double s, double x, double y) {
    if constexpr (std::is_same_v<TLanes, TExtendedPair>)
        return KVZStoredSums::Detail::ProductSumExtended(s, x, y);
    else
        return ProductSumStored<Fused>(s, x, y);
}
