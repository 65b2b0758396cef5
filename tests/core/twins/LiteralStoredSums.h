#pragma once

// The analyses' two repeated steps as they read: the operands taken to TExtended, the product
// and the sum each rounded there, the result rounded to double.

#include "KVZExtended.h"

namespace LiteralStoredSums {

[[gnu::noinline]] inline double Sum(double a, double b) {
    const TExtendedPrecision precision;
    const TExtended sum = static_cast<TExtended>(a) + static_cast<TExtended>(b);
    return static_cast<double>(sum);
}

[[gnu::noinline]] inline double ProductSum(double s, double x, double y) {
    const TExtendedPrecision precision;
    const TExtended product = static_cast<TExtended>(x) * static_cast<TExtended>(y);
    const TExtended sum = static_cast<TExtended>(s) + product;
    return static_cast<double>(sum);
}

} // namespace LiteralStoredSums
