// The time from a click on each button to the end of its repaint, through the real window
// (offscreen) at the default settings; and from a click on "Trace" with a long refused text to
// its error box painted.
#include "Controls.h"
#include "Edit.h"
#include "Unit1.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTest>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The window at its default settings but for the number of points per cloud.
std::unique_ptr<TForm1> ShownForm(std::int64_t points) {
    QLocale::setDefault(QLocale(QLocale::French)); // the default angle texts use a comma
    auto form = std::make_unique<TForm1>();
    form->SeedRandom(2026);
    form->eNbPoints->setText(QString::number(points));
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        qFatal("the window was not shown");
    return form;
}

void BM_ClickTrace(benchmark::State& state) {
    auto form = ShownForm(state.range(0));
    for (auto _ : state)
        QTest::mouseClick(form->ButtonTrace, Qt::LeftButton);
    benchmark::DoNotOptimize(form->Cloud(2)->Count());
}

void ClickAfterTrace(benchmark::State& state, TButton* TForm1::*button) {
    auto form = ShownForm(state.range(0));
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

// A text of state.range(0) characters that is not a whole number, in eNbPoints: the time
// from the click on "Trace" to the error box shown and painted (the box is then closed).
void BM_TraceToErrorBox(benchmark::State& state) {
    auto form = ShownForm(1000);
    form->eNbPoints->setText(QString(state.range(0) - 1, u'0') + u'x');
    form->repaint(); // the edit box's own paint, which is not the box's
    QApplication::processEvents();
    std::chrono::steady_clock::time_point painted;
    form->ErrorBoxRunner = [&painted](QMessageBox& box) {
        box.show();
        box.repaint();
        painted = std::chrono::steady_clock::now();
        box.done(QMessageBox::Ok);
    };
    for (auto _ : state) {
        painted = {};
        const auto clicked = std::chrono::steady_clock::now();
        QTest::mouseClick(form->ButtonTrace, Qt::LeftButton);
        if (painted == std::chrono::steady_clock::time_point{})
            state.SkipWithError("no error box");
        state.SetIterationTime(std::chrono::duration<double>(painted - clicked).count());
    }
}

// The default 1000 points per cloud; 10^7, three clicks each, when the environment sets
// DEMOBIVISTA_BENCH_LARGE.
void ClickCounts(void (*click)(benchmark::State&), const char* name) {
    benchmark::RegisterBenchmark(name, click)->Arg(1000)->Unit(benchmark::kMillisecond);
    if (std::getenv("DEMOBIVISTA_BENCH_LARGE") != nullptr)
        benchmark::RegisterBenchmark(name, click)
            ->Arg(10000000)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
}

const bool Registered = [] {
    ClickCounts(BM_ClickTrace, "BM_ClickTrace");
    ClickCounts(BM_ClickACP, "BM_ClickACP");
    ClickCounts(BM_ClickAFD, "BM_ClickAFD");
    for (const std::int64_t length : {100000, 1000000, 10000000})
        benchmark::RegisterBenchmark("BM_TraceToErrorBox", BM_TraceToErrorBox)
            ->Arg(length)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
