#pragma once

#include <cstdint>

// Uniform whole numbers for the sampler: PCG32 (a 64-bit linear congruential state with a
// permuted 32-bit output) and Lemire's multiply-shift reduction to a bound.
class TKVZRandom {
public:
    explicit TKVZRandom(std::uint32_t seed = 0) { Seed(seed); }

    void Seed(std::uint32_t seed) {
        State = 0;
        Next();
        State += 0x853c49e6748fea9bULL + seed;
        Next();
    }

    std::uint32_t Next() {
        const std::uint64_t old = State;
        State = old * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
    }

    // A whole number from 0 to bound - 1; a bound of 0 or less gives 0.
    std::int32_t Below(std::int64_t bound) {
        if (bound <= 1)
            return 0;
        const auto range = static_cast<std::uint32_t>(bound);
        std::uint64_t product = static_cast<std::uint64_t>(Next()) * range;
        auto low = static_cast<std::uint32_t>(product);
        if (low < range) {
            const std::uint32_t threshold = (0u - range) % range;
            while (low < threshold) {
                product = static_cast<std::uint64_t>(Next()) * range;
                low = static_cast<std::uint32_t>(product);
            }
        }
        return static_cast<std::int32_t>(product >> 32);
    }

private:
    std::uint64_t State = 0;
};
