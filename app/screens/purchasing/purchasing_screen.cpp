/*
 * Reads a tenant's invoices, supplier spend and suppliers, and shows them in a tabbed screen
 * narrowed by a year filter. The free functions work on plain row lists: they drop rent, fold
 * spend by supplier, and derive the dashboard figures, labels and product entries; shared widget
 * builders follow them. The screen's load sets the loading state, runs the read, then stores
 * either the rows or a failure line and rebuilds the body. Tabs are made lazily from those stored
 * rows, so a year change needs no new read. Tab positions are fixed numbers shared by the tab bar,
 * the page stack and the floating button, and must stay in step.
 */
#include "app/screens/purchasing/purchasing_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/screens/purchasing/purchasing_dashboard_tab.h"
#include "app/screens/purchasing/purchasing_invoices_tab.h"
#include "app/screens/purchasing/purchasing_products_tab.h"
#include "app/screens/purchasing/purchasing_suppliers_tab.h"
#include "app/screens/purchasing/quick_supplier_invoice.h"
#include "app/screens/tasks/task_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format_purchasing.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/underline_tabs.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace app {

namespace {

// Oldest year offered by the year filter, and also the newest one when the business day is invalid
// or lies before it.
constexpr int kHubEarliestYear = 2021;
// Applied after the fold has sorted by spend, so the cut drops the smallest suppliers, both for
// all time and for a single year.
constexpr int kHubTopSuppliers = 50;

QString hubTrimmed(const Json& row, std::string_view column)
{
    return rowText(row, column).trimmed();
}

// A value without a whole number counts as 0, so one odd row does not stop a sum.
qint64 hubWhole(const Json& row, std::string_view column)
{
    return wholeNumber(rowNumber(row, column)).value_or(0);
}

// A category that is not text, such as null, is not rent, so uncategorised rows survive the rent
// filters.
bool hubIsRent(const Json& category)
{
    return category.is_string() && toText(category) == QLatin1String("rent");
}

// The month key's year and month, or none unless it has exactly two parts.
std::optional<std::pair<int, int>> hubMonthParts(const QString& key)
{
    const QStringList parts = key.split(QLatin1Char('-'));
    // "2024-05" gives 2024 and 5. A part that is not a number becomes 0, so "2024-xx" gives month
    // 0, which lies in no quarter but still counts for its year.
    if (parts.size() != 2)
        return std::nullopt;
    return std::make_pair(parts.at(0).toInt(), parts.at(1).toInt());
}

// The hub's reads: the latest invoices and the spend by supplier (rent left out), the
// biggest suppliers folded from it, and the suppliers by id.
struct PurchasingRead {
    Rows invoices, topSuppliers, spend;
    SupplierLookup suppliersById;
};

// The three reads run one after another, and the result is returned by value without touching the
// screen; storing it is left to the callbacks in _load.
QCoro::Task<PurchasingRead> readPurchasing()
{
    using platform::backend::SortOrder;
    auto& db = platform::backend::BackendClient::instance();
    const QString tenant = AppState::tenantId();
    const Json invoices = co_await db.from(QStringLiteral("purchase_invoices"))
                              .select(QStringLiteral("id,supplier_name,supplier_id,invoice_no,invoice_date,"
                                                     "subtotal,total,tax,status,source,currency,file_url,"
                                                     "suppliers(name_en,name_ar,category)"))
                              .eq(QStringLiteral("tenant_id"), tenant)
                              .order(QStringLiteral("invoice_date"), SortOrder::Descending)
                              .limit(220)
                              .execute();
    // The spend view has no ids: after the spend, the supplier, month and category order
    // its pages.
    auto spendQ = db.from(QStringLiteral("v_supplier_spend"));
    spendQ.select(QStringLiteral("supplier_id,supplier_name,category,total_spend,invoice_count,yr,month_key"))
        .eq(QStringLiteral("tenant_id"), tenant)
        .order(QStringLiteral("total_spend"), SortOrder::Descending);
    const QList<FinanceOrderTerm> pageOrder { { QStringLiteral("supplier_id"), SortOrder::Ascending },
        { QStringLiteral("supplier_name"), SortOrder::Ascending },
        { QStringLiteral("month_key"), SortOrder::Ascending },
        { QStringLiteral("category"), SortOrder::Ascending } };
    const Rows spend = co_await readAllPages(std::move(spendQ), pageOrder, false, 5000);
    const Json suppliers = co_await db.from(QStringLiteral("suppliers"))
                               .select(QStringLiteral("id,name_en,name_ar"))
                               .limit(1000)
                               .execute();
    PurchasingRead read;
    for (const Json& s : rowsOf(suppliers))
        read.suppliersById.insert(rowText(s, "id"), s);
    // Rent must go before the fold, otherwise it would enter the supplier totals and could take
    // places in the ranking. The same filtered rows are kept for the dashboard and the single-year
    // lists.
    read.spend = purchasingDropRentSpend(spend);
    read.topSuppliers = foldSupplierSpend(read.spend, read.suppliersById);
    if (read.topSuppliers.size() > std::size_t(kHubTopSuppliers))
        read.topSuppliers.resize(kHubTopSuppliers);
    // The filter runs after the limit of 220 rows, so fewer than 220 invoices can remain.
    read.invoices = purchasingDropRentInvoices(rowsOf(invoices));
    co_return read;
}

} // namespace

