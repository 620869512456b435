/*
 * Draws the administration dashboard: health tiles, cards for what needs attention, the latest
 * audit entries and a list of modules. A load sets the loading flag, starts nine backend reads
 * together, and gathers them into one result that a callback copies into the screen's counts,
 * audit rows and newest sales date before the body is built again. The free functions in the rules
 * part turn plain values into labels, colours and cards without touching a widget. Labels and
 * titles stay in English through those rules, because the display step recognises them by their
 * wording before translating.
 */
#include "app/screens/admin/admin_command_center_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/modules/workspace_feature_source.h"
#include "app/screens/modules/workspace_module_list.h"
#include "app/screens/modules/workspaces.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/attention_cards.h"
#include "app/widgets/command_center_parts.h"
#include "app/widgets/nav/shell_icon_tile.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/section_title.h"
#include "app/widgets/stat_tile.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace app {

namespace {

// Caps the rows kept from the audit read, which asks for up to 20.
constexpr int kAdminCcAuditRows = 6;

// The text is shown exactly as given, so callers translate it first where it needs translating.
platform::ui::TextBlock* adminCcText(
    const QString& s, qreal size, int weight, const QColor& c, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, c), parent);
}

// One read of the centre: a failure is kept for the whole load rather than thrown, so
// every read runs to its end.
QCoro::Task<qint64> adminCcCount(platform::backend::QueryBuilder q, std::shared_ptr<QString> failure)
{
    // The await has to stand inside the try block: a failed query throws there, and an exception
    // leaving this coroutine would surface at the matching await in readAdminCentre and cut the
    // collecting short.
    try {
        const qint64 n = co_await q.count();
        co_return n;
    } catch (...) {
        // The first failure to arrive wins and later ones are dropped. The zero returned below is
        // only a filler: a non-empty failure makes the load callback ignore every count.
        if (failure->isEmpty())
            *failure = friendlyError(std::current_exception());
        co_return 0;
    }
}

// Keeps failures the same way as adminCcCount, with an empty array as the filler, so the caller
// can treat the result as a list either way.
QCoro::Task<Json> adminCcRows(platform::backend::QueryBuilder q, std::shared_ptr<QString> failure)
{
    try {
        const Json rows = co_await q.execute();
        co_return rows;
    } catch (...) {
        if (failure->isEmpty())
            *failure = friendlyError(std::current_exception());
        co_return Json::array();
    }
}

// What the centre reads in one load; `failure` is the first read's failure, worded.
struct AdminCcRead {
    AdminCounts counts;
    // Up to 20 audit entries, newest first.
    Json recent;
    // At most one sales row, carrying only its date.
    Json newest;
    QString failure;
};

