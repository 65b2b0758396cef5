// Both analyses on every route the build runs against their literal twins, on raw doubles: the
// segments or faults (AnalysesDifference), and where both clouds hold points and no fault is
// raised, the sums themselves (SumsDifference). Two counts of points, six raw points, then which
// of them each point of the two clouds takes, a byte per point.
#include "FuzzInput.h"
#include "twins/AnalysesDifference.h"
#include "twins/AnalysesSumsDifference.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzInput input(data, size);
    const std::size_t counts[2] = {input.Take<std::uint16_t>() % 300u,
                                   input.Take<std::uint16_t>() % 300u};
    TKVZPoint raw[6];
    for (TKVZPoint& p : raw) {
        p.X = input.Take<double>();
        p.Y = input.Take<double>();
    }
    TKVZCloud clouds[2];
    for (int k = 0; k < 2; ++k)
        for (std::size_t i = 0; i < counts[k]; ++i)
            clouds[k].Add(raw[input.Take<std::uint8_t>() % 6]);
    std::string difference = AnalysesDifference(clouds[0], clouds[1]);
    if (difference.empty() && counts[0] > 0 && counts[1] > 0) {
        try {
            difference = SumsDifference(clouds[0], clouds[1]);
        } catch (const EKVZError&) {
            // A fault, which AnalysesDifference held to the twins'.
        }
    }
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
