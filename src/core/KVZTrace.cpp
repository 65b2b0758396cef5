#include "KVZTrace.h"

#include "KVZFloat.h"
#include "KVZPlatform.h"
#include "KVZTurn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The range R: the larger semi-axis, truncated toward zero.
std::int64_t SamplingRange(const TKVZEllipse& ellipse) {
    return FloatTrunc(std::max(ellipse.Major, ellipse.Minor));
}

// The bounds of the two magnitude draws, a for X and b for Y. Candidates lie in the square of
// half-width R - 1, but one with |dx| > |Minor| or |dy| > |Major| is never inside the ellipse,
// so the draws are narrowed to those bands as well. The accepted points keep exactly their
// distribution (the same weights, conditioned on the same set), and a long thin ellipse such as
// Minor 1 and Major 10^9 no longer costs a billion candidates per point. With a zero semi-axis
// the draws keep the whole square, where the first candidate raises its fault.
struct TDrawBounds {
    std::int64_t X;
    std::int64_t Y;
};

TDrawBounds DrawBounds(const TKVZEllipse& ellipse) {
    const std::int64_t range = SamplingRange(ellipse);
    if (range <= 0 || ellipse.Major == 0 || ellipse.Minor == 0)
        return {range, range};
    return {std::min<std::int64_t>(range, FloatTrunc(std::fabs(ellipse.Minor)) + 1),
            std::min<std::int64_t>(range, FloatTrunc(std::fabs(ellipse.Major)) + 1)};
}

// InEllipse for a candidate at a whole-number offset (dx, dy) from a whole-number centre, with
// whole-number semi-axes: the test dx^2 / Minor^2 + dy^2 / Major^2 <= 1 is decided exactly in
// integers, as (dx Major)^2 + (dy Minor)^2 - (Minor Major)^2 <= 0, wherever that difference is so
// far from 0 that the rounded test cannot decide otherwise (its relative error is below 2^-62);
// InEllipse itself decides the rest, and every ellipse that does not fit these conditions. Two
// integer products instead of two divisions in extended precision.
class TMembership {
public:
    explicit TMembership(const TKVZEllipse& ellipse) : Ellipse(ellipse) {
        const auto whole = [](double v) {
            return std::fabs(v) <= 2147483648.0 && v == std::trunc(v);
        };
        Exact = whole(ellipse.Center.X) && whole(ellipse.Center.Y) && whole(ellipse.Minor) &&
                whole(ellipse.Major) && ellipse.Minor != 0 && ellipse.Major != 0;
        if (!Exact)
            return;
        const auto minor = static_cast<std::int64_t>(ellipse.Minor);
        const auto major = static_cast<std::int64_t>(ellipse.Major);
        Minor2 = minor * minor;
        Major2 = major * major;
        Boundary = static_cast<TWide>(Minor2) * Major2;
        Margin = (Boundary >> 60) + 1;
    }

    // The offsets are those of the candidate point, whose magnitudes are below 2^31.
    bool Inside(std::int64_t dx, std::int64_t dy, const TKVZPoint& candidate) const {
        if (Exact) {
            const TWide d = static_cast<TWide>(dx * dx) * Major2 +
                            static_cast<TWide>(dy * dy) * Minor2 - Boundary;
            if (d > Margin)
                return false;
            if (d < -Margin)
                return true;
        }
        return InEllipse(Ellipse, candidate);
    }

private:
    using TWide = TInt128;

    const TKVZEllipse& Ellipse;
    bool Exact = false;
    std::int64_t Minor2 = 0;
    std::int64_t Major2 = 0;
    TWide Boundary = 0; // Minor^2 Major^2
    TWide Margin = 0;   // above Boundary / 2^60
};

// A candidate's whole-number offset from the centre.
struct TOffset {
    std::int64_t X;
    std::int64_t Y;
};

// Draws candidates until one lies inside the axis-aligned ellipse: the four draws of each
// candidate in their order, both coordinates anew every time.
TOffset DrawCandidate(const TKVZEllipse& ellipse, const TDrawBounds& bounds,
                      const TMembership& membership, TKVZRandom& random) {
    const TKVZPoint& center = ellipse.Center;
    TKVZPoint point;
    for (;;) {
        const std::int32_t a = random.Below(bounds.X);
        const std::int32_t s = random.Below(2);
        const std::int32_t b = random.Below(bounds.Y);
        const std::int32_t t = random.Below(2);
        const std::int64_t dx = static_cast<std::int64_t>(a) * (1 - 2 * s);
        const std::int64_t dy = static_cast<std::int64_t>(b) * (1 - 2 * t);
        // Whole numbers well inside the 53-bit range: exact.
        point.X = center.X + static_cast<double>(dx);
        point.Y = center.Y + static_cast<double>(dy);
        if (membership.Inside(dx, dy, point))
            return {dx, dy};
    }
}

