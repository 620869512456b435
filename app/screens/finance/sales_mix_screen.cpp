/*
 * Sums a month of sales_daily rows into totals, category shares and one summary per day, and draws
 * them as a headline figure, bars, small cards and day rows. The base class holds the chosen
 * month, scope and rows; the overrides here supply the month's read, the filter row and the body.
 * The arithmetic sits in free functions over plain rows, and _rebuild() runs them again on _rows
 * each time, so no total is stored that could fall out of step with the rows.
 */
#include "app/screens/finance/sales_mix_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/finance_reads.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/costs_kit.h"
#include "app/screens/finance/invoice_look.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/format_costs.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace app {

namespace {

QWidget* salesMixBar(
    const QString& name, const QColor& color, double amount, double mixTotal, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* c = new QVBoxLayout(w);
    c->setContentsMargins(0, 4, 0, 4);
    c->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->addWidget(invoiceLabel(app::tr(name), 13, false, colmera::scheme().ink, w));
    line->addStretch(1);
    // Measured against food, beverage and shisha together, not against the rows' own `total`, so
    // the three shares add up to 1 even where `total` differs from that sum. Amounts of 500, 300
    // and 200 give 0.5, 0.3 and 0.2.
    const double share = salesMixShare(amount, mixTotal);
    auto* value = invoiceLabel(costsPct(share) + QStringLiteral("  ·  ") + withCurrency(costsMoney0(amount), QLatin1Char(' ')), 13, true,
        colmera::scheme().ink, w);
    value->setObjectName(QStringLiteral("share"));
    line->addWidget(value);
    c->addLayout(line);
    c->addWidget(new CostsBar(share, color, 8, w));
    return w;
}

QWidget* salesMixMiniCard(const QString& label, const QColor& color, double amount, QWidget* parent)
{
    auto* inner = new QWidget;
    auto* c = new QVBoxLayout(inner);
    c->setContentsMargins(0, 0, 0, 0);
    c->addWidget(invoiceLabel(app::tr(label), 11, false, colmera::scheme().mutedText, inner));
    auto* v = invoiceLabel(costsMoney0(amount), 16, true, color, inner);
    v->setObjectName(QStringLiteral("mini"));
    c->addWidget(v);
    return new AppCard(inner, parent);
}

QWidget* salesMixDayRow(const SalesMixDay& day, QWidget* parent)
{
    auto* inner = new QWidget;
    auto* c = new QVBoxLayout(inner);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(6);
    auto* line = new QHBoxLayout;
    // Cutting to ten characters lets a timestamp such as "2024-03-05T00:00:00" parse as its date.
    // Text that still does not parse is shown as it came.
    const QDate d = QDate::fromString(day.date.left(10), QStringLiteral("yyyy-MM-dd"));
    line->addWidget(invoiceLabel(d.isValid() ? fmtDate(d.startOfDay(), QStringLiteral("ddd d")) : day.date,
        13, true, colmera::scheme().ink, inner));
    line->addStretch(1);
    line->addWidget(invoiceLabel(
        withCurrency(costsMoney0(day.total), QLatin1Char(' ')), 13, true, colmera::scheme().ink, inner));
    c->addLayout(line);
    // The colours pair with the weights by position, so they must keep the order food, beverage,
    // shisha. They are the same colours as in the month's mix bars.
    c->addWidget(new CostsBar(
        salesMixWeights(day), { colmera::accent, colmera::beverageSeries.current(), colmera::success }, 6, inner));
    auto* card = new AppCard(inner, parent);
    card->setObjectName(QStringLiteral("dayRow"));
    return card;
}

} // namespace

QList<SalesMixDay> salesMixByDay(const Rows& rows)
{
    // QMap keeps its keys sorted, and "yyyy-MM-dd" text sorts by date, so the order of the
    // incoming rows does not matter.
    QMap<QString, SalesMixDay> days;
    for (const Json& r : rows) {
        const QString key = rowText(r, "date");
        // The first row of a date creates a summary of zeros; further rows with the same date,
        // such as those of other branches, add to it.
        SalesMixDay& d = days[key];
        d.date = key;
        d.food += rowNumber(r, "food");
        d.beverage += rowNumber(r, "beverage");
        d.shisha += rowNumber(r, "shisha");
        d.total += rowNumber(r, "total");
    }
    return days.values();
}

