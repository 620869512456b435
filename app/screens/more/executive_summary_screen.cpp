/*
 * Loads the rows behind a business summary, turns them into figures and draws them as a column of
 * cards. _load reads one query after another into an ExecInputs, execCompute makes _f from it, and
 * rebuild draws the page from _loading, _error, _f, _status and the briefing fields. Then
 * _loadAiBriefing sends the figures out and redraws with the answer; without a usable answer the
 * text is composed on the device. A read through _safe can fail and leave the page standing, while
 * another read's failure replaces it with an error. A load overtaken by a newer _generation stops.
 */
#include "app/screens/more/executive_summary_screen.h"
#include "app/widgets/flat_looks.h"

#include "app/config/app_config.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/exec_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format_exec.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/spinner.h"
#include "platform/ui/mirror.h"

#include <QDebug>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

QUILLORA_REGISTER_SCREEN(ExecutiveSummaryScreen)

namespace {

using platform::backend::Condition;
using platform::backend::IsValue;

// The name goes on the content, not on the card around it, so a lookup by object name finds the
// inner widget.
QWidget* execSummaryCard(QWidget* content, const QString& name)
{
    content->setObjectName(name);
    return new AppCard(content);
}

// Installs the layout on w, so w must not have one yet. The margins are zero; a caller that needs
// an inset sets its own.
QVBoxLayout* execSummaryColumn(QWidget* w, int spacing = 8)
{
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return v;
}

} // namespace

// The column must exist before rebuild and _load, since both draw into it. The returned task is
// dropped because _load reports its own outcome through _error, _status and rebuild.
ExecutiveSummaryScreen::ExecutiveSummaryScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ExecutiveSummaryScreen"));
    _col = execScreenColumn(this, [this] { _load(); });
    rebuild();
    _load();
}

// Runs one query whose failure must not end the load: an exception becomes an empty row list and a
// note in _status under the label. The parameters are taken by value because the coroutine
// outlives the caller's expression and would otherwise hold dangling references.
QCoro::Task<Rows> ExecutiveSummaryScreen::_safe(QString label, platform::backend::QueryBuilder query,
    quint64 generation, bool paged, QList<FinanceOrderTerm> pageOrder, int atMost)
{
    // The screen can be destroyed while the query is pending. This pointer then turns null, and
    // the code after the await touches the screen only through that check.
    QPointer<ExecutiveSummaryScreen> self(this);
    try {
        if (paged) {
            // Without an order of its own, a paged read asks for the id as the closing sort term.
            // A caller that passes an order must make it unique per row, because the id is then
            // not requested.
            const bool idLast = pageOrder.isEmpty();
            // The await stays inside the try so that a failure on a later page also lands in the
            // catch below; returning the task itself would let it escape.
            co_return co_await readAllPages(std::move(query), std::move(pageOrder), idLast, atMost);
        }
        const Json rows = co_await query.execute();
        co_return rowsOf(rows);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        // A failure from an overtaken load is dropped, or it would mark the newer load's status
        // with a problem that load may not have.
        if (self && generation == self->_generation)
            self->_status.fail(label, why, label);
    }
    co_return Rows {};
}