// The truncations toward zero of x - 1, x and x + 1, when each sum is exact in TExtended and
// within the range of truncation: x = 0 or 2^-11 <= |x| < 2^62. With t = trunc(x) and the
// fraction f = x - t (exact, of x's sign), x + i lies strictly between k = t + i and k + 1 when
// f > 0, between k - 1 and k when f < 0.
bool TruncatedSums(double x, std::int64_t (&sums)[3]) {
    const double magnitude = std::fabs(x);
    if (!(magnitude < 0x1p62) || (magnitude < 0x1p-11 && x != 0))
        return false;
    const auto t = static_cast<std::int64_t>(x);
    const double fraction = x - static_cast<double>(t);
    for (int i = -1; i <= 1; ++i) {
        const std::int64_t k = t + i;
        sums[i + 1] = k + ((fraction > 0) & (k < 0)) - ((fraction < 0) & (k > 0));
    }
    return true;
}

// True when no pixel within one of the point lies on the bitmap and none of their truncations
// can fault: x - 1, x and x + 1 all truncate below 0 or to the width or beyond, or the same
// for y, with both well inside the range of truncation.
bool OffBitmap(const TKVZBitmap& bitmap, const TKVZPoint& point) {
    const double x = point.X, y = point.Y;
    if (!(std::fabs(x) < 0x1p62 && std::fabs(y) < 0x1p62))
        return false;
    return x <= -2 || y <= -2 || x >= static_cast<double>(bitmap.Width()) + 1 ||
           y >= static_cast<double>(bitmap.Height()) + 1;
}

// True when every pixel of the mark lies within one pixel of the point in both directions.
bool NearMark(const TKVZMarkStyle& style) {
    return std::all_of(style.Offsets.begin(), style.Offsets.end(),
                       [](const auto& o) { return std::abs(o[0]) <= 1 && std::abs(o[1]) <= 1; });
}

// Large clouds meet the same few candidate offsets over and over: with draw bounds Bx and By
// there are (2 Bx - 1)(2 By - 1) of them, and the membership test, the turned point and its mark
// are functions of the offset alone. This table decides each offset once, exactly as for a single
// point, and replays it: the points, the pixels and the faults are those of the direct route. One
// byte of state and the turned point per offset, side by side, so that a repeated offset costs
// two independent loads.
class TOffsetTable {
public:
    // Worth it when the cloud draws more candidates than there are offsets; the table then takes
    // at most 34 bytes per point.
    static bool Pays(const TDrawBounds& bounds, std::int32_t count) {
        const std::int64_t width = 2 * std::max<std::int64_t>(bounds.X, 1) - 1;
        const std::int64_t height = 2 * std::max<std::int64_t>(bounds.Y, 1) - 1;
        return width <= 8192 && height <= 8192 &&
               width * height <= 2 * static_cast<std::int64_t>(count);
    }

    TOffsetTable(const TKVZEllipse& ellipse, const TDrawBounds& bounds)
        : Ellipse(ellipse), Membership(ellipse), Turn(ellipse),
          ReachX(std::max<std::int64_t>(bounds.X, 1) - 1),
          ReachY(std::max<std::int64_t>(bounds.Y, 1) - 1), Side(2 * ReachX + 1),
          States(static_cast<std::size_t>(Side * (2 * ReachY + 1)), Unknown),
          Points(States.size()) {}

    // Samples count points into the cloud, drawn with the same four draws per candidate as one
    // point at a time. Every candidate is written past the cloud's end and kept when its offset
    // is accepted, so that the loop does not branch on the outcome (a quarter of the default
    // ellipses' candidates are rejected, at random). An offset met for the first time is
    // decided, turned and plotted on the spot; nothing else draws while the cloud is sampled,
    // so a mark set once stays as it is.
    void Sample(std::int32_t count, TKVZCloud& cloud, TKVZRandom& random, TKVZBitmap& bitmap,
                const TKVZMarkStyle& style) {
        // The kept count lives in a local, not in the cloud, so that it is no chain through
        // memory; it is handed over at the end, or when a fault ends the sampling.
        struct TKept {
            TKVZCloud& Cloud;
            std::size_t Count = 0;
            ~TKept() { Cloud.Keep(Count); }
        } kept{cloud};
        TKVZPoint* const out = cloud.Spare(); // room for count points: the caller reserved it
        const auto wanted = static_cast<std::size_t>(count);
        while (kept.Count < wanted) {
            const std::int32_t a = random.Below(ReachX + 1);
            const std::int32_t s = random.Below(2);
            const std::int32_t b = random.Below(ReachY + 1);
            const std::int32_t t = random.Below(2);
            const std::int64_t dx = static_cast<std::int64_t>(a) * (1 - 2 * s);
            const std::int64_t dy = static_cast<std::int64_t>(b) * (1 - 2 * t);
            const auto index = static_cast<std::size_t>((dy + ReachY) * Side + (dx + ReachX));
            std::uint8_t state = States[index];
            if (state == Unknown) [[unlikely]]
                state = Decide(index, dx, dy, bitmap, style);
            out[kept.Count] = Points[index];
            kept.Count += state == Accepted ? 1 : 0;
        }
    }

private:
    static constexpr std::uint8_t Unknown = 0;
    static constexpr std::uint8_t Rejected = 1; // outside the ellipse
    static constexpr std::uint8_t Accepted = 2; // turned, in Points, and plotted

