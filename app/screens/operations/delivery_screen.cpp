/*
 * Reads delivery orders, customers, vouchers and per-store totals from the backend and presents
 * them in five tabs. A load fills row lists held by the screen, and rebuild() then makes the page
 * from those lists, the current tab and one shared filter of brand, store code and search text.
 * Choosing a tab, brand or store, or typing a search, changes that state and calls rebuild()
 * again; the cards are not patched in place. The rule functions at the top read, filter and sum
 * rows without touching a widget. Network reads resume later, so they check that the screen still
 * exists and that no newer request has replaced them before they store an answer.
 */
#include "app/screens/operations/delivery_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/operations/delivery_kit.h"
#include "app/screens/operations/delivery_sms.h"
#include "app/screens/operations/delivery_vouchers.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/underline_tabs.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcorosignal.h>

#include <cmath>

namespace app {

namespace {

// Shared by the day read and the latest-orders read, so both give rows that the cards and the
// detail sheet can use alike. A field newly shown there has to be added here as well.
const QString kDlvOrderColumns = QStringLiteral(
    "order_no, brand, store, branch_code, branch, order_date, order_time, customer_name, customer_phone, "
    "item_count, subtotal, delivery_fee, service_fee, total, payment_method, items");

// Reads one day's orders, newest time first, up to 1000 rows. `day` is taken by value because a
// coroutine keeps its parameters in its own frame: the caller's string may be gone when the query
// resumes.
QCoro::Task<Rows> dlvDayOrders(QString day)
{
    const Json answer = co_await platform::backend::BackendClient::instance()
                            .from(QStringLiteral("talabat_orders"))
                            .select(kDlvOrderColumns)
                            .eq(QStringLiteral("order_date"), day)
                            .order(QStringLiteral("order_time"), platform::backend::SortOrder::Descending)
                            .limit(1000)
                            .execute();
    co_return rowsOf(answer);
}

// Each answer must be a list of rows; anything else fails the whole load.
Rows dlvListOf(const Json& answer, const char* what)
{
    // The exception surfaces in _load(), whose catch block turns it into the "Could not load
    // deliveries" message. `what` names the read that gave the wrong shape.
    if (!answer.is_array())
        throw std::runtime_error(std::string("unexpected answer for ") + what);
    return rowsOf(answer);
}

} // namespace

// --- rules

qint64 dlvCount(const Json& row, std::string_view column)
{
    // A count that cannot be read as a whole number becomes 0, so one odd cell adds nothing to a
    // total instead of breaking it.
    return wholeNumber(rowNumber(row, column)).value_or(0);
}

// Parses the cell through its text, so a numeric string such as "12.50" gives 12.5. Empty or
// unreadable text gives 0. Qt also parses "nan" and "inf" successfully, hence the finite check: a
// single NaN would turn a whole sum into NaN.
double dlvAmount(const Json& row, std::string_view column)
{
    bool ok = false;
    const double v = toText(rowField(row, column)).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Blank brands are grouped under "Other". The order filter compares against this result and not
// the raw column, so an order without a brand matches the brand "Other".
QString dlvBrandOf(const Json& order)
{
    const QString b = rowText(order, "brand").trimmed();
    return b.isEmpty() ? QStringLiteral("Other") : b;
}

QString dlvCodeOf(const Json& order)
{
    return rowText(order, "branch_code").trimmed();
}

// Falls back from the branch to the brand and from there to "Other", so the result is not empty
// and callers can put a separator after it without checking.
QString dlvStoreOf(const Json& order)
{
    const QString s = rowText(order, "branch").trimmed();
    return s.isEmpty() ? dlvBrandOf(order) : s;
}

// The match is exact and case-sensitive; any other text, blank included, is shown as a card
// payment.
bool dlvIsCash(const Json& order)
{
    return rowText(order, "payment_method") == QLatin1String("CASH");
}

// Rounding happens here, at display. Callers add the unrounded amounts first and pass the sum, so
// the rounding differences of single rows do not pile up in a total.
QString dlvMoney(double amount, bool arabic)
{
    return withCurrencyIn(arabic, fmtNum(roundHalfAway(amount)), QLatin1Char(' '));
}

QString dlvFmtDay(const QDate& day)
{
    // An invalid date gives an empty string, so no placeholder date reaches the labels.
    if (!day.isValid())
        return {};
    return fmtDate(day.startOfDay());
}

// Puts "All" first and keeps the order of the summary rows. Duplicates are not removed, so the
// chips rely on the summary having one row per brand.
QStringList dlvBrands(const Rows& summary)
{
    QStringList out { QStringLiteral("All") };
    for (const Json& r : summary)
        if (const QString b = rowText(r, "brand"); !b.isEmpty())
            out << b;
    return out;
}

// "All" gives an empty list on purpose of the callers: _chipRow() shows no store chips until a
// brand is chosen, and dlvTotals() finds no store rows without a brand.
Rows dlvBrandStores(const Rows& byStore, const QString& brand)
{
    Rows out;
    if (brand == QLatin1String("All"))
        return out;
    for (const Json& r : byStore)
        if (rowText(r, "brand") == brand)
            out.push_back(r);
    return out;
}

// Adds up the rows that the brand and store choice covers; the search text plays no part. With
// summary rows X (4 today, 90 in total) and Y (3 today, 50 in total), "All" gives 7 and 140, while
// brand X gives 4 and 90.
DeliveryTotals dlvTotals(const Rows& summary, const Rows& byStore, const DeliveryFilter& f)
{
    Rows rows;
    // A chosen store needs the per-store rows, since the summary is only split by brand. The
    // lookup goes through the brand, so a store code left over from another brand would sum to
    // zero.
    if (f.storeCode) {
        for (const Json& r : dlvBrandStores(byStore, f.brand))
            if (rowText(r, "branch_code") == *f.storeCode)
                rows.push_back(r);
    } else {
        for (const Json& r : summary)
            if (f.brand == QLatin1String("All") || rowText(r, "brand") == f.brand)
                rows.push_back(r);
    }
    DeliveryTotals t;
    for (const Json& r : rows) {
        t.todayCount += dlvCount(r, "today_count");
        t.todayRevenue += dlvAmount(r, "today_revenue");
        t.totalCount += dlvCount(r, "total_count");
        t.totalRevenue += dlvAmount(r, "total_revenue");
    }
    return t;
}

QString dlvStoreLabel(const Json& storeRow, const QString& brand)
{
    const QString label = rowText(storeRow, "branch");
    if (label == QLatin1String("Unassigned"))
        return app::tr(label);
    const QString prefix = brand + QLatin1Char(' ');
    // Drops the brand from the start of a store's name: with brand "Pizza", "Pizza North" becomes
    // "North". The length test keeps a label that is nothing but the prefix, so a chip is not left
    // without a name.
    if (label.startsWith(prefix) && label.size() > prefix.size())
        return label.mid(prefix.size());
    return label;
}

// An order has to pass the brand, store and search tests together, and the incoming order of rows
// is kept. An empty brand choice does not exist here: "All" is the value that switches the brand
// test off.
Rows dlvFilterOrders(const Rows& orders, const DeliveryFilter& f)
{
    const QString q = f.search.trimmed().toLower();
    Rows out;
    for (const Json& o : orders) {
        if (f.brand != QLatin1String("All") && dlvBrandOf(o) != f.brand)
            continue;
        if (f.storeCode && dlvCodeOf(o) != *f.storeCode)
            continue;
        // One hit in either the name or the phone is enough. The name is lowered to match the
        // lowered query, and the phone is compared as stored, so spaces inside a number count.
        if (!q.isEmpty() && !rowText(o, "customer_name").toLower().contains(q)
            && !rowText(o, "customer_phone").contains(q))
            continue;
        out.push_back(o);
    }
    return out;
}

// A blank search returns the full list. Matches keep their incoming order, which the customers tab
// turns into rank numbers and the guest picker into entry indexes.
Rows dlvMatchCustomers(const Rows& customers, const QString& search)
{
    const QString q = search.trimmed().toLower();
    if (q.isEmpty())
        return customers;
    Rows out;
    for (const Json& c : customers)
        if (rowText(c, "name").toLower().contains(q) || rowText(c, "phone").contains(q))
            out.push_back(c);
    return out;
}

// Cuts the matches to kDlvPickerCap entries. _pickGuest() calls this once to draw the entries and
// again to resolve the tapped index, so the same customers and query must give the same rows in
// the same order.
Rows dlvPickerMatches(const Rows& customers, const QString& query)
{
    Rows out = dlvMatchCustomers(customers, query);
    if (out.size() > std::size_t(kDlvPickerCap))
        out.resize(std::size_t(kDlvPickerCap));
    return out;
}

// The result is empty when both the branch and the brand are blank; the customer card then leaves
// the place out.
QString dlvPlaceOf(const Json& customer)
{
    const QString branch = rowText(customer, "last_branch").trimmed();
    return branch.isEmpty() ? rowText(customer, "last_brand").trimmed() : branch;
}

// --- the screen

DeliveryScreen::DeliveryScreen(QWidget* parent)
    : QWidget(parent)
{
    // The order matters: _buildFrame() adds to _col, and rebuild() needs the top bar and search
    // row that _buildFrame() makes. _load() comes last because it calls rebuild() itself; a QCoro
    // task starts running at once, so the loading state is set before the constructor returns.
    setObjectName(QStringLiteral("DeliveryScreen"));
    _col = screenColumn(this);
    _voucherFlows = new DeliveryVouchers(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    _buildFrame();
    rebuild();
    _load();
}

DeliveryScreen::~DeliveryScreen() = default;

void DeliveryScreen::_buildFrame()
{
    QPointer<DeliveryScreen> self(this);
    _topBar = new AppTopBar(QStringLiteral("Delivery"), {}, nullptr, this);
    _col->addWidget(_topBar);

    _tabBar = scrollingUnderlineTabs(QStringLiteral("deliveryTabs"), colmera::scheme().accent,
        colmera::scheme().mutedText, 16, this, true);
    // The order of the labels gives the tab indexes that rebuild() switches on, so it has to agree
    // with the tab constants; the SMS tab, being last, is the default case there.
    for (const char* label : { "Today", "History", "Customers", "Vouchers", "SMS" })
        _tabBar->addTab(app::tr(QString::fromLatin1(label)));
    // Connected after the tabs are added, because a QTabBar already emits currentChanged for its
    // first tab. The comparison ignores the signal that setTab() causes itself, since setTab()
    // stores the index before it moves the bar.
    connect(_tabBar, &QTabBar::currentChanged, this, [self](int i) {
        if (self && i != self->_tabIndex)
            self->setTab(i);
    });
    _col->addWidget(_tabBar);

    _searchRow = new QWidget(this);
    auto* sh = new QHBoxLayout(_searchRow);
    sh->setContentsMargins(16, 8, 16, 4);
    _searchCtrl = new QLineEdit(_searchRow);
    _searchCtrl->setObjectName(QStringLiteral("deliverySearch"));
    _searchCtrl->setPlaceholderText(app::tr(QStringLiteral("Search client by name or phone…")));
    _searchCtrl->setClearButtonEnabled(true);
    dlvPaintField(_searchCtrl);
    connect(_searchCtrl, &QLineEdit::textChanged, this, [self](const QString& t) {
        if (self)
            self->setSearch(t);
    });
    sh->addWidget(_searchCtrl);
    _col->addWidget(_searchRow);
}

void DeliveryScreen::setTab(int index)
{
    _tabIndex = index;
    if (_tabBar->currentIndex() != index)
        _tabBar->setCurrentIndex(index);
    rebuild();
}

void DeliveryScreen::setSearch(const QString& text)
{
    _filter.search = text;
    // While the user types, the field already equals `text` and is left alone, which keeps the
    // cursor in place. When code passes a new text, setText() emits textChanged and enters this
    // method again; the texts then agree, and that ends the recursion.
    if (_searchCtrl->text() != text)
        _searchCtrl->setText(text);
    rebuild();
}

void DeliveryScreen::_pickBrand(const QString& brand)
{
    _filter.brand = brand;
    // A store code belongs to the brand it was picked under. Kept across a brand change, it would
    // leave both the totals and the order list without matching rows.
    _filter.storeCode.reset();
    rebuild();
}

// An empty optional stands for all stores of the current brand.
void DeliveryScreen::_pickStore(const std::optional<QString>& code)
{
    _filter.storeCode = code;
    rebuild();
}

// Makes a new top bar with current counts and puts it where the old one was, so the bar keeps its
// place above the tabs. It has to run after the rows or the filter change, which is why rebuild()
// starts with it.
void DeliveryScreen::_updateSubtitle()
{
    QPointer<DeliveryScreen> self(this);
    auto* actions = new QWidget;
    auto* ah = new QHBoxLayout(actions);
    ah->setContentsMargins(0, 0, 0, 0);
    auto* refresh = opsRefreshButton(actions, [self] {
        if (self)
            self->_load();
    });
    ah->addWidget(refresh);
    const DeliveryTotals t = _totals();
    auto* fresh = new AppTopBar(QStringLiteral("Delivery"),
        QString::number(t.todayCount) + app::tr(QStringLiteral(" today · ")) + QString::number(t.totalCount)
            + app::tr(QStringLiteral(" all-time")),
        actions, this);
    fresh->setObjectName(QStringLiteral("deliveryTopBar"));
    _col->replaceWidget(_topBar, fresh);
    _topBar->hide();
    // Deletion is deferred because the call may come from the refresh button inside this very bar:
    // its click runs _load(), rebuild() and then this method. An immediate delete would destroy
    // the button while its signal is still being handled.
    _topBar->deleteLater();
    _topBar = fresh;
}

// Remakes everything that depends on the rows and the filter. The tab bar and search row stay as
// they are, so the search field keeps its focus while the list under it is replaced on each typed
// letter.
void DeliveryScreen::rebuild()
{
    _updateSubtitle();
    // Relies on the tab order: Today, History and Customers come first and use the search text,
    // while Vouchers and SMS come after and hide the field.
    _searchRow->setVisible(_tabIndex <= CustomersTab);
    replaceBody(_col, _body, bodyLeavesAtOnce);
    if (_loading) {
        _body = new LoadingWidget({}, this);
        _body->setObjectName(QStringLiteral("deliveryLoading"));
    } else {
        switch (_tabIndex) {
        case TodayTab:
            _body = _ordersView(true);
            break;
        case HistoryTab:
            _body = _ordersView(false);
            break;
        case CustomersTab:
            _body = _customersTab();
            break;
        case VouchersTab:
            _body = _voucherFlows->vouchersTab();
            break;
        // The SMS tab is made anew on each rebuild and is handed none of the rows that _load()
        // fetched.
        default:
            _body = new DeliverySmsTab(this);
            break;
        }
    }
    _col->addWidget(_body, 1);
    // The floating "New voucher" button of the Vouchers tab.
    if (_fab) {
        // The button is dropped on each rebuild, even when the Vouchers tab stays open, and made
        // again after the new body so that it can be raised above it. Clearing the pointer lets
        // _placeFab() do nothing in between.
        _fab->deleteLater();
        _fab = nullptr;
    }
    if (_tabIndex == VouchersTab && !_loading) {
        QPointer<DeliveryScreen> self(this);
        auto* fab = dlvButton(QStringLiteral("+  ") + app::tr(QStringLiteral("New voucher")), true, this);
        fab->setObjectName(QStringLiteral("newVoucherButton"));
        connect(fab, &QPushButton::clicked, this, [self] {
            if (self)
                self->_voucherFlows->startNewVoucher();
        });
        fab->adjustSize();
        fab->show();
        fab->raise();
        _fab = fab;
        // The button is in no layout and needs the screen's real width and height, which may not
        // be settled during a rebuild. The queued call places it once control is back in the event
        // loop.
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->_placeFab();
            },
            Qt::QueuedConnection);
    }
}

void DeliveryScreen::_placeFab()
{
    if (!_fab)
        return;
    _fab->adjustSize();
    // Keeps 20 pixels from the trailing edge. On a screen 400 wide with a button 140 wide, x is
    // 400 - 140 - 20 = 240; in a right-to-left layout the trailing edge is the left one, so x is
    // 20.
    const int x = isRightToLeft() ? 20 : width() - _fab->width() - 20;
    _fab->move(x, height() - _fab->height() - 20);
    _fab->raise();
}

void DeliveryScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // No layout moves the floating button, so it has to follow each change of size by hand.
    _placeFab();
}

