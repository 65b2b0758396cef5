#pragma once

#include "KVZActions.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QMessageBox;
class QPainter;
class QScrollArea;
class QWindow;
class TButton;
class TEdit;
class TFrameFitter;
class TPaintBox;

// The application's title: the name it runs under and the caption of its error boxes.
inline constexpr const char* ApplicationTitle = "DemoBivista";

// The main window: eleven edit boxes, three buttons and the drawing area, over the cloud model
// and the off-screen bitmap that it owns.
class TForm1 : public QWidget {
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls, in the order of creation; all children of the scrolled client area.
    TPaintBox* PaintBox1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;
    QLabel* Label12;
    QLabel* Label13;
    TButton* ButtonTrace;
    TButton* ButtonACP;
    TButton* ButtonAFD;
    TEdit* eNbPoints;
    TEdit* eX1;
    TEdit* eY1;
    TEdit* eX2;
    TEdit* eY2;
    TEdit* eMajor1;
    TEdit* eMajor2;
    TEdit* eMinor1;
    TEdit* eMinor2;
    TEdit* eTheta1;
    TEdit* eTheta2;

    void ButtonTraceClick();
    void ButtonACPClick();
    void ButtonAFDClick();

    // What the handlers work on, for tests and benchmarks that drive the window.
    const TKVZBitmap* Picture() const { return Actions.Picture(); }
    const TKVZEllipse* Ellipse(int index) const { return Actions.Ellipse(index); }
    const TKVZCloud* Cloud(int index) const { return Actions.Cloud(index); }
    const std::string& DecimalSeparator() const { return Separator; }
    void SeedRandom(std::uint32_t seed) { Actions.Random.Seed(seed); }
    QScrollArea* ScrollArea() const { return Scroller; }

    const TFrameFitter* FrameFitter() const { return Fitter; }

    // Runs each error box in place of its modal loop, while set; tests set it so none blocks.
    std::function<void(QMessageBox&)> ErrorBoxRunner;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* Scroller;
    QWidget* Client;
    TFrameFitter* Fitter = nullptr;
    QWindow* ExposedWindow = nullptr;

    // The bitmap, the two ellipses, the two clouds and the generator, with the three actions.
    TKVZActions Actions;
    std::string Separator = ".";

    void CreateControls();
    void NameForScreenReaders();
    void FormCreate();
    void PaintPaint(QPainter& painter);
    void ReadDecimalSeparator();
    TKVZTexts Texts() const;
    void RunAction(TKVZAction action);
    void Describe();
    void RunHandler(const std::function<void()>& body);
    void ShowError(const QString& message);
};
