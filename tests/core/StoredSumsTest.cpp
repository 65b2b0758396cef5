// The double-arithmetic route of the analyses' two steps against the same steps in TExtended:
// whatever it settles must carry the same bits, and it must settle the common case.
#include "KVZRoutes.h"
#include "KVZStoredSums.h"
#include "TestSeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

using KVZStoredSums::ProductSumInExtended;
using KVZStoredSums::SumInExtended;
#ifdef DEMOBIVISTA_DOUBLE_VECTORS
using TFusedChain = KVZStoredSums::TChainOf<KVZRoutes::ERoute::Fused>;
using TBoundedChain = KVZStoredSums::TChainOf<KVZRoutes::ERoute::Bounded>;
#endif

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b);
}

// Operands s, x, y for s + x y, and a for a + s: drawn by each family in its own way.
struct TOperands {
    double S, X, Y;
};

class TDraw {
public:
    explicit TDraw(std::uint32_t seed) : Random(seed) {}

    // A double with the given number of significant bits, its exponent within [low, high].
    double Value(int low, int high, int bits) {
        const std::uint64_t m = (Random() >> (64 - bits)) | (std::uint64_t{1} << (bits - 1));
        const int exponent =
            low + static_cast<int>(Random() % static_cast<unsigned>(high - low + 1));
        const double v = std::ldexp(static_cast<double>(m), exponent - bits);
        return Random() & 1 ? -v : v;
    }
    int Bits() { return 1 + static_cast<int>(Random() % 53); }
    std::uint64_t operator()() { return Random(); }

private:
    std::mt19937_64 Random;
};

struct TFamily {
    const char* Name;
    TOperands (*Next)(TDraw&);
    // The share of cases that the double route must settle, at least, where the build's route
    // takes it (KVZRoutes.h): doubles computed in a wider format settle fewer.
    double Settled;
};

const TFamily Families[] = {
    // Running sums of coordinates and of products of centred values, as Trace's points give.
    {"Typical",
     [](TDraw& d) {
         return TOperands{d.Value(20, 30, 53), d.Value(-2, 8, 53), d.Value(-2, 8, 53)};
     },
     0.99},
    // Products as large as the sum, of either sign: the product's own 64-bit rounding weighs
    // most in the result here, and the double route declines a product larger than the result.
    {"ComparableTerms",
     [](TDraw& d) {
         return TOperands{d.Value(-1, 3, 53), d.Value(-1, 1, 53), d.Value(-1, 1, d.Bits())};
     },
     0.75},
    // Short significands: exact products and sums that fall on midpoints and ties.
    {"ShortSignificands",
     [](TDraw& d) {
         const int e = static_cast<int>(d() % 80) - 40;
         const int p = e - static_cast<int>(d() % 70), x = p / 2;
         return TOperands{d.Value(e, e + 2, d.Bits()), d.Value(x, x, d.Bits()),
                          d.Value(p - x, p - x, d.Bits())};
     },
     0},
    // Sums that land within a few 64-bit units of a midpoint of s's last place.
    {"NextToMidpoints",
     [](TDraw& d) {
         const double s =
             std::ldexp(static_cast<double>((d() >> 11) | (std::uint64_t{1} << 52)), -52);
         const double offset = std::ldexp(static_cast<double>(static_cast<int>(d() % 64) - 32),
                                          -static_cast<int>(d() % 40));
         const double x = std::ldexp(1 + offset, -53) * (d() & 1 ? -1 : 1);
         const double y = d() & 1 ? 1.0 : 1 + std::ldexp(1.0, -static_cast<int>(d() % 60) - 1);
         return TOperands{s, x, y};
     },
     0},
    // Powers of two, cancellations to zero and tiny results.
    {"PowersAndCancellations",
     [](TDraw& d) {
         const double x = d.Value(-3, 3, d() % 2 ? 1 : 53), y = d.Value(-3, 3, d() % 2 ? 1 : 53);
         const double s = d() % 3 ? -x * y + d.Value(-60, -50, d.Bits()) : std::ldexp(1.0, 4);
         return TOperands{s, x, y};
     },
     0},
    // Next to either end of the double range, and values that are not finite.
    {"RangeEnds",
     [](TDraw& d) {
         static constexpr double Special[] = {0.0,
                                              -0.0,
                                              std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity(),
                                              std::numeric_limits<double>::quiet_NaN(),
                                              std::numeric_limits<double>::max(),
                                              std::numeric_limits<double>::denorm_min(),
                                              std::numeric_limits<double>::min()};
         const auto pick = [&d](int low, int high) {
             return d() % 4 == 0 ? Special[d() % 8] : d.Value(low, high, d.Bits());
         };
         const int e = d() % 2 ? 1000 : -1000;
         return TOperands{pick(e, e + 24), pick(e / 2, e / 2 + 12), pick(e / 2, e / 2 + 12)};
     },
     0},
};

class StoredSums : public ::testing::TestWithParam<TFamily> {};

