// The demo backend's store requisitions: the ordering catalogue of both brands, the
// warehouse branch with its stock, requisitions of every status across the outlets and
// departments, and the two functions that dispatch and receive them.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDateTime>
#include <QSet>
#include <array>
#include <stdexcept>

namespace app {

namespace {

// Fills the demo tables with an ordering catalogue, warehouse stock and sample requisitions, and
// serves the two calls that move a requisition from approved to dispatched to received. The seeder
// expands two constant arrays into rows; products get ids from their position in the catalogue, so
// requisition lines can name them without a lookup. Branch rows must already be present when it
// runs, as brands are read from them. Both calls then work on the shared tables of DemoStore: find
// the requisition, check its status, check the given lines, and only then write quantities and the
// new status.
std::string demoReqId(const char* prefix, int n)
{
    // Eight characters of prefix, 16 of fixed middle and 12 digits make 36, plus the terminator,
    // so 48 bytes leave room. Prefix de7a0000 with n = 3 gives
    // de7a0000-0000-0000-0000-000000000003. A longer prefix would be cut by snprintf rather than
    // overrun.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s-0000-0000-0000-%012d", prefix, n);
    return buf;
}

// Ages are counted back from the platform clock, so the seeded rows look equally recent whenever
// the demo starts. A negative age would give a time in the future.
std::string demoReqIso(qint64 secsAgo)
{
    return platform::clock().nowUtc().addSecs(-secsAgo).toString(Qt::ISODateWithMs).toStdString();
}

struct DemoReqProduct {
    const char* code;
    const char* nameEn;
    const char* nameAr;
    const char* unit;
    const char* department;
    // 0 and 1 index the two-element `brands` array in demoReqSeed, so no higher value may be used.
    int brand; // -1: every brand
    bool active;
    double warehouse; // stock held by the warehouse; < 0: none
};

// Order matters: kDemoReqOrders refers to these entries by index, and each product's id is its
// index plus one. Tomatoes, at index 2, gets the id ending in 003. An entry inserted in the middle
// shifts the ids after it and makes existing order lines point at other products; append new ones
// at the end.
constexpr std::array<DemoReqProduct, 22> kDemoReqProducts { {
    { "K-101", "Olive Oil", "زيت زيتون", "L", "kitchen", -1, true, 40 },
    { "K-102", "Flour", "دقيق", "kg", "kitchen", -1, true, 150 },
    { "K-103", "Tomatoes", "طماطم", "kg", "kitchen", 0, true, 4 },
    { "K-104", "Chicken Breast", "صدور دجاج", "kg", "kitchen", 0, true, 25 },
    { "K-105", "Sea Bass", "قاروص", "kg", "kitchen", 0, true, 6 },
    { "K-106", "Basmati Rice", "أرز بسمتي", "kg", "kitchen", 0, true, 80 },
    { "K-107", "Mozzarella Cheese", "جبنة موتزاريلا", "kg", "kitchen", 1, true, 12 },
    { "K-108", "Croissant Dough", "عجينة كرواسون", "pcs", "kitchen", 1, true, 200 },
    { "K-109", "Truffle Oil", "زيت الكمأة", "L", "kitchen", 0, false, -1 },
    { "B-201", "Coffee Beans", "حبوب قهوة", "kg", "bar", -1, true, 18.5 },
    { "B-202", "Milk", "حليب", "L", "bar", -1, true, 60 },
    { "B-203", "Lemons", "ليمون", "kg", "bar", 0, true, 3 },
    { "B-204", "Fresh Mint", "نعناع طازج", "bunch", "bar", 0, true, 30 },
    { "B-205", "Sparkling Water", "مياه فوارة", "btl", "bar", -1, true, 240 },
    { "B-206", "Vanilla Syrup", "شراب الفانيليا", "btl", "bar", 1, true, 14 },
    { "S-301", "Double Apple Tobacco", "معسل تفاحتين", "pack", "shisha", 0, true, 20 },
    { "S-302", "Mint Tobacco", "معسل نعناع", "pack", "shisha", 0, true, 9 },
    { "S-303", "Natural Coals", "فحم طبيعي", "box", "shisha", -1, true, 35 },
    { "G-401", "Napkins", "مناديل", "pack", "general", -1, true, 500 },
    { "G-402", "Takeaway Boxes", "علب تيك أواي", "pcs", "general", -1, true, 900 },
    { "G-403", "Dish Soap", "صابون أطباق", "L", "general", -1, true, 22 },
    { "G-404", "Gloves", "قفازات", "box", "general", -1, true, -1 },
} };

// One seeded requisition: its outlet, department, status, age and line quantities.
struct DemoReqLine {
    // Zero-based, while the generated ids start at 1; the seeder adds the one.
    int product; // index into the catalogue
    double requested;
    double dispatched; // < 0: none
    double received; // < 0: none
};
struct DemoReqOrder {
    int outlet;
    const char* department;
    const char* status;
    qint64 ageSecs;
    const char* notes;
    const char* approvalNotes;
    // An order with four real lines needs no end mark, since the seeding loop also stops at the
    // end of the array.
    std::array<DemoReqLine, 4> lines; // product < 0 ends the list
};

// Fills the unused line slots. A slot simply left out would be zero-initialised, and product 0 is
// Olive Oil, so the order would gain a line for it with quantities of zero.
constexpr DemoReqLine kNo { -1, 0, -1, -1 };

// Dispatched quantities may fall short of the request (croissant dough: 120 asked, 100 sent) and
// received ones short of what was sent (chicken: 10 sent, 9 received). Orders seeded as dispatched
// or received do not lower the stock figures of the catalogue.
constexpr std::array<DemoReqOrder, 11> kDemoReqOrders { {
    { 0, "kitchen", "pending", 2 * 3600, "For the weekend rush", nullptr,
        { { { 2, 10, -1, -1 }, { 3, 8, -1, -1 }, { 1, 25, -1, -1 }, kNo } } },
    { 0, "bar", "pending", 2 * 3600 - 300, "", nullptr,
        { { { 9, 4, -1, -1 }, { 10, 12, -1, -1 }, kNo, kNo } } },
    { 0, "general", "approved", 2 * 3600 - 600, "", nullptr,
        { { { 18, 6, -1, -1 }, { 19, 50, -1, -1 }, kNo, kNo } } },
    { 1, "kitchen", "approved", 26 * 3600, "", nullptr,
        { { { 4, 8, -1, -1 }, { 5, 20, -1, -1 }, { 0, 6, -1, -1 }, kNo } } },
    { 1, "bar", "approved", 26 * 3600 - 200, "", nullptr,
        { { { 11, 5, -1, -1 }, { 12, 10, -1, -1 }, kNo, kNo } } },
    { 1, "shisha", "pending", 3 * 86400, "Running low on coals", nullptr,
        { { { 17, 6, -1, -1 }, { 15, 4, -1, -1 }, kNo, kNo } } },
    { 2, "kitchen", "dispatched", 2 * 86400, "", nullptr,
        { { { 6, 6, 6, -1 }, { 7, 120, 100, -1 }, { 1, 20, 20, -1 }, kNo } } },
    { 2, "bar", "dispatched", 2 * 86400 - 400, "", nullptr,
        { { { 13, 48, 48, -1 }, { 14, 6, 6, -1 }, kNo, kNo } } },
    { 0, "kitchen", "received", 9 * 86400, "", nullptr,
        { { { 2, 12, 12, 12 }, { 3, 10, 10, 9 }, kNo, kNo } } },
    { 2, "general", "rejected", 5 * 86400, "Extra boxes for delivery",
        "Stock for delivery comes from the supplier", { { { 19, 400, -1, -1 }, kNo, kNo, kNo } } },
    { 1, "bar", "received", 12 * 86400, "", nullptr, { { { 9, 3, 3, 3 }, { 10, 10, 10, 10 }, kNo, kNo } } },
} };

// A quantity as the database hands it back: whole numbers without a fraction.
Json demoReqQty(double q)
{
    // The integer is used only if it converts back to exactly q: 40.0 becomes 40, while 18.5 stays
    // a fraction.
    const std::optional<qint64> whole = wholeNumber(q);
    return whole && double(*whole) == q ? Json(*whole) : Json(q);
}

// Gives null when no branch row has the outlet's id, which leaves the products or requisitions
// built from it without a brand.
Json demoReqBrandOfOutlet(const DemoTables& t, int outlet)
{
    for (const Json& b : t.rows("branches"))
        if (rowText(b, "id") == QString::fromLatin1(demoOutletId(outlet)))
            return rowField(b, "brand_id");
    return nullptr;
}

void demoReqSeed(DemoTables& t)
{
    const Rows& tenants = t.rows("tenants");
    // The first tenant owns all the rows added here; with no tenant the column is null.
    const Json tenant = tenants.empty() ? Json(nullptr) : rowField(tenants.front(), "id");

    // The central kitchen keeps the group's stock too: it is the warehouse the
    // requisitions are picked from (the one branch whose name says "warehouse").
    const QString kitchen = QString::fromLatin1(demoKitchenId());
    for (Json& b : t.ensure("branches"))
        if (rowText(b, "id") == kitchen)
            b["name"] = "Central Kitchen & Warehouse";
    // Rows seeded before that carry the branch's name beside its id follow it.
    for (const std::string& name : t.names())
        for (Json& row : t.ensure(name))
            if (row.is_object() && row.contains("branch_name") && rowText(row, "branch_id") == kitchen)
                row["branch_name"] = "Central Kitchen & Warehouse";
    // Stock items that activity events point at keep their place as they are.
    QSet<QString> recorded;
    for (const Json& e : t.rows("activity_events"))
        if (rowText(e, "record_table") == QLatin1String("inventory"))
            recorded.insert(rowText(e, "record_id"));

    // The brands as the outlets carry them: Downtown and Marina the first, City Walk the second.
    const std::array<Json, 2> brands { demoReqBrandOfOutlet(t, 0), demoReqBrandOfOutlet(t, 2) };
    Rows& products = t.ensure("product_master");
    Rows& inventory = t.ensure("inventory");
    // Counts products without stock too, so a product and a stock row added for it share their
    // number: Coffee Beans, at index 9, is 010 under both prefixes.
    int n = 0;
    for (const DemoReqProduct& p : kDemoReqProducts) {
        ++n;
        const std::string id = demoReqId("de7a0000", n);
        products.push_back(Json { { "id", id }, { "code", p.code }, { "name_en", p.nameEn },
            { "name_ar", p.nameAr }, { "unit", p.unit }, { "department", p.department },
            { "brand_id", p.brand < 0 ? Json(nullptr) : brands[std::size_t(p.brand)] },
            { "is_active", p.active }, { "par_level", 10 }, { "image_url", nullptr },
            { "tenant_id", tenant } });
        // Such a product is in the catalogue but gets no stock row here, as with Truffle Oil and
        // Gloves.
        if (p.warehouse < 0)
            continue;
        // A stock item the store already lists (by its English name) becomes the
        // warehouse's row of the product; the others are added.
        Json* stock = nullptr;
        // A row already linked to a product is passed over, so two products never claim the same
        // one. Without a break, the last match wins. An adopted row keeps its own stock figure,
        // and the catalogue's is used only if that is null.
        for (Json& row : inventory)
            if (rowText(row, "name_en") == QString::fromUtf8(p.nameEn)
                && rowField(row, "product_master_id").is_null() && !recorded.contains(rowText(row, "id")))
                stock = &row;
        if (!stock) {
            inventory.push_back(Json { { "id", demoReqId("de7b0000", n) }, { "name", p.nameAr },
                { "name_en", p.nameEn }, { "current_stock", demoReqQty(p.warehouse) }, { "unit", p.unit },
                { "tenant_id", tenant } });
            // Taken after the push, which may move the rows; the pointer is not used again once
            // the next product begins.
            stock = &inventory.back();
        }
        // A copy: the writes below grow the row and move its values.
        const Json held = rowField(*stock, "current_stock");
        (*stock)["branch_id"] = demoKitchenId();
        (*stock)["product_master_id"] = id;
        (*stock)["category"] = p.department;
        (*stock)["quantity"] = held.is_null() ? demoReqQty(p.warehouse) : held;
        (*stock)["min_quantity"] = 5;
    }

    Rows& reqs = t.ensure("store_requisitions");
    Rows& items = t.ensure("store_requisition_items");
    // `line` runs on across requisitions so that item ids stay unique: the first order takes 1 to
    // 3 and the second starts at 4.
    int r = 0, line = 0;
    for (const DemoReqOrder& o : kDemoReqOrders) {
        const std::string reqId = demoReqId("de7c0000", ++r);
        // The status is a plain char pointer, so it is wrapped in a string_view to compare the
        // text and not the address.
        const bool decided = std::string_view(o.status) != "pending";
        // True for approved, dispatched and received alike, as the later two have passed approval.
        // A rejected order is decided but gets no approval time.
        const bool approved = decided && std::string_view(o.status) != "rejected";
        // Approval is set half an hour after creation: an order 6600 seconds old was approved 4800
        // seconds ago. An approved order younger than 1800 seconds would get an approval time in
        // the future.
        reqs.push_back(Json { { "id", reqId }, { "branch_id", demoOutletId(o.outlet) },
            { "brand_id", demoReqBrandOfOutlet(t, o.outlet) }, { "department", o.department },
            { "status", o.status }, { "notes", o.notes },
            { "approval_notes", o.approvalNotes ? Json(o.approvalNotes) : Json(nullptr) },
            { "submitted_by", nullptr }, { "approved_by", nullptr },
            { "approved_at", approved ? Json(demoReqIso(o.ageSecs - 1800)) : Json(nullptr) },
            { "created_at", demoReqIso(o.ageSecs) }, { "tenant_id", tenant } });
        for (const DemoReqLine& l : o.lines) {
            if (l.product < 0)
                break;
            const DemoReqProduct& p = kDemoReqProducts[std::size_t(l.product)];
            // Code, Arabic name and unit are copied onto the line, so a later change to the
            // product does not alter them here. The product id is rebuilt from the index exactly
            // as the catalogue loop made it.
            items.push_back(Json { { "id", demoReqId("de7d0000", ++line) }, { "requisition_id", reqId },
                { "product_master_id", demoReqId("de7a0000", l.product + 1) }, { "code", p.code },
                { "name_ar", p.nameAr }, { "unit", p.unit }, { "qty_on_hand", nullptr },
                { "qty_requested", demoReqQty(l.requested) },
                { "qty_dispatched", l.dispatched < 0 ? Json(nullptr) : demoReqQty(l.dispatched) },
                { "qty_received", l.received < 0 ? Json(nullptr) : demoReqQty(l.received) },
                { "tenant_id", tenant } });
        }
    }
}

// Ids are compared as text. The pointer leads into `rows` and holds only while no row is added or
// removed; null means no row has the id.
Json* demoReqRow(Rows& rows, const Json& id)
{
    const QString want = toText(id);
    for (Json& row : rows)
        if (rowText(row, "id") == want)
            return &row;
    return nullptr;
}

// The requisition named by p_req_id, which must be in `expected`; its lines by id.
// Every line of p_lines must be one of the requisition's, and every requisition line must
// be named: the whole call is checked before anything is written.
std::vector<std::pair<Json*, double>> demoReqCheckedLines(
    Json& req, const Json& params, const char* quantityKey, Rows& items)
{
    const Json& lines = rowField(params, "p_lines");
    if (!lines.is_array())
        throw std::runtime_error("p_lines must be a list");
    std::vector<std::pair<Json*, double>> out;
    const QString reqId = rowText(req, "id");
    std::size_t own = 0;
    for (const Json& it : items)
        if (rowText(it, "requisition_id") == reqId)
            ++own;
    for (const Json& l : lines) {
        // The search covers the lines of all requisitions, so the owner is compared as well: a
        // line that exists but belongs to another requisition is refused like an unknown one.
        Json* item = demoReqRow(items, rowField(l, "item_id"));
        if (!item || rowText(*item, "requisition_id") != reqId)
            throw std::runtime_error(
                "line " + toText(rowField(l, "item_id")).toStdString() + " is not on this requisition");
        const double q = rowNumber(l, quantityKey);
        // Zero is accepted, for a line of which nothing was sent or nothing arrived.
        if (q < 0)
            throw std::runtime_error("a quantity cannot be negative");
        out.emplace_back(item, q);
    }
    if (out.size() != own)
        throw std::runtime_error("every line of the requisition must be given");
    return out;
}

// Dispatches an approved requisition and takes the quantities out of the warehouse. The checks
// that throw all come before the first write, so a refused call leaves requisition, lines and
// stock as they were.
Json demoReqFulfill(const Json& params)
{
    DemoTables& t = DemoStore::tables();
    Json* req = demoReqRow(t.ensure("store_requisitions"), rowField(params, "p_req_id"));
    if (!req)
        throw std::runtime_error("requisition not found");
    // This also stops a repeated call from taking the stock twice, since the first one leaves the
    // status at dispatched.
    if (rowText(*req, "status") != QLatin1String("approved"))
        throw std::runtime_error("requisition is not approved");
    const auto lines
        = demoReqCheckedLines(*req, params, "qty_dispatched", t.ensure("store_requisition_items"));
    Rows& inventory = t.ensure("inventory");
    // The quantity sent is not compared with the quantity requested, so it may be lower or higher.
    for (const auto& [item, q] : lines) {
        (*item)["qty_dispatched"] = q;
        // Only the first stock row of this product at the central kitchen is lowered. A product
        // without one, such as Gloves as seeded, still has its dispatched quantity recorded.
        for (Json& stock : inventory)
            if (rowText(stock, "branch_id") == QLatin1String(demoKitchenId())
                && rowText(stock, "product_master_id") == rowText(*item, "product_master_id")) {
                // Stock stops at zero: sending 10 from a stock of 4 leaves 0, while the line still
                // records 10.
                stock["quantity"] = std::max(0.0, rowNumber(stock, "quantity") - q);
                break;
            }
    }
    (*req)["status"] = "dispatched";
    return nullptr;
}

// Records what arrived and closes the requisition. No stock row changes here; the warehouse was
// already lowered at dispatch.
Json demoReqConfirmReceipt(const Json& params)
{
    DemoTables& t = DemoStore::tables();
    Json* req = demoReqRow(t.ensure("store_requisitions"), rowField(params, "p_req_id"));
    if (!req)
        throw std::runtime_error("requisition not found");
    // A requisition must have been dispatched first, and one already received cannot be confirmed
    // again.
    if (rowText(*req, "status") != QLatin1String("dispatched"))
        throw std::runtime_error("requisition is not on its way");
    const auto lines = demoReqCheckedLines(*req, params, "qty_received", t.ensure("store_requisition_items"));
    // The received quantity is stored as given, without comparing it with the dispatched one, so a
    // short delivery shows as the difference between the two columns.
    for (const auto& [item, q] : lines)
        (*item)["qty_received"] = q;
    (*req)["status"] = "received";
    return nullptr;
}

} // namespace

} // namespace app

// The functions sit in an unnamed namespace, which app:: can still reach from within this
// translation unit, so the registrations have to stay in the same source file.
QUILLORA_DEMO_SEEDER(66_requisitions, app::demoReqSeed)
QUILLORA_DEMO_RPC(fulfill_requisition, app::demoReqFulfill)
QUILLORA_DEMO_RPC(confirm_requisition_receipt, app::demoReqConfirmReceipt)
