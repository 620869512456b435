/*
 * Reads sales, active employees, the count of unread alerts and the inventory, one after another,
 * reduces them to a single AnalyticsFigures value and draws the page from it. Loading sets the
 * _loading and _error flags and stores the figures; drawing only reads them, so the page is
 * redrawn whenever they change. The arithmetic sits in free functions that take rows and a clock
 * value and touch neither the screen nor the backend. Each load takes a number from _generation,
 * and a load that has been overtaken stops at its next check without changing anything.
 */
#include "app/screens/more/analytics_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/finance_reads.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/exec_kit.h"
#include "app/screens/more/more_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/format_exec.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/week_bar_chart.h"
#include "platform/backend/backend_client.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace app {

QUILLORA_REGISTER_SCREEN(AnalyticsScreen)

namespace {

// The label stays untranslated in the "label" property and is translated only for the text shown,
// so a card can be found by the same word in each display language. The name and the property sit
// on the inner widget, not on the AppCard that is returned.
QWidget* analyticsKpi(const QString& value, const QString& label, const QColor& color)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("kpi"));
    w->setProperty("label", label);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto* rule = new QWidget(w);
    rule->setFixedHeight(3);
    rule->setAttribute(Qt::WA_StyledBackground);
    paintRoundedFill(rule, color.name(), 1);
    v->addWidget(rule);
    auto* figure = execText(value, 16, QFont::ExtraBold, color, w, false);
    figure->setObjectName(QStringLiteral("kpiValue"));
    v->addWidget(figure);
    v->addWidget(execText(app::tr(label), 9, QFont::Normal, colmera::scheme().mutedText, w));
    return new AppCard(w);
}

// Unlike the KPI card, the colour here tints only the icon, while the figure stays in ink. It is
// also kept in the "iconColor" property, next to the untranslated label.
QWidget* analyticsMetric(const QString& icon, const QString& value, const QString& label, const QColor& color)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("metric"));
    w->setProperty("label", label);
    w->setProperty("iconColor", color);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(execText(icon, 14, QFont::Bold, color, w, false));
    auto* figure = execText(value, 15, QFont::ExtraBold, colmera::scheme().ink, w, false);
    figure->setObjectName(QStringLiteral("metricValue"));
    v->addWidget(figure);
    v->addWidget(execText(app::tr(label), 9, QFont::Normal, colmera::scheme().mutedText, w));
    return new AppCard(w);
}

} // namespace

// One sales read has to serve both the month total and the fourteen daily sums, so it starts at
// whichever needs the earlier day. On 20 May, 13 days back is 7 May and the month start, 1 May,
// wins; on 5 May, 13 days back is 22 April and that wins.
QDate analyticsWindowStart(const QDate& today)
{
    return std::min(QDate(today.year(), today.month(), 1), today.addDays(-13));
}

// Each side takes its second column only when the first is null, so a stored 0 in current_stock is
// used as it stands and does not fall through to quantity. The comparison includes equality: a
// stock of 5 against a minimum of 5 is low, 6 is not. With both columns of a side null, that side
// counts as 0.
bool analyticsIsLow(const Json& row)
{
    auto first = [&](const char* a, const char* b) {
        const Json& x = rowField(row, a);
        if (!x.is_null())
            return toNum(x);
        const Json& y = rowField(row, b);
        return y.is_null() ? 0.0 : toNum(y);
    };
    return first("current_stock", "quantity") <= first("minimum_stock", "min_quantity");
}

// A payroll of 30,000 against a revenue of 120,000 gives 25. The test guards the division, and a
// negative revenue gives 0 as well.
double analyticsLabourPct(double payroll, double monthRevenue)
{
    return monthRevenue > 0 ? payroll * 100 / monthRevenue : 0;
}

QString analyticsExactDayTotal(double value)
{
    return withCurrency(fmtNum(value), QLatin1Char(' '));
}

