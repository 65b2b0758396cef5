// The error box for refused texts: the text quoted whole and as typed, the box on screen with
// its "OK" within reach, the French words in their order whatever the text holds.
#include "ErrorBox.h"
#include "ErrorText.h"
#include "LongTextView.h"
#include "WindowFixture.h"

#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <string>
#include <string_view>

namespace {

struct TRefusedCase {
    const char* Name;
    QString Text;
    bool InView; // too large for a label: shown in the scrolled view
};

void PrintTo(const TRefusedCase& c, std::ostream* out) {
    *out << c.Name;
}

// What the box looked like while it was up.
struct TSeenBox {
    bool Shown = false;
    QRect Frame;
    QRect Available;
    QRect OkButton;
    bool OkVisible = false;
    QString Visible; // the text of the label, or copied from the view, whichever shows
    QString ShownInView;
    bool InView = false;
    bool ViewWraps = false;
    QFont Font;
    bool Closed = false;
};

// True when every character of the message after the quoted text stands to the right of the
// one before it on its line, when the message is laid out left to right as the label does.
::testing::AssertionResult WordsInOrder(const QString& message, const QFont& font) {
    QString text = message;
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(1e6);
    layout.endLayout();
    const int tail = static_cast<int>(message.lastIndexOf(QString::fromUtf8("\u2069' n'est"))) + 1;
    if (tail == 0)
        return ::testing::AssertionFailure() << "no isolated text";
    for (int i = tail + 1; i < message.size(); ++i) {
        const QTextLine line = layout.lineForTextPosition(i);
        if (line.lineNumber() != layout.lineForTextPosition(i - 1).lineNumber())
            continue;
        if (!(line.cursorToX(i) > line.cursorToX(i - 1)))
            return ::testing::AssertionFailure()
                   << "character " << i << " of " << message.size() << " stands left of " << i - 1;
    }
    return ::testing::AssertionSuccess();
}

// The window, with what each error box looked like while it was up.
class TSeenBoxFixture : public TWindowFixture {
protected:
    TSeenBox Seen;

