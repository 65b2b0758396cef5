#pragma once

#include "KVZFloat.h"

#include <cstdint>
#include <string_view>

// Whole number: leading spaces, an optional sign, then decimal digits (signed 32-bit range) or
// a hexadecimal number after "$", "x", "X", "0x" or "0X" (up to 32 bits, read as a signed bit
// pattern, negated after "-"). Nothing may follow. Raises EConvertError naming the text.
std::int32_t StrToInt(std::string_view text);

// Real: spaces around, an optional sign, digits with at most one decimal separator (the
// separator alone reads 0), then an optional exponent "E"/"e" with optional sign and digits.
// The value is built in extended precision; one beyond that range fails. Raises EConvertError
// naming the text. The separator is the locale's, as UTF-8.
TExtended StrToFloat(std::string_view text, std::string_view separator);
