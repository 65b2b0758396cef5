// Each stored-sum step against the same step in TExtended, on operands placed on both sides of
// each threshold of the double route: the small term's 2^-12, the product no larger than the
// sum, the bottom of the range at 2^-900, the midpoints between doubles and the 64-bit grid.
#include "GridBlocksDifference.h"
#include "StoredSumsDifference.h"
#include "TestSeed.h"
#include "TwinCases.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <string>

namespace {

class TGenerate : public TTwinRandom {
public:
    using TTwinRandom::TTwinRandom;
    // v moved by up to k units in its last place.
    double Nudge(double v, int k) {
        for (std::int64_t n = Int(-k, k); n != 0; n += n < 0 ? 1 : -1)
            v = std::nextafter(v, n < 0 ? -HUGE_VAL : HUGE_VAL);
        return v;
    }
    // A multiplier y that leaves x y exact (a power of two) or not.
    double Multiplier() {
        return Chance(50) ? Sign() * std::ldexp(1.0, static_cast<int>(Int(-3, 3)))
                          : Value(0, Bits());
    }
};

struct TOperands {
    double S, X, Y;
};

// x y at about ratio times s and, as a double, a few units from an odd number of half units
// of s's last place: s + x y then lies next to a midpoint between doubles, and the product's
// own error and its rounding to 64 bits decide the side.
TOperands NextToAMidpoint(TGenerate& g, double ratio) {
    const double s = g.Value(static_cast<int>(g.Int(-40, 40)), 53);
    const double y = g.Multiplier();
    const double halfUnit = std::ldexp(1.0, std::ilogb(s) - 53);
    const double units = std::round(std::fabs(s) * ratio / halfUnit / 2) * 2 + 1;
    return {s, g.Nudge(g.Sign() * units * halfUnit / y, 3), y};
}

struct TFamily {
    const char* Name;
    TOperands (*Next)(TGenerate&);
};

void PrintTo(const TFamily& family, std::ostream* out) {
    *out << family.Name;
}

const TFamily Families[] = {
    // Terms a hair below and above 2^-12 of the sum, where the product's error is left out.
    {"NextToTheSmallTermThreshold",
     [](TGenerate& g) {
         const double ratio = std::ldexp(1.0 + static_cast<double>(g.Int(-8, 8)) * 0x1p-20, -12);
         if (g.Chance(50))
             return NextToAMidpoint(g, ratio);
         const double s = g.Value(static_cast<int>(g.Int(-40, 40)), g.Bits());
         const double y = g.Multiplier();
         return TOperands{s, g.Nudge(s * ratio / y, 4) * g.Sign(), y};
     }},
    // Squares a hair below and above 2^-12 of a positive sum.
    {"SquaresNextToTheSmallTermThreshold",
     [](TGenerate& g) {
         const double s = std::fabs(g.Value(static_cast<int>(g.Int(-40, 40)), g.Bits()));
         const double x = g.Nudge(std::sqrt(s * 0x1p-12), 3) * g.Sign();
         return TOperands{s, x, x};
     }},
    // Terms well below the threshold, next to midpoints: the fast sum's check alone decides.
    {"SmallTermsNextToMidpoints",
     [](TGenerate& g) {
         return NextToAMidpoint(g, std::ldexp(1.0, -static_cast<int>(g.Int(13, 40))));
     }},
    // Terms above the threshold next to midpoints: the error-free product decides.
    {"LargeTermsNextToMidpoints",
     [](TGenerate& g) {
         return NextToAMidpoint(g, std::ldexp(1.0, -static_cast<int>(g.Int(0, 11))));
     }},
    // A product about as large as the result: s near 0, near -2 x y, or cancelling it.
    {"ProductAsLargeAsTheSum",
     [](TGenerate& g) {
         const double x = g.Value(static_cast<int>(g.Int(-20, 20)), g.Bits()), y = g.Multiplier();
         const double p = x * y;
         const double choices[] = {
             0.0, -2 * p, -p, g.Nudge(-2 * p, 2), g.Nudge(-p, 2), g.Nudge(-p * 0.5, 2)};
         return TOperands{choices[g.Int(0, 5)], x, y};
     }},
    // Sums and products at and next to 2^-900, below which the double route declines, down
    // into the subnormals, with terms from a little above the sum to far below it.
    {"NearTheBottomOfTheRange",
     [](TGenerate& g) {
         const int e =
             static_cast<int>(g.Int(0, 2) == 0 ? g.Int(-1074, -1022) : g.Int(-1022, -890));
         const double s = g.Chance(90) ? g.Nudge(g.Value(e, g.Bits()), 2) : 0.0;
         const int pe = std::max(-1074, e - static_cast<int>(g.Int(-2, 24)));
         const int h = pe / 2;
         return TOperands{s, g.Value(h, g.Bits()), g.Value(pe - h, g.Bits())};
     }},
    // A product that the sum nearly cancels, leaving about 2^-10 of it, whose low part lies
    // just past half a 64-bit unit: rounded to 64 bits it carries the sum to a midpoint.
    {"CancellingProductsNextToTheGrid",
     [](TGenerate& g) {
         // (1 + a 2^-52)(1 + b 2^-52) = 1 + (a + b) 2^-52 + a b 2^-104, a b near 2^40
         const auto a = static_cast<double>(g.Int(1 << 19, 1 << 21));
         const double b =
             std::round(std::ldexp(1.0, 40) * (1 + static_cast<double>(g.Int(0, 1000)) / 1000) / a);
         const int k = static_cast<int>(g.Int(-200, 200));
         const double x = std::ldexp(1 + a * 0x1p-52, k) * g.Sign(), y = 1 + b * 0x1p-52;
         const double rest = g.Value(static_cast<int>(k - g.Int(9, 11)), 53);
         return TOperands{-(x * y) + rest, x, y};
     }},
    // Next to the top of the range: sums and products that overflow, splittings that overflow.
    {"NearTheTopOfTheRange",
     [](TGenerate& g) {
         const double special[] = {DBL_MAX, -DBL_MAX, HUGE_VAL, -HUGE_VAL, std::nan("")};
         const double s = g.Chance(10) ? special[g.Int(0, 4)]
                                       : g.Value(static_cast<int>(g.Int(1015, 1023)), g.Bits());
         const int h = static_cast<int>(g.Int(960, 1023));
         const double x = g.Value(h, g.Bits());
         const double y = g.Chance(50)
                              ? g.Value(static_cast<int>(g.Int(1016 - h, 1024 - h)), g.Bits())
                              : g.Multiplier();
         return TOperands{s, x, y};
     }},
    // Two doubles of one binade, or binades apart, whose sum lies on the 64-bit grid, half a
    // unit of the sum from it, or on a power of two.
    {"SumsOnTheGrid",
     [](TGenerate& g) {
         const int e = static_cast<int>(g.Int(-60, 60));
         const double s = g.Value(e, g.Bits());
         const double x = g.Chance(50) ? g.Value(e - static_cast<int>(g.Int(0, 12)), g.Bits())
                                       : g.Nudge(std::ldexp(1.0, e + 1) - std::fabs(s), 2);
         return TOperands{s, x, g.Multiplier()};
     }},
};

class StoredSumsTwin : public ::testing::TestWithParam<TFamily> {};

} // namespace