// Reads everything in sequence and publishes the figures in one step at the end. After each await
// it checks first that the screen still exists and then that no newer load has started; the order
// matters, because the second check reads a member through self. New reads added here need the
// same pair of checks.
QCoro::Task<> ExecutiveSummaryScreen::_load()
{
    QPointer<ExecutiveSummaryScreen> self(this);
    // Taking a new number is what cancels an earlier load: that one keeps running until its
    // current await returns, sees the mismatch and leaves without writing anything.
    const quint64 gen = ++_generation;
    _loading = true;
    _error.reset();
    // Cleared before the first read, so the notes shown afterwards belong to this load alone.
    _status.reset();
    rebuild();
    try {
        auto& db = platform::backend::BackendClient::instance();
        const QDate today = cairoBusinessNow().date();
        const QString todayText = cairoBusinessToday();
        const QString monthStart = cairoBusinessMonthStart();
        const QString prevMonthStart = execPrevMonthStart(QDate::fromString(monthStart, Qt::ISODate))
                                           .toString(QStringLiteral("yyyy-MM-dd"));
        // The first seven characters of the ISO date are the month key: with a month start of
        // 2025-03-01 the previous one is 2025-02-01, which gives "2025-02". The payroll read
        // matches on this text.
        const QString lastMonth = prevMonthStart.left(7);
        ExecInputs in;
        const QString sales = QStringLiteral("sales");
        // Reaches 40 days back, which covers the 14-day series and the week-on-week comparisons
        // whatever the day of the month, unlike the month read below.
        auto recentQ = db.from(sales)
                           .select(QStringLiteral("branch_id, amount, discount_amount, covers, date"))
                           .gte(QStringLiteral("date"), cairoBusinessDaysAgo(40));
        in.recentSales = co_await _safe(sales, recentQ, gen, true);
        if (!self || gen != self->_generation)
            co_return;
        // Runs from the first of the month to today inclusive. It shares the "sales" label with
        // the read above, so a failure of either one makes _status.ok("sales") false for the tiles
        // and the briefing.
        auto monthQ = db.from(sales)
                          .select(QStringLiteral("amount, discount_amount, cash, card, service"))
                          .gte(QStringLiteral("date"), monthStart)
                          .lte(QStringLiteral("date"), todayText);
        in.monthSales = co_await self->_safe(sales, monthQ, gen, true);
        if (!self || gen != self->_generation)
            co_return;
        // Awaited directly, so a failure goes to the outer catch and the page shows an error
        // instead of a summary without branches.
        const Rows branches = co_await RefData::branches();
        if (!self || gen != self->_generation)
            co_return;
        // Copies just the two columns the computation needs, as text, and keeps the order in which
        // the list came.
        for (const Json& b : branches)
            in.branches.push_back(
                Json { { "id", rowText(b, "id").toStdString() }, { "name", rowText(b, "name").toStdString() } });
        // Fetches one inclusive range of inventory rows. The order by id keeps the pages
        // consistent with each other; without a fixed order, ranges could repeat some rows and
        // miss others. It captures nothing, so a page request does not depend on the screen being
        // alive.
        PageRoutine inventoryPage = [](int first, int last) {
            return platform::backend::BackendClient::instance()
                .from(QStringLiteral("inventory"))
                .select(QStringLiteral("quantity, min_quantity, reorder_qty"))
                .order(QStringLiteral("id"), platform::backend::SortOrder::Ascending)
                .range(first, last)
                .execute();
        };
        in.inventory = co_await fetchAllRows(inventoryPage);
        if (!self || gen != self->_generation)
            co_return;
        // Only today's entries, at most 200 rows, so the day's waste total is the sum of what fits
        // in that limit.
        const Json waste = co_await db.from(QStringLiteral("waste_log"))
                               .select(QStringLiteral("cost"))
                               .eq(QStringLiteral("date"), todayText)
                               .limit(200)
                               .execute();
        if (!self || gen != self->_generation)
            co_return;
        in.waste = rowsOf(waste);
        // The builder is changed in place: the result of the chain below is dropped and alertsQ
        // itself is executed. Null is asked for beside false because in SQL a null is_read does
        // not equal false, so those alerts would otherwise be left out. At most 20 come back,
        // which also bounds the count in the alerts heading.
        auto alertsQ = db.from(QStringLiteral("alerts"));
        alertsQ.select(QStringLiteral("id, type, message, created_at"))
            .orWhere({ Condition::eq(QStringLiteral("is_read"), false),
                Condition::is(QStringLiteral("is_read"), IsValue::Null) })
            .order(QStringLiteral("created_at"))
            .limit(20);
        const Json alerts = co_await alertsQ.execute();
        if (!self || gen != self->_generation)
            co_return;
        in.alerts = rowsOf(alerts);
        // The three approval queues are asked for as counts, since the page needs no rows from
        // them. A failure in one of them ends the load.
        const qint64 leave = co_await db.from(QStringLiteral("leave_requests"))
                                 .eq(QStringLiteral("status"), "pending")
                                 .count();
        if (!self || gen != self->_generation)
            co_return;
        const qint64 drafts = co_await db.from(QStringLiteral("purchase_orders"))
                                  .eq(QStringLiteral("status"), "draft")
                                  .count();
        if (!self || gen != self->_generation)
            co_return;
        const qint64 claims = co_await db.from(QStringLiteral("expense_claims"))
                                  .eq(QStringLiteral("status"), "pending")
                                  .count();
        if (!self || gen != self->_generation)
            co_return;
        in.pendingLeave = leave;
        in.draftPo = drafts;
        in.pendingClaims = claims;
        const QString food = QStringLiteral("food cost");
        // Starts at the previous month, so the same rows can serve both last month's percentages
        // and this month's.
        auto foodQ = db.from(QStringLiteral("v_daily_food_cost"))
                         .select(QStringLiteral("date, cogs, costed_revenue, revenue"))
                         .gte(QStringLiteral("date"), prevMonthStart);
        // One row a day of the group: the date and the tenant order the pages.
        const QList<FinanceOrderTerm> pageOrder { { QStringLiteral("date"),
                                                      platform::backend::SortOrder::Ascending },
            { QStringLiteral("tenant_id"), platform::backend::SortOrder::Ascending } };
        // Passing an order turns the closing id term off, so date and tenant together have to
        // identify a row. The read is given 2000 as its upper bound.
        in.foodCost = co_await self->_safe(food, foodQ, gen, true, pageOrder, 2000);
        if (!self || gen != self->_generation)
            co_return;
        // Matches the month key exactly, so it brings last month's pay and not the running
        // month's. Unlike the food cost read, its failure fails the page.
        const Json payroll = co_await db.from(QStringLiteral("payroll"))
                                 .select(QStringLiteral("gross_pay"))
                                 .eq(QStringLiteral("month"), lastMonth)
                                 .limit(500)
                                 .execute();
        if (!self || gen != self->_generation)
            co_return;
        in.payroll = rowsOf(payroll);
        const QString spend = QStringLiteral("supplier spend");
        auto invoicesQ = db.from(QStringLiteral("purchase_invoices"))
                             .select(QStringLiteral("total"))
                             .eq(QStringLiteral("source"), "eta")
                             .gte(QStringLiteral("invoice_date"), monthStart)
                             .lte(QStringLiteral("invoice_date"), todayText);
        in.invoices = co_await self->_safe(spend, invoicesQ, gen, true);
        if (!self || gen != self->_generation)
            co_return;
        const QString ratings = QStringLiteral("ratings");
        // Reads 35 days of snapshots in a single request of up to 500 rows, which leaves room for
        // a rating now and one from a week ago. It is the one _safe call here that does not page.
        auto ratingsQ = db.from(QStringLiteral("branch_ratings"))
                            .select(QStringLiteral("branch_id, rating, review_count, snapshot_date"))
                            .gte(QStringLiteral("snapshot_date"), cairoBusinessDaysAgo(35))
                            .limit(500);
        in.ratings = co_await self->_safe(ratings, ratingsQ, gen);
        if (!self || gen != self->_generation)
            co_return;
        // Assigned only once the whole computation has succeeded. If a column holds something that
        // is not a number, execCompute throws, the catch below takes over and _f keeps its earlier
        // contents.
        self->_f = execCompute(in, today);
        app::settleLoad(self.data(), self->_loading, &ExecutiveSummaryScreen::rebuild);
        // Comes after the page has settled, because the request is built from _f and _status. The
        // reader sees the figures straight away and the briefing follows.
        self->_loadAiBriefing();
    } catch (...) {
        // The text is taken first, while the exception is still the current one; whether it may be
        // shown is decided afterwards by the same two checks as above.
        const QString why = failureOwnText(std::current_exception());
        if (!self || gen != self->_generation)
            co_return;
        self->_error = why;
        app::settleLoad(self.data(), self->_loading, &ExecutiveSummaryScreen::rebuild);
    }
}

