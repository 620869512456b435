#pragma once

// The purchase invoice register: the latest supplier invoices, the lines of one invoice,
// and the entry form that posts a new invoice line by line through the server's posting
// function (which creates unknown products and updates the weighted average costs).

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"
#include "platform/ui/bottom_sheet.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace platform::ui {
class TextBlock;
}

namespace app {

// --- rules, callable without a widget

// The supplier shown for an invoice of the register: the embedded supplier's "name_en",
// else its "name_ar" (whatever the interface language), else "supplier_name", else "—".
QString purchaseInvoiceSupplierName(const Json& invoice);
// A money figure of the register: the nearest whole number, no grouping ("1235").
QString purchaseInvoiceWhole(double value);
// A line quantity: without decimals when whole, else with two.
QString purchaseInvoiceQty(double value);
// "<invoice_no or no ref> · <invoice_date or nothing>", with " · <status>" when given.
QString purchaseInvoiceRefLine(const Json& invoice, bool withStatus);
// The names offered by a field: none for empty text, else those containing the text,
// ignoring case, in list order, at most `limit` (0: no limit).
QStringList purchaseInvoiceSuggestions(const QStringList& names, const QString& typed, int limit);

// One line being entered: the four texts as typed.
struct PurchaseInvoiceLineInput {
    QString product, qty, unit, unitPrice;
};

// A number of the form: empty or blank text is 0; otherwise the text must be a plain
// number ("1,250" is refused, not read as 0); none when refused.
std::optional<double> purchaseInvoiceNumber(const QString& text);
// A line's total; 0 while either number is refused.
double purchaseInvoiceLineTotal(const PurchaseInvoiceLineInput& line);

// What the form shows and sends. Only lines with a product name count: the shown
// subtotal is the sum of the lines that are posted, so it always equals what is stored.
struct PurchaseInvoiceTotals {
    double subtotal = 0;
    double tax = 0;
    double total = 0;
};
PurchaseInvoiceTotals purchaseInvoiceTotals(
    const QList<PurchaseInvoiceLineInput>& lines, const QString& taxText);

// The first number of the form that is refused, as a message ("Line 2: quantity “1,5” is
// not a number"); empty when every number reads.
QString purchaseInvoiceNumberProblem(const QList<PurchaseInvoiceLineInput>& lines, const QString& taxText);

// The form as it stood at the tap on "Post invoice".
struct PurchaseInvoiceDraft {
    QString supplier, invoiceNo, taxText;
    QDate date;
    QList<PurchaseInvoiceLineInput> lines;
};
// The three parameters of commit_purchase_invoice; lines without a product name are left
// out (the call is not made when none is left).
Json purchaseInvoiceCommitParams(const PurchaseInvoiceDraft& draft);
// The posted lines of the draft.
int purchaseInvoicePostedLineCount(const PurchaseInvoiceDraft& draft);
// The snack bar text of an answer and whether it is a success.
std::pair<QString, bool> purchaseInvoiceAnswerText(const Json& answer);
// The dates the entry form's picker offers: 1 January 2024 (or earlier when the business
// day is earlier) up to the business day.
std::pair<QDate, QDate> purchaseInvoiceDateRange(const QDate& businessDay);

// --- the entry form

class PurchaseInvoiceScreen;

// One line row of the entry form.
struct PurchaseInvoiceLineRow {
    QWidget* box = nullptr;
    QLineEdit* product = nullptr;
    QLineEdit* qty = nullptr;
    QLineEdit* unit = nullptr;
    QLineEdit* price = nullptr;
    QToolButton* remove = nullptr;
    platform::ui::TextBlock* total = nullptr;
};

class PurchaseInvoiceEntrySheet : public platform::ui::BottomSheet {
    Q_OBJECT
public:
    PurchaseInvoiceEntrySheet(PurchaseInvoiceScreen* screen, QStringList suppliers, QStringList products);

    QLineEdit* supplierField() const { return _supplier; }
    QLineEdit* invoiceNoField() const { return _invoiceNo; }
    QLineEdit* taxField() const { return _tax; }
    QPushButton* postButton() const { return _post; }
    QPushButton* addLineButton() const { return _addLine; }
    const QList<PurchaseInvoiceLineRow>& lineRows() const { return _rows; }
    platform::ui::TextBlock* totalText() const { return _totalText; }
    const QDate& date() const { return _date; }
    bool posting() const { return _posting; }
    // Whether a posting of this form went out and its answer never came back.
    bool unanswered() const { return _unanswered; }
    // The names the supplier field and a product field offer for a text.
    QStringList supplierSuggestions(const QString& typed) const;
    QStringList productSuggestions(const QString& typed) const;

    void setDate(const QDate& d);
    void addLine();
    void removeLine(int index);
    PurchaseInvoiceDraft draft() const;

    QCoro::Task<> post();

signals:
    // After a tap on "Post invoice": whether the server answered (with ok or a refusal).
    void postFinished(bool answered);

private:
    void refresh();
    void attachCompleter(QLineEdit* field, bool products);

    QPointer<PurchaseInvoiceScreen> _screen;
    QStringList _supplierNames;
    QStringList _productNames;
    QDate _date;
    bool _posting = false;
    bool _unanswered = false;
    QLineEdit* _supplier = nullptr;
    QLineEdit* _invoiceNo = nullptr;
    QLineEdit* _tax = nullptr;
    QPushButton* _dateButton = nullptr;
    QPushButton* _addLine = nullptr;
    QPushButton* _post = nullptr;
    QVBoxLayout* _linesCol = nullptr;
    QList<PurchaseInvoiceLineRow> _rows;
    platform::ui::TextBlock* _totalText = nullptr;
};

// --- the register

class PurchaseInvoiceScreen : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseInvoiceScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& invoices() const { return _invoices; }
    const QStringList& supplierNames() const { return _supplierNames; }
    const QStringList& productNames() const { return _productNames; }
    PurchaseInvoiceEntrySheet* entrySheet() const { return _entry; }

    QCoro::Task<LoadOutcome> _load();
    platform::ui::BottomSheet* _showInvoiceDetail(const Json& invoice);
    PurchaseInvoiceEntrySheet* _newInvoice();

signals:
    void loaded();
    void detailLoaded();

private:
    void rebuild();
    QWidget* _card(const Json& invoice, QWidget* parent);

    bool _loading = true;
    Rows _invoices;
    QStringList _supplierNames;
    QStringList _productNames;
    ScreenLoad _loads;
    QPointer<PurchaseInvoiceEntrySheet> _entry;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
