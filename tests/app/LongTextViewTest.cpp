// The long message's view held against Qt's own read-only plain text view with the same short
// text, driven by the same keys: the cursor, the selection, the copy and what a screen reader
// reads; and the view's cuts, which show no line that the message does not have.
#include "LongTextView.h"
#include "TimedAnswers.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct TKey {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
};

const Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
const Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

const char* const ShortTexts[] = {
    "Une ligne, deux mots. Encore une.\nSeconde ligne\ntroisi\xC3\xA8me et fin",
    "ab\r\ncd ef\r\ngh",
    "fin de ligne\n",
    "a\rb c\xE2\x80\xA9"
    "d",                                     // a lone carriage return, a paragraph separator
    "x\xF0\x9F\x98\x80y e\xCC\x81t\xC3\xA9", // a surrogate pair, a combining mark
    "",
};

// A copy's line ends as Qt's own view gives them.
QString AsQtCopies(QString copied) {
    copied.replace("\r\n", "\n");
    for (QChar end : {QChar(u'\r'), QChar(QChar::ParagraphSeparator)})
        copied.replace(end, u'\n');
    return copied;
}

class LongTextViewTwinTest : public ::testing::Test {
protected:
    QWidget Window;
    TLongTextView* View = nullptr;
    QPlainTextEdit* Twin = nullptr;

    void Make(const QString& text) {
        delete View;
        delete Twin;
        View = new TLongTextView(text, &Window);
        Twin = new QPlainTextEdit(&Window);
        Twin->setReadOnly(true);
        // The view's own choices: selectable with the keys, laid out alike.
        Twin->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QTextOption option = Twin->document()->defaultTextOption();
        option.setTextDirection(Qt::LeftToRight);
        Twin->document()->setDefaultTextOption(option);
        Twin->setWordWrapMode(View->wordWrapMode());
        Twin->setPlainText(text);
        for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(View), Twin}) {
            edit->setGeometry(edit == Twin ? 320 : 0, 0, 300, 200);
            edit->show();
        }
        Window.resize(640, 200);
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }

    static std::string State(QPlainTextEdit* edit) {
        const QTextCursor c = edit->textCursor();
        return QString("%1-%2 '%3'")
            .arg(c.anchor())
            .arg(c.position())
            .arg(c.selectedText())
            .toStdString();
    }
};

} // namespace

TEST_F(LongTextViewTwinTest, KeyboardSelectionsAndCopiesAsQtsOwnView) {
    const std::vector<std::vector<TKey>> sequences = {
        {{Qt::Key_Right, Shift}, {Qt::Key_Right, Shift}, {Qt::Key_Right, Shift}},
        {{Qt::Key_End, {}}, {Qt::Key_Left, Shift}, {Qt::Key_Left, Shift}},
        {{Qt::Key_End, Shift}, {Qt::Key_Home, Shift}},
        {{Qt::Key_Down, {}}, {Qt::Key_Right, {}}, {Qt::Key_Home, Shift}, {Qt::Key_End, Shift}},
        {{Qt::Key_Right, CtrlShift}, {Qt::Key_Right, CtrlShift}, {Qt::Key_Left, CtrlShift}},
        {{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Left, CtrlShift}, {Qt::Key_Up, Shift}},
        {{Qt::Key_Down, Shift}, {Qt::Key_Down, Shift}, {Qt::Key_Right, Shift}},
        {{Qt::Key_End, CtrlShift}, {Qt::Key_Home, CtrlShift}},
        {{Qt::Key_Right, {}}, {Qt::Key_A, Qt::ControlModifier}},
        {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Left, Shift}, {Qt::Key_Right, {}}},
    };
    for (const char* utf8 : ShortTexts) {
        const QString text = QString::fromUtf8(utf8);
        Make(text);
        for (std::size_t s = 0; s < sequences.size(); ++s) {
            SCOPED_TRACE(QString("'%1' sequence %2").arg(text).arg(s).toStdString());
            for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(View), Twin}) {
                edit->setFocus();
                QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
            }
            for (const TKey& key : sequences[s]) {
                for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(View), Twin})
                    QTest::keyClick(edit, key.Key, key.Modifiers);
                ASSERT_EQ(State(View), State(Twin)) << "after key " << key.Key;
            }
            QApplication::clipboard()->setText("-");
            QTest::keyClick(View, Qt::Key_C, Qt::ControlModifier);
            const QString ours = QApplication::clipboard()->text();
            QApplication::clipboard()->setText("-");
            QTest::keyClick(Twin, Qt::Key_C, Qt::ControlModifier);
            const QString theirs = QApplication::clipboard()->text();
            // Knowingly unlike Qt's: the copy keeps the message's own line ends.
            EXPECT_EQ(AsQtCopies(ours), theirs);
            if (sequences[s].back().Key == Qt::Key_A && !text.isEmpty()) {
                EXPECT_EQ(ours, text);
            }
        }
    }
    // The keys do select in both.
    Make("abc def");
    for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(View), Twin}) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Right, CtrlShift);
        EXPECT_EQ(edit->textCursor().selectedText(), "abc ") << (edit == Twin ? "Qt's" : "ours");
    }
}

