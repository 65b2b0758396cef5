// The core's own sine, cosine and arc tangent: their special values everywhere, and their error
// against a reference of 113 bits where the platform has one.
#include "KVZPlatform.h"
#include "KVZTrig.h"
#include "TestSeed.h"
#include "TrigReference.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace {

constexpr std::uint64_t Top = std::uint64_t{1} << 63;

std::string Show(TExtended value) {
    const TExtendedBits bits = BitsOf(value);
    char text[40];
    std::snprintf(text, sizeof text, "%04X:%016llX", bits.SignExponent,
                  static_cast<unsigned long long>(bits.Significand));
    return text;
}

std::string Show(const TExtendedBits& bits) {
    return Show(FromBits(bits));
}

struct TTrigCase {
    const char* Name;
    TExtendedBits Argument;
    TExtendedBits Sine;
    TExtendedBits Cosine;
    TExtendedBits Atan;
};

const TExtendedBits NaN{Top | (Top >> 1), 0xFFFF};

const TTrigCase TrigCases[] = {
    {"Zero", {0, 0}, {0, 0}, {Top, 0x3FFF}, {0, 0}},
    {"MinusZero", {0, 0x8000}, {0, 0x8000}, {Top, 0x3FFF}, {0, 0x8000}},
    {"SmallestDenormal", {1, 0}, {1, 0}, {Top, 0x3FFF}, {1, 0}},
    {"One",
     {Top, 0x3FFF},
     {0xD76AA47848677021, 0x3FFE},
     {0x8A51407DA8345C92, 0x3FFE},
     {0xC90FDAA22168C235, 0x3FFE}},
    // pi rounded to 64 bits: its sine is what the rounding left out.
    {"Pi",
     {0xC90FDAA22168C235, 0x4000},
     {0xECE675D1FC8F8CBB, 0xBFBE},
     {Top, 0xBFFF},
     {0xA19DC51916EE9519, 0x3FFF}},
    {"Infinity", {Top, 0x7FFF}, NaN, NaN, {0xC90FDAA22168C235, 0x3FFF}},
    {"MinusInfinity", {Top, 0xFFFF}, NaN, NaN, {0xC90FDAA22168C235, 0xBFFF}},
};

class TrigSpecial : public ::testing::TestWithParam<TTrigCase> {};

} // namespace

TEST_P(TrigSpecial, GivesTheseBits) {
    const TTrigCase& c = GetParam();
    TExtended sine, cosine;
    ExtendedSinCos(FromBits(c.Argument), sine, cosine);
    EXPECT_EQ(Show(sine), Show(c.Sine));
    EXPECT_EQ(Show(cosine), Show(c.Cosine));
    EXPECT_EQ(Show(ExtendedAtan(FromBits(c.Argument))), Show(c.Atan));
}

INSTANTIATE_TEST_SUITE_P(Values, TrigSpecial, ::testing::ValuesIn(TrigCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(Trig, NaNGivesNaN) {
    const TExtended nan = FromBits({Top | (Top >> 1) | 5, 0x7FFF});
    TExtended sine, cosine;
    ExtendedSinCos(nan, sine, cosine);
    EXPECT_TRUE(sine != sine && cosine != cosine);
    EXPECT_TRUE(ExtendedAtan(nan) != ExtendedAtan(nan));
}

#ifdef DEMOBIVISTA_TRIG_REFERENCE

namespace {

using namespace TrigReference;

TExtended Random80(std::mt19937_64& random, int lowExponent, int highExponent) {
    const int exponent =
        lowExponent +
        static_cast<int>(random() % static_cast<unsigned>(highExponent - lowExponent));
    const std::uint16_t sign = random() & 1 ? 0x8000 : 0;
    return FromBits({random() | Top, static_cast<std::uint16_t>(sign | (exponent + 16383))});
}

} // namespace

// The worst errors measured over 2 * 10^7 arguments of these kinds against libquadmath: sine
// 0.8313 (at -0xb.36927dd40008c05p+113), cosine 0.8479 (at -0xa.4f8f92a246a1defp+3213), arc
// tangent 0.5677 (at 0x8.835fd90d3c929c5p-4) units in the last place. A sample of the same kinds
// must stay within them.
TEST(Trig, WithinTheWorstErrorMeasured) {
    std::mt19937_64 random(TestSeed(99));
    struct TRange {
        int Low, High;
    };
    // Moderate angles, those up to 2^40, any double and any 80-bit value.
    const TRange ranges[] = {{-4, 20}, {-30, 40}, {0, 1030}, {0, 16383}};
    double sine = 0, cosine = 0, atan = 0;
    for (int i = 0; i < 40000; ++i) {
        const TRange range = ranges[i % 4];
        const TExtended x = Random80(random, range.Low, range.High);
        TExtended s, c;
        ExtendedSinCos(x, s, c);
        sine = std::max(sine, UlpError(s, Sin(Reference(x))));
        cosine = std::max(cosine, UlpError(c, Cos(Reference(x))));
        const TExtended q = Random80(random, -40, 40);
        atan = std::max(atan, UlpError(ExtendedAtan(q), Atan(Reference(q))));
    }
    EXPECT_LE(sine, 0.84);
    EXPECT_LE(cosine, 0.85);
    EXPECT_LE(atan, 0.57);
}

// Arguments that lie very close to a multiple of pi/2, where the reduction loses the most.
TEST(Trig, NearMultiplesOfHalfPi) {
    // 6381956970095103 * 2^797 is the double nearest a multiple of pi/2.
    const double hard[] = {0x1.6ac5b262ca1ffp+849,
                           0x1.921fb54442d18p+0,
                           0x1.921fb54442d18p+1,
                           0x1.921fb54442d18p+10,
                           1e22,
                           0x1.fffffffffffffp+1023};
    for (const double angle : hard) {
        TExtended s, c;
        ExtendedSinCos(angle, s, c);
        EXPECT_LE(UlpError(s, Sin(Reference(angle))), 0.84) << angle;
        EXPECT_LE(UlpError(c, Cos(Reference(angle))), 0.85) << angle;
    }
}

// The arc tangent where its reductions change: at 1, where 1/x takes over; around 1/32 and 32,
// where the table's first point does; between its points; and for the largest values.
TEST(Trig, AtanWhereItsReductionsChange) {
    const TExtended largest = FromBits({~std::uint64_t{0}, 0x7FFE});
    const TExtended edges[] = {1,
                               0x1.0000000000001p+0,
                               0x1.fffffffffffffp-1,
                               32,
                               0x1.0000000000001p+5,
                               0x1.fffffffffffffp+4,
                               0.03125,
                               0x1.0000000000001p-5,
                               30.5,
                               1.0322580645161290,
                               0x1p64,
                               FromBits({Top, 0x3FFF + 16000}),
                               largest,
                               1 / largest};
    for (const TExtended x : edges) {
        EXPECT_LE(UlpError(ExtendedAtan(x), Atan(Reference(x))), 0.57) << Show(x);
        EXPECT_LE(UlpError(ExtendedAtan(-x), Atan(Reference(-x))), 0.57) << Show(x);
    }
}

#endif
