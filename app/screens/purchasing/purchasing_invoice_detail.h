#pragma once

// The supplier invoice detail sheet: header, tags, the stored document, the invoice's lines
// (from purchase_invoice_items, falling back to the older purchase_invoice_lines) and its
// stored totals. Opened from the purchasing hub's invoices and anywhere an invoice row is
// at hand.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"
#include "platform/ui/bottom_sheet.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcorotask.h>

class QPushButton;
class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

// The supplier shown for an invoice row: the embedded supplier's name of the interface
// language ("name_en", or "name_ar" when `arabic`), trimmed; else the row's
// "supplier_name" as text; else "—".
QString purchasingInvoiceSupplierName(const Json& invoice, bool arabic);
// "#,##0" with English digits in both languages.
QString purchasingFmt(double value);
// "dd/MM/yyyy" of a "yyyy-MM-dd…" value; "—" when missing or not a date.
QString purchasingDateText(const Json& value);
// A line's amount: its "line_total", or qty × unit price when the total is missing.
double purchaseInvoiceLineAmount(const Json& line);
// The stored document's link when it may be opened outside the application (https only);
// an empty link otherwise.
QUrl purchaseInvoiceDocumentUrl(const Json& invoice);

// The invoice's lines: purchase_invoice_items, or, when it has none, the rows of
// purchase_invoice_lines with "name" set from "product_name". Fails for an invoice without
// an id and when a read fails.
QCoro::Task<Rows> loadPurchaseInvoiceLines(QString invoiceId);

// --- the sheet

class PurchaseInvoiceDetailSheet : public platform::ui::DraggableSheet {
    Q_OBJECT
public:
    PurchaseInvoiceDetailSheet(QWidget* host, Json invoice);

    bool loading() const { return _loading; }
    const Rows& lines() const { return _lines; }
    const Json& invoice() const { return _invoice; }
    QPushButton* documentButton() const { return _document; }

    QCoro::Task<LoadOutcome> _load();
    void _openDocument();

signals:
    void loaded();

private:
    void rebuildLines();

    Json _invoice;
    bool _loading = true;
    Rows _lines;
    ScreenLoad _loads;
    QVBoxLayout* _linesCol = nullptr;
    QWidget* _linesBox = nullptr;
    QPushButton* _document = nullptr;
};

// Opens the detail sheet over `from` for one purchase_invoices record (the row as read
// from the table; at least "id"). Returns the open sheet.
PurchaseInvoiceDetailSheet* openPurchaseInvoiceDetail(QWidget* from, const Json& invoice);

} // namespace app
