#include "KVZTurn.h"
#include "TestModel.h"
#include "TestSeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string_view>

namespace {

bool SameBits(const TKVZPoint& a, const TKVZPoint& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Wherever the rotation settles a point, it has the extended steps' bits: over centres near and
// far from the origin (where a double's last place is finest against the offset's), angles
// small, large and random, and offsets from a few pixels to the largest draws.
TEST(Turn, SettledPointsHaveTheExtendedStepsBits) {
    struct TFamily {
        const char* Name;
        double CenterX, CenterY;
        double Theta; // NaN: a random angle in [-8, 8] for every ellipse
        std::int64_t Reach;
    };
    const double random = std::nan("");
    const TFamily families[] = {
        {"defaults", 150, 150, 0.5, 120},
        {"defaults 2", 100, 250, 2.0, 120},
        {"origin", 0, 0, random, 300},
        {"origin far", 0, 0, random, 2147483647},
        {"thin", 150, 150, 0.5, 1000000},
        {"far centre", -2147483648.0, 2147483647, random, 500},
        {"no turn", 7, -3, 0, 1000},
        {"large angle", 150, 150, 70000, 100},
        {"largest angle", 150, 150, -1e6, 100},
        {"tiny angle", 1, 1, 1e-300, 50},
        {"small", 3, -2, random, 3},
    };
    std::mt19937_64 draw(TestSeed(2024));
    for (const TFamily& f : families) {
        int settled = 0;
        for (int e = 0; e < 40; ++e) {
            const double theta =
                std::isnan(f.Theta) ? std::uniform_real_distribution<double>(-8, 8)(draw) : f.Theta;
            const TKVZEllipse ellipse = MakeEllipse(f.CenterX, f.CenterY, 1, 1, theta);
            const TKVZTurn turn(ellipse);
            std::uniform_int_distribution<std::int64_t> offset(-f.Reach, f.Reach);
            for (int i = 0; i < 500; ++i) {
                const std::int64_t dx = i % 16 == 0 ? 0 : offset(draw);
                const std::int64_t dy = i % 16 == 1 ? 0 : offset(draw);
                TKVZPoint point;
                if (!turn.Settled(dx, dy, point))
                    continue;
                ++settled;
                TKVZPoint candidate;
                candidate.X = f.CenterX + static_cast<double>(dx);
                candidate.Y = f.CenterY + static_cast<double>(dy);
                const TKVZPoint expected = TurnExtended(ellipse, candidate);
                ASSERT_TRUE(SameBits(point, expected))
                    << f.Name << " theta " << theta << " offset " << dx << ", " << dy << ": "
                    << point.X << ", " << point.Y << " instead of " << expected.X << ", "
                    << expected.Y;
                ASSERT_TRUE(SameBits(turn(dx, dy), expected)) << f.Name;
            }
        }
        // The default ellipses' points, at least, are nearly all settled.
        if (std::string_view(f.Name).starts_with("defaults")) {
            EXPECT_GT(settled, 40 * 500 * 8 / 10) << f.Name;
        }
    }
}
