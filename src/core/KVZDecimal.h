#pragma once

#include "KVZExtended.h"

#include <cstdint>
#include <string_view>

// The decimal number digits * 10^exponent (digits: '0' to '9' only, possibly empty), with a sign,
// rounded once to nearest even in TExtended; underflow goes quietly to a denormal or to zero.
// False when the rounded value lies beyond the TExtended range.
bool DecimalToExtended(bool negative, std::string_view digits, std::int64_t exponent,
                       TExtended& value);
