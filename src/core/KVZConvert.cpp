/*
 * Turns typed text into a 32-bit integer or an extended-precision real, and raises EConvertError
 * when the text does not fit the accepted form or range. Both readers walk the text once from left
 * to right and must use it up, so a character left over is an error. The integer reader builds its
 * value itself and checks the range after each digit. The real reader only collects digits and a
 * power of ten, then leaves the arithmetic and the rounding to DecimalToExtended.
 */
#include "KVZConvert.h"

#include "KVZErrors.h"

#include "KVZDecimal.h"

#include <algorithm>
#include <string>

namespace {

// Callers pass the whole argument, not the part still unread, so the message and Text() show what
// was typed, leading spaces included.
[[noreturn]] void RaiseNotInteger(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' n'est pas une valeur entière correcte",
                        std::string(text));
}

[[noreturn]] void RaiseNotFloat(std::string_view text) {
    throw EConvertError("'" + std::string(text) +
                            "' n'est pas une valeur en virgule flottante correcte",
                        std::string(text));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::int32_t StrToInt(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }

    bool hex = false;
    if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
        hex = true;
        ++pos;
    } else if (pos + 1 < text.size() && text[pos] == '0' &&
               (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        hex = true;
        pos += 2;
    }
    // A sign or prefix with nothing behind it stops here: "-", "$" and "0x" fail just as the empty
    // text does.
    if (pos >= text.size())
        RaiseNotInteger(text);

    if (hex) {
        std::uint64_t value = 0;
        for (; pos < text.size(); ++pos) {
            const int digit = HexValue(text[pos]);
            if (digit < 0)
                RaiseNotInteger(text);
            // Checking after each digit keeps value at or below 0xFFFFFFFF before the next
            // multiplication, so the 64-bit product cannot overflow however many digits follow.
            value = value * 16 + static_cast<std::uint64_t>(digit);
            if (value > 0xFFFFFFFFu)
                RaiseNotInteger(text);
        }
        // The 32 bits are a signed pattern; negation wraps like 32-bit arithmetic.
        std::uint32_t bits = static_cast<std::uint32_t>(value);
        // "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1, while "-$80000000" gives -2147483648, the
        // same as without the sign.
        if (negative)
            bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }

    std::uint64_t magnitude = 0;
    // The negative side reaches one further: "-2147483648" passes while "2147483648" fails.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    for (; pos < text.size(); ++pos) {
        if (!IsDigit(text[pos]))
            RaiseNotInteger(text);
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[pos] - '0');
        if (magnitude > limit)
            RaiseNotInteger(text);
    }
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(value);
}

TExtended StrToFloat(std::string_view text, std::string_view separator) {
    const TExtendedPrecision precision;
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';

    // The digits without the separator, and how many of them follow it.
    std::string digits;
    bool haveSeparator = false;
    std::int64_t fractionDigits = 0;
    // With "," as separator, "12,50" leaves digits "1250" and fractionDigits 2, so the value is
    // 1250 * 10^-2. A second "," ends the loop and then fails the end test below.
    while (pos < text.size()) {
        if (IsDigit(text[pos])) {
            digits += text[pos++];
            fractionDigits += haveSeparator ? 1 : 0;
        } else if (!haveSeparator && !separator.empty() &&
                   text.substr(pos, separator.size()) == separator) {
            pos += separator.size();
            haveSeparator = true;
        } else {
            break;
        }
    }
    if (digits.empty() && !haveSeparator)
        RaiseNotFloat(text); // the separator alone reads 0

    // An exponent without digits ("1E") counts for nothing. Beyond a billion its size no longer
    // matters: the value is out of range or zero either way.
    std::int64_t exponent = 0;
    if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
            negativeExponent = text[pos++] == '-';
        while (pos < text.size() && IsDigit(text[pos])) {
            exponent = std::min<std::int64_t>(exponent * 10 + (text[pos++] - '0'), 1000000000);
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (pos != text.size())
        RaiseNotFloat(text);

    TExtended value;
    if (!DecimalToExtended(negative, digits, exponent - fractionDigits, value))
        RaiseNotFloat(text); // beyond the extended range; a tiny value underflows quietly
    return value;
}
