/*
 * Lists the submitted migration requests by status and lets one be moved to another status. The
 * constructor builds the frame, draws a loading state and starts `_load()`, which reads the rows
 * into `_rows`; `rebuild()` derives figures, tab counts and pages from `_rows` and `_loading`.
 * Tapping a card opens a sheet whose status chips call `_updateStatus()`, which writes the change
 * and loads again instead of editing `_rows`. Tabs and pages are paired by their position in
 * `migrationStatuses()`. The coroutines hold a guarded pointer and test it after a wait, since the
 * screen may be gone by then.
 */
#include "app/screens/onboarding/migration_admin_screen.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/underline_tabs.h"

#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/more/exec_kit.h"
#include "app/screens/more/intake_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <array>

namespace app {

namespace {

QString migrationAdminOr(const Json& row, const char* column)
{
    const QString s = rowText(row, column);
    return s.isEmpty() ? QStringLiteral("—") : s;
}

// Translates `label` itself but shows `value` as given, so callers pass the English label. `name`
// goes on the number, not on the box around it.
QWidget* migrationAdminFigure(
    const QString& value, const QString& label, const QColor& color, const QString& name, QWidget* parent)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* v = intakeText(value, 20, QFont::Black, color, w);
    v->setObjectName(name);
    v->setHAlign(Qt::AlignHCenter);
    col->addWidget(v);
    auto* l = intakeText(app::tr(label), 11, QFont::DemiBold, colmera::scheme().mutedText, w);
    l->setHAlign(Qt::AlignHCenter);
    col->addWidget(l);
    return intakeTintBox(w, colmera::withOpacity(color, 0.08), colmera::withOpacity(color, 0.2), parent);
}

// Expects `label` already translated, unlike `migrationAdminFigure()`. Unfilled, the colour serves
// at full strength for the text, at 0.12 for the fill and at 0.3 for the border.
QWidget* migrationAdminBadge(const QString& label, const QColor& color, bool filled, QWidget* parent)
{
    auto* t = intakeText(label, 11, QFont::Bold, filled ? colmera::white : color, nullptr);
    t->setWrap(false);
    // A filled badge under white text takes the saturated fill of its word in both themes.
    const QColor fill = filled ? colmera::fillUnderWhite(color) : colmera::withOpacity(color, 0.12);
    return intakeTintBox(t, fill, filled ? fill : colmera::withOpacity(color, 0.3), parent);
}

} // namespace

// Hands out one shared list whose keys and labels stay fixed while the colours are written again
// on each call. A reference kept by a caller can therefore change colour later. The writes take no
// lock, so calls belong on the GUI thread.
const QList<MigrationStatus>& migrationStatuses()
{
    static QList<MigrationStatus> list {
        { QStringLiteral("pending"), QStringLiteral("Pending"), {} },
        { QStringLiteral("contacted"), QStringLiteral("Contacted"), {} },
        { QStringLiteral("in_progress"), QStringLiteral("In Progress"), {} },
        { QStringLiteral("done"), QStringLiteral("Done"), {} },
        { QStringLiteral("rejected"), QStringLiteral("Rejected"), {} },
    };
    // The installed theme's words, set in place at every call (the theme may change).
    const QColor colors[] = { colmera::warning, colmera::info, colmera::accentInk(), colmera::success,
        colmera::danger };
    // Colours pair with statuses by position. A status added to the list needs its colour at the
    // same place in `colors`, or this loop would read past the array.
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i].color = colors[i];
    return list;
}

// Returns the untranslated label, which callers pass through `app::tr()`. An unknown status comes
// back as its own key, so it still shows as something.
QString migrationLabelFor(const QString& status)
{
    for (const MigrationStatus& s : migrationStatuses())
        if (s.key == status)
            return s.label;
    return status;
}

QColor migrationStatusColor(const QString& status)
{
    for (const MigrationStatus& s : migrationStatuses())
        if (s.key == status)
            return s.color;
    return colmera::mutedText;
}

QString migrationFmtDate(const Json& value)
{
    if (!value.is_string())
        return QStringLiteral("—");
    const QDateTime at = parseIsoDateTime(toText(value));
    if (!at.isValid())
        return QStringLiteral("—");
    // The zone is applied before formatting because the day can differ: 22:30 UTC on the 4th is
    // already the 5th in a zone three hours ahead.
    return fmtDate(at.toTimeZone(platform::clock().localZone()), QStringLiteral("d MMM"));
}

QString migrationSourcesStr(const Json& value)
{
    if (value.is_null())
        return QStringLiteral("—");
    if (value.is_array()) {
        // Entries are translated one by one, because the form stores the English option labels. An
        // empty list joins to empty text, not to the dash.
        QStringList parts;
        for (const Json& e : value)
            parts << app::tr(toText(e));
        return parts.join(app::appIsArabic() ? QStringLiteral("، ") : QStringLiteral(", "));
    }
    return toText(value);
}

