#pragma once

#include "KVZChainBlocks.h"

#include <cstddef>
#include <limits>

// The analyses' blocks on the bounded route (KVZRoutes.h), in vectors of two lanes: each
// block forms its chains of sums and keeps, lane by lane, the extremes its checks need, which it
// checks once at its end.

#ifdef DEMOBIVISTA_DOUBLE_VECTORS
namespace KVZStoredSums {

namespace Detail {

// How far from its sum s2 a step's exact value w may lie and still round to s2 in TExtended (to
// 64 bits, then to double), with every sum of the block at least L >= 2^-900 in magnitude:
// H (1 - 2^-11 - 2^-40), H half the gap below L. The 64-bit values beside s2 on w's side lie
// 2^-10 h apart, h the half gap there, and the midpoint s2 +- h is one of them: w less than
// h (1 - 2^-11) from s2 lies more than half that spacing from it, and rounds to a 64-bit value
// within h of s2, then to s2. The gaps between doubles only grow with the magnitude, so h >= H
// (a power of two, at least 2^-954, which every product below leaves exact). The 2^-40 H left
// takes the rounding of the blocks' error bounds, below 2^-52 H + 2^-1073.
[[gnu::always_inline]] inline TDoubleVector Tolerance(TDoubleVector least) {
    const TDoubleVector below =
        KVZExtendedBits::BitCast<TDoubleVector>(KVZExtendedBits::BitCast<TMaskVector>(least) - 1);
    const TDoubleVector half = (least - below) * 0.5;
    return half - half * (0x1p-11 + 0x1p-40);
}

// A lower bound of every |s_k| along a chain of Points sums of doubles from s0, each term at
// most largest in magnitude: |s_k| >= (|s_{k-1}| - largest) (1 - 2^-53), so every |s_k| >=
// (|s0| - Points largest) (1 - Points 2^-53) while that is positive, which the value returned
// is below (Points largest is exact, and the two roundings take less than 2^-52 of it). Not
// positive when the chain may reach zero.
template <int Points>
[[gnu::always_inline]] inline TDoubleVector LeastAlong(TDoubleVector s0, TDoubleVector largest) {
    static_assert(Points > 0 && Points <= 4096 && (Points & (Points - 1)) == 0);
    return (Magnitude(s0) - largest * Points) * (1 - 0x1p-40);
}

} // namespace Detail

// Bounds on the squares and on |dx dy| of points centred exactly, for the scatter's blocks.
struct TTermBounds {
    TDoubleVector Squares{0, 0};
    double Products = 0;
};

// The least and the largest x and y of a cloud's first Count points, lane by lane, which the
// blocks of running sums gather as they go. Where each coordinate keeps one sign and its
// magnitudes lie within its centring's bounds (TCentring, CentresExactly), the scatter's blocks
// over those points need not check them again, and the centred values are exact, so that their
// extremes bound every term (Bounds).
struct TPointRange {
    TDoubleVector Lowest = TDoubleVector{} + std::numeric_limits<double>::infinity();
    TDoubleVector Highest = -Lowest;
    std::size_t Count = 0;

    bool CentresExactly(const TCentring& x, const TCentring& y) const {
        using Detail::Largest;
        // The least |v|: the least v where all are positive, minus the largest where all are
        // negative, else zero.
        const TDoubleVector nearest = Largest(Largest(Lowest, -Highest), TDoubleVector{0, 0});
        const TDoubleVector farthest = Largest(Highest, -Lowest);
        return Detail::Both((nearest >= TDoubleVector{x.Low, y.Low}) &
                            (farthest <= TDoubleVector{x.High, y.High}));
    }

