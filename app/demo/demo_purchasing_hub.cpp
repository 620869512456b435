// The purchasing hub, the supplier register and the central kitchen's item master in demo
// mode: suppliers with categories, terms, banking and contract dates; a year of older
// supplier invoices; the supplier spend view summed from every invoice as it stands, so
// the hub's tabs agree with each other; and the central kitchen's items.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDate>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace app {

namespace {

// Fills the demo tables with purchasing data and derives a monthly spend report from them. hubSeed
// works in dependency order: it completes the suppliers already in the table, appends new ones,
// then writes invoices that copy each supplier's id and name, and last links products and adds
// kitchen items. hubSupplierSpend is tied to it only through the stored rows: it reads invoices
// and suppliers afresh on each call, so invoices from other seeders count too. Dates are offsets
// from the platform clock's today, so the data looks equally recent whenever it is seeded.
constexpr const char* kHubTenant = "demo";

// A missing value is written as nullptr or 0 here, and hubSeed turns it into JSON null. Terms and
// days are independent: sup-hub-3 has "credit" with 0 days, so it is stored with terms but null
// days.
struct HubSupplier {
    const char* id;
    const char* en;
    const char* ar;
    const char* category;
    const char* status; // nullptr: none
    bool direct;
    const char* terms; // nullptr: none
    int days; // 0: none
    // A negative value is a contract that has already ended: -5 stores an end date five days ago.
    // As 0 is taken for "no contract", one ending today cannot be expressed.
    int contractEndDays; // days from today; 0: no contract
};

// Added after the three the built-in seed writes.
constexpr std::array<HubSupplier, 7> kHubSuppliers { {
    { "sup-hub-1", "Cairo Meat House", "بيت القاهرة للحوم", "food_beverage", "active", true, "credit", 30,
        20 },
    { "sup-hub-2", "Delta Dairy Farms", "مزارع الدلتا للألبان", "food_beverage", "active", false, "cash", 0,
        200 },
    { "sup-hub-3", "Pack & Go Packaging", "باك آند جو للتغليف", "packaging", nullptr, false, "credit", 0,
        -5 },
    { "sup-hub-4", "Zamalek Properties", "الزمالك للعقارات", "rent", "active", false, "credit", 90, 400 },
    { "sup-hub-5", "Canal Power & Water", "القناة للكهرباء والمياه", "utilities", "active", false, "cash", 0,
        0 },
    { "sup-hub-6", "Swift Riders Delivery", "سويفت رايدرز للتوصيل", "delivery", "suspended", false, nullptr,
        0, 0 },
    { "sup-hub-7", "Golden Spice Traders", "جولدن للتوابل", "food_beverage", "inactive", false, "credit", 45,
        0 },
} };

// Category, terms and contract of the three built-in suppliers.
constexpr std::array<std::tuple<const char*, const char*, int, bool>, 3> kHubBuiltIn { {
    { "food_beverage", "credit", 30, true },
    { "food_beverage", "credit", 60, false },
    { "food_beverage", "cash", 0, false },
} };

struct HubItem {
    const char* code;
    const char* category;
    const char* en;
    const char* ar;
    const char* unit;
    // Zero is stored as a price of 0, while a negative becomes JSON null: MT-101 gets 0 per unit,
    // MT-102 gets null.
    double perUnit; // -1: null
    double perKg; // -1: null
};

constexpr std::array<HubItem, 18> kHubItems { {
    { "MT-101", "Meat", "Beef tenderloin", "فيليه بقري", "kg", 0, 520 },
    { "MT-102", "Meat", "Minced beef", "لحم مفروم", "kg", -1, 380 },
    { "MT-110", "Meat", "Chicken breast", "صدور دجاج", "kg", 0, 185.5 },
    { "SF-201", "Seafood", "Sea bass fillet", "فيليه قاروص", "kg", -1, 410 },
    { "SF-205", "Seafood", "Tiger prawns", "جمبري نمر", "kg", 0, 690 },
    { "DY-301", "Dairy", "Mozzarella block", "جبن موتزاريلا", "block", 265, -1 },
    { "DY-305", "Dairy", "Cooking cream", "كريمة طبخ", "carton", 92.75, -1 },
    { "DY-310", "Dairy", "Butter unsalted", "زبدة غير مملحة", "kg", 0, 45.5 },
    { "VG-401", "Vegetables", "Tomatoes", "طماطم", "kg", 0, 18 },
    { "VG-402", "Vegetables", "Baby spinach", "سبانخ صغيرة", "box", 12, -1 },
    { "VG-410", "Vegetables", "Lemons", "ليمون", "kg", -1, 30 },
    { "DR-501", "Dry goods", "Basmati rice", "أرز بسمتي", "sack", 1450, 58 },
    { "DR-502", "Dry goods", "Olive oil extra virgin", "زيت زيتون بكر", "bottle", 310, -1 },
    { "DR-505", "Dry goods", "Flour type 00", "دقيق صفر", "sack", 980, -1 },
    { "BV-601", "Beverages", "Sparkling water 330ml", "مياه فوارة", "case", 240, -1 },
    { "BV-602", "Beverages", "Orange juice fresh", "عصير برتقال طازج", "litre", 65, -1 },
    { "PK-701", "Packaging", "Takeaway box large", "علبة تيك أواي كبيرة", "pack", 0, 0 },
    { "X", nullptr, "Chef's special mix", "", "", -1, -1 },
} };

// The year-first, zero-padded form matters: hubSupplierSpend cuts the first seven characters off
// an invoice date to get its month.
std::string hubIso(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

void hubSeed(DemoTables& t)
{
    const QDate today = platform::clock().nowLocal().date();
    Rows& suppliers = t.ensure("suppliers");
    // Rows are matched to kHubBuiltIn by position, not by id, so this must run before the new
    // suppliers are appended. The double bound copes with a table holding fewer than three rows.
    for (std::size_t i = 0; i < suppliers.size() && i < kHubBuiltIn.size(); ++i) {
        Json& s = suppliers[i];
        const auto& [category, terms, days, direct] = kHubBuiltIn[i];
        s["category"] = category;
        s["status"] = "active";
        s["is_active"] = true;
        s["payment_terms"] = terms;
        s["payment_terms_days"] = days > 0 ? Json(days) : Json(nullptr);
        // The purchase-order seeder runs first and gives these suppliers their ordering
        // contacts; only what it left out is filled here.
        if (!s.contains("is_direct_order"))
            s["is_direct_order"] = direct;
        if (!s.contains("phone"))
            s["phone"] = rowField(s, "contact");
        // Reads the flag back from the row, not from kHubBuiltIn, so a value set by an earlier
        // seeder wins. The flag must therefore be filled in before this point.
        if (!s.contains("whatsapp_number"))
            s["whatsapp_number"] = rowField(s, "is_direct_order") == Json(true) ? rowField(s, "contact") : Json(nullptr);
        s["bank_name"] = i == 0 ? Json("National Bank of Egypt") : Json(nullptr);
        s["contract_start"] = hubIso(today.addMonths(-10));
        // The second supplier's contract ends in 12 days, the others' in 300, so one built-in
        // contract is close to its end.
        s["contract_end"] = hubIso(today.addDays(i == 1 ? 12 : 300));
    }
    int n = 0;
    for (const HubSupplier& h : kHubSuppliers) {
        ++n;
        // The contact is the first word of the English name, so "Cairo Meat House" gives "Mr.
        // Cairo". The phone is derived from n, which keeps it distinct: n = 1 gives 01020001111.
        Json s { { "id", h.id }, { "name_en", h.en }, { "name_ar", h.ar }, { "category", h.category },
            { "contact", "Mr. " + std::string(h.en).substr(0, std::string(h.en).find(' ')) },
            { "phone", "010" + std::to_string(20000000 + n * 1111) }, { "email", nullptr },
            { "is_direct_order", h.direct }, { "tenant_id", kHubTenant } };
        s["status"] = h.status ? Json(h.status) : Json(nullptr);
        // Only "active" counts as active; suspended, inactive and null statuses all store false.
        s["is_active"] = h.status ? Json(std::string_view(h.status) == "active") : Json(false);
        s["whatsapp_number"] = h.direct ? Json("+201001234567") : Json(nullptr);
        s["payment_terms"] = h.terms ? Json(h.terms) : Json(nullptr);
        s["payment_terms_days"] = h.days > 0 ? Json(h.days) : Json(nullptr);
        for (const char* c :
            { "bank_name", "bank_account_no", "bank_iban", "bank_swift", "trade_license_no", "tax_card_no" })
            s[c] = nullptr;
        s["contract_start"] = h.contractEndDays ? Json(hubIso(today.addYears(-1))) : Json(nullptr);
        s["contract_end"]
            = h.contractEndDays ? Json(hubIso(today.addDays(h.contractEndDays))) : Json(nullptr);
        suppliers.push_back(s);
    }

    // A year of older invoices, header only, so the spend dashboard has history; the
    // invoice register's own sample invoices cover the latest weeks.
    Rows& invoices = t.ensure("purchase_invoices");
    int k = 0;
    // Twelve months, oldest first, ending three months before the current one, so invoice numbers
    // rise with the dates.
    for (int back = 14; back >= 3; --back) {
        // Stepping back from the 1st avoids the day being clamped in shorter months, and the day
        // offset below relies on starting there.
        const QDate month = QDate(today.year(), today.month(), 1).addMonths(-back);
        for (std::size_t s = 0; s < suppliers.size(); ++s) {
            // Not every supplier every month; amounts vary by supplier and month.
            if ((back + int(s)) % 3 == 1 && s > 2)
                continue;
            // Supplier 0 is dated the 3rd, supplier 1 the 5th and so on; the cap at 27 keeps the
            // date inside its month, February included.
            const QDate date = month.addDays(std::min(3 + int(s) * 2, 27) - 1);
            ++k;
            // Gives whole amounts from 1800 to 10799 without randomness. For s = 1 and back = 14,
            // 2750 + 6020 = 8770, so the total is 10570.
            const double total = 1800.0 + double((s * 2750 + std::size_t(back) * 430) % 9000);
            // The total already includes 14% tax, so the tax is extracted from it, not added. For
            // 10570 that is 1298 after rounding, and the subtotal of 9272 is the remainder, so the
            // two always add up to the total.
            const double tax = std::round(total * 0.14 / 1.14);
            const Json& sup = suppliers[s];
            // Every fourth invoice is an "eta" one, which sets both the number prefix and the
            // source: k = 4 gives ETA-4104.
            const bool eta = k % 4 == 0;
            invoices.push_back(Json { { "id", "pinv-hub-" + std::to_string(k) }, { "tenant_id", kHubTenant },
                { "invoice_no", (eta ? "ETA-" : "INV-") + std::to_string(4100 + k) },
                { "supplier_id", rowField(sup, "id") }, { "supplier_name", rowField(sup, "name_en") },
                { "invoice_date", hubIso(date) }, { "subtotal", total - tax }, { "tax", tax },
                { "total", total }, { "currency", "EGP" }, { "status", "posted" },
                { "source", eta ? "eta" : "manual" }, { "file_url", nullptr }, { "po_id", nullptr },
                { "created_at", DemoStore::_isoUtc(QDateTime(date, QTime(10, 0), QTimeZone::utc())) } });
        }
    }

    // Catalogue products without a supplier get the new suppliers, every third one.
    int p = 0;
    // p counts only products without a supplier. p = 3 picks index 1 (sup-hub-2), p = 6 index 0
    // (sup-hub-1), and so on in turn; the rest stay without one.
    for (Json& product : t.ensure("product_master")) {
        if (!rowField(product, "supplier_id").is_null())
            continue;
        if (++p % 3 == 0)
            product["supplier_id"] = kHubSuppliers[std::size_t(p / 3) % 2].id;
        // Each such product lacking a creation time is dated p days back, so these times differ
        // from one another.
        if (!product.contains("created_at"))
            product["created_at"] = DemoStore::_isoUtc(platform::clock().nowUtc().addDays(-p));
    }

    Rows& items = t.ensure("ck_items");
    for (const HubItem& i : kHubItems)
        items.push_back(Json { { "id", std::string("ck-") + i.code }, { "item_code", i.code },
            { "category", i.category ? Json(i.category) : Json(nullptr) }, { "name_en", i.en },
            { "name_ar", i.ar }, { "unit", i.unit },
            { "price_per_unit", i.perUnit < 0 ? Json(nullptr) : Json(i.perUnit) },
            { "price_per_kg", i.perKg < 0 ? Json(nullptr) : Json(i.perKg) }, { "tenant_id", kHubTenant } });
}

// The spend view: one row per supplier and month, summed from the invoices as they stand.
Rows hubSupplierSpend()
{
    const DemoTables& t = DemoStore::tables();
    // Indexed by id as text, so each invoice finds its supplier without a scan; if an id occurs
    // twice, the later row wins.
    std::map<std::string, Json> suppliers;
    for (const Json& s : t.rows("suppliers"))
        suppliers[toText(rowField(s, "id")).toStdString()] = s;
    // The key is supplier id, invoice supplier name and month. Invoices with the same id but
    // different names therefore land in separate rows, and the map's ordering makes the output
    // sorted by id, name, then month.
    std::map<std::tuple<std::string, std::string, std::string>, Json> groups;
    for (const Json& inv : t.rows("purchase_invoices")) {
        const QString date = rowText(inv, "invoice_date");
        // Too short to hold a year and month, so the invoice is left out of the spend.
        if (date.size() < 7)
            continue;
        const Json& id = rowField(inv, "supplier_id");
        // A null id is grouped under empty text, so such invoices are still counted, separated by
        // name.
        const std::string idText = id.is_null() ? std::string() : toText(id).toStdString();
        const std::string name = rowText(inv, "supplier_name").toStdString();
        const auto key = std::make_tuple(idText, name, date.left(7).toStdString());
        auto it = groups.find(key);
        if (it == groups.end()) {
            // The category comes from the supplier's current row, not from the invoice, so
            // recategorising a supplier also moves its past spend. An unknown supplier gets null.
            const auto sup = suppliers.find(idText);
            Json row { { "supplier_id", id }, { "supplier_name", name },
                { "category", sup == suppliers.end() ? Json(nullptr) : rowField(sup->second, "category") },
                { "total_spend", 0.0 }, { "invoice_count", 0 }, { "yr", date.left(4).toInt() },
                { "month_key", date.left(7).toStdString() }, { "tenant_id", rowField(inv, "tenant_id") } };
            it = groups.emplace(key, row).first;
        }
        // Adds the tax-inclusive total, and the invoice's status is not consulted.
        it->second["total_spend"] = it->second["total_spend"].get<double>() + rowNumber(inv, "total");
        it->second["invoice_count"] = it->second["invoice_count"].get<int>() + 1;
    }
    Rows out;
    for (auto& [k, v] : groups)
        out.push_back(v);
    return out;
}

} // namespace

} // namespace app

// The seeder works on the suppliers and products present when it runs: with no suppliers yet, the
// built-in step does nothing and the new ones take the first positions in the invoice loop.
QUILLORA_DEMO_SEEDER(80_purchasing_hub, ::app::hubSeed)
QUILLORA_DEMO_VIEW(v_supplier_spend, ::app::hubSupplierSpend)
