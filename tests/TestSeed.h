#pragma once

#include <cstdint>
#include <cstdlib>

// The seed a test gives the generator: its own fixed value, moved by DEMOBIVISTA_TEST_SEED when
// that is set, so that the whole suite can be run again with other random sequences and must
// still pass.
inline std::uint32_t TestSeed(std::uint32_t base) {
    const char* shift = std::getenv("DEMOBIVISTA_TEST_SEED");
    if (shift == nullptr || *shift == '\0')
        return base;
    return base ^ static_cast<std::uint32_t>(std::strtoul(shift, nullptr, 0) * 2654435761u);
}
