// The demo backend's supplier invoices and quotations: posted, pending and e-invoice
// (ETA) invoices of the seeded suppliers with their lines (one older invoice keeps only
// the old-style line table), requests for quotation with their bids (one with two bids
// tied for the lowest total), and the posting function behind the invoice entry.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"

#include <QDate>
#include <array>
#include <cstdio>
#include <stdexcept>

namespace app {

namespace {

// Pads n to twelve digits behind a caller-chosen first group, so demoPinvId("d1a70000", 1) gives
// d1a70000-0000-0000-0000-000000000001. The same prefix and number give the same id on every run;
// rows of one table stay distinct because the callers count upwards under one prefix.
std::string demoPinvId(const char* prefix, int n)
{
    // An eight-character prefix makes 36 characters plus the terminator. A much longer prefix
    // would be cut off by snprintf rather than overrun the buffer.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s-0000-0000-0000-%012d", prefix, n);
    return buf;
}

// The day is the UTC date three hours ago, so it turns over at 03:00 UTC: with daysAgo 0, 02:30
// UTC on 10 May still gives 9 May. A negative daysAgo gives a day in the future, which the
// quotations' needed_by uses.
std::string demoPinvDay(qint64 daysAgo)
{
    return platform::clock()
        .nowUtc()
        .addSecs(-3 * 3600)
        .date()
        .addDays(-daysAgo)
        .toString(Qt::ISODate)
        .toStdString();
}

std::string demoPinvIso(qint64 secsAgo)
{
    return platform::clock().nowUtc().addSecs(-secsAgo).toString(Qt::ISODateWithMs).toStdString();
}

struct DemoPinvLine {
    const char* name;
    const char* unit;
    double qty;
    double price;
};

// The sentinels of this struct (-1, nullptr) are turned into JSON nulls by demoPinvSeed and do not
// reach the tables as such.
struct DemoPinvInvoice {
    int supplier; // index into the seeded suppliers; -1: none linked
    const char* supplierName;
    const char* invoiceNo; // nullptr: none
    int daysAgo; // -1: no date
    double tax;
    const char* status;
    const char* source;
    const char* fileUrl; // nullptr: none
    bool oldLines; // lines in purchase_invoice_lines only
    // The seeding loop stops at the first null name or at the end of the array, so a list of three
    // real lines needs no terminator and a line placed after a null name would be ignored.
    std::array<DemoPinvLine, 3> lines; // a null name ends the list
};

// An invoice's position decides its id (position + 1) and shifts the running line numbers, so
// inserting an entry in the middle renumbers the ones behind it; appending at the end does not.
const std::array<DemoPinvInvoice, 7> kDemoPinvInvoices { {
    { 0, "Harvest Fresh Produce", "HF-2291", 2, 0, "posted", "manual", nullptr, false,
        { { { "Tomatoes", "kg", 40, 18.5 }, { "Lemons", "kg", 12, 32 },
            { "Fresh Mint", "bunch", 30, 6.25 } } } },
    { 1, "BlueWave Seafood", "ETA-55-10873", 5, 1470, "posted", "eta",
        "https://files.quillora.example/invoices/bluewave-10873.pdf", false,
        { { { "Sea Bass", "kg", 25, 420 }, { "Frozen Shrimp", "kg", 8, 0 }, { nullptr, nullptr, 0, 0 } } } },
    { 2, "Nile Beverages Co.", "NB-7710", 9, 0, "pending", "manual", nullptr, false,
        { { { nullptr, nullptr, 0, 0 }, { nullptr, nullptr, 0, 0 }, { nullptr, nullptr, 0, 0 } } } },
    { 1, "BlueWave Seafood", "ETA-55-10511", 21, 882, "matched", "eta", "javascript:alert(1)", false,
        { { { "Sea Bass", "kg", 15, 420 }, { nullptr, nullptr, 0, 0 }, { nullptr, nullptr, 0, 0 } } } },
    { 0, "Harvest Fresh Produce", "HF-2106", 48, 0, "posted", "manual", nullptr, true,
        { { { "Tomatoes", "kg", 55, 17 }, { "Basmati Rice", "kg", 50, 64.5 },
            { nullptr, nullptr, 0, 0 } } } },
    { -1, "Cairo Packaging", nullptr, 63, 0, "draft", "manual", nullptr, false,
        { { { "Takeaway Boxes", "pcs", 500, 2.4 }, { nullptr, nullptr, 0, 0 },
            { nullptr, nullptr, 0, 0 } } } },
    { 2, "Nile Beverages Co.", "NB-6904", -1, 350, "discrepancy", "manual", nullptr, false,
        { { { "Sparkling Water", "btl", 240, 9.75 }, { nullptr, nullptr, 0, 0 },
            { nullptr, nullptr, 0, 0 } } } },
} };

struct DemoRfqBid {
    int supplier;
    // Zero is a real total here and is stored as 0; a negative value becomes null, as in the bid
    // marked "Price on request".
    double total; // < 0: no total
    int leadDays; // < 0: none
    const char* notes;
    bool awarded;
};

struct DemoRfq {
    const char* title;
    const char* status; // nullptr: none stored
    // Small negative values would be valid past days, so "none" lies far outside them at -1000.
    int neededInDays; // < -900: none
    std::array<DemoRfqBid, 3> bids; // supplier < 0 ends the list
};

const std::array<DemoRfq, 4> kDemoRfqs { {
    { "Weekly produce — Zamalek kitchen", "open", 6,
        { { { 0, 900, 1, "Delivery before 9 am", false }, { 1, 900, 2, nullptr, false },
            { 2, 1000, 3, "Includes crates", false } } } },
    { "Seafood for the summer menu", "awarded", 20,
        { { { 1, 18500, 2, nullptr, true }, { 0, 21000, -1, nullptr, false },
            { -1, 0, 0, nullptr, false } } } },
    { "Soft drinks, Q3 contract", nullptr, -1000,
        { { { 2, -1, 5, "Price on request", false }, { -1, 0, 0, nullptr, false },
            { -1, 0, 0, nullptr, false } } } },
    { "Cleaning supplies", "open", -1000,
        { { { -1, 0, 0, nullptr, false }, { -1, 0, 0, nullptr, false }, { -1, 0, 0, nullptr, false } } } },
} };

// Fills both halves in one pass over the constant tables: each invoice's lines are written first
// because the header needs their sum, while a quotation is written before its bids. Suppliers are
// read from the store, so they must be seeded before this runs for the links to be set.
void demoPinvSeed(DemoTables& t)
{
    const Rows& suppliers = t.rows("suppliers");
    // Resolves a table index to the stored supplier's id. -1 or an index beyond the seeded
    // suppliers gives null, so the invoice keeps its supplier_name without a link.
    auto supplierId = [&](int k) -> Json {
        if (k < 0 || std::size_t(k) >= suppliers.size())
            return nullptr;
        return rowField(suppliers[std::size_t(k)], "id");
    };
    Rows& invoices = t.ensure("purchase_invoices");
    Rows& items = t.ensure("purchase_invoice_items");
    Rows& oldLines = t.ensure("purchase_invoice_lines");
    // One counter runs through both line tables. The old-style invoice takes numbers 7 and 8, so
    // purchase_invoice_items goes from 6 straight to 9.
    int lineNo = 0;
    for (std::size_t i = 0; i < kDemoPinvInvoices.size(); ++i) {
        const DemoPinvInvoice& inv = kDemoPinvInvoices[i];
        const std::string id = demoPinvId("d1a70000", int(i) + 1);
        double subtotal = 0;
        for (const DemoPinvLine& l : inv.lines) {
            if (!l.name)
                break;
            // Each line is rounded to two decimals before it is added, so the subtotal equals the
            // sum of the line totals as shown: 740 + 384 + 187.5 = 1311.5 for HF-2291.
            const double lineTotal = roundHalfAway(l.qty * l.price, 2);
            subtotal += lineTotal;
            // A line goes into exactly one of the two tables. Writing it to both would take away
            // the case of an invoice whose lines exist only in the old table.
            if (inv.oldLines)
                oldLines.push_back(Json { { "id", demoPinvId("d1a7a000", ++lineNo) }, { "invoice_id", id },
                    { "product_name", l.name }, { "qty", l.qty }, { "unit", l.unit },
                    { "unit_price", l.price }, { "line_total", lineTotal }, { "tenant_id", "demo" } });
            else
                items.push_back(Json { { "id", demoPinvId("d1a7b000", ++lineNo) }, { "invoice_id", id },
                    { "name", l.name }, { "code", nullptr }, { "unit", l.unit }, { "qty", l.qty },
                    { "unit_price", l.price },
                    // The shrimp line came without its total: readers fall back to qty × price.
                    { "line_total", l.price == 0 ? Json(nullptr) : Json(lineTotal) },
                    { "product_id", nullptr }, { "tenant_id", "demo" } });
        }
        // NB-7710 has no lines and ends up here with a total of 12650. The test looks at the sum,
        // not at the number of lines, so an invoice whose lines all cost 0 would get this amount
        // too.
        if (subtotal == 0)
            subtotal = 12650; // a header-only invoice, keyed in from the hub
        // The total is the subtotal plus tax, so ETA-55-10873 gets 10500 + 1470 = 11970; its
        // unpriced shrimp line adds nothing.
        invoices.push_back(Json { { "id", id }, { "tenant_id", "demo" },
            { "invoice_no", inv.invoiceNo ? Json(inv.invoiceNo) : Json(nullptr) },
            { "supplier_id", supplierId(inv.supplier) }, { "supplier_name", inv.supplierName },
            { "invoice_date", inv.daysAgo < 0 ? Json(nullptr) : Json(demoPinvDay(inv.daysAgo)) },
            { "subtotal", subtotal }, { "tax", inv.tax }, { "total", roundHalfAway(subtotal + inv.tax, 2) },
            { "currency", "EGP" }, { "status", inv.status }, { "source", inv.source },
            { "file_url", inv.fileUrl ? Json(inv.fileUrl) : Json(nullptr) }, { "po_id", nullptr },
            { "created_at", demoPinvIso(86400LL * std::max(inv.daysAgo, 70)) } });
    }

    Rows& rfqs = t.ensure("rfqs");
    Rows& bids = t.ensure("rfq_bids");
    int bidNo = 0;
    for (std::size_t i = 0; i < kDemoRfqs.size(); ++i) {
        const DemoRfq& r = kDemoRfqs[i];
        const std::string id = demoPinvId("d1f90000", int(i) + 1);
        // neededInDays counts forward while demoPinvDay counts back, hence the minus sign: 6
        // becomes a date six days ahead. The creation times step back three days per entry: 1, 4,
        // 7 and 10 days ago.
        rfqs.push_back(
            Json { { "id", id }, { "tenant_id", "demo" }, { "title", r.title }, { "branch_id", nullptr },
                { "needed_by", r.neededInDays < -900 ? Json(nullptr) : Json(demoPinvDay(-r.neededInDays)) },
                { "status", r.status ? Json(r.status) : Json(nullptr) },
                { "created_at", demoPinvIso(86400LL * (int(i) * 3 + 1)) } });
        for (const DemoRfqBid& b : r.bids) {
            if (b.supplier < 0)
                break;
            // Bids are numbered across all quotations, which keeps their ids unique and makes
            // their ages differ: bid 1 is three hours old, bid 6 eight hours.
            ++bidNo;
            bids.push_back(Json { { "id", demoPinvId("d1fb0000", bidNo) }, { "tenant_id", "demo" },
                { "rfq_id", id }, { "supplier_id", supplierId(b.supplier) },
                { "total", b.total < 0 ? Json(nullptr) : Json(b.total) },
                { "lead_time_days", b.leadDays < 0 ? Json(nullptr) : Json(b.leadDays) },
                { "notes", b.notes ? Json(b.notes) : Json(nullptr) }, { "awarded", b.awarded },
                { "created_at", demoPinvIso(3600LL * (bidNo + 2)) } });
        }
    }
}

// Stores the invoice with its lines and creates the products it does not know.
Json demoPinvCommit(const Json& params)
{
    // Bad input is answered with ok false and an error text instead of an exception, and both
    // checks come before the first row is written.
    DemoTables& t = DemoStore::tables();
    const Json& header = rowField(params, "p_header");
    const Json& lines = rowField(params, "p_lines");
    if (!header.is_object() || !lines.is_array())
        return Json { { "ok", false }, { "error", "p_header and p_lines are required" } };
    if (lines.empty())
        return Json { { "ok", false }, { "error", "an invoice needs at least one line" } };
    Rows& invoices = t.ensure("purchase_invoices");
    Rows& items = t.ensure("purchase_invoice_items");
    const std::string id = DemoStore::newId();
    Rows& products = t.ensure("global_products");
    int created = 0;
    int stored = 0;
    for (const Json& l : lines) {
        // A line whose name is blank after trimming is skipped without an error and is left out of
        // the returned line count.
        const QString name = rowText(l, "product_name").trimmed();
        if (name.isEmpty())
            continue;
        // Points into the products table and is looked up anew for every line. It is used before
        // the next push_back to that table, so growth of the list cannot leave it dangling.
        Json* product = nullptr;
        for (Json& p : products)
            if (rowText(p, "name").compare(name, Qt::CaseInsensitive) == 0) {
                product = &p;
                break;
            }
        // The new product joins the list that the next line searches, so "Olive Oil" and "olive
        // oil" on one new invoice create a single product and count once in new_products.
        if (!product) {
            products.push_back(Json { { "id", DemoStore::newId() }, { "tenant_id", "demo" },
                { "name", platform::toUtf8(name) }, { "unit", rowField(l, "unit") },
                { "status", "from_invoice" }, { "created_at", demoPinvIso(0) } });
            product = &products.back();
            ++created;
        }
        // Quantity, price and line total are stored as the caller sent them; nothing is recomputed
        // from qty × unit_price here.
        items.push_back(
            Json { { "id", DemoStore::newId() }, { "invoice_id", id }, { "name", platform::toUtf8(name) },
                { "code", nullptr }, { "unit", rowField(l, "unit") }, { "qty", rowNumber(l, "qty") },
                { "unit_price", rowNumber(l, "unit_price") }, { "line_total", rowNumber(l, "line_total") },
                { "product_id", rowField(*product, "id") }, { "tenant_id", "demo" } });
        ++stored;
    }
    // The header's amounts are also taken from the caller. supplier_id stays null, so the supplier
    // is known by name only, and the status is "posted" whatever the header says.
    invoices.push_back(
        Json { { "id", id }, { "tenant_id", "demo" }, { "invoice_no", rowField(header, "invoice_no") },
            { "supplier_id", nullptr }, { "supplier_name", rowField(header, "supplier_name") },
            { "invoice_date", rowField(header, "invoice_date") }, { "subtotal", rowNumber(header, "subtotal") },
            { "tax", rowNumber(header, "tax") }, { "total", rowNumber(header, "total") },
            { "currency", rowField(header, "currency") }, { "status", "posted" },
            { "source", rowField(header, "source") }, { "file_url", rowField(params, "p_file_url") },
            { "po_id", nullptr }, { "created_at", demoPinvIso(0) } });
    return Json { { "ok", true }, { "invoice_id", id }, { "lines", stored }, { "new_products", created } };
}

} // namespace

} // namespace app

// The functions sit in an unnamed namespace, which is still reachable as app:: within this source
// file, so the registrations have to stay in it.
QUILLORA_DEMO_SEEDER(67_purchase_invoices, app::demoPinvSeed)
QUILLORA_DEMO_RPC(commit_purchase_invoice, app::demoPinvCommit)
