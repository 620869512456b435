/*
 * Gives the stock screens their shared labels, chip row and refresh button, and their reads and
 * writes of `inventory` rows. A quantity write passes through three steps:
 * stockWriteQuantityIfUnchanged sends an update bound to the old quantity,
 * stockGuardedQuantityWrite turns its result or exception into a message and a reload flag, and
 * stockShowWriteOutcome puts that message on the screen. The reloading itself is left to the
 * caller. Nothing is kept here between calls.
 */
#include "app/screens/inventory/stock_kit.h"

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/widgets/inventory_ui.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace app {

void stockPageSide(QLabel* label, const QWidget* page)
{
    // AlignAbsolute stops Qt from mirroring the side again: without it AlignRight on a
    // right-to-left label would end up at the left.
    label->setAlignment((page->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
        | Qt::AlignAbsolute | Qt::AlignVCenter);
}

QLabel* stockLabel(
    const QString& text, const QColor& color, int px, bool bold, const QWidget* page, QWidget* parent)
{
    QLabel* l = invLabel(text, color, px, bold, parent);
    stockPageSide(l, page);
    return l;
}

QWidget* stockChipRow(QWidget* parent, int height, QHBoxLayout** row)
{
    auto* w = new QWidget(parent);
    w->setFixedHeight(height);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(16, 0, 16, 0);
    h->setSpacing(8);
    *row = h;
    return w;
}

QToolButton* stockRefreshButton(QWidget* screen, std::function<void()> onRefresh)
{
    auto* refresh = new QToolButton(screen);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setText(QStringLiteral("\u21BB"));
    refresh->setAutoRaise(true);
    QPointer<QWidget> guard(screen);
    QObject::connect(refresh, &QToolButton::clicked, screen, [guard, onRefresh] {
        if (guard)
            onRefresh();
    });
    return refresh;
}

QCoro::Task<bool> stockWriteQuantityIfUnchanged(QString id, double quantity, std::optional<double> expected)
{
    Json values = Json::object();
    values["quantity"] = quantity;
    // The lambda is a coroutine that reads its captures after suspending, so the closure must
    // outlive the request; as a local of this coroutine it lives until the awaited step ends.
    const WriteStepWork write = [id, values, expected]() -> QCoro::Task<Json> {
        auto q = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("inventory"))
                     .update(values)
                     .eq(QStringLiteral("id"), id);
        // The old quantity is part of the filter: with 12 expected and 9 in the row by now, no row
        // matches and nothing is written. An empty quantity needs its own test, because in SQL
        // nothing equals null.
        if (expected)
            q.eq(QStringLiteral("quantity"), *expected);
        else
            q.is(QStringLiteral("quantity"), platform::backend::IsValue::Null);
        // Asks for the ids of the updated rows, so that an update which matched no row can be told
        // from one that wrote.
        q.select(QStringLiteral("id"));
        co_return co_await q.execute();
    };
    // A lost answer: the row holding the new quantity means it was written (a repeat
    // compares against what it loaded again, so a step counts once).
    const WriteStepCheck holds = rowHolds(QStringLiteral("inventory"), id, values);
    co_return co_await runDecisionStep(
        write, holds, app::tr(QStringLiteral("Not known: whether the quantity was saved. Reload and check.")));
}

QString stockChangedMeanwhileText()
{
    return app::tr(QStringLiteral("This item's stock changed meanwhile — the list was reloaded."));
}

QCoro::Task<StockWriteOutcome> stockGuardedQuantityWrite(
    QString id, double quantity, std::optional<double> expected, QString failureLead)
{
    StockWriteOutcome o;
    try {
        const bool written = co_await stockWriteQuantityIfUnchanged(id, quantity, expected);
        // Reached for a written row and for a changed one alike; an exception skips it, so a
        // failed request leaves `reload` false.
        o.reload = true;
        if (!written)
            o.message = stockChangedMeanwhileText();
    } catch (...) {
        o.message = failureLine(failureLead, std::current_exception());
    }
    co_return o;
}

void stockShowWriteOutcome(QWidget* screen, const StockWriteOutcome& outcome)
{
    // A plain success carries no message and shows nothing.
    if (!outcome.message.isEmpty())
        platform::ui::showSnackBar(screen, outcome.message, outcome.reload ? colmera::warning : colmera::danger);
}

QCoro::Task<Json> stockWarehouseBranch()
{
    const Json wh = co_await platform::backend::BackendClient::instance()
                        .from(QStringLiteral("branches"))
                        .select(QStringLiteral("id"))
                        .ilike(QStringLiteral("name"), QStringLiteral("%warehouse%"))
                        .maybeSingle()
                        .execute();
    co_return wh;
}

QCoro::Task<Rows> stockInventoryRows(QString columns, QStringList ascending)
{
    auto& db = platform::backend::BackendClient::instance();
    const PageRoutine page = [&db, columns, ascending](int first, int last) {
        auto q = db.from(QStringLiteral("inventory"));
        q.select(columns);
        // The sort columns add up in list order: the first decides, the next breaks its ties.
        for (const QString& c : ascending)
            q.order(c, platform::backend::SortOrder::Ascending);
        q.range(first, last);
        return q.execute();
    };
    Rows rows = co_await fetchAllRows(page);
    co_return rows;
}

} // namespace app
