#include "KVZConvert.h"

#include "KVZErrors.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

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

// strtold_l in the C locale: the process locale (which Qt sets from the environment) must not
// change what a digit string means.
locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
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
    if (pos >= text.size())
        RaiseNotInteger(text);

    if (hex) {
        std::uint64_t value = 0;
        for (; pos < text.size(); ++pos) {
            const int digit = HexValue(text[pos]);
            if (digit < 0)
                RaiseNotInteger(text);
            value = value * 16 + static_cast<std::uint64_t>(digit);
            if (value > 0xFFFFFFFFu)
                RaiseNotInteger(text);
        }
        // The 32 bits are a signed pattern; negation wraps like 32-bit arithmetic.
        std::uint32_t bits = static_cast<std::uint32_t>(value);
        if (negative)
            bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }

    std::uint64_t magnitude = 0;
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
    // Rewrites the accepted form into the C library's grammar, then lets strtold_l round it.
    std::string normal;
    normal.reserve(text.size() + 4);
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        normal += text[pos++];

    bool haveDigit = false;
    bool haveSeparator = false;
    std::string mantissa;
    while (pos < text.size()) {
        if (IsDigit(text[pos])) {
            mantissa += text[pos++];
            haveDigit = true;
        } else if (!haveSeparator && !separator.empty() &&
                   text.substr(pos, separator.size()) == separator) {
            mantissa += '.';
            pos += separator.size();
            haveSeparator = true;
        } else {
            break;
        }
    }
    if (!haveDigit && !haveSeparator)
        RaiseNotFloat(text);
    if (!haveDigit)
        normal += '0'; // the separator alone reads 0
    normal += mantissa;

    if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        std::string exponent;
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
            exponent += text[pos++];
        bool exponentDigit = false;
        while (pos < text.size() && IsDigit(text[pos])) {
            exponent += text[pos++];
            exponentDigit = true;
        }
        if (exponentDigit)
            normal += "e" + exponent;
    }
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (pos != text.size())
        RaiseNotFloat(text);

    errno = 0;
    char* end = nullptr;
    const TExtended value = strtold_l(normal.c_str(), &end, CLocale());
    if (end != normal.c_str() + normal.size())
        RaiseNotFloat(text);
    if (errno == ERANGE && std::isinf(value))
        RaiseNotFloat(text); // beyond the extended range; a tiny value underflows quietly
    return value;
}
