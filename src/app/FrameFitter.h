#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QRect>

class QWidget;

// Gives a top-level window its outer geometry, frame included. The frame is known only once
// the window manager has framed the window, which on X11 is after mapping and may come late
// (_NET_FRAME_EXTENTS): the fitter looks again whenever the window moves, resizes or its
// properties change, and sets the client geometry once, as soon as the frame is known.
class TFrameFitter : public QObject, public QAbstractNativeEventFilter {
public:
    TFrameFitter(QWidget* window, const QRect& outer);
    ~TFrameFitter() override;

    // True once the outer geometry has been reached, or the window was moved or resized after
    // the fit for its frame.
    bool Settled() const { return Done; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* Window;
    QRect Outer;
    bool Done = false;
    bool Pending = false;
    int Attempts = 0;
    QMargins Fitted; // the frame that the last fit was for

    void FitLater();
    void Fit();
};
