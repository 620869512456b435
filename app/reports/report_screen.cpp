/*
 * Shows one report from its spec: filters, search, view switch, key figures, charts and table,
 * with picker, export and drill sheets. Gestures change the state members; those that need new
 * data go through _load, which runs the spec and stores the result, while a view switch, a local
 * sort or a local search just calls rebuild. rebuild throws away the filter bar, switch and body
 * and makes them anew from the members, but carries the one table over. Coroutines that touch the
 * screen after a wait check a QPointer first, since the screen may have closed meanwhile.
 */
#include "app/reports/report_screen.h"

#include "app/app_state.h"
#include "app/core/theme/ql_tokens.h"
#include "app/core/widgets/qc_kit.h"
#include "app/core/widgets/ql_components.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/core/widgets/topbar.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/reports/report_prefs.h"
#include "app/reports/report_table.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spinner.h"
#include "platform/ui/text_block.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

const QColor kErrorRed { 0xB9, 0x1C, 0x1C };

// The tip is translated here, so callers pass the untranslated text. It doubles as the accessible
// name because the button shows an icon and no text.
QToolButton* reportBarButton(QWidget* parent, platform::ui::Glyph g, const QString& tip, const QString& name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(app::tr(tip));
    b->setAccessibleName(app::tr(tip));
    b->setIcon(platform::ui::glyphIcon(g, colmera::scheme().ink, 18));
    b->setFixedSize(36, 36);
    b->setAutoRaise(true);
    return b;
}

// A plain row of a picker sheet: the label, a check on the current one.
QPushButton* reportSheetRow(const QString& label, bool current, QWidget* parent, QWidget* mirrorOf)
{
    auto* b = new QPushButton(label, parent);
    b->setMinimumHeight(46);
    b->setCursor(Qt::PointingHandCursor);
    if (current)
        b->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Check, colmera::scheme().green, 18));
    b->setLayoutDirection(mirrorOf->layoutDirection());
    // "left" is the start edge: style sheets mirror it for right-to-left.
    b->setStyleSheet(
        QStringLiteral("QPushButton{text-align:left;padding:0 14px;border:none;border-radius:10px;"
                       "background:transparent;color:%1;font-size:15px;font-weight:%2;}"
                       "QPushButton:hover{background:%3;}")
            .arg(colmera::scheme().ink.name(QColor::HexArgb),
                current ? QStringLiteral("700") : QStringLiteral("400"), colmera::scheme().raised.name()));
    return b;
}

// The 14 px side margins match the padding of reportSheetRow, so the title and the rows start at
// the same inset.
QWidget* reportSheetTitle(const QString& text, QWidget* parent)
{
    auto* t = styledText(text, core::QlText::heading(colmera::scheme().ink), parent);
    t->setContentsMargins(14, 0, 14, 8);
    return t;
}

// A sheet body that asks to be as tall as given from the start (the sheet sizes itself
// once, on opening, before a drill's rows arrive) but takes whatever height the sheet
// leaves it: the sheet caps its panel to the window, and the scroll area inside shows
// the rest by scrolling.
class ReportTallBody : public QWidget {
public:
    explicit ReportTallBody(int height)
        : _height(height)
    {
    }
    // Asks for at least 120 px: a height of 640 gives 640, a height of 0 gives 120. The width
    // stays the one the layout asks for.
    QSize sizeHint() const override { return { QWidget::sizeHint().width(), std::max(_height, 120) }; }
    QSize minimumSizeHint() const override { return { 0, 120 }; }

private:
    int _height;
};

QWidget* reportTallBody(QWidget* scroll, double height)
{
    auto* body = new ReportTallBody(static_cast<int>(height));
    auto* l = new QVBoxLayout(body);
    l->setContentsMargins(0, 0, 0, 0);
    // Keeps the layout from putting size limits of its own on the body, which states its limits
    // through the two hints above.
    l->setSizeConstraint(QLayout::SetNoConstraint);
    scroll->setMinimumHeight(0);
    l->addWidget(scroll);
    return body;
}

// The sheet deletes itself when it closes, so code that may run after that must hold it in a
// QPointer, as the pickers do.
platform::ui::BottomSheet* reportSheet(QWidget* context, const QString& name, qreal fraction = 0.9)
{
    auto* sheet = new platform::ui::BottomSheet(context, fraction);
    sheet->setObjectName(name);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    return sheet;
}

} // namespace

// Returns the one process-wide runner by reference, so assigning to it replaces the writer for
// later exports. While it is empty, runReportExport falls back to ReportExport::run.
ReportExportRunner& reportExportRunner()
{
    static ReportExportRunner runner;
    return runner;
}

namespace {

// The writer the export menu uses: the installed one, else the document writer.
QCoro::Task<> runReportExport(QWidget* context, ReportExportJob job)
{
    if (const auto& installed = reportExportRunner()) {
        co_await installed(context, std::move(job));
        co_return;
    }
    co_await ReportExport::run(context, std::move(job));
}

} // namespace

// One shared instance, returned by reference, so a changed value applies to all report screens.
// onSearch reads the delay at each keystroke, so a change takes effect with the next one.
ReportScreen::Timings& ReportScreen::timings()
{
    static Timings t;
    return t;
}

