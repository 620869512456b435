// The demo data set read the way the screens read it: the counters of the dashboards
// and of home must match the rows that the list queries return from the same store,
// each person is one row, and the activity feed reports records that exist.

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/dashboards/dashboard_data.h"
#include "app/dashboards/dashboard_registry.h"
#include "app/data/maintenance_statuses.h"
#include "app/data/ref_data.h"
#include "app/demo/demo_store.h"
#include "app/demo/switching_http_client.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/prefs/preference_store.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <map>

using app::DemoStore;
using app::Json;
using platform::backend::BackendClient;

namespace {

// Passed to SwitchingHttpClient as its real transport. Any request forwarded here ends in a
// NetworkError, so the rows these tests see cannot come from a network.
class UnreachableTransport final : public platform::http::HttpTransport {
public:
    QCoro::Task<platform::http::HttpResponse> send(platform::http::HttpRequest) override
    {
        // The co_return after the throw is never reached, but it makes the function a coroutine:
        // the exception is kept in the task and raised where the task is awaited, not at the call.
        throw platform::http::NetworkError(QStringLiteral("offline"));
        co_return {};
    }
    void close() override { }
};

// Rows of a table as a list screen reads them, narrowed by column = value pairs.
app::Rows listRows(const QString& table, std::initializer_list<std::pair<const char*, QString>> eq)
{
    // The client must be initialized first. Each pair adds one more eq filter and a row has to
    // meet them all; an empty list of pairs reads the whole table. An answer that is not an array
    // becomes an empty list, so callers can loop over the result without a check.
    auto q = BackendClient::instance().from(table);
    q.select(QStringLiteral("*"));
    for (const auto& [column, value] : eq)
        q.eq(QString::fromLatin1(column), value);
    const Json rows = testsupport::waitTask(q.execute());
    return rows.is_array() ? rows.get<app::Rows>() : app::Rows {};
}

// Blocks until the answer is there and returns it by value. To loop over a field of it, keep the
// answer in a named variable first.
Json rpc(const char* name, const Json& params = Json::object())
{
    return testsupport::waitTask(BackendClient::instance().rpc(QString::fromLatin1(name), params));
}

// The ids differ only in their last three characters, which the data rows below use as their
// names.
const char* const kOutlets[] = { "de300000-0000-0000-0000-000000000101",
    "de300000-0000-0000-0000-000000000102", "de300000-0000-0000-0000-000000000103" };

} // namespace

// The client is set up once for the class, while the store, the clock and the preferences are set
// anew around each test, so a test may save to the store without the next one seeing it.
class TestDemoConsistency : public QObject {
    Q_OBJECT
private slots:
    // BackendClient is one shared instance, so the switching client given here serves every test
    // of the class. The host ends in .invalid, a reserved domain that never resolves.
    void initTestCase()
    {
        platform::backend::BackendConfig config;
        config.baseUrl = QUrl("https://backend.invalid");
        config.publicKey = "test-key";
        BackendClient::initialize(
            config, std::make_shared<app::SwitchingHttpClient>(std::make_shared<UnreachableTransport>()));
    }
    // The clock and the preferences are replaced before demo mode is entered, so the entry already
    // runs with both. Dropping the store first discards what the test before it saved, such as the
    // recipe's yield of 2.
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        DemoStore::drop();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    // Demo mode is left while the in-memory preferences are still installed, and only then are
    // they taken away. The mode is also set by hand, as it is global and would otherwise reach the
    // tests of other classes.
    void cleanup()
    {
        testsupport::waitTask(app::AppState::instance().exitDemo());
        app::AppConfig::mode = app::AppMode::real;
        platform::setPrefs(nullptr);
    }

