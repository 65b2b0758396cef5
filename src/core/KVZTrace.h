#pragma once

#include "KVZBitmap.h"
#include "KVZModel.h"
#include "KVZRandom.h"

#include <array>
#include <cstdint>

// A cloud's look: its colour and the five pixel offsets of its mark, in drawing order.
struct TKVZMarkStyle {
    TColor Color;
    std::array<std::array<int, 2>, 5> Offsets;
};

// Cloud 1: blue diagonal crosses; cloud 2: red upright crosses.
inline constexpr TKVZMarkStyle Cloud1Style{clBlue, {{{0, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}}}};
inline constexpr TKVZMarkStyle Cloud2Style{clRed, {{{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}}};

// Draws a candidate inside the axis-aligned ellipse by rejection, turns its offset by -Theta
// (one-argument arc tangent, half turn when the Y offset is positive) and returns the point.
TKVZPoint SamplePoint(const TKVZEllipse& ellipse, TKVZRandom& random);

// Sets the five pixels of the point's mark; pixels outside the bitmap are skipped.
void PlotMark(TKVZBitmap& bitmap, const TKVZPoint& point, const TKVZMarkStyle& style);

// Samples count points (none when count < 1), plots each and appends it to the cloud, one
// after another. A fault ends it with the points so far plotted and appended.
void SampleCloud(const TKVZEllipse& ellipse, std::int32_t count, TKVZCloud& cloud,
                 TKVZBitmap& bitmap, const TKVZMarkStyle& style, TKVZRandom& random);
