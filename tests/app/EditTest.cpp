// The edit box's editing, as a line edit edits: keys, selection, clipboard, undo, characters
// beyond the 16-bit range, the mouse, focus, input methods, screen readers and a text of ten
// million characters.
#include "Edit.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <ostream>

namespace {

// A key as the keyboard sends it, with the text it types.
void Key(TEdit& edit, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // keyClick sends both the press and the release, through the same event handling as a real
    // key, so one call is one full stroke.
    QTest::keyClick(&edit, key, modifiers);
}

// The platform's first key for a standard action (Redo is Ctrl+Y or Ctrl+Shift+Z).
void Key(TEdit& edit, QKeySequence::StandardKey action) {
    // value(0) takes the first binding the platform lists and gives an empty sequence, not a read
    // out of range, where there is none; [0] is then the first stroke of that sequence.
    const QKeyCombination key = QKeySequence::keyBindings(action).value(0)[0];
    QTest::keyClick(&edit, key.key(), key.keyboardModifiers());
}

// Characters typed one key at a time (a pair of surrogates is one key).
void Type(TEdit& edit, const QString& text) {
    // For "a" followed by a smile, i = 0 sends one unit, then i = 1 sends the two units of the
    // pair together, and the loop ends at 3. A pair sent in halves would put lone surrogates in
    // the text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() ? 2 : 1;
        // The key code is unknown on purpose: the box has only the event's text to go by, so no
        // keyboard layout comes into it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
        QApplication::sendEvent(&edit, &press);
        i += n - 1;
    }
}

// Positions count UTF-16 units, so stepping over this one character moves the cursor by 2.
const QString Smile = QString::fromUtf8("\U0001F600"); // two UTF-16 units
const QString Acute = QString::fromUtf8("e\u0301");    // e and a combining mark: one grapheme

// One row of the table: the text to start from, what to do to the box, and the three things that
// must hold afterwards. Cursor counts UTF-16 units, and Selected is empty where no selection may
// remain.
struct TEditCase {
    const char* Name;
    QString Start; // the cursor starts at its end
    std::function<void(TEdit&)> Do;
    QString Text;
    qsizetype Cursor;
    QString Selected;
};

// GoogleTest finds this by the argument's type and shows the row's name when a case fails, instead
// of the bytes of the struct.
void PrintTo(const TEditCase& c, std::ostream* out) {
    *out << c.Name;
}

// A fresh window with two boxes for each test. The window is their parent and deletes them, so the
// raw pointers need no cleanup.
class EditTest : public ::testing::Test {
protected:
    // Must stay declared before the boxes: members are built in order, and both boxes take its
    // address as their parent.
    QWidget Window;
    TEdit* Edit = new TEdit(QString(), &Window);
    TEdit* Other = new TEdit(QStringLiteral("other"), &Window);

    void SetUp() override {
        Edit->setGeometry(8, 8, 57, 21);
        Other->setGeometry(8, 40, 57, 21);
        Window.resize(80, 70);
        Window.show();
        // Painting and character positions need a window that is really on screen. A failure here
        // is fatal, so the test's body does not run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
        Edit->setFocus();
    }
};

class EditCaseTest : public EditTest, public ::testing::WithParamInterface<TEditCase> {};

} // namespace

TEST_P(EditCaseTest, EditsAsALineEdit) {
    const TEditCase& c = GetParam();
    // The clipboard outlives a test, and some cases cut or copy, so each one starts from a known
    // text. PasteReplacesTheSelection counts on this very word.
    QApplication::clipboard()->setText(QStringLiteral("CLIP"));
    Edit->setText(c.Start);
    c.Do(*Edit);
    EXPECT_EQ(Edit->text(), c.Text);
    EXPECT_EQ(Edit->cursorPosition(), c.Cursor);
    EXPECT_EQ(Edit->selectedText(), c.Selected);
}

