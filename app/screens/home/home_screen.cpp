/*
 * Draws the executive home page and keeps its figures current. A load asks the backend for the
 * dashboard, the extras and, with no branch selected, the staff on shift; homeFiguresFrom turns
 * the answers into _figures, and failed reads go into _status. Those two, with _loading,
 * _latestEvent and AppState, are what _build reads when it throws away the shown page and makes a
 * new one. A change of state is therefore made in the members first and shown by calling _build
 * afterwards. Loads are started by the constructor, the timer, the refresh action, a branch
 * change, a return to the application or the retry in the banner, and may overlap. The daily
 * report runs beside them as a coroutine of its own, with _sharing as its flag.
 */
#include "app/screens/home/home_screen.h"
#include "app/widgets/flat_looks.h"
#include "app/core/widgets/top_bar_frame.h"

#include "app/app_state.h"
#include "app/core/widgets/ql_components.h"
#include "app/core/widgets/tappable.h"
#include "app/dashboards/dashboard_ui.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/home/daily_report.h"
#include "app/services/permission_service.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/branch_switcher.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/root_wrappers.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <qcorotimer.h>

namespace app {

// One backend call's answer, or its failure or overrun as error text. (Outside the
// unnamed namespace: the load's coroutine frame holds it.)
struct HomeSideOutcome {
    // Set when the call succeeded. Test this field and not the error text to tell success from
    // failure, because an exception may carry an empty message.
    std::optional<Json> answer;
    QString error;
};

namespace {
namespace home_screen_local {

// Stands for a figure that is not known, because it is loading, failed or absent. It keeps "not
// known" apart from a real zero, which is drawn as a number.
const QString kDash = QStringLiteral("\u2014");
// Name of the dynamic property that marks a widget as an empty section; homePlaceholder sets it
// and isHomePlaceholder reads it.
const char* const kPlaceholder = "homePlaceholder";

// The eye of the figures button (open, or struck through while figures are hidden).
QIcon homeEyeIcon(bool struck, const QColor& color, int size)
{
    // The pixmap has twice the pixels of the icon's size, so size 16 gives 32 × 32. With the ratio
    // set on the pixmap, the painter still works in units of the icon's own size.
    const qreal dpr = 2.0;
    QPixmap pm(int(size * dpr), int(size * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below are given on a 24 × 24 grid. At size 16 the scale is 16 / 24, so the
    // pupil's centre at 12 lands on 8, the middle of the icon.
    p.scale(size / 24.0, size / 24.0);
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath lid;
    lid.moveTo(2.5, 12);
    lid.quadTo(12, 2.5, 21.5, 12);
    lid.quadTo(12, 21.5, 2.5, 12);
    p.drawPath(lid);
    p.drawEllipse(QPointF(12, 12), 3, 3);
    if (struck)
        p.drawLine(QPointF(4, 20), QPointF(20, 4));
    return QIcon(pm);
}

QIcon homeShellIcon(const char* name, const QColor& color, int size)
{
    return QIcon(shellIconPixmap(QString::fromLatin1(name), color, size));
}

// An empty section: a box of height 0 without content, which the column drops.
QWidget* homePlaceholder()
{
    // Made without a parent, because it does not reach a layout: _spaced recognises the mark and
    // deletes it.
    auto* w = new QWidget;
    w->setFixedHeight(0);
    w->setProperty(kPlaceholder, true);
    return w;
}

// A null pointer counts as a placeholder too, so a section may return either. A widget without the
// property gives an invalid QVariant, which reads as false.
bool isHomePlaceholder(const QWidget* w)
{
    return !w || w->property(kPlaceholder).toBool();
}

platform::ui::TextBlock* homeText(const QString& text, qreal size, int weight, const QColor& color,
    QWidget* parent = nullptr, bool display = false)
{
    return dashText(text, size, weight, color, parent, display);
}

// Returns the block it was given, so that it can wrap a homeText call in place. Call it once the
// text is set, as the tooltip is taken from the text at that moment.
platform::ui::TextBlock* oneLine(platform::ui::TextBlock* t)
{
    t->setMaxLines(1);
    // A line cut short on a narrow window shows its whole text on hover.
    t->setToolTip(t->text());
    return t;
}

QWidget* homeDot(const QColor& color, int size, QWidget* parent = nullptr)
{
    auto* dot = new platform::ui::Surface(parent);
    dot->setCircle(true);
    dot->setFill(color);
    dot->setFixedSize(size, size);
    return dot;
}

// Fixes the thickness at 1 px and leaves the length to the layout. The legend in _hero overrides
// both to get a short, thicker sample line.
QWidget* homeRule(bool vertical, const QColor& color, QWidget* parent = nullptr)
{
    auto* rule = new platform::ui::Surface(parent);
    rule->setFill(color);
    if (vertical)
        rule->setFixedWidth(1);
    else
        rule->setFixedHeight(1);
    return rule;
}

// Takes the English wording, which is the key for the translation, so callers pass it
// untranslated. The object name goes on the text, not on the panel around it.
QWidget* homePanelText(const QString& english, const QString& name)
{
    auto* t = homeText(app::tr(english), 14, QFont::Medium, colmera::scheme().mutedText);
    t->setObjectName(name);
    return new core::QlPanel(t, QMargins(16, 16, 16, 16));
}

// Turns a thrown error into a value, so that one failed call does not abort the load that awaits
// it and the other answers can still be used. Name and parameters are taken by value because the
// coroutine's frame must own them: the caller goes on running while the call is under way.
QCoro::Task<HomeSideOutcome> homeSideCall(QString name, Json params, int timeoutMs)
{
    HomeSideOutcome out;
    try {
        out.answer
            = co_await platform::backend::BackendClient::instance().rpc(name, std::move(params), timeoutMs);
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    } catch (...) {
        out.error = QStringLiteral("unknown error");
    }
    co_return out;
}

// Parameters of one load, built outside the coroutine (g++ 12 cannot keep initializer
// lists in coroutine frames).
Json homeDashboardParams(
    const QString& salesDay, const QString& bizStart, const std::optional<QString>& branch)
{
    // The branch key is sent in both cases: the id when a branch is selected, JSON null when none
    // is.
    return Json { { "p_sales_day", salesDay.toStdString() }, { "p_biz_start", bizStart.toStdString() },
        { "p_branch", branch ? Json(branch->toStdString()) : Json(nullptr) } };
}

Json homeExtrasParams(const QString& salesDay, const std::optional<QString>& branch)
{
    return Json { { "p_sales_day", salesDay.toStdString() },
        { "p_branch", branch ? Json(branch->toStdString()) : Json(nullptr) } };
}

platform::backend::RealtimeQuery homeEventQuery()
{
    // Newest first and limited to one row, so the first row of an answer is the latest event. The
    // constructor's handler relies on this when it reads rows.front().
    platform::backend::RealtimeQuery q;
    q.table = QStringLiteral("activity_events");
    q.primaryKey = QStringLiteral("id");
    q.orderColumn = QStringLiteral("happened_at");
    q.ascending = false;
    q.limit = 1;
    return q;
}

// The look is a function run on the finished button, which lets the header and the hero style
// their buttons differently through one maker. The cursor is set first, so a look may still
// replace it.
QPushButton* homeButton(const QIcon& icon, const QString& text,
    const std::function<void(QPushButton*)>& look, QWidget* parent = nullptr)
{
    auto* b = new QPushButton(icon, text, parent);
    b->setCursor(Qt::PointingHandCursor);
    look(b);
    return b;
}

} // namespace home_screen_local
using namespace home_screen_local;
} // namespace

// One set shared by every HomeScreen and handed out for writing. When a change takes effect
// depends on the reader: the constructor reads refreshMs once, each load copies the values after
// its session check, and resumeAfterMs is read at each return to the application.
HomeScreen::Timings& HomeScreen::timings()
{
    static Timings t;
    return t;
}

// The widest border is tested first. A width of 1024 is wide, 1023 and 600 are middle, and 599 is
// narrow. The borders are compared with this widget's own width, not with the width of the window.
HomeScreen::Arrangement HomeScreen::arrangementFor(int width)
{
    if (width >= 1024)
        return Arrangement::wide;
    if (width >= 600)
        return Arrangement::middle;
    return Arrangement::narrow;
}

// The order matters. The scroll area must exist before the first _build, the branch must be
// recorded before it as well, and the page is drawn once before the first load so that there is
// something to show while it runs.
HomeScreen::HomeScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HomeScreen"));
    _scroll = dashScrollArea(this);
    // A bar that is there whatever the page's height keeps the viewport's width steady, so
    // sections do not shift sideways when a rebuild makes the page longer or shorter.
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _refresh = new platform::ui::RefreshAction(this, [this] { _startLoad(); });
    addAction(_refresh);
    // A first guess, as the widget has not been laid out yet. resizeEvent corrects it and rebuilds
    // the page when the real width falls into another arrangement.
    _arrangement = arrangementFor(width());
    // Any change in AppState redraws the whole page. This is also how a newly selected branch is
    // noticed, since _build begins with _checkBranchChange.
    connect(&AppState::instance(), &AppState::changed, this, &HomeScreen::_build);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &HomeScreen::didChangeAppLifecycleState);

