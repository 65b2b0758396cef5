// The core's own 80-bit type against the x87 on raw bit patterns: every operation, the
// comparisons and the conversions, bit for bit.
#include "FuzzInput.h"
#include "twins/X87Difference.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef DEMOBIVISTA_TEST_X87
    TFuzzInput input(data, size);
    const auto am = input.Take<std::uint64_t>();
    const auto ae = input.Take<std::uint16_t>();
    const auto bm = input.Take<std::uint64_t>();
    const auto be = input.Take<std::uint16_t>();
    const auto n = input.Take<std::int64_t>();
    // A double's own bits, from the second operand's significand.
    const std::string difference = X87Difference(Canonical(am, ae), Canonical(bm, be), bm, n);
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        std::abort();
    }
#else
    (void)data; // no x87 to ask
    (void)size;
#endif
    return 0;
}
