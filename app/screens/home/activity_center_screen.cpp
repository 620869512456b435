/*
 * Builds a live, filterable feed of activity events, grouped by day. A backend stream keeps the
 * newest page current, and reads on demand append older pages; both lists are merged, filtered and
 * turned into cards. Most changes of data or filters end in rebuild(), which discards the top bar,
 * chip rows and body and makes new ones. The search field stays outside those parts, so typing is
 * not interrupted. What has to outlive a rebuild, such as scroll offsets, chip states and the ids
 * already shown, is kept by the screen or read before the old widget goes. Loading begins with the
 * first show, not in the constructor.
 */
#include "app/screens/home/activity_center_screen.h"
#include "app/widgets/flat_looks.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/theme/text_style.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/nav/activity_event_sheet.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/command_center_parts.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/motion.h"
#include "platform/ui/on_screen.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spinner.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeLine>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

namespace {
namespace activity_center_local {

// The installed theme's words (they change with the theme, so they are read at use).
QColor liveGreen()
{
    return colmera::success;
}
QColor critical()
{
    return colmera::danger;
}
QColor warningWord()
{
    return colmera::warning;
}
// A selected chip carries white text on its colour.
QColor chipFill(const QColor& word)
{
    return colmera::fillUnderWhite(word);
}

// The newest page: every column, newest first (ties by id, so pages are stable).
platform::backend::QueryBuilder newestEvents()
{
    // The chained calls change q itself, which is why the chain's result can be dropped and q
    // returned.
    auto q = platform::backend::BackendClient::instance().from(QStringLiteral("activity_events"));
    q.select()
        .order(QStringLiteral("happened_at"))
        .order(QStringLiteral("id"))
        .limit(ActivityCenterScreen::kPageSize);
    return q;
}

// The page of events older than what the feed holds.
platform::backend::QueryBuilder olderEvents(const Rows& held)
{
    auto q = platform::backend::BackendClient::instance().from(QStringLiteral("activity_events"));
    q.select();
    // If the held rows yield no cursor, no bound is added and the query is the same as in
    // newestEvents().
    if (const auto cursor = activityCursor(held))
        activityOlderThan(q, *cursor);
    // Order and page size must match newestEvents(): a page continues where the held rows end only
    // if both sort the same way.
    q.order(QStringLiteral("happened_at")).order(QStringLiteral("id")).limit(ActivityCenterScreen::kPageSize);
    return q;
}

// A pill with a label and an optional icon: filled with its colour when selected.
QColor activityBlend(const QColor& from, const QColor& to, qreal t)
{
    // Linear per channel, alpha included: t = 0 gives `from`, t = 1 gives `to`, and a channel
    // going from 0.2 to 0.6 is 0.4 at t = 0.5. Callers keep t within 0 to 1, so the channels stay
    // in range.
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
        from.greenF() + (to.greenF() - from.greenF()) * t, from.blueF() + (to.blueF() - from.blueF()) * t,
        from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

// Draws itself from _level, where 0 is the plain look and 1 the selected one; border, fill, icon
// and text are blended by it. The chip is not updated after construction: a changed selection
// means a new chip, which animates from the old state to the new one.
class ActivityFilterChip : public QAbstractButton {
public:
    // `wasSelected`: the state the chip showed before this build; a change animates.
    ActivityFilterChip(const QString& label, bool selected, bool wasSelected, const QColor& color,
        const QString& icon, QWidget* parent)
        : QAbstractButton(parent)
        , _level(wasSelected ? 1 : 0)
        , _color(color)
        , _icon(icon)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFont(TextStyle::of(12.5, QFont::DemiBold, colmera::scheme().ink).font(font()));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        const qreal target = selected ? 1 : 0;
        const int ms = platform::ui::motionMs(140);
        // Both values are exactly 0 or 1 here, so == is reliable. With no change, or when
        // motionMs() gives no time, the final look applies at once and no animation is created.
        if (ms <= 0 || _level == target) {
            _level = target;
            return;
        }
        // Owned by the chip, so a rebuild that deletes the chip halfway also ends its animation.
        // The replacement chip then starts from the state this one was heading for.
        auto* anim = new QVariantAnimation(this);
        anim->setDuration(ms);
        anim->setStartValue(_level);
        anim->setEndValue(target);
        connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            _level = v.toReal();
            update();
        });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    QSize sizeHint() const override
    {
        // 14 points of padding on both sides make 28; an icon adds its 16 plus a gap of 4. A text
        // 50 wide gives a chip 78 wide, or 98 with an icon.
        const int w = fontMetrics().horizontalAdvance(text()) + 28 + (_icon.isEmpty() ? 0 : 20);
        return { w, 34 };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-point inset puts the 1-point outline on pixel centres, so it stays sharp and is
        // not cut at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(activityBlend(colmera::scheme().line, _color, _level), 1));
        p.setBrush(activityBlend(colmera::scheme().surface, _color, _level));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        QRectF textBox = QRectF(rect()).adjusted(14, 0, -14, 0);
        if (!_icon.isEmpty()) {
            const QRectF iconBox(rtl ? width() - 14 - 16 : 14, (height() - 16) / 2.0, 16, 16);
            paintShellIcon(p, iconBox, _icon, activityBlend(_color, colmera::white, _level));
            // The text gives up 20 points on the icon's side. In a chip 98 wide it is centred in
            // 34 to 84, or in 14 to 64 when mirrored, with the icon then at 68 to 84.
            textBox = rtl ? textBox.adjusted(0, 0, -20, 0) : textBox.adjusted(20, 0, 0, 0);
        }
        p.setPen(activityBlend(colmera::scheme().secondaryText, colmera::white, _level));
        p.setFont(font());
        p.drawText(textBox, Qt::AlignCenter, text());
    }

private:
    qreal _level;
    QColor _color;
    QString _icon;
};

// "● Live": the dot's opacity follows the screen's pulse. A change repaints the dot
// alone, and only when its drawn opacity changed.
class ActivityLiveBadge : public QWidget {
public:
    explicit ActivityLiveBadge(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("liveBadge"));
        // The font has to be set first, because the fixed width on the next line is measured with
        // it. The extra 36 are 24 for the dot's side, 8 at the other end and 4 of slack around the
        // text.
        setFont(TextStyle::of(12, QFont::Bold, liveGreen()).font(font()));
        setFixedSize(fontMetrics().horizontalAdvance(label()) + 36, 28);
    }
    void setLevel(qreal level)
    {
        // On 8 bits, as it is drawn.
        QColor next = colmera::withOpacity(liveGreen(), level);
        // QColor keeps alpha in 16 bits. Reading it as 0 to 255 and writing it back rounds it, so
        // alphas such as 32800 and 32850 both become step 128 and compare equal, which saves a
        // repaint that would show nothing new.
        next.setAlpha(next.alpha());
        if (next == _dot)
            return;
        _dot = next;
        // One point more on each side covers the antialiased rim, which would otherwise keep
        // traces of the previous opacity.
        update(dotBox().toAlignedRect().adjusted(-1, -1, 1, 1));
    }
    static QString label() { return app::tr(QStringLiteral("Live")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(colmera::withOpacity(liveGreen(), 0.25), 1));
        p.setBrush(colmera::withOpacity(liveGreen(), 0.08));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        p.setPen(Qt::NoPen);
        p.setBrush(_dot);
        p.drawEllipse(dotBox());
        p.setPen(liveGreen());
        p.setFont(font());
        const QRectF textBox
            = rtl ? QRectF(8, 0, width() - 32, height()) : QRectF(24, 0, width() - 32, height());
        p.drawText(textBox, Qt::AlignCenter, label());
    }

private:
    QRectF dotBox() const
    {
        // The centre lies 14 points from the start edge, so the dot covers 10 to 18 and leaves 6
        // points before the text box at 24.
        const qreal cx = layoutDirection() == Qt::RightToLeft ? width() - 14 : 14;
        return { cx - 4, height() / 2.0 - 4, 8, 8 };
    }
    // A badge made by a rebuild starts at full strength and takes up the pulse's level at its next
    // step.
    QColor _dot = liveGreen();
};

