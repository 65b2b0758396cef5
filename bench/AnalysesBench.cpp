// ACP and AFD on the core, with and without fused multiply-adds, each beside its peers in the same
// run: Eigen with the points already in its own matrices, centred and in the Gram form, Eigen
// copying them in (as a caller holding our clouds would), and one pass in double over the points
// forming the five moments (the machine's limit for this work).
#include "BenchClouds.h"
#include "BenchCounts.h"
#include "KVZAnalyses.h"
#include "KVZRoutes.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

Eigen::MatrixX2d ToEigen(const TKVZCloud& cloud) {
    Eigen::MatrixX2d m(static_cast<Eigen::Index>(cloud.Count()), 2);
    for (std::size_t i = 0; i < cloud.Count(); ++i) {
        m(static_cast<Eigen::Index>(i), 0) = cloud[i].X;
        m(static_cast<Eigen::Index>(i), 1) = cloud[i].Y;
    }
    return m;
}

// The sampled clouds in Eigen's layout: each cloud, and both pooled. Made before any timing.
struct TEigenClouds {
    Eigen::MatrixX2d P1, P2, Pooled;
};

const TEigenClouds& EigenClouds(std::int32_t count) {
    static std::map<std::int32_t, std::unique_ptr<TEigenClouds>> cache;
    auto& entry = cache[count];
    if (!entry) {
        const TBenchClouds& clouds = SampledClouds(count);
        entry = std::make_unique<TEigenClouds>();
        entry->P1 = ToEigen(clouds.Cloud1);
        entry->P2 = ToEigen(clouds.Cloud2);
        entry->Pooled.resize(entry->P1.rows() + entry->P2.rows(), 2);
        entry->Pooled << entry->P1, entry->P2;
    }
    return *entry;
}

// The principal axis of the pooled points: mean, centred temporary, scatter, eigen solver.
Eigen::Vector2d EigenPrincipal(const Eigen::MatrixX2d& points) {
    const Eigen::RowVector2d mean = points.colwise().mean();
    const Eigen::MatrixX2d centred = points.rowwise() - mean;
    const Eigen::Matrix2d scatter = centred.transpose() * centred;
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> solver(scatter);
    benchmark::DoNotOptimize(mean);
    return solver.eigenvectors().col(1);
}

// The same from the Gram form: X^T X over the points as they are, no centred temporary, less n
// times the mean's outer product.
Eigen::Vector2d EigenPrincipalGram(const Eigen::MatrixX2d& points) {
    const double n = static_cast<double>(points.rows());
    const Eigen::RowVector2d mean = points.colwise().mean();
    const Eigen::Matrix2d scatter = points.transpose() * points - n * mean.transpose() * mean;
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> solver(scatter);
    return solver.eigenvectors().col(1);
}

// The discriminant direction: class means, within scatter, W^-1 (m1 - m2) by an LDLT solve.
Eigen::Vector2d EigenDiscriminant(const Eigen::MatrixX2d& p1, const Eigen::MatrixX2d& p2) {
    const Eigen::RowVector2d m1 = p1.colwise().mean(), m2 = p2.colwise().mean();
    const Eigen::RowVector2d mean =
        (p1.colwise().sum() + p2.colwise().sum()) / static_cast<double>(p1.rows() + p2.rows());
    const Eigen::MatrixX2d c1 = p1.rowwise() - m1;
    const Eigen::MatrixX2d c2 = p2.rowwise() - m2;
    const Eigen::Matrix2d within = c1.transpose() * c1 + c2.transpose() * c2;
    benchmark::DoNotOptimize(mean);
    return within.ldlt().solve((m1 - m2).transpose()).normalized();
}

// The same with each cloud's within scatter from its Gram form.
Eigen::Vector2d EigenDiscriminantGram(const Eigen::MatrixX2d& p1, const Eigen::MatrixX2d& p2) {
    const double n1 = static_cast<double>(p1.rows()), n2 = static_cast<double>(p2.rows());
    const Eigen::RowVector2d m1 = p1.colwise().mean(), m2 = p2.colwise().mean();
    const Eigen::RowVector2d mean = (n1 * m1 + n2 * m2) / (n1 + n2);
    const Eigen::Matrix2d within = p1.transpose() * p1 - n1 * m1.transpose() * m1 +
                                   p2.transpose() * p2 - n2 * m2.transpose() * m2;
    benchmark::DoNotOptimize(mean);
    return within.ldlt().solve((m1 - m2).transpose()).normalized();
}