QCoro::Task<AdminCcRead> readAdminCentre()
{
    auto& db = platform::backend::BackendClient::instance();
    // Shared by all nine reads. Each coroutine holds its own reference, so the string lives as
    // long as the last of them.
    const auto failure = std::make_shared<QString>();
    using platform::backend::SortOrder;
    // All nine reads go out at once; each keeps its failure for the whole load.
    auto pending = adminCcCount(
        db.from(QStringLiteral("pending_edits")).eq(QStringLiteral("status"), QStringLiteral("pending")),
        failure);
    // A lead counts while its status is either "new" or "pending"; the other queues count
    // "pending" alone.
    auto leads = adminCcCount(
        db.from(QStringLiteral("migration_requests"))
            .in(QStringLiteral("status"), QStringList { QStringLiteral("new"), QStringLiteral("pending") }),
        failure);
    auto products = adminCcCount(
        db.from(QStringLiteral("global_products")).eq(QStringLiteral("status"), QStringLiteral("pending")),
        failure);
    auto devices = adminCcCount(
        db.from(QStringLiteral("registered_devices")).eq(QStringLiteral("is_active"), true), failure);
    auto recent = adminCcRows(db.from(QStringLiteral("audit_log"))
                                  .select(QStringLiteral("action,category,user_name,created_at"))
                                  .order(QStringLiteral("created_at"), SortOrder::Descending)
                                  .limit(20),
        failure);
    auto staff = adminCcCount(db.from(QStringLiteral("employees"))
                                  .select(QStringLiteral("id"))
                                  .eq(QStringLiteral("is_active"), true),
        failure);
    auto branches = adminCcCount(db.from(QStringLiteral("branches")), failure);
    // Sorting by date downwards and taking one row yields the latest sales date without reading
    // the whole table.
    auto newest = adminCcRows(db.from(QStringLiteral("sales"))
                                  .select(QStringLiteral("date"))
                                  .order(QStringLiteral("date"), SortOrder::Descending)
                                  .limit(1),
        failure);
    auto week
        = adminCcCount(db.from(QStringLiteral("audit_log"))
                           .gte(QStringLiteral("created_at"), adminSevenDaysAgo(platform::clock().nowUtc())),
            failure);
    AdminCcRead r;
    AdminCounts& c = r.counts;
    // The tasks are already running, so these awaits only collect results. Their order does not
    // matter, and the total wait is roughly that of the slowest read rather than the sum of nine.
    c.pendingEdits = co_await std::move(pending);
    c.migrationLeads = co_await std::move(leads);
    c.pendingProducts = co_await std::move(products);
    c.activeDevices = co_await std::move(devices);
    r.recent = co_await std::move(recent);
    c.activeStaff = co_await std::move(staff);
    c.branches = co_await std::move(branches);
    r.newest = co_await std::move(newest);
    c.auditWeek = co_await std::move(week);
    // Copied only after the last await; taken earlier, it would miss a failure from a read still
    // under way.
    r.failure = *failure;
    co_return r;
}

} // namespace

// --- rules

int adminPosStaleDays(const std::optional<QDate>& newest, const QDateTime& nowLocal)
{
    // With no usable date the age becomes 999, which lies past every threshold below: the tile
    // turns to the danger colour and the attention card is HIGH.
    if (!newest || !newest->isValid())
        return 999;
    // Calendar dates, so a day of 23 or 25 hours at a clock change counts as one.
    return int(std::max<qint64>(0, newest->daysTo(nowLocal.date())));
}

// Expects staleDays to come from the same date. 0 gives "Today", 1 gives "1d ago", 4 gives "4d
// ago", and a missing date gives a dash instead of "999d ago". adminPosLabelShown looks for the "d
// ago" ending, so the two must change together.
QString adminPosLabel(const std::optional<QDate>& newest, int staleDays)
{
    if (!newest || !newest->isValid())
        return QStringLiteral("—");
    if (staleDays < 1)
        return QStringLiteral("Today");
    if (staleDays == 1)
        return QStringLiteral("1d ago");
    return QString::number(staleDays) + QStringLiteral("d ago");
}

// Steps at 1, 2 and 3 days, in line with adminAttentionCards: the first colour change, at 2 days,
// is also where a MEDIUM card appears, and 3 or more matches HIGH.
QColor adminPosColor(int staleDays)
{
    if (staleDays <= 1)
        return colmera::success;
    if (staleDays == 2)
        return colmera::warning;
    return colmera::danger;
}

QString adminAuditAction(const QString& action)
{
    // Needed before the first letter is raised below, since an empty string has no character 0.
    if (action.isEmpty())
        return QStringLiteral("—");
    QString s = action;
    // An action such as "branch_update" becomes "Branch update", and that finished phrase is what
    // gets looked up for translation, not the stored code.
    s.replace(QLatin1Char('_'), QLatin1Char(' '));
    s[0] = s[0].toUpper();
    return app::tr(s);
}

QColor adminAuditDot(const QString& category)
{
    // Letter case is ignored. A category other than the two named here, an empty one included,
    // gets the success colour.
    const QString c = category.toLower();
    if (c == QLatin1String("security"))
        return colmera::danger;
    if (c == QLatin1String("settings"))
        return colmera::info;
    return colmera::success;
}

