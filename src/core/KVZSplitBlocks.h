#pragma once

#include "KVZStoredSums.h"

#include <limits>

// The analyses' blocks on the split route (KVZStoredSums.h), in vectors of two lanes: each
// block forms its chains of sums and keeps, lane by lane, the extremes its checks need, which it
// checks once at its end.

#ifdef DEMOBIVISTA_DOUBLE_VECTORS
namespace KVZStoredSums {

namespace Detail {

// How far from its sum s2 a step's exact value w may lie and still round to s2 in TExtended (to
// 64 bits, then to double), with every sum of the block at least L >= 2^-900 in magnitude:
// H (1 - 2^-10), H half the gap below L. The 64-bit values beside s2 on w's side lie 2^-10 h
// apart, h the half gap there, and the midpoint s2 +- h is one of them: w within h (1 - 2^-11) of
// s2 lies more than half that spacing from it, and rounds to a 64-bit value within h of s2, then
// to s2. The gaps between doubles only grow with the magnitude, so h >= H (a power of two,
// at least 2^-954, which every product below leaves exact).
[[gnu::always_inline]] inline TDoubleVector Tolerance(TDoubleVector least) {
    const TDoubleVector below =
        KVZExtendedBits::BitCast<TDoubleVector>(KVZExtendedBits::BitCast<TMaskVector>(least) - 1);
    const TDoubleVector half = (least - below) * 0.5;
    return half - half * 0x1p-10;
}

// One step of a sum of squares in the blocks below: q + d d rounded, the bound of the step's
// error, and the largest square.
[[gnu::always_inline]] inline void PairSquareStep(TDoubleVector d, TDoubleVector& q,
                                                  TDoubleVector& error, TDoubleVector& largest) {
    const TDoubleVector squares = d * d, q2 = q + squares, e = squares - (q2 - q);
    error = Largest(error, Magnitude(e) + squares * 0x1p-52);
    largest = Largest(largest, squares);
    q = q2;
}

// One step of a sum of products: p + x y rounded, the bound of the step's error, the largest
// term and the least sum.
[[gnu::always_inline]] inline void PairProductStep(TDoubleVector x, TDoubleVector y,
                                                   TDoubleVector& p, TDoubleVector& error,
                                                   TDoubleVector& term, TDoubleVector& least) {
    const TDoubleVector products = x * y, p2 = p + products, e = products - (p2 - p);
    const TDoubleVector size = Magnitude(products);
    error = Largest(error, Magnitude(e) + size * 0x1p-52);
    term = Largest(term, size);
    least = Least(least, Magnitude(p2));
    p = p2;
}

// The checks of a sum of squares from first to last, and of a sum of products ending on last.
[[gnu::always_inline]] inline TMaskVector PairSquaresSettled(TDoubleVector first,
                                                             TDoubleVector last,
                                                             TDoubleVector largest,
                                                             TDoubleVector error) {
    return (first >= 0x1p-900) & (last <= std::numeric_limits<double>::max()) &
           (largest <= 0x1p-4 * first) & (error <= Tolerance(first));
}
[[gnu::always_inline]] inline TMaskVector PairProductsSettled(TDoubleVector least,
                                                              TDoubleVector last,
                                                              TDoubleVector term,
                                                              TDoubleVector error) {
    return (least >= 0x1p-900) & (Magnitude(last) <= std::numeric_limits<double>::max()) &
           (term <= 0x1p-4 * least) & (error <= Tolerance(least));
}

} // namespace Detail

// sumX and sumY, each followed by RunningSumStored over the next Points points' X and Y: true,
// with both sums, when every step is settled. Each sum of doubles s2 = s + b leaves its error e
// exactly (TwoSum), and s2 + e is the step's exact value: with every sum of the block, the first
// included, at least L >= 2^-900 in magnitude, each step rounds to s2 when |e| is within
// Tolerance(L). A NaN or an infinity anywhere leaves the last sums so, which are refused.
template <int Points = BlockPoints, class TPoint>
[[gnu::always_inline]] inline bool TryRunningSumPairs(const TPoint* points, double& sumX,
                                                      double& sumY) {
    using namespace Detail;
    static_assert(sizeof(TPoint) == 2 * sizeof(double));
    TDoubleVector s{sumX, sumY};
    TDoubleVector least = Magnitude(s), error{0, 0};
#pragma GCC unroll 16
    for (int k = 0; k < Points; ++k) {
        const TDoubleVector b = Load<TDoubleVector>(points + k), s2 = s + b, b1 = s2 - s;
        error = Largest(error, Magnitude((s - (s2 - b1)) + (b - b1)));
        least = Least(least, Magnitude(s2));
        s = s2;
    }
    constexpr double Max = std::numeric_limits<double>::max();
    if (!Both((least >= 0x1p-900) & (Magnitude(s) <= Max) & (error <= Tolerance(least))))
        return false;
    sumX = s[0];
    sumY = s[1];
    return true;
}

// The sums of dx^2, dy^2 and dx dy, each followed by the next Points points centred on their
// means: TryScatterBlock's steps on the split route, without the products' errors. dx^2 and dy^2
// run in one pair, dx dy in both lanes of another. Let p be a term (a square or a product)
// rounded, s2 = s + p rounded and e = p - (s2 - s): with |p| <= 2^-4 |s|, e is exact, and the
// step's exact value w = s2 + e + pe + r, pe the product's error and r its 64-bit rounding:
// |pe + r| <= 2^-52 |p| (plus 2^-1075 where p is subnormal). So the step settles when
// fl(|e| + fl(2^-52 |p|)) is within Tolerance(L), L the least sum of its chain: then
// |w - s2| <= H (1 - 2^-10) (1 + 2^-52) + 2^-1073, below H (1 - 2^-11). A sum of squares only
// grows, so its first sum is its least; the largest term of a chain against its least sum checks
// |p| <= 2^-4 |s| for all its steps. The centring is exact when every |x| lies within its bounds
// (TCentring). A NaN or an infinity in the points, their centred values or their terms leaves a
// last sum so, which is refused.
template <int Points = BlockPoints, class TPoint>
[[gnu::always_inline]] inline bool TryScatterPairs(const TPoint* points, const TCentring& x,
                                                   const TCentring& y, double& xx, double& yy,
                                                   double& xy) {
    using namespace Detail;
    static_assert(sizeof(TPoint) == 2 * sizeof(double));
    constexpr double Max = std::numeric_limits<double>::max();
    const TDoubleVector minus{x.Minus, y.Minus};
    const TDoubleVector q0{xx, yy};
    TDoubleVector q = q0, p{xy, xy};
    TDoubleVector nearest{Max, Max}, farthest{0, 0}, largest{0, 0}, squareError{0, 0},
        productError{0, 0}, term{0, 0}, least = Magnitude(p);
#pragma GCC unroll 2
    for (int k = 0; k < Points; ++k) {
        const TDoubleVector v = Load<TDoubleVector>(points + k), m = Magnitude(v);
        nearest = Least(nearest, m);
        farthest = Largest(farthest, m);
        const TDoubleVector d = v + minus;
        PairSquareStep(d, q, squareError, largest);
        PairProductStep(d, __builtin_shufflevector(d, d, 1, 0), p, productError, term, least);
    }
    const TDoubleVector low{x.Low, y.Low}, high{x.High, y.High};
    if (!Both((nearest >= low) & (farthest <= high) &
              PairSquaresSettled(q0, q, largest, squareError) &
              PairProductsSettled(least, p, term, productError)))
        return false;
    xx = q[0];
    yy = q[1];
    xy = p[0];
    return true;
}

// TryScatterPairs for two lists side by side, each centred on its own means: a's dx^2 and dy^2
// in one pair, b's in another, and both lists' dx dy in a third, so that no lane repeats
// another. Each chain is checked as in TryScatterPairs.
template <int Points = BlockPoints, class TPoint>
[[gnu::always_inline]] inline bool
TryScatterPairsSideBySide(const TPoint* a, const TPoint* b, const TCentring& ax,
                          const TCentring& ay, const TCentring& bx, const TCentring& by,
                          double& aXX, double& aYY, double& aXY, double& bXX, double& bYY,
                          double& bXY) {
    using namespace Detail;
    static_assert(sizeof(TPoint) == 2 * sizeof(double));
    constexpr double Max = std::numeric_limits<double>::max();
    const TDoubleVector minusA{ax.Minus, ay.Minus}, minusB{bx.Minus, by.Minus};
    const TDoubleVector qa0{aXX, aYY}, qb0{bXX, bYY};
    TDoubleVector qa = qa0, qb = qb0, p{aXY, bXY};
    TDoubleVector nearestA{Max, Max}, farthestA{0, 0}, nearestB{Max, Max}, farthestB{0, 0};
    TDoubleVector largestA{0, 0}, largestB{0, 0}, squareErrorA{0, 0}, squareErrorB{0, 0},
        productError{0, 0}, term{0, 0}, least = Magnitude(p);
#pragma GCC unroll 2
    for (int k = 0; k < Points; ++k) {
        const TDoubleVector va = Load<TDoubleVector>(a + k), vb = Load<TDoubleVector>(b + k);
        const TDoubleVector ma = Magnitude(va), mb = Magnitude(vb);
        nearestA = Least(nearestA, ma);
        farthestA = Largest(farthestA, ma);
        nearestB = Least(nearestB, mb);
        farthestB = Largest(farthestB, mb);
        const TDoubleVector da = va + minusA, db = vb + minusB;
        PairSquareStep(da, qa, squareErrorA, largestA);
        PairSquareStep(db, qb, squareErrorB, largestB);
        PairProductStep(__builtin_shufflevector(da, db, 0, 2),
                        __builtin_shufflevector(da, db, 1, 3), p, productError, term, least);
    }
    const TDoubleVector lowA{ax.Low, ay.Low}, highA{ax.High, ay.High};
    const TDoubleVector lowB{bx.Low, by.Low}, highB{bx.High, by.High};
    if (!Both((nearestA >= lowA) & (farthestA <= highA) & (nearestB >= lowB) &
              (farthestB <= highB) & PairSquaresSettled(qa0, qa, largestA, squareErrorA) &
              PairSquaresSettled(qb0, qb, largestB, squareErrorB) &
              PairProductsSettled(least, p, term, productError)))
        return false;
    aXX = qa[0];
    aYY = qa[1];
    bXX = qb[0];
    bYY = qb[1];
    aXY = p[0];
    bXY = p[1];
    return true;
}

} // namespace KVZStoredSums
#endif
