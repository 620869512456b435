/*
 * Draws the page from state instead of patching widgets: _build() reads _values, _counts, _status
 * and _loading and replaces the scroll area's whole content. Signals from the app state, view
 * context and permissions run _changed(), which rebuilds at once but starts a load only when the
 * load key differs. _load() first draws the loading state, then reads the permitted figures and
 * counts and stores them together, unless a newer load has begun meanwhile. Results are matched by
 * untranslated label, so labels must be unique among a profile's figures and among its alerts.
 * Breakdown sheets load on their own and leave this state alone.
 */
#include "app/dashboards/role_dashboard.h"

#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/dashboards/dashboard_ui.h"
#include "app/l10n/translations.h"
#include "app/services/permission_service.h"
#include "app/state/view_context.h"
#include "app/theme/palette.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/spinner.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

const QString kLoadingDots = QStringLiteral("\u2026");
// Also the fallback handed to the guard for a failed figure, and what kpiText() returns for a
// label that has no stored value.
const QString kFailedDash = QStringLiteral("\u2014");

// Figures and alerts share one DataStatus, so the prefix keeps equal labels apart: "kpi:Orders"
// and "alert:Orders" are separate entries.
QString kpiStatusKey(const QString& label)
{
    return QStringLiteral("kpi:") + label;
}

QString alertStatusKey(const QString& label)
{
    return QStringLiteral("alert:") + label;
}

// The figure tiles and quick actions pass no parent, because they hand the card to a Tappable
// straight away.
platform::ui::Surface* roleCard(QWidget* parent = nullptr)
{
    auto* card = new platform::ui::Surface(parent);
    card->setFill(colmera::scheme().surface);
    card->setBorder(colmera::scheme().line);
    card->setRadius(14);
    return card;
}

QWidget* breakdownGroup(const DashGroup& g, bool heading, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    if (heading) {
        auto* row = new QHBoxLayout;
        auto* title = dashText(g.title.toUpper(), 12, QFont::ExtraBold, colmera::scheme().mutedText, box);
        title->setMaxLines(1);
        row->addWidget(title, 1);
        // The count is part of the heading row, so it is not shown when the caller passes heading
        // as false.
        if (g.count)
            row->addWidget(dashText(*g.count, 12, QFont::ExtraBold, colmera::scheme().mutedText, box));
        col->addLayout(row);
    }
    auto* card = roleCard(box);
    auto* lines = new QVBoxLayout(card);
    lines->setContentsMargins(14, 4, 14, 4);
    lines->setSpacing(0);
    for (int i = 0; i < g.rows.size(); ++i) {
        const DashRow& r = g.rows[i];
        // Rules go between rows only: three rows get two rules, and a single row gets none.
        if (i > 0) {
            auto* rule = new QWidget(card);
            rule->setFixedHeight(1);
            // HexArgb writes the colour as #AARRGGBB, so a translucent line colour keeps its alpha
            // in the style sheet.
            rule->setStyleSheet(
                QStringLiteral("background:%1;").arg(colmera::scheme().line.name(QColor::HexArgb)));
            lines->addWidget(rule);
        }
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 9, 0, 9);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* label = dashText(r.label, 14, QFont::DemiBold, colmera::scheme().ink, card);
        label->setMaxLines(1);
        texts->addWidget(label);
        if (r.sub) {
            auto* sub = dashText(*r.sub, 12, QFont::Normal, colmera::scheme().mutedText, card);
            sub->setMaxLines(2);
            texts->addWidget(sub);
        }
        line->addLayout(texts, 1);
        if (!r.value.isEmpty())
            line->addWidget(
                dashText(r.value, 14, QFont::Bold, colmera::scheme().ink, card), 0, Qt::AlignVCenter);
        lines->addLayout(line);
    }
    col->addWidget(card);
    return box;
}

