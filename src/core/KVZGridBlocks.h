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
// and finite); the largest |t - r| against its bound; and its partial sums. Each vector lane
// keeps its running total of the r, in list order, and the least and the largest of those
// totals, zero included (RangeKeepsItsBinade). The checks are: every lane's two extremes less
// than 2^(E - 1) apart (the width); s + (low - 2u) and s + (high + 2u), low and high the sums of
// the lanes' least and largest totals, and the last sum, all in s's binade. (A sum of squares,
// which only grows, is checked on its total alone: SquaresKeepTheirBinade.) Why these suffice,
// lane by lane, by induction over the terms, while every total so far is exact:
// - Every lane's total lies within (-2^E, 2^E): the binade checks give low > -2^E and
//   high < 2^E (for s > 0: s + low - 2u >= 2^E and s < 2^(E + 1); likewise below zero), and the
//   sums of the lanes' extremes, all of one sign, round no closer to zero than each of them. A
//   total that rounded would be at least 2^(E + 1) in magnitude, which these refuse; so every
//   total, a sum of multiples of u below 2^(E + 1), is exact, and so are low and high.
// - Every term has |t| <= 2^(E - 1): for t > 2^(E - 1), t + c > 2^(E + 1) rounds to at least
//   2^(E + 1), so r >= 2^(E - 1), and the lane's total moves by at least that (exactly, being
//   below 2^(E + 1)): its extremes lie at least 2^(E - 1) apart, which the width refuses; a
//   t < -2^(E - 1) likewise. (Beyond, c + t is not rounded to u: BlockGuards.TermsOfHalfUnits.)
//   So r is a multiple of u within u/2 of t, and the offset's bound then holds.
// - Every partial sum of the block is s plus one total of each lane, within [s + low, s + high],
//   and every step's value within u/2 + g of one: inside s's binade, with the 2u to spare
//   (BlockGuards.PartialSumsOnAPowerOfTwo), so every step's premise holds.
// A NaN or an infinity anywhere leaves the last sum not finite, which fails the test of its
// exponent. The 2^E a block takes come from the sums before the last refused block
// (TGridFloors), and are checked against its own sums.
//
// In vectors V of four lanes (the fused route) or two, holding (x, y, x, y) or (x, y).