// Sums of x, y, x^2, xy and y^2 in one pass, in double.
struct TMoments {
    double X = 0, Y = 0, XX = 0, XY = 0, YY = 0;
};

TMoments Moments(const TKVZCloud& cloud, TMoments m = {}) {
    for (std::size_t i = 0; i < cloud.Count(); ++i) {
        const double x = cloud[i].X, y = cloud[i].Y;
        m.X += x;
        m.Y += y;
        m.XX += x * x;
        m.XY += x * y;
        m.YY += y * y;
    }
    return m;
}

// The centred scatter from the moments of n points.
Eigen::Matrix2d Scatter(const TMoments& m, double n) {
    Eigen::Matrix2d s;
    s(0, 0) = m.XX - m.X * m.X / n;
    s(0, 1) = s(1, 0) = m.XY - m.X * m.Y / n;
    s(1, 1) = m.YY - m.Y * m.Y / n;
    return s;
}

// The analyses on a route of their table (KVZRoutes.h), which each benchmark names in its label:
// the one the processor takes (fused multiply-adds where it has them), the build's route without
// them (WithoutFma), and each route this build runs (OnRoute, the route's index first).
class TRouteChoice {
public:
    explicit TRouteChoice(KVZRoutes::ERoute route) : Initial(AnalysesRoute()) {
        SetAnalysesRoute(route);
    }
    ~TRouteChoice() { SetAnalysesRoute(Initial); }
    TRouteChoice(const TRouteChoice&) = delete;
    TRouteChoice& operator=(const TRouteChoice&) = delete;

private:
    KVZRoutes::ERoute Initial;
};

template <bool Principal>
void Analyses(benchmark::State& state, KVZRoutes::ERoute route, std::int64_t count) {
    const TBenchClouds& clouds = SampledClouds(static_cast<std::int32_t>(count));
    const TRouteChoice choice(route);
    state.SetLabel(KVZRoutes::Describe(AnalysesRoute()).Name);
    for (auto _ : state)
        benchmark::DoNotOptimize(Principal ? PrincipalAxis(clouds.Cloud1, clouds.Cloud2)
                                           : DiscriminantAxis(clouds.Cloud1, clouds.Cloud2));
    PointCounters(state, 2 * count);
}

void BM_ACP(benchmark::State& state) {
    Analyses<true>(state, AnalysesRoute(), state.range(0));
}

void BM_ACPWithoutFma(benchmark::State& state) {
    Analyses<true>(state, KVZRoutes::Unfused, state.range(0));
}

void BM_ACPOnRoute(benchmark::State& state) {
    Analyses<true>(state, static_cast<KVZRoutes::ERoute>(state.range(0)), state.range(1));
}