// Accepts an answer only if it is an object whose narrative is a string with something besides
// white space; otherwise it returns false and changes nothing. Both members are written after the
// checks, so a rejected answer leaves the earlier text in place.
bool ExecutiveSummaryScreen::applyBriefingAnswer(const Json& data)
{
    if (!data.is_object() || !rowField(data, "narrative").is_string()
        || rowText(data, "narrative").trimmed().isEmpty())
        return false;
    QStringList recs;
    const Json& list = rowField(data, "recommendations");
    if (list.is_array())
        for (const Json& r : list) {
            const QString t = toText(r);
            // Empty entries are skipped: a list of "" and "Order rice" yields one recommendation.
            if (!t.isEmpty())
                recs << t;
        }
    _aiNarrative = rowText(data, "narrative").trimmed();
    // A narrative without usable recommendations still counts as an answer. _aiRecs then stays as
    // it was, and if it was never set the decisions card uses execRecList.
    if (!recs.isEmpty())
        _aiRecs = recs;
    return true;
}

// Asks for the written briefing and redraws when the attempt ends. Failure is quiet: no error is
// shown, and _ceoBriefing goes on with the text it already has or with execBriefingText.
// briefingDone is emitted after success and failure alike, but not when the call returns early or
// the screen has gone.
QCoro::Task<> ExecutiveSummaryScreen::_loadAiBriefing()
{
    // One request at a time. A call made while another is pending returns without drawing or
    // emitting anything.
    if (_briefingInFlight)
        co_return;
    QPointer<ExecutiveSummaryScreen> self(this);
    _briefingInFlight = true;
    // Drawn once before the request so that the spinner appears while it is pending.
    rebuild();
    try {
        // Tells the body builder whether the sales figures were really read, since after a failed
        // read their rows are merely empty and would look like zero revenue.
        const bool salesOk = _status.ok(QStringLiteral("sales"));
        const QString yesterday = cairoBusinessDaysAgo(1);
        Json body = execBriefingBody(_f, salesOk, yesterday);
        _lastBody = body;
        const QString name = QStringLiteral("ceo-briefing");
        const Json answer = co_await platform::backend::BackendClient::instance().invoke(name, body);
        if (!self)
            co_return;
        self->applyBriefingAnswer(answer);
    } catch (...) {
        if (!self)
            co_return;
    }
    // Reached from both paths. The flag has to fall before rebuild, or the page would be drawn
    // with the spinner still in its heading.
    self->_briefingInFlight = false;
    self->rebuild();
    emit self->briefingDone();
}

