#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>

// How many cases a differential test runs: its own count in the suite, twenty times as many
// when DEMOBIVISTA_DEEP is set (CI's longer run).
inline int TwinCases(int count) {
    const char* deep = std::getenv("DEMOBIVISTA_DEEP");
    return deep != nullptr && *deep != '\0' && *deep != '0' ? 20 * count : count;
}

// The generator every differential test draws its cases from, with the draws they share.
class TTwinRandom {
public:
    explicit TTwinRandom(std::uint32_t seed) : Random(seed) {}

    std::int64_t Int(std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(Random);
    }
    double Real(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(Random);
    }
    bool Chance(int percent) { return Int(0, 99) < percent; }
    double Sign() { return Chance(50) ? -1.0 : 1.0; }
    // A double of the given significant bits in [2^exponent, 2^(exponent + 1)), of either sign.
    double Value(int exponent, int bits) {
        const std::uint64_t m = (Random() >> (64 - bits)) | (std::uint64_t{1} << (bits - 1));
        return Sign() * std::ldexp(static_cast<double>(m), exponent - bits + 1);
    }
    int Bits() { return static_cast<int>(Int(1, 53)); }

    std::mt19937_64 Random;
};
