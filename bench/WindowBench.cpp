// The time from a click on each button to the end of its repaint, through the real window
// (offscreen) at the default settings.
#include "Controls.h"
#include "Unit1.h"

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<TForm1> ShownForm() {
    QLocale::setDefault(QLocale(QLocale::French)); // the default angle texts use a comma
    auto form = std::make_unique<TForm1>();
    form->SeedRandom(2026);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        qFatal("the window was not shown");
    return form;
}

void BM_ClickTrace(benchmark::State& state) {
    auto form = ShownForm();
    for (auto _ : state)
        QTest::mouseClick(form->ButtonTrace, Qt::LeftButton);
    benchmark::DoNotOptimize(form->Cloud(2)->Count());
}

void ClickAfterTrace(benchmark::State& state, TButton* TForm1::*button) {
    auto form = ShownForm();
    QTest::mouseClick(form->ButtonTrace, Qt::LeftButton);
    for (auto _ : state)
        QTest::mouseClick((*form).*button, Qt::LeftButton);
}

void BM_ClickACP(benchmark::State& state) {
    ClickAfterTrace(state, &TForm1::ButtonACP);
}
void BM_ClickAFD(benchmark::State& state) {
    ClickAfterTrace(state, &TForm1::ButtonAFD);
}

} // namespace

BENCHMARK(BM_ClickTrace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickACP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickAFD)->Unit(benchmark::kMillisecond);
