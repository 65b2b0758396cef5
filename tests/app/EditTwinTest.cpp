// The edit box against Qt's own line edit, its literal twin: each case drives a TEdit, then a
// QLineEdit of the same size and font, with the same key, mouse, input-method and drop events,
// and compares after every step what a user (and the system around the box) can see: the text,
// the cursor, the selection, undo and redo, both clipboards, whether a key went on to the
// window, the cursor's rectangle given to input methods, and the pixels where the text is short.
// The same cases run offscreen (Windows' key scheme) and on X11 (X11's scheme, with the X11
// selection), and on X11 once more with Qt's accessibility bridge on, comparing the events
// that screen readers hear of the cursor and the selection.
//
// Known differences, each where the box is knowingly better:
// - a click past a text being composed lands in the text (QLineEdit's cursor goes past its
//   end, the composition counted in), tested at the end of this file;
// - undo and redo tell screen readers what changed (QLineEdit says nothing), and a screen
//   reader's insert or delete edits in place, keeping the cursor and the undo history
//   (QLineEdit replaces the whole text); a run of erased characters is one removal event;
// - a screen reader's character extents are where the glyphs are drawn;
// - beyond the stretch of a few thousand characters the box lays out, the scroll may differ
//   by one pixel of rounding, and input methods see that stretch, not the whole text;
// - redoing a one-character selection typed over (Shift+Left, a key, undo, redo) leaves
//   QLineEdit with a selection from -1 to 1; the box with none (tested at the end too).
#include "Edit.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStyleHints>
#include <QTest>
#include <QTextCharFormat>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// Calls f on the box as the class it is.
template <typename F> auto On(QWidget* box, F f) {
    if (auto* ours = dynamic_cast<TEdit*>(box))
        return f(*ours);
    return f(*static_cast<QLineEdit*>(box));
}

// What can be seen of a box after a step.
struct TSeen {
    QString Text;
    qsizetype Cursor = 0;
    qsizetype SelectionStart = -1;
    QString Selected;
    bool Undo = false;
    bool Redo = false;
    QString Clipboard;
    QString Primary;
    int Accepted = -1; // the last key: 2 bits, the shortcut override's and the press's
    QRect CursorRect;
    Qt::LayoutDirection Direction = Qt::LeftToRight;
    QString Heard; // what screen readers were told of the cursor and the selection
    QImage Pixels; // only where the text is short

    bool operator==(const TSeen& other) const {
        // Beyond the stretch that the box lays out, the scroll may differ by the rounding of a
        // pixel: the box measures from the stretch's start, QLineEdit from the text's.
        const bool longText = Text.size() > 2000;
        const QRect a = CursorRect, b = other.CursorRect;
        const bool rectsMatch =
            longText ? std::abs(a.x() - b.x()) <= 1 && a.y() == b.y() && a.size() == b.size()
                     : a == b;
        return Text == other.Text && Cursor == other.Cursor &&
               SelectionStart == other.SelectionStart && Selected == other.Selected &&
               Undo == other.Undo && Redo == other.Redo && Clipboard == other.Clipboard &&
               Primary == other.Primary && Accepted == other.Accepted && rectsMatch &&
               Direction == other.Direction && Heard == other.Heard && Pixels == other.Pixels;
    }
};

std::ostream& operator<<(std::ostream& out, const TSeen& s) {
    out << "text \"" << s.Text.left(40).toStdString() << (s.Text.size() > 40 ? "...\"" : "\"")
        << " (" << s.Text.size() << ") cursor " << s.Cursor << " selection " << s.SelectionStart
        << " \"" << s.Selected.left(40).toStdString() << "\" undo " << s.Undo << " redo " << s.Redo
        << " clipboard \"" << s.Clipboard.left(20).toStdString() << "\" primary \""
        << s.Primary.left(20).toStdString() << "\" accepted " << s.Accepted << " cursor rect "
        << s.CursorRect.x() << "," << s.CursorRect.y() << " " << s.CursorRect.width() << "x"
        << s.CursorRect.height() << " direction " << s.Direction << " heard \""
        << s.Heard.toStdString() << "\"" << (s.Pixels.isNull() ? " no pixels" : " pixels");
    return out;
}

