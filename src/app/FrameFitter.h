#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QRect>

class QWidget;

// Gives a top-level window its outer geometry, frame included. The frame is known only once
// the window manager has framed the window, which on X11 is after mapping and may come late
// (_NET_FRAME_EXTENTS): the fitter looks again whenever the window moves or resizes and
// whenever the X server reports a change to its properties, parent or configuration, and sets
// the client geometry as soon as a frame is known; on a move or resize at once, so that the
// window paints at its fitted size from its first paint on.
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