// The type check keeps a null or numeric status from matching, whatever text `rowText()` makes of
// it. Rows whose status is none of the five land in no tab but still count in the Total figure.
Rows migrationRowsWith(const Rows& rows, const QString& status)
{
    Rows out;
    for (const Json& r : rows)
        if (rowField(r, "status").is_string() && rowText(r, "status") == status)
            out.push_back(r);
    return out;
}

MigrationAdminScreen::MigrationAdminScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MigrationAdminScreen"));
    _col = execScreenColumn(this);
    _col->addWidget(new AppTopBar(QStringLiteral("Migration Requests"),
        QStringLiteral("Leads from the Data Migration form"), nullptr, this));
    _figures = new QWidget(this);
    auto* fl = new QHBoxLayout(_figures);
    fl->setContentsMargins(16, 8, 16, 8);
    fl->setSpacing(8);
    _col->addWidget(_figures);
    _tabs = new QTabBar(this);
    _tabs->setObjectName(QStringLiteral("statusTabs"));
    _tabs->setDrawBase(false);
    _tabs->setUsesScrollButtons(true);
    paintUnderlineTabs(_tabs, colmera::accentInk(), colmera::scheme().mutedText, 12);
    // The tabs go in before `currentChanged` is connected, since adding the first tab makes it
    // current and emits the signal.
    for (const MigrationStatus& s : migrationStatuses())
        _tabs->addTab(app::tr(s.label));
    _col->addWidget(_tabs);
    _pages = new QStackedWidget(this);
    _col->addWidget(_pages, 1);
    connect(_tabs, &QTabBar::currentChanged, _pages, [this](int i) {
        // The bar reports -1 when it has no tab, and the stack is empty until `rebuild()` has run,
        // so an index without a page is ignored.
        if (i >= 0 && i < _pages->count())
            _pages->setCurrentIndex(i);
    });
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // Has to follow the creation of the figures row, tabs and stack, which `rebuild()` uses
    // without null checks. `_loading` starts out true, so this first pass gives loading pages.
    rebuild();
    _load();
}

// Loads can overlap, for instance a refresh during the reload after an update. Each keeps the
// number it got from `cashLoadBegins()` and drops its answer or error once `_generation` differs,
// so a slow older reply can't replace newer rows.
QCoro::Task<> MigrationAdminScreen::_load()
{
    QPointer<MigrationAdminScreen> self(this);
    const quint64 generation = cashLoadBegins(this, _generation, _loading, &MigrationAdminScreen::rebuild);
    try {
        // Newest first and at most 500 rows. The figures and tab counts are taken from these rows,
        // so they describe the loaded set, which may be smaller than the table.
        const Json answer = co_await platform::backend::BackendClient::instance()
                                .from(QStringLiteral("migration_requests"))
                                .select(QStringLiteral("*"))
                                .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                                .limit(500)
                                .execute();
        if (!self || generation != self->_generation)
            co_return;
        self->_rows = rowsOf(answer);
        settleLoad(self.data(), self->_loading, &MigrationAdminScreen::rebuild);
    } catch (...) {
        // The message is made inside the handler, because `std::current_exception()` gives null
        // once the exception is no longer being handled.
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &MigrationAdminScreen::rebuild,
            failureLine(QStringLiteral("Could not load migration requests: "), why));
    }
}

