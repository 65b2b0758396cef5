// Trace on the core, beside its peers in the same run: for the default ellipses (offset table),
// as many candidates drawn with std::mt19937 and nothing else; for long thin ellipses (one point at
// a time), a plain sampler in double doing the same draws, test, turn, mark and append.
#include "BenchClouds.h"
#include "BenchCounts.h"
#include "KVZTrace.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <vector>

namespace {

// The draw bounds of the sampler: the larger semi-axis, narrowed to each semi-axis plus one.
std::int64_t DrawBound(const TKVZEllipse& e, double semiAxis) {
    const auto range = static_cast<std::int64_t>(std::max(e.Major, e.Minor));
    return std::min<std::int64_t>(range, static_cast<std::int64_t>(std::fabs(semiAxis)) + 1);
}

// The expected number of candidates for count points: count over the chance that a candidate
// is accepted. Each magnitude below the bound is drawn with one sign or the other, so offset 0
// comes twice as often as any other.
std::int64_t Candidates(const TKVZEllipse& e, std::int32_t count) {
    const std::int64_t bx = DrawBound(e, e.Minor), by = DrawBound(e, e.Major);
    double accepted = 0;
    for (std::int64_t dx = 1 - bx; dx < bx; ++dx)
        for (std::int64_t dy = 1 - by; dy < by; ++dy) {
            TKVZPoint p;
            p.X = e.Center.X + static_cast<double>(dx);
            p.Y = e.Center.Y + static_cast<double>(dy);
            if (InEllipse(e, p))
                accepted += (dx == 0 ? 2 : 1) * (dy == 0 ? 2 : 1);
        }
    return static_cast<std::int64_t>(
        static_cast<double>(count) / (static_cast<double>(accepted) /
                                      (4.0 * static_cast<double>(bx) * static_cast<double>(by))) +
        0.5);
}

// Trace's sampling and plotting of both clouds, state.range(0) points each.
void SampleBothClouds(benchmark::State& state, const TKVZEllipse& e1, const TKVZEllipse& e2) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    TKVZRandom random(777);
    for (auto _ : state) {
        TKVZBitmap bitmap(473, 369);
        TKVZCloud cloud1, cloud2;
        SampleCloud(e1, count, cloud1, bitmap, Cloud1Style, random);
        SampleCloud(e2, count, cloud2, bitmap, Cloud2Style, random);
        benchmark::DoNotOptimize(cloud2.Count());
    }
    PointCounters(state, 2 * static_cast<std::int64_t>(count));
}

void BM_Trace(benchmark::State& state) {
    SampleBothClouds(state, DefaultEllipse(1), DefaultEllipse(2));
}

// As many candidates as Trace draws for the default ellipses, four draws each, with std::mt19937
// and std::uniform_int_distribution and nothing else.
void BM_TracePeerStdDraws(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    const std::int64_t candidates =
        Candidates(DefaultEllipse(1), count) + Candidates(DefaultEllipse(2), count);
    std::mt19937 generator(777);
    std::uniform_int_distribution<int> offset(0, 99), sign(0, 1);
    for (auto _ : state) {
        int sum = 0;
        for (std::int64_t i = 0; i < candidates; ++i) {
            sum += offset(generator);
            sum += sign(generator);
            sum += offset(generator);
            sum += sign(generator);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["candidates"] = static_cast<double>(candidates);
    PointCounters(state, 2 * static_cast<std::int64_t>(count));
}

void BM_TraceThin(benchmark::State& state) {
    SampleBothClouds(state, ThinEllipse(1), ThinEllipse(2));
}

// A plain sampler in double: the same draws from the same generator, the membership test, the
// turn with the C library's arc tangent, sine and cosine, the five pixels and the append.
void PlainSample(const TKVZEllipse& e, std::int32_t count, std::vector<TKVZPoint>& cloud,
                 TKVZBitmap& bitmap, const TKVZMarkStyle& style, TKVZRandom& random) {
    const std::int64_t bx = DrawBound(e, e.Minor), by = DrawBound(e, e.Major);
    const double minor2 = e.Minor * e.Minor, major2 = e.Major * e.Major;
    cloud.reserve(cloud.size() + static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        double dx, dy;
        do {
            const std::int32_t a = random.Below(bx);
            const std::int32_t s = random.Below(2);
            const std::int32_t b = random.Below(by);
            const std::int32_t t = random.Below(2);
            dx = static_cast<double>(a) * (1 - 2 * s);
            dy = static_cast<double>(b) * (1 - 2 * t);
        } while (dx * dx / minor2 + dy * dy / major2 > 1);
        const double r = std::sqrt(dx * dx + dy * dy);
        double phi = dx != 0 ? std::atan(dy / dx) - e.Theta : std::numbers::pi / 2 - e.Theta;
        if (dy > 0)
            phi += std::numbers::pi;
        TKVZPoint p;
        p.X = e.Center.X + r * std::cos(phi);
        p.Y = e.Center.Y + r * std::sin(phi);
        for (const auto& offset : style.Offsets)
            bitmap.SetPixel(static_cast<std::int64_t>(p.X + offset[0]),
                            static_cast<std::int64_t>(p.Y + offset[1]), style.Color);
        cloud.push_back(p);
    }
}

void BM_TraceThinPeerDouble(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    TKVZRandom random(777);
    const TKVZEllipse e1 = ThinEllipse(1), e2 = ThinEllipse(2);
    for (auto _ : state) {
        TKVZBitmap bitmap(473, 369);
        std::vector<TKVZPoint> cloud1, cloud2;
        PlainSample(e1, count, cloud1, bitmap, Cloud1Style, random);
        PlainSample(e2, count, cloud2, bitmap, Cloud2Style, random);
        benchmark::DoNotOptimize(cloud2.size());
    }
    PointCounters(state, 2 * static_cast<std::int64_t>(count));
}

} // namespace

BENCHMARK(BM_Trace)->Apply(PointCounts);
BENCHMARK(BM_TracePeerStdDraws)->Apply(PointCounts);
BENCHMARK(BM_TraceThin)->Apply(PointCounts);
BENCHMARK(BM_TraceThinPeerDouble)->Apply(PointCounts);
