/*
 * Drives the application's real window through its edits and buttons, then checks what it leaves
 * behind: stored ellipses, point clouds, picture pixels, recorded error boxes and paint counts.
 * Expected pictures are not stored images. They are redrawn from the window's own clouds with the
 * plotting and analysis functions, so the checks hold for whatever random points were drawn. Error
 * boxes collect in Boxes over a whole test, so a test that provokes several failures clears the
 * list between them. Edits also keep what was typed, so later steps in a test build on the values
 * set earlier.
 */
#include "Controls.h"
#include "Edit.h"
#include "ErrorText.h"
#include "KVZAnalyses.h"
#include "KVZTrace.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// Adds nothing to the fixture; it gives these tests their own suite name.
class WindowTest : public TWindowFixture {};

// A blank picture with the marks of both clouds' points, cloud 1 first.
TKVZBitmap Replay(const TKVZCloud& cloud1, const TKVZCloud& cloud2) {
    // Must have the size of the window's picture, because the pixel vectors are later compared
    // whole.
    TKVZBitmap bitmap(473, 369);
    // The comparisons are exact, so the drawing order has to match the window's wherever marks of
    // the two clouds overlap.
    for (std::size_t i = 0; i < cloud1.Count(); ++i)
        PlotMark(bitmap, cloud1[i], Cloud1Style);
    for (std::size_t i = 0; i < cloud2.Count(); ++i)
        PlotMark(bitmap, cloud2[i], Cloud2Style);
    return bitmap;
}

// Copies the words row by row, so the result stays valid after the bitmap is gone. MarksOf depends
// on this, as it passes a temporary.
std::vector<std::uint32_t> Pixels(const TKVZBitmap& bitmap) {
    return std::vector<std::uint32_t>(bitmap.Rgb32(),
                                      bitmap.Rgb32() + bitmap.Width() * bitmap.Height());
}

std::vector<std::uint32_t> MarksOf(const TKVZCloud& cloud1, const TKVZCloud& cloud2) {
    return Pixels(Replay(cloud1, cloud2));
}

bool IsStartupPicture(const TKVZBitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            // The axes cross at the centre of the 473 by 369 picture: column 236 has 236 columns
            // on either side, row 184 has 184 rows above and below. Their ends stay 10 pixels
            // clear of the border, so the horizontal line covers 10 to 462 and leaves columns 0 to
            // 9 and 463 to 472 white.
            const bool onAxis =
                (x == 236 && y >= 10 && y <= 358) || (y == 184 && x >= 10 && x <= 462);
            if (bitmap.Pixel(x, y) != (onAxis ? clBlack : clWhite))
                return false;
        }
    return true;
}

} // namespace

TEST_F(WindowTest, StartsWithTheAxisLinesOnWhite) {
    EXPECT_EQ(Form->windowTitle(), "Bivista 1.0");
    EXPECT_FALSE(Form->windowIcon().isNull());
    ASSERT_EQ(Picture().Width(), 473);
    ASSERT_EQ(Picture().Height(), 369);
    EXPECT_TRUE(IsStartupPicture(Picture()));
    // Row 359 and, below, column 463 are the first pixels past the ends of the two lines.
    EXPECT_EQ(Picture().Pixel(236, 359), clWhite);
    EXPECT_EQ(Picture().Pixel(463, 184), clWhite);

    // What the drawing area shows is the bitmap, unscaled, at its origin.
    const QImage shown = Form->PaintBox1->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(473, 369));
    // The mask drops the alpha byte, which QImage::pixel sets to 0xFF for an opaque pixel, so that
    // black compares equal to 0.
    EXPECT_EQ(shown.pixel(236, 100) & 0xFFFFFFu, 0u);
    EXPECT_EQ(shown.pixel(236, 359) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(shown.pixel(10, 184) & 0xFFFFFFu, 0u);
}