    void SetUp() override {
        TWindowFixture::SetUp();
        OnBox = [this](QMessageBox& box) {
            box.show();
            Seen.Shown = QTest::qWaitForWindowExposed(&box);
            Seen.Frame = box.frameGeometry();
            Seen.Available = box.screen()->availableGeometry();
            QAbstractButton* ok = box.button(QMessageBox::Ok);
            Seen.OkVisible = ok != nullptr && ok->isVisible();
            if (ok != nullptr)
                Seen.OkButton = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            auto& errorBox = dynamic_cast<TErrorBox&>(box);
            if (TLongTextView* view = errorBox.LongTextView()) {
                Seen.InView = view->isVisible();
                // What a reader gets: everything selected and copied.
                QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
                Seen.Visible = QApplication::clipboard()->text();
                Seen.ShownInView = view->toPlainText();
                Seen.ViewWraps = !view->horizontalScrollBar()->isVisible() &&
                                 view->verticalScrollBar()->maximum() > 0;
                Seen.Font = view->font();
            } else if (auto* label = box.findChild<QLabel*>("qt_msgbox_label")) {
                Seen.Visible = label->isVisible() ? label->text() : QString();
                Seen.Font = label->font();
            }
            if (ok != nullptr)
                ok->click();
            Seen.Closed = !box.isVisible();
        };
    }
};

class ErrorBoxTest : public TSeenBoxFixture, public ::testing::WithParamInterface<TRefusedCase> {};

// A text with control characters, pasted into a box, and the box text that quotes it.
struct TControlCase {
    const char* Name;
    QString Pasted;
    QString Quoted; // the message's start, up to its closing quote
};

void PrintTo(const TControlCase& c, std::ostream* out) {
    *out << c.Name;
}

class ControlCharacterTest : public TSeenBoxFixture,
                             public ::testing::WithParamInterface<TControlCase> {};

using namespace std::string_view_literals;

// A QString from UTF-16 that may hold NULs.
QString Text(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

} // namespace

TEST_P(ErrorBoxTest, ShowsTheTextWholeAndStaysUsable) {
    const TRefusedCase& c = GetParam();
    Form->eX1->setText(c.Text);
    ASSERT_EQ(Form->eX1->text(), c.Text);
    Form->ButtonTrace->click();
    ASSERT_EQ(Boxes.size(), 1u);
    const QString message = Refusal(c.Text, "entière");
    EXPECT_EQ(Boxes[0].Text, message);

    ASSERT_TRUE(Seen.Shown);
    EXPECT_TRUE(Seen.Available.contains(Seen.Frame)) << Seen.Frame << " on " << Seen.Available;
    EXPECT_TRUE(Seen.OkVisible);
    EXPECT_TRUE(Seen.Frame.contains(Seen.OkButton)) << Seen.OkButton << " in " << Seen.Frame;
    EXPECT_TRUE(Seen.Available.contains(Seen.OkButton));
    EXPECT_EQ(Seen.Visible, message);
    EXPECT_EQ(Seen.InView, c.InView);
    if (c.InView) {
        EXPECT_TRUE(Seen.ViewWraps);
        // Every character in sight in the view, in order, its lines cut into paragraphs.
        QString shown = Seen.ShownInView, whole = message;
        EXPECT_EQ(shown.remove(u'\n'), whole.remove(u'\n'));
    }
    EXPECT_TRUE(WordsInOrder(message, Seen.Font));
    EXPECT_TRUE(Seen.Closed);

    // The window goes on: the next Trace works.
    Boxes.clear();
    Form->eX1->setText("150");
    Form->ButtonTrace->click();
    EXPECT_TRUE(Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    RefusedTexts, ErrorBoxTest,
    ::testing::Values(TRefusedCase{"Short", "abc", false},
                      TRefusedCase{"RightToLeftOverrideAfterALineBreak",
                                   QString::fromUtf8("ligne1\nligne2\u202ERTL"), false},
                      TRefusedCase{"RightToLeftLetters", QString::fromUtf8("\u05D0\u05D1\u05D2 12"),
                                   false},
                      TRefusedCase{"UnclosedEmbedding", QString::fromUtf8("\u202B\u202Dx"), false},
                      TRefusedCase{"LooksLikeMarkup", "<b>1</b>", false},
                      TRefusedCase{"HundredThousandCharacters", QString(99999, u'0') + u'x', true},
                      TRefusedCase{"LongWithSpaces", QString("12 ").repeated(4000), true}),
    [](const ::testing::TestParamInfo<TRefusedCase>& row) { return row.param.Name; });

// No step from the edit box to the box text ends at a NUL or drops a control character.
TEST_P(ControlCharacterTest, ReachTheBoxWholeAndAsPasted) {
    const TControlCase& c = GetParam();
    QApplication::clipboard()->setText(c.Pasted);
    Form->eNbPoints->setFocus();
    QTest::keyClick(Form->eNbPoints, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Form->eNbPoints, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Form->eNbPoints->text(), c.Pasted);
    Form->ButtonTrace->click();
    const QString message = c.Quoted + QString::fromUtf8(" n'est pas une valeur entière correcte.");
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, message);
    EXPECT_EQ(Seen.Visible, message);
}

INSTANTIATE_TEST_SUITE_P(
    PastedTexts, ControlCharacterTest,
    ::testing::Values(
        TControlCase{"Nul", Text(u"12\u000034"sv), Text(u"'\u206812\u000034\u2069'"sv)},
        TControlCase{"NulFirstAndLast", Text(u"\u00001\u0000"sv),
                     Text(u"'\u2068\u00001\u0000\u2069'"sv)},
        TControlCase{"TabEscapeDeleteBell", Text(u"1\t2\u001B3\u007F4\u0007"sv),
                     Text(u"'\u20681\t2\u001B3\u007F4\u0007\u2069'"sv)},
        TControlCase{"CarriageReturnLineFeed", Text(u"12\r\n34"sv),
                     Text(u"'\u206812\u2069\r\u2068\u2069\n\u206834\u2069'"sv)},
        TControlCase{
            "OtherParagraphEnds", Text(u"1\u20292\u00853\u001C4"sv),
            Text(u"'\u20681\u2069\u2029\u20682\u2069\u0085\u20683\u2069\u001C\u20684\u2069'"sv)},
        TControlCase{"LineEndsThroughALongText", Text(u"1\r\n\u2029"sv).repeated(2000),
                     Text(u"'\u2068"sv) +
                         Text(u"1\u2069\r\u2068\u2069\n\u2068\u2069\u2029\u2068"sv).repeated(2000) +
                         Text(u"\u2069'"sv)},
        TControlCase{"AMillionCharactersAndANul", QString(999999, u'0') + QChar(0),
                     Text(u"'\u2068"sv) + QString(999999, u'0') + QChar(0) + Text(u"\u2069'"sv)},
        TControlCase{"NulsThroughALongText", Text(u"9\u0000"sv).repeated(20000),
                     u'\'' + QChar(0x2068) + Text(u"9\u0000"sv).repeated(20000) + QChar(0x2069) +
                         u'\''}),
    [](const ::testing::TestParamInfo<TControlCase>& row) { return row.param.Name; });

// Any part selected, across the view's cuts and the text's own line ends, is copied as it is:
// the parts on either side of any place make up the text.
TEST(LongTextViewTest, ACopyGivesTheSelectedPartOfTheText) {
    const QString text = "ab\r\ncd" + QString(2500, u'x') + QString::fromUtf8("e\u0301\U0001F600") +
                         QString(1500, u'y') + "\n\n" + QString(999, u'z') + "\r";
    TLongTextView view(text, nullptr);
    const int end = view.document()->characterCount() - 1;
    ASSERT_GT(view.document()->blockCount(), 6);
    // Removes the line ends, which the view holds as paragraph ends like its own cuts.
    auto withoutLineEnds = [](QString s) {
        return s.remove(u'\r').remove(u'\n').remove(QChar::ParagraphSeparator);
    };
    auto copy = [&](int from, int to) {
        QTextCursor cursor(view.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
        view.copy();
        const QString copied = QApplication::clipboard()->text();
        EXPECT_EQ(withoutLineEnds(copied), withoutLineEnds(cursor.selectedText()))
            << from << "-" << to;
        return copied;
    };
    for (const int place : {1, 3, 4, 5, 1000, 1001, 2504, 2506, 4007, 4008, 4009, end - 1}) {
        const QString before = copy(0, place);
        EXPECT_EQ(before + copy(place, end), text) << place;
    }
    view.selectAll();
    view.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text);
}

TEST(ErrorTextTest, IsolatesEachLineOfTheQuotedText) {
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069));
    EXPECT_EQ(IsolateQuotedText("'a\nb' n'est pas", "a\nb"),
              "'" + fsi + "a" + pdi + "\n" + fsi + "b" + pdi + "' n'est pas");
    EXPECT_EQ(IsolateQuotedText("'' n'est pas", ""), "'" + fsi + pdi + "' n'est pas");
    // A message that does not quote the text is left alone.
    EXPECT_EQ(IsolateQuotedText("Division par zéro", "abc"), "Division par zéro");
}
