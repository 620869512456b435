/*
 * Builds the operations dashboard: health tiles, alerts, branch cards, recent activity and module
 * links. A load runs from _startLoad to readOperationsCentre, which gathers nine reads into a
 * CcSources; ccCompute turns that into a CcFigures, and the screen keeps it in _f. rebuild then
 * drops the widgets and makes them anew from _f, _loading and _sevFilter, the state the section
 * builders share. A filter or app state change only rebuilds, while the refresh button and refresh
 * action read again. The free functions outside the anonymous namespaces hold the rules and touch
 * no widget.
 */
#include "app/screens/operations/operations_command_center_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/employee_private.h"
#include "app/data/sales_repo.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/modules/workspace_feature_source.h"
#include "app/screens/modules/workspace_module_list.h"
#include "app/screens/modules/workspaces.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/data/finance_reads.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/command_center_parts.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/nav/activity_event_sheet.h"
#include "app/widgets/nav/shell_icon_tile.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/stat_tile.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"
#include "platform/ui/mirror.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace app {

namespace {

// Red marks critical events and branches with alerts, amber warnings, blue the remaining
// severities. Green and grey are the dots of a branch without alerts: green when it counts as
// open, grey when it does not.
const QColor& kCcRed = colmera::danger;
const QColor& kCcAmber = colmera::warning;
const QColor& kCcBlue = colmera::info;
const QColor& kCcGreen = colmera::success;
const QColor& kCcGrey = colmera::mutedText;

// A figure the load takes as a number: missing is 0, text fails the load.
double ccStrictNum(const Json& row, std::string_view column)
{
    // Values that are neither number nor text, such as null or a boolean, also give 0. Text is
    // refused even when it spells a number: "12.5" throws, so a column that changes type shows up
    // as an error and not as a quiet zero in a total.
    const Json& v = rowField(row, column);
    if (v.is_number())
        return v.get<double>();
    if (v.is_string())
        throw std::invalid_argument("'" + std::string(column) + "' is not a number: " + v.get<std::string>());
    return 0;
}

// Decides which branches count towards the open and total figures and get a card. Back-office
// branches are left out of those, yet their sales and attendance still enter the overall revenue
// and staff figures.
bool ccFrontOfHouse(const Json& branch)
{
    return !rowFlag(branch, "is_back_office");
}

// The scroll area takes ownership of the page, so callers may create it without a parent. With a
// resizable widget the page follows the width of the viewport.
QWidget* ccScrollPage(QWidget* page, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

} // namespace

// Reads a null severity as "info", so such an event is counted, ranked and coloured like an
// ordinary one. An empty text is not null and passes through, which is why _attentionCard checks
// for it.
QString ccSeverity(const Json& event)
{
    const Json& v = rowField(event, "severity");
    return v.is_null() ? QStringLiteral("info") : toText(v);
}

// The lower rank sorts first. An unknown severity shares rank 2 with "info" and does not fail.
int ccSevRank(const QString& severity)
{
    if (severity == QLatin1String("critical"))
        return 0;
    if (severity == QLatin1String("warning"))
        return 1;
    return 2;
}

Rows ccSortAttention(Rows events)
{
    // The times are compared as text, which gives the true order only while they share one ISO
    // format and offset. Being stable, the sort leaves events with equal rank and time in the
    // order they were read. A warning from 09:00 therefore comes after a critical event from
    // 07:00, but before a warning from 08:00.
    std::stable_sort(events.begin(), events.end(), [](const Json& a, const Json& b) {
        const int ra = ccSevRank(ccSeverity(a));
        const int rb = ccSevRank(ccSeverity(b));
        if (ra != rb)
            return ra < rb;
        // Newest first; an empty time sorts last of its rank.
        return rowText(a, "happened_at") > rowText(b, "happened_at");
    });
    return events;
}

// No filter returns the whole list. Filtering keeps the order, so the result of ccSortAttention
// needs no second sort.
Rows ccFilterAttention(const Rows& attention, const std::optional<QString>& severity)
{
    if (!severity)
        return attention;
    Rows out;
    for (const Json& e : attention)
        if (rowText(e, "severity") == *severity)
            out.push_back(e);
    return out;
}

QString ccEgpShort(double value)
{
    return fmtEgpCompact(value);
}

// Zero and below print a dash, because ccCompute leaves a percentage at 0 when there is no revenue
// to divide by. A small positive value still prints as a number: 23.4 gives "23%" and 0.4 gives
// "0%".
QString ccPct(double value)
{
    return value > 0 ? QString::number(roundHalfAway(value), 'f', 0) + QLatin1Char('%') : QStringLiteral("—");
}

// Returns the name under which ScreenRegistry is asked for the screen. A module without its own
// case here, the empty one included, leads to the activity centre, so the Open button of a card
// has a target for each event.
QString ccRouteForModule(const QString& module)
{
    if (module == QLatin1String("maintenance"))
        return QStringLiteral("MaintenanceHubScreen");
    if (module == QLatin1String("operations"))
        return QStringLiteral("OperationsMonitorScreen");
    return QStringLiteral("ActivityCenterScreen");
}

QString ccEventTime(const Json& event)
{
    // An unreadable time gives an empty string, which ccAttentionMeta leaves out and the feed
    // shows as a blank time column. The hour is in the local zone of the platform clock, not in
    // the offset stored with the event.
    const QDateTime at = parseIsoDateTime(rowText(event, "happened_at"));
    if (!at.isValid())
        return {};
    return at.toTimeZone(platform::clock().localZone()).toString(QStringLiteral("HH:mm"));
}

// Has the same cases as ccSevRank: a severity added to one needs its place in the other, or it
// will sort with one group and be painted like another.
QColor ccSevColor(const QString& severity)
{
    if (severity == QLatin1String("critical"))
        return kCcRed;
    if (severity == QLatin1String("warning"))
        return kCcAmber;
    return kCcBlue;
}

QList<WorkspaceSection> ccModulesByPriority(const ModuleAccess& access)
{
    return visibleSections(workspaceById(QStringLiteral("operations")), access);
}

// Falls back from the title to the description and then to a translated word, so an attention card
// is not left without a heading.
QString ccAttentionTitle(const Json& event)
{
    const QString title = rowText(event, "title");
    if (!title.isEmpty())
        return title;
    const QString description = rowText(event, "description");
    if (!description.isEmpty())
        return description;
    return app::tr(QStringLiteral("Alert"));
}

QString ccAttentionMeta(const Json& event)
{
    // Joins only the parts that exist, so no separator stands alone. With neither branch nor time
    // the result is empty, and _attentionCard then adds no line for it.
    QStringList parts;
    const QString branch = rowText(event, "branch_name");
    if (!branch.isEmpty())
        parts << branch;
    const QString time = ccEventTime(event);
    if (!time.isEmpty())
        parts << time;
    return parts.join(QStringLiteral("  ·  "));
}

CcFigures ccCompute(const CcSources& s, const QMap<QString, int>& previous)
{
    // Works on the rows alone, without reads or widgets. The steps depend on their order: labour
    // needs the revenue and the set of present staff, and the open branches need revenue and
    // attendance per branch. The previous counts serve only for their keys.
    CcFigures f;
    // 1. branches
    f.branches = s.branches;
    for (const Json& b : s.branches)
        f.branchesTotal += ccFrontOfHouse(b) ? 1 : 0;
    // 2. revenue
    for (const Json& r : s.sales) {
        // Sales count under the branch id as text. A row whose branch is not in the branches read
        // still adds to the total of the day, so the cards need not add up to the revenue tile.
        const double rev = SalesRepo::revenue(r);
        f.revByBranch[rowText(r, "branch_id")] += rev;
        f.revenueToday += rev;
    }
    // 3. attendance: each employee once, overall and per branch
    QSet<QString> present;
    // Sets make repeated attendance rows of one employee count once. Someone with rows at branches
    // A and B on the same day adds one to each branch but only one to activeStaff, so the branch
    // figures can add up to more than the total.
    QHash<QString, QSet<QString>> presentAt;
    for (const Json& r : s.attendance) {
        const QString who = rowText(r, "employee_id");
        if (who.isEmpty())
            continue;
        present.insert(who);
        const QString branch = rowText(r, "branch_id");
        if (!branch.isEmpty())
            presentAt[branch].insert(who);
    }
    f.activeStaff = int(present.size());
    for (auto it = presentAt.cbegin(); it != presentAt.cend(); ++it)
        f.presentByBranch.insert(it.key(), int(it.value().size()));
    // 4. headcount and salaries
    QHash<QString, double> salaryOf;
    // Headcount goes by the branch an employee is assigned to, while presence goes by the branch
    // on the attendance row. The salary is kept by employee id for the labour step, and a salary
    // held as text throws here.
    for (const Json& e : s.employees) {
        const QString branch = rowText(e, "branch_id");
        if (!branch.isEmpty())
            ++f.headcountByBranch[branch];
        salaryOf.insert(rowText(e, "id"), ccStrictNum(e, "salary"));
    }
    // 5. labour
    double staffCost = 0;
    // One day costs a thirtieth of the salary. Two people present with salaries of 9000 and 6000
    // cost 300 + 200 = 500, which on a revenue of 10000 is 5 percent. A present employee who is
    // missing from the employees read adds 0.
    for (const QString& who : present)
        staffCost += salaryOf.value(who) / 30.0;
    // Without revenue the ratio has no meaning and stays 0, which ccPct prints as a dash.
    f.labourPct = f.revenueToday > 0 ? staffCost / f.revenueToday * 100.0 : 0;
    // 6. open branches
    for (const Json& b : s.branches) {
        // A branch counts as open on either sign of life: revenue above zero or one person
        // present. _branchCard applies the same test to its dot, so a change here belongs there
        // too, or the tile and the dots will disagree.
        const QString id = rowText(b, "id");
        if (ccFrontOfHouse(b) && (f.revByBranch.value(id) > 0 || f.presentByBranch.value(id) >= 1))
            ++f.branchesOpen;
    }
    // 7. the last 24 hours by severity
    for (auto it = previous.cbegin(); it != previous.cend(); ++it)
        f.sevCounts[it.key()] = 0;
    Rows attention;
    for (const Json& e : s.events24) {
        // Each event read is counted, so the chips cover the whole 24-hour read and not just the
        // cards shown. An event adds to its branch's alerts when its severity is anything but
        // "info", while the attention list takes only "critical" and "warning". An event without a
        // branch can appear in the list but colours no branch card.
        const QString sev = ccSeverity(e);
        ++f.sevCounts[sev];
        const QString branch = rowText(e, "branch_id");
        if (sev != QLatin1String("info") && !branch.isEmpty())
            ++f.alertsByBranch[branch];
        if (sev == QLatin1String("critical") || sev == QLatin1String("warning"))
            attention.push_back(e);
    }
    // 8.
    f.attention = ccSortAttention(std::move(attention));
    // 9.
    f.feed = s.feed;
    // 10.
    for (const Json& w : s.waste)
        f.wasteToday += ccStrictNum(w, "cost");
    // 11.
    static const QSet<QString> closed { QStringLiteral("resolved"), QStringLiteral("completed"),
        QStringLiteral("closed"), QStringLiteral("cancelled"), QStringLiteral("done") };
    // Comparing in lower case makes "Resolved" and "resolved" the same. A status outside the set,
    // including an empty one, counts as open, so a new closing status has to be added to the set
    // or its requests stay in the tile.
    for (const Json& m : s.maintenance)
        f.openMaint += closed.contains(rowText(m, "status").toLower()) ? 0 : 1;
    // 12. the latest costed day over every branch
    if (!s.foodCost.empty()) {
        // Relies on the rows coming newest day first, as the read orders them: the first row names
        // the day, and rows of other days are skipped below.
        const QString latest = rowText(s.foodCost.front(), "date");
        double cogs = 0, revenue = 0;
        for (const Json& r : s.foodCost) {
            // Both figures are read before the date is checked, so text in a row of an older day
            // throws as well.
            const double c = ccStrictNum(r, "cogs");
            const double rv = ccStrictNum(r, "costed_revenue");
            if (rowText(r, "date") != latest)
                continue;
            cogs += c;
            revenue += rv;
        }
        // Divides the sums and does not average the branches, so a large branch weighs more. Costs
        // of 300 on 1000 and 100 on 200 give 400 / 1200, about 33 percent, where the mean of 30
        // and 50 would be 40.
        f.foodCostPct = revenue > 0 ? cogs / revenue * 100.0 : 0;
    }
    return f;
}

namespace {

// The nine reads of the centre.
QCoro::Task<CcSources> readOperationsCentre()
{
    auto& db = platform::backend::BackendClient::instance();
    using platform::backend::SortOrder;
    // The day, the window start and the tenant are fixed once, before any read begins, so reads
    // that use the same value agree even if the business day turns while they run.
    const QString day = cairoBusinessToday();
    // Six days back plus today makes a window of seven business days. It lets the food cost tile
    // fall back to an earlier day when today has no costed rows yet.
    const QString start = cairoBusinessDaysAgo(6);
    // 86400 seconds are 24 hours, so the alerts cover a sliding window up to now, while sales,
    // attendance and waste follow the business day. Shortly after a day begins, the alerts still
    // include events of the day before.
    const QString since = platform::clock().nowUtc().addSecs(-86400).toString(Qt::ISODateWithMs);
    const QString tenant = AppState::tenantId();
    // The nine reads run together and are awaited together.
    auto branchesQ = db.from(QStringLiteral("branches"));
    branchesQ.select(QStringLiteral("id,name,is_back_office"))
        .eq(QStringLiteral("is_active"), true)
        .order(QStringLiteral("name"))
        .limit(50);
    auto salesQ = db.from(QStringLiteral("sales"));
    salesQ.select(QStringLiteral("branch_id,amount,discount_amount")).eq(QStringLiteral("date"), day);
    auto attendanceQ = db.from(QStringLiteral("attendance"));
    attendanceQ.select(QStringLiteral("branch_id,employee_id")).eq(QStringLiteral("date"), day);
    auto employeesQ = db.from(QStringLiteral("employees"));
    employeesQ.select(QStringLiteral("id,branch_id")).eq(QStringLiteral("is_active"), true);
    auto events24Q = db.from(QStringLiteral("activity_events"));
    // The chip counts, branch alerts and attention list come from this read, so together they
    // cover at most the newest 400 events of the window. The order matters: with the limit it
    // decides that older events are the ones dropped.
    events24Q
        .select(QStringLiteral("id,severity,module,title,description,branch_name,branch_id,happened_at,"
                               "record_table,record_id,actor_name,metadata"))
        .eq(QStringLiteral("tenant_id"), tenant)
        .gte(QStringLiteral("happened_at"), since)
        .order(QStringLiteral("happened_at"), SortOrder::Descending)
        .limit(400);
    // Separate from the read above because the feed has no time limit: after a quiet day it still
    // shows older activity. It reads up to 120 events although the feed draws ten rows, since a
    // run of similar events folds into one row.
    auto feedQ = db.from(QStringLiteral("activity_events"));
    feedQ
        .select(
            QStringLiteral("id,severity,module,title,description,branch_name,happened_at,record_table,"
                           "record_id,actor_name,metadata"))
        .eq(QStringLiteral("tenant_id"), tenant)
        .order(QStringLiteral("happened_at"), SortOrder::Descending)
        .limit(120);
    auto wasteQ = db.from(QStringLiteral("waste_log"));
    wasteQ.select(QStringLiteral("cost")).eq(QStringLiteral("date"), day);
    auto maintQ = db.from(QStringLiteral("maintenance_requests"));
    maintQ.select(QStringLiteral("status")).limit(1000);
    auto foodQ = db.from(QStringLiteral("v_daily_food_cost"));
    foodQ.select(QStringLiteral("date,cogs,costed_revenue"))
        .eq(QStringLiteral("tenant_id"), tenant)
        .gte(QStringLiteral("date"), start)
        .order(QStringLiteral("date"), SortOrder::Descending)
        .limit(500);

    auto tBranches = branchesQ.execute();
    // The day's sales, attendance and waste and the staff pass one answer: they are
    // read in pages, up to the counts the centre reads.
    auto tSales = readAllPages(salesQ, {}, true, 2000);
    auto tAttendance = readAllPages(attendanceQ, {}, true, 3000);
    // The lambda captures nothing and takes the builder by value. The closure is a temporary that
    // is gone after this statement, while the coroutine may still be waiting; its parameters live
    // in the coroutine frame, captures would not. The rows pass through EmployeePrivate::merge
    // before ccCompute looks for a salary in them.
    auto tEmployees = [](platform::backend::QueryBuilder q) -> QCoro::Task<Rows> {
        const Rows rows = co_await readAllPages(std::move(q), {}, true, 3000);
        Rows merged = co_await EmployeePrivate::merge(rows);
        co_return merged;
    }(employeesQ);
    auto tEvents24 = events24Q.execute();
    auto tFeed = feedQ.execute();
    auto tWaste = readAllPages(wasteQ, {}, true, 2000);
    auto tMaint = maintQ.execute();
    auto tFood = foodQ.execute();

    // Every task is awaited (none is left holding a failure) before one is rethrown.
    std::exception_ptr failure;
    // Filled piece by piece as the reads finish. It is returned only when none of them failed, so
    // ccCompute never works on a partial set.
    CcSources s;
    Json j;
    // Each await has its own try block, so one failure does not skip the awaits after it. The
    // first failure in this order is kept, not the first in time: if both sales and waste fail,
    // the sales error is reported. It is stored because a handler may not contain a co_await, and
    // the remaining reads still have to be awaited.
    try {
        j = co_await std::move(tBranches);
        s.branches = rowsOf(j);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        s.sales = co_await std::move(tSales);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        s.attendance = co_await std::move(tAttendance);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        s.employees = co_await std::move(tEmployees);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        j = co_await std::move(tEvents24);
        s.events24 = rowsOf(j);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        j = co_await std::move(tFeed);
        s.feed = rowsOf(j);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        s.waste = co_await std::move(tWaste);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        j = co_await std::move(tMaint);
        s.maintenance = rowsOf(j);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        j = co_await std::move(tFood);
        s.foodCost = rowsOf(j);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return s;
}

} // namespace

// --- the screen

OperationsCommandCenterScreen::OperationsCommandCenterScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OperationsCommandCenterScreen"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    // The refresh action and the top bar button both end in _load. A change of the app state only
    // redraws from the figures already held.
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    connect(&AppState::instance(), &AppState::changed, this, [this] { rebuild(); });
    rebuild();
    _load();
}

void OperationsCommandCenterScreen::setSevFilter(const std::optional<QString>& severity)
{
    // Rebuilds without reading again, because the filter only narrows the attention list already
    // in _f. The filter outlives a refresh, since a load does not reset it.
    _sevFilter = severity;
    rebuild();
}

void OperationsCommandCenterScreen::toggleSevFilter(const QString& severity)
{
    // Choosing the active severity again clears the filter. An empty optional equals no text, so
    // the first tap sets it.
    setSevFilter(_sevFilter == severity ? std::nullopt : std::optional<QString>(severity));
}

void OperationsCommandCenterScreen::_go(QWidget* screen)
{
    openScreen(this, screen);
}

QCoro::Task<> OperationsCommandCenterScreen::_load()
{
    co_await _startLoad();
}

// Not a coroutine: the callbacks are made and handed over here, outside any coroutine
// frame (g++ 12 mishandles the destruction of such temporaries inside one).
QCoro::Task<LoadOutcome> OperationsCommandCenterScreen::_startLoad()
{
    // Set before the rebuild, which then shows the loading placeholder in place of the old
    // figures. Both callbacks below must clear it before they rebuild, or the placeholder would
    // stay.
    _loading = true;
    rebuild();
    return _loads.run(
        this, readOperationsCentre,
        [](OperationsCommandCenterScreen& screen, CcSources s) {
            // Computed into a local first, because the call still reads the old counts in _f while
            // it works. If the computation throws, the earlier figures remain untouched.
            CcFigures f = ccCompute(s, screen._f.sevCounts);
            screen._f = std::move(f);
            screen._loading = false;
            screen.rebuild();
            emit screen.loaded();
        },
        [](OperationsCommandCenterScreen& screen, const QString& why) {
            // A failed load leaves _f alone, so the last good figures come back under the message.
            // The loaded signal is sent here too: it means that the load ended, not that it
            // succeeded.
            screen._loading = false;
            screen.rebuild();
            platform::ui::showSnackBar(
                &screen, failureLine(QStringLiteral("Could not load command center: "), why), kCcRed);
            emit screen.loaded();
        });
}

void OperationsCommandCenterScreen::rebuild()
{
    // The widgets below the layout are replaced as a whole, so anything that must survive a redraw
    // has to live in the members and not in a widget. Taps on a chip or on the Critical tile
    // arrive here from a widget inside the layout being cleared.
    opsClearLayout(_col);
    // The callbacks hold a guarded pointer that becomes null when the screen is deleted, so a late
    // tap does nothing. The section builders below follow the same pattern.
    QPointer<OperationsCommandCenterScreen> self(this);
    auto* actions = opsRefreshButton(nullptr, [self] {
        if (self)
            self->_load();
    });
    _col->addWidget(
        new AppTopBar(QStringLiteral("Operations"), QStringLiteral("Command Center"), actions, this));
    // Checked after the top bar is added, so the title and the refresh button stay in place during
    // a load.
    if (_loading) {
        _col->addWidget(new LoadingWidget(QStringLiteral("Loading command center..."), this), 1);
        return;
    }
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("commandCenterPage"));
    auto* list = new QVBoxLayout(page);
    list->setContentsMargins(16, 12, 16, 32);
    list->setSpacing(20);
    list->addWidget(_businessHealth());
    // Only this section gets the filtered list. The chips, tiles and branch cards keep the
    // unfiltered figures.
    list->addWidget(_needsAttention(ccFilterAttention(_f.attention, _sevFilter)));
    list->addWidget(_branchStatus());
    list->addWidget(_liveFeed());
    list->addWidget(_modulesList());
    list->addStretch();
    _col->addWidget(ccScrollPage(page, this), 1);
}

