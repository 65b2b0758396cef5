#include "KVZTrace.h"

#include "KVZFloat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr TExtended Pi = std::numbers::pi_v<long double>;

// The range R: the larger semi-axis, truncated toward zero.
std::int64_t SamplingRange(const TKVZEllipse& ellipse) {
    return FloatTrunc(std::max(ellipse.Major, ellipse.Minor));
}

} // namespace

TKVZPoint SamplePoint(const TKVZEllipse& ellipse, TKVZRandom& random) {
    const TKVZPoint& center = ellipse.Center;
    TKVZPoint point;
    do {
        const std::int32_t a = random.Below(SamplingRange(ellipse));
        const std::int32_t s = random.Below(2);
        const std::int32_t b = random.Below(SamplingRange(ellipse));
        const std::int32_t t = random.Below(2);
        // Whole numbers well inside the 53-bit range: exact.
        point.X = center.X + static_cast<double>(a) * (1 - 2 * s);
        point.Y = center.Y + static_cast<double>(b) * (1 - 2 * t);
    } while (!InEllipse(ellipse, point));

    const TExtended dx = static_cast<TExtended>(point.X) - center.X;
    const TExtended dy = static_cast<TExtended>(point.Y) - center.Y;
    const TExtended r = FloatSqrt(dx * dx + dy * dy);
    TExtended phi;
    if (point.X != center.X)
        phi = std::atan(FloatDivide(dy, dx)) - ellipse.Theta;
    else
        phi = Pi / 2 - ellipse.Theta;
    if (point.Y - center.Y > 0)
        phi += Pi;
    point.X = FloatStore(center.X + r * std::cos(phi));
    point.Y = FloatStore(center.Y + r * std::sin(phi));
    return point;
}

void PlotMark(TKVZBitmap& bitmap, const TKVZPoint& point, const TKVZMarkStyle& style) {
    for (const auto& offset : style.Offsets) {
        const std::int64_t column = FloatTrunc(static_cast<TExtended>(point.X) + offset[0]);
        const std::int64_t row = FloatTrunc(static_cast<TExtended>(point.Y) + offset[1]);
        bitmap.SetPixel(column, row, style.Color);
    }
}

void SampleCloud(const TKVZEllipse& ellipse, std::int32_t count, TKVZCloud& cloud,
                 TKVZBitmap& bitmap, const TKVZMarkStyle& style, TKVZRandom& random) {
    if (count < 1)
        return;
    cloud.Reserve(cloud.Count() + static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const TKVZPoint point = SamplePoint(ellipse, random);
        PlotMark(bitmap, point, style);
        cloud.Add(point);
    }
}