TEST_P(StoredSums, SettledResultsAreThoseOfTExtended) {
    TDraw draw(TestSeed(20261222));
    const TFamily& family = GetParam();
    constexpr int Cases = 300000;
    int settled = 0;
    // Each step's double route where it settles, and the step as the analyses call it, against
    // the step in TExtended.
    const auto check = [&settled](const char* step, bool tried, double result, double stored,
                                  double expected, const TOperands& o) {
        settled += tried ? 1 : 0;
        if (tried && !SameBits(result, expected))
            return ::testing::AssertionFailure()
                   << step << ": settled on " << std::hexfloat << result << " for " << o.S << ", "
                   << o.X << ", " << o.Y << ", not " << expected;
        if (!SameBits(stored, expected))
            return ::testing::AssertionFailure() << step << ": stored " << std::hexfloat << stored
                                                 << " for " << o.S << ", " << o.X << ", " << o.Y;
        return ::testing::AssertionSuccess();
    };
    TOperands previous{0, 0, 0};
    for (int i = 0; i < Cases; ++i) {
        const TOperands o = family.Next(draw);
        double result = 0;
        const double product = ProductSumInExtended(o.S, o.X, o.Y);
        const double square = ProductSumInExtended(o.S, o.X, o.X);
        // Dekker's product, then the fused one (in this file, where the processor may lack it,
        // the C library's fma: the same bits).
        bool tried = KVZStoredSums::TryProductSum<false>(o.S, o.X, o.Y, result);
        ASSERT_TRUE(
            check("product", tried, result, ProductSumStored<false>(o.S, o.X, o.Y), product, o));
        tried = KVZStoredSums::TrySquareSum<false>(o.S, o.X, result);
        ASSERT_TRUE(check("square", tried, result, SquareSumStored<false>(o.S, o.X), square, o));
        const int counted = settled; // the fused steps' tiers are not counted again
        tried = KVZStoredSums::TryProductSumExactly<true>(o.S, o.X, o.Y, result);
        ASSERT_TRUE(check("fused product", tried, result, ProductSumStored<true>(o.S, o.X, o.Y),
                          product, o));
        tried = KVZStoredSums::TrySquareSum<true>(o.S, o.X, result);
        ASSERT_TRUE(
            check("fused square", tried, result, SquareSumStored<true>(o.S, o.X), square, o));
        settled = counted;
        const double a = o.X * 0x1p20;
        tried = KVZStoredSums::TrySum(o.S, a, result);
        ASSERT_TRUE(check("sum", tried, result, SumStored(o.S, a), SumInExtended(o.S, a), o));
        ASSERT_TRUE(
            check("running sum", false, 0, RunningSumStored(o.S, a), SumInExtended(o.S, a), o));
#ifdef DEMOBIVISTA_DOUBLE_VECTORS
        // Each lane of the vector steps, this case beside the previous one.
        const TOperands& p = previous;
        const double pa = p.X * 0x1p20;
        const TDoubleVector vs{o.S, p.S}, vx{o.X, p.X}, vy{o.Y, p.Y}, va{a, pa};
        const auto lanes = [&](const char* step, TDoubleVector stored, double first,
                               double second) {
            if (SameBits(stored[0], first) && SameBits(stored[1], second))
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure()
                   << step << " pair: " << std::hexfloat << stored[0] << ", " << stored[1]
                   << " for " << o.S << ", " << o.X << ", " << o.Y << " and " << p.S << ", " << p.X
                   << ", " << p.Y;
        };
        const double previousProduct = ProductSumInExtended(p.S, p.X, p.Y);
        const double previousSquare = ProductSumInExtended(p.S, p.X, p.X);
        ASSERT_TRUE(
            lanes("product", ProductSumStored<false>(vs, vx, vy), product, previousProduct));
        ASSERT_TRUE(
            lanes("fused product", ProductSumStored<true>(vs, vx, vy), product, previousProduct));
        ASSERT_TRUE(lanes("square", SquareSumStored<false>(vs, vx), square, previousSquare));
        ASSERT_TRUE(lanes("fused square", SquareSumStored<true>(vs, vx), square, previousSquare));
        ASSERT_TRUE(lanes("sum", SumStored(vs, va), SumInExtended(o.S, a), SumInExtended(p.S, pa)));
        ASSERT_TRUE(lanes("running sum", RunningSumStored(vs, va), SumInExtended(o.S, a),
                          SumInExtended(p.S, pa)));
#endif
        previous = o;
    }
    if (KVZRoutes::Describe(KVZRoutes::Unfused).DoubleSteps) {
        EXPECT_GE(settled, family.Settled * 3 * Cases);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, StoredSums, ::testing::ValuesIn(Families),
                         [](const auto& row) { return std::string(row.param.Name); });

} // namespace

