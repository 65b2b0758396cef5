#pragma once

// The sampler as its steps read, one candidate at a time: four draws, InEllipse on the
// candidate, TurnExtended on the accepted one, and a truncation of each pixel's real sum. No
// table, no integer membership, no rotation, no truncation shared between pixels.

#include "KVZBitmap.h"
#include "KVZFloat.h"
#include "KVZModel.h"
#include "KVZRandom.h"
#include "KVZTrace.h"
#include "KVZTurn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace LiteralSampler {

// The bounds of the two magnitude draws. The steps draw both from the range R, the larger
// semi-axis; a candidate with |dx| > |Minor| or |dy| > |Major| can never be inside, and the
// sampler draws only within those bands, which leaves the accepted points' distribution as it
// is but not the generator's sequence. The same bands here keep the sequence comparable.
inline void DrawBounds(const TKVZEllipse& ellipse, std::int64_t& boundX, std::int64_t& boundY) {
    const double range = std::trunc(std::max(ellipse.Major, ellipse.Minor));
    boundX = boundY = static_cast<std::int64_t>(range);
    if (range > 0 && ellipse.Major != 0 && ellipse.Minor != 0) {
        boundX = static_cast<std::int64_t>(std::min(range, std::fabs(ellipse.Minor) + 1));
        boundY = static_cast<std::int64_t>(std::min(range, std::fabs(ellipse.Major) + 1));
    }
}

inline TKVZPoint SamplePoint(const TKVZEllipse& ellipse, TKVZRandom& random) {
    std::int64_t boundX = 0, boundY = 0;
    DrawBounds(ellipse, boundX, boundY);
    TKVZPoint point;
    do {
        const std::int32_t a = random.Below(boundX);
        const std::int32_t s = random.Below(2);
        const std::int32_t b = random.Below(boundY);
        const std::int32_t t = random.Below(2);
        point.X = ellipse.Center.X + static_cast<double>(a) * (1 - 2 * s);
        point.Y = ellipse.Center.Y + static_cast<double>(b) * (1 - 2 * t);
    } while (!InEllipse(ellipse, point));
    return TurnExtended(ellipse, point);
}

inline void PlotMark(TKVZBitmap& bitmap, const TKVZPoint& point, const TKVZMarkStyle& style) {
    const TExtendedPrecision precision;
    for (const auto& offset : style.Offsets) {
        const std::int64_t column = FloatTrunc(static_cast<TExtended>(point.X) + offset[0]);
        const std::int64_t row = FloatTrunc(static_cast<TExtended>(point.Y) + offset[1]);
        bitmap.SetPixel(column, row, style.Color);
    }
}

inline void SampleCloud(const TKVZEllipse& ellipse, std::int32_t count, TKVZCloud& cloud,
                        TKVZBitmap& bitmap, const TKVZMarkStyle& style, TKVZRandom& random) {
    for (std::int32_t i = 0; i < count; ++i) {
        const TKVZPoint point = LiteralSampler::SamplePoint(ellipse, random);
        LiteralSampler::PlotMark(bitmap, point, style);
        cloud.Add(point);
    }
}

} // namespace LiteralSampler