// The last key's acceptance, kept per box run.
int LastAccepted = -1;

// The cursor's and the selection's events that reach screen readers from the box driven.
QObject* Heard = nullptr;
QString HeardSince;

void Hear(QAccessibleEvent* event) {
    if (event->object() != Heard)
        return;
    if (event->type() == QAccessible::TextCaretMoved) {
        HeardSince += QStringLiteral("caret %1; ")
                          .arg(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
    } else if (event->type() == QAccessible::TextSelectionChanged) {
        const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
        HeardSince += QStringLiteral("selection %1-%2 caret %3; ")
                          .arg(selection->selectionStart())
                          .arg(selection->selectionEnd())
                          .arg(selection->cursorPosition());
    }
}

using TStep = std::function<void(QWidget*)>;

// A key as the keyboard sends it: the shortcut override first, then the press and the release.
TStep Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
          const QString& text = QString()) {
    return [=](QWidget* box) {
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text);
        override.ignore();
        QApplication::sendEvent(box, &override);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(box, &release);
        LastAccepted = (override.isAccepted() ? 2 : 0) + (press.isAccepted() ? 1 : 0);
    };
}

// Characters typed one key each (a surrogate pair is one key).
TStep Type(const QString& text) {
    return [=](QWidget* box) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype n = text[i].isHighSurrogate() ? 2 : 1;
            Key(Qt::Key_unknown, Qt::NoModifier, text.mid(i, n))(box);
            i += n - 1;
        }
    };
}

// The mouse, at a point of the box.
TStep Press(QPoint at, Qt::MouseButton button = Qt::LeftButton,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return [=](QWidget* box) { QTest::mousePress(box, button, modifiers, at); };
}
TStep Move(QPoint at) {
    return [=](QWidget* box) {
        QMouseEvent move(QEvent::MouseMove, at, box->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(box, &move);
    };
}
TStep Release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    return [=](QWidget* box) { QTest::mouseRelease(box, button, Qt::NoModifier, at); };
}
TStep Click(QPoint at, Qt::MouseButton button = Qt::LeftButton,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return [=](QWidget* box) {
        Press(at, button, modifiers)(box);
        Release(at, button)(box);
    };
}
TStep DoubleClick(QPoint at) {
    return [=](QWidget* box) { QTest::mouseDClick(box, Qt::LeftButton, Qt::NoModifier, at); };
}

// An input method's event: text being composed (with the cursor at its end) or committed.
TStep Compose(const QString& preedit) {
    return [=](QWidget* box) {
        QList<QInputMethodEvent::Attribute> attributes;
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 0,
                                                   static_cast<int>(preedit.size()), underline);
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor,
                                                   static_cast<int>(preedit.size()), 1);
        QInputMethodEvent event(preedit, attributes);
        QApplication::sendEvent(box, &event);
    };
}
TStep Commit(const QString& text, int replaceFrom = 0, int replaceLength = 0) {
    return [=](QWidget* box) {
        QInputMethodEvent event;
        event.setCommitString(text, replaceFrom, replaceLength);
        QApplication::sendEvent(box, &event);
    };
}

// A text dragged from elsewhere and dropped at a point.
TStep Drop(QPoint at, const QString& text) {
    return [=](QWidget* box) {
        QMimeData dragged;
        dragged.setText(text);
        QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &move);
        QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
    };
}