namespace {

struct TPoint2 {
    double X, Y;
};

// The stored steps one after the other over points, from the given sums: what a block must give.
struct TSums {
    double X = 0, Y = 0, XX = 0, YY = 0, XY = 0;
};
TSums Steps(const TPoint2* points, int count, TSums s, double mx, double my) {
    for (int k = 0; k < count; ++k) {
        s.X = RunningSumStored(s.X, points[k].X);
        s.Y = RunningSumStored(s.Y, points[k].Y);
        const double dx = SumStored(points[k].X, -mx), dy = SumStored(points[k].Y, -my);
        s.XX = SquareSumStored(s.XX, dx);
        s.YY = SquareSumStored(s.YY, dy);
        s.XY = ProductSumStored(s.XY, dx, dy);
    }
    return s;
}

} // namespace

// Each threshold of the double route with a case on each side: inside, the route settles and
// gives the step's bits; beyond, a case that a looser threshold would settle wrongly (the sum of
// doubles is not the step in TExtended there), which the route must leave to TExtended.
TEST(StoredSumsBounds, EachThresholdHoldsOnBothSides) {
    // An odd s, so that a 64-bit rounding onto its midpoint ties to the even neighbour.
    const double s = 1 + 0x1p-52, h = 0x1p-53;
    const double withinNear9 = h * (1 - 0x1p-8), withinNear10 = h * (1 - 0x1p-9);
    // Within 2^-11 h of the midpoint: the 64-bit rounding lands on it. Near with a margin of 11
    // or more would let it through.
    const double nextToMidpoint = h * (1 - 0x1p-11 + 0x1p-23);
    ASSERT_NE(SumInExtended(s, nextToMidpoint), s + nextToMidpoint);
    double result = 0;
    EXPECT_TRUE(KVZStoredSums::TrySum(s, withinNear9, result));
    EXPECT_TRUE(SameBits(result, SumInExtended(s, withinNear9)));
    EXPECT_FALSE(KVZStoredSums::TrySum(s, nextToMidpoint, result));

    // A term larger than the sum before it: s + p's fast error is not exact there, and here it
    // hides a sum within 2^-65 of s2's midpoint. Both product tiers' bounds (2^-12 and 2^-4 of the
    // sum) and the exact tier's TwoSum keep it out.
    const double small = 0x1p-53 * (1 - 0x1p-12), x = 1 + 0x1p-52, root = 1 + 0x1p-26;
    ASSERT_NE(ProductSumInExtended(small, x, 1), small + x);
    ASSERT_NE(ProductSumInExtended(small, root, root), small + root * root);
    for (const bool fused : {false, true}) {
        SCOPED_TRACE(fused ? "fused" : "bounded");
        const bool tried = fused ? KVZStoredSums::TryProductSum<true>(small, x, 1, result)
                                 : KVZStoredSums::TryProductSum<false>(small, x, 1, result);
        EXPECT_TRUE(!tried || SameBits(result, ProductSumInExtended(small, x, 1)));
        const bool square = fused ? KVZStoredSums::TrySquareSum<true>(small, root, result)
                                  : KVZStoredSums::TrySquareSum<false>(small, root, result);
        EXPECT_TRUE(!square || SameBits(result, ProductSumInExtended(small, root, root)));
    }
    // Within the first tier's bound, the sums settle.
    EXPECT_TRUE(KVZStoredSums::TryProductSum(0x1p13, root, x, result));
    EXPECT_TRUE(SameBits(result, ProductSumInExtended(0x1p13, root, x)));

#ifdef DEMOBIVISTA_DOUBLE_VECTORS
    using KVZStoredSums::BlockPoints;
    // The blocks: one point that sits on a side of a threshold, then points at the mean. The
    // sums start large enough for every other step to settle.
    const auto block = [&](TPoint2 first, TSums start, double mx, double my, bool& settled) {
        TPoint2 points[BlockPoints];
        points[0] = first;
        for (int k = 1; k < BlockPoints; ++k)
            points[k] = {mx, my};
        const TSums expected = Steps(points, BlockPoints, start, mx, my);
        TSums got = start;
        const KVZStoredSums::TCentring cx(mx), cy(my);
        settled = TFusedChain::TrySums(points, got.X, got.Y) &&
                  TFusedChain::TryScatter(points, cx, cy, got.XX, got.YY, got.XY);
        const auto same = [&](const TSums& t) {
            return SameBits(t.X, expected.X) && SameBits(t.Y, expected.Y) &&
                   SameBits(t.XX, expected.XX) && SameBits(t.YY, expected.YY) &&
                   SameBits(t.XY, expected.XY);
        };
        return !settled || same(got);
    };
    bool settled = false;
    const TSums large{0x1p40, 0x1p40, 0x1p40, 0x1p40, 0x1p40};
    // Near's margin in the running sums' block: the running sum of X starts at s.
    TSums near = large;
    near.X = s;
    EXPECT_TRUE(block({withinNear10, 0}, near, 0, 0, settled));
    EXPECT_TRUE(settled);
    // The fused blocks' factor for an exact error: just over 2^-11 h from the midpoint settles.
    EXPECT_TRUE(block({h * (1 - 0x1p-11 - 0x1p-19), 0}, near, 0, 0, settled));
    EXPECT_TRUE(settled);
    EXPECT_TRUE(block({nextToMidpoint, 0}, near, 0, 0, settled));
    EXPECT_FALSE(settled);
    // The fused bound, |p| <= 2^-4 of the sum: the sum of products starts below its term.
    TSums term = large;
    term.XY = small;
    EXPECT_TRUE(block({x, 1}, term, 0, 0, settled));
    EXPECT_FALSE(settled);
    term.XY = 16;
    EXPECT_TRUE(block({x, 1}, term, 0, 0, settled));
    EXPECT_TRUE(settled);
    // The same for a sum of squares.
    TSums square = large;
    square.XX = small;
    EXPECT_TRUE(block({root, 0}, square, 0, 0, settled));
    EXPECT_FALSE(settled);
#endif
}