// A magnifying glass for the search field.
QIcon searchIcon()
{
    QPixmap pm(36, 36);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colmera::scheme().mutedText, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QRectF(7, 7, 17, 17));
    p.drawLine(QPointF(21.5, 21.5), QPointF(29, 29));
    // Set after painting, so the coordinates above count raw pixels. The 36 pixel image then
    // measures 18 points and stays sharp on dense displays.
    pm.setDevicePixelRatio(2);
    return QIcon(pm);
}

QWidget* thinDivider(QWidget* parent)
{
    QWidget* d = ccDivider(parent, true);
    d->setFixedHeight(22);
    return d;
}

// A horizontally scrolling row for chips.
QScrollArea* chipScroller(QWidget* row)
{
    // The bars are hidden but still hold the scroll position, which rebuildChips() reads and
    // restores. The height of 40 is a chip's 34 plus the row's margins of 3 above and below.
    auto* area = platform::ui::clearScrollArea();
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFixedHeight(40);
    area->setWidget(row);
    return area;
}

// A text on a rounded tinted pill.
QWidget* activityPill(platform::ui::TextBlock* label, const QColor& fill, const char* name)
{
    auto* pill = new QWidget;
    pill->setObjectName(QLatin1String(name));
    pill->setAttribute(Qt::WA_StyledBackground);
    paintBox(pill, fill, {}, 8);
    auto* h = new QHBoxLayout(pill);
    h->setContentsMargins(7, 1, 7, 1);
    // The label may arrive without a parent; from here on the pill owns it. The fixed size policy
    // below keeps the pill as wide as its text plus 14, even in a row that stretches.
    label->setParent(pill);
    h->addWidget(label);
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return pill;
}

QColor severityBorder(const QString& severity)
{
    // Other severities, including "info" and unknown words, fall through to the neutral line
    // colour, so a new severity needs a branch here to stand out.
    if (severity == QLatin1String("critical"))
        return colmera::withOpacity(critical(), 0.45);
    if (severity == QLatin1String("warning"))
        return colmera::withOpacity(warningWord(), 0.40);
    return colmera::scheme().line;
}

} // namespace activity_center_local
using namespace activity_center_local;
} // namespace

ActivityCenterScreen::Timings& ActivityCenterScreen::timings()
{
    // One shared instance, handed out by reference so that callers can change it. syncPulse()
    // reads the pulse length again when it starts the timeline from the beginning, but not when it
    // resumes a paused one.
    static Timings t;
    return t;
}