// Newest year first after "All": a business day in 2023 gives All, 2023, 2022, 2021. An invalid
// day gives All and 2021, so there is at least one year to choose.
QStringList purchasingYearChoices(const QDate& businessDay)
{
    QStringList out { QStringLiteral("All") };
    const int newest
        = std::max(businessDay.isValid() ? businessDay.year() : kHubEarliestYear, kHubEarliestYear);
    for (int y = newest; y >= kHubEarliestYear; --y)
        out << QString::number(y);
    return out;
}

// Adds up the rows of one supplier and returns the suppliers by falling spend. For example, A 100,
// B 150, A 80 becomes A 180, B 150. The supplier's name and category come from its first row;
// later rows add only to the spend and the invoice count.
Rows foldSupplierSpend(const Rows& spendRows, const SupplierLookup& lookup)
{
    Rows out;
    // Holds positions in the result rather than pointers, because appending a row can move those
    // already stored.
    QHash<QString, std::size_t> at;
    for (const Json& r : spendRows) {
        const Json& id = rowField(r, "supplier_id");
        const Json& name = rowField(r, "supplier_name");
        // The id decides identity, so differently spelled names under one id still fold together.
        // Rows without an id group by name, and those with neither share one "Unknown" entry.
        const QString key
            = !id.is_null() ? toText(id) : (!name.is_null() ? toText(name) : QStringLiteral("Unknown"));
        auto it = at.find(key);
        if (it == at.end()) {
            Json s = Json::object();
            s["supplier_id"] = id.is_null() ? Json(nullptr) : Json(toText(id).toStdString());
            s["supplier_name"] = name.is_null() ? Json("Unknown") : Json(toText(name).toStdString());
            // A row without an id has nothing to look up and keeps null language names;
            // supplierDisplayName then falls back to supplier_name.
            const auto found = id.is_null() ? lookup.end() : lookup.find(toText(id));
            s["name_en"] = found == lookup.end() ? Json(nullptr) : rowField(*found, "name_en");
            s["name_ar"] = found == lookup.end() ? Json(nullptr) : rowField(*found, "name_ar");
            s["category"] = rowField(r, "category");
            s["total_spend"] = 0.0;
            s["invoice_count"] = 0;
            out.push_back(s);
            it = at.insert(key, out.size() - 1);
        }
        Json& s = out[*it];
        s["total_spend"] = s["total_spend"].get<double>() + rowNumber(r, "total_spend");
        s["invoice_count"] = s["invoice_count"].get<qint64>() + hubWhole(r, "invoice_count");
    }
    // The stable sort leaves suppliers with equal spend in the order they first appeared, so the
    // ranking does not jump between runs on the same rows.
    std::stable_sort(out.begin(), out.end(),
        [](const Json& a, const Json& b) { return rowNumber(a, "total_spend") > rowNumber(b, "total_spend"); });
    return out;
}

Rows purchasingDropRentSpend(const Rows& spendRows)
{
    Rows out;
    for (const Json& r : spendRows)
        if (!hubIsRent(rowField(r, "category")))
            out.push_back(r);
    return out;
}

