#pragma once

#include "KVZActions.h"

#include <string>
#include <string_view>

// The picture that the actions have left, said in French for a screen reader: its size; before
// any Trace, the start-up picture; then for each cloud its colour and mark, its number of points
// and how many of them lie on the picture; for each axis drawn since the last Trace, its name and
// colour, its angle with the horizontal as the screen shows it (degrees, one decimal, with the
// given decimal separator) and the mean of all points it passes through, in whole pixels. Formed
// from what the actions keep (the clouds' summaries, the segments drawn, the bitmap's size).
std::string DescribePicture(const TKVZActions& actions, std::string_view separator);
