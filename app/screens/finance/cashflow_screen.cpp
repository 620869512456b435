/*
 * Reads the sales of a date window ending on the current business day and turns them into one
 * total card and a folding card for each date. A load marks the screen busy and redraws it, then
 * either stores the rows or passes on a failure text, and both ends go through settleLoad with the
 * same rebuild. The grouping and adding are free functions over rows, so they need no widget. The
 * screen keeps the raw rows alone and works out its figures again at each rebuild, which leaves no
 * stored totals to fall out of step.
 */
#include "app/screens/finance/cashflow_screen.h"

#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/accounting/accounting_kit.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/invoice_look.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace app {

namespace {

// A covers value that wholeNumber cannot turn into an integer counts as 0, so such a row still
// adds its revenue but no covers.
qint64 cashFlowRowCovers(const Json& row)
{
    return wholeNumber(rowNumber(row, "covers")).value_or(0);
}

// The sales of the cash-flow window around the business day, newest first.
QCoro::Task<Json> readCashFlowSales()
{
    // The window hangs on the business date from cairoBusinessToday(), not on the device's own
    // date, and is read again at each load, so a screen left open moves on with the day.
    const QPair<QString, QString> window
        = cashFlowWindow(QDate::fromString(cairoBusinessToday(), Qt::ISODate));
    // Both date filters include their end. The descending order works together with the limit: if
    // the window held more than 1000 rows, the ones left out would be the oldest. The
    // branches(name) part brings each sale's branch as a nested object, which _dayCard() reads.
    co_return co_await platform::backend::BackendClient::instance()
        .from(QStringLiteral("sales"))
        .select(QStringLiteral("amount, discount_amount, covers, date, branches(name)"))
        .gte(QStringLiteral("date"), window.first)
        .lte(QStringLiteral("date"), window.second)
        .order(QStringLiteral("date"), platform::backend::SortOrder::Descending)
        .limit(1000)
        .execute();
}

} // namespace

QPair<QString, QString> cashFlowWindow(const QDate& businessDay)
{
    // For 2024-03-10 this gives 2024-03-03 and 2024-03-10, which is eight dates once both ends are
    // counted.
    return { businessDay.addDays(-7).toString(Qt::ISODate), businessDay.toString(Qt::ISODate) };
}

double cashFlowRevenue(const Json& row)
{
    // The discount is added back on top of the amount: 900 with a discount of 100 counts as 1000.
    return rowNumber(row, "amount") + rowNumber(row, "discount_amount");
}

QList<QPair<QString, Rows>> cashFlowDays(const Rows& rows)
{
    // ISO dates sort as text in calendar order, so std::greater puts the latest day first without
    // parsing. A row with an empty date joins no day.
    std::map<QString, Rows, std::greater<>> byDate;
    for (const Json& r : rows)
        if (const QString d = rowText(r, "date"); !d.isEmpty())
            byDate[d].push_back(r);
    QList<QPair<QString, Rows>> out;
    for (auto& [day, dayRows] : byDate) {
        // The sort is stable, so rows of equal revenue keep the order in which they were read and
        // do not swap places between rebuilds.
        std::stable_sort(dayRows.begin(), dayRows.end(),
            [](const Json& a, const Json& b) { return cashFlowRevenue(a) > cashFlowRevenue(b); });
        out.append(qMakePair(day, std::move(dayRows)));
    }
    return out;
}

double cashFlowTotal(const Rows& rows)
{
    MoneySum t;
    for (const Json& r : rows)
        t += cashFlowRevenue(r);
    return t.value();
}

qint64 cashFlowCovers(const Rows& rows)
{
    qint64 c = 0;
    for (const Json& r : rows)
        c += cashFlowRowCovers(r);
    return c;
}

QString cashFlowMoney(double value)
{
    return acctWholeMoney(value);
}

CashFlowScreen::CashFlowScreen(QWidget* parent)
    : QWidget(parent)
{
    // The frame comes first because _rebuild() puts its body into _col. The lambda handed to it is
    // the way to load again from the frame.
    _col = acctScreenFrame(this, QStringLiteral("CashFlowScreen"), QStringLiteral("Cash Flow"),
        QStringLiteral("Last 7 days"), [this] { _load(); });
    _rebuild();
    _load();
}

QCoro::Task<LoadOutcome> CashFlowScreen::_load()
{
    _loading = true;
    _rebuild();
    // The callbacks get the screen as an argument and capture nothing. The failure callback leaves
    // _rows alone, so rows from an earlier load are drawn again after a failed one.
    return _loads.run(
        this, readCashFlowSales,
        [](CashFlowScreen& s, Json rows) {
            s._rows = rowsOf(rows);
            settleLoad(&s, s._loading, &CashFlowScreen::_rebuild);
        },
        [](CashFlowScreen& s, const std::exception_ptr& e) {
            settleLoad(&s, s._loading, &CashFlowScreen::_rebuild,
                failureLine(QStringLiteral("Could not load cash flow: "), failureOwnText(e)));
        });
}