TEST_P(StoredSumsTwin, EveryRouteHasTheLiteralStepsBits) {
    const TFamily& family = GetParam();
    std::uint32_t seed = 2166136261u;
    for (const char* c = family.Name; *c != '\0'; ++c)
        seed = (seed ^ static_cast<unsigned char>(*c)) * 16777619u;
    TGenerate g(TestSeed(20261227) ^ seed);
    TOperands previous{0, 0, 0};
    const int cases = TwinCases(100000);
    for (int i = 0; i < cases; ++i) {
        const TOperands o = family.Next(g);
        // Each case in both lanes: beside the previous one, and beside itself.
        const TOperands& p = i % 2 ? previous : o;
        ASSERT_EQ(StoredSumsDifference(o.S, o.X, o.Y, p.S, p.X, p.Y), "") << "case " << i;
        ASSERT_EQ(StoredSumsDifference(p.S, p.X, p.Y, o.S, o.X, o.Y), "") << "case " << i;
        previous = o;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, StoredSumsTwin, ::testing::ValuesIn(Families),
                         [](const auto& row) { return std::string(row.param.Name); });

#ifdef DEMOBIVISTA_DOUBLE_VECTORS
// The blocks on the sums' grids and with chains of sums, on blocks aimed at the grids' checks:
// sums within a block's growth of a power of two, coordinates a few 64-bit units from half a
// unit of their sum, terms from far below to past the share a block allows, points of both
// signs.
TEST(GridBlocksTwin, SettledBlocksHaveTheLiteralStepsBits) {
    TGenerate g(TestSeed(20261229));
    using GridBlocksDifferenceDetail::TPoint;
    const int cases = TwinCases(4000);
    for (int i = 0; i < cases; ++i) {
        const int e = static_cast<int>(g.Int(-20, 20)), gap = static_cast<int>(g.Int(4, 30));
        // A sum of exponent e + gap over terms near 2^e, at the edge of its binade or not.
        const auto sum = [&](int exponent) {
            const double edge = std::ldexp(1.0, exponent);
            const double by = std::ldexp(g.Real(0, 1), exponent - gap + 6);
            return g.Sign() * (g.Chance(50) ? edge * g.Real(1, 2) : edge + g.Sign() * by + edge);
        };
        const double start[5] = {sum(e + gap), sum(e + gap), std::fabs(sum(2 * e + gap)),
                                 std::fabs(sum(2 * e + gap)), sum(2 * e + gap)};
        const double mx = g.Value(e, g.Bits()), my = g.Value(e, g.Bits());
        const double unit = std::ldexp(1.0, std::ilogb(start[0]) - 52);
        TPoint points[KVZStoredSums::GridPoints];
        TPoint raw[4];
        for (TPoint& p : raw) {
            p = {mx + g.Value(e - static_cast<int>(g.Int(0, 8)), g.Bits()),
                 my + g.Value(e - static_cast<int>(g.Int(0, 8)), g.Bits())};
            if (g.Chance(50))
                p.X = std::nearbyint(p.X / unit) * unit + unit / 2 +
                      static_cast<double>(g.Int(-6, 6)) * unit * 0x1p-12;
        }
        for (TPoint& p : points)
            p = g.Chance(90) ? raw[g.Int(0, 3)] : TPoint{mx, my};
        ASSERT_EQ(GridBlocksDifference(points, start, mx, my), "") << "case " << i;
    }
}
#endif
