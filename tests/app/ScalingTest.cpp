// The window on a given screen: run with the other window tests on the default screen, and by
// itself on screens of other sizes and scales, each given through one of Qt's ways, with the
// ratio (DEMOBIVISTA_TEST_RATIO) and the outer frame (DEMOBIVISTA_TEST_FRAME, "x,y,w,h")
// expected there.
#include "KVZBitmap.h"
#include "WindowFixture.h"

#include <QScreen>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

class ScalingTest : public TWindowFixture {};

} // namespace

TEST_F(ScalingTest, EveryBitmapPixelCoversTheSameWholeSquare) {
    const qreal ratio = Form->windowHandle()->devicePixelRatio();
    if (const char* expected = std::getenv("DEMOBIVISTA_TEST_RATIO")) {
        EXPECT_EQ(ratio, std::stod(expected));
    }
    ASSERT_EQ(ratio, std::round(ratio));
    const int n = static_cast<int>(ratio);

    Form->eNbPoints->setText("300");
    Form->ButtonTrace->click();
    ASSERT_TRUE(Boxes.empty()) << OnlyBoxText().toStdString();
    QApplication::processEvents();

    // The drawing area as it paints, in device pixels.
    const QImage shown = Form->PaintBox1->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(Picture().Width() * n, Picture().Height() * n));
    int wrong = 0;
    for (int y = 0; y < Picture().Height(); ++y)
        for (int x = 0; x < Picture().Width(); ++x)
            for (int dy = 0; dy < n; ++dy)
                for (int dx = 0; dx < n; ++dx)
                    if ((shown.pixel(x * n + dx, y * n + dy) | 0xFF000000u) !=
                        Picture().Rgb32()[y * Picture().Width() + x])
                        ++wrong;
    EXPECT_EQ(wrong, 0);
}

TEST_F(ScalingTest, TheWholeFrameOnTheScreenNearestItsPlace) {
    const QRect frame = Form->frameGeometry();
    const QRect available = Form->screen()->availableGeometry();
    EXPECT_EQ(frame.size(), QSize(696, 480));
    EXPECT_TRUE(available.contains(frame)) << frame << " on " << available;
    if (available.contains(QRect(385, 195, 696, 480))) {
        EXPECT_EQ(frame.topLeft(), QPoint(385, 195));
    }
    if (const char* expected = std::getenv("DEMOBIVISTA_TEST_FRAME")) {
        const QStringList v = QString::fromUtf8(expected).split(u',');
        ASSERT_EQ(v.size(), 4);
        EXPECT_EQ(frame, QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt()));
    }
}
