// The demo answers of the integration and data-intake screens: point-of-sale
// connections and per-branch configurations (the configurations read back through a
// view that says whether a key is saved, never the key), the sales sync function,
// migration requests and tax filings. Imported rows land in the store's own tables.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace app {

namespace {

// Seeds point-of-sale connections, branch configurations, migration requests and tax filings, and
// answers two sync calls. The seeded moments count back from the opening of the business day, and
// the tax periods follow its date. The sales sync works on the shared sales table: it keeps the
// rows it finds for a day and adds computed ones for outlets without any, so repeating a call adds
// nothing more. The other sync only reports a start and changes no table.
constexpr const char* kIntakeTenant = "demo";

// A moment counted back from the opening of today's business day, so that two seedings
// on one day give the same rows.
std::string demoIntakeIso(int minutesAgo)
{
    // The 60LL makes the product 64-bit before it is negated. A value of 42 means 42 minutes
    // before the day opened, not before the present moment.
    return DemoStore::_isoUtc(cairoBusinessDayOpen(cairoBusinessNow().date()).addSecs(-60LL * minutesAgo));
}

// Appends rows with fixed ids and does not look for existing ones, so it must run once on each
// fresh set of tables; a second run would repeat the ids.
void demoIntakeSeed(DemoTables& t)
{

    Rows& connections = t.ensure("pos_connections");
    connections.push_back(Json { { "id", "demo-pos-conn-1" }, { "tenant_id", kIntakeTenant },
        { "provider", "foodics" }, { "api_token", "demo-token-not-shown" }, { "account_ref", "" },
        { "status", "active" }, { "last_sync_at", demoIntakeIso(42) }, { "last_error", nullptr },
        { "created_at", demoIntakeIso(60 * 24 * 20) } });

    Rows& configs = t.ensure("pos_configs");
    configs.push_back(Json { { "id", "demo-pos-config-1" }, { "branch_id", demoOutletId(0) },
        { "pos_brand", "apex" }, { "api_key", "demo-key-not-shown" }, { "endpoint", "" },
        { "is_active", true }, { "tenant_id", kIntakeTenant } });
    configs.push_back(
        Json { { "id", "demo-pos-config-2" }, { "branch_id", demoOutletId(1) }, { "pos_brand", "foodics" },
            { "api_key", "" }, { "endpoint", "" }, { "is_active", true }, { "tenant_id", kIntakeTenant } });

    struct Lead {
        const char* company;
        const char* contact;
        const char* phone;
        // Holds only a reference to its list of pointers, which lives as long as the `leads`
        // array. A Lead copied out of this function would be left pointing at a list that is gone.
        std::initializer_list<const char*> sources;
        int branches; // 0: none chosen
        const char* notes;
        const char* status;
        int hoursAgo;
    };
    const Lead leads[] = {
        { "Nile Grill House", "Karim Adel", "+20 100 555 0142", { "Excel / Google Sheets", "Old POS system" },
            3, "Three years of sales in an old POS.", "pending", 5 },
        { "Sahel Bakery", "Mona Fathy", "+20 122 555 0198", { "Paper records / Notepads" }, 1, nullptr,
            "pending", 30 },
        { "Cairo Burger Co.", "Omar Said", "+20 111 555 0177", { "Accountant's files", "WhatsApp messages" },
            10, nullptr, "contacted", 80 },
        { "Alex Seafood", "Hana Youssef", "+20 109 555 0110", {}, 0, "Call after 4 pm.", "in_progress", 200 },
        { "Zamalek Café", "Youssef Nabil", "+20 128 555 0166", { "Email archives" }, 2, nullptr, "done",
            500 },
    };
    Rows& requests = t.ensure("migration_requests");
    int n = 0;
    for (const Lead& l : leads) {
        Json sources = Json::array();
        for (const char* s : l.sources)
            sources.push_back(s);
        // Unset values become JSON null: 0 branches and a null notes pointer. No sources, as for
        // Alex Seafood, gives an empty array instead.
        requests.push_back(Json { { "id", "demo-migration-" + std::to_string(++n) },
            { "company_name", l.company }, { "contact_name", l.contact }, { "contact_phone", l.phone },
            { "data_sources", sources }, { "branches_count", l.branches ? Json(l.branches) : Json(nullptr) },
            { "notes", l.notes ? Json(l.notes) : Json(nullptr) }, { "status", l.status },
            { "created_at", demoIntakeIso(60 * l.hoursAgo) } });
    }

    // Monthly VAT returns around today: last month's pending, earlier ones filed.
    const QDate today = cairoBusinessNow().date();
    Rows& filings = t.ensure("tax_filings");
    for (int k = 0; k < 5; ++k) {
        // Starting from the first of the month makes the due date below land on the 15th of the
        // month after the period. In May, k = 0 is May, due 15 June; k = 1 is April, due 15 May;
        // both are pending. k = 2 is March, due 15 April and filed on 12 April, so filing dates
        // always lie in the past.
        const QDate month = QDate(today.year(), today.month(), 1).addMonths(-k);
        const QDate due = month.addMonths(1).addDays(14);
        const bool filed = k >= 2;
        Json row { { "id", "demo-tax-" + std::to_string(k + 1) }, { "tenant_id", kIntakeTenant },
            { "period", month.toString(QStringLiteral("MMM yyyy")).toStdString() }, { "type", "VAT Return" },
            { "amount", 18500 + 1250 * k }, { "due_date", due.toString(Qt::ISODate).toStdString() },
            { "status", filed ? "filed" : "pending" },
            { "ref", filed ? Json("ETA-" + std::to_string(240100 + k)) : Json(nullptr) } };
        // Pending rows have no filed_at field at all, whereas their ref is present and null.
        if (filed)
            row["filed_at"] = due.addDays(-3).toString(Qt::ISODate).toStdString() + "T11:00:00";
        filings.push_back(std::move(row));
    }
}

// A day of point-of-sale figures: the day's sales rows of the three outlets, added when
// the day has none, and their total.
Json demoIntakeSalesSync(const Json& body)
{
    const QDate day = QDate::fromString(rowText(body, "date"), Qt::ISODate);
    if (!day.isValid())
        return Json { { "error", "date must be yyyy-MM-dd" } };
    // Today's business date is still accepted. Both refusals come before the sales table is
    // touched.
    if (day > cairoBusinessNow().date())
        return Json { { "error", "date is in the future" } };
    const std::string date = day.toString(Qt::ISODate).toStdString();
    Rows& sales = DemoStore::tables().ensure("sales");
    double total = 0;
    int synced = 0;
    for (int i = 0; i < kDemoOutlets; ++i) {
        const std::string branch = demoOutletId(i);
        const Json* found = nullptr;
        // Runs on after a match, so if a day and outlet have several rows, the last one supplies
        // the amount.
        for (const Json& s : sales)
            if (rowText(s, "date").toStdString() == date && rowText(s, "branch_id").toStdString() == branch)
                found = &s;
        if (!found) {
            // The same figure for the same day every time.
            const double base = 21000 + 9000 * i;
            // The factor depends only on the day and the outlet and stays between 0.85 and 1.15,
            // so the first outlet gets between 17850 and 24150. At a factor of 1 its 21000 gives a
            // discount of 420 and 75 covers.
            const double wave = 0.85 + 0.3 * std::fabs(std::sin(day.toJulianDay() * 0.37 + i));
            const double amount = roundHalfAway(base * wave);
            sales.insert(sales.begin(),
                Json { { "id", DemoStore::newId() }, { "branch_id", branch }, { "date", date },
                    { "amount", amount }, { "discount_amount", roundHalfAway(amount * 0.02) },
                    { "covers", std::int64_t(roundHalfAway(amount / 280)) }, { "tenant_id", kIntakeTenant },
                    { "created_at", DemoStore::_nowIso() } });
            // Taken after the insert because adding at the front can move the other rows; the new
            // row is now the first.
            found = &sales.front();
        }
        total += rowNumber(*found, "amount");
        // Counts found and added rows alike, so it ends equal to the number of outlets, even when
        // nothing was new.
        ++synced;
    }
    return Json { { "synced", synced }, { "grand_total", total } };
}

Json demoIntakePosSync(const Json&)
{
    return Json { { "started", true } };
}

} // namespace

// These registrations sit inside namespace app, so the handlers can be named without a qualifier.
QUILLORA_DEMO_SEEDER(60_intake, demoIntakeSeed)
QUILLORA_DEMO_FUNCTION(apex_sales_sync, "apex-sales-sync", demoIntakeSalesSync)
QUILLORA_DEMO_FUNCTION(pos_sync, "pos-sync", demoIntakePosSync)

} // namespace app
