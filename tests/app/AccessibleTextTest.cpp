// A screen reader's word, sentence, line and character queries on an edit box: answered as a
// line edit answers them, and answered at every offset, where the line edit's own answer at
// the end of a word or sentence never comes.
#include "Edit.h"
#include "EditAccessible.h"
#include "TimedAnswers.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

// Long enough for any answer of ours under the sanitizers; a line edit that takes longer than
// Impatient is taken to hang.
constexpr int Patient = 20000;
constexpr int Impatient = 100;

QAccessibleTextInterface* TextOf(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->textInterface() : nullptr;
}

std::vector<int> EveryOffset(int length) {
    std::vector<int> offsets;
    for (int offset = -3; offset <= length + 1; ++offset)
        offsets.push_back(offset);
    return offsets;
}

std::string Describe(const TQuery& q) {
    return std::string(SideName(q.Side)) + " " + TypeName(q.Type) + " " + std::to_string(q.Offset);
}

class AccessibleTextTest : public ::testing::Test {
protected:
    QWidget Window;
    TEdit* Edit = nullptr;
    QLineEdit* Line = nullptr;

    void SetUp() override {
        InstallEditAccessibleFactory();
        Edit = new TEdit(QString(), &Window);
        Line = new QLineEdit(&Window);
        Line->setMaxLength(INT_MAX);
        auto* layout = new QVBoxLayout(&Window);
        layout->addWidget(Edit);
        layout->addWidget(Line);
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }
};

} // namespace

TEST_F(AccessibleTextTest, EveryQueryAnswersAsTheLineEditWhereItAnswers) {
    const char* texts[] = {
        "ab cd. Ef",
        " ab",
        "  a.",
        ". a",
        "a\nb\n",
        "x.\n\nY z",
        "a\r\nb",
        "1,5e3",
        "12\xEF\xBF\xBC"
        "34", // an object replacement character
        "a\xF0\x9F\x98\x80"
        "b c", // a surrogate pair
        "e\xCC\x81t\xC3\xA9 "
        "a",                                    // a combining mark
        "123 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", // right to left
        "",
        "x",
        " ",
        ".",
    };
    for (const char* utf8 : texts) {
        const QString text = QString::fromUtf8(utf8);
        // The cursor (offset -2) at the end, and for one text before and inside the first word.
        std::vector<int> cursors = {static_cast<int>(text.size())};
        if (text == "ab cd. Ef")
            cursors.insert(cursors.end(), {0, 1});
        for (int cursor : cursors) {
            SCOPED_TRACE(QString("'%1' cursor %2").arg(text).arg(cursor).toStdString());
            Edit->setText(text);
            Line->setText(text);
            Edit->setCursorPosition(cursor);
            Line->setCursorPosition(cursor);
            QAccessibleTextInterface* ours = TextOf(Edit);
            QAccessibleTextInterface* theirs = TextOf(Line);
            ASSERT_NE(ours, nullptr);
            ASSERT_NE(theirs, nullptr);
            ASSERT_EQ(ours->characterCount(), theirs->characterCount());
            ASSERT_EQ(ours->cursorPosition(), theirs->cursorPosition());

            const std::vector<TQuery> queries = EveryQuery(EveryOffset(int(text.size())));
            const auto answers = TimedAnswers(ours, queries, Patient);
            const auto twins = TimedAnswers(theirs, queries, Impatient);
            for (std::size_t i = 0; i < queries.size(); ++i) {
                SCOPED_TRACE(Describe(queries[i]));
                ASSERT_TRUE(answers[i].has_value()) << "no answer";
                if (twins[i]) {
                    EXPECT_EQ(*answers[i], *twins[i]);
                }
            }
        }
    }
}

