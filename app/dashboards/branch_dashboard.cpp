/*
 * Shows one branch's day, month target, health, reviews and store orders from a single
 * branch_dashboard call. State, view or permission changes reach _changed, which redraws at once
 * and queues a load when the branch in view is another one; the pull action and the Retry button
 * use the same _startLoad. _load fetches with a time limit and one retry, stores _data and
 * _status, and _build makes the cards anew from them. The free functions read the loose JSON and
 * work out the figures, so the cards mostly format. Widgets may vanish during a wait, hence the
 * guarded pointers.
 */
#include "app/dashboards/branch_dashboard.h"

#include "app/utils/timer_wait.h"
#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/dashboards/dashboard_ui.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/services/permission_service.h"
#include "app/state/view_context.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <qcorosignal.h>
#include <qcorotimer.h>

namespace app {

namespace {

// Limits for one attempt and for the pause between the two, in milliseconds: a load that never
// gets an answer ends after 20000 + 1500 + 20000 = 41500 ms.
int g_tryMs = 20000;
int g_pauseMs = 1500;

const QColor kRising(0x8F, 0xD3, 0xA0);
const QColor kFalling(0xF1, 0x9A, 0x8A);
const QColor& kBranchAccent = colmera::accent;
const QColor& kGrey = colmera::mutedText;

// Shared by the waiting coroutine and the call it started. The shared_ptr keeps it alive until
// both are finished, so an answer that comes after the time limit still has a place to be written,
// where nobody reads it.
struct CallRace {
    bool done = false;
    Json value;
    std::exception_ptr error;
    std::unique_ptr<QTimer> timer;
};

// One call of the function, given at most `ms`; a late answer is dropped.
QCoro::Task<Json> branchDashboardCall(Json params, int ms)
{
    auto race = std::make_shared<CallRace>();
    race->timer = std::make_unique<QTimer>();
    race->timer->setSingleShot(true);
    race->timer->start(ms);
    // The lambda captures nothing and gets its data as parameters, which live in the coroutine's
    // frame; captures would die with this temporary lambda while the call is still waiting.
    [](std::shared_ptr<CallRace> r, Json p) -> QCoro::Task<> {
        try {
            r->value = co_await platform::backend::BackendClient::instance().rpc(
                QStringLiteral("branch_dashboard"), p);
        } catch (...) {
            r->error = std::current_exception();
        }
        r->done = true;
        // The one timer is also the wake-up: restarting it with 0 ends the wait on the next turn
        // of the event loop instead of at the limit.
        r->timer->start(0);
    }(race, std::move(params));
    if (!race->done) {
        NextTimeout answered(race->timer.get());
        co_await answered;
    }
    // The timer fired with done still false: that is the time limit. With done set, the outcome is
    // the call's own, either its exception or its value.
    if (!race->done)
        throw std::runtime_error("branch_dashboard did not answer in time");
    if (race->error)
        std::rethrow_exception(race->error);
    co_return race->value;
}

QString moneyText(double v)
{
    return fmtEgp(v);
}

// The border is drawn for the surface fill alone, so the green sales card has none. The default
// argument is evaluated at each call and so follows the current colour scheme.
platform::ui::Surface* branchCard(QWidget* parent = nullptr, const QColor& fill = colmera::scheme().surface)
{
    auto* card = new platform::ui::Surface(parent);
    card->setFill(fill);
    if (fill == colmera::scheme().surface)
        card->setBorder(colmera::scheme().line);
    card->setRadius(16);
    return card;
}

// A small figure with its caption under it.
QWidget* smallFigure(const QString& value, const QString& caption, const QColor& color,
    const QColor& captionColor, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(1);
    auto* v = dashText(value, 16, QFont::ExtraBold, color, box, true);
    v->setFitWidth(true);
    col->addWidget(v);
    // The caption comes in as the English key and is translated here; the value arrives ready
    // formatted.
    auto* c = dashText(app::tr(caption), 11, QFont::Medium, captionColor, box);
    c->setMaxLines(1);
    col->addWidget(c);
    return box;
}

class HealthRing : public QWidget {
public:
    HealthRing(qint64 score, const QColor& color, QWidget* parent)
        : QWidget(parent)
        , _score(score)
        , _color(color)
    {
        setFixedSize(84, 84);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // An inset of 6 leaves room for half of the 8 px pen, so the stroke is not cut off at the
        // edge.
        const QRectF r = QRectF(rect()).adjusted(6, 6, -6, -6);
        p.setPen(QPen(colmera::scheme().line, 8, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(r, 0, 360 * 16);
        p.setPen(QPen(_color, 8, Qt::SolidLine, Qt::RoundCap));
        const double share = std::clamp(double(_score) / 100.0, 0.0, 1.0);
        // Qt counts arc angles in sixteenths of a degree: 90 * 16 is twelve o'clock and a negative
        // span runs clockwise. A score of 75 gives a span of -4320, three quarters of the circle.
        // The arc is held between 0 and 100, but the number in the middle is printed as it came.
        p.drawArc(r, 90 * 16, -int(share * 360 * 16));
        QFont f(QStringLiteral("Plus Jakarta Sans"));
        f.setPixelSize(20);
        f.setWeight(QFont::ExtraBold);
        p.setFont(f);
        p.setPen(colmera::scheme().ink);
        p.drawText(QRectF(0, 0, width(), height() / 2.0 + 8), Qt::AlignHCenter | Qt::AlignBottom,
            QString::number(_score));
        QFont s(QStringLiteral("DM Sans"));
        s.setPixelSize(10);
        p.setFont(s);
        p.setPen(colmera::scheme().mutedText);
        p.drawText(QRectF(0, height() / 2.0 + 8, width(), 14), Qt::AlignHCenter | Qt::AlignTop,
            QStringLiteral("/ 100"));
    }

private:
    qint64 _score;
    QColor _color;
};

} // namespace

// Picks a section of the answer. No answer, or a section that is not an object, gives an empty
// object, so the cards can read fields without checking. The result is a copy, independent of
// data.
Json _m(const std::optional<Json>& data, const char* key)
{
    if (!data)
        return Json::object();
    const Json& v = rowField(*data, key);
    return v.is_object() ? v : Json::object();
}

// Text such as "12" counts as 0 too: only real JSON numbers are taken.
double _n(const Json& v)
{
    return v.is_number() ? v.get<double>() : 0.0;
}

// The fallback stands in for null alone. A value that is present but not a number goes through _n
// and becomes 0, and so does one that wholeNumber gives no result for.
qint64 bdCount(const Json& section, const char* key, qint64 fallback)
{
    const Json& v = rowField(section, key);
    if (v.is_null())
        return fallback;
    return wholeNumber(_n(v)).value_or(0);
}

// Keeps a missing value apart from 0, so that the review average can show a dash; a present value
// of the wrong type still reads as 0.
std::optional<double> bdMaybe(const Json& section, const char* key)
{
    const Json& v = rowField(section, key);
    if (v.is_null())
        return std::nullopt;
    return _n(v);
}

// Lower bounds are inclusive and tested from the top down: 85 is Healthy, 84 Good, 69 Needs
// Attention and 49 Critical. The names are English keys that the health card translates.
BranchHealthBand branchHealthBand(qint64 score)
{
    if (score >= 85)
        return { QStringLiteral("Healthy"), colmera::success };
    if (score >= 70)
        return { QStringLiteral("Good"), colmera::info };
    if (score >= 50)
        return { QStringLiteral("Needs Attention"), colmera::warning };
    return { QStringLiteral("Critical"), colmera::danger };
}

// Prefers last week's sales up to the same time, and falls back to that day's full total when
// those are missing or not above 0. Without a positive figure to divide by there is no comparison.
// The weekday must come as text ready to show, since it is appended without translation.
std::optional<LastWeekCompare> lastWeekCompare(double net, const Json& lastWeek, const QString& weekday)
{
    const QString vsLast = app::tr(QStringLiteral("vs last")) + QLatin1Char(' ') + weekday;
    const std::optional<double> sameTime = bdMaybe(lastWeek, "same_time_net");
    auto pct
        = [](double v) { return wholeText(roundHalfAway(std::fabs(v))) + QLatin1Char('%'); };
    if (sameTime && *sameTime > 0) {
        // Net 900 against 1000 gives -10: the text is 10% without a sign, and the direction is
        // left to the trend and colour. An equal figure counts as rising with 0%.
        const double change = (net / *sameTime - 1) * 100;
        const bool up = change >= 0;
        return LastWeekCompare { pct(change), vsLast,
            up ? LastWeekCompare::Trend::rising : LastWeekCompare::Trend::falling, up ? kRising : kFalling };
    }
    const double full = _n(rowField(lastWeek, "full_net"));
    if (full <= 0)
        return std::nullopt;
    // A full day is a different measure: below it the share is shown without a direction, so 600
    // of 1500 reads 40% of last week's day. Reaching the full day shows the excess instead, so
    // 1800 gives 20% rising.
    const double ratio = net / full;
    if (ratio >= 1)
        return LastWeekCompare { pct((ratio - 1) * 100), vsLast, LastWeekCompare::Trend::rising, kRising };
    return LastWeekCompare { pct(ratio * 100),
        app::tr(QStringLiteral("of last")) + QLatin1Char(' ') + weekday, LastWeekCompare::Trend::plain,
        colmera::withOpacity(colmera::white, 0.7) };
}

// Works out the month card's figures. Example: day 11 of 30, 200000 before today, 210000 net,
// target 650000. The average is 200000 / 10 = 20000, 20 days are left, and the projection is
// 200000 + 20000 * 20 = 600000, so the branch is behind. 440000 remain, 22000 per day, which is
// 2000 above the average.
MonthTargetView monthTargetView(const Json& month)
{
    MonthTargetView v;
    const double net = _n(rowField(month, "net"));
    const std::optional<double> target = bdMaybe(month, "target");
    const qint64 days = bdCount(month, "days_in_month", 30);
    const qint64 day = bdCount(month, "day", 1);
    const double before = _n(rowField(month, "net_before_today"));
    // The average covers finished days and leaves today out, so on day 1 there is none, and no
    // projection either.
    if (day >= 2)
        v.dailyAverage = before / double(day - 1);
    // Leaving here keeps a target of 0 out of the divisions below; the daily average is already
    // set.
    if (!target || *target <= 0)
        return v;
    v.hasTarget = true;
    v.target = *target;
    v.progress = std::clamp(net / *target, 0.0, 1.0);
    // Today counts as a remaining day, which is why the projection starts from the net before
    // today: adding today's sales as well would count the day twice.
    v.daysLeft = days - day + 1;
    if (v.dailyAverage)
        v.projection = before + *v.dailyAverage * double(v.daysLeft);
    v.remaining = *target - net;
    v.reached = v.remaining <= 0;
    v.onTrack = v.reached || (v.projection && *v.projection >= *target);
    v.color = v.onTrack ? colmera::success : colmera::danger;
    v.percentText = wholeText(roundHalfAway(net / *target * 100)) + QStringLiteral("% ")
        + app::tr(QStringLiteral("of target"));
    v.neededPerDay = v.daysLeft > 0 ? v.remaining / double(v.daysLeft) : v.remaining;
    v.neededText = moneyText(v.remaining) + QLatin1Char(' ') + app::tr(QStringLiteral("to go"))
        + QStringLiteral(" · ") + fmtCount(v.daysLeft, QStringLiteral("days left"));
    if (v.dailyAverage) {
        QString avg = app::tr(QStringLiteral("Your daily average")) + QStringLiteral(": ")
            + moneyText(*v.dailyAverage);
        if (v.neededPerDay > *v.dailyAverage)
            avg += QStringLiteral(" (+") + moneyText(v.neededPerDay - *v.dailyAverage) + QLatin1Char(' ')
                + app::tr(QStringLiteral("per day needed")) + QLatin1Char(')');
        v.neededText += QLatin1Char('\n') + avg;
    }
    return v;
}

// The values are shared by all dashboards and read at each attempt, so a change also affects a
// load that is already running.
void BranchDashboard::setTimingForTests(int tryMs, int pauseMs)
{
    g_tryMs = tryMs;
    g_pauseMs = pauseMs;
}

BranchDashboard::BranchDashboard(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BranchDashboard"));
    _scroll = dashScrollArea(this);
    _refresh = new platform::ui::RefreshAction(this, [this] { _startLoad(); });
    connect(&AppState::instance(), &AppState::changed, this, &BranchDashboard::_changed);
    connect(&ViewContext::instance(), &ViewContext::changed, this, &BranchDashboard::_changed);
    connect(&PermissionService::instance(), &PermissionService::changed, this, &BranchDashboard::_changed);
    _changed();
}

BranchDashboard::~BranchDashboard() = default;

// Redraws on each signal, since words or permissions may have changed, but loads again just for
// another branch.
void BranchDashboard::_changed()
{
    _build();
    const BranchScope branch = dashBranchInView();
    const QString key = branch ? *branch : QStringLiteral("none");
    if (_branchKey != key) {
        // The key is stored before the load is queued, so further signals for the same branch do
        // not queue a second one. The zero timer moves the load out of the signal handler.
        _branchKey = key;
        QPointer<BranchDashboard> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->_startLoad();
        });
    }
}

void BranchDashboard::_startLoad()
{
    dashRunLoad(_refresh, [this] { return _load(); });
}

QCoro::Task<void> BranchDashboard::_load()
{
    QPointer<BranchDashboard> self(this);
    // A newer load raises the number and makes this one outdated; the check before the result is
    // stored compares the two.
    const quint64 generation = ++_generation;
    _loading = true;
    // With earlier data in place this redraw keeps the cards; the dashes appear on a load without
    // data.
    _build();
    const BranchScope branch = dashBranchInView();
    // No branch in view goes out as a JSON null rather than an empty text.
    const Json params { { "p_branch", branch ? Json(branch->toStdString()) : Json(nullptr) },
        { "p_sales_day", cairoBusinessToday().toStdString() } };
    std::optional<Json> outcome;
    QString status = QStringLiteral("error");
    for (int attempt = 0; attempt < 2; ++attempt) {
        // C++ does not allow co_await inside a catch block, so a failure is carried out in this
        // flag and the pause comes after the block.
        bool failed = false;
        Json answer;
        ++_calls;
        try {
            answer = co_await branchDashboardCall(params, g_tryMs);
        } catch (...) {
            failed = true;
        }
        // The dashboard may have been destroyed during the wait, so no member may be touched
        // before this check.
        if (!self)
            co_return;
        if (!failed) {
            // Any answer ends the tries, even one that is not an object: that leaves outcome empty
            // and the status at error. The second try is for calls that threw or ran out of time.
            if (answer.is_object()) {
                outcome = answer;
                const Json& st = rowField(answer, "status");
                status = st.is_null() ? QStringLiteral("error") : toText(st);
            }
            break;
        }
        if (attempt == 0) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(g_pauseMs));
            if (!self)
                co_return;
        }
    }
    // Two loads can overlap. Just the latest one may store its result and clear _loading, or a
    // slow answer for the former branch would replace the current one.
    if (generation != self->_generation)
        co_return;
    // After a failure the earlier data is cleared too, so the page shows the notice rather than
    // old figures.
    self->_data = outcome;
    self->_status = status;
    self->_loading = false;
    self->_build();
}

