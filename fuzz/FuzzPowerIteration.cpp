// The matrices' 2 x 2 paths against their literal twins, on raw doubles: the power iteration of
// A (PowerDifference), A's product with B and with B's first column (MultiplyDifference), and
// A's inversions. Four elements of A, four of B, row after row, then the tolerance: 0 when the
// byte after B is even, else the double after that byte.
#include "FuzzInput.h"
#include "twins/MatrixDifference.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzInput input(data, size);
    double a[4], b[4];
    for (double& e : a)
        e = input.Take<double>();
    for (double& e : b)
        e = input.Take<double>();
    const bool absolute = (input.Take<std::uint8_t>() & 1) != 0;
    const double tolerance = absolute ? input.Take<double>() : 0.0;
    const double column[2] = {b[0], b[2]};
    std::string difference = PowerDifference(2, a, tolerance);
    difference += MultiplyDifference(2, 2, a, 2, 2, b);
    difference += MultiplyDifference(2, 2, a, 2, 1, column);
    difference += InversionDifference(2, a);
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