QWidget* OperationsCommandCenterScreen::_sectionHeader(
    const QString& title, QWidget* trailing, std::function<void()> onTapAll)
{
    // Translates the title itself, so callers pass the English text. A null trailing widget or an
    // empty callback leaves that part out; a given trailing widget becomes a child of the row.
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* t = opsText(app::tr(title), 16, QFont::Bold, colmera::scheme().ink, row);
    t->setObjectName(QStringLiteral("sectionTitle"));
    h->addWidget(t, 0, Qt::AlignVCenter);
    h->addStretch();
    if (trailing) {
        trailing->setParent(row);
        h->addWidget(trailing);
    }
    if (onTapAll) {
        auto* all = ccLinkButton(app::tr(QStringLiteral("View all")), QStringLiteral("viewAll"));
        connect(all, &QPushButton::clicked, row, [onTapAll] { onTapAll(); });
        h->addWidget(all, 0, Qt::AlignVCenter);
    }
    return row;
}

QWidget* OperationsCommandCenterScreen::_health(const QString& label, const QString& value,
    const QString& icon, const QColor& accent, std::function<void()> onTap, const QString& name)
{
    // Translates the label but prints the value as it is, so callers format figures beforehand.
    // The name becomes the object name of the card, by which one tile can be found among the
    // others.
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* ic = new QLabel(inner);
    ic->setPixmap(shellIconPixmap(icon, accent, 18));
    col->addWidget(ic);
    auto* v = opsText(value, 18, QFont::ExtraBold, colmera::scheme().ink, inner);
    v->setObjectName(QStringLiteral("healthValue"));
    v->setFitWidth(true);
    v->setTabular(true);
    col->addWidget(v);
    auto* l = opsText(app::tr(label), 11, QFont::DemiBold, colmera::scheme().mutedText, inner);
    l->setObjectName(QStringLiteral("healthLabel"));
    l->setWrap(true);
    l->setMaxLines(2);
    col->addWidget(l);
    col->addStretch();
    AppCard::Options o;
    o.padding = QMargins(10, 10, 10, 8);
    o.onTap = std::move(onTap);
    auto* card = new AppCard(inner, o);
    card->setObjectName(name);
    return card;
}

