/*
 * Shows the tenant's maintenance state as figures, attention cards and a module list, with a
 * floating Scan button. _load reads requests, schedules and the equipment count, and
 * maintenanceHubCompute folds them into the figures that tiles and cards share. Changes of state
 * reach the page through rebuild, which draws it again from _loading and _figures. Taps go through
 * _go, which reloads the figures once the hub is on top again, and a generation counter lets only
 * the newest load write its result.
 */
#include "app/screens/operations/maintenance_hub_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/finance_reads.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/inventory/stock_kit.h"
#include "app/screens/modules/workspace_feature_source.h"
#include "app/screens/modules/workspace_module_list.h"
#include "app/screens/modules/workspaces.h"
#include "app/screens/operations/equipment_screen.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/navigator.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

QUILLORA_REGISTER_SCREEN(MaintenanceHubScreen)

namespace {

const QString& hubWorkOrders()
{
    static const QString s = QStringLiteral("MaintenanceAppScreen");
    return s;
}

} // namespace

// Matches the whole word after lower-casing: "Resolved" is closed, while an empty or unlisted
// status counts as open.
bool maintenanceHubClosed(const QString& status)
{
    // Repaired and rejected requests are finished too: counting them as open would
    // leave every repaired job ageing on the board for ever.
    static const QStringList closed { QStringLiteral("resolved"), QStringLiteral("completed"),
        QStringLiteral("closed"), QStringLiteral("cancelled"), QStringLiteral("done"),
        QStringLiteral("repaired"), QStringLiteral("rejected") };
    return closed.contains(status.toLower());
}

// Makes one pass over each list. One request can add to several figures, so they do not add up to
// a total: an urgent one, in progress and ten days old, adds to open, highPriority, inProgress and
// ageing.
MaintenanceHubFigures maintenanceHubCompute(
    const Rows& requests, const Rows& schedules, int assets, const QDateTime& now)
{
    MaintenanceHubFigures f;
    // Both week limits are strict. With now at 15 March 10:00 the limit is 8 March 10:00: a
    // request finished at 10:01 that day counts as done, and an open one created at 09:59 is
    // ageing, but one created at exactly 10:00 is not.
    const QDateTime weekAgo = now.addDays(-7);
    const QDate today = now.date();
    for (const Json& r : requests) {
        const QString status = rowText(r, "status").toLower();
        QDateTime completed = parseIsoDateTime(rowText(r, "completed_at"));
        // resolved_at is read only when completed_at is missing or does not parse, so a request
        // with both times is counted once.
        if (!completed.isValid())
            completed = parseIsoDateTime(rowText(r, "resolved_at"));
        // Has to come before the closed check, because finished requests leave the loop there. The
        // test looks at the time alone, not at the status.
        if (completed.isValid() && completed > weekAgo)
            ++f.doneLast7;
        if (maintenanceHubClosed(status))
            continue;
        ++f.open;
        const QString priority = rowText(r, "priority").toLower();
        if (priority == QLatin1String("high") || priority == QLatin1String("urgent")
            || priority == QLatin1String("critical"))
            ++f.highPriority;
        if (status == QLatin1String("in_progress") || status == QLatin1String("picked_up"))
            ++f.inProgress;
        if (status == QLatin1String("parts_pending"))
            ++f.awaitingParts;
        const QDateTime created = parseIsoDateTime(rowText(r, "created_at"));
        // A missing or unreadable created_at keeps a request out of ageing, though it still counts
        // as open.
        if (created.isValid() && created < weekAgo)
            ++f.ageing;
    }
    for (const Json& s : schedules) {
        // Only an explicit false drops a schedule; with null or a value that is not a boolean it
        // counts as active.
        const Json& active = rowField(s, "is_active");
        if (active.is_boolean() && !active.get<bool>())
            continue;
        // Cutting to ten characters lets a full timestamp work like a plain date:
        // "2025-03-15T08:00:00" gives 15 March.
        const QDate due = QDate::fromString(rowText(s, "next_due").left(10), Qt::ISODate);
        if (!due.isValid())
            continue;
        // With today at 15 March, a date of 14 March is overdue, 15 to 22 March is due soon, and
        // 23 March is counted nowhere.
        if (due < today)
            ++f.pmOverdue;
        else if (due <= today.addDays(7))
            ++f.pmDueSoon;
    }
    f.assets = assets;
    return f;
}

