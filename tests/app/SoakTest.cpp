// Random texts in all eleven boxes and random presses of the three buttons, through the real
// window. DEMOBIVISTA_SOAK_SEED and DEMOBIVISTA_SOAK_STEPS replay or lengthen a run.
#include "Controls.h"
#include "Edit.h"
#include "KVZAnalyses.h"
#include "KVZConvert.h"
#include "KVZErrors.h"
#include "KVZFloat.h"
#include "Unit1.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// A variable that is set but empty, or holds no digits, gives 0 and not the fallback, since
// strtoull returns 0 when it converts nothing.
std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

// Every draw comes from the one generator, so a seed replays a run only while the calls come in
// the same order. One more call to Between or Pick changes all the texts and presses after it.
class TTexts {
public:
    explicit TTexts(std::uint64_t seed) : Generator(seed) {}

    // The list must not be empty, or size() - 1 wraps round to the largest index. The result
    // refers into the list, so a temporary list serves only within the same expression, as in
    // Whole.
    template <class T> const T& Pick(const std::vector<T>& options) {
        return options[std::uniform_int_distribution<std::size_t>(0,
                                                                  options.size() - 1)(Generator)];
    }
    int Between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(Generator);
    }

    // One draw in six takes an odd text, one a prefixed hexadecimal number, one a decimal number
    // after up to three spaces, and the other three a plain decimal number. Only the decimal forms
    // keep to low and high.
    std::string Whole(int low, int high) {
        static const std::vector<std::string> odd = {
            "",           " ",          "-",     "+",   "$",          "0x",          "x",
            "abc",        "12 ",        "1.5",   "1,5", "2147483648", "-2147483649", "$FFFFFFFF",
            "-$80000000", "0x7FFFFFFF", "  007", "1e3", "--1",        "$1g"};
        switch (Between(0, 5)) {
        case 0:
            return Pick(odd);
        case 1: {
            char text[32];
            // A draw of 255 with "-$" gives "-$FF". The longest result is two prefix characters
            // and three digits, well within the buffer.
            std::snprintf(text, sizeof text, "%s%X",
                          Pick(std::vector<std::string>{"$", "0x", "x", "-$"}).c_str(),
                          static_cast<unsigned>(Between(0, 400)));
            return text;
        }
        case 2:
            return std::string(static_cast<std::size_t>(Between(0, 3)), ' ') +
                   std::to_string(Between(low, high));
        default:
            return std::to_string(Between(low, high));
        }
    }

    std::string Centre() {
        static const std::vector<std::string> extremes = {
            "2147483647", "-2147483648", "2147483000", "-2147483000", "0", "-5", "500"};
        return Between(0, 3) == 0 ? Pick(extremes) : Whole(-50, 520);
    }

    // The zeros matter here: a zero axis converts without error, yet makes a Trace with a positive
    // count fail after the lists were replaced.
    std::string SemiAxis() {
        static const std::vector<std::string> special = {
            "0", "1", "-1", "-20", "-100", "2147483647", "-2147483647", "100000", "3"};
        return Between(0, 2) == 0 ? Pick(special) : Whole(-150, 150);
    }

    // From negative to a few thousand, in any form; larger counts are the memory test's.
    std::string Count() {
        static const std::vector<std::string> special = {"0", "-1",   "-2147483648", "1",
                                                         "2", "3000", "1 000"};
        for (;;) {
            const std::string text = Between(0, 3) == 0 ? Pick(special) : Whole(-5, 3000);
            try {
                // A text that converts to more than 3000 is drawn again. One that StrToInt refuses
                // is kept, because a refused count is a case to test as well.
                if (StrToInt(text) > 3000)
                    continue;
            } catch (const EKVZError&) {
            }
            return text;
        }
    }

    std::string Angle() {
        static const std::vector<std::string> forms = {
            "0,5",     "2,0",    "0.5",    "-1,25",   ",",        "1E",           "1e+", "1e308",
            "1e309",   "-1e400", "1e-400", "1e99999", "  3,14  ", "abc",          "",    "1,,5",
            "1 000,5", "E5",     "-,",     "7",       "1e5",      "123456789,123"};
        return Pick(forms);
    }

private:
    std::mt19937_64 Generator;
};

class SoakTest : public TWindowFixture {};

// What a Trace with these texts must leave in the two lists, and whether it fails.
struct TTraceOutcome {
    bool Fails = false;
    // While this is false the two counts below mean nothing, and the caller expects the lists to
    // keep their former lengths.
    bool ListsReplaced = false;
    std::size_t Count1 = 0;
    std::size_t Count2 = 0;
};

// Converts the texts in a fixed order, as the first failure decides what is left in the lists. It
// must run before the press and changes nothing in the form.
TTraceOutcome PredictTrace(const TForm1& form, const std::string& separator) {
    TTraceOutcome outcome;
    const auto text = [](const TEdit* edit) { return edit->text().toStdString(); };
    try {
        const TEdit* wholeBoxes[] = {form.eX1, form.eY1, form.eMajor1, form.eMinor1};
        // Places 0 to 3 hold the first ellipse's X, Y, major and minor axis, and 4 to 7 the same
        // for the second.
        std::int32_t values[8];
        for (int i = 0; i < 4; ++i)
            values[i] = StrToInt(text(wholeBoxes[i]));
        // The angle itself is not needed, only whether converting or storing it raises.
        FloatStore(StrToFloat(text(form.eTheta1), separator));
        const TEdit* wholeBoxes2[] = {form.eX2, form.eY2, form.eMajor2, form.eMinor2};
        for (int i = 0; i < 4; ++i)
            values[4 + i] = StrToInt(text(wholeBoxes2[i]));
        FloatStore(StrToFloat(text(form.eTheta2), separator));
        // Set before the count is read, so a refused count predicts a failure with both lists
        // empty, not unchanged.
        outcome.ListsReplaced = true;
        const std::int32_t n = StrToInt(text(form.eNbPoints));
        const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
        // A zero axis fails only when there are points to sample: with a count of 0 or less the
        // Trace succeeds and leaves empty lists.
        if (count > 0 && (values[2] == 0 || values[3] == 0)) {
            outcome.Fails = true;
            return outcome;
        }
        outcome.Count1 = count;
        // The first list is already filled by now. With a count of 40 and a second minor axis of
        // 0, the prediction is 40 points, then none, and a failure.
        if (count > 0 && (values[6] == 0 || values[7] == 0)) {
            outcome.Fails = true;
            return outcome;
        }
        outcome.Count2 = count;
    } catch (const EKVZError&) {
        outcome.Fails = true;
    }
    return outcome;
}

