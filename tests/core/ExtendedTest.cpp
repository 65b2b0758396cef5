// The core's own 80-bit type against the x87 itself, operation by operation, where the x87 is
// there to ask; and a few results whose bits are known, everywhere.
#include "KVZExtended.h"
#include "KVZPlatform.h"
#include "TestSeed.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace {

TSoftExtended Soft(std::uint64_t significand, std::uint16_t signExponent) {
    return TSoftExtended::FromBits({significand, signExponent});
}

std::string Show(const TExtendedBits& bits) {
    char text[40];
    std::snprintf(text, sizeof text, "%04X:%016llX", bits.SignExponent,
                  static_cast<unsigned long long>(bits.Significand));
    return text;
}

constexpr std::uint64_t Top = std::uint64_t{1} << 63;

struct TKnownCase {
    const char* Name;
    TSoftExtended (*Compute)();
    TExtendedBits Expected;
};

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
    {"SquareRootOfTwo",
     [] { return ExtendedSqrt(TSoftExtended(2.0)); },
     {0xB504F333F9DE6484, 0x3FFF}},
    // m * 2^63 = r^2 + 4399 and r^2 + 4583: the square roots lie a hair above an integer.
    {"SquareRootJustAboveAnInteger",
     [] { return ExtendedSqrt(Soft(0x82AF9B0416B33D23, 0x3FFF)); },
     {0x81560491D59DFAB7, 0x3FFF}},
    {"SquareRootJustAboveAnotherInteger",
     [] { return ExtendedSqrt(Soft(0x8AE5A63C7B2D95E0, 0x3FFF)); },
     {0x8556569DC49A4B05, 0x3FFF}},
    {"SquareRootOfADenormal", [] { return ExtendedSqrt(Soft(2, 0)); }, {Top, 0x3FFF - 8222}},
    {"SquareRootOfMinusZero", [] { return ExtendedSqrt(TSoftExtended(-0.0)); }, {0, 0x8000}},
    {"SquareRootOfMinusOneIsTheDefaultNaN",
     [] { return ExtendedSqrt(TSoftExtended(-1.0)); },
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

TEST_P(SoftExtendedKnown, GivesTheseBits) {
    const TKnownCase& c = GetParam();
    EXPECT_EQ(Show(c.Compute().Bits), Show(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, SoftExtendedKnown, ::testing::ValuesIn(KnownCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(SoftExtended, ToDoubleRoundsOnceToNearestEven) {
    EXPECT_EQ(static_cast<double>(Soft(Top | 0x400, 0x3FFF)), 1.0);                    // tie, down
    EXPECT_EQ(static_cast<double>(Soft(Top | 0xC00, 0x3FFF)), 1 + 0x1p-51);            // tie, up
    EXPECT_EQ(static_cast<double>(Soft(Top | 0x401, 0x3FFF)), 1 + 0x1p-52);            // above
    EXPECT_EQ(static_cast<double>(Soft(~std::uint64_t{0}, 0x3FFF + 1023)), HUGE_VAL);  // overflows
    EXPECT_EQ(static_cast<double>(Soft(0xFFFFFFFFFFFFFC00, 0x3FFF + 1023)), HUGE_VAL); // tie
    EXPECT_EQ(static_cast<double>(Soft(0xFFFFFFFFFFFFFBFF, 0x3FFF + 1023)), DBL_MAX);  // below
    EXPECT_EQ(static_cast<double>(Soft(Top, 0x3FFF - 1075)), 0.0); // half the smallest: even
    EXPECT_EQ(static_cast<double>(Soft(Top | 1, 0x3FFF - 1075)), 0x1p-1074);
    EXPECT_EQ(static_cast<double>(Soft(Top | (Top >> 1), 0x3FFF - 1074)), 0x1p-1073);
    EXPECT_TRUE(std::signbit(static_cast<double>(Soft(Top, 0xBFFF - 2000))));
}

TEST(SoftExtended, ComparesLikeReals) {
    const TSoftExtended nan = TSoftExtended(0.0) / TSoftExtended(0.0);
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan < 1 || nan > 1 || nan <= 1 || nan >= 1);
    EXPECT_TRUE(TSoftExtended(-0.0) == 0);
    EXPECT_TRUE(Soft(1, 0) > 0 && -Soft(1, 0) < 0);
    EXPECT_TRUE(TSoftExtended(-2.0) < TSoftExtended(-1.0));
    EXPECT_TRUE(Soft(Top | 1, 0x3FFF) > 1.0);
}

namespace {

// The <cmath> functions take exactly the two 80-bit types: a double is refused, not widened.
template <class T>
concept CTakesExtendedFunctions = requires(T x) {
    ExtendedAbs(x);
    ExtendedSqrt(x);
    ExtendedIsNaN(x);
    ExtendedSignBit(x);
};
static_assert(CTakesExtendedFunctions<long double> && CTakesExtendedFunctions<TSoftExtended>);
static_assert(!CTakesExtendedFunctions<double> && !CTakesExtendedFunctions<float> &&
              !CTakesExtendedFunctions<int>);

template <class T> class ExtendedFunctions : public ::testing::Test {};
using TExtendedFloats = ::testing::Types<long double, TSoftExtended>;

} // namespace

TYPED_TEST_SUITE(ExtendedFunctions, TExtendedFloats);

TYPED_TEST(ExtendedFunctions, KeepTheWholeSignificand) {
    using T = TypeParam;
    const T zero = T(0.0), infinity = T(1.0) / zero, nan = zero / zero;
    if (std::same_as<T, TSoftExtended> || LDBL_MANT_DIG >= 64) {
        // 1 + 2^-62: its square root rounds to 1 + 2^-63, where a double's would give 1.
        const T above = T(1.0) + T(0x1p-62);
        EXPECT_TRUE(ExtendedSqrt(above) == T(1.0) + T(0x1p-63));
        EXPECT_TRUE(ExtendedAbs(-above) == above);
    }
    EXPECT_TRUE(ExtendedIsNaN(nan) && !ExtendedIsNaN(infinity));
    EXPECT_TRUE(ExtendedIsInf(-infinity) && !ExtendedIsInf(nan));
    EXPECT_TRUE(ExtendedIsFinite(T(1.0)) && !ExtendedIsFinite(infinity) && !ExtendedIsFinite(nan));
    EXPECT_TRUE(ExtendedSignBit(-zero) && !ExtendedSignBit(zero));
}

TEST(SoftExtended, ProductFromPiecesIsTheWideProduct) {
    std::mt19937_64 random(TestSeed(20261224));
    const std::uint64_t edges[] = {
        0, 1, 0xFFFFFFFF, std::uint64_t{1} << 32, Top, ~std::uint64_t{0}};
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t a = i < 36 ? edges[i % 6] : random(),
                            b = i < 36 ? edges[i / 6] : random();
        const TUInt128 wide = TUInt128{a} * b;
        const KVZExtendedBits::TWords pieces = KVZExtendedBits::MultiplyPieces(a, b);
        ASSERT_EQ(pieces.High, static_cast<std::uint64_t>(wide >> 64)) << a << " " << b;
        ASSERT_EQ(pieces.Low, static_cast<std::uint64_t>(wide)) << a << " " << b;
    }
}

// Operands that make every path work: random significands over the whole exponent range, near
// the ends and among the denormals, the special values, and pairs placed next to a rounding tie.
#ifdef DEMOBIVISTA_X87
#ifdef DEMOBIVISTA_LONG_DOUBLE_X87

namespace {

long double Hard(TSoftExtended x) {
    long double value = 0;
    std::memcpy(&value, &x.Bits.Significand, 8);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &x.Bits.SignExponent, 2);
    return value;
}

TExtendedBits BitsOfHard(long double value) {
    TExtendedBits bits;
    std::memcpy(&bits.Significand, &value, 8);
    std::memcpy(&bits.SignExponent, reinterpret_cast<const char*>(&value) + 8, 2);
    return bits;
}

class TOperands {
public:
    explicit TOperands(std::uint32_t seed) : Random(seed) {}

    TSoftExtended Next() {
        const std::uint64_t sign = Random() & 1 ? 0x8000 : 0;
        std::uint64_t m = Random() | Top;
        switch (Random() % 12) {
        case 0:
            return Soft(m, static_cast<std::uint16_t>(sign | (Random() % 0x7FFF)));
        case 1: // denormal
            return Soft(m >> (1 + Random() % 63), static_cast<std::uint16_t>(sign));
        case 2: // near the top
            return Soft(m, static_cast<std::uint16_t>(sign | (0x7FFE - Random() % 70)));
        case 3: // near the bottom
            return Soft(m, static_cast<std::uint16_t>(sign | (1 + Random() % 70)));
        case 4: { // few significant bits: exact results and ties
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
            const TExtendedBits s = specials[Random() % std::size(specials)];
            return Soft(s.Significand, static_cast<std::uint16_t>(s.SignExponent | sign));
        }
        default: // moderate
            return Soft(m, static_cast<std::uint16_t>(sign | (0x3FFF + Random() % 200 - 100)));
        }
    }

    // Close to a: a one or two units away, or a times a power of two near 2^-64.
    TSoftExtended Near(TSoftExtended a) {
        TExtendedBits bits = a.Bits;
        switch (Random() % 3) {
        case 0:
            bits.Significand += Random() % 5 - 2;
            if ((bits.SignExponent & 0x7FFF) != 0)
                bits.Significand |= Top;
            else
                bits.Significand &= ~Top; // a denormal stays one
            return TSoftExtended::FromBits(bits);
        case 1:
            if ((bits.SignExponent & 0x7FFF) == 0)
                return a; // a denormal has no smaller exponent
            bits.SignExponent = static_cast<std::uint16_t>(
                (bits.SignExponent & 0x8000) |
                std::max(1, (bits.SignExponent & 0x7FFF) - 60 - static_cast<int>(Random() % 10)));
            return TSoftExtended::FromBits(bits);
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

// m and n odd with m * 2^64 = n * q + e, e tiny: for q of 65 bits m / n lies a hair beside the
// midpoint between two 64-bit significands, for q of 64 bits beside one of them. The
// significands stay as they were where they would not fit.
void NextToAMidpoint(std::mt19937_64& random, std::uint64_t& m, std::uint64_t& n) {
    const std::uint64_t d = random() | Top | 1;
    std::uint64_t inverse = d; // d * inverse = 1 modulo 2^64, by Newton's steps
    for (int i = 0; i < 5; ++i)
        inverse *= 2 - d * inverse;
    const bool midpoint = random() % 2 != 0;
    const std::int64_t e = (static_cast<std::int64_t>(random() % 7) - 3) | (midpoint ? 1 : 0);
    if (e == 0)
        return;
    const std::uint64_t low = (0 - static_cast<std::uint64_t>(e)) * inverse; // n * low = -e
    TUInt128 t = TUInt128{d} * low;
    t = e < 0 ? t - static_cast<std::uint64_t>(-e) : t + static_cast<std::uint64_t>(e);
    const std::uint64_t high = static_cast<std::uint64_t>(t >> 64);
    if (midpoint) { // q = 2^64 + low: m = d + high
        if (high + d < d)
            return;
        m = d + high;
    } else { // q = low
        if ((high & Top) == 0)
            return;
        m = high;
    }
    n = d;
}

// m = n * j exactly, or m = n * j with n and j exchanged, for a j of a few bits.
void ExactQuotient(std::mt19937_64& random, std::uint64_t& m, std::uint64_t& n) {
    const int k = 1 + static_cast<int>(random() % 20);
    const std::uint64_t v = (random() | Top) >> k, j = (random() >> (64 - k)) | 1;
    const std::uint64_t product = v * j;
    m = product << std::countl_zero(product);
    n = random() % 2 ? v << k : j << std::countl_zero(j);
}

// The top bits of r^2, one unit up or down; an exact square; or 2^63 + 2k or 2^64 - 2k, whose
// square roots at an even or an odd exponent lie a hair below 2^63 + k or 2^64 - k.
std::uint64_t NextToASquare(std::mt19937_64& random) {
    const int kind = static_cast<int>(random() % 3);
    if (kind == 0) {
        const std::uint64_t k = 1 + random() % (std::uint64_t{1} << (random() % 31));
        return random() % 2 ? Top + 2 * k : 0 - 2 * k;
    }
    if (kind == 1) {
        const std::uint64_t r = (random() >> 32) | (std::uint64_t{1} << 31);
        const std::uint64_t square = r * r;
        return square << std::countl_zero(square);
    }
    const std::uint64_t r = random() | Top;
    const TUInt128 square = TUInt128{r} * r;
    const std::uint64_t m = static_cast<std::uint64_t>(square >> (square >> 127 ? 64 : 63));
    const std::uint64_t near = m + random() % 3 - 1;
    return near < Top ? m : near;
}

} // namespace

// Every operation on a and b, and the conversions of a and of n, against the x87.
void ExpectSameAsTheX87(TSoftExtended a, TSoftExtended b, std::int64_t n) {
    const long double x = Hard(a), y = Hard(b);
    ASSERT_TRUE(Same("sum", a + b, x + y, a, b));
    ASSERT_TRUE(Same("difference", a - b, x - y, a, b));
    ASSERT_TRUE(Same("product", a * b, x * y, a, b));
    ASSERT_TRUE(Same("quotient", a / b, x / y, a, b));
    ASSERT_TRUE(Same("square root", ExtendedSqrt(a), std::sqrt(x), a, a));
    ASSERT_EQ(a < b, x < y) << Show(a.Bits) << " " << Show(b.Bits);
    ASSERT_EQ(a == b, x == y) << Show(a.Bits) << " " << Show(b.Bits);
    ASSERT_EQ(a >= b, x >= y) << Show(a.Bits) << " " << Show(b.Bits);
    const double d = static_cast<double>(a), e = static_cast<double>(x);
    ASSERT_TRUE(std::memcmp(&d, &e, sizeof d) == 0 || (d != d && e != e)) << Show(a.Bits);
    ASSERT_TRUE(Same("from double", TSoftExtended(e), static_cast<long double>(e), a, a));
    ASSERT_TRUE(Same("from integer", TSoftExtended(n), static_cast<long double>(n), a, a));
}

TEST(SoftExtended, SameBitsAsTheX87OnMillionsOfOperations) {
    TOperands operands(TestSeed(20261222));
    for (int i = 0; i < 1000000; ++i) {
        const TSoftExtended a = operands.Next();
        const TSoftExtended b = i % 2 ? operands.Next() : operands.Near(a);
        ExpectSameAsTheX87(a, b, static_cast<std::int64_t>(operands.Random()));
        if (HasFatalFailure())
            return;
    }
}

// Pairs at the edges of the fast paths for two normal operands: exponents apart by a word's
// width or so, where the smaller one's bits move between words or into the sticky bit;
// significands of all ones, which carry; cancellations down to the denormals; products,
// quotients and sums at either end of the exponent range; exact quotients and square roots, and
// ones a hair beside an integer or a rounding midpoint; doubles, as the analyses give them.
TEST(SoftExtended, SameBitsAsTheX87NextToTheFastPathsEdges) {
    TOperands operands(TestSeed(20261223));
    std::mt19937_64& random = operands.Random;
    const int distances[] = {0, 1, 2, 3, 11, 52, 53, 62, 63, 64, 65, 66, 126, 127, 128, 129, 200};
    const auto significand = [&random] {
        switch (random() % 5) {
        case 0:
            return ~std::uint64_t{0};
        case 1:
            return Top;
        case 2:
            return Top | 1;
        case 3: // a double's
            return (random() | Top) & ~std::uint64_t{0x7FF};
        default:
            return random() | Top;
        }
    };
    for (int i = 0; i < 1000000; ++i) {
        const std::uint16_t signA = random() & 1 ? 0x8000 : 0, signB = random() & 1 ? 0x8000 : 0;
        int fieldA = 0, fieldB = 0;
        switch (random() % 4) {
        case 0: // next to the top
            fieldA = 0x7FFE - static_cast<int>(random() % 4);
            break;
        case 1: // next to the bottom
            fieldA = 1 + static_cast<int>(random() % 130);
            break;
        default:
            fieldA = 0x3FFF + static_cast<int>(random() % 100) - 50;
            break;
        }
        const int end = random() % 2 ? 0x7FFE : 0, kind = static_cast<int>(random() % 8);
        if (kind < 2) { // the product next to either end
            fieldB = end + 0x3FFF - fieldA + static_cast<int>(random() % 5) - 2;
        } else if (kind < 4) { // the quotient next to either end
            fieldB = fieldA + 0x3FFF - end + static_cast<int>(random() % 5) - 2;
        } else {
            const int d = distances[random() % std::size(distances)];
            fieldB = random() % 2 ? fieldA - d : fieldA + d;
        }
        if (fieldB < 1 || fieldB > 0x7FFE)
            fieldB = fieldA;
        std::uint64_t m = significand(), n = significand();
        switch (random() % 8) {
        case 0:
        case 1: { // the same significand, or one unit away
            const std::uint64_t near = m + random() % 3 - 1;
            n = near < Top ? m : near;
            break;
        }
        case 2: // m / n beside a midpoint or an integer
            NextToAMidpoint(random, m, n);
            break;
        case 3: // m / n exact
            ExactQuotient(random, m, n);
            break;
        case 4: // m a square, or beside one
            m = NextToASquare(random);
            break;
        default:
            break;
        }
        const TSoftExtended a = Soft(m, static_cast<std::uint16_t>(signA | fieldA));
        const TSoftExtended b = Soft(n | Top, static_cast<std::uint16_t>(signB | fieldB));
        ExpectSameAsTheX87(a, b, static_cast<std::int64_t>(random()));
        if (HasFatalFailure())
            return;
    }
}

#endif
#endif