// The category sits on the joined supplier, not on the invoice itself. An invoice whose supplier
// gives no category text is kept.
Rows purchasingDropRentInvoices(const Rows& invoices)
{
    Rows out;
    for (const Json& r : invoices)
        if (!hubIsRent(rowField(rowField(r, "suppliers"), "category")))
            out.push_back(r);
    return out;
}

Rows purchasingInvoicesForYear(const Rows& invoices, const QString& year)
{
    if (year == QLatin1String("All"))
        return invoices;
    Rows out;
    for (const Json& r : invoices) {
        const Json& d = rowField(r, "invoice_date");
        // The year is matched as a prefix of the ISO date, "2024" against "2024-03-05". An invoice
        // without a date therefore appears only under "All".
        if (!d.is_null() && toText(d).startsWith(year))
            out.push_back(r);
    }
    return out;
}

// A single year is folded anew from the spend rows, because the all-time list no longer holds
// yearly shares. A supplier outside the all-time cut can still appear in a year where it ranks
// high enough.
Rows purchasingSuppliersForYear(
    const Rows& topSuppliers, const Rows& spendRows, const SupplierLookup& lookup, const QString& year)
{
    if (year == QLatin1String("All"))
        return topSuppliers;
    Rows ofYear;
    for (const Json& r : spendRows)
        if (rowText(r, "yr") == year)
            ofYear.push_back(r);
    Rows folded = foldSupplierSpend(ofYear, lookup);
    if (folded.size() > std::size_t(kHubTopSuppliers))
        folded.resize(kHubTopSuppliers);
    return folded;
}

// A blank name in the wanted language falls straight to the row's supplier_name; the other
// language's name is not tried.
QString supplierDisplayName(const Json& row, bool arabic)
{
    const QString name = hubTrimmed(row, arabic ? "name_ar" : "name_en");
    if (!name.isEmpty())
        return name;
    const Json& fallback = rowField(row, "supplier_name");
    return fallback.is_null() ? QStringLiteral("Unknown") : toText(fallback);
}

// Same order as supplierDisplayName, but the language names come from the joined supplier, and a
// dash stands in when there is no name at all.
QString invoiceSupplierName(const Json& invoice, bool arabic)
{
    const QString name = hubTrimmed(rowField(invoice, "suppliers"), arabic ? "name_ar" : "name_en");
    if (!name.isEmpty())
        return name;
    const Json& fallback = rowField(invoice, "supplier_name");
    return fallback.is_null() ? QStringLiteral("—") : toText(fallback);
}

