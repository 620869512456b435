#pragma once

// The store requisition board: a branch's orders of stock from the warehouse, one
// requisition per department, in batches of one branch and one day. Filters by branch
// and status, hosts the manager's decisions, the new requisition page and the receipt,
// and leads managers to the warehouse screens through its tools menu.

#include "app/domain/operations/store_requisition_rules.h"
#include "app/utils/json.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QVBoxLayout;
class QToolButton;

namespace app {

class StoreRequisitionScreen : public QWidget {
    Q_OBJECT
public:
    explicit StoreRequisitionScreen(QWidget* parent = nullptr);
    ~StoreRequisitionScreen() override;

    // State, for tests.
    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    const QString& statusFilter() const { return _statusFilter; }
    const std::optional<QString>& branchFilter() const { return _branchFilter; }
    ReqBoardFigures figures() const;
    bool arabic() const;
    bool manager() const;
    QToolButton* toolsButton() const { return _tools; }
    // The keys of the tools menu's entries for the current user.
    QStringList toolKeys() const;

    void setStatusFilter(const QString& status);
    void setBranchFilter(const std::optional<QString>& branchId);

    QCoro::Task<> _load();
    // Decisions: only rows still "pending" are written; the count written is checked.
    QCoro::Task<> _approve(QString id);
    QCoro::Task<> _approveAll(QStringList ids);
    QCoro::Task<> _reject(QString id); // asks for the reason first
    QCoro::Task<> _rejectWith(QString id, QString reason);
    // The receive sheet, then the receipt.
    QCoro::Task<> _confirmReceipt(Json row);
    QCoro::Task<> _submitReceipt(Json row, QMap<QString, double> received);
    void _newRequisition();
    // Says why an action failed in a red snack bar; returns the words shown.
    QString _err(const QString& why);

signals:
    // After every load, good or failed.
    void loaded();
    // After every decision or receipt, good or failed; `message` is what the snack said.
    void actionDone(const QString& message);

private:
    QCoro::Task<> _decide(QStringList ids, Json values, QString what);
    void rebuild();
    QWidget* _branchRow(const ReqBoardFigures& f);
    QWidget* _statusFilterRow(const ReqBoardFigures& f);
    QWidget* _statusSeg(const QString& status, int count);
    QWidget* _batchCard(const Rows& batch);
    void _openTool(const QString& key);

    bool _loading = true;
    Rows _rows;
    QString _statusFilter = QStringLiteral("all");
    std::optional<QString> _branchFilter;
    QSet<QString> _expanded; // department cards open, by requisition id
    QSet<QString> _busy; // requisitions with a decision or receipt in flight
    quint64 _generation = 0;

    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QToolButton* _tools = nullptr;
};

// One department's requisition inside a batch card.
class StoreReqDeptCard : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> approve;
        std::function<void()> reject;
        std::function<void()> confirmReceipt;
    };
    StoreReqDeptCard(const Json& row, bool arabic, bool manager, bool expanded, bool busy, Actions actions,
        QWidget* parent = nullptr);
    const QString& requisitionId() const { return _id; }
    bool expanded() const { return _expanded; }
    void setExpanded(bool on);

signals:
    void expandedChanged(bool on);

private:
    QString _id;
    bool _expanded = false;
    QWidget* _lines = nullptr;
    class QLabel* _arrow = nullptr;
};

// The item count under a department's name: "1 item", "3 items", "3 صنف".
QString reqItemCountText(int count, bool arabic);

} // namespace app