// Builds the parts that last as long as the screen (scroll area, description, timer, table, slots,
// search field), then the parts that get rebuilt, and starts the loads last. The order matters:
// rebuild needs the table and the slots, and both loads call rebuild themselves.
ReportScreen::ReportScreen(ReportSpec spec, std::optional<ReportFilters> filters, QWidget* parent)
    : QWidget(parent)
    , _spec(std::move(spec))
{
    setObjectName(QStringLiteral("reportScreen_") + _spec.id);
    setAttribute(Qt::WA_StyledBackground);
    // The selector names this one widget, so the page background does not spread to its children.
    setStyleSheet(QStringLiteral("#%1 { background: %2; }")
                      .arg(objectName(), colmera::scheme().page.name(QColor::HexArgb)));

    // Filters from the caller are taken whole, with no defaults merged in. Without them the spec's
    // preset, the default branches and the first sort option apply.
    if (filters) {
        _f = *filters;
    } else {
        const QString sort = _spec.sortOptions.empty() ? QString() : _spec.sortOptions.front().first;
        _f = ReportFilters::ofPreset(_spec.defaultPreset, defaultBranches(), sort);
        // A single-day report covers one day whatever the spec's preset says, so both ends of the
        // range are set to today's business date.
        if (_spec.offers(FilterKind::singleDay)) {
            const QString today = cairoBusinessToday();
            _f = _f.copyWith({ .preset = DatePreset::today, .from = today, .to = today });
        }
    }

    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);

    auto* scroll = platform::ui::clearScrollArea(this);
    scroll->setObjectName(QStringLiteral("reportScroll"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    _content = new QVBoxLayout(inner);
    _content->setContentsMargins(16, 8, 16, 24);
    _content->setSpacing(12);
    scroll->setWidget(reportCentred(inner));
    _col->addWidget(scroll, 1);

    auto* description
        = styledText(app::tr(_spec.description), core::QlText::small(colmera::scheme().secondaryText));
    description->setObjectName(QStringLiteral("reportDescription"));
    description->setWrap(true);
    _content->addWidget(description);

    // One timer serves all keystrokes. Being single-shot, it fires once after a pause in typing.
    _debounce = new QTimer(this);
    _debounce->setSingleShot(true);

    new platform::ui::RefreshAction(this, [this] { refresh(); });

    // Made once and kept: buildBody gives it new options and moves it into each new body.
    _table = new ReportTable({}, inner);
    _table->hide();

    // The filter bar, the view switch and the body are rebuilt in their slots; the search
    // field stays, so typing keeps its focus across rebuilds.
    for (QWidget** slot : { &_filterSlot, &_searchSlot, &_viewSlot, &_bodySlot }) {
        *slot = new QWidget(inner);
        auto* l = new QVBoxLayout(*slot);
        l->setContentsMargins(0, 0, 0, 0);
        _content->addWidget(*slot);
    }
    if (_spec.offers(FilterKind::search)) {
        _search = new QLineEdit(_searchSlot);
        _search->setObjectName(QStringLiteral("reportSearch"));
        _search->setPlaceholderText(app::tr(QStringLiteral("Search")));
        _search->setClearButtonEnabled(true);
        // Set before the signal is connected, so showing a search text that came with the filters
        // does not start a search of its own.
        _search->setText(_f.search);
        _search->setMinimumHeight(40);
        _search->setStyleSheet(QStringLiteral(
            "QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:10px;padding:0 10px;}")
                                   .arg(colmera::scheme().field.name(QColor::HexArgb),
                                       colmera::scheme().ink.name(QColor::HexArgb),
                                       colmera::scheme().line.name(QColor::HexArgb)));
        connect(_search, &QLineEdit::textChanged, this, [this](const QString& t) { onSearch(t); });
        _searchSlot->layout()->addWidget(_search);
    } else {
        _searchSlot->hide();
    }
    _content->addStretch(1);

    // The top bar comes first, because rebuild then sets the enabled state of its export and
    // refresh buttons.
    rebuildTopBar();
    rebuild();

    // Recent reports: not waited for.
    [](QString id) -> QCoro::Task<> {
        // A failure to store the id is swallowed, so it cannot keep the report from opening. The
        // id is a parameter and not a capture, so the coroutine owns its copy.
        try {
            co_await ReportPrefs::touch(id);
        } catch (...) {
        }
    }(_spec.id);
    // Neither load waits for the other to finish. Each rebuilds when its data arrives, so branch
    // names and the category pill may turn up before or after the rows.
    _loadRefs();
    _load();
}

ReportScreen::~ReportScreen() = default;

// Branch ids for a fresh filter set, where an empty list means all branches. A user with exactly
// one allowed branch gets the selected branch set explicitly; with several allowed, none listed or
// none selected, the list stays empty.
QStringList ReportScreen::defaultBranches() const
{
    const auto& state = AppState::instance();
    if (state.allowedBranchIds().size() == 1 && state.selectedBranchId())
        return { *state.selectedBranchId() };
    return {};
}

// True for exactly one allowed branch. An empty allowed list means no restriction, as in
// _loadRefs, so it gives false. The branch pill and pickBranches both depend on this.
bool ReportScreen::limitedToOneBranch() const
{
    return AppState::instance().allowedBranchIds().size() == 1;
}

// The columns for both the table and the export, in spec order. The accountant view gets them all;
// the simple view drops those marked accountantOnly.
std::vector<ReportColumn> ReportScreen::visibleColumns() const
{
    std::vector<ReportColumn> out;
    for (const auto& c : _spec.columns)
        if (_view == ReportView::accountant || !c.accountantOnly)
            out.push_back(c);
    return out;
}

// Follows the same rule as visibleColumns, applied to the loaded result; empty until the first
// load has succeeded.
std::vector<ReportKpi> ReportScreen::visibleKpis() const
{
    std::vector<ReportKpi> out;
    if (!_result)
        return out;
    for (const auto& k : _result->kpis)
        if (_view == ReportView::accountant || !k.accountantOnly)
            out.push_back(k);
    return out;
}

// The rows as the table shows them: the loaded rows, searched first and sorted after. Server-paged
// reports skip both steps, since just one page is at hand and the search has already gone through
// the spec's run. The last outcome is cached, because each rebuild that draws the table asks for
// it again.
RowView ReportScreen::shownRows() const
{
    if (!_result)
        return {};
    // Both sides are lower-cased before comparing, so "LATTE" finds "Iced latte".
    const QString needle = _f.search.toLower();
    // The cache holds as long as the result object, the search text, the sort key and the
    // direction are all the same. Anything new that affects which rows come out, or in what order,
    // must join this comparison, or stale rows would be shown.
    if (_shown && _shown->result == _result.get() && _shown->needle == needle && _shown->sortKey == _sortKey
        && _shown->sortAsc == _sortAsc)
        return _shown->rows;
    // The result's rows shared with the result itself: nothing is copied.
    RowView rows = _allRows;
    if (!_spec.serverPaged && _spec.offers(FilterKind::search) && !needle.isEmpty()) {
        // Just the text columns are searched; one column that contains the search text is enough
        // to keep the row.
        std::vector<FieldFinder> keys;
        for (const auto& c : _spec.columns)
            if (c.type == ColType::text)
                keys.emplace_back(c.key.toStdString());
        // Positions in the unsearched view: with rows A, B, C and matches in A and C, this becomes
        // {0, 2}.
        std::vector<std::size_t> hits;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const RowRef row = rows.row(i);
            if (std::any_of(keys.begin(), keys.end(),
                    [&](FieldFinder& k) { return toText(k(row)).toLower().contains(needle); }))
                hits.push_back(i);
        }
        rows = rows.selected(hits);
    }
    if (!_spec.serverPaged && _sortKey) {
        // A sort key that matches no column leaves the rows in the order they were loaded.
        const auto it = std::find_if(_spec.columns.begin(), _spec.columns.end(),
            [&](const ReportColumn& c) { return c.key == *_sortKey; });
        if (it != _spec.columns.end())
            rows = sortRows(rows, &*it, _sortAsc);
    }
    _shown = Shown { _result.get(), needle, _sortKey, _sortAsc, rows };
    return rows;
}

