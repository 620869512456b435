/*
 * Shows one month's cost as a share of sales for the chosen scope: a headline figure, three
 * category bars and a card per branch row. The base class CostsMonthScreen drives it: it finds the
 * months and scopes, calls _readMonth for the rows and _rebuild to draw them, while
 * _rebuildFilters redraws the top bar and filter panel after a change of month or scope. Headline
 * and bars are worked out from summed net and sales columns, whereas the branch cards print
 * percentages stored in the row. costSummaryFlagged decides the red in both.
 */
#include "app/screens/finance/cost_summary_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/costs_kit.h"
#include "app/screens/finance/invoice_look.h"
#include "app/screens/tasks/task_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format_costs.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "app/utils/format.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace app {

namespace {

// Two outcomes around the 0.35 limit, which itself still passes: 0.35 gives success, 0.36 gives
// danger. A fraction of 0 that comes from an absent value also shows as success.
QColor costSummaryTone(double fraction)
{
    return costSummaryFlagged(fraction) ? colmera::danger : colmera::success;
}

QWidget* costSummaryCaption(const QString& english, QWidget* parent)
{
    return invoiceLabel(app::tr(english), 15, true, colmera::scheme().ink, parent);
}

// The figure is made from the fraction as it stands, while CostsBar holds its fill to the full
// width, so a share of 1.2 has a full bar beside a figure made from 1.2.
QWidget* costSummaryCostBar(const QString& name, const QColor& color, double fraction, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("costBar"));
    auto* c = new QVBoxLayout(w);
    c->setContentsMargins(0, 4, 0, 4);
    c->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->addWidget(invoiceLabel(app::tr(name), 13, false, colmera::scheme().ink, w));
    line->addStretch(1);
    auto* pct = invoiceLabel(costsPct(fraction), 13, true, costSummaryTone(fraction), w);
    pct->setObjectName(QStringLiteral("pct"));
    line->addWidget(pct);
    c->addLayout(line);
    // The bar keeps its category colour up to the limit and turns to the danger colour above it,
    // unlike the figure, which switches between success and danger.
    c->addWidget(new CostsBar(fraction, costSummaryFlagged(fraction) ? colmera::danger : color, 8, w));
    return w;
}

// Builds the card from the row's stored percentage columns, not from net and sales, so the cards
// need not average out to the headline. The content widget starts without a parent and is handed
// to the AppCard at the end.
QWidget* costSummaryBranchRow(const Json& row, QWidget* parent)
{
    auto* inner = new QWidget;
    auto* c = new QVBoxLayout(inner);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(invoiceLabel(rowText(row, "branch_label"), 14, true, colmera::scheme().ink, inner));
    names->addWidget(invoiceLabel(rowText(row, "brand"), 11, false, colmera::scheme().mutedText, inner));
    top->addLayout(names, 1);
    const double total = costSummaryD(rowField(row, "total_cost_pct"));
    const QColor tone = costSummaryTone(total);
    auto* pill = invoiceLabel(costsPct(total), 13, true, tone, inner);
    pill->setObjectName(QStringLiteral("pill"));
    pill->setContentsMargins(10, 4, 10, 4);
    // The ground is the pill's own tone at 12 % opacity, so ink and ground change together when
    // the share passes the limit.
    setInkAndGroundStyle(pill, tone, colmera::withOpacity(tone, 0.12), 10);
    top->addWidget(pill, 0, Qt::AlignTop);
    c->addLayout(top);
    const std::array<std::pair<const char*, const char*>, 3> cats { { { "Food", "food_cost_pct" },
        { "Bev", "bev_cost_pct" }, { "Shisha", "shisha_cost_pct" } } };
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    int shown = 0;
    for (const auto& [label, column] : cats) {
        const double f = costSummaryD(rowField(row, column));
        // An absent column reads as 0, so it drops out here just like a category with a share of
        // 0.
        if (f <= 0)
            continue;
        auto* chip = invoiceLabel(app::tr(QLatin1String(label)) + QLatin1Char(' ') + costsPct(f), 11, false,
            colmera::scheme().secondaryText, inner);
        chip->setObjectName(QStringLiteral("chip"));
        chip->setContentsMargins(8, 2, 8, 2);
        setInkAndGroundStyle(chip, colmera::scheme().secondaryText, colmera::scheme().raised, 8);
        chips->addWidget(chip);
        ++shown;
    }
    if (shown > 0) {
        chips->addStretch(1);
        c->addLayout(chips);
    } else {
        // The layout was not added to the card, so nothing else owns it and it has to be deleted
        // here.
        delete chips;
    }
    auto* card = new AppCard(inner, parent);
    card->setObjectName(QStringLiteral("branchRow"));
    return card;
}

} // namespace

double costSummaryD(const Json& value)
{
    return toNum(value);
}

double costSummarySum(const Rows& rows, std::string_view column)
{
    double s = 0;
    for (const Json& r : rows)
        s += costSummaryD(rowField(r, column));
    return s;
}

// Sums first and divides after, so rows with larger sales weigh more. Net 30 of sales 100 and net
// 90 of sales 200 give 120 / 300 = 0.40, where averaging 0.30 and 0.45 would give 0.375. The test
// on sales also covers an empty row list, whose sum is 0.
double costSummaryGroupPct(const Rows& rows, std::string_view netColumn, std::string_view salesColumn)
{
    const double sales = costSummarySum(rows, salesColumn);
    return sales > 0 ? costSummarySum(rows, netColumn) / sales : 0;
}

