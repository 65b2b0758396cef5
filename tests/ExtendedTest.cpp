// The core's own 80-bit type against the x87 itself, operation by operation, where the x87 is
// there to ask; and a few results whose bits are known, everywhere.
#include "KVZExtended.h"
#include "TestSeed.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace {

// Builds a value straight from its parts: the 64-bit significand with its integer bit written out,
// and a word holding the sign in bit 15 above an exponent biased by 0x3FFF. Soft(Top, 0x3FFF) is
// 1.0, and Soft(1, 0) is the smallest denormal.
TSoftExtended Soft(std::uint64_t significand, std::uint16_t signExponent) {
    return TSoftExtended::FromBits({significand, signExponent});
}

// Sign and exponent come first, then the significand, so 1.0 reads 3FFF:8000000000000000. The 21
// characters and the final null fit the buffer.
std::string Show(const TExtendedBits& bits) {
    char text[40];
    std::snprintf(text, sizeof text, "%04X:%016llX", bits.SignExponent,
                  static_cast<unsigned long long>(bits.Significand));
    return text;
}

// The integer bit, which the 80-bit format stores instead of implying: set in every normal number,
// clear in a denormal.
constexpr std::uint64_t Top = std::uint64_t{1} << 63;

// Compute is a plain function pointer, so the lambdas in the table cannot capture. The operation
// runs inside the test, not while the table is built.
struct TKnownCase {
    const char* Name;
    TSoftExtended (*Compute)();
    TExtendedBits Expected;
};

// Near 1.0 one unit in the last place is 2^-63, so adding 2^-64 is an exact tie: Top is even and
// stays, Top | 1 is odd and moves up to Top | 2. Adding 2^-120 as well breaks the tie upward.
// Below 1.0 the unit halves to 2^-64, so taking away 1.5 * 2^-65, three quarters of a unit, rounds
// to 1 - 2^-64, whose significand is all ones.
const TKnownCase KnownCases[] = {
    {"SumTieToEvenDown", [] { return TSoftExtended(1.0) + TSoftExtended(0x1p-64); }, {Top, 0x3FFF}},
    {"SumTieToEvenUp",
     [] { return Soft(Top | 1, 0x3FFF) + TSoftExtended(0x1p-64); },
     {Top | 2, 0x3FFF}},
    {"SumJustAboveTie",
     [] { return TSoftExtended(1.0) + (TSoftExtended(0x1p-64) + TSoftExtended(0x1p-120)); },
     {Top | 1, 0x3FFF}},
    {"DifferenceBorrowsBelowTheTie",
     [] { return TSoftExtended(1.0) - TSoftExtended(0x1.8p-65); },
     {~std::uint64_t{0}, 0x3FFE}},
    {"ExactCancellationIsPlusZero", [] { return TSoftExtended(3.5) - TSoftExtended(3.5); }, {0, 0}},
    {"MinusZeroPlusMinusZero",
     [] { return TSoftExtended(-0.0) + TSoftExtended(-0.0); },
     {0, 0x8000}},
    {"ProductTieToEven", // (2^32 + 1)^2 = 2^64 + 2^33 + 1
     [] { return TSoftExtended(4294967297.0) * TSoftExtended(4294967297.0); },
     {Top | (std::uint64_t{1} << 32), 0x403F}},
    {"ProductOverflowsToInfinity",
     [] { return Soft(~std::uint64_t{0}, 0x7FFE) * TSoftExtended(2.0); },
     {Top, 0x7FFF}},
    {"ProductUnderflowsToADenormal",
     [] { return Soft(Top, 0x0001) * TSoftExtended(0.25); },
     {Top >> 2, 0x0000}},
    {"HalfTheSmallestDenormalTiesToZero", [] { return Soft(1, 0) * TSoftExtended(0.5); }, {0, 0}},
    {"ThreeHalvesOfTheSmallestDenormalTieToTwo",
     [] { return Soft(3, 0) * TSoftExtended(0.5); },
     {2, 0}},
    {"DenormalRoundsUpToTheSmallestNormal",
     [] { return Soft(~std::uint64_t{0}, 0x0001) * TSoftExtended(0.5); },
     {Top, 0x0001}},
    {"OneThird",
     [] { return TSoftExtended(1.0) / TSoftExtended(3.0); },
     {0xAAAAAAAAAAAAAAAB, 0x3FFD}},
    {"QuotientOfEqualSignificands",
     [] { return TSoftExtended(6.0) / TSoftExtended(1.5); },
     {Top, 0x4001}},
    {"ZeroDividedByZeroIsTheDefaultNaN",
     [] { return TSoftExtended(0.0) / TSoftExtended(0.0); },
     {Top | (Top >> 1), 0xFFFF}},
    {"InfinityMinusInfinityIsTheDefaultNaN",
     [] { return TSoftExtended(HUGE_VAL) - TSoftExtended(HUGE_VAL); },
     {Top | (Top >> 1), 0xFFFF}},
    {"SquareRootOfTwo", [] { return std::sqrt(TSoftExtended(2.0)); }, {0xB504F333F9DE6484, 0x3FFF}},
    {"SquareRootOfADenormal", [] { return std::sqrt(Soft(2, 0)); }, {Top, 0x3FFF - 8222}},
    {"SquareRootOfMinusZero", [] { return std::sqrt(TSoftExtended(-0.0)); }, {0, 0x8000}},
    {"SquareRootOfMinusOneIsTheDefaultNaN",
     [] { return std::sqrt(TSoftExtended(-1.0)); },
     {Top | (Top >> 1), 0xFFFF}},
    {"FromTheLargestInteger",
     [] { return TSoftExtended(std::uint64_t{0xFFFFFFFFFFFFFFFF}); },
     {0xFFFFFFFFFFFFFFFF, 0x403E}},
    {"FromTheSmallestInteger",
     [] { return TSoftExtended(std::int64_t{INT64_MIN}); },
     {Top, 0xC03E}},
    {"FromADenormalDouble", [] { return TSoftExtended(0x1p-1074); }, {Top, 0x3FFF - 1074}},
};

