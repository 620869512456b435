#pragma once

// What customers owe the tenant: the backend's aging per customer, the open customer
// invoices, and a sheet that records a new invoice.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QColor>
#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

struct ArTotals {
    double current = 0;
    double d30 = 0;
    double d60 = 0;
    double d90plus = 0;
    double total = 0;
};
ArTotals arTotals(const Rows& aging);
// The summary's label of a bucket: 0 "Current", 1 "1–30 days", 2 "31–60 days",
// 3 "60+ days" (the backend's last bucket starts at sixty days); untranslated.
QString arBucketLabel(int bucket);
// One customer's chip: 0 "Current", 1 "30", 2 "60", 3 "90+". Flagged chips are red.
bool arChipFlagged(const Json& agingRow, int chip);
// The badge's text and colour for a stored status.
struct ArBadge {
    QString text; // English, or the stored status as it is
    QColor color;
    bool translate = true;
};
ArBadge arStatusBadge(const QString& status);
// "#INV-1024 · Due 2025-02-01", "No. · Due …", "#INV-1"; `due` already translated.
QString arReference(const Json& invoice, const QString& dueWord);
// The invoice to insert, or nullopt when the typed total does not read as a number.
std::optional<Json> arInvoiceRow(const QString& customerId, const QString& invoiceNo,
    const QDate& invoiceDate, const QDate& dueDate, const QString& typedTotal);

class ArScreen : public QWidget {
    Q_OBJECT
public:
    explicit ArScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& aging() const { return _aging; }
    const Rows& invoices() const { return _invoices; }
    const Rows& customers() const { return _customers; }
    const ArTotals& totals() const { return _totals; }

    QCoro::Task<LoadOutcome> _load();
    void _openNewInvoiceSheet();
    QCoro::Task<bool> _saveInvoice(Json row);

signals:
    void loaded();

private:
    void rebuild();

    bool _loading = true;
    Rows _aging;
    Rows _invoices;
    Rows _customers;
    ArTotals _totals;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