// The same rows as shownRows, with the same search and sort, but turned into the plain Rows type.
Rows ReportScreen::sortedRows() const
{
    return shownRows().toRows();
}

// The rows for an export, paired with the count at which they were cut, or nullopt if they were
// not. Reports held in full, and paged ones whose loaded page already reaches the total, reuse
// shownRows and need no query. Otherwise the pages are fetched again from page 0, whatever page is
// on screen.
QCoro::Task<std::pair<RowView, std::optional<int>>> ReportScreen::allRows()
{
    if (!_result)
        co_return std::pair<RowView, std::optional<int>> {};
    // A missing total counts as 0, so a paged report without one takes the branch below and
    // exports the rows already loaded.
    const int total = _result->totalCount.value_or(0);
    if (!_spec.serverPaged || static_cast<int>(_result->rows.size()) >= total)
        co_return std::pair<RowView, std::optional<int>> { shownRows(), std::nullopt };
    // Every page again, one after the other, on the filters and view of now.
    QPointer<ReportScreen> self(this);
    // Copies, because the user may change the filters or close the screen while pages come in, and
    // all pages of one export must answer the same query.
    const ReportSpec spec = _spec;
    const ReportFilters f = _f;
    const ReportView view = _view;
    Rows all;
    bool exhausted = false;
    // Pages count from 0 and the bound is inclusive, so at most kExportMaxPage + 1 queries run.
    // With a total of 250 and pages of 100 rows, the sum goes 100, 200, 250 and the loop stops
    // after page 2.
    for (int page = 0; page <= kExportMaxPage; ++page) {
        ReportResult r = co_await spec.run(f, view, page);
        // An empty page ends the loop even below the total, for instance when rows have gone since
        // they were counted. That is treated as complete, not as cut.
        if (r.rows.empty()) {
            exhausted = true;
            break;
        }
        for (auto& row : r.rows)
            all.push_back(std::move(row));
        if (static_cast<int>(all.size()) >= total) {
            exhausted = true;
            break;
        }
    }
    // Set just when the page cap ended the loop with rows still to come: 5000 rows fetched of 8000
    // gives 5000.
    std::optional<int> cutAt;
    if (!exhausted && static_cast<int>(all.size()) < total)
        cutAt = static_cast<int>(all.size());
    co_return std::pair<RowView, std::optional<int>> { RowView(std::move(all)), cutAt };
}

// Text for the branch pill and the export. Names come from _branches, which _loadRefs fills, so
// one selected branch reads "1 branch" until that is done, and also when its id is not in the
// list.
QString ReportScreen::branchLabel() const
{
    if (_f.branchIds.isEmpty())
        return app::tr(QStringLiteral("All branches"));
    if (_f.branchIds.size() == 1) {
        for (const Json& b : _branches)
            if (rowText(b, "id") == _f.branchIds.front())
                return rowText(b, "name");
        return app::tr(QStringLiteral("1 branch"));
    }
    return fmtCount(_f.branchIds.size(), QStringLiteral("branches"));
}

// --- loading

QCoro::Task<> ReportScreen::_loadRefs()
{
    // Fetches what the filter bar offers: the branches first, then the category names if the spec
    // has a source for them. Failures are swallowed, because the report itself can be shown
    // without either list.
    QPointer<ReportScreen> self(this);
    try {
        const Rows rows = co_await RefData::branches(true, false);
        if (!self)
            co_return;
        // An empty allowed list keeps all branches. With allowed ids 2 and 5, the branches 1, 2
        // and 5 are reduced to 2 and 5.
        const QStringList allowed = AppState::instance().allowedBranchIds();
        QList<Json> kept;
        for (const Json& b : rows)
            if (allowed.isEmpty() || allowed.contains(rowText(b, "id")))
                kept << b;
        self->_branches = kept;
        self->rebuild();
    } catch (...) {
    }
    // Also reached when the branch fetch failed, so the categories do not depend on it. The screen
    // may have closed during that failed wait, hence the second check.
    if (!self || !self->_spec.categories)
        co_return;
    try {
        // Local copies keep the function and the filters alive in the coroutine, even if the
        // screen goes away during the wait.
        const auto categories = self->_spec.categories;
        const ReportFilters f = self->_f;
        const QStringList names = co_await categories(f);
        if (!self)
            co_return;
        self->_categories = names;
        self->rebuild();
    } catch (...) {
    }
}

// Runs the spec with the current filters, view and page and puts the outcome on screen. Without
// keepPage it returns to page 0, which a filter change needs: page 7 of the old query may not
// exist in the new one. The first rebuild shows the busy state, the second the rows or the error.
// loaded is emitted after success and failure alike, but not for a run that was overtaken by a
// newer one.
QCoro::Task<> ReportScreen::_load(bool keepPage)
{
    QPointer<ReportScreen> self(this);
    // Each run takes the next number. If run 4 starts while run 3 is waiting, run 3 finds _seq at
    // 4 when it returns and drops its answer, so a slow old query cannot overwrite a newer one.
    const quint64 seq = ++_seq;
    if (!keepPage)
        _page = 0;
    _loading = true;
    // The error is cleared but _result is kept, so buildBody goes on showing the old rows during a
    // reload.
    _error.reset();
    rebuild();
    const auto run = _spec.run;
    const ReportFilters f = _f;
    const ReportView view = _view;
    const int page = _page;
    try {
        // A spec without a run function takes the ordinary error path below, so the user gets a
        // message instead of an endless spinner.
        if (!run)
            throw std::runtime_error("This report cannot run yet");
        ReportResult r = co_await run(f, view, page);
        if (!self || seq != self->_seq)
            co_return;
        self->_result = std::make_shared<const ReportResult>(std::move(r));
        // Points at the rows inside the result but shares ownership of the whole result, so a view
        // made from it stays valid after _result has been replaced.
        self->_allRows = RowView(std::shared_ptr<const Rows>(self->_result, &self->_result->rows));
        self->_loading = false;
        self->_loadedAt = QDateTime::currentDateTime();
        // The bar carries the "Updated" time, so it is remade after a success; a failed load
        // leaves the old time standing.
        self->rebuildTopBar();
        self->rebuild();
        emit self->loaded();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        // An overtaken run must not show its error either, because _loading and _error belong to
        // the newer run by now.
        if (!self || seq != self->_seq)
            co_return;
        self->_loading = false;
        self->_error = why;
        self->rebuild();
        emit self->loaded();
    }
}

