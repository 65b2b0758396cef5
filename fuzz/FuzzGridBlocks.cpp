// The blocks on the sums' grids against the literal steps, on raw doubles: five starting sums,
// the means, and a block of points each taken from four raw ones or the means, a byte per point.
#include "FuzzInput.h"
#include "twins/GridBlocksDifference.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef DEMOBIVISTA_DOUBLE_VECTORS
    TFuzzInput input(data, size);
    double start[5];
    for (double& s : start)
        s = input.Take<double>();
    const double mx = input.Take<double>(), my = input.Take<double>();
    GridBlocksDifferenceDetail::TPoint raw[5];
    for (int k = 0; k < 4; ++k)
        raw[k] = {input.Take<double>(), input.Take<double>()};
    raw[4] = {mx, my};
    GridBlocksDifferenceDetail::TPoint points[KVZStoredSums::GridPoints];
    for (auto& p : points)
        p = raw[input.Take<std::uint8_t>() % 5];
    const std::string difference = GridBlocksDifference(points, start, mx, my);
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        std::abort();
    }
#else
    (void)data;
    (void)size;
#endif
    return 0;
}