QString adminSevenDaysAgo(const QDateTime& nowUtc)
{
    // 604800 seconds is 7 × 24 hours, so the window slides with the current moment rather than
    // starting at midnight. The text is in UTC with milliseconds, and the caller uses it as an
    // inclusive lower bound.
    return nowUtc.toUTC().addSecs(-604800).toString(Qt::ISODateWithMs);
}

// The match is exact and in capitals; "LOW" and anything unknown fall through to the information
// colour.
QColor adminSeverityColor(const QString& severity)
{
    if (severity == QLatin1String("HIGH"))
        return colmera::danger;
    if (severity == QLatin1String("MEDIUM"))
        return colmera::warning;
    return colmera::info;
}

// Cards come out in a fixed order: stale sales data, edits, leads, products. A queue at zero adds
// nothing, so an empty list means there is nothing to report and _needsAttention shows its
// all-clear text.
QList<AdminAttention> adminAttentionCards(
    const AdminCounts& c, int staleDays, const QString& posLabel, bool apexPos)
{
    QList<AdminAttention> out;
    if (staleDays > 1) {
        // Only ages of 2 days and more get here: 2 is MEDIUM, 3 and up is HIGH, and so is the 999
        // of a missing date.
        const QString severity = staleDays <= 2 ? QStringLiteral("MEDIUM") : QStringLiteral("HIGH");
        // The flag picks both the wording and the target screen. Only the first form quotes the
        // label, and it must begin with "POS data is " for adminAttentionShown to recognise it.
        if (apexPos)
            out << AdminAttention { severity, QStringLiteral("POS data is ") + posLabel.toLower(),
                QStringLiteral("Sales may not be syncing from APEX — run POS Sync"),
                QStringLiteral("POS Sync"), QStringLiteral("PosSyncScreen") };
        else
            out << AdminAttention { severity, QStringLiteral("No recent sales data"),
                QStringLiteral("Connect your POS or enter daily sales manually"), QStringLiteral("Set up"),
                QStringLiteral("PosConnectionsScreen") };
    }
    if (c.pendingEdits > 0)
        out << AdminAttention { QStringLiteral("MEDIUM"),
            fmtCount(c.pendingEdits, QStringLiteral("change(s) awaiting approval")),
            QStringLiteral("Employee & branch edits are queued for review"), QStringLiteral("Review"),
            QStringLiteral("PendingEditsScreen") };
    if (c.migrationLeads > 0)
        out << AdminAttention { QStringLiteral("MEDIUM"),
            fmtCount(c.migrationLeads, QStringLiteral("new migration lead(s)")),
            QStringLiteral("Incoming requests to bring data into Quillora"), QStringLiteral("Leads"),
            QStringLiteral("MigrationAdminScreen") };
    if (c.pendingProducts > 0)
        out << AdminAttention { QStringLiteral("LOW"),
            fmtCount(c.pendingProducts, QStringLiteral("product submission(s) to moderate")),
            QStringLiteral("Review before they publish to the catalogue"), QStringLiteral("Moderate"),
            QStringLiteral("AdminModerationScreen") };
    return out;
}

// The POS label in the display language: "Today" and the "d ago" ending translated.
QString adminPosLabelShown(const QString& label)
{
    // The ending "d ago" is five characters long, so "12d ago" is cut to "12" and the number is
    // worded again in Arabic. Other labels, and other languages, go through the ordinary lookup as
    // a whole.
    if (label.endsWith(QLatin1String("d ago")) && AppState::instance().isArabic())
        return QStringLiteral("منذ ") + fmtDayCount(label.chopped(5).toLongLong());
    return app::tr(label);
}

