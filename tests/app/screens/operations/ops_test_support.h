#pragma once

// What the operations oversight tests share: the demo backend entered and left, and
// the texts of a widget's text blocks.

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/wait_task.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

namespace opstest {

inline void enterDemo()
{
    testsupport::useDemoBackend();
    testsupport::waitTask(app::AppState::instance().enterDemo());
}

inline void leaveDemo()
{
    if (app::AppConfig::isDemo())
        testsupport::waitTask(app::AppState::instance().exitDemo());
    testsupport::leaveDemoBackend();
}

// Deletes the widgets a rebuild let go (deleteLater), so lookups see only the new ones.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline QStringList textsNamed(const QWidget* w, const char* name)
{
    flushDeletes();
    QStringList out;
    for (const auto* t : w->findChildren<platform::ui::TextBlock*>(QString::fromLatin1(name)))
        out << t->text();
    return out;
}

inline QStringList allTexts(const QWidget* w)
{
    QStringList out;
    for (const auto* t : w->findChildren<platform::ui::TextBlock*>())
        out << t->text();
    return out;
}

} // namespace opstest
