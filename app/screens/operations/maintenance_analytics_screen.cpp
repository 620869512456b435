/*
 * Reads a tenant's maintenance requests, parts, preventive schedules, equipment count and
 * branches, and draws them as figures, a compliance gauge and two bar lists. _load fetches the
 * rows and hands them to maintenanceAnalyticsCompute, which works on its arguments alone and
 * returns one set of figures. The result is kept in _figures, and rebuild draws the whole page
 * again from _figures and _loading. A generation number raised at the start of each load makes an
 * earlier load, still waiting for its rows, drop its result. The counting, open-status and
 * part-amount helpers are shared with the maintenance copilot.
 */
#include "app/screens/operations/maintenance_analytics_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/finance_reads.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/operations/equipment_screen.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

QUILLORA_REGISTER_SCREEN(MaintenanceAnalyticsScreen)

namespace {

// Works on a copy and sorts by count, highest first. The sort is stable, so equal counts keep
// their first-seen order: A 3, B 5, C 3 becomes B, A, C. rebuild relies on the first entry being
// the largest.
QList<QPair<QString, int>> analyticsSorted(const QList<QPair<QString, int>>& counts)
{
    QList<QPair<QString, int>> out = counts;
    std::stable_sort(
        out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

// Both limits belong to the better band: exactly 90 is success, exactly 70 is warning, and 69.9 is
// danger.
QColor analyticsComplianceColor(double pct)
{
    return pct >= 90 ? colmera::success : pct >= 70 ? colmera::warning : colmera::danger;
}

QProgressBar* analyticsBar(double share, const QColor& color, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 1000);
    // QProgressBar holds whole numbers, so a share of 0 to 1 is scaled to a range of 1000; 0.5
    // becomes 500. The clamp matters because QProgressBar ignores a value outside its range.
    bar->setValue(int(std::clamp(share, 0.0, 1.0) * 1000));
    bar->setTextVisible(false);
    bar->setFixedHeight(12);
    paintProgressBar(bar, colmera::scheme().raised, color, 5);
    return bar;
}

} // namespace

// A linear search over a list, not a hash, because the insertion order has to survive: it decides
// the order of equal counts later on.
void maintenanceCount(QList<QPair<QString, int>>& counts, const QString& key)
{
    for (auto& c : counts)
        if (c.first == key) {
            ++c.second;
            return;
        }
    counts.append({ key, 1 });
}

// Exact, case-sensitive match. A status outside this list, an empty one included, counts as not
// open.
bool maintenanceIsOpenStatus(const QString& status)
{
    static const QStringList open { QStringLiteral("open"), QStringLiteral("picked_up"),
        QStringLiteral("parts_pending"), QStringLiteral("parts_approved"), QStringLiteral("purchased") };
    return open.contains(status);
}

double maintenancePartAmount(const Json& part)
{
    // Only null falls back to the product, so a stored total of 0 stays 0. With no total, a unit
    // cost of 40 and a quantity of 3 give 120.
    const Json& total = rowField(part, "total_cost");
    if (!total.is_null())
        return toNum(total);
    return rowNumber(part, "unit_cost") * rowNumber(part, "qty");
}

// Takes the month start and today as arguments instead of reading the clock, so the same rows give
// the same figures. Each set of rows is walked once.
MaintenanceAnalyticsFigures maintenanceAnalyticsCompute(const Rows& requests, const Rows& parts,
    const Rows& schedules, int assets, const QHash<QString, QString>& branchNames,
    const QDateTime& monthStart, const QDate& today)
{
    MaintenanceAnalyticsFigures f;
    QList<double> repairs;
    QList<QPair<QString, int>> byCategory;
    QList<QPair<QString, int>> byBranch;
    for (const Json& r : requests) {
        const QString status = rowText(r, "status");
        if (maintenanceIsOpenStatus(status))
            ++f.open;
        const QDateTime created = parseIsoDateTime(rowText(r, "created_at"));
        const QDateTime completed = parseIsoDateTime(rowText(r, "completed_at"));
        // Needs both a finished status and a completion time in this month or later; a work order
        // finished last month is left out even if its status is still "closed".
        if ((status == QLatin1String("repaired") || status == QLatin1String("closed")) && completed.isValid()
            && completed >= monthStart)
            ++f.closedThisMonth;
        // Repair time is measured on the two timestamps alone, whatever the status says. Rows with
        // a missing time, or completed at or before creation, do not enter the average.
        if (created.isValid() && completed.isValid() && created < completed) {
            // The integer division drops the part hour before converting to days: 27.5 hours count
            // as 27, which is 1.125 days.
            const double days = double(created.secsTo(completed) / 3600) / 24.0;
            // Spans of 365 days or more are left out of the average, so one very old record cannot
            // dominate it.
            if (days >= 0 && days < 365)
                repairs << days;
        }
        // Every request is counted here, open or not, and a null category goes under "Other".
        maintenanceCount(
            byCategory, rowField(r, "category").is_null() ? QStringLiteral("Other") : rowText(r, "category"));
        const QString branchId = rowText(r, "branch_id");
        // The count is keyed by the branch's name, not its id, so branches that share a name share
        // one bar. A missing or unknown id goes under the dash.
        maintenanceCount(byBranch,
            !branchId.isEmpty() && branchNames.contains(branchId) ? branchNames.value(branchId)
                                                                  : QStringLiteral("—"));
    }
    for (const Json& p : parts) {
        // Spend follows the part row's own creation time, not the dates of the work order it
        // belongs to.
        const QDateTime created = parseIsoDateTime(rowText(p, "created_at"));
        if (created.isValid() && created >= monthStart)
            f.partsSpend += maintenancePartAmount(p);
    }
    for (const Json& s : schedules) {
        // Only an explicit false switches a schedule off; a null or non-boolean value still counts
        // as active.
        const Json& active = rowField(s, "is_active");
        if (active.is_boolean() && !active.get<bool>())
            continue;
        ++f.pmActive;
        // The first ten characters are the date part, so a full timestamp parses as well as a
        // plain date. A schedule due today is not overdue, and one without a readable date counts
        // as active but never as overdue.
        const QDate due = QDate::fromString(rowText(s, "next_due").left(10), Qt::ISODate);
        if (due.isValid() && due < today)
            ++f.pmOverdue;
    }
    f.totalAssets = assets;
    // Without any usable repair the average stays 0, which maintenanceRepairText shows as a dash.
    // The check also keeps the division away from an empty list.
    if (!repairs.isEmpty()) {
        double sum = 0;
        for (double d : repairs)
            sum += d;
        f.avgRepairDays = sum / repairs.size();
    }
    f.byCategory = analyticsSorted(byCategory);
    f.byBranch = analyticsSorted(byBranch);
    return f;
}

// With 20 active and 3 overdue the result is 17 / 20 = 0.85. The cast comes before the division,
// which would otherwise be done in whole numbers.
double maintenanceCompliance(int active, int overdue)
{
    return active <= 0 ? 1.0 : double(active - overdue) / active;
}

QString maintenanceRepairText(double days)
{
    if (days == 0)
        return QStringLiteral("—");
    // Arabic writes the day as its word ("1.2 يوم"), not the Latin "d".
    const QString figure = QString::number(days, 'f', 1);
    return appIsArabic() ? figure + QStringLiteral(" يوم") : figure + QLatin1Char('d');
}

MaintenanceAnalyticsScreen::MaintenanceAnalyticsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MaintenanceAnalyticsScreen"));
    // The column must exist before rebuild, which clears and fills it.
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    rebuild();
    _load();
}