// Where the line edit never answers: the word or sentence that ends at the end, and at the
// start before a first word the stretch up to it.
TEST_F(AccessibleTextTest, WhereTheLineEditHangsTheAnswerIsTheNearestItem) {
    struct TCase {
        const char* Text;
        QAccessible::TextBoundaryType Type;
        int Offset;
        TAnswer Expected;
    };
    const TCase cases[] = {
        {"ab cd. Ef", QAccessible::WordBoundary, 9, {7, 9, "Ef"}},
        {"ab cd. Ef", QAccessible::WordBoundary, -1, {7, 9, "Ef"}},
        {"ab cd. Ef", QAccessible::WordBoundary, -2, {7, 9, "Ef"}}, // the cursor at the end
        {"ab cd. Ef", QAccessible::SentenceBoundary, 9, {7, 9, "Ef"}},
        {"ab  ", QAccessible::SentenceBoundary, 4, {0, 4, "ab  "}},
        {"x.\n\nY z", QAccessible::WordBoundary, 7, {6, 7, "z"}},
        {"x.\n\nY z", QAccessible::SentenceBoundary, 7, {4, 7, "Y z"}},
        {" ab", QAccessible::WordBoundary, 0, {0, 1, " "}},
        {". a", QAccessible::WordBoundary, 0, {0, 2, ". "}},
        {"\nab", QAccessible::WordBoundary, 0, {0, 1, "\n"}},
        {"-12,5", QAccessible::WordBoundary, 5, {1, 5, "12,5"}},
    };
    for (const TCase& c : cases) {
        Edit->setText(QString::fromUtf8(c.Text));
        const auto answer =
            TimedAnswers(TextOf(Edit), {{TQuerySide::At, c.Type, c.Offset}}, Patient);
        SCOPED_TRACE(std::string(c.Text) + " " + TypeName(c.Type) + " " + std::to_string(c.Offset));
        ASSERT_TRUE(answer[0].has_value());
        EXPECT_EQ(*answer[0], c.Expected);
    }
}

// Ten million characters, one word or many: each answer comes (words looked for within a few
// thousand characters of the offset, a longer word cut there), lines and the whole text whole.
TEST_F(AccessibleTextTest, TenMillionCharactersAnswerAtEveryKindOfOffset) {
    constexpr int n = 10'000'000;
    for (const QString& text : {QString(n, u'7'), QString("12 34. ").repeated(n / 7)}) {
        Edit->setText(text);
        const int length = static_cast<int>(text.size());
        const std::vector<int> offsets = {-2, -1, 0, 1, length / 2, length - 1, length};
        const std::vector<TQuery> queries = EveryQuery(offsets);
        const auto answers = TimedAnswers(TextOf(Edit), queries, Patient);
        for (std::size_t i = 0; i < queries.size(); ++i) {
            const TQuery& q = queries[i];
            SCOPED_TRACE(Describe(q));
            ASSERT_TRUE(answers[i].has_value()) << "no answer";
            const TAnswer& a = *answers[i];
            if (a.Start < 0)
                continue;
            EXPECT_LE(a.Start, a.End);
            EXPECT_LE(a.End, length);
            EXPECT_EQ(a.Text, text.mid(a.Start, a.End - a.Start));
            if (q.Type == QAccessible::WordBoundary || q.Type == QAccessible::SentenceBoundary) {
                EXPECT_LE(a.End - a.Start, 2 * 4096 + 2);
            }
            if (q.Type == QAccessible::NoBoundary || q.Type == QAccessible::LineBoundary) {
                EXPECT_EQ(a.End - a.Start, length);
            }
        }
        // In the middle of the words, the same word as in a short text.
        if (text[0] == u'1') {
            const int middle = length / 2 - (length / 2) % 7; // at a "12"
            const auto word = TimedAnswers(
                TextOf(Edit), {{TQuerySide::At, QAccessible::WordBoundary, middle + 4}}, Patient);
            ASSERT_TRUE(word[0].has_value());
            EXPECT_EQ(*word[0], (TAnswer{middle + 3, middle + 5, "34"}));
        }
    }
}
