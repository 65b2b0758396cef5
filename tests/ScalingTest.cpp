// The picture on a scaled screen. Run by itself with the screen set to 150 %
// (DEMOBIVISTA_TEST_SCREEN_SCALE=1.5), and with the other window tests at 100 %.
#include "KVZBitmap.h"
#include "WindowFixture.h"

#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

class ScalingTest : public TWindowFixture {};

} // namespace

TEST_F(ScalingTest, EveryBitmapPixelCoversTheSameWholeSquare) {
    const qreal ratio = Form->windowHandle()->devicePixelRatio();
    if (const char* scale = std::getenv("DEMOBIVISTA_TEST_SCREEN_SCALE")) {
        EXPECT_EQ(ratio, std::round(std::stod(scale))) << "screen scale " << scale;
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
    const QPoint origin(0, 0);
    int wrong = 0;
    for (int y = 0; y < Picture().Height(); ++y)
        for (int x = 0; x < Picture().Width(); ++x)
            for (int dy = 0; dy < n; ++dy)
                for (int dx = 0; dx < n; ++dx)
                    if ((shown.pixel(origin.x() + x * n + dx, origin.y() + y * n + dy) |
                         0xFF000000u) != Picture().Rgb32()[y * Picture().Width() + x])
                        ++wrong;
    EXPECT_EQ(wrong, 0);
}