    void branchCountersMatchTheLists_data()
    {
        QTest::addColumn<QString>("branch");
        // An id is 36 characters long, so id + 33 leaves its last three: the rows are named 101,
        // 102 and 103.
        for (const char* id : kOutlets)
            QTest::newRow(id + 33) << QString::fromLatin1(id);
    }
    void branchCountersMatchTheLists()
    {
        QFETCH(QString, branch);
        // The scope is made from the branch id; the tenant test below passes an empty scope to the
        // same functions instead.
        const app::BranchScope scope = branch;

        // Headcount, on shift and worked today of a branch: the same employee rows.
        const app::Rows staff = listRows("employees", { { "branch_id", branch }, { "is_active", "true" } });
        QCOMPARE(testsupport::waitTask(app::DashData::headcount(scope)), QString::number(staff.size()));
        // Kept to narrow the punches below to active staff of this branch: an open punch of
        // anybody else must not count.
        QSet<QString> staffIds;
        for (const Json& e : staff)
            staffIds.insert(app::rowText(e, "id"));
        // A set, so a person with two open punches would still count once, as the counters count
        // people.
        QSet<QString> clockedIn;
        for (const Json& a : listRows("attendance", { { "branch_id", branch } }))
            if (app::rowField(a, "clock_out").is_null() && staffIds.contains(app::rowText(a, "employee_id")))
                clockedIn.insert(app::rowText(a, "employee_id"));
        // At least one person must be on shift; otherwise the comparisons below could pass with
        // zero on both sides.
        QVERIFY(!clockedIn.isEmpty() && clockedIn.size() <= staffIds.size());
        QCOMPARE(testsupport::waitTask(app::DashData::onShiftNow(scope)), QString::number(clockedIn.size()));
        // Worked today is held to the same people as on shift. Seeds that make the two differ for
        // a branch, say by a punch already closed today, have to be weighed against this line.
        QCOMPARE(testsupport::waitTask(app::DashData::workedToday(scope)), QString::number(clockedIn.size()));
        const app::DashBreakdown shift = testsupport::waitTask(app::DashData::onShiftBreakdown(scope));
        QCOMPARE(*shift.total, QString::number(clockedIn.size()));
        // A scope of one branch must give one group, not one for each branch of the company.
        QCOMPARE(shift.groups.size(), 1);

        // Critical and attention: the branch dashboard, home for the branch and the
        // alert list agree.
        const Json board = rpc("branch_dashboard", Json { { "p_branch", branch.toStdString() } });
        // Both dashboards are asked for the same branch, so their severity counts can be compared
        // directly, without going through the rows.
        const Json home = rpc("home_dashboard", Json { { "p_branch", branch.toStdString() } });
        QCOMPARE(board["health"]["critical"], home["alerts_sev"]["critical"]);
        QCOMPARE(board["health"]["attention"], home["alerts_sev"]["attention"]);
        // Counts the critical alerts of this branch within the top list of the whole company. The
        // entries are matched by branch name, since the comparison has the name from the branch
        // dashboard.
        int listedCritical = 0;
        const Json allHome = rpc("home_dashboard"); // a range over a temporary's member would dangle
        for (const Json& a : allHome["alerts_top"])
            listedCritical += a["sev"] == "critical" && a["branch"] == board["branch_name"];
        // Only a lower bound: the top list may leave out critical alerts of the branch, but it
        // must not show more of them than the counter holds.
        QVERIFY(board["health"]["critical"].get<int>() >= listedCritical);
        int recentUnread = 0;
        // An unread alert counts while it is less than 7 * 86400 = 604800 seconds old at the
        // pinned moment; one exactly seven days old is out. The moment is the pinned one, not the
        // system time, so the result does not change from day to day.
        for (const Json& a : listRows("alerts", { { "branch_id", branch }, { "is_read", "false" } }))
            recentUnread
                += app::parseIsoDateTime(app::rowText(a, "created_at")).secsTo(testsupport::defaultTestMoment())
                < 7 * 86400;
        // The two severities together must cover all recent unread alerts, so a seeded alert of a
        // third severity in that window would break the equality.
        QCOMPARE(
            board["health"]["critical"].get<int>() + board["health"]["attention"].get<int>(), recentUnread);

        // The approvals of home for the branch: the request rows.
        qint64 open = 0;
        // Each comparison adds 0 or 1. The open statuses come from the app's own list, so a status
        // added there changes the expected count as well.
        for (const Json& m : listRows("maintenance_requests", { { "branch_id", branch } }))
            open += app::openMaintenanceStatuses().contains(app::rowText(m, "status"));
        QCOMPARE(home["maint_pending"].get<qint64>(), open);
        QCOMPARE(testsupport::waitTask(app::DashCounts::openMaintenance(scope)), open);
        QCOMPARE(home["po_pending"].get<std::size_t>(),
            listRows("purchase_orders", { { "branch_id", branch }, { "status", "pending" } }).size());
        QCOMPARE(home["leave_pending"].get<std::size_t>(),
            listRows("leave_requests", { { "branch_id", branch }, { "status", "pending" } }).size());
    }