// The button must exist before the first rebuild, which raises it. It is a child of the screen and
// not an item of _col, so clearing the column leaves it in place.
MaintenanceHubScreen::MaintenanceHubScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MaintenanceHubScreen"));
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    _fab = new QPushButton(QStringLiteral("\u2B1A  ") + app::tr(QStringLiteral("Scan")), this);
    _fab->setObjectName(QStringLiteral("scanFab"));
    _fab->setMinimumHeight(48);
    _fab->setCursor(Qt::PointingHandCursor);
    paintSolidButton(
        _fab, colmera::accent.name(), 16, QStringLiteral("padding:0 20px;font-weight:600;font-size:14px;"));
    QPointer<MaintenanceHubScreen> self(this);
    connect(_fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_go(QStringLiteral("MaintenanceScanScreen"));
    });
    rebuild();
    _load();
}

// The Scan button is in no layout, so it has to be placed again at each new size.
void MaintenanceHubScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    taskPlaceFab(this, _fab);
}

// Opens a screen by class name and arranges one reload for the return. No reload is arranged when
// the screen does not open or the hub has no navigator.
void MaintenanceHubScreen::_go(const QString& screenClass)
{
    auto* nav = platform::ui::Navigator::of(this);
    if (!openScreenNamed(this, screenClass) || !nav)
        return;
    // The figures reload once the opened page has gone and the hub is on top again.
    QPointer<MaintenanceHubScreen> self(this);
    // This helper owns the connection, so deleting it ends the watch. As a child of the hub it
    // also goes when the hub does.
    auto* watch = new QObject(this);
    QObject::connect(nav, &platform::ui::Navigator::stackChanged, watch, [self, nav, watch] {
        if (!self || nav->top() != self.data())
            return;
        // Ends the watch before loading, so one visit gives one reload. The delete is deferred
        // because a slot of this helper's connection is still running.
        watch->deleteLater();
        self->_load();
    });
}

// Calls may overlap. If one load has generation 2 and a refresh then takes 3, the first finds 2 !=
// 3 when its rows arrive and leaves without touching the page.
QCoro::Task<> MaintenanceHubScreen::_load()
{
    QPointer<MaintenanceHubScreen> self(this);
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        // Taken once before the reads, so all figures are measured against the same moment however
        // long the pages take.
        const QDateTime now = platform::clock().nowLocal();
        auto& db = platform::backend::BackendClient::instance();
        const QString tenant = AppState::tenantId();
        // Both lists are read in pages, up to the counts the hub reads.
        auto requestsTask = readAllPages(
            db.from(QStringLiteral("maintenance_requests"))
                .select(QStringLiteral("status, priority, created_at, completed_at, resolved_at"))
                .eq(QStringLiteral("tenant_id"), tenant),
            {}, true, 4000);
        auto schedulesTask = readAllPages(db.from(QStringLiteral("preventive_schedules"))
                                              .select(QStringLiteral("next_due, is_active"))
                                              .eq(QStringLiteral("tenant_id"), tenant),
            {}, true, 2000);
        auto countTask = db.from(QStringLiteral("equipment")).eq(QStringLiteral("tenant_id"), tenant).count();
        // All three tasks are created before the first wait, so the reads need not queue behind
        // one another.
        const Rows requests = co_await std::move(requestsTask);
        const Rows schedules = co_await std::move(schedulesTask);
        const qint64 assets = co_await std::move(countTask);
        // The screen may be deleted during a wait, so self is tested before _generation is read
        // through it.
        if (!self || generation != self->_generation)
            co_return;
        self->_figures = maintenanceHubCompute(requests, schedules, int(assets), now);
        settleLoad(self.data(), self->_loading, &MaintenanceHubScreen::rebuild);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // _figures is left as it was: after a failed refresh the last good numbers remain, or
        // zeros when no load has succeeded yet.
        settleLoad(self.data(), self->_loading, &MaintenanceHubScreen::rebuild,
            failureLine(QStringLiteral("Could not load maintenance: "), why));
    }
}

