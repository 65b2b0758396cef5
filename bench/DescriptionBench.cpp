// The picture's description beside the presses it follows, at the default texts: each press
// alone and followed by its description (formed from scratch after a Trace, where the clouds'
// summaries are formed once; from the summaries after ACP and AFD), and the description alone
// after Trace, ACP and AFD.
#include "BenchCounts.h"
#include "KVZDescription.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

TKVZTexts Texts(std::int64_t points) {
    TKVZTexts texts = DefaultTexts();
    texts[static_cast<std::size_t>(TKVZField::eNbPoints)] = std::to_string(points);
    return texts;
}

void Press(benchmark::State& state, TKVZAction action, bool described) {
    const TKVZTexts texts = Texts(state.range(0));
    TKVZActions actions;
    actions.FormCreate(2026);
    actions.Run(TKVZAction::Trace, texts, ",");
    for (auto _ : state) {
        actions.Run(action, texts, ",");
        if (described)
            benchmark::DoNotOptimize(DescribePicture(actions, ",").size());
    }
    PointCounters(state, 2 * state.range(0));
}

void BM_PressTrace(benchmark::State& state) {
    Press(state, TKVZAction::Trace, false);
}
void BM_PressTraceDescribed(benchmark::State& state) {
    Press(state, TKVZAction::Trace, true);
}
void BM_PressACP(benchmark::State& state) {
    Press(state, TKVZAction::ACP, false);
}
void BM_PressACPDescribed(benchmark::State& state) {
    Press(state, TKVZAction::ACP, true);
}
void BM_PressAFD(benchmark::State& state) {
    Press(state, TKVZAction::AFD, false);
}
void BM_PressAFDDescribed(benchmark::State& state) {
    Press(state, TKVZAction::AFD, true);
}

// The longest description: both clouds and both axes.
void BM_Describe(benchmark::State& state) {
    const TKVZTexts texts = Texts(state.range(0));
    TKVZActions actions;
    actions.FormCreate(2026);
    for (const TKVZAction action : AllActions)
        actions.Run(action, texts, ",");
    for (auto _ : state)
        benchmark::DoNotOptimize(DescribePicture(actions, ",").size());
}

} // namespace

BENCHMARK(BM_PressTrace)->Apply(PointCounts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PressTraceDescribed)->Apply(PointCounts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PressACP)->Apply(PointCounts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PressACPDescribed)->Apply(PointCounts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PressAFD)->Apply(PointCounts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PressAFDDescribed)->Apply(PointCounts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Describe)->Apply(PointCounts)->Unit(benchmark::kMicrosecond);