// An attention title in the display language: a leading count stays, the rest is looked
// up; the stale-data title keeps its label.
QString adminAttentionShown(const AdminAttention& a)
{
    // Must equal the start of the title built in adminAttentionCards, trailing space included.
    // "POS data is 3d ago" splits into this prefix, translated by itself, and "3d ago", which goes
    // to adminPosLabelShown.
    const QString posPrefix = QStringLiteral("POS data is ");
    if (a.title.startsWith(posPrefix))
        return app::tr(posPrefix) + adminPosLabelShown(a.title.mid(posPrefix.size()));
    const int space = a.title.indexOf(QLatin1Char(' '));
    bool counted = false;
    // Only the success flag matters here; the parsed number is thrown away.
    if (space > 0)
        a.title.left(space).toLongLong(&counted);
    // For "5 change(s) awaiting approval" the "5" is kept and " change(s) awaiting approval" is
    // looked up, so the lookup key begins with a space. "No recent sales data" starts with a word
    // that is not a number and is looked up whole.
    if (counted)
        return a.title.left(space) + app::tr(a.title.mid(space));
    return app::tr(a.title);
}

// --- the screen

AdminCommandCenterScreen::AdminCommandCenterScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AdminCommandCenterScreen"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    // The refresh action and the top bar button both lead to _load, so a manual refresh takes the
    // same path as the first load.
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    auto* refresh = ccRefreshButton(this, [this] { _load(); });
    _col->addWidget(new AppTopBar(
        QStringLiteral("Administration"), QStringLiteral("System Command Center"), refresh, this));
    rebuildBody();
    // The returned task is not awaited; the coroutine starts at once and carries on by itself
    // after the constructor returns.
    _load();
}

int AdminCommandCenterScreen::_posStaleDays() const
{
    // Worked out from the clock at each call instead of being stored, so a rebuild after midnight
    // shows the new age even without a fresh read. Today's date is taken in local time.
    return adminPosStaleDays(_newestSales, platform::clock().nowLocal());
}

QString AdminCommandCenterScreen::_posLabel() const
{
    return adminPosLabel(_newestSales, _posStaleDays());
}

QCoro::Task<> AdminCommandCenterScreen::_load()
{
    co_await _startLoad();
}

// Not a coroutine: the callbacks are made and handed over here, outside any coroutine
// frame (g++ 12 mishandles the destruction of such temporaries inside one).
QCoro::Task<LoadOutcome> AdminCommandCenterScreen::_startLoad()
{
    // Must be set before the rebuild, because rebuildBody reads it to choose between the loading
    // widget and the sections.
    _loading = true;
    rebuildBody();
    return _loads.run(
        this, readAdminCentre,
        [](AdminCommandCenterScreen& s, AdminCcRead r) {
            // All or nothing: if any one of the nine reads failed, none of the results is stored
            // and the fields keep what the previous load left in them.
            if (r.failure.isEmpty()) {
                s._counts = r.counts;
                Rows top = rowsOf(r.recent);
                // The rows arrive newest first, so cutting the tail keeps the latest ones.
                if (top.size() > std::size_t(kAdminCcAuditRows))
                    top.resize(std::size_t(kAdminCcAuditRows));
                s._recentAudit = std::move(top);
                // Cleared first, so that an empty sales table or an unreadable date ends as "no
                // date" instead of leaving the date of an earlier load.
                s._newestSales.reset();
                const Rows sales = rowsOf(r.newest);
                if (!sales.empty()) {
                    // The first ten characters are the date part, so a value with a time, such as
                    // "2024-05-03T10:00", still parses as 3 May 2024.
                    const QDate d = QDate::fromString(rowText(sales.front(), "date").left(10), Qt::ISODate);
                    if (d.isValid())
                        s._newestSales = d;
                }
            }
            settleLoad(&s, s._loading, &AdminCommandCenterScreen::rebuildBody,
                r.failure.isEmpty() ? QString() : failureLine(QStringLiteral("Could not load admin: "), r.failure));
        },
        [](AdminCommandCenterScreen& s, const QString& why) {
            // The reads turn their own exceptions into r.failure, so this callback is for a
            // failure handed over by _loads itself. Both paths end in settleLoad with the same
            // prefix.
            settleLoad(&s, s._loading, &AdminCommandCenterScreen::rebuildBody,
                failureLine(QStringLiteral("Could not load admin: "), why));
        });
}

void AdminCommandCenterScreen::_go(const QString& className)
{
    openScreenNamed(this, className);
}

