/*
 * Sums, sorts, pages and draws report rows, and draws the chart, figure tiles and notes that go
 * with them. Rows sit in one shared store; filtering and sorting build only new index lists over
 * it, and a reordered view shares the cached totals of the view it came from. The table fills its
 * totals first, then shows or hides its parts, and sizes the painted grid before the scroll area
 * takes its height from it. The two painters keep no data of their own: they read it from the
 * owning widget at paint time and hand taps back to it.
 */
#include "app/reports/report_table.h"

#include "app/core/theme/ql_tokens.h"
#include "app/core/widgets/ql_components.h"
#include "app/core/widgets/tappable.h"
#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace app {

namespace {

// Refit, hit testing and painting all place a shown row at kHeaderHeight + r * kRowHeight, so row
// 2 starts at 44 + 88 = 132. The three must keep using the same constants, or taps land on the
// wrong row.
constexpr int kHeaderHeight = 44;
constexpr int kRowHeight = 44;
constexpr int kTotalsHeight = 44;
// Taken off both sides of a cell: a column 100 wide leaves 80 for its text.
constexpr qreal kCellPad = 10;
constexpr qreal kChartHeight = 180;
// Taken from the chart's height for the labels, which leaves 180 - 18 = 162 for the tallest bar.
constexpr qreal kLabelBand = 18;

const QColor kPeriodBar { 0x12, 0x3B, 0x2F };
const QColor kSelectedBar { 0xB9, 0x8A, 0x2F };
const QColor kPreviousBar { 0xD9, 0xCD, 0xB6 };
const QColor kOddRowLight { 0xFB, 0xF8, 0xF2 };

bool tableIsDark()
{
    return colmera::scheme().dark;
}

// Bars of the period read on the dark ground too.
QColor periodBarColour()
{
    return tableIsDark() ? colmera::greenOnDark : kPeriodBar;
}

QColor oddRowColour()
{
    return tableIsDark() ? colmera::withOpacity(colmera::scheme().raised, 0.6) : kOddRowLight;
}

// A line drawn in a right-to-left layout takes its own direction from its first letter:
// an English name cut with "…" keeps the ellipsis at its end, not before it.
QString ownDirection(const QString& line, bool rtl)
{
    // U+2068 opens an isolate whose direction comes from its first strong letter and U+2069 closes
    // it, so the two must stay paired. An empty line, or any line in a left-to-right layout, is
    // returned unchanged.
    return rtl && !line.isEmpty() ? QChar(0x2068) + line + QChar(0x2069) : line;
}

// Draws at most two lines of text in the box (see ReportTable::cellLines).
void drawCellText(
    QPainter& p, const QRectF& box, const QString& text, const QFont& font, bool alignEnd, bool rtl)
{
    const QStringList lines = ReportTable::cellLines(text, font, box.width(), alignEnd);
    if (lines.isEmpty())
        return;
    const QFontMetricsF fm(font);
    const qreal step = fm.lineSpacing();
    // Centres the block of lines, not each line: in a 44 high box with two lines of 16, the first
    // starts 22 - 16 = 6 below the top.
    qreal y = box.center().y() - step * lines.size() / 2;
    p.setFont(font);
    // Start and end are logical sides: in right-to-left layout the start is the right.
    const bool right = alignEnd != rtl;
    for (const QString& l : lines) {
        const QRectF r(box.left(), y, box.width(), step);
        p.drawText(r, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, ownDirection(l, rtl));
        y += step;
    }
}

} // namespace

// --- shared rules

struct RowView::Selection {
    // Guards the totals below. One Selection is shared by the copies and reorderings of a view, so
    // lookups and inserts can meet here.
    std::mutex lock;
    // Each column's total over the selection, by what the total is of (see totalKey).
    std::map<std::string, Json, std::less<>> totals;
};

RowView::RowView(Rows rows)
    : RowView(std::make_shared<const Rows>(std::move(rows)))
{
}

// The RowTable and the totals cache are built once here and then passed on to derived views. A
// null pointer leaves both null, which is why totalFor tests _selection before it uses it.
RowView::RowView(std::shared_ptr<const Rows> rows)
    : _rows(std::move(rows))
{
    if (_rows) {
        _table = std::make_shared<const RowTable>(RowTable::fromJson(*_rows));
        _selection = std::make_shared<Selection>();
    }
}

// Makes another view on the same store without copying rows. The caller decides whether the totals
// cache is shared or new, and that choice must match whether the set of rows stays the same.
RowView::RowView(std::shared_ptr<const Rows> rows, std::shared_ptr<const RowTable> table,
    std::shared_ptr<const Index> index, std::shared_ptr<Selection> selection)
    : _rows(std::move(rows))
    , _table(std::move(table))
    , _index(std::move(index))
    , _selection(std::move(selection))
{
}

Rows RowView::toRows() const
{
    return Rows(begin(), end());
}

// Positions in keep count within this view, not within the store; at() translates them, so a
// selection of a selection works. With an index of {5, 2, 9}, keeping {0, 2} gives {5, 9}. The new
// view gets an empty cache, because the totals of a subset differ.
RowView RowView::selected(const std::vector<std::size_t>& keep) const
{
    auto index = std::make_shared<Index>();
    index->reserve(keep.size());
    for (std::size_t i : keep)
        index->push_back(at(i));
    return RowView(_rows, _table, std::move(index), std::make_shared<Selection>());
}

// Order must name each position of this view exactly once. The cached totals are shared on that
// ground: a dropped or repeated row would make them wrong. With an index of {5, 2, 9}, the order
// {2, 0, 1} gives {9, 5, 2}.
RowView RowView::reordered(const std::vector<std::size_t>& order) const
{
    auto index = std::make_shared<Index>();
    index->reserve(order.size());
    for (std::size_t i : order)
        index->push_back(at(i));
    return RowView(_rows, _table, std::move(index), _selection);
}

// Searches the row's column names in order and keeps the first match, together with the shape it
// was found in. The position starts as kAbsent, so a row without the column leaves that mark and
// not the place found in an earlier shape.
void FieldFinder::place(const RowRef& row)
{
    _shape = row.shape();
    _at = kAbsent;
    for (std::size_t i = 0; i < row.columnCount(); ++i)
        if (row.columnName(i) == _column) {
            _at = i;
            return;
        }
}