// Flips one alert group between open and closed. The set lives outside the widgets, so an open
// group stays open when the page is redrawn.
void ExecutiveSummaryScreen::toggleCategory(const QString& category)
{
    if (_expanded.contains(category))
        _expanded.remove(category);
    else
        _expanded.insert(category);
    rebuild();
}

// Draws the page anew from the current state, so code that changes a field calls this instead of
// editing widgets. Loading takes precedence over an error, and an error over the content; with
// either, the function returns before the cards are built.
void ExecutiveSummaryScreen::rebuild()
{
    // A rebuild (an expanded category, the briefing's answer) keeps the reading place.
    const int keptScroll = _scroll ? _scroll->verticalScrollBar()->value() : 0;
    // The greeting and the date follow the device's local clock, while the figures follow the
    // Cairo business day, so the two can differ around midnight. Day and month are not padded: 5
    // March 2025 reads 5/3/2025.
    const QDateTime local = platform::clock().nowLocal();
    const QDate d = local.date();
    const QString subtitle = execGreeting(local.time().hour(), false) + QStringLiteral(" — ")
        + QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
    execPageTop(_col, this, QStringLiteral("Executive Summary"), subtitle);
    if (_loading) {
        _col->addWidget(new LoadingWidget(app::tr(QStringLiteral("Loading summary...")), this), 1);
        return;
    }
    if (_error) {
        execLoadFailure(_col, *_error, this);
        return;
    }
    QVBoxLayout* c = nullptr;
    _scroll = taskScrollColumn(this, 24, 16, &c);
    _col->addWidget(_scroll, 1);
    // The new scroll area has no range until its layout has run, and setting the value now would
    // clamp it to 0. The zero timer waits for the event loop, and the guarded pointer covers
    // another rebuild replacing the area before then.
    if (keptScroll > 0) {
        QPointer<QScrollArea> scroll = _scroll;
        QTimer::singleShot(0, this, [scroll, keptScroll] {
            if (scroll)
                scroll->verticalScrollBar()->setValue(keptScroll);
        });
    }
    // Shows what _safe recorded, with a retry that runs the whole load again and not just the
    // failed read.
    auto* banner = new DataStatusBanner(
        _status, [this] { _load(); }, {}, this);
    banner->refresh();
    c->addWidget(banner);
    c->addWidget(_ceoBriefing());
    // Priorities, branches and opportunities return null when they have nothing to show, and then
    // leave no gap. The other sections are always added.
    if (QWidget* p = _todaysPriorities())
        c->addWidget(p);
    c->addWidget(_businessHealth());
    if (QWidget* n = _networkPerformance())
        c->addWidget(n);
    c->addWidget(_criticalAlertsGrouped());
    if (QWidget* o = _opportunities())
        c->addWidget(o);
    c->addWidget(_businessTrends());
    c->addWidget(_recommendations());
    c->addStretch(1);
}