// The box's own calls, as the program and screen readers make them.
TStep Select(int start, int length) {
    return [=](QWidget* box) { On(box, [&](auto& e) { e.setSelection(start, length); }); };
}
TStep SetText(const QString& text) {
    return [=](QWidget* box) { On(box, [&](auto& e) { e.setText(text); }); };
}
TStep Repeat(int times, TStep step) {
    return [=](QWidget* box) {
        for (int i = 0; i < times; ++i)
            step(box);
    };
}

const Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
const Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
const TStep Undo = Key(Qt::Key_Z, Ctrl);
const TStep Redo = Key(Qt::Key_Z, CtrlShift);

const QString Smile = QString::fromUtf8("\U0001F600");
const QString Hebrew = QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD");
const QString Arabic = QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627");

struct TTwinCase {
    const char* Name;
    QString Start; // the cursor starts at its end
    std::vector<TStep> Steps;
};

void PrintTo(const TTwinCase& c, std::ostream* out) {
    *out << c.Name;
}

class EditTwinTest : public ::testing::TestWithParam<TTwinCase> {
protected:
    QWidget Window;
    TEdit* Ours = new TEdit(QString(), &Window);
    QLineEdit* Theirs = new QLineEdit(&Window);
    int FlashTime = 0;

    void SetUp() override {
        Theirs->setMaxLength(std::numeric_limits<int>::max());
        // The boxes of the window: 57 x 21, side by side.
        Ours->setGeometry(8, 8, 57, 21);
        Theirs->setGeometry(72, 8, 57, 21);
        Window.resize(140, 40);
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        // On X11 both clipboards are compared.
        if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
            ASSERT_TRUE(QGuiApplication::clipboard()->supportsSelection());
        }
        // A cursor that does not blink, so that both boxes show it at every step.
        FlashTime = QGuiApplication::styleHints()->cursorFlashTime();
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        QAccessible::installUpdateHandler(Hear);
        QAccessible::setActive(true);
    }
    void TearDown() override {
        QAccessible::installUpdateHandler(nullptr);
        QGuiApplication::styleHints()->setCursorFlashTime(FlashTime);
    }

    static TSeen See(QWidget* box) {
        TSeen seen = On(box, [](auto& e) {
            TSeen s;
            s.Text = e.text();
            s.Cursor = e.cursorPosition();
            s.SelectionStart = e.selectionStart();
            s.Selected = e.selectedText();
            s.Undo = e.isUndoAvailable();
            s.Redo = e.isRedoAvailable();
            return s;
        });
        QClipboard* clipboard = QGuiApplication::clipboard();
        seen.Clipboard = clipboard->text();
        if (clipboard->supportsSelection())
            seen.Primary = clipboard->text(QClipboard::Selection);
        seen.Accepted = LastAccepted;
        // A paint first: QLineEdit scrolls its text as it paints.
        const QImage pixels = box->grab().toImage();
        if (seen.Text.size() <= 64)
            seen.Pixels = pixels;
        seen.CursorRect = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        seen.Direction = box->layoutDirection();
        seen.Heard = HeardSince;
        HeardSince.clear();
        return seen;
    }

    // Runs a case on one box, from the same start as the other's: the clipboards holding known
    // texts, the focus in the box.
    std::vector<TSeen> Run(QWidget* box, const TTwinCase& c) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("CLIP"));
        if (clipboard->supportsSelection())
            clipboard->setText(QStringLiteral("PRIMARY"), QClipboard::Selection);
        On(box, [&](auto& e) { e.setText(c.Start); });
        box->setLayoutDirection(Qt::LeftToRight);
        box->setFocus(Qt::OtherFocusReason);
        LastAccepted = -1;
        Heard = box;
        HeardSince.clear();
        std::vector<TSeen> seen{See(box)};
        for (const TStep& step : c.Steps) {
            step(box);
            seen.push_back(See(box));
        }
        // Leaving the box, as screen readers hear it.
        box->clearFocus();
        seen.push_back(See(box));
        Heard = nullptr;
        return seen;
    }
};

} // namespace