namespace {

// rnOrNull of the value parseJson makes of `v`.
std::optional<double> rnOrNull(const RowValue& v)
{
    // Numbers are taken as they are and text goes through parseNum. Any other kind gives no value,
    // so such a row neither adds to a sum nor counts in an average, and it sorts last.
    if (v.isNumber())
        return v.number();
    if (v.kind == RowValue::Kind::Text)
        return parseNum(toText(v));
    return std::nullopt;
}

// The column's total over the rows (see totalFor).
Json totalOver(const ReportColumn& column, const RowView& rows, const std::optional<Json>& totals)
{
    if (column.total == TotalMode::none)
        return nullptr;
    const std::string key = column.key.toStdString();
    // A supplied total wins over a computed one, even when it is null, and the rows are then not
    // read at all.
    if (totals && totals->is_object() && totals->contains(key))
        return totals->at(key);
    // Counted tells a sum of zero from a column that holds no number, since both leave sum at 0.
    // The finder lives outside the loop so that the place it remembers serves more than one row.
    const auto sumOf = [&rows](const std::string& k, int& counted) {
        double sum = 0;
        counted = 0;
        FieldFinder valueOf(k);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::optional<double> n = rnOrNull(valueOf(rows.row(r)));
            if (!n)
                continue;
            sum += *n;
            ++counted;
        }
        return sum;
    };
    int counted = 0;
    // A ratio column divides the sum of one field by the sum of the other and does not average the
    // rows' ratios. Rows of 10/2 and 30/8 give 40/10 = 4, where the mean of 5 and 3.75 would be
    // 4.375. Here sum and avg modes give the same result.
    if (column.totalRatio) {
        int above = 0;
        int below = 0;
        const double over = sumOf(column.totalRatio->first.toStdString(), above);
        const double per = sumOf(column.totalRatio->second.toStdString(), below);
        // Null instead of a division by zero or a ratio with one side absent; the totals row then
        // shows the no-value text.
        if (above == 0 || below == 0 || per == 0)
            return nullptr;
        return over / per;
    }
    const double sum = sumOf(key, counted);
    // No number in the column gives null, not 0, so an empty column is not mistaken for one that
    // adds up to nothing.
    if (counted == 0)
        return nullptr;
    // The average divides by the rows that had a number: 10, no value and 20 give 15, not 10.
    return column.total == TotalMode::avg ? sum / counted : sum;
}

// The positions 0..n-1 of the rows in the column's order (see sortRows). Keys are worked
// out once per row, not per comparison.
std::vector<std::size_t> sortedOrder(const RowView& rows, const ReportColumn& column, bool ascending)
{
    const std::size_t n = rows.size();
    FieldFinder valueOf(column.key.toStdString());
    // Only positions are sorted and the rows stay where they are. The sort is stable from the
    // identity order, so rows with equal keys keep the order they came in.
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    if (isTextLike(column.type)) {
        // Keys are lowercased beforehand, so the case-sensitive comparison below treats "b" and
        // "B" as equal.
        std::vector<QString> keys(n);
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = toText(valueOf(rows.row(i))).toLower();
        // Descending tests c > 0 instead of reversing an ascending result; a reversal would also
        // turn round the rows that tie.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int c = QString::compare(keys[a], keys[b], Qt::CaseSensitive);
            return ascending ? c < 0 : c > 0;
        });
    } else {
        std::vector<std::optional<double>> keys(n);
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = rnOrNull(valueOf(rows.row(i)));
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const auto& x = keys[a];
            const auto& y = keys[b];
            // This test ignores the direction, so rows without a number end up last in descending
            // order too. Two such rows compare as neither before the other, which std::stable_sort
            // needs for a consistent order.
            if (!x || !y)
                return x.has_value() && !y.has_value(); // rows without a number last
            return ascending ? *x < *y : *x > *y;
        });
    }
    return order;
}

// A view on rows the caller keeps alive, for as long as the call.
RowView borrowed(const Rows& rows)
{
    // The aliasing constructor with an empty owner gives a pointer that is not null yet owns
    // nothing, so nothing is deleted when the view goes. Since it is not null, the view still
    // builds its RowTable and its cache.
    return RowView(std::shared_ptr<const Rows>(std::shared_ptr<const Rows>(), &rows));
}

} // namespace

// Each call builds a RowTable and a cache that are dropped at its end. For several columns of the
// same rows, one RowView and the other overload save that work.
Json totalFor(const ReportColumn& column, const Rows& rows, const std::optional<Json>& totals)
{
    return totalOver(column, borrowed(rows), totals);
}

Json totalFor(const ReportColumn& column, const RowView& rows, const std::optional<Json>& totals)
{
    // These cases go round the cache. A supplied total must not be stored, because the key does
    // not tell it from a computed one and later calls without it would get it back.
    if (column.total == TotalMode::none || !rows._selection
        || (totals && totals->is_object() && totals->contains(column.key.toStdString())))
        return totalOver(column, rows, totals);
    // What the total is of: the column's field, its mode and the fields of its ratio.
    std::string key = column.key.toStdString();
    // The zero characters keep the parts of the key apart: without them, ratio fields "ab" and "c"
    // would give the same key as "a" and "bc".
    key += '\0';
    key += char('0' + int(column.total));
    if (column.totalRatio)
        key += '\0' + column.totalRatio->first.toStdString() + '\0' + column.totalRatio->second.toStdString();
    RowView::Selection& kept = *rows._selection;
    {
        // The lock covers only the lookup and is released before the rows are summed, so a long
        // sum does not hold up readers of other totals.
        const std::lock_guard hold(kept.lock);
        if (const auto it = kept.totals.find(key); it != kept.totals.end())
            return it->second;
    }
    Json total = totalOver(column, rows, std::nullopt);
    const std::lock_guard hold(kept.lock);
    // Two callers may have worked out the same total meanwhile. emplace keeps the entry that came
    // first, so both return that one.
    return kept.totals.emplace(std::move(key), std::move(total)).first->second;
}