    // Where CentresExactly holds: every |d| <= max(highest - m, m - lowest), differences that are
    // exact (the extremes are points, whose centrings are), and each term rounded is at most
    // 2^-53 above its exact value; the factors 1 + 2^-50 also cover the bounds' own roundings.
    TTermBounds Bounds(const TCentring& x, const TCentring& y) const {
        const TDoubleVector minus{x.Minus, y.Minus};
        const TDoubleVector d = Detail::Largest(Highest + minus, -(Lowest + minus));
        return {d * d * (1 + 0x1p-50), d[0] * d[1] * (1 + 0x1p-50)};
    }
};

// sumX and sumY, each followed by RunningSumStored over the next Points points' X and Y: true,
// with both sums, when every step is settled. Each sum of doubles s2 = s + b with |s| >= |b|
// leaves its error e = b - (s2 - s) exact (Dekker's fast sum), and s2 + e is the step's exact
// value: with every sum of the block, the first included, at least L >= 2^-900 in magnitude,
// each step rounds to s2 when |e| is within Tolerance(L). L is the bound LeastAlong gives from
// the largest |b|, and at least that |b|, so that every step's premise holds. A NaN or an
// infinity anywhere leaves the last sums so, which are refused. The points' extremes go to range,
// whether the block settles or not.
template <int Points = BoundedBlockPoints, class TPoint>
[[gnu::always_inline]] inline bool TryRunningSumBoundedBlock(const TPoint* points, double& sumX,
                                                             double& sumY, TPointRange& range) {
    using namespace Detail;
    static_assert(sizeof(TPoint) == 2 * sizeof(double));
    const TDoubleVector s0{sumX, sumY};
    const TPointRange none;
    TDoubleVector s = s0, error{0, 0}, low = none.Lowest, high = none.Highest;
    // Four steps a loop: fully unrolled, V8 spilled its loads (10 % slower in Chromium).
#pragma GCC unroll 4
    for (int k = 0; k < Points; ++k) {
        const TDoubleVector b = Load<TDoubleVector>(points + k), s2 = s + b;
        error = Largest(error, Magnitude(b - (s2 - s)));
        low = Least(low, b);
        high = Largest(high, b);
        s = s2;
    }
    constexpr double Max = std::numeric_limits<double>::max();
    const TMaskVector finite = Magnitude(s) <= Max;
    const TDoubleVector largest = Largest(high, -low);
    range.Lowest = Least(range.Lowest, low);
    range.Highest = Largest(range.Highest, high);
    // A NaN or an infinity, which the extremes may pass over, leaves the sums so for good: from
    // then on the range holds no point.
    range.Count = Both(finite) ? range.Count + Points : 0;
    const TDoubleVector least = LeastAlong<Points>(s0, largest);
    if (!Both((least >= 0x1p-900) & (least >= largest) & finite & (error <= Tolerance(least))))
        return false;
    sumX = s[0];
    sumY = s[1];
    return true;
}

template <int Points = BoundedBlockPoints, class TPoint>
[[gnu::always_inline]] inline bool TryRunningSumBoundedBlock(const TPoint* points, double& sumX,
                                                             double& sumY) {
    TPointRange unused;
    return TryRunningSumBoundedBlock<Points>(points, sumX, sumY, unused);
}

// The sums of dx^2, dy^2 and dx dy, each followed by the next Points points centred on their
// means: TryScatterBlock's steps on the bounded route, without the products' errors. dx^2 and dy^2
// run in one pair; dx dy runs in another as (dx dy, -dx dy), whose second lane is the first's
// negation at every step (rounding to nearest is symmetric), so that each lane's greatest and
// least values give both signs' extremes without taking magnitudes. Let p be a term (a square or
// a product) rounded, s2 = s + p rounded and e = p - (s2 - s): with |p| <= 2^-4 |s|, e is exact,
// and the step's exact value w = s2 + e + pe + r, pe the product's error and r its 64-bit
// rounding: |pe + r| <= 2^-52 |p| (plus 2^-1075 where p is subnormal). So the chain settles when
// fl(max |e| + fl(2^-52 max |p|)) is within Tolerance(L), L the least sum of the chain: that
// bounds every step's fl(|e| + fl(2^-52 |p|)), and then |w - s2| <= H (1 - 2^-11 - 2^-40)
// (1 + 2^-52) + 2^-1073, below H (1 - 2^-11). A sum of squares only grows, so its first sum is its
// least; for the products, L is the bound LeastAlong gives from the largest |p|, which keeps the
// chain away from zero. The largest term of a chain against L checks |p| <= 2^-4 |s| for all its
// steps. The centring is exact when every |x| lies within its bounds (TCentring), which the block
// checks unless the caller knows it (TrustedRange). A NaN or an infinity in the points, their
// centred values or their terms leaves a last sum so, which is refused.
template <int Points = BoundedBlockPoints, bool TrustedRange = false, class TPoint>
[[gnu::always_inline]] inline bool
TryScatterBoundedBlock(const TPoint* points, const TCentring& x, const TCentring& y, double& xx,
                       double& yy, double& xy, const TTermBounds& known = {}) {
    using namespace Detail;
    static_assert(sizeof(TPoint) == 2 * sizeof(double));
    constexpr double Max = std::numeric_limits<double>::max();
    const TDoubleVector minus{x.Minus, y.Minus}, signs{1, -1};
    const TDoubleVector q0{xx, yy};
    const TDoubleVector p0{xy, -xy};
    TDoubleVector q = q0, p = p0;
    TDoubleVector nearest{Max, Max}, farthest{0, 0}, largest{0, 0}, squareHigh{0, 0},
        squareLow{0, 0}, productError{0, 0}, term{0, 0};
    for (int k = 0; k < Points; ++k) {
        const TDoubleVector v = Load<TDoubleVector>(points + k);
        if constexpr (!TrustedRange) {
            const TDoubleVector m = Magnitude(v);
            nearest = Least(nearest, m);
            farthest = Largest(farthest, m);
        }
        const TDoubleVector d = v + minus;
        const TDoubleVector squares = d * d, q2 = q + squares, e = squares - (q2 - q);
        squareHigh = Largest(squareHigh, e);
        squareLow = Least(squareLow, e);
        q = q2;
        const TDoubleVector products = d * (__builtin_shufflevector(d, d, 1, 0) * signs);
        const TDoubleVector p2 = p + products, f = products - (p2 - p);
        productError = Largest(productError, f);
        p = p2;
        if constexpr (!TrustedRange) {
            largest = Largest(largest, squares);
            term = Largest(term, products);
        }
    }
    if constexpr (TrustedRange) {
        largest = known.Squares;
        term = TDoubleVector{} + known.Products;
    }
    const TDoubleVector low{x.Low, y.Low}, high{x.High, y.High};
    const TDoubleVector squareError = Largest(squareHigh, -squareLow) + largest * 0x1p-52;
    const TDoubleVector largestTerm = Largest(term, Across(term));
    const TDoubleVector leastSum = LeastAlong<Points>(p0, largestTerm);
    // Each lane bounds the errors of one sign.
    const TDoubleVector error = productError + largestTerm * 0x1p-52;
    const TMaskVector squaresSettled =
        (q0 >= 0x1p-900) & (q <= Max) & (largest <= 0x1p-4 * q0) & (squareError <= Tolerance(q0));
    const TMaskVector productsSettled = (leastSum >= 0x1p-900) & (Magnitude(p) <= Max) &
                                        (largestTerm <= 0x1p-4 * leastSum) &
                                        (error <= Tolerance(leastSum));
    if (!Both((nearest >= low) & (farthest <= high) & squaresSettled & productsSettled))
        return false;
    xx = q[0];
    yy = q[1];
    xy = p[0];
    return true;
}

} // namespace KVZStoredSums
#endif
