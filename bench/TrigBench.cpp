// The core's own sine, cosine and arc tangent beside the x87's instructions and the C library's
// long double functions on the same arguments; and the core's own 80-bit operations beside the
// x87's (a chain of all of them, and quotients and square roots alone), for the platforms where
// TExtended is not long double.
#include "KVZExtended.h"
#include "KVZPlatform.h"
#include "KVZTrig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Angles as Trace makes them: an arc tangent minus Theta, plus pi for half of them.
std::vector<long double> Angles(double low, double high) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> theta(low, high);
    std::vector<long double> angles(4096);
    for (auto& a : angles)
        a = std::atan(static_cast<long double>(theta(random)) / 7) - theta(random) +
            (random() & 1 ? 3.14159265358979323846L : 0);
    return angles;
}

std::vector<long double> Quotients() {
    std::mt19937_64 random(6);
    std::uniform_int_distribution<int> offset(-100, 100);
    std::vector<long double> quotients(4096);
    for (auto& q : quotients) {
        int dx = 0;
        while (dx == 0)
            dx = offset(random);
        q = static_cast<long double>(offset(random)) / dx;
    }
    return quotients;
}

template <class F> void Over(benchmark::State& state, const std::vector<long double>& args, F f) {
    std::size_t i = 0;
    for (auto _ : state) {
        f(args[i]);
        i = (i + 1) & (args.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

const std::vector<long double> Moderate = Angles(-10, 10);
const std::vector<long double> Huge = Angles(1e6, 1e300);
const std::vector<long double> Slopes = Quotients();

void BM_SinCos_Own(benchmark::State& state, const std::vector<long double>* args) {
    Over(state, *args, [](long double x) {
        TExtended s, c;
        ExtendedSinCos(static_cast<TExtended>(x), s, c);
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(c);
    });
}

void BM_SinCos_Library(benchmark::State& state, const std::vector<long double>* args) {
    Over(state, *args, [](long double x) {
        benchmark::DoNotOptimize(std::sin(x));
        benchmark::DoNotOptimize(std::cos(x));
    });
}

void BM_Atan_Own(benchmark::State& state) {
    Over(state, Slopes,
         [](long double x) { benchmark::DoNotOptimize(ExtendedAtan(static_cast<TExtended>(x))); });
}

void BM_Atan_Library(benchmark::State& state) {
    Over(state, Slopes, [](long double x) { benchmark::DoNotOptimize(std::atan(x)); });
}

#ifdef DEMOBIVISTA_X87
void BM_SinCos_Fsincos(benchmark::State& state) {
    Over(state, Moderate, [](long double x) {
        long double s, c;
        __asm__("fsincos" : "=t"(c), "=u"(s) : "0"(x));
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(c);
    });
}
BENCHMARK(BM_SinCos_Fsincos);

void BM_Atan_Fpatan(benchmark::State& state) {
    Over(state, Slopes, [](long double x) {
        long double r;
        __asm__("fld1\n\tfpatan" : "=t"(r) : "0"(x));
        benchmark::DoNotOptimize(r);
    });
}
BENCHMARK(BM_Atan_Fpatan);
#endif

BENCHMARK_CAPTURE(BM_SinCos_Own, moderate, &Moderate);
BENCHMARK_CAPTURE(BM_SinCos_Library, moderate, &Moderate);
BENCHMARK_CAPTURE(BM_SinCos_Own, huge, &Huge);
BENCHMARK_CAPTURE(BM_SinCos_Library, huge, &Huge);
BENCHMARK(BM_Atan_Own);
BENCHMARK(BM_Atan_Library);

// A dependent chain of the four operations and a square root, in long double and in the core's
// own type.
template <class T> void Chain(benchmark::State& state) {
    T x = T(1.5), y = T(0.75);
    for (auto _ : state) {
        x = ExtendedSqrt(x * y + T(2.0)) / (y + T(1.25)) - T(0.125);
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(Chain<long double>)->Name("BM_Operations_LongDouble");
BENCHMARK(Chain<TSoftExtended>)->Name("BM_Operations_Own");

// Quotients and square roots one after another, independent of each other, of operands with
// full significands: each by the next.
template <class T> const std::vector<T>& Operands() {
    static const std::vector<T> operands = [] {
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> value(0.5, 1000);
        std::vector<T> values(4096);
        for (auto& x : values)
            x = T(value(random)) / T(3.0);
        return values;
    }();
    return operands;
}

template <class T> void Quotients(benchmark::State& state) {
    const std::vector<T>& a = Operands<T>();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t next = (i + 1) & (a.size() - 1);
        benchmark::DoNotOptimize(a[i] / a[next]);
        i = next;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Quotients<long double>)->Name("BM_Divide_LongDouble");
BENCHMARK(Quotients<TSoftExtended>)->Name("BM_Divide_Own");

template <class T> void SquareRoots(benchmark::State& state) {
    const std::vector<T>& a = Operands<T>();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ExtendedSqrt(a[i]));
        i = (i + 1) & (a.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SquareRoots<long double>)->Name("BM_SquareRoot_LongDouble");
BENCHMARK(SquareRoots<TSoftExtended>)->Name("BM_SquareRoot_Own");

} // namespace