double salesMixShare(double amount, double mixTotal)
{
    return mixTotal > 0 ? amount / mixTotal : 0;
}

QList<int> salesMixWeights(const SalesMixDay& day)
{
    const double mix = day.food + day.beverage + day.shisha;
    QList<int> out;
    for (double v : { day.food, day.beverage, day.shisha }) {
        // Each weight is rounded by itself, so the three need not add up to 1,000: equal amounts
        // give 333 each, 999 together. A day whose mix is zero or negative gets three zeros.
        const double w = mix > 0 ? std::round(v / mix * 1000.0) : 0.0;
        // A negative category can push another past the whole. Food 120 with beverage -20 makes a
        // mix of 100 and raw weights of 1,200 and -200, which are held to 1,000 and 0.
        out.push_back(static_cast<int>(std::clamp(w, 0.0, 1000.0)));
    }
    return out;
}

QPair<QString, QString> salesMixRange(const QString& month)
{
    // Only the first seven characters count, so a full date such as "2024-02-15" also yields its
    // month.
    const QDate first
        = QDate::fromString(month.left(7) + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    // Text such as "2024-13" ends here with two empty strings, which _monthReadable() tests for.
    if (!first.isValid())
        return {};
    // The end is exclusive, so the month's length never has to be worked out: "2024-02" gives
    // 2024-02-01 and 2024-03-01, and December runs to 1 January of the next year.
    return { first.toString(QStringLiteral("yyyy-MM-dd")),
        first.addMonths(1).toString(QStringLiteral("yyyy-MM-dd")) };
}

SalesMixFigures salesMixFiguresOf(const Rows& rows)
{
    SalesMixFigures f;
    for (const Json& r : rows) {
        f.total += rowNumber(r, "total");
        f.food += rowNumber(r, "food");
        f.beverage += rowNumber(r, "beverage");
        f.shisha += rowNumber(r, "shisha");
        f.service += rowNumber(r, "service");
        f.tax += rowNumber(r, "tax");
        f.discount += rowNumber(r, "discount");
    }
    // Taken after the sum, so the discount shows as a positive amount whichever sign the rows use.
    // Rows of opposite sign offset each other first: -30 and 10 give 20.
    f.discount = std::abs(f.discount);
    // Counts distinct dates that have rows, neither rows nor calendar days. Three branches over
    // ten dates make 10 days, so a total of 5,000 averages 500.
    f.days = static_cast<int>(salesMixByDay(rows).size());
    f.dailyAverage = f.days > 0 ? f.total / f.days : 0;
    return f;
}

SalesMixScreen::SalesMixScreen(QWidget* parent)
    : CostsMonthScreen({ QStringLiteral("sales_daily"), QStringLiteral("date, branch_label, brand"),
                           QStringLiteral("date"), QStringLiteral("Could not load sales mix months: "),
                           [](const Json& r) { return rowText(r, "date").left(7); },
                           QStringLiteral("Could not load sales: ") },
        QStringLiteral("SalesMixScreen"), parent)
{
    // Called from this body and not left to the base constructor, because virtual calls made
    // during base construction would not reach the overrides of this class.
    start();
}

QString SalesMixScreen::subtitle() const
{
    return costsScopeLabel(_scope) + QStringLiteral(" · ") + costsMonthLong(_month);
}

bool SalesMixScreen::_monthReadable() const
{
    return !salesMixRange(_month).first.isEmpty();
}

QCoro::Task<Rows> SalesMixScreen::_readMonth(QString month, QString scope)
{
    // The range is worked out once, and the page function holds its own copies of range and scope,
    // so a filter change during the waits cannot mix two selections in one result.
    const QPair<QString, QString> range = salesMixRange(month);
    // The whole month in full pages: a busy month is never summed in part.
    const PageRoutine page = [range, scope](int first, int last) {
        auto q = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("sales_daily"))
                     .select(QStringLiteral("date, food, beverage, shisha, total, service, tax, discount"))
                     .gte(QStringLiteral("date"), range.first)
                     .lt(QStringLiteral("date"), range.second);
        costsApplyScope(q, scope);
        // Many rows can share a date, so the id is needed to make the order complete. Without it,
        // rows of equal date could change places between page requests and be read twice or
        // missed.
        return q.order(QStringLiteral("date"), platform::backend::SortOrder::Descending)
            .order(QStringLiteral("id"), platform::backend::SortOrder::Ascending)
            .range(first, last)
            .execute();
    };
    co_return co_await fetchAllRows(page);
}

