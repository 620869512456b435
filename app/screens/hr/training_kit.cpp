/*
 * Runs the shared read, layout and insert steps behind the training lists and add dialogs. A read
 * goes through readList, which redraws the list as loading, then hands the rows to the subclass
 * and redraws again. trainingTabBody turns the resulting state into widgets. Inserts run
 * separately, bound to the lifetime of their dialog.
 */
#include "app/screens/hr/training_kit.h"

#include "app/screens/hr/hr_kit.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/training_dialogs.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

TrainingListTab::TrainingListTab(const QString& name, bool canManage, QWidget* parent)
    : QWidget(parent)
    , _canManage(canManage)
{
    _col = hrScreenColumn(this, name, [this] {
        if (!_loading && showsCards())
            _load();
    });
}

void TrainingListTab::setCanManage(bool on)
{
    // An unchanged flag returns early, so callers may repeat it without the cards being rebuilt.
    if (_canManage == on)
        return;
    _canManage = on;
    rebuild();
}

QCoro::Task<LoadOutcome> TrainingListRead::readList(
    QWidget* owner, std::function<QCoro::Task<Json>()> read, QString failure)
{
    // Set before the rebuild, which draws from this flag.
    _loading = true;
    rebuild();
    // Only the newest read applies, and only while `owner` (this list) is there.
    return _loads.run(
        owner, std::move(read),
        [this](QWidget&, Json rows) {
            // Rows go in and loading ends before the rebuild, so it draws the new state; listeners
            // hear of it last.
            takeRows(rowsOf(rows));
            _loading = false;
            rebuild();
            tellLoaded();
        },
        [this, failure](QWidget& shown, const std::exception_ptr& why) {
            // takeRows is not called here, so a failed read leaves the earlier rows to be redrawn.
            _loading = false;
            rebuild();
            trainingFailure(&shown, failure, why);
            tellLoaded();
        });
}

void trainingTabBody(QVBoxLayout* col, QWidget* tab, const TrainingTabBody& body)
{
    if (body.loading) {
        col->addWidget(new LoadingWidget({}, tab), 1);
    } else if (body.empty) {
        col->addWidget(trainingEmptyState(body.emptyIcon, body.emptyText, tab), 1);
    } else {
        auto* host = new QWidget;
        auto* list = new QVBoxLayout(host);
        list->setContentsMargins(16, 6, 16, 16);
        list->setSpacing(8);
        // Runs at once and must be set whenever the body is neither loading nor empty; calling an
        // empty std::function throws.
        body.fill(list);
        list->addSpacing(72);
        list->addStretch();
        col->addWidget(peopleScroll(host, tab), 1);
    }
    if (body.canManage) {
        auto* foot = new QHBoxLayout;
        foot->setContentsMargins(16, 0, 16, 16);
        foot->addStretch();
        QToolButton* add = trainingRoundAdd(body.addName, tab);
        // With the tab as context, the connection ends when the tab is destroyed.
        QObject::connect(add, &QToolButton::clicked, tab, body.add);
        foot->addWidget(add);
        col->addLayout(foot);
    }
}

QCoro::Task<bool> trainingInsertFromDialog(QDialog* dialog, QString table, Json row,
    std::function<void(bool)> setSaving, std::function<void()> onSaved, QString failure)
{
    // Turns null if the dialog is deleted during the await, so it is checked before any further
    // use.
    QPointer<QDialog> self(dialog);
    setSaving(true);
    try {
        co_await platform::backend::BackendClient::instance().from(table).insert(std::move(row)).execute();
        // The row is stored even though the dialog is gone: the result is true, but onSaved does
        // not run.
        if (!self)
            co_return true;
        if (onSaved)
            onSaved();
        self->accept();
        co_return true;
    } catch (...) {
        const std::exception_ptr why = std::current_exception();
        if (!self)
            co_return false;
        setSaving(false);
        trainingFailure(self, failure, why);
        co_return false;
    }
}

} // namespace app