TEST_P(EditTwinTest, AnswersAsQLineEdit) {
    const TTwinCase& c = GetParam();
    const std::vector<TSeen> ours = Run(Ours, c);
    const std::vector<TSeen> theirs = Run(Theirs, c);
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (ours[i].Pixels != theirs[i].Pixels && std::getenv("DEMOBIVISTA_TWIN_PIXELS")) {
            ours[i].Pixels.save(QStringLiteral("/tmp/twin-ours-%1.png").arg(i));
            theirs[i].Pixels.save(QStringLiteral("/tmp/twin-theirs-%1.png").arg(i));
        }
        ASSERT_EQ(ours[i], theirs[i]) << "after step " << i;
    }
}

// Points of the 57-pixel box: near its left edge, its middle and its right edge.
const QPoint Left(6, 10), Middle(28, 10), Right(50, 10);

INSTANTIATE_TEST_SUITE_P(
    TypingAndErasing, EditTwinTest,
    ::testing::Values(
        TTwinCase{"TypedAtTheEnd", "12", {Type("3")}},
        TTwinCase{"HomeThenTyped", "12", {Key(Qt::Key_Home), Type("0")}},
        TTwinCase{"BackspaceDeleteAndTheirWords",
                  "12 345 67",
                  {Key(Qt::Key_Backspace), Key(Qt::Key_Left), Key(Qt::Key_Left),
                   Key(Qt::Key_Delete), Key(Qt::Key_Backspace, Ctrl), Key(Qt::Key_Home),
                   Key(Qt::Key_Delete, Ctrl)}},
        TTwinCase{"BackspaceWithOtherModifiers",
                  "1234",
                  {Key(Qt::Key_Backspace, Qt::AltModifier),
                   Key(Qt::Key_Backspace, Qt::MetaModifier),
                   Key(Qt::Key_Backspace, Qt::ShiftModifier)}},
        TTwinCase{"KillToTheEndAndTheLine",
                  "12 345",
                  {Key(Qt::Key_Home), Key(Qt::Key_Right), Key(Qt::Key_K, Ctrl), Undo,
                   Key(Qt::Key_U, Ctrl), Undo}},
        TTwinCase{"KeysTheBoxDoesNotUse",
                  "12",
                  {Key(Qt::Key_Return), Key(Qt::Key_Enter), Key(Qt::Key_Escape), Key(Qt::Key_F5),
                   Key(Qt::Key_Up), Key(Qt::Key_PageDown), Key(Qt::Key_S, Ctrl),
                   Key(Qt::Key_Tab, Ctrl)}},
        TTwinCase{"ControlAndFormatCharacters",
                  "a",
                  {Type(QString::fromUtf8("\u200D\u200F")), Key(Qt::Key_unknown, Ctrl, "x"),
                   Key(Qt::Key_unknown, Qt::NoModifier, "\x01"), Type(QString(QChar(0xE000)))}}),
    [](const ::testing::TestParamInfo<TTwinCase>& row) { return row.param.Name; });

