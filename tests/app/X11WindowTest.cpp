// The window on a real X server under a reparenting window manager (run by x11_test.sh):
// the outer frame, a paste through the X clipboard, the picture after a failed Trace, and
// the program closed through the window manager.
#include "Edit.h"
#include "FrameFitter.h"
#include "WindowFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace {

// The outer frame expected on this screen (DEMOBIVISTA_TEST_FRAME, "x,y,w,h", as x11_test.sh
// sets it for each screen), by default the one at its place.
QRect ExpectedFrame() {
    const QStringList v = qEnvironmentVariable("DEMOBIVISTA_TEST_FRAME").split(u',');
    if (v.size() != 4)
        return QRect(385, 195, 696, 480);
    return QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
}

const QRect OuterFrame = ExpectedFrame();

bool OnX11() {
    return QGuiApplication::platformName() == "xcb";
}

// Runs a tool and returns what it printed, or "" when it failed.
QString RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

int Field(const QString& text, const char* pattern) {
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The outer frame as the X server has it: the client's place and size from xwininfo, the
// frame that the window manager reports in _NET_FRAME_EXTENTS.
QRect OuterFrameFromOutside(WId window) {
    const QString id = QString::number(window);
    const QString info = RunTool("xwininfo", {"-id", id});
    const QString extents = RunTool("xprop", {"-id", id, "_NET_FRAME_EXTENTS"});
    const QRegularExpressionMatch e =
        QRegularExpression(R"(= (\d+), (\d+), (\d+), (\d+))").match(extents);
    if (info.isEmpty() || !e.hasMatch())
        return QRect();
    const int left = e.captured(1).toInt(), right = e.captured(2).toInt();
    const int top = e.captured(3).toInt(), bottom = e.captured(4).toInt();
    return QRect(Field(info, R"(Absolute upper-left X:\s+(-?\d+))") - left,
                 Field(info, R"(Absolute upper-left Y:\s+(-?\d+))") - top,
                 Field(info, R"(Width:\s+(\d+))") + left + right,
                 Field(info, R"(Height:\s+(\d+))") + top + bottom);
}

// The window's frame and size at each paint of its drawing area.
class TPaintGeometry : public QObject {
public:
    TPaintGeometry(QWidget* window, QWidget* painted) : Window(window), Painted(painted) {}
    std::vector<QRect> Frames;
    std::vector<QSize> Sizes;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Painted && event->type() == QEvent::Paint) {
            Frames.push_back(Window->frameGeometry());
            Sizes.push_back(Window->size());
        }
        return false;
    }

private:
    QWidget* Window;
    QWidget* Painted;
};

class X11WindowTest : public TWindowFixture {
protected:
    std::unique_ptr<TPaintGeometry> Painted;

    void SetUp() override {
        if (!OnX11())
            GTEST_SKIP() << "needs the xcb platform (tests/app/x11_test.sh)";
        TWindowFixture::SetUp();
        ASSERT_TRUE(QTest::qWaitFor([this] { return Form->FrameFitter()->Settled(); }, 5000));
        QTest::qWait(200);
    }

    void BeforeShow() override {
        Painted = std::make_unique<TPaintGeometry>(Form.get(), Form->PaintBox1);
        Form->PaintBox1->installEventFilter(Painted.get());
    }

    void TearDown() override {
        if (Form && Painted)
            Form->PaintBox1->removeEventFilter(Painted.get());
        TWindowFixture::TearDown();
    }

    // The drawing area as the X server shows it, in the picture's colours.
    std::vector<std::uint32_t> OnScreen() const {
        QApplication::processEvents();
        QApplication::sync();
        const QPoint origin = Form->PaintBox1->mapTo(Form.get(), QPoint(0, 0));
        const QImage shown = Form->screen()
                                 ->grabWindow(Form->winId(), origin.x(), origin.y(),
                                              Picture().Width(), Picture().Height())
                                 .toImage();
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < Picture().Height(); ++y)
            for (int x = 0; x < Picture().Width(); ++x)
                pixels.push_back(shown.pixel(x, y) | 0xFF000000u);
        return pixels;
    }
};

} // namespace