// The function at the end names each test after its row, so every Name must be unique and fit for
// a test name: letters and digits, no spaces.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditCaseTest,
    ::testing::Values(
        TEditCase{"TypedAtTheEnd", "12", [](TEdit& e) { Type(e, "3"); }, "123", 3, ""},
        TEditCase{"HomeThenTyped", "12",
                  [](TEdit& e) {
                      Key(e, Qt::Key_Home);
                      Type(e, "0");
                  },
                  "012", 1, ""},
        TEditCase{"ShiftArrowsSelectAndTypingReplaces", "1234",
                  [](TEdit& e) {
                      // The cursor goes from 4 to 2 and selects "34"; the typed 9 takes the place
                      // of both, which leaves "129" with the cursor at 3.
                      Key(e, Qt::Key_Left, Qt::ShiftModifier);
                      Key(e, Qt::Key_Left, Qt::ShiftModifier);
                      Type(e, "9");
                  },
                  "129", 3, ""},
        TEditCase{"AnArrowDropsTheSelectionAndStepsFromTheCursor", "1234",
                  [](TEdit& e) {
                      // From 3, Shift+Home selects 0 to 3 with the cursor at 0. Right then lands
                      // on 1, one step from the cursor, and not on 3, the selection's right edge.
                      Key(e, Qt::Key_Left);
                      Key(e, Qt::Key_Home, Qt::ShiftModifier);
                      Key(e, Qt::Key_Right);
                  },
                  "1234", 1, ""},
        TEditCase{"ShiftEndSelectsToTheEnd", "1234",
                  [](TEdit& e) {
                      Key(e, Qt::Key_Home);
                      Key(e, Qt::Key_Right);
                      Key(e, Qt::Key_End, Qt::ShiftModifier);
                  },
                  "1234", 4, "234"},
        TEditCase{"BackspaceAndDelete", "1234",
                  [](TEdit& e) {
                      // With the cursor at 2, Backspace takes the "2" before it and moves to 1;
                      // Delete then takes the "3" after it and does not move.
                      Key(e, Qt::Key_Left);
                      Key(e, Qt::Key_Left);
                      Key(e, Qt::Key_Backspace);
                      Key(e, Qt::Key_Delete);
                  },
                  "14", 1, ""},
        TEditCase{"EnterTypesNothing", "12", [](TEdit& e) { Key(e, Qt::Key_Return); }, "12", 2, ""},
        TEditCase{"CtrlASelectsAll", "0,5",
                  [](TEdit& e) { Key(e, Qt::Key_A, Qt::ControlModifier); }, "0,5", 3, "0,5"},
        TEditCase{"CutThenPasteTwice", "abc",
                  [](TEdit& e) {
                      // The cut leaves "ab" and puts "c" on the clipboard in place of the starting
                      // text. Each paste at the front moves the cursor by one, so the second goes
                      // in after the first, and both paste keys are tried.
                      Key(e, Qt::Key_Left, Qt::ShiftModifier);
                      Key(e, Qt::Key_X, Qt::ControlModifier);
                      Key(e, Qt::Key_Home);
                      Key(e, Qt::Key_V, Qt::ControlModifier);
                      Key(e, Qt::Key_Insert, Qt::ShiftModifier);
                  },
                  "ccab", 2, ""},
        TEditCase{"CopyLeavesTheText", "abc",
                  [](TEdit& e) {
                      Key(e, Qt::Key_Home, Qt::ShiftModifier);
                      Key(e, Qt::Key_C, Qt::ControlModifier);
                      Key(e, Qt::Key_End);
                      Key(e, Qt::Key_V, Qt::ControlModifier);
                  },
                  "abcabc", 6, ""},
        TEditCase{"PasteReplacesTheSelection", "abc",
                  [](TEdit& e) {
                      Key(e, Qt::Key_Left, Qt::ShiftModifier);
                      Key(e, Qt::Key_V, Qt::ControlModifier);
                  },
                  "abCLIP", 6, ""},
        TEditCase{"UndoTakesBackARunOfTypedKeys", "1",
                  [](TEdit& e) {
                      Type(e, "23");
                      Key(e, Qt::Key_Z, Qt::ControlModifier);
                  },
                  "1", 1, ""},
        TEditCase{"RedoPutsItBack", "1",
                  [](TEdit& e) {
                      Type(e, "23");
                      Key(e, Qt::Key_Z, Qt::ControlModifier);
                      Key(e, QKeySequence::Redo);
                  },
                  "123", 3, ""},
        TEditCase{"UndoStopsWhereTheCursorMoved", "1",
                  [](TEdit& e) {
                      // Home ends the run of typing, so "2" and "0" are two undo steps. One undo
                      // turns "012" back into "12" with the cursor at 0, where the "0" was typed.
                      Type(e, "2");
                      Key(e, Qt::Key_Home);
                      Type(e, "0");
                      Key(e, Qt::Key_Z, Qt::ControlModifier);
                  },
                  "12", 0, ""},
        TEditCase{"UndoOfErasedKeysAndOfAReplacedSelection", "1234",
                  [](TEdit& e) {
                      // Two Backspaces in a row are one step, so a single undo restores "1234".
                      // The second undo brings back the text that "x" replaced together with its
                      // selection.
                      Key(e, Qt::Key_Backspace);
                      Key(e, Qt::Key_Backspace);
                      Key(e, Qt::Key_Z, Qt::ControlModifier);
                      Key(e, Qt::Key_A, Qt::ControlModifier);
                      Type(e, "x");
                      Key(e, Qt::Key_Z, Qt::ControlModifier);
                  },
                  "1234", 4, "1234"},
        TEditCase{"ArrowsStepOverASurrogatePair", "a" + Smile + "b",
                  [](TEdit& e) {
                      // The units are a at 0, the pair at 1 and 2, b at 3. The cursor goes 4, 3,
                      // then 1; a stop at 2 would cut the pair in half.
                      Key(e, Qt::Key_Left);
                      Key(e, Qt::Key_Left, Qt::ShiftModifier);
                  },
                  "a" + Smile + "b", 1, Smile},
        TEditCase{"BackspaceAndDeleteTakeAWholePair", Smile + "a" + Smile + Smile,
                  [](TEdit& e) {
                      // The text is 7 units long: Backspace brings it to 5 and Delete at the front
                      // to 3, two units at a time.
                      Key(e, Qt::Key_Backspace);
                      Key(e, Qt::Key_Home);
                      Key(e, Qt::Key_Delete);
                  },
                  "a" + Smile, 0, ""},
        TEditCase{"ATypedPairIsOneCharacter", "1",
                  [](TEdit& e) {
                      Type(e, Smile);
                      Key(e, Qt::Key_Left);
                  },
                  "1" + Smile, 1, ""},
        TEditCase{"ArrowsAndDeleteTakeAGraphemeBackspaceItsMark", Acute + Acute,
                  [](TEdit& e) {
                      // Left steps from 4 to 2, over a whole grapheme. Backspace takes only the
                      // mark at 1, leaving a bare "e" before the cursor, while Delete takes the
                      // next "e" and its mark together.
                      Key(e, Qt::Key_Left);
                      Key(e, Qt::Key_Backspace);
                      Key(e, Qt::Key_Delete);
                  },
                  "e", 1, ""},
        TEditCase{"CtrlArrowsMoveByWords", "12 345 6",
                  [](TEdit& e) {
                      // Words start at 0, 3 and 7. Two moves left from 8 reach 7, then 3; the move
                      // right selects up to the next word's start, so the space after "345" is
                      // included.
                      Key(e, Qt::Key_Left, Qt::ControlModifier);
                      Key(e, Qt::Key_Left, Qt::ControlModifier);
                      Key(e, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
                  },
                  "12 345 6", 7, "345 "},
        TEditCase{"WordsEndAtPunctuation", "1,5 -2",
                  [](TEdit& e) {
                      // The stops are 1, 2, 4 and 5: a comma or a minus is a stop of its own, and
                      // a space goes with what precedes it. The last two moves extend the
                      // selection from 2 to 5.
                      Key(e, Qt::Key_Home);
                      Key(e, Qt::Key_Right, Qt::ControlModifier);
                      Key(e, Qt::Key_Right, Qt::ControlModifier);
                      Key(e, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
                      Key(e, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
                  },
                  "1,5 -2", 5, "5 -"}),
    [](const ::testing::TestParamInfo<TEditCase>& row) { return row.param.Name; });

TEST_F(EditTest, KeysItDoesNotUseGoOnToTheWindow) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_F5}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // A key that the box ignores is offered to its parent window, a plain QWidget that ignores
        // it too. The event therefore comes back unaccepted only if the box let it go.
        QApplication::sendEvent(Edit, &press);
        EXPECT_FALSE(press.isAccepted()) << key;
    }
}

