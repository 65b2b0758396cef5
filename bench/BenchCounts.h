#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// The points per cloud of every benchmark: 10^3 to 10^6, and 10^7 too when the environment sets
// DEMOBIVISTA_BENCH_LARGE.
void PointCounts(benchmark::internal::Benchmark* b);
std::vector<std::int64_t> PointCountList();

// Reports the time per point of both clouds (points = 2 x count).
void PointCounters(benchmark::State& state, std::int64_t points);
