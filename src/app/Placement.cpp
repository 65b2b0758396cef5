/*
 * Clamps a frame to an area, each axis on its own.
 */
#include "Placement.h"

#include <algorithm>

namespace {

int NearestStart(int start, int length, int areaStart, int areaLength) {
    // The outer max wins: length 480 in an area from 0 to 400 gives 0, not -80.
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

} // namespace

QRect NearestOnScreen(const QRect& frame, const QRect& available) {
    return QRect(NearestStart(frame.x(), frame.width(), available.x(), available.width()),
                 NearestStart(frame.y(), frame.height(), available.y(), available.height()),
                 frame.width(), frame.height());
}