// Makes the whole page anew from _data, _status and _loading. The new content replaces the old in
// the scroll area, so pointers to cards must not be kept from one build to the next.
void BranchDashboard::_build()
{
    auto* content = new QWidget;
    QVBoxLayout* col = dashColumn(content);
    col->addWidget(_header());
    if (_loading && !_data) {
        col->addWidget(_salesCard(true));
    } else if (_status == QLatin1String("ok")) {
        col->addWidget(_salesCard(false));
        col->addWidget(_monthCard());
        col->addWidget(_healthCard());
        col->addWidget(_reviewsCard());
        // Permission changes lead to a new build, so the row comes and goes with the right.
        if (PermissionService::instance().can(QStringLiteral("store_orders")))
            col->addWidget(_storeRow());
    } else if (_status == QLatin1String("pick_branch")) {
        col->addWidget(_notice(QStringLiteral("Choose a branch"),
            QStringLiteral("Pick a branch at the top to see its sales, target, health and reviews."), false));
    } else if (_status == QLatin1String("no_branch_assigned")) {
        col->addWidget(_notice(QStringLiteral("No branch assigned"),
            QStringLiteral("Your account is not linked to a branch yet. Ask your manager to assign your branch in Roles & Access."),
            false));
    } else {
        col->addWidget(_notice(
            QStringLiteral("Could not load your branch"), QStringLiteral("Pull down to try again."), true));
    }
    dashEndPage(col);
    _scroll->setWidget(content);
}

