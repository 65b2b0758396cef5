// The window's frame put on the screen: moved the least distance to be wholly on the available
// area, and, where it is larger than that area, with its top left, the caption, on it.
#include "Placement.h"
#include "WindowFixture.h"

#include <QScreen>

TEST(PlacementTest, TheNearestPlaceOnTheAvailableArea) {
    struct TCase {
        QRect Frame;
        QRect Available;
        QPoint Expected; // the frame's top left
    };
    const QRect panelled(0, 30, 1024, 738); // a panel along the top
    const TCase cases[] = {
        {StartFrame, QRect(0, 0, 1920, 1080), StartFrame.topLeft()},
        {StartFrame, QRect(0, 0, 1024, 768), QPoint(328, 195)},
        {QRect(-50, -20, 696, 480), panelled, QPoint(0, 30)},
        {QRect(900, 700, 696, 480), panelled, QPoint(328, 288)},
        // Larger than the area across, down or both: the top left at the area's.
        {QRect(385, 195, 1100, 480), panelled, QPoint(0, 195)},
        {QRect(385, 195, 696, 800), panelled, QPoint(328, 30)},
        {QRect(385, 195, 1100, 800), panelled, QPoint(0, 30)},
        {QRect(-400, -300, 1100, 800), panelled, QPoint(0, 30)},
        {QRect(385, 195, 696, 480), QRect(100, 50, 640, 400), QPoint(100, 50)},
        {QRect(385, 195, 696, 480), QRect(-1280, 0, 640, 400), QPoint(-1280, 0)},
        // Exactly as large: wholly on it.
        {QRect(10, 10, 1024, 738), panelled, QPoint(0, 30)},
    };
    for (const TCase& c : cases) {
        const QRect placed = NearestOnScreen(c.Frame, c.Available);
        EXPECT_EQ(placed.size(), c.Frame.size()) << c.Frame << " on " << c.Available;
        EXPECT_EQ(placed.topLeft(), c.Expected) << c.Frame << " on " << c.Available;
    }
}

namespace {

class SmallScreenTest : public TWindowFixture {};

} // namespace

// Run by itself on screens smaller than the window (tests/app/CMakeLists.txt): the caption's
// corner on the screen, the frame at its size.
TEST_F(SmallScreenTest, AFrameLargerThanTheScreenKeepsItsTopLeftOnIt) {
    const QRect frame = Form->frameGeometry();
    const QRect available = Form->screen()->availableGeometry();
    EXPECT_EQ(frame.size(), StartFrame.size());
    EXPECT_TRUE(available.contains(frame.topLeft())) << frame << " on " << available;
    if (frame.width() > available.width()) {
        EXPECT_EQ(frame.left(), available.left());
    }
    if (frame.height() > available.height()) {
        EXPECT_EQ(frame.top(), available.top());
    }
}
