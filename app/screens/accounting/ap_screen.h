#pragma once

// What the tenant owes its suppliers: the backend's aging per supplier, every supplier
// bill with its status and match, and a sheet that records a new bill.

#include "app/utils/json.h"
#include "app/utils/money.h"
#include "app/widgets/screen_load.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

struct ApAgingSummary {
    double total = 0;
    double current = 0;
    double d30 = 0;
    double d60 = 0;
    double d90plus = 0;
    double overdue() const { return MoneySum().add(d30).add(d60).add(d90plus).value(); }
};
ApAgingSummary apAgingSummary(const Rows& aging);
// The labels of the three overdue buckets: "1–30d", "31–60d", "60d+".
QString apBucketLabel(int bucket);
// "Paid", "Partial" or "Open" for the exact status text ("open" when missing).
QString apStatusLabel(const QString& status);
// Matched when both the purchase order and the goods receipt are linked.
bool apMatched(const Json& bill);
// The supplier's name in the interface language, the other one as fallback, else "—".
QString apSupplierName(const Json& supplier, bool arabic);
// A new bill falls due 30 calendar days after its date.
QDate apDefaultDueDate(const QDate& billDate);
// The bill to insert, or nullopt when the typed total does not read as a number.
std::optional<Json> apBillRow(const QString& supplierId, const QString& billNo, const QDate& billDate,
    const QDate& dueDate, const QString& typedTotal);

class ApScreen : public QWidget {
    Q_OBJECT
public:
    explicit ApScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& aging() const { return _aging; }
    const Rows& bills() const { return _bills; }
    const Rows& suppliers() const { return _suppliers; }

    QCoro::Task<LoadOutcome> _load();
    void _openNewBillSheet();
    QCoro::Task<bool> _saveBill(Json row);

signals:
    void loaded();

private:
    void rebuild();

    bool _loading = true;
    Rows _aging;
    Rows _bills;
    Rows _suppliers;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
