// What a screen reader reads of the drawing: its description after each press, the same text as
// the core forms over the same actions; a failed press keeps the description of the picture
// still shown. (Offscreen Qt has no accessibility bridge: X11DescriptionTest hears the events.)
#include "KVZDescription.h"
#include "WindowFixture.h"

#include <QAccessible>

#include <string>

namespace {

class DescriptionTest : public TWindowFixture {
protected:
    // The same actions as the window's, for the text the core forms over them.
    TKVZActions Core;
    TKVZTexts Texts = DefaultTexts();

    void SetUp() override {
        TWindowFixture::SetUp();
        Core.FormCreate(TestSeed(20261222));
    }

    QString Said() const {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Form->PaintBox1);
        return accessible != nullptr ? accessible->text(QAccessible::Description) : "<none>";
    }

    QString Expected(std::string_view separator = ",") const {
        return QString::fromStdString(DescribePicture(Core, separator));
    }

    void Press(TButton* button, TKVZAction action, std::string_view separator = ",") {
        QTest::mouseClick(button, Qt::LeftButton);
        try {
            Core.Run(action, Texts, separator);
        } catch (...) {
        }
    }

    // A box's text, in the window and in the core's texts.
    void Type(TEdit* edit, TKVZField field, const QString& text) {
        edit->setText(text);
        Texts[static_cast<std::size_t>(field)] = text.toStdString();
    }
};

} // namespace

TEST_F(DescriptionTest, EachPressDescribed) {
    EXPECT_EQ(Said(), Expected());
    EXPECT_TRUE(Said().contains(QString::fromUtf8("le dessin de départ"))) << Said().toStdString();
    const struct {
        TButton* TForm1::*Button;
        TKVZAction Action;
        const char* Words;
    } presses[] = {
        {&TForm1::ButtonTrace, TKVZAction::Trace, "Aucun axe."},
        {&TForm1::ButtonACP, TKVZAction::ACP, "Axe ACP en marron, à "},
        {&TForm1::ButtonAFD, TKVZAction::AFD, "Axe AFD en olive, à "},
        // The same axis again: the same words.
        {&TForm1::ButtonAFD, TKVZAction::AFD, "Axe AFD en olive, à "},
        {&TForm1::ButtonTrace, TKVZAction::Trace, "Aucun axe."},
    };
    for (const auto& p : presses) {
        Press((*Form).*p.Button, p.Action);
        SCOPED_TRACE(Said().toStdString());
        EXPECT_EQ(Said(), Expected());
        EXPECT_TRUE(Said().contains(QString::fromUtf8(p.Words)));
    }
    EXPECT_TRUE(Boxes.empty());
}

// A failed Trace (after it has emptied the clouds and blanked the bitmap, which no repaint
// shows) and a failed ACP then leave the words of the picture on screen.
TEST_F(DescriptionTest, FailedPressesKeepTheDescription) {
    Press(Form->ButtonTrace, TKVZAction::Trace);
    Press(Form->ButtonACP, TKVZAction::ACP);
    const QString shown = Said();
    Type(Form->eNbPoints, TKVZField::eNbPoints, "x");
    Press(Form->ButtonTrace, TKVZAction::Trace);
    EXPECT_EQ(Said(), shown);
    Press(Form->ButtonACP, TKVZAction::ACP);
    EXPECT_EQ(Said(), shown);
    EXPECT_EQ(Boxes.size(), 2u);
}

TEST_F(DescriptionTest, ThePointLocalesSeparator) {
    UseSeparator(QLocale::English);
    Type(Form->eTheta1, TKVZField::eTheta1, "0.5");
    Type(Form->eTheta2, TKVZField::eTheta2, "2.0");
    Press(Form->ButtonTrace, TKVZAction::Trace, ".");
    Press(Form->ButtonACP, TKVZAction::ACP, ".");
    EXPECT_EQ(Said(), Expected("."));
    EXPECT_NE(Said(), Expected(","));
    EXPECT_TRUE(Boxes.empty());
}