QString purchasingDate(const QString& isoDate)
{
    // Cutting to ten characters drops a time part, so "2024-03-05T10:00:00" shows as 05/03/2024.
    // Text that does not parse gives a dash.
    const QDate d = QDate::fromString(isoDate.left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("—");
}

// --- the spend dashboard

QList<SpendOption> spendPeriodOptions(const QString& yearFilter)
{
    // The first text of each option is the key that spendInPeriod and spendPeriodLabel test, the
    // second its label. "month" and "quarter" are relative to today, so they are offered only when
    // no year is chosen; a chosen year offers its four quarters instead.
    if (yearFilter == QLatin1String("All"))
        return { { QStringLiteral("month"), QStringLiteral("Month") },
            { QStringLiteral("quarter"), QStringLiteral("Quarter") },
            { QStringLiteral("year"), QStringLiteral("Year") },
            { QStringLiteral("all"), QStringLiteral("All") } };
    return { { QStringLiteral("q1"), QStringLiteral("Q1") }, { QStringLiteral("q2"), QStringLiteral("Q2") },
        { QStringLiteral("q3"), QStringLiteral("Q3") }, { QStringLiteral("q4"), QStringLiteral("Q4") },
        { QStringLiteral("year"), yearFilter } };
}

QString spendPeriodLabel(const QString& period, const QString& yearFilter)
{
    if (yearFilter == QLatin1String("All")) {
        if (period == QLatin1String("month"))
            return QStringLiteral("This Month");
        if (period == QLatin1String("quarter"))
            return QStringLiteral("This Quarter");
        if (period == QLatin1String("all"))
            return QStringLiteral("All Time");
        // Reached for "year" and also for any key not known here.
        return QStringLiteral("This Year");
    }
    static const QStringList quarters { QStringLiteral("q1"), QStringLiteral("q2"), QStringLiteral("q3"),
        QStringLiteral("q4") };
    // "q2" with the filter "2024" reads "Q2 2024"; any other key falls through to the year alone.
    if (quarters.contains(period))
        return period.toUpper() + QLatin1Char(' ') + yearFilter;
    return yearFilter;
}

// Any scope other than "all" leaves out the overhead categories. A null category counts in every
// scope, so uncategorised spend is not lost from the figures.
bool spendInScope(const QString& scope, const Json& category)
{
    if (scope == QLatin1String("all") || category.is_null())
        return true;
    static const QSet<QString> overhead { QStringLiteral("rent"), QStringLiteral("utilities"),
        QStringLiteral("insurance"), QStringLiteral("marketing"), QStringLiteral("delivery") };
    return !overhead.contains(toText(category));
}

// "year" and the numbered quarters follow the chosen year, while "month" and "quarter" follow
// today and ignore the filter. An unknown period matches nothing.
bool spendInPeriod(
    const QString& period, const QString& monthKey, const QString& yearFilter, const QDate& today)
{
    const auto parts = hubMonthParts(monthKey);
    // Checked before the period, so a row with a malformed month key is left out even for "all".
    if (!parts)
        return false;
    const auto [y, m] = *parts;
    int refYear = today.year();
    if (yearFilter != QLatin1String("All")) {
        bool ok = false;
        const int asked = yearFilter.toInt(&ok);
        // A filter that is not a number leaves today's year as the reference.
        if (ok)
            refYear = asked;
    }
    if (period == QLatin1String("all"))
        return true;
    if (period == QLatin1String("year"))
        return y == refYear;
    if (period.size() == 2 && period.startsWith(QLatin1Char('q'))) {
        const int q = period.mid(1).toInt();
        if (q < 1 || q > 4)
            return false;
        // Quarter 2 covers months 4 to 6: (2 - 1) * 3 + 1 = 4 and 2 * 3 = 6.
        return y == refYear && m >= (q - 1) * 3 + 1 && m <= q * 3;
    }
    if (period == QLatin1String("month"))
        return y == today.year() && m == today.month();
    if (period == QLatin1String("quarter")) {
        // First month of today's quarter by whole-number division: August gives (7 / 3) * 3 + 1 =
        // 7, so months 7 to 9 match.
        const int first = ((today.month() - 1) / 3) * 3 + 1;
        return y == today.year() && m >= first && m < first + 3;
    }
    return false;
}

// Works on two sets of rows. Total, invoice count, average, supplier count and ranking use the
// rows inside both scope and period; the monthly bars and the change use the whole scope, so
// choosing another period does not alter the bars.
SpendFigures spendFiguresOf(const Rows& spendRows, const SupplierLookup& lookup, const QString& yearFilter,
    const QString& period, const QString& scope, int window, const QDate& today)
{
    SpendFigures f;
    Rows scoped, inPeriod;
    for (const Json& r : spendRows)
        if (spendInScope(scope, rowField(r, "category")))
            scoped.push_back(r);
    QSet<QString> keys;
    for (const Json& r : scoped) {
        if (!spendInPeriod(period, rowText(r, "month_key"), yearFilter, today))
            continue;
        inPeriod.push_back(r);
        f.total += rowNumber(r, "total_spend");
        f.invoices += hubWhole(r, "invoice_count");
        const Json& id = rowField(r, "supplier_id");
        // Counts distinct suppliers by id, or by name where the id is null.
        keys.insert(!id.is_null() ? toText(id) : rowText(r, "supplier_name"));
    }
    f.suppliers = int(keys.size());
    // Guards the division when the period holds no invoices.
    f.average = f.invoices >= 1 ? f.total / double(f.invoices) : 0;
    Rows ranked = foldSupplierSpend(inPeriod, lookup);
    double top5 = 0;
    // Taken from the ranking in its falling order. With fewer than five suppliers it sums those
    // there are, and the share below becomes 0 when the total is not positive.
    for (std::size_t i = 0; i < ranked.size() && i < 5; ++i)
        top5 += rowNumber(ranked[i], "total_spend");
    f.top5Share = f.total > 0 ? top5 / f.total : 0;
    if (ranked.size() > 8)
        ranked.resize(8);
    f.top = ranked;

    const bool yearMode = yearFilter != QLatin1String("All");
    // The map keeps its keys in text order, which is also time order for keys written like
    // "2024-02". The window and the change below rely on that. Months without rows get no entry.
    std::map<QString, double> sums;
    for (const Json& r : scoped) {
        const QString key = rowText(r, "month_key");
        if (key.isEmpty() || (yearMode && !key.startsWith(yearFilter)))
            continue;
        sums[key] += rowNumber(r, "total_spend");
    }
    QList<SpendMonth> all;
    for (const auto& [k, v] : sums)
        all.push_back({ k, v });
    f.months = all;
    // The window keeps the latest months and applies only when no year is chosen: 30 months with a
    // window of 12 start at position 18. A window of 0 or less keeps them all.
    if (!yearMode && window > 0 && all.size() > window)
        f.months = all.mid(all.size() - window);
    // With no months the scale stays 1 rather than 0; otherwise it is the largest monthly sum
    // shown, so it must be worked out after the window cut.
    f.barScale = 1;
    if (!f.months.isEmpty()) {
        f.barScale = 0;
        for (const SpendMonth& m : f.months)
            f.barScale = std::max(f.barScale, m.sum);
    }
    // Compares the last two months of the uncut list, so the window has no effect on it: 200 then
    // 250 gives 25 percent. Without a positive earlier sum there is no base to divide by, and the
    // field keeps its initial value.
    if (all.size() >= 2 && all.at(all.size() - 2).sum > 0) {
        const double prev = all.at(all.size() - 2).sum;
        f.change = (all.back().sum - prev) / prev * 100;
    }
    return f;
}

QString spendBarLabel(const QString& monthKey, int barCount)
{
    const QStringList parts = monthKey.split(QLatin1Char('-'));
    const int m = parts.size() >= 2 ? parts.at(1).toInt() : 0;
    // Up to twelve bars each get a month name. Beyond that only January is labelled, with its
    // year: "2024-01" gives '24, and the other months stay blank.
    if (barCount <= 12)
        return purchasingMonthAbbrev(m);
    if (m == 1)
        return QLatin1Char('\'') + parts.at(0).right(2);
    return {};
}

// --- the supplier products sheet

QString supplierProductName(const Json& product, bool arabic)
{
    const QString en = hubTrimmed(product, "name_en");
    const QString ar = hubTrimmed(product, "name_ar");
    // Arabic is preferred only when asked for and not blank; then English, then whatever the
    // Arabic column holds.
    if (arabic && !ar.isEmpty())
        return ar;
    if (!en.isEmpty())
        return en;
    // A null Arabic name yields a dash, but a blank one yields empty text below, so a caller that
    // wants real names has to test for both, as supplierProductEntries does.
    if (rowField(product, "name_ar").is_null())
        return QStringLiteral("—");
    return ar;
}

// Makes a list of distinct names for the chosen language. "Milk" and "milk" become one entry,
// which keeps the spelling and unit of the first product; nameless products are skipped.
Rows supplierProductEntries(const Rows& products, bool arabic)
{
    Rows out;
    QSet<QString> seen;
    for (const Json& p : products) {
        const QString name = supplierProductName(p, arabic);
        if (name == QStringLiteral("—") || name.isEmpty())
            continue;
        const QString key = name.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        const Json& unit = rowField(p, "unit");
        out.push_back(Json { { "name", name.toStdString() },
            { "unit", unit.is_null() ? Json(nullptr) : Json(toText(unit).toStdString()) } });
    }
    // Sorts by the same lower-cased form that was used for duplicates, so capitals do not separate
    // the names.
    std::stable_sort(out.begin(), out.end(),
        [](const Json& a, const Json& b) { return rowText(a, "name").toLower() < rowText(b, "name").toLower(); });
    return out;
}

// --- shared pieces

platform::ui::TextBlock* purchasingText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

// A corner radius of half the size turns the square into a circle. The badge is returned empty,
// and the caller puts its content into the layout handed back through col.
QWidget* purchasingRoundBadge(
    const QString& name, int size, const QColor& ground, QWidget* parent, QVBoxLayout** col)
{
    auto* badge = new QWidget(parent);
    badge->setObjectName(name);
    badge->setFixedSize(size, size);
    badge->setAttribute(Qt::WA_StyledBackground, true);
    paintBox(badge, ground, {}, size / 2);
    *col = new QVBoxLayout(badge);
    (*col)->setContentsMargins(0, 0, 0, 0);
    return badge;
}

AppCard* purchasingRowCard(QWidget* badge, const PurchasingRowTexts& t, const QString& cardId,
    std::function<void()> onTap, QWidget* page)
{
    const colmera::Scheme& sc = colmera::scheme();
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    // Adding the badge to this layout makes it a child of the card's content, so the card owns it
    // from here on.
    h->addWidget(badge);
    auto* mid = new QVBoxLayout;
    mid->setSpacing(3);
    auto* name = purchasingText(t.name, 14, QFont::Bold, sc.ink, inner);
    name->setObjectName(t.nameId);
    name->setMaxLines(1);
    mid->addWidget(name);
    auto* sub = purchasingText(t.subtitle, 11, QFont::Normal, sc.mutedText, inner);
    sub->setObjectName(t.subtitleId);
    mid->addWidget(sub);
    // The stretch gives the spare width to the texts and pushes the amount to the far edge.
    h->addLayout(mid, 1);
    auto* amount = purchasingText(t.amount, 14, QFont::Bold, sc.ink, inner);
    amount->setObjectName(t.amountId);
    h->addWidget(amount);
    AppCard::Options o;
    o.padding = QMargins(12, 12, 12, 12);
    o.onTap = std::move(onTap);
    auto* card = new AppCard(inner, o, page);
    card->setObjectName(cardId);
    return card;
}

QWidget* purchasingScroll(QWidget* page, QWidget* parent)
{
    QScrollArea* scroll = platform::ui::clearScrollArea(parent);
    // The scroll area takes ownership of the page, which is deleted with it.
    scroll->setWidget(page);
    return scroll;
}

QLineEdit* purchasingField(const QString& label, const QString& value, QWidget* parent, QVBoxLayout* col)
{
    col->addWidget(purchasingText(label, 12, QFont::DemiBold, colmera::scheme().mutedText, parent));
    auto* e = new QLineEdit(value, parent);
    // The object name is built from the label exactly as passed, so a changed label also changes
    // the name by which the field can be found.
    e->setObjectName(QStringLiteral("field:") + label);
    e->setMinimumHeight(36);
    col->addWidget(e);
    return e;
}

void purchasingPaintFieldButton(QWidget* button, bool hint)
{
    const colmera::Scheme& sc = colmera::scheme();
    paintChip(button, sc.field, hint ? sc.mutedText : sc.ink, sc.line, 8,
        QStringLiteral("text-align:left;padding:0 10px;font-weight:400;"));
}

QScrollArea* purchasingChipStrip(int height, QWidget* parent)
{
    QScrollArea* strip = platform::ui::clearScrollArea(parent);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip->setFixedHeight(height);
    return strip;
}

// Replaces the whole row of chips and returns an empty layout for the caller to fill.
QHBoxLayout* purchasingChipRow(QScrollArea* strip, const QMargins& margins)
{
    // takeWidget hands ownership back, so the old row has to be deleted here. Deletion is deferred
    // because a rebuild may be running inside the click of a chip in that very row.
    if (QWidget* old = strip->takeWidget())
        old->deleteLater();
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(margins);
    h->setSpacing(8);
    // QScrollArea needs the widget's layout to be in place before this call, so the row is set
    // last.
    strip->setWidget(row);
    return h;
}

// --- the screen

PurchasingScreen::PurchasingScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PurchasingScreen"));
    // Filled before rebuildFrame, which builds the year picker from this list.
    _years = purchasingYearChoices(QDate::fromString(cairoBusinessToday(), Qt::ISODate));
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    rebuildFrame();
    _fab = taskFab(this, app::tr(QStringLiteral("New Invoice")));
    _fab->setObjectName(QStringLiteral("newInvoiceFab"));
    connect(_fab, &QPushButton::clicked, this, [this] { _showCreateInvoice(); });
    rebuildBody();
    _load();
}

