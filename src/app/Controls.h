#pragma once

#include <QPushButton>
#include <QWidget>

#include <functional>

class QPainter;

// The drawing area: it draws nothing of its own and hands every paint to its owner.
class TPaintBox : public QWidget {
public:
    explicit TPaintBox(QWidget* parent);
    std::function<void(QPainter&)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A push button that Enter presses too, as Space does, when it has the focus.
class TButton : public QPushButton {
public:
    TButton(const QString& caption, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
