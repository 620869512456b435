#include "app/screens/purchasing/purchasing_invoice_detail.h"

namespace app {

void openPurchaseInvoiceDetail(QWidget*, const Json&) { }

} // namespace app
