// The sampler (narrowed draws, the offset table, the membership in integers, the turn as a
// rotation, the marks' shared truncations) against its literal twin on small whole clouds, with
// families of ellipses aimed at the edges of each of those routes.
#include "SamplerDifference.h"
#include "TestSeed.h"
#include "TwinCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

class TGenerate : public TTwinRandom {
public:
    using TTwinRandom::TTwinRandom;
    // A whole semi-axis of up to about `largest`, spread over the orders of magnitude.
    double SemiAxis(double largest) { return std::round(std::exp(Real(0, std::log(largest)))); }
    // An angle of any of the kinds the turn treats apart.
    double Angle() {
        switch (Int(0, 6)) {
        case 0:
            return Real(-0.8, 0.8);
        case 1: // the moderate reduction
            return Sign() * std::ldexp(Real(1, 2), static_cast<int>(Int(-1, 18)));
        case 2: // where the rotation gives way to the extended steps
            return Sign() * Real(1048575, 1048577);
        case 3: // up to 10^300
            return Sign() * std::ldexp(Real(1, 2), static_cast<int>(Int(20, 996)));
        case 4: { // a few units in the last place from a multiple of pi/2
            double a = static_cast<double>(Int(1, 1 << 20)) * 1.5707963267948966;
            for (std::int64_t k = Int(-3, 3); k != 0; k += k < 0 ? 1 : -1)
                a = std::nextafter(a, k < 0 ? 0.0 : HUGE_VAL);
            return Sign() * a;
        }
        case 5: {
            const double special[] = {0.0,
                                      -0.0,
                                      1e-300,
                                      -1e-17,
                                      0x1p-60,
                                      1.5707963267948966,
                                      3.141592653589793,
                                      1.7976931348623157e308};
            return special[Int(0, 7)];
        }
        default:
            return Real(-8, 8);
        }
    }
};

struct TFamily {
    const char* Name;
    void (*Make)(TGenerate&, TSamplerCase&);
};

void Centre(TSamplerCase& c, double x, double y) {
    c.Ellipse.Center.X = x;
    c.Ellipse.Center.Y = y;
}

const TFamily Families[] = {
    // Semi-axes 0 to 5 of either sign: faults, single-pixel clouds, both routes of the draws.
    {"SemiAxesZeroToFive",
     [](TGenerate& g, TSamplerCase& c) {
         c.Ellipse.Major = static_cast<double>(g.Int(-5, 5));
         c.Ellipse.Minor = static_cast<double>(g.Int(-5, 5));
         c.Count = static_cast<std::int32_t>(g.Int(1, 150));
     }},
    // Up to 10^6, of either sign: the bands of the draws and the integer membership's margin.
    {"SemiAxesUpToAMillion",
     [](TGenerate& g, TSamplerCase& c) {
         c.Ellipse.Major = g.Sign() * g.SemiAxis(1e6);
         c.Ellipse.Minor = g.Sign() * g.SemiAxis(1e6);
         c.Count = static_cast<std::int32_t>(g.Int(1, 30));
     }},
    // One semi-axis of 1 to 3 beside a long one: nearly every accepted candidate lies on the
    // boundary or next to it.
    {"NarrowEllipses",
     [](TGenerate& g, TSamplerCase& c) {
         const double narrow = g.Sign() * static_cast<double>(g.Int(1, 3));
         const double longer = (g.Chance(80) ? 1.0 : -1.0) * g.SemiAxis(1e6);
         const bool across = g.Chance(50);
         c.Ellipse.Minor = across ? longer : narrow;
         c.Ellipse.Major = across ? narrow : longer;
         c.Count = static_cast<std::int32_t>(g.Int(1, 60));
     }},
    // Clouds just too small and just large enough for the offset table.
    {"TableSizesAroundWhereItPays",
     [](TGenerate& g, TSamplerCase& c) {
         c.Ellipse.Major = g.Sign() * static_cast<double>(g.Int(1, 14));
         c.Ellipse.Minor = (g.Chance(85) ? 1.0 : -1.0) * static_cast<double>(g.Int(1, 14));
         if (c.Ellipse.Major < 0 && c.Ellipse.Minor < 0)
             c.Ellipse.Major = -c.Ellipse.Major;
         std::int64_t bx = 0, by = 0;
         LiteralSampler::DrawBounds(c.Ellipse, bx, by);
         const std::int64_t offsets =
             (2 * std::max<std::int64_t>(bx, 1) - 1) * (2 * std::max<std::int64_t>(by, 1) - 1);
         c.Count = static_cast<std::int32_t>(std::max<std::int64_t>(1, offsets / 2 + g.Int(-2, 2)));
     }},
    // Centres out to the ends of the 32-bit range, and just past where the rotation is exact.
    {"CentresUpToTwoToThe31",
     [](TGenerate& g, TSamplerCase& c) {
         const auto coordinate = [&g] {
             switch (g.Int(0, 4)) {
             case 0:
                 return g.Sign() * 2147483648.0 + static_cast<double>(g.Int(0, 3)) * -g.Sign();
             case 1:
                 return g.Sign() * std::ldexp(1.0, static_cast<int>(g.Int(20, 31)));
             case 2:
                 return static_cast<double>(g.Int(-2147483648LL, 2147483647LL));
             case 3: // beyond the rotation's reach: the extended steps alone
                 return g.Sign() * (2147483649.0 + static_cast<double>(g.Int(0, 1000)));
             default:
                 return static_cast<double>(g.Int(-40, 80));
             }
         };
         Centre(c, coordinate(), coordinate());
         c.Ellipse.Major = g.Sign() * g.SemiAxis(2000);
         c.Ellipse.Minor = g.SemiAxis(2000);
         c.Count = static_cast<std::int32_t>(g.Int(1, 40));
     }},
    // Angles through every range of the trigonometry's reductions, up to 10^300, and next to
    // multiples of pi/2, where the rotation's sine or cosine is smallest.
    {"AnglesThroughEveryReduction",
     [](TGenerate& g, TSamplerCase& c) {
         c.Ellipse.Theta = g.Angle();
         c.Ellipse.Major = g.SemiAxis(g.Chance(50) ? 30 : 1e5);
         c.Ellipse.Minor = g.SemiAxis(g.Chance(50) ? 30 : 1e5);
         c.Count = static_cast<std::int32_t>(g.Int(1, 60));
     }},
    // Turned points a hair below and above powers of two, where a double's last place halves:
    // centres next to 2^k, or at 0 with offsets reaching 2^k, and angles that keep the offset
    // nearly whole.
    {"TurnedNearPowersOfTwo",
     [](TGenerate& g, TSamplerCase& c) {
         const double angles[] = {0.0,
                                  1e-17,
                                  -1e-17,
                                  0x1p-40,
                                  1.5707963267948966,
                                  -1.5707963267948966,
                                  3.141592653589793,
                                  4.71238898038469};
         c.Ellipse.Theta = g.Chance(80) ? angles[g.Int(0, 7)] : g.Angle();
         const auto near = [&g] {
             const double power = std::ldexp(1.0, static_cast<int>(g.Int(1, 31)));
             return g.Sign() * (power + static_cast<double>(g.Int(-6, 6)));
         };
         if (g.Chance(70)) {
             Centre(c, g.Chance(80) ? near() : 0, g.Chance(80) ? near() : 0);
             c.Ellipse.Major = static_cast<double>(g.Int(1, 8));
             c.Ellipse.Minor = static_cast<double>(g.Int(1, 8));
         } else {
             const double reach = std::ldexp(1.0, static_cast<int>(g.Int(1, 20)));
             c.Ellipse.Major = reach + static_cast<double>(g.Int(-2, 2));
             c.Ellipse.Minor = g.Chance(50) ? c.Ellipse.Major : static_cast<double>(g.Int(1, 3));
         }
         c.Count = static_cast<std::int32_t>(g.Int(1, 60));
     }},
    // Marks that straddle the bitmap's edges, with fractions near 0 and near whole pixels.
    {"MarksAtTheBitmapEdges",
     [](TGenerate& g, TSamplerCase& c) {
         c.Width = static_cast<int>(g.Int(1, 24));
         c.Height = static_cast<int>(g.Int(1, 24));
         const double xs[] = {
             0, -1, -2, 1, static_cast<double>(c.Width), static_cast<double>(c.Width) + 1};
         const double ys[] = {
             0, -1, -2, 1, static_cast<double>(c.Height), static_cast<double>(c.Height) + 1};
         Centre(c, xs[g.Int(0, 5)], ys[g.Int(0, 5)]);
         c.Ellipse.Theta = g.Chance(30) ? 0.0 : g.Real(-4, 4);
         c.Ellipse.Major = static_cast<double>(g.Int(1, 4));
         c.Ellipse.Minor = static_cast<double>(g.Int(1, 4));
         c.Count = static_cast<std::int32_t>(g.Int(1, 80));
     }},
};

