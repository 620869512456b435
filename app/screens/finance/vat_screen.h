#pragma once

// VAT estimate of a date range at 14 %: output VAT on what was charged, input VAT on the
// purchase receipts taken into stock, the net position and the revenue and output VAT of
// each month. Every figure is computed here; the screen writes nothing.

#include "app/utils/json.h"
#include "app/utils/money.h"
#include "app/widgets/screen_load.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QVBoxLayout;
class QComboBox;
class QPushButton;

namespace app {

constexpr double kVatRate = 0.14;

struct VatMonth {
    QString month; // "yyyy-MM"
    double revenue = 0;
    double vatOut = 0;
};

struct VatFigures {
    double revenue = 0; // amount + discount_amount
    double outputVat = 0; // 14 % of the amount charged
    double inputVat = 0; // 14 % of the purchase receipts' total_value
    QList<VatMonth> monthly; // oldest first
    double net() const { return moneyMinus(outputVat, inputVat); }
};
VatFigures vatFiguresOf(const Rows& sales, const Rows& purchases);

class VatScreen : public QWidget {
    Q_OBJECT
public:
    explicit VatScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const VatFigures& figures() const { return _figures; }
    const Rows& branches() const { return _branches; }
    QDate from() const { return _from; }
    QDate to() const { return _to; }
    QComboBox* branchPicker() const { return _branchPicker; }

    void setRange(const QDate& from, const QDate& to);
    void setBranch(const std::optional<QString>& branchId);

    QCoro::Task<> _loadBranches();
    QCoro::Task<LoadOutcome> _load();

signals:
    void loaded();

private:
    void _pickDate(bool from);
    void _rebuildFilters();
    void _rebuild();

    bool _loading = true;
    QDate _from, _to;
    std::optional<QString> _branchId;
    Rows _branches;
    VatFigures _figures;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _filters = nullptr;
    QWidget* _body = nullptr;
    QPushButton* _fromField = nullptr;
    QPushButton* _toField = nullptr;
    QComboBox* _branchPicker = nullptr;
};

} // namespace app
