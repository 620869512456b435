/*
 * Shows long lists without a widget for each row. setRows() gives the model a count and a
 * function; the view sees only the revealed rows and gets further ones through canFetchMore() and
 * fetchMore(). With a row painter set, the delegate hands it the row number and state, and the
 * painter finds the content itself.
 */
#include "platform/ui/lazy_list.h"

#include <QPainter>

namespace platform::ui {

LazyListModel::LazyListModel(QObject* parent, int batch) : QAbstractListModel(parent), _batch(batch) {}

void LazyListModel::setRows(int count, RowData data)
{
    beginResetModel();
    _total = std::max(0, count);
    // With 450 rows and a batch of 200, 200 are revealed here, then fetchMore() adds 200 and
    // finally 50.
    _revealed = std::min(_total, _batch);
    _data = std::move(data);
    endResetModel();
}

int LazyListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : _revealed; }

QVariant LazyListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _revealed || !_data)
        return {};
    return _data(index.row(), role);
}

bool LazyListModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && _revealed < _total; }

void LazyListModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    const int more = std::min(_batch, _total - _revealed);
    if (more <= 0)
        return;
    // The last row is inclusive: 200 more after 200 are rows 200 to 399. The count may change only
    // between the begin and end calls.
    beginInsertRows({}, _revealed, _revealed + more - 1);
    _revealed += more;
    endInsertRows();
}

class LazyListView::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(LazyListView* view) : QStyledItemDelegate(view), _view(view) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        if (!_view->_painter) {
            QStyledItemDelegate::paint(p, opt, index);
            return;
        }
        p->save();
        _view->_painter(*p, opt.rect, index.row(), opt.state & QStyle::State_MouseOver,
                        opt.state & QStyle::State_Selected);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(100, _view->_rowHeight);
    }

private:
    LazyListView* _view;
};

LazyListView::LazyListView(QWidget* parent) : QListView(parent)
{
    // Lets the view reuse one row's size for the others, which holds because sizeHint() depends on
    // no index.
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(100);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new Delegate(this));
    connect(this, &QListView::activated, this, [this](const QModelIndex& i) { emit rowActivated(i.row()); });
    connect(this, &QListView::clicked, this, [this](const QModelIndex& i) { emit rowActivated(i.row()); });
}

void LazyListView::setRowPainter(RowPainter painter, int rowHeight)
{
    _painter = std::move(painter);
    _rowHeight = rowHeight;
    // Runs the layout again, since the rows were placed with the old height.
    doItemsLayout();
}

} // namespace platform::ui
