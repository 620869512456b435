#pragma once

// What shows a report result: the paged table with sortable headers, tappable rows and
// a totals row; the bar chart with its previous-period series and tap-to-inspect bars;
// the responsive row of headline figures; and the box of notes on known gaps. Also the
// two rules the exports share with the table: the total of one column and the local
// sort of result rows.

#include "app/reports/report_models.h"
#include "app/utils/row_table.h"

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QScrollArea;
class QToolButton;

namespace platform::ui {
class TextBlock;
}

namespace app {

// A result's rows held shared and never copied, seen through an index of their own: the
// rows shown, in the order shown. Searching and sorting make a new index; the rows stay
// where they are, so handing a view on costs the same at 10 rows and at a million.
// Beside the rows the view keeps them once more as compact rows (one block of cells and
// one of texts), made when the view is first made from them and shared by every view
// derived from it: the table, the totals, the sort keys, the search and the files read
// the fields from those (row(i)), the rows themselves are what a tap hands on.
class RowView {
public:
    using Index = std::vector<std::size_t>;

    RowView() = default;
    // Rows of its own (a drill sheet, a test): moved in once.
    RowView(Rows rows); // NOLINT(google-explicit-constructor): rows are handed over as they are
    // The rows (every one, in order, without an index), a selection of their own: keep
    // the view (and copy it) to keep the totals worked out over it.
    explicit RowView(std::shared_ptr<const Rows> rows);

    std::size_t size() const { return _index ? _index->size() : _rows ? _rows->size() : 0; }
    bool empty() const { return size() == 0; }
    const Json& operator[](std::size_t i) const { return (*_rows)[at(i)]; }
    // The i-th row shown, compact (its fields read through num, text, field and FieldFinder).
    RowRef row(std::size_t i) const { return _table->row(at(i)); }
    // The shown rows copied, in order.
    Rows toRows() const;

    // The rows whose positions in this view `keep` names, in its order (a search hit list).
    RowView selected(const std::vector<std::size_t>& keep) const;
    // The same rows in another order: `order` holds positions in this view. The selection
    // stays the same one (its totals hold).
    RowView reordered(const std::vector<std::size_t>& order) const;
    // The rows picked out, with what was worked out over them once (see totalFor).
    struct Selection;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Json;
        using difference_type = std::ptrdiff_t;
        using pointer = const Json*;
        using reference = const Json&;
        const_iterator(const RowView* view, std::size_t at)
            : _view(view)
            , _at(at)
        {
        }
        reference operator*() const { return (*_view)[_at]; }
        pointer operator->() const { return &(*_view)[_at]; }
        const_iterator& operator++()
        {
            ++_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++_at;
            return was;
        }
        bool operator==(const const_iterator& o) const { return _at == o._at; }
        bool operator!=(const const_iterator& o) const { return _at != o._at; }

    private:
        const RowView* _view;
        std::size_t _at;
    };
    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, size() }; }

private:
    RowView(std::shared_ptr<const Rows> rows, std::shared_ptr<const RowTable> table,
        std::shared_ptr<const Index> index, std::shared_ptr<Selection> selection);
    // The position in the rows of the i-th row shown.
    std::size_t at(std::size_t i) const { return _index ? (*_index)[i] : i; }

    std::shared_ptr<const Rows> _rows;
    std::shared_ptr<const RowTable> _table; // the same rows, compact
    std::shared_ptr<const Index> _index; // null: every row, in order
    // The same while only the order changes: a view and its copies and reorderings
    // share it (and the totals kept in it).
    std::shared_ptr<Selection> _selection;

    friend Json totalFor(const ReportColumn& column, const RowView& rows, const std::optional<Json>& totals);
};

// The field for one column row after row: the rows of one result share their list of
// columns, so the column's place is looked up once per list, not once per row.
class FieldFinder {
public:
    explicit FieldFinder(std::string column)
        : _column(std::move(column))
    {
    }
    RowValue operator()(const RowRef& row)
    {
        const std::size_t i = at(row);
        return i == kAbsent ? RowValue() : row.valueAt(i);
    }
    // The column's place in the row (kAbsent where the row lacks it): the same for every
    // row of the same shape.
    static constexpr std::size_t kAbsent = ~std::size_t(0);
    std::size_t at(const RowRef& row)
    {
        if (row.shape() != _shape)
            place(row);
        return _at;
    }

private:
    void place(const RowRef& row);

    std::string _column;
    std::uint32_t _shape = RowTable::kNoColumns;
    std::size_t _at = kAbsent;
};

// The column's total over the rows: a `totals` entry for the column wins unchanged;
// otherwise the sum or the mean of the cells that are numbers or texts reading as
// numbers. Null for TotalMode::none and when no cell counted. Over a view, each column's
// total is worked out once per selection and kept with it: every table and export of
// the same rows, sorted or not, reads the kept one.
Json totalFor(const ReportColumn& column, const Rows& rows, const std::optional<Json>& totals);
Json totalFor(const ReportColumn& column, const RowView& rows, const std::optional<Json>& totals);

