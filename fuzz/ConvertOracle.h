#pragma once

// What the text conversions must do, written from their rules and not from the parser: a
// regular expression decides whether a text is well formed, and the C library gives the value
// of a normalised copy.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

// The whole number that the text must convert to, or nothing when it must be refused.
inline std::optional<std::int32_t> OracleInteger(const std::string& text) {
    static const std::regex grammar("^ *([+-]?)(?:([0-9]+)|(?:\\$|x|X|0x|0X)([0-9A-Fa-f]+))$");
    std::smatch m;
    if (!std::regex_match(text, m, grammar))
        return std::nullopt;
    const bool negative = m[1] == "-";
    if (m[2].matched) {
        // Leading zeros do not count towards the range; strtoll saturates beyond it.
        errno = 0;
        const long long value =
            std::strtoll((std::string(m[1]) + std::string(m[2])).c_str(), nullptr, 10);
        if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
            return std::nullopt;
        return static_cast<std::int32_t>(value);
    }
    errno = 0;
    const unsigned long long bits = std::strtoull(std::string(m[3]).c_str(), nullptr, 16);
    if (errno == ERANGE || bits > 0xFFFFFFFFull)
        return std::nullopt;
    std::uint32_t pattern = static_cast<std::uint32_t>(bits);
    if (negative)
        pattern = ~pattern + 1u;
    return static_cast<std::int32_t>(pattern);
}

inline std::string RegexQuote(const std::string& text) {
    static const std::regex special(R"([\^$.|?*+()\[\]{}\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// The real that the text must convert to, or nothing when it must be refused.
inline std::optional<long double> OracleReal(const std::string& text,
                                             const std::string& separator) {
    // Compiled once: a fuzz target keeps one separator.
    static const std::string quoted = RegexQuote(separator);
    static const std::regex grammar("^ *([+-]?)(?:([0-9]+)(?:" + quoted + "([0-9]*))?|" + quoted +
                                    "([0-9]*))(?:[eE]([+-]?[0-9]*))? *$");
    std::smatch m;
    if (!std::regex_match(text, m, grammar))
        return std::nullopt;
    std::string normal = std::string(m[1]) + (m[2].matched ? std::string(m[2]) : "0") + "." +
                         (m[3].matched ? std::string(m[3]) : std::string(m[4]));
    const std::string exponent = m[5];
    if (!exponent.empty() && exponent.find_first_of("0123456789") != std::string::npos)
        normal += "e" + exponent;
    errno = 0;
    const long double value = std::strtold(normal.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(value))
        return std::nullopt;
    return value;
}