QWidget* OperationsCommandCenterScreen::_businessHealth()
{
    QPointer<OperationsCommandCenterScreen> self(this);
    // Makes the tap handler for a screen name. The screen is created on the tap and not while the
    // tiles are built, so a redraw costs no screens. The handler keeps only the pointer to the
    // name, which is sound for string literals because they live as long as the program.
    auto open = [self](const char* cls) {
        return [self, cls] {
            if (self)
                self->_go(ScreenRegistry::instance().create(QString::fromLatin1(cls)));
        };
    };
    const QList<QWidget*> tiles {
        _health(QStringLiteral("Revenue Today"), ccEgpShort(_f.revenueToday), QStringLiteral("chart"),
            colmera::success, open("SalesScreen"), QStringLiteral("tileRevenue")),
        _health(QStringLiteral("Branches Open"),
            QString::number(_f.branchesOpen) + QLatin1Char('/') + QString::number(_f.branchesTotal),
            QStringLiteral("store"), colmera::info, open("OperationsMonitorScreen"),
            QStringLiteral("tileBranches")),
        _health(QStringLiteral("Active Staff"), QString::number(_f.activeStaff), QStringLiteral("people"),
            colmera::staffTile.current(), open("OperationsMonitorScreen"), QStringLiteral("tileStaff")),
        _health(
            QStringLiteral("Critical"), QString::number(_f.sevCounts.value(QStringLiteral("critical"))),
            QStringLiteral("warning"), kCcRed,
            [self] {
                // The one tile that stays on the page: it switches the same filter as the Critical
                // chip, so a second tap on either of them clears it.
                if (self)
                    self->toggleSevFilter(QStringLiteral("critical"));
            },
            QStringLiteral("tileCritical")),
        _health(QStringLiteral("Labour %"), ccPct(_f.labourPct), QStringLiteral("clock"), colmera::accent,
            open("LabourOptimizerScreen"), QStringLiteral("tileLabour")),
        _health(QStringLiteral("Food Cost %"), ccPct(_f.foodCostPct), QStringLiteral("kitchen"), kCcAmber,
            open("FoodCostScreen"), QStringLiteral("tileFoodCost")),
        _health(QStringLiteral("Waste Today"), ccEgpShort(_f.wasteToday), QStringLiteral("trash"),
            colmera::warning, open("WasteLogScreen"), QStringLiteral("tileWaste")),
        _health(QStringLiteral("Open Maint."), QString::number(_f.openMaint), QStringLiteral("wrench"),
            kCcBlue, open("MaintenanceHubScreen"), QStringLiteral("tileMaint")),
    };
    auto* grid = new StatGrid(tiles, 4, 92, 8);
    grid->setObjectName(QStringLiteral("businessHealth"));
    return grid;
}