// The rows sorted on the column (unchanged without one): text and date columns
// by lower-case text, the others by rnOrNull with rows without a number last in both
// directions.
Rows sortRows(Rows rows, const ReportColumn* column, bool ascending);
// The same order as a view: the rows themselves are not touched.
RowView sortRows(const RowView& rows, const ReportColumn* column, bool ascending);

// The column of a report page: the whole width up to 1,200, centred beyond that.
QWidget* reportCentred(QWidget* content);

class _TableGrid;

class ReportTable : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::vector<ReportColumn> columns = {};
        RowView rows = {};
        std::optional<Json> totals = {};
        std::optional<int> totalCount = {};
        bool serverPaged = false;
        int pageSize = 50;
        int page = 0; // read only when serverPaged
        std::function<void(int)> onPage = {};
        std::function<void(const Json&)> onRowTap = {};
        std::optional<QString> sortKey = {};
        bool sortAsc = true;
        std::function<void(const QString&, bool)> onSort = {};
    };

    explicit ReportTable(Options options, QWidget* parent = nullptr);
    ~ReportTable() override;

    // New values from the owner; a local page goes back to 0 when the number of rows or
    // the sort key changed.
    void setOptions(Options options);
    const Options& options() const { return _o; }

    // What a build shows.
    int rowCount() const;
    int currentPage() const;
    int pageCount() const;
    // Indices into the rows of the rows shown.
    std::pair<int, int> shownRange() const;
    bool showsEmpty() const { return _o.rows.empty(); }
    bool showsPaging() const;
    bool showsTotals() const;
    // "1–50 of 120" and "1 / 3".
    QString rangeText() const;
    QString pageText() const;
    bool canGoBack() const;
    bool canGoForward() const;
    QStringList headerTexts() const;
    QStringList totalTexts() const;
    QString cellText(int shownRow, int column) const;
    // The pixel widths the columns get inside a table of the given width.
    static std::vector<double> columnWidths(const std::vector<ReportColumn>& columns, double available);
    // The lines a cell draws in the given width: at most two, the second cut with an
    // ellipsis. A figure breaks only between words, never inside its number.
    static QStringList cellLines(const QString& text, const QFont& font, qreal width, bool figure);

    // The user's gestures.
    void goToPage(int page);
    void tapHeader(int column);
    void tapRow(int shownRow);

private:
    void rebuild();
    // The totals row's values, read once per change of the options.
    void sumUp();

    Options _o;
    std::vector<Json> _totals;
    int _localPage = 0;
    QWidget* _empty = nullptr;
    QScrollArea* _scroll = nullptr;
    _TableGrid* _grid = nullptr;
    QWidget* _paging = nullptr;
    platform::ui::TextBlock* _range = nullptr;
    platform::ui::TextBlock* _pageLabel = nullptr;
    QToolButton* _prev = nullptr;
    QToolButton* _next = nullptr;

    friend class _TableGrid;
};

class _BarsPainter;

class ReportBarChart : public QWidget {
    Q_OBJECT
public:
    explicit ReportBarChart(ReportChart chart, QWidget* parent = nullptr);

    const ReportChart& chart() const { return _chart; }
    std::optional<int> selected() const;
    QString headingText() const;
    bool showsLegend() const { return _chart.previous.has_value() && !_chart.values.isEmpty(); }
    // The slot under a horizontal position of the drawing area, and the value drawn there.
    static int slotAt(double x, double width, int n);
    static int valueInSlot(int slot, int n, bool rtl) { return rtl ? n - 1 - slot : slot; }
    // The label step k for n bars across a width.
    static int labelStep(int n, double width);
    // Where a bar's label of the given text width is drawn: centred under the bar, kept
    // inside the drawing area at both edges.
    static QRectF labelBox(qreal centre, qreal textWidth, qreal width, qreal top, qreal height);
    // Taps the drawing area at x (its own coordinates).
    void tapAt(double x);

private:
    void refresh();

    ReportChart _chart;
    std::optional<int> _selected;
    platform::ui::TextBlock* _heading = nullptr;
    _BarsPainter* _bars = nullptr;

    friend class _BarsPainter;
};

class ReportKpiRow : public QWidget {
    Q_OBJECT
public:
    explicit ReportKpiRow(std::vector<ReportKpi> kpis, QWidget* parent = nullptr);

    static int tilesPerLine(int width);
    // The tile count of each line at the given width.
    static QList<int> lineCounts(int tiles, int width);
    int tileCount() const { return static_cast<int>(_tiles.size()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void place(int width);

    std::vector<QWidget*> _tiles;
};

class ReportNotes : public QWidget {
    Q_OBJECT
public:
    explicit ReportNotes(const QStringList& notes, QWidget* parent = nullptr);
};

} // namespace app
