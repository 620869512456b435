#pragma once

// The tenant's outgoing sales invoices, most recently created first, and the way into
// the invoice editor for a new or an existing invoice.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;
class QPushButton;

namespace app {

// The amount a list card shows: `grand_total` when above 0, else `amount`.
double invoiceListAmount(const Json& row);
// "<currency word> 1250": rounded to a whole number, no grouping.
QString invoiceListMoney(double value);
// The card title: `invoice_no`, else the first eight characters of `id` upper-cased.
QString invoiceListTitle(const Json& row);

class InvoiceScreen : public QWidget {
    Q_OBJECT
public:
    explicit InvoiceScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }

    QCoro::Task<LoadOutcome> _load();
    // Opens the editor (for the id, or a new invoice) and reloads when it closes.
    QWidget* _open(const QString& id = {});

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void _rebuild();

    bool _loading = true;
    Rows _rows;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QPushButton* _fab = nullptr;
};

} // namespace app
