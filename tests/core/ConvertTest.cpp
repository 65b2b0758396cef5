/*
 * Pins down which texts the integer and real conversions accept, what value they give and what
 * message a refusal carries. Tables hold the texts, and loops or a parameterised test feed them
 * through. Ordinary reals are compared by value, while the rounding cases are compared by their
 * 80-bit pattern, where an error of one unit in the last place shows. Refusals must raise
 * EConvertError and quote the text unchanged, spaces included.
 */
#include "KVZConvert.h"
#include "KVZErrors.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

namespace {

struct TIntCase {
    const char* Text;
    std::int32_t Value;
};

// Hexadecimal digits fill 32 bits and are then read as signed: $FFFFFFFF is -1, and a minus sign
// in front negates that to 1. Leading zeros do not count towards the limit, so the nine digits of
// $000000001 pass while $100000000 is refused below.
const TIntCase AcceptedIntegers[] = {
    {"0", 0},
    {"1000", 1000},
    {"   42", 42},
    {"-17", -17},
    {"+17", 17},
    {"007", 7},
    {"2147483647", 2147483647},
    {"-2147483648", -2147483647 - 1},
    {"$1F", 31},
    {"x1f", 31},
    {"X10", 16},
    {"0x10", 16},
    {"0XfF", 255},
    {"-$10", -16},
    {"+0x10", 16},
    {"$FFFFFFFF", -1},
    {"-$FFFFFFFF", 1},
    {"$7FFFFFFF", 2147483647},
    {"$80000000", -2147483647 - 1},
    {"$000000001", 1},
};

// Leading spaces are allowed but trailing ones and tabs are not. The last two entries are digits
// outside ASCII, which must not count as digits.
const char* const RejectedIntegers[] = {
    "",           " ",           "-",          "+",    "$",   "0x",  "x",   "-$",
    "12 ",        "1 2",         "\t12",       "12a",  "1.5", "1,5", "--1", "+-1",
    "2147483648", "-2147483649", "$100000000", "0x1G", "abc", "1e3", "٣",   "１",
};

struct TRealCase {
    const char* Text;
    const char* Separator;
    long double Value;
};

// Unlike whole numbers, reals may have trailing spaces. Digits may be missing around the separator
// or after the E, so a lone separator gives 0 and "1E" gives 1.
const TRealCase AcceptedReals[] = {
    {"0,5", ",", 0.5L},
    {"2,0", ",", 2.0L},
    {"0.5", ".", 0.5L},
    {"  -1,25  ", ",", -1.25L},
    {"+3", ",", 3.0L},
    {",", ",", 0.0L},
    {",5", ",", 0.5L},
    {"5,", ",", 5.0L},
    {"1E", ",", 1.0L},
    {"1e+", ",", 1.0L},
    {"1E3", ",", 1000.0L},
    {"2,5e-1", ",", 0.25L},
    {"1e400", ",", 1e400L},         // beyond double, within extended
    {"1e-5000", ",", 0.0L},         // underflows quietly
    {"0,1", ",", 0.1L},             // rounded once, in extended precision
    {"1\u00a0000", "\u00a0", 1.0L}, // a multi-byte separator
};

struct TRejectedReal {
    const char* Text;
    const char* Separator;
};

const TRejectedReal RejectedReals[] = {
    {"", ","},        {"  ", ","},      {"-", ","},     {"E5", ","},   {"0.5", ","},
    {"0,5", "."},     {"1,000,5", ","}, {"1 000", ","}, {"1,,5", ","}, {"1e5x", ","},
    {"1e99999", ","}, {"abc", ","},     {"1e 5", ","},  {"\t1", ","},  {"nan", ","},
    {"inf", ","},     {"0x10", ","},    {"1e+-5", ","},
};

// Texts on or next to a midpoint between two neighbouring 80-bit values, with the bits expected.
struct TRoundingCase {
    const char* Name;
    const char* Text;
    // SignExponent holds the sign in its top bit and the exponent biased by 0x3FFF: 2^64 gives
    // 0x3FFF + 64 = 0x403F, and a negative number of that size 0xC03F. The significand keeps its
    // leading 1 explicitly.
    TExtendedBits Expected;
};

// Just above 2^64 neighbouring values are 2 apart. So 2^64 + 1 is a tie that goes down to the even
// significand ending in 0, and 2^64 + 3 one that goes up to the one ending in 2.
const TRoundingCase RoundingCases[] = {
    {"IntegerTieDownToEven", "18446744073709551617", {0x8000000000000000, 0x403F}}, // 2^64 + 1
    {"IntegerTieUpToEven", "18446744073709551619", {0x8000000000000002, 0x403F}},   // 2^64 + 3
    {"JustAboveIntegerTie",
     "18446744073709551617.000000000000000000000000000001",
     {0x8000000000000001, 0x403F}},
    {"JustBelowIntegerTie",
     "18446744073709551616.999999999999999999999999999999",
     {0x8000000000000000, 0x403F}},
    {"FractionTieDownToEven", // 1 + 2^-64
     "1.0000000000000000000542101086242752217003726400434970855712890625",
     {0x8000000000000000, 0x3FFF}},
    {"FractionTieUpToEven", // 1 + 3 * 2^-64
     "1.0000000000000000001626303258728256651011179201304912567138671875",
     {0x8000000000000002, 0x3FFF}},
    {"NegativeTie", "-18446744073709551619", {0x8000000000000002, 0xC03F}},
    {"TieWrittenWithAnExponent", "1844674407370955161.9E1", {0x8000000000000002, 0x403F}},
    {"OneTenth", "0.1", {0xCCCCCCCCCCCCCCCD, 0x3FFB}},
    {"LargestBelowTheOverflowTie", "1.189731495357231765053E4932", {0xFFFFFFFFFFFFFFFF, 0x7FFE}},
    {"SmallestDenormal", "3.6451995318824746025E-4951", {1, 0}},
    {"BelowHalfTheSmallestDenormal", "1.8E-4951", {0, 0}},
    {"ManyDigitsAfterATie", // 2^64 + 1 followed by 20000 zeros and a one
     nullptr,
     {0x8000000000000001, 0x403F}},
};

std::string TextOf(const TRoundingCase& c) {
    if (c.Text != nullptr)
        return c.Text;
    // The final 1 lifts the number just above the tie, so a conversion that dropped far digits
    // would round down instead of up.
    return "18446744073709551617." + std::string(20000, '0') + "1";
}

class StrToFloatRounding : public ::testing::TestWithParam<TRoundingCase> {};

} // namespace

