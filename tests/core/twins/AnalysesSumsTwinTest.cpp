// The sums the analyses' passes leave (AnalysesSums), on every route the build runs, against the
// literal steps: the drawn segments seldom show a last-bit change in a sum, the sums always do.
#include "AnalysesSumsDifference.h"
#include "TestSeed.h"
#include "TwinCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using AnalysesSumsDifferenceDetail::LiteralSums;

TKVZCloud Cloud(const std::vector<TKVZPoint>& points) {
    TKVZCloud cloud;
    for (const TKVZPoint& p : points)
        cloud.Add(p);
    return cloud;
}

// A point whose centring on the mean m is not exact: half a unit of m and 2^-13 of it from zero
// on m's other side, which TExtended rounds to the midpoint next to m, then to m (ties to even,
// m's last bit zero), and doubles to m's neighbour.
double CentringTrap(double m) {
    return -std::copysign(std::ldexp(0.5 + 0x1p-13, std::ilogb(m) - 52), m);
}

bool LastBitZero(double m) {
    std::uint64_t bits;
    std::memcpy(&bits, &m, sizeof bits);
    return (bits & 1) == 0;
}

} // namespace

// Clouds as Trace gives them, of every size the routes' blocks take.
TEST(AnalysesSumsTwin, TypicalClouds) {
    TTwinRandom g(TestSeed(20270107));
    const int cases = TwinCases(60);
    for (int i = 0; i < cases; ++i) {
        std::vector<TKVZPoint> points[2];
        for (int k = 0; k < 2; ++k) {
            const int n = 1 + static_cast<int>(g.Int(0, 400));
            for (int j = 0; j < n; ++j) {
                TKVZPoint p;
                p.X = (k == 0 ? 150 : 100) + g.Real(-100, 100);
                p.Y = (k == 0 ? 150 : 250) + g.Real(-30, 30);
                points[k].push_back(p);
            }
        }
        ASSERT_EQ(SumsDifference(Cloud(points[0]), Cloud(points[1])), "") << "case " << i;
    }
}

// A narrow cloud 1, whose every point lies within the centrings' bounds, beside cloud 2 of
// fewer points around the same mean, its coordinates correlated, and centring traps past its
// first thousand points, where its sums have grown well past their terms and the bounded route's
// blocks settle. Each trap's square m^2 is a few times smaller than the sum of squares, so that a
// centring in doubles, m's neighbour, moves the sum. The bounded route trusts a cloud's range for
// its scatter only where that cloud's own points lie within its centrings' bounds, never another
// cloud's.
TEST(AnalysesSumsTwin, NarrowCloudBesideCentringTraps) {
    TTwinRandom g(TestSeed(20270108));
    const int cases = TwinCases(60);
    int built = 0;
    for (int i = 0; i < cases; ++i) {
        const double centre = std::ldexp(g.Real(1, 2), static_cast<int>(g.Int(-10, 30)));
        const int n2 = 2000 + static_cast<int>(g.Int(0, 1000));
        const int n1 = n2 + 20 + static_cast<int>(g.Int(0, 100));
        std::vector<TKVZPoint> points1, points2;
        for (int j = 0; j < n1; ++j) {
            TKVZPoint p;
            p.X = centre * (1 + g.Real(-0x1p-20, 0x1p-20));
            p.Y = centre * (1 + g.Real(-0x1p-20, 0x1p-20));
            points1.push_back(p);
        }
        for (int j = 0; j < n2; ++j) {
            TKVZPoint p;
            p.X = centre * (1 + g.Real(-0.11, 0.11));
            p.Y = p.X * (1 + g.Real(-0.01, 0.01));
            points2.push_back(p);
        }
        // Twenty traps: first zeros, which leave cloud 2's sums as they are, then the traps for its
        // mean, which leave it so too (below half a unit of the sums).
        std::vector<std::size_t> traps;
        for (int t = 0; t < 20; ++t) {
            const auto at = static_cast<std::size_t>(g.Int(1000, static_cast<int>(points2.size())));
            TKVZPoint zero;
            zero.Y = centre;
            points2.insert(points2.begin() + static_cast<std::ptrdiff_t>(at), zero);
            for (std::size_t& k : traps)
                k += k >= at ? 1 : 0;
            traps.push_back(at);
        }
        const TKVZCloud untrapped = Cloud(points2);
        const double mean = LiteralSums({&untrapped}).MeanX;
        if (!LastBitZero(mean))
            continue;
        for (const std::size_t k : traps)
            points2[k].X = CentringTrap(mean);
        const TKVZCloud cloud1 = Cloud(points1), cloud2 = Cloud(points2);
        if (LiteralSums({&cloud2}).MeanX != mean)
            continue;
        ++built;
        ASSERT_EQ(SumsDifference(cloud1, cloud2), "") << "case " << i;
    }
    EXPECT_GE(built, cases / 8);
}