QWidget* BranchDashboard::_header()
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(dashDisc(platform::ui::Glyph::Shop, kBranchAccent, 44, box));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = dashText(dashOwnerName(), 17, QFont::ExtraBold, colmera::scheme().ink, box, true);
    name->setMaxLines(1);
    texts->addWidget(name);
    const QString branchName = _data ? rowText(*_data, "branch_name") : QString();
    auto* sub = dashText(branchName.isEmpty() ? app::tr(QStringLiteral("My Branch")) : branchName, 13,
        QFont::Normal, colmera::scheme().mutedText, box);
    sub->setObjectName(QStringLiteral("branchName"));
    sub->setMaxLines(1);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    dashHeaderActions(row, this);
    return box;
}

QWidget* BranchDashboard::_salesCard(bool loadingForm)
{
    const Json today = _m(_data, "today");
    const double net = _n(rowField(today, "net"));
    const double gross = _n(rowField(today, "gross"));
    const qint64 covers = wholeNumber(roundHalfAway(_n(rowField(today, "covers")))).value_or(0);
    const QString dash = QStringLiteral("\u2014");
    auto* card = branchCard(nullptr, colmera::deepGreen);
    card->setObjectName(QStringLiteral("salesCard"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(18, 16, 18, 16);
    col->setSpacing(6);
    col->addWidget(
        dashCaption(QStringLiteral("Net sales today"), colmera::withOpacity(colmera::white, 0.7), card));
    auto* figureRow = new QHBoxLayout;
    auto* big
        = dashText(loadingForm ? dash : moneyText(net), 30, QFont::ExtraBold, colmera::white, card, true);
    big->setFitWidth(true);
    big->setObjectName(QStringLiteral("netSales"));
    figureRow->addWidget(big, 1);
    if (!loadingForm) {
        // Seven days back has the same weekday name as today, which is what the comparison text
        // needs.
        const QString weekday = fmtDate(cairoBusinessNow().addDays(-7), QStringLiteral("EEEE"));
        if (const auto cmp = lastWeekCompare(net, _m(_data, "last_week"), weekday)) {
            auto* box = new QVBoxLayout;
            box->setSpacing(0);
            auto* pctRow = new QHBoxLayout;
            pctRow->setSpacing(4);
            if (cmp->trend != LastWeekCompare::Trend::plain)
                pctRow->addWidget(new platform::ui::GlyphWidget(cmp->trend == LastWeekCompare::Trend::rising
                        ? platform::ui::Glyph::ArrowUp
                        : platform::ui::Glyph::ArrowDown,
                    cmp->color, 14));
            auto* pct = dashText(cmp->percent, 15, QFont::ExtraBold, cmp->color, card);
            pct->setObjectName(QStringLiteral("lastWeekPercent"));
            pctRow->addWidget(pct);
            box->addLayout(pctRow);
            box->addWidget(
                dashText(cmp->caption, 11, QFont::Normal, colmera::withOpacity(colmera::white, 0.7), card));
            figureRow->addLayout(box);
        }
    }
    col->addLayout(figureRow);
    if (!loadingForm)
        col->addWidget(dashText(moneyText(gross) + QLatin1Char(' ') + app::tr(QStringLiteral("gross")), 13,
            QFont::Normal, colmera::withOpacity(colmera::white, 0.7), card));
    auto* smalls = new QHBoxLayout;
    const QColor onDark = colmera::white, caption = colmera::withOpacity(colmera::white, 0.6);
    smalls->addWidget(smallFigure(loadingForm ? dash : fmtNum(double(covers)), QStringLiteral("Covers"),
                          onDark, caption, card),
        1);
    // With 0 covers there is nothing to divide by, so the dash is shown; 5400 over 45 covers gives
    // 120.
    smalls->addWidget(smallFigure(loadingForm || covers == 0 ? dash : moneyText(net / double(covers)),
                          QStringLiteral("Avg check"), onDark, caption, card),
        1);
    smalls->addWidget(smallFigure(loadingForm ? dash : moneyText(_n(rowField(_m(_data, "month"), "net"))),
                          QStringLiteral("Month to date"), onDark, caption, card),
        1);
    col->addLayout(smalls);
    return card;
}

QWidget* BranchDashboard::_monthCard()
{
    const Json month = _m(_data, "month");
    const MonthTargetView v = monthTargetView(month);
    const QString monthName = fmtDate(cairoBusinessNow(), QStringLiteral("MMMM"));
    auto* card = branchCard();
    card->setObjectName(QStringLiteral("monthCard"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(18, 16, 18, 16);
    col->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->addWidget(dashCaption(QStringLiteral("This month"), colmera::scheme().mutedText, card), 1);
    head->addWidget(dashText(monthName, 12, QFont::DemiBold, colmera::scheme().mutedText, card));
    col->addLayout(head);
    auto* monthNet = dashText(
        moneyText(_n(rowField(month, "net"))), 24, QFont::ExtraBold, colmera::scheme().ink, card, true);
    monthNet->setFitWidth(true);
    col->addWidget(monthNet);
    col->addWidget(
        dashText(moneyText(_n(rowField(month, "gross"))) + QLatin1Char(' ') + app::tr(QStringLiteral("gross")),
            12, QFont::Normal, colmera::scheme().mutedText, card));
    if (!v.hasTarget) {
        auto* none = dashText(app::tr(QStringLiteral("No target set for")) + QLatin1Char(' ') + monthName, 14,
            QFont::DemiBold, colmera::scheme().ink, card);
        none->setObjectName(QStringLiteral("noTarget"));
        col->addWidget(none);
        col->addWidget(dashText(app::tr(QStringLiteral("Targets are set by management in Branch Targets.")),
            12, QFont::Normal, colmera::scheme().mutedText, card));
        return card;
    }
    auto* bar = new platform::ui::Surface(card);
    bar->setFill(colmera::scheme().line);
    bar->setRadius(4);
    bar->setFixedHeight(8);
    auto* fill = new platform::ui::Surface(bar);
    fill->setFill(v.color);
    fill->setRadius(4);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(0);
    // The bar is split by stretch factors that add up to 1000: a progress of 0.325 gives 325 for
    // the fill and 675 for the rest. This relies on progress lying between 0 and 1.
    const int stretch = int(std::round(v.progress * 1000));
    barRow->addWidget(fill, stretch);
    barRow->addStretch(1000 - stretch);
    col->addWidget(bar);
    auto* under = new QHBoxLayout;
    auto* pct = dashText(v.percentText, 12, QFont::Bold, v.color, card);
    pct->setObjectName(QStringLiteral("targetPercent"));
    under->addWidget(pct, 1);
    under->addWidget(dashText(app::tr(QStringLiteral("Target")) + QLatin1Char(' ') + moneyText(v.target), 12,
        QFont::Normal, colmera::scheme().mutedText, card));
    col->addLayout(under);
    auto line = [&](const QString& title, const QString& body, const QColor& color, const QString& name) {
        auto* t = dashText(title + (body.isEmpty() ? QString() : QStringLiteral(": ") + body), 13,
            QFont::DemiBold, color, card);
        t->setObjectName(name);
        col->addWidget(t);
    };
    if (v.reached) {
        // The remaining amount is 0 or negative here, so net minus target gives the surplus:
        // 660000 against 650000 is 10000 above target, and an exact hit shows 0.
        line(app::tr(QStringLiteral("Target reached")),
            moneyText(_n(rowField(month, "net")) - v.target) + QLatin1Char(' ')
                + app::tr(QStringLiteral("above target")),
            colmera::success, QStringLiteral("targetReached"));
    } else {
        line(app::tr(v.onTrack ? QStringLiteral("On track") : QStringLiteral("Behind target")),
            v.projection ? app::tr(QStringLiteral("Projected month-end")) + QStringLiteral(": ")
                    + moneyText(*v.projection)
                         : QString(),
            v.color, QStringLiteral("trackLine"));
        line(app::tr(QStringLiteral("Needed per day")), moneyText(v.neededPerDay), kBranchAccent,
            QStringLiteral("neededPerDay"));
        auto* needed = dashText(v.neededText, 12, QFont::Normal, colmera::scheme().secondaryText, card);
        needed->setObjectName(QStringLiteral("neededText"));
        col->addWidget(needed);
    }
    return card;
}

QWidget* BranchDashboard::_healthCard()
{
    const Json health = _m(_data, "health");
    // An answer without a score counts as 100 and so shows as Healthy.
    const qint64 score = bdCount(health, "score", 100);
    const BranchHealthBand band = branchHealthBand(score);
    auto* card = branchCard();
    card->setObjectName(QStringLiteral("healthCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(16);
    row->addWidget(new HealthRing(score, band.color, card));
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    col->addWidget(dashCaption(QStringLiteral("Branch health"), colmera::scheme().mutedText, card));
    auto* bandText = dashText(app::tr(band.name), 17, QFont::ExtraBold, band.color, card, true);
    bandText->setObjectName(QStringLiteral("healthBand"));
    bandText->setFitWidth(true);
    col->addWidget(bandText);
    auto* smalls = new QHBoxLayout;
    const qint64 critical = bdCount(health, "critical"), attention = bdCount(health, "attention"),
                 low = bdCount(health, "low_reviews_48h");
    smalls->addWidget(smallFigure(QString::number(critical), QStringLiteral("Critical"),
        critical >= 1 ? colmera::danger : kGrey, colmera::scheme().mutedText, card));
    smalls->addWidget(smallFigure(QString::number(attention), QStringLiteral("Attention"),
        attention >= 1 ? colmera::warning : kGrey, colmera::scheme().mutedText, card));
    smalls->addWidget(smallFigure(QString::number(low), QStringLiteral("Low reviews 48h"),
        low >= 1 ? colmera::danger : kGrey, colmera::scheme().mutedText, card));
    col->addLayout(smalls);
    row->addLayout(col, 1);
    return card;
}

QWidget* BranchDashboard::_reviewsCard()
{
    const Json reviews = _m(_data, "reviews");
    auto* card = branchCard();
    card->setObjectName(QStringLiteral("reviewsCard"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(18, 16, 18, 16);
    col->setSpacing(8);
    col->addWidget(dashCaption(QStringLiteral("Reviews · 30 days"), colmera::scheme().mutedText, card));
    auto* row = new QHBoxLayout;
    // No average gives a dash, not 0.0; 4.27 is shown as 4.3.
    const std::optional<double> avg = bdMaybe(reviews, "avg");
    auto* avgText
        = dashText((avg ? QString::number(roundHalfAway(*avg, 1), 'f', 1) : QStringLiteral("\u2014"))
                + QStringLiteral(" ★"),
            24, QFont::ExtraBold, colmera::scheme().ink, card, true);
    avgText->setObjectName(QStringLiteral("reviewAverage"));
    row->addWidget(avgText, 1);
    const qint64 low = bdCount(reviews, "low");
    row->addWidget(smallFigure(QString::number(bdCount(reviews, "count")), QStringLiteral("Reviews"),
                       colmera::scheme().ink, colmera::scheme().mutedText, card),
        1);
    row->addWidget(smallFigure(QString::number(bdCount(reviews, "five")), QStringLiteral("5 stars"),
                       colmera::success, colmera::scheme().mutedText, card),
        1);
    row->addWidget(smallFigure(QString::number(low), QStringLiteral("3 stars or less"),
                       low > 0 ? colmera::danger : kGrey, colmera::scheme().mutedText, card),
        1);
    col->addLayout(row);
    const Rows latest = rowsOf(rowField(reviews, "latest_low"));
    if (!latest.empty()) {
        col->addWidget(dashText(app::tr(QStringLiteral("Latest below 5 stars")), 12, QFont::Bold,
            colmera::scheme().mutedText, card));
        for (const Json& r : latest) {
            auto* entry = new QWidget(card);
            entry->setObjectName(QStringLiteral("lowReview"));
            auto* e = new QVBoxLayout(entry);
            e->setContentsMargins(0, 4, 0, 4);
            e->setSpacing(2);
            auto* top = new QHBoxLayout;
            // The clamp keeps both star counts from going negative: a rating of 2 gives 2 coloured
            // and 3 grey stars, and 7 gives 5 and 0.
            const qint64 rating = std::clamp<qint64>(bdCount(r, "rating"), 0, 5);
            top->addWidget(dashText(
                QString(int(rating), QChar(0x2605)), 13, QFont::Normal, colmera::warning, entry));
            top->addWidget(dashText(
                QString(int(5 - rating), QChar(0x2605)), 13, QFont::Normal, colmera::mutedText, entry));
            auto* author = dashText(rowText(r, "author"), 13, QFont::DemiBold, colmera::scheme().ink, entry);
            author->setMaxLines(1);
            top->addWidget(author, 1);
            // The time is moved to the local zone before the day is printed: 22:30 UTC is already
            // the next day in a zone three hours ahead. An unreadable time leaves the date out.
            const QDateTime at = parseIsoDateTime(rowText(r, "review_time"));
            if (at.isValid())
                top->addWidget(
                    dashText(fmtDate(at.toTimeZone(platform::clock().localZone()), QStringLiteral("d MMM")),
                        12, QFont::Normal, colmera::scheme().mutedText, entry));
            e->addLayout(top);
            const QString body = rowText(r, "text").trimmed();
            if (!body.isEmpty()) {
                auto* b = dashText(body, 12, QFont::Normal, colmera::scheme().secondaryText, entry);
                b->setMaxLines(2);
                e->addWidget(b);
            }
            col->addWidget(entry);
        }
    }
    return card;
}

QWidget* BranchDashboard::_storeRow()
{
    const qint64 pending = bdCount(Json(_data.value_or(Json::object())), "store_pending");
    auto* card = branchCard();
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(18, 14, 18, 14);
    row->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Shop, kBranchAccent, 20));
    row->addWidget(
        dashText(app::tr(QStringLiteral("Store orders")), 14, QFont::DemiBold, colmera::scheme().ink, card),
        1);
    auto* count = dashText(pending == 0
            ? app::tr(QStringLiteral("None pending"))
            : QString::number(pending) + QLatin1Char(' ') + app::tr(QStringLiteral("pending")),
        13, QFont::Bold, pending == 0 ? kGrey : colmera::warning, card);
    count->setObjectName(QStringLiteral("storePending"));
    row->addWidget(count);
    row->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 14));
    QPointer<BranchDashboard> self(this);
    // The tap target wraps the whole card and repeats its corner radius of 16, so the ripple stays
    // inside the corners.
    auto* tap = new core::Tappable(
        card,
        [self] {
            if (self)
                dashGoTo(self, QStringLiteral("StoreRequisitionScreen"));
        },
        16);
    tap->setObjectName(QStringLiteral("storeOrders"));
    tap->setCursor(Qt::PointingHandCursor);
    return tap;
}

// Title and body come in as English keys. The same card serves plain information and failures;
// retry adds the button that starts a new load.
QWidget* BranchDashboard::_notice(const QString& title, const QString& body, bool retry)
{
    auto* card = branchCard();
    card->setObjectName(QStringLiteral("notice"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(8);
    auto* t = dashText(app::tr(title), 17, QFont::ExtraBold, colmera::scheme().ink, card, true);
    t->setObjectName(QStringLiteral("noticeTitle"));
    col->addWidget(t);
    col->addWidget(dashText(app::tr(body), 13, QFont::Normal, colmera::scheme().secondaryText, card));
    if (retry) {
        QPointer<BranchDashboard> self(this);
        auto* button = dashBarButton(
            app::tr(QStringLiteral("Retry")), kBranchAccent,
            [self] {
                if (self)
                    self->_startLoad();
            },
            QStringLiteral("retryButton"), card);
        col->addWidget(button);
    }
    return card;
}

QUILLORA_REGISTER_SCREEN(BranchDashboard)

} // namespace app
