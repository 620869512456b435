/*
 * Shows a tenant's stored checklist reports as tiles under brand, branch and status filters, and
 * opens one report in a sheet. The constructor draws the loading state and starts _loadRefs, which
 * reads brands and branches and then starts _loadReports. Brand and branch filter in the database,
 * so choosing one reads again; status filters the rows already held and only redraws. rebuild
 * makes the whole column anew from the members, so a member is changed before it runs. Reads of
 * reports can overlap, and the shared _generation counter decides which one may write _reports.
 */
#include "app/screens/tasks/task_monitor_screen.h"
#include "app/widgets/flat_looks.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/format.h"
#include "app/config/map_links.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/command_center_parts.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace app {

QUILLORA_REGISTER_SCREEN(TaskMonitorScreen)

namespace {

// A column that yields no whole number counts as 0, so a report without counts still gets a tile,
// with the score 0/0.
qint64 taskMonitorWhole(const Json& row, std::string_view column)
{
    return wholeNumber(rowNumber(row, column)).value_or(0);
}

// The reports query embeds related rows as nested objects. When the relation is not an object,
// such as null for a report without an employee, the result is an empty string, which the tile
// replaces with a dash.
QString taskMonitorEmbedded(const Json& row, std::string_view table, std::string_view column)
{
    const Json& inner = rowField(row, table);
    return inner.is_object() ? rowText(inner, column) : QString();
}

QWidget* taskMonitorBadge(platform::ui::Glyph glyph, bool on, QWidget* parent)
{
    QColor c = on ? colmera::success : colmera::mutedText;
    if (!on)
        c.setAlphaF(0.5);
    auto* g = new platform::ui::GlyphWidget(glyph, c, 16, parent);
    // The state is also kept as a property, so it can be read from the widget without comparing
    // colours.
    g->setProperty("on", on);
    return g;
}

// Fills a filter drop-down whose entries carry the row id as their data. The first entry carries
// an empty string, which the choose methods store as "no filter".
QComboBox* taskMonitorDropDown(
    const QString& name, const QString& first, const Rows& rows, const QString& current, QWidget* parent)
{
    auto* dd = new QComboBox(parent);
    dd->setObjectName(name);
    dd->addItem(first, QString());
    for (const Json& r : rows)
        dd->addItem(taskShownText(r, "name"), rowText(r, "id"));
    // findData gives -1 for an id that is not among the rows, and max turns that into 0, the entry
    // for all. An id held by the second row gives index 2, because the first entry takes index 0.
    dd->setCurrentIndex(std::max(0, dd->findData(current)));
    dd->setMinimumHeight(38);
    return dd;
}

// One photo box of the detail: caption over the square photo.
QWidget* taskMonitorProof(const QString& label, const QString& link, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(styledText(label, TextStyle::of(11, QFont::DemiBold, colmera::mutedText), box));
    auto* thumb = new TaskPhotoThumb(link, 150, box);
    // The object name is chosen by comparing the translated caption, so the caller has to pass the
    // "Selfie" text through the same translation; another caption gets the outlet name.
    thumb->setObjectName(label == app::tr(QStringLiteral("Selfie")) ? QStringLiteral("selfieProof")
                                                                    : QStringLiteral("outletProof"));
    col->addWidget(thumb, 0, Qt::AlignHCenter);
    return box;
}

} // namespace

QColor taskScoreColour(qint64 done, qint64 total)
{
    // The cast to double keeps the fraction: 3 of 6 gives 0.5 and amber, where whole-number
    // division would give 0 and red. The test for a zero total comes first, so nothing is divided
    // by zero.
    const double score = total == 0 ? 0.0 : double(done) / double(total);
    if (score >= 1.0)
        return colmera::success;
    if (score >= 0.5)
        return colmera::warning;
    return colmera::danger;
}

bool taskPassesStatus(const Json& report, const QString& status)
{
    if (status == QStringLiteral("all"))
        return true;
    const Json& employee = rowField(report, "employees");
    const Json& active = rowField(employee, "is_active");
    // Only a stored boolean false makes the employee inactive; a missing, null or otherwise typed
    // value leaves the report in the active group.
    const bool isActive = !active.is_boolean() || active.get<bool>();
    // Any status other than "all" and "active" selects the inactive reports, so a new status value
    // needs its own branch here.
    return status == QStringLiteral("active") ? isActive : !isActive;
}

