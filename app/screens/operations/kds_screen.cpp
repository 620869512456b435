/*
 * Draws the kitchen board from one list of the day's orders and keeps it current. A load fetches
 * the orders, looks up names for waiter codes not yet known, stores both and calls the rebuild,
 * which makes the whole content again from the members. The free functions turn an order, a clock
 * value and the target into minutes, an age band, colours and texts, and the card builder only
 * lays their results out. Branch and target choices redraw the orders already held without
 * fetching. Loads can overlap, so a generation number decides which one may change the board and a
 * running count lets polls step aside.
 */
#include "app/screens/operations/kds_screen.h"

#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/services/pos_order_feed.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/clock/clock.h"
#include "platform/launcher/launcher.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/text_block.h"

#include <QActionGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace app {

namespace {

// The board keeps its dark look in both themes, as a kitchen screen does.
const QColor& kdsBoard()
{
    return colmera::darkBackground;
}
const QColor& kdsCardFill()
{
    return colmera::darkSurface;
}
const QColor& kdsInk()
{
    return colmera::darkText;
}
const QColor& kdsMuted()
{
    return colmera::darkMutedText;
}

platform::ui::TextBlock* kdsText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

// A card of the board: as wide as 0.82 of its height.
class KdsCardBox : public QWidget {
public:
    KdsCardBox(QColor frame, QWidget* parent)
        : QWidget(parent)
        , _frame(std::move(frame))
    {
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Without this flag the layout would not ask heightForWidth() and the cards would lose
        // their proportion.
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }
    // As tall as 0.82 of its width allows on a narrow board, held between 180 and 240 on
    // a wide one.
    bool hasHeightForWidth() const override { return true; }
    // The ratio holds for widths of about 148 to 196: 160 wide gives 195 tall. A width of 120
    // would give 146 and is raised to 180; 300 would give 366 and is cut to 240.
    int heightForWidth(int w) const override { return std::clamp(int(std::lround(w / 0.82)), 180, 240); }
    QSize sizeHint() const override { return { 240, heightForWidth(240) }; }
    QSize minimumSizeHint() const override { return { 160, 180 }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 2-pixel pen is centred on the path, so one pixel of inset on each side keeps the
        // whole stroke inside the widget.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(colmera::withOpacity(_frame, 0.7), 2));
        p.setBrush(kdsCardFill());
        p.drawRoundedRect(r, 16, 16);
        // The header band, tinted with the frame colour.
        QPainterPath clip;
        clip.addRoundedRect(r, 16, 16);
        // The band is a plain rectangle; clipping it to the card's rounded outline keeps its tint
        // out of the top corners.
        p.setClipPath(clip);
        p.fillRect(QRectF(r.left(), r.top(), r.width(), 44), colmera::withOpacity(_frame, 0.15));
    }

private:
    QColor _frame;
};

// A text on a filled, rounded ground: the branch chips and the duration badge.
class KdsPill : public QWidget {
public:
    // Takes over the text block by reparenting it, so callers may pass one without a parent. The
    // fixed size policy keeps the pill at the size of its text plus `pad` when the row around it
    // has room to spare.
    KdsPill(platform::ui::TextBlock* text, QColor fill, qreal radius, QMargins pad, QWidget* parent)
        : QWidget(parent)
        , _fill(std::move(fill))
        , _radius(radius)
    {
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(pad);
        text->setParent(this);
        h->addWidget(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_fill);
        p.drawRoundedRect(QRectF(rect()), _radius, _radius);
    }

private:
    QColor _fill;
    qreal _radius;
};

// A small figure of a person, for the guest count.
class KdsPeopleMark : public QWidget {
public:
    explicit KdsPeopleMark(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(14, 14);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kdsMuted());
        p.drawEllipse(QRectF(4, 1, 6, 6));
        p.drawRoundedRect(QRectF(2, 8, 10, 6), 3, 3);
    }
};

// A square of the legend.
QWidget* kdsLegendDot(const QColor& color, const QString& label, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    auto* dot = new QWidget(w);
    dot->setFixedSize(10, 10);
    paintRoundedFill(dot, color.name(), 2);
    h->addWidget(dot);
    h->addWidget(kdsText(label, 11, QFont::DemiBold, kdsMuted(), w));
    return w;
}

} // namespace

