// What the screen shows after a handler failed: the bitmap as the failure left it, as soon as
// the window paints again (uncovered, shown again), although the handler asked for no repaint.
#include "Edit.h"
#include "WindowFixture.h"

#include <QScreen>
#include <QWindow>

namespace {

struct TFailedTrace {
    const char* Name;
    TEdit* TForm1::*Box;
    const char* Text;
};

void PrintTo(const TFailedTrace& c, std::ostream* out) {
    *out << c.Name;
}

class ExposureTest : public TWindowFixture, public ::testing::WithParamInterface<TFailedTrace> {
protected:
    // The drawing area as the screen shows it, in the picture's colours.
    std::vector<std::uint32_t> OnScreen() const {
        const QPoint origin = Form->PaintBox1->mapTo(Form.get(), QPoint(0, 0));
        const QImage window = Form->screen()->grabWindow(Form->winId()).toImage();
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < Picture().Height(); ++y)
            for (int x = 0; x < Picture().Width(); ++x)
                pixels.push_back(window.pixel(origin.x() + x, origin.y() + y) | 0xFF000000u);
        return pixels;
    }
};

} // namespace

TEST_P(ExposureTest, ShowingTheWindowAgainShowsThePictureTheFailureLeft) {
    Form->eNbPoints->setText("40");
    Form->ButtonTrace->click();
    ASSERT_TRUE(Boxes.empty());
    QApplication::processEvents();
    const auto good = Snapshot();
    ASSERT_EQ(OnScreen(), good);

    (Form.get()->*GetParam().Box)->setText(GetParam().Text);
    Form->ButtonTrace->click();
    ASSERT_EQ(Boxes.size(), 1u);
    ASSERT_NE(Snapshot(), good);

    // Uncovered, as the system tells it: the window paints the bitmap as it now is.
    QExposeEvent uncovered(QRegion(QRect(QPoint(0, 0), Form->size())));
    QApplication::sendEvent(Form->windowHandle(), &uncovered);
    QApplication::processEvents();
    EXPECT_EQ(OnScreen(), Snapshot());

    Form->hide();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    QApplication::processEvents();
    EXPECT_EQ(OnScreen(), Snapshot());
}

INSTANTIATE_TEST_SUITE_P(
    FailedTraces, ExposureTest,
    ::testing::Values(TFailedTrace{"RefusedCount", &TForm1::eNbPoints, "abc"},
                      TFailedTrace{"FaultWhileSampling", &TForm1::eMinor2, "0"}),
    [](const ::testing::TestParamInfo<TFailedTrace>& row) { return row.param.Name; });
