// Revenue control in demo mode: the keys the database holds on card settlements and
// income audits, the backend-filled card subtotal, a month of till counts for the cash
// variance log, and the settlement-slip reading. Sales rows (the point-of-sale figures
// the scanner reconciles against and the service charge sums) come from the built-in
// seeding.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_store.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDate>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace app {

namespace {

bool demoSetlHasKey(const DemoTables& t, std::string_view table, const std::vector<std::string>& columns)
{
    for (const DemoUniqueKey& k : t.schema().uniqueKeys(table))
        if (k.columns == columns)
            return true;
    return false;
}

void demoSetlDeclare(DemoTables& t, std::string_view table, std::vector<std::string> columns)
{
    if (!demoSetlHasKey(t, table, columns))
        t.schema().declareUnique(table, std::move(columns));
}

// The outlets (active, not back office) in table order.
Rows demoSetlOutlets(const DemoTables& t)
{
    Rows out;
    for (const Json& b : t.rows("branches"))
        if (rowFlag(b, "is_active") && !rowFlag(b, "is_back_office"))
            out.push_back(b);
    return out;
}

std::string demoSetlLocalDay(int daysAgo)
{
    return platform::clock().nowLocal().date().addDays(-daysAgo).toString(Qt::ISODate).toStdString();
}

void demoSetlSeedCashVariance(DemoTables& t)
{
    struct Count {
        int outlet;
        int daysAgo;
        double expected;
        double actual;
        const char* notes;
    };
    static constexpr std::array<Count, 9> kCounts { {
        { 0, 0, 18650, 18650, nullptr },
        { 1, 0, 14220, 14180, "Coins short in the float" },
        { 0, 1, 21400, 20780, "Refund not entered on the POS" },
        { 2, 1, 9350, 9410, nullptr },
        { 1, 2, 15980, 15980, nullptr },
        { 0, 3, 17720, 17735, nullptr },
        { 2, 4, 8840, 8200, "Cashier changed mid-shift; statement taken" },
        { 1, 5, 16110, 16230, "Tip left in the drawer" },
        { 0, 6, 19900, 19880, nullptr },
    } };
    const Rows outlets = demoSetlOutlets(t);
    if (outlets.empty())
        return;
    Rows& rows = t.ensure("cash_variance");
    for (const Count& c : kCounts) {
        const Json& branch = outlets[std::size_t(c.outlet) % outlets.size()];
        Json row { { "id", DemoStore::newId() }, { "branch_id", rowField(branch, "id") },
            { "date", demoSetlLocalDay(c.daysAgo) }, { "expected", c.expected }, { "actual", c.actual },
            { "variance", c.actual - c.expected } };
        row["notes"] = c.notes ? Json(c.notes) : Json(nullptr);
        row["tenant_id"] = rowField(branch, "tenant_id");
        row["created_at"] = demoSetlLocalDay(c.daysAgo) + "T22:30:00Z";
        rows.push_back(std::move(row));
    }
}

// The seeded receipt alerts point at the receipts they speak of, so the alerts screen
// leads a reviewer to them; a flagged receipt carries the reason it was flagged.
void demoSetlLinkReceiptAlerts(DemoTables& t)
{
    struct Link {
        const char* type;
        const char* table;
        const char* reason;
    };
    static constexpr std::array<Link, 2> kLinks { {
        { "void_unsigned", "void_authorizations", "Only 2 of 3 required signatures on the slip" },
        { "signed_unsigned", "signed_receipts", "Only 1 of 3 required signatures on the receipt" },
    } };
    for (const Link& l : kLinks) {
        Rows* records = t.find(l.table);
        if (!records || records->empty())
            continue;
        Json& record = records->front();
        if (rowFlag(record, "is_flagged") && rowText(record, "flag_reason").isEmpty())
            record["flag_reason"] = l.reason;
        for (Json& a : t.ensure("alerts"))
            if (rowText(a, "type") == QLatin1String(l.type) && rowField(a, "ref_id").is_null()) {
                a["ref_table"] = l.table;
                a["ref_id"] = rowField(record, "id");
                break;
            }
    }
}

void demoSetlSeed(DemoTables& t)
{
    demoSetlLinkReceiptAlerts(t);
    // One slip per terminal, batch and day of a branch; one audit per branch and day.
    demoSetlDeclare(
        t, "card_settlements", { "tenant_id", "branch_id", "settled_on", "terminal_id", "batch_number" });
    demoSetlDeclare(t, "income_audits", { "tenant_id", "branch_id", "date" });
    // The auditor's verdict words: a gap above EGP 100 is a discrepancy.
    for (Json& a : t.ensure("income_audits"))
        a["status"] = std::abs(rowNumber(a, "variance")) > 100 ? "discrepancy" : "ok";
    demoSetlSeedCashVariance(t);
}

void demoSetlCardTotal(Json& row)
{
    double sum = 0;
    for (const char* c : { "visa", "mastercard", "meeza", "amex", "other_card" })
        sum += rowNumber(row, c);
    row["card_total"] = sum;
}

// A plausible reading of a close-batch slip: yesterday's figures of the first outlet,
// the card share of its sales split over the networks. An empty photo reads nothing.
Json demoSetlScan(const Json& body)
{
    if (rowText(body, "file_base64").isEmpty())
        return Json { { "ok", false }, { "error", "no image" } };
    const std::string day = cairoBusinessDaysAgo(1).toStdString();
    const Rows outlets = demoSetlOutlets(DemoStore::tables());
    double card = 0, cash = 0;
    if (!outlets.empty())
        for (const Json& s : DemoStore::tables().rows("sales"))
            if (rowText(s, "branch_id") == rowText(outlets.front(), "id") && rowText(s, "date").toStdString() == day) {
                card += rowNumber(s, "card");
                cash += rowNumber(s, "cash");
            }
    if (card <= 0) {
        card = 9800;
        cash = 5400;
    }
    const double visa = roundHalfAway(card * 0.52);
    const double master = roundHalfAway(card * 0.31);
    const double meeza = roundHalfAway(card * 0.12);
    const double amex = card - visa - master - meeza;
    // A slip prints whole pounds.
    auto whole = [](double v) { return wholeNumber(roundHalfAway(v)).value_or(0); };
    const int txns = 20 + int(std::fmod(card, 37));
    const int batch = 400 + int(rowText(body, "file_base64").size() % 500);
    return Json { { "ok", true },
        { "data",
            Json { { "settlement_date", day }, { "terminal_id", "40021877" },
                { "batch_number", std::to_string(batch) }, { "visa", whole(visa) },
                { "mastercard", whole(master) }, { "meeza", whole(meeza) }, { "amex", whole(amex) },
                { "other_card", 0 }, { "cash_total", whole(cash) }, { "grand_total", whole(card + cash) },
                { "transaction_count", txns } } } };
}

} // namespace

} // namespace app

QUILLORA_DEMO_SEEDER(80_settlements, app::demoSetlSeed)
QUILLORA_DEMO_INSERT_DEFAULTS(card_settlements, app::demoSetlCardTotal)
QUILLORA_DEMO_FUNCTION(settlement_scan, "settlement-scan", app::demoSetlScan)
