// Each stored-sum step, every route of it, against the literal step in TExtended, on raw
// doubles: two cases, one in each lane of the pairs.
#include "FuzzInput.h"
#include "twins/StoredSumsDifference.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzInput input(data, size);
    double v[6];
    for (double& x : v)
        x = input.Take<double>();
    const std::string difference = StoredSumsDifference(v[0], v[1], v[2], v[3], v[4], v[5]);
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
