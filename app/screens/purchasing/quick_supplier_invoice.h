#pragma once

// The quick supplier invoice sheet: a short form that records a supplier invoice
// (supplier, number, date, amount) without the full entry screen.

#include <functional>

class QWidget;

namespace app {

// Opens the quick supplier invoice sheet over `from`. `onSaved` (optional) runs after
// an invoice has been saved, so the caller can reload.
void openQuickSupplierInvoice(QWidget* from, std::function<void()> onSaved = {});

} // namespace app