// Shows the received narrative if there is one and the text composed from _f if not. The pill
// marks only a received narrative, so the device's own text carries none, and during a request the
// spinner takes its place.
QWidget* ExecutiveSummaryScreen::_ceoBriefing()
{
    const auto& s = colmera::scheme();
    auto* w = new QWidget;
    auto* v = execSummaryColumn(w);
    auto* head = new QHBoxLayout;
    head->addWidget(execText(QStringLiteral("✦ ") + app::tr(QStringLiteral("AI CEO Briefing")), 13,
        QFont::Bold, s.accent, w, false));
    head->addStretch(1);
    if (_briefingInFlight) {
        head->addWidget(new platform::ui::Spinner(s.accent, 14, 2, w));
        head->addWidget(
            execText(app::tr(QStringLiteral("analysing…")), 10, QFont::Normal, s.mutedText, w, false));
    } else if (_aiNarrative) {
        // The demo's briefing is written by the demo, not by the model: it says so.
        head->addWidget(AppConfig::isDemo() ? execPill(app::tr(QStringLiteral("DEMO")), s.mutedText, w)
                                            : execPill(app::tr(QStringLiteral("LIVE")), colmera::success, w));
    }
    v->addLayout(head);
    v->addWidget(
        execText(execGreeting(platform::clock().nowLocal().time().hour(), true), 12, QFont::Bold, s.ink, w));
    auto* body = execText(_aiNarrative ? *_aiNarrative : execBriefingText(_f), 11, QFont::Normal, s.ink, w);
    body->setObjectName(QStringLiteral("briefingText"));
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(body);
    // Each item out of stock counts for 600 a day, so three of them show 1800. With none the box
    // is left out.
    const double recoverable = _f.outOfStock * 600.0;
    if (recoverable > 0) {
        auto* box = new QWidget(w);
        box->setObjectName(QStringLiteral("recoverableBox"));
        box->setAttribute(Qt::WA_StyledBackground);
        paintBox(box, colmera::withOpacity(colmera::success, 0.10), {}, 10);
        auto* bv = new QVBoxLayout(box);
        bv->setContentsMargins(10, 8, 10, 8);
        bv->addWidget(
            execText(QStringLiteral("↗ ") + app::tr(QStringLiteral("Estimated recoverable revenue")), 10,
                QFont::Normal, s.secondaryText, box));
        bv->addWidget(
            execText(fmtEgpTenths(recoverable) + QStringLiteral(" / ") + app::tr(QStringLiteral("day")), 13,
                QFont::Bold, colmera::success, box, false));
        v->addWidget(box);
    }
    return execSummaryCard(w, QStringLiteral("ceoBriefing"));
}

// One card per priority, in the order execPriorities gives them, or null when there are none.
QWidget* ExecutiveSummaryScreen::_todaysPriorities()
{
    const QList<ExecPriority> items = execPriorities(_f);
    if (items.isEmpty())
        return nullptr;
    const auto& s = colmera::scheme();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("priorities"));
    auto* v = execSummaryColumn(w);
    v->addWidget(execHeading(app::tr(QStringLiteral("Today's Priorities")), w));
    for (const ExecPriority& p : items) {
        const QColor color = execPriorityColor(p.level);
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("priorityCard"));
        auto* cv = execSummaryColumn(card, 6);
        auto* row = new QHBoxLayout;
        row->addWidget(execPill(app::tr(p.level), color, card));
        row->addStretch(1);
        if (!p.subtitle.isEmpty())
            row->addWidget(execText(p.subtitle, 10, QFont::Normal, s.mutedText, card, false));
        cv->addLayout(row);
        cv->addWidget(execText(p.title, 12, QFont::Bold, s.ink, card));
        // The arrow appears only when there is a screen to open, and it points the way the reading
        // direction runs.
        auto* button = new QPushButton(p.screen.isEmpty() ? p.actionLabel
                                                          : p.actionLabel
                    + (QGuiApplication::isRightToLeft() ? QStringLiteral("  ←") : QStringLiteral("  →")),
            card);
        button->setObjectName(QStringLiteral("priorityAction"));
        // A priority without a screen keeps its label as a disabled, muted chip, and no click
        // handler is connected below.
        button->setEnabled(!p.screen.isEmpty());
        if (p.screen.isEmpty())
            paintChip(button, s.raised, s.mutedText, {}, 8, QStringLiteral("padding:7px 12px;"));
        else
            paintSolidButton(button, colmera::fillUnderWhite(color).name(), 8,
                QStringLiteral("padding:7px 12px;font-weight:600;"));
        if (!p.screen.isEmpty()) {
            // Copied because p refers to a list that ends with this function, while the click
            // comes later.
            const QString screen = p.screen;
            const Json args = p.args;
            connect(button, &QPushButton::clicked, this,
                [this, screen, args] { openScreenNamed(this, screen, args); });
        }
        auto* br = new QHBoxLayout;
        br->addWidget(button);
        br->addStretch(1);
        cv->addLayout(br);
        v->addWidget(new AppCard(card));
    }
    return w;
}