void MaintenanceHubScreen::rebuild()
{
    taskClearColumn(_col);
    QPointer<MaintenanceHubScreen> self(this);
    QToolButton* refresh = stockRefreshButton(this, [self] {
        if (self)
            self->_load();
    });
    _col->addWidget(new AppTopBar(
        QStringLiteral("Maintenance"), QStringLiteral("Maintenance Command Center"), refresh, this));
    if (_loading) {
        _col->addWidget(new LoadingWidget(app::tr(QStringLiteral("Loading maintenance…")), this), 1);
    } else {
        QVBoxLayout* c = nullptr;
        _col->addWidget(taskScrollColumn(this, 20, 20, &c), 1);
        _health(c);
        _needsAttention(c);
        _modulesByPriority(c);
        c->addStretch(1);
        // The list ends above the band the Scan button floats in, so the button never
        // covers a card's action, scrolled or not.
        _col->addSpacing(taskFabBand(_fab));
    }
    // New child widgets are stacked above older siblings, so without this the fresh page would
    // cover the button.
    _fab->raise();
}

void MaintenanceHubScreen::_health(QVBoxLayout* c)
{
    QPointer<MaintenanceHubScreen> self(this);
    c->addWidget(
        equipmentText(app::tr(QStringLiteral("Maintenance Health")), 16, true, colmera::scheme().ink, this));
    const MaintenanceHubFigures& f = _figures;
    // A zero fades to the muted colour, so figures that need action stand out. Assets and the done
    // count skip this and keep their colour even at zero.
    auto grey = [](int n, const QColor& c) { return n == 0 ? colmera::mutedText : c; };
    const QList<std::tuple<QString, int, QColor, QString>> tiles {
        { QStringLiteral("Open Work Orders"), f.open, grey(f.open, colmera::scheme().accent), hubWorkOrders() },
        { QStringLiteral("PM Overdue"), f.pmOverdue, grey(f.pmOverdue, colmera::danger),
            QStringLiteral("PreventiveMaintenanceScreen") },
        { QStringLiteral("High Priority"), f.highPriority, grey(f.highPriority, colmera::danger),
            hubWorkOrders() },
        { QStringLiteral("Assets"), f.assets, colmera::info, QStringLiteral("EquipmentScreen") },
        { QStringLiteral("In Progress"), f.inProgress, grey(f.inProgress, colmera::warning),
            hubWorkOrders() },
        { QStringLiteral("Ageing · 7d+"), f.ageing, grey(f.ageing, colmera::warning), hubWorkOrders() },
        { QStringLiteral("PM Due Soon"), f.pmDueSoon, grey(f.pmDueSoon, colmera::scheme().accent),
            QStringLiteral("PreventiveMaintenanceScreen") },
        { QStringLiteral("Done · 7d"), f.doneLast7, colmera::success,
            QStringLiteral("MaintenanceAnalyticsScreen") },
    };
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    for (int i = 0; i < tiles.size(); ++i) {
        const auto& [label, value, color, screen] = tiles[i];
        auto* tile = equipmentStatTile(QString::number(value), app::tr(label), color, nullptr);
        tile->setMinimumHeight(70);
        tile->setProperty("figure", label);
        AppCard::Options o;
        o.padding = QMargins(0, 0, 0, 0);
        const QString target = screen;
        o.onTap = [self, target] {
            if (self)
                self->_go(target);
        };
        auto* card = new AppCard(tile, o);
        card->setObjectName(QStringLiteral("healthTile"));
        // Four tiles to a row, in list order: index 5, the ageing tile, goes to row 1, column 1.
        grid->addWidget(card, i / 4, i % 4);
    }
    c->addLayout(grid);
}