ActivityCenterScreen::ActivityCenterScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ActivityCenterScreen"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);

    // About 12 steps a second: the dot's opacity changes by a few percent per step, and
    // the window is not woken at the display's rate for it.
    _pulse = new QTimeLine(timings().pulseMs, this);
    // A loop count of 0 means endless. The curve is linear because the slot shapes the rise and
    // fall itself; QTimeLine's default easing would distort it.
    _pulse->setLoopCount(0);
    _pulse->setEasingCurve(QEasingCurve::Linear);
    _pulse->setUpdateInterval(kPulseStepMs);
    // At t = 0.25 the inner term is 0.5 and the level 0.75; at t = 0.5 the level is 1. The badge
    // is looked up at each step because rebuildTop() replaces it.
    connect(_pulse, &QTimeLine::valueChanged, this, [this](qreal t) {
        // 0.5 -> 1 -> 0.5 once per cycle.
        if (auto* badge = static_cast<ActivityLiveBadge*>(_liveDot))
            badge->setLevel(0.5 + 0.5 * (1 - std::abs(2 * t - 1)));
    });

    // Filter bar, line 1: the search field.
    auto* searchRow = new QWidget(this);
    auto* sh = new QHBoxLayout(searchRow);
    sh->setContentsMargins(16, 6, 16, 4);
    sh->setSpacing(0);
    _searchField = new QLineEdit(searchRow);
    _searchField->setObjectName(QStringLiteral("activitySearch"));
    _searchField->setMinimumHeight(44);
    _searchField->addAction(searchIcon(), QLineEdit::LeadingPosition);
    // No text colour here: the palette's text and placeholder colours apply (a style
    // sheet colour would draw the placeholder in it at half strength).
    paintField(_searchField,
        { .kinds = QStringLiteral("QLineEdit"), .ground = colmera::scheme().surface,
            .border = colmera::scheme().line, .radius = 12, .padding = QStringLiteral("0 8px"),
            .extra = QStringLiteral("font-size:14px;") });
    sh->addWidget(_searchField, 1);
    auto* clear = new QToolButton(searchRow);
    clear->setObjectName(QStringLiteral("clearSearch"));
    clear->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::scheme().mutedText, 16));
    clear->setAutoRaise(true);
    clear->setFixedSize(36, 36);
    clear->hide();
    _clearSearch = clear;
    sh->addWidget(clear);
    connect(_searchField, &QLineEdit::textChanged, this, [this](const QString& t) { setSearch(t); });
    // Clearing the field fires textChanged, so the filter, this button's visibility and the list
    // are updated by setSearch() as for typed text.
    connect(clear, &QToolButton::clicked, this, [this] { _searchField->clear(); });
    _col->addWidget(searchRow);

    connect(&AppState::instance(), &AppState::changed, this, [this] { rebuild(); });
    // Must come after the search row is built: rebuildTop() writes the field's placeholder, and
    // the insert positions count that row.
    rebuild();
    new platform::ui::LivelinessWatch(this, [this] { syncPulse(); });
}

ActivityCenterScreen::~ActivityCenterScreen()
{
    // QWidget deletes the children only after this object's own members are gone. Ending the
    // stream and the pulse here keeps their slots from running on destroyed members.
    if (_stream)
        _stream->cancel();
    _pulse->stop();
}

void ActivityCenterScreen::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Showing the screen again does not reload anything; the stream opened the first time keeps
    // running while the screen is hidden.
    if (!_started)
        _start();
    syncPulse();
}

void ActivityCenterScreen::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    syncPulse();
}

// The one place that decides whether the dot pulses. It compares the wanted state with the
// timeline's actual one, so it can be called at any time and repeated calls change nothing.
void ActivityCenterScreen::syncPulse()
{
    const bool run = _started && platform::ui::livelyOnScreen(this);
    const auto state = _pulse->state();
    if (run && state != QTimeLine::Running) {
        // Resuming continues from the paused position, so the dot does not jump. A fresh start
        // takes the current length, raised to at least 1 because QTimeLine rejects a duration of
        // 0.
        if (state == QTimeLine::Paused) {
            _pulse->resume();
        } else {
            _pulse->setDuration(std::max(1, timings().pulseMs));
            _pulse->start();
        }
    } else if (!run && state == QTimeLine::Running) {
        _pulse->setPaused(true);
    }
}

void ActivityCenterScreen::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // Texts are translated while the widgets are built, so a new language shows only after
    // building them again.
    if (e->type() == QEvent::LanguageChange)
        rebuild();
}

void ActivityCenterScreen::_start()
{
    if (_started)
        return;
    _started = true;
    // _seed() hands back control at its first wait, so the single read and the stream run side by
    // side and whichever brings rows first fills the feed.
    _seed();
    _subscribe();
}

// Unfiltered on purpose: the paging cursor and the list of branches are taken from it, and both
// would go wrong if they depended on what the filters hide.
Rows ActivityCenterScreen::_all() const
{
    return activityMerge(_liveRows, _olderRows);
}

QStringList ActivityCenterScreen::_branchOptions() const
{
    return activityBranchOptions(_all());
}

Rows ActivityCenterScreen::_filtered() const
{
    // One moment for the whole pass, so rows close to a time window's edge are judged against the
    // same limit.
    const QDateTime now = platform::clock().nowUtc();
    Rows out;
    for (const Json& r : _all())
        if (activityRowPasses(r, _filters, now))
            out.push_back(r);
    return out;
}

QString ActivityCenterScreen::subtitleText() const
{
    // The count covers the held events that pass the filters, not the total in the backend, so it
    // can grow when older pages are loaded.
    if (_loading)
        return app::tr(QStringLiteral("Connecting…"));
    return fmtCount(_filtered().size(), QStringLiteral("events"));
}