Rows sortRows(Rows rows, const ReportColumn* column, bool ascending)
{
    if (!column)
        return rows;
    // The borrowed view lives only for this statement and leaves plain positions behind, so the
    // rows can be moved out afterwards. Each position occurs once in order, so no row is read
    // after it was moved.
    const auto order = sortedOrder(borrowed(rows), *column, ascending);
    Rows out;
    out.reserve(rows.size());
    for (std::size_t i : order)
        out.push_back(std::move(rows[i]));
    return out;
}

// Without a column the view is returned as it is. Otherwise only a new index is made, and totals
// already worked out stay valid in the sorted view.
RowView sortRows(const RowView& rows, const ReportColumn* column, bool ascending)
{
    if (!column)
        return rows;
    return rows.reordered(sortedOrder(rows, *column, ascending));
}

// The 1 : 1000 : 1 stretches give the content nearly the whole width until it reaches 1200; from
// there the sides share the rest, so a 1600 wide band has 200 on each side. The band becomes the
// content's parent and is returned without a parent of its own.
QWidget* reportCentred(QWidget* content)
{
    auto* band = new QWidget;
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    content->setMaximumWidth(1200);
    row->addStretch(1);
    row->addWidget(content, 1000);
    row->addStretch(1);
    return band;
}

// --- table

// Header, the rows of the page and the totals row, painted; one widget whatever the
// number of rows the table holds.
class _TableGrid : public QWidget {
public:
    explicit _TableGrid(ReportTable* table)
        : QWidget(table)
        , _t(table)
    {
        // Without tracking, moves arrive only while a button is held, and neither the hover row
        // nor the cursor would follow the pointer.
        setMouseTracking(true);
    }

    // Has to run after each change of rows, page or columns, since the height comes from the rows
    // now shown: 100 rows with totals give 44 + 4400 + 44 = 4488.
    void refit()
    {
        const auto [first, last] = _t->shownRange();
        const int rows = last - first;
        const int h = kHeaderHeight + rows * kRowHeight + (_t->showsTotals() ? kTotalsHeight : 0);
        double sum = 0;
        for (const auto& c : _t->_o.columns)
            sum += c.preferredWidth();
        // The minimum is the sum of the preferred widths, rounded up. The scroll area stretches
        // the grid when there is more room and scrolls sideways when there is less.
        setMinimumWidth(static_cast<int>(std::ceil(sum)));
        setFixedHeight(h);
        setCursor(_t->_o.onRowTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Hover is a position on the page shown before, so it would light up an unrelated row.
        _hover = -1;
        update();
    }

    // The column under x, in logical order, or -1.
    int columnAt(qreal x) const
    {
        // Uses the same widths as the painter, so a tap hits the column that is seen. In
        // right-to-left layout x is mirrored first: 590 in a 600 wide grid becomes 10, which falls
        // in column 0. A border belongs to the column that starts there.
        const auto widths = ReportTable::columnWidths(_t->_o.columns, width());
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const qreal logical = rtl ? width() - x : x;
        qreal at = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            if (logical >= at && logical < at + widths[i])
                return static_cast<int>(i);
            at += widths[i];
        }
        return -1;
    }

