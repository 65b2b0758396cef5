// Trace, ACP and AFD on the core, each beside a peer that does the same work with Eigen or
// with the standard library's generator, from the same point lists.
#include "BenchClouds.h"
#include "KVZAnalyses.h"
#include "KVZTrace.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

namespace {

// The points are those of one iteration, not of the whole run: the library multiplies them by the
// iteration count before dividing by the time, and kInvert turns points per second into seconds
// per point.
void PointCounters(benchmark::State& state, std::int64_t points) {
    state.counters["points"] = static_cast<double>(points);
    state.counters["ns/point"] = benchmark::Counter(static_cast<double>(points),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// How many candidates the sampler draws for count points of each default cloud (four draws
// each).
std::int64_t Candidates(std::int32_t count) {
    static std::map<std::int32_t, std::int64_t> cache;
    auto& candidates = cache[count];
    // A new map entry starts at 0, which stands for not yet counted; a later call with the same
    // count skips the sampling.
    if (candidates == 0) {
        TKVZRandom random(777);
        TKVZBitmap bitmap(473, 369);
        TKVZCloud cloud1, cloud2;
        SampleCloud(DefaultEllipse(1), count, cloud1, bitmap, Cloud1Style, random);
        SampleCloud(DefaultEllipse(2), count, cloud2, bitmap, Cloud2Style, random);
        // The generator has counted the draws for both clouds together: 12000 draws make 3000
        // candidates.
        candidates = static_cast<std::int64_t>(random.Draws / 4);
    }
    return candidates;
}

void BM_Trace(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    // Seeded once, outside the loop, so each iteration carries on the sequence and samples other
    // points than the one before.
    TKVZRandom random(777);
    const TKVZEllipse e1 = DefaultEllipse(1), e2 = DefaultEllipse(2);
    for (auto _ : state) {
        // Made anew in each iteration, so the clouds start empty, and their construction and
        // release are part of the time.
        TKVZBitmap bitmap(473, 369);
        TKVZCloud cloud1, cloud2;
        SampleCloud(e1, count, cloud1, bitmap, Cloud1Style, random);
        SampleCloud(e2, count, cloud2, bitmap, Cloud2Style, random);
        benchmark::DoNotOptimize(cloud2.Count());
    }
    PointCounters(state, 2 * static_cast<std::int64_t>(count));
}

// The same number of candidates, four draws each, with std::mt19937 and
// std::uniform_int_distribution and nothing else.
void BM_TracePeerStdDraws(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    const std::int64_t candidates = Candidates(count);
    std::mt19937 generator(777);
    std::uniform_int_distribution<int> offset(0, 99), sign(0, 1);
    for (auto _ : state) {
        // A candidate adds at most 99 + 1 + 99 + 1 = 200, so a 32-bit int holds the sum for up to
        // about 10.7 million candidates.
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

void BM_ACP(benchmark::State& state) {
    // Fetched before the loop, so the sampling is untimed; BM_AFD at the same count reads the same
    // cached clouds.
    const TBenchClouds& clouds = SampledClouds(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PrincipalAxis(clouds.Cloud1, clouds.Cloud2));
    PointCounters(state, 2 * state.range(0));
}

Eigen::MatrixX2d ToEigen(const TKVZCloud& cloud) {
    Eigen::MatrixX2d m(static_cast<Eigen::Index>(cloud.Count()), 2);
    for (std::size_t i = 0; i < cloud.Count(); ++i) {
        m(static_cast<Eigen::Index>(i), 0) = cloud[i].X;
        m(static_cast<Eigen::Index>(i), 1) = cloud[i].Y;
    }
    return m;
}

// Pooled covariance and its self-adjoint eigen solver.
void BM_ACPPeerEigen(benchmark::State& state) {
    const TBenchClouds& clouds = SampledClouds(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        const auto n1 = static_cast<Eigen::Index>(clouds.Cloud1.Count());
        const auto n2 = static_cast<Eigen::Index>(clouds.Cloud2.Count());
        Eigen::MatrixX2d points(n1 + n2, 2);
        // Converting inside the loop puts the copying into the timing: each point goes into a
        // temporary matrix and from there into the pooled one.
        points.topRows(n1) = ToEigen(clouds.Cloud1);
        points.bottomRows(n2) = ToEigen(clouds.Cloud2);
        const Eigen::RowVector2d mean = points.colwise().mean();
        const Eigen::MatrixX2d centred = points.rowwise() - mean;
        // Not divided by the number of points: that would scale the eigenvalues and leave the axes
        // as they are.
        const Eigen::Matrix2d scatter = centred.transpose() * centred;
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> solver(scatter);
        // The solver sorts the eigenvalues in increasing order, so column 1 belongs to the larger
        // one, the direction of greatest spread.
        benchmark::DoNotOptimize(solver.eigenvectors().col(1).eval());
        benchmark::DoNotOptimize(mean);
    }
    PointCounters(state, 2 * state.range(0));
}

void BM_AFD(benchmark::State& state) {
    const TBenchClouds& clouds = SampledClouds(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(DiscriminantAxis(clouds.Cloud1, clouds.Cloud2));
    PointCounters(state, 2 * state.range(0));
}

// Within-cloud scatter and W^-1 (m1 - m2) by an LDLT solve.
void BM_AFDPeerEigen(benchmark::State& state) {
    const TBenchClouds& clouds = SampledClouds(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        const Eigen::MatrixX2d p1 = ToEigen(clouds.Cloud1);
        const Eigen::MatrixX2d p2 = ToEigen(clouds.Cloud2);
        const Eigen::RowVector2d m1 = p1.colwise().mean(), m2 = p2.colwise().mean();
        // The pooled mean plays no part in the direction; DoNotOptimize below keeps the compiler
        // from dropping it, so its cost is timed.
        const Eigen::RowVector2d mean =
            (p1.colwise().sum() + p2.colwise().sum()) / static_cast<double>(p1.rows() + p2.rows());
        const Eigen::MatrixX2d c1 = p1.rowwise() - m1;
        const Eigen::MatrixX2d c2 = p2.rowwise() - m2;
        const Eigen::Matrix2d within = c1.transpose() * c1 + c2.transpose() * c2;
        // The means are rows, so their difference is transposed into the column the solver
        // expects. The length of the solution does not matter, as it is normalized next.
        const Eigen::Vector2d direction = within.ldlt().solve((m1 - m2).transpose());
        benchmark::DoNotOptimize(direction.normalized().eval());
        benchmark::DoNotOptimize(mean);
    }
    PointCounters(state, 2 * state.range(0));
}

void PointCounts(benchmark::internal::Benchmark* b) {
    for (int n : {1000, 10000, 100000, 1000000})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

} // namespace

// Apply hands each count to the function as state.range(0). Benchmarks run in registration order,
// so a peer's rows follow those it is compared with.
BENCHMARK(BM_Trace)->Apply(PointCounts);
BENCHMARK(BM_TracePeerStdDraws)->Apply(PointCounts);
BENCHMARK(BM_ACP)->Apply(PointCounts);
BENCHMARK(BM_ACPPeerEigen)->Apply(PointCounts);
BENCHMARK(BM_AFD)->Apply(PointCounts);
BENCHMARK(BM_AFDPeerEigen)->Apply(PointCounts);