void ActivityCenterScreen::setWindow(ActivityWindow window)
{
    _filters.window = window;
    rebuild();
}

void ActivityCenterScreen::toggleSeverity(const QString& severity)
{
    // One severity at a time: tapping "critical" while it is active goes back to "all", while
    // tapping "warning" then replaces it.
    _filters.severity = _filters.severity == severity ? QStringLiteral("all") : severity;
    rebuild();
}

void ActivityCenterScreen::toggleModule(const QString& module)
{
    // An empty optional means no module filter. Tapping the active module therefore has the same
    // effect as clearModule().
    if (_filters.module == module)
        _filters.module.reset();
    else
        _filters.module = module;
    rebuild();
}

void ActivityCenterScreen::clearModule()
{
    _filters.module.reset();
    rebuild();
}

// std::nullopt lifts the branch filter; the picker's first entry passes it.
void ActivityCenterScreen::setBranch(const std::optional<QString>& branch)
{
    _filters.branch = branch;
    rebuild();
}

void ActivityCenterScreen::setSearch(const QString& text)
{
    // Serves both callers from code and the field's own signal. A differing text is first written
    // to the field, whose signal calls this again with equal texts, and that second call does the
    // filtering. The two therefore cannot drift apart.
    if (_searchField->text() != text) {
        _searchField->setText(text); // comes back through textChanged
        return;
    }
    _filters.search = text;
    _clearSearch->setVisible(!text.isEmpty());
    // The chips do not depend on the search text, so they are left standing while the user types.
    rebuildTop();
    rebuildBody();
}

void ActivityCenterScreen::setLiveRows(Rows rows)
{
    // Once older pages are shown, events that slide out of the live window stay in the
    // feed (at the head of the older rows), so no gap opens between the two.
    if (_pagedOnce) {
        // Example with ids: holding 5, 4, 3 live and 2, 1 older, a new window of 6, 5, 4 drops 3,
        // and the older rows become 3, 2, 1. Rows are compared by id, so an event whose other
        // fields changed counts as kept.
        QSet<QString> kept;
        for (const Json& r : rows)
            kept.insert(rowText(r, "id"));
        Rows dropped;
        for (const Json& r : _liveRows)
            if (!kept.contains(rowText(r, "id")))
                dropped.push_back(r);
        _olderRows.insert(_olderRows.begin(), dropped.begin(), dropped.end());
    }
    // Last, because the comparison above still needs both the old and the new rows.
    _liveRows = std::move(rows);
}

void ActivityCenterScreen::applyLive(Rows rows)
{
    setLiveRows(std::move(rows));
    // Fresh rows end the loading state and clear an earlier error. Both are set before rebuild(),
    // since rebuildBody() checks them before it looks at the rows.
    _loading = false;
    _error.reset();
    rebuild();
}

QCoro::Task<> ActivityCenterScreen::_seed()
{
    // The screen can be deleted during the wait, so members are touched afterwards only through
    // this guarded pointer.
    QPointer<ActivityCenterScreen> self(this);
    try {
        const Json rows = co_await newestEvents().execute();
        // If the stream has delivered rows in the meantime, they stay and this read is discarded,
        // so that an older answer cannot overwrite them.
        if (!self || !self->_liveRows.empty())
            co_return;
        self->applyLive(rowsOf(rows));
    } catch (...) {
        // The stream is still awaited.
    }
}

void ActivityCenterScreen::_subscribe()
{
    // On a retry the previous stream is cancelled before a new one is opened, so the screen holds
    // one at a time.
    if (_stream) {
        _stream->cancel();
        _stream->deleteLater();
    }
    // Table, order and limit mirror newestEvents(), because both sources fill _liveRows and
    // replace each other's result.
    platform::backend::RealtimeQuery q;
    q.table = QStringLiteral("activity_events");
    q.primaryKey = QStringLiteral("id");
    q.orderColumn = QStringLiteral("happened_at");
    q.ascending = false;
    q.limit = kPageSize;
    _stream = platform::backend::BackendClient::instance().stream(q, this);
    connect(_stream, &platform::backend::RealtimeStream::rowsChanged, this,
        [this](const Json& rows) { _onEmission(rows); });
    connect(_stream, &platform::backend::RealtimeStream::failed, this,
        [this](const QString& message) { _onStreamError(message); });
}

void ActivityCenterScreen::_onEmission(const Json& rows)
{
    Rows next = rowsOf(rows);
    // An empty emission does not wipe a filled feed. If nothing is held yet it is accepted, which
    // ends the loading state and shows the empty message.
    if (next.empty() && !_liveRows.empty())
        return;
    applyLive(std::move(next));
}

// When the stream fails, one plain read is tried, and the error appears only if that fails too.
// The message is taken by value because it is used after the wait, when a referenced string could
// be gone.
QCoro::Task<> ActivityCenterScreen::_onStreamError(QString message)
{
    QPointer<ActivityCenterScreen> self(this);
    try {
        const Json rows = co_await newestEvents().execute();
        if (!self)
            co_return;
        self->applyLive(rowsOf(rows));
    } catch (...) {
        if (!self)
            co_return;
        self->_loading = false;
        // The stream's message is shown, not the failed read's. While it is set, rebuildBody()
        // puts the error in place of the list, even if rows are held.
        self->_error = message;
        self->rebuild();
    }
}