// Recreates the figures and pages from `_rows` instead of patching them; the tabs stay and get new
// text. It has to run after a change to `_rows` or `_loading` for the change to show.
void MigrationAdminScreen::rebuild()
{
    QLayout* fl = _figures->layout();
    // `takeAt()` hands over the layout item but does not delete its widget, so the two are
    // released separately.
    while (QLayoutItem* item = fl->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const auto count = [this](const char* s) {
        return QString::number(migrationRowsWith(_rows, QString::fromLatin1(s)).size());
    };
    fl->addWidget(migrationAdminFigure(QString::number(_rows.size()), QStringLiteral("Total"),
        colmera::accentInk(), QStringLiteral("figureTotal"), _figures));
    fl->addWidget(migrationAdminFigure(count("pending"), QStringLiteral("Pending"), colmera::warning,
        QStringLiteral("figurePending"), _figures));
    // Active covers `in_progress` alone. Contacted and rejected requests have no figure of their
    // own and enter this row only through Total.
    fl->addWidget(migrationAdminFigure(count("in_progress"), QStringLiteral("Active"), colmera::info,
        QStringLiteral("figureActive"), _figures));
    fl->addWidget(migrationAdminFigure(
        count("done"), QStringLiteral("Done"), colmera::success, QStringLiteral("figureDone"), _figures));

    int i = 0;
    for (const MigrationStatus& s : migrationStatuses()) {
        // The count shows only when it isn't zero: three pending requests give `Pending (3)`, none
        // gives plain `Pending`.
        const qsizetype n = migrationRowsWith(_rows, s.key).size();
        _tabs->setTabText(i++, n > 0 ? QStringLiteral("%1 (%2)").arg(app::tr(s.label)).arg(n) : app::tr(s.label));
    }
    // Read before the pages are removed, so the same status stays open after a reload.
    // `currentIndex()` is -1 for a bar without tabs, hence the lower bound of 0.
    const int current = std::max(0, _tabs->currentIndex());
    while (_pages->count() > 0) {
        QWidget* w = _pages->widget(0);
        _pages->removeWidget(w);
        w->deleteLater();
    }
    // One page per status is added even while loading, which keeps page indexes equal to tab
    // indexes.
    for (const MigrationStatus& s : migrationStatuses()) {
        if (_loading)
            _pages->addWidget(new LoadingWidget({}, _pages));
        else
            _pages->addWidget(_buildList(migrationRowsWith(_rows, s.key)));
    }
    // The first page added to an empty stack becomes current, so the saved index is set once the
    // pages exist.
    _pages->setCurrentIndex(current);
}

// Builds one page of cards. `rebuild()` passes a temporary filtered list, so nothing that outlives
// this call may refer into `rows`.
QWidget* MigrationAdminScreen::_buildList(const Rows& rows)
{
    if (rows.empty())
        return intakeCentred(app::tr(QStringLiteral("No requests")), _pages);
    QPointer<MigrationAdminScreen> self(this);
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 24);
    col->setSpacing(8);
    for (const Json& r : rows) {
        const QString status = rowText(r, "status");
        const QColor color = migrationStatusColor(status);
        auto* inner = new QWidget;
        auto* v = new QVBoxLayout(inner);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        auto* top = new QHBoxLayout;
        auto* company
            = intakeText(migrationAdminOr(r, "company_name"), 15, QFont::Bold, colmera::scheme().ink, inner);
        company->setObjectName(QStringLiteral("companyName"));
        top->addWidget(company, 1);
        top->addWidget(migrationAdminBadge(app::tr(migrationLabelFor(status)), color, false, inner));
        v->addLayout(top);
        v->addWidget(intakeText(migrationAdminOr(r, "contact_name") + QStringLiteral(" · ")
                + migrationAdminOr(r, "contact_phone"),
            12, QFont::Normal, colmera::scheme().secondaryText, inner));
        auto* chips = new QHBoxLayout;
        chips->setSpacing(6);
        // A null branch count shows as `?` here and as a dash in the detail sheet; 5 gives `5
        // branches`.
        const Json& branches = rowField(r, "branches_count");
        auto* b = intakeText(
            (branches.is_null() ? QStringLiteral("?") : toText(branches)) + QLatin1Char(' ') + app::tr(QStringLiteral("branches")), 11,
            QFont::DemiBold, colmera::scheme().ink, nullptr);
        b->setObjectName(QStringLiteral("branchesChip"));
        chips->addWidget(intakeTintBox(b, colmera::scheme().raised, colmera::scheme().line, inner));
        auto* src = intakeText(migrationSourcesStr(rowField(r, "data_sources")), 11, QFont::DemiBold,
            colmera::scheme().ink, nullptr);
        src->setMaxLines(1);
        src->setWrap(false);
        chips->addWidget(intakeTintBox(src, colmera::scheme().raised, colmera::scheme().line, inner), 1);
        chips->addWidget(intakeText(
            migrationFmtDate(rowField(r, "created_at")), 11, QFont::Normal, colmera::scheme().mutedText, inner));
        v->addLayout(chips);
        // The status edge along the start side.
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        auto* edge = new QWidget(row);
        edge->setObjectName(QStringLiteral("statusEdge"));
        edge->setFixedWidth(4);
        edge->setAttribute(Qt::WA_StyledBackground, true);
        paintBox(edge, color, {}, 2);
        h->addWidget(edge);
        h->addWidget(inner, 1);
        AppCard::Options o;
        // The tap handler owns a copy because it runs after `rows` is gone, and a later load may
        // have replaced `_rows`. The copied status is the one on the card and becomes the `from`
        // of an update.
        const Json copy = r;
        o.onTap = [self, copy] {
            if (self)
                self->_showDetail(copy);
        };
        auto* card = new AppCard(row, o, page);
        card->setObjectName(QStringLiteral("requestCard"));
        col->addWidget(card);
    }
    col->addStretch();
    return intakeScroll(page, _pages);
}

