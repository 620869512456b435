/*
 * Shows how one branch is doing by running seven backend reads one after another, reducing their
 * rows to a single set of figures and drawing the page from that set. The constructor starts the
 * load; each load draws the waiting state, fetches, computes and draws again. The arithmetic sits
 * in free functions that take plain rows and a date, so it needs neither a widget nor a clock.
 * Drawing reads just the stored members, with loading taking precedence over an error and an error
 * over the figures. A generation number lets a newer load silence an older one that is still
 * waiting.
 */
#include "app/screens/more/branch_detail_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/exec_kit.h"
#include "app/screens/more/guest_reviews_screen.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format_exec.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "app/utils/format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

// The screen is opened with a JSON object whose "branch_id" selects the rows in every query;
// "branch_name" is used just as the page heading.
QUILLORA_REGISTER_SCREEN_WITH_ARGS(BranchDetailScreen, [](const ::app::Json& args) -> QWidget* {
    return new BranchDetailScreen(rowText(args, "branch_id"), rowText(args, "branch_name"));
})

namespace {

using platform::backend::Condition;
using platform::backend::IsValue;

// Anything that is not a JSON number counts as 0, including null and a number sent as text, so
// sums and comparisons never throw on an odd row.
double branchN(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    return v.is_number() ? v.get<double>() : 0.0;
}

// Hands back the finished card and, through `body`, the layout inside it, below the title. The
// caller fills that layout after the card is already placed on the page.
QWidget* branchSection(const QString& title, QVBoxLayout** body)
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(execText(title, 12, QFont::Bold, colmera::scheme().ink, w));
    *body = v;
    return new AppCard(w);
}

} // namespace

// A change below 2% either way counts as level and loses its sign: 101 against 100 and 99 against
// 100 both give "▬ 1%". 110 against 100 gives p = 10 and "▲ 10%"; 90 against 100 gives "▼ 10%".
QPair<QString, QColor> branchDelta(double current, double previous)
{
    // A percentage of zero does not exist, so this case must leave before the division below: any
    // sales after none give an arrow with a dash, none after none reads as level.
    if (previous == 0)
        return current > 0 ? qMakePair(QStringLiteral("▲ —"), colmera::success)
                           : qMakePair(QStringLiteral("▬ 0%"), colmera::warning);
    const double p = (current - previous) / previous * 100;
    if (std::abs(p) >= 2)
        return { (p > 0 ? QStringLiteral("▲ ") : QStringLiteral("▼ ")) + fmtPlain(std::abs(p), 0)
                + QLatin1Char('%'),
            p > 0 ? colmera::success : colmera::danger };
    return { QStringLiteral("▬ ") + fmtPlain(std::abs(p), 0) + QLatin1Char('%'), colmera::warning };
}