QCoro::Task<> ActivityCenterScreen::_loadMore()
{
    // A second tap during a running load would ask for the same page and append it twice.
    if (_loadingMore || !_moreAvailable)
        co_return;
    QPointer<ActivityCenterScreen> self(this);
    _loadingMore = true;
    // Redraws the body at once so that the button gives way to the spinner while the read runs.
    rebuildBody();
    try {
        const Json rows = co_await olderEvents(_all()).execute();
        if (!self)
            co_return;
        const Rows page = rowsOf(rows);
        self->_olderRows.insert(self->_olderRows.end(), page.begin(), page.end());
        // A short page means the end is reached. If the last page happens to be full, one more
        // load returns no rows and then removes the button.
        self->_moreAvailable = int(page.size()) == kPageSize;
        // From now on setLiveRows() keeps the events that leave the live window.
        self->_pagedOnce = true;
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load older events: "), why), critical());
    }
    // Reached after success and failure alike. A failed load leaves _moreAvailable as it was, so
    // the button returns and the user can try again.
    self->_loadingMore = false;
    self->rebuild();
}

void ActivityCenterScreen::_retry()
{
    // A fresh stream, and one read of the newest page that replaces what is held (a
    // failure shows the same error again).
    const QString previous = _error.value_or(QString());
    _loading = true;
    _error.reset();
    rebuild();
    _subscribe();
    // The failure handler is reused for its read of the newest page; no new failure has happened
    // at this point.
    _onStreamError(previous);
}

void ActivityCenterScreen::_openEvent(const Json& row)
{
    showActivityEventSheet(this, row);
}

void ActivityCenterScreen::_pickBranch()
{
    auto* sheet = new platform::ui::BottomSheet(this);
    sheet->setObjectName(QStringLiteral("branchPicker"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(12, 16, 12, 20);
    col->setSpacing(2);
    // A click may come when the screen or the sheet is already gone, so the handlers hold guarded
    // pointers to both.
    QPointer<ActivityCenterScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // Captures the locals by reference, which is fine because it is called only inside this
    // function. The click handler it creates lives longer and copies what it needs.
    const auto addEntry = [&](const QString& label, const std::optional<QString>& value) {
        // Two empty optionals compare equal, so "All branches" gets the check mark when no branch
        // is chosen.
        const bool current = _filters.branch == value;
        auto* b = new QPushButton(label, content);
        b->setObjectName(value ? QStringLiteral("branch_") + *value : QStringLiteral("branch_all"));
        b->setMinimumHeight(46);
        b->setCursor(Qt::PointingHandCursor);
        if (current)
            b->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Check, colmera::scheme().green, 18));
        b->setLayoutDirection(layoutDirection());
        // "left" is the start edge: style sheets mirror it for right-to-left.
        paintHoverLink(b, colmera::scheme().ink, colmera::scheme().raised, 10,
            QStringLiteral("text-align:left;padding:0 14px;border-radius:10px;font-size:15px;font-weight:%1;")
                .arg(current ? 700 : 400));
        connect(b, &QPushButton::clicked, content, [self, guard, value] {
            if (self)
                self->setBranch(value);
            if (guard)
                guard->finishWith(QStringLiteral("picked"));
        });
        col->addWidget(b);
    };
    addEntry(app::tr(QStringLiteral("All branches")), std::nullopt);
    for (const QString& name : _branchOptions())
        addEntry(name, name);
    sheet->setContent(content);
    sheet->open();
}

QWidget* ActivityCenterScreen::chip(const QString& name, const QString& label, bool selected,
    const QColor& color, const QString& icon, std::function<void()> onTap)
{
    // The name is the key to the state shown by the previous build, so it must be unique. Moving
    // from "Today" to "24h" finds true then false for the first and false then true for the
    // second, so these two animate and the rest stand still. A chip built for the first time
    // defaults to its current state and does not animate.
    const bool was = _chipSelected.value(name, selected);
    _chipSelected.insert(name, selected);
    auto* c = new ActivityFilterChip(label, selected, was, color, icon, nullptr);
    c->setObjectName(name);
    connect(c, &QAbstractButton::clicked, this, std::move(onTap));
    return c;
}

QWidget* ActivityCenterScreen::branchChip()
{
    const bool chosen = _filters.branch.has_value();
    auto* b = new QPushButton;
    b->setObjectName(QStringLiteral("branchChip"));
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(34);
    if (chosen) {
        b->setText(*_filters.branch);
        paintSolidButton(b, colmera::deepGreen.name(), 17,
            QStringLiteral("padding:0 14px;font-size:12.5px;font-weight:600;min-height:34px;max-height:34px;"));
    } else {
        b->setText(app::tr(QStringLiteral("Branch")) + QStringLiteral("  ▾"));
        b->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Pin, colmera::scheme().green, 16));
        paintChip(b, colmera::scheme().surface, colmera::scheme().secondaryText, colmera::scheme().line, 17,
            QStringLiteral("padding:0 12px;font-size:12.5px;font-weight:600;min-height:32px;max-height:32px;"));
    }
    connect(b, &QPushButton::clicked, this, [this] { _pickBranch(); });
    return b;
}

namespace {
// Takes a built part off the screen at once (so lookups see only the new one) and
// deletes it once the event that may be running inside it has returned.
void activityCenterDrop(QVBoxLayout* col, QWidget*& part)
{
    if (!part)
        return;
    col->removeWidget(part);
    part->hide();
    // Without a parent the widget belongs to no one, so the deleteLater() that follows is what
    // frees it. Clearing the pointer through the reference resets the caller's member too.
    part->setParent(nullptr);
    part->deleteLater();
    part = nullptr;
}
} // namespace

