#pragma once

#include <cstdlib>

// How many cases a differential test runs: its own count in the suite, twenty times as many
// when DEMOBIVISTA_DEEP is set (CI's longer run).
inline int TwinCases(int count) {
    const char* deep = std::getenv("DEMOBIVISTA_DEEP");
    return deep != nullptr && *deep != '\0' && *deep != '0' ? 20 * count : count;
}