// Only EKVZError counts as the expected failure; another exception passes through and fails the
// test.
template <class F> bool Raises(F&& f) {
    try {
        f();
    } catch (const EKVZError&) {
        return true;
    }
    return false;
}

} // namespace

TEST_F(SoakTest, RandomTextsAndPresses) {
    const std::uint64_t seed = EnvNumber("DEMOBIVISTA_SOAK_SEED", 20261222);
    const std::uint64_t steps = EnvNumber("DEMOBIVISTA_SOAK_STEPS", 1500);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::seconds(EnvNumber("DEMOBIVISTA_SOAK_SECONDS", 60));
    RecordProperty("seed", std::to_string(seed));
    std::cout << "soak seed " << seed << ", up to " << steps << " steps\n";
    TTexts texts(seed);

    // The order is tied to the ranges tested below: 0 is the count, 1 to 4 the centres, 5 to 8 the
    // semi-axes, 9 and 10 the angles.
    TEdit* const edits[] = {Form->eNbPoints, Form->eX1,     Form->eY1,     Form->eX2,
                            Form->eY2,       Form->eMajor1, Form->eMajor2, Form->eMinor1,
                            Form->eMinor2,   Form->eTheta1, Form->eTheta2};
    std::uint64_t step = 0;
    for (; step < steps && std::chrono::steady_clock::now() < deadline; ++step) {
        // Boxes not drawn keep their text from earlier steps, so a refused text goes on failing
        // each Trace until its box is drawn again.
        for (int changes = texts.Between(0, 4); changes > 0; --changes) {
            const int box = texts.Between(0, 10);
            // Mostly plausible values, so that many presses get far; now and then anything.
            const bool wild = texts.Between(0, 3) == 0;
            std::string text;
            if (box == 0)
                text = wild ? texts.Count() : std::to_string(texts.Between(0, 2000));
            else if (box <= 4)
                text = wild ? texts.Centre() : std::to_string(texts.Between(-50, 520));
            else if (box <= 8)
                text = wild ? texts.SemiAxis() : std::to_string(texts.Between(1, 150));
            else
                text = wild ? texts.Angle()
                            : std::to_string(texts.Between(-3, 3)) + "," +
                                  std::to_string(texts.Between(0, 99));
            edits[box]->setText(QString::fromStdString(text));
        }

        const std::size_t before1 = Form->Cloud(1)->Count();
        const std::size_t before2 = Form->Cloud(2)->Count();
        const std::size_t boxesBefore = Boxes.size();
        const int action = texts.Between(0, 4);
        bool shouldFail;
        // The lengths from before the press stand unless a Trace replaces the lists; the two
        // analyses must never change them.
        std::size_t expected1 = before1, expected2 = before2;
        if (action <= 2) {
            const TTraceOutcome outcome = PredictTrace(*Form, Form->DecimalSeparator());
            shouldFail = outcome.Fails;
            if (outcome.ListsReplaced) {
                expected1 = outcome.Count1;
                expected2 = outcome.Count2;
            }
            Form->ButtonTraceClick();
        } else if (action == 3) {
            // The analysis is first run directly on the same lists, to learn whether the handler
            // must show an error box.
            shouldFail = Raises([&] { PrincipalAxis(*Form->Cloud(1), *Form->Cloud(2)); });
            Form->ButtonACPClick();
        } else {
            shouldFail = Raises([&] { DiscriminantAxis(*Form->Cloud(1), *Form->Cloud(2)); });
            Form->ButtonAFDClick();
        }

        std::string replay =
            "step " + std::to_string(step) + " action " + std::to_string(action) + ":";
        for (TEdit* edit : edits)
            replay += " '" + edit->text().toStdString() + "'";
        // A failure must show exactly one box and a success none. The test stops at the first
        // mismatch, as later steps build on the state this one left.
        ASSERT_EQ(Boxes.size() - boxesBefore, shouldFail ? 1u : 0u)
            << replay << " box " << (Boxes.empty() ? "" : Boxes.back().Text.toStdString());
        ASSERT_EQ(Form->Cloud(1)->Count(), expected1) << replay;
        ASSERT_EQ(Form->Cloud(2)->Count(), expected2) << replay;
        ASSERT_EQ(Form->Picture()->Width(), Form->PaintBox1->width());
        ASSERT_EQ(Form->Picture()->Height(), Form->PaintBox1->height());
        // Lets pending repaints run on the state this step left, even after a failure.
        QApplication::processEvents();
    }
    std::cout << "soak ran " << step << " steps, " << Boxes.size() << " error boxes\n";
    // Fails when the deadline cuts the run short at 50 steps or fewer, and also when no more than
    // 50 were asked for.
    EXPECT_GT(step, 50u);
}