// The order matters for the layout. At first it holds just the search row: the top bar goes in at
// 0, the chips at 2 and the body at the end. Later each part is removed and put back at the same
// place.
void ActivityCenterScreen::rebuild()
{
    rebuildTop();
    rebuildChips();
    rebuildBody();
}

void ActivityCenterScreen::rebuildTop()
{
    activityCenterDrop(_col, _top);
    auto* badge = new ActivityLiveBadge(nullptr);
    // Points the pulse at the new badge right away, since the old one is about to be deleted.
    _liveDot = badge;
    _top = new AppTopBar(QStringLiteral("Activity Center"), subtitleText(), badge, this);
    _top->setObjectName(QStringLiteral("activityTopBar"));
    _col->insertWidget(0, _top);
    // The field itself is not rebuilt, so its placeholder is renewed here to follow a language
    // change.
    _searchField->setPlaceholderText(app::tr(QStringLiteral("Search everything")));
}

void ActivityCenterScreen::rebuildChips()
{
    // The chip rows keep where they were scrolled to.
    QList<int> scrolled;
    // Read before the rows are dropped. Both rows are created in the same order each time, so an
    // index refers to the same row before and after.
    if (_chipRows)
        for (auto* area : _chipRows->findChildren<QScrollArea*>())
            scrolled << area->horizontalScrollBar()->value();
    activityCenterDrop(_col, _chipRows);
    _chipRows = new QWidget(this);
    _chipRows->setObjectName(QStringLiteral("activityChips"));
    auto* rows = new QVBoxLayout(_chipRows);
    rows->setContentsMargins(0, 0, 0, 4);
    rows->setSpacing(0);

    // Line 2: windows, severities and the branch.
    auto* line = new QWidget;
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(16, 3, 16, 3);
    h->setSpacing(6);
    const std::pair<const char*, ActivityWindow> windows[] = { { "Today", ActivityWindow::Today },
        { "24h", ActivityWindow::Hours24 }, { "48h", ActivityWindow::Hours48 },
        { "Week", ActivityWindow::Week }, { "All", ActivityWindow::All } };
    for (const auto& [label, window] : windows) {
        // Structured bindings cannot be captured portably by a lambda, so the value is copied
        // first.
        const ActivityWindow w = window;
        // The object name, and with it the key of the remembered chip state, uses the untranslated
        // label and therefore survives a language change.
        h->addWidget(chip(QStringLiteral("window_") + QLatin1String(label), app::tr(QLatin1String(label)),
            _filters.window == w, chipFill(colmera::accent), {}, [this, w] { setWindow(w); }));
    }
    h->addWidget(thinDivider(line));
    h->addWidget(
        chip(QStringLiteral("severity_critical"), QStringLiteral("⚠ ") + app::tr(QStringLiteral("Critical")),
            _filters.severity == QLatin1String("critical"), chipFill(critical()), {},
            [this] { toggleSeverity(QStringLiteral("critical")); }));
    h->addWidget(chip(QStringLiteral("severity_warning"), app::tr(QStringLiteral("Warnings")),
        _filters.severity == QLatin1String("warning"), chipFill(warningWord()), {},
        [this] { toggleSeverity(QStringLiteral("warning")); }));
    // The branches come from the held events, so without any there is nothing to pick and both the
    // divider and the chip are left out.
    if (!_branchOptions().isEmpty()) {
        h->addWidget(thinDivider(line));
        h->addWidget(branchChip());
    }
    h->addStretch();
    rows->addWidget(chipScroller(line));

    // Line 3: modules.
    auto* mods = new QWidget;
    auto* mh = new QHBoxLayout(mods);
    mh->setContentsMargins(16, 3, 16, 3);
    mh->setSpacing(6);
    mh->addWidget(chip(QStringLiteral("module_all"), app::tr(QStringLiteral("All")),
        !_filters.module.has_value(), chipFill(colmera::accent), {}, [this] { clearModule(); }));
    for (const ActivityModuleStyle& s : activityModuleStyles()) {
        // Module chips filter by key, so an entry without one has nothing to filter by.
        if (s.key.isEmpty())
            continue;
        const QString key = s.key;
        mh->addWidget(chip(QStringLiteral("module_") + key, app::tr(s.label), _filters.module == key, chipFill(s.color),
            s.icon, [this, key] { toggleModule(key); }));
    }
    mh->addStretch();
    rows->addWidget(chipScroller(mods));
    // Position 2 is behind the top bar and the search row, and in front of the body if that is
    // still in place.
    _col->insertWidget(2, _chipRows);
    if (!scrolled.isEmpty()) {
        const auto areas = _chipRows->findChildren<QScrollArea*>();
        // Delayed until the layout has run: before that the new bars have no range and would clamp
        // the value to 0. The row widget is the timer's context, so if it is deleted first, the
        // call is dropped and the area pointers are not used.
        QTimer::singleShot(0, _chipRows, [areas, scrolled] {
            for (int i = 0; i < std::min<int>(int(areas.size()), int(scrolled.size())); ++i)
                areas[i]->horizontalScrollBar()->setValue(scrolled[i]);
        });
    }
}