INSTANTIATE_TEST_SUITE_P(
    Moves, EditTwinTest,
    ::testing::Values(
        TTwinCase{"WordMoves",
                  "12 345 6",
                  {Key(Qt::Key_Left, Ctrl), Key(Qt::Key_Left, Ctrl), Key(Qt::Key_Left, Ctrl),
                   Key(Qt::Key_Right, Ctrl), Key(Qt::Key_Right, Ctrl), Key(Qt::Key_Right, Ctrl)}},
        TTwinCase{"WordsEndAtPunctuation",
                  "1,5 -2.e+3",
                  {Key(Qt::Key_Home), Repeat(6, Key(Qt::Key_Right, Ctrl)),
                   Repeat(6, Key(Qt::Key_Left, Ctrl))}},
        TTwinCase{"WordsAroundSpecialCharacters",
                  QString::fromUtf8("a\uFFFCb\tc\u00A0d\u2028e\x01f"),
                  {Key(Qt::Key_Home), Repeat(7, Key(Qt::Key_Right, Ctrl)),
                   Repeat(7, Key(Qt::Key_Left, Ctrl))}},
        TTwinCase{"ArrowsCollapseASelectionAtItsEdge",
                  "hello world",
                  {Key(Qt::Key_A, Ctrl), Key(Qt::Key_Left), Key(Qt::Key_Home),
                   Repeat(3, Key(Qt::Key_Right, Shift)), Key(Qt::Key_Right),
                   Key(Qt::Key_Left, Shift), Key(Qt::Key_Left), Key(Qt::Key_End, Shift),
                   Key(Qt::Key_Right, Ctrl), Key(Qt::Key_Home, Shift), Key(Qt::Key_Left, Ctrl)}},
        TTwinCase{"SurrogatePairsAndMarks",
                  "a" + Smile + QString::fromUtf8("e\u0301") + "b",
                  {Key(Qt::Key_Left), Key(Qt::Key_Left), Key(Qt::Key_Left), Key(Qt::Key_Backspace),
                   Key(Qt::Key_Delete), Key(Qt::Key_Left, Shift), Key(Qt::Key_End),
                   Key(Qt::Key_Backspace)}},
        TTwinCase{"ProgramSelections",
                  "123456",
                  {Select(1, 3), Key(Qt::Key_Right, Shift), Select(5, -4), Key(Qt::Key_Left),
                   Select(2, 0), Type("x")}}),
    [](const ::testing::TestParamInfo<TTwinCase>& row) { return row.param.Name; });

INSTANTIATE_TEST_SUITE_P(
    KeyboardSelections, EditTwinTest,
    ::testing::Values(TTwinCase{"ShiftArrowsAndTyping",
                                "1234",
                                {Key(Qt::Key_Left, Shift), Key(Qt::Key_Left, Shift), Type("9")}},
                      TTwinCase{"ShiftHomeEndAndCtrlShiftArrows",
                                "12 345 6",
                                {Key(Qt::Key_Home, Shift), Key(Qt::Key_End, Shift),
                                 Key(Qt::Key_Home), Key(Qt::Key_Right, CtrlShift),
                                 Key(Qt::Key_Right, CtrlShift), Key(Qt::Key_Left, CtrlShift)}},
                      TTwinCase{"SelectAllTwiceAndCopy",
                                "0,5",
                                {Key(Qt::Key_A, Ctrl), Key(Qt::Key_A, Ctrl), Key(Qt::Key_C, Ctrl),
                                 Key(Qt::Key_End), Key(Qt::Key_V, Ctrl)}}),
    [](const ::testing::TestParamInfo<TTwinCase>& row) { return row.param.Name; });

INSTANTIATE_TEST_SUITE_P(
    Mouse, EditTwinTest,
    ::testing::Values(
        TTwinCase{"ClicksAndShiftClicks",
                  "12 345",
                  {Click(Left), Click(Right, Qt::LeftButton, Shift), Click(Middle),
                   Click(Left, Qt::LeftButton, Shift)}},
        TTwinCase{"DragWithinTheLine", "12 345", {Press(Left), Move(Middle), Release(Middle)}},
        TTwinCase{"DragEndingBelowOrAboveTheLine",
                  "12 345",
                  {Press(Middle), Move(QPoint(30, 40)), Release(QPoint(30, 40)), Press(Middle),
                   Move(QPoint(20, -20)), Release(QPoint(20, -20))}},
        TTwinCase{"DoubleAndTripleClicks",
                  "12 345,6",
                  {DoubleClick(Right), Click(Right), DoubleClick(Left), DoubleClick(Middle)}},
        TTwinCase{"ClicksInALongText",
                  "0123456789 0123456789 0123456789",
                  {Click(Left), Click(Right), Key(Qt::Key_End), Click(Left), Click(Right)}}),
    [](const ::testing::TestParamInfo<TTwinCase>& row) { return row.param.Name; });

