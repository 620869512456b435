#pragma once

// The delivery screen: the delivery platform's orders of today and of past days with
// their totals per brand and store, the delivery guests ranked by what they spent, the
// delivery vouchers (app/screens/operations/delivery_vouchers.h) and SMS offers
// (app/screens/operations/delivery_sms.h). One state serves the five tabs; the voucher
// and SMS tabs read it and run the screen's load after they write.

#include "app/utils/json.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <optional>

#include <qcorotask.h>

class QLineEdit;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace app {

class DeliveryVouchers;

// --- the rules of the order and guest tabs, callable without a widget

// Counts: a number cut to a whole number, 0 when missing. Amounts: the value's text
// read as a real number, 0 when missing or unreadable.
qint64 dlvCount(const Json& row, std::string_view column);
double dlvAmount(const Json& row, std::string_view column);
// An order's brand ("Other" when it has none), store code and store name (its brand
// when it has none); cash only for the exact payment text "CASH".
QString dlvBrandOf(const Json& order);
QString dlvCodeOf(const Json& order);
QString dlvStoreOf(const Json& order);
bool dlvIsCash(const Json& order);
// "EGP 1,250" ("ج.م" in Arabic): the amount to a whole number, grouped.
QString dlvMoney(double amount, bool arabic);
// "5 Mar 2026", the month named in the interface language.
QString dlvFmtDay(const QDate& day);

struct DeliveryTotals {
    qint64 todayCount = 0;
    double todayRevenue = 0;
    qint64 totalCount = 0;
    double totalRevenue = 0;
};

// The brand and store filters and the search text of the order tabs.
struct DeliveryFilter {
    QString brand = QStringLiteral("All");
    std::optional<QString> storeCode;
    QString search;
};

// "All", then the summary rows' non-empty brands in row order.
QStringList dlvBrands(const Rows& summary);
// The by-store rows of the brand; none for "All".
Rows dlvBrandStores(const Rows& byStore, const QString& brand);
DeliveryTotals dlvTotals(const Rows& summary, const Rows& byStore, const DeliveryFilter& f);
// The chip label of a by-store row: "Unassigned" looked up; a store named after the
// brand and a district shows the district alone.
QString dlvStoreLabel(const Json& storeRow, const QString& brand);
Rows dlvFilterOrders(const Rows& orders, const DeliveryFilter& f);
// The guests whose name (any case) or phone contains the trimmed search; all for none.
Rows dlvMatchCustomers(const Rows& customers, const QString& search);
// The guest picker's list: the matches, at most the first 80.
inline constexpr int kDlvPickerCap = 80;
Rows dlvPickerMatches(const Rows& customers, const QString& query);
// A customer's place: the first non-empty of the trimmed last branch and last brand.
QString dlvPlaceOf(const Json& customer);

// --- the screen

class DeliveryScreen : public QWidget {
    Q_OBJECT
public:
    enum Tab { TodayTab, HistoryTab, CustomersTab, VouchersTab, SmsTab };
    explicit DeliveryScreen(QWidget* parent = nullptr);
    ~DeliveryScreen() override;

    // State, read by the voucher and SMS tabs and by tests.
    bool loading() const { return _loading; }
    const Rows& summary() const { return _summary; }
    const Rows& byStore() const { return _byStore; }
    const Rows& todayOrders() const { return _todayOrders; }
    const Rows& latestOrders() const { return _latestOrders; }
    const Rows& vouchers() const { return _vouchers; }
    const Rows& customers() const { return _customers; }
    const Rows& histOrders() const { return _histOrders; }
    const std::optional<QDate>& histDate() const { return _histDate; }
    const DeliveryFilter& filter() const { return _filter; }
    int tab() const { return _tabIndex; }
    DeliveryVouchers* voucherFlows() const { return _voucherFlows; }

    DeliveryTotals _totals() const { return dlvTotals(_summary, _byStore, _filter); }
    QCoro::Task<> _load();
    void setTab(int index);
    void _pickBrand(const QString& brand);
    void _pickStore(const std::optional<QString>& code);
    void setSearch(const QString& text);
    // Reads the orders of a day into the History tab (the date picker's choice).
    QCoro::Task<> _showHistDay(QDate day);
    void _clearHistDate();
    // The guest picker over the loaded guests: the chosen guest, none when dismissed.
    // Opened over `over` (a sheet it is picked from) when given.
    QCoro::Task<std::optional<Json>> _pickGuest(QWidget* over = nullptr);
    void rebuild();

protected:
    void resizeEvent(QResizeEvent* e) override;

signals:
    void loaded();
    void histLoaded();

private:
    void _buildFrame();
    QWidget* _ordersView(bool today);
    QWidget* _customersTab();
    QWidget* _orderCard(const Json& order);
    QWidget* _customerCard(int rank, const Json& customer);
    QWidget* _summaryCard(const QString& label, qint64 count, const QString& amount, const QColor& colour);
    QWidget* _chipRow(bool today);
    QWidget* _dayBar(const Rows& shown);
    QCoro::Task<> _pickHistDate();
    void _showDetail(const Json& order);
    void _updateSubtitle();
    void _placeFab();

    bool _loading = true;
    Rows _summary, _byStore, _todayOrders, _latestOrders, _vouchers, _customers, _histOrders;
    DeliveryFilter _filter;
    std::optional<QDate> _histDate;
    bool _histLoading = false;
    int _tabIndex = TodayTab;
    quint64 _generation = 0;
    quint64 _histGeneration = 0;

    QVBoxLayout* _col = nullptr;
    class AppTopBar* _topBar = nullptr;
    QTabBar* _tabBar = nullptr;
    QWidget* _searchRow = nullptr;
    QLineEdit* _searchCtrl = nullptr;
    QWidget* _body = nullptr;
    QWidget* _fab = nullptr;
    DeliveryVouchers* _voucherFlows = nullptr;
};

} // namespace app