// Works in one pass over the sales, which may come in any order. The caller limits the rows to
// dates up to today; the month test below has no upper bound of its own.
AnalyticsFigures analyticsCompute(const Rows& sales, const Rows& employees, qint64 openAlerts,
    const Rows& inventory, const QDateTime& businessNow)
{
    AnalyticsFigures f;
    const QDate today = businessNow.date();
    const QDate monthStart(today.year(), today.month(), 1);
    // One slot per day, oldest first: index 13 is today and index 0 is 13 days ago. Slots 7 to 13
    // make the current seven days, slots 0 to 6 the seven before.
    QList<double> daySums(14, 0.0);
    QList<QPair<QString, double>> branches;
    for (const Json& r : sales) {
        // Revenue is counted before discount: an amount of 90 with a discount of 10 adds 100.
        const double g = rowNumber(r, "amount") + rowNumber(r, "discount_amount");
        // The first ten characters hold the day even when a time follows it. A row whose date does
        // not parse enters neither the month nor the daily sums.
        const QDate d = QDate::fromString(rowText(r, "date").left(10), Qt::ISODate);
        if (d.isValid() && d >= monthStart) {
            f.monthRevenue += g;
            const Json& embed = rowField(r, "branches");
            const QString name
                = rowField(embed, "name").is_null() ? QStringLiteral("Unknown") : rowText(embed, "name");
            // Branches are matched by name, so two with the same name share one line, and sales
            // without a branch name gather under "Unknown". The linear search keeps them in the
            // order first met, which the stable sort below relies on for ties.
            auto it = std::find_if(
                branches.begin(), branches.end(), [&](const auto& p) { return p.first == name; });
            if (it == branches.end())
                branches.append({ name, g });
            else
                it->second += g;
        }
        if (d.isValid()) {
            // Today gives 0 and lands in slot 13, yesterday gives 1 and lands in slot 12. The
            // range check keeps the index inside the list, since the sales window can reach back
            // further than 13 days late in a month.
            const qint64 back = d.daysTo(today);
            if (back >= 0 && back <= 13)
                daySums[int(13 - back)] += g;
        }
    }
    // Bars run from six days ago at index 0 to today at index 6, and each label is worked out from
    // the same offset, so bar and weekday stay paired.
    for (int i = 0; i < 7; ++i) {
        f.last7[i] = daySums[7 + i];
        f.thisWeek += daySums[7 + i];
        f.prevWeek += daySums[i];
        // The short weekday name in the display language ("Mon", "الاثنين").
        f.dayLabels[i] = fmtDate(QDateTime(businessNow.addDays(-(6 - i)).date(), QTime(12, 0)), QStringLiteral("EEE"));
    }
    // Highest first is a promise to rebuild(), which takes the first entry as the full length of
    // the branch bars.
    std::stable_sort(
        branches.begin(), branches.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    f.branchRevenue = branches;
    f.totalEmployees = int(employees.size());
    for (const Json& e : employees)
        f.monthlyPayroll += rowNumber(e, "salary");
    f.openAlerts = openAlerts;
    for (const Json& i : inventory)
        f.lowStock += analyticsIsLow(i) ? 1 : 0;
    return f;
}

AnalyticsScreen::AnalyticsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AnalyticsScreen"));
    // The column must exist before rebuild() runs, because everything is drawn into it.
    _col = execScreenColumn(this, [this] { _load(); });
    rebuild();
    // The returned task is dropped on purpose of no owner: QCoro starts it at once and it runs on
    // by itself, which is why _load() has to check that the screen is still there.
    _load();
}

