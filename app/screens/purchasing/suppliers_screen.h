#pragma once

// The supplier register: the tenant's suppliers (at most 500, by English name) with their
// status, contact, payment terms and contract dates, a search by name, and one sheet that
// creates a supplier or edits one. The rules are callable without a widget.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QLineEdit;
class QVBoxLayout;

namespace app {

// `status` as text when present; else "inactive" when is_active is false; else "active".
QString supplierEffectiveStatus(const Json& row);
// Red for "suspended", green for "active", grey otherwise.
QColor supplierStatusColour(const QString& status);
// The name shown and searched: name_en, else name_ar, else empty.
QString supplierRegisterName(const Json& row);
// "Net 30" / "Net ?" for credit, "Cash" for cash, none otherwise.
std::optional<QString> supplierTermsText(const Json& row);
struct SupplierWarning {
    QString text; // English
    QColor colour;
};
// "Contract expired" below 0 whole days to contract_end, "Contract expiring soon" from 0
// to 30; none beyond, or when the date does not parse. Days count from `now` to the end
// date's local midnight, truncated toward zero.
std::optional<SupplierWarning> supplierContractWarning(const Json& row, const QDateTime& now);
// The rows whose name, lower-cased, holds the search text lower-cased (taken as typed,
// literally); every row when the text is empty.
Rows supplierRegisterFiltered(const Rows& rows, const QString& search);

// What the sheet holds.
struct SupplierForm {
    QString name, contact, category, phone, email, whatsapp;
    QString bankName, accountNo, iban, swift, tradeLicense, taxCard;
    QString status = QStringLiteral("active");
    bool directOrder = false;
    std::optional<QString> terms; // "cash" / "credit"
    std::optional<int> creditDays;
    std::optional<QDate> start, end;
    static SupplierForm fromRow(const Json& row);
};
// The nineteen columns written, or none when the trimmed name is empty.
std::optional<Json> supplierRecord(const SupplierForm& form);

class SuppliersScreen : public QWidget {
    Q_OBJECT
public:
    explicit SuppliersScreen(QWidget* parent = nullptr);
    ~SuppliersScreen() override;

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    Rows _filtered() const;
    QLineEdit* searchField() const { return _searchField; }
    void setSearch(const QString& text);

    QCoro::Task<LoadOutcome> _load();
    // Opens the sheet on a row (a new supplier without one); returns the sheet's content.
    QWidget* _edit(const std::optional<Json>& row = std::nullopt);
    // Writes the form (insert without an id, update with one); true when written.
    QCoro::Task<bool> _saveSupplier(SupplierForm form, QString id, QPointer<QWidget> sheet);

signals:
    void loaded();
    void savedSupplier();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuildList();
    void raiseFab();

    Rows _rows;
    bool _loading = true;
    bool _saving = false;
    QString _search;
    ScreenLoad _loads;
    QLineEdit* _searchField = nullptr;
    QVBoxLayout* _listCol = nullptr;
    QWidget* _list = nullptr;
    class QPushButton* _fab = nullptr;
};

} // namespace app