// Can run again from the refresh action while an earlier call is still waiting, so each call
// remembers its own generation and compares it after the reads.
QCoro::Task<> MaintenanceAnalyticsScreen::_load()
{
    // The screen can be closed while the coroutine is suspended; the QPointer then turns null, and
    // members are reached only through it after the awaits.
    QPointer<MaintenanceAnalyticsScreen> self(this);
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        const QDateTime now = platform::clock().nowLocal();
        const QDate today = now.date();
        // Midnight on the first of the month in the clock's own time zone, so "this month" follows
        // local time.
        const QDateTime monthStart(QDate(today.year(), today.month(), 1), QTime(0, 0), now.timeZone());
        auto& db = platform::backend::BackendClient::instance();
        const QString tenant = AppState::tenantId();
        // The requests and the parts are read in pages, up to the counts the analytics read.
        auto requestsTask = readAllPages(
            db.from(QStringLiteral("maintenance_requests"))
                .select(QStringLiteral("id, status, category, branch_id, created_at, completed_at"))
                .eq(QStringLiteral("tenant_id"), tenant),
            {}, true, 3000);
        auto partsTask = readAllPages(db.from(QStringLiteral("maintenance_parts"))
                                          .select(QStringLiteral("qty, unit_cost, total_cost, created_at"))
                                          .eq(QStringLiteral("tenant_id"), tenant),
            {}, true, 5000);
        auto schedulesTask = db.from(QStringLiteral("preventive_schedules"))
                                 .select(QStringLiteral("next_due, is_active"))
                                 .eq(QStringLiteral("tenant_id"), tenant)
                                 .limit(1000)
                                 .execute();
        auto countTask = db.from(QStringLiteral("equipment")).eq(QStringLiteral("tenant_id"), tenant).count();
        auto branchesTask = RefData::branches(false);
        // All five reads are created before the first one is awaited, so they can overlap instead
        // of waiting for one another.
        const Rows requests = co_await std::move(requestsTask);
        const Rows parts = co_await std::move(partsTask);
        const Json schedules = co_await std::move(schedulesTask);
        const qint64 assets = co_await std::move(countTask);
        const Rows branches = co_await std::move(branchesTask);
        // Stops when the screen is gone or a newer load has begun; otherwise older rows could
        // overwrite newer figures.
        if (!self || generation != self->_generation)
            co_return;
        QHash<QString, QString> names;
        // A known branch with an empty name shows as a hyphen, which keeps it apart from the long
        // dash used for work orders with no known branch.
        for (const Json& b : branches)
            names.insert(rowText(b, "id"), rowText(b, "name").isEmpty() ? QStringLiteral("-") : rowText(b, "name"));
        // The figures are stored before settleLoad is handed rebuild, since rebuild draws from
        // them.
        self->_figures = maintenanceAnalyticsCompute(
            requests, parts, rowsOf(schedules), int(assets), names, monthStart, today);
        settleLoad(self.data(), self->_loading, &MaintenanceAnalyticsScreen::rebuild);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        // A stale failure is dropped like a stale result. On a current failure _figures keeps what
        // the last successful load left there.
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &MaintenanceAnalyticsScreen::rebuild,
            failureLine(QStringLiteral("Could not load"), why));
    }
}