// Fetches the data for the tabs and shows the loading state meanwhile. Two quick refreshes take
// numbers 1 and 2; when the answers to 1 arrive, 1 no longer equals the current 2 and they are
// dropped, leaving the loading state to the second run.
QCoro::Task<> DeliveryScreen::_load()
{
    // The screen may be destroyed while a read is pending. After the first wait, members are
    // therefore reached through this guarded pointer and not through `this`.
    QPointer<DeliveryScreen> self(this);
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        auto& db = platform::backend::BackendClient::instance();
        // One value of the business day goes to both summaries and to the order list, so the
        // counts and the list speak of the same day even if it changes during the load.
        const QString today = cairoBusinessToday();
        // The six reads start together and are applied together.
        auto summaryTask
            = db.rpc(QStringLiteral("delivery_summary"), Json { { "p_today", today.toStdString() } });
        auto todayTask = dlvDayOrders(today);
        // Sorted by date and then by time, since the time alone would mix days. This list is cut
        // at 800 rows; today's orders have their own read and do not depend on that limit.
        auto latestTask = db.from(QStringLiteral("talabat_orders"))
                              .select(kDlvOrderColumns)
                              .order(QStringLiteral("order_date"), platform::backend::SortOrder::Descending)
                              .order(QStringLiteral("order_time"), platform::backend::SortOrder::Descending)
                              .limit(800)
                              .execute();
        auto vouchersTask
            = db.from(QStringLiteral("delivery_vouchers"))
                  .select(QStringLiteral("id, token, brand, guest_name, guest_phone, discount_pct, "
                                         "scope, status, expires_at, created_at"))
                  .eq(QStringLiteral("tenant_id"), AppState::tenantId())
                  .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                  .limit(300)
                  .execute();
        auto customersTask
            = db.from(QStringLiteral("talabat_customers"))
                  .select(QStringLiteral("name, phone, order_count, total_spent, last_order_date, "
                                         "last_items, last_brand, last_branch, area"))
                  .order(QStringLiteral("total_spent"), platform::backend::SortOrder::Descending)
                  .limit(500)
                  .execute();
        auto byStoreTask = db.rpc(
            QStringLiteral("delivery_summary_by_store"), Json { { "p_today", today.toStdString() } });
        const Json summary = co_await summaryTask;
        const Rows todayRows = co_await todayTask;
        const Json latest = co_await latestTask;
        const Json vouchers = co_await vouchersTask;
        const Json customers = co_await customersTask;
        const Json byStore = co_await byStoreTask;
        // One check after the last wait is enough, because nothing between the waits touches the
        // screen.
        if (!self || generation != self->_generation)
            co_return;
        // The answers are checked into locals before a member is changed. If one has the wrong
        // shape, the exception leaves here and the screen keeps its previous rows as a consistent
        // set.
        Rows s = dlvListOf(summary, "delivery_summary");
        Rows l = dlvListOf(latest, "talabat_orders");
        Rows v = dlvListOf(vouchers, "delivery_vouchers");
        Rows c = dlvListOf(customers, "talabat_customers");
        Rows b = dlvListOf(byStore, "delivery_summary_by_store");
        self->_summary = std::move(s);
        self->_todayOrders = todayRows;
        self->_latestOrders = std::move(l);
        self->_vouchers = std::move(v);
        self->_customers = std::move(c);
        self->_byStore = std::move(b);
        settleLoad(self.data(), self->_loading, &DeliveryScreen::rebuild);
    } catch (...) {
        // A load that was overtaken fails silently, as the newer one will report its own result.
        // Otherwise the message is shown, and the rows of the last successful load are still in
        // place for the rebuild.
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &DeliveryScreen::rebuild,
            failureLine(QStringLiteral("Could not load deliveries: "), why));
    }
}