INSTANTIATE_TEST_SUITE_P(
    UndoAndRedo, EditTwinTest,
    ::testing::Values(
        TTwinCase{"TypedRunThenRedo", "1", {Type("23"), Undo, Redo, Undo, Undo}},
        TTwinCase{
            "AMoveEndsARun", "1", {Type("2"), Key(Qt::Key_Home), Type("0"), Undo, Undo, Redo}},
        TTwinCase{"TypingOverASelection",
                  "hello world",
                  {Key(Qt::Key_Home, Shift), Type("xy"), Undo, Undo, Redo, Redo}},
        TTwinCase{"TypingOverASelectionAfterTyping",
                  "",
                  {Type("ab"), Key(Qt::Key_Home, Shift), Type("x"), Undo, Undo, Redo, Redo}},
        TTwinCase{"ErasedRunsAndReplacedSelections",
                  "1234",
                  {Key(Qt::Key_Backspace), Key(Qt::Key_Backspace), Undo, Key(Qt::Key_A, Ctrl),
                   Type("x"), Undo, Undo, Redo}},
        TTwinCase{"DeletesThenBackspacesThenTyping",
                  "12345",
                  {Key(Qt::Key_Home), Key(Qt::Key_Delete), Key(Qt::Key_Delete), Key(Qt::Key_End),
                   Key(Qt::Key_Backspace), Type("9"), Undo, Undo, Undo, Redo, Redo}},
        TTwinCase{"CutAndPaste",
                  "abc",
                  {Key(Qt::Key_Left, Shift), Key(Qt::Key_X, Ctrl), Key(Qt::Key_Home),
                   Key(Qt::Key_V, Ctrl), Key(Qt::Key_Insert, Shift), Undo, Undo, Undo, Redo}},
        TTwinCase{"PasteAfterTyping",
                  "",
                  {Type("ab"), Key(Qt::Key_V, Ctrl), Type("c"), Undo, Undo, Undo}},
        TTwinCase{"DropAfterTyping", "1", {Type("ab"), Drop(Right, "5"), Undo, Redo}},
        TTwinCase{"DropElsewhere", "12345", {Type("ab"), Drop(Left, "x"), Undo, Undo}},
        TTwinCase{"ProgramTextClearsTheHistory", "1", {Type("2"), SetText("7"), Undo}}),
    [](const ::testing::TestParamInfo<TTwinCase>& row) { return row.param.Name; });

INSTANTIATE_TEST_SUITE_P(
    Clipboards, EditTwinTest,
    ::testing::Values(
        TTwinCase{"CopyCutPasteKeys",
                  "abc",
                  {Key(Qt::Key_Home, Shift), Key(Qt::Key_C, Ctrl), Key(Qt::Key_End),
                   Key(Qt::Key_V, Ctrl), Key(Qt::Key_Left, Shift), Key(Qt::Key_Insert, Ctrl),
                   Key(Qt::Key_Delete, Shift), Key(Qt::Key_Insert, Shift)}},
        TTwinCase{"PasteOverASelection", "abc", {Key(Qt::Key_Left, Shift), Key(Qt::Key_V, Ctrl)}},
        TTwinCase{"X11SelectionFromKeysAndMouse",
                  "12 345",
                  {Key(Qt::Key_Left, Shift), Key(Qt::Key_Home, Shift), Key(Qt::Key_A, Ctrl),
                   Key(Qt::Key_Right, CtrlShift), DoubleClick(Right), Press(Left), Move(Middle),
                   Release(Middle)}},
        TTwinCase{"MiddleClickPastesTheX11Selection",
                  "",
                  {Type("ab"), Click(Right, Qt::MiddleButton), Undo, Undo,
                   Key(Qt::Key_Insert, CtrlShift)}}),
    [](const ::testing::TestParamInfo<TTwinCase>& row) { return row.param.Name; });

