// The demo backend's stock counts and stock records: a cost catalogue with its ledger
// (opening balances, receipts, waste) read back through the stock view, cycle counts in
// every state with their lines, the two count functions (loading a count's lines from
// the branch's stock, and approving it, which posts the adjustments to the ledger),
// barcodes on part of the ordering catalogue with the online barcode lookup, and recent
// kitchen batch labels.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDateTime>
#include <QTimeZone>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>

namespace app {

namespace {

// The seeder fills the ledger, products, count sessions, barcodes and labels from one product
// table, and the handlers below work on those same store tables. A count moves from open to
// counting when its lines are loaded, and from review to approved when its differences are posted.
// Both steps check the status first, so neither can run twice on one session. The stock view keeps
// no figures of its own: it sums the ledger at each call, so an approval shows up in the next
// read. Seeded rows and handler rows use different id prefixes, which keeps their ids apart.
struct DemoCountProduct {
    const char* name;
    const char* unit;
    const char* category;
    double onHand;
    double unitCost;
};

// The position in this table is the product's identity: it gives the id, picks which products get
// a waste movement and which ones a seeded spot count takes. A row put in the middle shifts all of
// these, so new products belong at the end. A null unit becomes JSON null.
constexpr std::array<DemoCountProduct, 14> kDemoCountProducts { {
    { "Mozzarella", "kg", "Dairy", 42, 310 },
    { "Whole Milk", "L", "Dairy", 120, 38 },
    { "Butter", "kg", "Dairy", 18.5, 420 },
    { "Beef Mince", "kg", "Meat", 35, 520 },
    { "Chicken Breast", "kg", "Poultry", 60, 190 },
    { "Shrimp", "kg", "Seafood", 9.25, 780 },
    { "Tomatoes", "kg", "Vegetables", 75, 22 },
    { "Onions", "kg", "Vegetables", 90, 14 },
    { "Lemons", "kg", "Fruits", 0, 45 },
    { "Basmati Rice", "kg", "Dry Goods", 150, 72 },
    { "Cola Cans", "pcs", "Beverages", 480, 11 },
    { "Double Apple Tobacco", "pack", "Tobacco", 24, 95 },
    { "Dish Soap", "L", "Cleaning", 16, 60 },
    { "Natural Coals", nullptr, "Coal", 30, 55 },
} };

// The number is padded to twelve digits, so an eight-character prefix gives the 36-character shape
// of a UUID: "dcs00001" and 2 give dcs00001-0000-4000-8000-000000000002. The buffer has room for
// that and the closing zero.
std::string demoCountId(const char* prefix, int n)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s-0000-4000-8000-%012d", prefix, n);
    return buf;
}

std::string demoCountProductId(int i)
{
    // Positions start at 0 but ids at 1, so the first product ends in 000000000001.
    return demoCountId("dcp00001", i + 1);
}

// Seeded moments hang off noon (UTC) of the business day, so two seedings on one day agree.
QDateTime demoCountBase()
{
    // The business date can differ from the UTC date around midnight, so it is worked out first
    // and noon is then set on it.
    return QDateTime(cairoBusinessDateOf(platform::clock().nowUtc()), QTime(12, 0), QTimeZone::utc());
}

// The argument counts back from noon: 3600 gives 11:00 UTC on the business day, and 0 gives noon
// itself.
std::string demoCountIso(qint64 secsAgo)
{
    return demoCountBase().addSecs(-secsAgo).toString(Qt::ISODateWithMs).toStdString();
}

std::string demoCountDay(int daysAgo)
{
    return demoCountBase().date().addDays(-daysAgo).toString(Qt::ISODate).toStdString();
}

// A branch's stock of a product: the ledger figure shifted a little per branch.
double demoCountBranchQty(int product, const std::string& branchId)
{
    const DemoCountProduct& p = kDemoCountProducts[std::size_t(product)];
    // A product without stock stays at zero in every branch, which is what lets spot counts leave
    // it out.
    if (p.onHand <= 0)
        return 0;
    // The share is one of 0.25, 0.30, 0.35, 0.40 and 0.45, picked by the branch id's hash. The
    // standard promises equal hashes only within one run of a program, so nothing should depend on
    // a certain branch getting a certain share.
    const double share = 0.25 + 0.05 * double(std::hash<std::string> {}(branchId) % 5);
    // Rounds to the nearest quarter unit: 42 at a share of 0.30 is 12.6, times 4 is 50.4, rounded
    // 50, which gives 12.5.
    return std::round(p.onHand * share * 4) / 4;
}

// An empty counted value leaves both counted_qty and counted_at null, which marks the line as not
// yet counted; a counted zero is a real count and must stay distinct from it.
Json demoCountLine(const std::string& id, const std::string& session, int product, double system,
    std::optional<double> counted)
{
    const DemoCountProduct& p = kDemoCountProducts[std::size_t(product)];
    return Json { { "id", id }, { "session_id", session }, { "product_id", demoCountProductId(product) },
        { "product_name", p.name }, { "unit", p.unit ? Json(p.unit) : Json(nullptr) },
        { "system_qty", system }, { "unit_cost", p.unitCost },
        { "counted_qty", counted ? Json(*counted) : Json(nullptr) },
        { "counted_at", counted ? Json(demoCountIso(3600)) : Json(nullptr) }, { "notes", nullptr } };
}

// Shared by the lines of newly loaded counts and the adjustments of approvals. It only goes up, so
// ids made in one run do not repeat under either prefix.
int demoCountLineSerial = 1000;

void demoCountsSeed(DemoTables& t)
{

    Rows& products = t.ensure("global_products");
    Rows& moves = t.ensure("inventory_movements");
    for (int i = 0; i < int(kDemoCountProducts.size()); ++i) {
        const DemoCountProduct& p = kDemoCountProducts[std::size_t(i)];
        products.push_back(Json { { "id", demoCountProductId(i) }, { "tenant_id", "demo" },
            { "name", p.name }, { "unit", p.unit ? Json(p.unit) : Json(nullptr) }, { "category", p.category },
            { "status", "verified" }, { "created_at", demoCountIso(40 * 86400LL) } });
        // Every third product opens 4 higher because the waste movement below takes 4 away again,
        // so the ledger ends on the table's figure: Mozzarella opens at 46 and ends at 42.
        const double opening = p.onHand + (i % 3 == 0 ? 4 : 0);
        // Each product has a block of three movement numbers, so the opening row (i * 3 + 1) and
        // the waste row (i * 3 + 2) cannot meet a neighbour's.
        moves.push_back(Json { { "id", demoCountId("dcm00001", i * 3 + 1) },
            { "product_id", demoCountProductId(i) }, { "movement_type", "opening_balance" },
            { "movement_date", demoCountDay(30) }, { "qty", opening }, { "unit_cost", p.unitCost },
            { "notes", "Opening stock" }, { "total_value", opening * p.unitCost } });
        // Waste carries no unit cost, and its negative quantity keeps it out of the average cost
        // in the stock view; it lowers the quantity only.
        if (i % 3 == 0)
            moves.push_back(Json { { "id", demoCountId("dcm00001", i * 3 + 2) },
                { "product_id", demoCountProductId(i) }, { "movement_type", "waste" },
                { "movement_date", demoCountDay(3) }, { "qty", -4 }, { "unit_cost", nullptr },
                { "notes", "Spoiled in the walk-in" }, { "total_value", -4 * p.unitCost } });
    }

    Rows& sessions = t.ensure("cycle_count_sessions");
    Rows& lines = t.ensure("cycle_count_lines");
    struct Seeded {
        int outlet;
        const char* type;
        const char* category;
        const char* status;
        qint64 ageSecs;
        int counted; // lines counted; -1: no lines
    };
    // A count of 99 is above the number of products, so all lines of that session are counted,
    // while 1 leaves the session half done. The open session has no lines, because loading them is
    // the job of demoOpenCycleCount, which adds without looking for existing ones.
    const std::array<Seeded, 4> seeded { {
        { 0, "full", nullptr, "open", 2 * 3600, -1 },
        { 1, "category", "Dairy", "counting", 26 * 3600, 1 },
        { 2, "spot", nullptr, "review", 3 * 86400LL, 99 },
        { 0, "full", nullptr, "approved", 12 * 86400LL, 99 },
    } };
    int lineNo = 1;
    for (int k = 0; k < int(seeded.size()); ++k) {
        const Seeded& s = seeded[std::size_t(k)];
        const std::string id = demoCountId("dcs00001", k + 1);
        const std::string branch = demoOutletId(s.outlet);
        // Only the approved session has a closing time, two hours after its opening: taking 7200
        // from the age gives a later moment.
        sessions.push_back(Json { { "id", id }, { "branch_id", branch }, { "count_type", s.type },
            { "category_filter", s.category ? Json(s.category) : Json(nullptr) }, { "notes", nullptr },
            { "status", s.status }, { "opened_at", demoCountIso(s.ageSecs) },
            { "created_at", demoCountIso(s.ageSecs) },
            { "closed_at",
                std::string(s.status) == "approved" ? Json(demoCountIso(s.ageSecs - 7200)) : Json(nullptr) },
            { "tenant_id", "demo" } });
        if (s.counted < 0)
            continue;
        // Numbers the lines kept for this session rather than the products, so the pattern of
        // differences does not depend on which products were skipped.
        int made = 0;
        for (int p = 0; p < int(kDemoCountProducts.size()); ++p) {
            const DemoCountProduct& prod = kDemoCountProducts[std::size_t(p)];
            if (s.category && std::string(prod.category) != s.category)
                continue;
            const double system = demoCountBranchQty(p, branch);
            // A seeded spot count takes products with stock at even positions only, which keeps it
            // short.
            if (std::string(s.type) == "spot" && (system <= 0 || p % 2))
                continue;
            std::optional<double> counted;
            if (made < s.counted) // a few differences: a shortage, a surplus, a near-match
                counted = made % 4 == 1 ? system - 1.5 : made % 4 == 2 ? system + 2 : system + 0.0004;
            // The line number runs on across sessions, since a restart for each one would repeat
            // ids.
            lines.push_back(demoCountLine(demoCountId("dcl00001", lineNo++), id, p, system, counted));
            ++made;
        }
    }

    // Barcodes on part of the ordering catalogue.
    int n = 0;
    // The rows are changed in place, so the catalogue has to be filled before this runs; an empty
    // table simply gets no barcodes. Of each three rows the first is confirmed, the second
    // unverified and the third left alone.
    for (Json& row : t.ensure("product_master")) {
        const int k = n++;
        if (k % 3 == 2)
            continue;
        char code[24];
        // Eight fixed digits and five counted ones make a 13-digit code: the first row gets
        // 6221234500100.
        std::snprintf(code, sizeof code, "62212345%05d", 100 + k);
        row["barcode"] = code;
        row["barcode_source"] = k % 3 == 0 ? "scan" : "lookup";
        row["barcode_status"] = k % 3 == 0 ? "confirmed" : "unverified";
    }

    // Recent kitchen labels: one expired, one expiring, two fresh.
    Rows& labels = t.ensure("kitchen_labels");
    // Noon of the business day in local time, not the clock's reading; the label dates below are
    // local text, while created_at stays in UTC.
    const QDateTime now = demoCountBase().toTimeZone(platform::clock().localZone());
    struct Label {
        const char* name;
        qint64 expiresInSecs;
    };
    const std::array<Label, 4> seededLabels { { { "Alfredo Sauce", 30 * 3600 },
        { "Tomato Basil Soup", 20 * 3600 }, { "Chicken Stock", -3600 }, { "صلصة الطحينة", 60 * 3600 } } };
    for (int k = 0; k < int(seededLabels.size()); ++k) {
        const Label& l = seededLabels[std::size_t(k)];
        // Each label is made 90 minutes before the previous one, and the batch takes its date from
        // this moment.
        const QDateTime made = now.addSecs(-(k + 1) * 5400);
        const std::string batch = "BT-" + made.toString(QStringLiteral("yyyyMMdd")).toStdString() + "-"
            + std::to_string(41000000 + k * 137);
        // Sixteen characters of ISO text end at the minute, which drops the seconds and any zone
        // offset.
        labels.push_back(
            Json { { "id", demoCountId("dkl00001", k + 1) }, { "label_id", batch }, { "name", l.name },
                { "batch", batch }, { "production_date", made.toString(Qt::ISODate).left(16).toStdString() },
                { "expiry_date", now.addSecs(l.expiresInSecs).toString(Qt::ISODate).left(16).toStdString() },
                { "quantity", "5kg" }, { "chef", "Omar" }, { "notes", "" },
                { "created_at", demoCountIso((k + 1) * 5400) } });
    }
}

// Gives a pointer to the stored row, so the handlers' status changes land in the table itself.
// Null means no such session, and both callers turn that into an error.
Json* demoCountSession(DemoTables& t, const QString& id)
{
    for (Json& r : t.ensure("cycle_count_sessions"))
        if (rowText(r, "id") == id)
            return &r;
    return nullptr;
}

Json demoOpenCycleCount(const Json& params)
{
    DemoTables& t = DemoStore::tables();
    Json* session = demoCountSession(t, rowText(params, "p_session_id"));
    if (!session)
        throw std::runtime_error("cycle count not found");
    // Without this check a second call would add every line again.
    if (rowText(*session, "status") != QLatin1String("open"))
        throw std::runtime_error("cycle count is not open");
    const std::string sessionId = rowText(*session, "id").toStdString();
    const std::string branch = rowText(params, "p_branch_id").toStdString();
    const QString type = rowText(params, "p_count_type");
    const QString category = rowText(params, "p_category");
    Rows& lines = t.ensure("cycle_count_lines");
    for (int p = 0; p < int(kDemoCountProducts.size()); ++p) {
        const DemoCountProduct& prod = kDemoCountProducts[std::size_t(p)];
        const double system = demoCountBranchQty(p, branch);
        // A full count passes both filters and so also lists products with no stock, such as
        // Lemons at zero.
        if (type == QLatin1String("category") && category != QLatin1String(prod.category))
            continue;
        if (type == QLatin1String("spot") && system <= 0)
            continue;
        // The system quantity is fixed at this moment, and the counted one stays empty until
        // someone counts.
        lines.push_back(
            demoCountLine(demoCountId("dcl00002", ++demoCountLineSerial), sessionId, p, system, {}));
    }
    (*session)["status"] = "counting";
    return nullptr;
}

Json demoApproveCycleCount(const Json& params)
{
    DemoTables& t = DemoStore::tables();
    Json* session = demoCountSession(t, rowText(params, "p_session_id"));
    if (!session)
        throw std::runtime_error("cycle count not found");
    // Only a count under review is approved, once.
    if (rowText(*session, "status") != QLatin1String("review"))
        throw std::runtime_error("cycle count is not under review");
    const QString id = rowText(*session, "id");
    Rows& moves = t.ensure("inventory_movements");
    int posted = 0;
    // Lines nobody counted are skipped; reading them as zero would write off their whole stock.
    for (const Json& line : t.ensure("cycle_count_lines")) {
        if (rowText(line, "session_id") != id || rowField(line, "counted_qty").is_null())
            continue;
        // Counted minus system, so a shortage is negative. Rounding to nine decimals removes the
        // noise of the subtraction before the limit is applied.
        const double d = roundHalfAway(rowNumber(line, "counted_qty") - rowNumber(line, "system_qty"), 9);
        if (std::abs(d) < 0.001)
            continue;
        // The value has the sign of the difference: 1.5 kg of Butter short at 420 posts -630.
        moves.push_back(Json { { "id", demoCountId("dcm00002", ++demoCountLineSerial) },
            { "product_id", rowField(line, "product_id") }, { "movement_type", "adjustment" },
            { "movement_date", demoCountDay(0) }, { "qty", d }, { "unit_cost", rowField(line, "unit_cost") },
            { "notes", "Cycle count" }, { "total_value", d * rowNumber(line, "unit_cost") },
            { "branch_id", rowField(*session, "branch_id") } });
        ++posted;
    }
    (*session)["status"] = "approved";
    (*session)["closed_at"] = demoCountIso(0);
    // The answer is the number of adjustments posted, which can be lower than the number of
    // counted lines.
    return posted;
}

// The stock view: per product of the ledger, its quantity, average receipt cost and value.
Rows demoStockOnHand()
{
    const DemoTables& t = DemoStore::tables();
    // The quantity sums all movements, while the two cost sums take only incoming ones with a
    // price, so that stock going out does not move the average.
    struct Acc {
        double qty = 0;
        double costQty = 0;
        double costSum = 0;
    };
    std::map<std::string, Acc> acc;
    // The map sorts by id, so this list keeps the order in which products first appear in the
    // ledger.
    std::vector<std::string> order;
    for (const Json& m : t.rows("inventory_movements")) {
        const Json& pid = rowField(m, "product_id");
        if (!pid.is_string())
            continue;
        const std::string id = pid.get<std::string>();
        // Has to come before acc[id], which creates the entry and would make each product look
        // already seen.
        if (!acc.count(id))
            order.push_back(id);
        Acc& a = acc[id];
        const double q = rowNumber(m, "qty");
        a.qty += q;
        if (q > 0 && !rowField(m, "unit_cost").is_null()) {
            a.costQty += q;
            a.costSum += q * rowNumber(m, "unit_cost");
        }
    }
    Rows out;
    for (const std::string& id : order) {
        const Acc& a = acc[id];
        // A product of the ledger that the catalogue does not hold keeps a null name and unit but
        // is still listed.
        Json name = nullptr;
        Json unit = nullptr;
        for (const Json& p : t.rows("global_products"))
            if (rowText(p, "id") == QString::fromStdString(id)) {
                name = rowField(p, "name");
                unit = rowField(p, "unit");
            }
        // Lemons open at 0 and have no priced receipt, so the average is 0 instead of a division
        // by zero. Mozzarella has 46 at 310 and 4 wasted: average 310, value 42 * 310 = 13020.
        const double avg = a.costQty > 0 ? a.costSum / a.costQty : 0;
        out.push_back(Json { { "product_id", id }, { "product_name", name }, { "qty_on_hand", a.qty },
            { "avg_cost", avg }, { "total_value", roundHalfAway(a.qty * avg, 2) }, { "unit", unit } });
    }
    return out;
}

// Online suggestions for a product name: two candidates for a known word, none else.
Json demoEanLookup(const Json& body)
{
    const QString query = rowText(body, "query").trimmed();
    // A blank name or a lone dash is a successful answer with no candidates, not an error.
    if (query.isEmpty() || query == QStringLiteral("—"))
        return Json { { "ok", true }, { "candidates", Json::array() } };
    const QString lower = query.toLower();
    Json candidates = Json::array();
    const std::string name = query.toStdString();
    // The lower-case text is hashed, so "Butter" and "butter" get the same codes, and the
    // remainder keeps the hash within the five digits that the formats below allow for.
    const std::size_t h = std::hash<std::string> {}(lower.toStdString()) % 100000;
    char a[16];
    char b[16];
    std::snprintf(a, sizeof a, "622%05zu1234", h);
    std::snprintf(b, sizeof b, "500%05zu5678", h);
    candidates.push_back(
        Json { { "code", a }, { "name", name + " 1 kg" }, { "brands", "Nile Valley Foods" } });
    candidates.push_back(Json { { "code", b }, { "name", name }, { "brands", "" } });
    return Json { { "ok", true }, { "candidates", candidates } };
}

} // namespace

} // namespace app

// The functions above have internal linkage, so they can be registered by name only from within
// this source.
QUILLORA_DEMO_SEEDER(75_counts, app::demoCountsSeed)
QUILLORA_DEMO_RPC(open_cycle_count, app::demoOpenCycleCount)
QUILLORA_DEMO_RPC(approve_cycle_count, app::demoApproveCycleCount)
QUILLORA_DEMO_VIEW(stock_on_hand, app::demoStockOnHand)
QUILLORA_DEMO_FUNCTION(ean_lookup, "ean-lookup", app::demoEanLookup)
