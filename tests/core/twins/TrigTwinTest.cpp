// The trigonometry's two reductions and its polynomials against a reference of 113 bits, where
// the platform has one, on angles through every reduction range up to 10^300 and next to
// multiples of pi/2 in each, and on arc tangent arguments in each of its ranges: within the one
// unit in the last place that the functions promise.
#include "KVZTrig.h"
#include "TestSeed.h"
#include "TrigReference.h"
#include "TwinCases.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <random>
#include <string>

#ifdef DEMOBIVISTA_TRIG_REFERENCE

namespace {

using namespace TrigReference;

constexpr std::uint64_t Top = std::uint64_t{1} << 63;
const TReference HalfPi = 2 * Atan(1);

// The TExtended nearest a positive normal reference value.
TExtended Nearest(TReference q) {
    int e = 0;
    const TReference f = Frexp(q, &e); // q = f 2^e, 1/2 <= f < 1
    TReference m = Round(Ldexp(f, 64));
    if (m == Ldexp(1, 64)) {
        m = Ldexp(1, 63);
        ++e;
    }
    return FromBits({static_cast<std::uint64_t>(m), static_cast<std::uint16_t>(e - 1 + 16383)});
}

class TGenerate : public TTwinRandom {
public:
    using TTwinRandom::TTwinRandom;
    // A random 64-bit significand in [2^low, 2^high), of either sign.
    TExtended Value(int low, int high) {
        const auto e = static_cast<int>(Int(low, high - 1));
        return FromBits({Random() | Top,
                         static_cast<std::uint16_t>((Random() & 1 ? 0x8000 : 0) | (e + 16383))});
    }
    // Within a few units of the 64-bit last place of n pi/2, for n below 2^bits.
    TExtended NearMultiple(int bits) {
        const auto n = static_cast<TReference>(Int(1, (std::int64_t{1} << bits) - 1));
        TExtendedBits b = BitsOf(Nearest(n * HalfPi));
        b.Significand += static_cast<std::uint64_t>(Int(-3, 3));
        b.Significand |= Top;
        if (Random() & 1)
            b.SignExponent |= 0x8000;
        return FromBits(b);
    }
};

struct TRange {
    const char* Name;
    TExtended (*Next)(TGenerate&);
};

void PrintTo(const TRange& range, std::ostream* out) {
    *out << range.Name;
}

const TRange Angles[] = {
    {"NoReduction", [](TGenerate& g) { return g.Value(-70, 0); }},
    {"ModerateReduction", [](TGenerate& g) { return g.Value(0, 19); }},
    {"ModerateReductionNextToMultiplesOfHalfPi",
     [](TGenerate& g) { return g.NearMultiple(static_cast<int>(g.Int(1, 18))); }},
    {"WhereTheModerateReductionEnds", [](TGenerate& g) { return g.Value(18, 25); }},
    {"LargeReduction", [](TGenerate& g) { return g.Value(19, 997); }},
    {"LargeReductionNextToMultiplesOfHalfPi",
     [](TGenerate& g) { return g.NearMultiple(static_cast<int>(g.Int(19, 40))); }},
    {"WholeExtendedRange", [](TGenerate& g) { return g.Value(997, 16383); }},
};

const TRange AtanArguments[] = {
    {"BelowTheTable", [](TGenerate& g) { return g.Value(-70, -5); }},
    {"TheTable", [](TGenerate& g) { return g.Value(-5, 0); }},
    {"ReciprocalOfTheTable", [](TGenerate& g) { return g.Value(0, 5); }},
    {"BeyondTheTable", [](TGenerate& g) { return g.Value(5, 16383); }},
};

std::uint32_t Seed(const char* name) {
    std::uint32_t h = 2166136261u;
    for (; *name != '\0'; ++name)
        h = (h ^ static_cast<unsigned char>(*name)) * 16777619u;
    return TestSeed(20261229) ^ h;
}

class TrigTwinAngles : public ::testing::TestWithParam<TRange> {};
class TrigTwinAtan : public ::testing::TestWithParam<TRange> {};

} // namespace

TEST_P(TrigTwinAngles, SineAndCosineWithinOneUnit) {
    TGenerate g(Seed(GetParam().Name));
    const int cases = TwinCases(20000);
    for (int i = 0; i < cases; ++i) {
        const TExtended x = GetParam().Next(g);
        TExtended s, c;
        ExtendedSinCos(x, s, c);
        const TExtendedBits b = BitsOf(x);
        ASSERT_LE(UlpError(s, Sin(Reference(x))), 1.0)
            << "sine of " << std::hex << b.SignExponent << ":" << b.Significand;
        ASSERT_LE(UlpError(c, Cos(Reference(x))), 1.0)
            << "cosine of " << std::hex << b.SignExponent << ":" << b.Significand;
    }
}

TEST_P(TrigTwinAtan, ArcTangentWithinOneUnit) {
    TGenerate g(Seed(GetParam().Name));
    const int cases = TwinCases(20000);
    for (int i = 0; i < cases; ++i) {
        const TExtended x = GetParam().Next(g);
        const TExtendedBits b = BitsOf(x);
        ASSERT_LE(UlpError(ExtendedAtan(x), Atan(Reference(x))), 1.0)
            << "arc tangent of " << std::hex << b.SignExponent << ":" << b.Significand;
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, TrigTwinAngles, ::testing::ValuesIn(Angles),
                         [](const auto& row) { return std::string(row.param.Name); });
INSTANTIATE_TEST_SUITE_P(Ranges, TrigTwinAtan, ::testing::ValuesIn(AtanArguments),
                         [](const auto& row) { return std::string(row.param.Name); });

#endif
