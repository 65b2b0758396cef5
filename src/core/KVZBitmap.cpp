#include "KVZBitmap.h"

#include "KVZPlatform.h"

#include <algorithm>

TKVZBitmap::TKVZBitmap(int width, int height)
    : FWidth(std::max(width, 0)), FHeight(std::max(height, 0)),
      Pixels(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight),
             ToRgb32(clWhite)) {}

TColor TKVZBitmap::Pixel(std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return clWhite;
    const std::uint32_t rgb =
        Pixels[static_cast<std::size_t>(y) * FWidth + static_cast<std::size_t>(x)];
    return ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

void TKVZBitmap::MoveTo(std::int64_t x, std::int64_t y) {
    FPenX = x;
    FPenY = y;
}

namespace {

using TWide = TInt128;

// floor(a / b) for b > 0.
TWide FloorDiv(TWide a, TWide b) {
    TWide q = a / b;
    if ((a % b != 0) && (a < 0))
        --q;
    return q;
}

// ceil(a / b) for b > 0.
TWide CeilDiv(TWide a, TWide b) {
    return -FloorDiv(-a, b);
}

} // namespace

// Pixel i along the major axis (i = 0 .. length - 1) sits at major offset i and minor offset
// round(i * minor / length), halves rounded up: the usual midpoint rasterisation, written in
// closed form so that only the steps that can fall inside the bitmap are visited, however far
// out the ends lie.
void TKVZBitmap::LineTo(std::int64_t x, std::int64_t y) {
    const std::int64_t x0 = FPenX;
    const std::int64_t y0 = FPenY;
    MoveTo(x, y);

    const TWide dx = static_cast<TWide>(x) - x0;
    const TWide dy = static_cast<TWide>(y) - y0;
    const TWide adx = dx < 0 ? -dx : dx;
    const TWide ady = dy < 0 ? -dy : dy;
    if (adx == 0 && ady == 0)
        return;

    const bool xMajor = adx >= ady;
    const TWide length = xMajor ? adx : ady;
    const TWide minorLength = xMajor ? ady : adx;
    const int majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const TWide majorStart = xMajor ? x0 : y0;
    const TWide minorStart = xMajor ? y0 : x0;
    const TWide majorLimit = xMajor ? FWidth : FHeight;

    // Steps i whose major coordinate majorStart + majorStep * i lies in [0, majorLimit).
    TWide first;
    TWide last;
    if (majorStep > 0) {
        first = -majorStart;
        last = majorLimit - 1 - majorStart;
    } else {
        first = majorStart - (majorLimit - 1);
        last = majorStart;
    }
    first = std::max<TWide>(first, 0);
    last = std::min<TWide>(last, length - 1);

    // Narrow further to the steps whose minor coordinate can lie inside, then test each pixel.
    const TWide minorLimit = xMajor ? FHeight : FWidth;
    if (minorLength > 0) {
        // minor offset m(i) = floor((2 i minorLength + length) / (2 length)); it must satisfy
        // lo <= m(i) <= hi, with lo and hi the offsets that reach the bitmap's first and last row.
        TWide lo, hi;
        if (minorStep > 0) {
            lo = -minorStart;
            hi = minorLimit - 1 - minorStart;
        } else {
            lo = minorStart - (minorLimit - 1);
            hi = minorStart;
        }
        // m(i) >= lo  <=>  2 i minorLength + length >= 2 length lo
        const TWide iLo = CeilDiv(2 * length * lo - length, 2 * minorLength);
        // m(i) <= hi  <=>  2 i minorLength + length < 2 length (hi + 1)
        const TWide iHi = CeilDiv(2 * length * (hi + 1) - length, 2 * minorLength) - 1;
        first = std::max(first, iLo);
        last = std::min(last, iHi);
    }

    for (TWide i = first; i <= last; ++i) {
        const TWide minorOffset = FloorDiv(2 * i * minorLength + length, 2 * length);
        const TWide major = majorStart + majorStep * i;
        const TWide minor = minorStart + minorStep * minorOffset;
        const TWide px = xMajor ? major : minor;
        const TWide py = xMajor ? minor : major;
        if (px >= 0 && py >= 0 && px < FWidth && py < FHeight)
            Pixels[static_cast<std::size_t>(py) * FWidth + static_cast<std::size_t>(px)] =
                ToRgb32(FPenColor);
    }
}