// The sheet is deleted when it closes, so the returned pointer must not be used after that. Its
// content is a snapshot of `row` and does not follow later loads.
platform::ui::DraggableSheet* MigrationAdminScreen::_showDetail(const Json& row)
{
    auto* sheet = new platform::ui::DraggableSheet(window(), 0.7, 0.3, 0.95);
    sheet->setObjectName(QStringLiteral("detailSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setPanelColor(colmera::scheme().surface);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 8, 20, 20);
    col->setSpacing(8);
    col->addWidget(
        intakeText(migrationAdminOr(row, "company_name"), 18, QFont::Black, colmera::scheme().ink, content));
    col->addWidget(intakeText(migrationAdminOr(row, "contact_name") + QStringLiteral(" · ")
            + migrationAdminOr(row, "contact_phone"),
        13, QFont::Normal, colmera::scheme().secondaryText, content));
    const auto info = [&](const QString& label, const QString& value) {
        auto* t = intakeText(
            trFor(u"MigrationAdminScreen", label) + QStringLiteral(": ") + value, 13, QFont::Normal, colmera::scheme().ink, content);
        t->setObjectName(QStringLiteral("infoRow"));
        t->setWrap(true);
        col->addWidget(t);
    };
    const Json& branches = rowField(row, "branches_count");
    info(QStringLiteral("Branches"), branches.is_null() ? QStringLiteral("—") : toText(branches));
    info(QStringLiteral("Data Sources"), migrationSourcesStr(rowField(row, "data_sources")));
    // The form stores blank notes as null, and such a request gets no Notes row instead of one
    // with a dash.
    if (rowField(row, "notes").is_string() && !rowText(row, "notes").isEmpty())
        info(QStringLiteral("Notes"), rowText(row, "notes"));
    info(QStringLiteral("Submitted"), migrationFmtDate(rowField(row, "created_at")));
    col->addSpacing(8);
    col->addWidget(intakeText(
        app::tr(QStringLiteral("UPDATE STATUS")), 11, QFont::Black, colmera::scheme().mutedText, content));
    auto* chips = new QWidget(content);
    auto* flow = new platform::ui::FlowLayout(chips, 8);
    const QString current = rowText(row, "status");
    const QString id = rowText(row, "id");
    QPointer<MigrationAdminScreen> self(this);
    QPointer<platform::ui::DraggableSheet> guard(sheet);
    for (const MigrationStatus& s : migrationStatuses()) {
        // The chip of the present status is filled and gets an empty handler, so a request can't
        // be moved to where it already is. With a status outside the list, no chip is filled and
        // all can be tapped.
        const bool isCurrent = s.key == current;
        QWidget* badge
            = migrationAdminBadge(app::tr(s.label), isCurrent ? s.color : colmera::mutedText, isCurrent, nullptr);
        const QString to = s.key;
        // Holds copies and guarded pointers, since closing the sheet leads to its deletion while
        // the update still has to run. The update belongs to the screen and carries on without the
        // sheet.
        auto* tap = new core::Tappable(badge, isCurrent ? std::function<void()> {} : [self, guard, id, current, to] {
            if (guard)
                guard->close();
            if (self)
                self->_updateStatus(id, current, to);
        }, 12, false, chips);
        tap->setObjectName(QStringLiteral("statusChip_") + s.key);
        flow->addWidget(tap);
    }
    col->addWidget(chips);
    col->addStretch();
    sheet->setContent(new platform::ui::SheetScrollBody(content));
    sheet->open();
    return sheet;
}

// The texts are taken by value because the coroutine goes on after its caller has returned, when
// references could point at dead strings.
QCoro::Task<> MigrationAdminScreen::_updateStatus(QString id, QString from, QString to)
{
    QPointer<MigrationAdminScreen> self(this);
    try {
        Json change = Json::object();
        change["status"] = to.toStdString();
        // Only a request still in the status shown moves; none moved means someone was first.
        auto q = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("migration_requests"))
                     .update(std::move(change));
        q.eq(QStringLiteral("id"), id);
        // A null status arrives here as empty text, and SQL equality never matches null, so that
        // case needs its own condition.
        if (from.isEmpty())
            q.is(QStringLiteral("status"), platform::backend::IsValue::Null);
        else
            q.eq(QStringLiteral("status"), from);
        // Asking for `id` back makes the answer list the changed rows. If a request opened as
        // `pending` has meanwhile become `contacted`, the filter matches nothing, the list is
        // empty and the earlier move stands.
        const Json written = co_await q.select(QStringLiteral("id")).execute();
        if (!self)
            co_return;
        if (rowsOf(written).empty())
            platform::ui::showSnackBar(self,
                app::tr(QStringLiteral("This request was already moved by someone else")), colmera::warning);
        // The reload also follows a lost race, so the status set by the other person appears.
        // `_load()` catches its own request errors, so they aren't reported as a failed update.
        co_await self->_load();
        if (self)
            emit self->statusChanged();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not update: "), why), colmera::danger);
    }
}

QUILLORA_REGISTER_SCREEN(MigrationAdminScreen)

} // namespace app