// Fills an empty column for one of three states: still loading (done is false), finished with
// nothing to list, or finished with groups. The title row and the note come before that choice, so
// a result without groups still shows its total and note.
void fillBreakdown(QVBoxLayout* col, QWidget* owner, const DashKpi& kpi, const QColor& accent,
    const std::optional<DashBreakdown>& result, bool done)
{
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new platform::ui::GlyphWidget(kpi.icon, accent, 22));
    auto* title = dashText(app::tr(kpi.label), 17, QFont::ExtraBold, colmera::scheme().ink, owner, true);
    title->setMaxLines(1);
    head->addWidget(title, 1);
    if (result && result->total)
        head->addWidget(dashText(*result->total, 20, QFont::ExtraBold, colmera::scheme().ink, owner, true));
    col->addLayout(head);
    if (result && result->note) {
        auto* note
            = dashText(app::tr(*result->note), 13, QFont::Normal, colmera::scheme().secondaryText, owner);
        note->setObjectName(QStringLiteral("breakdownNote"));
        col->addWidget(note);
    }
    if (!done) {
        // The title above the spinner comes from the figure itself, so the sheet says what is
        // loading before any result exists.
        col->addWidget(
            new platform::ui::Spinner(colmera::scheme().accent, 32, 4, owner), 0, Qt::AlignHCenter);
    } else if (!result || result->empty()) {
        auto* none = dashText(app::tr(QStringLiteral("Nothing to show yet.")), 14, QFont::Normal,
            colmera::scheme().mutedText, owner);
        none->setObjectName(QStringLiteral("breakdownEmpty"));
        col->addWidget(none);
    } else {
        // A lone group without a count gets no heading, since the sheet's title already names it.
        // Two groups, or one with a count, get headings.
        for (const DashGroup& g : result->groups)
            col->addWidget(breakdownGroup(g, result->groups.size() > 1 || g.count.has_value(), owner));
    }
    col->addStretch(1);
}

} // namespace

// The separator keeps the two parts distinct: profile "sales" gives "sales|all" without a branch
// and "sales|7" for branch "7", so switching between them counts as a change.
QString roleDashboardKey(const QString& profileId, const BranchScope& branch)
{
    return profileId + QLatin1Char('|') + (branch ? *branch : QStringLiteral("all"));
}

KpiGridShape kpiGridShape(int visible)
{
    if (visible <= 1)
        return { 1, 3.4 };
    if (visible == 2)
        return { 2, 1.7 };
    return { 3, 1.0 };
}

QString alertCountText(bool loading, bool failed, qint64 count)
{
    // Loading is tested before failure, so a failure left from the previous load does not show
    // during a new one. The count is ignored in both cases, which keeps the fallback 0 of a failed
    // read from looking like a real zero.
    if (loading)
        return kLoadingDots;
    return failed ? kFailedDash : QString::number(count);
}

RoleDashboard::RoleDashboard(DashboardProfile profile, QWidget* parent)
    : QWidget(parent)
    , _profileData(std::move(profile))
{
    setObjectName(QStringLiteral("RoleDashboard"));
    _scroll = dashScrollArea(this);
    // _scroll and _refresh must exist before _changed() runs at the end of the constructor:
    // _build() writes into the first and _startLoad() passes on the second.
    _refresh = new platform::ui::RefreshAction(this, [this] { _startLoad(); });
    connect(&AppState::instance(), &AppState::changed, this, &RoleDashboard::_changed);
    connect(&ViewContext::instance(), &ViewContext::changed, this, &RoleDashboard::_changed);
    connect(&PermissionService::instance(), &PermissionService::changed, this, &RoleDashboard::_changed);
    // _loadedKey is still empty here, so this call differs from any key and starts the first load.
    _changed();
}

// Asks the permission service afresh on each call and keeps the profile's order. _build() and
// _load() therefore each work from the permissions in force when they run.
QList<DashKpi> RoleDashboard::_kpis() const
{
    QList<DashKpi> out;
    for (const DashKpi& k : _profileData.kpis)
        if (PermissionService::instance().can(k.moduleKey))
            out << k;
    return out;
}