// Clears the column and creates every widget anew, so no pointer to a tile, bar or label may be
// kept across calls.
void MaintenanceAnalyticsScreen::rebuild()
{
    taskClearColumn(_col);
    _col->addWidget(new AppTopBar(QStringLiteral("Maintenance Analytics"),
        QStringLiteral("Throughput, cost & PM compliance"), nullptr, this));
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    QVBoxLayout* c = nullptr;
    _col->addWidget(taskScrollColumn(this, 24, 12, &c), 1);
    const MaintenanceAnalyticsFigures& f = _figures;
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    const QString spend = withCurrency(fmtNum(roundHalfAway(f.partsSpend)), QLatin1Char(' '));
    const QList<std::tuple<QString, QString, QColor>> kpis {
        { QStringLiteral("Open work orders"), QString::number(f.open), colmera::scheme().accent },
        { QStringLiteral("Closed this month"), QString::number(f.closedThisMonth), colmera::success },
        { QStringLiteral("Avg. time to repair"), maintenanceRepairText(f.avgRepairDays),
            colmera::scheme().green },
        { QStringLiteral("Parts spend (month)"), spend, colmera::warning },
        { QStringLiteral("Total assets"), QString::number(f.totalAssets), colmera::mutedText },
        { QStringLiteral("PM overdue"), QString::number(f.pmOverdue),
            f.pmOverdue == 0 ? colmera::success : colmera::danger },
    };
    for (int i = 0; i < kpis.size(); ++i) {
        const auto& [label, value, color] = kpis[i];
        auto* tile = equipmentStatTile(value, app::tr(label), color, this);
        // Carries the untranslated label, so a tile can be identified whatever language is shown.
        tile->setProperty("kpi", label);
        // Two tiles to a row: index 3 lands in row 1, column 1.
        grid->addWidget(tile, i / 2, i % 2);
    }
    c->addLayout(grid);

    const double ratio = maintenanceCompliance(f.pmActive, f.pmOverdue);
    // The percentage picks the color and the label, while the bar takes the plain ratio and clamps
    // it itself: 0.85 gives 85, the warning color and a bar at 85 percent.
    const double pct = std::clamp(100.0 * ratio, 0.0, 100.0);
    const QColor pc = analyticsComplianceColor(pct);
    auto* comp = new QWidget;
    comp->setObjectName(QStringLiteral("complianceCard"));
    auto* cv = new QVBoxLayout(comp);
    cv->setContentsMargins(0, 0, 0, 0);
    auto* ch = new QHBoxLayout;
    ch->addWidget(
        equipmentText(app::tr(QStringLiteral("PM compliance")), 14, true, colmera::scheme().ink, comp), 1);
    auto* pctLabel
        = equipmentText(wholeText(roundHalfAway(pct)) + QLatin1Char('%'), 16, true, pc, comp);
    pctLabel->setObjectName(QStringLiteral("compliancePercent"));
    ch->addWidget(pctLabel);
    cv->addLayout(ch);
    cv->addWidget(analyticsBar(ratio, pc, comp));
    auto* onTime = equipmentText(QString::number(f.pmActive - f.pmOverdue) + QLatin1Char('/')
            + fmtCount(f.pmActive, QStringLiteral("schedules on time")),
        12, false, colmera::scheme().mutedText, comp);
    onTime->setObjectName(QStringLiteral("onTimeLine"));
    cv->addWidget(onTime);
    c->addWidget(new AppCard(comp));

    for (const auto& [title, map, color] :
        { std::tuple { QStringLiteral("Work orders by category"), f.byCategory, colmera::accent },
            std::tuple { QStringLiteral("Work orders by branch"), f.byBranch, colmera::scheme().green } }) {
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("barCard"));
        auto* v = new QVBoxLayout(card);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(equipmentText(app::tr(title), 14, true, colmera::scheme().ink, card));
        if (map.isEmpty())
            v->addWidget(equipmentText(
                app::tr(QStringLiteral("No data")), 12, false, colmera::scheme().mutedText, card));
        // The list is sorted highest first, so the front entry is the scale for the others.
        // front() must not be called on an empty list.
        const int top = map.isEmpty() ? 1 : map.front().second;
        // Draws at most the eight largest entries; the remaining ones get no row.
        for (int i = 0; i < std::min<int>(8, map.size()); ++i) {
            auto* row = new QHBoxLayout;
            auto* key
                = equipmentText(app::tr(map[i].first), 12, false, colmera::scheme().secondaryText, card);
            // Wide enough for a branch's whole name on one line.
            key->setFixedWidth(160);
            row->addWidget(key);
            // The lower limit keeps a small count visible: 1 against a top of 200 would be 0.005
            // and is drawn as 0.02.
            row->addWidget(analyticsBar(std::clamp(double(map[i].second) / top, 0.02, 1.0), color, card), 1);
            auto* n = equipmentText(QString::number(map[i].second), 12, true, colmera::scheme().ink, card);
            n->setFixedWidth(24);
            n->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(n);
            v->addLayout(row);
        }
        c->addWidget(new AppCard(card));
    }
    c->addStretch(1);
}

} // namespace app