QCoro::Task<> DeliveryScreen::_pickHistDate()
{
    QPointer<DeliveryScreen> self(this);
    const QDate today = QDate::currentDate();
    // Opens on the day already picked, or on today, and offers no later day than today. Without a
    // choice the current day and its rows stay as they were; `self` is tested because the screen
    // can go while the picker is open.
    const std::optional<QDate> day = platform::ui::pickDate(this, _histDate.value_or(today),
        QDate(2025, 1, 1), today, app::tr(QStringLiteral("Pick a day")), app::tr(QStringLiteral("OK")),
        app::tr(QStringLiteral("Cancel")));
    if (!day || !self)
        co_return;
    co_await self->_showHistDay(*day);
}

// Loads and shows one past day in the History tab. The old rows are cleared and the loading flag
// is set before the rebuild, so the orders of the previous day do not appear under the new date.
QCoro::Task<> DeliveryScreen::_showHistDay(QDate day)
{
    QPointer<DeliveryScreen> self(this);
    // Only the latest picked day's answer is shown.
    const quint64 generation = ++_histGeneration;
    _histDate = day;
    _histLoading = true;
    _histOrders.clear();
    rebuild();
    try {
        const Rows rows = co_await dlvDayOrders(day.toString(QStringLiteral("yyyy-MM-dd")));
        if (!self || generation != self->_histGeneration)
            co_return;
        self->_histOrders = rows;
        self->_histLoading = false;
        self->rebuild();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_histGeneration)
            co_return;
        // The day stays picked with no rows, which looks like a day without orders; the snack bar
        // is what tells the user that the read failed.
        self->_histLoading = false;
        self->rebuild();
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load that day: "), why), colmera::danger);
    }
    // Emitted after success and after a reported failure alike. A read that was overtaken returned
    // earlier and emits nothing.
    if (self)
        emit self->histLoaded();
}