    // Recorded before the first _build. Otherwise _checkBranchChange would take the current branch
    // for a new one and queue a second load beside the one started below.
    _loadedBranchId = AppState::instance().selectedBranchId();
    _branchKnown = true;
    _build();
    _startLoad();

    _refreshTimer = new QTimer(this);
    _refreshTimer->setObjectName(QStringLiteral("homeRefreshTimer"));
    // The interval is read here once; a later change to the timings does not reach a running
    // timer.
    _refreshTimer->setInterval(timings().refreshMs);
    connect(_refreshTimer, &QTimer::timeout, this, &HomeScreen::_startLoad);
    _refreshTimer->start();

    // Started and left to run. The lambda captures nothing and receives the pointer as a
    // parameter, because parameters are copied into the coroutine's frame, while captures would be
    // gone with the temporary lambda at the end of this statement.
    [](QPointer<HomeScreen> self) -> QCoro::Task<> {
        try {
            if (self)
                co_await self->_seedLatestEvent();
        } catch (...) {
        }
    }(this);

    _eventSub = platform::backend::BackendClient::instance().stream(homeEventQuery(), this);
    connect(_eventSub, &platform::backend::RealtimeStream::rowsChanged, this, [this](const Json& rows) {
        // An empty or malformed answer is ignored, so the event already known stays on the page.
        if (!rows.is_array() || rows.empty() || !rows.front().is_object())
            return;
        // Overwrites whatever is held, unlike _seedLatestEvent, which fills the member only while
        // it is empty.
        _latestEvent = rows.front();
        _build();
    });
}

HomeScreen::~HomeScreen()
{
    // Coroutines may still be suspended at this point. They hold a QPointer to the screen and end
    // quietly when they resume and find it null.
    if (_refreshTimer)
        _refreshTimer->stop();
    if (_eventSub)
        _eventSub->cancel();
}

void HomeScreen::_startLoad()
{
    // The common way into a load. It hands over a function rather than a running task, so it is
    // dashRunLoad that calls _load, together with the refresh action it belongs to.
    dashRunLoad(_refresh, [this] { return _load(); });
}

// Works in three steps: mark the screen as loading and draw it, gather the answers into a local
// outcome, then apply them in one go. Since _figures is not touched until the end, a load that is
// overtaken or breaks off while gathering leaves the former figures whole.
QCoro::Task<> HomeScreen::_load()
{
    // The screen may be deleted while the coroutine is suspended. After an await, self must be
    // tested before any member is used; the last two awaits touch locals alone until the test that
    // follows them.
    QPointer<HomeScreen> self(this);
    // Loads may overlap (timer, branch change, pull); only the newest applies, so a slow
    // answer for the previous branch never replaces the current one's figures.
    const quint64 generation = ++_generation;
    try {
        const std::optional<QString> branch = AppState::instance().selectedBranchId();
        // Must be set before the _build below, which compares it with the selected branch. With
        // the old value still in place, that build would queue yet another load.
        _loadedBranchId = branch;
        _branchKnown = true;
        _loading = true;
        // Clears the failures of the former load, so its banner goes while the new attempt runs.
        // An empty status says nothing about the figures at this stage, which is why _figuresShown
        // also looks at _loading.
        _status.reset();
        // The time of the start, not of the answer. didChangeAppLifecycleState measures the age of
        // the figures from here, and a failed load counts as well.
        _lastLoadAt = platform::clock().nowUtc();
        ++_loadsStarted;
        _build();

        co_await AppState::ensureFreshSession();
        if (!self)
            co_return;

        // A copy, so that one load keeps to the same limits from its first call to its last, even
        // if the shared values change while it waits.
        const Timings t = timings();
        // Worked out once per load. The dashboard call, its second try and the extras therefore
        // ask about the same sales day, even when the business day turns over in the meantime.
        const QString salesDay = cairoBusinessToday();
        const QString bizStart = isoUtcMillis(businessDayStartUtc(platform::clock().nowUtc()));

        // A QCoro task starts running as soon as it is created, so this call is under way while
        // the dashboard is awaited below. The wait is then about that of the slowest call, not the
        // sum of them.
        auto extras = homeSideCall(
            QStringLiteral("home_dashboard_extras"), homeExtrasParams(salesDay, branch), t.sideCallMs);
        // Held in an optional because the call is made only when no branch is selected. Later,
        // staffCalled lets homeFiguresFrom tell a call that was not made from one that failed.
        std::optional<QCoro::Task<HomeSideOutcome>> staff;
        if (!branch)
            staff.emplace(homeSideCall(QStringLiteral("hr_on_shift_now"), Json::object(), t.sideCallMs));

        HomeLoadOutcome outcome;
        const Json params = homeDashboardParams(salesDay, bizStart, branch);
        // At most two tries, with the pause between them and none after the second. Only the
        // dashboard call gets a second chance; the extras and the staff call are made once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            HomeSideOutcome answer
                = co_await homeSideCall(QStringLiteral("home_dashboard"), params, t.dashboardTryMs);
            if (!self)
                co_return;
            if (answer.answer) {
                outcome.dashboard = std::move(answer.answer);
                break;
            }
            // Keeps the error of the latest failed try. It stays filled when the second try
            // succeeds, so a set outcome.dashboard is the sign of success here, not an empty
            // error.
            outcome.dashboardError = answer.error;
            if (attempt == 0) {
                co_await QCoro::sleepFor(std::chrono::milliseconds(t.dashboardPauseMs));
                if (!self)
                    co_return;
            }
        }

        // Collected after the dashboard, though started before it. If the answer is already there,
        // this await goes through without a wait. Awaiting with std::move uses the task up, so it
        // can be read once.
        HomeSideOutcome extrasOutcome = co_await std::move(extras);
        outcome.extras = std::move(extrasOutcome.answer);
        outcome.extrasError = extrasOutcome.error;
        if (staff) {
            HomeSideOutcome staffOutcome = co_await std::move(*staff);
            outcome.staffCalled = true;
            outcome.staff = std::move(staffOutcome.answer);
            outcome.staffError = staffOutcome.error;
        }
        // An overtaken load leaves without touching _loading. If load 1 is waiting when load 2
        // starts, _generation is 2; load 1 finds 1 != 2 and returns, and the page stays in its
        // loading state until load 2 is done.
        if (!self || generation != _generation)
            co_return;

        // homeFiguresFrom returns the figures and adds to this list what could not be read.
        // Partial success is normal: each failure gets its own key in _status, and the sections
        // test their own key to choose between a figure and a dash or message.
        QList<HomeFailure> failures;
        HomeFigures figures = homeFiguresFrom(outcome, branch.has_value(), failures);
        _figures = std::move(figures);
        _status.reset();
        for (const HomeFailure& f : failures)
            _status.fail(f.key, f.error, f.label);
        // Cleared before the build, because _build and the sections read it. The signal comes
        // last, so whoever listens finds the new page already in place.
        _loading = false;
        _build();
        emit loaded();
    } catch (...) {
        qDebug() << "home: the load failed";
        // Only the newest load may end the loading state; a failing older one must not do it on
        // behalf of a load still running. The former figures stay in _figures.
        if (self && self->_generation == generation) {
            self->_loading = false;
            self->_build();
        }
    }
}