// --- rules

int kdsStoredTarget()
{
    // The value is kept as text and parsed here: " 45 " gives 45, while "abc", "0" and "-5" fall
    // back to the default. A positive number outside the menu's choices is accepted as it is, and
    // then no menu entry shows as checked.
    const std::optional<QString> stored = platform::prefs().getString(kKdsTargetKey);
    if (!stored)
        return kKdsDefaultTarget;
    bool ok = false;
    const int n = stored->trimmed().toInt(&ok);
    return ok && n > 0 ? n : kKdsDefaultTarget;
}

void kdsStoreTarget(int minutes)
{
    platform::prefs().setString(kKdsTargetKey, QString::number(minutes));
}

// Works on minutes of the day alone, without dates, so the result stays under 24 hours and the
// midnight case has to be put right at the end.
int kdsElapsedMin(const Json& order, const QDateTime& nowUtc)
{
    const std::optional<int> start = posMinuteOfDay(rowText(order, "time_in"));
    if (!start)
        return 0;
    int end = 0;
    if (posOrderClosed(order)) {
        // Falling back to the start makes the span 0 when a closed order has no readable closing
        // time.
        end = posMinuteOfDay(rowText(order, "time_out")).value_or(*start);
    } else {
        // Business time is a fixed three hours ahead of UTC, whatever zone the device is set to:
        // 22:30 UTC becomes 01:30, which is minute 90.
        const QTime local = nowUtc.toUTC().addSecs(3 * 3600).time();
        end = local.hour() * 60 + local.minute();
    }
    int elapsed = end - *start;
    // A negative span means midnight was passed: 23:50 is 1430 and 00:20 is 20, so -1410 plus 1440
    // gives 30.
    if (elapsed < 0)
        elapsed += 1440;
    return elapsed;
}

KdsAge kdsAgeOf(int elapsedMin, int targetMin)
{
    if (elapsedMin > targetMin)
        return KdsAge::Over;
    // With a target of 30 the limit is 24, so 25 to 30 minutes are Nearing and 31 is Over. With 15
    // it is 12, so 13 to 15 are Nearing. The Over test has to come first, since those minutes pass
    // this one too.
    if (elapsedMin > int(roundHalfAway(targetMin * 0.8)))
        return KdsAge::Nearing;
    return KdsAge::OnTime;
}

QColor kdsAgeColor(KdsAge age)
{
    switch (age) {
    case KdsAge::Over:
        return colmera::danger;
    case KdsAge::Nearing:
        return colmera::warning;
    case KdsAge::OnTime:
        break;
    }
    return colmera::success;
}

QString kdsFmtDur(int minutes)
{
    // Arabic writes the units as its short words: "18 د", "2 س 15 د".
    const bool arabic = appIsArabic();
    const QString m = arabic ? QStringLiteral(" د") : QStringLiteral("m");
    if (minutes < 60)
        return QString::number(minutes) + m;
    return QString::number(minutes / 60) + (arabic ? QStringLiteral(" س ") : QStringLiteral("h "))
        + QString::number(minutes % 60) + m;
}

QString kdsClosedAgo(const Json& order, const QDateTime& now)
{
    const QDateTime closed = posMomentOf(rowText(order, "time_out"));
    if (!closed.isValid())
        return {};
    // Positive when the order closed before `now`. The Arabic branch raises a negative span to 0,
    // so a closing time ahead of the clock reads there as no time passed.
    const qint64 seconds = closed.secsTo(now);
    // The board's own forms in English; the shared wording in Arabic.
    if (appIsArabic())
        return fmtTimeAgo(std::max<qint64>(0, seconds));
    const qint64 m = seconds / 60; // whole minutes, toward zero
    // Because the division drops the fraction toward zero, a closing time up to 59 seconds ahead
    // gives 0 and reads "just now"; from 60 seconds ahead it gives -1 and reads "now".
    if (m < 0)
        return QStringLiteral("now");
    if (m == 0)
        return QStringLiteral("just now");
    if (m < 60)
        return QString::number(m) + QStringLiteral("m ago");
    return QString::number(m / 60) + QStringLiteral("h ") + QString::number(m % 60) + QStringLiteral("m ago");
}