#ifdef DEMOBIVISTA_DOUBLE_VECTORS
namespace KVZStoredSums {

namespace Detail {

// The vectors of a block's lanes, four (the fused route) or two: named by their count, as no
// function of the core names a vector of four doubles (they take no such vector from a caller
// built for other processors).
template <int Lanes> using TLaneVector = std::conditional_t<Lanes == 4, TQuad, TDoubleVector>;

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
// (plus 2^-1075 where p is subnormal). On the fused route each d = fma(x, y, -r) is x y - r
// within 2^-53 |d| (plus 2^-1074); elsewhere a product's d = p - r leaves out pe. So where
// fl(max |d| + M F) < u (1/2 - 2^-12 - 2^-20), F = 2^-62 on the fused route and 2^-52
// elsewhere, every term rounded to 64 bits, then to g, lies within u/2 of its r (the rounding of
// that sum and the terms' tiny errors take less than 2^-50 u). M: for the squares their total
// plus u; for the products the width plus u (|r| <= width, |p - r| <= u/2).
inline constexpr double SumOffset = 0.5 - 0x1p-12;
inline constexpr double TermOffset = 0.5 - 0x1p-12 - 0x1p-20;
inline constexpr double FusedErrorShare = 0x1p-62, ErrorShare = 0x1p-52;
static_assert(FusedErrorShare > 0x1p-64 * (1 + 0x1p-52) &&
              ErrorShare > 0x1p-53 + 0x1p-64 * (1 + 0x1p-52));
static_assert(TermOffset * (1 + 0x1p-52) + 0x1p-50 + 0x1p-12 < 0.5);

// The grid blocks' code for processors with fused multiply-adds where the fused route runs
// (KVZPlatform.h); none under clang (the fuzz targets' compiler), which refuses the calls of
// such code to the vectors' helpers, built for any processor.
#if defined(__clang__)
#define DEMOBIVISTA_GRID_TARGET
#else
#define DEMOBIVISTA_GRID_TARGET DEMOBIVISTA_FUSED_TARGET
#endif

// a b + c rounded once, lane by lane: on x86-64 one instruction, which GCC does not form from
// the lanes' fused multiply-adds where they come from shuffled lanes.
template <class V>
[[gnu::always_inline]] DEMOBIVISTA_GRID_TARGET inline V LaneFusedMultiplyAdd(V a, V b, V c) {
#if defined(DEMOBIVISTA_FUSED_TARGET_X86) && !defined(__clang__)
    if constexpr (sizeof(V) == sizeof(TQuad))
        return __builtin_ia32_vfmaddpd256(a, b, c);
    else
        return __builtin_ia32_vfmaddpd(a, b, c);
#else
    return FusedMultiplyAdd(a, b, c);
#endif
}

// One term of a block: r, the multiple of u nearest x y, added to its total, and |t - r| to
// the largest such offset.
template <bool Fused, class V>
[[gnu::always_inline]] DEMOBIVISTA_GRID_TARGET inline void GridTerm(V x, V y, V c, V& total,
                                                                    V& offset) {
    const V p = x * y, r = (p + c) - c;
    V d;
    if constexpr (Fused)
        d = LaneFusedMultiplyAdd(x, y, -r);
    else
        d = p - r;
    offset = Largest(offset, Magnitude(d));
    total += r;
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

// Whether a chain whose sum was s, with unit u, keeps s's binade over its partial sums and ends
// on last, from the extremes of its lanes' running totals of the r (each lane's terms in list
// order, every total taken from zero): low and high, the sums of the lanes' least and largest
// totals, and width, the largest distance between a lane's two extremes. (RangeKeepsItsBinade's
// proof is at the top of this file.)
[[gnu::always_inline]] inline TMaskVector RangeKeepsItsBinade(TDoubleVector s, TDoubleVector u,
                                                              TDoubleVector low, TDoubleVector high,
                                                              TDoubleVector width,
                                                              TDoubleVector last) {
    // BlockGuards.PartialSumsOnAPowerOfTwo fails without the widening,
    // BlockGuards.TermsOfHalfUnits without the width.
    return (width < u * 0x1p51) & SameBinade(s + (low - 2 * u), s) &
           SameBinade(s + (high + 2 * u), s) & SameBinade(last, s);
}

[[gnu::always_inline]] inline TMaskVector NormalBinade(TDoubleVector floor) {
    return (floor >= 0x1p-900) & (floor <= 0x1p1000);
}

} // namespace Detail

// The binade floors 2^E that a run of blocks takes for its sums: those of the sums before the
// last block refused, so that a block's roundings do not wait on the sums before it. Each block
// checks them against its own sums.
// A grid block in a function of its own, in code for processors with fused multiply-adds where
// the fused route runs (KVZPlatform.h), whose instructions GCC then forms.
#define DEMOBIVISTA_GRID_BLOCK [[gnu::noinline]] DEMOBIVISTA_GRID_TARGET inline

struct TGridFloors {
    TDoubleVector Sums{0, 0}, Squares{0, 0}, Products{0, 0};
};

// Whether sums s, which moved by step over the block before, may keep their binades over the
// next block too: a guess, which spares a grid block that would be refused as its sums cross a
// power of two. (Whichever block runs, the sums are the same.)
[[gnu::always_inline]] inline bool LikelyOnGrid(TDoubleVector s, TDoubleVector step) {
    return Detail::Both(Detail::SameBinade(s + step, s) &
                        Detail::NormalBinade(Detail::BinadeFloor(s)));
}

// sumX and sumY, each followed by RunningSumStored over the next Points points' X and Y: true,
// with both sums, when the block keeps both on their grids; false, with the floors of the sums
// taken anew, when not.
template <int Lanes, int Points = BlockPoints, class TPoint>
DEMOBIVISTA_GRID_BLOCK bool TryRunningSumsOnGrid(const TPoint* points, double& sumX, double& sumY,
                                                 TGridFloors& floors) {
    using namespace Detail;
    using V = TLaneVector<Lanes>;
    static_assert(sizeof(TPoint) == 2 * sizeof(double));
    constexpr int PerVector = sizeof(V) / sizeof(TPoint);
    static_assert(Points % (2 * PerVector) == 0);
    const TDoubleVector s{sumX, sumY}, floor = floors.Sums;
    const V c = Spread<V>(floor * 1.5);
    V total0{}, total1{}, lowest0{}, highest0{}, lowest1{}, highest1{}, offset{};
#pragma GCC unroll 16
    for (int k = 0; k < Points; k += 2 * PerVector) {
        const V a = Load<V>(points + k), b = Load<V>(points + k + PerVector);
        const V ra = (a + c) - c, rb = (b + c) - c;
        offset = Largest(offset, Largest(Magnitude(a - ra), Magnitude(b - rb)));
        total0 += ra;
        total1 += rb;
        lowest0 = Least(lowest0, total0);
        highest0 = Largest(highest0, total0);
        lowest1 = Least(lowest1, total1);
        highest1 = Largest(highest1, total1);
    }
    const TDoubleVector u = floor * 0x1p-52, last = s + FoldSum(total0 + total1);
    const TDoubleVector width =
        Largest(FoldLargest(highest0 - lowest0), FoldLargest(highest1 - lowest1));
    if (!Both((BinadeFloor(s) == floor) & NormalBinade(floor) &
              (FoldLargest(offset) < u * SumOffset) &
              RangeKeepsItsBinade(s, u, FoldSum(lowest0) + FoldSum(lowest1),
                                  FoldSum(highest0) + FoldSum(highest1), width, last))) {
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
// its block's total (SquaresKeepTheirBinade), which bounds its terms: M = added + u. The sum of
// products on the extremes of its lanes' totals (ProductsKeepTheirBinade).
template <bool Fused, int Lanes, int Points = BlockPoints, class TPoint>
DEMOBIVISTA_GRID_BLOCK bool TryScatterOnGrid(const TPoint* points, const TCentring& x,
                                             const TCentring& y, double& xx, double& yy, double& xy,
                                             TGridFloors& floors) {
    using namespace Detail;
    using V = TLaneVector<Lanes>;
    static_assert(sizeof(TPoint) == 2 * sizeof(double));
    constexpr int PerVector = sizeof(V) / sizeof(TPoint);
    static_assert(Points % (2 * PerVector) == 0 && Points >= 16);
    constexpr double Share = Fused ? FusedErrorShare : ErrorShare;
    const TDoubleVector squares{xx, yy}, squaresFloor = floors.Squares;
    const TDoubleVector products{xy, xy}, productsFloor = floors.Products;
    const V squaresC = Spread<V>(squaresFloor * 1.5), productsC = Spread<V>(productsFloor * 1.5);
    const V minus = Spread<V>(TDoubleVector{x.Minus, y.Minus});
    V nearest = V{} + std::numeric_limits<double>::infinity(), farthest{};
    V squaresTotal{}, squaresOffset{}, productsTotal{}, productsOffset{}, lowest{}, highest{};
#pragma GCC unroll 16
    for (int k = 0; k < Points; k += 2 * PerVector) {
        const V a = Load<V>(points + k), b = Load<V>(points + k + PerVector);
        const V ma = Magnitude(a), mb = Magnitude(b);
        nearest = Least(nearest, Least(ma, mb));
        farthest = Largest(farthest, Largest(ma, mb));
        const V da = a + minus, db = b + minus;
        GridTerm<Fused>(da, da, squaresC, squaresTotal, squaresOffset);
        GridTerm<Fused>(db, db, squaresC, squaresTotal, squaresOffset);
        GridTerm<Fused>(Firsts(da, db), Seconds(da, db), productsC, productsTotal, productsOffset);
        lowest = Least(lowest, productsTotal);
        highest = Largest(highest, productsTotal);
    }
    const TDoubleVector squaresU = squaresFloor * 0x1p-52, productsU = productsFloor * 0x1p-52;
    const TDoubleVector added = FoldSum(squaresTotal), lastSquares = squares + added;
    const TDoubleVector productsAdded = FoldSum(productsTotal);
    const TDoubleVector lastProducts = products + (productsAdded + Across(productsAdded));
    const TDoubleVector productsOff = FoldLargest(productsOffset);
    const TDoubleVector low{x.Low, y.Low}, high{x.High, y.High};
    TMaskVector settled = (FoldLeast(nearest) >= low) & (FoldLargest(farthest) <= high) &
                          (BinadeFloor(squares) == squaresFloor) &
                          (BinadeFloor(products) == productsFloor);
    settled &=
        NormalBinade(squaresFloor) &
        (FoldLargest(squaresOffset) + (added + squaresU) * Share < squaresU * TermOffset) &
        SquaresKeepTheirBinade<Points>(squares, squaresU, squaresFloor, 0x1p-2, added, lastSquares);
    // The products' lanes hold one sum.
    const TDoubleVector lows = FoldSum(lowest), highs = FoldSum(highest);
    const TDoubleVector widths = FoldLargest(highest - lowest);
    const TDoubleVector width = Largest(widths, Across(widths));
    settled &= NormalBinade(productsFloor) &
               RangeKeepsItsBinade(products, productsU, lows + Across(lows), highs + Across(highs),
                                   width, lastProducts);
    // Each product's error formed, on the fused route as for the squares, else bounded:
    // BlockGuards.ProductsJustBelowATie fails with the fused share there.
    settled &= Largest(productsOff, Across(productsOff)) + (width + productsU) * Share <
               productsU * TermOffset;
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