// A single read that gives the page an event without waiting for the stream to deliver one. A
// failure is swallowed, as the page can be drawn without an event.
QCoro::Task<> HomeScreen::_seedLatestEvent()
{
    QPointer<HomeScreen> self(this);
    try {
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("activity_events"))
                              .select()
                              .order(QStringLiteral("happened_at"))
                              .limit(1)
                              .execute();
        // The stream may have delivered an event while this read was under way. That one is kept,
        // since this answer could be older.
        if (!self || self->_latestEvent || !rows.is_array() || rows.empty() || !rows.front().is_object())
            co_return;
        self->_latestEvent = rows.front();
        self->_build();
    } catch (...) {
        // The live stream brings the event later, if there is one.
    }
}

// Reloads on a return to the application, provided no load is running and the last one began long
// enough ago.
void HomeScreen::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive || _loading)
        return;
    // The state also becomes active when a desktop window merely regains focus, so without this
    // test each switch between windows would reload. An age of exactly resumeAfterMs does not yet
    // reload; one millisecond more does.
    if (_lastLoadAt && _lastLoadAt->msecsTo(platform::clock().nowUtc()) <= timings().resumeAfterMs)
        return;
    _startLoad();
}

// Called at the start of each _build. It compares the selected branch with the one the latest load
// was made for and queues a load when they differ.
void HomeScreen::_checkBranchChange()
{
    const std::optional<QString> selected = AppState::instance().selectedBranchId();
    if (_branchKnown && selected == _loadedBranchId)
        return;
    // Noted at once and not when the load starts. Further builds before the timer fires then see
    // no difference and do not queue the same load again.
    _loadedBranchId = selected;
    _branchKnown = true;
    QPointer<HomeScreen> self(this);
    // Put off until control is back in the event loop. _load draws the page as one of its first
    // steps, and a direct call could start that build inside the one now running.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->_startLoad();
    });
}

void HomeScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The page is rebuilt only when the width crosses a border. Going from 1100 to 1050 leaves it
    // to the layouts; going from 1030 to 1000 changes wide to middle and rebuilds.
    const Arrangement now = arrangementFor(e->size().width());
    if (now != _arrangement) {
        _arrangement = now;
        _build();
    }
}

bool HomeScreen::_hide() const
{
    return AppState::instance().hideRevenue();
}

// Says whether the sales figures are known, which is a separate question from whether they are
// hidden. Callers combine it with _hide: unknown gives a dash, known but hidden gives dots.
bool HomeScreen::_figuresShown() const
{
    return !_loading && _status.ok(QStringLiteral("sales"));
}

// The mask has the same length for every amount, so it does not give away the size of the figure
// behind it.
QString HomeScreen::_money(double v) const
{
    return _hide() ? QStringLiteral("••••••") : fmtEgp(v);
}

// Copies the state, so the panels drawn in one build agree with each other and hold no reference
// into the screen's members.
HomeView HomeScreen::_view() const
{
    HomeView v;
    v.figures = _figures;
    v.loading = _loading;
    v.status = _status;
    v.latestEvent = _latestEvent;
    v.branchSelected = AppState::instance().selectedBranchId().has_value();
    const PermissionService& p = PermissionService::instance();
    // A previewed role takes precedence over the user's own. With neither known the key is an
    // empty string.
    v.roleKey = (p.previewRoleKey() ? p.previewRoleKey() : p.roleKey()).value_or(QString());
    v.hideRevenue = _hide();
    return v;
}

void HomeScreen::_go(const QString& className)
{
    openScreenNamed(this, className);
}

// The page ---------------------------------------------------------------------------

void HomeScreen::_build()
{
    // The page is rebuilt whole; nothing on it is updated in place. Pointers to its widgets must
    // therefore not be kept across a call of this function. The branch is checked first, so that a
    // change is noticed on whichever path led here.
    _checkBranchChange();
    // Read before the old page goes and restored once the new one is set, so that a rebuild by the
    // timer or the stream does not throw the reader back to the top.
    const int keep = _scroll->verticalScrollBar()->value();
    const HomeView view = _view();
    const bool atLeast600 = _arrangement != Arrangement::narrow;

    auto* content = new QWidget;
    auto* page = new QHBoxLayout(content);
    const int side = atLeast600 ? 24 : 16;
    page->setContentsMargins(side, 12, side, 24);
    auto* column = new QWidget(content);
    column->setObjectName(QStringLiteral("homeColumn"));
    column->setMaximumWidth(1200);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Centred and at most 1,200 px wide: the side spacers take only what the column leaves.
    page->addStretch(0);
    page->addWidget(column, 1);
    page->addStretch(0);

    // Filled from top to bottom. A section with nothing to show adds a placeholder, which _spaced
    // removes, so no case below has to ask which sections apply.
    QList<QWidget*> sections;
    switch (_arrangement) {
    case Arrangement::wide: {
        sections << _header(true);
        auto* columns = new QWidget;
        columns->setObjectName(QStringLiteral("homeColumns"));
        auto* row = new QHBoxLayout(columns);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(24);
        QWidget* left = _spaced({ _hero(), _statusBanner(), _branchPerformance(true), _exceptions() });
        left->setObjectName(QStringLiteral("homeLeft"));
        QWidget* right = _spaced({ homeHealthPanel(view), homeStaffPanel(view), homeActionsPanel(view) });
        right->setObjectName(QStringLiteral("homeRight"));
        // Ignored makes the layout disregard the natural widths, so the stretch factors 8 and 4
        // decide. At the full 1200 px, less the gap of 24, that gives 784 and 392 px, provided no
        // minimum width stands in the way. Without it, a long text on one side would shift the
        // split.
        left->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        right->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(left, 8, Qt::AlignTop);
        row->addWidget(right, 4, Qt::AlignTop);
        sections << columns << homeRevenueControl() << homeQuickAccess();
        break;
    }
    case Arrangement::middle:
    case Arrangement::narrow:
        // The two smaller arrangements share one column and one order. They differ in the header
        // and the branch section: middle has the switcher inside the header row and a table,
        // narrow has the switcher below the row and a strip of cards.
        sections << _header(_arrangement == Arrangement::middle) << _hero() << _statusBanner()
                 << _branchPerformance(_arrangement == Arrangement::middle) << _healthAndStaff(view)
                 << _exceptions() << homeActionsPanel(view) << homeRevenueControl() << homeQuickAccess();
        break;
    }
    col->addWidget(_spaced(sections));
    // Takes up the height that is left, so that a short page keeps its sections at the top instead
    // of spreading them out.
    col->addStretch(1);

    // QScrollArea deletes the widget it held before, and with it the whole former page and the
    // connections that had its widgets as context.
    _scroll->setWidget(content);
    // If the new page is shorter, the scroll bar cuts the value down to its new maximum.
    _scroll->verticalScrollBar()->setValue(keep);
}

QWidget* HomeScreen::_spaced(const QList<QWidget*>& items)
{
    // Takes over the widgets it is given: each is either put into the box, which becomes its
    // parent, or deleted as a placeholder.
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(24);
    for (QWidget* w : items) {
        if (isHomePlaceholder(w)) {
            // Leaving it in the layout would double the gap: two sections with an empty one
            // between them would stand 24 + 24 = 48 px apart rather than 24.
            delete w;
            continue;
        }
        col->addWidget(w);
    }
    return box;
}

QWidget* HomeScreen::_healthAndStaff(const HomeView& view)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("homeHealthStaff"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QWidget* health = homeHealthPanel(view, box);
    QWidget* staff = homeStaffPanel(view, box);
    // With the natural widths ignored and equal stretch factors, both panels get half of the row
    // each, whatever their texts are.
    health->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    staff->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(health, 1);
    row->addWidget(staff, 1);
    return box;
}

QWidget* HomeScreen::_statusBanner()
{
    if (!_status.hasFailures())
        return homePlaceholder();
    // Retrying is an ordinary load. It clears _status as it starts, so the build that follows
    // drops this banner, and it comes back if something fails again.
    auto* banner = new DataStatusBanner(_status, [this] { _startLoad(); });
    banner->setObjectName(QStringLiteral("homeStatusBanner"));
    return banner;
}

