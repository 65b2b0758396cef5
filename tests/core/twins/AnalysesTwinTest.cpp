// Both analyses (two passes instead of the matrices, the sums stored unchecked and checked at
// the end, the sums in blocks, the stored sums' double route) against their literal
// twins, on families of clouds aimed at the edges of those routes.
#include "AnalysesDifference.h"
#include "TestSeed.h"
#include "TwinCases.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <string>

namespace {

using TGenerate = TTwinRandom;

// How many points each cloud gets: first every combination of the small counts, 0, 1 and 2
// included, then at random, now and then a larger cloud beside a small one.
std::size_t Count(TGenerate& g, int large, int index, int cloud) {
    static const int small[] = {0, 1, 2, 3, 4, 7};
    if (index < 36)
        return small[cloud == 0 ? index % 6 : index / 6];
    return g.Chance(80) ? small[g.Int(0, 5)] : static_cast<std::size_t>(g.Int(5, large));
}

struct TFamily {
    const char* Name;
    int Large;                             // the largest cloud
    double (*Coordinate)(TGenerate&, int); // the coordinate of a point of cloud 1 or 2
};

void PrintTo(const TFamily& family, std::ostream* out) {
    *out << family.Name;
}

const TFamily Families[] = {
    // Points as Trace gives them.
    {"Typical", 600,
     [](TGenerate& g, int cloud) { return (cloud == 1 ? 150 : 100) + g.Real(-100, 100); }},
    // Coordinates near 2^40 to 2^60, where a mean that differs in one bit moves a segment's end.
    {"LargeCoordinates", 60,
     [](TGenerate& g, int cloud) {
         const double base = std::ldexp(1.0, static_cast<int>(g.Int(40, 60)));
         return base * (cloud == 1 ? 1 : -1) + g.Value(static_cast<int>(g.Int(0, 30)), g.Bits());
     }},
    // Sums that land on and next to double midpoints: large terms with short significands beside
    // halves, quarters and 64-bit units of them; up to blocks of blocks of them.
    {"SumsNextToDoubleMidpoints", 1000,
     [](TGenerate& g, int) {
         const int e = static_cast<int>(g.Int(50, 56));
         switch (g.Int(0, 3)) {
         case 0:
             return g.Value(e, static_cast<int>(g.Int(1, 8)));
         case 1:
             return g.Sign() * (0.5 + 0.25 * static_cast<double>(g.Int(0, 3)));
         case 2:
             return g.Value(e, 53) + g.Sign() * std::ldexp(1.0, e - 53);
         default:
             return g.Sign() * std::ldexp(1.0, e - 53 - static_cast<int>(g.Int(0, 12)));
         }
     }},
    // Deviations of every size: terms far below and near 2^-12 of the sums, on both sides.
    {"TermsOfEverySize", 3000,
     [](TGenerate& g, int cloud) {
         return (cloud == 1 ? 8 : -8) + g.Value(static_cast<int>(g.Int(-30, 12)), g.Bits());
     }},
    // Near the top of the double range, where the sums, the centred values, their products, the
    // between-cloud matrix, W's sum, the products and the norm can each overflow.
    {"OverflowAtEachStep", 8,
     [](TGenerate& g, int cloud) {
         const int e = static_cast<int>(g.Int(0, 9) < 3 ? g.Int(1016, 1023) : g.Int(250, 1023));
         const double v = g.Value(e, g.Bits());
         return g.Chance(30) ? (cloud == 1 ? std::fabs(v) : -std::fabs(v)) : v;
     }},
    // Sums that overflow, the two clouds' towards opposite ends: the first fault is the
    // overflow, although the infinite sums would go on to make a NaN.
    {"SumsOverflowingApart", 8,
     [](TGenerate& g, int cloud) {
         const double v = std::fabs(g.Value(static_cast<int>(g.Int(1019, 1023)), g.Bits()));
         return (cloud == 1) == g.Chance(80) ? v : -v;
     }},
    // Few distinct positions: all points at one place, equal sums, collinear points, singular W.
    {"RepeatedPositions", 12,
     [](TGenerate& g, int) { return static_cast<double>(g.Int(-1, 1)) * 2.5; }},
};

class AnalysesTwin : public ::testing::TestWithParam<TFamily> {};

} // namespace

TEST_P(AnalysesTwin, SameSegmentsAndFaultsAsTheLiteralSteps) {
    const TFamily& family = GetParam();
    std::uint32_t seed = 2166136261u;
    for (const char* c = family.Name; *c != '\0'; ++c)
        seed = (seed ^ static_cast<unsigned char>(*c)) * 16777619u;
    TGenerate g(TestSeed(20261226) ^ seed);
    const int cases = TwinCases(300);
    for (int i = 0; i < cases; ++i) {
        TKVZCloud clouds[2];
        for (int k = 0; k < 2; ++k) {
            const std::size_t n = Count(g, family.Large, i, k);
            for (std::size_t j = 0; j < n; ++j) {
                TKVZPoint p;
                p.X = family.Coordinate(g, k + 1);
                p.Y = g.Chance(10) ? p.X : family.Coordinate(g, k + 1);
                clouds[k].Add(p);
            }
        }
        ASSERT_EQ(AnalysesDifference(clouds[0], clouds[1]), "") << "case " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, AnalysesTwin, ::testing::ValuesIn(Families),
                         [](const auto& row) { return std::string(row.param.Name); });
