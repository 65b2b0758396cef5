// The turn's rotation and its screening against TurnExtended: wherever the rotation settles a
// point it must have the extended steps' bits, and the turn as the sampler calls it always.
#include "FuzzInput.h"
#include "KVZErrors.h"
#include "KVZTurn.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Below 2^31 in magnitude, as the candidates' offsets are.
std::int64_t Offset(std::int32_t v) {
    return v == INT32_MIN ? v + 1 : v;
}

std::string Outcome(const TKVZEllipse& ellipse, const TKVZPoint& candidate, TKVZPoint& point) {
    try {
        point = TurnExtended(ellipse, candidate);
    } catch (const EKVZError& error) {
        return error.Message();
    }
    return "";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzInput input(data, size);
    TKVZEllipse ellipse;
    ellipse.Center.X = input.Take<std::int32_t>();
    ellipse.Center.Y = input.Take<std::int32_t>();
    ellipse.Theta = input.Take<double>();
    const std::int64_t dx = Offset(input.Take<std::int32_t>());
    const std::int64_t dy = Offset(input.Take<std::int32_t>());
    // A byte that moves the centre by 2^31 or by a half, off the rotation's reach.
    const auto shift = input.Take<std::uint8_t>();
    if (shift & 1)
        ellipse.Center.X += shift & 2 ? 2147483648.0 : 0.5;
    if (!std::isfinite(ellipse.Theta))
        return 0; // an angle box never holds one
    TKVZPoint candidate;
    candidate.X = ellipse.Center.X + static_cast<double>(dx);
    candidate.Y = ellipse.Center.Y + static_cast<double>(dy);
    TKVZPoint expected;
    const std::string fault = Outcome(ellipse, candidate, expected);
    const TKVZTurn turn(ellipse);
    TKVZPoint settled;
    if (turn.Settled(dx, dy, settled) &&
        (!fault.empty() || std::memcmp(&settled, &expected, sizeof settled) != 0)) {
        std::fprintf(stderr,
                     "centre (%a, %a), theta %a, offset (%lld, %lld): settled (%a, %a), "
                     "the extended steps (%a, %a) %s\n",
                     ellipse.Center.X, ellipse.Center.Y, ellipse.Theta, static_cast<long long>(dx),
                     static_cast<long long>(dy), settled.X, settled.Y, expected.X, expected.Y,
                     fault.c_str());
        std::abort();
    }
    if (fault.empty()) {
        const TKVZPoint point = turn(dx, dy);
        if (std::memcmp(&point, &expected, sizeof point) != 0)
            std::abort();
    }
    return 0;
}
