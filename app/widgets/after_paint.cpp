/*
 * Defers a callback past a widget's next paint with a one-shot event filter that is a child of the
 * widget and so dies with it.
 */
#include "app/widgets/after_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace app {

namespace {

class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* widget, std::function<void()> run)
        : QObject(widget)
        , _widget(widget)
        , _run(std::move(run))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == _widget && event->type() == QEvent::Paint && _run) {
            // Removing the filter and emptying `_run` both keep a second paint from queuing the
            // work again before the deferred delete. With `_widget` as context, the timer's call
            // is dropped if the widget is destroyed first.
            _widget->removeEventFilter(this);
            // The paint runs after this filter returns; the work after the paint.
            QTimer::singleShot(0, _widget, std::exchange(_run, nullptr));
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* _widget;
    std::function<void()> _run;
};

} // namespace

void afterFirstPaint(QWidget* widget, std::function<void()> run)
{
    if (widget && run)
        new FirstPaintWatch(widget, std::move(run));
}

} // namespace app