TEST_F(X11WindowTest, OuterFrameAtItsPlaceAndSize) {
    const qreal ratio = Form->windowHandle()->devicePixelRatio();
    if (const char* expected = std::getenv("DEMOBIVISTA_TEST_RATIO")) {
        EXPECT_EQ(ratio, std::stod(expected));
    }
    EXPECT_EQ(Form->frameGeometry(), OuterFrame);
    EXPECT_NE(Form->geometry(), Form->frameGeometry()) << "no frame from the window manager";
    // In the X server's device pixels; at a ratio above 1 each edge of the frame lies within a
    // logical pixel, since the client's edges lie on whole logical pixels and the window
    // manager's frame need not be as wide as a whole number of them.
    const QRect outside = OuterFrameFromOutside(Form->winId());
    const QRect device(OuterFrame.topLeft() * ratio, OuterFrame.size() * ratio);
    const int slack = static_cast<int>(ratio) - 1;
    EXPECT_LE(std::abs(outside.left() - device.left()), slack) << outside << " for " << device;
    EXPECT_LE(std::abs(outside.top() - device.top()), slack) << outside << " for " << device;
    EXPECT_LE(std::abs(outside.right() - device.right()), slack) << outside << " for " << device;
    EXPECT_LE(std::abs(outside.bottom() - device.bottom()), slack) << outside << " for " << device;
    std::cout << "outer frame " << Form->frameGeometry() << ", from outside " << outside
              << " at ratio " << ratio << " on " << Form->screen()->availableGeometry()
              << std::endl;

    // It never showed at another place or size: every paint came after the fit.
    ASSERT_FALSE(Painted->Frames.empty());
    for (std::size_t i = 0; i < Painted->Frames.size(); ++i) {
        EXPECT_EQ(Painted->Frames[i], OuterFrame) << "paint " << i;
        EXPECT_EQ(Painted->Sizes[i], Form->size()) << "paint " << i;
    }
}

// As the X server shows it, every pixel of the bitmap is a whole square of device pixels.
TEST_F(X11WindowTest, EveryBitmapPixelAWholeSquareOnTheScreen) {
    const qreal ratio = Form->windowHandle()->devicePixelRatio();
    ASSERT_EQ(ratio, std::round(ratio));
    const int n = static_cast<int>(ratio);
    Form->eNbPoints->setText("300");
    Form->ButtonTrace->click();
    ASSERT_TRUE(Boxes.empty()) << OnlyBoxText().toStdString();
    QApplication::processEvents();
    QApplication::sync();
    QTest::qWait(100);
    const QPoint origin = Form->PaintBox1->mapTo(Form.get(), QPoint(0, 0));
    const QImage shown = Form->screen()
                             ->grabWindow(Form->winId(), origin.x(), origin.y(), Picture().Width(),
                                          Picture().Height())
                             .toImage();
    ASSERT_EQ(shown.size(), QSize(Picture().Width() * n, Picture().Height() * n));
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if ((shown.pixel(x, y) | 0xFF000000u) !=
                Picture().Rgb32()[y / n * Picture().Width() + x / n])
                ++wrong;
    EXPECT_EQ(wrong, 0);
}

TEST_F(X11WindowTest, ALongPasteIsKeptAndConverted) {
    const QString text = QString(99998, u'0') + "10";
    QApplication::clipboard()->setText(text);
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Form->eNbPoints->setFocus();
    QTest::keyClick(Form->eNbPoints, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Form->eNbPoints, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Form->eNbPoints->text().size(), 100000);
    Form->ButtonTrace->click();
    EXPECT_TRUE(Boxes.empty()) << OnlyBoxText().toStdString();
    EXPECT_EQ(Form->Cloud(1)->Count(), 10u);
    EXPECT_EQ(Form->Cloud(2)->Count(), 10u);
}

