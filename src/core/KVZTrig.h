#pragma once

#include "KVZExtended.h"

// Sine, cosine and the one-argument arc tangent in TExtended, computed from its own operations
// and integers only, so that every platform gives the same bits; within one unit in the last
// place of the 64-bit significand for every finite argument. A NaN gives a NaN, and so does the
// sine or cosine of an infinity.
void ExtendedSinCos(TExtended angle, TExtended& sine, TExtended& cosine);
TExtended ExtendedAtan(TExtended value);
