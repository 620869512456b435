#pragma once

// Awaiting a QTimer's next timeout from a coroutine. The generic signal await binds every
// argument of the signal, and QTimer::timeout's private-signal tag arrives as a null
// pointer, which the undefined-behaviour sanitizer rightly reports; this awaiter takes no
// argument. The timer need not run yet: whatever starts it later ends the wait. A timer
// deleted while it is awaited ends the wait too (the caller re-checks what it holds).

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>

namespace app {

class NextTimeout {
public:
    explicit NextTimeout(QTimer* timer)
        : _timer(timer)
    {
    }

    bool await_ready() const noexcept { return !_timer; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        _fired = QObject::connect(_timer.data(), &QTimer::timeout, _timer.data(), [this, waiting] {
            QObject::disconnect(_fired);
            QObject::disconnect(_gone);
            waiting.resume();
        });
        _gone = QObject::connect(_timer.data(), &QObject::destroyed, [this, waiting] {
            QObject::disconnect(_fired);
            QObject::disconnect(_gone);
            waiting.resume();
        });
    }
    void await_resume() const noexcept { }

private:
    QPointer<QTimer> _timer;
    QMetaObject::Connection _fired;
    QMetaObject::Connection _gone;
};

// co_await nextTimeout(timer);
inline NextTimeout nextTimeout(QTimer* timer)
{
    return NextTimeout(timer);
}

} // namespace app