// Works from its arguments alone. `today` has to be the business day on which the sales window
// ends, or the sums look for dates that were not fetched.
BranchDetailFigures branchDetailCompute(const Rows& sales, const Rows& alerts, const Rows& inventory,
    const Rows& attendance, const Json& rating, const Rows& reviews, const Rows& foodCost, const QDate& today)
{
    BranchDetailFigures f;
    // Days are matched as text against the row's "date", so this format must stay the same as the
    // one the backend sends.
    auto day = [&](int back) { return today.addDays(-back).toString(QStringLiteral("yyyy-MM-dd")); };
    auto sumOn = [&](const QString& d) {
        double s = 0;
        // The discount is added back, so revenue here is before discounts: an amount of 90 with a
        // discount of 10 counts as 100. A day without rows sums to 0.
        for (const Json& r : sales)
            if (rowText(r, "date") == d)
                s += rowNumber(r, "amount") + rowNumber(r, "discount_amount");
        return s;
    };
    // Counting down from 13 puts the oldest day first and always yields 14 entries, quiet days
    // included. Dropping the first five characters, the year and its dash, leaves "MM-dd" as the
    // label.
    for (int k = 13; k >= 0; --k) {
        const QString d = day(k);
        f.days.append(BranchDay { d.mid(5), sumOn(d) });
    }
    f.today = sumOn(day(0));
    f.sameDayLastWeek = sumOn(day(7));
    // Both weeks are rolling, not calendar weeks: days 0 to 6 back against days 7 to 13 back.
    // Together they use exactly the 14 days that are read, so a longer comparison needs a wider
    // sales query too.
    for (int k = 0; k < 7; ++k) {
        f.thisWeek += sumOn(day(k));
        f.priorWeek += sumOn(day(7 + k));
    }
    f.alerts = alerts;
    // An item without a minimum above 0 is never low, even at quantity 0. Reaching the minimum is
    // enough: 5 left with a minimum of 5 is listed, 6 left is not. A missing quantity counts as 0
    // and so is listed.
    for (const Json& i : inventory)
        if (branchN(i, "min_quantity") > 0 && branchN(i, "quantity") <= branchN(i, "min_quantity"))
            f.lowStock.push_back(i);
    // The set counts people, not rows: someone who clocked in twice today adds one. Rows with a
    // null clock-in are passed over.
    QSet<QString> staff;
    for (const Json& a : attendance)
        if (!rowField(a, "clock_in").is_null())
            staff.insert(rowText(a, "employee_id"));
    f.clockedIn = int(staff.size());
    // When the read gives no object, the rating stays unset and the count stays 0. An object
    // without a numeric rating can still supply its review count.
    if (rating.is_object()) {
        if (rowField(rating, "rating").is_number())
            f.rating = rowField(rating, "rating").get<double>();
        f.reviewCount = wholeNumber(branchN(rating, "review_count")).value_or(0);
    }
    f.reviews = reviews;
    // The percentage is taken from the totals, not averaged over the days: costs of 30 on 100 and
    // 10 on 20 give 40 / 120, about 33.3%, where the mean of the daily 30% and 50% would be 40%.
    double cogs = 0, costed = 0;
    for (const Json& r : foodCost) {
        cogs += branchN(r, "cogs");
        costed += branchN(r, "costed_revenue");
    }
    // Without costed revenue the figure stays unset, which avoids dividing by zero and makes the
    // page leave out the food cost section.
    if (costed > 0)
        f.foodCostPct = cogs / costed * 100;
    return f;
}

// With a best day of 1000, a day of 500 is 39 high and a day of 10, which works out at 0.78, is
// raised to 2 so that it still shows. When no day is above 0, every bar is 2 high.
QList<double> branchBarHeights(const QList<BranchDay>& days)
{
    double max = 0;
    for (const BranchDay& d : days)
        max = std::max(max, d.revenue);
    QList<double> out;
    for (const BranchDay& d : days)
        out << (max > 0 ? std::clamp(d.revenue / max * 78, 2.0, 78.0) : 2.0);
    return out;
}

BranchDetailScreen::BranchDetailScreen(QString branchId, QString branchName, QWidget* parent)
    : QWidget(parent)
    , _branchId(std::move(branchId))
    , _branchName(std::move(branchName))
{
    setObjectName(QStringLiteral("BranchDetailScreen"));
    // The column must exist before the first rebuild, which adds to it. The callback passed along
    // starts a fresh load.
    _col = execScreenColumn(this, [this] { _load(); });
    rebuild();
    _load();
}

