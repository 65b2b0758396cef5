#include "KVZModel.h"

#include "KVZFloat.h"

bool InEllipse(const TKVZEllipse& ellipse, const TKVZPoint& point) {
    const TExtendedPrecision precision;
    const TExtended dx = static_cast<TExtended>(point.X) - ellipse.Center.X;
    const TExtended dy = static_cast<TExtended>(point.Y) - ellipse.Center.Y;
    const TExtended minor = ellipse.Minor;
    const TExtended major = ellipse.Major;
    const TExtended xTerm = FloatDivide(dx * dx, minor * minor);
    const TExtended yTerm = FloatDivide(dy * dy, major * major);
    return xTerm + yTerm <= 1;
}