PurchasingScreen::~PurchasingScreen() = default;

QWidget* PurchasingScreen::currentTab() const
{
    // Null while there is no page stack, as can happen during a load.
    return _stack ? _stack->currentWidget() : nullptr;
}

Rows PurchasingScreen::_filteredInvoices() const
{
    return purchasingInvoicesForYear(_invoices, _year);
}

Rows PurchasingScreen::_filteredSuppliers() const
{
    return purchasingSuppliersForYear(_topSuppliers, _spendRows, _suppliersById, _year);
}

void PurchasingScreen::setYear(const QString& year)
{
    // The test for an unchanged year also ends the round trip with the picker: setting its index
    // below signals a change, which calls setYear again with the year already stored.
    if (year == _year || !_years.contains(year))
        return;
    _year = year;
    if (_yearPicker && _yearPicker->currentData().toString() != year)
        _yearPicker->setCurrentIndex(_yearPicker->findData(year));
    // During a load there is nothing to update; the body built afterwards reads the new year by
    // itself.
    if (!_loading) {
        // The dashboard keeps its choices across a year change; the lists follow the year
        // (a list not built yet takes it when first shown).
        if (auto* dash = _built[0] ? qobject_cast<PurchasingDashboardTab*>(_stack->widget(0)) : nullptr)
            dash->setYearFilter(year);
        // Invoices and suppliers receive rows already narrowed when they are constructed, so a new
        // year means new pages. The products tab does not depend on the year.
        for (int i : { 1, 2 }) {
            if (_built[i])
                placeTab(i, tabPage(i));
        }
        // Taking pages out of the stack can move its current index, so the open tab is selected
        // again.
        _stack->setCurrentIndex(_tabIndex);
    }
}