QString costSummaryScopeLabel(const QString& scope)
{
    return costsScopeLabel(scope);
}

CostSummaryChoices costSummaryChoicesOf(const Rows& rows)
{
    const CostsChoices c = costsChoicesOf(rows, [](const Json& r) { return rowText(r, "year_month"); });
    return { c.months, c.brands, c.branches };
}

CostSummaryScreen::CostSummaryScreen(QWidget* parent)
    : CostsMonthScreen({ QStringLiteral("cost_consumption"), QStringLiteral("year_month, branch_label, brand"),
                           QStringLiteral("year_month"), QStringLiteral("Could not load cost months: "),
                           [](const Json& r) { return rowText(r, "year_month"); },
                           QStringLiteral("Could not load data: ") },
        QStringLiteral("CostSummaryScreen"), parent)
{
    // start() calls the virtual _rebuildFilters and _rebuild, so it has to run from this
    // constructor and not from the base one, where both are still pure virtual.
    start();
}

QString CostSummaryScreen::subtitle() const
{
    return costSummaryScopeLabel(_scope) + QStringLiteral(" · ") + costsMonthLong(_month);
}

// Month and scope come by value because the coroutine can still be suspended after the caller's
// strings are gone.
QCoro::Task<Rows> CostSummaryScreen::_readMonth(QString month, QString scope)
{
    auto q = platform::backend::BackendClient::instance()
                 .from(QStringLiteral("cost_consumption"))
                 .select(QStringLiteral("year_month, branch_label, brand, total_net, total_sales, food_net, "
                                        "food_sales, bev_net, bev_sales, shisha_net, shisha_sales, "
                                        "total_cost_pct, food_cost_pct, bev_cost_pct, shisha_cost_pct"))
                 .eq(QStringLiteral("year_month"), month);
    // The builder is changed in place, here and by the ordering below, whose return value is
    // dropped. Both must come before execute().
    costsApplyScope(q, scope);
    // The id breaks ties between rows with the same branch label, so equal labels keep their order
    // from one read to the next. The sums on the page cover the rows returned, 500 at most.
    q.order(QStringLiteral("branch_label"), platform::backend::SortOrder::Descending)
        .order(QStringLiteral("id"), platform::backend::SortOrder::Ascending)
        .limit(500);
    const Json answer = co_await q.execute();
    Rows rows = answer;
    co_return rows;
}

void CostSummaryScreen::_rebuildFilters()
{
    // The top bar carries the scope and month, so it is made again with them.
    costsReplace(_col, _top, new AppTopBar(QStringLiteral("Cost Summary"), subtitle(), nullptr, this));

    // Built anew so that the marked chip and drop-down entry follow _scope and _month.
    // _scopePicker is pointed at the new drop-down, as the old one is deleted with its panel.
    QWidget* panel = costsFilterPanel(
        { _months, _brands, _branches }, _scope, _month, [this](const QString& v) { setScope(v); },
        [this](const QString& m) { setMonth(m); }, &_scopePicker, this);
    costsReplace(_col, _filters, panel);
}

void CostSummaryScreen::_rebuild()
{
    if (costsShowPending(_col, _body, _loading, _rows.empty(), QStringLiteral("No data for this selection"), this))
        return;
    QVBoxLayout* col = nullptr;
    QScrollArea* scroll = taskScrollColumn(this, 24, 10, &col);
    QWidget* page = col->parentWidget();

    // The headline is weighted over the rows in scope, so it changes with the scope as well as the
    // month.
    col->addWidget(costsHero(QStringLiteral("Total Cost %"),
        costsPct(costSummaryGroupPct(_rows, "total_net", "total_sales")), 30,
        fmtCount(_rows.size(), QStringLiteral("branches"))
            + QStringLiteral(" · ") + costsMonthLong(_month),
        page));

    col->addWidget(costSummaryCaption(QStringLiteral("Cost by Category"), page));
    auto* bars = new QWidget;
    auto* bc = new QVBoxLayout(bars);
    bc->setContentsMargins(0, 0, 0, 0);
    bc->addWidget(costSummaryCostBar(
        QStringLiteral("Food"), colmera::accent, costSummaryGroupPct(_rows, "food_net", "food_sales"), bars));
    bc->addWidget(costSummaryCostBar(
        QStringLiteral("Beverage"), colmera::info, costSummaryGroupPct(_rows, "bev_net", "bev_sales"), bars));
    bc->addWidget(costSummaryCostBar(QStringLiteral("Shisha"), colmera::success,
        costSummaryGroupPct(_rows, "shisha_net", "shisha_sales"), bars));
    col->addWidget(new AppCard(bars, page));

    col->addWidget(costSummaryCaption(QStringLiteral("By Branch"), page));
    for (const Json& r : _rows)
        col->addWidget(costSummaryBranchRow(r, page));
    col->addStretch();
    // The page is swapped in once it is complete, so the old body stays in place while this one is
    // built.
    invoiceSwapBody(_col, _body, scroll);
}

QUILLORA_REGISTER_SCREEN(CostSummaryScreen)

} // namespace app
