// The web page's state and handlers against the Qt window: for the same seed, texts, locale and
// presses both must leave the same bitmap and show the same error box texts.
#include "Controls.h"
#include "Edit.h"
#include "KVZWebSession.h"
#include "Unit1.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One run of the comparison. Texts holds just the fields to change, so a field left out keeps the
// starting text of each side, and differing defaults would show up as a difference too.
struct TParityCase {
    const char* Name;
    std::uint32_t Seed;
    QLocale::Language Language;
    std::map<TKVZField, std::string> Texts;
    std::vector<TKVZAction> Presses;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of its bytes.
void PrintTo(const TParityCase& row, std::ostream* out) {
    *out << row.Name;
}

using enum TKVZAction;
using enum TKVZField;

// The field's value is the index, so this array must keep the order of TKVZField, counted from 0;
// a field added there needs its box added here, or the read runs past the end.
TEdit* Edit(TForm1& form, TKVZField field) {
    TEdit* const edits[] = {form.eNbPoints, form.eX1,     form.eY1,     form.eX2,
                            form.eY2,       form.eMajor1, form.eMajor2, form.eMinor1,
                            form.eMinor2,   form.eTheta1, form.eTheta2};
    return edits[static_cast<std::size_t>(field)];
}

void Press(TForm1& form, TKVZAction action) {
    switch (action) {
    case Trace:
        form.ButtonTraceClick();
        break;
    case ACP:
        form.ButtonACPClick();
        break;
    case AFD:
        form.ButtonAFDClick();
        break;
    }
}

// Copies Width() * Height() 32-bit pixels as one run, so that == compares both size and content.
std::vector<std::uint32_t> Pixels(const TKVZBitmap& bitmap) {
    return {bitmap.Rgb32(), bitmap.Rgb32() + bitmap.Width() * bitmap.Height()};
}

class WindowParityTest : public ::testing::TestWithParam<TParityCase> {
protected:
    // The default locale is shared by the whole process. TearDown also runs after a failed ASSERT,
    // so a case cannot pass its language on to the next one.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_P(WindowParityTest, SameBitmapAndMessages) {
    const TParityCase& row = GetParam();

    // Set before the form is built, because a new default reaches only the QLocale objects made
    // after it.
    QLocale::setDefault(QLocale(row.Language));
    std::vector<std::string> windowMessages;
    TForm1 form;
    // The window sets a quoted text apart with direction isolates; the words are the same.
    form.ErrorBoxRunner = [&](QMessageBox& box) {
        windowMessages.push_back(
            box.text().remove(QChar(0x2068)).remove(QChar(0x2069)).toStdString());
    };
    form.SeedRandom(row.Seed);

    TKVZWebSession session;
    ASSERT_TRUE(session.Create(row.Seed));
    // Taken from the form, so both sides read "0.5" or "-1,25E0" by the same rule.
    session.SetSeparator(form.DecimalSeparator());
    std::vector<std::string> pageMessages;
    // The page keeps the description of its last press that succeeded, as the window does.
    std::string pageDescription = session.Describe();

    for (const auto& [field, text] : row.Texts) {
        // fromStdString goes by the string's length, so a NUL inside the text reaches the box.
        Edit(form, field)->setText(QString::fromStdString(text));
        session.SetText(static_cast<std::size_t>(field), text);
    }
    for (const TKVZAction action : row.Presses) {
        Press(form, action);
        if (!session.Press(action))
            pageMessages.push_back(session.Message());
        else
            pageDescription = session.Describe();
        // Checked after each press, so a passing difference is caught even when a later press
        // would hide it.
        EXPECT_EQ(pageDescription, form.PaintBox1->accessibleDescription().toStdString());
    }

    // Compares number and order as well as wording: a box shown by one side alone fails here.
    EXPECT_EQ(pageMessages, windowMessages);
    ASSERT_NE(form.Picture(), nullptr);
    ASSERT_NE(session.Actions().Picture(), nullptr);
    EXPECT_TRUE(Pixels(*session.Actions().Picture()) == Pixels(*form.Picture()))
        << "the bitmaps differ";
    for (int cloud : {1, 2})
        EXPECT_EQ(session.Actions().Cloud(cloud)->Count(), form.Cloud(cloud)->Count());
}

// Names become part of the test names, so they must be unique and use only letters and digits. The
// NUL texts give their length, as the constructor would otherwise stop at the NUL; "12\0" "34" is
// split because \034 would be read as one octal character, and its 5 counts 1, 2, NUL, 3, 4.
const TParityCase Cases[] = {
    {"Defaults", 7, QLocale::French, {}, {Trace, ACP, AFD}},
    {"AnotherSeedAndOrder", 20261222, QLocale::French, {}, {Trace, AFD, ACP, Trace, ACP}},
    {"CloudsAtTheEdges",
     3,
     QLocale::French,
     {{eX1, "3"}, {eY1, "-20"}, {eX2, "$1D6"}, {eY2, "370"}, {eTheta2, "-1,25E0"}},
     {Trace, ACP, AFD}},
    {"AxesBeforeAnyTrace", 1, QLocale::French, {}, {ACP, AFD, Trace}},
    {"NotAWholeNumber", 1, QLocale::French, {{eNbPoints, "abc"}}, {Trace, ACP}},
    {"PointLocaleRefusesComma", 1, QLocale::English, {}, {Trace}},
    {"PointLocaleReadsPoint",
     5,
     QLocale::English,
     {{eTheta1, "0.5"}, {eTheta2, ".2e1"}},
     {Trace, AFD}},
    {"ZeroSemiAxisInCloud2", 9, QLocale::French, {{eMinor2, "0"}}, {Trace, ACP, AFD}},
    {"OnePointPerCloud", 2, QLocale::French, {{eNbPoints, "1"}}, {Trace, ACP, AFD}},
    {"NoPoints", 2, QLocale::French, {{eNbPoints, "-3"}}, {Trace, ACP}},
    {"AngleBeyondDoubles", 2, QLocale::French, {{eTheta1, "1E400"}}, {Trace}},
    // A NUL is a character like any other: the text is not read as the number before it.
    {"NulInAWholeNumber",
     4,
     QLocale::French,
     {{eNbPoints, std::string("12\0"
                              "34",
                              5)}},
     {Trace}},
    {"NulInARealNumber", 4, QLocale::French, {{eTheta2, std::string("2,0\0", 4)}}, {Trace, ACP}},
};

INSTANTIATE_TEST_SUITE_P(Page, WindowParityTest, ::testing::ValuesIn(Cases),
                         [](const auto& named) { return std::string(named.param.Name); });

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when built; the final 0 keeps
    // a value the caller has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