QWidget* ActivityCenterScreen::sectionHeading(ActivityDay day, int count)
{
    auto* w = new QWidget;
    // Named after the untranslated day, so the name is the same in every language.
    w->setObjectName(QStringLiteral("section_") + activityDayName(day));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(2, 10, 2, 8);
    h->setSpacing(8);
    auto* name = styledText(app::tr(activityDayName(day)).toUpper(),
        TextStyle::of(11.5, QFont::Bold, colmera::scheme().secondaryText), w);
    name->setObjectName(QStringLiteral("sectionName"));
    h->addWidget(name);
    auto* number
        = styledText(QString::number(count), TextStyle::of(11, QFont::Bold, colmera::scheme().secondaryText));
    number->setObjectName(QStringLiteral("sectionCount"));
    h->addWidget(activityPill(number, colmera::scheme().line, "sectionBadge"));
    // The stretch lets the line take up the width left over by the name and the count.
    h->addWidget(ccDivider(w), 1);
    return w;
}

QWidget* ActivityCenterScreen::eventCard(const Json& row)
{
    const ActivityModuleStyle& style = activityStyleOf(rowText(row, "module"));
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(activityModuleTile(style, 40, box), 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    auto* title
        = styledText(activityTitleText(row), TextStyle::of(14, QFont::Bold, colmera::scheme().ink), box);
    title->setObjectName(QStringLiteral("cardTitle"));
    title->setMaxLines(1);
    first->addWidget(title, 1);
    auto* badge = styledText(app::tr(style.label), TextStyle::of(10.5, QFont::Bold, style.color));
    badge->setObjectName(QStringLiteral("moduleBadge"));
    first->addWidget(
        activityPill(badge, colmera::withOpacity(style.color, 0.10), "moduleBadgePill"), 0, Qt::AlignVCenter);
    texts->addLayout(first);
    // Trimming serves only the test here: a description of blanks gets no line, while a real one
    // is shown as it is. The branch and actor below are shown trimmed.
    if (const QString d = rowText(row, "description"); !d.trimmed().isEmpty()) {
        auto* desc = styledText(d, TextStyle::of(12.5, QFont::Normal, colmera::scheme().secondaryText), box);
        desc->setMaxLines(2);
        texts->addWidget(desc);
    }
    auto* foot = new QHBoxLayout;
    foot->setSpacing(4);
    const TextStyle footStyle = TextStyle::of(11.5, QFont::Medium, colmera::scheme().mutedText);
    if (const QString branch = rowText(row, "branch_name").trimmed(); !branch.isEmpty()) {
        foot->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::Pin, colmera::scheme().mutedText, 13, box));
        auto* b = styledText(branch, footStyle, box);
        b->setMaxLines(1);
        foot->addWidget(b);
        foot->addSpacing(8);
    }
    if (const QString actor = rowText(row, "actor_name").trimmed(); !actor.isEmpty()) {
        auto* icon = new QLabel(box);
        icon->setPixmap(shellIconPixmap(QStringLiteral("person"), colmera::scheme().mutedText, 13));
        foot->addWidget(icon);
        auto* a = styledText(actor, footStyle, box);
        a->setMaxLines(1);
        foot->addWidget(a);
    }
    foot->addStretch();
    const QDateTime at = activityMoment(row);
    // Without a valid time the label stays but is empty, so the footer keeps its structure.
    auto* age = styledText(at.isValid() ? activityRelTime(at) : QString(), footStyle, box);
    age->setObjectName(QStringLiteral("cardAge"));
    foot->addWidget(age);
    texts->addLayout(foot);
    h->addLayout(texts, 1);
    h->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 16, box),
        0, Qt::AlignVCenter);

    AppCard::Options o;
    o.padding = QMargins(12, 12, 10, 12);
    // A null severity is treated as "info", which severityBorder() gives the neutral line.
    o.borderColor
        = severityBorder(rowField(row, "severity").is_null() ? QStringLiteral("info") : rowText(row, "severity"));
    QPointer<ActivityCenterScreen> self(this);
    // The row is copied into the handler because the list it comes from is a local of
    // rebuildBody() and is gone by the time of a tap.
    o.onTap = [self, row] {
        if (self)
            self->_openEvent(row);
    };
    auto* card = new AppCard(box, o);
    const QString id = rowText(row, "id");
    card->setObjectName(QStringLiteral("event_") + id);
    // The card sits in a slot whose 8 points below it are the gap to the next; a new
    // card starts those 8 points lower and rises into place while it fades in.
    auto* slot = new QWidget;
    auto* slotCol = new QVBoxLayout(slot);
    slotCol->setContentsMargins(0, 0, 0, 8);
    slotCol->addWidget(card);
    // Cards are made anew at each rebuild, so without this set the whole list would fade in on
    // every filter tap. Ids stay in it, so an event that was filtered out returns without
    // animation.
    if (!_shownIds.contains(id)) {
        _shownIds.insert(id);
        if (const int ms = platform::ui::motionMs(260); ms > 0) {
            auto* fade = new QGraphicsOpacityEffect(card);
            fade->setOpacity(0);
            card->setGraphicsEffect(fade);
            slotCol->setContentsMargins(0, 8, 0, 0);
            auto* anim = new QVariantAnimation(slot);
            anim->setDuration(ms);
            anim->setStartValue(0.0);
            anim->setEndValue(1.0);
            anim->setEasingCurve(QEasingCurve::OutCubic);
            connect(anim, &QVariantAnimation::valueChanged, slot, [fade, slotCol](const QVariant& v) {
                const qreal t = v.toReal();
                fade->setOpacity(t);
                // The two margins add up to about 8 throughout, for example 6 and 2 at t = 0.25,
                // so the card moves while the cards below it hardly shift.
                slotCol->setContentsMargins(0, qRound(8 * (1 - t)), 0, qRound(8 * t));
            });
            // Removing the effect also deletes it, which is why this waits until no more value
            // changes can use it. Left in place, it would make the card take the slower route
            // through an offscreen image at each repaint.
            connect(anim, &QVariantAnimation::finished, card, [card] { card->setGraphicsEffect(nullptr); });
            anim->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    return slot;
}

QWidget* ActivityCenterScreen::loadMoreButton()
{
    auto* wrap = new QWidget;
    auto* h = new QHBoxLayout(wrap);
    h->setContentsMargins(0, 6, 0, 0);
    h->addStretch();
    // _loadMore() sets this flag and redraws the body, so the button is replaced and cannot be
    // tapped while a load runs.
    if (_loadingMore) {
        auto* busy = new QWidget(wrap);
        busy->setObjectName(QStringLiteral("loadingMore"));
        auto* bh = new QHBoxLayout(busy);
        bh->setContentsMargins(0, 8, 0, 8);
        bh->setSpacing(8);
        bh->addWidget(new platform::ui::Spinner(colmera::scheme().accent, 16, 2, busy));
        bh->addWidget(styledText(app::tr(QStringLiteral("Loading…")),
            TextStyle::of(13, QFont::DemiBold, colmera::scheme().mutedText), busy));
        h->addWidget(busy);
    } else {
        auto* b = new QPushButton(app::tr(QStringLiteral("Load older events")), wrap);
        b->setObjectName(QStringLiteral("loadOlder"));
        b->setCursor(Qt::PointingHandCursor);
        b->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::ArrowDown, colmera::scheme().accent, 16));
        b->setFlat(true);
        b->setMinimumHeight(40);
        paintLink(b, colmera::scheme().accent, QStringLiteral("font-size:13.5px;font-weight:700;padding:0 12px;"));
        connect(b, &QPushButton::clicked, this, [this] { _loadMore(); });
        h->addWidget(b);
    }
    h->addStretch();
    return wrap;
}