class SoftExtendedKnown : public ::testing::TestWithParam<TKnownCase> {};

} // namespace

// Results are compared as bits in text form, not with ==, which would take -0 for +0 and would
// find no NaN equal to itself.
TEST_P(SoftExtendedKnown, GivesTheseBits) {
    const TKnownCase& c = GetParam();
    EXPECT_EQ(Show(c.Compute().Bits), Show(c.Expected));
}

// Row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SoftExtendedKnown, ::testing::ValuesIn(KnownCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// A double keeps 53 of the 64 significand bits, so the low 11 are rounded off: their unit is 0x800
// and their tie 0x400. Top | 0x400 lies halfway above an even value and falls to 1, while Top |
// 0xC00 lies halfway above an odd one and rises to two units, 1 + 2^-51.
TEST(SoftExtended, ToDoubleRoundsOnceToNearestEven) {
    EXPECT_EQ(static_cast<double>(Soft(Top | 0x400, 0x3FFF)), 1.0);                    // tie, down
    EXPECT_EQ(static_cast<double>(Soft(Top | 0xC00, 0x3FFF)), 1 + 0x1p-51);            // tie, up
    EXPECT_EQ(static_cast<double>(Soft(Top | 0x401, 0x3FFF)), 1 + 0x1p-52);            // above
    // 0x3FFF + 1023 is the exponent of the largest doubles, so a carry out of the 53 kept bits has
    // no finite result to go to. Low bits 0x400 tie above an odd value and carry; 0x3FF stays
    // below the tie and gives DBL_MAX.
    EXPECT_EQ(static_cast<double>(Soft(~std::uint64_t{0}, 0x3FFF + 1023)), HUGE_VAL);  // overflows
    EXPECT_EQ(static_cast<double>(Soft(0xFFFFFFFFFFFFFC00, 0x3FFF + 1023)), HUGE_VAL); // tie
    EXPECT_EQ(static_cast<double>(Soft(0xFFFFFFFFFFFFFBFF, 0x3FFF + 1023)), DBL_MAX);  // below
    // 2^-1075 ties between 0 and the smallest double, and zero is even. One more low bit passes
    // the tie; 1.5 * 2^-1074 ties between one and two units and goes to two.
    EXPECT_EQ(static_cast<double>(Soft(Top, 0x3FFF - 1075)), 0.0); // half the smallest: even
    EXPECT_EQ(static_cast<double>(Soft(Top | 1, 0x3FFF - 1075)), 0x1p-1074);
    EXPECT_EQ(static_cast<double>(Soft(Top | (Top >> 1), 0x3FFF - 1074)), 0x1p-1073);
    // 0xBFFF is 0x3FFF with the sign bit set. The value is far too small for a double, but the
    // zero it becomes must stay negative.
    EXPECT_TRUE(std::signbit(static_cast<double>(Soft(Top, 0xBFFF - 2000))));
}

