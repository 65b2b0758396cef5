#include "ErrorBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScreen>

#include <climits>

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
    const int maxWidth = qMin(500, available.width() / 2);
    const int maxHeight = available.height() / 3;
    const QRect needed = QFontMetrics(label->font())
                             .boundingRect(QRect(0, 0, maxWidth, INT_MAX / 2),
                                           Qt::TextWordWrap | Qt::TextExpandTabs, message);
    if (needed.width() <= maxWidth && needed.height() <= maxHeight)
        return;

    TextView = new QPlainTextEdit(this);
    TextView->setReadOnly(true);
    TextView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    TextView->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    TextView->setPlainText(message);
    TextView->setFixedSize(maxWidth, maxHeight);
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