QWidget* ExecutiveSummaryScreen::_businessHealth()
{
    const auto& s = colmera::scheme();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("businessHealth"));
    auto* v = execSummaryColumn(w);
    v->addWidget(execHeading(app::tr(QStringLiteral("Business Health")), w));
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    // Knowing whether sales were read lets the tiles tell missing sales from zero sales.
    const QList<ExecHealthMetric> tiles = execHealthTiles(_f, _status.ok(QStringLiteral("sales")));
    for (int i = 0; i < tiles.size(); ++i) {
        const ExecHealthMetric& m = tiles[i];
        auto* t = new QWidget;
        t->setObjectName(QStringLiteral("healthTile"));
        t->setProperty("label", m.label);
        auto* tv = execSummaryColumn(t, 3);
        tv->addWidget(
            execText(QStringLiteral("● ") + app::tr(m.label), 10, QFont::DemiBold, m.color, t, false));
        auto* value = execText(m.value, 16, QFont::ExtraBold, s.ink, t, false);
        value->setObjectName(QStringLiteral("tileValue"));
        tv->addWidget(value);
        auto* status = execText(m.status, 10, QFont::DemiBold, m.color, t, false);
        status->setObjectName(QStringLiteral("tileStatus"));
        tv->addWidget(status);
        tv->addWidget(execText(m.caption, 9, QFont::Normal, s.mutedText, t, false));
        // Fills two columns row by row: the fourth tile, i = 3, lands in row 1, column 1.
        grid->addWidget(new AppCard(t), i / 2, i % 2);
    }
    v->addLayout(grid);
    return w;
}

// Joins this week's branch revenue with the ratings through execBranchHealth and draws one
// tappable card per branch, or returns null for an empty list.
QWidget* ExecutiveSummaryScreen::_networkPerformance()
{
    const QList<ExecBranchHealth> list = execBranchHealth(_f.branches, _f.branchRatings);
    if (list.isEmpty())
        return nullptr;
    const auto& s = colmera::scheme();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("networkPerformance"));
    auto* v = execSummaryColumn(w);
    v->addWidget(execHeading(app::tr(QStringLiteral("Network Performance · by health score")), w));
    for (const ExecBranchHealth& b : list) {
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("branchHealthCard"));
        card->setProperty("branchId", b.branchId);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(0, 0, 0, 0);
        const QColor sc = execScoreColor(b.score);
        auto* badge = execText(QString::number(b.score), 14, QFont::ExtraBold, sc, card, false);
        badge->setObjectName(QStringLiteral("healthScore"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(46, 46);
        paintPill(badge, execReadable(sc).name(), cssColor(colmera::withOpacity(sc, 0.12)), 10, QStringLiteral("0"));
        row->addWidget(badge);
        auto* mid = new QVBoxLayout;
        auto* name = execElided(b.name, 12, QFont::Bold, s.ink, card);
        mid->addWidget(name);
        auto* stats = new QHBoxLayout;
        // Captures by reference, which holds because it is called only within this pass of the
        // loop, while card and stats are in scope.
        auto chip = [&](const QString& value, const QString& caption, const QColor& color) {
            auto* cv = new QVBoxLayout;
            cv->setSpacing(0);
            cv->addWidget(execText(value, 11, QFont::Bold, color, card, false));
            cv->addWidget(execText(caption, 9, QFont::Normal, s.mutedText, card, false));
            stats->addLayout(cv);
            stats->addSpacing(14);
        };
        // A growth of 12.4 reads "+12%"; a negative number brings its own sign. For the colour,
        // growth is restated as a value against a base of 100, so -8 goes in as 92 against 100 and
        // the shared trend rule decides.
        chip(fmtEgpTenths(b.revenue7d), app::tr(QStringLiteral("rev · 7d")), s.ink);
        chip((b.growth >= 0 ? QStringLiteral("+") : QString()) + fmtPlain(b.growth, 0) + QLatin1Char('%'),
            app::tr(QStringLiteral("wk/wk")), execTrend(b.growth + 100, 100).color);
        // A rating of 0 gets no chip, so a branch without a rating is not shown as rated zero.
        if (b.rating > 0)
            chip(fmtPlain(b.rating, 1) + QStringLiteral("★"), app::tr(QStringLiteral("rating")), s.ink);
        stats->addStretch(1);
        mid->addLayout(stats);
        row->addLayout(mid, 1);
        row->addWidget(
            execText(platform::ui::Mirror::of(this).forward(), 16,
                QFont::Bold, s.mutedText, card, false));
        AppCard::Options o;
        // The tap handler outlives the list b refers to, so it holds its own copies.
        const QString id = b.branchId, nm = b.name;
        o.onTap = [this, id, nm] {
            openScreenNamed(this, QStringLiteral("BranchDetailScreen"),
                Json { { "branch_id", id.toStdString() }, { "branch_name", nm.toStdString() } });
        };
        v->addWidget(new AppCard(card, o));
    }
    return w;
}