TEST_F(X11WindowTest, AfterAFailedTraceTheScreenShowsThePictureItLeft) {
    Form->eNbPoints->setText("40");
    Form->ButtonTrace->click();
    ASSERT_TRUE(Boxes.empty());
    const auto good = Snapshot();
    ASSERT_EQ(OnScreen(), good);

    // The box is up over the window, then "OK".
    bool boxShown = false;
    OnBox = [&](QMessageBox& box) {
        box.show();
        boxShown = QTest::qWaitForWindowExposed(&box);
        QTest::qWait(100);
        box.button(QMessageBox::Ok)->click();
    };
    Form->eNbPoints->setText("abc");
    Form->ButtonTrace->click();
    ASSERT_EQ(Boxes.size(), 1u);
    ASSERT_TRUE(boxShown);
    ASSERT_NE(Snapshot(), good);
    QTest::qWait(200);
    EXPECT_EQ(OnScreen(), Snapshot()) << "after OK";

    Form->hide();
    QTest::qWait(100);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    QTest::qWait(200);
    EXPECT_EQ(OnScreen(), Snapshot()) << "hidden and shown again";

    // A fault in the middle of sampling, then another window over it and away again.
    Form->eNbPoints->setText("40");
    Form->eMinor2->setText("0");
    Form->ButtonTrace->click();
    ASSERT_EQ(Boxes.size(), 2u);
    QWidget cover;
    cover.setWindowTitle("cover");
    cover.setGeometry(Form->geometry());
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    QTest::qWait(100);
    cover.hide();
    QTest::qWait(200);
    EXPECT_EQ(OnScreen(), Snapshot()) << "covered and uncovered";
}

TEST(X11ProgramTest, ClosingThroughTheWindowManagerEndsWithZero) {
    const char* program = std::getenv("DEMOBIVISTA_PROGRAM");
    if (!OnX11() || program == nullptr)
        GTEST_SKIP() << "needs the xcb platform and DEMOBIVISTA_PROGRAM (tests/app/x11_test.sh)";
    QProcess process;
    process.start(QString::fromUtf8(program), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    // Its window, found by the process id that the window manager lists.
    QString window;
    (void)QTest::qWaitFor(
        [&] {
            for (const QString& line : RunTool("wmctrl", {"-l", "-p"}).split(u'\n')) {
                const QStringList fields = line.simplified().split(u' ');
                if (fields.size() > 3 && fields[2].toLongLong() == process.processId())
                    window = fields[0];
            }
            return !window.isEmpty();
        },
        10000);
    ASSERT_FALSE(window.isEmpty()) << "no window";
    QTest::qWait(300);
    RunTool("wmctrl", {"-i", "-c", window});
    ASSERT_TRUE(process.waitForFinished(10000)) << "still running";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

TEST(X11LateFrameTest, AFrameReportedLateIsFittedToo) {
    const char* manager = std::getenv("DEMOBIVISTA_LATE_WM");
    if (!OnX11() || manager == nullptr)
        GTEST_SKIP() << "needs the xcb platform and DEMOBIVISTA_LATE_WM (tests/app/x11_test.sh)";
    TForm1 form;
    form.ErrorBoxRunner = [](QMessageBox&) {};
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(300);
    EXPECT_FALSE(form.FrameFitter()->Settled()) << "framed with no window manager";

    QProcess windowManager;
    windowManager.startCommand(QString::fromUtf8(manager));
    ASSERT_TRUE(windowManager.waitForStarted(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.FrameFitter()->Settled(); }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(form.frameGeometry(), OuterFrame);
    EXPECT_NE(form.geometry(), form.frameGeometry());
    EXPECT_EQ(OuterFrameFromOutside(form.winId()), OuterFrame);
    windowManager.terminate();
    windowManager.waitForFinished(5000);
}
