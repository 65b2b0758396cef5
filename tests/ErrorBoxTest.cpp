// The error box for refused texts: the text quoted whole and as typed, the box on screen with
// its "OK" within reach, the French words in their order whatever the text holds.
#include "ErrorBox.h"
#include "ErrorText.h"
#include "WindowFixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextLayout>

#include <string>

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
    QString Visible; // the text of the label or of the view, whichever shows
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

class ErrorBoxTest : public TWindowFixture, public ::testing::WithParamInterface<TRefusedCase> {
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
            if (QPlainTextEdit* view = errorBox.LongTextView()) {
                Seen.InView = view->isVisible();
                Seen.Visible = view->toPlainText();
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

TEST(ErrorTextTest, IsolatesEachLineOfTheQuotedText) {
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069));
    EXPECT_EQ(IsolateQuotedText("'a\nb' n'est pas", "a\nb"),
              "'" + fsi + "a" + pdi + "\n" + fsi + "b" + pdi + "' n'est pas");
    EXPECT_EQ(IsolateQuotedText("'' n'est pas", ""), "'" + fsi + pdi + "' n'est pas");
    // A message that does not quote the text is left alone.
    EXPECT_EQ(IsolateQuotedText("Division par zéro", "abc"), "Division par zéro");
}