// May be called again while an earlier run is still waiting; only the latest run stores its
// result.
QCoro::Task<> BranchDetailScreen::_load()
{
    // The widget can be destroyed during any wait below. After each one, members are reached
    // through this pointer, which turns null, and not through `this`.
    QPointer<BranchDetailScreen> self(this);
    const quint64 gen = ++_generation;
    _loading = true;
    _error.reset();
    rebuild();
    try {
        auto& db = platform::backend::BackendClient::instance();
        const QString id = _branchId;
        const QString b = QStringLiteral("branch_id");
        // From 13 days back through today, both ends included, makes the 14 days of the chart and
        // of the two weeks.
        const Json sales = co_await db.from(QStringLiteral("sales"))
                               .select(QStringLiteral("amount, discount_amount, date"))
                               .eq(b, id)
                               .gte(QStringLiteral("date"), cairoBusinessDaysAgo(13))
                               .lte(QStringLiteral("date"), cairoBusinessToday())
                               .limit(1000)
                               .execute();
        // The null test has to come first, since the second test reads a member. If a reload has
        // moved the generation from 1 to 2, the run holding 1 stops here and leaves the flags and
        // figures to its successor. The same check follows every read.
        if (!self || gen != self->_generation)
            co_return;
        // An alert whose is_read is null counts as unread. Comparing with false alone would drop
        // it, because in SQL null equals nothing.
        auto alertsQ = db.from(QStringLiteral("alerts"));
        alertsQ.select(QStringLiteral("type, message, created_at"))
            .eq(b, id)
            .orWhere({ Condition::eq(QStringLiteral("is_read"), false),
                Condition::is(QStringLiteral("is_read"), IsValue::Null) })
            .order(QStringLiteral("created_at"))
            .limit(10);
        const Json alerts = co_await alertsQ.execute();
        if (!self || gen != self->_generation)
            co_return;
        const Json inventory = co_await db.from(QStringLiteral("inventory"))
                                   .select(QStringLiteral("name, quantity, min_quantity, unit"))
                                   .eq(b, id)
                                   .limit(500)
                                   .execute();
        if (!self || gen != self->_generation)
            co_return;
        // Attendance is looked up by the clock's local calendar day, not by the business day that
        // the sales query uses.
        const QString localDay = platform::clock().nowLocal().date().toString(QStringLiteral("yyyy-MM-dd"));
        const Json attendance = co_await db.from(QStringLiteral("attendance"))
                                    .select(QStringLiteral("employee_id, clock_in"))
                                    .eq(b, id)
                                    .eq(QStringLiteral("date"), localDay)
                                    .limit(200)
                                    .execute();
        if (!self || gen != self->_generation)
            co_return;
        const Json rating = co_await db.from(QStringLiteral("branch_ratings"))
                                .select(QStringLiteral("rating, review_count"))
                                .eq(b, id)
                                .order(QStringLiteral("snapshot_date"))
                                .limit(1)
                                .maybeSingle()
                                .execute();
        if (!self || gen != self->_generation)
            co_return;
        const Json reviews = co_await db.from(QStringLiteral("guest_reviews"))
                                 .select(QStringLiteral("author, rating, text, relative_time, review_time"))
                                 .eq(b, id)
                                 .order(QStringLiteral("review_time"))
                                 .limit(5)
                                 .execute();
        if (!self || gen != self->_generation)
            co_return;
        const Json food = co_await db.from(QStringLiteral("v_daily_food_cost"))
                              .select(QStringLiteral("cogs, costed_revenue"))
                              .eq(b, id)
                              .gte(QStringLiteral("date"), cairoBusinessMonthStart())
                              .limit(500)
                              .execute();
        if (!self || gen != self->_generation)
            co_return;
        // Figures are replaced in one step after all seven reads have succeeded, so a failure
        // halfway never leaves a mix of old and new values.
        self->_f = branchDetailCompute(rowsOf(sales), rowsOf(alerts), rowsOf(inventory), rowsOf(attendance),
            rating, rowsOf(reviews), rowsOf(food), cairoBusinessNow().date());
        app::settleLoad(self.data(), self->_loading, &BranchDetailScreen::rebuild);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self || gen != self->_generation)
            co_return;
        // Earlier figures stay in memory, but the page shows the error in their place until the
        // next load resets it.
        self->_error = why;
        app::settleLoad(self.data(), self->_loading, &BranchDetailScreen::rebuild);
    }
}

