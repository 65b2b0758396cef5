#pragma once

// A reference of 113 bits for the trigonometry's tests, where the platform has one (libquadmath,
// or a long double of that format): DEMOBIVISTA_TRIG_REFERENCE is then defined.
#include "KVZExtended.h"
#include "KVZPlatform.h"

#if defined(DEMOBIVISTA_HAVE_QUADMATH)
#include <quadmath.h>
#endif

#include <cmath>
#include <cstdint>

#if defined(DEMOBIVISTA_HAVE_QUADMATH) || defined(DEMOBIVISTA_LONG_DOUBLE_QUADRUPLE)
#define DEMOBIVISTA_TRIG_REFERENCE 1

namespace TrigReference {

#if defined(DEMOBIVISTA_HAVE_QUADMATH)
using TReference = __float128;
inline TReference Sin(TReference x) {
    return sinq(x);
}
inline TReference Cos(TReference x) {
    return cosq(x);
}
inline TReference Atan(TReference x) {
    return atanq(x);
}
inline TReference Ldexp(TReference x, int e) {
    return ldexpq(x, e);
}
inline TReference Frexp(TReference x, int* e) {
    return frexpq(x, e);
}
inline TReference Round(TReference x) {
    return rintq(x);
}
#else
using TReference = long double;
inline TReference Sin(TReference x) {
    return sinl(x);
}
inline TReference Cos(TReference x) {
    return cosl(x);
}
inline TReference Atan(TReference x) {
    return atanl(x);
}
inline TReference Ldexp(TReference x, int e) {
    return ldexpl(x, e);
}
inline TReference Frexp(TReference x, int* e) {
    return frexpl(x, e);
}
inline TReference Round(TReference x) {
    return rintl(x);
}
#endif

// Exact: 64 significant bits fit in 113.
inline TReference Reference(TExtended x) {
    const TExtendedBits bits = BitsOf(x);
    const int field = bits.SignExponent & 0x7FFF;
    const TReference magnitude =
        Ldexp(static_cast<TReference>(bits.Significand), (field == 0 ? 1 : field) - 16383 - 63);
    return bits.SignExponent & 0x8000 ? -magnitude : magnitude;
}

// |got - exact| in units of the last place of the 64-bit significand at exact's binade.
inline double UlpError(TExtended got, TReference exact) {
    if (exact == 0)
        return got == 0 ? 0 : 1e9;
    int e = 0;
    Frexp(exact, &e);
    const TReference difference = Reference(got) - exact;
    return static_cast<double>((difference < 0 ? -difference : difference) / Ldexp(1, e - 1 - 63));
}

} // namespace TrigReference

#endif
