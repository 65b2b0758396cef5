// The core's own 80-bit type against the x87 on every pair of edge bit patterns: zeros,
// denormals, the ends of the range, infinities and NaNs, ties of each rounding, and the values
// whose conversion to double lands on a double's tie or at the ends of its range.
#include "X87Difference.h"

#include <gtest/gtest.h>

#include <vector>

#ifdef DEMOBIVISTA_TEST_X87

namespace {

constexpr std::uint64_t Top = std::uint64_t{1} << 63;
constexpr std::uint64_t Ones = ~std::uint64_t{0};

// Magnitudes; each is taken with both signs.
const TExtendedBits Edges[] = {
    {0, 0},                              // zero
    {1, 0},                              // the smallest denormal
    {3, 0},                              // three of them: halving ties to two
    {Top - 1, 0},                        // the largest denormal
    {Top, 1},                            // the smallest normal
    {Top | 1, 1},                        // just above it
    {Top, 0x3FFF},                       // 1
    {Top | 1, 0x3FFF},                   // 1 and a unit
    {Ones, 0x3FFE},                      // just below 1
    {Top | (Top >> 1), 0x3FFF},          // 1.5
    {0xAAAAAAAAAAAAAAAB, 0x3FFD},        // 1/3 rounded
    {0xC90FDAA22168C235, 0x4000},        // pi
    {Top | 0x400, 0x3FFF},               // 1 + half a double's unit: a tie to double
    {Top | 0xC00, 0x3FFF},               // the other tie
    {Top, 0x3FFF + 63},                  // 2^63
    {Ones, 0x3FFF + 63},                 // 2^64 - 1
    {Ones, 0x7FFE},                      // the largest
    {Top, 0x7FFE},                       // the largest power of two
    {0xFFFFFFFFFFFFFC00, 0x3FFF + 1023}, // the double range's end, a tie
    {0xFFFFFFFFFFFFFBFF, 0x3FFF + 1023}, // just inside it
    {Top, 0x3FFF + 1024},                // 2^1024
    {Top, 0x3FFF - 1022},                // the smallest normal double
    {Ones, 0x3FFF - 1023},               // just below it: rounds up to it
    {Top, 0x3FFF - 1074},                // the smallest denormal double
    {Top, 0x3FFF - 1075},                // half of it: ties to zero
    {Top | 1, 0x3FFF - 1075},            // just above half: rounds up
    {Top | (Top >> 1), 0x3FFF - 1074},   // 1.5 times it: ties to two
    {Top | (Top >> 1), 0x3FFF - 1060},   // a denormal double, exactly
    {Top | (Top >> 2), 0x3FFF - 1073},   // 2.5 times it: ties to two, even
    {Top | (Top >> 45), 0x3FFF - 1030},  // 2^-1030 and half a denormal double's unit: even
    {Top, 0x7FFF},                       // infinity
    {Top | 1, 0x7FFF},                   // a signalling NaN
    {Top | (Top >> 1), 0x7FFF},          // a quiet NaN
    {Top | (Top >> 1) | 12345, 0x7FFF},  // a quiet NaN with a payload
};

const std::int64_t Integers[] = {
    0, 1, -1, INT64_MAX, INT64_MIN, (std::int64_t{1} << 53) + 1, -INT64_MAX + 1023};

const std::uint64_t Doubles[] = {0,
                                 0x8000000000000000,
                                 1,
                                 0x000FFFFFFFFFFFFF,
                                 0x0010000000000000,
                                 0x7FEFFFFFFFFFFFFF,
                                 0x7FF0000000000000,
                                 0x7FF0000000000001,
                                 0x7FF8000000000000,
                                 0x3FF0000000000000};

} // namespace

TEST(ExtendedTwin, SameBitsAsTheX87OnEveryPairOfEdgePatterns) {
    std::vector<TExtendedBits> values;
    for (const TExtendedBits& e : Edges) {
        values.push_back(e);
        values.push_back({e.Significand, static_cast<std::uint16_t>(e.SignExponent | 0x8000)});
    }
    int k = 0;
    for (const TExtendedBits& a : values)
        for (const TExtendedBits& b : values) {
            ++k;
            ASSERT_EQ(X87Difference(a, b, Doubles[k % std::size(Doubles)],
                                    Integers[k % std::size(Integers)]),
                      "");
        }
}

#endif