void BM_ACPPeerEigen(benchmark::State& state) {
    const TEigenClouds& clouds = EigenClouds(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(EigenPrincipal(clouds.Pooled));
    PointCounters(state, 2 * state.range(0));
}

void BM_ACPPeerEigenGram(benchmark::State& state) {
    const TEigenClouds& clouds = EigenClouds(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(EigenPrincipalGram(clouds.Pooled));
    PointCounters(state, 2 * state.range(0));
}

// The same, with the copy of our clouds into Eigen's matrices inside the timing.
void BM_ACPPeerEigenCopyingIn(benchmark::State& state) {
    const TBenchClouds& clouds = SampledClouds(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        const Eigen::MatrixX2d p1 = ToEigen(clouds.Cloud1), p2 = ToEigen(clouds.Cloud2);
        Eigen::MatrixX2d pooled(p1.rows() + p2.rows(), 2);
        pooled << p1, p2;
        benchmark::DoNotOptimize(EigenPrincipal(pooled));
    }
    PointCounters(state, 2 * state.range(0));
}

void BM_ACPPeerMoments(benchmark::State& state) {
    const TBenchClouds& clouds = SampledClouds(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        const TMoments m = Moments(clouds.Cloud2, Moments(clouds.Cloud1));
        const double n = static_cast<double>(clouds.Cloud1.Count() + clouds.Cloud2.Count());
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> solver(Scatter(m, n));
        benchmark::DoNotOptimize(solver.eigenvectors().col(1).eval());
    }
    PointCounters(state, 2 * state.range(0));
}

void BM_AFD(benchmark::State& state) {
    Analyses<false>(state, AnalysesRoute(), state.range(0));
}

void BM_AFDWithoutFma(benchmark::State& state) {
    Analyses<false>(state, KVZRoutes::Unfused, state.range(0));
}

void BM_AFDOnRoute(benchmark::State& state) {
    Analyses<false>(state, static_cast<KVZRoutes::ERoute>(state.range(0)), state.range(1));
}

void BM_AFDPeerEigen(benchmark::State& state) {
    const TEigenClouds& clouds = EigenClouds(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(EigenDiscriminant(clouds.P1, clouds.P2));
    PointCounters(state, 2 * state.range(0));
}

void BM_AFDPeerEigenGram(benchmark::State& state) {
    const TEigenClouds& clouds = EigenClouds(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(EigenDiscriminantGram(clouds.P1, clouds.P2));
    PointCounters(state, 2 * state.range(0));
}

void BM_AFDPeerEigenCopyingIn(benchmark::State& state) {
    const TBenchClouds& clouds = SampledClouds(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        const Eigen::MatrixX2d p1 = ToEigen(clouds.Cloud1), p2 = ToEigen(clouds.Cloud2);
        benchmark::DoNotOptimize(EigenDiscriminant(p1, p2));
    }
    PointCounters(state, 2 * state.range(0));
}

void BM_AFDPeerMoments(benchmark::State& state) {
    const TBenchClouds& clouds = SampledClouds(static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        const TMoments a = Moments(clouds.Cloud1), b = Moments(clouds.Cloud2);
        const double n1 = static_cast<double>(clouds.Cloud1.Count());
        const double n2 = static_cast<double>(clouds.Cloud2.Count());
        const Eigen::Matrix2d within = Scatter(a, n1) + Scatter(b, n2);
        const Eigen::Vector2d difference(a.X / n1 - b.X / n2, a.Y / n1 - b.Y / n2);
        benchmark::DoNotOptimize(within.ldlt().solve(difference).normalized().eval());
    }
    PointCounters(state, 2 * state.range(0));
}

// Each route this build runs (the fused one where the processor has FMA), at each point count.
void RoutesAndPointCounts(benchmark::internal::Benchmark* b) {
    for (const KVZRoutes::TRoute& route : KVZRoutes::Routes) {
        const KVZRoutes::ERoute initial = AnalysesRoute();
        const bool runs = SetAnalysesRoute(route.Id) == route.Id;
        SetAnalysesRoute(initial);
        if (runs)
            for (const std::int64_t n : PointCountList())
                b->Args({static_cast<std::int64_t>(route.Id), n});
    }
    b->ArgNames({"route", "points"});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ACP)->Apply(PointCounts);
BENCHMARK(BM_ACPWithoutFma)->Apply(PointCounts);
BENCHMARK(BM_ACPOnRoute)->Apply(RoutesAndPointCounts);
BENCHMARK(BM_ACPPeerEigen)->Apply(PointCounts);
BENCHMARK(BM_ACPPeerEigenGram)->Apply(PointCounts);
BENCHMARK(BM_ACPPeerEigenCopyingIn)->Apply(PointCounts);
BENCHMARK(BM_ACPPeerMoments)->Apply(PointCounts);
BENCHMARK(BM_AFD)->Apply(PointCounts);
BENCHMARK(BM_AFDWithoutFma)->Apply(PointCounts);
BENCHMARK(BM_AFDOnRoute)->Apply(RoutesAndPointCounts);
BENCHMARK(BM_AFDPeerEigen)->Apply(PointCounts);
BENCHMARK(BM_AFDPeerEigenGram)->Apply(PointCounts);
BENCHMARK(BM_AFDPeerEigenCopyingIn)->Apply(PointCounts);
BENCHMARK(BM_AFDPeerMoments)->Apply(PointCounts);
