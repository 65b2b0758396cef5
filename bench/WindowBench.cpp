// The time from a click on each button to the end of its repaint, through the real window
// (offscreen) at the default settings; from a click on "Trace" with a long refused text to
// its error box painted; and what an edit box takes with a long text, beside a QLineEdit.
#include "Controls.h"
#include "Edit.h"
#include "Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QTest>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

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

// An edit box of the window holding a text of state.range(0) characters, with the cursor at
// its end: the window's own (TEdit) or a QLineEdit put in its place.
template <typename TBox> struct TLongEdit {
    std::unique_ptr<TForm1> Form = ShownForm(1000);
    QString Long;
    TBox* Box;

    explicit TLongEdit(const benchmark::State& state)
        : Long(static_cast<qsizetype>(state.range(0)), u'7') {
        if constexpr (std::is_same_v<TBox, TEdit>) {
            Box = Form->eNbPoints;
        } else {
            Box = new TBox(Form->eNbPoints->parentWidget());
            Box->setMaxLength(std::numeric_limits<int>::max());
            Box->setGeometry(Form->eNbPoints->geometry());
            Form->eNbPoints->hide();
            Box->show();
        }
        Box->setFocus();
        Box->setText(Long);
        Box->repaint();
    }
};

// setText, then the box painted.
template <typename TBox> void BM_EditSetText(benchmark::State& state) {
    TLongEdit<TBox> edit(state);
    for (auto _ : state) {
        edit.Box->setText(edit.Long);
        edit.Box->repaint();
    }
}

// A paint of the box alone.
template <typename TBox> void BM_EditPaint(benchmark::State& state) {
    TLongEdit<TBox> edit(state);
    for (auto _ : state)
        edit.Box->repaint();
}

// One key typed at the end, then the box painted.
template <typename TBox> void BM_EditKey(benchmark::State& state) {
    TLongEdit<TBox> edit(state);
    for (auto _ : state) {
        QTest::keyClick(edit.Box, Qt::Key_7);
        edit.Box->repaint();
    }
}

// Ctrl+A and Ctrl+V of a text as long, then the box painted.
template <typename TBox> void BM_EditPaste(benchmark::State& state) {
    TLongEdit<TBox> edit(state);
    QApplication::clipboard()->setText(QString(static_cast<qsizetype>(state.range(0)), u'8'));
    for (auto _ : state) {
        QTest::keyClick(edit.Box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit.Box, Qt::Key_V, Qt::ControlModifier);
        edit.Box->repaint();
    }
}

template <typename TBox> void RegisterEdit(const char* box) {
    const std::pair<const char*, void (*)(benchmark::State&)> runs[] = {
        {"BM_EditSetText", BM_EditSetText<TBox>},
        {"BM_EditPaint", BM_EditPaint<TBox>},
        {"BM_EditKey", BM_EditKey<TBox>},
        {"BM_EditPaste", BM_EditPaste<TBox>},
    };
    for (const auto& [name, run] : runs)
        for (const std::int64_t length : {100000, 1000000, 10000000})
            benchmark::RegisterBenchmark((std::string(name) + "/" + box).c_str(), run)
                ->Arg(length)
                ->Unit(benchmark::kMillisecond);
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
    RegisterEdit<TEdit>("TEdit");
    RegisterEdit<QLineEdit>("QLineEdit");
    return true;
}();

} // namespace
