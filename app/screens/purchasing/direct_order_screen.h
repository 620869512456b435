#pragma once

// An order sent straight to a supplier as a WhatsApp message: one of the suppliers
// flagged for direct ordering, quantities against its catalogue products (the whole
// active catalogue when none are tagged to it), free-text items and a note. The order
// exists only as the sent message: nothing is written to the backend.

#include "app/utils/json.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QPushButton;
class QVBoxLayout;

namespace app {

class NumberField;

// --- the direct order's rules

// A whole number as its digits ("3"), any other as its shortest decimal ("2.5").
QString dorFmt(double quantity);
// The product's name in the language (see the screen's rule), "—" without any.
QString dorItemName(const Json& product, bool arabic);
// The supplier's name in the language: name_ar in Arabic or name_en, else name_en, else "".
QString dorSupplierName(const Json& supplier, bool arabic);
// The number the message goes to: whatsapp_number, else phone, else contact; only a
// missing value moves on (an empty whatsapp_number gives no number). Digits only.
QString dorNumber(const Json& supplier);

struct DorCustom {
    QString name;
    QString qty;
};

struct DorOrder {
    std::optional<QString> branchName;
    Json supplier;
    Rows products;
    QMap<QString, double> qty;
    QList<DorCustom> custom;
    QString notes;
    QString date; // "yyyy-MM-dd"
};
// The order text, every line ended by a line feed.
QString dorOrderText(const DorOrder& order, bool arabic);
// Products with a quantity above 0 plus custom lines with a name.
int dorSelectedCount(const DorOrder& order);
// The click-to-chat link: the digits (or none, so WhatsApp asks for the chat) and the text.
QUrl dorWhatsappUrl(const QString& digits, const QString& text);

class DirectOrderScreen : public QWidget {
    Q_OBJECT
public:
    explicit DirectOrderScreen(QWidget* parent = nullptr);
    ~DirectOrderScreen() override;

    // State, for tests.
    bool suppliersLoading() const { return _suppliersLoading; }
    bool productsLoading() const { return _productsLoading; }
    bool fullCatalogue() const { return _fullCatalog; }
    const Rows& suppliers() const { return _suppliers; }
    const Json& selected() const { return _selected; }
    const Rows& products() const { return _products; }
    int selectedCount() const;
    QString orderText() const;
    void typeQty(const QString& productId, const QString& text);
    void addCustomLine(const QString& name = {}, const QString& qty = {});
    void setNotes(const QString& notes);

    QCoro::Task<> _loadSuppliers();
    QCoro::Task<> _loadBranchName();
    QCoro::Task<> _selectSupplier(Json supplier);
    // Opens WhatsApp with the order; nothing is written.
    QCoro::Task<> _sendWhatsapp();

signals:
    void suppliersLoaded();
    void productsLoaded();
    void sent(const QString& message);

private:
    void rebuild();
    void refreshSend();
    DorOrder current() const;

    bool _suppliersLoading = true;
    bool _productsLoading = false;
    bool _fullCatalog = false;
    std::optional<QString> _branchName;
    Rows _suppliers;
    Json _selected = nullptr;
    Rows _products;
    QMap<QString, double> _qty;
    QMap<QString, QString> _qtyText;
    QMap<QString, bool> _qtyRefused;
    QMap<QString, QPointer<NumberField>> _qtyFields;
    QList<DorCustom> _custom;
    QString _notes;
    quint64 _productGeneration = 0;

    QVBoxLayout* _col = nullptr;
    QPushButton* _send = nullptr;
};

} // namespace app
