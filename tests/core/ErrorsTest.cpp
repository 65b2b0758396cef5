#include "KVZConvert.h"
#include "KVZErrors.h"
#include "KVZFailure.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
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

// Every failure maps to its error box text, whole: a NUL or another control character in a
// typed text is a character like any other, in the message as in the text set apart.
TEST(CurrentFailure, MapsEachFailureToItsWholeMessage) {
    using namespace std::string_literals;
    const std::string nul = "12\0"s
                            "34";
    struct TRow {
        const char* Name;
        std::function<void()> Raise;
        std::string Message;
        std::optional<std::string> Typed;
    };
    const TRow rows[] = {
        {"NulInAWholeNumber", [&] { StrToInt(nul); },
         "'" + nul + "' n'est pas une valeur entière correcte.", nul},
        {"NulInAReal", [&] { StrToFloat(nul, ","); },
         "'" + nul + "' n'est pas une valeur en virgule flottante correcte.", nul},
        {"ControlCharacters", [] { StrToInt("\x01\x1b\x7f"); },
         "'\x01\x1b\x7f' n'est pas une valeur entière correcte.", "\x01\x1b\x7f"},
        {"Math", [] { throw EZeroDivide(); }, "Division par zéro en virgule flottante.",
         std::nullopt},
        {"Range", [] { throw ERangeError(); }, "Erreur de vérification d'étendue.", std::nullopt},
        {"OutOfMemory", [] { throw std::bad_alloc(); }, "Mémoire insuffisante.", std::nullopt},
        {"OtherStandard", [] { throw std::runtime_error("autre"); }, "autre.", std::nullopt},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TKVZFailure failure;
        try {
            row.Raise();
            ADD_FAILURE() << "no failure";
        } catch (...) {
            failure = CurrentFailure();
        }
        EXPECT_EQ(failure.Message, row.Message);
        EXPECT_EQ(failure.Typed, row.Typed);
    }
}