// After every co_await the screen may have been destroyed or another load started, so each one is
// followed by the same check before anything else is done. If a retry begins while load 1 is
// waiting, _generation becomes 2 and load 1 returns at its next check, leaving the flags to load
// 2.
QCoro::Task<> AnalyticsScreen::_load()
{
    QPointer<AnalyticsScreen> self(this);
    const quint64 gen = ++_generation;
    _loading = true;
    _error = false;
    rebuild();
    try {
        auto& db = platform::backend::BackendClient::instance();
        // The clock is read once here and handed on to analyticsCompute(), so the window start and
        // the daily slots agree on the day even if midnight passes during the reads.
        const QDateTime now = cairoBusinessNow();
        const QString from = analyticsWindowStart(now.date()).toString(Qt::ISODate);
        auto salesQuery = db.from(QStringLiteral("sales"));
        // The embedded branches(name) arrives as a nested object in each sales row;
        // analyticsCompute() reads the branch name from there.
        salesQuery.select(QStringLiteral("amount, discount_amount, date, branch_id, branches(name)"))
            .gte(QStringLiteral("date"), from)
            .lte(QStringLiteral("date"), cairoBusinessToday());
        const Rows sales = co_await readAllPages(std::move(salesQuery));
        if (!self || gen != self->_generation)
            co_return;
        const Rows employees = co_await RefData::activeEmployees();
        if (!self || gen != self->_generation)
            co_return;
        auto alertsQ = db.from(QStringLiteral("alerts"));
        // An alert whose is_read is null counts as unread, which a plain comparison with false
        // would miss.
        alertsQ.orWhere({ platform::backend::Condition::eq(QStringLiteral("is_read"), false),
            platform::backend::Condition::is(QStringLiteral("is_read"), platform::backend::IsValue::Null) });
        const qint64 alerts = co_await alertsQ.count();
        if (!self || gen != self->_generation)
            co_return;
        // Pages are cut by position, so they need a fixed order: without sorting by id, a row
        // could turn up on two pages or on none.
        PageRoutine page = [](int first, int last) {
            return platform::backend::BackendClient::instance()
                .from(QStringLiteral("inventory"))
                .select(QStringLiteral("current_stock, minimum_stock, quantity, min_quantity"))
                .order(QStringLiteral("id"), platform::backend::SortOrder::Ascending)
                .range(first, last)
                .execute();
        };
        const Rows inventory = co_await fetchAllRows(page);
        if (!self || gen != self->_generation)
            co_return;
        // Figures are replaced only after all four reads have succeeded, so the page never mixes
        // new sales with old stock.
        self->_f = analyticsCompute(sales, employees, alerts, inventory, now);
        app::settleLoad(self.data(), self->_loading, &AnalyticsScreen::rebuild);
    } catch (...) {
        // A failure in any of the reads ends up here. One from an overtaken load is dropped, so it
        // cannot put the error panel over the newer load's result.
        if (!self || gen != self->_generation)
            co_return;
        self->_loading = false;
        self->_error = true;
        self->rebuild();
        // Sent after the redraw, so a listener finds the error panel already in place.
        emit self->loaded();
    }
}