TEST_F(EditTest, MouseClickDragDoubleAndTripleClick) {
    Edit->setText(QStringLiteral("12 345"));
    // Index 4 is the "4" in the middle of "345", so a double click there must find both ends of
    // the word. Its height serves for the other points too.
    const QPoint fourth = Edit->CharacterRect(4).center();
    ASSERT_FALSE(Edit->CharacterRect(4).isEmpty());
    QTest::mouseClick(Edit, Qt::LeftButton, Qt::NoModifier,
                      QPoint(Edit->CharacterRect(1).left(), fourth.y()));
    EXPECT_EQ(Edit->cursorPosition(), 1);
    EXPECT_FALSE(Edit->hasSelectedText());

    // Pressed at the left edge of character 0 and released at that of character 2, the drag covers
    // exactly the first two characters.
    QTest::mousePress(Edit, Qt::LeftButton, Qt::NoModifier,
                      QPoint(Edit->CharacterRect(0).left(), fourth.y()));
    QTest::mouseMove(Edit, QPoint(Edit->CharacterRect(2).left(), fourth.y()));
    QTest::mouseRelease(Edit, Qt::LeftButton, Qt::NoModifier,
                        QPoint(Edit->CharacterRect(2).left(), fourth.y()));
    EXPECT_EQ(Edit->selectedText(), "12");

    QTest::mouseDClick(Edit, Qt::LeftButton, Qt::NoModifier, fourth);
    EXPECT_EQ(Edit->selectedText(), "345");
    // A press right after the double click, at the same point, counts as the third click and
    // widens the selection from the word to the whole text.
    QTest::mousePress(Edit, Qt::LeftButton, Qt::NoModifier, fourth);
    QTest::mouseRelease(Edit, Qt::LeftButton, Qt::NoModifier, fourth);
    EXPECT_EQ(Edit->selectedText(), "12 345");
}