INSTANTIATE_TEST_SUITE_P(
    Bidi, EditTwinTest,
    ::testing::Values(
        TTwinCase{
            "Hebrew", Hebrew, {Key(Qt::Key_Left), Key(Qt::Key_Home), Click(Right), Click(Left)}},
        TTwinCase{"Arabic", Arabic, {Key(Qt::Key_Right), Key(Qt::Key_Right, Shift), Type("1")}},
        TTwinCase{"NumbersThenHebrew",
                  "123 " + Hebrew,
                  {Key(Qt::Key_Home), Key(Qt::Key_Left), Key(Qt::Key_Right, Ctrl), Click(Middle)}},
        TTwinCase{"HebrewThenALongLatinText",
                  Hebrew + QString(6000, u'a'),
                  {Key(Qt::Key_End), Key(Qt::Key_Left), Key(Qt::Key_Home), Key(Qt::Key_Right)}},
        TTwinCase{"LatinThenHebrew", "ab " + Hebrew, {Key(Qt::Key_Left), Key(Qt::Key_Left)}}),
    [](const ::testing::TestParamInfo<TTwinCase>& row) { return row.param.Name; });

INSTANTIATE_TEST_SUITE_P(
    InputMethods, EditTwinTest,
    ::testing::Values(
        TTwinCase{"ComposeThenCommit",
                  "12",
                  {Key(Qt::Key_Left), Compose("k"), Compose("ka"), Commit("か")}},
        TTwinCase{"TwoCommitsAreOneUndo", "1", {Commit("a"), Commit("b"), Undo, Redo}},
        TTwinCase{
            "CommitReplacingTheCharacterBefore", "1e2", {Key(Qt::Key_Left), Commit("é", -1, 1)}},
        TTwinCase{"CommitOverASelection", "123", {Key(Qt::Key_Left, Shift), Commit("x"), Undo}},
        TTwinCase{
            "AClickDuringCompositionDropsIt", "1234", {Compose("ka"), Click(Left), Type("x")}},
        TTwinCase{
            "AKeyMoveDuringComposition", "1234", {Compose("ka"), Key(Qt::Key_Home), Type("x")}}),
    [](const ::testing::TestParamInfo<TTwinCase>& row) { return row.param.Name; });

