// The demo backend's stock: each outlet's stock rows beside the warehouse's, the
// warehouse's maximum and reorder quantities with the catalogue's suppliers, the stock
// valuation, transfers between branches with their lines and the two functions that
// move them on, and the waste log's entries with a photo.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_storage.h"
#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <array>
#include <stdexcept>

namespace app {

namespace {

// Fills the demo's stock tables and walks transfers through their steps. The table seeder
// completes warehouse rows and waste entries that already exist and appends outlet stock,
// valuation and transfers, so tenants, branches, suppliers, products and the warehouse's inventory
// must be in place before it runs. A separate storage seeder draws the photo that the first waste
// entry links to. Dispatch and receive look a transfer up through one helper that enforces the
// order pending, in_transit, received; they change the transfer and its lines but not the
// inventory quantities.
constexpr const char* kDemoStockBucket = "waste-photos";
// Used for the link in the waste log and for storing the image, so both sides must keep to this
// one name.
constexpr const char* kDemoStockPhoto = "waste_demo_spoiled_tomatoes.png";

// Builds fixed ids, the same on each run: "de7e0000" and 3 give
// de7e0000-0000-0000-0000-000000000003. An eight-character prefix makes 36 characters, well inside
// the buffer; snprintf would cut off anything longer.
std::string demoStockId(const char* prefix, int n)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s-0000-0000-0000-%012d", prefix, n);
    return buf;
}

// Transfer ids differ in their first characters: a transfer without a number is shown by them.
std::string demoStockTransferId(int n)
{
    // n counts from 1, so 1 picks the first head. With the prefix "0" the id has 17 characters
    // before its last group, so substr(17) keeps just the twelve digits; these keep ids distinct
    // when the heads repeat after four.
    static constexpr std::array<const char*, 4> heads { "a7c31e90", "b81d44f2", "c2e907aa", "d4f0b315" };
    return std::string(heads[std::size_t(n - 1) % heads.size()]) + "-5e0c-4a1b-9d2e-"
        + demoStockId("0", n).substr(17);
}

// Writes 14 as an integer and 6.5 as a fraction. Comparing the whole number with q again keeps a
// fraction from being stored rounded.
Json demoStockQty(double q)
{
    const std::optional<qint64> whole = wholeNumber(q);
    return whole && double(*whole) == q ? Json(*whole) : Json(q);
}

// One outlet stock row: what the branch holds against its minimum.
struct DemoOutletStock {
    // Index passed to demoOutletId; it also decides the brand of the row in demoStockSeed.
    int outlet;
    const char* nameEn;
    const char* nameAr;
    const char* unit;
    const char* category;
    double quantity;
    double minimum;
};

// Covers stock that is out (0 of 8), below its minimum (3 of 5), exactly at it (4 of 4) and above
// it (14 of 12), so keep such a mix when changing figures.
constexpr std::array<DemoOutletStock, 15> kDemoOutletStock { {
    { 0, "Tomatoes", "طماطم", "kg", "kitchen", 0, 8 },
    { 0, "Fresh Basil", "ريحان طازج", "bunch", "kitchen", 3, 5 },
    { 0, "Coffee Beans", "حبوب قهوة", "kg", "bar", 6.5, 4 },
    { 0, "Milk", "حليب", "L", "bar", 14, 12 },
    { 0, "Napkins", "مناديل", "pack", "general", 40, 20 },
    { 1, "Sea Bass", "قاروص", "kg", "kitchen", 0, 6 },
    { 1, "Lemons", "ليمون", "kg", "bar", 2, 5 },
    { 1, "Natural Coals", "فحم طبيعي", "box", "shisha", 4, 4 },
    { 1, "Basmati Rice", "أرز بسمتي", "kg", "kitchen", 22, 10 },
    { 1, "Fresh Mint", "نعناع طازج", "bunch", "bar", 9, 6 },
    { 2, "Mozzarella Cheese", "جبنة موتزاريلا", "kg", "kitchen", 1.5, 4 },
    { 2, "Croissant Dough", "عجينة كرواسون", "pcs", "kitchen", 60, 40 },
    { 2, "Vanilla Syrup", "شراب الفانيليا", "btl", "bar", 0, 3 },
    { 2, "Takeaway Boxes", "علب تيك أواي", "pcs", "general", 120, 150 },
    { 2, "Dish Soap", "صابون أطباق", "L", "general", 8, 3 },
} };

// The warehouse's ordering figures for some of its products, by English name.
struct DemoWarehousePlan {
    // Has to equal the warehouse row's name_en exactly; an entry that matches no row has no
    // effect.
    const char* nameEn;
    double maximum; // < 0: none
    double reorder; // < 0: none
    int supplier; // index into the suppliers; < 0: none
};

// Milk's maximum of 0 is a real value and is written as 0, which is why "none" is a negative
// number here. Tomatoes has both figures, Lemons a reorder quantity alone, and two entries have no
// supplier.
constexpr std::array<DemoWarehousePlan, 10> kDemoWarehousePlan { {
    { "Olive Oil", 80, -1, 0 },
    { "Flour", 300, -1, 0 },
    { "Tomatoes", 40, 36, 0 },
    { "Chicken Breast", 60, -1, 1 },
    { "Sea Bass", 30, -1, 1 },
    { "Mozzarella Cheese", 40, -1, 2 },
    { "Lemons", -1, 12, 2 },
    { "Coffee Beans", 40, -1, -1 },
    { "Mint Tobacco", 30, -1, -1 },
    { "Milk", 0, -1, 2 },
} };

// The total is not listed but computed while seeding: 24.5 kg at 720 gives 17640, and Lemons with
// nothing on hand gives 0.
struct DemoValuation {
    const char* name;
    double qty;
    double avgCost;
    const char* unit;
};

constexpr std::array<DemoValuation, 9> kDemoValuation { {
    { "Sea Bass", 42, 640, "kg" },
    { "Chicken Breast", 85, 215, "kg" },
    { "Olive Oil", 64, 310, "L" },
    { "Coffee Beans", 24.5, 720, "kg" },
    { "Mozzarella Cheese", 30, 380, "kg" },
    { "Basmati Rice", 120, 78, "kg" },
    { "Flour", 180, 28, "kg" },
    { "Milk", 96, 42, "L" },
    { "Lemons", 0, 35, "kg" },
} };

// Gives null when no branch has the outlet's id, so the rows built from it then carry a null
// brand.
Json demoStockBrandOf(const DemoTables& t, int outlet)
{
    for (const Json& b : t.rows("branches"))
        if (rowText(b, "id") == QString::fromLatin1(demoOutletId(outlet)))
            return rowField(b, "brand_id");
    return nullptr;
}

void demoStockSeed(DemoTables& t)
{
    const Rows& tenants = t.rows("tenants");
    const Json tenant = tenants.empty() ? Json(nullptr) : rowField(tenants.front(), "id");
    // Outlet 0 supplies the first brand and outlet 2 the second; outlet 1 is treated as part of
    // the first.
    const std::array<Json, 2> brands { demoStockBrandOf(t, 0), demoStockBrandOf(t, 2) };
    const Rows& suppliers = t.rows("suppliers");
    Rows& products = t.ensure("product_master");
    Rows& inventory = t.ensure("inventory");

    // The warehouse's rows: one stock figure set for both readers, a brand for every
    // row (the group-wide products under the first brand), and the ordering figures.
    const QString warehouse = QString::fromLatin1(demoKitchenId());
    // Runs before the outlet rows are appended further down: push_back may move the rows, which
    // would break a loop still holding references to them.
    for (Json& row : inventory) {
        if (rowText(row, "branch_id") != warehouse)
            continue;
        // Both pairs of keys must hold the same figures, so they are copied from the row and not
        // set separately.
        row["current_stock"] = rowField(row, "quantity");
        row["minimum_stock"] = rowField(row, "min_quantity");
        Json brand = nullptr;
        for (const Json& p : products)
            if (rowText(p, "id") == rowText(row, "product_master_id"))
                brand = rowField(p, "brand_id");
        row["brand_id"] = brand.is_null() ? brands[0] : brand;
        // Set to null first so that warehouse rows without a plan have the keys as well; a
        // matching plan overwrites them.
        row["max_quantity"] = nullptr;
        row["reorder_qty"] = nullptr;
        for (const DemoWarehousePlan& plan : kDemoWarehousePlan) {
            if (rowText(row, "name_en") != QString::fromUtf8(plan.nameEn))
                continue;
            if (plan.maximum >= 0)
                row["max_quantity"] = demoStockQty(plan.maximum);
            if (plan.reorder >= 0)
                row["reorder_qty"] = demoStockQty(plan.reorder);
            // The supplier belongs to the product, not to the stock row, so it is written to the
            // product the row points at. An index beyond the seeded suppliers is skipped.
            if (plan.supplier >= 0 && std::size_t(plan.supplier) < suppliers.size())
                for (Json& p : products)
                    if (rowText(p, "id") == rowText(row, "product_master_id"))
                        p["supplier_id"] = rowField(suppliers[std::size_t(plan.supplier)], "id");
        }
    }
    // Gives the remaining products the key with null, while a supplier set above or earlier stays.
    for (Json& p : products)
        if (!p.contains("supplier_id"))
            p["supplier_id"] = nullptr;

    int n = 0;
    for (const DemoOutletStock& s : kDemoOutletStock) {
        // Index into brands: outlets 0 and 1 take the first, outlet 2 the second.
        const std::size_t brand = s.outlet == 2 ? 1 : 0;
        // Outlet rows are not tied to a catalogue product, hence the null product_master_id, and
        // their stock and minimum go under both pairs of keys as for the warehouse.
        inventory.push_back(Json { { "id", demoStockId("de7e0000", ++n) }, { "name", s.nameAr },
            { "name_en", s.nameEn }, { "unit", s.unit }, { "category", s.category },
            { "branch_id", demoOutletId(s.outlet) }, { "brand_id", brands[brand] },
            { "product_master_id", nullptr }, { "quantity", demoStockQty(s.quantity) },
            { "min_quantity", demoStockQty(s.minimum) }, { "max_quantity", nullptr },
            { "reorder_qty", nullptr }, { "current_stock", demoStockQty(s.quantity) },
            { "minimum_stock", demoStockQty(s.minimum) }, { "tenant_id", tenant } });
    }

    // The valuation the ledger gives (kept when another part of the demo fills it).
    Rows& valuation = t.ensure("stock_on_hand");
    if (valuation.empty()) {
        // The product ids come from a number series of their own and do not refer to rows of
        // product_master.
        int v = 0;
        for (const DemoValuation& d : kDemoValuation)
            valuation.push_back(Json { { "product_id", demoStockId("de7f0000", ++v) },
                { "product_name", d.name }, { "qty_on_hand", demoStockQty(d.qty) },
                { "avg_cost", demoStockQty(d.avgCost) }, { "total_value", demoStockQty(d.qty * d.avgCost) },
                { "unit", d.unit }, { "tenant_id", tenant } });
    }

    // Transfers: one of each step, newest first by date.
    const QDate today = platform::clock().nowLocal().date();
    struct Transfer {
        const char* number; // nullptr: none
        int daysAgo;
        const char* status;
        int from;
        int to;
    };
    // Lines refer to these entries by position, so inserting or reordering one means renumbering
    // the lines below.
    static constexpr std::array<Transfer, 4> transfers { {
        { "TR-1042", 0, "pending", 0, 1 },
        { nullptr, 1, "in_transit", 1, 2 },
        { "TR-1038", 3, "received", 2, 0 },
        { "TR-1031", 8, "cancelled", 0, 2 },
    } };
    struct Line {
        // Position in the transfers above, counted from 0; the ids count from 1, so one is added
        // when the line is written.
        int transfer;
        const char* name;
        double sent;
        double received; // < 0: none
        const char* unit; // nullptr: none
    };
    // Mozzarella shows a short delivery, 5 sent and 4 received. The lines of the transfer on its
    // way have no received figure, which leaves them for demoStockReceive to fill.
    static constexpr std::array<Line, 7> lines { {
        { 0, "Tomatoes", 5, -1, "kg" },
        { 0, "Fresh Basil", 2, -1, "bunch" },
        { 1, "Lemons", 3, -1, "kg" },
        { 1, "Fresh Mint", 4, -1, nullptr },
        { 2, "Croissant Dough", 40, 40, "pcs" },
        { 2, "Mozzarella Cheese", 5, 4, "kg" },
        { 3, "Napkins", 10, -1, "pack" },
    } };
    Rows& transferRows = t.ensure("stock_transfers");
    Rows& lineRows = t.ensure("stock_transfer_lines");
    int k = 0;
    for (const Transfer& tr : transfers)
        transferRows.push_back(Json { { "id", demoStockTransferId(++k) },
            { "transfer_no", tr.number ? Json(tr.number) : Json(nullptr) },
            { "transfer_date", today.addDays(-tr.daysAgo).toString(Qt::ISODate).toStdString() },
            { "status", tr.status }, { "from_branch_id", demoOutletId(tr.from) },
            { "to_branch_id", demoOutletId(tr.to) }, { "tenant_id", tenant } });
    int l = 0;
    for (const Line& line : lines)
        lineRows.push_back(Json { { "id", demoStockId("de810000", ++l) },
            { "transfer_id", demoStockTransferId(line.transfer + 1) }, { "product_id", nullptr },
            { "product_name", line.name }, { "qty_sent", demoStockQty(line.sent) },
            { "qty_received", line.received < 0 ? Json(nullptr) : demoStockQty(line.received) },
            { "unit", line.unit ? Json(line.unit) : Json(nullptr) }, { "unit_cost", nullptr },
            { "tenant_id", tenant } });

    // The waste log's entries as the branches wrote them; the first one has its photo.
    struct Waste {
        const char* item;
        double quantity;
        const char* unit;
        const char* category;
        const char* reason; // nullptr: none
    };
    static constexpr std::array<Waste, 5> waste { {
        { "Tomatoes", 3, "kg", "Food", "Spoiled in the walk-in" },
        { "Milk", 4, "L", "Beverage", "Past its date" },
        { "Croissant Dough", 24, "pcs", "Food", nullptr },
        { "Takeaway Boxes", 30, "pcs", "Packaging", "Crushed in delivery" },
        { "Grilled Chicken", 6, "portions", "Food", "Returned by guests" },
    } };
    // Needed just to form the public address; the image itself is stored by the storage seeder at
    // the end.
    auto bucket = platform::backend::BackendClient::instance().storage(QString::fromLatin1(kDemoStockBucket));
    Rows& wasteRows = t.ensure("waste_log");
    const QDateTime now = platform::clock().nowUtc();
    int w = 0;
    // Rewrites the rows the waste log already has, in table order, and adds none: with fewer than
    // five rows the last entries go unused, and rows after the fifth stay as they are.
    for (Json& row : wasteRows) {
        if (w >= int(waste.size()))
            break;
        const Waste& e = waste[std::size_t(w)];
        row["item_name"] = e.item;
        row["quantity"] = demoStockQty(e.quantity);
        row["unit"] = e.unit;
        row["category"] = e.category;
        row["reason"] = e.reason ? Json(e.reason) : Json(nullptr);
        row["photo_url"] = w == 0
            ? Json(bucket.getPublicUrl(QString::fromLatin1(kDemoStockPhoto)).toStdString())
            : Json(nullptr);
        // Spaces the entries 20 hours apart, starting two hours ago: the second is 22 hours old
        // and the fifth 82. A time already present is kept.
        if (!row.contains("created_at"))
            row["created_at"] = DemoStore::_isoUtc(now.addSecs(-3600LL * (2 + 20 * w)));
        ++w;
    }
    t.ensure("po_items");
}

// Draws the picture in code and returns it as PNG bytes, so the demo needs no image file.
QByteArray demoStockWastePhoto()
{
    QImage img(640, 480, QImage::Format_RGB32);
    img.fill(QColor(0x5C, 0x55, 0x46));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8A, 0x81, 0x77));
    p.drawRoundedRect(QRectF(60, 300, 520, 140), 30, 30);
    // Seven overlapping shapes with centres from x = 130 to 502, every second one 30 pixels
    // higher; the colour is derived from i, so the picture is the same each time.
    for (int i = 0; i < 7; ++i) {
        p.setBrush(QColor(170 + 10 * (i % 3), 40 + 12 * i, 30));
        p.drawEllipse(QPointF(130 + 62 * i, 320 - (i % 2) * 30), 46, 42);
        p.setBrush(QColor(60, 90, 40));
        p.drawEllipse(QPointF(130 + 62 * i, 282 - (i % 2) * 30), 10, 6);
    }
    // Painting has to be finished before the image is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// Finds the transfer and checks its step in one go; an unknown id or another status throws, so