void PurchasingScreen::_showCreateInvoice()
{
    // The callback may run after the screen is gone, so it holds a guarded pointer instead of
    // this.
    QPointer<PurchasingScreen> self(this);
    openQuickSupplierInvoice(this, [self] {
        if (self)
            self->_load();
    });
}

// Sets the loading state and rebuilds the body before the read starts. The tabs are marked unbuilt
// by that, so after a load they are made anew, the products tab included.
QCoro::Task<LoadOutcome> PurchasingScreen::_load()
{
    _loading = true;
    rebuildBody();
    return _loads.run(
        this, readPurchasing,
        [](PurchasingScreen& s, PurchasingRead read) {
            // All four results come from one read and are replaced together, because the year
            // lists combine the spend rows with the supplier lookup.
            s._invoices = std::move(read.invoices);
            s._topSuppliers = std::move(read.topSuppliers);
            s._spendRows = std::move(read.spend);
            s._suppliersById = std::move(read.suppliersById);
            // Must be cleared before the body is rebuilt, since tabPage shows the failure instead
            // of data while this text is not empty.
            s._failure.clear();
            settleLoad(&s, s._loading, &PurchasingScreen::rebuildBody);
        },
        [](PurchasingScreen& s, const QString& why) {
            // A failed read is no "no spend in this period": the failure takes its place.
            s._failure = failureLine(QStringLiteral("Could not load purchasing data: "), why);
            // Rows from an earlier load stay in the members but are not shown, because tabPage
            // checks the failure first.
            settleLoad(&s, s._loading, &PurchasingScreen::rebuildBody);
        });
}

