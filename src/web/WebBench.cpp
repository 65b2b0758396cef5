// The page's three presses natively, the work the WebAssembly build does in the browser from
// the click to the picture: the handler and the picture's changes in RGBA.
#include "KVZWebSession.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::uint32_t Seed = 7;

void Prepare(TKVZWebSession& session, std::int64_t points) {
    session.Create(Seed);
    session.SetSeparator(",");
    session.SetText(static_cast<std::size_t>(TKVZField::eNbPoints), std::to_string(points));
}

void BM_WebTrace(benchmark::State& state) {
    TKVZWebSession session;
    Prepare(session, state.range(0));
    for (auto _ : state) {
        if (!session.Press(TKVZAction::Trace))
            state.SkipWithError(session.Message().c_str());
        benchmark::DoNotOptimize(session.TakeChanges().data());
    }
}

void BM_WebAxis(benchmark::State& state, TKVZAction action) {
    TKVZWebSession session;
    Prepare(session, state.range(0));
    session.Press(TKVZAction::Trace);
    for (auto _ : state) {
        if (!session.Press(action))
            state.SkipWithError(session.Message().c_str());
        benchmark::DoNotOptimize(session.TakeChanges().data());
    }
}

} // namespace

BENCHMARK(BM_WebTrace)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WebAxis, ACP, TKVZAction::ACP)
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WebAxis, AFD, TKVZAction::AFD)
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