QString taskReportTime(const Json& createdAt, bool arabic)
{
    if (!createdAt.is_string())
        return {};
    // The parsed time keeps the offset written in the text, and the locale prints it in that
    // offset. A stored 14:30 with +00:00 reads 14:30 on a machine set to +03:00 too.
    const QDateTime at = QDateTime::fromString(toText(createdAt), Qt::ISODateWithMs);
    if (!at.isValid())
        return {};
    // The locale decides the month name and the digits; the pattern below stays the same for both
    // languages.
    const QLocale locale = arabic ? QLocale(QLocale::Arabic, QLocale::Egypt) : QLocale(QLocale::English);
    return locale.toString(at, QStringLiteral("d MMM · HH:mm"));
}

Rows taskBranchesOfBrand(const Rows& branches, const QString& brandId)
{
    if (brandId.isEmpty())
        return branches;
    Rows out;
    for (const Json& b : branches)
        if (rowText(b, "brand_id") == brandId)
            out.push_back(b);
    return out;
}

// --- the screen

TaskMonitorScreen::TaskMonitorScreen(QWidget* parent)
    : QWidget(parent)
{
    // _col has to be set before rebuild, which clears and fills it. The frame also gets a callback
    // that reads the reports again.
    _col = taskScreenFrame(this, QStringLiteral("TaskMonitorScreen"), [this] { _loadReports(); });
    rebuild();
    // The reports are not read here: _loadRefs starts that read itself once brands and branches
    // have arrived. Until then _loading keeps its initial true and the body shows the loading
    // widget.
    _loadRefs();
}

// Only the branch drop-down is narrowed this way; _branches keeps the full list, so going back to
// all brands needs no new read.
Rows TaskMonitorScreen::_visibleBranches() const
{
    return taskBranchesOfBrand(_branches, _brandId);
}

// Uses the same test as the tiles in rebuild, so the number in the top bar and the number of tiles
// agree. It counts the rows held, not all reports in the database.
int TaskMonitorScreen::shownCount() const
{
    int n = 0;
    for (const Json& r : _reports)
        n += taskPassesStatus(r, _status) ? 1 : 0;
    return n;
}

QCoro::Task<> TaskMonitorScreen::_loadRefs()
{
    // The screen can be closed while a read is suspended. After each co_await the code goes
    // through self, which becomes null when the widget is destroyed, and stops if it is gone.
    QPointer<TaskMonitorScreen> self(this);
    try {
        auto& db = platform::backend::BackendClient::instance();
        const QString tenant = AppState::tenantId();
        const Json brands = co_await db.from(QStringLiteral("brands"))
                                .select(QStringLiteral("id, name"))
                                .eq(QStringLiteral("tenant_id"), tenant)
                                .order(QStringLiteral("name"))
                                .execute();
        if (!self)
            co_return;
        const Json branches = co_await db.from(QStringLiteral("branches"))
                                  .select(QStringLiteral("id, name, brand_id"))
                                  .eq(QStringLiteral("tenant_id"), tenant)
                                  .eq(QStringLiteral("is_active"), true)
                                  .order(QStringLiteral("name"))
                                  .execute();
        if (!self)
            co_return;
        // Both lists are stored only after both reads succeeded, so a failed branch read does not
        // leave new brands beside old branches.
        self->_brands = rowsOf(brands);
        self->_branches = rowsOf(branches);
        self->rebuild();
        // Started without being awaited: from here the report read handles its own loading state
        // and its own errors.
        self->_loadReports();
    } catch (...) {
        const QString why = taskErrorText(std::current_exception());
        if (!self)
            co_return;
        // A failure here also means that no report read was started. The refresh button calls
        // _loadReports and so reads the reports, but not the two lists.
        settleLoad(self.data(), self->_loading, &TaskMonitorScreen::rebuild, failureLine(QStringLiteral("Could not load: "), why));
    }
}

