// The matrix work of a press after its two passes, on the sums of the sampled clouds at 1,000
// points each: for ACP the scatter normalised and its power iteration, for AFD the within- and
// between-cloud matrices, W's inversion, the product, its normalisation and power iteration.
#include "BenchClouds.h"
#include "KVZAnalyses.h"
#include "KVZFloat.h"
#include "KVZMatrix.h"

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

void Fill(TKVZMatrix& m, const TKVZPassSums& s) {
    m.SetSize(2, 2);
    m.Data[0][0] = s.XX;
    m.Data[0][1] = s.XY;
    m.Data[1][0] = s.XY;
    m.Data[1][1] = s.YY;
}

void Normalise(TKVZMatrix& m) {
    const double s = m.Norm();
    m.Scale(FloatStore(FloatDivide(1, s)));
}

void BM_ACPMatrices(benchmark::State& state) {
    const TKVZAnalysesSums& sums = Sums();
    for (auto _ : state) {
        const TExtendedPrecision precision;
        TKVZMatrix C, V;
        Fill(C, sums.Pooled);
        Normalise(C);
        double eigenvalue = 0;
        C.PowerIteration(eigenvalue, V, 0);
        benchmark::DoNotOptimize(V.Data[0][0]);
    }
}

void BM_AFDMatrices(benchmark::State& state) {
    const TKVZAnalysesSums& sums = Sums();
    const TKVZPassSums &c1 = sums.Cloud1, &c2 = sums.Cloud2;
    const TExtendedPrecision precision;
    const TExtended count = 2 * PointsPerCloud;
    const double gx = FloatStore(FloatDivide(FloatStore(c1.SumX + TExtended(c2.SumX)), count));
    const double gy = FloatStore(FloatDivide(FloatStore(c1.SumY + TExtended(c2.SumY)), count));
    for (auto _ : state) {
        const TExtendedPrecision inner;
        TKVZMatrix S1, S2, W, B(2, 2), M, V;
        const TExtended ax = TExtended(c1.MeanX) - gx, ay = TExtended(c1.MeanY) - gy;
        const TExtended bx = TExtended(c2.MeanX) - gx, by = TExtended(c2.MeanY) - gy;
        B.Data[0][0] = FloatStore(ax * ax + bx * bx);
        B.Data[0][1] = FloatStore(ax * ay + bx * by);
        B.Data[1][0] = FloatStore(ax * ay + bx * by);
        B.Data[1][1] = FloatStore(ay * ay + by * by);
        Fill(S1, c1);
        Fill(S2, c2);
        W.Assign(S1);
        W.Add(S2);
        W.Invert();
        W.Multiply(B, M);
        Normalise(M);
        double eigenvalue = 0;
        M.PowerIteration(eigenvalue, V, 0);
        benchmark::DoNotOptimize(V.Data[0][0]);
    }
}

} // namespace

BENCHMARK(BM_ACPMatrices);
BENCHMARK(BM_AFDMatrices);