// A seed of each family's own, the same on every platform.
std::uint32_t NameHash(const char* name) {
    std::uint32_t h = 2166136261u;
    for (; *name != '\0'; ++name)
        h = (h ^ static_cast<unsigned char>(*name)) * 16777619u;
    return h;
}

void PrintTo(const TFamily& family, std::ostream* out) {
    *out << family.Name;
}

class SamplerTwin : public ::testing::TestWithParam<TFamily> {};

} // namespace

TEST_P(SamplerTwin, SameCloudsAndBitmapsAsTheLiteralSteps) {
    const TFamily& family = GetParam();
    TGenerate g(TestSeed(20261225) ^ NameHash(family.Name));
    const int cases = TwinCases(1500);
    for (int i = 0; i < cases; ++i) {
        TSamplerCase c;
        Centre(c, static_cast<double>(g.Int(-3, 40)), static_cast<double>(g.Int(-3, 40)));
        c.Ellipse.Theta = g.Chance(50) ? g.Real(-8, 8) : g.Angle();
        c.Width = 40;
        c.Height = 36;
        c.Seed = static_cast<std::uint32_t>(g.Random());
        c.SecondStyle = g.Chance(50);
        family.Make(g, c);
        const std::string difference = SamplerDifference(c);
        ASSERT_EQ(difference, "") << "case " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, SamplerTwin, ::testing::ValuesIn(Families),
                         [](const auto& row) { return std::string(row.param.Name); });

// The twin's bands drop no candidate that could be accepted: just past either semi-axis, no
// offset is inside, whatever the other offset.
TEST(SamplerTwinBands, NoCandidateBeyondASemiAxisIsInside) {
    for (int minor = 1; minor <= 24; ++minor)
        for (int major = 1; major <= 24; ++major) {
            TKVZEllipse e;
            e.Minor = minor;
            e.Major = major;
            for (int other = -major; other <= major; ++other) {
                TKVZPoint p;
                p.X = minor + 1;
                p.Y = other;
                ASSERT_FALSE(InEllipse(e, p)) << minor << " " << major << " " << other;
            }
            for (int other = -minor; other <= minor; ++other) {
                TKVZPoint p;
                p.X = other;
                p.Y = -(major + 1);
                ASSERT_FALSE(InEllipse(e, p)) << minor << " " << major << " " << other;
            }
        }
}