std::optional<QString> kdsWaiterOf(const Json& order, const QMap<qint64, QString>& names)
{
    const QString raw = rowText(order, "waiter_name").trimmed();
    if (raw.isEmpty())
        return std::nullopt;
    QString name = raw;
    // A code without a held name yields no waiter at all, so the bare number never reaches the
    // card. The name appears on a later rebuild once a load has brought it.
    if (const std::optional<qint64> code = posWaiterCode(order)) {
        name = names.value(*code).trimmed();
        if (name.isEmpty())
            return std::nullopt;
    }
    const QStringList words = name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // "Ali Hassan Omar" becomes "Ali Hassan"; names of one or two words are returned unchanged.
    if (words.size() >= 3)
        return words.at(0) + QLatin1Char(' ') + words.at(1);
    return name;
}

QString kdsTitleOf(const Json& order)
{
    if (!posHasTable(order))
        return app::tr(QStringLiteral("TALABAT"));
    return app::tr(QStringLiteral("Table")) + QLatin1Char(' ') + posTableOf(order);
}

QString kdsTotalText(const Json& order, bool arabic)
{
    // Rounded before formatting, with halves going away from zero: 12.5 becomes 13.
    const double total = roundHalfAway(rowNumber(order, "total"));
    return withCurrencyIn(arabic, fmtNum(total), QLatin1Char(' '));
}

QString kdsFriendlyError(const QString& text, const QString& shown)
{
    // The two known causes are searched for in `text`, not in `shown`, because `shown` may be
    // translated and would then no longer contain these English markers. The match is
    // case-sensitive.
    if (text.contains(QLatin1String("Unknown action")))
        return app::tr(QStringLiteral(
            "The live order feed isn't switched on yet. The POS read API (apex_read.php) needs "
            "its updated version deployed to add the orders_today feed."));
    if (text.contains(QLatin1String("APEX_API_KEY")))
        return app::tr(QStringLiteral("The POS API key isn't set on the server yet (APEX_API_KEY edge secret)."));
    return failureLine(QStringLiteral("Couldn't load live orders: "), shown.isEmpty() ? text : shown);
}

QStringList kdsBranches(const Rows& orders)
{
    // The set removes duplicates and sorts in one go. Orders without a branch name add nothing
    // here, so they get no chip and show up under "All" only.
    std::set<QString> names;
    for (const Json& o : orders)
        if (const QString b = rowText(o, "branch_name"); !b.isEmpty())
            names.insert(b);
    return QStringList(names.begin(), names.end());
}

Rows kdsFiltered(const Rows& orders, const std::optional<QString>& branch)
{
    // No value means all branches, which differs from an empty string: that would select just the
    // orders whose branch name is empty.
    if (!branch)
        return orders;
    Rows out;
    for (const Json& o : orders)
        if (rowText(o, "branch_name") == *branch)
            out.push_back(o);
    return out;
}

// --- the screen

KdsScreen::Timings& KdsScreen::timings()
{
    // One shared instance, returned by reference so that it can be changed. The poll period is
    // read once when a screen is constructed, the feed limit at the start of each fetch, so a new
    // period has to be set before the screen is made.
    static Timings t;
    return t;
}

KdsScreen::KdsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("KdsScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kdsBoard());
    setPalette(pal);
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // The saved target is a local read: it is in place before the first drawing.
    _targetMin = kdsStoredTarget();
    // The first drawing happens before any load runs, so the screen has its content from the
    // start; the load then redraws it in its loading state.
    rebuild();
    _load();
    _timer = opsPollTimer(this, QStringLiteral("kdsPoll"), timings().pollMs, [this] { _pollTick(); });
}

KdsScreen::~KdsScreen()
{
    // No tick should start a load on a screen that is going away. Loads still waiting for an
    // answer hold a QPointer, find it null and return without touching a member.
    if (_timer)
        _timer->stop();
}

void KdsScreen::_pollTick()
{
    _load(true);
}