// The centring's bounds: for every x they let in, x + (-m) in doubles is the step in TExtended,
// at both ends and for means of any significand; beyond them, a case where it is not.
TEST(StoredSumsBounds, CentringIsExactWithinItsBounds) {
    TDraw draw(TestSeed(20261225));
    for (int i = 0; i < 200000; ++i) {
        const double m = draw.Value(-60, 60, draw.Bits());
        const KVZStoredSums::TCentring c(m);
        // x on either bound, or a few units of its last place inside.
        const double bound = i % 2 ? c.High : c.Low;
        const double x = std::nextafter(bound, i % 4 < 2 ? 0.0 : 2 * bound) * (i % 8 < 4 ? 1 : -1);
        const double a = std::fabs(x);
        if (a >= c.Low && a <= c.High) {
            ASSERT_TRUE(SameBits(x + c.Minus, SumInExtended(x, -m)))
                << std::hexfloat << x << " - " << m;
        }
        // Past the bound, each inside value and its neighbour beyond are told apart.
        const double beyond = std::nextafter(bound, i % 2 ? 2 * bound : 0.0);
        EXPECT_FALSE(beyond >= c.Low && beyond <= c.High);
    }
    // 2^12 |m| away, four exponents past High, the sum of doubles misses the tie's rounding.
    const double m = 1 - 0x1p-42 - 0x1p-53;
    ASSERT_NE(4096 - m, SumInExtended(4096, -m));
    ASSERT_NE(-m + 4096, SumInExtended(-m, 4096));
    EXPECT_GT(4096, KVZStoredSums::TCentring(m).High);
    EXPECT_LT(m, KVZStoredSums::TCentring(-4096).Low);
    // A zero mean lets every finite x in, a mean too small none.
    EXPECT_EQ(KVZStoredSums::TCentring(0).Low, 0);
    EXPECT_GT(0x1p-1013, KVZStoredSums::TCentring(0x1p-1013).High);
}

#ifdef DEMOBIVISTA_DOUBLE_VECTORS
namespace {
// The blocks on the sums' grids, on both routes (the fused route's quads, the bounded route's
// pairs), their floors as a run of blocks leaves them: what each settles, the sums' part and the
// scatter's apart.
struct TGridSettled {
    bool Sums, Scatter;
};
TGridSettled GridBlock(bool fused, const TPoint2* points, TSums& s, double mx, double my) {
    using namespace KVZStoredSums;
    using Detail::BinadeFloor;
    using Detail::TQuad;
    TGridFloors floors;
    floors.Sums = BinadeFloor(TDoubleVector{s.X, s.Y});
    floors.Squares = BinadeFloor(TDoubleVector{s.XX, s.YY});
    floors.Products = BinadeFloor(TDoubleVector{s.XY, s.XY});
    const TCentring cx(mx), cy(my);
    if (fused)
        return {TryRunningSumsOnGrid<4, GridPoints>(points, s.X, s.Y, floors),
                TryScatterOnGrid<true, 4, GridPoints>(points, cx, cy, s.XX, s.YY, s.XY, floors)};
    return {TryRunningSumsOnGrid<2, GridPoints>(points, s.X, s.Y, floors),
            TryScatterOnGrid<false, 2, GridPoints>(points, cx, cy, s.XX, s.YY, s.XY, floors)};
}

// Each settled part of a block against the steps.
::testing::AssertionResult GridBlockGivesTheSteps(bool fused, const TPoint2* points,
                                                  const TSums& start, double mx, double my,
                                                  TGridSettled& settled) {
    const TSums expected = Steps(points, KVZStoredSums::GridPoints, start, mx, my);
    TSums got = start;
    settled = GridBlock(fused, points, got, mx, my);
    if (settled.Sums && !(SameBits(got.X, expected.X) && SameBits(got.Y, expected.Y)))
        return ::testing::AssertionFailure() << "running sums " << std::hexfloat << got.X << " "
                                             << expected.X << ", " << got.Y << " " << expected.Y;
    if (settled.Scatter && !(SameBits(got.XX, expected.XX) && SameBits(got.YY, expected.YY) &&
                             SameBits(got.XY, expected.XY)))
        return ::testing::AssertionFailure()
               << "scatter " << std::hexfloat << got.XX << " " << expected.XX << ", " << got.YY
               << " " << expected.YY << ", " << got.XY << " " << expected.XY;
    return ::testing::AssertionSuccess();
}

} // namespace

