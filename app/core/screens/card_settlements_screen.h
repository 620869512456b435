#pragma once

// The history of scanned close-batch slips: the latest card settlements of all branches
// with their reconciliation against the point-of-sale revenue, three summary figures and
// a detail sheet per slip from which its photo opens. Reads only.

#include "app/core/theme/ql_tokens.h"
#include "app/utils/json.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace core {

// --- rules, callable without a widget

// An amount column as a number, missing = 0.
double settlementAmount(const app::Json& row, std::string_view column);

struct SettlementState {
    enum class Kind { reconciled, over, awaiting };
    Kind kind;
    QString label; // translated: "Reconciled", "Over by EGP 840", "Awaiting POS"
    QlSeverity severity;
};
SettlementState settlementStateOf(const app::Json& row);

struct SettlementSummary {
    double settled = 0;
    int over = 0;
    int awaiting = 0;
};
SettlementSummary settlementSummaryOf(const app::Rows& rows);

// The list row's first line: the day, then " · T<terminal>" when there is a terminal.
QString settlementFirstLine(const app::Json& row);
// The detail sheet's line: day, "Terminal 7", "Batch 12" joined with " · ".
QString settlementDetailLine(const app::Json& row);

class CardSettlementsScreen : public QWidget {
    Q_OBJECT
public:
    explicit CardSettlementsScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const app::Rows& rows() const { return _rows; }
    const std::optional<QString>& error() const { return _error; }

    QCoro::Task<> _load();
    platform::ui::BottomSheet* _showDetail(const app::Json& row);
    QCoro::Task<> _openReceipt(QString path);

signals:
    void loaded();
    void receiptOpened(bool ok);

private:
    void rebuild();
    QWidget* _row(const app::Json& row, QWidget* parent);
    QWidget* _detailRow(const QString& label, double amount, QWidget* parent, bool bold = false,
        std::optional<QColor> color = {});
    QWidget* _errorState(QWidget* parent);

    app::Rows _rows;
    bool _loading = true;
    std::optional<QString> _error;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace core
