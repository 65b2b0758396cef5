// Texts of any length in the edit boxes: kept whole and converted as typed.
#include "Edit.h"
#include "WindowFixture.h"

#include <QClipboard>

namespace {

class LongTextTest : public TWindowFixture {};

} // namespace

TEST_F(LongTextTest, APastedHundredThousandCharactersAreKeptAndConverted) {
    const QString text = QString(99998, u'0') + "10";
    QApplication::clipboard()->setText(text);
    Form->eNbPoints->setFocus();
    QTest::keyClick(Form->eNbPoints, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Form->eNbPoints, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Form->eNbPoints->text().size(), 100000);
    EXPECT_EQ(Form->eNbPoints->text(), text);

    Form->ButtonTrace->click();
    EXPECT_TRUE(Boxes.empty()) << OnlyBoxText().toStdString();
    EXPECT_EQ(Form->Cloud(1)->Count(), 10u);
    EXPECT_EQ(Form->Cloud(2)->Count(), 10u);

    // Typed at the end of an already long text, a character is kept too.
    Form->eX1->setText(QString(40000, u' ') + "15");
    Form->eX1->end(false);
    QTest::keyClick(Form->eX1, Qt::Key_0);
    EXPECT_EQ(Form->eX1->text().size(), 40003);
    Form->ButtonTrace->click();
    EXPECT_TRUE(Boxes.empty()) << OnlyBoxText().toStdString();
    EXPECT_EQ(Form->Ellipse(1)->Center.X, 150);
}