QList<DashAlert> RoleDashboard::_alerts() const
{
    QList<DashAlert> out;
    for (const DashAlert& a : _profileData.alerts)
        if (PermissionService::instance().can(a.moduleKey))
            out << a;
    return out;
}

QList<DashAction> RoleDashboard::_actions() const
{
    QList<DashAction> out;
    for (const DashAction& a : _profileData.actions)
        if (PermissionService::instance().can(a.moduleKey))
            out << a;
    return out;
}

QString RoleDashboard::kpiText(const QString& label) const
{
    // During a load every figure shows dots, even one whose earlier value is still in _values.
    // Afterwards a missing entry means that no successful read was stored.
    if (_loading)
        return kLoadingDots;
    return _values.value(label, kFailedDash);
}

QString RoleDashboard::alertText(const QString& label) const
{
    // The status is asked as well as the count, because a failed read leaves no entry in _counts
    // and the default 0 alone would not tell it from a true zero.
    return alertCountText(_loading, !_status.ok(alertStatusKey(label)), _counts.value(label, 0));
}

void RoleDashboard::_changed()
{
    const QString key = roleDashboardKey(_profileData.id, dashBranchInView());
    // Rebuilds even when the key is unchanged, since a permission change can add or remove items
    // without changing profile or branch.
    _build();
    if (_loadedKey != key) {
        // Stored before the load starts, so more signals for the same key do not start a second
        // one. It also stays set when reads fail; trying again is left to the refresh action and
        // the banner.
        _loadedKey = key;
        _startLoad();
    }
}

void RoleDashboard::_startLoad()
{
    dashRunLoad(_refresh, [this] { return _load(); });
}

// Reads everything for one branch and publishes it in a single step. After the first co_await the
// page may be gone or a newer load may be running, so results gather in locals and members are
// touched again only after the check near the end.
QCoro::Task<void> RoleDashboard::_load()
{
    QPointer<RoleDashboard> self(this);
    // Marks this load as the newest. If load 1 is waiting when a branch change starts load 2,
    // _generation becomes 2, and load 1 finds its own 1 outdated and drops its results.
    const quint64 generation = ++_generation;
    ++_loadsStarted;
    _loading = true;
    _build();
    // Branch and item lists are taken once, before any waiting, so all reads cover the same branch
    // and the indexes below stay matched to their tasks.
    const BranchScope branch = dashBranchInView();
    const QList<DashKpi> kpis = _kpis();
    const QList<DashAlert> alerts = _alerts();

    // Collected apart from _status, so the page keeps its previous status until this load is
    // complete.
    auto status = std::make_shared<DataStatus>();
    // QCoro tasks start running when they are created, so creating them all before the first
    // co_await lets the reads overlap instead of running one after another.
    std::vector<QCoro::Task<QString>> values;
    for (const DashKpi& k : kpis) {
        // The guarded lambda captures its own copies of loader and branch, so it does not depend
        // on variables of this loop step.
        const DashValueLoader loader = k.loader;
        values.push_back(status->guard<QString>(
            kpiStatusKey(k.label), [loader, branch] { return loader(branch); }, kFailedDash,
            app::tr(k.label)));
    }
    std::vector<QCoro::Task<qint64>> counts;
    for (const DashAlert& a : alerts) {
        const DashCounter counter = a.counter;
        counts.push_back(status->guard<qint64>(
            alertStatusKey(a.label), [counter, branch] { return counter(branch); }, qint64(0),
            app::tr(a.label)));
    }
    QHash<QString, QString> newValues;
    QHash<QString, qint64> newCounts;
    for (int i = 0; i < kpis.size(); ++i) {
        const QString v = co_await std::move(values[size_t(i)]);
        // A failed figure is left out rather than stored as its fallback, so values() holds only
        // figures that were really read.
        if (status->ok(kpiStatusKey(kpis[i].label)))
            newValues.insert(kpis[i].label, v);
    }
    for (int i = 0; i < alerts.size(); ++i) {
        const qint64 n = co_await std::move(counts[size_t(i)]);
        if (status->ok(alertStatusKey(alerts[i].label)))
            newCounts.insert(alerts[i].label, n);
    }
    // The pointer is tested first, because reading _generation needs a living page.
    if (!self || generation != self->_generation)
        co_return;
    self->_values = std::move(newValues);
    self->_counts = std::move(newCounts);
    self->_status = *status;
    // Cleared only after values, counts and status are in place, so the rebuild below draws a
    // consistent set.
    self->_loading = false;
    self->_build();
}