    // Without p_branch, and with an empty scope, the counters cover the whole company, so the
    // lists are read without a branch filter too.
    void tenantCountersMatchTheLists()
    {
        const Json home = rpc("home_dashboard");
        QCOMPARE(
            home["leave_pending"].get<qint64>(), testsupport::waitTask(app::DashCounts::pendingLeave({})));
        std::size_t open = 0; // punches without a clock-out: one per person on shift
        for (const Json& a : listRows("attendance", {}))
            open += app::rowField(a, "clock_out").is_null() ? 1 : 0;
        // The count is of punches, not of people, so it agrees with the counters only while nobody
        // has two open punches in the seeds.
        QCOMPARE(home["on_shift"].get<std::size_t>(), open);
        QCOMPARE(testsupport::waitTask(app::DashData::onShiftNow({})), QString::number(open));
        // Rules out an agreement of zeros: the seeds must keep at least one pending item of each
        // kind.
        QVERIFY(home["maint_pending"].get<int>() > 0 && home["po_pending"].get<int>() > 0
            && home["leave_pending"].get<int>() > 0);
    }

    void onePersonOneRow()
    {
        const app::Rows staff = listRows("employees", {});
        // The exact size of the seeded staff; a person added to or removed from the seeds changes
        // this number too.
        QCOMPARE(staff.size(), std::size_t(24));
        QSet<QString> ids, names;
        for (const Json& e : staff) {
            // Checked before the insert, so the message names the first id or name that repeats.
            QVERIFY2(!ids.contains(app::rowText(e, "id")), qPrintable(app::rowText(e, "id")));
            QVERIFY2(!names.contains(app::rowText(e, "name")), qPrintable(app::rowText(e, "name")));
            ids.insert(app::rowText(e, "id"));
            names.insert(app::rowText(e, "name"));
        }
        // Whoever signs a void or a receipt works at that branch.
        for (const char* table : { "void_authorizations", "signed_receipts" })
            for (const Json& row : listRows(QString::fromLatin1(table), {}))
                for (const char* column : { "approver1_name", "approver2_name", "approver3_name" }) {
                    // Both tables are asked for all three approver columns; an empty text means
                    // that there is no such approver and is skipped.
                    const QString name = app::rowText(row, column);
                    if (name.isEmpty())
                        continue;
                    const app::Rows at = listRows("employees", { { "name", name } });
                    // Exactly one match is required before front() is read: none would be an
                    // unknown signer, two would leave the branch in doubt.
                    QVERIFY2(at.size() == 1, qPrintable(name));
                    QCOMPARE(app::rowText(at.front(), "branch_id"), app::rowText(row, "branch_id"));
                }
        // Demo users of an outlet in a staff position are that member of staff.
        for (const Json& user : rpc("dashboard_users")) {
            // A demo user without an employee row of the same name passes; only those found among
            // the staff must share its branch.
            const QString name = app::rowText(user, "name");
            const app::Rows at = listRows("employees", { { "name", name } });
            if (!at.empty())
                QCOMPARE(app::rowText(at.front(), "branch_id"), app::rowText(user, "branch_id"));
        }
        // Keeps the loop above from passing without a single match: the third user of the answer
        // has to be on the staff, so the order of the demo users matters here.
        QVERIFY(!listRows("employees", { { "name", app::rowText(rpc("dashboard_users")[2], "name") } }).empty());
    }

    void activityEventsReportSeededRecords()
    {
        const app::Rows events = listRows("activity_events", {});
        QVERIFY(events.size() >= 12);
        QSet<QString> descriptions, kinds, modules;
        // Both lookups are built once before the loop, so the events can be checked without a
        // query for each name.
        QHash<QString, QString> branchNames;
        for (const Json& b : listRows("branches", {}))
            branchNames.insert(app::rowText(b, "id"), app::rowText(b, "name"));
        QSet<QString> people;
        for (const Json& e : listRows("employees", {}))
            people.insert(app::rowText(e, "name"));
        for (const Json& e : events) {
            const QString description = app::rowText(e, "description");
            // An event needs a text of its own: neither empty nor one that starts like a numbered
            // placeholder.
            QVERIFY2(
                !description.isEmpty() && !description.startsWith("Demo event"), qPrintable(description));
            QVERIFY2(!descriptions.contains(description), qPrintable(description));
            descriptions.insert(description);
            kinds.insert(app::rowText(e, "event_type"));
            modules.insert(app::rowText(e, "module"));
            const QString branch = app::rowText(e, "branch_id");
            QVERIFY2(branchNames.contains(branch), qPrintable(branch));
            // The event carries a copy of the branch's name, which must follow a renaming in the
            // branches table.
            QCOMPARE(app::rowText(e, "branch_name"), branchNames.value(branch));
            // An event may have no actor, but one that is named has to be an employee.
            if (const QString actor = app::rowText(e, "actor_name"); !actor.isEmpty())
                QVERIFY2(people.contains(actor), qPrintable(actor));
            // The event names the table of its record, so the table to query comes from the data.
            // The id must find exactly one row there.
            const QString table = app::rowText(e, "record_table");
            const app::Rows records = listRows(table, { { "id", app::rowText(e, "record_id") } });
            QVERIFY2(records.size() == 1, qPrintable(table + " " + app::rowText(e, "record_id")));
            // Not every table has a branch column; where the record has one, the event must report
            // the same branch.
            if (records.front().contains("branch_id"))
                QCOMPARE(app::rowText(records.front(), "branch_id"), branch);
        }
        QVERIFY(kinds.size() >= 12);
        for (const char* module :
            { "finance", "hr", "inventory", "purchasing", "maintenance", "operations", "crm" })
            QVERIFY2(modules.contains(module), module);
    }