void SalesMixScreen::_rebuildFilters()
{
    // The bar is replaced along with the filter panel because its subtitle names the current scope
    // and month.
    costsReplace(_col, _top, new AppTopBar(QStringLiteral("Sales Mix"), subtitle(), nullptr, this));
    QWidget* panel = costsFilterPanel(
        { _months, _brands, _branches }, _scope, _month, [this](const QString& v) { setScope(v); },
        [this](const QString& m) { setMonth(m); }, &_scopePicker, this);
    costsReplace(_col, _filters, panel);
}

void SalesMixScreen::_rebuild()
{
    // While a read runs, or when there are no rows, the helper takes care of the body and nothing
    // below is built.
    if (costsShowPending(_col, _body, _loading, _rows.empty(), QStringLiteral("No sales for this selection"), this))
        return;
    const SalesMixFigures f = salesMixFiguresOf(_rows);
    QVBoxLayout* col = nullptr;
    QScrollArea* scroll = taskScrollColumn(this, 24, 10, &col);
    QWidget* page = col->parentWidget();

    col->addWidget(
        costsHero(QStringLiteral("Total revenue"), withCurrency(costsMoney0(f.total), QLatin1Char(' ')), 28,
            fmtCount(f.days, QStringLiteral("days"))
                + QStringLiteral(" · ") + app::tr(QStringLiteral("avg")) + QLatin1Char(' ')
                + withCurrency(costsMoney0(f.dailyAverage), QLatin1Char(' ')) + QLatin1Char('/') + app::tr(QStringLiteral("day")),
            page));

    col->addWidget(
        invoiceLabel(app::tr(QStringLiteral("Revenue mix")), 15, true, colmera::scheme().ink, page));
    auto* bars = new QWidget;
    auto* bc = new QVBoxLayout(bars);
    bc->setContentsMargins(0, 0, 0, 0);
    bc->addWidget(salesMixBar(QStringLiteral("Food"), colmera::accent, f.food, f.mixTotal(), bars));
    bc->addWidget(salesMixBar(QStringLiteral("Beverage"), colmera::beverageSeries.current(), f.beverage, f.mixTotal(), bars));
    bc->addWidget(salesMixBar(QStringLiteral("Shisha"), colmera::success, f.shisha, f.mixTotal(), bars));
    col->addWidget(new AppCard(bars, page));

    auto* minis = new QHBoxLayout;
    minis->setSpacing(10);
    minis->addWidget(salesMixMiniCard(QStringLiteral("Service"), colmera::success, f.service, page), 1);
    minis->addWidget(salesMixMiniCard(QStringLiteral("Tax"), colmera::mutedText, f.tax, page), 1);
    minis->addWidget(salesMixMiniCard(QStringLiteral("Discount"), colmera::danger, f.discount, page), 1);
    col->addLayout(minis);

    col->addWidget(invoiceLabel(app::tr(QStringLiteral("Daily")), 15, true, colmera::scheme().ink, page));
    // Rows are read newest first, but the summaries come back by ascending date, so the list
    // starts with the earliest day.
    for (const SalesMixDay& d : salesMixByDay(_rows))
        col->addWidget(salesMixDayRow(d, page));
    col->addStretch();
    // The new page goes in only once it is complete; until this call the previous body stays in
    // place.
    invoiceSwapBody(_col, _body, scroll);
}

QUILLORA_REGISTER_SCREEN(SalesMixScreen)

} // namespace app