// --- gestures

void ReportScreen::apply(ReportFilters f)
{
    // The way in for filter changes that need new data: stores them, redraws the filter bar and
    // loads from page 0.
    _f = std::move(f);
    rebuild();
    _load();
}

void ReportScreen::setView(ReportView v)
{
    if (_view == v)
        return;
    _view = v;
    rebuild();
}

// Waits for a pause in typing before it acts. Each keystroke stops the timer, drops the previous
// callback and connects one that holds the new text. Without the disconnect, typing "tea" would
// leave three callbacks that all run at the timeout.
void ReportScreen::onSearch(const QString& typed)
{
    _debounce->stop();
    _debounce->disconnect();
    const QString trimmed = typed.trimmed();
    connect(_debounce, &QTimer::timeout, this, [this, trimmed] {
        // A paged report has to query again, as the screen holds just one page. Other reports have
        // all their rows, so shownRows does the search during the rebuild and nothing is loaded.
        if (_spec.serverPaged) {
            apply(_f.copyWith({ .search = trimmed }));
        } else {
            _f = _f.copyWith({ .search = trimmed });
            rebuild();
        }
    });
    _debounce->start(timings().searchDebounceMs);
}

// Stores the sort the table asked for, which shownRows applies on the next rebuild. It is separate
// from _f.sort, which belongs to the filters and goes to the spec's run.
void ReportScreen::setLocalSort(const QString& key, bool ascending)
{
    _sortKey = key;
    _sortAsc = ascending;
    rebuild();
}

void ReportScreen::goToPage(int page)
{
    _page = page;
    // keepPage must be true here, or _load would reset the page that was just set.
    _load(true);
}

// Reloads the current page with the current filters. It does nothing while a load is running, so
// repeated refreshes do not pile up queries.
void ReportScreen::refresh()
{
    if (!_loading)
        _load(true);
}

// Gathers the rows, fills the job and hands it to the writer. _exporting lets one export run at a
// time and is cleared after success and failure alike. exported is emitted in both cases, so it
// marks the end of an export, not its success.
QCoro::Task<> ReportScreen::exportAs(ExportKind kind)
{
    if (!_result || _exporting)
        co_return;
    QPointer<ReportScreen> self(this);
    _exporting = true;
    try {
        auto [rows, cutAt] = co_await allRows();
        if (!self)
            co_return;
        const bool arabic = appIsArabic();
        ReportExportJob job;
        job.kind = kind;
        job.title = trL(self->_spec.title, arabic);
        job.description = trL(self->_spec.description, arabic);
        // The label is set just when branches are chosen; with no branch filter the job keeps its
        // default.
        if (!self->_f.branchIds.isEmpty())
            job.branchLabel = self->branchLabel();
        // The columns of the view on screen, so an export from the simple view has no accountant
        // columns.
        job.columns = self->visibleColumns();
        job.filters = self->_f;
        job.arabic = arabic;
        job.rows = std::move(rows);
        job.totals = self->_result->totals;
        job.notes = self->_result->notes;
        if (cutAt) // the page cap stopped the export: say so in the file
            job.notes << trL(QStringLiteral("Export cut at row %1 of %2"), arabic)
                             .arg(*cutAt)
                             .arg(self->_result->totalCount.value_or(0));
        co_await runReportExport(self, std::move(job));
        if (!self)
            co_return;
        self->_exporting = false;
        emit self->exported();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        self->_exporting = false;
        // A failed export is reported in passing and does not touch _error, which would replace
        // the report on screen with the error box.
        platform::ui::showSnack(
            self, platform::ui::SnackTone::Error, failureLine(QStringLiteral("Export failed"), why));
        emit self->exported();
    }
}

// --- building

void ReportScreen::rebuildTopBar()
{
    // Makes a whole new bar, because the subtitle with the load time is passed in when the bar is
    // built. It runs in the constructor and after each successful load; in between, rebuild just
    // switches the buttons on and off.
    auto* actions = new QWidget;
    auto* ah = new QHBoxLayout(actions);
    ah->setContentsMargins(0, 0, 0, 0);
    ah->setSpacing(4);
    QPointer<ReportScreen> self(this);
    auto* defs = reportBarButton(actions, platform::ui::Glyph::Info, QStringLiteral("Metric definitions"),
        QStringLiteral("definitionsButton"));
    connect(defs, &QToolButton::clicked, this, [self] {
        if (self)
            self->showDefinitions();
    });
    ah->addWidget(defs);
    _exportButton = reportBarButton(
        actions, platform::ui::Glyph::ArrowDown, QStringLiteral("Export"), QStringLiteral("exportButton"));
    // A click opens the menu at once, as the button has no action of its own.
    _exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(_exportButton);
    for (ExportKind kind : { ExportKind::csv, ExportKind::xlsx, ExportKind::pdf }) {
        QAction* a = menu->addAction(app::tr(exportKindLabel(kind)));
        connect(a, &QAction::triggered, this, [self, kind] {
            if (self)
                self->exportAs(kind);
        });
    }
    _exportButton->setMenu(menu);
    ah->addWidget(_exportButton);
    _refreshButton = reportBarButton(
        actions, platform::ui::Glyph::Refresh, QStringLiteral("Refresh"), QStringLiteral("refreshButton"));
    connect(_refreshButton, &QToolButton::clicked, this, [self] {
        if (self)
            self->refresh();
    });
    ah->addWidget(_refreshButton);

    const QString subtitle = _loadedAt
        ? app::tr(QStringLiteral("Updated")) + QLatin1Char(' ') + fmtClockTime(*_loadedAt)
        : QString();
    auto* bar = new AppTopBar(_spec.title, subtitle, actions, this);
    bar->setObjectName(QStringLiteral("reportTopBar"));
    // The definitions button is the report's ⓘ.
    bar->setPageHelpShown(false);
    // The first call puts the bar above the scroll area; later calls put the new bar in the old
    // one's place. The old one goes through deleteLater because a click on its refresh button may
    // still be running, if the load finished without suspending.
    if (_topBar) {
        _col->replaceWidget(_topBar, bar);
        _topBar->deleteLater();
    } else {
        _col->insertWidget(0, bar);
    }
    _topBar = bar;
    // The buttons are new and start out enabled, so their state has to be set again here.
    _exportButton->setEnabled(_result != nullptr && !_loading);
    _refreshButton->setEnabled(!_loading);
}