// Header -----------------------------------------------------------------------------

QString HomeScreen::_greeting() const
{
    return homeGreeting(platform::clock().nowLocal().time().hour());
}

QWidget* HomeScreen::_header(bool switcherInside)
{
    // With the switcher inside, the header is a single row. Otherwise the switcher goes on a line
    // of its own beneath, aligned to the leading edge, so that it takes no width from the owner's
    // name.
    if (switcherInside)
        return _headerRow(true);
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(_headerRow(false));
    auto* switcher = new BranchSwitcher(box);
    switcher->setObjectName(QStringLiteral("homeBranchSwitcher"));
    col->addWidget(switcher, 0, Qt::AlignLeading);
    return box;
}

QWidget* HomeScreen::_headerRow(bool withSwitcher)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("homeHeaderRow"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    // Pushed over another page (the master dashboard opens it), the header leads with a
    // back button: the desktop has no system back gesture. It shows only while a page
    // lies below (see showEvent).
    auto* back = _hdrBtn(QIcon(platform::ui::glyphPixmap(
                             platform::ui::Glyph::Back, colmera::scheme().ink, 18, isRightToLeft())),
        app::tr(QStringLiteral("Back")), QStringLiteral("homeBackButton"),
        [this] { platform::ui::Navigator::popFrom(this); });
    back->setVisible(platform::ui::Navigator::canPopFrom(this));
    row->addWidget(back);

    // A name made of blanks counts as no name after trimming. The avatar then shows "O" and the
    // text "Owner"; otherwise the avatar shows the first character in upper case.
    const QString owner = AppState::instance().ownerName().trimmed();
    auto* avatar = new platform::ui::Surface(box);
    avatar->setCircle(true);
    avatar->setFill(colmera::deepGreen);
    avatar->setFixedSize(36, 36);
    auto* avatarCol = new QVBoxLayout(avatar);
    avatarCol->setContentsMargins(0, 0, 0, 0);
    auto* initial = homeText(owner.isEmpty() ? QStringLiteral("O") : owner.left(1).toUpper(), 15,
        QFont::ExtraBold, colmera::white, avatar, true);
    initial->setHAlign(Qt::AlignHCenter);
    avatarCol->addWidget(initial, 0, Qt::AlignCenter);
    row->addWidget(avatar);

    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    QString greeting = _greeting();
    // Commas are taken out before the translation, so the wording without them is the key that is
    // looked up. Removing them afterwards would look up a different key.
    greeting.remove(QLatin1Char(','));
    auto* hello = oneLine(homeText(app::tr(greeting), 12, QFont::Medium, colmera::scheme().mutedText, box));
    hello->setObjectName(QStringLiteral("homeGreeting"));
    names->addWidget(hello);
    auto* name = oneLine(homeText(owner.isEmpty() ? QStringLiteral("Owner") : owner, 17, QFont::ExtraBold,
        colmera::scheme().ink, box, true));
    name->setObjectName(QStringLiteral("homeOwnerName"));
    names->addWidget(name);
    // The names are the one stretching part of this row. They give way first on a small width, and
    // as both are single lines they are cut short without making the header taller.
    row->addLayout(names, 1);

    if (withSwitcher) {
        auto* switcher = new BranchSwitcher(box);
        switcher->setObjectName(QStringLiteral("homeBranchSwitcher"));
        row->addWidget(switcher);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(
        _hdrBtn(homeShellIcon("search", colmera::scheme().ink, 18), app::tr(QStringLiteral("Search")),
            QStringLiteral("homeSearchButton"), [this] { _go(QStringLiteral("SearchScreen")); }));
    buttons->addWidget(
        _hdrBtn(homeShellIcon("activity", colmera::scheme().ink, 18), app::tr(QStringLiteral("Activity")),
            QStringLiteral("homeActivityButton"), [this] { _go(QStringLiteral("ActivityCenterScreen")); }));
    row->addLayout(buttons);
    row->addSpacing(demoCornerClearance());
    return box;
}

// The constructor builds the header before the screen can have been put on a navigator, so the
// answer found then may be out of date. Asking again at each showing corrects it without a
// rebuild.
void HomeScreen::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (auto* back = findChild<QWidget*>(QStringLiteral("homeBackButton")))
        back->setVisible(platform::ui::Navigator::canPopFrom(this));
}

QWidget* HomeScreen::_hdrBtn(
    const QIcon& icon, const QString& label, const QString& name, std::function<void()> onTap)
{
    // The button has an icon and no words, so the label goes into the accessible name and the
    // tooltip. It is expected already translated, as the callers pass it.
    auto* b = homeButton(icon, QString(), [](QPushButton* button) {
        const auto& s = colmera::scheme();
        paintHoverLink(button, s.ink, s.raised, 10,
            QStringLiteral("background:%1;border:1px solid %2;border-radius:10px;padding:0;"
                           "min-width:36px;max-width:36px;min-height:36px;max-height:36px;")
                .arg(s.surface.name(), cssColor(s.line)));
    });
    b->setFixedSize(36, 36);
    b->setIconSize(QSize(18, 18));
    b->setObjectName(name);
    b->setAccessibleName(label);
    b->setToolTip(label);
    // The button itself is the context and the action is copied into the connection, so both end
    // when a rebuild deletes the button.
    connect(b, &QPushButton::clicked, b, [onTap] { onTap(); });
    return b;
}

// Hero -------------------------------------------------------------------------------

QWidget* HomeScreen::_heroBtn(
    QWidget* content, const QString& label, const QString& name, std::function<void()> onTap)
{
    // The widget passed in must be a QPushButton, as the result of the cast is used without a
    // test. Both callers build theirs with homeButton.
    auto* b = qobject_cast<QPushButton*>(content);
    b->setObjectName(name);
    b->setAccessibleName(label);
    b->setToolTip(label);
    // An empty function means the button is held back: it is drawn disabled and gets no
    // connection. The report button uses this while loading or sharing.
    b->setEnabled(bool(onTap));
    if (onTap)
        connect(b, &QPushButton::clicked, b, [onTap] { onTap(); });
    return b;
}

