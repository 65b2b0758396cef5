#pragma once

#include "KVZChainBlocks.h"

// The analyses' first blocks: where a running sum stays within one binade over a whole block,
// each step adds to it its term rounded to the sum's grid, whatever the sum is, so the block
// needs no chain of dependent additions. Let s be the sum before a block, 2^E <= |s| < 2^(E+1),
// u = 2^(E - 52) its unit and g = 2^-11 u the unit of the 64-bit values there. While every sum
// of the block, and every exact or 64-bit value between two of them, keeps s's sign and
// exponent, a step from a sum s_k (a multiple of u) with term t, itself rounded to 64 bits
// first where it is a product, rounds s_k + t to s_k + (t rounded to g), s_k being an even
// number of g, then to s_k + (that rounded to u), unless that value lies half way between two
// multiples of u. So where t lies less than u/2 - g/2 - (t's own rounding) from r, the multiple
// of u nearest t, the step gives s_k + r exactly. Then every r can be formed independently:
// r = (t + c) - c with c = 1.5 2^E, exact for |t| < 2^(E - 1), and t - r is exact too. The
// sums of the r are multiples of u below 2^E, exact in any order, and s plus their sum is the
// block's last sum, exact.
//
// A block checks, once at its end and lane by lane: 2^-900 <= 2^E <= 2^1000 (u, g and c normal
// and finite); the largest |t - r| against its bound; Points |t| < 2^E for every term; and that
// the least and the greatest of its partial sums, bounded from below by the greater of s plus
// Points times the least term and s plus the block's total less Points times the largest term
// (the sum of the negative r is the total less that of the positive ones), and from above
// likewise, widened by 2 Points u, keep s's sign and exponent (or, for a sum of squares, which
// only grows, its total). As each r lies within u/2 of its t, every partial sum and value in
// between lies within Points u / 2 + g of those bounds, and their rounding is at most 6u; so
// every step's premise holds. Points |t| < 2^E gives |t| < 2^(E - 1), and keeps every partial
// sum of the r, in any lane and any order, a multiple of u below 2^(E + 1): exact. A NaN or
// an infinity anywhere leaves the last sum not finite, which fails the test of its exponent.
// The 2^E a block takes come from the sums before the last refused block (TGridFloors), and
// are checked against its own sums.
//
// In vectors V of four lanes (the fused route) or two, holding (x, y, x, y) or (x, y).