TEST_F(EditTest, ADroppedTextGoesWhereItIsDropped) {
    Edit->setText(QStringLiteral("15"));
    // The drag events keep only a pointer to this data, so it must live until the drop has been
    // handled.
    QMimeData dragged;
    dragged.setText(QStringLiteral("0"));
    const QPointF at(Edit->CharacterRect(1).left(), Edit->CharacterRect(1).center().y());
    // The enter event has to come first: QApplication delivers a drop to the widget that accepted
    // the drag.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Edit, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Edit, &drop);
    EXPECT_EQ(Edit->text(), "105");
    Key(*Edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Edit->text(), "15");
}

TEST_F(EditTest, TabSelectsTheWholeTextAndLeavingDeselects) {
    // Focus moves between widgets only in the active window; without this, focusWidget() would not
    // follow the Tab key.
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    Edit->setText(QStringLiteral("150"));
    Edit->setFocus(Qt::MouseFocusReason);
    // Leaves the cursor inside the text with nothing selected, so the "150" found selected later
    // can only come from the return by Backtab.
    Edit->setCursorPosition(1);
    QTest::keyClick(Edit, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Other);
    EXPECT_EQ(Other->selectedText(), "other");
    QTest::keyClick(Other, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), Edit);
    EXPECT_EQ(Edit->selectedText(), "150");
    EXPECT_FALSE(Other->hasSelectedText());
    // Backtab moved the focus without typing over the text that was selected.
    EXPECT_EQ(Other->text(), "other");
}

TEST_F(EditTest, InputMethodComposesThenCommits) {
    Edit->setText(QStringLiteral("12"));
    Edit->setCursorPosition(1);
    QInputMethodEvent composing(QStringLiteral("e"), {});
    QApplication::sendEvent(Edit, &composing);
    EXPECT_EQ(Edit->text(), "12"); // shown, not yet in the text
    EXPECT_EQ(Edit->inputMethodQuery(Qt::ImSurroundingText).toString(), "12");
    EXPECT_EQ(Edit->inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
    // Paints at once while the composition is still open, so that drawing it is exercised as well.
    Edit->repaint();

    // Its composed text is empty, which ends the composition, and the commit goes in at the
    // cursor: "12" becomes "1é2" and the cursor moves from 1 to 2.
    QInputMethodEvent committed;
    committed.setCommitString(QString::fromUtf8("é"));
    QApplication::sendEvent(Edit, &committed);
    EXPECT_EQ(Edit->text(), QString::fromUtf8("1é2"));
    EXPECT_EQ(Edit->cursorPosition(), 2);

    // A replacement of the character before the cursor, as a method that corrects does.
    QInputMethodEvent corrected;
    // The start is relative to the cursor: from 2, -1 with a length of 1 covers the "é" at index
    // 1.
    corrected.setCommitString(QStringLiteral("e"), -1, 1);
    QApplication::sendEvent(Edit, &corrected);
    EXPECT_EQ(Edit->text(), "1e2");
}

TEST_F(EditTest, ScreenReadersReadAndEditTheText) {
    Edit->setAccessibleName(QStringLiteral("Nombre de points"));
    Edit->setText(QStringLiteral("1000"));
    // The arguments are a start and a length, so this selects 1 to 3 and leaves the cursor at 3.
    // The screen reader's interface gives a start and an end instead.
    Edit->setSelection(1, 2);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Edit);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Nombre de points");
    EXPECT_EQ(accessible->text(QAccessible::Value), "1000");
    EXPECT_TRUE(accessible->state().editable);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 4);
    EXPECT_EQ(text->cursorPosition(), 3);
    // Preset to values that no selection has, so a call that leaves them untouched fails the
    // checks.
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    EXPECT_EQ(text->text(1, 3), "00");
    EXPECT_FALSE(text->characterRect(0).isEmpty());

    QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    // The text goes "1000", "2000", "20005", "2005". Ends are exclusive, so deleting 1 to 2 takes
    // one character.
    editable->replaceText(0, 1, QStringLiteral("2"));
    editable->insertText(4, QStringLiteral("5"));
    editable->deleteText(1, 2);
    EXPECT_EQ(Edit->text(), "2005");
    // Offsets past the text are taken at its end.
    editable->insertText(99, QStringLiteral("9"));
    // "2005" has become "20059"; replacing from 3 to the end takes both the "5" and the "9".
    editable->replaceText(3, 99, QStringLiteral("7"));
    EXPECT_EQ(Edit->text(), "2007");
}