void BranchDetailScreen::rebuild()
{
    const auto& s = colmera::scheme();
    execPageTop(_col, this, _branchName, app::tr(QStringLiteral("Branch performance")));
    // Loading is tested first, so leftovers from an earlier load are not drawn while a new one
    // runs.
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    if (_error) {
        execLoadFailure(_col, *_error, this);
        return;
    }
    const BranchDetailFigures& f = _f;
    QVBoxLayout* c = nullptr;
    // The scrolling column comes back through `c`; every section below is added to it.
    _col->addWidget(taskScrollColumn(this, 24, 12, &c), 1);
    auto* kpis = new QHBoxLayout;
    kpis->setSpacing(10);
    // Each tuple becomes one card: label, amount, change mark with its colour, and the words
    // naming the comparison. A further card needs only another tuple.
    for (const auto& [label, value, delta, against] :
        { std::tuple { QStringLiteral("Today"), f.today, branchDelta(f.today, f.sameDayLastWeek),
              QStringLiteral("vs last wk") },
            std::tuple { QStringLiteral("This week"), f.thisWeek, branchDelta(f.thisWeek, f.priorWeek),
                QStringLiteral("vs prior wk") } }) {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("kpi"));
        // The property keeps the untranslated label, so a card can be found by it whatever
        // language is shown.
        w->setProperty("label", label);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(execText(app::tr(label), 10, QFont::Normal, s.mutedText, w, false));
        v->addWidget(execText(fmtEgpTenths(value), 17, QFont::ExtraBold, s.ink, w, false));
        auto* d
            = execText(delta.first + QLatin1Char(' ') + app::tr(against), 10, QFont::DemiBold, delta.second, w, false);
        d->setObjectName(QStringLiteral("delta"));
        v->addWidget(d);
        kpis->addWidget(new AppCard(w), 1);
    }
    c->addLayout(kpis);

    // One pointer serves all the sections: each branchSection call moves it to the new card, so
    // rows must be added before the next section is opened.
    QVBoxLayout* body = nullptr;
    c->addWidget(branchSection(app::tr(QStringLiteral("Revenue · 14 days")), &body));
    auto* band = new QWidget;
    band->setFixedHeight(90);
    auto* bv = new QVBoxLayout(band);
    bv->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the bars to the bottom of the 90-high band, giving them a common
    // baseline.
    bv->addStretch(1);
    auto* bars
        = new ExecBars(branchBarHeights(f.days), 80, colmera::withOpacity(colmera::accent, 0.8), {}, band);
    bars->setObjectName(QStringLiteral("dayBars"));
    bv->addWidget(bars);
    body->addWidget(band);
    auto* ends = new QHBoxLayout;
    // Default figures hold no days, and front() or back() on an empty list is undefined, so both
    // end labels fall back to empty text.
    ends->addWidget(execText(
        f.days.isEmpty() ? QString() : f.days.front().label, 9, QFont::Normal, s.mutedText, nullptr, false));
    ends->addStretch(1);
    ends->addWidget(execText(
        f.days.isEmpty() ? QString() : f.days.back().label, 9, QFont::Normal, s.mutedText, nullptr, false));
    body->addLayout(ends);

    if (f.foodCostPct) {
        c->addWidget(branchSection(app::tr(QStringLiteral("Food cost · this month")), &body));
        // Exactly 35% still gets the success colour; only more than that turns to danger.
        auto* v = execText(fmtPlain(*f.foodCostPct, 1) + QLatin1Char('%'), 16, QFont::ExtraBold,
            *f.foodCostPct > 35 ? colmera::danger : colmera::success);
        v->setObjectName(QStringLiteral("foodCost"));
        body->addWidget(v);
    }

    c->addWidget(branchSection(app::tr(QStringLiteral("Guest rating")), &body));
    // Reviews can exist without an overall rating. The line then shows a dash for the rating, and
    // the notice below is kept for when both are missing.
    if (f.rating || !f.reviews.empty()) {
        auto* r = execText((f.rating ? fmtPlain(*f.rating, 1) : QStringLiteral("—")) + QStringLiteral(" ★  ")
                + fmtCount(f.reviewCount, QStringLiteral("reviews")),
            13, QFont::Bold, s.ink);
        r->setObjectName(QStringLiteral("ratingLine"));
        body->addWidget(r);
        for (const Json& rv : f.reviews) {
            auto* row = new QHBoxLayout;
            row->addWidget(execText(fmtPlain(rowNumber(rv, "rating"), 0) + QStringLiteral("★"), 10, QFont::Bold,
                colmera::warning, nullptr, false));
            row->addWidget(execText(rowText(rv, "author"), 10, QFont::DemiBold, s.ink, nullptr, false), 1);
            row->addWidget(
                execText(reviewsAgeText(rv), 9, QFont::Normal, s.mutedText, nullptr, false));
            body->addLayout(row);
            if (!rowText(rv, "text").isEmpty()) {
                auto* t = execText(rowText(rv, "text"), 10, QFont::Normal, s.secondaryText);
                // Caps a long review at three text lines: with a line spacing of 16 the limit is
                // 50 pixels. Short reviews take only what they need.
                t->setMaximumHeight(t->fontMetrics().lineSpacing() * 3 + 2);
                body->addWidget(t);
            }
        }
    } else {
        body->addWidget(
            execText(app::tr(QStringLiteral("No Google rating yet")), 10, QFont::Normal, s.mutedText));
    }

    // The number in the heading counts the alerts fetched, which the query holds to 10.
    c->addWidget(branchSection(app::tr(QStringLiteral("Open alerts")) + QStringLiteral(" (%1)").arg(f.alerts.size()), &body));
    if (f.alerts.empty())
        body->addWidget(execText(app::tr(QStringLiteral("None")), 10, QFont::Normal, s.mutedText));
    for (const Json& a : f.alerts) {
        auto* row = new QHBoxLayout;
        row->addWidget(
            execText(QStringLiteral("●"), 9, QFont::Bold, colmera::danger, nullptr, false), 0, Qt::AlignTop);
        auto* l = execText(rowText(a, "message"), 10, QFont::Normal, s.ink);
        l->setObjectName(QStringLiteral("alertLine"));
        row->addWidget(l, 1);
        body->addLayout(row);
    }

    c->addWidget(branchSection(app::tr(QStringLiteral("Low stock")) + QStringLiteral(" (%1)").arg(f.lowStock.size()), &body));
    if (f.lowStock.empty())
        body->addWidget(execText(app::tr(QStringLiteral("None")), 10, QFont::Normal, s.mutedText));
    // At most 12 items are listed while the heading counts them all: with 30 low items it says
    // (30) above 12 rows.
    for (std::size_t i = 0; i < std::min<std::size_t>(12, f.lowStock.size()); ++i) {
        const Json& it = f.lowStock[i];
        auto* row = new QHBoxLayout;
        auto* name = execText(rowText(it, "name"), 10, QFont::Normal, s.ink, nullptr, false);
        name->setObjectName(QStringLiteral("lowStockItem"));
        row->addWidget(name, 1);
        // Reads as stock over minimum with the unit, such as "3/5 kg".
        row->addWidget(execText(fmtPlain(rowNumber(it, "quantity"), 0) + QLatin1Char('/')
                + fmtPlain(rowNumber(it, "min_quantity"), 0) + QLatin1Char(' ') + app::tr(rowText(it, "unit")),
            10, QFont::Bold, colmera::danger, nullptr, false));
        body->addLayout(row);
    }

    c->addWidget(branchSection(app::tr(QStringLiteral("Attendance today")), &body));
    auto* att
        = execText(QString::number(f.clockedIn) + app::tr(QStringLiteral(" clocked in")), 12, QFont::Bold, s.ink);
    att->setObjectName(QStringLiteral("attendance"));
    body->addWidget(att);
    c->addStretch(1);
}

} // namespace app
