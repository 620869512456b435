/*
 * Fetches item sales for a window of days and shows them as a summary card and up to 20 item
 * cards. _load asks the backend, tvaKeptRows checks and filters the answer, and rebuild draws the
 * whole body from _rows, _window and _loading. Choosing a window or refreshing starts another
 * load; _generation marks the current one, and a load that finds itself outdated leaves the screen
 * alone. The screen can be destroyed while a request is pending, so code after the wait goes
 * through a QPointer.
 */
#include "app/screens/cost_control/theoretical_vs_actual_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/cost_control/cost_analysis_kit.h"
#include "app/screens/cost_control/cost_screen_frame.h"
#include "app/screens/inventory/stock_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

QUILLORA_REGISTER_SCREEN(TheoreticalVsActualScreen)

Rows tvaKeptRows(const Json& answer)
{
    // Thrown so that a wrong answer reaches the catch in _load and shows as a failure, not as a
    // window without sales.
    if (!answer.is_array())
        throw CostReadError("the sales mix answer is not a list");
    Rows kept;
    for (const Json& r : rowsOf(answer)) {
        // The result is dropped on purpose: the call is there for its check of the field, and it
        // runs even for rows the revenue test then leaves out.
        costStrictNum(r, "units");
        // Revenues of 500, 0, -20 and 300 keep the rows with 500 and 300, in the answer's order.
        // That order matters, because rebuild measures the bars against the first kept row.
        if (costStrictNum(r, "revenue") > 0)
            kept.push_back(r);
    }
    return kept;
}

TvaTotals tvaTotals(const Rows& rows)
{
    TvaTotals t;
    for (const Json& r : rows) {
        // Sums all the rows passed in. rebuild passes every kept row, including those beyond the
        // 20 it draws.
        t.units += costStrictNum(r, "units");
        t.revenue += costStrictNum(r, "revenue");
    }
    t.items = int(rows.size());
    return t;
}

double tvaShare(double revenue, double totalRevenue)
{
    // A revenue of 300 out of 1200 gives 25. A total of 0 gives 0 and avoids the division.
    return totalRevenue > 0 ? revenue / totalRevenue * 100.0 : 0.0;
}

double tvaBarFraction(double revenue, double reference)
{
    // A fraction, not a percentage: 300 against a reference of 500 gives 0.6. It stays at or below
    // 1 only while no row's revenue exceeds the reference.
    return reference > 0 ? revenue / reference : 0.0;
}

QString tvaSummaryLine(double totalRevenue)
{
    return fmtEgpCompact(totalRevenue) + QLatin1Char(' ') + app::tr(QStringLiteral("sold"));
}

QString tvaCountLine(const TvaTotals& t, int window)
{
    // Units may be fractional, so they are rounded to a whole number for display: 12.5 shows as
    // 13.
    return QString::number(roundHalfAway(t.units), 'f', 0) + QLatin1Char(' ') + app::tr(QStringLiteral("units across"))
        + QLatin1Char(' ') + QString::number(t.items) + QLatin1Char(' ') + app::tr(QStringLiteral("items, last")) + QLatin1Char(' ')
        + fmtDayCount(window);
}

TheoreticalVsActualScreen::TheoreticalVsActualScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TheoreticalVsActualScreen"));
    _col = screenColumn(this);
    costRefreshAction(this, &TheoreticalVsActualScreen::_load);
    rebuild();
    // Not awaited: the coroutine runs to its first wait and continues later from the event loop.
    // It handles a failed request itself, as no caller is there to do so.
    _load();
}

void TheoreticalVsActualScreen::setWindow(int days)
{
    // Set before the two calls, because rebuild reads it to mark the chosen chip and _load sends
    // it as p_days.
    _window = days;
    rebuild();
    _load();
}