// Both routes' blocks on random blocks whose terms run from 2^-12 of their sums to past the
// 2^-4 bound, with long and short significands: every settled block gives the steps' bits, and
// a good share settle (fewer on the bounded route, which allows for its largest term's error in
// every step, and whose running sums of coordinates must lie further above their terms: many of
// these start within 16 terms of zero).
TEST(StoredSumsBounds, BlocksGiveTheSteps) {
    constexpr int BlockPoints = 16; // as natively; the bounded route's 32 go through the twins
    TDraw draw(TestSeed(20261226));
    int settled[2] = {0, 0};
    constexpr int Blocks = 20000;
    for (int i = 0; i < Blocks; ++i) {
        const double mx = draw.Value(-3, 3, 53), my = draw.Value(-3, 3, draw.Bits());
        const int k = static_cast<int>(draw() % 8) - 3, bits = i % 2 ? 53 : draw.Bits();
        TPoint2 points[BlockPoints];
        for (TPoint2& p : points)
            p = {mx + draw.Value(k - 2, k, bits), my + draw.Value(k - 2, k, bits)};
        const auto sum = [&](bool positive) {
            const double v = draw.Value(2 * k + 1, 2 * k + 13, 53);
            return positive ? std::fabs(v) : v;
        };
        const TSums start{sum(false), sum(false), sum(true), sum(true), sum(false)};
        const TSums expected = Steps(points, BlockPoints, start, mx, my);
        const KVZStoredSums::TCentring cx(mx), cy(my);
        for (const bool fused : {false, true}) {
            TSums got = start;
            const bool done = fused ? TFusedChain::TrySums<BlockPoints>(points, got.X, got.Y) &&
                                          TFusedChain::TryScatter<BlockPoints>(
                                              points, cx, cy, got.XX, got.YY, got.XY)
                                    : TBoundedChain::TrySums<BlockPoints>(points, got.X, got.Y) &&
                                          TBoundedChain::TryScatter<BlockPoints>(
                                              points, cx, cy, got.XX, got.YY, got.XY);
            settled[fused] += done;
            if (done) {
                ASSERT_TRUE(SameBits(got.X, expected.X) && SameBits(got.Y, expected.Y) &&
                            SameBits(got.XX, expected.XX) && SameBits(got.YY, expected.YY) &&
                            SameBits(got.XY, expected.XY))
                    << (fused ? "fused" : "bounded") << " block " << i;
            }
        }
    }
    EXPECT_GE(settled[false], Blocks / 20);
    EXPECT_GE(settled[true], settled[false]);
}

// The bounded route's blocks check each chain against the least sum its terms allow: a running sum
// that falls into a lower binade, where the gaps halve, has its steps there checked against
// those gaps,
// and a point that is not finite, which the block's extremes may miss, is caught by its sums.
TEST(StoredSumsBounds, BoundedBlocksCheckTheirLeastSumsAndRefuseWhatIsNotFinite) {
    constexpr int BlockPoints = 16; // as natively; the bounded route's 32 go through the twins
    const double h = 0x1p-53, next = h * (1 - 0x1p-11 + 0x1p-23), inside = h * (1 - 0x1p-9);
    const double down = -(0x1p-5 + 0x1p-52), step = -0x1p-12;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        const char* Name;
        double StartX;
        std::vector<double> FirstX; // the first points' X, the others' being Mean
        double Mean;
        bool Settles;
    };
    // Down from 2 + 2^-51 in one step, or in fifteen steps from a first sum that fourteen of them
    // leave above 2, to an s with an odd last bit below 2, then a step within 2^-11 h of
    // s's midpoint: inside the tolerance of the first sum's binade, outside that of s's, and wrong
    // as a sum of doubles; or a step well inside both.
    const double start2 = 2 + 29 * 0x1p-13;
    std::vector<double> descent(BlockPoints - 2, step);
    descent.push_back(step - 0x1p-52);
    const auto then = [](std::vector<double> steps, double last) {
        steps.push_back(last);
        return steps;
    };
    const TCase cases[] = {
        {"next to a midpoint below the first sum", 2 + 0x1p-51, {down, next}, 0, false},
        {"within the margin below the first sum", 2 + 0x1p-51, {down, inside}, 0, true},
        {"next to a midpoint fifteen steps below", start2, then(descent, next), 0, false},
        {"within the margin fifteen steps below", start2, then(descent, inside), 0, true},
        {"NaN", 0x1p40, {nan, 1}, 1, false},
        {"infinity", 0x1p40, {inf, 1}, 1, false},
        {"minus infinity", 0x1p40, {-inf, 1}, 1, false},
        {"infinity, mean zero", 0x1p40, {inf, 0}, 0, false},
    };
    for (const double s : {2 + 0x1p-51 + down, start2 + 14 * step + (step - 0x1p-52)}) {
        ASSERT_LT(s, 2);
        ASSERT_NE(SumInExtended(s, next), s + next);
    }
    ASSERT_GT(start2 + 14 * step, 2);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPoint2 points[BlockPoints];
        for (TPoint2& p : points)
            p = {c.Mean, 1};
        for (std::size_t k = 0; k < c.FirstX.size(); ++k)
            points[k].X = c.FirstX[k];
        const TSums start{c.StartX, 0x1p40, 0x1p40, 0x1p40, 0x1p40};
        const TSums expected = Steps(points, BlockPoints, start, c.Mean, 1);
        TSums got = start;
        const bool sums = TBoundedChain::TrySums<BlockPoints>(points, got.X, got.Y);
        EXPECT_EQ(sums, c.Settles);
        if (sums) {
            EXPECT_TRUE(SameBits(got.X, expected.X) && SameBits(got.Y, expected.Y));
        }
        if (std::isfinite(c.FirstX[0]))
            continue;
        const KVZStoredSums::TCentring cx(c.Mean), cy(1);
        EXPECT_FALSE(
            TBoundedChain::TryScatter<BlockPoints>(points, cx, cy, got.XX, got.YY, got.XY));
        points[0] = {1, c.FirstX[0]};
        EXPECT_FALSE(
            TBoundedChain::TryScatter<BlockPoints>(points, cy, cx, got.XX, got.YY, got.XY));
    }
}