QWidget* HomeScreen::_hero()
{
    // Two separate questions decide what the hero shows. If the figures are not known, the net
    // reads as a dash; if they are known but hidden, it reads as dots; in the remaining case it is
    // the amount.
    const bool shown = _figuresShown();
    const bool hidden = _hide();
    const QColor muted = core::ql::mutedOnDark;

    auto* card = new platform::ui::Surface;
    card->setObjectName(QStringLiteral("homeHero"));
    card->setFill(colmera::deepGreen);
    card->setRadius(20);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(_syncStatus(), 1);
    // A button held back (loading, sharing, a failed read) keeps a text that reads on the
    // hero: the muted word is too faint on the button's lighter ground.
    const auto buttonStyle = [](QPushButton* b) {
        const QString fill = cssColor(colmera::withOpacity(colmera::white, 0.12));
        paintSolidButton(b, fill, 10,
            QStringLiteral("padding:0 10px;font-size:12px;font-weight:700;min-height:30px;min-width:0;"), fill,
            colmera::darkSecondaryText.name());
    };
    auto* eye = homeButton(homeEyeIcon(hidden, colmera::white, 16), QString(), buttonStyle, card);
    eye->setFixedSize(34, 30);
    // The label names what a tap will do, while the icon shows the present state. The handler
    // changes the shared setting and nothing on the page itself; the redraw comes through the
    // AppState::changed connection made in the constructor.
    top->addWidget(
        _heroBtn(eye, app::tr(hidden ? QStringLiteral("Show figures") : QStringLiteral("Hide figures")),
            QStringLiteral("homeFiguresButton"), [] {
                AppState& st = AppState::instance();
                st.setHideRevenue(!st.hideRevenue());
            }));
    top->addSpacing(8);
    auto* report = homeButton(homeShellIcon("chat", colmera::white, 16),
        app::tr(_sharing ? QStringLiteral("Preparing…") : QStringLiteral("WhatsApp")), buttonStyle, card);
    // Passing an empty function while a load or a report is running disables the button, which
    // keeps the report from being built on figures that are about to be replaced.
    top->addWidget(_heroBtn(report, app::tr(QStringLiteral("Send WhatsApp report")),
        QStringLiteral("homeReportButton"),
        _loading || _sharing ? std::function<void()>() : std::function<void()>([this] { _startShare(); })));
    col->addLayout(top);
    col->addSpacing(6);

    auto* caption = homeText(app::tr(QStringLiteral("NET SALES TODAY")), 11, QFont::Bold, muted, card);
    col->addWidget(caption);

    auto* figureRow = new QHBoxLayout;
    figureRow->setSpacing(12);
    auto* net
        = homeText(shown ? _money(_figures.net) : kDash, 34, QFont::ExtraBold, colmera::white, card, true);
    net->setFitWidth(true);
    net->setTabular(true);
    net->setObjectName(QStringLiteral("homeHeroNet"));
    // Together with the stretch factor this gives the amount whatever width the row has left, so
    // that a long figure does not push the card wider.
    net->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    figureRow->addWidget(net, 1, Qt::AlignVCenter);
    // The comparison is left out while figures are hidden, since a percentage would still tell how
    // sales are going. _vsYesterday may also return null, and the net then has the whole row.
    if (shown && !hidden)
        if (QWidget* vs = _vsYesterday())
            figureRow->addWidget(vs, 0, Qt::AlignVCenter);
    col->addLayout(figureRow);

    if (shown) {
        auto* gross = homeText(_money(_figures.gross) + QLatin1Char(' ') + app::tr(QStringLiteral("gross")),
            13, QFont::Medium, muted, card);
        gross->setObjectName(QStringLiteral("homeHeroGross"));
        col->addWidget(gross);
    }

    // A line needs two points. Early in the day there may be fewer, and the curve and its legend
    // are then both left out. They are left out while figures are hidden too, because the shape
    // would speak for the sales.
    if (shown && !hidden && _figures.todayCurve.size() >= 2) {
        // The curve gets its own copies behind shared pointers, so they stay unchanged when the
        // next load replaces _figures.
        auto today = std::make_shared<const QList<QPointF>>(_figures.todayCurve);
        auto yday = std::make_shared<const QList<QPointF>>(_figures.ydayCurve);
        auto* curve = new core::QlSalesCurve(today, yday, 44, core::ql::greenOnDark, muted, card);
        curve->setObjectName(QStringLiteral("homeHeroCurve"));
        col->addSpacing(4);
        col->addWidget(curve);
        auto* legend = new QHBoxLayout;
        legend->setSpacing(6);
        legend->addWidget(homeRule(false, core::ql::greenOnDark, card), 0, Qt::AlignVCenter);
        // homeRule has set a height of 1 px for use as a divider. As a sample in the legend it
        // becomes 14 × 2 px, the same size as the dashed sample for yesterday.
        legend->itemAt(0)->widget()->setFixedWidth(14);
        legend->itemAt(0)->widget()->setFixedHeight(2);
        legend->addWidget(homeText(app::tr(QStringLiteral("Today")), 11, QFont::Medium, muted, card));
        // Yesterday's curve is passed on in any case, but its legend entry appears only when it
        // has the two points a line needs.
        if (_figures.ydayCurve.size() >= 2) {
            legend->addSpacing(10);
            auto* dashed = new QWidget(card);
            dashed->setFixedSize(14, 2);
            paintDashedLine(dashed, muted, 2);
            legend->addWidget(dashed, 0, Qt::AlignVCenter);
            auto* y = homeText(app::tr(QStringLiteral("Yesterday")), 11, QFont::Medium, muted, card);
            y->setObjectName(QStringLiteral("homeLegendYesterday"));
            legend->addWidget(y);
        }
        legend->addStretch(1);
        col->addLayout(legend);
    }

    col->addSpacing(6);
    col->addWidget(homeRule(false, colmera::withOpacity(colmera::white, 0.14), card));
    col->addSpacing(6);
    col->addWidget(_kpiStrip(shown, hidden));
    return card;
}

QWidget* HomeScreen::_vsYesterday()
{
    // Hands over yesterday's net up to the same time as well as that of the whole day;
    // homeVsYesterday picks the comparison. Chip and caption come from the same result, so the
    // words fit the percentage beside them.
    const auto vs = homeVsYesterday(_figures.net, _figures.ydaySameTimeNet, _figures.ydayNet);
    if (!vs)
        return nullptr;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("homeVsYesterday"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* chip = new core::QlDelta(vs->chip.percent, vs->chip.neutral, true, 15, box);
    chip->setObjectName(QStringLiteral("homeVsChip"));
    col->addWidget(chip, 0, Qt::AlignTrailing);
    auto* caption = homeText(app::tr(vs->caption), 11, QFont::Medium, core::ql::mutedOnDark, box);
    caption->setObjectName(QStringLiteral("homeVsCaption"));
    caption->setHAlign(Qt::AlignTrailing);
    col->addWidget(caption, 0, Qt::AlignTrailing);
    return box;
}

QWidget* HomeScreen::_kpiStrip(bool figuresShown, bool hidden)
{
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("homeKpiStrip"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    int index = 0;
    // Adds one cell and, before each cell but the first, a divider. The index is captured by
    // reference and numbers the object names from 1, so the order of the calls below fixes both
    // the places and the names homeKpiValue1 to homeKpiValue4.
    const auto cell = [&](const QString& value, const QString& label) {
        if (index > 0)
            row->addWidget(homeRule(true, colmera::withOpacity(colmera::white, 0.14), strip));
        auto* box = new QWidget(strip);
        // Ignored plus equal stretch gives the cells equal widths; the number and the label are
        // then fitted into theirs.
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* c = new QVBoxLayout(box);
        c->setContentsMargins(6, 2, 6, 2);
        c->setSpacing(2);
        auto* v = homeText(value, 17, QFont::ExtraBold, colmera::white, box, true);
        v->setTabular(true);
        v->setFitWidth(true);
        v->setHAlign(Qt::AlignHCenter);
        v->setObjectName(QStringLiteral("homeKpiValue%1").arg(index + 1));
        c->addWidget(v);
        auto* l = homeText(label, 11, QFont::Medium, core::ql::mutedOnDark, box);
        l->setFitWidth(true);
        l->setHAlign(Qt::AlignHCenter);
        l->setObjectName(QStringLiteral("homeKpiLabel%1").arg(index + 1));
        c->addWidget(l);
        row->addWidget(box, 1);
        ++index;
    };
    const HomeFigures& f = _figures;
    // Tied to its own status key and not to the sales figures, so a failed sales read leaves this
    // count standing. It is not money and stays visible while figures are hidden.
    cell(_status.ok(QStringLiteral("branches")) ? fmtNum(f.branchCount) : kDash,
        app::tr(QStringLiteral("Branches")));
    // The count of people on shift is used only when no branch is selected and the call delivered
    // one. In the other cases the cell falls back to those clocked in, and its label changes with
    // it.
    const bool onShiftMode = !AppState::instance().selectedBranchId() && f.onShiftNowCount.has_value();
    QString staff;
    if (_loading)
        staff = kDash;
    else if (onShiftMode)
        staff = fmtNum(*f.onShiftNowCount);
    else
        staff = _status.ok(QStringLiteral("attendance")) ? fmtNum(f.clockedIn) : kDash;
    cell(staff, app::tr(onShiftMode ? QStringLiteral("On shift now") : QStringLiteral("Clocked in")));
    cell(figuresShown ? fmtNum(f.coversToday) : kDash, app::tr(QStringLiteral("Covers")));
    QString avg = kDash;
    // The test for covers above zero keeps the division from running on an empty day, which shows
    // a dash. A net of 12,000 with 80 covers gives 150. It is masked along with the money, because
    // average times covers would reveal the net.
    if (figuresShown && f.coversToday > 0)
        avg = hidden ? QStringLiteral("••••") : fmtEgp(f.net / f.coversToday);
    cell(avg, app::tr(QStringLiteral("Avg check")));
    return strip;
}

QWidget* HomeScreen::_syncStatus()
{
    // Worked out against the clock at the moment of building. The text does not move on by itself;
    // it is renewed with the next build, whatever caused that.
    const SyncStatus s = homeSyncStatus(_loading, _figures.syncedAt, platform::clock().nowUtc());
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("homeSyncStatus"));
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(6);
    auto* dot = homeDot(s.dot, 6, box);
    dot->setObjectName(QStringLiteral("homeSyncDot"));
    row->addWidget(dot, 0, Qt::AlignVCenter);
    auto* t = oneLine(homeText(s.text, 12, QFont::Medium, core::ql::mutedOnDark, box));
    t->setObjectName(QStringLiteral("homeSyncText"));
    row->addWidget(t, 1, Qt::AlignVCenter);
    return box;
}

// Exceptions -------------------------------------------------------------------------

QWidget* HomeScreen::_exceptions()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("homeExceptions"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(new core::QlSectionHeader(
        app::tr(QStringLiteral("Needs attention")), app::tr(QStringLiteral("View all")),
        [this] { _go(QStringLiteral("AlertsScreen")); }, nullptr, box));

    // Failure is tested before loading in the choice of body below, and the summary needs neither
    // to hold. Counts left over from an earlier load are thus not shown as current.
    const bool failed = !_status.ok(QStringLiteral("alerts"));
    const HomeFigures& f = _figures;
    if (!failed && !_loading) {
        const QString summary = homeExceptionsSummary(f.sevCritical, f.sevAttention, f.sevInfo);
        if (!summary.isEmpty()) {
            auto* line = homeText(summary, 12, QFont::DemiBold, colmera::scheme().secondaryText, box);
            line->setObjectName(QStringLiteral("homeExceptionsSummary"));
            col->addWidget(line);
        }
    }

    auto* body = new QWidget;
    auto* inner = new QVBoxLayout(body);
    QMargins padding(16, 14, 16, 14);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    if (failed) {
        auto* t = homeText(app::tr(QStringLiteral("Alerts unavailable — pull down to retry")), 14,
            QFont::Medium, colmera::scheme().mutedText, body);
        t->setObjectName(QStringLiteral("homeExceptionsText"));
        inner->addWidget(t);
    } else if (_loading) {
        auto* t = homeText(kDash, 14, QFont::Medium, colmera::scheme().mutedText, body);
        t->setObjectName(QStringLiteral("homeExceptionsText"));
        inner->addWidget(t);
    } else if (f.sevCritical.value_or(0) + f.sevAttention != 0 && !f.alertRows.empty()) {
        // Reached only with at least one critical or attention alert and rows to show. Alerts of
        // the info kind alone do not count: no critical, 0 attention and 5 info add up to 0 and
        // lead to the "All clear" case. The side padding drops to 0 because the rows bring their
        // own 16 px.
        padding = QMargins(0, 4, 0, 4);
        // The first three rows in the order they came, with dividers between them. Seven rows give
        // three lines and two dividers; one row gives one line and no divider.
        const int n = std::min<int>(3, int(f.alertRows.size()));
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                inner->addWidget(new core::QlDivider(16, body));
            inner->addWidget(_exceptionRow(f.alertRows[size_t(i)]));
        }
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::CheckCircle, colmera::success, 18, body));
        auto* t = homeText(
            app::tr(QStringLiteral("All clear this week")), 14, QFont::DemiBold, colmera::scheme().ink, body);
        t->setObjectName(QStringLiteral("homeExceptionsText"));
        row->addWidget(t, 1);
        inner->addLayout(row);
    }
    col->addWidget(new core::QlPanel(body, padding, {}, box));
    return box;
}

