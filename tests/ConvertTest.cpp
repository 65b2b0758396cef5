/*
 * Checks the two text-to-number conversions against tables of accepted and refused texts. Accepted
 * rows must give exactly the listed value. Refused rows must throw EConvertError with a message
 * that quotes the input unchanged, spaces included, so the French wording is fixed here too.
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

// Hexadecimal texts fill 32 bits read as signed, and a minus then negates the result: $FFFFFFFF is
// -1, so -$FFFFFFFF is 1. Decimal texts do not wrap.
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

// Spaces may lead but not trail. $100000000 needs 33 bits and is refused, while $000000001 passes
// with nine digits: the value counts, not the length.
const char* const RejectedIntegers[] = {
    "",           " ",           "-",          "+",    "$",   "0x",  "x",   "-$",
    "12 ",        "1 2",         "\t12",       "12a",  "1.5", "1,5", "--1", "+-1",
    "2147483648", "-2147483649", "$100000000", "0x1G", "abc", "1e3", "٣",   "１",
};

struct TRealCase {
    const char* Text;
    const char* Separator;
    // A double could not hold 1e400, nor the extended bits of 0.1 that the exact comparison needs.
    long double Value;
};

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

// Overflow (1e99999) is refused though underflow gives zero, and E5 fails for want of a mantissa
// though a lone separator reads as zero.
const TRejectedReal RejectedReals[] = {
    {"", ","},        {"  ", ","},      {"-", ","},     {"E5", ","},   {"0.5", ","},
    {"0,5", "."},     {"1,000,5", ","}, {"1 000", ","}, {"1,,5", ","}, {"1e5x", ","},
    {"1e99999", ","}, {"abc", ","},     {"1e 5", ","},  {"\t1", ","},  {"nan", ","},
    {"inf", ","},     {"0x10", ","},    {"1e+-5", ","},
};

} // namespace

TEST(StrToInt, AcceptedTexts) {
    for (const TIntCase& c : AcceptedIntegers)
        EXPECT_EQ(StrToInt(c.Text), c.Value) << "'" << c.Text << "'";
}

TEST(StrToInt, RejectedTextsNameTheTextAsTyped) {
    for (const char* text : RejectedIntegers) {
        try {
            StrToInt(text);
            // Reached when nothing was thrown; the loop still goes on to the remaining texts.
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
    // EXPECT_EQ holds -0 equal to 0, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(StrToFloat("-,", ",")));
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