// The bounded route's blocks gather their points' extremes across blocks, settled or not, and the
// range they give trusts the centrings only where each coordinate keeps one sign within its
// centring's bounds; its bounds on the terms hold for every point.
TEST(StoredSumsBounds, BoundedBlocksGatherTheirPointsRange) {
    constexpr int Points = 16;
    TPoint2 first[Points], second[Points];
    for (int k = 0; k < Points; ++k) {
        const double at = k;
        first[k] = {100 + at, -50 - at};
        second[k] = {130 - at, -40 + at / 2};
    }
    second[3] = {300, -20}; // the extremes in the second block
    first[5] = {90, -70};
    TSums sums{1e9, -1e9, 0, 0, 0};
    KVZStoredSums::TPointRange range;
    ASSERT_TRUE(TBoundedChain::TrySums<Points>(first, sums.X, sums.Y, range));
    sums.X = 0; // the next block refused, its points gathered all the same
    EXPECT_FALSE(TBoundedChain::TrySums<Points>(second, sums.X, sums.Y, range));
    EXPECT_EQ(range.Count, 2u * Points);
    EXPECT_TRUE(SameBits(range.Lowest[0], 90) && SameBits(range.Highest[0], 300));
    EXPECT_TRUE(SameBits(range.Lowest[1], -70) && SameBits(range.Highest[1], -20));
    const KVZStoredSums::TCentring mx(150), my(-45);
    ASSERT_TRUE(range.CentresExactly(mx, my));
    const KVZStoredSums::TTermBounds bounds = range.Bounds(mx, my);
    EXPECT_GE(bounds.Squares[0], 150.0 * 150);
    EXPECT_GE(bounds.Squares[1], 25.0 * 25);
    EXPECT_GE(bounds.Products, 150.0 * 25);
    EXPECT_LE(bounds.Squares[0], 150.0 * 150 * (1 + 0x1p-48));
    // One point past 2^10 times the mean, or one of the other sign, and the range trusts nothing.
    EXPECT_FALSE(range.CentresExactly(KVZStoredSums::TCentring(0.25), my));
    EXPECT_FALSE(range.CentresExactly(mx, KVZStoredSums::TCentring(-0.05)));
    KVZStoredSums::TPointRange mixed = range;
    mixed.Highest[1] = 5;
    EXPECT_FALSE(mixed.CentresExactly(mx, my));
    // The scatter block that trusts the centrings takes its bounds on the terms as given: with
    // the block's own, it gives the checked block's bits; with one past 2^-4 of a sum, it
    // refuses.
    TPoint2 block[Points];
    for (int k = 0; k < Points; ++k)
        block[k] = {150.0 + k % 3, -45.0 + k % 2};
    TSums checked{0, 0, 1e6, 1e6, 1e6}, trusted = checked, refused = checked;
    ASSERT_TRUE(
        TBoundedChain::TryScatter<Points>(block, mx, my, checked.XX, checked.YY, checked.XY));
    const auto trust = [&](TSums& got, double xx, double yy, double xy) {
        KVZStoredSums::TTermBounds known;
        known.Squares = TDoubleVector{xx, yy};
        known.Products = xy;
        return TBoundedChain::TryScatter<Points, true>(block, mx, my, got.XX, got.YY, got.XY,
                                                       known);
    };
    EXPECT_TRUE(trust(trusted, 4, 1, 2));
    EXPECT_TRUE(SameBits(trusted.XX, checked.XX) && SameBits(trusted.YY, checked.YY) &&
                SameBits(trusted.XY, checked.XY));
    EXPECT_FALSE(trust(refused, 1e5, 1, 2));
    EXPECT_FALSE(trust(refused, 4, 1, 1e5));
    // A point not finite empties it.
    second[7].Y = std::numeric_limits<double>::infinity();
    TBoundedChain::TrySums<Points>(second, sums.X, sums.Y, range);
    EXPECT_EQ(range.Count, 0u);
}