QCoro::Task<> TaskMonitorScreen::_loadReports()
{
    QPointer<TaskMonitorScreen> self(this);
    // Each call takes the next number and keeps it. If a brand choice takes 5 and a branch choice
    // takes 6 before the first answer lands, read 5 finds _generation at 6 and leaves without
    // touching the screen.
    const quint64 generation = ++_generation;
    // The flag is set before rebuild so that the old tiles give way to the loading widget at once.
    // The filter bar stays usable meanwhile, which is how reads come to overlap.
    _loading = true;
    rebuild();
    try {
        // The query is kept in a variable so that the branch or brand condition can be added
        // before it is executed.
        auto q = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("task_reports"))
                     .select(QStringLiteral(
                         "id, created_at, items_total, items_done, gps_lat, gps_lng, otp_verified, "
                         "selfie_url, outlet_url, task_lists(name, name_ar), branches(name), "
                         "employees(name, is_active)"))
                     .eq(QStringLiteral("tenant_id"), AppState::tenantId());
        // A chosen branch decides alone; the brand narrows only without one.
        if (!_branchId.isEmpty())
            q.eq(QStringLiteral("branch_id"), _branchId);
        else if (!_brandId.isEmpty())
            q.eq(QStringLiteral("brand_id"), _brandId);
        // Newest first with a limit of 200, so the cut drops the oldest reports. The status filter
        // runs afterwards on these rows: if 15 of the 200 come from inactive employees, "Left"
        // shows 15, even if older ones exist.
        const Json rows
            = co_await q.order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                  .limit(200)
                  .execute();
        // Only the newest read shows: an older one landing late is dropped.
        if (!self || generation != self->_generation)
            co_return;
        self->_reports = rowsOf(rows);
        settleLoad(self.data(), self->_loading, &TaskMonitorScreen::rebuild);
    } catch (...) {
        const QString why = taskErrorText(std::current_exception());
        // An overtaken read keeps quiet about its failure too; otherwise its message would appear
        // over the result of a newer filter.
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &TaskMonitorScreen::rebuild, failureLine(QStringLiteral("Could not load reports: "), why));
    }
}

void TaskMonitorScreen::chooseBrand(const QString& id)
{
    _brandId = id;
    // The old branch may belong to another brand, and a chosen branch wins over the brand in
    // _loadReports. Left in place, it would keep the new brand from having any effect.
    _branchId.clear();
    rebuild();
    _loadReports();
}

void TaskMonitorScreen::chooseBranch(const QString& id)
{
    _branchId = id;
    rebuild();
    _loadReports();
}

// The employee's state comes with every report row, so changing this filter needs no read; the new
// tiles and count come from _reports.
void TaskMonitorScreen::chooseStatus(const QString& status)
{
    _status = status;
    rebuild();
}

// Builds top bar, filter bar and body from the members alone. Widgets from an earlier call must
// not be kept by other code, because the column is cleared first.
void TaskMonitorScreen::rebuild()
{
    taskClearColumn(_col);
    QPointer<TaskMonitorScreen> self(this);
    auto* refresh = ccRefreshButton(this, [self] { self->_loadReports(); });
    _col->addWidget(new AppTopBar(QStringLiteral("Task Monitor"),
        fmtCount(shownCount(), QStringLiteral("reports")), refresh,
        this));

    // The filter bar.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("filterBar"));
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, colmera::scheme().surface);
    bar->setPalette(pal);
    auto* bc = new QVBoxLayout(bar);
    bc->setContentsMargins(16, 10, 16, 10);
    bc->setSpacing(8);
    auto* dds = new QHBoxLayout;
    dds->setSpacing(10);
    auto* brand = taskMonitorDropDown(
        QStringLiteral("brandFilter"), app::tr(QStringLiteral("All brands")), _brands, _brandId, bar);
    brand->setToolTip(app::tr(QStringLiteral("Brand")));
    // activated fires when the user picks an entry, not when code sets the index, so restoring the
    // choice during a rebuild starts no read.
    connect(brand, &QComboBox::activated, this, [self, brand](int i) {
        if (self)
            self->chooseBrand(brand->itemData(i).toString());
    });
    dds->addWidget(brand, 1);
    // Offers the branches of the chosen brand only. chooseBrand has cleared _branchId by then, so
    // the drop-down falls back to its first entry.
    auto* branch = taskMonitorDropDown(QStringLiteral("branchFilter"),
        app::tr(QStringLiteral("All branches")), _visibleBranches(), _branchId, bar);
    branch->setToolTip(app::tr(QStringLiteral("Branch")));
    connect(branch, &QComboBox::activated, this, [self, branch](int i) {
        if (self)
            self->chooseBranch(branch->itemData(i).toString());
    });
    dds->addWidget(branch, 1);
    bc->addLayout(dds);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The left text is the label to translate, the right one is the value given to chooseStatus
    // and taskPassesStatus. The label "Left" stands for "inactive".
    const std::pair<const char*, const char*> statuses[]
        = { { "All", "all" }, { "Active", "active" }, { "Left", "inactive" } };
    for (const auto& [label, value] : statuses) {
        auto* chip = new platform::ui::ChoiceChip(app::trFor(u"TaskMonitorScreen", QString::fromLatin1(label)), bar);
        const QString v = QString::fromLatin1(value);
        chip->setObjectName(QStringLiteral("status_") + v);
        chip->setCheckable(true);
        chip->setChecked(_status == v);
        chip->setSelectedColor(colmera::accent);
        // clicked comes from the user only, so the setChecked call above does not lead back into
        // chooseStatus.
        connect(chip, &QAbstractButton::clicked, this, [self, v] {
            if (self)
                self->chooseStatus(v);
        });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    bc->addLayout(chips);
    _col->addWidget(bar);

    QWidget* body = nullptr;
    // Loading is tested before the empty case, so the text for no reports does not flash up while
    // a read is under way.
    if (_loading) {
        body = new LoadingWidget({}, this);
    } else if (shownCount() == 0) {
        // This also shows when reports are held but the chosen status lets none of them through.
        body = taskCentredText(app::tr(QStringLiteral("No reports yet")), this);
    } else {
        QVBoxLayout* c = nullptr;
        auto* scroll = taskScrollColumn(this, 24, 8, &c);
        for (const Json& r : _reports)
            if (taskPassesStatus(r, _status))
                c->addWidget(_reportTile(r));
        // The stretch takes up the spare height, so a few tiles stay together at the top.
        c->addStretch(1);
        body = scroll;
    }
    _col->addWidget(body, 1);
}

