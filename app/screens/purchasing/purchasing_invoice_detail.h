#pragma once

// The supplier invoice detail sheet: header, totals, e-invoice mark, attachment and the
// invoice's lines (from purchase_invoice_items, falling back to the older
// purchase_invoice_lines). Opened from the invoice register and the purchasing hub.

#include "app/utils/json.h"

class QWidget;

namespace app {

// Opens the detail sheet over `from` for one purchase_invoices record (the row as read
// from the table; at least "id").
void openPurchaseInvoiceDetail(QWidget* from, const Json& invoice);

} // namespace app
