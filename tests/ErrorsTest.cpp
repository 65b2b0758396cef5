#include "KVZConvert.h"
#include "KVZErrors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TBoxText {
    const char* Name;
    std::string Message;
    std::string Shown;
};

const TBoxText BoxTexts[] = {
    {"EndsInALetter", "abc", "abc."},
    {"EndsInAPeriod", "fin.", "fin."},
    {"EndsInAParenthesis", "(x)", "(x)"},
    {"EndsInASpace", "a ", "a "},
    {"EndsInAComma", "a,", "a,"},
    {"EndsInASlash", "a/", "a/."},
    {"Empty", "", ""},
    {"EndsInAnAccent", "Débordement en virgule flottante é", "Débordement en virgule flottante é."},
    {"EndsInAQuote", "'abc'", "'abc'"},
};

class ErrorBox : public ::testing::TestWithParam<TBoxText> {};

} // namespace

// A period is added unless the message is empty or its last character's code is not above
// that of ".".
TEST_P(ErrorBox, TextGetsAFinalPeriodUnlessItEndsAtOrBelowOne) {
    EXPECT_EQ(ErrorBoxText(GetParam().Message), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(Messages, ErrorBox, ::testing::ValuesIn(BoxTexts),
                         [](const auto& row) { return std::string(row.param.Name); });

// A refused text travels with its message, so that a window can set it apart when shown.
TEST(ConvertError, CarriesTheTextAsTyped) {
    for (const std::string& text :
         {std::string(" x\n"), std::string(""), std::string("1,5\u202e")}) {
        try {
            StrToInt(text);
            ADD_FAILURE() << text;
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Text(), text);
            EXPECT_EQ(error.what(), "'" + text + "' n'est pas une valeur entière correcte");
        }
        try {
            StrToFloat(text, ".");
            ADD_FAILURE() << text;
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Text(), text);
        }
    }
}
