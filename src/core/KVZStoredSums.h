#pragma once

#include "KVZExtended.h"
#include "KVZPlatform.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

// Blocks of steps along the analyses' running sums: each block forms its chains of sums first,
// one addition of doubles per step, then checks every step without a branch: four lanes at a
// time on the fused route, in vectors as wide as the processor's, two on the split route
// (TryRunningSumPairs, TryScatterPairs). A block that is not settled in every step is left to
// the scalar steps.
namespace KVZStoredSums {

#ifdef DEMOBIVISTA_SPLIT_BLOCKS
// Twice as long where the split route takes blocks, in WebAssembly, whose checks at a block's
// end weigh more against its steps (ACP 5 % faster in Chromium; 64 points, 5 % slower).
inline constexpr int BlockPoints = 32;
#else
inline constexpr int BlockPoints = 16;
#endif
// The blocks on the sums' grids (KVZGridBlocks.h), whose checks at the end cost more.
inline constexpr int GridPoints = 64;

// Near's factor K in the fused blocks, whose test fma(d, K, s) == s rounds once, so that it
// holds only if |d| K <= h: the value then lies at least h (K - 1) / K - R h from the midpoint,
// more than the 2^-11 h that Near's proof asks (the 64-bit values there are 2^-10 h apart).
// With d exact (TwoSum), K = 1 + 2^-11 + 2^-20 gives (K - 1) / K > 2^-11; for the scatter, whose
// R < 2^-14 + 2^-51, K = 1 + 2^-11 + 2^-13 gives (K - 1) / K > 2^-11 + 2^-14 + 2^-51. Each
// refuses about half as many steps as Near<10>.
inline constexpr double ExactNearFactor = 1 + 0x1p-11 + 0x1p-20;
inline constexpr double ScatterNearFactor = 1 + 0x1p-11 + 0x1p-13;
// Both bounds, with room for the rounding of the doubles that check them (far below 2^-30).
static_assert((ExactNearFactor - 1) / ExactNearFactor > 0x1p-11 + 0x1p-30);
static_assert((ScatterNearFactor - 1) / ScatterNearFactor > 0x1p-11 + 0x1p-14 + 0x1p-51 + 0x1p-30);

// The centring of one coordinate on its mean m, x + (-m) in TExtended: exact, and so the same as
// the sum of doubles, for every x whose magnitude lies within [Low, High]. Let E >= e be the
// exponents of x and m: both are multiples of 2^(e - 52) and their sum is below 2^(E + 2) in
// magnitude, a multiple N 2^(e - 52) with |N| < 2^(E - e + 54), which fits the 64-bit significand
// when E - e <= 10. With Low = 2^-10 |m| and High = 2^10 |m|, 2^(em - 10) <= |x| < 2^(em + 11):
// E - e <= 10, and both are normal when |m| >= 2^-1012 (Low is then exact; a High that
// overflows lets every finite x in, rightly: E - e <= 10 for any of them). A zero m leaves x as
// it is; a mean too small, or not finite, lets no x in.
struct TCentring {
    double Minus = 0, Low = 0, High = 0;

    explicit TCentring(double m) : Minus(-m) {
        const double a = std::fabs(m);
        if (a == 0) {
            High = std::numeric_limits<double>::infinity();
        } else if (a >= 0x1p-1012 && a <= std::numeric_limits<double>::max()) {
            Low = a * 0x1p-10;
            High = a * 0x1p10;
        } else {
            Low = std::numeric_limits<double>::infinity();
        }
    }
};

} // namespace KVZStoredSums