void AdminCommandCenterScreen::rebuildBody()
{
    // The old body leaves the layout and the screen at once, but is destroyed only when control
    // returns to the event loop, so a handler of one of its children that is still running does
    // not lose its widget midway.
    if (_body) {
        _col->removeWidget(_body);
        _body->hide();
        _body->setParent(nullptr);
        _body->deleteLater();
        _body = nullptr;
    }
    // During a load the body is the loading widget alone; the sections are built only from settled
    // values.
    if (_loading) {
        _body = new LoadingWidget(app::tr(QStringLiteral("Loading system…")), this);
        _col->addWidget(_body, 1);
        return;
    }
    QVBoxLayout* col = nullptr;
    auto* area = ccClearScrollPage(this, QMargins(16, 12, 16, 24), 18, &col);
    area->setObjectName(QStringLiteral("adminScroll"));
    col->addWidget(_systemHealth());
    col->addWidget(_needsAttention());
    // The section is null when there are no audit rows, and a null widget must not be added to the
    // layout.
    if (QWidget* recent = _recentActivitySection())
        col->addWidget(recent);
    col->addWidget(_modulesByPriority());
    col->addStretch();
    _body = area;
    _col->addWidget(_body, 1);
}

QWidget* AdminCommandCenterScreen::_systemHealth()
{
    const int stale = _posStaleDays();
    // The same feature flag steers the stale-data card, so tile and card open the same POS screen.
    const bool apex = AppState::hasFeature(QStringLiteral("apex_pos"));
    const QColor grey = colmera::mutedText;
    // A queue at zero is drawn grey so that only waiting work stands out. A page lightness under
    // 128 is taken as a dark theme, where the information blue is brightened by a factor of 1.7 to
    // stay readable.
    const QList<CcTile> tiles {
        { adminPosLabelShown(_posLabel()), QStringLiteral("POS Data"), platform::ui::Glyph::Shop,
            adminPosColor(stale),
            apex ? QStringLiteral("PosSyncScreen") : QStringLiteral("PosConnectionsScreen") },
        { QString::number(_counts.pendingEdits), QStringLiteral("Pending Approvals"),
            platform::ui::Glyph::CheckCircle, _counts.pendingEdits == 0 ? grey : colmera::warning,
            QStringLiteral("PendingEditsScreen") },
        { QString::number(_counts.migrationLeads), QStringLiteral("Migration Leads"),
            platform::ui::Glyph::ArrowDown, _counts.migrationLeads == 0 ? grey : colmera::accentInk(),
            QStringLiteral("MigrationAdminScreen") },
        { QString::number(_counts.pendingProducts), QStringLiteral("Moderation Queue"),
            platform::ui::Glyph::Warning, _counts.pendingProducts == 0 ? grey : colmera::accentInk(),
            QStringLiteral("AdminModerationScreen") },
        { QString::number(_counts.activeDevices), QStringLiteral("Active Devices"), platform::ui::Glyph::Info,
            _counts.activeDevices == 0 ? grey : colmera::success, QStringLiteral("DevicesScreen") },
        { QString::number(_counts.auditWeek), QStringLiteral("Audit Events · 7d"), platform::ui::Glyph::Clock,
            colmera::scheme().page.lightness() < 128 ? colmera::info.lighter(170) : colmera::info,
            QStringLiteral("AuditLogScreen") },
        { fmtNum(double(_counts.activeStaff)), QStringLiteral("Active Staff"), platform::ui::Glyph::City,
            colmera::scheme().ink, QStringLiteral("RolesScreen") },
        { QString::number(_counts.branches), QStringLiteral("Branches"), platform::ui::Glyph::Pin, grey,
            QStringLiteral("DevicesScreen") },
    };
    return ccTileSection(QStringLiteral("systemHealth"), QStringLiteral("System Health"), tiles, ccGoTo(this));
}

QWidget* AdminCommandCenterScreen::_needsAttention()
{
    QList<QWidget*> cards;
    // Takes the same counts and sales age as the health tiles, so a number on a card agrees with
    // its tile.
    for (const AdminAttention& a : adminAttentionCards(
             _counts, _posStaleDays(), _posLabel(), AppState::hasFeature(QStringLiteral("apex_pos"))))
        cards << _attentionCard(a);
    return ccAttentionSection(cards,
        app::tr(QStringLiteral("All clear — data is fresh and no queues need attention.")), colmera::success);
}

