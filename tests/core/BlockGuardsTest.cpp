// The analyses' blocks on blocks built for one guard each, against the literal steps: without the
// guard, each family settles blocks on other bits. A last-bit change in a sum seldom moves a
// drawn segment, so these compare the sums themselves.
#include "KVZStoredSums.h"
#include "TestSeed.h"
#include "twins/LiteralStoredSums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>

#ifdef DEMOBIVISTA_DOUBLE_VECTORS
namespace {

using KVZStoredSums::GridPoints;

struct TPoint {
    double X, Y;
};

struct TSums {
    double X, Y, XX, YY, XY;
};

bool Same(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The literal steps over the first count points.
TSums Literal(const TPoint* points, int count, TSums s, double mx, double my) {
    for (int k = 0; k < count; ++k) {
        s.X = LiteralStoredSums::Sum(s.X, points[k].X);
        s.Y = LiteralStoredSums::Sum(s.Y, points[k].Y);
        const double dx = LiteralStoredSums::Sum(points[k].X, -mx);
        const double dy = LiteralStoredSums::Sum(points[k].Y, -my);
        s.XX = LiteralStoredSums::ProductSum(s.XX, dx, dx);
        s.YY = LiteralStoredSums::ProductSum(s.YY, dy, dy);
        s.XY = LiteralStoredSums::ProductSum(s.XY, dx, dy);
    }
    return s;
}

// Every block of every route over the points from start, each over its own count of them: ""
// when each one that settles gives the literal steps' sums; settled counts those that do.
std::string BlocksDifference(const TPoint* points, const TSums& start, double mx, double my,
                             int& settled) {
    using namespace KVZStoredSums;
    using Detail::BinadeFloor;
    using Detail::TQuad;
    const TCentring cx(mx), cy(my);
    std::string difference;
    const auto check = [&](const char* block, int count, bool sums, bool scatter, const TSums& got,
                           int& tally) {
        const TSums expected = Literal(points, count, start, mx, my);
        tally += sums + scatter;
        if (sums && !(Same(got.X, expected.X) && Same(got.Y, expected.Y)))
            difference += std::string(block) + ": other running sums; ";
        if (scatter &&
            !(Same(got.XX, expected.XX) && Same(got.YY, expected.YY) && Same(got.XY, expected.XY)))
            difference += std::string(block) + ": other scatter sums; ";
    };
    const auto grid = [&](const char* block, auto lanes, bool fused) {
        TGridFloors floors;
        floors.Sums = BinadeFloor(TDoubleVector{start.X, start.Y});
        floors.Squares = BinadeFloor(TDoubleVector{start.XX, start.YY});
        floors.Products = BinadeFloor(TDoubleVector{start.XY, start.XY});
        constexpr int Lanes = sizeof(decltype(lanes)) / sizeof(double);
        TSums got = start;
        const bool sums = TryRunningSumsOnGrid<Lanes, GridPoints>(points, got.X, got.Y, floors);
        const bool scatter = fused ? TryScatterOnGrid<true, Lanes, GridPoints>(
                                         points, cx, cy, got.XX, got.YY, got.XY, floors)
                                   : TryScatterOnGrid<false, Lanes, GridPoints>(
                                         points, cx, cy, got.XX, got.YY, got.XY, floors);
        check(block, GridPoints, sums, scatter, got, settled);
    };
    grid("fused grid", TQuad{}, true);
    grid("grid in pairs", TDoubleVector{}, false);
    // Each route's chain blocks, and the kernel's other pairings of lanes and checks, which no
    // route takes (not counted in settled).
    const auto chain = [&](const char* block, auto lanes, auto errors, auto count, bool counted) {
        using TLanes = decltype(lanes);
        using TErrors = decltype(errors);
        constexpr int Points = decltype(count)::value;
        TSums got = start;
        TPointRange range;
        const bool sums = TryRunningSumChain<TLanes, TErrors, Points>(points, got.X, got.Y, range);
        const bool scatter =
            TryScatterChain<TLanes, TErrors, Points>(points, cx, cy, got.XX, got.YY, got.XY);
        int unused = 0;
        check(block, Points, sums, scatter, got, counted ? settled : unused);
    };
    using TFused = TChainOf<KVZRoutes::ERoute::Fused>;
    using TBounded = TChainOf<KVZRoutes::ERoute::Bounded>;
    chain("fused chain", TFused::TLanes{}, TFused::TErrors{},
          std::integral_constant<int, TFused::Points>{}, true);
    chain("bounded chain", TBounded::TLanes{}, TBounded::TErrors{},
          std::integral_constant<int, TBounded::Points>{}, true);
    chain("formed checks in pairs", TPairLanes{}, TFormedErrors{},
          std::integral_constant<int, BlockPoints>{}, false);
    chain("bounded checks in quads", TQuadLanes{}, TBoundedErrors{},
          std::integral_constant<int, BoundedBlockPoints>{}, false);
    return difference;
}

double Unit(double v) {
    return std::ldexp(1.0, std::ilogb(v) - 52);
}

// A double of 53 bits within [2^e, 2^(e + 1)), its last bit zero, of either sign.
double EvenValue(std::mt19937_64& random, int e) {
    const std::uint64_t m = (random() >> 11) | (std::uint64_t{1} << 52);
    const double v = std::ldexp(static_cast<double>(m & ~std::uint64_t{1}), e - 52);
    return random() & 1 ? -v : v;
}

} // namespace

// Points below 2^-10 of their mean, whose centring x + (-m) is not exact: a point half a unit of
// m and 2^-13 of it from zero, on m's other side, where m's last bit is zero, rounds in TExtended
// to the midpoint next to m, then to m (ties to even), but in doubles to m's neighbour. Every
// block must refuse it (each checks the least |x| against its centring's lower bound).
TEST(BlockGuards, CentringsBelowTheirLowerBound) {
    std::mt19937_64 random(TestSeed(20270104));
    int settled = 0;
    for (int i = 0; i < 3000; ++i) {
        const int e = static_cast<int>(random() % 40) - 20;
        const double mx = EvenValue(random, e), my = EvenValue(random, e);
        const double trap = -std::copysign(Unit(mx) * (0.5 + 0x1p-13), mx);
        ASSERT_NE(LiteralStoredSums::Sum(trap, -mx), trap - mx);
        TPoint points[GridPoints];
        const int traps = 1 + static_cast<int>(random() % 16);
        for (int k = 0; k < GridPoints; ++k) {
            const double near = std::ldexp(static_cast<double>(random() % 1024) / 1024, e - 4);
            points[k] = {k % 16 < traps ? trap : mx + near, my + near};
        }
        // Sums large enough that the terms, the traps' mx^2 included, stay below 2^-4 of them.
        const double square = mx * mx;
        const TSums start{mx * 0x1p12, my * 0x1p12, square * 0x1.8p9, square * 0x1.8p4,
                          -mx * my * 0x1.8p9};
        ASSERT_EQ(BlocksDifference(points, start, mx, my, settled), "") << "block " << i;
    }
    // The running sums settle: the blocks were not refused for another reason.
    EXPECT_GT(settled, 3000);
}

// Running sums that dip below a power of two and come back, by less than the room the terms'
// roundings add: each term lies within u/2 of its multiple r of the unit u, so the partial sums
// can fall 64 u / 2 below s plus 64 times the least term. From s = 2^E + (n - dip + j) u, n
// terms of -(1/2 + f) u, each r = -u, then 64 - n of +(1 + g) u, each r = u: s plus 64 times the
// least term stays at or above 2^E, but the sums fall below it, where the unit is u/2: the steps
// there fall by u/2 and climb back by u, and end above the block's sum. The grid blocks must refuse
// them (their binade check widens by 2 Points u).
TEST(BlockGuards, SumsDippingBelowAPowerOfTwoAndBack) {
    std::mt19937_64 random(TestSeed(20270105));
    for (int i = 0; i < 3000; ++i) {
        const int e = static_cast<int>(random() % 60) - 30;
        const double edge = std::ldexp(1.0, e), u = std::ldexp(1.0, e - 52);
        const double f = 0.05 + 0.25 * static_cast<double>(random() % 1000) / 1000;
        const double j = static_cast<double>(random() % 3);
        // n - 64 (1/2 + f) >= dip > j, so that the sums fall below 2^E, and n + dip <= 64 + j, so
        // that the last one is back above it.
        const int low = static_cast<int>(std::ceil(64 * (0.5 + f) + j + 1));
        const int high = static_cast<int>(std::floor(48 + 32 * f));
        const int n = low + static_cast<int>(random() % static_cast<unsigned>(high - low + 1));
        const double dip = std::floor(n - 64 * (0.5 + f));
        const double s = edge + (n - dip + j) * u;
        const double down = -(0.5 + f) * u;
        const double up = (1.05 + 0.15 * static_cast<double>(random() % 1000) / 1000) * u;
        TPoint points[GridPoints];
        for (int k = 0; k < GridPoints; ++k)
            points[k] = {k < n ? down : up, 1};
        const TSums start{random() & 1 ? s : -s, 0x1.8p40, 0x1.8p40, 0x1.8p40, 0x1.8p40};
        if (start.X < 0)
            for (TPoint& p : points)
                p.X = -p.X;
        int settled = 0;
        ASSERT_EQ(BlocksDifference(points, start, 0, 1, settled), "") << "block " << i;
    }
}

// A product whose exact value lies just below a tie of doubles, 2^-11 u apart, and whose rounded
// value p lies 1/2 - 2^-11 of the sums' unit u above its multiple r: its 64-bit rounding is
// r + (1/2 - 2^-12) u, which the sum's 64-bit grid rounds (ties to even) to the midpoint
// r + u/2, then to r + u where s + r is odd. Where the grid blocks leave each product's error out
// (the blocks in pairs), their bound on it, 2^-52 of the largest term (2^-53 for the error, then
// the 64-bit rounding), must refuse it; the fused squares' 2^-62 would not. On the fused route
// the error is formed, and refuses it.
TEST(BlockGuards, ProductsJustBelowATie) {
    std::mt19937_64 random(TestSeed(20270106));
    int found = 0;
    for (int i = 0; i < 4000000 && found < 200; ++i) {
        // X Y = P 2^53 + 2^52 - d, 0 < d < 2^41, X and Y of 53 bits, P of 53: p = P 2^53, just
        // below the tie P 2^53 + 2^52, which the 64-bit rounding (a unit 2^42) gives; P = 1023
        // modulo 2^11 puts p 1/2 - 2^-11 of a unit 2^64 above its multiple.
        const std::uint64_t x = (random() >> 11) | (std::uint64_t{1} << 52) | 1;
        // y = (2^52 - d) / x modulo 2^53, from x's inverse (Newton's).
        std::uint64_t inverse = x;
        for (int k = 0; k < 6; ++k)
            inverse *= 2 - x * inverse;
        const std::uint64_t mask = (std::uint64_t{1} << 53) - 1;
        const std::uint64_t d = 1 + random() % (std::uint64_t{1} << 30);
        const std::uint64_t y = (((std::uint64_t{1} << 52) - d) * inverse) & mask;
        if (y < (std::uint64_t{1} << 52))
            continue;
        const TUInt128 product = static_cast<TUInt128>(x) * y;
        if (product < (static_cast<TUInt128>(1) << 105) ||
            (product & mask) != (std::uint64_t{1} << 52) - d)
            continue;
        const std::uint64_t p = static_cast<std::uint64_t>(product >> 53);
        if ((p & 2047) != 1023)
            continue;
        ++found;
        // Scaled so that p lies in [2^(E - 11), 2^(E - 10)), E the sum's binade.
        const int e = static_cast<int>(random() % 40) - 20;
        const double dx = std::ldexp(static_cast<double>(x), e - 52);
        const double dy = std::ldexp(static_cast<double>(y), -52);
        const double rounded = dx * dy, unit = std::ldexp(Unit(rounded), 11);
        // An odd multiple of the unit for s + r, half way up its binade.
        const double r = rounded - (0.5 - 0x1p-11) * unit;
        const double binade = unit * 0x1p52;
        double s = 1.5 * binade - r;
        if (std::fmod((s + r) / unit, 2) == 0)
            s += unit;
        TPoint points[GridPoints];
        for (TPoint& point : points)
            point = {0, 0};
        points[random() % GridPoints] = {dx, dy};
        const TSums start{1, 1, 0x1p60 * dx * dx, 0x1p60 * dy * dy, s};
        ASSERT_NE(LiteralStoredSums::ProductSum(s, dx, dy), s + r) << "block " << i;
        int settled = 0;
        ASSERT_EQ(BlocksDifference(points, start, 0, 0, settled), "") << "block " << i;
    }
    EXPECT_GE(found, 100);
}

// One block of points (x, 1), or of centred points (x, 1) for the products, zero but for terms
// x at the given places, from the sums start: "" when every block gives the literal steps' bits.
std::string OneTermBlocks(double start, const int (&at)[2], const double (&x)[2], int& settled) {
    TPoint points[GridPoints];
    for (TPoint& point : points)
        point = {0, 1};
    for (int i = 0; i < 2; ++i)
        points[at[i]].X = x[i];
    const TSums sums{start, 0x1.8p40, 0x1p60 * x[0] * x[0], 0x1.8p40, start};
    return BlocksDifference(points, sums, 0, 0, settled);
}

// Partial sums that land on a power of two: from s = 2^E + n u, a term -(n + 3/8) u gives r = -n u
// and the partial sum 2^E, but the step's value 2^E - 3u/8 lies below 2^E, where the doubles are
// u/2 apart: it rounds to 2^E - u/2. The extremes of the partial sums stay in s's binade; the
// grid blocks must refuse them by the room they leave for each step's value (2u).
TEST(BlockGuards, PartialSumsOnAPowerOfTwo) {
    std::mt19937_64 random(TestSeed(20270107));
    for (int i = 0; i < 2000; ++i) {
        const int e = static_cast<int>(random() % 60) - 30;
        const double u = std::ldexp(1.0, e - 52), n = static_cast<double>(1 + random() % 8);
        const double sign = random() & 1 ? -1 : 1;
        const double s = sign * (std::ldexp(1.0, e) + n * u), term = -sign * (n + 0.375) * u;
        ASSERT_EQ(std::fabs(LiteralStoredSums::Sum(s, term)), std::ldexp(1.0, e) - u / 2);
        const int at = static_cast<int>(random() % GridPoints);
        int settled = 0;
        ASSERT_EQ(OneTermBlocks(s, {at, at}, {term, term}, settled).find("grid"), std::string::npos)
            << "block " << i;
    }
}

// A term past half the sum's binade, below which (t + c) - c no longer rounds to the sum's unit
// u: from s in [1.75 2^E, 2^(E + 1)), t1 = -(k + 1/2) u, about 0.6 2^E, is its own r, half a
// unit off the grid, and s + t1 a tie; a later t2 = 11/16 u then rounds to u in the steps after
// that tie went to even, but the grid's sum s + t1 + u is another tie, which goes to the other
// side. The partial sums stay in s's binade; the grid blocks must refuse the term by the width of
// the lanes' totals (less than 2^(E - 1)).
TEST(BlockGuards, TermsOfHalfUnits) {
    std::mt19937_64 random(TestSeed(20270108));
    for (int i = 0; i < 2000; ++i) {
        const int e = static_cast<int>(random() % 60) - 30;
        const double u = std::ldexp(1.0, e - 52), sign = random() & 1 ? -1 : 1;
        const double unitsOfS = std::ldexp(1.75, 52) + static_cast<double>(random() % (1 << 20));
        const double unitsOfT =
            std::floor(std::ldexp(0.6, 52)) + static_cast<double>(random() % (1 << 20));
        const double s = sign * unitsOfS * u, first = -sign * (unitsOfT + 0.5) * u;
        const double second = sign * 0.6875 * u;
        const int at = static_cast<int>(random() % (GridPoints - 1));
        const int later = at + 1 + static_cast<int>(random() % (GridPoints - 1 - at));
        ASSERT_NE(LiteralStoredSums::Sum(LiteralStoredSums::Sum(s, first), second),
                  s + (first + sign * u));
        int settled = 0;
        ASSERT_EQ(OneTermBlocks(s, {at, later}, {first, second}, settled).find("grid"),
                  std::string::npos)
            << "block " << i;
    }
}
#endif
