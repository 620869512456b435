#pragma once

// The purchasing hub's invoices tab: the year's supplier invoices as cards that open the
// invoice's detail sheet.

#include "app/utils/json.h"

#include <QWidget>
#include <functional>

namespace app {

class PurchasingInvoicesTab : public QWidget {
    Q_OBJECT
public:
    PurchasingInvoicesTab(Rows invoices, std::function<void()> onRefresh, std::function<void()> onNew,
        QWidget* parent = nullptr);
    // "dd/MM/yyyy  •  #INV-1  · ETA" of one invoice.
    static QString subtitleOf(const Json& invoice);

private:
    Rows _invoices;
};

} // namespace app