TEST_F(WindowTest, LayoutTable) {
    struct TPlace {
        QWidget* Control;
        QRect Geometry;
        const char* Text;
    };
    // The drawing area has no text: it is neither a button nor a TEdit, so the loop checks its
    // geometry alone and never reads the null pointer.
    const TPlace places[] = {
        {Form->PaintBox1, {24, 32, 473, 369}, nullptr},
        {Form->ButtonTrace, {512, 368, 81, 41}, "Trace"},
        {Form->ButtonACP, {600, 344, 81, 41}, "ACP"},
        {Form->ButtonAFD, {600, 392, 81, 41}, "AFD"},
        {Form->eNbPoints, {608, 8, 57, 21}, "1000"},
        {Form->eX1, {608, 56, 57, 21}, "150"},
        {Form->eY1, {608, 80, 57, 21}, "150"},
        {Form->eX2, {608, 208, 57, 21}, "100"},
        {Form->eY2, {608, 232, 57, 21}, "250"},
        {Form->eMajor1, {608, 104, 57, 21}, "100"},
        {Form->eMajor2, {608, 256, 57, 21}, "100"},
        {Form->eMinor1, {608, 128, 57, 21}, "20"},
        {Form->eMinor2, {608, 280, 57, 21}, "30"},
        {Form->eTheta1, {608, 152, 57, 21}, "0,5"},
        {Form->eTheta2, {608, 304, 57, 21}, "2,0"},
    };
    for (const TPlace& p : places) {
        EXPECT_EQ(p.Control->geometry(), p.Geometry) << p.Control->metaObject()->className();
        if (auto* button = qobject_cast<QPushButton*>(p.Control)) {
            EXPECT_EQ(button->text(), p.Text);
            // In a Qt dialog, a default or auto-default button takes Enter while another widget
            // has the focus; here Enter must act on the focused button only.
            EXPECT_FALSE(button->isDefault());
            EXPECT_FALSE(button->autoDefault());
        }
        if (auto* edit = dynamic_cast<TEdit*>(p.Control)) {
            EXPECT_EQ(edit->text(), p.Text);
        }
    }
    struct TLabelPlace {
        QLabel* Label;
        QPoint TopLeft;
        const char* Caption;
    };
    // Label numbers do not follow the rows. A field's label sits 8 pixels below the top of its
    // edit: Label10 at 88 belongs to eY1 at 80, Label5 at 240 to eY2 at 232. Label1 and Label2 are
    // the headings of the two groups.
    const TLabelPlace labels[] = {
        {Form->Label1, {512, 40}, "Nuage 1"},          {Form->Label2, {512, 192}, "Nuage 2"},
        {Form->Label3, {512, 16}, "Nombre de points"}, {Form->Label4, {512, 64}, "Centre X"},
        {Form->Label5, {512, 240}, "Centre Y"},        {Form->Label6, {512, 112}, "Major"},
        {Form->Label7, {512, 136}, "Minor"},           {Form->Label8, {512, 160}, "Theta"},
        {Form->Label9, {512, 216}, "Centre X"},        {Form->Label10, {512, 88}, "Centre Y"},
        {Form->Label11, {512, 264}, "Major"},          {Form->Label12, {512, 288}, "Minor"},
        {Form->Label13, {512, 312}, "Theta"},
    };
    for (const TLabelPlace& l : labels) {
        EXPECT_EQ(l.Label->pos(), l.TopLeft) << l.Caption;
        EXPECT_EQ(l.Label->text(), l.Caption);
        // A label narrower than its caption in the current font would cut the text off.
        EXPECT_GE(l.Label->width(), l.Label->fontMetrics().horizontalAdvance(l.Caption));
    }
    EXPECT_EQ(Form->font().pixelSize(), 11);

    // The client area holds every control; smaller than that, the window scrolls.
    EXPECT_FALSE(Form->ScrollArea()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(Form->ScrollArea()->verticalScrollBar()->isVisible());
    // The controls reach x = 681 and y = 433 (ButtonAFD's right and bottom edges), so 300 by 200
    // is too small both ways and both scroll bars must appear once the pending events are handled.
    Form->resize(300, 200);
    QApplication::processEvents();
    EXPECT_TRUE(Form->ScrollArea()->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(Form->ScrollArea()->verticalScrollBar()->isVisible());
    EXPECT_EQ(Form->ButtonAFD->geometry(), QRect(600, 392, 81, 41)); // nothing moves
}

TEST_F(WindowTest, TabOrderStartsAtTrace) {
    Form->activateWindow();
    // QApplication::focusWidget() reports a widget only while one of the application's windows is
    // active, so the test cannot go on before that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    // The order runs by kind of value rather than by position on screen: both centres, both major
    // axes, both minor axes, both angles. Trace stands at both ends, so the last of the 14 Tab
    // presses checks that the focus wraps round.
    const QWidget* order[] = {Form->ButtonTrace, Form->ButtonACP, Form->ButtonAFD,  Form->eNbPoints,
                              Form->eX1,         Form->eY1,       Form->eX2,        Form->eY2,
                              Form->eMajor1,     Form->eMajor2,   Form->eMinor1,    Form->eMinor2,
                              Form->eTheta1,     Form->eTheta2,   Form->ButtonTrace};
    EXPECT_EQ(QApplication::focusWidget(), Form->ButtonTrace);
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << i;
    }
}

TEST_F(WindowTest, EnterAndSpacePressTheFocusedButtonOnly) {
    // With zero points a Trace leaves a plain white picture. Axes still present therefore mean
    // that no Trace ran, and white alone means that one did.
    Form->eNbPoints->setText("0");
    QTest::keyClick(Form->eNbPoints, Qt::Key_Return);
    EXPECT_TRUE(IsStartupPicture(Picture()));

    QTest::keyClick(Form->ButtonTrace, Qt::Key_Return);
    EXPECT_FALSE(IsStartupPicture(Picture()));
    EXPECT_EQ(Histogram().size(), 1u); // blank white

    // Space and the keypad's Enter press it too: each replaces the picture by a new one.
    const TKVZBitmap* before = Form->Picture();
    // Two blank pictures have equal pixels, so the addresses are compared instead. This needs the
    // old picture to be alive while the new one is made, or the same address could come back.
    QTest::keyClick(Form->ButtonTrace, Qt::Key_Space);
    EXPECT_NE(Form->Picture(), before);
    before = Form->Picture();
    QTest::keyClick(Form->ButtonTrace, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_NE(Form->Picture(), before);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(WindowTest, ErrorBoxCaptionIconButtonAndPeriod) {
    // An empty edit is refused like any other text that is not an integer, and the message then
    // quotes nothing between its isolates.
    Form->eNbPoints->setText("");
    Form->ButtonTrace->click();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Title, "DemoBivista");
    EXPECT_EQ(Boxes[0].Text, Refusal("", "entière"));
    EXPECT_EQ(Boxes[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(Boxes[0].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(Boxes[0].Modality, Qt::ApplicationModal);
}

TEST_F(WindowTest, PointLocaleRejectsTheCommaDefaults) {
    UseSeparator(QLocale::English);
    EXPECT_EQ(Form->DecimalSeparator(), ".");
    // The edits still hold the comma defaults. The integers before theta convert in any locale, so
    // the Trace gets as far as "0,5" and stops there.
    Form->ButtonTrace->click();
    EXPECT_EQ(OnlyBoxText(), Refusal("0,5", "en virgule flottante"));
    // Stopped at step 5: the centre and both semi-axes of cloud 1 are stored.
    EXPECT_EQ(Form->Ellipse(1)->Center.X, 150);
    EXPECT_EQ(Form->Ellipse(1)->Minor, 20);
    // Theta keeps the 0 it had before any Trace, as the refused text stores nothing.
    EXPECT_EQ(Form->Ellipse(1)->Theta, 0);
    EXPECT_TRUE(IsStartupPicture(Picture()));

    UseSeparator(QLocale::French);
    EXPECT_EQ(Form->DecimalSeparator(), ",");
}

// Trace converts and stores one value at a time: X, Y, major, minor and theta of cloud 1 are steps
// 1 to 5, those of cloud 2 steps 6 to 10. The number of points comes only at step 13, after the
// picture and the lists have been replaced. Nothing is rolled back, so what a failure leaves
// behind depends on the step it stopped at.
TEST_F(WindowTest, TraceFailureStates) {
    // First a good Trace, so that a failure's leftovers can be told apart.
    Form->eNbPoints->setText("10");
    Form->ButtonTrace->click();
    ASSERT_TRUE(Boxes.empty());
    ASSERT_EQ(Form->Cloud(1)->Count(), 10u);
    const auto goodPicture = Snapshot();

    // Step 1 fails: nothing changes.
    Form->eX1->setText("abc");
    // A valid value behind the refused one: the centre's Y must stay 150, which shows that
    // conversion stops at the first failure.
    Form->eY1->setText("7");
    // Taken once, after the good Trace has painted, and compared until the last Trace of the test.
    const int paints = Paints.Count;
    Form->ButtonTrace->click();
    EXPECT_EQ(OnlyBoxText(), Refusal("abc", "entière"));
    EXPECT_EQ(Form->Ellipse(1)->Center.Y, 150);
    EXPECT_EQ(Form->Cloud(1)->Count(), 10u);
    EXPECT_EQ(Snapshot(), goodPicture);

    // Step 8 fails: steps 1 to 7 are stored, the rest, the picture and the lists are not.
    Boxes.clear();
    Form->eX1->setText("1");
    Form->eTheta1->setText("-1,5");
    // Accepted forms of an integer: "$10" is hexadecimal and gives 16, and a leading blank as in "
    // 77" is skipped. "1.5" is refused. The "12" after it is valid but never reached, so the minor
    // axis stays 30.
    Form->eX2->setText("$10");
    Form->eY2->setText(" 77");
    Form->eMajor2->setText("1.5");
    Form->eMinor2->setText("12");
    Form->ButtonTrace->click();
    EXPECT_EQ(OnlyBoxText(), Refusal("1.5", "entière"));
    EXPECT_EQ(Form->Ellipse(1)->Center.X, 1);
    EXPECT_EQ(Form->Ellipse(1)->Center.Y, 7);
    EXPECT_EQ(Form->Ellipse(1)->Theta, -1.5);
    EXPECT_EQ(Form->Ellipse(2)->Center.X, 16);
    EXPECT_EQ(Form->Ellipse(2)->Center.Y, 77);
    EXPECT_EQ(Form->Ellipse(2)->Major, 100);
    EXPECT_EQ(Form->Ellipse(2)->Minor, 30);
    EXPECT_EQ(Form->Cloud(2)->Count(), 10u);
    EXPECT_EQ(Snapshot(), goodPicture);

    // Step 13 fails: all ten values, a blank picture not yet shown, empty lists.
    Boxes.clear();
    // Major is now valid, so the "12" left in eMinor2 by the previous case is stored as well, and
    // the failure moves on to the number of points, where the inner blank is refused.
    Form->eMajor2->setText("50");
    Form->eNbPoints->setText("1 000");
    Form->ButtonTrace->click();
    EXPECT_EQ(OnlyBoxText(), Refusal("1 000", "entière"));
    EXPECT_EQ(Form->Ellipse(2)->Major, 50);
    EXPECT_EQ(Form->Ellipse(2)->Minor, 12);
    EXPECT_EQ(Form->Cloud(1)->Count(), 0u);
    EXPECT_EQ(Form->Cloud(2)->Count(), 0u);
    EXPECT_EQ(Histogram().size(), 1u);
    EXPECT_EQ(Paints.Count, paints); // no repaint was asked for by any failed Trace

    // A zero semi-axis in cloud 2: cloud 1 complete and plotted, cloud 2 empty, no repaint.
    Boxes.clear();
    Form->eNbPoints->setText("5");
    Form->eMinor2->setText("0");
    Form->ButtonTrace->click();
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Form->Cloud(1)->Count(), 5u);
    EXPECT_EQ(Form->Cloud(2)->Count(), 0u);
    // Cloud 2 is empty here, so the expected picture holds just the five marks of cloud 1.
    EXPECT_EQ(Snapshot(), MarksOf(*Form->Cloud(1), *Form->Cloud(2)));
    EXPECT_EQ(Paints.Count, paints);

    // A zero semi-axis in cloud 1: nothing plotted.
    Boxes.clear();
    // eMinor2 is still 0, but cloud 1 is sampled first, so its fault ends the Trace and this is
    // the only box.
    Form->eMajor1->setText("0");
    Form->eMinor1->setText("0");
    Form->ButtonTrace->click();
    EXPECT_EQ(OnlyBoxText(), QString::fromUtf8("Opération en virgule flottante incorrecte."));
    EXPECT_EQ(Form->Cloud(1)->Count(), 0u);
    EXPECT_EQ(Histogram().size(), 1u);

    // After the boxes, the buttons work again.
    Boxes.clear();
    Form->eMajor1->setText("100");
    Form->eMinor1->setText("20");
    Form->eMinor2->setText("30");
    Form->ButtonTrace->click();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Form->Cloud(2)->Count(), 5u);
    // No events are processed between the click and this check, so a good Trace has painted by the
    // time click() returns.
    EXPECT_GT(Paints.Count, paints);
}

TEST_F(WindowTest, AnalysisFailuresDrawNothing) {
    struct TCase {
        const char* Name;
        const char* Points;
        const char* Minor2;
        bool Acp;
        const char* Message;
    };
    // The cases share one window, and the Trace in the loop sets up the clouds for each. One point
    // per cloud leaves no spread around the cloud's own mean. A zero minor axis makes the Trace
    // fail after cloud 1 got its 4 points, which leaves cloud 2 empty.
    const TCase cases[] = {
        {"ACP before any points", "0", "30", true, "Opération en virgule flottante incorrecte."},
        {"AFD before any points", "0", "30", false, "Opération en virgule flottante incorrecte."},
        {"AFD with one point each", "1", "30", false, "Division par zéro en virgule flottante."},
        {"AFD with cloud 2 empty", "4", "0", false, "Opération en virgule flottante incorrecte."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        Form->eNbPoints->setText(c.Points);
        Form->eMinor2->setText(c.Minor2);
        Form->ButtonTrace->click();
        // Drops the box of the preparing Trace, which fails on purpose in the last case, so that
        // OnlyBoxText sees only the analysis.
        Boxes.clear();
        const auto before = Snapshot();
        const int paints = Paints.Count;
        (c.Acp ? Form->ButtonACP : Form->ButtonAFD)->click();
        EXPECT_EQ(OnlyBoxText(), QString::fromUtf8(c.Message));
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(Paints.Count, paints);
    }

    // All points at one position: both ellipses of unit size around the same centre.
    Boxes.clear();
    Form->eNbPoints->setText("3");
    Form->eMinor2->setText("1");
    Form->eMajor2->setText("1");
    Form->eMinor1->setText("1");
    Form->eMajor1->setText("1");
    // Moves cloud 2 onto the default centre of cloud 1, (150, 150), so the six points of both
    // clouds have no spread for ACP to work with.
    Form->eX2->setText("150");
    Form->eY2->setText("150");
    Form->ButtonTrace->click();
    ASSERT_TRUE(Boxes.empty());
    Form->ButtonACP->click();
    EXPECT_EQ(OnlyBoxText(), QString::fromUtf8("Division par zéro en virgule flottante."));
}

TEST_F(WindowTest, TypicalUseTraceAcpAfd) {
    Form->ButtonTrace->click();
    ASSERT_TRUE(Boxes.empty()) << OnlyBoxText().toStdString();
    ASSERT_EQ(Form->Cloud(1)->Count(), 1000u);
    ASSERT_EQ(Form->Cloud(2)->Count(), 1000u);
    auto colours = Histogram();
    EXPECT_GT(colours[clBlue], 0);
    EXPECT_GT(colours[clRed], 0);
    // count() rather than [], which would add the missing colour to the map with a 0.
    EXPECT_EQ(colours.count(clBlack), 0u); // the start-up axes are gone

    Form->ButtonACP->click();
    const auto afterAcp = Snapshot();
    // The analysis works from the clouds, not from the picture, so the segment already drawn does
    // not change the result.
    Form->ButtonACP->click(); // the same segment over itself
    EXPECT_EQ(Snapshot(), afterAcp);
    Form->ButtonAFD->click();
    ASSERT_TRUE(Boxes.empty()) << OnlyBoxText().toStdString();
    colours = Histogram();
    EXPECT_GT(colours[clMaroon], 100);
    EXPECT_GT(colours[clOlive], 100);

    // Each press drew its axis of the points drawn, over what was there.
    const TKVZSegment acp = PrincipalAxis(*Form->Cloud(1), *Form->Cloud(2));
    const TKVZSegment afd = DiscriminantAxis(*Form->Cloud(1), *Form->Cloud(2));
    // Built up in the order of the presses and compared after each axis, because AFD's segment
    // goes over ACP's where they cross.
    TKVZBitmap expected = Replay(*Form->Cloud(1), *Form->Cloud(2));
    DrawSegment(expected, acp, clMaroon);
    EXPECT_EQ(afterAcp, Pixels(expected));
    DrawSegment(expected, afd, clOlive);
    EXPECT_EQ(Snapshot(), Pixels(expected));
    // Both pass through the mean of all points, in the middle of the segment.
    double sx = 0, sy = 0;
    for (int c = 1; c <= 2; ++c)
        for (std::size_t i = 0; i < Form->Cloud(c)->Count(); ++i) {
            sx += (*Form->Cloud(c))[i].X;
            sy += (*Form->Cloud(c))[i].Y;
        }
    // Divided by the 2000 points of both clouds and cut to whole pixels, to pick one point to look
    // up on screen.
    const int mx = static_cast<int>(sx / 2000), my = static_cast<int>(sy / 2000);
    for (const TKVZSegment& s : {acp, afd}) {
        EXPECT_NEAR(static_cast<double>(s.X1 + s.X2) / 2.0, sx / 2000, 1.5);
        EXPECT_NEAR(static_cast<double>(s.Y1 + s.Y2) / 2.0, sy / 2000, 1.5);
    }
    // What is on screen is the picture.
    const QImage shown = Form->PaintBox1->grab().toImage();
    // Rows follow each other without gaps, 473 words each: a mean of (125, 200) would be word 200
    // * 473 + 125 = 94725. Alpha is compared too, so the picture's words must carry 0xFF in the
    // top byte.
    EXPECT_EQ(shown.pixel(mx, my), Picture().Rgb32()[my * 473 + mx]);

    Form->ButtonTrace->click();
    colours = Histogram();
    EXPECT_EQ(colours.count(clMaroon), 0u);
    EXPECT_EQ(colours.count(clOlive), 0u);
    EXPECT_GT(colours[clBlue], 0);
}

// Under AddressSanitizer the address space is reserved up front, so a lowered limit cannot
// tell a Trace's allocation apart.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(WindowTest, TraceBeyondMemoryShowsTheBoxAndGoesOn) {
    // The statement runs in a child process, so the lowered limit cannot starve the other tests.
    // The child reports through its exit code and leaves by _Exit, which skips destructors and
    // does not flush stdio, hence the fflush before it.
    EXPECT_EXIT(
        {
            long pages = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                // The first field of statm is the size of the address space in pages, the quantity
                // that RLIMIT_AS caps. The limit is then set 512 MiB above it: too little for one
                // cloud of 100000000 points at 16 bytes, yet ample for the Trace of 10 points that
                // must succeed afterwards.
                if (std::fscanf(statm, "%ld", &pages) != 1)
                    pages = 0;
                std::fclose(statm);
            }
            const rlim_t current =
                static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = current + (rlim_t{512} << 20);
            setrlimit(RLIMIT_AS, &limit);

            Form->eNbPoints->setText("100000000"); // 1.6 GB of points per cloud
            Form->ButtonTrace->click();
            bool ok =
                Boxes.size() == 1 && Boxes[0].Text == QString::fromUtf8("Mémoire insuffisante.");
            Boxes.clear();
            Form->eNbPoints->setText("10");
            Form->ButtonTrace->click();
            ok = ok && Boxes.empty() && Form->Cloud(1)->Count() == 10 &&
                 Form->Cloud(2)->Count() == 10;
            std::fflush(stdout);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

TEST_F(WindowTest, ResizingShowsTheSamePictureInTheSamePlace) {
    Form->eNbPoints->setText("50");
    Form->ButtonTrace->click();
    const QImage before = Form->PaintBox1->grab().toImage();
    // Larger than the area the controls need, so a picture that was stretched or centred in the
    // window would show up in the geometry or the grab.
    Form->resize(900, 700);
    Form->showMinimized();
    Form->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(Form->PaintBox1->geometry(), QRect(24, 32, 473, 369));
    EXPECT_EQ(Form->PaintBox1->grab().toImage(), before);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheEventLoopWithZero) {
    Form->eNbPoints->setText("2000");
    Form->ButtonTrace->click();
    // A zero timer fires once exec() is running; closing the window before that would leave no
    // loop to end. By default Qt quits when the last visible window closes, and exec() then
    // returns 0.
    QTimer::singleShot(0, Form.get(), [this] { Form->close(); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(Form->isVisible());
}