void KdsScreen::setBranch(const std::optional<QString>& branch)
{
    _branch = branch;
    rebuild();
}

// The orders stay as they are; the rebuild sorts the same elapsed minutes into age bands again
// with the new target. The choice is then written to the preferences for the next start.
void KdsScreen::_setTarget(int minutes)
{
    _targetMin = minutes;
    rebuild();
    kdsStoreTarget(minutes);
}

QCoro::Task<> KdsScreen::_load(bool silent)
{
    // A poll waits its turn: while any load runs, the tick is dropped (the 15-s limit
    // on the feed call bounds how long that can be).
    if (silent && _running > 0)
        co_return;
    // The screen can be destroyed during either wait below, so after each co_await this pointer is
    // tested before a member is used. Any new co_await in this function needs the same test.
    QPointer<KdsScreen> self(this);
    // Each load takes the next number, and only the holder of the latest one may change the
    // orders, the error or the loading state. If load 1 answers after load 2 was started, 1 no
    // longer equals 2 and its orders are dropped.
    const quint64 generation = ++_generation;
    // Raised before the rebuild below, because the refresh button is disabled by looking at this
    // count together with _loading.
    ++_running;
    ++_loadsStarted;
    if (!silent) {
        _loading = true;
        _error.reset();
        rebuild();
    }
    try {
        const Rows orders = co_await fetchPosOrdersToday(timings().feedTimeoutMs);
        if (!self)
            co_return;
        const QMap<qint64, QString> found = co_await opsNewWaiterNames(orders, self->_waiterNames);
        if (!self)
            co_return;
        // Names are merged before the generation test: a name found by an overtaken load is still
        // valid and spares the next load from asking for it again.
        self->_waiterNames.insert(found);
        // Lowered ahead of the generation test so that an overtaken load gives up its place too;
        // otherwise the count would stay above 0 and every later poll would be dropped.
        --self->_running;
        if (generation != self->_generation)
            co_return; // a newer load was started and decides what the board shows
        self->_orders = orders;
        self->_loading = false;
        self->_error.reset();
        self->rebuild();
        emit self->loaded();
    } catch (...) {
        QString why, shown;
        try {
            // Rethrown to sort the failure by type. A feed error keeps its own text in `why` for
            // the marker search in kdsFriendlyError and its display wording in `shown`; other
            // failures use one friendly text for both.
            std::rethrow_exception(std::current_exception());
        } catch (const PosFeedError& e) {
            why = e.text();
            shown = failureReason(why, std::current_exception());
        } catch (...) {
            why = shown = friendlyError(std::current_exception());
        }
        if (!self)
            co_return;
        --self->_running;
        if (generation != self->_generation)
            co_return;
        self->_loading = false;
        // A failed poll leaves a filled board without an error, and the next tick tries again. A
        // failed load on request does record the error, but _body() shows it only while there are
        // no orders, so the old cards stay visible.
        if (!(silent && !self->_orders.empty()))
            self->_error = kdsFriendlyError(why, shown);
        self->rebuild();
        emit self->loaded();
    }
}