// A rounded button with a label and a down chevron, used for the filter choices. active marks a
// filter that is set, with white ink on green. The name goes to the tappable wrapper, while the
// label inside is called "pillLabel", which chipTexts looks for.
QWidget* ReportScreen::pill(const QString& label, std::optional<platform::ui::Glyph> icon, bool active,
    std::function<void()> onTap, const QString& name)
{
    const auto& s = colmera::scheme();
    const QColor ink = active ? core::ql::white : s.ink;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("pillBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        QStringLiteral("#pillBox { background: %1; border: 1px solid %2; border-radius: 15px; }")
            .arg((active ? colmera::deepGreen : s.surface).name(QColor::HexArgb),
                (active ? colmera::deepGreen : s.line).name(QColor::HexArgb)));
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(12, 7, 10, 7);
    h->setSpacing(6);
    if (icon)
        h->addWidget(new platform::ui::GlyphWidget(*icon, ink, 16, box));
    auto* t = styledText(label, core::QlText::small(ink, QFont::DemiBold), box);
    t->setObjectName(QStringLiteral("pillLabel"));
    h->addWidget(t);
    h->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronDown, ink, 14, box));
    auto* tap = new core::Tappable(box, std::move(onTap), 17);
    tap->setObjectName(name);
    // Keeps the pill at its natural size, so the stretch at the end of the row takes the spare
    // width.
    tap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return tap;
}

// Reads the labels off the live filter bar: first the texts of the preset chips, then those of the
// pills. Empty while there is no filter bar.
QStringList ReportScreen::chipTexts() const
{
    QStringList out;
    if (!_filterBar)
        return out;
    for (auto* chip : _filterBar->findChildren<core::QcChip*>())
        for (auto* t : chip->findChildren<platform::ui::TextBlock*>())
            out << t->text();
    for (auto* t : _filterBar->findChildren<platform::ui::TextBlock*>(QStringLiteral("pillLabel")))
        out << t->text();
    return out;
}

// Builds the filter bar from what the spec offers and what the filters hold. The first row has the
// day pill or the preset chips, the single day winning if a spec offers both; the second has the
// branch, category and sort pills. The handlers do not edit these widgets: they open a picker or
// call apply, and the rebuild draws the new state.
QWidget* ReportScreen::buildFilters()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("reportFilters"));
    auto* col = new QVBoxLayout(bar);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    QPointer<ReportScreen> self(this);
    const QString today = cairoBusinessToday();

    if (_spec.offers(FilterKind::singleDay)) {
        auto* row = new QWidget(bar);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(pill(
            _f.rangeLabel(), platform::ui::Glyph::Calendar, false,
            [self] {
                if (self)
                    self->pickDay();
            },
            QStringLiteral("dayChip")));
        // Compares the date and not the preset: pickDay stores the custom preset even when today
        // is picked, and the way back to today is not needed then.
        if (_f.from != today)
            h->addWidget(pill(
                app::tr(QStringLiteral("Today")), std::nullopt, false,
                [self, today] {
                    if (self)
                        self->apply(
                            self->_f.copyWith({ .preset = DatePreset::today, .from = today, .to = today }));
                },
                QStringLiteral("todayChip")));
        h->addStretch(1);
        col->addWidget(row);
    } else if (_spec.offers(FilterKind::dates)) {
        QList<QWidget*> chips;
        for (DatePreset p : allDatePresets()) {
            // Custom gets its own chip after the loop, since it opens a picker and, when active,
            // shows the chosen range instead of its name.
            if (p == DatePreset::custom)
                continue;
            chips << new core::QcChip(app::tr(presetLabel(p)), _f.preset == p, [self, p] {
                if (!self)
                    return;
                // ofPreset starts a new filter set from the preset, the branches and the sort, so
                // the category and the search have to be carried over by hand, or a new period
                // would drop them.
                ReportFilters next = ReportFilters::ofPreset(p, self->_f.branchIds, self->_f.sort);
                next.category = self->_f.category;
                next.search = self->_f.search;
                self->apply(next);
            });
        }
        const bool custom = _f.preset == DatePreset::custom;
        chips << new core::QcChip(
            custom ? _f.rangeLabel() : app::tr(QStringLiteral("Custom")), custom, [self] {
                if (self)
                    self->pickCustom();
            });
        auto* row = new core::QcChipRow(chips, bar);
        row->setObjectName(QStringLiteral("presetChips"));
        col->addWidget(row);
    }

    auto* second = new QWidget(bar);
    auto* h = new QHBoxLayout(second);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    bool any = false;
    if (_spec.offers(FilterKind::branches) && !limitedToOneBranch()) {
        h->addWidget(pill(
            branchLabel(), platform::ui::Glyph::Shop, !_f.branchIds.isEmpty(),
            [self] {
                if (self)
                    self->pickBranches();
            },
            QStringLiteral("branchChip")));
        any = true;
    }
    // The pill needs names to offer, so it stays away until _loadRefs has brought some.
    if (_spec.offers(FilterKind::category) && !_categories.isEmpty()) {
        h->addWidget(pill(
            _f.category ? *_f.category : app::tr(QStringLiteral("All groups")), std::nullopt,
            _f.category.has_value(),
            [self] {
                if (self)
                    self->pickCategory();
            },
            QStringLiteral("categoryChip")));
        any = true;
    }
    if (_spec.offers(FilterKind::sort) && !_spec.sortOptions.empty()) {
        // The first option's label stands in when _f.sort matches none of the options, so the pill
        // is never without a value.
        QString label = _spec.sortOptions.front().second;
        for (const auto& [key, l] : _spec.sortOptions)
            if (key == _f.sort)
                label = l;
        h->addWidget(pill(
            app::tr(QStringLiteral("Rank by")) + QStringLiteral(": ") + app::tr(label), std::nullopt, false,
            [self] {
                if (self)
                    self->pickSort();
            },
            QStringLiteral("sortChip")));
        any = true;
    }
    h->addStretch(1);
    // A row without pills would hold nothing but a stretch and still cost the column 8 px of
    // spacing.
    if (any)
        col->addWidget(second);
    else
        delete second;

    return bar;
}