// callers change nothing in that case. The pointer leads into the table itself, so use it before
// rows are added or removed.
Json* demoStockTransfer(const Json& params, const char* expected)
{
    const QString id = toText(rowField(params, "p_transfer_id"));
    for (Json& row : DemoStore::tables().ensure("stock_transfers"))
        if (rowText(row, "id") == id) {
            if (rowText(row, "status") != QLatin1String(expected))
                throw std::runtime_error(std::string("transfer is not ") + expected);
            return &row;
        }
    throw std::runtime_error("transfer not found");
}

// Moves a pending transfer on. A second call finds in_transit and throws, so a transfer cannot be
// dispatched twice.
Json demoStockDispatch(const Json& params)
{
    (*demoStockTransfer(params, "pending"))["status"] = "in_transit";
    return nullptr;
}

// Lines without a received figure are taken as fully delivered, so 3 sent becomes 3 received,
// while a count already entered, such as 4 of 5, is kept. The status changes after the lines.
Json demoStockReceive(const Json& params)
{
    Json* transfer = demoStockTransfer(params, "in_transit");
    const QString id = rowText(*transfer, "id");
    for (Json& line : DemoStore::tables().ensure("stock_transfer_lines"))
        if (rowText(line, "transfer_id") == id && rowField(line, "qty_received").is_null())
            line["qty_received"] = rowField(line, "qty_sent");
    (*transfer)["status"] = "received";
    return nullptr;
}

} // namespace

} // namespace app

QUILLORA_DEMO_SEEDER(67_stock, app::demoStockSeed)
QUILLORA_DEMO_STORAGE_SEEDER(67_stock, [](app::DemoTables&, app::DemoStorage& storage) {
    // Must use the same bucket and name as the photo_url written by demoStockSeed, or the link
    // would lead to nothing.
    storage.put(app::kDemoStockBucket, app::kDemoStockPhoto, app::demoStockWastePhoto(), "image/png");
})
QUILLORA_DEMO_RPC(dispatch_transfer, app::demoStockDispatch)
QUILLORA_DEMO_RPC(receive_transfer, app::demoStockReceive)
QUILLORA_DEMO_INSERT_DEFAULTS(stock_transfers, [](app::Json& row) {
    // A new transfer without a status starts as pending, the one status demoStockDispatch accepts;
    // a status given by the caller is kept.
    if (!row.contains("status") || row["status"].is_null())
        row["status"] = "pending";
})