void DeliveryScreen::_clearHistDate()
{
    // Raising the counter makes a read that is still under way discard its answer. That read then
    // won't reset the loading flag either, so it is reset here.
    ++_histGeneration;
    _histDate.reset();
    _histOrders.clear();
    _histLoading = false;
    rebuild();
}

QWidget* DeliveryScreen::_summaryCard(
    const QString& label, qint64 count, const QString& amount, const QColor& colour)
{
    auto* w = new DlvPanel(colmera::withOpacity(colour, 0.10), colmera::withOpacity(colour, 0.35), 14);
    w->setObjectName(QStringLiteral("summaryCard"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(2);
    col->addWidget(dlvText(app::tr(label), 12, QFont::DemiBold, colour, w));
    auto* countText = dlvText(fmtCount(count, QStringLiteral("orders")),
        18, QFont::Bold, colmera::scheme().ink, w);
    countText->setObjectName(QStringLiteral("summaryCount"));
    col->addWidget(countText);
    auto* amountText = dlvText(amount, 14, QFont::Bold, colour, w);
    amountText->setObjectName(QStringLiteral("summaryAmount"));
    col->addWidget(amountText);
    return w;
}

// Builds the brand chips and, where they help, the store chips. `today` only decides which count
// the store chips carry.
QWidget* DeliveryScreen::_chipRow(bool today)
{
    QPointer<DeliveryScreen> self(this);
    auto* holder = new QWidget;
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    QList<QWidget*> brandChips;
    for (const QString& b : dlvBrands(_summary)) {
        const bool on = b == _filter.brand;
        // "All" is translated for display while brands are shown as stored. The tap passes the
        // untranslated value, because the filter compares against the literal "All" in each
        // language.
        auto* chip = dlvChip(b == QLatin1String("All") ? app::tr(b) : b,
            on ? DlvChipLook::Filled : DlvChipLook::Plain, [self, b] {
                if (self)
                    self->_pickBrand(b);
            });
        chip->setObjectName(QStringLiteral("brandChip"));
        chip->setProperty("value", b);
        chip->setProperty("selected", on);
        brandChips << chip;
    }
    v->addWidget(dlvScrollRow(brandChips, QStringLiteral("brandChips")));
    const Rows stores = dlvBrandStores(_byStore, _filter.brand);
    // With a single store the choice would give the same orders as the brand itself, so the second
    // row appears from two stores on.
    if (stores.size() >= 2) {
        QList<QWidget*> storeChips;
        auto* all = dlvChip(app::tr(QStringLiteral("All stores")),
            !_filter.storeCode ? DlvChipLook::Outlined : DlvChipLook::Plain, [self] {
                if (self)
                    self->_pickStore(std::nullopt);
            });
        all->setObjectName(QStringLiteral("storeChip"));
        all->setProperty("selected", !_filter.storeCode);
        storeChips << all;
        for (const Json& s : stores) {
            const QString code = rowText(s, "branch_code");
            // An empty optional is unequal to every code, even a blank one, so no store chip is
            // lit while "All stores" is.
            const bool on = _filter.storeCode == code;
            const qint64 count = dlvCount(s, today ? "today_count" : "total_count");
            auto* chip
                = dlvChip(dlvStoreLabel(s, _filter.brand) + QStringLiteral(" · ") + QString::number(count),
                    on ? DlvChipLook::Outlined : DlvChipLook::Plain, [self, code] {
                        if (self)
                            self->_pickStore(code);
                    });
            chip->setObjectName(QStringLiteral("storeChip"));
            chip->setProperty("value", code);
            chip->setProperty("selected", on);
            storeChips << chip;
        }
        v->addWidget(dlvScrollRow(storeChips, QStringLiteral("storeChips")));
    }
    return holder;
}

// Gets the rows after filtering, so the count and sum beside a picked day follow the brand, store
// and search. Orders of 100, 50.5 and 49.5 count as 3 with a sum of 200.
QWidget* DeliveryScreen::_dayBar(const Rows& shown)
{
    QPointer<DeliveryScreen> self(this);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    const bool picked = _histDate.has_value();
    auto* bar
        = new DlvPanel(colmera::scheme().surface, picked ? colmera::accent : colmera::scheme().line, 12);
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(12, 10, 12, 10);
    bh->setSpacing(8);
    bh->addWidget(new platform::ui::GlyphWidget(
        platform::ui::Glyph::Calendar, picked ? colmera::scheme().accent : colmera::scheme().mutedText, 18, bar));
    auto* label
        = dlvText(picked ? dlvFmtDay(*_histDate) : app::tr(QStringLiteral("Latest orders · pick a day")), 13,
            QFont::DemiBold, picked ? colmera::scheme().accent : colmera::scheme().ink, bar);
    label->setObjectName(QStringLiteral("dayBarText"));
    bh->addWidget(label, 1);
    if (picked) {
        double sum = 0;
        for (const Json& o : shown)
            sum += dlvAmount(o, "total");
        auto* count
            = dlvText(QString::number(shown.size()) + QStringLiteral(" · ") + dlvMoney(sum, appIsArabic()),
                12, QFont::Bold, colmera::scheme().ink, bar);
        count->setObjectName(QStringLiteral("dayBarSum"));
        bh->addWidget(count);
    }
    auto* tap = new core::Tappable(
        bar,
        [self] {
            if (!self)
                return;
            // The pointer is passed as a parameter and not captured. A coroutine copies its
            // parameters into its frame, but captures live in the lambda object, a temporary that
            // is gone at the end of this statement while the coroutine may still be waiting.
            [](QPointer<DeliveryScreen> s) -> QCoro::Task<> {
                try {
                    co_await s->_pickHistDate();
                } catch (...) {
                }
            }(self);
        },
        12);
    tap->setObjectName(QStringLiteral("dayBar"));
    h->addWidget(tap, 1);
    if (picked) {
        auto* clear = new QToolButton(row);
        clear->setObjectName(QStringLiteral("clearDate"));
        clear->setToolTip(app::tr(QStringLiteral("Clear date")));
        clear->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::scheme().ink, 16));
        clear->setAutoRaise(true);
        connect(clear, &QToolButton::clicked, this, [self] {
            if (self)
                self->_clearHistDate();
        });
        h->addWidget(clear);
    }
    return row;
}

