#include "app/screens/purchasing/quick_supplier_invoice.h"

namespace app {

void openQuickSupplierInvoice(QWidget*, std::function<void()>) { }

} // namespace app