void RoleDashboard::_go(QWidget* screen)
{
    dashGo(this, screen);
}

// Makes a new content widget and swaps it in. Since the old tree is destroyed, no pointer to a
// tile, row or banner may be kept from one build to the next.
void RoleDashboard::_build()
{
    auto* content = new QWidget;
    QVBoxLayout* col = dashColumn(content);
    col->addWidget(_header());
    col->addWidget(dashCaption(_profileData.title, _profileData.accent, content));
    auto* banner = new DataStatusBanner(
        _status, [this] { _startLoad(); }, {}, content);
    banner->refresh();
    col->addWidget(banner);
    const QList<DashKpi> kpis = _kpis();
    if (!kpis.isEmpty())
        col->addWidget(_kpiRow(kpis));
    if (_profileData.ctaBuilder) {
        // The builder runs on each tap, so the target screen is created only when it is asked for.
        const DashScreenBuilder builder = _profileData.ctaBuilder;
        QPointer<RoleDashboard> self(this);
        col->addWidget(dashBarButton(
            app::tr(_profileData.ctaLabel.value_or(QStringLiteral("Open"))), _profileData.accent,
            [self, builder] {
                if (self)
                    self->_go(builder());
            },
            QStringLiteral("openButton"), content));
    }
    const QList<DashAlert> alerts = _alerts();
    if (!alerts.isEmpty())
        col->addWidget(_attention(alerts));
    const QList<DashAction> actions = _actions();
    if (!actions.isEmpty())
        col->addWidget(_quickActions(actions));
    dashEndPage(col);
    // Read before the swap, because QScrollArea deletes its old widget when a new one is set.
    // Restoring it keeps the user's place across rebuilds, and the scroll bar clamps the value if
    // the new page is shorter.
    const int scroll = _scroll->verticalScrollBar() ? _scroll->verticalScrollBar()->value() : 0;
    _scroll->setWidget(content);
    _scroll->verticalScrollBar()->setValue(scroll);
}

QWidget* RoleDashboard::_header()
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(dashDisc(_profileData.icon, _profileData.accent, 44, box));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = dashText(dashOwnerName(), 17, QFont::ExtraBold, colmera::scheme().ink, box, true);
    name->setMaxLines(1);
    texts->addWidget(name);
    auto* title = dashText(app::tr(_profileData.title), 13, QFont::Normal, colmera::scheme().mutedText, box);
    title->setMaxLines(1);
    texts->addWidget(title);
    row->addLayout(texts, 1);
    dashHeaderActions(row, this);
    return box;
}

QWidget* RoleDashboard::_kpiRow(const QList<DashKpi>& kpis)
{
    QList<QWidget*> tiles;
    for (const DashKpi& k : kpis)
        tiles << _kpiTile(k);
    // The shape follows the permitted figures, not the profile's full list: five figures of which
    // two are permitted give two columns.
    const KpiGridShape shape = kpiGridShape(int(kpis.size()));
    auto* grid = new DashTileGrid(tiles, shape.columns, shape.aspect);
    grid->setObjectName(QStringLiteral("kpiGrid"));
    return grid;
}

