// The turn's rotation and its screening against TurnExtended, the literal steps: wherever the
// rotation settles a point it must carry their bits. The families put turned points a hair
// below and above powers of two, where a double's last place halves, and the angles where the
// extended steps' own errors come closest to the screening's bound.
#include "KVZTurn.h"
#include "TestSeed.h"
#include "TwinCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

class TGenerate : public TTwinRandom {
public:
    using TTwinRandom::TTwinRandom;
    double Power(int low, int high) { return std::ldexp(1.0, static_cast<int>(Int(low, high))); }
    // Within a few units in the last place of a multiple of pi/2 up to 2^20.
    double NearMultipleOfHalfPi() {
        double a = static_cast<double>(Int(0, 667544)) * 1.5707963267948966;
        for (std::int64_t k = Int(-4, 4); k != 0; k += k < 0 ? 1 : -1)
            a = std::nextafter(a, k < 0 ? 0.0 : HUGE_VAL);
        return Sign() * a;
    }
};

struct TCase {
    double CenterX, CenterY, Theta;
    std::int64_t Dx, Dy;
};

struct TFamily {
    const char* Name;
    TCase (*Next)(TGenerate&);
    double Settled; // the share that the rotation must settle, at least
};

void PrintTo(const TFamily& family, std::ostream* out) {
    *out << family.Name;
}

const TFamily Families[] = {
    // Centres next to 2^k, small offsets, angles that keep the offsets nearly whole: turned
    // points just below and just above the power of two.
    {"TurnedNextToPowersOfTwo",
     [](TGenerate& g) {
         const double thetas[] = {0.0,
                                  1e-17,
                                  -1e-17,
                                  0x1p-50,
                                  1.5707963267948966,
                                  3.141592653589793,
                                  -1.5707963267948966,
                                  4.71238898038469};
         const double theta = g.Int(0, 3) ? thetas[g.Int(0, 7)] : g.NearMultipleOfHalfPi();
         const double cx = g.Sign() * g.Power(1, 31) + static_cast<double>(g.Int(-4, 4));
         const double cy = g.Int(0, 1)
                               ? g.Sign() * g.Power(1, 31) + static_cast<double>(g.Int(-4, 4))
                               : static_cast<double>(g.Int(-100, 100));
         return TCase{cx, cy, theta, g.Int(-6, 6), g.Int(-6, 6)};
     },
     0.5},
    // The centre at 0 and offsets of 2^k and thereabouts, at angles near multiples of pi/2.
    {"OffsetsOfPowersOfTwo",
     [](TGenerate& g) {
         const auto offset = [&g] {
             return static_cast<std::int64_t>(g.Sign() * g.Power(0, 30)) + g.Int(-2, 2);
         };
         return TCase{0, 0, g.Int(0, 1) ? 0.0 : g.NearMultipleOfHalfPi(), offset(),
                      g.Int(0, 2) ? g.Int(-2, 2) : offset()};
     },
     0.01},
    // Angles near 2^20, the largest the rotation takes, where the rounding of the angle's sums
    // weighs most in the extended steps' error; offsets of 2^-11 to 2^-10 of a centre of 2^k,
    // for which the screening's bound is close to half a last place there.
    {"LargestAnglesBesidePowersOfTwo",
     [](TGenerate& g) {
         const int k = static_cast<int>(g.Int(12, 31));
         const double theta = g.Sign() * g.Real(1040000, 1048576);
         const double cx = g.Sign() * std::ldexp(1.0, k) + static_cast<double>(g.Int(-3, 3));
         const auto reach = static_cast<std::int64_t>(std::ldexp(1.0, k - 11));
         return TCase{cx, static_cast<double>(g.Int(-1000, 1000)), theta,
                      g.Int(-2 * reach, 2 * reach), g.Int(-2 * reach, 2 * reach)};
     },
     0.0002},
    // Every angle size and the largest offsets, at centres anywhere in the 32-bit range.
    {"AnyAngleAnyOffset",
     [](TGenerate& g) {
         const double theta =
             g.Int(0, 1) ? g.Real(-8, 8) : g.Sign() * g.Power(-60, 21) * g.Real(1, 2);
         return TCase{static_cast<double>(g.Int(-2147483648LL, 2147483647LL)),
                      static_cast<double>(g.Int(-2147483648LL, 2147483647LL)), theta,
                      g.Int(-2147483647LL, 2147483647LL) >> g.Int(0, 31),
                      g.Int(-2147483647LL, 2147483647LL) >> g.Int(0, 31)};
     },
     0.5},
};

class TurnTwin : public ::testing::TestWithParam<TFamily> {};

} // namespace

TEST_P(TurnTwin, SettledPointsHaveTheLiteralStepsBits) {
    const TFamily& family = GetParam();
    std::uint32_t seed = 2166136261u;
    for (const char* c = family.Name; *c != '\0'; ++c)
        seed = (seed ^ static_cast<unsigned char>(*c)) * 16777619u;
    TGenerate g(TestSeed(20261228) ^ seed);
    const int cases = TwinCases(100000);
    int settled = 0;
    for (int i = 0; i < cases; ++i) {
        const TCase c = family.Next(g);
        TKVZEllipse ellipse;
        ellipse.Center.X = c.CenterX;
        ellipse.Center.Y = c.CenterY;
        ellipse.Theta = c.Theta;
        TKVZPoint candidate;
        candidate.X = c.CenterX + static_cast<double>(c.Dx);
        candidate.Y = c.CenterY + static_cast<double>(c.Dy);
        const TKVZPoint expected = TurnExtended(ellipse, candidate);
        const TKVZTurn turn(ellipse);
        TKVZPoint point;
        if (turn.Settled(c.Dx, c.Dy, point)) {
            ++settled;
            ASSERT_EQ(std::memcmp(&point, &expected, sizeof point), 0)
                << std::hexfloat << "centre (" << c.CenterX << ", " << c.CenterY << "), theta "
                << c.Theta << ", offset (" << c.Dx << ", " << c.Dy << "): settled (" << point.X
                << ", " << point.Y << "), the extended steps (" << expected.X << ", " << expected.Y
                << ")";
        }
    }
    // The families test the rotation, not only its fallback.
    EXPECT_GE(settled, family.Settled * cases);
}

INSTANTIATE_TEST_SUITE_P(Families, TurnTwin, ::testing::ValuesIn(Families),
                         [](const auto& row) { return std::string(row.param.Name); });