TEST_P(StrToFloatRounding, RoundsOnceToNearestEven) {
    const TRoundingCase& c = GetParam();
    const TExtendedBits bits = BitsOf(StrToFloat(TextOf(c), "."));
    EXPECT_EQ(bits.Significand, c.Expected.Significand) << std::hex << bits.Significand;
    EXPECT_EQ(bits.SignExponent, c.Expected.SignExponent) << std::hex << bits.SignExponent;
}

INSTANTIATE_TEST_SUITE_P(Ties, StrToFloatRounding, ::testing::ValuesIn(RoundingCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(StrToFloat, BeyondTheOverflowTieIsRefused) {
    // One unit more in the last digit than the largest accepted text in the table: the midpoint
    // above the largest finite value lies between the two.
    EXPECT_THROW(StrToFloat("1.189731495357231765054E4932", "."), EConvertError);
    EXPECT_THROW(StrToFloat("1E4933", "."), EConvertError);
    // This exponent does not fit in 64 bits. With a minus sign it must still give zero, and a zero
    // mantissa stays zero however large the exponent.
    EXPECT_THROW(StrToFloat("1E999999999999999999999", "."), EConvertError);
    EXPECT_EQ(StrToFloat("1E-999999999999999999999", "."), 0);
    EXPECT_EQ(StrToFloat("0E999999999999", "."), 0);
}

TEST(StrToInt, AcceptedTexts) {
    for (const TIntCase& c : AcceptedIntegers)
        EXPECT_EQ(StrToInt(c.Text), c.Value) << "'" << c.Text << "'";
}

TEST(StrToInt, RejectedTextsNameTheTextAsTyped) {
    for (const char* text : RejectedIntegers) {
        try {
            StrToInt(text);
            // Reached only when nothing was thrown; the failure is recorded and the loop goes on
            // to the next text.
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.what(),
                      "'" + std::string(text) + "' n'est pas une valeur entière correcte");
        }
    }
}

TEST(StrToFloat, AcceptedTexts) {
    for (const TRealCase& c : AcceptedReals)
        EXPECT_EQ(StrToFloat(c.Text, c.Separator), c.Value) << "'" << c.Text << "'";
    // Negative zero compares equal to zero, so only the sign bit can show that the minus was kept.
    EXPECT_TRUE(ExtendedSignBit(StrToFloat("-,", ",")));
}

TEST(StrToFloat, RejectedTextsNameTheTextAsTyped) {
    for (const TRejectedReal& c : RejectedReals) {
        try {
            StrToFloat(c.Text, c.Separator);
            ADD_FAILURE() << "accepted '" << c.Text << "'";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.what(), "'" + std::string(c.Text) +
                                        "' n'est pas une valeur en virgule flottante correcte");
        }
    }
}
