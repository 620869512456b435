#pragma once

// The purchasing hub: the group's supplier spend, the latest supplier invoices, the
// suppliers ranked by spend and the ordering catalogue, under one calendar-year filter
// that narrows the first three. The rules below are what the hub and its tabs compute,
// callable without a widget.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QTabBar;
class QStackedWidget;
class QVBoxLayout;
class QComboBox;
class QPushButton;
class QScrollArea;
class QHBoxLayout;

namespace platform::ui {
class TextBlock;
}

namespace app {

class AppCard;

// --- shared rules of the hub

using SupplierLookup = QHash<QString, Json>; // suppliers rows by the text form of their id

// "All", then the business day's year back to 2021, newest first.
QStringList purchasingYearChoices(const QDate& businessDay);
// The spend rows folded into supplier spend summaries ("supplier_id", "supplier_name",
// "name_en", "name_ar", "category", "total_spend", "invoice_count"), keyed by the
// supplier id, else the supplier name, else "Unknown"; highest total first.
Rows foldSupplierSpend(const Rows& spendRows, const SupplierLookup& lookup);
// Rows whose category is not "rent" (rows without one stay).
Rows purchasingDropRentSpend(const Rows& spendRows);
// Invoices whose embedded supplier's category is not "rent".
Rows purchasingDropRentInvoices(const Rows& invoices);
// "All": every invoice; a year: those whose invoice_date text starts with it.
Rows purchasingInvoicesForYear(const Rows& invoices, const QString& year);
// "All": the top suppliers as given; a year: the spend rows of that `yr` folded, first 50.
Rows purchasingSuppliersForYear(
    const Rows& topSuppliers, const Rows& spendRows, const SupplierLookup& lookup, const QString& year);
// The trimmed name_en (English) or name_ar (Arabic) when not empty, else supplier_name,
// else "Unknown".
QString supplierDisplayName(const Json& row, bool arabic);
// The same choice on the invoice's embedded "suppliers" record, else the invoice's
// supplier_name, else "—".
QString invoiceSupplierName(const Json& invoice, bool arabic);
// "dd/MM/yyyy" of an ISO date text; "—" when it does not parse.
QString purchasingDate(const QString& isoDate);

// --- the spend dashboard

struct SpendOption {
    QString key;
    QString label; // English
};
QList<SpendOption> spendPeriodOptions(const QString& yearFilter);
// "This Year", "Q2 2025", "2025" …
QString spendPeriodLabel(const QString& period, const QString& yearFilter);
// The scope "supplies" leaves out rent, utilities, insurance, marketing and delivery.
bool spendInScope(const QString& scope, const Json& category);
// `today` is the device's local date ("month" and "quarter").
bool spendInPeriod(
    const QString& period, const QString& monthKey, const QString& yearFilter, const QDate& today);

struct SpendMonth {
    QString key;
    double sum = 0;
};
struct SpendFigures {
    double total = 0;
    qint64 invoices = 0;
    int suppliers = 0;
    double average = 0;
    Rows top; // at most 8 summaries
    double top5Share = 0; // 0..1
    QList<SpendMonth> months; // shown months, oldest first
    double barScale = 1;
    std::optional<double> change; // month on month, per cent
};
SpendFigures spendFiguresOf(const Rows& spendRows, const SupplierLookup& lookup, const QString& yearFilter,
    const QString& period, const QString& scope, int window, const QDate& today);
// A bar's label: "Jan".."Dec" with at most 12 bars; with more, "'25" under January only.
QString spendBarLabel(const QString& monthKey, int barCount);

// --- the supplier products sheet

// The product row's name: in the chosen language when not empty, else the English
// name, else the Arabic one, or "—" when the row has no Arabic name at all.
QString supplierProductName(const Json& product, bool arabic);
// Distinct products ("name", "unit") by lower-cased name, first row kept, sorted.
Rows supplierProductEntries(const Rows& products, bool arabic);

// --- the screen

class PurchasingScreen : public QWidget {
    Q_OBJECT
public:
    explicit PurchasingScreen(QWidget* parent = nullptr);
    ~PurchasingScreen() override;

    bool loading() const { return _loading; }
    const QString& year() const { return _year; }
    const QStringList& years() const { return _years; }
    const Rows& invoices() const { return _invoices; }
    const Rows& topSuppliers() const { return _topSuppliers; }
    const Rows& spendRows() const { return _spendRows; }
    const SupplierLookup& supplierLookup() const { return _suppliersById; }
    QTabBar* tabBar() const { return _tabBar; }
    QWidget* currentTab() const;
    QPushButton* newInvoiceButton() const { return _fab; }

    Rows _filteredInvoices() const;
    Rows _filteredSuppliers() const;
    QCoro::Task<LoadOutcome> _load();
    void setYear(const QString& year);
    void _showCreateInvoice();

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuildFrame();
    void rebuildBody();
    void placeFab();
    QWidget* _invoicesTab();
    // The page of tab `index` as the data stands.
    QWidget* tabPage(int index);
    // `page` in place of tab `index`'s page, which goes.
    void placeTab(int index, QWidget* page);
    // Builds tab `index` unless it is built.
    void ensureTab(int index);

    bool _loading = true;
    // The failure of the last load: the tabs it feeds show it in place of their lists.
    QString _failure;
    QString _year = QStringLiteral("All");
    QStringList _years;
    Rows _invoices;
    Rows _topSuppliers;
    Rows _spendRows;
    SupplierLookup _suppliersById;
    ScreenLoad _loads;
    int _tabIndex = 0;
    QList<bool> _built; // per tab of the current stack

    QVBoxLayout* _col = nullptr;
    QTabBar* _tabBar = nullptr;
    QComboBox* _yearPicker = nullptr;
    QWidget* _body = nullptr;
    QStackedWidget* _stack = nullptr;
    QPushButton* _fab = nullptr;
};

// --- pieces the hub's tabs share

platform::ui::TextBlock* purchasingText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent);
// A round badge `size` pixels across, named `name`, on `ground`; its column, without
// margins, in `col`.
QWidget* purchasingRoundBadge(
    const QString& name, int size, const QColor& ground, QWidget* parent, QVBoxLayout** col);
// The texts of a row card of the hub's lists, each with the name its label takes.
struct PurchasingRowTexts {
    QString name, nameId;
    QString subtitle, subtitleId;
    QString amount, amountId;
};
// A row card of the hub's lists named `cardId`: `badge` at the start, the name (one line)
// over the subtitle, the amount at the end; a tap runs `onTap`.
AppCard* purchasingRowCard(QWidget* badge, const PurchasingRowTexts& t, const QString& cardId,
    std::function<void()> onTap, QWidget* page);
// A page inside a frameless vertical scroll area.
QWidget* purchasingScroll(QWidget* page, QWidget* parent);
// A single-line field with its label above it, added to `col` (object name "field:<label>").
class QLineEdit* purchasingField(
    const QString& label, const QString& value, QWidget* parent, QVBoxLayout* col);
// Draws `button` as a form field: outlined, field ground, ink text (grey for a hint).
void purchasingPaintFieldButton(QWidget* button, bool hint);
// A clear, sideways-scrolling strip `height` pixels high for a row of chips.
QScrollArea* purchasingChipStrip(int height, QWidget* parent);
// Puts a new, empty row into the strip (the old row goes on the next turn, so a chip
// may rebuild the strip from its own tap) and returns the row's layout.
QHBoxLayout* purchasingChipRow(QScrollArea* strip, const QMargins& margins);

} // namespace app
