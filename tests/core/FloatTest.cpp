/*
 * Pins down the edge behaviour of four long double helpers: narrowing to double, dividing,
 * truncating to a signed 64-bit integer and taking a square root. Good arguments are called
 * directly and their results compared; bad ones run inside FaultOf, whose result must equal the
 * expected message. The tests share no state.
 */
#include "KVZErrors.h"
#include "KVZFloat.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

TEST(FloatStore, RoundsToDoubleAndRaisesBeyondItsRange) {
    EXPECT_EQ(FloatStore(0.1L), 0.1);
    EXPECT_EQ(FloatStore(static_cast<long double>(DBL_MAX)), DBL_MAX);
    // Just above DBL_MAX but rounding down to it is no overflow.
    EXPECT_EQ(FloatStore(static_cast<long double>(DBL_MAX) * (1 + 1e-18L)), DBL_MAX);
    EXPECT_EQ(FaultOf([] { FloatStore(static_cast<long double>(DBL_MAX) * 2); }), OverflowMessage);
    EXPECT_EQ(FaultOf([] { FloatStore(-1e400L); }), OverflowMessage);
    EXPECT_EQ(FaultOf([] { FloatStore(std::numeric_limits<long double>::quiet_NaN()); }),
              InvalidOpMessage);
    // Underflow passes quietly, to a denormal or to zero.
    EXPECT_EQ(FloatStore(1e-320L), 1e-320);
    // 1e-400 lies below half the smallest double denormal, about 2.5e-324, so it rounds to zero.
    EXPECT_EQ(FloatStore(1e-400L), 0.0);
}

TEST(FloatDivide, ZeroDenominatorFaults) {
    EXPECT_EQ(FloatDivide(1, 4), 0.25L);
    EXPECT_EQ(FaultOf([] { FloatDivide(5, 0); }), ZeroDivideMessage);
    EXPECT_EQ(FaultOf([] { FloatDivide(-5, -0.0L); }), ZeroDivideMessage);
    // Zero over zero is told apart from a nonzero value over zero, so the denominator alone does
    // not decide the message.
    EXPECT_EQ(FaultOf([] { FloatDivide(0, 0); }), InvalidOpMessage);
}

TEST(FloatTrunc, TowardZeroWithinTheSigned64BitRange) {
    EXPECT_EQ(FloatTrunc(2.9L), 2);
    EXPECT_EQ(FloatTrunc(-0.7L), 0);
    EXPECT_EQ(FloatTrunc(-1.5L), -1);
    EXPECT_EQ(FloatTrunc(9223372036854775807.0L), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(FloatTrunc(-9223372036854775808.0L), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(FaultOf([] { FloatTrunc(9223372036854775808.0L); }), InvalidOpMessage);
    // -(2^63 + 1) fits a 64-bit significand; rounded to double first, it would become -2^63 and
    // pass as in range.
    EXPECT_EQ(FaultOf([] { FloatTrunc(-9223372036854775809.0L); }), InvalidOpMessage);
    EXPECT_EQ(FaultOf([] { FloatTrunc(std::numeric_limits<long double>::quiet_NaN()); }),
              InvalidOpMessage);
    EXPECT_EQ(FaultOf([] { FloatTrunc(std::numeric_limits<long double>::infinity()); }),
              InvalidOpMessage);
    EXPECT_EQ(FaultOf([] { FloatTrunc(-std::numeric_limits<long double>::infinity()); }),
              InvalidOpMessage);
    EXPECT_EQ(FaultOf([] { FloatTrunc(1e4000L); }), InvalidOpMessage);
    EXPECT_EQ(FloatTrunc(-0.0L), 0);
    EXPECT_EQ(FloatTrunc(0x1p-16445L), 0);                                // the smallest denormal
    EXPECT_EQ(FloatTrunc(-9223372036854775807.5L), -9223372036854775807); // 64 bits, still exact
    // 2^52 + 1.75 needs 55 bits; going through double would round it up to 4503599627370498 before
    // the truncation.
    EXPECT_EQ(FloatTrunc(4503599627370497.75L), 4503599627370497);
}

TEST(FloatSqrt, NegativeIsInvalid) {
    EXPECT_EQ(FloatSqrt(16), 4);
    EXPECT_EQ(FaultOf([] { FloatSqrt(-1); }), InvalidOpMessage);
}