QCoro::Task<> TheoreticalVsActualScreen::_load()
{
    // After the co_await only `self` may be used, and only once it has been tested, since `this`
    // may be gone by then.
    QPointer<TheoreticalVsActualScreen> self(this);
    const quint64 generation
        = costBeginLoad(this, _generation, _loading, &TheoreticalVsActualScreen::rebuild);
    try {
        Json params = Json::object();
        params["p_days"] = _window;
        const Json answer = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("quillora_item_popularity"), std::move(params));
        // If 90 days is chosen while the 30-day request is pending, the 30-day answer finds a
        // newer generation here and stops, leaving the rows and the loading flag to the later
        // load.
        if (!self || generation != self->_generation)
            co_return;
        // Read into a local first: if the check throws, _rows has not been half replaced, and
        // control goes to the same handler as a failed request.
        Rows kept = tvaKeptRows(answer);
        self->_rows = std::move(kept);
        settleLoad(self.data(), self->_loading, &TheoreticalVsActualScreen::rebuild);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        // The same test as on success, so the failure of an outdated request neither clears newer
        // rows nor shows a message.
        if (!self || generation != self->_generation)
            co_return;
        // A failed read empties the list: old figures would pass for this window's.
        self->_rows.clear();
        // The snack bar after the rebuild, so the new body is not drawn over it.
        settleLoad(self.data(), self->_loading, &TheoreticalVsActualScreen::rebuild,
            failureLine(QStringLiteral("Could not load sales mix data: "), why));
    }
}

QWidget* TheoreticalVsActualScreen::_windowChip(int days)
{
    QPointer<TheoreticalVsActualScreen> self(this);
    auto* chip = costChip(QString::number(days) + QLatin1Char('d'), days == _window, this, [self, days] {
        if (self)
            self->setWindow(days);
    });
    chip->setObjectName(QStringLiteral("windowChip"));
    return chip;
}

void TheoreticalVsActualScreen::rebuild()
{
    // The column is emptied and drawn anew each time, so whatever must survive a rebuild has to
    // live in a member and not in a widget.
    taskClearColumn(_col);
    QPointer<TheoreticalVsActualScreen> self(this);
    auto* refresh = stockRefreshButton(this, [self] {
        if (self)
            self->_load();
    });
    _col->addWidget(new AppTopBar(
        QStringLiteral("Theoretical vs Actual"), QStringLiteral("Item sales mix"), refresh, this));
    // Returning here keeps the rows of the previous load off the screen while a new one runs; the
    // top bar with its refresh button stays.
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    const colmera::Scheme& sc = colmera::scheme();
    QVBoxLayout* c = nullptr;
    // The inner layout comes back through `c`, and the content below goes into it, so it scrolls
    // while the top bar stays in place.
    _col->addWidget(taskScrollColumn(this, 24, 10, &c), 1);

    auto* note = new QWidget;
    auto* nh = new QHBoxLayout(note);
    nh->setContentsMargins(0, 0, 0, 0);
    nh->setSpacing(8);
    nh->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::Info, sc.mutedText, 16, note), 0, Qt::AlignTop);
    QLabel* noteText
        = costText(app::tr(QStringLiteral("Showing real item sales mix from POS. Ingredient-level "
                                          "theoretical-vs-actual usage variance unlocks once POS items are "
                                          "linked to recipes.")),
            sc.mutedText, 12, false, this, note);
    noteText->setWordWrap(true);
    nh->addWidget(noteText, 1);
    c->addWidget(note);

    auto* windowRow = new QHBoxLayout;
    windowRow->addWidget(costText(app::tr(QStringLiteral("Window")), sc.ink, 14, true, this));
    windowRow->addStretch(1);
    windowRow->addWidget(_windowChip(30));
    windowRow->addWidget(_windowChip(90));
    c->addLayout(windowRow);

    const TvaTotals totals = tvaTotals(_rows);
    auto* summary = new QWidget;
    auto* sh = new QHBoxLayout(summary);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(12);
    sh->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Shop, colmera::accent, 24, summary));
    auto* sv = new QVBoxLayout;
    sv->setSpacing(2);
    QLabel* sold = costText(tvaSummaryLine(totals.revenue), sc.ink, 17, true, this, summary);
    sold->setObjectName(QStringLiteral("summarySold"));
    sv->addWidget(sold);
    QLabel* counts = costText(tvaCountLine(totals, _window), sc.secondaryText, 12, false, this, summary);
    counts->setObjectName(QStringLiteral("summaryCounts"));
    sv->addWidget(counts);
    sh->addLayout(sv, 1);
    AppCard::Options so;
    so.color = sc.dark ? colmera::accentOnDarkTint : colmera::withOpacity(colmera::accent, 0.08);
    so.borderColor = colmera::withOpacity(colmera::accent, 0.2);
    c->addWidget(new AppCard(summary, so));

    c->addWidget(costText(app::tr(QStringLiteral("Top Items by Revenue")), sc.ink, 16, true, this));
    if (_rows.empty()) {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Clock, sc.mutedText, 20, w));
        QLabel* t = costText(
            app::tr(QStringLiteral("No item sales in this window yet. Data appears as POS bills close.")),
            sc.mutedText, 13, false, this, w);
        t->setWordWrap(true);
        h->addWidget(t, 1);
        auto* card = new AppCard(w);
        card->setObjectName(QStringLiteral("emptyWindow"));
        c->addWidget(card);
    } else {
        // front() needs at least one row, which the empty branch guarantees. This row's own bar is
        // full, because its revenue is divided by itself.
        const double reference = costStrictNum(_rows.front(), "revenue");
        // Only the cards are limited. Shares still use the total of all kept rows, so with 25 rows
        // the 20 shares shown add up to less than 100%.
        for (std::size_t i = 0; i < _rows.size() && i < 20; ++i)
            c->addWidget(_itemCard(_rows[i], totals.revenue, reference));
    }
    // Takes up the leftover height, so a short list stays at the top and its cards are not
    // stretched.
    c->addStretch(1);
}