// What a screen reader reads of the view: its text, length, cursor and selection, and each word,
// sentence, line and character, as of Qt's own view, each answered at every offset.
TEST_F(LongTextViewTwinTest, AScreenReaderReadsItAsQtsOwnView) {
    for (const char* utf8 : ShortTexts) {
        const QString text = QString::fromUtf8(utf8);
        SCOPED_TRACE(QString("'%1'").arg(text).toStdString());
        Make(text);
        for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(View), Twin}) {
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_Right, {});
            QTest::keyClick(edit, Qt::Key_Right, CtrlShift);
        }
        QAccessibleTextInterface* ours =
            QAccessible::queryAccessibleInterface(View)->textInterface();
        QAccessibleTextInterface* theirs =
            QAccessible::queryAccessibleInterface(Twin)->textInterface();
        ASSERT_NE(ours, nullptr);
        ASSERT_NE(theirs, nullptr);
        const int n = theirs->characterCount();
        ASSERT_EQ(ours->characterCount(), n);
        EXPECT_EQ(ours->text(0, n), theirs->text(0, n));
        EXPECT_EQ(ours->cursorPosition(), theirs->cursorPosition());
        ASSERT_EQ(ours->selectionCount(), theirs->selectionCount());
        int start[2] = {0, 0};
        int end[2] = {0, 0};
        ours->selection(0, &start[0], &end[0]);
        theirs->selection(0, &start[1], &end[1]);
        EXPECT_EQ(start[0], start[1]);
        EXPECT_EQ(end[0], end[1]);

        std::vector<int> offsets;
        for (int offset = -3; offset <= n + 1; ++offset)
            offsets.push_back(offset);
        const std::vector<TQuery> queries = EveryQuery(offsets);
        const auto answers = TimedAnswers(ours, queries, 20000);
        const auto twins = TimedAnswers(theirs, queries, 20000);
        for (std::size_t i = 0; i < queries.size(); ++i) {
            SCOPED_TRACE(QString("%1 %2 %3")
                             .arg(SideName(queries[i].Side), TypeName(queries[i].Type))
                             .arg(queries[i].Offset)
                             .toStdString());
            ASSERT_TRUE(answers[i].has_value()) << "no answer";
            ASSERT_TRUE(twins[i].has_value()) << "no answer from Qt's own view";
            EXPECT_EQ(*answers[i], *twins[i]);
        }
    }
}

// A line as long as a piece, or a whole number of pieces, at the text's end or inside it: the
// view shows each of the message's lines as its pieces of 1,000 characters, and no other line.
TEST(LongTextViewPiecesTest, ALineAtAPiecesEdgeShowsNoEmptyLine) {
    const int lengths[] = {999, 1000, 1001, 1999, 2000, 2001, 3000};
    const char* const ends[] = {"\n", "\r\n", "\r", "\xE2\x80\xA9"};
    for (int length : lengths) {
        for (const char* utf8End : ends) {
            const QString end = QString::fromUtf8(utf8End);
            const QString line(length, u'x');
            const QString texts[] = {
                line,                           // the whole text
                line + end,                     // ended at the text's end
                line + end + "ab",              // first
                "ab" + end + line,              // last
                "ab" + end + line + end + "cd", // in the middle
                line + end + line,              // two of them
                line + end + end + "cd",        // then an empty line of the message's own
            };
            for (const QString& text : texts) {
                SCOPED_TRACE(QString("%1 characters, %2 line ends")
                                 .arg(length)
                                 .arg(text.count(end))
                                 .toStdString());
                QStringList expected;
                for (const QString& l : QString(text).replace(end, "\n").split(u'\n'))
                    for (qsizetype at = 0; at == 0 || at < l.size(); at += 1000)
                        expected.push_back(l.mid(at, 1000));
                TLongTextView view(text, nullptr);
                QStringList shown;
                for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next())
                    shown.push_back(b.text());
                EXPECT_EQ(shown, expected);
                view.selectAll();
                view.copy();
                EXPECT_EQ(QApplication::clipboard()->text(), text);
            }
        }
    }
}