// Picks one of three states, in this order: the error box, the spinner while nothing has loaded
// yet, or the report. An error therefore hides an older result, which is kept and shows again as
// soon as a new load clears the error. In the first two states the table stays hidden under the
// screen, where rebuild has put it.
QWidget* ReportScreen::buildBody()
{
    const auto& s = colmera::scheme();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("reportBody"));
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    QPointer<ReportScreen> self(this);

    if (_error) {
        auto* box = new QWidget(body);
        box->setObjectName(QStringLiteral("reportError"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#reportError { background: %1; border-radius: 12px; }")
                               .arg(colmera::withOpacity(kErrorRed, 0.10).name(QColor::HexArgb)));
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(14, 12, 14, 12);
        h->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::Error, kErrorRed, 20, box), 0, Qt::AlignTop);
        auto* t = styledText(
            app::tr(QStringLiteral("Could not load this report")) + QStringLiteral(": ") + *_error,
            core::QlText::small(s.dark ? core::ql::redOnDark : kErrorRed), box);
        t->setObjectName(QStringLiteral("reportErrorText"));
        t->setWrap(true);
        h->addWidget(t, 1);
        auto* retry = new QPushButton(app::tr(QStringLiteral("Retry")), box);
        retry->setObjectName(QStringLiteral("retryButton"));
        connect(retry, &QPushButton::clicked, this, [self] {
            if (self)
                self->_load();
        });
        h->addWidget(retry, 0, Qt::AlignVCenter);
        col->addWidget(box);
        return body;
    }
    if (!_result) {
        auto* spinner = new core::LoadingWidget({}, body);
        spinner->setMinimumHeight(160);
        col->addWidget(spinner);
        return body;
    }
    if (_loading) {
        auto* progress = new QProgressBar(body);
        progress->setObjectName(QStringLiteral("reloadProgress"));
        // A range from 0 to 0 gives a moving busy bar without a percentage, as the load reports no
        // progress.
        progress->setRange(0, 0);
        progress->setFixedHeight(3);
        progress->setTextVisible(false);
        col->addWidget(progress);
    }
    col->addWidget(new ReportKpiRow(visibleKpis(), body));
    for (const auto& chart : _result->charts)
        col->addWidget(new ReportBarChart(chart, body));

    ReportTable::Options o;
    o.columns = visibleColumns();
    o.rows = shownRows();
    o.totals = _result->totals;
    o.totalCount = _result->totalCount;
    o.serverPaged = _spec.serverPaged;
    o.pageSize = _spec.pageSize;
    o.page = _page;
    // Put off to the next turn of the event loop: goToPage rebuilds, which moves the table and
    // replaces its options, and that should not happen while the table's own handler is still
    // running.
    o.onPage = [self](int p) {
        if (self)
            QTimer::singleShot(0, self, [self, p] {
                if (self)
                    self->goToPage(p);
            });
    };
    // Set just when the spec has a drill. The filters are read at the tap, so the drill gets the
    // current ones.
    if (_spec.drill)
        o.onRowTap = [self](const Json& row) {
            if (self && self->_spec.drill)
                self->_spec.drill(self, row, self->_f);
        };
    // Sorting here needs all the rows; sorting one page of many would give an order that is wrong
    // for the report as a whole.
    if (!_spec.serverPaged) {
        o.sortKey = _sortKey;
        o.sortAsc = _sortAsc;
        o.onSort = [self](const QString& key, bool asc) {
            if (self)
                QTimer::singleShot(0, self, [self, key, asc] {
                    if (self)
                        self->setLocalSort(key, asc);
                });
        };
    }
    _table->setOptions(std::move(o));
    _table->setParent(body);
    // Qt hides a widget when its parent changes, so show has to come after setParent.
    _table->show();
    col->addWidget(_table);
    // Asked after setOptions, so the answer reflects the rows just set: a search without hits gets
    // no hint to tap a row.
    if (_spec.drill && !_table->showsEmpty()) {
        auto* hint = styledText(
            app::tr(QStringLiteral("Tap a row to drill down.")), core::QlText::caption(s.mutedText), body);
        hint->setObjectName(QStringLiteral("drillHint"));
        col->addWidget(hint);
    }
    if (!_result->notes.isEmpty())
        col->addWidget(new ReportNotes(_result->notes, body));
    return body;
}

// Redraws everything that depends on the state, using the members alone. A gesture therefore just
// changes a member and calls this. The table and the slots must exist before the first call.
void ReportScreen::rebuild()
{
    // The table outlives the body it sits in, so a local page survives rebuilds.
    _table->hide();
    // Has to come before the loop: the table is a child of the old body, so deleting the body
    // would delete the table too and leave _table dangling.
    _table->setParent(this);
    for (QWidget** part : { &_filterBar, &_viewSwitch, &_body }) {
        delete *part;
        *part = nullptr;
    }
    _filterBar = buildFilters();
    _filterSlot->layout()->addWidget(_filterBar);
    QPointer<ReportScreen> self(this);
    _viewSwitch = new core::QcSegment(
        { { 0, app::tr(QStringLiteral("Simple")) }, { 1, app::tr(QStringLiteral("Accountant")) } },
        _view == ReportView::simple ? 0 : 1, [self](const QVariant& v) {
            // The tap comes from the very switch that the rebuild in setView deletes, so the
            // change waits until this handler has returned.
            if (self)
                QTimer::singleShot(0, self, [self, v] {
                    if (self)
                        self->setView(v.toInt() == 0 ? ReportView::simple : ReportView::accountant);
                });
        });
    _viewSwitch->setObjectName(QStringLiteral("viewSwitch"));
    _viewSlot->layout()->addWidget(_viewSwitch);
    _body = buildBody();
    _bodySlot->layout()->addWidget(_body);
    // The top bar is not remade here, so its buttons get their new state directly. An export needs
    // a result and no load in progress.
    if (_exportButton)
        _exportButton->setEnabled(_result != nullptr && !_loading);
    if (_refreshButton)
        _refreshButton->setEnabled(!_loading);
}

