#pragma once

// The warehouse's purchase orders: the latest orders of the category "warehouse" as
// cards, filtered by stage, each taken through its life — placed with the supplier,
// received, matched against the supplier's invoice — with a preview, a PDF and a
// WhatsApp message on every card, and the day's orders generated from the warehouse's
// reorder quantities.

#include "app/screens/purchasing/purchase_orders_rules.h"
#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QDate>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QVBoxLayout;
class QPushButton;

namespace app {

class PurchaseOrdersScreen : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseOrdersScreen(QWidget* parent = nullptr);
    ~PurchaseOrdersScreen() override;

    // State, for tests.
    bool loading() const { return _loading; }
    bool generating() const { return _generating; }
    const Rows& orders() const { return _orders; }
    Rows shownOrders() const;
    QString statusFilter() const { return _statusFilter; }
    void setStatusFilter(const QString& chip);
    const QSet<QString>& expanded() const { return _expanded; }
    void toggleExpanded(const Json& order);
    // Orders whose write is running (a second tap on their action waits).
    const QSet<QString>& busy() const { return _busy; }

    QCoro::Task<LoadOutcome> _load();

    // The sheets and dialogs of the card actions.
    QCoro::Task<> _placeOrder(Json order);
    QCoro::Task<> _receive(Json order);
    QCoro::Task<> _matchInvoice(Json order);
    QCoro::Task<> _smartGenerate();
    void _preview(const Json& order, bool arabic);
    void _whatsapp(const Json& order);
    QCoro::Task<> _pdf(Json order);

    // What the actions write once their sheet is confirmed; each answers whether it
    // went through and reloads the list after a write.
    struct Placement {
        QMap<QString, double> qty;
        QMap<QString, double> price;
        std::optional<QDate> expected;
        QString notes;
    };
    QCoro::Task<bool> _writePlacement(Json order, Placement placement);
    QCoro::Task<bool> _writeReceipt(Json order, QMap<QString, double> received, QMap<QString, QDate> expiry);
    QCoro::Task<bool> _writeMatch(Json order, QString invoiceNo, double total);
    // The figures of the smart-order sheet (counted off when they cannot be worked out).
    QCoro::Task<PosGenFigures> _genFigures();
    QCoro::Task<> _generate();

    void _ok(const QString& message);
    void _err(const QString& why);

signals:
    void loaded();
    // After each action's writes, with what its snack bar said.
    void actionDone(const QString& message);

private:
    void rebuild();
    QWidget* _poCard(const Json& order, bool arabic);
    QWidget* _act(
        const QString& icon, const QString& label, std::function<void()> onTap, bool primary = false);
    QWidget* _summaryItem(const QString& value, const QString& caption, const QString& icon);
    void _startAction(const Json& order, PosAction action);
    // Marks the order busy and redraws; false when an action on it is already running.
    bool _claim(const QString& orderId);
    void _release(const QString& orderId);
    // Called from the handler of an action's failed write: the order is free again and
    // the failure is shown; gives back what the snack bar says.
    QString _actionFailed(const QString& orderId);
    // Tells that an action ended with `message`; gives back `result`.
    bool _announce(const QString& message, bool result);

    bool _loading = true;
    bool _generating = false;
    QString _statusFilter = QStringLiteral("all");
    Rows _orders;
    // How many rows of the last read were not rows and are not shown.
    int _unreadRows = 0;
    QSet<QString> _expanded;
    QSet<QString> _busy;
    ScreenLoad _loads;

    QVBoxLayout* _col = nullptr;
    QWidget* _chips = nullptr;
    QWidget* _body = nullptr;
    QPushButton* _fab = nullptr;
};

} // namespace app