// Blocks whose one moving point makes a square, or a product, whose own rounding error tips its
// sum across a midpoint: the sum of the rounded doubles is then wrong, and a block may settle
// only if its check allows for that error. The other sums start far from the point's terms.
TEST(StoredSumsBounds, BlocksAllowForTheProductsErrors) {
    using KVZStoredSums::BlockPoints;
    TDraw draw(TestSeed(20261227));
    // Terms up to 2^-4 of the sum, and up to 2^-10, which a grid block of 64 of them can take.
    for (const auto& [square, high] : {std::pair{true, -2}, {false, -2}, {true, -5}, {false, -5}}) {
        int found = 0;
        for (int i = 0; i < 4000000 && found < 200; ++i) {
            const double start = 1 + draw.Value(-1, -1, 52);
            // Products of both signs, so that the chains' errors take both.
            const double x = 1 + draw.Value(high - 2, high, 53),
                         y = square ? 1 : 1 + (i % 2 ? 1 : -1) * draw.Value(high - 2, high, 53);
            const double dx = x - 1, dy = y - 1; // exact
            const bool tipped = square
                                    ? !SameBits(SquareSumStored(start, dx), start + dx * dx)
                                    : !SameBits(ProductSumStored(start, dx, dy), start + dx * dy);
            if (!tipped)
                continue;
            ++found;
            // The chain blocks take the first BlockPoints points, the grid blocks all of them.
            TPoint2 points[KVZStoredSums::GridPoints];
            for (TPoint2& p : points)
                p = {1, 1};
            points[draw() % BlockPoints] = {x, y};
            const TSums first =
                square ? TSums{0, 0, start, 384, 384} : TSums{0, 0, 384, 384, start};
            const TSums expected = Steps(points, BlockPoints, first, 1, 1);
            const KVZStoredSums::TCentring c(1);
            for (const bool fused : {false, true}) {
                TSums got = first;
                const bool done =
                    fused ? TFusedChain::TryScatter(points, c, c, got.XX, got.YY, got.XY)
                          : TBoundedChain::TryScatter(points, c, c, got.XX, got.YY, got.XY);
                if (done) {
                    ASSERT_TRUE(SameBits(got.XX, expected.XX) && SameBits(got.YY, expected.YY) &&
                                SameBits(got.XY, expected.XY))
                        << (fused ? "fused" : "bounded") << (square ? " square " : " product ")
                        << i;
                }
            }
            for (const bool fused : {false, true}) {
                TGridSettled done{};
                ASSERT_TRUE(GridBlockGivesTheSteps(fused, points, first, 1, 1, done))
                    << (fused ? "fused" : "bounded") << (square ? " square " : " product ") << i;
            }
        }
        EXPECT_GE(found, 200);
    }
}

// Random blocks, in families aimed at the grids' checks: every settled part gives the steps'
// bits, and the typical blocks settle.
TEST(StoredSumsBounds, GridBlocksGiveTheSteps) {
    using KVZStoredSums::GridPoints;
    TDraw draw(TestSeed(20261228));
    enum { Typical, AtBinadeEdges, NextToMidpoints, Families };
    for (int family = Typical; family < Families; ++family) {
        int settled[2][2] = {};
        constexpr int Blocks = 3000;
        for (int i = 0; i < Blocks; ++i) {
            const int k = static_cast<int>(draw() % 8) - 3, bits = i % 2 ? 53 : draw.Bits();
            const double mx = draw.Value(k - 1, k + 1, 53), my = draw.Value(k - 1, k + 1, bits);
            // Sums 2^4 to 2^30 times the terms, of either sign (the squares' positive); at the
            // binades' edges, within a block's growth of a power of two, above or below it.
            const auto sum = [&](int termExponent, bool positive) {
                double v = draw.Value(termExponent + 4, termExponent + 30, 53);
                if (family == AtBinadeEdges) {
                    const double edge = std::ldexp(1.0, std::ilogb(v));
                    const double by = std::ldexp(draw.Value(0, 0, 53), termExponent + 6);
                    v = std::copysign(draw() % 2 ? edge + std::fabs(by) : edge - std::fabs(by), v);
                }
                return positive ? std::fabs(v) : v;
            };
            const TSums start{sum(k, false), sum(k, false), sum(2 * k, true), sum(2 * k, true),
                              sum(2 * k, false)};
            TPoint2 points[GridPoints];
            for (TPoint2& p : points) {
                p = {mx + draw.Value(k - 2, k, bits), my + draw.Value(k - 2, k, bits)};
                if (family == NextToMidpoints) {
                    // A coordinate half a unit of its running sum away from the unit's grid,
                    // give or take a few 64-bit units.
                    const double u = std::ldexp(1.0, std::ilogb(start.X) - 52);
                    const double steps = static_cast<double>(static_cast<int>(draw() % 9) - 4);
                    p.X = std::nearbyint(p.X / u) * u + u / 2 + steps * u * 0x1p-12;
                }
            }
            for (const bool fused : {false, true}) {
                TGridSettled done{};
                ASSERT_TRUE(GridBlockGivesTheSteps(fused, points, start, mx, my, done))
                    << (fused ? "fused" : "bounded") << ", family " << family << ", block " << i;
                settled[fused][0] += done.Sums;
                settled[fused][1] += done.Scatter;
            }
        }
        if (family == Typical) {
            for (const bool fused : {false, true}) {
                EXPECT_GE(settled[fused][0], Blocks / 2) << fused;
                EXPECT_GE(settled[fused][1], Blocks / 10) << fused;
            }
        }
    }
}