// A NaN is unordered, so every comparison here is false. The two zeros are equal though their bits
// differ, and two negatives order against their magnitudes, so comparing raw bits would not do.
TEST(SoftExtended, ComparesLikeReals) {
    const TSoftExtended nan = TSoftExtended(0.0) / TSoftExtended(0.0);
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan < 1 || nan > 1 || nan <= 1 || nan >= 1);
    EXPECT_TRUE(TSoftExtended(-0.0) == 0);
    EXPECT_TRUE(Soft(1, 0) > 0 && -Soft(1, 0) < 0);
    EXPECT_TRUE(TSoftExtended(-2.0) < TSoftExtended(-1.0));
    // This is 1 + 2^-63, which a double cannot hold: a comparison made after narrowing would find
    // the two equal.
    EXPECT_TRUE(Soft(Top | 1, 0x3FFF) > 1.0);
}

// Operands that make every path work: random significands over the whole exponent range, near
// the ends and among the denormals, the special values, and pairs placed next to a rounding tie.
#if defined(__x86_64__) || defined(__i386__)
#if LDBL_MANT_DIG == 64

namespace {

// An x87 number fills the first ten bytes of a long double, significand first, and the rest is
// padding. Copying bytes instead of converting hands the x87 exactly the bits of x.
long double Hard(TSoftExtended x) {
    long double value = 0;
    std::memcpy(&value, &x.Bits.Significand, 8);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &x.Bits.SignExponent, 2);
    return value;
}

// The inverse of Hard. Only the ten meaningful bytes are read, so padding cannot make equal values
// look different.
TExtendedBits BitsOfHard(long double value) {
    TExtendedBits bits;
    std::memcpy(&bits.Significand, &value, 8);
    std::memcpy(&bits.SignExponent, reinterpret_cast<const char*>(&value) + 8, 2);
    return bits;
}

// A seeded source of operands. Next, Near and the test body all draw from the one generator, so
// the order of calls fixes the sequence, and an added or removed draw changes every operand after
// it.
class TOperands {
public:
    explicit TOperands(std::uint32_t seed) : Random(seed) {}

    TSoftExtended Next() {
        const std::uint64_t sign = Random() & 1 ? 0x8000 : 0;
        // With Top set, m suits any normal exponent; the denormal case shifts that bit away.
        std::uint64_t m = Random() | Top;
        switch (Random() % 12) {
        case 0:
            return Soft(m, static_cast<std::uint16_t>(sign | (Random() % 0x7FFF)));
        case 1: // denormal
            // A shift of 1 to 63 moves Top down to bits 62 to 0, so the result is a denormal and
            // never zero.
            return Soft(m >> (1 + Random() % 63), static_cast<std::uint16_t>(sign));
        case 2: // near the top
            return Soft(m, static_cast<std::uint16_t>(sign | (0x7FFE - Random() % 70)));
        case 3: // near the bottom
            return Soft(m, static_cast<std::uint16_t>(sign | (1 + Random() % 70)));
        case 4: { // few significant bits: exact results and ties
            // Keeps between 1 and 64 leading bits; with a shift of 63 only Top is left.
            m &= ~std::uint64_t{0} << (Random() % 64);
            return Soft(m | Top, static_cast<std::uint16_t>(sign | (0x3FFF + Random() % 130 - 65)));
        }
        case 5: {
            static const TExtendedBits specials[] = {
                {0, 0},
                {Top, 0x7FFF},
                {Top | 1, 0x7FFF},
                {Top | (Top >> 1), 0x7FFF},
                {Top, 0x3FFF},
                {1, 0},
                {Top, 0x0001},
                {~std::uint64_t{0}, 0x7FFE},
                {Top, 0x403E},
                {~std::uint64_t{0}, 0x403D},
            };
            // The sign is added after the choice, so zero, infinity and the NaNs come in both
            // signs.
            const TExtendedBits s = specials[Random() % std::size(specials)];
            return Soft(s.Significand, static_cast<std::uint16_t>(s.SignExponent | sign));
        }
        // Draws 6 to 11 all land here, half of the total.
        default: // moderate
            return Soft(m, static_cast<std::uint16_t>(sign | (0x3FFF + Random() % 200 - 100)));
        }
    }

