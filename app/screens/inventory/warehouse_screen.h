#pragma once

// The storage view of the stock workspace: every stock row of the company grouped by
// category, filterable by branch, low stock marked, and one-unit corrections of a
// row's quantity written straight onto the row (no movement is recorded).

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// Low: a quantity present, a minimum above 0 and the quantity at most the minimum.
bool warehouseIsLow(const Json& row);
// The quantity one step stores: current + step, held within 0 and 99,999.
double warehouseSteppedQty(double current, int step);
// The rows of the filter ("all" or a branch id), in their order.
Rows warehouseShownRows(const Rows& rows, const QString& filter);
// The shown rows by category ("Other" without one), categories in the order first met.
QList<QPair<QString, Rows>> warehouseSections(const Rows& shown);
// The name of a row's branch as stored (empty for a row without a known branch): under
// "All Branches" each card says whose stock its steppers change.
QString warehouseBranchName(const Json& row, const Rows& branches);
// "12 items · 3 low stock"
QString warehouseSubtitle(const Rows& shown);

class WarehouseScreen : public QWidget {
    Q_OBJECT
public:
    explicit WarehouseScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    const Rows& branches() const { return _branches; }
    const QString& branchFilter() const { return _filter; }
    void setBranchFilter(const QString& filter);

    QCoro::Task<LoadOutcome> _load();
    // Writes current + step (held within 0 and 99,999) while the row still holds
    // `current`; one write per row at a time.
    QCoro::Task<> _updateQty(QString id, double current, int step);

signals:
    void loaded();
    void qtyDone(const QString& message);

private:
    void rebuild();
    QWidget* _branchBtn(const QString& value, const QString& label);
    QWidget* _itemCard(const Json& row);

    bool _loading = true;
    Rows _rows;
    Rows _branches;
    QString _filter = QStringLiteral("all");
    QSet<QString> _busy;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