QWidget* TheoreticalVsActualScreen::_itemCard(const Json& row, double totalRevenue, double reference)
{
    const colmera::Scheme& sc = colmera::scheme();
    const double revenue = costStrictNum(row, "revenue");
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* top = new QHBoxLayout;
    QString name = rowText(row, "item_name");
    // Falls back from the name to the item code and then to "-". Only null triggers this; an empty
    // name that is present is shown as it is.
    if (rowField(row, "item_name").is_null())
        name = rowField(row, "item_code").is_null() ? QStringLiteral("-") : rowText(row, "item_code");
    QLabel* n = costText(name, sc.ink, 14, true, this, inner);
    // Ignoring the text's preferred width stops a long name from widening the card. The label gets
    // whatever the share badge leaves, through its stretch of 1.
    n->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(n, 1);
    // Rounded to one decimal before formatting: 400 out of 1200 is 33.33…, shown as "33.3%".
    QLabel* share = invLabel(
        QString::number(roundHalfAway(tvaShare(revenue, totalRevenue), 1), 'f', 1) + QLatin1Char('%'),
        colmera::accent, 11, true, inner);
    share->setObjectName(QStringLiteral("itemShare"));
    share->setContentsMargins(8, 2, 8, 2);
    addGroundStyle(share, colmera::withOpacity(colmera::accent, 0.12), 9);
    top->addWidget(share);
    v->addLayout(top);
    auto* bar = new CostBar(tvaBarFraction(revenue, reference), colmera::accent, costTrack(), 6, inner);
    v->addWidget(bar);
    auto* foot = new QHBoxLayout;
    foot->addWidget(costText(
        QString::number(roundHalfAway(costStrictNum(row, "units")), 'f', 0) + QLatin1Char(' ') + app::tr(QStringLiteral("units")),
        sc.mutedText, 11, false, this, inner));
    foot->addStretch(1);
    QLabel* amount = invLabel(withCurrency(costShort(revenue), QLatin1Char(' ')), sc.ink, 13, true, inner);
    amount->setObjectName(QStringLiteral("itemRevenue"));
    foot->addWidget(amount);
    v->addLayout(foot);
    auto* card = new AppCard(inner);
    card->setObjectName(QStringLiteral("itemCard"));
    return card;
}

} // namespace app
