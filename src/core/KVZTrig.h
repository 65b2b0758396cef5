#pragma once

#include "KVZExtended.h"

// Sine, cosine and the one-argument arc tangent in TExtended, computed from its own operations
// and integers only, so that every platform gives the same bits; within ExtendedTrigError below
// for every finite argument. A NaN gives a NaN, and so does the sine or cosine of an infinity.
void ExtendedSinCos(TExtended angle, TExtended& sine, TExtended& cosine);
TExtended ExtendedAtan(TExtended value);

// The three functions' error bound, relative: for every finite argument the result lies within
// ExtendedTrigError * 2^-63 * |exact| of the exact value (2^-63 being the most that one unit in
// the last place weighs beside the value). scripts/certify proves 0.70 for every reduction
// range; the turn's screening relies on this constant.
inline constexpr double ExtendedTrigError = 0.75;

// pi rounded to TExtended. Not std::numbers::pi_v<long double>: some standard libraries give
// that only to a double's precision.
#ifdef DEMOBIVISTA_X87_EXTENDED
inline constexpr TExtended ExtendedPi = 3.141592653589793238462643383279502884L;
#else
inline constexpr TExtended ExtendedPi = TSoftExtended::FromBits({0xC90FDAA22168C235, 0x4000});
#endif