void PurchasingScreen::rebuildFrame()
{
    auto* actions = new QWidget;
    auto* ah = new QHBoxLayout(actions);
    ah->setContentsMargins(0, 0, 0, 0);
    ah->setSpacing(6);
    _yearPicker = new QComboBox(actions);
    _yearPicker->setObjectName(QStringLiteral("yearPicker"));
    // The years show as they are and "All" in the language; the item keeps the choice.
    for (const QString& y : _years)
        _yearPicker->addItem(app::tr(y), y);
    // Selected before the signal is connected below, so filling the picker does not call setYear.
    _yearPicker->setCurrentIndex(_yearPicker->findData(_year));
    QPointer<PurchasingScreen> self(this);
    // QComboBox reports index -1 when nothing is selected, which names no year and is ignored.
    connect(_yearPicker, &QComboBox::currentIndexChanged, this, [self](int index) {
        if (self && index >= 0)
            self->setYear(self->_yearPicker->itemData(index).toString());
    });
    ah->addWidget(_yearPicker);
    auto* refresh = opsRefreshButton(actions, [self] {
        if (self)
            self->_load();
    });
    ah->addWidget(refresh);
    _col->addWidget(new AppTopBar(QStringLiteral("Purchasing"), {}, actions, this));

    _tabBar = scrollingUnderlineTabs(QStringLiteral("purchasingTabs"), invInk(colmera::accent),
        colmera::scheme().mutedText, 16, this);
    // The order fixes the tab numbers that tabPage, setYear and placeFab test: 1 is Invoices and 3
    // is Products.
    for (const char* label : { "Dashboard", "Invoices", "Suppliers", "Products" })
        _tabBar->addTab(app::tr(QString::fromLatin1(label)));
    // Connected after the tabs are added, because adding the first one already signals a change to
    // index 0.
    connect(_tabBar, &QTabBar::currentChanged, this, [self](int i) {
        if (!self)
            return;
        // Remembered even without a stack, so a tab picked during a load is the one rebuildBody
        // opens afterwards.
        self->_tabIndex = i;
        if (self->_stack) {
            // The real page has to replace the placeholder before the stack switches to it.
            self->ensureTab(i);
            self->_stack->setCurrentIndex(i);
        }
        self->placeFab();
    });
    _col->addWidget(_tabBar);
}

