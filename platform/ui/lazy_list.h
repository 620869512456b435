#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>

namespace platform::ui {

// A list model over rows that are read on demand: it knows only how many rows there are
// and asks a function for the value of a row when the view paints it. Rows are revealed
// to the view in batches (fetchMore), so even a list of thousands costs nothing until
// the user scrolls.
class LazyListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using RowData = std::function<QVariant(int row, int role)>;
    explicit LazyListModel(QObject* parent = nullptr, int batch = 200);

    void setRows(int count, RowData data);
    int totalRows() const { return _total; }
    int revealedRows() const { return _revealed; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    RowData _data;
    int _total = 0;
    int _revealed = 0;
    int _batch;
};

// A list view that paints each row through one function, never building a widget per
// row; every row has the same height.
class LazyListView : public QListView {
    Q_OBJECT
public:
    using RowPainter = std::function<void(QPainter& p, const QRect& rect, int row, bool hovered, bool selected)>;
    explicit LazyListView(QWidget* parent = nullptr);
    void setRowPainter(RowPainter painter, int rowHeight);
    int rowHeight() const { return _rowHeight; }

signals:
    void rowActivated(int row);

private:
    class Delegate;
    RowPainter _painter;
    int _rowHeight = 56;
};

} // namespace platform::ui