    const TKVZEllipse& Ellipse;
    TMembership Membership;
    TKVZTurn Turn;
    std::int64_t ReachX; // largest offset magnitudes, one less than the draw bounds
    std::int64_t ReachY;
    std::int64_t Side; // entries per row of States
    std::vector<std::uint8_t> States;
    std::vector<TKVZPoint> Points;

    // The membership test of an offset not met before; an accepted one is turned and plotted.
    // The state is set only once the turned point is kept, so a fault leaves it unknown.
    std::uint8_t Decide(std::size_t index, std::int64_t dx, std::int64_t dy, TKVZBitmap& bitmap,
                        const TKVZMarkStyle& style) {
        TKVZPoint candidate;
        candidate.X = Ellipse.Center.X + static_cast<double>(dx);
        candidate.Y = Ellipse.Center.Y + static_cast<double>(dy);
        if (!Membership.Inside(dx, dy, candidate))
            return States[index] = Rejected;
        Points[index] = Turn(dx, dy);
        PlotMark(bitmap, Points[index], style);
        return States[index] = Accepted;
    }
};

} // namespace

TKVZPoint SamplePoint(const TKVZEllipse& ellipse, TKVZRandom& random) {
    const TExtendedPrecision precision;
    const TOffset offset =
        DrawCandidate(ellipse, DrawBounds(ellipse), TMembership(ellipse), random);
    return TKVZTurn(ellipse)(offset.X, offset.Y);
}

void PlotMark(TKVZBitmap& bitmap, const TKVZPoint& point, const TKVZMarkStyle& style) {
    // A mark within one pixel of a point where x + i is exact in TExtended for i = -1, 0, 1
    // (x = 0 or 2^-11 <= |x| < 2^62): no truncation can fault, and each is that of the real sum,
    // found in integers. Each of the three columns and rows is truncated once, not once per pixel.
    const bool near = NearMark(style);
    if (near && OffBitmap(bitmap, point))
        return;
    std::int64_t columns[3], rows[3];
    if (near && TruncatedSums(point.X, columns) && TruncatedSums(point.Y, rows)) {
        for (const auto& offset : style.Offsets)
            bitmap.SetPixel(columns[offset[0] + 1], rows[offset[1] + 1], style.Color);
        return;
    }
    const TExtendedPrecision precision;
    for (const auto& offset : style.Offsets) {
        const std::int64_t column = FloatTrunc(static_cast<TExtended>(point.X) + offset[0]);
        const std::int64_t row = FloatTrunc(static_cast<TExtended>(point.Y) + offset[1]);
        bitmap.SetPixel(column, row, style.Color);
    }
}

void SampleCloud(const TKVZEllipse& ellipse, std::int32_t count, TKVZCloud& cloud,
                 TKVZBitmap& bitmap, const TKVZMarkStyle& style, TKVZRandom& random) {
    const TExtendedPrecision precision;
    if (count < 1)
        return;
    cloud.Reserve(cloud.Count() + static_cast<std::size_t>(count));
    const TDrawBounds bounds = DrawBounds(ellipse);
    if (!TOffsetTable::Pays(bounds, count)) {
        const TMembership membership(ellipse);
        const TKVZTurn turn(ellipse);
        for (std::int32_t i = 0; i < count; ++i) {
            const TOffset offset = DrawCandidate(ellipse, bounds, membership, random);
            const TKVZPoint point = turn(offset.X, offset.Y);
            PlotMark(bitmap, point, style);
            cloud.Add(point);
        }
        return;
    }
    TOffsetTable(ellipse, bounds).Sample(count, cloud, random, bitmap, style);
}
