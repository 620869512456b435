#pragma once

// The one screen every report opens in. It owns the filter state and the last result:
// a filter bar built from the spec's filter kinds, the Simple/Accountant switch, the
// figures, charts, table and notes of the result, the metric definitions sheet, export
// and the drill-down on a tapped row. How rows are fetched is the spec's run.

#include "app/reports/report_export.h"
#include "app/reports/report_models.h"
#include "app/reports/report_table.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

class QLineEdit;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

// The writer the screen's export menu calls; a failure propagates to the screen.
using ReportExportRunner = std::function<QCoro::Task<>(QWidget* context, ReportExportJob job)>;
// The installed writer (tests replace it; an empty one restores the document writer).
ReportExportRunner& reportExportRunner();

class ReportScreen : public QWidget {
    Q_OBJECT
public:
    struct Timings {
        int searchDebounceMs = 350;
    };
    static Timings& timings();
    // The page cap of an export of a server-paged report: pages 0 to 50.
    static constexpr int kExportMaxPage = 50;

    explicit ReportScreen(
        ReportSpec spec, std::optional<ReportFilters> filters = std::nullopt, QWidget* parent = nullptr);
    ~ReportScreen() override;

    const ReportSpec& spec() const { return _spec; }
    const ReportFilters& filters() const { return _f; }
    ReportView view() const { return _view; }
    // The result shown, or null before the first one.
    const ReportResult* result() const { return _result.get(); }
    bool loading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }
    int page() const { return _page; }
    const QList<Json>& branchOptions() const { return _branches; }
    const QStringList& categoryOptions() const { return _categories; }
    ReportTable* table() const { return _table; }
    QLineEdit* searchField() const { return _search; }
    QToolButton* exportButton() const { return _exportButton; }

    // The columns and figures of the current view.
    std::vector<ReportColumn> visibleColumns() const;
    std::vector<ReportKpi> visibleKpis() const;
    // The result's rows after local search and sort: a view on the result's own rows,
    // worked out again only when the result, the search or the sort changed.
    RowView shownRows() const;
    // The same rows copied.
    Rows sortedRows() const;
    // Every row an export writes (all pages of a server-paged report, up to the cap),
    // with the row the export was cut at when the cap stopped it.
    QCoro::Task<std::pair<RowView, std::optional<int>>> allRows();
    QString branchLabel() const;
    // True when the user may see exactly one branch (no branch chip, no picker).
    bool limitedToOneBranch() const;
    // The texts of the filter bar's chips, in order.
    QStringList chipTexts() const;

    // The user's gestures, callable directly.
    void apply(ReportFilters f);
    void setView(ReportView v);
    void onSearch(const QString& text);
    void setLocalSort(const QString& key, bool ascending);
    void goToPage(int page);
    void refresh();
    QCoro::Task<> exportAs(ExportKind kind);
    void pickBranches();
    platform::ui::BottomSheet* showDefinitions();

signals:
    void loaded();
    void exported();

private:
    QCoro::Task<> _load(bool keepPage = false);
    QCoro::Task<> _loadRefs();
    void rebuild();
    void rebuildTopBar();
    QWidget* buildFilters();
    QWidget* buildBody();
    QWidget* pill(const QString& label, std::optional<platform::ui::Glyph> icon, bool active,
        std::function<void()> onTap, const QString& name);
    void pickCustom();
    void pickDay();
    void pickSort();
    void pickCategory();
    void pickOne(const QString& title, const QList<QPair<std::optional<QString>, QString>>& options,
        const std::optional<QString>& current, std::function<void(std::optional<QString>)> chosen);
    std::pair<QDate, QDate> pickerBounds() const;
    QStringList defaultBranches() const;

    ReportSpec _spec;
    ReportFilters _f;
    ReportView _view = ReportView::simple;
    std::shared_ptr<const ReportResult> _result;
    // Every row of the result, shared with it: one selection per result, so its totals
    // are worked out once whatever the search or the order.
    RowView _allRows;
    // shownRows() and what it was worked out for.
    struct Shown {
        const ReportResult* result = nullptr;
        QString needle;
        std::optional<QString> sortKey;
        bool sortAsc = true;
        RowView rows;
    };
    mutable std::optional<Shown> _shown;
    bool _loading = true;
    std::optional<QString> _error;
    std::optional<QDateTime> _loadedAt;
    int _page = 0;
    std::optional<QString> _sortKey;
    bool _sortAsc = true;
    QList<Json> _branches;
    QStringList _categories;
    quint64 _seq = 0;
    bool _exporting = false;

    QVBoxLayout* _col = nullptr;
    QWidget* _topBar = nullptr;
    QVBoxLayout* _content = nullptr;
    QWidget* _filterSlot = nullptr;
    QWidget* _searchSlot = nullptr;
    QWidget* _viewSlot = nullptr;
    QWidget* _bodySlot = nullptr;
    QWidget* _filterBar = nullptr;
    QWidget* _viewSwitch = nullptr;
    QWidget* _body = nullptr;
    QLineEdit* _search = nullptr;
    QTimer* _debounce = nullptr;
    QToolButton* _exportButton = nullptr;
    QToolButton* _refreshButton = nullptr;
    ReportTable* _table = nullptr;
};

// The first and last day the date pickers offer, from the business date.
std::pair<QDate, QDate> reportPickerBounds(const QDate& businessToday);

// Pushes the report screen for the spec, on the given filters when there are any.
ReportScreen* openReport(
    QWidget* context, const ReportSpec& spec, std::optional<ReportFilters> filters = std::nullopt);

// A tall sheet with a table of the loader's rows (100 a page, totals from the rows, no
// sorting, no row taps), or the loader's failure in red.
platform::ui::BottomSheet* showDrillSheet(QWidget* context, std::vector<ReportColumn> columns,
    std::function<QCoro::Task<Rows>()> loader, const QString& subtitle, const QString& title);

} // namespace app