// --- pickers

std::pair<QDate, QDate> reportPickerBounds(const QDate& businessToday)
{
    // From the business date, not from fixed years or the device clock: 1 January three
    // years back (2020 at the latest), up to today's business date.
    return { QDate(std::min(2020, businessToday.year() - 3), 1, 1), businessToday };
}

// With a business date in 2026 the range starts on 1 January 2020; in 2022 it starts on 1 January
// 2019, since 2022 - 3 is the earlier year.
std::pair<QDate, QDate> ReportScreen::pickerBounds() const
{
    return reportPickerBounds(_day(cairoBusinessToday()));
}

// Opens the range picker on the current dates. If it is cancelled there is no range, so the
// filters stay as they are and nothing is loaded.
void ReportScreen::pickCustom()
{
    const auto [first, last] = pickerBounds();
    const auto range = platform::ui::pickDateRange(this, _day(_f.from), _day(_f.to), first, last,
        app::tr(QStringLiteral("Custom")), app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
    if (!range)
        return;
    apply(
        _f.copyWith({ .preset = DatePreset::custom, .from = _ymd(range->first), .to = _ymd(range->second) }));
}

// Stores the picked day as a custom range with equal ends, for example 5 March to 5 March.
// Cancelling changes nothing.
void ReportScreen::pickDay()
{
    const auto [first, last] = pickerBounds();
    const auto day = platform::ui::pickDate(this, _day(_f.from), first, last, app::tr(QStringLiteral("Day")),
        app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
    if (!day)
        return;
    const QString d = _ymd(*day);
    apply(_f.copyWith({ .preset = DatePreset::custom, .from = d, .to = d }));
}

// The single-choice sheet shared by sort and category. nullopt is a real choice here: a row may
// carry it, and that row gets the check when current is nullopt as well. chosen runs on a tap, so
// closing the sheet in another way changes nothing.
void ReportScreen::pickOne(const QString& title, const QList<QPair<std::optional<QString>, QString>>& options,
    const std::optional<QString>& current, std::function<void(std::optional<QString>)> chosen)
{
    auto* sheet = reportSheet(this, QStringLiteral("pickOneSheet"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(12, 16, 12, 20);
    col->setSpacing(2);
    col->addWidget(reportSheetTitle(title, content));
    QPointer<platform::ui::BottomSheet> guard(sheet);
    for (const auto& [value, label] : options) {
        auto* b = reportSheetRow(label, value == current, content, this);
        // Each row holds its own copies of value and chosen, since the caller's list and function
        // may be gone by the time of the tap. The sheet is finished first, before chosen starts a
        // reload of the screen behind it.
        connect(b, &QPushButton::clicked, content, [guard, value, chosen] {
            if (guard)
                guard->finishWith(QStringLiteral("picked"));
            chosen(value);
        });
        col->addWidget(b);
    }
    sheet->setContent(content);
    sheet->open();
}

void ReportScreen::pickSort()
{
    QList<QPair<std::optional<QString>, QString>> options;
    // The key is passed on untranslated, because it goes into the filters; just the label is shown
    // in the user's language.
    for (const auto& [key, label] : _spec.sortOptions)
        options << qMakePair(std::optional<QString>(key), app::tr(label));
    QPointer<ReportScreen> self(this);
    pickOne(app::tr(QStringLiteral("Rank by")), options, _f.sort, [self](std::optional<QString> v) {
        if (self)
            self->apply(self->_f.copyWith({ .sort = v.value_or(QString()) }));
    });
}

void ReportScreen::pickCategory()
{
    QList<QPair<std::optional<QString>, QString>> options;
    // This row carries nullopt, the value that stands for no chosen group. The group names below
    // are data and are shown as they came.
    options << qMakePair(std::optional<QString>(), app::tr(QStringLiteral("All groups")));
    for (const QString& c : _categories)
        options << qMakePair(std::optional<QString>(c), c);
    QPointer<ReportScreen> self(this);
    pickOne(app::tr(QStringLiteral("Item group")), options, _f.category, [self](std::optional<QString> v) {
        if (self)
            self->apply(self->_f.copyWith({ .category = v }));
    });
}

// The multi-choice sheet. Ticks change a working copy, and the filters follow just when Apply is
// pressed, so several ticks cost one load and closing the sheet in another way discards them.
void ReportScreen::pickBranches()
{
    if (limitedToOneBranch())
        return;
    auto* sheet = reportSheet(this, QStringLiteral("branchSheet"), 0.85);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 20);
    col->setSpacing(4);
    auto* head = new QWidget(content);
    auto* hh = new QHBoxLayout(head);
    hh->setContentsMargins(0, 0, 0, 0);
    hh->addWidget(reportSheetTitle(app::tr(QStringLiteral("Branches")), head), 1);
    auto* all = new QPushButton(app::tr(QStringLiteral("All")), head);
    all->setObjectName(QStringLiteral("branchesAll"));
    hh->addWidget(all);
    col->addWidget(head);

    // The working set, in the order ticked.
    auto working = std::make_shared<QStringList>(_f.branchIds);
    QList<QCheckBox*> boxes;
    for (const Json& b : _branches) {
        const QString id = rowText(b, "id");
        auto* box = new QCheckBox(rowText(b, "name"), content);
        box->setObjectName(QStringLiteral("branch_") + id);
        box->setChecked(working->contains(id));
        box->setMinimumHeight(36);
        connect(box, &QCheckBox::toggled, content, [working, id](bool on) {
            // Removing first keeps each id in the list once and puts a newly ticked one last: from
            // [A, B], A off gives [B], and A on again gives [B, A].
            working->removeAll(id);
            if (on)
                working->append(id);
        });
        boxes << box;
        col->addWidget(box);
    }
    // An empty list means all branches, so this clears the ticks instead of setting them.
    connect(all, &QPushButton::clicked, content, [working, boxes] {
        for (auto* b : boxes) {
            // Blocked so the boxes do not edit the working list one by one. The clear below
            // empties it in one go, along with ids that have no box.
            const QSignalBlocker block(b);
            b->setChecked(false);
        }
        working->clear();
    });
    col->addStretch(1);
    QPointer<ReportScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    auto* applyButton = new core::QcPrimaryButton(
        app::tr(QStringLiteral("Apply")),
        [self, guard, working] {
            const QStringList chosen = *working;
            if (guard)
                guard->finishWith(QStringLiteral("applied"));
            if (self)
                self->apply(self->_f.copyWith({ .branchIds = chosen }));
        },
        false, std::nullopt, core::ql::deepGreen, content);
    applyButton->setObjectName(QStringLiteral("branchesApply"));
    col->addWidget(applyButton);
    sheet->setContent(content);
    sheet->open();
}

// Explains the figures in a sheet: the description, a block for each metric, the business-day rule
// and, once a result is loaded, its notes. The returned pointer is good until the sheet closes, as
// the sheet then deletes itself.
platform::ui::BottomSheet* ReportScreen::showDefinitions()
{
    const auto& s = colmera::scheme();
    auto* sheet = reportSheet(this, QStringLiteral("definitionsSheet"), 0.8);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 18, 20, 24);
    col->setSpacing(8);
    const auto para = [&](const QString& t, const TextStyle& style) {
        auto* b = styledText(t, style, content);
        b->setWrap(true);
        col->addWidget(b);
        return b;
    };
    para(app::tr(QStringLiteral("How these numbers are calculated")), core::QlText::heading(s.ink));
    para(app::tr(_spec.description), core::QlText::small(s.secondaryText));
    for (const auto& m : _spec.metricDefs) {
        col->addSpacing(6);
        para(app::tr(m.name), core::QlText::body(s.ink, QFont::Bold));
        para(app::tr(m.definition), core::QlText::small(s.secondaryText));
        // The formula is shown as written, untranslated and in a fixed-width font.
        para(m.formula,
            core::QlText::caption(s.secondaryText)
                .withFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family()));
    }
    col->addWidget(new core::QlDivider(0, content));
    para(app::tr(QStringLiteral("Business day")), core::QlText::heading(s.ink));
    para(app::tr(QStringLiteral("Sales belong to the day the night opened (Cairo time, ~5 am cutoff), so a 2 "
                                "am check counts towards the previous date.")),
        core::QlText::small(s.secondaryText));
    if (_result && !_result->notes.isEmpty()) {
        para(app::tr(QStringLiteral("Known gaps")), core::QlText::heading(s.ink));
        for (const QString& n : _result->notes)
            para(QStringLiteral("\u2022 ") + app::tr(n), core::QlText::small(s.secondaryText));
    }
    col->addStretch(1);
    auto* scroll = platform::ui::clearScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // Taken from the window height at this moment and cut to whole pixels: 0.8 of 901 px gives
    // 720.
    sheet->setContent(reportTallBody(scroll, window()->height() * 0.8));
    sheet->open();
    return sheet;
}

// --- entry points

ReportScreen* openReport(QWidget* context, const ReportSpec& spec, std::optional<ReportFilters> filters)
{
    auto* screen = new ReportScreen(spec, std::move(filters));
    QPointer<ReportScreen> guard(screen);
    // A screen that could not be opened gives nullptr. So does one that is already destroyed when
    // openScreen returns, because the guard is empty by then.
    if (!openScreen(context, screen))
        return nullptr;
    return guard.data();
}

// Opens a sheet with a spinner, which is later replaced by the loader's rows in a table or by an
// error line. The function returns without waiting for the loader to finish; the coroutine below
// fills the holder. The title is translated here, while the subtitle is shown as passed.
platform::ui::BottomSheet* showDrillSheet(QWidget* context, std::vector<ReportColumn> columns,
    std::function<QCoro::Task<Rows>()> loader, const QString& subtitle, const QString& title)
{
    const auto& s = colmera::scheme();
    auto* sheet = reportSheet(context, QStringLiteral("drillSheet"), 0.85);
    sheet->setPanelColor(s.page);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 18, 16, 24);
    col->setSpacing(8);
    auto* heading = styledText(app::tr(title), core::QlText::heading(s.ink), content);
    heading->setWrap(true);
    col->addWidget(heading);
    if (!subtitle.isEmpty()) {
        auto* sub = styledText(subtitle, core::QlText::caption(s.mutedText), content);
        sub->setWrap(true);
        col->addWidget(sub);
    }
    auto* holder = new QWidget(content);
    holder->setObjectName(QStringLiteral("drillBody"));
    auto* hc = new QVBoxLayout(holder);
    hc->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new core::LoadingWidget({}, holder);
    spinner->setMinimumHeight(120);
    hc->addWidget(spinner);
    col->addWidget(holder);
    col->addStretch(1);
    auto* scroll = platform::ui::clearScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // Without a context the height is 0, which the tall body raises to 120 px.
    sheet->setContent(reportTallBody(scroll, context ? context->window()->height() * 0.85 : 0));

    QPointer<QWidget> target(holder);
    // Everything is passed as a parameter because parameters are kept in the coroutine's own
    // frame. Captures would live in the lambda object, which is gone at the end of this statement
    // while the loader may still be running.
    [](QPointer<QWidget> target, std::vector<ReportColumn> columns,
        std::function<QCoro::Task<Rows>()> loader) -> QCoro::Task<> {
        QWidget* shown = nullptr;
        try {
            Rows rows = co_await loader();
            // The holder goes away with the sheet, so an empty target means the sheet was closed
            // and there is nothing left to fill.
            if (!target)
                co_return;
            ReportTable::Options o;
            o.columns = std::move(columns);
            o.rows = std::move(rows);
            o.pageSize = 100;
            shown = new ReportTable(std::move(o), target);
        } catch (...) {
            const QString why = friendlyError(std::current_exception());
            if (!target)
                co_return;
            auto* t = styledText(failureLine(QStringLiteral("Could not load"), why),
                core::QlText::small(colmera::scheme().dark ? core::ql::redOnDark : kErrorRed), target);
            t->setObjectName(QStringLiteral("drillError"));
            t->setWrap(true);
            shown = t;
        }
        auto* layout = target->layout();
        // The new widget is already a child of the holder but not yet in its layout, so this takes
        // out just the spinner. takeAt hands over the layout item, which has to be deleted as well
        // as the widget.
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        layout->addWidget(shown);
    }(target, std::move(columns), std::move(loader));
    // If the loader finished without suspending, the rows are already in place when the sheet
    // opens.
    sheet->open();
    return sheet;
}

} // namespace app
