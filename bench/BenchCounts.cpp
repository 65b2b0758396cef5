/*
 * Sets the point counts and the per-point counters that benchmarks share.
 */
#include "BenchCounts.h"

#include <cstdlib>

void PointCounts(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 10000, 100000, 1000000})
        b->Arg(n);
    if (std::getenv("DEMOBIVISTA_BENCH_LARGE") != nullptr)
        b->Arg(10000000);
    b->Unit(benchmark::kMillisecond);
}

void PointCounters(benchmark::State& state, std::int64_t points) {
    state.counters["points"] = static_cast<double>(points);
    // An inverted rate, so the value is in seconds: 2000 points in 20 us per iteration give 1e-8,
    // or 10 ns.
    state.counters["ns/point"] = benchmark::Counter(static_cast<double>(points),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