void AnalyticsScreen::rebuild()
{
    // Stays null in the loading and error views, so chart() returns a widget only when figures are
    // drawn.
    _chart = nullptr;
    const auto& s = colmera::scheme();
    execPageTop(_col, this, QStringLiteral("Analytics"), QStringLiteral("This month"));
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    if (_error) {
        auto* panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("errorPanel"));
        auto* v = new QVBoxLayout(panel);
        v->addStretch(1);
        for (auto* l : { execText(QStringLiteral("⚠"), 28, QFont::Bold, s.mutedText, panel),
                 execText(app::tr(QStringLiteral("Could not load analytics")), 14, QFont::Bold, s.ink, panel),
                 execText(app::tr(QStringLiteral("Check your connection and try again.")), 11, QFont::Normal,
                     s.mutedText, panel) }) {
            l->setAlignment(Qt::AlignCenter);
            v->addWidget(l);
        }
        auto* retry = new QPushButton(app::tr(QStringLiteral("Retry")), panel);
        retry->setObjectName(QStringLiteral("retryButton"));
        connect(retry, &QPushButton::clicked, this, [this] { _load(); });
        v->addWidget(retry, 0, Qt::AlignHCenter);
        v->addStretch(1);
        _col->addWidget(panel, 1);
        return;
    }
    const AnalyticsFigures& f = _f;
    QVBoxLayout* c = nullptr;
    _col->addWidget(taskScrollColumn(this, 24, 12, &c), 1);
    auto* kpis = new QHBoxLayout;
    kpis->setSpacing(10);
    kpis->addWidget(
        analyticsKpi(fmtEgpTenthsSigned(f.monthRevenue), QStringLiteral("Month Revenue"), colmera::success),
        1);
    kpis->addWidget(analyticsKpi(QString::number(f.openAlerts), QStringLiteral("Active Alerts"),
                        f.openAlerts == 0 ? colmera::success : colmera::danger),
        1);
    kpis->addWidget(analyticsKpi(QString::number(f.lowStock), QStringLiteral("Low Stock"),
                        f.lowStock == 0 ? colmera::success : colmera::warning),
        1);
    c->addLayout(kpis);

    c->addWidget(execHeading(app::tr(QStringLiteral("Revenue — Last 7 Days")), this));
    _chart = new WeekBarChart(f.last7, f.dayLabels, f.thisWeek, f.prevWeek, fmtEgpTenthsSigned);
    _chart->setObjectName(QStringLiteral("weekChart"));
    // The chart's general formatter shortens amounts; the selected bar gets the exact day total
    // instead.
    _chart->setSelectedFormatter(analyticsExactDayTotal);
    c->addWidget(new AppCard(_chart));

    c->addWidget(execHeading(app::tr(QStringLiteral("Revenue by Branch")), this));
    // The list is sorted, so its first entry is the largest. The 1 for an empty list is a mere
    // placeholder, as the loop then does not run.
    const double largest = f.branchRevenue.isEmpty() ? 1 : f.branchRevenue.front().second;
    for (int i = 0; i < f.branchRevenue.size(); ++i) {
        const auto& [name, amount] = f.branchRevenue[i];
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("branchRevenue"));
        w->setProperty("branch", name);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        auto* row = new QHBoxLayout;
        row->addWidget(execRankBadge(i + 1, w));
        row->addWidget(execText(name, 12, QFont::DemiBold, s.ink, w, false), 1);
        row->addWidget(execText(fmtEgpTenthsSigned(amount), 12, QFont::Bold, s.ink, w, false));
        v->addLayout(row);
        auto* bar = new QProgressBar(w);
        bar->setRange(0, 1000);
        // The range of 1000 gives steps of a tenth of a percent: 30,000 against a largest of
        // 120,000 is 0.25, so 250. The clamp keeps a negative branch total at an empty bar, and
        // the zero test avoids dividing by zero.
        bar->setValue(int(std::clamp(largest != 0 ? amount / largest : 0.0, 0.0, 1.0) * 1000));
        bar->setTextVisible(false);
        bar->setFixedHeight(5);
        moreTrackLook(bar, s.raised, colmera::accent, 2);
        v->addWidget(bar);
        c->addWidget(new AppCard(w));
    }

    c->addWidget(execHeading(app::tr(QStringLiteral("Labour Metrics")), this));
    const double labour = analyticsLabourPct(f.monthlyPayroll, f.monthRevenue);
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    grid->addWidget(analyticsMetric(QStringLiteral("👥"), QString::number(f.totalEmployees),
                        QStringLiteral("Total Employees"), colmera::scheme().accent),
        0, 0);
    grid->addWidget(analyticsMetric(QStringLiteral("💳"), fmtEgpTenthsSigned(f.monthlyPayroll),
                        QStringLiteral("Monthly Payroll"), colmera::info),
        0, 1);
    // The colour follows the unrounded value: exactly 35 is still green, while 35.04 is red
    // although only one decimal is shown. A month without revenue gives 0 and is green.
    grid->addWidget(analyticsMetric(QStringLiteral("%"), fmtPlain(labour, 1) + QLatin1Char('%'),
                        QStringLiteral("Labour Cost %"), labour > 35 ? colmera::danger : colmera::success),
        1, 0);
    grid->addWidget(
        analyticsMetric(QStringLiteral("⚑"), QString::number(f.openAlerts), QStringLiteral("Alerts Open"),
            f.openAlerts == 0 ? colmera::mutedText : colmera::danger),
        1, 1);
    c->addLayout(grid);
    c->addStretch(1);
}

} // namespace app