// Groups the alerts by category into cards that open and close on tap. With no alerts it still
// returns the section, with a line saying so.
QWidget* ExecutiveSummaryScreen::_criticalAlertsGrouped()
{
    const auto& s = colmera::scheme();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("criticalAlerts"));
    auto* v = execSummaryColumn(w);
    if (_f.alerts.empty()) {
        v->addWidget(execHeading(app::tr(QStringLiteral("Critical Alerts")), w));
        v->addWidget(execText(app::tr(QStringLiteral("No open alerts.")), 11, QFont::Normal, s.mutedText, w));
        return w;
    }
    auto* head = new QHBoxLayout;
    head->addWidget(
        execHeading(
            app::tr(QStringLiteral("Critical Alerts")) + QStringLiteral(" (%1)").arg(_f.alerts.size()), w),
        1);
    auto* all = new QPushButton(app::tr(QStringLiteral("View all")), w);
    all->setFlat(true);
    paintLink(all, s.accent, QStringLiteral("font-weight:600;"));
    connect(
        all, &QPushButton::clicked, this, [this] { openScreenNamed(this, QStringLiteral("AlertsScreen")); });
    head->addWidget(all);
    v->addLayout(head);
    for (const ExecAlertGroup& g : execAlertGroups(_f.alerts)) {
        const QColor color = execLevelColor(g.level);
        // Looked up by the untranslated category, the same key toggleCategory stores, so a change
        // of language does not lose the state.
        const bool open = _expanded.contains(g.category);
        auto* tile = new QWidget;
        tile->setObjectName(QStringLiteral("alertGroup"));
        tile->setProperty("category", g.category);
        tile->setProperty("level", g.level);
        auto* tv = execSummaryColumn(tile, 4);
        auto* row = new QHBoxLayout;
        row->addWidget(execText(QStringLiteral("●"), 11, QFont::Bold, color, tile, false));
        row->addWidget(execText(app::tr(g.category), 12, QFont::Bold, s.ink, tile, false), 1);
        auto* count = execText(QString::number(g.alerts.size()), 12, QFont::Bold, color, tile, false);
        count->setObjectName(QStringLiteral("groupCount"));
        row->addWidget(count);
        row->addWidget(execText(
            open ? QStringLiteral("⌃") : QStringLiteral("⌄"), 12, QFont::Bold, s.mutedText, tile, false));
        tv->addLayout(row);
        // Lists at most eight messages, while the count above shows the full group: with 11 alerts
        // the card says 11 and lists 8.
        if (open)
            for (std::size_t i = 0; i < std::min<std::size_t>(8, g.alerts.size()); ++i) {
                auto* line = execText(QStringLiteral("• ") + rowText(g.alerts[i], "message"), 10, QFont::Normal,
                    s.secondaryText, tile);
                line->setObjectName(QStringLiteral("alertLine"));
                tv->addWidget(line);
            }
        AppCard::Options o;
        const QString category = g.category;
        o.onTap = [this, category] { toggleCategory(category); };
        v->addWidget(new AppCard(tile, o));
    }
    return w;
}

