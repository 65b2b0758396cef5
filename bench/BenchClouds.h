#pragma once

#include "KVZModel.h"

#include <cstdint>

// The window's default ellipses: (150, 150), Major 100, Minor 20, Theta 0.5, and
// (100, 250), Major 100, Minor 30, Theta 2.0.
TKVZEllipse DefaultEllipse(int cloud);

struct TBenchClouds {
    TKVZCloud Cloud1;
    TKVZCloud Cloud2;
};

// Both clouds sampled with the default ellipses, count points each, from a fixed seed;
// made once per count and kept.
const TBenchClouds& SampledClouds(std::int32_t count);
