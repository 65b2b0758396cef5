/*
 * Gives benchmarks their point counts and turns the points of an iteration into time per point.
 */
#include "BenchCounts.h"

#include <cstdlib>
#include <vector>

std::vector<std::int64_t> PointCountList() {
    std::vector<std::int64_t> counts{1000, 10000, 100000, 1000000};
    // Only the variable's presence is tested, so a value of 0 also adds the largest count.
    if (std::getenv("DEMOBIVISTA_BENCH_LARGE") != nullptr)
        counts.push_back(10000000);
    return counts;
}

void PointCounts(benchmark::internal::Benchmark* b) {
    for (const std::int64_t n : PointCountList())
        b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

void PointCounters(benchmark::State& state, std::int64_t points) {
    state.counters["points"] = static_cast<double>(points);
    // Inverted, the rate is in seconds per point: 2000 points in 10 us per iteration give 5e-9,
    // printed as 5n.
    state.counters["ns/point"] = benchmark::Counter(static_cast<double>(points),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