INSTANTIATE_TEST_SUITE_P(
    LongTexts, EditTwinTest,
    ::testing::Values(TTwinCase{"AMillionCharactersAtBothEnds",
                                QString(1'000'000, u'7'),
                                {Type("x"), Key(Qt::Key_Left, Shift), Key(Qt::Key_Home), Type("y"),
                                 Key(Qt::Key_Right, CtrlShift), Key(Qt::Key_Delete), Undo,
                                 Key(Qt::Key_End), Key(Qt::Key_Backspace), Undo, Undo}},
                      TTwinCase{"AMillionCharactersOfWords",
                                QString("12 345 ").repeated(150'000),
                                {Key(Qt::Key_Left, Ctrl), Key(Qt::Key_Home),
                                 Key(Qt::Key_Right, Ctrl), Key(Qt::Key_End, Shift),
                                 Key(Qt::Key_Left), Click(Middle)}}),
    [](const ::testing::TestParamInfo<TTwinCase>& row) { return row.param.Name; });

// A box and a line edit side by side in a shown window, both holding a text.
struct TPair {
    QWidget Window;
    TEdit* Ours;
    QLineEdit* Theirs;

    explicit TPair(const QString& text)
        : Ours(new TEdit(text, &Window)), Theirs(new QLineEdit(text, &Window)) {
        Ours->setGeometry(8, 8, 57, 21);
        Theirs->setGeometry(72, 8, 57, 21);
        Window.show();
    }
    std::vector<QWidget*> Boxes() const { return {Ours, Theirs}; }
};

// The sizes a layout gives the box are QLineEdit's.
TEST(EditTwinSizeTest, SizeHintsAreQLineEdit) {
    TEdit ours(QStringLiteral("0,5"), nullptr);
    QLineEdit theirs(QStringLiteral("0,5"));
    EXPECT_EQ(ours.sizeHint(), theirs.sizeHint());
    EXPECT_EQ(ours.minimumSizeHint(), theirs.minimumSizeHint());
}

// Where QLineEdit is wrong, the box is right, and says so here: a click past a text being
// composed puts QLineEdit's cursor beyond the end of its text (the composition counted in),
// the box's at the end.
TEST(EditTwinKnownDifferenceTest, AClickPastACompositionLandsInTheText) {
    TPair pair(QStringLiteral("1234"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pair.Window));
    TEdit* ours = pair.Ours;
    for (QWidget* box : pair.Boxes()) {
        box->setFocus();
        Key(Qt::Key_Home)(box);
        Compose("ka")(box);
        box->grab();
        Click(Right)(box);
    }
    EXPECT_EQ(ours->cursorPosition(), 4);
    EXPECT_EQ(pair.Theirs->cursorPosition(), 6);
    Type("x")(ours);
    EXPECT_EQ(ours->text(), "1234x");
}

// Redoing a one-character selection typed over leaves QLineEdit with a selection from -1 to 1
// (no selection start, yet a selected text); the box with none.
TEST(EditTwinKnownDifferenceTest, ARedoOverAOneCharacterSelectionLeavesNone) {
    TPair pair(QStringLiteral("abc"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pair.Window));
    const TEdit* ours = pair.Ours;
    const QLineEdit* theirs = pair.Theirs;
    for (QWidget* box : pair.Boxes()) {
        box->setFocus();
        for (const TStep& step : {Key(Qt::Key_Left, Shift), Type("x"), Undo, Redo})
            step(box);
    }
    EXPECT_EQ(theirs->text(), "abx");
    EXPECT_EQ(theirs->selectionStart(), -1);
    EXPECT_EQ(theirs->selectedText(), "a");
    EXPECT_EQ(ours->text(), "abx");
    EXPECT_FALSE(ours->hasSelectedText());
    EXPECT_EQ(ours->cursorPosition(), 3);
}

// The context menu: its entries and which are enabled, as QLineEdit's, on an empty clipboard,
// with a selection and after an edit; none while a text is being composed.
TEST(EditTwinMenuTest, ContextMenuAsQLineEdit) {
    TPair pair(QStringLiteral("12 345"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pair.Window));
    // The menu that opens on a right click, as a list of its entries, then closed.
    auto menuOf = [](QWidget* box) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                                box->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(box, &event);
        QApplication::processEvents();
        QStringList entries;
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (const QAction* action : menu->actions())
                entries << action->text() + (action->isEnabled() ? " on" : " off");
            menu->close();
        }
        QApplication::processEvents();
        return entries;
    };
    const std::vector<std::pair<const char*, std::vector<TStep>>> states = {
        {"empty clipboard", {Key(Qt::Key_Home)}},
        {"a selection and a clipboard", {Key(Qt::Key_End, Shift)}},
        {"after an edit", {Type("7"), Key(Qt::Key_A, Ctrl)}},
        {"composing", {Compose("ka")}},
    };
    for (const auto& [name, steps] : states) {
        std::vector<QStringList> menus;
        for (QWidget* box : pair.Boxes()) {
            QGuiApplication::clipboard()->setText(
                name == std::string("empty clipboard") ? QString() : QStringLiteral("CLIP"));
            On(box, [](auto& e) { e.setText(QStringLiteral("12 345")); });
            box->setFocus();
            for (const TStep& step : steps)
                step(box);
            menus.push_back(menuOf(box));
        }
        EXPECT_EQ(menus[0], menus[1]) << name;
        EXPECT_EQ(menus[0].isEmpty(), name == std::string("composing")) << name;
    }
}
