#pragma once

// The work-order screen: the tenant's maintenance requests by stage in five tabs (Open,
// Approvals, Purchases, Completed, Setup), a card per request with the buttons that
// carry it on (pick up, claim, parts, approval, purchase, repaired, forward), the new
// request form with its dispatch to technicians, the technicians and trades setup, and
// the print action of the maintenance order.

#include "app/domain/operations/maintenance_orders_model.h"
#include "app/utils/json.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class QPushButton;

namespace app {

// One line of the parts form, as typed.
struct MtPartLine {
    QString name;
    QString qty;
    QString price;
};
// The kept lines as rows for `maintenance_parts`, or the first refused text: a line
// whose quantity or price is typed but is not a plain number (or a quantity not above
// 0) is refused, never stored as 1 or 0. An empty quantity is 1, an empty price 0.
// Lines without a name are left out.
struct MtPartRows {
    Rows rows;
    QString refused; // the offending text; empty when all lines are sound
};
MtPartRows mtPartRows(const QString& requestId, const QList<MtPartLine>& lines);

// The new request form's choices.
struct MtNewRequest {
    QString brandId; // empty: none
    QString branchId;
    QString trade;
    QString priority = QStringLiteral("normal");
    QString details;
    QByteArray photo; // the picked photo's bytes, or empty
    QByteArray video; // the picked video's bytes, or empty
    QStringList outside; // picked outside technician ids, in the order picked
};

// The technician sheet's fields.
struct MtTechForm {
    QString name;
    QStringList phones;
    QStringList trades;
    bool outsource = false;
    QString userId; // empty: none
    bool active = true;
};
// The record a technician sheet writes (phones trimmed, blanks dropped; no login for an
// outside technician).
Json mtTechRecord(const MtTechForm& form);

class MaintenanceAppScreen : public QWidget {
    Q_OBJECT
public:
    explicit MaintenanceAppScreen(QWidget* parent = nullptr);
    ~MaintenanceAppScreen() override;

    // State, for tests.
    bool loading() const { return _loading; }
    const Rows& requests() const { return _requests; }
    const Rows& branches() const { return _branches; }
    const Rows& brands() const { return _brands; }
    const Rows& users() const { return _users; }
    const Rows& techs() const { return _techs; }
    const Rows& trades() const { return _trades; }
    const Rows& dispatch() const { return _dispatch; }
    const Rows& parts() const { return _parts; }
    QTabBar* tabBar() const { return _tabBar; }
    QStackedWidget* tabPages() const { return _stack; }

    QCoro::Task<> _load();
    Rows _byStatus(const QStringList& statuses) const { return mtByStatus(_requests, statuses); }
    QString _brName(const QString& branchId) const { return mtBranchName(_branches, branchId); }
    QStringList _myTechIds() const;
    bool _inMyPool(const QString& requestId) const;
    Rows _techsForTrade(const QString& trade, bool outsource) const
    {
        return mtTechsForTrade(_techs, trade, outsource);
    }
    QStringList _tradeNames() const { return mtTradeNames(_trades); }
    QString _dispatchLine(const QString& requestId) const
    {
        return mtDispatchLine(_dispatch, _techs, requestId);
    }

    // Card actions (each reloads after a good write and reports a failure).
    QCoro::Task<> _pickUp(QString id);
    QCoro::Task<> _claim(QString id);
    QCoro::Task<> _approve(QString id, bool approve);
    QCoro::Task<> _purchase(QString id);
    QCoro::Task<> _markRepaired(QString id);
    // The parts form's send; true when the form may close.
    QCoro::Task<bool> _sendParts(QString id, QList<MtPartLine> lines);
    // Notifies the trade's in-house technicians and the picked outside ones; only the
    // dispatch rows' insert fails to the caller.
    QCoro::Task<> _dispatchRequest(std::optional<QString> branchId, QStringList outside, QString priority,
        QString requestId, QString trade);
    // The forward form's send; true when the form may close.
    QCoro::Task<bool> _forwardTo(Json request, QString trade, QStringList outside);
    // The new request form's submit; true when the form may close.
    QCoro::Task<bool> _submitRequest(MtNewRequest form);
    // Setup writes; true when the sheet may close.
    QCoro::Task<bool> _saveTechnician(Json row, MtTechForm form);
    QCoro::Task<bool> _deleteTechnician(QString id);
    QCoro::Task<bool> _addTradeNamed(QString english, QString arabic);
    QCoro::Task<> _deleteTrade(QString id);

    // The sheets and dialogs.
    void _requestParts(const QString& id);
    void _forward(const Json& request);
    void _newRequest();
    void _editTechnician(const Json& row);
    void _addTrade();
    void _print();

signals:
    // After every load, good or failed.
    void loaded();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuildBody();
    QWidget* _openTab();
    QWidget* _approveTab();
    QWidget* _partsTab();
    QWidget* _doneTab();
    QWidget* _setupTab();
    QWidget* _reqCard(const Json& request, const QList<MtButton>& buttons);
    void _runAction(MtAction action, const Json& request);
    void _err(const QString& why);
    // Runs a card action's write with the busy guard, then reports or reloads.
    QCoro::Task<> _act(QCoro::Task<QString> write);

    bool _loading = true;
    Rows _requests, _branches, _brands, _users, _techs, _trades, _dispatch;
    // The Purchases tab's rows, read once per load (not on every redraw), and its own
    // failure text.
    Rows _parts;
    QString _partsError;
    quint64 _generation = 0;
    bool _busy = false; // a card action is in flight

    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QTabBar* _tabBar = nullptr;
    QStackedWidget* _stack = nullptr;
    QPushButton* _fab = nullptr;
    int _tabIndex = 0;
};

} // namespace app
