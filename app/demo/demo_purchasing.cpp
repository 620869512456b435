// The demo's purchase orders: warehouse orders in every step of their life with their
// lines, the suppliers' phones and direct-order numbers, earlier supplier invoices that
// give the order builder its price history, and the server functions that receive an
// order (receive_po) and turn the warehouse's reorder quantities into draft orders
// (generate_purchase_orders).

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/domain/purchasing/purchase_order_rules.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDateTime>
#include <QMap>
#include <QUuid>

#include <array>
#include <stdexcept>

namespace app {

namespace {

// Produces ids such as de7d0000-0000-4000-8000-000000000001: the number is padded to twelve
// decimal digits. Each kind of row seeded here has its own prefix, so a supplier, an order and a
// line can share number 1 without sharing an id.
std::string dpoId(const char* prefix, int n)
{
    return QStringLiteral("%1-0000-4000-8000-%2")
        .arg(QString::fromLatin1(prefix))
        .arg(n, 12, 10, QLatin1Char('0'))
        .toStdString();
}

std::string dpoAgo(qint64 secs)
{
    return DemoStore::_isoUtc(platform::clock().nowUtc().addSecs(-secs));
}

// Counts from the local date, where dpoAgo works in UTC. Negative values give past days, so -4 is
// four days ago.
std::string dpoDay(int daysFromToday)
{
    return platform::clock()
        .nowLocal()
        .date()
        .addDays(daysFromToday)
        .toString(QStringLiteral("yyyy-MM-dd"))
        .toStdString();
}

// The match on name_en is exact and case-sensitive. The result is a copy of the catalogue row, or
// null when the name is unknown; callers test is_object() before they read fields from it.
Json dpoProduct(const DemoTables& t, const char* nameEn)
{
    for (const Json& p : t.rows("product_master"))
        if (rowText(p, "name_en") == QString::fromUtf8(nameEn))
            return p;
    return nullptr;
}

// Returns a pointer into the table so that the caller can change the row in place, or nullptr when
// no row has the id. It must not be kept across a push_back to the same table.
Json* dpoRow(Rows& rows, const Json& id)
{
    const QString want = toText(id);
    for (Json& r : rows)
        if (rowText(r, "id") == want)
            return &r;
    return nullptr;
}

struct DpoLine {
    const char* product; // catalogue name; its unit and id are taken from the catalogue
    double qty;
    double price; // below 0: no price yet
    double received; // below 0: not received
};

// An order as written in the table below; dpoSeed replaces the sentinels with null, except for a
// missing supplier's name, which becomes an empty text.
struct DpoOrder {
    const char* number; // nullptr: none
    int supplier; // index into the suppliers; -1 none
    const char* status; // nullptr: missing
    const char* category; // nullptr: none
    int ageHours;
    // -1, -4 and -10 are real past delivery days in the table, so "none" needs a value outside the
    // range in use.
    int etaDays; // expected delivery from today; -99 none
    const char* notes;
    std::array<DpoLine, 3> lines;
    // Has to match the number of filled lines. The {} entries behind them have a null product
    // name, which dpoSeed must not reach.
    int lineCount;
};

// Every step of the warehouse flow, the two words of the approvals list, an order of the
// maintenance category and one without a category (neither is listed by the screen).
constexpr std::array<DpoOrder, 11> kDpoOrders { {
    { "PO-3101", 0, "draft", "warehouse", 3, -99, "Weekly dry goods",
        { { { "Flour", 50, 28, -1 }, { "Olive Oil", 20, 310, -1 }, { "Tomatoes", 2.5, 40, -1 } } }, 3 },
    { nullptr, 2, nullptr, "warehouse", 5, -99, "",
        { { { "Lemons", 12, -1, -1 }, { "Milk", 30, 42, -1 }, {} } }, 2 },
    { "PO-3097", 1, "approved", "warehouse", 20, -99, "Approved by the owner",
        { { { "Chicken Breast", 40, 215, -1 }, { "Sea Bass", 10, 640, -1 }, {} } }, 2 },
    { "PO-3094", 0, "placed", "warehouse", 30, 2, "Deliver before noon",
        { { { "Tomatoes", 30, 38, -1 }, { "Flour", 100, 27.5, -1 }, {} } }, 2 },
    { "PO-3090", 2, "delivered", "warehouse", 50, 0, "", { { { "Mozzarella Cheese", 15, 380, -1 }, {}, {} } },
        1 },
    { "PO-3088", 1, "received", "warehouse", 70, -1, "",
        { { { "Sea Bass", 12, 640, 11 }, { "Chicken Breast", 25, 212, 25 }, {} } }, 2 },
    { "PO-3080", 2, "invoiced", "warehouse", 140, -4, "",
        { { { "Milk", 60, 41, 60 }, { "Lemons", 10, 35, 10 }, {} } }, 2 },
    { "PO-3071", 0, "closed", "warehouse", 300, -10, "Season contract",
        { { { "Olive Oil", 40, 300, 40 }, {}, {} } }, 1 },
    { "PO-3102", 3, "draft", "warehouse", 1, -99, "Packaging for takeaway",
        { { { "Takeaway Boxes", 400, 3.5, -1 }, { "Napkins", 60, 18, -1 }, {} } }, 2 },
    { "PO-M-210", 0, "draft", "maintenance", 10, -99, "Spare parts",
        { { { "Natural Coals", 5, 90, -1 }, {}, {} } }, 1 },
    { "PO-2990", 0, "draft", nullptr, 15, -99, "Auto-generated from low stock alert",
        { { { "Flour", 20, -1, -1 }, {}, {} } }, 1 },
} };

// Entries are matched to the stored suppliers by position, not by name, so the order of this list
// has to follow the order of the suppliers table.
struct DpoSupplierContact {
    const char* phone;
    const char* whatsapp; // nullptr: none
    bool direct;
};

constexpr std::array<DpoSupplierContact, 3> kDpoContacts { {
    { "+20 100-111-2233", "+20 100 111 2233", true },
    { "(011) 1444-5566", nullptr, true },
    { "01227778899", nullptr, false },
} };

// Earlier invoices of the warehouse's suppliers: the builder's last prices and usual
// quantities (Flour 10, 12, 15 → 12; Tomatoes 2, 3 → 3).
struct DpoInvoiceLine {
    const char* product;
    double qty;
    double price;
};
// Unlike in DpoOrder, supplier has no "none" value in the table below: every entry names one by
// index.
struct DpoInvoice {
    int supplier;
    const char* number;
    int daysAgo;
    std::array<DpoInvoiceLine, 2> lines;
    int lineCount;
};
// The Olive Oil line has quantity 0: it records a price of 305 but adds nothing to its invoice,
// whose total is 10 × 26 = 260.
constexpr std::array<DpoInvoice, 4> kDpoInvoices { {
    { 0, "HF-5531", 4, { { { "Flour", 15, 27 }, { "Tomatoes", 3, 39 } } }, 2 },
    { 0, "HF-5502", 11, { { { "Flour", 12, 26.5 }, { "Tomatoes", 2, 37 } } }, 2 },
    { 0, "HF-5480", 18, { { { "Flour", 10, 26 }, { "Olive Oil", 0, 305 } } }, 2 },
    { 2, "NB-8812", 6, { { { "Milk", 50, 41 }, { "Lemons", 8, 34 } } }, 2 },
} };

// The order of the steps matters. Existing suppliers are completed before two more are appended,
// and the orders come after that because PO-3102 refers to supplier index 3, which is the
// packaging supplier when three were there before. The catalogue must already be filled for lines
// to get their product ids and units.
void dpoSeed(DemoTables& t)
{
    const Rows& tenants = t.rows("tenants");
    // All rows added here carry the first tenant's id, or null when there is no tenant.
    const Json tenant = tenants.empty() ? Json(nullptr) : rowField(tenants.front(), "id");

    // The suppliers' phones, direct-order numbers and the active flag; one supplier
    // without catalogue products (the builder then offers the whole catalogue) and one
    // that is no longer used.
    Rows& suppliers = t.ensure("suppliers");
    // Stops at the shorter of the two lists, so fewer suppliers than contacts, or more, do no
    // harm.
    for (std::size_t i = 0; i < suppliers.size() && i < kDpoContacts.size(); ++i) {
        Json& s = suppliers[i];
        // The phone is filled when it reads as null, the other fields only when their key is
        // absent. A stored false or a null whatsapp_number therefore survives.
        if (rowField(s, "phone").is_null())
            s["phone"] = kDpoContacts[i].phone;
        if (!s.contains("is_active"))
            s["is_active"] = true;
        if (!s.contains("is_direct_order"))
            s["is_direct_order"] = kDpoContacts[i].direct;
        if (!s.contains("whatsapp_number"))
            s["whatsapp_number"] = kDpoContacts[i].whatsapp ? Json(kDpoContacts[i].whatsapp) : Json(nullptr);
    }
    suppliers.push_back(Json { { "id", dpoId("de7d0000", 1) }, { "name_en", "Cairo Packaging Supplies" },
        { "name_ar", "القاهرة لمستلزمات التغليف" }, { "contact", "0102 555 7788" }, { "phone", nullptr },
        { "email", "sales@cairo-pack.example" }, { "is_active", true }, { "is_direct_order", true },
        { "whatsapp_number", "+20 102 555 7788" }, { "tenant_id", tenant } });
    suppliers.push_back(Json { { "id", dpoId("de7d0000", 2) }, { "name_en", "Old Dairy Farm" },
        { "name_ar", "مزرعة الألبان القديمة" }, { "contact", "0100 000 0000" }, { "phone", nullptr },
        { "is_active", false }, { "is_direct_order", true }, { "whatsapp_number", nullptr },
        { "tenant_id", tenant } });

    Rows& orders = t.ensure("purchase_orders");
    Rows& items = t.ensure("po_items");
    // The orders seeded before carry their value and supplier under other names, and no
    // lines; they get both, so every screen reads them alike.
    for (Json& o : orders) {
        // This runs before the new orders are appended, so it touches only those already stored. A
        // missing total becomes 0 and leaves amount a number; an amount that is already there is
        // kept.
        if (!o.contains("amount"))
            o["amount"] = rowField(o, "total").is_null() ? Json(0) : rowField(o, "total");
        if (!o.contains("supplier"))
            o["supplier"] = rowField(o, "supplier_name");
    }
    int n = 0, line = 0;
    for (const DpoOrder& d : kDpoOrders) {
        const std::string id = dpoId("de7e1000", ++n);
        // Taken as a copy, and null for -1 or an index beyond the table. The cast to an unsigned
        // type is made only after the test for a negative index.
        const Json supplier = d.supplier >= 0 && std::size_t(d.supplier) < suppliers.size()
            ? suppliers[std::size_t(d.supplier)]
            : Json(nullptr);
        const std::string created = dpoAgo(qint64(d.ageHours) * 3600);
        double amount = 0;
        for (int k = 0; k < d.lineCount; ++k) {
            const DpoLine& l = d.lines[std::size_t(k)];
            const Json product = dpoProduct(t, l.product);
            // Lines without a price are left out of the sum. The order without a number has
            // unpriced Lemons and 30 × 42 for Milk, so its amount is 1260; PO-2990 has no priced
            // line and gets 0.
            if (l.price >= 0)
                amount += l.qty * l.price;
            // A product missing from the catalogue still gives a line, with a null product id and
            // the unit "pcs". Received lines get an expiry date 120 days ahead; on the others the
            // received quantity and the expiry are both null.
            items.push_back(Json { { "id", dpoId("de7e2000", ++line) }, { "po_id", id },
                { "product_master_id", product.is_object() ? rowField(product, "id") : Json(nullptr) },
                { "item_name", l.product }, { "quantity", l.qty },
                { "unit", product.is_object() ? rowField(product, "unit") : Json("pcs") },
                { "unit_price", l.price >= 0 ? Json(l.price) : Json(nullptr) },
                { "qty_received", l.received >= 0 ? Json(l.received) : Json(nullptr) },
                { "expiry_date", l.received >= 0 ? Json(dpoDay(120)) : Json(nullptr) }, { "notes", "" },
                { "created_at", created }, { "tenant_id", tenant } });
        }
        // The supplier's name is copied into the order beside its id. The order date uses whole
        // days by integer division: 70 hours count as 2 days, 20 hours as 0, which is today.
        Json row { { "id", id }, { "po_number", d.number ? Json(d.number) : Json(nullptr) },
            { "supplier_id", supplier.is_object() ? rowField(supplier, "id") : Json(nullptr) },
            { "supplier", supplier.is_object() ? rowField(supplier, "name_en") : Json("") },
            { "amount", amount }, { "notes", d.notes },
            { "status", d.status ? Json(d.status) : Json(nullptr) },
            { "category", d.category ? Json(d.category) : Json(nullptr) }, { "branch_id", demoKitchenId() },
            { "order_date", dpoDay(-(d.ageHours / 24)) }, { "created_at", created },
            { "expected_delivery", d.etaDays == -99 ? Json(nullptr) : Json(dpoDay(d.etaDays)) },
            { "placed_at", nullptr }, { "tenant_id", tenant } };
        orders.push_back(std::move(row));
    }

    Rows& invoices = t.ensure("purchase_invoices");
    Rows& invoiceItems = t.ensure("purchase_invoice_items");
    int inv = 0, invLine = 0;
    for (const DpoInvoice& d : kDpoInvoices) {
        const std::string id = dpoId("de7e3000", ++inv);
        // No separate test for a negative index is needed: cast to an unsigned type it becomes
        // huge and fails the comparison, which gives null.
        const Json supplier
            = std::size_t(d.supplier) < suppliers.size() ? suppliers[std::size_t(d.supplier)] : Json(nullptr);
        double total = 0;
        for (int k = 0; k < d.lineCount; ++k) {
            const DpoInvoiceLine& l = d.lines[std::size_t(k)];
            const Json product = dpoProduct(t, l.product);
            // Each line has a price here, so all of them count: HF-5531 comes to 15 × 27 + 3 × 39
            // = 522.
            total += l.qty * l.price;
            invoiceItems.push_back(
                Json { { "id", dpoId("de7e4000", ++invLine) }, { "invoice_id", id }, { "name", l.product },
                    { "code", product.is_object() ? rowField(product, "code") : Json(nullptr) },
                    { "unit", product.is_object() ? rowField(product, "unit") : Json(nullptr) },
                    { "qty", l.qty }, { "unit_price", l.price }, { "line_total", l.qty * l.price },
                    { "product_id", product.is_object() ? rowField(product, "id") : Json(nullptr) },
                    { "tenant_id", tenant } });
        }
        invoices.push_back(Json { { "id", id }, { "invoice_no", d.number },
            { "supplier_id", supplier.is_object() ? rowField(supplier, "id") : Json(nullptr) },
            { "supplier_name", supplier.is_object() ? rowField(supplier, "name_en") : Json(nullptr) },
            { "invoice_date", dpoDay(-d.daysAgo) }, { "total", total }, { "status", "posted" },
            { "source", "manual" }, { "po_id", nullptr }, { "created_at", dpoAgo(qint64(d.daysAgo) * 86400) },
            { "tenant_id", tenant } });
    }
    // No rows are added to these two tables here.
    t.ensure("cheques");
    t.ensure("alerts");
}

// receive_po: the received quantity and expiry of every line, the order "received", and
// what came added to the warehouse's stock of the product.
Json dpoReceive(const Json& params)
{
    // Works in two passes. The first checks the order and all its lines and throws on the first
    // problem; the second writes. A refused delivery therefore leaves the quantities, the stock
    // and the status as they were.
    DemoTables& t = DemoStore::tables();
    Json* order = dpoRow(t.ensure("purchase_orders"), rowField(params, "p_po_id"));
    if (!order)
        throw std::runtime_error("purchase order not found");
    // The stored word goes through poStage, so the test is on the stage it stands for and not on
    // one spelling of the status.
    if (poStage(rowText(*order, "status")) != PoStage::Placed)
        throw std::runtime_error("the order is not waiting for its delivery");
    Rows& items = t.ensure("po_items");
    const Json& lines = rowField(params, "p_lines");
    if (!lines.is_array())
        throw std::runtime_error("p_lines must be a list");
    // Holds pointers into po_items. They stay valid because nothing is added to that table in this
    // function; inserting rows between the two passes would break them.
    std::vector<std::pair<Json*, double>> checked;
    for (const Json& l : lines) {
        Json* item = dpoRow(items, rowField(l, "item_id"));
        // Comparing the line's po_id with the order's id keeps a caller from changing lines of
        // another order by sending their ids.
        if (!item || rowText(*item, "po_id") != rowText(*order, "id"))
            throw std::runtime_error("a line is not on this order");
        const double q = rowNumber(l, "qty_received");
        if (q < 0)
            throw std::runtime_error("a received quantity cannot be negative");
        checked.emplace_back(item, q);
    }
    Rows& inventory = t.ensure("inventory");
    // checked has one entry per sent line in the same order, because a bad line throws instead of
    // being skipped. That is what lets k find the matching expiry date; a "continue" in the first
    // pass would shift the dates.
    std::size_t k = 0;
    for (const auto& [item, q] : checked) {
        (*item)["qty_received"] = q;
        const QString expiry = rowText(lines[k++], "expiry_date");
        (*item)["expiry_date"] = expiry.isEmpty() ? Json(nullptr) : Json(expiry.toStdString());
        // The quantity is added to the first stock row of this product in the kitchen's branch: 5
        // in stock and 11 received give 16. Lines without a product id are excluded, since an
        // empty id would otherwise equal that of a stock row without one. If no row matches, none
        // is created.
        for (Json& stock : inventory)
            if (rowText(stock, "branch_id") == QLatin1String(demoKitchenId())
                && !rowText(*item, "product_master_id").isEmpty()
                && rowText(stock, "product_master_id") == rowText(*item, "product_master_id")) {
                stock["quantity"] = rowNumber(stock, "quantity") + q;
                break;
            }
    }
    (*order)["status"] = "received";
    // Success is reported as null; failures reach the caller as exceptions.
    return nullptr;
}

// generate_purchase_orders: one draft per supplier of the warehouse's reorder lines,
// priced from the newest order line of each product, numbered by the order writer's
// rule against the stored numbers. A supplier whose smart order of today is still a
// draft gets no second one.
Json dpoGenerate(const Json&)
{
    // First groups the reorder lines by supplier and settles their prices, then writes one order
    // per group. Prices are read before any new line is stored, so the drafts of this run cannot
    // influence each other's prices.
    DemoTables& t = DemoStore::tables();
    const Rows& branches = t.rows("branches");
    QString warehouse;
    // There is no break, so with several matching branches the last one is used.
    for (const Json& b : branches)
        if (rowText(b, "name").contains(QLatin1String("warehouse"), Qt::CaseInsensitive))
            warehouse = rowText(b, "id");
    // Without a warehouse there is nothing to order for, and the answer is a count of 0 rather
    // than an error.
    if (warehouse.isEmpty())
        return 0;
    // This text is also the mark by which a later run recognises its own drafts. Changing it makes
    // drafts written with the old wording invisible to the check for a second order.
    const QString smartNote = QStringLiteral("Smart order from warehouse reorder quantities");
    // Taken from the local clock, like createdAt below. The check for today's draft compares the
    // two as text, and a UTC time on one side would name another day around midnight.
    const QString today = platform::clock().nowLocal().date().toString(QStringLiteral("yyyy-MM-dd"));
    Rows& orders = t.ensure("purchase_orders");
    Rows& items = t.ensure("po_items");
    // The map is sorted by key, so drafts are written in the order of the supplier ids. Products
    // without a supplier gather under the empty key, which comes first, and share one order.
    QMap<QString, QList<PurchaseOrderLine>> bySupplier;
    for (const Json& row : t.rows("inventory")) {
        // Written as !(x > 0) so that zero, negative and not-a-number quantities are all skipped.
        if (rowText(row, "branch_id") != warehouse || !(rowNumber(row, "reorder_qty") > 0))
            continue;
        QString supplierId;
        for (const Json& p : t.rows("product_master"))
            if (rowText(p, "id") == rowText(row, "product_master_id"))
                supplierId = rowText(p, "supplier_id");
        PurchaseOrderLine l;
        l.itemName = rowText(row, "name_en").isEmpty() ? rowText(row, "name") : rowText(row, "name_en");
        l.quantity = rowNumber(row, "reorder_qty");
        l.unit = rowText(row, "unit");
        if (const QString pm = rowText(row, "product_master_id"); !pm.isEmpty()) {
            l.productMasterId = pm;
            // Starts empty, so the first priced line with a creation time is taken and a later one
            // replaces it; equal times keep the line found first. Unpriced lines are passed over:
            // among the lines seeded above, the newest for Lemons has no price, so the 35 from
            // PO-3080 is used. With no priced line at all, unitPrice keeps its default.
            QString newest;
            for (const Json& it : items)
                if (rowText(it, "product_master_id") == pm && !rowField(it, "unit_price").is_null()
                    && rowText(it, "created_at") > newest) {
                    newest = rowText(it, "created_at");
                    l.unitPrice = rowNumber(it, "unit_price");
                }
        }
        bySupplier[supplierId] << l;
    }
    const Rows& tenants = t.rows("tenants");
    const Json tenant = tenants.empty() ? Json(nullptr) : rowField(tenants.front(), "id");
    // Read once, so all orders of this run build their numbers from the same moment and differ
    // only through the attempt counter.
    const qint64 ms = platform::clock().nowUtc().toMSecsSinceEpoch();
    const QString createdAt
        = platform::clock().nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    int created = 0;
    for (auto it = bySupplier.cbegin(); it != bySupplier.cend(); ++it) {
        bool pending = false;
        // All four conditions must hold on the same order. A smart order that has moved past the
        // draft stage, or one from an earlier day, does not stop a new one.
        for (const Json& o : orders)
            pending = pending
                || (rowText(o, "supplier_id") == it.key() && rowText(o, "notes") == smartNote
                    && poStage(rowText(o, "status")) == PoStage::Draft
                    && rowText(o, "created_at").startsWith(today));
        if (pending)
            continue;
        PurchaseOrderDraft d;
        d.category = QStringLiteral("warehouse");
        d.notes = smartNote;
        d.lines = it.value();
        // For the empty key both supplier fields of the draft are left unset. Otherwise the name
        // is the English one, or the Arabic one when that is empty.
        if (!it.key().isEmpty()) {
            d.supplierId = it.key();
            for (const Json& s : t.rows("suppliers"))
                if (rowText(s, "id") == it.key())
                    d.supplierName = rowText(s, "name_en").isEmpty() ? rowText(s, "name_ar") : rowText(s, "name_en");
        }
        d.branchId = warehouse;
        QString number;
        // Tries candidates until one is not in use. Orders written earlier in this loop are
        // already in the table, so their numbers count as taken and two suppliers cannot get the
        // same one.
        for (int attempt = 0; attempt < kPurchaseOrderNumberTries && number.isEmpty(); ++attempt) {
            const QString candidate = purchaseOrderNumber(ms, attempt);
            bool taken = false;
            for (const Json& o : orders)
                taken = taken || rowText(o, "po_number") == candidate;
            if (!taken)
                number = candidate;
        }
        // Thrown before the header or any line of this order is stored, so no order without a
        // number is left behind.
        if (number.isEmpty())
            throw std::runtime_error("no free order number");
        // Created before the rows are built, because the header and the lines must carry the same
        // order id.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Json header = purchaseOrderHeaderRow(d, number, createdAt);
        header["id"] = id.toStdString();
        // Other rows of this table always have a supplier key after seeding, so a draft without a
        // supplier gets an empty text instead of lacking the field.
        if (!header.contains("supplier"))
            header["supplier"] = "";
        header["tenant_id"] = tenant;
        orders.push_back(std::move(header));
        // Taken by value so that the fields can be added and the row then moved into the table.
        for (Json line : purchaseOrderLineRows(d, id)) {
            line["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
            // The lines share the order's creation time, and the price search of a later run
            // compares this field to find the newest line.
            line["created_at"] = createdAt.toStdString();
            line["tenant_id"] = tenant;
            items.push_back(std::move(line));
        }
        ++created;
    }
    // Counts the orders written in this run; suppliers passed over because of an existing draft
    // are not included.
    return created;
}

} // namespace

} // namespace app

// The first argument of the two registrations below is the name of the server function, the second
// the function that answers it. All three functions live in this file's unnamed namespace and
// cannot be registered from another one.
QUILLORA_DEMO_SEEDER(68_purchasing, app::dpoSeed)
QUILLORA_DEMO_RPC(receive_po, app::dpoReceive)
QUILLORA_DEMO_RPC(generate_purchase_orders, app::dpoGenerate)
