/*
 * Shared steps for screens: a guarded status update, the scaffolding of a scrolling page and the
 * closing steps of a failed load.
 */
#include "app/core/screens/screen_parts.h"

#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/snack_bar.h"
#include "app/utils/errors.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

// The status test is a filter of the update itself, so no separate read stands between checking
// and writing.
QCoro::Task<bool> updateWhileStatus(QString table, QString id, QString expected, Json values)
{
    // The answer names the rows that changed: none when the status had moved on.
    const Json changed = co_await platform::backend::BackendClient::instance()
                             .from(table)
                             .update(values)
                             .eq(QStringLiteral("id"), id)
                             .eq(QStringLiteral("status"), expected)
                             .select(QStringLiteral("id"))
                             .execute();
    co_return !rowsOf(changed).empty();
}

QWidget* scrollColumn(QWidget* parent, int spacing, QScrollArea*& scroll, QVBoxLayout*& column)
{
    scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Has no parent until the caller sets it into the scroll area, which then owns it.
    auto* inner = new QWidget;
    column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(spacing);
    return inner;
}

void endFailedLoad(QWidget* screen, const QString& lead, const std::exception_ptr& failure,
    QString (*wording)(const std::exception_ptr&), const std::function<void()>& settle,
    const std::function<void()>& finished)
{
    const QString why = wording(failure);
    if (!screen)
        return;
    // The order matters: the screen is settled before the snack bar appears over it, and watchers
    // hear last, when the loading state is already dropped.
    settle();
    platform::ui::showSnackBar(screen, app::failureLine(lead, why), colmera::danger);
    finished();
}

} // namespace app