QWidget* DeliveryScreen::_ordersView(bool today)
{
    auto* page = new QWidget;
    page->setObjectName(today ? QStringLiteral("todayTab") : QStringLiteral("historyTab"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 8, 16, 0);
    col->setSpacing(10);
    const DeliveryTotals t = _totals();
    const bool ar = appIsArabic();
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    tiles->addWidget(
        _summaryCard(QStringLiteral("Today"), t.todayCount, dlvMoney(t.todayRevenue, ar), colmera::info));
    tiles->addWidget(_summaryCard(
        QStringLiteral("All-time"), t.totalCount, dlvMoney(t.totalRevenue, ar), colmera::scheme().green));
    col->addLayout(tiles);
    col->addWidget(_chipRow(today));

    // Today's tab uses its own read; History uses the picked day's rows, or the latest orders when
    // no day is picked. The reference avoids copying the list before it is filtered.
    const Rows& source = today ? _todayOrders : (_histDate ? _histOrders : _latestOrders);
    const Rows shown = dlvFilterOrders(source, _filter);
    if (!today)
        col->addWidget(_dayBar(shown));
    // Tested before the empty case: the rows were cleared when the day was picked, so the page
    // would otherwise claim that the day had no deliveries. Tiles, chips and day bar stay usable
    // meanwhile.
    if (!today && _histLoading) {
        col->addWidget(new LoadingWidget({}, page), 1);
        return page;
    }
    if (shown.empty()) {
        const QString q = _filter.search.trimmed();
        QString message;
        // A search is named first as the reason for an empty list, ahead of the day and whatever
        // brand or store is chosen.
        if (!q.isEmpty())
            message = app::tr(QStringLiteral("No orders match")) + QStringLiteral(" \"") + q + QLatin1Char('"');
        else if (today)
            message = app::tr(QStringLiteral("No deliveries today"));
        else if (!_histDate)
            message = app::tr(QStringLiteral("No deliveries"));
        else
            message = app::tr(QStringLiteral("No deliveries on")) + QLatin1Char(' ') + dlvFmtDay(*_histDate);
        col->addWidget(dlvEmpty(message, page), 1);
        return page;
    }
    // The rows are handed over by value because `shown` ends with this method, while the list
    // makes its cards later, as they scroll into view.
    col->addWidget(
        dlvRowList(shown, [this](int, const Json& o) { return _orderCard(o); }, QStringLiteral("orderList")), 1);
    return page;
}

QWidget* DeliveryScreen::_orderCard(const Json& order)
{
    QPointer<DeliveryScreen> self(this);
    auto* card = new DlvPanel(colmera::scheme().surface, colmera::scheme().line, 12);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(10);
    const bool cash = dlvIsCash(order);
    auto* badge = new DlvPayBadge(cash, card);
    badge->setObjectName(cash ? QStringLiteral("cashBadge") : QStringLiteral("cardBadge"));
    h->addWidget(badge, 0, Qt::AlignTop);
    auto* mid = new QVBoxLayout;
    mid->setSpacing(2);
    auto* first = new QHBoxLayout;
    const QString name = rowText(order, "customer_name");
    // An order without a customer name is titled by its number, for example "#1042".
    auto* title = dlvText(name.isEmpty() ? QStringLiteral("#") + rowText(order, "order_no") : name, 14,
        QFont::Bold, colmera::scheme().ink, card);
    title->setObjectName(QStringLiteral("orderTitle"));
    title->setMaxLines(1);
    first->addWidget(title, 1);
    QString where = dlvStoreOf(order);
    // The separator is added together with the time, so an order without a time shows the store
    // alone.
    if (const QString time = rowText(order, "order_time"); !time.isEmpty())
        where += QStringLiteral(" · ") + time;
    auto* whereText = dlvText(where, 11, QFont::Normal, colmera::scheme().mutedText, card);
    whereText->setObjectName(QStringLiteral("orderWhere"));
    first->addWidget(whereText);
    mid->addLayout(first);
    QString items = rowText(order, "items");
    // The item text is preferred; the bare number of items stands in when it is blank.
    if (items.isEmpty())
        items = fmtCount(dlvCount(order, "item_count"), QStringLiteral("items"));
    auto* itemsText = dlvText(items, 12, QFont::Normal, colmera::scheme().secondaryText, card);
    itemsText->setObjectName(QStringLiteral("orderItems"));
    itemsText->setWrap(true);
    itemsText->setMaxLines(2);
    mid->addWidget(itemsText);
    h->addLayout(mid, 1);
    auto* total = dlvText(
        dlvMoney(dlvAmount(order, "total"), appIsArabic()), 14, QFont::Bold, colmera::scheme().ink, card);
    total->setObjectName(QStringLiteral("orderTotal"));
    h->addWidget(total);
    h->addWidget(new platform::ui::GlyphWidget(
        platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 16, card));
    auto* tap = new core::Tappable(
        card,
        [self, order] {
            if (self)
                self->_showDetail(order);
        },
        12);
    tap->setObjectName(QStringLiteral("orderCard"));
    tap->setProperty("orderNo", rowText(order, "order_no"));
    return tap;
}

void DeliveryScreen::_showDetail(const Json& order)
{
    auto* sheet = dlvSheet(this, QStringLiteral("orderDetailSheet"), 0.9);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(8);
    const bool ar = appIsArabic();
    const bool cash = dlvIsCash(order);
    auto* head = new QHBoxLayout;
    const Json& nameValue = rowField(order, "customer_name");
    head->addWidget(dlvText(nameValue.is_null() ? QStringLiteral("Order") : toText(nameValue), 17,
                        QFont::Bold, colmera::scheme().ink, content),
        1);
    const QColor payColour = cash ? colmera::success : dlvCardBlue();
    head->addWidget(dlvPill(cash ? QStringLiteral("Cash") : QStringLiteral("Card"), payColour, content));
    col->addLayout(head);
    col->addWidget(dlvText(dlvStoreOf(order) + QStringLiteral(" · ") + rowText(order, "order_time"), 12,
        QFont::Normal, colmera::scheme().mutedText, content));
    col->addSpacing(6);
    col->addWidget(dlvKv(QStringLiteral("Order #"), rowText(order, "order_no"), content));
    const QString phone = rowText(order, "customer_phone").trimmed();
    if (!phone.isEmpty()) {
        auto* row = dlvKv(app::tr(QStringLiteral("Phone")), phone, content, colmera::scheme().accent);
        // Built once for both the tap and the "link" property. If no URL comes out of the number,
        // the row still shows it and a tap does nothing; otherwise the launcher's own check has to
        // accept the link before it is opened.
        const QUrl tel = platform::launcher::telUrl(phone);
        auto* tap = new core::Tappable(
            row,
            [tel] {
                if (!tel.isEmpty() && platform::launcher::isAllowed(tel))
                    platform::launcher::launcher().openExternal(tel);
            },
            8);
        tap->setObjectName(QStringLiteral("phoneRow"));
        tap->setProperty("link", tel.toString(QUrl::FullyEncoded));
        col->addWidget(tap);
    }
    col->addWidget(dlvKv(QStringLiteral("Date"),
        rowText(order, "order_date") + QLatin1Char(' ') + rowText(order, "order_time"), content));
    col->addWidget(dlvKv(QStringLiteral("Items"), QString::number(dlvCount(order, "item_count")), content));
    col->addWidget(dlvKv(QStringLiteral("Subtotal"), dlvMoney(dlvAmount(order, "subtotal"), ar), content));
    for (const auto& [label, column] :
        { std::pair { "Delivery fee", "delivery_fee" }, std::pair { "Service fee", "service_fee" } }) {
        const double fee = dlvAmount(order, column);
        // Fees that are zero, missing or unreadable all read as 0 and get no line. With a delivery
        // fee of 15 and a service fee of 0, one fee line appears above the total.
        if (fee > 0) {
            auto* kv = dlvKv(QString::fromLatin1(label), dlvMoney(fee, ar), content);
            kv->setObjectName(QStringLiteral("fee_") + QString::fromLatin1(column));
            col->addWidget(kv);
        }
    }
    col->addWidget(dlvDivider(content));
    auto* total = dlvKv(
        app::tr(QStringLiteral("Total")), dlvMoney(dlvAmount(order, "total"), ar), content, colmera::scheme().accent);
    total->setObjectName(QStringLiteral("detailTotal"));
    col->addWidget(total);
    if (const QString items = rowText(order, "items"); !items.isEmpty()) {
        col->addSpacing(6);
        col->addWidget(dlvText(
            app::tr(QStringLiteral("Items ordered")), 13, QFont::Bold, colmera::scheme().ink, content));
        auto* itemsText = dlvText(items, 13, QFont::Normal, colmera::scheme().secondaryText, content);
        itemsText->setWrap(true);
        col->addWidget(itemsText);
    }
    sheet->setContent(content);
    sheet->open();
}

// Lists the customers matching the search, under a band that sums up those matches and not the
// whole customer list.
QWidget* DeliveryScreen::_customersTab()
{
    const Rows list = dlvMatchCustomers(_customers, _filter.search);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("customersTab"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 8, 16, 0);
    col->setSpacing(8);
    if (list.empty()) {
        const QString q = _filter.search.trimmed();
        col->addWidget(dlvEmpty(q.isEmpty() ? app::tr(QStringLiteral("No customer data"))
                                            : QStringLiteral("No customers match \"") + q + QLatin1Char('"'),
                           page),
            1);
        return page;
    }
    int repeat = 0;
    double spent = 0;
    for (const Json& c : list) {
        // A customer counts as repeat from the second order on: order counts of 1, 3 and 2 give 2
        // repeat customers out of 3.
        repeat += dlvCount(c, "order_count") > 1 ? 1 : 0;
        spent += dlvAmount(c, "total_spent");
    }
    auto* band = new DlvPanel(colmera::scheme().accentTint, colmera::scheme().accentTint, 12);
    auto* bh = new QHBoxLayout(band);
    bh->setContentsMargins(14, 10, 14, 10);
    auto* counts = dlvText(fmtCount(list.size(), QStringLiteral("customers")) + QStringLiteral("  ·  ") + QString::number(repeat)
            + QLatin1Char(' ') + app::tr(QStringLiteral("repeat")),
        13, QFont::DemiBold, colmera::scheme().ink, band);
    counts->setObjectName(QStringLiteral("customerCounts"));
    bh->addWidget(counts, 1);
    auto* sum = dlvText(dlvMoney(spent, appIsArabic()), 13, QFont::Bold, colmera::scheme().ink, band);
    sum->setObjectName(QStringLiteral("customerSum"));
    bh->addWidget(sum);
    col->addWidget(band);
    // The rank is the position in the list shown, starting at 1. The rows arrive sorted by amount
    // spent, so without a search #1 is the biggest spender; with one, the numbers run over the
    // matches.
    col->addWidget(dlvRowList(list, [this](int at, const Json& c) { return _customerCard(at + 1, c); },
                       QStringLiteral("customerList")),
        1);
    return page;
}

QWidget* DeliveryScreen::_customerCard(int rank, const Json& customer)
{
    auto* card = new DlvPanel(colmera::scheme().surface, colmera::scheme().line, 12);
    card->setObjectName(QStringLiteral("customerCard"));
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(10);
    // The first three ranks stand out in amber, and the "top" property carries the same
    // distinction.
    const QColor rankColour = rank <= 3 ? dlvAmber() : colmera::scheme().mutedText;
    auto* badge = dlvPill(QStringLiteral("#") + QString::number(rank), rankColour, card);
    badge->setObjectName(QStringLiteral("rankBadge"));
    badge->setProperty("top", rank <= 3);
    h->addWidget(badge, 0, Qt::AlignTop);
    auto* mid = new QVBoxLayout;
    mid->setSpacing(2);
    const QString name = rowText(customer, "name");
    const QString phone = rowText(customer, "phone");
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    auto* title = dlvText(name.isEmpty() ? phone : name, 14, QFont::Bold, colmera::scheme().ink, card);
    title->setObjectName(QStringLiteral("customerName"));
    first->addWidget(title);
    const qint64 orders = dlvCount(customer, "order_count");
    if (orders > 1) {
        auto* times = dlvPill(QStringLiteral("×") + QString::number(orders), colmera::success, card);
        times->setObjectName(QStringLiteral("repeatBadge"));
        first->addWidget(times);
    }
    // The stretch takes up the spare width, so the repeat badge stays next to the name and is not
    // pushed to the far edge.
    first->addStretch();
    mid->addLayout(first);
    // Without a name the phone is already the title, so it is not repeated below.
    if (!name.isEmpty() && !phone.isEmpty())
        mid->addWidget(dlvText(phone, 12, QFont::Normal, colmera::scheme().secondaryText, card));
    // Collecting the non-blank parts first and joining them after leaves no stray separator when
    // the place or the date is missing.
    QStringList parts;
    if (const QString place = dlvPlaceOf(customer); !place.isEmpty())
        parts << place;
    if (const QString last = rowText(customer, "last_order_date"); !last.isEmpty())
        parts << last;
    if (!parts.isEmpty())
        mid->addWidget(
            dlvText(parts.join(QStringLiteral(" · ")), 11, QFont::Normal, colmera::scheme().mutedText, card));
    if (const QString items = rowText(customer, "last_items"); !items.isEmpty()) {
        auto* t = dlvText(items, 11, QFont::Normal, colmera::scheme().mutedText, card);
        t->setMaxLines(1);
        mid->addWidget(t);
    }
    h->addLayout(mid, 1);
    h->addWidget(dlvText(dlvMoney(dlvAmount(customer, "total_spent"), appIsArabic()), 14, QFont::Bold,
        colmera::scheme().ink, card));
    return card;
}

// Lets the user search and tap a customer in a sheet, and finishes with a copy of that row, or
// with nothing if the sheet was closed without a choice. `over` is the widget the sheet covers;
// when null, the screen's window is used.
QCoro::Task<std::optional<Json>> DeliveryScreen::_pickGuest(QWidget* over)
{
    QPointer<DeliveryScreen> self(this);
    auto* sheet = new platform::ui::BottomSheet(over ? over : window(), 0.95);
    sheet->setObjectName(QStringLiteral("guestPicker"));

    sheet->setPanelColor(colmera::scheme().surface);
    sheet->setTopRadius(20);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(10);
    auto* search = new QLineEdit(content);
    search->setObjectName(QStringLiteral("guestSearch"));
    search->setPlaceholderText(app::tr(QStringLiteral("Search guest…")));
    dlvPaintField(search);
    col->addWidget(search);
    auto* listHolder = new QWidget(content);
    auto* listCol = new QVBoxLayout(listHolder);
    listCol->setContentsMargins(0, 0, 0, 0);
    auto* scroll = platform::ui::clearScrollArea(content);
    scroll->setObjectName(QStringLiteral("guestList"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A fixed height keeps the list area from growing and shrinking as typing changes the number
    // of matches.
    scroll->setFixedHeight(340);
    col->addWidget(scroll);
    // A snapshot for the life of the picker. A reload while the sheet is open may replace
    // _customers, and an index taken from the drawn entries would then point at another person.
    const Rows customers = _customers;
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // The choice is kept here: the sheet may be gone by the time the wait below resumes.
    auto chosen = std::make_shared<std::optional<int>>();
    // Draws the entries for one query. It holds shared and guarded pointers by copy, as it is
    // stored in the text field's connection and runs long after this line.
    const std::function<void(const QString&)> fill = [scroll, customers, guard, chosen](const QString& q) {
        auto* page = new QWidget;
        auto* v = new QVBoxLayout(page);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        int i = 0;
        for (const Json& c : dlvPickerMatches(customers, q)) {
            const QString name = rowText(c, "name");
            const QString phone = rowText(c, "phone");
            auto* entry = new QWidget;
            auto* ev = new QVBoxLayout(entry);
            ev->setContentsMargins(10, 8, 10, 8);
            ev->setSpacing(0);
            auto* t
                = dlvText(name.isEmpty() ? phone : name, 14, QFont::DemiBold, colmera::scheme().ink, entry);
            t->setObjectName(QStringLiteral("guestTitle"));
            ev->addWidget(t);
            ev->addWidget(dlvText(phone, 12, QFont::Normal, colmera::scheme().mutedText, entry));
            // The position among the capped matches; it has meaning only together with the query
            // that produced them.
            const int index = i++;
            auto* tap = new core::Tappable(
                entry,
                [guard, chosen, index] {
                    *chosen = index;
                    // The choice is stored before the sheet is closed, so it is there when the
                    // wait ends. In Qt a dialog result of 0 means rejected; keeping the index in
                    // its own optional lets the first entry, also 0, be told from a dismissal.
                    if (guard)
                        guard->finishWith(index);
                },
                8);
            tap->setObjectName(QStringLiteral("guestEntry"));
            v->addWidget(tap);
        }
        v->addStretch();
        // QScrollArea owns its widget and deletes the previous page here, so the entries of the
        // old query go away with it.
        scroll->setWidget(page);
    };
    // The blank query fills the list before the sheet opens, and it agrees with the empty text
    // that shownQuery starts with.
    fill({});
    // The chosen entry's index refers to the matches of the text shown when it was tapped.
    auto shownQuery = std::make_shared<QString>();
    // The content widget is the connection's context, so the handler is cut off when the content
    // goes and cannot reach a scroll area that went with it.
    connect(search, &QLineEdit::textChanged, content, [fill, shownQuery](const QString& q) {
        *shownQuery = q;
        fill(q);
    });
    sheet->setContent(content);
    sheet->open();
    search->setFocus();
    // Suspends until the sheet is closed by a tap or a dismissal. What follows uses locals kept in
    // the coroutine frame and no member, so it works even if the screen has gone meanwhile.
    co_await qCoro(sheet, &QDialog::finished);
    // The wait resumes from the event loop: the sheet is kept until then (closing it
    // with delete-on-close would drop the resumption along with the sheet).
    if (guard)
        guard->deleteLater();
    if (!*chosen)
        co_return std::nullopt;
    // Repeats the search that drew the entries, on the same snapshot and text. If "01" showed
    // three customers and the second was tapped, the index is 1 and matches[1] is that customer.
    const Rows matches = dlvPickerMatches(customers, *shownQuery);
    const int index = **chosen;
    // The index is checked before use, so a position outside the matches ends as no choice.
    if (index < 0 || std::size_t(index) >= matches.size())
        co_return std::nullopt;
    co_return matches[std::size_t(index)];
}

QUILLORA_REGISTER_SCREEN(DeliveryScreen)

} // namespace app
