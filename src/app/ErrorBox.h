#pragma once

#include <QMessageBox>

class TLongTextView;

// The error box: the message as plain text under the application's title, with the stop icon
// and one "OK" button, modal for the whole application. A message too large for a label on
// this screen is shown whole in a scrolled view of bounded size instead, which shows texts of
// millions of characters at once.
class TErrorBox : public QMessageBox {
public:
    TErrorBox(const QString& title, const QString& message, QWidget* parent);

    // The view that holds a long message, or nullptr when the usual label holds it.
    TLongTextView* LongTextView() const { return TextView; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TLongTextView* TextView = nullptr;
};
