#pragma once

// The new requisition page: the ordering catalogue of the branch's brand for one
// department at a time, a quantity per product, a review and the send. Lines chosen
// in several departments are sent as one requisition per department.

#include "app/domain/operations/store_requisition_rules.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

class StoreNewRequisitionPage : public QWidget {
    Q_OBJECT
public:
    // The branch that orders: the one given (the board's branch chip), else the branch
    // selected in the application; without one, the page's own picker chooses it.
    explicit StoreNewRequisitionPage(QWidget* parent = nullptr, std::optional<QString> branchId = std::nullopt);
    ~StoreNewRequisitionPage() override;

    // State, for tests.
    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    const std::optional<QString>& error() const { return _error; }
    const QString& department() const { return _department; }
    const std::optional<QString>& lockedDepartment() const { return _locked; }
    const QString& brandId() const { return _brandId; }
    const Rows& products() const { return _products; }
    // The loaded products the search text matches, as the list shows them.
    Rows shownProducts() const;
    const std::optional<QString>& branchId() const { return _branchId; }
    class QComboBox* branchPicker() const { return _branchPicker; }
    const QMap<QString, Json>& productIndex() const { return _index; }
    const QList<ReqCartLine>& cart() const { return _cart; }
    double quantityOf(const QString& productId) const;
    int _selectedCount() const;
    QPushButton* sendButton() const { return _send; }
    QString errorText() const;

    void setDepartment(const QString& department);
    // The ordering branch; the catalogue of its brand is read again and the cart, chosen
    // from another brand's catalogue, starts empty.
    void setBranch(const QString& branchId);
    // The search text; the loaded list is filtered by it on the device.
    void setSearch(const QString& text);
    // Plus, minus and a typed value, held within 0 and 99,999.
    void plus(const QString& productId);
    void minus(const QString& productId);
    void setQuantity(const QString& productId, double quantity);

    QCoro::Task<> _resolveBrandThenLoad();
    QCoro::Task<> _loadProducts();
    QCoro::Task<> _reviewAndSend();
    // Sends the chosen lines: one requisition per department.
    QCoro::Task<> _save();

signals:
    void loadedProducts();
    // A requisition (or more, one per department) was written; the board reloads.
    void sent();
    // After every send, good or failed; `message` is what the snack said (empty on success).
    void saveDone(const QString& message);

private:
    void rebuild();
    void rebuildList();
    void noteShown(const Json& product);
    int cartIndex(const QString& productId) const;

    std::optional<QString> _branchId;
    QString _brandId;
    QString _department = QStringLiteral("kitchen");
    std::optional<QString> _locked;
    bool _loading = true;
    bool _saving = false;
    std::optional<QString> _error;
    QString _search;
    Rows _products;
    QMap<QString, Json> _index;
    QList<ReqCartLine> _cart;
    quint64 _generation = 0;

    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QWidget* _listHost = nullptr;
    QVBoxLayout* _list = nullptr;
    QPushButton* _send = nullptr;
    QLineEdit* _searchField = nullptr;
    class QComboBox* _branchPicker = nullptr;
};

} // namespace app
