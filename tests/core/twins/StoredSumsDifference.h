/*
 * Computes the expected bits once with the literal steps, then holds every other route to them.
 * The Try functions are judged only when they return true, the stored forms on every input, and
 * the pair forms lane by lane. The first mismatch is returned as text naming the step, its
 * operands and both results.
 */
#pragma once

// Each stored-sum step, its double route where that settles, and its pairs' lanes, against the
// literal step in TExtended.

#include "KVZStoredSums.h"
#include "LiteralStoredSums.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace StoredSumsDifferenceDetail {

inline bool Same(double a, double b) {
    // Zeros of opposite sign count as different, while any two NaNs count as the same whatever
    // their bits.
    return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b);
}

inline std::string Report(const char* step, double got, double expected, double s, double x,
                          double y) {
    char text[200];
    std::snprintf(text, sizeof text, "%s of %a, %a, %a: %a, the literal step %a", step, s, x, y,
                  got, expected);
    return text;
}

} // namespace StoredSumsDifferenceDetail

// "" when every route of every step gives the literal steps' bits for s + x y, s + x x and
// s + x (the sums), with (t, u, v) beside them in the other lane of the pairs.
inline std::string StoredSumsDifference(double s, double x, double y, double t, double u,
                                        double v) {
    using StoredSumsDifferenceDetail::Report;
    using StoredSumsDifferenceDetail::Same;
    // The three expected values serve all the scalar routes and the first lane of every pair.
    const double product = LiteralStoredSums::ProductSum(s, x, y);
    const double square = LiteralStoredSums::ProductSum(s, x, x);
    const double sum = LiteralStoredSums::Sum(s, x);
    double r = 0;
    // A false return means the route did not settle the case, and the short circuit then leaves r
    // unread.
    if (KVZStoredSums::TryProductSum(s, x, y, r) && !Same(r, product))
        return Report("TryProductSum", r, product, s, x, y);
    if (KVZStoredSums::TryProductSumExactly(s, x, y, r) && !Same(r, product))
        return Report("TryProductSumExactly", r, product, s, x, y);
    if (KVZStoredSums::TrySquareSum(s, x, r) && !Same(r, square))
        return Report("TrySquareSum", r, square, s, x, x);
    if (KVZStoredSums::TrySum(s, x, r) && !Same(r, sum))
        return Report("TrySum", r, sum, s, x, 0);
    // The stored forms have no way to decline, so their result is compared unconditionally.
    if (!Same(r = ProductSumStored(s, x, y), product))
        return Report("ProductSumStored", r, product, s, x, y);
    if (!Same(r = SquareSumStored(s, x), square))
        return Report("SquareSumStored", r, square, s, x, x);
    if (!Same(r = SumStored(s, x), sum))
        return Report("SumStored", r, sum, s, x, 0);
    // The running sum has the same expected value as SumStored, since both stand for one literal
    // addition.
    if (!Same(r = RunningSumStored(s, x), sum))
        return Report("RunningSumStored", r, sum, s, x, 0);
    const double product2 = LiteralStoredSums::ProductSum(t, u, v);
    const double square2 = LiteralStoredSums::ProductSum(t, u, u);
    const double sum2 = LiteralStoredSums::Sum(t, u);
    // Taking the pair as auto lets one check serve both TPlainPair and TDoubleVector, which only
    // need indexing by 0 and 1. Each lane is reported with its own operands.
    const auto lanes = [&](const char* step, auto pair, double first, double second) {
        if (!Same(pair[0], first))
            return Report(step, pair[0], first, s, x, y);
        if (!Same(pair[1], second))
            return Report(step, pair[1], second, t, u, v);
        return std::string();
    };
    std::string d;
    // Operands are grouped by role, not by step: with (s, x, y) = (1, 2, 3) and (t, u, v) = (4, 5,
    // 6), the product lanes must be 7 and 34. Different values in the two lanes expose a result
    // that is swapped or mixed between them.
    const TPlainPair ps{{s, t}}, px{{x, u}}, py{{y, v}};
    // The chain stops at the first report that is not empty, so d still holds that one when it is
    // returned.
    if (!(d = lanes("plain pair product", ProductSumStored(ps, px, py), product, product2))
             .empty() ||
        !(d = lanes("plain pair square", SquareSumStored(ps, px), square, square2)).empty() ||
        !(d = lanes("plain pair sum", SumStored(ps, px), sum, sum2)).empty() ||
        !(d = lanes("plain pair running sum", RunningSumStored(ps, px), sum, sum2)).empty())
        return d;
#ifdef DEMOBIVISTA_DOUBLE_VECTORS
    // The same operands and expected values are used again, so the vector forms must match the
    // plain pairs as well as the literal steps.
    const TDoubleVector vs{s, t}, vx{x, u}, vy{y, v};
    if (!(d = lanes("vector product", ProductSumStored(vs, vx, vy), product, product2)).empty() ||
        !(d = lanes("vector square", SquareSumStored(vs, vx), square, square2)).empty() ||
        !(d = lanes("vector sum", SumStored(vs, vx), sum, sum2)).empty() ||
        !(d = lanes("vector running sum", RunningSumStored(vs, vx), sum, sum2)).empty())
        return d;
#endif
    return "";
}
