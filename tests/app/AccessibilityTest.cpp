// What a screen reader hears of the window: each box named after its cloud and caption, the
// buttons by their captions, the drawing area by a name and what it shows.
#include "WindowFixture.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>

namespace {

class AccessibilityTest : public TWindowFixture {
protected:
    static QString Text(QWidget* widget, QAccessible::Text kind) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible != nullptr ? accessible->text(kind) : QString("<none>");
    }
};

} // namespace

TEST_F(AccessibilityTest, EveryControlHasItsName) {
    struct TNamed {
        QWidget* Control;
        QLabel* Caption; // the label next to it, nullptr for a button
        const char* Name;
    };
    const TNamed named[] = {
        {Form->eNbPoints, Form->Label3, "Nombre de points"},
        {Form->eX1, Form->Label4, "Nuage 1, Centre X"},
        {Form->eY1, Form->Label10, "Nuage 1, Centre Y"},
        {Form->eMajor1, Form->Label6, "Nuage 1, Major"},
        {Form->eMinor1, Form->Label7, "Nuage 1, Minor"},
        {Form->eTheta1, Form->Label8, "Nuage 1, Theta"},
        {Form->eX2, Form->Label9, "Nuage 2, Centre X"},
        {Form->eY2, Form->Label5, "Nuage 2, Centre Y"},
        {Form->eMajor2, Form->Label11, "Nuage 2, Major"},
        {Form->eMinor2, Form->Label12, "Nuage 2, Minor"},
        {Form->eTheta2, Form->Label13, "Nuage 2, Theta"},
        {Form->ButtonTrace, nullptr, "Trace"},
        {Form->ButtonACP, nullptr, "ACP"},
        {Form->ButtonAFD, nullptr, "AFD"},
    };
    for (const TNamed& n : named) {
        SCOPED_TRACE(n.Name);
        EXPECT_EQ(Text(n.Control, QAccessible::Name), QString::fromUtf8(n.Name));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(n.Control);
        ASSERT_NE(accessible, nullptr);
        if (n.Caption != nullptr) {
            EXPECT_EQ(accessible->role(), QAccessible::EditableText);
            EXPECT_EQ(n.Caption->buddy(), n.Control);
            // The caption is plain text with no shortcut: the window looks as before.
            EXPECT_EQ(n.Caption->text().count(u'&'), 0);
        } else {
            EXPECT_EQ(accessible->role(), QAccessible::Button);
        }
    }
    EXPECT_EQ(Text(Form->PaintBox1, QAccessible::Name), "Dessin");
    // What it shows, said in words (DescriptionTest has them press by press).
    EXPECT_TRUE(
        Text(Form->PaintBox1, QAccessible::Description)
            .startsWith(QString::fromUtf8("Dessin de 473 sur 369 pixels : le dessin de départ")));
}