// Builds one tile from a report row: list name and score, then branch and employee, then the four
// badges and the time. Missing names become dashes, so the lines keep their shape.
QWidget* TaskMonitorScreen::_reportTile(const Json& report)
{
    const qint64 total = taskMonitorWhole(report, "items_total");
    const qint64 done = taskMonitorWhole(report, "items_done");
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* first = new QHBoxLayout;
    const QString list = taskShownText(rowField(report, "task_lists"), "name");
    first->addWidget(styledText(list.isEmpty() ? QStringLiteral("—") : list,
                         TextStyle::of(14, QFont::Bold, colmera::scheme().ink), inner),
        1);
    // With 3 of 4 steps done this reads "3/4" in amber, as 0.75 lies between the two limits of
    // taskScoreColour.
    auto* score = styledText(QString::number(done) + QLatin1Char('/') + QString::number(total),
        TextStyle::of(14, QFont::Bold, taskScoreColour(done, total)), inner);
    score->setObjectName(QStringLiteral("score"));
    first->addWidget(score);
    col->addLayout(first);
    const QString branch = taskMonitorEmbedded(report, "branches", "name");
    const QString employee = taskMonitorEmbedded(report, "employees", "name");
    col->addWidget(styledText((branch.isEmpty() ? QStringLiteral("—") : branch) + QStringLiteral(" · ")
            + (employee.isEmpty() ? QStringLiteral("—") : employee),
        TextStyle::of(12, QFont::Normal, colmera::scheme().mutedText), inner));
    auto* badges = new QHBoxLayout;
    badges->setSpacing(8);
    const Json& otp = rowField(report, "otp_verified");
    // Only a stored boolean true lights this badge. The other three light up when their column is
    // not null.
    badges->addWidget(
        taskMonitorBadge(platform::ui::Glyph::Megaphone, otp.is_boolean() && otp.get<bool>(), inner));
    badges->addWidget(taskMonitorBadge(platform::ui::Glyph::Pin, !rowField(report, "gps_lat").is_null(), inner));
    badges->addWidget(
        taskMonitorBadge(platform::ui::Glyph::Camera, !rowField(report, "selfie_url").is_null(), inner));
    badges->addWidget(
        taskMonitorBadge(platform::ui::Glyph::Shop, !rowField(report, "outlet_url").is_null(), inner));
    badges->addStretch(1);
    badges->addWidget(
        styledText(taskReportTime(rowField(report, "created_at"), appLocale() == QStringLiteral("ar")),
            TextStyle::of(11, QFont::Normal, colmera::scheme().mutedText), inner));
    col->addLayout(badges);
    QPointer<TaskMonitorScreen> self(this);
    AppCard::Options o;
    o.padding = QMargins(14, 12, 14, 12);
    // The lambda holds its own copy of the report, because a later read replaces _reports and a
    // reference into it would dangle.
    o.onTap = [self, report] {
        if (self)
            self->_detail(report);
    };
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("reportTile"));
    return card;
}