// Returns null when no opportunity applies, which also drops the closing note about estimates.
QWidget* ExecutiveSummaryScreen::_opportunities()
{
    const QList<ExecOpp> opps = execOpportunities(_f);
    if (opps.isEmpty())
        return nullptr;
    const auto& s = colmera::scheme();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("opportunities"));
    auto* v = execSummaryColumn(w);
    v->addWidget(execHeading(app::tr(QStringLiteral("Opportunities")), w));
    // Maps the icon names used by execOpportunities to glyphs. A name missing here gives an empty
    // string, so the coloured square would stay blank; add new names in both places.
    static const QHash<QString, QString> marks { { QStringLiteral("inventory"), QStringLiteral("▦") },
        { QStringLiteral("badge"), QStringLiteral("◉") },
        { QStringLiteral("restaurant"), QStringLiteral("✚") }, { QStringLiteral("bin"), QStringLiteral("♲") },
        { QStringLiteral("percent"), QStringLiteral("%") } };
    for (const ExecOpp& o : opps) {
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("opportunity"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(0, 0, 0, 0);
        auto* icon = execText(marks.value(o.icon), 14, QFont::Bold, o.color, card, false);
        icon->setAlignment(Qt::AlignCenter);
        icon->setFixedSize(36, 36);
        paintPill(icon, execReadable(o.color).name(), cssColor(colmera::withOpacity(o.color, 0.12)), 8,
            QStringLiteral("0"));
        row->addWidget(icon);
        auto* mid = new QVBoxLayout;
        mid->setSpacing(1);
        mid->addWidget(execText(o.title, 12, QFont::Bold, s.ink, card));
        mid->addWidget(execText(o.detail, 10, QFont::Normal, s.mutedText, card));
        row->addLayout(mid, 1);
        auto* value = execText(o.value, 12, QFont::ExtraBold, o.color, card, false);
        value->setObjectName(QStringLiteral("oppValue"));
        row->addWidget(value);
        v->addWidget(new AppCard(card));
    }
    auto* note
        = execText(app::tr(QStringLiteral("Opportunity values are estimates derived from live metrics.")), 9,
            QFont::Normal, s.mutedText, w);
    QFont f = note->font();
    f.setItalic(true);
    note->setFont(f);
    v->addWidget(note);
    return w;
}

QWidget* ExecutiveSummaryScreen::_businessTrends()
{
    const auto& s = colmera::scheme();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("businessTrends"));
    auto* v = execSummaryColumn(w);
    v->addWidget(execHeading(app::tr(QStringLiteral("Business Trends")), w));
    const QList<ExecTrendCard> cards = execTrendCards(_f);
    for (int i = 0; i < cards.size(); ++i) {
        const ExecTrendCard& t = cards[i];
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("trendCard"));
        card->setProperty("label", t.label);
        auto* cv = execSummaryColumn(card, 5);
        cv->addWidget(execText(t.label, 10, QFont::Normal, s.mutedText, card, false));
        auto* row = new QHBoxLayout;
        row->addWidget(execText(t.value, 15, QFont::Bold, s.ink, card, false), 1);
        // The percentage is shown without its sign because the arrow carries the direction: -12.4
        // appears as 12% beside the arrow.
        auto* chip = execPill(
            t.trend.arrow + QLatin1Char(' ') + fmtPlain(std::abs(t.trend.pct), 0) + QLatin1Char('%'),
            t.trend.color, card);
        chip->setObjectName(QStringLiteral("trendChip"));
        row->addWidget(chip);
        cv->addLayout(row);
        // The 14-day revenue strip belongs to the first card, so the order in which execTrendCards
        // returns its cards decides where it appears.
        if (i == 0 && !_f.series.isEmpty()) {
            auto* bars = new ExecBars(
                execLightBarHeights(_f.series), 40, colmera::withOpacity(s.accent, 0.25), s.accent, card);
            bars->setObjectName(QStringLiteral("lightBars"));
            cv->addWidget(bars);
        }
        auto* reading = execText(QStringLiteral("✦ ") + t.reading, 10, QFont::Normal, s.secondaryText, card);
        reading->setObjectName(QStringLiteral("trendReading"));
        QFont f = reading->font();
        f.setItalic(true);
        reading->setFont(f);
        cv->addWidget(reading);
        v->addWidget(new AppCard(card));
    }
    return w;
}

QWidget* ExecutiveSummaryScreen::_recommendations()
{
    const auto& s = colmera::scheme();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("recommendations"));
    auto* v = execSummaryColumn(w);
    v->addWidget(execHeading(app::tr(QStringLiteral("Recommended Decisions")), w));
    // Received recommendations replace the device's list as a whole; the two are not mixed. The
    // choice does not look at _aiNarrative, since an answer may bring a narrative alone.
    const QStringList items = _aiRecs ? *_aiRecs : execRecList(_f);
    auto* card = new QWidget;
    auto* cv = execSummaryColumn(card, 6);
    for (const QString& r : items) {
        auto* row = new QHBoxLayout;
        // Aligned to the top so the tick stays beside the first line when the text wraps.
        row->addWidget(
            execText(QStringLiteral("✓"), 11, QFont::Bold, colmera::success, card, false), 0, Qt::AlignTop);
        auto* line = execText(r, 11, QFont::Normal, s.ink, card);
        line->setObjectName(QStringLiteral("recommendation"));
        row->addWidget(line, 1);
        cv->addLayout(row);
    }
    v->addWidget(new AppCard(card));
    return w;
}

} // namespace app