// Replaces the whole content instead of updating it, so each change of state ends with a call to
// this method. What lives only in the child widgets, such as a scroll position, is not carried
// over, and _targetButton and _topBar point to new objects afterwards.
void KdsScreen::rebuild()
{
    // The old board may hold the chip being tapped: it goes once that tap is over.
    replaceBody(_col, _content, bodyLeavesAtOnce);
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("kdsContent"));
    auto* col = new QVBoxLayout(_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Top bar: the target menu and a refresh button.
    auto* actions = new QWidget;
    auto* ah = new QHBoxLayout(actions);
    ah->setContentsMargins(0, 0, 0, 0);
    ah->setSpacing(6);
    _targetButton = new QToolButton(actions);
    _targetButton->setObjectName(QStringLiteral("targetButton"));
    _targetButton->setToolTip(app::tr(QStringLiteral("Service-time target")));
    _targetButton->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Clock, colmera::scheme().ink, 18));
    _targetButton->setFixedSize(36, 36);
    _targetButton->setAutoRaise(true);
    _targetButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(_targetButton);
    menu->setObjectName(QStringLiteral("targetMenu"));
    auto* group = new QActionGroup(menu);
    QPointer<KdsScreen> self(this);
    for (const int n : kKdsTargets) {
        QAction* a
            = menu->addAction(QString::number(n) + QLatin1Char(' ') + app::tr(QStringLiteral("min target")));
        a->setCheckable(true);
        a->setChecked(n == _targetMin);
        a->setData(n);
        group->addAction(a);
        // The change waits for the next turn of the event loop because _setTarget() rebuilds the
        // board, and that replaces the button owning this menu while the menu is still delivering
        // the signal.
        connect(a, &QAction::triggered, this, [self, n] {
            if (self)
                QTimer::singleShot(0, self, [self, n] {
                    if (self)
                        self->_setTarget(n);
                });
        });
    }
    _targetButton->setMenu(menu);
    ah->addWidget(_targetButton);
    auto* refresh = opsRefreshButton(actions, [self] {
        if (self)
            self->_load();
    });
    // Disabled only during a load that shows its loading state. A silent poll leaves _loading
    // false, so a refresh stays possible and overtakes the poll.
    refresh->setEnabled(!(_loading && _running > 0));
    ah->addWidget(refresh);
    // The count covers the orders of all branches, whichever chip is selected. A refresh over a
    // filled board keeps the count in place of the loading text.
    const QString subtitle = _loading && _orders.empty()
        ? app::tr(QStringLiteral("Loading…"))
        : fmtCount(_orders.size(), QStringLiteral("orders today"))
            + QStringLiteral(" · ") + app::tr(QStringLiteral("live"));
    _topBar = new AppTopBar(QStringLiteral("Kitchen Display"), subtitle, actions, _content);
    _topBar->setObjectName(QStringLiteral("kdsTopBar"));
    col->addWidget(_topBar);

    // There is no bar when none of the orders names a branch, so the null result has to be tested
    // before it is added.
    if (QWidget* bar = _branchBar())
        col->addWidget(bar);
    col->addWidget(_legend());
    col->addWidget(_body(_filtered()), 1);
    _col->addWidget(_content, 1);
}

QWidget* KdsScreen::_branchBar()
{
    const QStringList branches = _branches();
    if (branches.isEmpty())
        return nullptr;
    auto* scroll = platform::ui::clearScrollArea(nullptr);
    scroll->setObjectName(QStringLiteral("branchBar"));
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFixedHeight(52);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(8);
    QPointer<KdsScreen> self(this);
    auto chip = [&](const std::optional<QString>& value, const QString& label) {
        // Compares two optionals: with no branch chosen both are empty, which marks the "All" chip
        // as selected.
        const bool on = value == _branch;
        auto* t = kdsText(label, 12, QFont::DemiBold, on ? colmera::white : kdsMuted(), nullptr);
        auto* pill
            = new KdsPill(t, on ? colmera::accent : colmera::darkRaised, 16, QMargins(12, 7, 12, 7), nullptr);
        auto* tap = new core::Tappable(
            pill,
            [self, value] {
                if (self)
                    self->setBranch(value);
            },
            16);
        tap->setObjectName(QStringLiteral("branchChip"));
        tap->setProperty("branch", value ? *value : QString());
        tap->setProperty("selected", on);
        h->addWidget(tap);
    };
    chip(std::nullopt,
        app::tr(QStringLiteral("All")) + QStringLiteral(" · ") + QString::number(_orders.size()));
    // Counts come from the full order list, so they stay the same whichever branch is selected.
    for (const QString& b : branches)
        chip(b, b + QStringLiteral(" · ") + QString::number(kdsFiltered(_orders, b).size()));
    h->addStretch();
    scroll->setWidget(row);
    return scroll;
}

