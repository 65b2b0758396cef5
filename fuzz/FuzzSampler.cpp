// The sampler against its literal twin on small clouds: the same points, bitmap, fault and
// generator state from the same seed.
#include "FuzzInput.h"
#include "twins/SamplerDifference.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzInput input(data, size);
    TSamplerCase c;
    c.Ellipse.Center.X = input.Take<std::int32_t>();
    c.Ellipse.Center.Y = input.Take<std::int32_t>();
    // Each semi-axis a 32-bit value shifted right by 0 to 31 places: every scale, from a few
    // pixels of either sign to 2^31.
    const auto major = input.Take<std::int32_t>();
    const auto minor = input.Take<std::int32_t>();
    const auto shifts = input.Take<std::uint16_t>();
    c.Ellipse.Major = major >> (shifts & 31);
    c.Ellipse.Minor = minor >> ((shifts >> 5) & 31);
    c.SecondStyle = (shifts >> 10) & 1;
    c.Ellipse.Theta = input.Take<double>();
    c.Count = 1 + input.Take<std::uint16_t>() % 700;
    c.Width = 1 + input.Take<std::uint8_t>() % 64;
    c.Height = 1 + input.Take<std::uint8_t>() % 64;
    c.Seed = input.Take<std::uint32_t>();
    if (!std::isfinite(c.Ellipse.Theta))
        return 0; // an angle box never holds one
    const std::string difference = SamplerDifference(c);
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