// Ten million characters: every edit keeps the text whole, moves never split a surrogate pair
// where the laid-out stretch ends, and undo gives back the text exactly.
TEST_F(EditTest, TenMillionCharacters) {
    const QString digits(10'000'000, u'7');
    QApplication::clipboard()->setText(digits);
    Key(*Edit, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Edit->text(), digits);
    Edit->repaint();
    // Digits without a break are a single word, so one move crosses all ten million of them.
    Key(*Edit, Qt::Key_Left, Qt::ControlModifier); // one word
    EXPECT_EQ(Edit->cursorPosition(), 0);
    Key(*Edit, Qt::Key_End);
    Type(*Edit, "x");
    Key(*Edit, Qt::Key_Home);
    Type(*Edit, "y");
    Edit->repaint();
    EXPECT_EQ(Edit->text().size(), 10'000'002);
    EXPECT_TRUE(Edit->text().startsWith(u'y'));
    EXPECT_TRUE(Edit->text().endsWith(u'x'));
    // Home separated the two typed keys, so it takes two undos: the first removes "y", the second
    // "x".
    Key(*Edit, Qt::Key_Z, Qt::ControlModifier);
    Key(*Edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Edit->text(), digits);
    Key(*Edit, Qt::Key_A, Qt::ControlModifier);
    Key(*Edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), digits);

    QString smiles;
    smiles.reserve(10'000'000);
    for (int i = 0; i < 5'000'000; ++i)
        smiles += Smile;
    Edit->setText(smiles);
    Key(*Edit, Qt::Key_Home);
    // Each step crosses two units, so 1500 steps must end at 3000; a stop inside any pair would
    // show in that sum.
    for (int i = 0; i < 1500; ++i) // through the end of the first stretch laid out
        Key(*Edit, Qt::Key_Right);
    EXPECT_EQ(Edit->cursorPosition(), 3000);
    Key(*Edit, Qt::Key_Backspace);
    Key(*Edit, Qt::Key_End);
    Key(*Edit, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(Edit->selectedText(), Smile);
    Edit->repaint();
    EXPECT_EQ(Edit->text().size(), 9'999'998);
    // 4,999,999 pairs account for all 9,999,998 units, so no half of a pair is left anywhere.
    EXPECT_EQ(Edit->text().count(Smile), 4'999'999);
}

// Input methods see a stretch of a long text around the cursor, the anchor of a selection
// that starts before it kept within it; the box sets no length limit.
TEST_F(EditTest, InputMethodsSeeAStretchWithTheAnchorInIt) {
    Edit->setText(QString(5000, u'5'));
    // The anchor is at 0 and the cursor at 5000. Positions given to input methods count from the
    // start of the stretch, so the anchor must fall between 0 and its length, and the cursor, at
    // the end of the text, must equal that length.
    Key(*Edit, Qt::Key_A, Qt::ControlModifier);
    const int anchor = Edit->inputMethodQuery(Qt::ImAnchorPosition).toInt();
    const qsizetype around = Edit->inputMethodQuery(Qt::ImSurroundingText).toString().size();
    EXPECT_GE(anchor, 0);
    EXPECT_LE(anchor, around);
    EXPECT_EQ(Edit->inputMethodQuery(Qt::ImCursorPosition).toInt(), around);
    EXPECT_EQ(Edit->inputMethodQuery(Qt::ImMaximumTextLength).toInt(),
              std::numeric_limits<int>::max());
}