    // Close to a: a one or two units away, or a times a power of two near 2^-64.
    TSoftExtended Near(TSoftExtended a) {
        TExtendedBits bits = a.Bits;
        switch (Random() % 3) {
        case 0:
            // Adds -2 to 2, wrapping modulo 2^64. Setting Top again repairs a wrap: all ones plus
            // 1 gives 0, which becomes Top under the same exponent. Without it a normal exponent
            // could go with a clear integer bit, an encoding the x87 rejects as invalid.
            bits.Significand += Random() % 5 - 2;
            if ((bits.SignExponent & 0x7FFF) != 0)
                bits.Significand |= Top;
            else
                bits.Significand &= ~Top; // a denormal stays one
            return TSoftExtended::FromBits(bits);
        case 1:
            if ((bits.SignExponent & 0x7FFF) == 0)
                return a; // a denormal has no smaller exponent
            // The exponent drops by 60 to 69, which puts b around half a unit in the last place of
            // a, where sums are decided by rounding. The floor of 1 keeps the exponent normal.
            bits.SignExponent = static_cast<std::uint16_t>(
                (bits.SignExponent & 0x8000) |
                std::max(1, (bits.SignExponent & 0x7FFF) - 60 - static_cast<int>(Random() % 10)));
            return TSoftExtended::FromBits(bits);
        // The opposite of a, so that the sum cancels exactly.
        default:
            return -a;
        }
    }

    std::mt19937_64 Random;
};

// Equal bits; any two NaNs count as equal only if they are the same NaN.
::testing::AssertionResult Same(const char* what, TSoftExtended soft, long double hard,
                                TSoftExtended a, TSoftExtended b) {
    if (soft.Bits == BitsOfHard(hard))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << what << " of " << Show(a.Bits) << " and " << Show(b.Bits) << ": " << Show(soft.Bits)
           << ", the x87 gives " << Show(BitsOfHard(hard));
}

} // namespace

// The ASSERT macros end the test at the first mismatch, which prints its operands; going on could
// bury it under a flood of failures.
TEST(SoftExtended, SameBitsAsTheX87OnMillionsOfOperations) {
    TOperands operands(TestSeed(20261222));
    for (int i = 0; i < 1000000; ++i) {
        const TSoftExtended a = operands.Next();
        // Odd rounds take two independent operands, even rounds a related pair, which independent
        // draws would seldom give.
        const TSoftExtended b = i % 2 ? operands.Next() : operands.Near(a);
        const long double x = Hard(a), y = Hard(b);
        ASSERT_TRUE(Same("sum", a + b, x + y, a, b));
        ASSERT_TRUE(Same("difference", a - b, x - y, a, b));
        ASSERT_TRUE(Same("product", a * b, x * y, a, b));
        ASSERT_TRUE(Same("quotient", a / b, x / y, a, b));
        ASSERT_TRUE(Same("square root", std::sqrt(a), std::sqrt(x), a, a));
        ASSERT_EQ(a < b, x < y) << Show(a.Bits) << " " << Show(b.Bits);
        ASSERT_EQ(a == b, x == y) << Show(a.Bits) << " " << Show(b.Bits);
        ASSERT_EQ(a >= b, x >= y) << Show(a.Bits) << " " << Show(b.Bits);
        const double d = static_cast<double>(a), e = static_cast<double>(x);
        // Comparing bytes tells -0 from +0. For NaNs it is enough that both sides are one.
        ASSERT_TRUE(std::memcmp(&d, &e, sizeof d) == 0 || (d != d && e != e)) << Show(a.Bits);
        ASSERT_TRUE(Same("from double", TSoftExtended(e), static_cast<long double>(e), a, a));
        // Covers the whole 64-bit range. The significand has 64 bits, so each of these integers
        // converts without rounding.
        const auto n = static_cast<std::int64_t>(operands.Random());
        ASSERT_TRUE(Same("from integer", TSoftExtended(n), static_cast<long double>(n), a, a));
    }
}

#endif
#endif