QWidget* RoleDashboard::_kpiTile(const DashKpi& kpi)
{
    auto* card = roleCard();
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->addWidget(new platform::ui::GlyphWidget(kpi.icon, _profileData.accent, 18));
    top->addStretch(1);
    // The chevron marks the tiles that can be opened; the same test decides below whether the tile
    // gets a tap action.
    if (kpi.breakdown)
        top->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 12));
    col->addLayout(top);
    col->addStretch(1);
    auto* value = dashText(kpiText(kpi.label), 22, QFont::ExtraBold, colmera::scheme().ink, card, true);
    value->setFitWidth(true);
    value->setObjectName(QStringLiteral("kpiValue"));
    col->addWidget(value);
    auto* label = dashText(app::tr(kpi.label), 12, QFont::Medium, colmera::scheme().mutedText, card);
    label->setMaxLines(1);
    col->addWidget(label);
    std::function<void()> onTap;
    if (kpi.breakdown) {
        QPointer<RoleDashboard> self(this);
        // Copied because the reference points into a list local to _build(), which is gone by the
        // time the user taps.
        const DashKpi copy = kpi;
        onTap = [self, copy] {
            if (self)
                self->_showBreakdown(copy);
        };
    }
    // A figure without a breakdown passes an empty function here; it is still wrapped, so all
    // tiles are of the same kind in the grid.
    auto* tap = new core::Tappable(card, onTap, 14);
    // Uses the untranslated label, so the object name is the same in every language.
    tap->setObjectName(QStringLiteral("kpi_") + kpi.label);
    if (onTap)
        tap->setCursor(Qt::PointingHandCursor);
    return tap;
}

QWidget* RoleDashboard::_attention(const QList<DashAlert>& alerts)
{
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 6, 0, 0);
    col->setSpacing(8);
    col->addWidget(dashCaption(QStringLiteral("Attention Required"), colmera::scheme().mutedText, box));
    auto* card = roleCard(box);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < alerts.size(); ++i) {
        if (i > 0) {
            auto* rule = new QWidget(card);
            rule->setFixedHeight(1);
            rule->setStyleSheet(
                QStringLiteral("background:%1;").arg(colmera::scheme().line.name(QColor::HexArgb)));
            rows->addWidget(rule);
        }
        rows->addWidget(_alertRow(alerts[i]));
    }
    col->addWidget(card);
    return box;
}

QWidget* RoleDashboard::_alertRow(const DashAlert& alert)
{
    // The colour follows the stored count, not the text in the pill. A failed read has no entry
    // and turns grey, while during a reload the previous count still applies: a row that had 4
    // shows its dots in red.
    const qint64 count = _counts.value(alert.label, 0);
    const QColor color = count > 0 ? QColor(0xB9, 0x1C, 0x1C) : QColor(0x8A, 0x81, 0x77);
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new platform::ui::GlyphWidget(alert.icon, color, 20));
    auto* label = dashText(app::tr(alert.label), 14, QFont::DemiBold, colmera::scheme().ink, box);
    label->setMaxLines(1);
    row->addWidget(label, 1, Qt::AlignVCenter);
    auto* pill = new platform::ui::Surface(box);
    pill->setFill(colmera::withOpacity(color, 0.12));
    pill->setRadius(11);
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(10, 3, 10, 3);
    auto* n = dashText(alertText(alert.label), 13, QFont::ExtraBold, color, pill);
    n->setObjectName(QStringLiteral("alertCount"));
    pillRow->addWidget(n, 0, Qt::AlignCenter);
    row->addWidget(pill);
    row->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 14));
    QPointer<RoleDashboard> self(this);
    const DashScreenBuilder builder = alert.builder;
    auto* tap = new core::Tappable(box, [self, builder] {
        // An alert without a builder is still drawn and tappable, but the tap does nothing.
        if (self && builder)
            self->_go(builder());
    });
    tap->setObjectName(QStringLiteral("alert_") + alert.label);
    // Exposes the condition behind the red colour as a property, so it can be read without
    // comparing colours.
    tap->setProperty("marked", count > 0);
    tap->setCursor(Qt::PointingHandCursor);
    return tap;
}