    // The costing functions keep a recipe's yield and target beside its row: a save sets
    // them, the detail and the list answer with them, and the cost of a portion follows
    // the yield. The menu brand, category and sales figures stay the recipe's own.
    void recipeCostingKeepsWhatASaveSets()
    {
        // Returns the single match of the search, or an empty object when there is none or more
        // than one. The comparisons that follow then fail on the missing fields instead of reading
        // front() of an empty list.
        const auto listed = [] {
            const Json list = rpc("recipe_costing_list",
                Json {
                    { "p_q", "margherita" }, { "p_limit", 200 }, { "p_offset", 0 }, { "p_brand", nullptr } });
            const app::Rows rows = app::rowsOf(app::rowField(list, "rows"));
            return rows.size() == 1 ? rows.front() : Json::object();
        };
        const Json before = listed();
        QCOMPARE(app::rowText(before, "brand"), QStringLiteral("Azure Bistro"));
        QCOMPARE(app::rowText(before, "category"), QStringLiteral("Food"));
        QCOMPARE(app::rowNumber(before, "units_sold"), 268.4);
        // The recipe starts with an effective price of 210, while its derived price is 204.75. The
        // two differ, so the check after the save can tell which one is used.
        QCOMPARE(app::rowNumber(before, "effective_price"), 210.0);
        QVERIFY(app::rowField(before, "target_cost_pct").is_null());
        QVERIFY(app::rowNumber(before, "ing_count") == 4 && app::rowNumber(before, "cost_per_unit") > 0);
        const Json summary = app::rowField(rpc("recipe_costing_list", Json { { "p_limit", 200 } }), "summary");
        for (const char* average : { "avg_food", "avg_shisha", "avg_drink", "avg_dessert" })
            QVERIFY2(app::rowNumber(summary, average) > 0, average);

        const Json id = app::rowField(before, "id");
        const Json detail = rpc("recipe_costing_detail", Json { { "p_recipe_id", id } });
        QCOMPARE(app::rowNumber(app::rowField(detail, "recipe"), "yield_qty"), 4.0);
        QCOMPARE(app::rowNumber(detail, "derived_price"), 204.75);
        // The lines go back with their quantities and costs unchanged. The recipe's total cost
        // stays as it was, and any change in the cost of a portion comes from the yield.
        Json lines = Json::array();
        for (const Json& l : app::rowsOf(app::rowField(detail, "lines")))
            lines.push_back(
                Json { { "product_id", l["product_id"] }, { "ingredient_name", l["ingredient_name"] },
                    { "qty", l["qty"] }, { "unit", l["unit"] }, { "wac_at_entry", l["wac_at_entry"] } });
        // Halves the yield from 4 to 2, sets a target and clears the selling price by sending
        // null.
        const Json saved = rpc("save_recipe_costing",
            Json { { "p_recipe_id", id }, { "p_yield_qty", 2 }, { "p_selling_price", nullptr },
                { "p_target_cost_pct", 30 }, { "p_ingredients", lines } });
        QCOMPARE(app::rowField(saved, "ok"), Json(true));

        const Json again = app::rowField(rpc("recipe_costing_detail", Json { { "p_recipe_id", id } }), "recipe");
        QCOMPARE(app::rowNumber(again, "yield_qty"), 2.0);
        QCOMPARE(app::rowNumber(again, "target_cost_pct"), 30.0);
        // A null price must be stored as null and not be taken as a field to leave alone.
        QVERIFY(app::rowField(again, "selling_price").is_null());
        const Json after = listed();
        QCOMPARE(app::rowNumber(after, "target_cost_pct"), 30.0);
        QCOMPARE(app::rowNumber(after, "effective_price"), 204.75); // the sales average, without a price
        // Ingredients worth 40 would cost 10 a portion at a yield of 4 and 20 at a yield of 2,
        // hence the factor of two. The tolerance of 0.01 leaves room for rounded figures.
        QVERIFY(std::abs(app::rowNumber(after, "cost_per_unit") - 2 * app::rowNumber(before, "cost_per_unit")) <= 0.01);
    }