void PurchasingScreen::rebuildBody()
{
    // Each tab is built (and starts its own load) when first shown; until then its place
    // in the stack holds an empty page.
    _built.fill(false, 4);
    // One placeholder per tab, so that stack positions equal tab numbers from the start and
    // placeTab can swap a page in at its own index.
    _stack = tabPagesBody(this, _col, _body, _loading, QStringLiteral("purchasingTabPages"), _tabIndex, [] {
        return QList<QWidget*> { new QWidget, new QWidget, new QWidget, new QWidget };
    });
    if (_stack) {
        ensureTab(_tabIndex);
        _stack->setCurrentIndex(_tabIndex);
    }
    placeFab();
}

QWidget* PurchasingScreen::tabPage(int index)
{
    // Comes before the failure check because this tab reads its own data and remains usable when
    // the hub's read failed.
    if (index == 3)
        return new PurchasingProductsTab();
    if (!_failure.isEmpty())
        return loadFailureFace(_failure, [this] { _load(); });
    // The dashboard receives the spend of all years plus the chosen one and can take a new year
    // later through setYear; the two lists below receive rows already narrowed.
    if (index == 0)
        return new PurchasingDashboardTab(_spendRows, _suppliersById, _year);
    if (index == 1)
        return _invoicesTab();
    return new PurchasingSuppliersTab(_filteredSuppliers());
}

// Swaps the page at an index that must exist in the stack. The current index may shift on the way,
// so callers select the wanted tab afterwards.
void PurchasingScreen::placeTab(int index, QWidget* page)
{
    QWidget* old = _stack->widget(index);
    _stack->removeWidget(old);
    // removeWidget does not delete the page. Deletion is deferred because the swap can be started
    // from a signal of the page itself.
    old->deleteLater();
    _stack->insertWidget(index, page);
    _built[index] = true;
}

void PurchasingScreen::ensureTab(int index)
{
    // A tab already built is left alone, so it keeps its state when the user returns to it, until
    // the next load.
    if (index >= 0 && index < _built.size() && !_built[index])
        placeTab(index, tabPage(index));
}

QWidget* PurchasingScreen::_invoicesTab()
{
    QPointer<PurchasingScreen> self(this);
    return new PurchasingInvoicesTab(
        _filteredInvoices(),
        [self] {
            if (self)
                self->_load();
        },
        [self] {
            if (self)
                self->_showCreateInvoice();
        });
}

void PurchasingScreen::placeFab()
{
    if (!_fab)
        return;
    // The button creates invoices, so it shows on the Invoices tab alone.
    _fab->setVisible(_tabIndex == 1);
    taskPlaceFab(this, _fab);
}

void PurchasingScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The button is positioned by hand rather than by a layout, so it has to be placed again after
    // each resize.
    placeFab();
}

QUILLORA_REGISTER_SCREEN(PurchasingScreen)

} // namespace app