QWidget* KdsScreen::_legend()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("kdsLegend"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(14, 4, 14, 4);
    h->setSpacing(14);
    h->addWidget(kdsLegendDot(kdsAgeColor(KdsAge::OnTime), app::tr(QStringLiteral("On time")), w));
    h->addWidget(kdsLegendDot(kdsAgeColor(KdsAge::Nearing), app::tr(QStringLiteral("Nearing")), w));
    h->addWidget(kdsLegendDot(kdsAgeColor(KdsAge::Over), app::tr(QStringLiteral("Over")), w));
    h->addStretch();
    auto* target = kdsText(app::tr(QStringLiteral("Target")) + QLatin1Char(' ') + QString::number(_targetMin)
            + app::tr(QStringLiteral("m")),
        11, QFont::Bold, kdsInk(), w);
    target->setObjectName(QStringLiteral("legendTarget"));
    h->addWidget(target);
    return w;
}

QWidget* KdsScreen::_body(const Rows& shown)
{
    // The order of the tests matters: loading and error take over the body only while no orders
    // are held, then an empty selection gets its message, and otherwise the grid is drawn.
    if (_loading && _orders.empty()) {
        auto* l = new LoadingWidget(QStringLiteral("Loading live orders…"));
        l->setObjectName(QStringLiteral("kdsLoading"));
        return l;
    }
    auto centred = [](QWidget* top, const QString& message, QWidget* extra) {
        auto* w = new QWidget;
        auto* col = new QVBoxLayout(w);
        col->setContentsMargins(24, 24, 24, 24);
        col->addStretch();
        if (top)
            col->addWidget(top, 0, Qt::AlignHCenter);
        auto* t = kdsText(message, 14, QFont::DemiBold, kdsMuted(), w);
        t->setObjectName(QStringLiteral("kdsMessage"));
        t->setWrap(true);
        t->setHAlign(Qt::AlignHCenter);
        col->addWidget(t);
        if (extra)
            col->addWidget(extra, 0, Qt::AlignHCenter);
        col->addStretch();
        return w;
    };
    if (_error && _orders.empty()) {
        auto* retry = new QPushButton(app::tr(QStringLiteral("Retry")));
        retry->setObjectName(QStringLiteral("retryButton"));
        paintOutline(retry, kdsInk(), 8, QStringLiteral("padding:8px 18px;"));
        QPointer<KdsScreen> self(this);
        connect(retry, &QPushButton::clicked, this, [self] {
            if (self)
                self->_load();
        });
        return centred(
            new platform::ui::GlyphWidget(platform::ui::Glyph::NoWifi, kdsMuted(), 40), *_error, retry);
    }
    if (shown.empty())
        return centred(new platform::ui::GlyphWidget(platform::ui::Glyph::Shop, kdsMuted(), 40),
            app::tr(QStringLiteral("No orders yet today")), nullptr);

    auto* scroll = platform::ui::clearScrollArea(nullptr);
    scroll->setObjectName(QStringLiteral("kdsGrid"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setSpacing(10);
    // Read once for the whole grid, so all cards measure their age against the same moment.
    const QDateTime now = platform::clock().nowUtc();
    int i = 0;
    for (const Json& o : shown) {
        // Fills row by row with two cards each: the fifth order has i = 4 and lands in row 2,
        // column 0. Feed order is kept.
        grid->addWidget(_orderCard(o, now), i / 2, i % 2);
        ++i;
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // rowCount() is the index just past the last card row; this empty row takes the spare height,
    // so a few cards stay at the top.
    grid->setRowStretch(grid->rowCount(), 1);
    scroll->setWidget(page);
    return scroll;
}

QWidget* KdsScreen::_orderCard(const Json& order, const QDateTime& now)
{
    const int elapsed = kdsElapsedMin(order, now);
    const KdsAge age = kdsAgeOf(elapsed, _targetMin);
    const QColor c = kdsAgeColor(age);
    auto* card = new KdsCardBox(c, nullptr);
    card->setObjectName(QStringLiteral("orderCard"));
    card->setProperty("age", int(age));
    card->setProperty("elapsed", elapsed);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* title = kdsText(kdsTitleOf(order), 15, QFont::Bold, kdsInk(), card);
    title->setObjectName(QStringLiteral("cardTitle"));
    title->setMaxLines(1);
    header->addWidget(title, 1);
    auto* badge = kdsText(kdsFmtDur(elapsed), 12, QFont::Bold, colmera::white, nullptr);
    badge->setObjectName(QStringLiteral("cardDuration"));
    // The badge text is created without a parent because the pill adopts it.
    header->addWidget(new KdsPill(badge, colmera::fillUnderWhite(c), 10, QMargins(8, 3, 8, 3), card));
    col->addLayout(header);
    col->addSpacing(6);

    auto* where = new QHBoxLayout;
    where->setSpacing(6);
    where->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Shop, kdsMuted(), 14, card));
    QString line = rowText(order, "branch_name");
    if (line.isEmpty())
        line = QStringLiteral("-");
    if (const std::optional<QString> waiter = kdsWaiterOf(order, _waiterNames))
        line += QStringLiteral("  ·  ") + *waiter;
    auto* whereText = kdsText(line, 11, QFont::Normal, kdsMuted(), card);
    whereText->setObjectName(QStringLiteral("cardWhere"));
    whereText->setMaxLines(1);
    where->addWidget(whereText, 1);
    col->addLayout(where);

    const QString items = rowText(order, "items").trimmed();
    auto* itemsText = kdsText(items.isEmpty() ? app::tr(QStringLiteral("No items listed")) : items, 12,
        QFont::Normal, kdsInk(), nullptr);
    itemsText->setObjectName(QStringLiteral("cardItems"));
    itemsText->setWrap(true);
    // The card's height is capped, so a long item list scrolls inside the card and does not push
    // the footer out.
    auto* itemsScroll = platform::ui::clearScrollArea(card);
    itemsScroll->setWidgetResizable(true);
    itemsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    itemsScroll->setWidget(itemsText);
    col->addWidget(itemsScroll, 1);

    // A delivery order may carry a phone and an address: links of their own schemes only.
    const QUrl phone = posPhoneLink(order);
    const QUrl map = posMapLink(order);
    if (!phone.isEmpty() || !map.isEmpty()) {
        auto* links = new QHBoxLayout;
        links->setSpacing(8);
        auto link = [&](const QString& label, const QUrl& url, const char* name) {
            auto* b = new QPushButton(label, card);
            b->setObjectName(QString::fromLatin1(name));
            b->setFlat(true);
            b->setCursor(Qt::PointingHandCursor);
            paintLink(b, colmera::darkColors.accent, QStringLiteral("font-weight:600;padding:2px 4px;"));
            connect(b, &QPushButton::clicked, card, [url] {
                // The address comes from order data, so it is checked at the click and a link that
                // is not allowed does nothing.
                if (platform::launcher::isAllowed(url))
                    platform::launcher::launcher().openExternal(url);
            });
            links->addWidget(b);
        };
        if (!phone.isEmpty())
            link(app::tr(QStringLiteral("Call")), phone, "callLink");
        if (!map.isEmpty())
            link(app::tr(QStringLiteral("Map")), map, "mapLink");
        links->addStretch();
        col->addLayout(links);
    }

    auto* footer = new QHBoxLayout;
    footer->setSpacing(6);
    auto* total = kdsText(kdsTotalText(order, appIsArabic()), 13, QFont::Bold, kdsInk(), card);
    total->setObjectName(QStringLiteral("cardTotal"));
    footer->addWidget(total);
    // A missing count reads as 0, and then both the figure and the number are left out.
    const qint64 covers = wholeNumber(rowNumber(order, "covers")).value_or(0);
    if (covers > 0) {
        footer->addSpacing(6);
        footer->addWidget(new KdsPeopleMark(card));
        auto* guests = kdsText(QString::number(covers), 12, QFont::DemiBold, kdsMuted(), card);
        guests->setObjectName(QStringLiteral("cardCovers"));
        footer->addWidget(guests);
    }
    footer->addStretch();
    // The label is added even when the text is empty, as it is for an order without a full closing
    // time.
    auto* ago = kdsText(kdsClosedAgo(order, now), 11, QFont::Normal, kdsMuted(), card);
    ago->setObjectName(QStringLiteral("cardClosedAgo"));
    footer->addWidget(ago);
    col->addLayout(footer);
    return card;
}

QUILLORA_REGISTER_SCREEN(KdsScreen)

} // namespace app