// Cards keep the order of the list below, whatever the counts. An urgent job open for ten days is
// counted in both the high-priority and the ageing card.
void MaintenanceHubScreen::_needsAttention(QVBoxLayout* c)
{
    QPointer<MaintenanceHubScreen> self(this);
    c->addWidget(
        equipmentText(app::tr(QStringLiteral("Needs Attention")), 16, true, colmera::scheme().ink, this));
    const MaintenanceHubFigures& f = _figures;
    struct Attention {
        int count;
        QString severity;
        QString title;
        QString subtitle;
        QString action;
        QString screen;
    };
    // The titles start with a space because the count is put directly in front: 3 gives "3
    // preventive task(s) overdue".
    const QList<Attention> all {
        { f.pmOverdue, QStringLiteral("HIGH"), QStringLiteral(" preventive task(s) overdue"),
            QStringLiteral("Equipment running past its service date"), QStringLiteral("Schedule"),
            QStringLiteral("PreventiveMaintenanceScreen") },
        { f.highPriority, QStringLiteral("HIGH"), QStringLiteral(" high-priority work order(s) open"),
            QStringLiteral("Attend before breakdown"), QStringLiteral("Work Orders"), hubWorkOrders() },
        { f.ageing, QStringLiteral("MEDIUM"), QStringLiteral(" work order(s) open over 7 days"),
            QStringLiteral("Ageing tickets — chase to close"), QStringLiteral("Review"), hubWorkOrders() },
        { f.awaitingParts, QStringLiteral("LOW"), QStringLiteral(" work order(s) waiting on parts"),
            QStringLiteral("Follow up on spare parts"), QStringLiteral("Review"), hubWorkOrders() },
    };
    int shown = 0;
    for (const Attention& a : all) {
        if (a.count <= 0)
            continue;
        ++shown;
        // Compares the untranslated word; app::tr is applied only where the pill is made, so the
        // colour does not depend on the language.
        const QColor sc = a.severity == QLatin1String("HIGH") ? colmera::danger
            : a.severity == QLatin1String("MEDIUM")           ? colmera::warning
                                                              : colmera::info;
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("attentionCard"));
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QFrame(w);
        bar->setFixedWidth(4);
        paintRoundedFill(bar, sc.name(), 2);
        h->addWidget(bar);
        auto* v = new QVBoxLayout;
        v->addWidget(equipmentPill(app::tr(a.severity), sc, w), 0, Qt::AlignLeading);
        auto* title
            = equipmentText(QString::number(a.count) + app::tr(a.title), 14, true, colmera::scheme().ink, w);
        title->setObjectName(QStringLiteral("attentionTitle"));
        v->addWidget(title);
        v->addWidget(equipmentText(app::tr(a.subtitle), 12, false, colmera::scheme().mutedText, w));
        h->addLayout(v, 1);
        h->addWidget(equipmentText(app::tr(a.action) + QStringLiteral("  \u203A"), 12, true, sc, w));
        AppCard::Options o;
        const QString target = a.screen;
        o.onTap = [self, target] {
            if (self)
                self->_go(target);
        };
        c->addWidget(new AppCard(w, o));
    }
    // Depends on the four counts above only. Five open orders of normal priority, all newer than a
    // week and none waiting on parts, still give this card when no schedule is overdue.
    if (shown == 0) {
        auto* w = equipmentText(QStringLiteral("\u2714  ")
                + app::tr(QStringLiteral("All clear — no overdue or urgent maintenance.")),
            13, true, colmera::success, nullptr);
        w->setObjectName(QStringLiteral("allClear"));
        AppCard::Options o;
        o.color = colmera::scheme().surface;
        o.borderColor = colmera::allClearLine.current();
        c->addWidget(new AppCard(w, o));
    }
}

// Lists the sections left visible by the current module access. Entries go through _go like the
// tiles, so the figures reload after a visit to a module too.
void MaintenanceHubScreen::_modulesByPriority(QVBoxLayout* c)
{
    QPointer<MaintenanceHubScreen> self(this);
    const Workspace ws = workspaceById(QStringLiteral("maintenance"));
    c->addWidget(
        workspaceModulesList(visibleSections(ws, currentModuleAccess()), [self](const ModuleEntry& e) {
            if (self)
                self->_go(e.screen);
        }));
}

} // namespace app