QWidget* RoleDashboard::_quickActions(const QList<DashAction>& actions)
{
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 6, 0, 0);
    col->setSpacing(8);
    col->addWidget(dashCaption(QStringLiteral("Quick Actions"), colmera::scheme().mutedText, box));
    auto* gridBox = new QWidget(box);
    auto* grid = new QGridLayout(gridBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    // Equal stretch on all four columns keeps each card a quarter wide even when fewer than four
    // actions are permitted.
    for (int i = 0; i < 4; ++i)
        grid->setColumnStretch(i, 1);
    QPointer<RoleDashboard> self(this);
    for (int i = 0; i < actions.size(); ++i) {
        const DashAction& a = actions[i];
        auto* card = roleCard();
        card->setFixedHeight(78);
        auto* cell = new QVBoxLayout(card);
        cell->setContentsMargins(6, 10, 6, 8);
        cell->setSpacing(6);
        cell->addWidget(new platform::ui::GlyphWidget(a.icon, _profileData.accent, 22), 0, Qt::AlignHCenter);
        auto* label = dashText(app::tr(a.label), 12, QFont::DemiBold, colmera::scheme().ink, card);
        label->setMaxLines(1);
        label->setHAlign(Qt::AlignHCenter);
        cell->addWidget(label);
        const DashScreenBuilder builder = a.builder;
        auto* tap = new core::Tappable(
            card,
            [self, builder] {
                if (self && builder)
                    self->_go(builder());
            },
            14);
        tap->setObjectName(QStringLiteral("action_") + a.label);
        tap->setCursor(Qt::PointingHandCursor);
        // Fills row by row: action 5, counted from 0, lands in row 5 / 4 = 1 and column 5 % 4 = 1.
        grid->addWidget(tap, i / 4, i % 4);
    }
    col->addWidget(gridBox);
    return box;
}

// Opens the sheet at once with a spinner and fills it when the loader finishes; the caller gets
// the sheet back without waiting. The read does not pass through the page's DataStatus, so a
// failure here does not reach the status banner.
platform::ui::DraggableSheet* RoleDashboard::_showBreakdown(const DashKpi& kpi)
{
    // Parented to the window rather than the page content, so a rebuild of the page does not
    // destroy an open sheet.
    auto* sheet = new platform::ui::DraggableSheet(window(), 0.6, 0.3, 0.92);
    sheet->setObjectName(QStringLiteral("breakdownSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setPanelColor(colmera::scheme().page);
    const QColor accent = _profileData.accent;
    // Captures the sheet as a plain pointer, so it may be called only while the sheet exists; the
    // coroutine below tests its guard first.
    auto show = [sheet, kpi, accent](const std::optional<DashBreakdown>& result, bool done) {
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(20, 8, 20, 20);
        col->setSpacing(12);
        fillBreakdown(col, content, kpi, accent, result, done);
        auto* area = platform::ui::clearScrollArea();
        area->setWidget(content);
        // The old content is fetched before setContent() replaces it, and is deleted later from
        // the event loop rather than in the middle of this call.
        if (QWidget* old = sheet->content())
            old->deleteLater();
        sheet->setContent(area);
    };
    show(std::nullopt, false);
    sheet->open();
    QPointer<platform::ui::DraggableSheet> guard(sheet);
    // Everything is passed as a parameter instead of captured: the lambda object is a temporary
    // that dies at the end of this statement, while parameters are copied into the coroutine frame
    // and survive the wait.
    [](QPointer<platform::ui::DraggableSheet> s, DashBreakdownLoader loader, BranchScope branch,
        std::function<void(const std::optional<DashBreakdown>&, bool)> fill) -> QCoro::Task<> {
        std::optional<DashBreakdown> result;
        try {
            result = co_await loader(branch);
        } catch (...) {
            // A failed read ends as no result, which fillBreakdown() shows with the same text as
            // an empty one.
            result.reset();
        }
        // The sheet deletes itself on close, so it may have gone while the loader was running.
        if (s)
            fill(result, true);
    }(guard, kpi.breakdown, dashBranchInView(), show);
    return sheet;
}

} // namespace app