    // The payroll archive's two summaries sum the archive's rows: every row counts in its
    // month, and each month's figures are the sum of its branches', each branch named.
    void payrollArchiveSummariesAgree()
    {
        const Json months = rpc("payroll_monthly_summary");
        QVERIFY(months.is_array() && months.size() >= 6);
        double heads = 0;
        for (const Json& m : months) {
            // A month such as 2026-03 splits into 2026 and 03, which are sent as the integers 2026
            // and 3.
            const QStringList key = app::rowText(m, "month").split(QLatin1Char('-'));
            QCOMPARE(key.size(), 2);
            const Json branches = rpc(
                "payroll_branch_summary", Json { { "p_yr", key[0].toInt() }, { "p_mn", key[1].toInt() } });
            double gross = 0;
            double net = 0;
            double tax = 0;
            double si = 0;
            int emps = 0;
            for (const Json& b : branches) {
                QVERIFY(!app::rowText(b, "branch").trimmed().isEmpty());
                gross += app::rowNumber(b, "gross");
                net += app::rowNumber(b, "net");
                tax += app::rowNumber(b, "tax");
                si += app::rowNumber(b, "si");
                emps += int(app::rowNumber(b, "emps"));
            }
            QVERIFY(app::rowNumber(m, "gross") > app::rowNumber(m, "net") && app::rowNumber(m, "net") > 0);
            QVERIFY(app::rowNumber(m, "tax") > 0 && app::rowNumber(m, "si") > 0);
            // QCOMPARE on doubles allows a tiny relative difference, so adding the branches in
            // another order than the summary did does not fail the test.
            QCOMPARE(gross, app::rowNumber(m, "gross"));
            QCOMPARE(net, app::rowNumber(m, "net"));
            QCOMPARE(tax, app::rowNumber(m, "tax"));
            QCOMPARE(si, app::rowNumber(m, "si"));
            QCOMPARE(double(emps), app::rowNumber(m, "emp_count"));
            heads += app::rowNumber(m, "emp_count");
        }
        // The archive is counted in the store itself. A row that no month picks up, or that two
        // months count, shows as a difference here.
        QCOMPARE(heads, double(DemoStore::tables().rows("payroll_history").size()));
    }

    // The ledger's statements come from the journal lines: the P&L holds the sample
    // journal's sales and costs, and the balance sheet balances.
    void ledgerStatementsFollowTheJournal()
    {
        std::map<QString, double> pnl;
        // Stored by account type, so the view must give one row for each type; a second row would
        // replace the first instead of adding to it. A type that is absent reads as 0 below.
        for (const Json& r : listRows(QStringLiteral("v_pnl_gl"), {}))
            pnl[app::rowText(r, "account_type")] = app::rowNumber(r, "amount");
        QCOMPARE(pnl[QStringLiteral("income")], 48250.0 + 12600.0);
        QCOMPARE(pnl[QStringLiteral("expense")], 18400.0 + 35000.0 + 64000.0);
        std::map<QString, double> sheet;
        for (const Json& r : listRows(QStringLiteral("v_balance_sheet"), {}))
            sheet[app::rowText(r, "account_type")] = app::rowNumber(r, "balance");
        // The entries add up to 215950. Liability and equity carry the opposite sign, so together
        // they must come to -215950 for the next check to hold.
        QCOMPARE(sheet[QStringLiteral("asset")],
            48250.0 + 12600.0 - 35000.0 - 64000.0 + 250000.0 - 18400.0 + 22500.0);
        // Against 0.0 the tolerance of QCOMPARE shrinks to nothing, so the sum must be exactly
        // zero.
        QCOMPARE(sheet[QStringLiteral("asset")] + sheet[QStringLiteral("liability")]
                + sheet[QStringLiteral("equity")],
            0.0);
    }
};

QUILLORA_TEST(TestDemoConsistency)
#include "test_demo_consistency.moc"