#ifdef DEMOBIVISTA_DOUBLE_VECTORS
namespace KVZStoredSums {

namespace Detail {

// The vector at p, which holds whole points.
template <class T> [[gnu::always_inline]] inline T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The low or high pair of a quad, and a quad from two pairs.
template <int Index> [[gnu::always_inline]] inline TDoubleVector Half(TQuad v) {
    return __builtin_shufflevector(v, v, 2 * Index, 2 * Index + 1);
}
[[gnu::always_inline]] inline TQuad Join(TDoubleVector low, TDoubleVector high) {
    return __builtin_shufflevector(low, high, 0, 1, 2, 3);
}

[[gnu::always_inline]] inline bool AllSet(TQuadMask m) {
    const TMaskVector half = TMaskVector{m[0], m[1]} & TMaskVector{m[2], m[3]};
    return (half[0] & half[1]) != 0;
}

// a b + c rounded once, lane by lane.
[[gnu::always_inline]] inline TQuad FusedMultiplyAdd(TQuad a, TQuad b, TQuad c) {
    return TQuad{__builtin_fma(a[0], b[0], c[0]), __builtin_fma(a[1], b[1], c[1]),
                 __builtin_fma(a[2], b[2], c[2]), __builtin_fma(a[3], b[3], c[3])};
}

// The lesser and the greater lane by lane; a NaN in a is passed over (the blocks refuse it by
// another test).
[[gnu::always_inline]] inline TQuad Least(TQuad a, TQuad b) {
    return a < b ? a : b;
}
[[gnu::always_inline]] inline TQuad Largest(TQuad a, TQuad b) {
    return a > b ? a : b;
}
// The same for pairs: in WebAssembly its pmin and pmax, one instruction each, where its compiler
// turns some of these selects into a comparison and a bit select.
[[gnu::always_inline]] inline TDoubleVector Least(TDoubleVector a, TDoubleVector b) {
#ifdef __wasm_simd128__
    return __builtin_wasm_pmin_f64x2(b, a);
#else
    return a < b ? a : b;
#endif
}
[[gnu::always_inline]] inline TDoubleVector Largest(TDoubleVector a, TDoubleVector b) {
#ifdef __wasm_simd128__
    return __builtin_wasm_pmax_f64x2(b, a);
#else
    return a > b ? a : b;
#endif
}

} // namespace Detail

// sumX and sumY, each followed by RunningSumStored over the next BlockPoints points' X and Y:
// true, with both sums, when double arithmetic settles every step (TrySum's first tier). The
// chain of sums runs in a pair, and each two steps are checked in a quad, Near's test fused with
// ExactNearFactor, as e is exact; |s| >= 2^-900 is checked once, on the least |s| of the block.
// A NaN or infinite sum fails the test of its own step, as fma(e, K, s) is then NaN.
template <int Points = BlockPoints, class TPoint>
[[gnu::always_inline]] inline bool TryRunningSumBlock(const TPoint* points, double& sumX,
                                                      double& sumY) {
    using namespace Detail;
    static_assert(sizeof(TPoint) == 2 * sizeof(double));
    constexpr double K = ExactNearFactor;
    TDoubleVector s0{sumX, sumY};
    TQuadMask settled = ~TQuadMask{};
    TQuad least = TQuad{} + std::numeric_limits<double>::infinity();
#pragma GCC unroll 16
    for (int k = 0; k < Points; k += 2) {
        const TQuad b = Load<TQuad>(points + k);
        const TDoubleVector s1 = s0 + Half<0>(b), s2 = s1 + Half<1>(b);
        // TwoSum lane by lane, from the sums the chain formed.
        const TQuad a = Join(s0, s1), s = Join(s1, s2), b1 = s - a;
        const TQuad e = (a - (s - b1)) + (b - b1);
        settled &= FusedMultiplyAdd(e, TQuad{} + K, s) == s;
        least = Least(least, Magnitude(s));
        s0 = s2;
    }
    if (!AllSet(settled & (least >= 0x1p-900)))
        return false;
    sumX = s0[0];
    sumY = s0[1];
    return true;
}

namespace Detail {

// One step of TryScatterBlock: sums + a b, with the step's test of Near and the magnitudes its
// checks gather. Always inlined, as a quad must not cross a call between code for processors
// with and without AVX.
[[gnu::always_inline]] inline void ScatterStep(TQuad a, TQuad b, TQuad& sums, TQuadMask& settled,
                                               TQuad& largestTerm, TQuad& leastSum) {
    constexpr double K = ScatterNearFactor;
    const TQuad p = a * b, s2 = sums + p;
    const TQuad d = FusedMultiplyAdd(a, b, sums - s2);
    settled &= FusedMultiplyAdd(d, TQuad{} + K, s2) == s2;
    largestTerm = Largest(largestTerm, Magnitude(p));
    leastSum = Least(leastSum, Magnitude(s2));
    sums = s2;
}

} // namespace Detail

// The sums of dx^2, dy^2 and dx dy, each followed by the next BlockPoints points centred on
// their means (SumStored, then SquareSumStored and ProductSumStored), on the fused route: true,
// with the three sums, when double arithmetic settles every step. The three chains run side by
// side in one quad (dx^2, dy^2, dx dy, dx dy), the last two the same, so that each point
// takes one addition of quads on the chain and one quad of checks:
// - the centring, as TCentring says, on the least and the largest |x| and |y| of the block;
// - each step with s2 = s + p rounded, p = x y rounded, e = p - (s2 - s) and pe = x y - p:
//   once |p| <= 2^-4 |s2|, |s| > |p| and e is exact, so s + x y = s2 + e + pe. As s2 - s is
//   exact too, one fused multiply-add gives d = x y + (s - s2) = e + pe rounded once. With
//   h >= 2^-54 |s2|, d leaves out its own rounding, 2^-53 |d| <= 2^-52 h, and the product's
//   64-bit rounding, 2^-64 |x y| <= 2^-68 (1 + 2^-52) |s2| <= 2^-14 (1 + 2^-52) h:
//   R < 2^-14 + 2^-51, within ScatterNearFactor's bound. The bound |p| <= 2^-4 |s2| is checked
//   once, on the largest |p| against the least |s2| of the block, which also gives
//   |s2| >= 2^-900.
// A NaN anywhere ends in a NaN sum, whose step fails Near's test.
template <int Points = BlockPoints, class TPoint>
[[gnu::always_inline]] inline bool TryScatterBlock(const TPoint* points, const TCentring& x,
                                                   const TCentring& y, double& xx, double& yy,
                                                   double& xy) {
    using namespace Detail;
    static_assert(sizeof(TPoint) == 2 * sizeof(double) && Points % 2 == 0);
    const TQuad minus{x.Minus, y.Minus, x.Minus, y.Minus};
    TQuad q{xx, yy, xy, xy};
    TQuad leastPoint = TQuad{} + std::numeric_limits<double>::infinity(), largestPoint{};
    TQuad leastSum = leastPoint, largestTerm{};
    TQuadMask settled = ~TQuadMask{};
#pragma GCC unroll 16
    for (int k = 0; k < Points; k += 2) {
        const TQuad v = Load<TQuad>(points + k), m = Magnitude(v);
        leastPoint = Least(leastPoint, m);
        largestPoint = Largest(largestPoint, m);
        const TQuad d = v + minus;
        ScatterStep(__builtin_shufflevector(d, d, 0, 1, 0, 0),
                    __builtin_shufflevector(d, d, 0, 1, 1, 1), q, settled, largestTerm, leastSum);
        ScatterStep(__builtin_shufflevector(d, d, 2, 3, 2, 2),
                    __builtin_shufflevector(d, d, 2, 3, 3, 3), q, settled, largestTerm, leastSum);
    }
    const TQuad low{x.Low, y.Low, x.Low, y.Low}, high{x.High, y.High, x.High, y.High};
    settled &= (leastPoint >= low) & (largestPoint <= high) & (largestTerm <= 0x1p-4 * leastSum) &
               (leastSum >= 0x1p-900);
    if (!AllSet(settled))
        return false;
    xx = q[0];
    yy = q[1];
    xy = q[2];
    return true;
}

} // namespace KVZStoredSums
#endif

#include "KVZGridBlocks.h"
#include "KVZSplitBlocks.h"