// Each of the grids' checks with a case on each side, on both routes: a running sum whose
// step lands within a 64-bit unit of a midpoint, sums leaving their binade, floors that are not
// the sums', and what is not finite.
TEST(StoredSumsBounds, GridBlocksCheckEachPremise) {
    using KVZStoredSums::GridPoints;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An odd sum of unit 2^-52 and half unit h, whose 64-bit rounding ties to even, a block's
    // margin from its binade's edges.
    const double s = 1.5 + 0x1p-52, h = 0x1p-53;
    struct TCase {
        const char* Name;
        double StartX, FirstX, SecondX, ThirdX, OtherX; // the first three points' X, the others'

        bool Settles;
    };
    const TCase cases[] = {
        {"inside the offset's bound", s, h * (1 - 0x1p-11 - 0x1p-20), 0, 0, 0, true},
        {"within a 64-bit unit of the midpoint", s, h * (1 - 0x1p-11 + 0x1p-23), 0, 0, 0, false},
        {"on the midpoint", s, h, 0, 0, 0, false},
        {"the same below zero", -s, -h * (1 - 0x1p-11 + 0x1p-23), 0, 0, 0, false},
        {"below zero, inside", -s, -h * (1 - 0x1p-11 - 0x1p-20), 0, 0, 0, true},
        {"growing out of the binade", 2 - 0x1p-30, 0, 0, 0, 0x1p-34, false},
        {"growing to its edge", 2 - 0x1p-30, 0, 0, 0, 0x1p-37, true},
        {"falling out of the binade", 1 + 0x1p-30, 0, 0, 0, -0x1p-34, false},
        // Below 1 and back: the step there keeps 2^-53, where 1's grid would round it to 2^-52.
        {"out of the binade and back", 1 + 0x1p-30, -0x1p-29, 0x1.4p-53, 0x1p-29, 0, false},
        {"from zero", 0, 1, 1, 1, 1, false},
        {"NaN", 0x1p40, nan, 1, 1, 1, false},
        {"infinity", 0x1p40, inf, 1, 1, 1, false},
        {"minus infinity", 0x1p40, -inf, 1, 1, 1, false},
    };
    ASSERT_NE(SumInExtended(s, cases[1].FirstX), s + cases[1].FirstX);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPoint2 points[GridPoints];
        for (TPoint2& p : points)
            p = {c.OtherX, 1};
        points[0].X = c.FirstX;
        points[1].X = c.SecondX;
        points[2].X = c.ThirdX;
        // The other sums inside their binades, a block's margin from their edges.
        const TSums start{c.StartX, 0x1.8p40, 0x1.8p40, 0x1.8p40, 0x1.8p40};
        for (const bool fused : {false, true}) {
            TGridSettled settled{};
            EXPECT_TRUE(GridBlockGivesTheSteps(fused, points, start, 0, 1, settled)) << fused;
            EXPECT_EQ(settled.Sums, c.Settles) << fused;
            if (!std::isfinite(c.FirstX)) {
                EXPECT_FALSE(settled.Scatter) << fused;
                TPoint2 swapped[GridPoints];
                for (int k = 0; k < GridPoints; ++k)
                    swapped[k] = {points[k].Y, points[k].X};
                TSums got = start;
                EXPECT_FALSE(GridBlock(fused, swapped, got, 1, 0).Scatter) << fused;
            }
        }
    }
    // Floors left from sums of another binade: the block is refused, with the floors taken anew,
    // and the next try settles.
    TPoint2 points[GridPoints];
    for (TPoint2& p : points)
        p = {1, 1};
    double x = 0x1.8p40, y = 0x1.8p40;
    KVZStoredSums::TGridFloors floors;
    floors.Sums = TDoubleVector{0x1p41, 0x1p40};
    using KVZStoredSums::Detail::TQuad;
    EXPECT_FALSE((KVZStoredSums::TryRunningSumsOnGrid<4, GridPoints>(points, x, y, floors)));
    EXPECT_TRUE((KVZStoredSums::TryRunningSumsOnGrid<4, GridPoints>(points, x, y, floors)));
    EXPECT_EQ(x, 0x1.8p40 + GridPoints);
}
#endif
