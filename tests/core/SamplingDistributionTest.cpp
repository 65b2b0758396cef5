// The distribution of the sampled offsets and the half turn, on both sampling routes: one
// point at a time, and a large cloud that replays each offset's outcome.
#include "KVZTrace.h"
#include "TestHelpers.h"
#include "TestSeed.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace {

using TSampler = std::function<TKVZCloud(const TKVZEllipse&, int, TKVZRandom&)>;

struct TRoute {
    const char* Name;
    TSampler Sample;
};

struct TShape {
    const char* Name;
    double Major, Minor;
};

const TRoute Routes[] = {
    {"OnePointAtATime",
     [](const TKVZEllipse& e, int count, TKVZRandom& random) {
         TKVZCloud cloud;
         for (int i = 0; i < count; ++i)
             cloud.Add(SamplePoint(e, random));
         return cloud;
     }},
    {"LargeCloud",
     [](const TKVZEllipse& e, int count, TKVZRandom& random) {
         TKVZBitmap bitmap(10, 10);
         TKVZCloud cloud;
         SampleCloud(e, count, cloud, bitmap, Cloud1Style, random);
         return cloud;
     }},
};

// With Theta 0 a point is its candidate offset or that offset mirrored through the centre, so
// the offset's magnitudes can be read back from it.
std::pair<int, int> Magnitudes(const TKVZEllipse& e, const TKVZPoint& p) {
    return {static_cast<int>(std::lround(std::abs(p.X - e.Center.X))),
            static_cast<int>(std::lround(std::abs(p.Y - e.Center.Y)))};
}

} // namespace

// A candidate's magnitudes a and b are each uniform in 0 .. R - 1 with a sign drawn apart, so an
// offset of 0 comes twice as often as any other, and every pair of magnitudes is equally likely.
// Rejection keeps the pairs inside the ellipse, boundary included: the accepted pairs are
// uniform over those cells.
class SamplingDistribution : public ::testing::TestWithParam<std::tuple<TRoute, TShape>> {};

TEST_P(SamplingDistribution, MagnitudesAreUniformOverTheCellsInside) {
    const auto& [route, shape] = GetParam();
    constexpr int Count = 30000;
    const TKVZEllipse e = MakeEllipse(50, 60, shape.Major, shape.Minor, 0);
    // The cells (i, j), i, j in 0 .. R - 1, with i² Major² + j² Minor² <= Minor² Major².
    const int range = static_cast<int>(std::max(shape.Major, shape.Minor));
    const double ma = shape.Major * shape.Major, mi = shape.Minor * shape.Minor;
    std::map<std::pair<int, int>, int> observed;
    for (int i = 0; i < range; ++i)
        for (int j = 0; j < range; ++j)
            if (i * i * ma + j * j * mi <= mi * ma)
                observed[{i, j}] = 0;
    TKVZRandom random(TestSeed(77));
    const TKVZCloud cloud = route.Sample(e, Count, random);
    ASSERT_EQ(cloud.Count(), static_cast<std::size_t>(Count));
    for (std::size_t k = 0; k < cloud.Count(); ++k) {
        const auto cell = Magnitudes(e, cloud[k]);
        auto found = observed.find(cell);
        ASSERT_NE(found, observed.end()) << cell.first << ", " << cell.second;
        ++found->second;
    }
    const double expected = static_cast<double>(Count) / static_cast<double>(observed.size());
    double chiSquare = 0;
    for (const auto& [cell, n] : observed)
        chiSquare += (n - expected) * (n - expected) / expected;
    // Far beyond chance for these degrees of freedom (at most 8); a zero offset drawn no more
    // often than the others, or a magnitude never drawn, gives hundreds.
    EXPECT_LT(chiSquare, 60) << observed.size() << " cells";
}

const TShape Shapes[] = {
    {"WholeSquareInside", 3, 3},
    {"MinorReachedOnTheBoundary", 4, 2},
    {"MajorReachedOnTheBoundary", 2, 5},
    {"SquareOfHalfWidthRMinusOne", -6, 3},
};

INSTANTIATE_TEST_SUITE_P(Routes, SamplingDistribution,
                         ::testing::Combine(::testing::ValuesIn(Routes),
                                            ::testing::ValuesIn(Shapes)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).Name) + "_" +
                                    std::get<1>(row.param).Name;
                         });

// Step by step with Theta 0: an offset (0, dy) is always mirrored, so the major axis is used
// above and below the centre; (dx, 0) is mirrored when dx < 0, so every point on the minor
// axis lies right of the centre.
class HalfTurn : public ::testing::TestWithParam<TRoute> {};

TEST_P(HalfTurn, FollowsTheSignOfTheYOffset) {
    {
        const TRoute& route = GetParam();
        const TKVZEllipse e = MakeEllipse(50, 60, 10, 5, 0);
        TKVZRandom random(TestSeed(31));
        const TKVZCloud cloud = route.Sample(e, 20000, random);
        int above = 0, below = 0, minorRight = 0, minorLeft = 0;
        for (std::size_t k = 0; k < cloud.Count(); ++k) {
            const double dx = cloud[k].X - e.Center.X;
            const double dy = cloud[k].Y - e.Center.Y;
            if (std::abs(dx) < 1e-9 && std::abs(dy) > 0.5)
                (dy < 0 ? above : below)++;
            if (std::abs(dy) < 1e-9 && std::abs(dx) > 0.5)
                (dx > 0 ? minorRight : minorLeft)++;
        }
        EXPECT_GT(above, 100);
        EXPECT_GT(below, 100);
        EXPECT_GT(minorRight, 100);
        EXPECT_EQ(minorLeft, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, HalfTurn, ::testing::ValuesIn(Routes),
                         [](const auto& row) { return std::string(row.param.Name); });