QWidget* AdminCommandCenterScreen::_attentionCard(const AdminAttention& a)
{
    QColor c = adminSeverityColor(a.severity);
    // The comparison works on the colour, not the severity. Among the cards built here only LOW
    // ones have the information colour, so HIGH and MEDIUM keep theirs on a dark page.
    if (colmera::scheme().page.lightness() < 128 && c == colmera::info)
        c = c.lighter(170); // the information blue reads on a dark card only lifted
    CcAttention look;
    look.severity = a.severity;
    look.tone = c;
    look.title = adminAttentionShown(a);
    look.detail = a.detail.isEmpty() ? QString() : app::tr(a.detail);
    look.action = app::tr(a.action);
    look.onTap = ccOpener(this, a.screen);
    AppCard* card = ccAttentionCard(look);
    // The target screen makes the name distinct, since no two cards from adminAttentionCards share
    // a screen.
    card->setObjectName(QStringLiteral("attention_") + a.screen);
    return card;
}

QWidget* AdminCommandCenterScreen::_recentActivitySection()
{
    // Returning null, rather than an empty section, lets rebuildBody leave out the heading and its
    // link as well.
    if (_recentAudit.empty())
        return nullptr;
    QList<QWidget*> rows;
    for (const Json& row : _recentAudit)
        rows << _auditRow(row);
    return ccLinkedRowsSection(QStringLiteral("recentActivity"), QStringLiteral("Recent Activity"),
        QStringLiteral("View log"), QStringLiteral("viewLog"), rows, this,
        ccOpener(this, QStringLiteral("AuditLogScreen")));
}

QWidget* AdminCommandCenterScreen::_auditRow(const Json& row)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("auditRow"));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(ccDot(adminAuditDot(rowText(row, "category")), w));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* action
        = adminCcText(adminAuditAction(rowText(row, "action")), 13, QFont::DemiBold, colmera::scheme().ink, w);
    action->setObjectName(QStringLiteral("auditAction"));
    action->setMaxLines(1);
    texts->addWidget(action);
    const QString who = rowText(row, "user_name");
    auto* user = adminCcText(
        who.isEmpty() ? QStringLiteral("—") : who, 11, QFont::Normal, colmera::scheme().mutedText, w);
    user->setMaxLines(1);
    texts->addWidget(user);
    // The stretch gives the texts all the spare width, which pushes the date to the right edge.
    h->addLayout(texts, 1);
    const QDateTime at = parseIsoDateTime(rowText(row, "created_at"));
    // An entry whose time cannot be read is still listed, just without a date. The day printed is
    // the UTC day of the event.
    if (at.isValid())
        h->addWidget(adminCcText(
            fmtDate(at.toUTC(), QStringLiteral("d MMM")), 11, QFont::Medium, colmera::scheme().mutedText, w));
    return w;
}

QWidget* AdminCommandCenterScreen::_modulesByPriority()
{
    // The tap callback is kept by the list and must not hold a bare pointer to the screen; the
    // guarded one turns null once the screen is destroyed, and the tap then does nothing.
    QPointer<AdminCommandCenterScreen> self(this);
    const Workspace ws = workspaceById(QStringLiteral("admin"), workspaceFeatureCheck());
    WorkspaceModulesLook look;
    look.sectionGap = 6;
    // The entries pass two filters: the feature check given to workspaceById above, and the
    // current module access given to visibleSections here.
    QWidget* box = workspaceModulesList(
        visibleSections(ws, currentModuleAccess()),
        [self](const ModuleEntry& e) {
            if (self)
                self->_go(e.screen);
        },
        look);
    box->setObjectName(QStringLiteral("adminModules"));
    return box;
}

QUILLORA_REGISTER_SCREEN(AdminCommandCenterScreen)

} // namespace app