// Takes the report by value, since the coroutine goes on after the caller's reference may have
// ended. The result is null when the screen was closed during the read.
QCoro::Task<platform::ui::DraggableSheet*> TaskMonitorScreen::_detail(Json report)
{
    QPointer<TaskMonitorScreen> self(this);
    Rows steps;
    try {
        const QString id = rowText(report, "id");
        // Without an id there is nothing to look the steps up by; the sheet still opens with the
        // data of the tile.
        if (!id.isEmpty()) {
            const Json rows = co_await platform::backend::BackendClient::instance()
                                  .from(QStringLiteral("task_report_items"))
                                  .select(QStringLiteral("title, done, note"))
                                  .eq(QStringLiteral("report_id"), id)
                                  .limit(100)
                                  .execute();
            steps = rowsOf(rows);
        }
    } catch (...) {
        // The sheet opens without step rows.
    }
    if (!self)
        co_return nullptr;
    // These references point into the coroutine's own copy of the report, so they stay valid until
    // it returns.
    const Json& latJ = rowField(report, "gps_lat");
    const Json& lngJ = rowField(report, "gps_lng");

    auto* sheet = new platform::ui::DraggableSheet(self->window(), 0.8, 0.5, 0.95);
    sheet->setObjectName(QStringLiteral("reportDetail"));
    // The sheet deletes itself when closed, so the returned pointer must not be used after that
    // without a guard.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setTopRadius(20);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 8, 20, 20);
    col->setSpacing(10);
    const QString list = taskShownText(rowField(report, "task_lists"), "name");
    col->addWidget(styledText(list.isEmpty() ? QStringLiteral("Report") : list,
        TextStyle::of(18, QFont::Bold, colmera::ink), content));
    col->addWidget(styledText(taskMonitorEmbedded(report, "branches", "name") + QStringLiteral(" · ")
            + taskMonitorEmbedded(report, "employees", "name"),
        TextStyle::of(12, QFont::Normal, colmera::mutedText), content));
    auto* proofs = new QHBoxLayout;
    proofs->setSpacing(12);
    proofs->addWidget(
        taskMonitorProof(app::tr(QStringLiteral("Selfie")), rowText(report, "selfie_url"), content), 1);
    proofs->addWidget(
        taskMonitorProof(app::tr(QStringLiteral("Outlet")), rowText(report, "outlet_url"), content), 1);
    col->addLayout(proofs);
    // The button needs both coordinates; with one of them null it is left out. Five decimals are
    // shown, so 12.3456789 reads 12.34568, while the map link gets the full values.
    if (!latJ.is_null() && !lngJ.is_null()) {
        const double lat = toNum(latJ);
        const double lng = toNum(lngJ);
        auto* where = new QPushButton(platform::ui::glyphIcon(platform::ui::Glyph::Pin, colmera::accent, 16),
            app::tr(QStringLiteral("Location")) + QStringLiteral("  ") + QString::number(lat, 'f', 5)
                + QStringLiteral(", ") + QString::number(lng, 'f', 5),
            content);
        where->setObjectName(QStringLiteral("locationButton"));
        where->setMinimumHeight(38);
        taskOutlinedLook(where, colmera::accent, 12);
        QPointer<QWidget> anchor(content);
        // The handler is bound to the sheet's content rather than to the screen, so it goes away
        // with the sheet. It copies the coordinates because the locals end with the coroutine.
        connect(where, &QPushButton::clicked, content, [anchor, lat, lng] {
            const QUrl link = mapSearchUrl(lat, lng);
            // An empty link is not launched at all. The message appears for that case and for a
            // failed launch, and only if the content still exists.
            if ((link.isEmpty() || !platform::launcher::launchExternal(link)) && anchor)
                platform::ui::showSnackBar(anchor, QStringLiteral("Could not open the map"), colmera::danger);
        });
        col->addWidget(where, 0, Qt::AlignLeading);
    }
    col->addWidget(styledText(
        app::tr(QStringLiteral("Checklist result")), TextStyle::of(14, QFont::Bold, colmera::ink), content));
    for (const Json& s : steps) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        const bool done = rowFlag(s, "done");
        auto* mark = new QLabel(done ? QStringLiteral("✔") : QStringLiteral("○"), content);
        mark->setObjectName(done ? QStringLiteral("stepDone") : QStringLiteral("stepOpen"));
        paintInk(mark, done ? colmera::success : colmera::mutedText, 15);
        row->addWidget(mark);
        row->addWidget(
            styledText(rowText(s, "title"), TextStyle::of(13, QFont::Normal, colmera::ink), content), 1);
        col->addLayout(row);
    }
    col->addStretch(1);
    sheet->setContent(new platform::ui::SheetScrollBody(content));
    sheet->open();
    co_return sheet;
}

} // namespace app
