#pragma once

// Whether a background animation should run now, and a watch that tells when that may
// have changed.

#include "platform/ui/motion.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace platform::ui {

// True while `w` can be seen moving in the window the user works in: shown, its window
// active, not minimised and exposed, and motion not reduced. The endless animations of
// a screen (backgrounds, pulses) run only then; a window in the background stays still.
inline bool livelyOnScreen(const QWidget* w)
{
    if (!w || reducedMotion() || !w->isVisible())
        return false;
    const QWidget* top = w->window();
    const QWindow* handle = top->windowHandle();
    return w->isActiveWindow() && !top->isMinimized() && (!handle || handle->isExposed());
}

// Calls `changed` after every event that may change livelyOnScreen(widget): the widget
// shown or hidden, its window activated, deactivated, minimised, restored, exposed or
// covered. The call is queued, so the window has handled the event by then. Lives as a
// child of the widget.
class LivelinessWatch : public QObject {
public:
    LivelinessWatch(QWidget* widget, std::function<void()> changed)
        : QObject(widget)
        , _widget(widget)
        , _changed(std::move(changed))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (watched == _widget)
                follow();
            [[fallthrough]];
        case QEvent::Hide:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::WindowStateChange:
        case QEvent::Expose:
            QMetaObject::invokeMethod(
                this, [this] { _changed(); }, Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Follows the window the widget is shown in: its state and its exposure.
    void follow()
    {
        QWidget* window = _widget->window();
        if (_window != window) {
            if (_window && _window != _widget)
                _window->removeEventFilter(this);
            _window = window;
            if (_window != _widget)
                _window->installEventFilter(this);
        }
        QWindow* handle = window->windowHandle();
        if (_handle != handle) {
            if (_handle)
                _handle->removeEventFilter(this);
            _handle = handle;
            if (_handle)
                _handle->installEventFilter(this);
        }
    }

    QWidget* _widget;
    std::function<void()> _changed;
    QPointer<QWidget> _window;
    QPointer<QWindow> _handle;
};

} // namespace platform::ui
