#pragma once

#include "KVZModel.h"

#include <cstdint>

// The window's default ellipses: (150, 150), Major 100, Minor 20, Theta 0.5, and
// (100, 250), Major 100, Minor 30, Theta 2.0.
TKVZEllipse DefaultEllipse(int cloud);

// Long thin ellipses, Major 10^6 and Minor 3 (cloud 1) or 2 (cloud 2): far too many offsets for
// a table, so every point takes the route of one point at a time.
TKVZEllipse ThinEllipse(int cloud);

struct TBenchClouds {
    TKVZCloud Cloud1;
    TKVZCloud Cloud2;
};

// Both clouds sampled with the default ellipses, count points each, from a fixed seed;
// made once per count and kept.
const TBenchClouds& SampledClouds(std::int32_t count);