#ifdef DEMOBIVISTA_DOUBLE_VECTORS
namespace KVZStoredSums {

namespace Detail {

inline constexpr std::int64_t SignAndExponent = ~((std::int64_t{1} << 52) - 1);

// 2^E for each lane's |s|, 2^E <= |s| < 2^(E+1); zero for a zero or subnormal s.
[[gnu::always_inline]] inline TDoubleVector BinadeFloor(TDoubleVector s) {
    using KVZExtendedBits::BitCast;
    return BitCast<TDoubleVector>(BitCast<TMaskVector>(s) & 0x7FF0000000000000);
}

// Whether a and b have the same sign and exponent, lane by lane.
[[gnu::always_inline]] inline TMaskVector SameBinade(TDoubleVector a, TDoubleVector b) {
    using KVZExtendedBits::BitCast;
    return ((BitCast<TMaskVector>(a) ^ BitCast<TMaskVector>(b)) & SignAndExponent) == 0;
}

// The first coordinates of two vectors of points, and their second ones, in the same order.
template <class V> [[gnu::always_inline]] inline V Firsts(V a, V b) {
    if constexpr (sizeof(V) == sizeof(TDoubleVector))
        return __builtin_shufflevector(a, b, 0, 2);
    else
        return __builtin_shufflevector(a, b, 0, 4, 2, 6);
}
template <class V> [[gnu::always_inline]] inline V Seconds(V a, V b) {
    if constexpr (sizeof(V) == sizeof(TDoubleVector))
        return __builtin_shufflevector(a, b, 1, 3);
    else
        return __builtin_shufflevector(a, b, 1, 5, 3, 7);
}

// How far a term may lie from its multiple of u, in units u. A sum: the 64-bit rounding
// g/2 = 2^-12 u. A product p = x y rounded, of exact value p + pe, whose terms are at most M in
// magnitude: its 64-bit rounding is within 2^-64 M (1 + 2^-52) of x y, and |pe| <= 2^-53 M
// (plus 2^-1075 where p is subnormal). On the fused route a square's d = fma(x, x, -r) is
// x x - r within 2^-53 |d| (plus 2^-1074), and a product's d = p - r leaves out pe. So where
// fl(max |d| + M F) < u (1/2 - 2^-12 - 2^-20), F = 2^-62 for the squares on the fused route and
// 2^-52 elsewhere, every term rounded to 64 bits, then to g, lies within u/2 of its r (the
// rounding of that sum and the terms' tiny errors take less than 2^-50 u). (Each product's error
// in its own offset refused fewer young blocks but cost 3 % at 10^5 points per cloud.) (A fused
// multiply-add on the products' shuffled lanes, which GCC forms lane by lane, cost more than it
// saved.)
inline constexpr double SumOffset = 0.5 - 0x1p-12;
inline constexpr double TermOffset = 0.5 - 0x1p-12 - 0x1p-20;
inline constexpr double FusedErrorShare = 0x1p-62, ErrorShare = 0x1p-52;
static_assert(FusedErrorShare > 0x1p-64 * (1 + 0x1p-52) &&
              ErrorShare > 0x1p-53 + 0x1p-64 * (1 + 0x1p-52));
static_assert(TermOffset * (1 + 0x1p-52) + 0x1p-50 + 0x1p-12 < 0.5);

// One term of a block: r, the multiple of u nearest x y, added to its total, and |t - r| to
// the largest such offset; x y rounded is returned.
template <bool Fused, class V>
[[gnu::always_inline]] inline V GridTerm(V x, V y, V c, V& total, V& offset) {
    const V p = x * y, r = (p + c) - c;
    V d;
    if constexpr (Fused)
        d = FusedMultiplyAdd(x, y, -r);
    else
        d = p - r;
    offset = Largest(offset, Magnitude(d));
    total += r;
    return p;
}

// Whether a chain whose sum was s, with unit u, keeps s's binade over its partial sums, bounded
// from its least and its largest term (least <= 0 <= largest), each taken Points times, and the
// total of its r, widened by 2 Points u, and ends on last.
template <int Points>
[[gnu::always_inline]] inline TMaskVector KeepsItsBinade(TDoubleVector s, TDoubleVector u,
                                                         TDoubleVector least, TDoubleVector largest,
                                                         TDoubleVector total, TDoubleVector last) {
    const TDoubleVector low = Largest(Points * least, total - Points * largest);
    const TDoubleVector high = Least(Points * largest, total - Points * least);
    // The widening: BlockGuards.SumsDippingBelowAPowerOfTwoAndBack fails without it.
    const TDoubleVector lowest = s + (low - 2 * Points * u);
    const TDoubleVector highest = s + (high + 2 * Points * u);
    return (Largest(-least, largest) * (2 * Points) < u * 0x1p53) & SameBinade(lowest, s) &
           SameBinade(highest, s) & SameBinade(last, s);
}

// The same for a sum of squares, which only grows: its terms are each at most the block's total
// added (all of them at least zero) plus u/2, and its sums at most s + added + Points u / 2 + g.
// added <= 2^-2 2^E keeps every term, at most added + u/2, below 2^(E - 1), where (t + c) - c is
// exact.
template <int Points>
[[gnu::always_inline]] inline TMaskVector
SquaresKeepTheirBinade(TDoubleVector s, TDoubleVector u, TDoubleVector floor, double share,
                       TDoubleVector added, TDoubleVector last) {
    return (added <= floor * share) & SameBinade(s + (added + 2 * Points * u), s) &
           SameBinade(last, s);
}

[[gnu::always_inline]] inline TMaskVector NormalBinade(TDoubleVector floor) {
    return (floor >= 0x1p-900) & (floor <= 0x1p1000);
}

} // namespace Detail

// The binade floors 2^E that a run of blocks takes for its sums: those of the sums before the
// last block refused, so that a block's roundings do not wait on the sums before it. Each block
// checks them against its own sums.
struct TGridFloors {
    TDoubleVector Sums{0, 0}, Squares{0, 0}, Products{0, 0};
};

// sumX and sumY, each followed by RunningSumStored over the next Points points' X and Y: true,
// with both sums, when the block keeps both on their grids; false, with the floors of the sums
// taken anew, when not.
template <class V, int Points = BlockPoints, class TPoint>
[[gnu::always_inline]] inline bool TryRunningSumsOnGrid(const TPoint* points, double& sumX,
                                                        double& sumY, TGridFloors& floors) {
    using namespace Detail;
    static_assert(sizeof(TPoint) == 2 * sizeof(double));
    constexpr int PerVector = sizeof(V) / sizeof(TPoint);
    static_assert(Points % (2 * PerVector) == 0);
    const TDoubleVector s{sumX, sumY}, floor = floors.Sums;
    const V c = Spread<V>(floor * 1.5);
    V total0{}, total1{}, least{}, largest{}, offset{};
#pragma GCC unroll 16
    for (int k = 0; k < Points; k += 2 * PerVector) {
        const V a = Load<V>(points + k), b = Load<V>(points + k + PerVector);
        const V ra = (a + c) - c, rb = (b + c) - c;
        offset = Largest(offset, Largest(Magnitude(a - ra), Magnitude(b - rb)));
        least = Least(least, Least(a, b));
        largest = Largest(largest, Largest(a, b));
        total0 += ra;
        total1 += rb;
    }
    const TDoubleVector u = floor * 0x1p-52, total = FoldSum(total0 + total1), last = s + total;
    if (!Both((BinadeFloor(s) == floor) & NormalBinade(floor) &
              (FoldLargest(offset) < u * SumOffset) &
              KeepsItsBinade<Points>(s, u, FoldLeast(least), FoldLargest(largest), total, last))) {
        floors.Sums = BinadeFloor(s);
        return false;
    }
    sumX = last[0];
    sumY = last[1];
    return true;
}

// The sums of dx^2, dy^2 and dx dy, each followed by the next Points points centred on their
// means (SumStored, then SquareSumStored and ProductSumStored): true, with the three sums, when
// the block keeps them on their grids and every centring is exact (TCentring). The squares run
// in V as the points do, the products in V lanes of their own. A sum of squares is checked on
// its block's total (SquaresKeepTheirBinade), which bounds its terms: M = added + u.
template <bool Fused, class V, int Points = BlockPoints, class TPoint>
[[gnu::always_inline]] inline bool TryScatterOnGrid(const TPoint* points, const TCentring& x,
                                                    const TCentring& y, double& xx, double& yy,
                                                    double& xy, TGridFloors& floors) {
    using namespace Detail;
    static_assert(sizeof(TPoint) == 2 * sizeof(double));
    constexpr int PerVector = sizeof(V) / sizeof(TPoint);
    static_assert(Points % (2 * PerVector) == 0 && Points >= 16);
    constexpr double SquaresErrorShare = Fused ? FusedErrorShare : ErrorShare;
    const TDoubleVector squares{xx, yy}, squaresFloor = floors.Squares;
    const TDoubleVector products{xy, xy}, productsFloor = floors.Products;
    const V squaresC = Spread<V>(squaresFloor * 1.5), productsC = Spread<V>(productsFloor * 1.5);
    const V minus = Spread<V>(TDoubleVector{x.Minus, y.Minus});
    V nearest = V{} + std::numeric_limits<double>::infinity(), farthest{};
    V squaresTotal{}, squaresOffset{}, productsTotal{}, productsOffset{}, least{}, largest{};
#pragma GCC unroll 16
    for (int k = 0; k < Points; k += 2 * PerVector) {
        const V a = Load<V>(points + k), b = Load<V>(points + k + PerVector);
        const V ma = Magnitude(a), mb = Magnitude(b);
        nearest = Least(nearest, Least(ma, mb));
        farthest = Largest(farthest, Largest(ma, mb));
        const V da = a + minus, db = b + minus;
        GridTerm<Fused>(da, da, squaresC, squaresTotal, squaresOffset);
        GridTerm<Fused>(db, db, squaresC, squaresTotal, squaresOffset);
        const V p = GridTerm<false>(Firsts(da, db), Seconds(da, db), productsC, productsTotal,
                                    productsOffset);
        least = Least(least, p);
        largest = Largest(largest, p);
    }
    const TDoubleVector squaresU = squaresFloor * 0x1p-52, productsU = productsFloor * 0x1p-52;
    const TDoubleVector added = FoldSum(squaresTotal), lastSquares = squares + added;
    const TDoubleVector productsAdded = FoldSum(productsTotal);
    const TDoubleVector productsTotalled = productsAdded + Across(productsAdded);
    const TDoubleVector lastProducts = products + productsTotalled;
    const TDoubleVector termsLeast = FoldLeast(least), termsLargest = FoldLargest(largest);
    const TDoubleVector leastTerm = Least(termsLeast, Across(termsLeast));
    const TDoubleVector largestTerm = Largest(termsLargest, Across(termsLargest));
    const TDoubleVector productsOff = FoldLargest(productsOffset);
    const TDoubleVector low{x.Low, y.Low}, high{x.High, y.High};
    TMaskVector settled = (FoldLeast(nearest) >= low) & (FoldLargest(farthest) <= high) &
                          (BinadeFloor(squares) == squaresFloor) &
                          (BinadeFloor(products) == productsFloor);
    settled &=
        NormalBinade(squaresFloor) &
        (FoldLargest(squaresOffset) + (added + squaresU) * SquaresErrorShare <
         squaresU * TermOffset) &
        SquaresKeepTheirBinade<Points>(squares, squaresU, squaresFloor, 0x1p-2, added, lastSquares);
    settled &=
        NormalBinade(productsFloor) &
        // The products' share 2^-52, not the fused squares' 2^-62:
        // BlockGuards.ProductsJustBelowATie fails without it.
        (Largest(productsOff, Across(productsOff)) + Largest(-leastTerm, largestTerm) * ErrorShare <
         productsU * TermOffset) &
        KeepsItsBinade<Points>(products, productsU, leastTerm, largestTerm, productsTotalled,
                               lastProducts);
    if (!Both(settled)) {
        floors.Squares = BinadeFloor(squares);
        floors.Products = BinadeFloor(products);
        return false;
    }
    xx = lastSquares[0];
    yy = lastSquares[1];
    xy = lastProducts[0];
    return true;
}

} // namespace KVZStoredSums
#endif
