#pragma once

// The quick supplier invoice: a short form that records a supplier invoice by its header
// (supplier, number, date, total and VAT) as a pending, manual purchase_invoices row,
// without lines and without touching stock or costs.

#include "app/utils/json.h"
#include "platform/ui/bottom_sheet.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace platform::ui {
class TextBlock;
}

namespace app {

class NumberField;

// --- rules, callable without a widget

// The supplier's label and stored name: "name_ar", else "name_en", else empty.
QString quickInvoiceSupplierLabel(const Json& supplier);
// The message under the total field: "Required" when empty, the typed-number field's
// reason when it is not a plain amount (grouped "1,250" included); empty when it is fine.
QString quickInvoiceTotalError(const QString& text);
// The message under the VAT field: empty when empty or a plain amount, else the reason.
QString quickInvoiceVatError(const QString& text);
// The row written for the form (keys in order); total and VAT already read.
Json quickInvoiceRow(const QString& tenantId, const Json& supplier, const QString& supplierId,
    const QString& invoiceNo, const QDate& date, double total, double vat);
// The dates the picker offers: 1 January 2020 to today.
std::pair<QDate, QDate> quickInvoiceDateRange(const QDate& today);

// --- the sheet

class QuickSupplierInvoiceSheet : public platform::ui::BottomSheet {
    Q_OBJECT
public:
    QuickSupplierInvoiceSheet(QWidget* host, std::function<void()> onSaved);

    bool saving() const { return _saving; }
    const Rows& suppliers() const { return _suppliers; }
    QComboBox* supplierPicker() const { return _supplier; }
    QLineEdit* invoiceNoField() const { return _invoiceNo; }
    QLineEdit* totalField() const;
    QLineEdit* vatField() const;
    QPushButton* saveButton() const { return _saveButton; }
    const QDate& date() const { return _date; }
    void setDate(const QDate& d);
    // The validation messages now shown (supplier, number, total, VAT); empty when fine.
    QStringList errors() const;

    QCoro::Task<> _loadSuppliers();
    QCoro::Task<> _save();

signals:
    void suppliersLoaded();
    void saveFinished(bool saved);

private:
    bool validate();
    void refresh();

    std::function<void()> _onSaved;
    Rows _suppliers;
    QDate _date;
    bool _saving = false;
    QComboBox* _supplier = nullptr;
    QLineEdit* _invoiceNo = nullptr;
    NumberField* _total = nullptr;
    NumberField* _vat = nullptr;
    QPushButton* _dateButton = nullptr;
    QPushButton* _saveButton = nullptr;
    platform::ui::TextBlock* _supplierError = nullptr;
    platform::ui::TextBlock* _numberError = nullptr;
};

// Opens the quick supplier invoice sheet over `from`. `onSaved` (optional) runs after an
// invoice has been saved, so the caller can reload. Returns the open sheet.
QuickSupplierInvoiceSheet* openQuickSupplierInvoice(QWidget* from, std::function<void()> onSaved = {});

} // namespace app
