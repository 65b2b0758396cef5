#include "FrameFitter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

namespace {

// A window manager that keeps moving the window elsewhere is left to it after this many.
constexpr int MaxAttempts = 8;

} // namespace

TFrameFitter::TFrameFitter(QWidget* window, const QRect& outer)
    : QObject(window), Window(window), Outer(outer) {
    Window->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TFrameFitter::~TFrameFitter() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool TFrameFitter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (Done || eventType != "xcb_generic_event_t" || !Window->testAttribute(Qt::WA_WState_Created))
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    xcb_window_t window = XCB_WINDOW_NONE;
    switch (event->response_type & 0x7F) {
    case XCB_PROPERTY_NOTIFY:
        window = reinterpret_cast<const xcb_property_notify_event_t*>(event)->window;
        break;
    case XCB_REPARENT_NOTIFY:
        window = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window;
        break;
    case XCB_CONFIGURE_NOTIFY:
        window = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
        break;
    default:
        return false;
    }
    // Qt reads the frame anew once it has handled the event; look after that.
    if (window == static_cast<xcb_window_t>(Window->winId()))
        FitLater();
    return false;
}

bool TFrameFitter::eventFilter(QObject* watched, QEvent* event) {
    if (!Done && watched == Window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            Fit();
            break;
        case QEvent::Show:
        case QEvent::WindowStateChange:
            FitLater();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TFrameFitter::FitLater() {
    if (Pending)
        return;
    Pending = true;
    QTimer::singleShot(0, this, [this] {
        Pending = false;
        Fit();
    });
}

void TFrameFitter::Fit() {
    if (Done || !Window->isVisible() || Window->windowState() != Qt::WindowNoState)
        return;
    const QRect client = Window->geometry();
    const QRect frame = Window->frameGeometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    // No frame yet: the window manager has not framed the window, or there is none.
    if (margins.isNull())
        return;
    // Reached; or moved elsewhere after the fit for this frame, which is the user's to do.
    if (frame == Outer || (Attempts > 0 && margins == Fitted)) {
        Done = true;
        return;
    }
    if (++Attempts > MaxAttempts) {
        Done = true;
        return;
    }
    Fitted = margins;
    Window->setGeometry(Outer - margins);
}