    // Gives a position within the page, not within all rows: y = 100 gives (100 - 44) / 44, cut to
    // row 1. The header is -2, and the totals row or anything below the rows is -1.
    int rowAt(qreal y) const
    {
        const auto [first, last] = _t->shownRange();
        if (y < kHeaderHeight)
            return -2; // the header
        const int r = static_cast<int>((y - kHeaderHeight) / kRowHeight);
        return r < last - first ? r : -1;
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        const QRect exposed = e->rect();
        const auto& s = colmera::scheme();
        const auto& cols = _t->_o.columns;
        const auto widths = ReportTable::columnWidths(cols, width());
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Adds up the widths before column i as a distance from the start edge, then mirrors it
        // for right-to-left layout. The padding comes off afterwards, so the box holds the text
        // area only.
        const auto cellBox = [&](std::size_t i, qreal top, qreal h) {
            qreal x = 0;
            for (std::size_t k = 0; k < i; ++k)
                x += widths[k];
            const qreal w = widths[i];
            const qreal left = rtl ? width() - x - w : x;
            return QRectF(left + kCellPad, top, w - 2 * kCellPad, h);
        };

        QFont headFont = core::QlText::caption(s.mutedText, QFont::DemiBold).font(font());
        QFont bodyFont = core::QlText::body(s.ink).font(font());
        bodyFont.setPixelSize(13);
        QFont totalFont = bodyFont;
        totalFont.setWeight(QFont::Bold);

        // Header.
        if (exposed.top() < kHeaderHeight) {
            p.fillRect(QRectF(0, 0, width(), kHeaderHeight), s.surface);
            p.setPen(s.mutedText);
            const QStringList heads = _t->headerTexts();
            for (std::size_t i = 0; i < cols.size(); ++i) {
                QRectF box = cellBox(i, 0, kHeaderHeight);
                drawCellText(p, box, heads[static_cast<int>(i)], headFont, !isTextLike(cols[i].type), rtl);
            }
            p.fillRect(QRectF(0, kHeaderHeight - 1, width(), 1), s.line);
        }

        // Body: only the rows that meet the exposed rectangle (a page may hold thousands).
        const auto [first, last] = _t->shownRange();
        const int shown = last - first;
        // For an exposed strip from 500 to 699 this gives 456 / 44 = 10 and 655 / 44 + 1 = 15, so
        // rows 10 to 14 are drawn. The clamps keep the range inside the page when the strip
        // touches the header or the totals.
        const int firstRow = std::clamp((exposed.top() - kHeaderHeight) / kRowHeight, 0, shown);
        const int endRow = std::clamp((exposed.bottom() - kHeaderHeight) / kRowHeight + 1, 0, shown);
        for (int r = firstRow; r < endRow; ++r) {
            const qreal top = kHeaderHeight + r * kRowHeight;
            // Striping follows the place on the page, so each page starts with the plain ground.
            // Pressed is tested after hover and therefore wins when both name the same row.
            QColor ground = r % 2 == 0 ? s.surface : oddRowColour();
            if (r == _hover && _t->_o.onRowTap)
                ground = colmera::withOpacity(s.accent, 0.08);
            if (r == _pressed && _t->_o.onRowTap)
                ground = colmera::withOpacity(s.accent, 0.16);
            p.fillRect(QRectF(0, top, width(), kRowHeight), ground);
            p.setPen(s.ink);
            for (std::size_t i = 0; i < cols.size(); ++i)
                drawCellText(p, cellBox(i, top, kRowHeight), _t->cellText(r, static_cast<int>(i)), bodyFont,
                    !isTextLike(cols[i].type), rtl);
        }

        // Totals.
        if (_t->showsTotals() && exposed.bottom() >= kHeaderHeight + shown * kRowHeight) {
            // The totals follow the last row shown, on whichever page that is. Their values come
            // from sumUp and not from the rows painted above.
            const qreal top = kHeaderHeight + (last - first) * kRowHeight;
            p.fillRect(QRectF(0, top, width(), kTotalsHeight), s.surface);
            p.fillRect(QRectF(0, top, width(), 1.5), s.strongLine);
            p.setPen(s.ink);
            const QStringList totals = _t->totalTexts();
            for (std::size_t i = 0; i < cols.size(); ++i)
                drawCellText(p, cellBox(i, top, kTotalsHeight), totals[static_cast<int>(i)], totalFont,
                    !isTextLike(cols[i].type), rtl);
        }
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        const int r = rowAt(e->position().y());
        // The header's -2 is folded into -1, so moving between the header and empty ground causes
        // no repaint.
        const int hover = r >= 0 ? r : -1;
        if (hover != _hover) {
            _hover = hover;
            update();
        }
        const int c = columnAt(e->position().x());
        // The column index is checked before it is used, since r can be the header while the
        // pointer is past the last column.
        const bool sortable = r == -2 && c >= 0 && _t->_o.onSort && _t->_o.columns[c].sortable;
        setCursor(sortable || (hover >= 0 && _t->_o.onRowTap) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    void leaveEvent(QEvent*) override
    {
        _hover = -1;
        update();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        _pressed = rowAt(e->position().y());
        _pressColumn = columnAt(e->position().x());
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const int r = rowAt(e->position().y());
        const int c = columnAt(e->position().x());
        // The press is copied and cleared before any callback runs. A release with another button
        // also clears it, so no row stays painted as pressed.
        const int pressed = _pressed;
        const int pressColumn = _pressColumn;
        _pressed = -1;
        update();
        // A click counts only if it ends on the row it began on. For the header the column must
        // match too, while a row tap may end in another column.
        if (e->button() != Qt::LeftButton || r != pressed)
            return;
        QPointer<ReportTable> table(_t);
        if (r == -2 && c == pressColumn && c >= 0)
            _t->tapHeader(c);
        else if (r >= 0 && table)
            _t->tapRow(r);
    }

private:
    ReportTable* _t;
    // Hover and pressed are positions on the page with -1 for none; _pressed can also hold -2 for
    // the header.
    int _hover = -1;
    int _pressed = -1;
    int _pressColumn = -1;
};

ReportTable::ReportTable(Options options, QWidget* parent)
    : QWidget(parent)
    , _o(std::move(options))
{
    setObjectName(QStringLiteral("reportTable"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    _empty = styledText(app::tr(QStringLiteral("No data for these filters.")),
        core::QlText::body(colmera::scheme().mutedText), body);
    static_cast<platform::ui::TextBlock*>(_empty)->setHAlign(Qt::AlignHCenter);
    _empty->setContentsMargins(16, 28, 16, 28);
    col->addWidget(_empty);

    _scroll = new QScrollArea(body);
    _scroll->setObjectName(QStringLiteral("reportTableScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // Stretches the grid to the viewport's width but not below its minimum width, which is what
    // brings up the horizontal bar on narrow screens.
    _scroll->setWidgetResizable(true);
    // rebuild gives the area the full height of the grid, so there is nothing to scroll vertically
    // inside the table.
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _scroll->viewport()->setAutoFillBackground(false);
    // setWidget gives the grid a new parent inside the scroll area, so the grid reaches the table
    // through its stored pointer and not through its parent.
    _grid = new _TableGrid(this);
    _scroll->setWidget(_grid);
    col->addWidget(_scroll);

    _paging = new QWidget(body);
    _paging->setObjectName(QStringLiteral("reportPaging"));
    auto* ph = new QHBoxLayout(_paging);
    ph->setContentsMargins(12, 6, 12, 6);
    const auto& s = colmera::scheme();
    _range = styledText({}, core::QlText::small(s.secondaryText, QFont::Medium, true), _paging);
    ph->addWidget(_range, 1);
    const auto pageButton = [&](platform::ui::Glyph g, const QString& tip, int delta) {
        auto* b = new QToolButton(_paging);
        b->setToolTip(app::tr(tip));
        b->setAccessibleName(app::tr(tip));
        b->setIcon(platform::ui::glyphIcon(g, s.ink, 18, layoutDirection() == Qt::RightToLeft));
        b->setFixedSize(34, 34);
        b->setAutoRaise(true);
        // The page is read at the click, not when the button is made, so the same connection works
        // for local and server pages.
        connect(b, &QToolButton::clicked, this, [this, delta] { goToPage(currentPage() + delta); });
        return b;
    };
    _prev = pageButton(platform::ui::Glyph::Back, QStringLiteral("Previous page"), -1);
    _prev->setObjectName(QStringLiteral("previousPage"));
    ph->addWidget(_prev);
    _pageLabel = styledText({}, core::QlText::small(s.ink, QFont::DemiBold, true), _paging);
    ph->addWidget(_pageLabel);
    _next = pageButton(platform::ui::Glyph::Forward, QStringLiteral("Next page"), 1);
    _next->setObjectName(QStringLiteral("nextPage"));
    ph->addWidget(_next);
    col->addWidget(_paging);

    outer->addWidget(new core::QlPanel(body, QMargins(0, 0, 0, 0)));
    // Totals have to exist before the grid paints, because totalTexts reads one entry for each
    // column.
    sumUp();
    rebuild();
}

ReportTable::~ReportTable() = default;

void ReportTable::setOptions(Options options)
{
    // Compared before the move below replaces the old options. The same row count and sort key
    // keep the user on the local page; a change of direction alone does not send them back to the
    // first one.
    const bool samePlace = options.rows.size() == _o.rows.size() && options.sortKey == _o.sortKey;
    _o = std::move(options);
    if (!samePlace)
        _localPage = 0;
    sumUp();
    rebuild();
}

// Keeps one entry per column in column order, null for those without a total, so that the index of
// a column is also the index of its total. The sum runs over all rows the table holds, not only
// the page shown, unless a total is supplied.
void ReportTable::sumUp()
{
    _totals.clear();
    _totals.reserve(_o.columns.size());
    for (const auto& c : _o.columns)
        _totals.push_back(totalFor(c, _o.rows, _o.totals));
}

// A server-paged table holds one page, so the supplied count is used when there is one; otherwise
// only the rows at hand are counted.
int ReportTable::rowCount() const
{
    if (_o.serverPaged && _o.totalCount)
        return *_o.totalCount;
    return static_cast<int>(_o.rows.size());
}

int ReportTable::currentPage() const
{
    return _o.serverPaged ? _o.page : _localPage;
}

// Rounds up: 250 rows at 100 a page give (250 + 99) / 100 = 3. No rows still make one page, and a
// page size below 1 counts as 1 to avoid dividing by zero.
int ReportTable::pageCount() const
{
    const int size = std::max(1, _o.pageSize);
    return std::max(1, (rowCount() + size - 1) / size);
}

// A half-open range into the rows held. A server page is shown whole, because its rows are already
// the page. Locally, page index 2 of 250 rows at 100 gives {200, 250}, and a page past the end
// gives an empty range.
std::pair<int, int> ReportTable::shownRange() const
{
    const int n = static_cast<int>(_o.rows.size());
    if (_o.serverPaged)
        return { 0, n };
    const int first = std::min(n, currentPage() * _o.pageSize);
    return { first, std::min(n, first + _o.pageSize) };
}

bool ReportTable::showsPaging() const
{
    // A count equal to the page size fits on one page, so the paging bar stays hidden.
    return !showsEmpty() && _o.pageSize < rowCount();
}

bool ReportTable::showsTotals() const
{
    return std::any_of(
        _o.columns.begin(), _o.columns.end(), [](const auto& c) { return c.total != TotalMode::none; });
}

// Counts from 1 for the reader: page index 2 of 250 rows at 100 reads 201 to 250. With no rows it
// starts at 0 instead of 1.
QString ReportTable::rangeText() const
{
    const int count = rowCount();
    const int first = count == 0 ? 0 : currentPage() * _o.pageSize + 1;
    const int last = std::min(count, (currentPage() + 1) * _o.pageSize);
    return QString::number(first) + QStringLiteral("\u2013") + QString::number(last) + QLatin1Char(' ')
        + app::tr(QStringLiteral("of")) + QLatin1Char(' ') + QString::number(count);
}

QString ReportTable::pageText() const
{
    return QString::number(currentPage() + 1) + QStringLiteral(" / ") + QString::number(pageCount());
}

bool ReportTable::canGoBack() const
{
    return currentPage() >= 1;
}
bool ReportTable::canGoForward() const
{
    return currentPage() + 1 < pageCount();
}

QStringList ReportTable::headerTexts() const
{
    QStringList out;
    for (const auto& c : _o.columns) {
        QString label = app::tr(c.label);
        if (_o.sortKey && *_o.sortKey == c.key)
            label += _o.sortAsc ? QStringLiteral(" \u2191") : QStringLiteral(" \u2193");
        out << label;
    }
    return out;
}

QStringList ReportTable::totalTexts() const
{
    QStringList out;
    for (std::size_t i = 0; i < _o.columns.size(); ++i) {
        const auto& c = _o.columns[i];
        // The word "Total" appears only when the first column has no total of its own. Other
        // columns without a total stay blank, while a total that came out null shows the no-value
        // text.
        if (c.total == TotalMode::none) {
            out << (i == 0 ? app::tr(QStringLiteral("Total")) : QString());
            continue;
        }
        const Json& t = _totals[i];
        out << (t.is_null() ? noValue() : formatCell(t, c.type));
    }
    return out;
}

QString ReportTable::cellText(int shownRow, int column) const
{
    // Turns the place on the page into a place among the rows held; a row or column outside them
    // gives an empty text.
    const int index = shownRange().first + shownRow;
    if (index < 0 || index >= static_cast<int>(_o.rows.size()) || column < 0
        || column >= static_cast<int>(_o.columns.size()))
        return {};
    const auto& c = _o.columns[static_cast<std::size_t>(column)];
    return formatCell(rowField(_o.rows.row(static_cast<std::size_t>(index)), c.key.toStdString()), c.type);
}

QStringList ReportTable::cellLines(const QString& text, const QFont& font, qreal width, bool figure)
{
    const QFontMetricsF fm(font);
    const auto fit = [&](const QString& line) {
        return fm.horizontalAdvance(line) <= width ? line : fm.elidedText(line, Qt::ElideRight, width);
    };
    // A figure breaks only at its spaces (the currency's no-break space counts as one),
    // never inside the number itself; a part wider than the cell is cut with an ellipsis.
    if (figure) {
        // The replacement swaps one character for one and is used only to find the words. Empty
        // words from repeated spaces are dropped.
        QStringList words = QString(text).replace(QChar(0x00A0), QLatin1Char(' ')).split(QLatin1Char(' '));
        words.removeAll(QString());
        if (words.isEmpty())
            return {};
        // The original characters are kept: a word's place in the text is found again.
        QStringList parts;
        qsizetype at = 0;
        for (const QString& w : words) {
            // Each part runs from the end of the last word to the end of this one, so it carries
            // the spaces before it. "12 500 kg" gives "12", " 500" and " kg", and joining them
            // restores the original characters.
            const qsizetype i = text.indexOf(w, at);
            parts << text.mid(at, i + w.size() - at);
            at = i + w.size();
        }
        QString first = parts.first().trimmed();
        int used = 1;
        // Fills the first line with as many parts as fit. If "12 500" fits and " kg" does not, the
        // lines become "12 500" and "kg".
        while (used < parts.size() && fm.horizontalAdvance(first + parts.at(used)) <= width)
            first += parts.at(used++);
        // One line is enough when all parts fitted. When even the first part is too wide, the
        // whole text goes on one line with an ellipsis, as a second line would not help.
        if (used == parts.size() || fm.horizontalAdvance(first) > width)
            return { fit(used == parts.size() ? first : text.trimmed()) };
        QString rest;
        for (int k = used; k < parts.size(); ++k)
            rest += parts.at(k);
        return { first, fit(rest.trimmed()) };
    }
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the line's length is read, since it decides where the line
        // breaks.
        line.setLineWidth(width);
        // Starts at the second line's first character and runs to the end of the text, so the
        // ellipsis stands for everything that did not fit.
        if (lines.size() == 1) { // the second line takes the rest, elided
            lines << fit(text.mid(line.textStart()).simplified());
            break;
        }
        lines << fit(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    // Blank lines would shift the text, because drawCellText centres by the number of lines.
    lines.removeAll(QString());
    return lines;
}

std::vector<double> ReportTable::columnWidths(const std::vector<ReportColumn>& columns, double available)
{
    double sum = 0;
    for (const auto& c : columns)
        sum += c.preferredWidth();
    // Extra room is shared in proportion and lack of room is ignored: preferred widths of 100 and
    // 300 become 200 and 600 in 800, but stay 100 and 300 in 250. A sum of 0 gives zero widths
    // instead of a division by zero.
    const double width = std::max(available, sum);
    std::vector<double> out;
    out.reserve(columns.size());
    for (const auto& c : columns)
        out.push_back(sum > 0 ? width * c.preferredWidth() / sum : 0);
    return out;
}

void ReportTable::goToPage(int page)
{
    if (page < 0 || page >= pageCount())
        return;
    // In server mode the table only asks for the page. Its own page number changes when new
    // options arrive through setOptions.
    if (_o.serverPaged) {
        if (_o.onPage)
            _o.onPage(page);
        return;
    }
    _localPage = page;
    rebuild();
}

void ReportTable::tapHeader(int column)
{
    if (column < 0 || column >= static_cast<int>(_o.columns.size()) || !_o.onSort)
        return;
    const auto& c = _o.columns[static_cast<std::size_t>(column)];
    if (!c.sortable)
        return;
    // The copy keeps the function alive while it runs, even if the call leads to setOptions, which
    // overwrites _o.
    const auto onSort = _o.onSort;
    // Tapping the sorted column turns its direction round; another column starts in the default
    // direction for its type.
    if (_o.sortKey && *_o.sortKey == c.key)
        onSort(c.key, !_o.sortAsc);
    else
        onSort(c.key, isTextLike(c.type)); // figures start from the highest
}

void ReportTable::tapRow(int shownRow)
{
    const int index = shownRange().first + shownRow;
    if (!_o.onRowTap || index < 0 || index >= static_cast<int>(_o.rows.size()))
        return;
    // Row and callback are both copied first, so the call does not depend on _o staying as it is
    // meanwhile.
    const Json row = _o.rows[static_cast<std::size_t>(index)];
    const auto onTap = _o.onRowTap;
    onTap(row);
}

void ReportTable::rebuild()
{
    const bool empty = showsEmpty();
    _empty->setVisible(empty);
    _scroll->setVisible(!empty);
    _paging->setVisible(showsPaging());
    if (empty)
        return;
    // refit comes first, because the lines below use the grid's new height and minimum width.
    _grid->refit();
    const int bar = _scroll->horizontalScrollBar()->sizeHint().height();
    // Adds the bar's height only when the grid is wider than the viewport; without it the bar
    // would take its space from the last row.
    _scroll->setFixedHeight(
        _grid->height() + (_grid->minimumWidth() > _scroll->viewport()->width() ? bar : 0));
    _range->setText(rangeText());
    _pageLabel->setText(pageText());
    _prev->setEnabled(canGoBack());
    _next->setEnabled(canGoForward());
}

// --- bar chart

class _BarsPainter : public QWidget {
public:
    explicit _BarsPainter(ReportBarChart* chart)
        : QWidget(chart)
        , _c(chart)
    {
        setFixedHeight(static_cast<int>(kChartHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ReportChart& chart = _c->_chart;
        const int n = static_cast<int>(chart.values.size());
        if (n == 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& s = colmera::scheme();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const qreal w = width();
        const qreal h = kChartHeight - kLabelBand;
        const qreal slot = w / n;
        // A bar takes 60% of its slot, within 2 to 28 pixels: 7 values in 560 have slots of 80 and
        // bars of 28, not 48.
        const qreal bar = std::clamp(0.6 * slot, 2.0, 28.0);
        // Starting at 1 keeps a chart of zeros from dividing by zero. Both series share this one
        // scale, so their bars can be compared by height.
        double top = 1;
        for (double v : chart.values)
            top = std::max(top, v);
        if (chart.previous)
            for (double v : *chart.previous)
                top = std::max(top, v);

        for (qreal y : { 2 * h / 3, h / 3, 0.0 })
            p.fillRect(QRectF(0, y, w, 1), s.line);
        p.fillRect(QRectF(0, h, w, 1), s.strongLine);

        const std::optional<int> sel = _c->selected();
        // valueInSlot is used here from value to slot and in tapAt from slot to value, so it has
        // to be its own inverse, or taps would select a different bar from the one drawn.
        const auto centreOf = [&](int i) { return ReportBarChart::valueInSlot(i, n, rtl) * slot + slot / 2; };
        const auto drawBar = [&](qreal left, qreal right, double value, const QColor& colour) {
            // With a top of 100, a value of 50 gives half of 162, so 81 pixels. A negative value
            // gets a rectangle below the base line, because a negative height would not make a
            // proper one.
            const qreal height = value * h / top;
            QRectF r = height >= 0 ? QRectF(left, h - height, right - left, height)
                                   : QRectF(left, h, right - left, -height);
            QPainterPath path;
            path.addRoundedRect(r, 2, 2);
            p.fillPath(path, colour);
        };
        for (int i = 0; i < n; ++i) {
            const qreal c = centreOf(i);
            // The previous bar is drawn first and 2 pixels wider on each side, so its edges stay
            // visible behind the current one. That series may be shorter than the values.
            if (chart.previous && i < chart.previous->size())
                drawBar(c - bar / 2 - 2, c + bar / 2 + 2, chart.previous->at(i), kPreviousBar);
            drawBar(
                c - bar / 2, c + bar / 2, chart.values.at(i), sel == i ? kSelectedBar : periodBarColour());
        }

        QFont f = core::QlText::caption(s.mutedText).font(font());
        f.setPixelSize(10);
        p.setFont(f);
        const QFontMetricsF fm(f);
        const int k = ReportBarChart::labelStep(n, w);
        const qreal labelWidth = std::max(24.0, k * slot - 4);
        for (int i = 0; i < n; ++i) {
            // The selected bar keeps its label even when the step would skip it.
            if (i % k != 0 && sel != i)
                continue;
            const QString label = i < chart.labels.size() ? chart.labels.at(i) : QString();
            const QString shown = fm.elidedText(label, Qt::ElideRight, labelWidth);
            p.setPen(sel == i ? s.ink : s.mutedText);
            p.drawText(
                ReportBarChart::labelBox(centreOf(i), fm.horizontalAdvance(shown), w, h + 3, kLabelBand - 3),
                Qt::AlignHCenter | Qt::AlignTop, ownDirection(shown, rtl));
        }
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            _c->tapAt(e->position().x());
    }

private:
    ReportBarChart* _c;
};

ReportBarChart::ReportBarChart(ReportChart chart, QWidget* parent)
    : QWidget(parent)
    , _chart(std::move(chart))
{
    setObjectName(QStringLiteral("reportChart"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Without values the chart hides and makes no heading or bars, which is why refresh and tapAt
    // test those pointers.
    if (_chart.values.isEmpty()) {
        hide();
        return;
    }
    const auto& s = colmera::scheme();
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    _heading = styledText({}, core::QlText::heading(s.ink), body);
    _heading->setMaxLines(2);
    col->addWidget(_heading);
    if (showsLegend()) {
        auto* legend = new QWidget(body);
        auto* lh = new QHBoxLayout(legend);
        lh->setContentsMargins(0, 0, 0, 0);
        lh->setSpacing(6);
        const auto swatch = [&](const QColor& c, const QString& text) {
            auto* sw = new QWidget(legend);
            sw->setFixedSize(10, 10);
            sw->setAutoFillBackground(true);
            QPalette pal = sw->palette();
            pal.setColor(QPalette::Window, c);
            sw->setPalette(pal);
            lh->addWidget(sw);
            lh->addWidget(styledText(app::tr(text), core::QlText::caption(s.secondaryText), legend));
            lh->addSpacing(10);
        };
        swatch(periodBarColour(), _chart.seriesLabel);
        swatch(kPreviousBar, _chart.previousLabel);
        lh->addStretch(1);
        col->addWidget(legend);
    }
    _bars = new _BarsPainter(this);
    col->addWidget(_bars);
    outer->addWidget(new core::QlPanel(body, QMargins(12, 12, 12, 12)));
    refresh();
}

std::optional<int> ReportBarChart::selected() const
{
    // Checked against the values, so an index outside them counts as no selection.
    if (_selected && *_selected < _chart.values.size())
        return _selected;
    return std::nullopt;
}

QString ReportBarChart::headingText() const
{
    QString text = app::tr(_chart.title);
    if (const auto i = selected()) {
        // The label may be absent when there are fewer labels than values; the formatted value
        // still follows, and then the previous period's value if there is one.
        text += QStringLiteral(" \u00B7 ") + (*i < _chart.labels.size() ? _chart.labels.at(*i) : QString())
            + QStringLiteral(" \u00B7 ") + _chart.formatValue(_chart.values.at(*i));
        if (_chart.previous && *i < _chart.previous->size())
            text += QStringLiteral(" \u00B7 ") + _chart.formatValue(_chart.previous->at(*i));
    }
    return text;
}

int ReportBarChart::slotAt(double x, double width, int n)
{
    if (n <= 0 || width <= 0)
        return 0;
    // x = 250 in 700 with 7 slots gives 2.5, so slot 2. A tap exactly on the right edge would give
    // 7 and is held at 6.
    return std::clamp(static_cast<int>(std::floor(x / width * n)), 0, n - 1);
}

QRectF ReportBarChart::labelBox(qreal centre, qreal textWidth, qreal width, qreal top, qreal height)
{
    // Centred under the bar, but moved inwards where that would cut it at an edge.
    const qreal w = std::min(textWidth + 2, width);
    // A 30 wide label centred at 5 would start at 5 - 16 = -11, so it moves to 0. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp requires.
    const qreal left = std::clamp(centre - w / 2, 0.0, std::max(0.0, width - w));
    return QRectF(left, top, w, height);
}

int ReportBarChart::labelStep(int n, double width)
{
    // Allows about 56 pixels per label: 560 has room for 10, so 31 values give 3.1, rounded up to
    // every 4th label. Without any width the step is n, which leaves only the first.
    const double perLabel = width / 56;
    if (perLabel <= 0)
        return std::max(1, n);
    return std::max(1, static_cast<int>(std::ceil(n / perLabel)));
}

void ReportBarChart::tapAt(double x)
{
    const int n = static_cast<int>(_chart.values.size());
    if (n == 0 || !_bars)
        return;
    const int slot = slotAt(x, _bars->width(), n);
    // The slot is counted from the left as seen, so it is translated to a value index before it is
    // stored. Tapping the selected bar again clears the selection.
    const int value = valueInSlot(slot, n, _bars->layoutDirection() == Qt::RightToLeft);
    if (selected() == value)
        _selected.reset();
    else
        _selected = value;
    refresh();
}

void ReportBarChart::refresh()
{
    if (_heading)
        _heading->setText(headingText());
    if (_bars)
        _bars->update();
}

// --- figure row

namespace {

// A figure's colour is a light status word (up, down, short of target); on the dark
// theme's tiles the dark theme's word of the same status reads, the light one does not.
QColor kpiInk(const QColor& word)
{
    if (!colmera::scheme().dark)
        return word;
    // Only exact matches are replaced; other colours pass through unchanged. Success and warning
    // each have two light tones that lead to the same dark one.
    const QRgb v = word.rgb();
    if (v == qRgb(0x2E, 0x7D, 0x57) || v == colmera::lightColors.success.rgb())
        return colmera::darkColors.success;
    if (v == colmera::lightColors.danger.rgb())
        return colmera::darkColors.danger;
    if (v == qRgb(0xA0, 0x78, 0x08) || v == colmera::lightColors.warning.rgb())
        return colmera::darkColors.warning;
    return word;
}

QWidget* kpiTile(const ReportKpi& k, QWidget* parent)
{
    const auto& s = colmera::scheme();
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* label = styledText(app::tr(k.label), core::QlText::caption(s.mutedText, QFont::Bold), body);
    label->setMaxLines(1);
    col->addWidget(label);
    // The figure style's tabular digits: headline figures line up from tile to tile.
    const TextStyle figure = core::QlText::figure(k.color ? kpiInk(*k.color) : s.ink, 22);
    auto* value = styledText(k.value, figure, body);
    value->setObjectName(QStringLiteral("kpiValue"));
    value->setFitWidth(true);
    col->addWidget(value);
    if (k.sub) {
        auto* sub = styledText(*k.sub, core::QlText::caption(s.secondaryText), body);
        sub->setMaxLines(2);
        col->addWidget(sub);
    }
    // Tiles on one line get the same height, so the stretch keeps the text of a shorter tile at
    // the top.
    col->addStretch(1);
    auto* panel = new core::QlPanel(body, QMargins(12, 12, 12, 12), {}, parent);
    panel->setObjectName(QStringLiteral("kpiTile"));
    return panel;
}

} // namespace

ReportKpiRow::ReportKpiRow(std::vector<ReportKpi> kpis, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reportKpis"));
    for (const auto& k : kpis)
        _tiles.push_back(kpiTile(k, this));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (_tiles.empty())
        hide();
}

int ReportKpiRow::tilesPerLine(int width)
{
    return width >= 1024 ? 4 : width >= 600 ? 3 : 2;
}

QList<int> ReportKpiRow::lineCounts(int tiles, int width)
{
    QList<int> out;
    const int per = tilesPerLine(width);
    // 7 tiles at a width of 700 give lines of 3, 3 and 1.
    for (int left = tiles; left > 0; left -= per)
        out << std::min(per, left);
    return out;
}

int ReportKpiRow::heightForWidth(int width) const
{
    const int per = tilesPerLine(width);
    // Takes off the 8 pixel gaps between tiles before dividing: 616 with three tiles gives (616 -
    // 16) / 3 = 200. Each line then adds its tallest tile, with a gap before every line but the
    // first.
    const int tileW = std::max(1, (width - (per - 1) * 8) / per);
    int total = 0;
    for (std::size_t i = 0; i < _tiles.size(); i += static_cast<std::size_t>(per)) {
        int line = 0;
        for (std::size_t k = i; k < std::min(_tiles.size(), i + static_cast<std::size_t>(per)); ++k)
            line = std::max(line,
                _tiles[k]->hasHeightForWidth() ? _tiles[k]->heightForWidth(tileW)
                                               : _tiles[k]->sizeHint().height());
        total += line + (i == 0 ? 0 : 8);
    }
    return total;
}

QSize ReportKpiRow::sizeHint() const
{
    // Before the row has a width, 600 stands in, which means three tiles a line.
    const int w = width() > 0 ? width() : 600;
    return { w, heightForWidth(w) };
}

void ReportKpiRow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    place(width());
}

void ReportKpiRow::place(int width)
{
    const int per = tilesPerLine(width);
    const int tileW = std::max(1, (width - (per - 1) * 8) / per);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int y = 0;
    for (std::size_t i = 0; i < _tiles.size(); i += static_cast<std::size_t>(per)) {
        const std::size_t end = std::min(_tiles.size(), i + static_cast<std::size_t>(per));
        int line = 0;
        // The tallest tile sets the height for its whole line, so the panels end at the same
        // level.
        for (std::size_t k = i; k < end; ++k)
            line = std::max(line, _tiles[k]->sizeHint().height());
        for (std::size_t k = i; k < end; ++k) {
            const int slot = static_cast<int>(k - i);
            const int x = slot * (tileW + 8);
            // Mirrored for right-to-left: with a width of 616 and tiles of 200, the first one goes
            // to 416 instead of 0.
            _tiles[k]->setGeometry(rtl ? width - x - tileW : x, y, tileW, line);
        }
        y += line + 8;
    }
    // Removes the gap added after the last line; with no tiles y is 0 and the max keeps the height
    // from going negative. The minimum height makes the parent layout leave room for all lines,
    // and it is touched only on a change because this runs inside a resize.
    const int h = std::max(0, y - 8);
    if (minimumHeight() != h)
        setMinimumHeight(h);
}

// --- notes

ReportNotes::ReportNotes(const QStringList& notes, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reportNotes"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (notes.isEmpty()) {
        hide();
        return;
    }
    const auto& s = colmera::scheme();
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("notesBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    const QColor amber = colmera::warning;
    // The id selector keeps the border and ground off the child widgets. HexArgb carries the
    // opacity into the style sheet, where a plain RGB name would give solid amber.
    box->setStyleSheet(
        QStringLiteral("#notesBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(colmera::withOpacity(amber, 0.10).name(QColor::HexArgb),
                colmera::withOpacity(amber, 0.35).name(QColor::HexArgb)));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(6);
    for (const QString& n : notes) {
        auto* line = new QWidget(box);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        // Top alignment keeps the glyph beside the first line when the note wraps over several.
        h->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::Info, amber, 16, line), 0, Qt::AlignTop);
        auto* t = styledText(app::tr(n), core::QlText::small(s.secondaryText), line);
        t->setWrap(true);
        h->addWidget(t, 1);
        col->addWidget(line);
    }
    outer->addWidget(box);
}

} // namespace app