QWidget* OperationsCommandCenterScreen::_branchStatus()
{
    QPointer<OperationsCommandCenterScreen> self(this);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("branchStatus"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(_sectionHeader(QStringLiteral("Branch Status"), nullptr, [self] {
        if (self)
            self->_go(ScreenRegistry::instance().create(QStringLiteral("OperationsMonitorScreen")));
    }));
    // The strip stays a plain row and scrolls sideways when the cards are wider than the page. The
    // stretch at the end keeps a few cards together at the start.
    auto* strip = new QWidget;
    auto* h = new QHBoxLayout(strip);
    h->setContentsMargins(0, 0, 0, 6);
    h->setSpacing(10);
    for (const Json& b : _f.branches)
        if (ccFrontOfHouse(b))
            h->addWidget(_branchCard(b));
    h->addStretch();
    auto* scroll = new QScrollArea(box);
    scroll->setObjectName(QStringLiteral("branchStrip"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The cards are 118 high and the strip has a bottom margin of 6, which leaves 16 - 6 = 10
    // pixels for the horizontal scroll bar. Since the vertical bar is off, a taller card needs a
    // larger figure here or it is cut.
    scroll->setFixedHeight(118 + 16);
    scroll->setWidget(strip);
    paintBox(scroll, {}, {}, 0);
    // Has to follow setWidget, which turns the background fill of the widget on; set earlier, it
    // would be undone and the strip would paint over the page.
    strip->setAutoFillBackground(false);
    col->addWidget(scroll);
    return box;
}

QWidget* OperationsCommandCenterScreen::_branchCard(const Json& branch)
{
    const QString id = rowText(branch, "id");
    // A branch without an entry in these maps reads as 0, so a quiet day needs no special case.
    const int alerts = _f.alertsByBranch.value(id);
    const double rev = _f.revByBranch.value(id);
    const int present = _f.presentByBranch.value(id);
    const bool open = rev > 0 || present >= 1;
    // Alerts win over being open: a branch with sales and one alert is red, the same branch
    // without the alert is green, and one without alerts, sales or staff is grey.
    const QColor dot = alerts >= 1 ? kCcRed : open ? kCcGreen : kCcGrey;

    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    auto* d = new platform::ui::Surface(inner);
    d->setObjectName(QStringLiteral("statusDot"));
    d->setCircle(true);
    d->setFill(dot);
    d->setFixedSize(9, 9);
    // Keeps the colour as readable text beside the painted fill, so the state of the dot can be
    // asked for without looking at pixels.
    d->setProperty("dotColor", dot.name());
    head->addWidget(d, 0, Qt::AlignVCenter);
    auto* name = opsText(rowText(branch, "name"), 13, QFont::Bold, colmera::scheme().ink, inner);
    name->setMaxLines(1);
    head->addWidget(name, 1);
    if (alerts > 0) {
        auto* badge = opsTag(QString::number(alerts), colmera::white, 0, inner, 10);
        // The cast is unchecked and holds only while opsTag builds its tag on a Surface. The fill
        // is set here because the count is white and needs a solid colour behind it.
        static_cast<platform::ui::Surface*>(badge)->setFill(colmera::fillUnderWhite(kCcRed));
        badge->setObjectName(QStringLiteral("alertBadge"));
        head->addWidget(badge);
    }
    col->addLayout(head);
    auto* money = opsText(ccEgpShort(rev), 16, QFont::ExtraBold, colmera::scheme().ink, inner);
    money->setObjectName(QStringLiteral("branchRevenue"));
    money->setFitWidth(true);
    col->addWidget(money);
    col->addWidget(
        opsText(app::tr(QStringLiteral("today")), 11, QFont::Normal, colmera::scheme().mutedText, inner));
    auto* staff = new QHBoxLayout;
    staff->setSpacing(4);
    auto* icon = new QLabel(inner);
    icon->setPixmap(shellIconPixmap(QStringLiteral("people"), colmera::scheme().mutedText, 14));
    staff->addWidget(icon);
    // Shows people present here against active employees assigned here. The two come from
    // different rows, so 5/4 is possible when someone from another branch works the day.
    auto* count = opsText(
        QString::number(present) + QLatin1Char('/') + QString::number(_f.headcountByBranch.value(id)), 12,
        QFont::DemiBold, colmera::scheme().secondaryText, inner);
    count->setObjectName(QStringLiteral("branchStaff"));
    staff->addWidget(count);
    staff->addStretch();
    col->addLayout(staff);

    QPointer<OperationsCommandCenterScreen> self(this);
    AppCard::Options o;
    o.padding = QMargins(12, 10, 12, 10);
    o.onTap = [self] {
        if (self)
            self->_go(ScreenRegistry::instance().create(QStringLiteral("OperationsMonitorScreen")));
    };
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("branchCard_") + id);
    // The height is part of the fixed height of the strip in _branchStatus, so the two change
    // together.
    card->setFixedSize(204, 118);
    return card;
}

QWidget* OperationsCommandCenterScreen::_needsAttention(const Rows& list)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("needsAttention"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    // The chips sit in the header and are built before the list is examined, so they remain usable
    // when the list is empty.
    col->addWidget(_sectionHeader(QStringLiteral("Needs Attention"), _severityChips()));
    if (list.empty()) {
        auto* panel = new platform::ui::Surface(box);
        panel->setObjectName(QStringLiteral("allClear"));
        panel->setFill(colmera::withOpacity(kCcGreen, 0.10));
        panel->setRadius(14);
        auto* h = new QHBoxLayout(panel);
        h->setContentsMargins(14, 14, 14, 14);
        auto* ic = new QLabel(panel);
        ic->setPixmap(platform::ui::glyphPixmap(platform::ui::Glyph::CheckCircle, kCcGreen, 20));
        h->addWidget(ic);
        auto* t = opsText(app::tr(QStringLiteral("All clear — nothing needs attention right now.")), 13,
            QFont::DemiBold, kCcGreen, panel);
        t->setWrap(true);
        h->addWidget(t, 1);
        col->addWidget(panel);
        return box;
    }
    // The list arrives sorted, so the cap drops the least urgent events. With four critical events
    // and five warnings, the cards are the four critical ones and the two newest warnings.
    const std::size_t n = std::min<std::size_t>(6, list.size());
    for (std::size_t i = 0; i < n; ++i)
        col->addWidget(_attentionCard(list[i]));
    return box;
}

QWidget* OperationsCommandCenterScreen::_severityChips()
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("severityChips"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    QPointer<OperationsCommandCenterScreen> self(this);
    // The helper captures by reference because it is used only inside this method. The click
    // handler within it outlives the method and therefore copies the pointer and the severity.
    auto chip = [&](const QString& severity, const char* label, const QColor& color) {
        const bool selected = _sevFilter == severity;
        auto* b = new QToolButton(row);
        b->setObjectName(QStringLiteral("chip_") + severity);
        b->setText(QString::number(_f.sevCounts.value(severity)) + QLatin1Char(' ')
            + app::tr(QString::fromLatin1(label)));
        b->setCheckable(true);
        // A click flips the button's own check mark, but the rebuild that follows replaces the
        // button with one drawn from _sevFilter. The member decides which chip looks selected, so
        // at most one does.
        b->setChecked(selected);
        b->setCursor(Qt::PointingHandCursor);
        paintChip(b, selected ? color : colmera::withOpacity(color, 0.10),
            selected ? colmera::white : color, selected ? color : colmera::withOpacity(color, 0.25), 12,
            QStringLiteral("padding:3px 9px;font-weight:700;font-size:11px;"));
        connect(b, &QToolButton::clicked, row, [self, severity] {
            if (self)
                self->toggleSevFilter(severity);
        });
        h->addWidget(b);
    };
    chip(QStringLiteral("critical"), "Critical", kCcRed);
    chip(QStringLiteral("warning"), "Warning", kCcAmber);
    chip(QStringLiteral("info"), "Info", kCcBlue);
    return row;
}

QWidget* OperationsCommandCenterScreen::_attentionCard(const Json& event)
{
    const QString sev = ccSeverity(event);
    const QColor c = ccSevColor(sev);
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* strip = new platform::ui::Surface(inner);
    strip->setFill(c);
    strip->setRadius(2);
    strip->setFixedWidth(4);
    h->addWidget(strip);
    auto* body = new QVBoxLayout;
    body->setSpacing(4);
    auto* tags = new QHBoxLayout;
    tags->setSpacing(6);
    // Raising the first letter turns "critical" into "Critical", the same text the chips hand to
    // the translation. The check for an empty word keeps the access to its first letter valid.
    QString word = sev;
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    tags->addWidget(opsTag(app::tr(word), c, 0.12, inner, 10));
    const QString module = rowText(event, "module");
    if (!module.isEmpty())
        tags->addWidget(
            opsText(statusText(module).toUpper(), 10, QFont::Bold, colmera::scheme().mutedText, inner));
    tags->addStretch();
    body->addLayout(tags);
    auto* title = opsText(ccAttentionTitle(event), 14, QFont::Bold, colmera::scheme().ink, inner);
    title->setObjectName(QStringLiteral("attentionTitle"));
    title->setWrap(true);
    title->setMaxLines(2);
    body->addWidget(title);
    const QString meta = ccAttentionMeta(event);
    if (!meta.isEmpty()) {
        auto* m = opsText(meta, 11, QFont::Normal, colmera::scheme().mutedText, inner);
        m->setObjectName(QStringLiteral("attentionMeta"));
        body->addWidget(m);
    }
    h->addLayout(body, 1);
    QPointer<OperationsCommandCenterScreen> self(this);
    auto* open = new QPushButton(
        platform::ui::Mirror::ofApplication().withForward(app::tr(QStringLiteral("Open"))),
        inner);
    open->setObjectName(QStringLiteral("openButton"));
    open->setFlat(true);
    open->setCursor(Qt::PointingHandCursor);
    paintTextButton(open, c.name());
    // The button leads to the screen for the event's module, while a tap elsewhere on the card
    // opens the details of the event itself.
    connect(open, &QPushButton::clicked, inner, [self, module] {
        if (self)
            self->_go(ScreenRegistry::instance().create(ccRouteForModule(module)));
    });
    h->addWidget(open, 0, Qt::AlignVCenter);

    // The handler needs its own copy: rebuild passes in a filtered list that is a temporary and is
    // gone before a tap can happen.
    const Json copy = event;
    AppCard::Options o;
    o.padding = QMargins(0, 10, 10, 10);
    o.onTap = [self, copy] {
        if (self)
            showActivityEventSheet(self, copy);
    };
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("attentionCard"));
    return card;
}

QWidget* OperationsCommandCenterScreen::_liveFeed()
{
    QPointer<OperationsCommandCenterScreen> self(this);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("liveFeed"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(_sectionHeader(QStringLiteral("Live Activity"), nullptr, [self] {
        if (self)
            self->_go(ScreenRegistry::instance().create(QStringLiteral("ActivityCenterScreen")));
    }));
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("feedRows"));
    auto* rows = new QVBoxLayout(inner);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QList<ActivityGroup> groups = groupActivityRuns(_f.feed);
    // The limit counts groups and not events: ten rows may stand for far more than ten events. A
    // group of one is drawn as a plain row and a larger one as a group row, and only the first row
    // goes without a divider.
    for (int i = 0; i < std::min<int>(10, int(groups.size())); ++i) {
        const ActivityGroup& g = groups.at(i);
        rows->addWidget(g.events.size() == 1 ? _feedRow(g.events.front(), i == 0) : _groupRow(g, i == 0));
    }
    AppCard::Options o;
    o.padding = QMargins(12, 4, 12, 4);
    col->addWidget(new AppCard(inner, o));
    return box;
}

namespace {

// One row of the feed: time, severity dot, title (with an optional badge) over a
// second line, and a chevron; a divider along its top unless it is the first.
QWidget* ccFeedLine(
    const Json& event, const QString& second, int count, bool first, std::function<void()> onTap)
{
    // Shared by single and group rows. For a group the event is its first one, so time, colour and
    // title come from that event, while the badge tells how many there are.
    const QColor c = ccSevColor(ccSeverity(event));
    auto* row = new QWidget;
    auto* outer = new QVBoxLayout(row);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (!first) {
        auto* divider = new platform::ui::Surface(row);
        divider->setObjectName(QStringLiteral("divider"));
        divider->setFill(colmera::scheme().line);
        divider->setFixedHeight(1);
        outer->addWidget(divider);
    }
    auto* h = new QHBoxLayout;
    h->setContentsMargins(0, 9, 0, 9);
    h->setSpacing(8);
    auto* time = opsText(ccEventTime(event), 11, QFont::DemiBold, colmera::scheme().mutedText, row);
    time->setObjectName(QStringLiteral("feedTime"));
    // The fixed width keeps the dots and titles of the rows in one line, even when an event has no
    // readable time.
    time->setFixedWidth(38);
    h->addWidget(time);
    auto* dot = new platform::ui::Surface(row);
    dot->setCircle(true);
    dot->setFill(c);
    dot->setFixedSize(7, 7);
    h->addWidget(dot, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    auto* title = opsText(rowText(event, "title"), 13, QFont::DemiBold, colmera::scheme().ink, row);
    title->setObjectName(QStringLiteral("feedTitle"));
    title->setMaxLines(1);
    top->addWidget(title, 1);
    if (count > 1) {
        auto* badge = opsTag(QStringLiteral("×") + QString::number(count), c, 0.12, row, 10);
        badge->setObjectName(QStringLiteral("groupBadge"));
        top->addWidget(badge);
    }
    texts->addLayout(top);
    if (!second.isEmpty()) {
        auto* s = opsText(second, 11, QFont::Normal, colmera::scheme().mutedText, row);
        s->setObjectName(QStringLiteral("feedSecond"));
        s->setMaxLines(1);
        texts->addWidget(s);
    }
    h->addLayout(texts, 1);
    auto* chevron = new platform::ui::GlyphWidget(
        platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 16, row);
    h->addWidget(chevron, 0, Qt::AlignVCenter);
    outer->addLayout(h);
    // Returns the wrapper that handles the tap, not the row inside it, so the object name the
    // caller sets lands on the wrapper.
    auto* tap = new core::Tappable(row, std::move(onTap), 8);
    return tap;
}

} // namespace

QWidget* OperationsCommandCenterScreen::_feedRow(const Json& event, bool first)
{
    // The second line names who acted and where, and leaves out what is missing; with neither,
    // ccFeedLine adds no second line.
    QStringList parts;
    const QString who = activityWho(event);
    if (!who.isEmpty())
        parts << who;
    const QString branch = rowText(event, "branch_name");
    if (!branch.isEmpty())
        parts << branch;
    QPointer<OperationsCommandCenterScreen> self(this);
    // Copied because the event belongs to the list of groups that _liveFeed drops when it returns.
    const Json copy = event;
    QWidget* w = ccFeedLine(event, parts.join(QStringLiteral("  ·  ")), 1, first, [self, copy] {
        if (self)
            showActivityEventSheet(self, copy);
    });
    w->setObjectName(QStringLiteral("feedRow"));
    return w;
}

QWidget* OperationsCommandCenterScreen::_groupRow(const ActivityGroup& group, bool first)
{
    QPointer<OperationsCommandCenterScreen> self(this);
    const ActivityGroup copy = group;
    // Reading the first event requires a group that is not empty. The count switches the badge on
    // from two events up, and the summary follows the language in use at the time of the redraw.
    QWidget* w = ccFeedLine(group.events.front(), activityGroupSummary(group, appIsArabic()),
        int(group.events.size()), first, [self, copy] {
            if (self)
                showActivityGroupSheet(self, copy);
        });
    w->setObjectName(QStringLiteral("groupRow"));
    return w;
}

QWidget* OperationsCommandCenterScreen::_modulesList()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("modules"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    // The access is asked for on each redraw and not kept, so the list follows the rights that
    // hold at that moment. The returned sections live until the loop ends.
    for (const WorkspaceSection& section : ccModulesByPriority(currentModuleAccess())) {
        auto* heading
            = opsText(app::tr(section.title).toUpper(), 11, QFont::Bold, colmera::scheme().mutedText, box);
        heading->setObjectName(QStringLiteral("moduleSection"));
        col->addWidget(heading);
        for (const ModuleEntry& e : section.modules)
            col->addWidget(_moduleTile(e));
        col->addSpacing(10);
    }
    return box;
}

QWidget* OperationsCommandCenterScreen::_moduleTile(const ModuleEntry& entry)
{
    QPointer<OperationsCommandCenterScreen> self(this);
    WorkspaceModulesLook look;
    look.tone = colmera::operationsTeal.current();
    look.iconSize = 34;
    return workspaceModuleCard(
        entry,
        [self](const ModuleEntry& e) {
            // The module's screen is built only when its card is tapped. The card hands the entry
            // to the callback, so nothing but the guarded pointer is captured.
            if (self)
                self->_go(e.builder());
        },
        look);
}

QUILLORA_REGISTER_SCREEN(OperationsCommandCenterScreen)

} // namespace app
