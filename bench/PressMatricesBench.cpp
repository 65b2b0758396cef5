// The matrix work of a press after its two passes, on the sums of the sampled clouds at 1,000
// points each, as the presses end: for ACP the scatter normalised and its power iteration, for AFD
// the global mean, the within- and between-cloud matrices, W's inversion, the product, its
// normalisation and power iteration; each with its segment.
#include "BenchClouds.h"
#include "KVZAnalyses.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr std::int32_t PointsPerCloud = 1000;

const TKVZAnalysesSums& Sums() {
    static const TKVZAnalysesSums sums = [] {
        const TBenchClouds& clouds = SampledClouds(PointsPerCloud);
        return AnalysesSums(clouds.Cloud1, clouds.Cloud2);
    }();
    return sums;
}

void BM_ACPMatrices(benchmark::State& state) {
    const TKVZAnalysesSums& sums = Sums();
    for (auto _ : state)
        benchmark::DoNotOptimize(PrincipalAxisOfSums(sums.Pooled));
}

void BM_AFDMatrices(benchmark::State& state) {
    const TKVZAnalysesSums& sums = Sums();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            DiscriminantAxisOfSums(sums.Cloud1, sums.Cloud2, 2 * PointsPerCloud));
}

} // namespace

BENCHMARK(BM_ACPMatrices);
BENCHMARK(BM_AFDMatrices);
