// The distribution of the sampled offsets and the half turn, on both sampling routes: one
// point at a time, and a large cloud that replays each offset's outcome.
#include "KVZTrace.h"
#include "TestHelpers.h"
#include "TestSeed.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>

namespace {

using TSampler = std::function<TKVZCloud(const TKVZEllipse&, int, TKVZRandom&)>;

struct TRoute {
    const char* Name;
    TSampler Sample;
};

const TRoute Routes[] = {
    {"one point at a time",
     [](const TKVZEllipse& e, int count, TKVZRandom& random) {
         TKVZCloud cloud;
         for (int i = 0; i < count; ++i)
             cloud.Add(SamplePoint(e, random));
         return cloud;
     }},
    {"large cloud",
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
TEST(SamplingDistribution, MagnitudesAreUniformOverTheCellsInside) {
    struct TCase {
        const char* Name;
        double Major, Minor;
    };
    const TCase cases[] = {
        {"the whole square inside", 3, 3},
        {"|dx| = |Minor| on the boundary", 4, 2},
        {"|dy| = |Major| on the boundary", 2, 5},
        {"square of half-width R - 1", -6, 3},
    };
    constexpr int Count = 30000;
    for (const TRoute& route : Routes) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(route.Name) + ", " + c.Name);
            const TKVZEllipse e = MakeEllipse(50, 60, c.Major, c.Minor, 0);
            // The cells (i, j), i, j in 0 .. R - 1, with i² Major² + j² Minor² <= Minor² Major².
            const int range = static_cast<int>(std::max(c.Major, c.Minor));
            const double ma = c.Major * c.Major, mi = c.Minor * c.Minor;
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
            const double expected = static_cast<double>(Count) / observed.size();
            double chiSquare = 0;
            for (const auto& [cell, n] : observed)
                chiSquare += (n - expected) * (n - expected) / expected;
            // Far beyond chance for these degrees of freedom (at most 24); a zero offset drawn
            // no more often than the others, or a magnitude never drawn, gives hundreds.
            EXPECT_LT(chiSquare, 60) << observed.size() << " cells";
        }
    }
}

// Step by step with Theta 0: an offset (0, dy) is always mirrored, so the major axis is used
// above and below the centre; (dx, 0) is mirrored when dx < 0, so every point on the minor
// axis lies right of the centre.
TEST(SamplingDistribution, HalfTurnFollowsTheSignOfTheYOffset) {
    for (const TRoute& route : Routes) {
        SCOPED_TRACE(route.Name);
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