// Builds a header and a details block and joins them by one tap handler that shows or hides the
// block, with no rebuild. The rows are listed in the order given, which cashFlowDays() has already
// set to largest revenue first.
QWidget* CashFlowScreen::_dayCard(const QString& day, const Rows& rows, QWidget* parent)
{
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* header = new QWidget;
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    auto* names = new QVBoxLayout;
    // A day text that is not an ISO date is shown as it stands. Noon is used to make the QDateTime
    // because it stays clear of clock changes around midnight.
    const QDate d = QDate::fromString(day, Qt::ISODate);
    auto* title
        = invoiceLabel(d.isValid() ? fmtDate(QDateTime(d, QTime(12, 0)), QStringLiteral("ddd dd MMM")) : day,
            14, true, colmera::scheme().ink, header);
    title->setObjectName(QStringLiteral("dayTitle"));
    names->addWidget(title);
    auto* sub = invoiceLabel(cashFlowMoney(double(cashFlowCovers(rows))) + QLatin1Char(' ')
            + app::tr(QStringLiteral("covers across")) + QLatin1Char(' ') + fmtCount(rows.size(), QStringLiteral("branches")),
        11, false, colmera::scheme().mutedText, header);
    sub->setObjectName(QStringLiteral("daySubtitle"));
    names->addWidget(sub);
    h->addLayout(names, 1);
    auto* total = invoiceLabel(egp() + QLatin1Char(' ') + cashFlowMoney(cashFlowTotal(rows)), 14, true,
        colmera::scheme().ink, header);
    total->setObjectName(QStringLiteral("dayTotal"));
    h->addWidget(total);
    h->addWidget(new platform::ui::GlyphWidget(
        platform::ui::Glyph::ChevronDown, colmera::scheme().mutedText, 18, header));
    auto* details = new QWidget;
    details->setObjectName(QStringLiteral("dayDetails"));
    auto* dc = new QVBoxLayout(details);
    dc->setContentsMargins(0, 4, 0, 0);
    for (const Json& r : rows) {
        auto* line = new QWidget(details);
        auto* lh = new QHBoxLayout(line);
        lh->setContentsMargins(0, 2, 0, 2);
        auto* ln = new QVBoxLayout;
        QString branch = rowText(rowField(r, "branches"), "name");
        ln->addWidget(invoiceLabel(branch.isEmpty() ? app::tr(QStringLiteral("Unknown")) : branch, 13, true,
            colmera::scheme().ink, line));
        ln->addWidget(invoiceLabel(cashFlowMoney(double(cashFlowRowCovers(r))) + QLatin1Char(' ')
                + app::tr(QStringLiteral("covers")),
            11, false, colmera::scheme().mutedText, line));
        lh->addLayout(ln, 1);
        lh->addWidget(invoiceLabel(
            egp() + QLatin1Char(' ') + cashFlowMoney(cashFlowRevenue(r)), 13, true, colmera::accent, line));
        dc->addWidget(line);
    }
    details->setVisible(false);
    // The details widget may be destroyed by a rebuild while the tap handler still exists, so the
    // handler holds a guarded pointer and checks it.
    QPointer<QWidget> detailsGuard(details);
    auto* tap = new core::Tappable(header, [detailsGuard] {
        if (detailsGuard)
            detailsGuard->setVisible(!detailsGuard->isVisible());
    });
    tap->setObjectName(QStringLiteral("dayHeader"));
    col->addWidget(tap);
    col->addWidget(details);
    auto* card = new AppCard(inner, parent);
    card->setObjectName(QStringLiteral("day_") + day);
    return card;
}

// The old body is removed before a new one is built, and both paths store the new widget in _body
// so that the next call can remove it in turn. While loading, the body is the spinner alone and
// the rows are not looked at.
void CashFlowScreen::_rebuild()
{
    invoiceSwapBody(_col, _body, nullptr);
    if (_loading) {
        _body = new LoadingWidget({}, this);
        _col->addWidget(_body, 1);
        return;
    }
    // taskScrollColumn() returns the scroll area and hands back its inner column through the last
    // argument. The cards are parented to the widget that owns this column, not to the scroll area
    // itself.
    QVBoxLayout* col = nullptr;
    QScrollArea* scroll = taskScrollColumn(this, 24, 10, &col);
    QWidget* page = col->parentWidget();
    auto* totalInner = new QWidget;
    auto* tc = new QVBoxLayout(totalInner);
    tc->setContentsMargins(0, 0, 0, 0);
    tc->addWidget(invoiceLabel(
        app::tr(QStringLiteral("7-Day Revenue")), 12, true, colmera::scheme().mutedText, totalInner));
    auto* total = invoiceLabel(egp() + QLatin1Char(' ') + cashFlowMoney(cashFlowTotal(_rows)), 24, true,
        colmera::scheme().ink, totalInner);
    total->setObjectName(QStringLiteral("windowTotal"));
    tc->addWidget(total);
    col->addWidget(new AppCard(totalInner, page));
    col->addWidget(
        invoiceLabel(app::tr(QStringLiteral("Daily Breakdown")), 15, true, colmera::scheme().ink, page));
    const QList<QPair<QString, Rows>> days = cashFlowDays(_rows);
    if (days.isEmpty()) {
        auto* none = invoiceLabel(
            app::tr(QStringLiteral("No sales in last 7 days")), 13, false, colmera::scheme().mutedText, page);
        none->setObjectName(QStringLiteral("emptyText"));
        col->addWidget(none);
    }
    for (const auto& [day, rows] : days)
        col->addWidget(_dayCard(day, rows, page));
    col->addStretch();
    _body = scroll;
    _col->addWidget(_body, 1);
}

QUILLORA_REGISTER_SCREEN(CashFlowScreen)

} // namespace app
