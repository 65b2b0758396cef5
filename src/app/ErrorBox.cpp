#include "ErrorBox.h"

#include "LongTextView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QScreen>

#include <climits>

namespace {

// Beyond this many characters a message is not measured, which would lay it out whole: a
// label of the view's size holds far fewer.
constexpr qsizetype MeasuredLength = 4000;

bool FitsALabel(const QString& message, const QFont& font, QSize room) {
    if (message.size() > MeasuredLength)
        return false;
    const QRect needed = QFontMetrics(font).boundingRect(
        QRect(0, 0, room.width(), INT_MAX / 2), Qt::TextWordWrap | Qt::TextExpandTabs, message);
    return needed.width() <= room.width() && needed.height() <= room.height();
}

} // namespace

TErrorBox::TErrorBox(const QString& title, const QString& message, QWidget* parent)
    : QMessageBox(QMessageBox::Critical, title, QString(), QMessageBox::Ok, parent) {
    setWindowModality(Qt::ApplicationModal);
    setTextFormat(Qt::PlainText);
    setText(message);
    setDefaultButton(QMessageBox::Ok);

    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QScreen* screen = parent != nullptr ? parent->screen() : QApplication::primaryScreen();
    if (label == nullptr || screen == nullptr)
        return;
    // The label grows with its text and would leave the screen; the view stays this size.
    const QRect available = screen->availableGeometry();
    const QSize viewSize(qMin(500, available.width() / 2), available.height() / 3);
    if (FitsALabel(message, label->font(), viewSize))
        return;

    TextView = new TLongTextView(message, this);
    TextView->setFixedSize(viewSize);
    TextView->setAccessibleName(title);
    if (layout() != nullptr)
        delete layout()->replaceWidget(label, TextView);
    label->hide();
}

void TErrorBox::showEvent(QShowEvent* event) {
    QMessageBox::showEvent(event);
    // Centred over the window, the box may stand partly off the screen: bring it back whole.
    const QScreen* shownOn = screen();
    if (shownOn == nullptr)
        return;
    const QRect available = shownOn->availableGeometry();
    const QRect frame = frameGeometry();
    QPoint shift;
    if (frame.right() > available.right())
        shift.rx() = available.right() - frame.right();
    if (frame.bottom() > available.bottom())
        shift.ry() = available.bottom() - frame.bottom();
    if (frame.left() + shift.x() < available.left())
        shift.rx() = available.left() - frame.left();
    if (frame.top() + shift.y() < available.top())
        shift.ry() = available.top() - frame.top();
    if (!shift.isNull())
        move(pos() + shift);
}
