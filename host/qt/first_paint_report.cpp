#include "host/qt/first_paint_report.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

class FirstPaintProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            _seen = true;
            // The paint runs after this filter returns; the report after the paint.
            QTimer::singleShot(0, this, [] {
                std::fputs("first paint\n", stdout);
                std::fflush(stdout);
                // Nothing after the first frame is measured: skip the teardown.
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool _seen = false;
};

} // namespace

bool FirstPaintReportWanted()
{
    return qEnvironmentVariableIsSet("QUILLORA_FIRST_PAINT_REPORT");
}

void ReportFirstPaint(QCoreApplication& application)
{
    static FirstPaintProbe* probe = nullptr;
    if (probe)
        return;
    probe = new FirstPaintProbe(&application);
    application.installEventFilter(probe);
}

} // namespace host
