#pragma once

#include "KVZRoutes.h"
#include "KVZStoredSteps.h"

#include <cmath>
#include <cstring>
#include <limits>

// Blocks of steps along the analyses' running sums: each block forms its chains of sums first,
// one addition of doubles per step, then checks every step without a branch: four lanes at a
// time on the fused route (TryRunningSumBlock, TryScatterBlock, below), two on the bounded route
// (KVZBoundedBlocks.h). A block that is not settled in every step is left to the short blocks of
// two points, then to the steps. Each route's block sizes are those of its row in KVZRoutes.h.
namespace KVZStoredSums {

inline constexpr int BlockPoints = KVZRoutes::Describe(KVZRoutes::ERoute::Fused).ChainPoints;
// Twice as long on the bounded route, in WebAssembly, whose checks at a block's end weigh more
// against its steps (ACP 5 % faster in Chromium; 64 points, 5 % slower).
inline constexpr int BoundedBlockPoints =
    KVZRoutes::Describe(KVZRoutes::ERoute::Bounded).ChainPoints;
// The blocks on the sums' grids (KVZGridBlocks.h), whose checks at the end cost more.
inline constexpr int GridPoints = KVZRoutes::Describe(KVZRoutes::ERoute::Fused).GridPoints;
// The blocks a refused block goes through before its steps.
inline constexpr int ShortBlockPoints = 2;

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

// A pair's two lanes swapped.
[[gnu::always_inline]] inline TDoubleVector Across(TDoubleVector v) {
    return __builtin_shufflevector(v, v, 1, 0);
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
    // Each bound is needed: BlockGuards.CentringsBelowTheirLowerBound fails without the first.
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