QWidget* HomeScreen::_exceptionRow(const Json& alert)
{
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("homeExceptionRow"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    // Only the exact text "critical" gets the critical dot. Any other severity, a missing one
    // included, is drawn as attention.
    const bool critical = rowText(alert, "sev") == QLatin1String("critical");
    row->addWidget(
        new core::QlSeverityDot(critical ? core::QlSeverity::critical : core::QlSeverity::attention, 8, line),
        0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = oneLine(
        homeText(homeAlertTitle(rowText(alert, "type")), 14, QFont::DemiBold, colmera::scheme().ink, line));
    title->setObjectName(QStringLiteral("homeAlertTitle"));
    texts->addWidget(title);
    const QString branch = rowText(alert, "branch");
    // An alert without a branch is taken to concern them all and says so, rather than leaving the
    // line blank.
    auto* where = oneLine(homeText(branch.isEmpty() ? app::tr(QStringLiteral("All branches")) : branch, 12,
        QFont::Medium, colmera::scheme().mutedText, line));
    where->setObjectName(QStringLiteral("homeAlertBranch"));
    texts->addWidget(where);
    const QString detail = homeAlertDetail(rowText(alert, "message"));
    if (!detail.isEmpty()) {
        auto* d = homeText(detail, 12, QFont::Normal, colmera::scheme().secondaryText, line);
        d->setMaxLines(2);
        d->setObjectName(QStringLiteral("homeAlertDetail"));
        texts->addWidget(d);
    }
    row->addLayout(texts, 1);

    auto* end = new QVBoxLayout;
    end->setSpacing(2);
    // The amount is derived from the alert's type and message. When none can be found the line is
    // left out and the age moves up to the top of the column.
    if (const auto amount = homeAlertAmount(rowText(alert, "type"), rowText(alert, "message"))) {
        auto* a = homeText(
            _hide() ? QStringLiteral("••••") : fmtEgp(*amount), 14, QFont::Bold, colmera::scheme().ink, line);
        a->setTabular(true);
        a->setHAlign(Qt::AlignTrailing);
        a->setObjectName(QStringLiteral("homeAlertAmount"));
        end->addWidget(a, 0, Qt::AlignTrailing);
    }
    auto* age = homeText(homeRelTime(rowText(alert, "created_at"), platform::clock().nowUtc()), 11,
        QFont::Medium, colmera::scheme().mutedText, line);
    age->setHAlign(Qt::AlignTrailing);
    age->setObjectName(QStringLiteral("homeAlertAge"));
    end->addWidget(age, 0, Qt::AlignTrailing);
    end->addStretch(1);
    row->addLayout(end);
    // The whole row is one target and leads to the list of alerts, not to this particular alert.
    return new core::Tappable(line, [this] { _go(QStringLiteral("AlertsScreen")); });
}

// Branch performance -----------------------------------------------------------------

QWidget* HomeScreen::_branchPerformance(bool table)
{
    // With one branch selected there is nothing to compare, so the section is dropped from the
    // page together with its gap.
    if (AppState::instance().selectedBranchId())
        return homePlaceholder();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("homeBranchPerformance"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    // Two kinds of nothing are kept apart: no value means the rows were not read, an empty list
    // means they were read and there are no branches. The texts below depend on the difference.
    const std::optional<Rows>& rows = _figures.perfRows;
    platform::ui::TextBlock* caption = nullptr;
    if (rows && !rows->empty()) {
        caption = oneLine(homeText(
            app::tr(homeBranchCompareCaption(*rows)), 12, QFont::Medium, colmera::scheme().mutedText));
        caption->setObjectName(QStringLiteral("homeBranchCaption"));
    }
    col->addWidget(
        new core::QlSectionHeader(app::tr(QStringLiteral("Branch performance")), {}, {}, caption, box));

    // The loading text appears only while there are no rows yet. During a later load the rows
    // already held stay on show, so the table does not flicker away at each refresh. A failed read
    // comes next and takes precedence over rows still held.
    if (_loading && !rows)
        col->addWidget(homePanelText(QStringLiteral("Loading branches…"), QStringLiteral("homeBranchText")));
    else if (!_status.ok(QStringLiteral("perf")) || !rows)
        col->addWidget(homePanelText(QStringLiteral("Branch figures unavailable — pull down to retry"),
            QStringLiteral("homeBranchText")));
    else if (!rows->empty())
        col->addWidget(table ? _branchTable(*rows) : _branchStrip(*rows));
    else
        col->addWidget(homePanelText(QStringLiteral("No active branches"), QStringLiteral("homeBranchText")));
    return box;
}

QWidget* HomeScreen::_branchDelta(const Json& row)
{
    // A branch without a usable comparison gets a dash. Both widgets carry the same object name,
    // so the cell can be found by name in either case.
    if (const auto chip = homeBranchDelta(row)) {
        auto* d = new core::QlDelta(chip->percent, chip->neutral, false, 13);
        d->setObjectName(QStringLiteral("homeBranchDelta"));
        return d;
    }
    auto* t = homeText(kDash, 13, QFont::Bold, colmera::scheme().mutedText);
    t->setObjectName(QStringLiteral("homeBranchDelta"));
    return t;
}

void HomeScreen::_openBranch(const Json& row)
{
    const Json& id = rowField(row, "id");
    // A row without an id cannot be selected, so the tap does nothing.
    if (id.is_null())
        return;
    // Does not open another page. Once AppState reports the change, _build finds a different
    // branch, queues a load for it and leaves out this section.
    AppState::instance().selectBranch(toText(id), rowText(row, "name"));
}

QWidget* HomeScreen::_branchStrip(const Rows& rows)
{
    auto* area = platform::ui::clearScrollArea();
    area->setObjectName(QStringLiteral("homeBranchStrip"));
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const bool hidden = _hide();
    for (const Json& r : rows) {
        auto* body = new QWidget;
        auto* col = new QVBoxLayout(body);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        const QString name = rowText(r, "name");
        auto* n = oneLine(homeText(
            rowField(r, "name").is_null() ? kDash : name, 13, QFont::DemiBold, colmera::scheme().ink, body));
        n->setObjectName(QStringLiteral("homeBranchName"));
        col->addWidget(n);
        auto* net = homeText(_money(rowNumber(r, "net")), 18, QFont::ExtraBold, colmera::scheme().ink, body, true);
        net->setFitWidth(true);
        net->setTabular(true);
        net->setObjectName(QStringLiteral("homeBranchNet"));
        col->addWidget(net);
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        // The change is simply omitted here while figures are hidden, as a card has no columns to
        // keep in line. _branchTable shows dots instead for that reason.
        if (!hidden)
            line->addWidget(_branchDelta(r));
        line->addStretch(1);
        // Covers are cut to a whole number, not rounded: 41.9 is shown as 41. The table does the
        // same, so both views agree.
        auto* covers = oneLine(homeText(
            fmtNum(std::trunc(rowNumber(r, "covers"))) + QLatin1Char(' ') + app::tr(QStringLiteral("covers")), 11,
            QFont::Medium, colmera::scheme().mutedText, body));
        covers->setObjectName(QStringLiteral("homeBranchCovers"));
        line->addWidget(covers);
        col->addLayout(line);
        // The row is copied into the handler, which then does not depend on _figures, whose rows
        // the next load replaces.
        auto* card = new core::QlPanel(body, QMargins(12, 10, 12, 10), [this, r] { _openBranch(r); });
        card->setObjectName(QStringLiteral("homeBranchCard"));
        // One size for all cards, so the strip stays even whatever they contain. Three of them
        // need 3 × 150 + 2 × 8 = 466 px; when the width is not enough, the strip scrolls sideways.
        card->setFixedSize(150, 96);
        row->addWidget(card);
    }
    row->addStretch(1);
    area->setWidget(strip);
    // The cards' 96 px plus 12 px below them, where the horizontal scroll bar appears when it is
    // needed. If the cards' height changes, this must change with it.
    area->setFixedHeight(96 + 12);
    return area;
}

QWidget* HomeScreen::_branchTable(const Rows& rows)
{
    // Shares of the five columns, 13 in all. Of 650 px left for the cells, they get 200, 150, 100,
    // 100 and 100. cellRow indexes this array by cell, so a new column needs an entry here, a
    // heading and a cell in each row.
    static const int kStretch[] = { 4, 3, 2, 2, 2 };
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("homeBranchTable"));
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Lays out the heading and each branch row by the same shares. Each line is a layout of its
    // own, so the columns line up only because the lines use the same margins, spacing and
    // factors.
    const auto cellRow = [](QWidget* owner, const QList<QWidget*>& cells) {
        auto* line = new QHBoxLayout(owner);
        line->setContentsMargins(16, 10, 12, 10);
        line->setSpacing(8);
        for (int i = 0; i < cells.size(); ++i) {
            // Without this, the width of a name or an amount would weigh in, and the columns would
            // differ from row to row.
            cells[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(
                cells[i], kStretch[i], (i == 0 ? Qt::AlignLeading : Qt::AlignTrailing) | Qt::AlignVCenter);
        }
        return line;
    };
    const auto end = [](platform::ui::TextBlock* t) {
        t->setHAlign(Qt::AlignTrailing);
        return t;
    };

    auto* head = new QWidget(body);
    QList<QWidget*> labels;
    for (const char* l : { "BRANCH", "NET TODAY", "CHANGE", "COVERS", "HEALTH" }) {
        auto* t = oneLine(
            homeText(app::tr(QString::fromLatin1(l)), 11, QFont::Bold, colmera::scheme().mutedText, head));
        labels << (labels.isEmpty() ? t : end(t));
    }
    QHBoxLayout* headLine = cellRow(head, labels);
    // Makes up for the 16 px chevron at the end of each branch row, which has no heading of its
    // own.
    headLine->addSpacing(16);
    col->addWidget(head);
    col->addWidget(homeRule(false, colmera::scheme().line, body));

    const bool hidden = _hide();
    bool first = true;
    for (const Json& r : rows) {
        if (!first)
            col->addWidget(new core::QlDivider(0, body));
        first = false;
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("homeBranchLine"));
        QList<QWidget*> cells;
        auto* name = oneLine(homeText(rowField(r, "name").is_null() ? kDash : rowText(r, "name"), 14,
            QFont::DemiBold, colmera::scheme().ink, line));
        name->setObjectName(QStringLiteral("homeBranchName"));
        cells << name;
        auto* net
            = end(oneLine(homeText(_money(rowNumber(r, "net")), 14, QFont::Bold, colmera::scheme().ink, line)));
        net->setTabular(true);
        net->setObjectName(QStringLiteral("homeBranchNet"));
        cells << net;
        QWidget* change = nullptr;
        if (hidden) {
            // Dots take the place of the percentage instead of leaving the cell out. A missing
            // cell would move covers and health one column to the left, under the wrong headings.
            auto* dots
                = end(homeText(QStringLiteral("••"), 13, QFont::Bold, colmera::scheme().mutedText, line));
            dots->setObjectName(QStringLiteral("homeBranchDelta"));
            change = dots;
        } else {
            // _branchDelta returns one of two kinds of widget, so it is pushed to the trailing
            // edge by a stretch in a wrapper rather than by aligning its text.
            auto* wrap = new QWidget(line);
            auto* w = new QHBoxLayout(wrap);
            w->setContentsMargins(0, 0, 0, 0);
            w->addStretch(1);
            w->addWidget(_branchDelta(r));
            change = wrap;
        }
        cells << change;
        auto* covers = end(oneLine(homeText(
            fmtNum(std::trunc(rowNumber(r, "covers"))), 14, QFont::Medium, colmera::scheme().secondaryText, line)));
        covers->setTabular(true);
        covers->setObjectName(QStringLiteral("homeBranchCovers"));
        cells << covers;
        auto* health = new QWidget(line);
        health->setObjectName(QStringLiteral("homeBranchHealth"));
        auto* h = new QHBoxLayout(health);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(5);
        h->addStretch(1);
        // The score comes from a different list than the row and is matched by the branch id. A
        // branch without a score gets a dash and no dot.
        if (const auto score = homeHealthOf(_figures.healthRows, rowField(r, "id"))) {
            // Bands 0 and 1 share the good dot, band 2 is attention, and anything above is
            // critical, so the colour is coarser than the bands.
            const int band = healthBand(*score);
            h->addWidget(new core::QlSeverityDot(band <= 1 ? core::QlSeverity::good
                                 : band == 2               ? core::QlSeverity::attention
                                                           : core::QlSeverity::critical,
                             7, health),
                0, Qt::AlignVCenter);
            auto* s = homeText(QString::number(*score), 14, QFont::Bold, colmera::scheme().ink, health);
            s->setTabular(true);
            s->setObjectName(QStringLiteral("homeBranchScore"));
            h->addWidget(s);
        } else {
            auto* s = homeText(kDash, 14, QFont::Bold, colmera::scheme().mutedText, health);
            s->setObjectName(QStringLiteral("homeBranchScore"));
            h->addWidget(s);
        }
        cells << health;
        QHBoxLayout* l = cellRow(line, cells);
        // Added after the cells and without a stretch factor, so it keeps its own width and takes
        // no share from the columns.
        auto* chevron = new platform::ui::GlyphWidget(
            platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 16, line);
        l->addWidget(chevron);
        col->addWidget(new core::Tappable(line, [this, r] { _openBranch(r); }));
    }
    return new core::QlPanel(body, QMargins(0, 4, 0, 4));
}

// Daily report -----------------------------------------------------------------------

void HomeScreen::_startShare()
{
    // Lets the click handler start the coroutine and return at once. _shareWhatsApp passes its
    // exceptions on after tidying up, and they end here in the log, since nobody awaits this task.
    [](QPointer<HomeScreen> self) -> QCoro::Task<> {
        try {
            if (self)
                co_await self->_shareWhatsApp();
        } catch (...) {
            qDebug() << "home: the daily report could not be prepared";
        }
    }(this);
}

QCoro::Task<> HomeScreen::_shareWhatsApp()
{
    // The button is disabled while a report is being prepared; this test also stops a second start
    // that comes by another way.
    if (_sharing)
        co_return;
    QPointer<HomeScreen> self(this);
    const AppState& st = AppState::instance();
    // Id, name and language are copied before the wait. The report then stays with the branch that
    // was chosen at the tap, even if another one is selected while its data loads.
    const std::optional<QString> branchId = st.selectedBranchId();
    const QString branchName = st.selectedBranchName();
    const bool arabic = st.isArabic();
    _sharing = true;
    // Drawn at once, so the button reads "Preparing…" and is disabled before the data is awaited.
    _build();

    // Kept apart from _status, so a failure in the report's data does not bring up the page's own
    // banner.
    DataStatus reportStatus;
    DailyReportData data;
    try {
        data
            = co_await DailyReport::load(branchId, branchName, arabic, reportStatus, timings().reportCompsMs);
    } catch (...) {
        if (self) {
            // The flag has to be cleared on this path too, or the button would stay disabled for
            // the life of the screen. The exception then goes on to _startShare.
            self->_sharing = false;
            self->_build();
        }
        throw;
    }
    if (!self)
        co_return;
    _sharing = false;
    _build();

    // A report with gaps is not shown; the message names what is missing. Labels may repeat when
    // several reads share one, so each is listed once in order of first appearance: A, B, A
    // becomes "A, B".
    if (reportStatus.hasFailures()) {
        QStringList distinct;
        for (const QString& l : reportStatus.failedLabels())
            if (!distinct.contains(l))
                distinct << l;
        platform::ui::showSnack(this, platform::ui::SnackTone::Warning,
            QStringLiteral("Report data incomplete (") + distinct.join(QStringLiteral(", "))
                + QStringLiteral(") — try again."));
        co_return;
    }
    // Tested after the failures, so that an empty list here means a day without sales and not a
    // read that went wrong.
    if (data.salesRows.empty()) {
        platform::ui::showSnack(this, platform::ui::SnackTone::Neutral,
            app::tr(QStringLiteral("No sales data for this day yet")));
        co_return;
    }
    const DailyReportScope scope { branchId, branchName, st.restaurantName() };
    // The sales data was loaded for this report, but the counts of alerts, low reviews and
    // five-star reviews are taken from the home figures as they stand now, and were not read
    // again.
    _showReportPreview(DailyReport::build(
        data, _figures.unreadAlerts, _figures.lowReviews48h, scope, _figures.fiveStarCount));
}

void HomeScreen::_showReportPreview(const QString& report)
{
    // Belongs to the window and not to the page's content, so a rebuild of the page while the
    // preview is open does not take the sheet with it.
    auto* sheet = new platform::ui::BottomSheet(window());
    sheet->setObjectName(QStringLiteral("homeReportPreview"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setPanelColor(colmera::scheme().surface);
    sheet->setTopRadius(20);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);
    col->addWidget(homeText(app::tr(QStringLiteral("Daily report preview")), 17, QFont::ExtraBold,
        colmera::scheme().ink, content, true));

    auto* scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    paintKindFill(scroll, QStringLiteral("QScrollArea"), colmera::scheme().raised, 12);
    auto* textLabel = new QLabel(report);
    textLabel->setObjectName(QStringLiteral("homeReportText"));
    // Plain text keeps QLabel from guessing at rich text, so characters in the report that look
    // like markup are shown as they are.
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textLabel->setWordWrap(true);
    textLabel->setLayoutDirection(Qt::LeftToRight);
    textLabel->setMargin(12);
    paintInk(textLabel, colmera::scheme().ink, 13, 0,
        QStringLiteral("background:%1;").arg(colmera::scheme().raised.name()));
    scroll->setWidget(textLabel);
    const int windowHeight = window() ? window()->height() : 800;
    // As tall as the report, up to 55 % of the window; longer reports scroll.
    const int reportHeight
        = int(report.count(QLatin1Char('\n')) + 1) * textLabel->fontMetrics().lineSpacing() + 40;
    // In a window 800 px high the limit is 440. With lines of 17 px, 21 lines need 21 × 17 + 40 =
    // 397 and fit, while 41 lines need 737 and scroll within 440. The limit does not fall below
    // 120, which matters in windows under about 218 px. Wrapped lines are not counted and are
    // reached by scrolling.
    scroll->setFixedHeight(std::min(reportHeight, std::max(120, int(windowHeight * 0.55))));
    col->addWidget(scroll);

    // Icon and words centred together (a styled button's own icon and text drift apart
    // in right-to-left).
    auto* open = homeButton(
        QIcon(), QString(),
        [](QPushButton* b) {
            paintKindFill(b, QStringLiteral("QPushButton"), colmera::success, 12,
                QStringLiteral("border:none;min-height:48px;min-width:0;padding:0;"));
        },
        content);
    auto* openRow = new QHBoxLayout(open);
    openRow->setContentsMargins(16, 0, 16, 0);
    openRow->setSpacing(8);
    auto* openIcon = new QLabel(open);
    openIcon->setPixmap(shellIconPixmap(QStringLiteral("chat"), colmera::white, 18));
    auto* openText
        = homeText(app::tr(QStringLiteral("Open WhatsApp")), 15, QFont::Bold, colmera::white, open);
    openText->setObjectName(QStringLiteral("homeOpenWhatsAppText"));
    // The icon and the text lie on top of the button and would otherwise catch the mouse
    // themselves. With this attribute, clicks and hovering go through to the button.
    for (QWidget* w : std::initializer_list<QWidget*> { openIcon, openText })
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    openRow->addStretch(1);
    openRow->addWidget(openIcon, 0, Qt::AlignVCenter);
    openRow->addWidget(openText, 0, Qt::AlignVCenter);
    openRow->addStretch(1);
    open->setObjectName(QStringLiteral("homeOpenWhatsApp"));
    const QUrl link = DailyReport::whatsAppLink(report);
    // The sheet deletes itself on closing, so the handler holds a guarded pointer and tests it.
    // The link is copied into the handler and does not need the sheet.
    QPointer<platform::ui::BottomSheet> guard(sheet);
    connect(open, &QPushButton::clicked, content, [guard, link] {
        // The sheet is finished before the launch, with "open" as its result, which tells this way
        // of closing from a mere dismissal.
        if (guard)
            guard->finishWith(QStringLiteral("open"));
        platform::launcher::launchExternal(link); // WhatsApp or a browser; the outcome is not reported
    });
    col->addWidget(open);
    sheet->setContent(content);
    sheet->open();
    // Emitted after the sheet is open, with the exact text that it shows and that the link was
    // made from.
    emit reportPreviewShown(sheet, report);
}

QUILLORA_REGISTER_SCREEN(HomeScreen)

} // namespace app
