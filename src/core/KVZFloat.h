#pragma once

#include "KVZExtended.h"

#include <cmath>
#include <cstdint>

// Checked floating-point arithmetic. Expressions are evaluated in TExtended (the x87 80-bit
// format on every platform); every value kept in a double goes through FloatStore, which
// raises EOverflow or EInvalidOp instead of leaving an infinity or a NaN behind.
// Underflow and inexact results pass silently.

[[noreturn]] void RaiseStoreFault(TExtended value);
[[noreturn]] void RaiseDivideFault(TExtended numerator);
[[noreturn]] void RaiseInvalidOp();

// Rounds to double; a NaN is an invalid operation, a value beyond the double range an overflow.
inline double FloatStore(TExtended value) {
    const double stored = static_cast<double>(value);
    if (!std::isfinite(stored)) [[unlikely]]
        RaiseStoreFault(value);
    return stored;
}

// numerator / denominator; x / 0 is a division by zero, 0 / 0 (or NaN / 0) an invalid operation.
inline TExtended FloatDivide(TExtended numerator, TExtended denominator) {
    if (denominator == 0) [[unlikely]]
        RaiseDivideFault(numerator);
    return numerator / denominator;
}

// Truncation toward zero to a 64-bit integer; a NaN or a value outside the range is invalid.
// No rounding mode or control word is involved: on the x87 it is fisttp (SSE3, which every
// x86-64 processor since 2005 has), elsewhere it reads the bits.
inline std::int64_t FloatTrunc(TExtended value) {
#ifdef DEMOBIVISTA_X87_EXTENDED
    // 2^63 is exact in TExtended; the valid range is the open interval (-2^63 - 1, 2^63).
    constexpr TExtended Limit = 9223372036854775808.0L;
    if (!(value < Limit && value > -Limit - 1)) [[unlikely]]
        RaiseInvalidOp();
    std::int64_t result;
    __asm__("fisttpll %0" : "=m"(result) : "t"(value) : "st");
    return result;
#else
    std::int64_t result = 0;
    if (!KVZExtendedBits::Truncate(BitsOf(value), result)) [[unlikely]]
        RaiseInvalidOp();
    return result;
#endif
}

// Square root; a negative operand or a NaN is invalid.
inline TExtended FloatSqrt(TExtended value) {
    if (!(value >= 0)) [[unlikely]]
        RaiseInvalidOp();
    return ExtendedSqrt(value);
}