void ActivityCenterScreen::rebuildBody()
{
    int scrolled = 0;
    if (_body) {
        // Must be read before the old body is dropped. The loading, error and empty states have no
        // list position, so the next list then starts at the top.
        if (auto* old = qobject_cast<QScrollArea*>(_body))
            scrolled = old->verticalScrollBar()->value();
        activityCenterDrop(_col, _body);
    }
    // The states are checked in a fixed order: loading, error, nothing to show, list. Each path
    // adds one body with stretch 1 and emits rebuilt() before it returns.
    if (_loading) {
        _body = new LoadingWidget(app::tr(QStringLiteral("Loading activity...")), this);
        _col->addWidget(_body, 1);
        emit rebuilt();
        return;
    }
    if (_error) {
        auto* err = new ErrorWidget2(
            QStringLiteral("Could not load activity: ") + *_error, [this] { _retry(); }, this);
        err->setObjectName(QStringLiteral("activityError"));
        _body = err;
        _col->addWidget(_body, 1);
        emit rebuilt();
        return;
    }
    const Rows shown = _filtered();
    if (shown.empty()) {
        auto* empty = new QWidget(this);
        empty->setObjectName(QStringLiteral("activityEmpty"));
        auto* v = new QVBoxLayout(empty);
        v->addStretch();
        auto* icon = new platform::ui::GlyphWidget(
            platform::ui::Glyph::Info, colmera::scheme().mutedText, 40, empty);
        v->addWidget(icon, 0, Qt::AlignHCenter);
        auto* t = styledText(app::tr(QStringLiteral("No activity matches these filters")),
            TextStyle::of(14.5, QFont::DemiBold, colmera::scheme().mutedText), empty);
        t->setHAlign(Qt::AlignHCenter);
        v->addWidget(t);
        // One share of the free space above and two below place the message about a third of the
        // way down.
        v->addStretch(2);
        _body = empty;
        _col->addWidget(_body, 1);
        emit rebuilt();
        return;
    }

    auto* scroll = platform::ui::clearScrollArea(this);
    scroll->setObjectName(QStringLiteral("activityList"));
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    // The end leaves room for the shell's floating bar.
    col->setContentsMargins(16, 4, 16, 110);
    col->setSpacing(0);
    // Taken once, so that midnight passing during the loop cannot put an event into two sections
    // or into none.
    const QDateTime now = platform::clock().nowUtc();
    // This list sets the order of the sections. Within a section the rows keep the order of the
    // filtered feed.
    for (ActivityDay day : { ActivityDay::Today, ActivityDay::Yesterday, ActivityDay::Older }) {
        Rows rows;
        for (const Json& r : shown)
            if (activityDayOf(r, now) == day)
                rows.push_back(r);
        // A day without events gets no heading.
        if (rows.empty())
            continue;
        col->addWidget(sectionHeading(day, int(rows.size())));
        for (const Json& r : rows)
            col->addWidget(eventCard(r));
    }
    if (_moreAvailable)
        col->addWidget(loadMoreButton());
    col->addStretch();
    scroll->setWidget(page);
    _body = scroll;
    _col->addWidget(_body, 1);
    // Waits for the layout, as the new bar has no range yet. If the new list is shorter, the value
    // is clamped to its end. The scroll area is the context, so the call is dropped if another
    // rebuild deletes it first.
    if (scrolled > 0)
        QTimer::singleShot(
            0, scroll, [scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
    emit rebuilt();
}

QUILLORA_REGISTER_SCREEN(ActivityCenterScreen)

} // namespace app
