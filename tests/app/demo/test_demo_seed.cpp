/*
 * Checks the demo store's seeded data: which tables it holds and in what order, how their ids are
 * numbered, and what their rows must add up to. Each test starts from a pinned clock and a dropped
 * store, so the next call to DemoStore::tables() seeds anew; the clock, the store and the
 * application language are shared state that a test may change. Some tests read the rows directly,
 * others send REST-style queries over the same tables or compare two separate seedings. Most
 * expected numbers are exact, so a change to the seeding steps or to the order in which ids are
 * drawn shows up here.
 */
#include "app/app_state.h"
#include "app/demo/demo_language.h"
#include "app/demo/demo_random.h"
#include "app/demo/demo_rest.h"
#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QDate>
#include <QTest>
#include <set>

using app::DemoStore;
using app::DemoTables;
using app::Json;
using app::Rows;

namespace {

// A copy of the store with generated ids blanked, for comparing two seedings.
Json withoutGeneratedIds(const DemoTables& t)
{
    Json out = Json::object();
    for (const std::string& name : t.names()) {
        Json rows = Json::array();
        // The row is taken by value, so blanking ids changes this copy and leaves the tables as
        // they were.
        for (Json row : t.rows(name)) {
            // Every string column is looked at, not just "id", because a generated id can also
            // stand in another column such as user_id.
            for (auto it = row.begin(); it != row.end(); ++it)
                if (it.value().is_string() && it.value().get<std::string>().starts_with("de3aaaaa-"))
                    it.value() = "generated";
            rows.push_back(row);
        }
        out[name] = rows;
    }
    return out;
}

// Gives the number at the end of a UUID-shaped id. The first 24 characters are the four leading
// groups with their dashes (8+1+4+1+4+1+4+1), so an id ending in "-000000000024" gives 24; leading
// zeros don't matter, as stoll reads base 10 by default. The value must be a string of that shape,
// otherwise get, substr or stoll throws.
long long counterOf(const Json& id)
{
    return std::stoll(id.get<std::string>().substr(24));
}

} // namespace

// Qt Test calls each private slot as a test, except for reserved names: init runs before every
// test, and a slot ending in _data supplies the rows for the test it is named after.
class TestDemoSeed : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The clock is pinned before any seeding can happen, since the seeded dates follow it. A
        // test that wants another moment pins it again before it first reads the tables.
        testsupport::pinDefaultClock();
        DemoStore::drop();
    }

    void generatorIsFixed()
    {
        // The sequence of seed 7 is part of the data set: it must not change between
        // machines, compilers or library versions.
        app::DemoRandom r(7);
        // The draws are compared in order, so one extra or missing step inside nextInt would shift
        // every later value and fail here.
        QList<int> draws;
        for (int i = 0; i < 6; ++i)
            draws << r.nextInt(1000);
        QCOMPARE(draws, (QList<int> { 487, 804, 346, 203, 674, 305 }));
        // A second generator with the same seed keeps this check independent of the six draws
        // above. The range is half open: 0 may occur, 1 may not.
        app::DemoRandom f(7);
        const double x = f.nextFrac();
        QVERIFY(x >= 0 && x < 1);
    }

    void tablesInSeedingOrder()
    {
        const DemoTables& t = DemoStore::tables();
        const std::vector<std::string> names { "tenants", "branches", "employees", "sales", "attendance",
            "menu_items", "v_recipe_costs", "v_daily_food_cost", "tasks", "maintenance_requests", "waste_log",
            "activity_events", "crm_guests", "guest_reviews", "reservations", "loyalty_accounts",
            "marketing_campaigns", "talabat_orders", "talabat_customers", "delivery_vouchers", "suppliers",
            "audit_log", "registered_devices", "pending_edits", "alerts", "void_authorizations",
            "signed_receipts", "card_settlements", "tenant_users", "inventory", "leave_requests",
            "purchase_orders" };
        // The built-in steps come first; the demo files' own seeders may add tables after them.
        const std::vector<std::string> all = t.names();
        // This must come before the next check, which steps names.size() places into the list and
        // would run past its end if there were fewer tables.
        QVERIFY(all.size() >= names.size());
        QCOMPARE(std::vector<std::string>(all.begin(), all.begin() + std::ptrdiff_t(names.size())), names);
        // The last six entries, from table_maps on, are not in the ordered list above: their sizes
        // are checked but their position is not.
        const std::vector<std::pair<const char*, std::size_t>> counts { { "tenants", 1 }, { "branches", 4 },
            { "employees", 24 }, { "sales", 120 }, { "menu_items", 16 }, { "v_recipe_costs", 10 },
            { "v_daily_food_cost", 7 }, { "tasks", 8 }, { "maintenance_requests", 12 }, { "waste_log", 5 },
            { "activity_events", 17 }, { "crm_guests", 64 }, { "guest_reviews", 10 }, { "reservations", 5 },
            { "loyalty_accounts", 22 }, { "marketing_campaigns", 2 }, { "talabat_customers", 112 },
            { "delivery_vouchers", 4 }, { "suppliers", 12 }, { "audit_log", 14 }, { "registered_devices", 3 },
            { "pending_edits", 5 }, { "alerts", 14 }, { "void_authorizations", 4 }, { "signed_receipts", 3 },
            { "card_settlements", 3 }, { "tenant_users", 10 }, { "inventory", 38 }, { "leave_requests", 9 },
            { "purchase_orders", 14 }, { "table_maps", 26 }, { "floor_rooms", 6 }, { "table_turns", 4 },
            { "product_master", 22 }, { "store_requisitions", 11 }, { "store_requisition_items", 24 } };
        for (const auto& [name, n] : counts)
            QVERIFY2(t.rows(name).size() == n, name);
        // Today's punches: at most one per member of staff (earlier days are history).
        std::size_t todays = 0;
        // Today's date is read from the first sales row, which works because sales are stored
        // newest day first.
        for (const Json& a : t.rows("attendance"))
            todays += a["date"] == t.rows("sales").front()["date"] ? 1 : 0;
        QVERIFY(todays <= 24);
        const std::size_t orders = t.rows("talabat_orders").size();
        QVERIFY(orders >= 30 && orders <= 44);
        // Only the tables in the ordered list are checked for their tenant; tables seeded after
        // them are not visited.
        for (const std::string& name : names) {
            if (name == "tenants" || name == "talabat_customers")
                continue;
            for (const Json& row : t.rows(name))
                QVERIFY2(row["tenant_id"] == "demo", name.c_str());
        }
    }

    // Rows are laid out newest day first with three outlets per day, so day d and outlet i sit at
    // index 3*d+i. Forty days make 120 rows, and day 39 before 10 March is 30 January.
    void salesCoverFortyBusinessDays()
    {
        const app::Rows& sales = DemoStore::tables().rows("sales");
        QCOMPARE(sales.size(), std::size_t(120));
        QCOMPARE(sales.front()["date"].get<std::string>(), std::string("2026-03-10"));
        QCOMPARE(sales.back()["date"].get<std::string>(), std::string("2026-01-30"));
        const std::vector<std::string> outlets { "de300000-0000-0000-0000-000000000101",
            "de300000-0000-0000-0000-000000000102", "de300000-0000-0000-0000-000000000103" };
        // One base amount per outlet, in the same order as the ids above. The fourth branch has no
        // sales rows.
        const std::vector<double> bases { 42000, 36000, 21000 };
        for (int d = 0; d < 40; ++d) {
            const QDate date = QDate(2026, 3, 10).addDays(-d);
            // Qt counts weekdays from Monday as 1, so these are Thursday and Friday.
            const bool busy = date.dayOfWeek() == 4 || date.dayOfWeek() == 5;
            for (int i = 0; i < 3; ++i) {
                const Json& row = sales[static_cast<std::size_t>(3 * d + i)];
                QCOMPARE(row["date"].get<std::string>(), date.toString(Qt::ISODate).toStdString());
                QCOMPARE(row["branch_id"].get<std::string>(), outlets[static_cast<std::size_t>(i)]);
                // JSON keeps floating-point and integer numbers apart, so an amount stored as a
                // whole integer would fail even if its value were right.
                QVERIFY(row["amount"].is_number_float());
                QVERIFY(row["covers"].is_number_integer());
                const double share = row["amount"].get<double>() / bases[static_cast<std::size_t>(i)];
                // The busy range is the ordinary one times 1.35: 0.85*1.35 = 1.1475 and 1.15*1.35
                // = 1.5525. For the first outlet that means 48195 to 65205 on a busy day and 35700
                // to 48300 otherwise.
                if (busy)
                    QVERIFY(share >= 1.1475 && share <= 1.5525);
                else
                    QVERIFY(share >= 0.85 && share <= 1.15);
                // Ties covers to the amount: 42000 must go with 130 to 164 covers to stay strictly
                // inside these bounds.
                const double spend = row["amount"].get<double>() / row["covers"].get<double>();
                QVERIFY(spend > 255 && spend < 325);
                // There is no tax term here, although netRule shows that tax is subtracted as
                // well. A seeded row with a non-zero tax_amount and no category revenues would
                // therefore fail.
                QCOMPARE(DemoStore::_net(row),
                    row["amount"].get<double>() - row["service"].get<double>()
                        + row["discount_amount"].get<double>());
            }
        }
    }

    void netRule_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<double>("net");
        // Category revenues win when their sum is not zero: 100 + 50.5 = 150.5, and the amount of
        // 9999 is ignored.
        QTest::newRow("category revenues")
            << QByteArray(R"({"food_revenue":100,"beverage_revenue":50.5,"amount":9999})") << 150.5;
        // Without categories the net is amount less service and tax, plus discount: 1000 - 120 -
        // 30 + 20 = 870.
        QTest::newRow("no categories")
            << QByteArray(R"({"amount":1000.0,"service":120.0,"tax_amount":30,"discount_amount":20.0})")
            << 870.0;
        // A zero category sum falls back to the amount, and a null service counts as zero, which
        // leaves 500.
        QTest::newRow("categories summing to zero")
            << QByteArray(R"({"food_revenue":0,"amount":500,"service":null})") << 500.0;
        QTest::newRow("empty row") << QByteArray("{}") << 0.0;
    }
    void netRule()
    {
        QFETCH(QByteArray, row);
        QFETCH(double, net);
        QCOMPARE(DemoStore::_net(Json::parse(row.toStdString())), net);
    }

    // Ids with the de3aaaaa prefix must be numbered in the order this walk meets them: tables in
    // seeding order, then rows, then id before user_id. A seeding step that draws an id and stores
    // it in neither column, or draws them in another order, breaks the sequence.
    void fixedIdsAndGeneratedIdsWithoutGaps()
    {
        const DemoTables& t = DemoStore::tables();
        QCOMPARE(t.rows("employees").front()["id"].get<std::string>(),
            std::string("de3ee000-0000-0000-0000-000000000001"));
        QCOMPARE(t.rows("employees").back()["id"].get<std::string>(),
            std::string("de3ee000-0000-0000-0000-000000000024"));
        QCOMPARE(t.rows("branches")[3]["id"].get<std::string>(),
            std::string("de300000-0000-0000-0000-000000000190"));
        // -1 means no generated id has been met yet, so the first one may have any number.
        long long last = -1;
        std::set<long long> seen; // a row naming an id given before refers to it
        for (const std::string& name : t.names())
            for (const Json& row : t.rows(name))
                for (const char* column : { "id", "user_id" }) {
                    const Json& id = app::rowField(row, column);
                    if (!id.is_string() || !id.get<std::string>().starts_with("de3aaaaa-"))
                        continue;
                    // Only the first sight of a number counts. The sequence 5, 6, 5, 7 passes: the
                    // second 5 is a reference and is skipped, and 7 is compared with 6.
                    if (!seen.insert(counterOf(id)).second)
                        continue;
                    if (last >= 0)
                        QCOMPARE(counterOf(id), last + 1);
                    last = counterOf(id);
                }
        // The next id must follow straight on, which shows that seeding drew none after the last
        // one found in the rows.
        const std::string next = DemoStore::newId();
        QCOMPARE(counterOf(Json(next)), last + 1);
    }

    void twoSeedingsOnOneDayAgree()
    {
        // _seed() builds a separate set of tables at each call, so both can be held and compared.
        // The second runs at another time on the same business day.
        const DemoTables a = DemoStore::_seed();
        testsupport::pinClock(QStringLiteral("2026-03-10T20:30:00Z"));
        const DemoTables b = DemoStore::_seed();
        // The numbering carries on from one seeding to the next, which is why generated ids have
        // to be blanked before comparing.
        QVERIFY(a.rows("sales").front()["id"] != b.rows("sales").front()["id"]);
        Json ja = withoutGeneratedIds(a), jb = withoutGeneratedIds(b);
        // Moments read from the clock differ; everything else is the same.
        for (Json* j : { &ja, &jb })
            for (auto& [table, rows] : j->items())
                for (Json& row : rows)
                    for (const char* c : { "created_at", "happened_at", "review_time", "reserved_for",
                             "expires_at", "decided_at", "reviewed_at", "approved_at", "sent_at" })
                        if (row.contains(c))
                            row[c] = "moment";
        // Comparing the dumped text also catches a change of number type, as 1 and 1.0 are written
        // differently. A new column filled from the clock has to join the list above.
        QCOMPARE(QByteArray::fromStdString(ja.dump()), QByteArray::fromStdString(jb.dump()));
    }

    void seedFollowsTheBusinessDay()
    {
        // The business day turns at 03:00 UTC on this date: one second earlier still belongs to 10
        // March.
        testsupport::pinClock(QStringLiteral("2026-03-11T02:59:59Z"));
        QCOMPARE(
            DemoStore::tables().rows("sales").front()["date"].get<std::string>(), std::string("2026-03-10"));
        // Without this the second check would read the tables already seeded for 10 March.
        DemoStore::drop();
        testsupport::pinClock(QStringLiteral("2026-03-11T03:00:00Z"));
        QCOMPARE(
            DemoStore::tables().rows("sales").front()["date"].get<std::string>(), std::string("2026-03-11"));
        for (const Json& a : DemoStore::tables().rows("attendance")) {
            // ISO dates sort as text in calendar order. Together with the equality below, this
            // also rules out punches dated after today.
            if (a["date"].get<std::string>() < std::string("2026-03-11"))
                continue; // the days before are history, clocked out
            QCOMPARE(a["date"].get<std::string>(), std::string("2026-03-11"));
            QVERIFY(a["clock_out"].is_null());
            QVERIFY(a["clock_in"].get<std::string>().starts_with("2026-03-11 09:"));
        }
    }

    void droppingTheStoreForgetsWrites()
    {
        // The new row goes to the front, where the last check would find it if it outlived the
        // drop.
        DemoStore::tables().ensure("sales").insert(
            DemoStore::tables().ensure("sales").begin(), Json { { "id", "mine" } });
        QCOMPARE(DemoStore::tables().rows("sales").size(), std::size_t(121));
        DemoStore::drop();
        QCOMPARE(DemoStore::tables().rows("sales").size(), std::size_t(120));
        QVERIFY(DemoStore::tables().rows("sales").front()["id"] != "mine");
    }

    void foodCostHasNoBranch()
    {
        app::DemoTables& t = DemoStore::tables();
        const app::DemoAnswer a = app::DemoRest::rest("GET",
            QUrl("https://x.invalid/rest/v1/"
                 "v_daily_food_cost?branch_id=eq.de300000-0000-0000-0000-000000000101"),
            {}, "v_daily_food_cost", std::nullopt, t);
        QCOMPARE(a.value.size(), std::size_t(0));
        QCOMPARE(a.extraHeaders.value("content-range"), QByteArray("*/0"));
    }

    void operationsAndControlRecords()
    {
        const DemoTables& t = DemoStore::tables();
        // At an ordinary hour the feed is newest first; its two critical events are the
        // card variance and the unsigned void.
        const app::Rows& events = t.rows("activity_events");
        // Starts out invalid, so the first event is compared only with the test moment. Equal
        // times are allowed.
        QDateTime previous;
        int critical = 0;
        for (const Json& e : events) {
            const QDateTime at
                = QDateTime::fromString(QString::fromStdString(e["happened_at"]), Qt::ISODateWithMs);
            QVERIFY(at <= testsupport::defaultTestMoment());
            if (previous.isValid())
                QVERIFY(at <= previous);
            previous = at;
            critical += e["severity"] == "critical";
        }
        QCOMPARE(critical, 2);
        QCOMPARE(events.front()["event_type"], Json("card_settlement_variance"));

        std::set<std::string> numbers;
        for (const Json& o : t.rows("talabat_orders")) {
            // Each order adds a fixed 35 to its subtotal.
            QCOMPARE(o["total"].get<int>(), o["subtotal"].get<int>() + 35);
            QVERIFY(numbers.insert(o["order_no"].get<std::string>()).second);
            QVERIFY(o["payment_method"] == "CASH" || o["payment_method"] == "CARD");
        }
        QVERIFY(numbers.count("AZ9000"));

        // Variance is what was taken less what the POS recorded: cards of 900 and cash of 100
        // against a pos_revenue of 1100 would give -100.
        for (const Json& c : t.rows("card_settlements")) {
            const int cards = c["visa"].get<int>() + c["mastercard"].get<int>() + c["meeza"].get<int>()
                + c["amex"].get<int>() + c["other_card"].get<int>();
            QCOMPARE(c["card_total"].get<int>(), cards);
            QCOMPARE(c["grand_total"].get<int>(), cards + c["cash_total"].get<int>());
            QCOMPARE(c["variance"].get<int>(), c["grand_total"].get<int>() - c["pos_revenue"].get<int>());
        }

        int recent = 0, backlog = 0;
        for (const Json& a : t.rows("alerts")) {
            QCOMPARE(a["is_read"], Json(false));
            const QDateTime at
                = QDateTime::fromString(QString::fromStdString(a["created_at"]), Qt::ISODateWithMs);
            // Whole days, rounded down: an alert 6 days and 23 hours old counts as 6 and so as
            // recent.
            const qint64 days = at.secsTo(testsupport::defaultTestMoment()) / 86400;
            days < 7 ? ++recent : (days >= 10 ? ++backlog : 0);
        }
        // 5 and 9 make up all 14 alerts, so none may be 7 to 9 days old.
        QCOMPARE(recent, 5);
        QCOMPARE(backlog, 9);
        QCOMPARE(t.rows("alerts")[1]["message"].get<std::string>(),
            std::string("Unsigned void: \"Grilled Sea Bass\" — Only 2 of 3 required signatures"));

        const app::Rows& members = t.rows("tenant_users");
        QCOMPARE(members.front()["role"], Json("gm"));
        QCOMPARE(members.back()["role"], Json("it"));
        // The user_id is drawn right after the member's own id, the same order the walk over
        // generated ids relies on.
        QCOMPARE(counterOf(members.front()["user_id"]), counterOf(members.front()["id"]) + 1);
        QCOMPARE(t.rows("guest_reviews").front()["relative_time"], Json("1 days ago"));
        // contains() tests for the key itself, so a column that is present but null would fail
        // here and in the receipt check below.
        QVERIFY(!t.rows("void_authorizations")[0].contains("ai_reviewed"));
        QCOMPARE(t.rows("void_authorizations")[1]["ai_signature_count"], Json(3));
        QVERIFY(!t.rows("signed_receipts")[1].contains("approver3_name"));
    }

    void restOnSeededTables()
    {
        app::DemoTables& t = DemoStore::tables();
        auto call = [&](const QByteArray& method, const QString& q,
                        const std::optional<std::string>& body = std::nullopt) {
            // The path is "/rest/v1/" plus the table name, and mid(9) cuts that nine-character
            // prefix. The query is not part of path(), so "sales?limit=25" gives "sales".
            const QUrl url("https://x.invalid/rest/v1/" + q);
            return app::DemoRest::rest(method, url, {}, url.path().mid(9).toStdString(), body, t);
        };
        // talabat_customers rows have no id: an update by id changes none.
        call("PATCH", "talabat_customers?id=eq.x", std::string(R"({"area":"Moon"})"));
        // The tables are captured by reference, so an area changed by the update above would be
        // visible to this read.
        QCOMPARE(call("GET", "talabat_customers?area=eq.Moon").value.size(), std::size_t(0));
        QCOMPARE(call("GET", "delivery_vouchers?token=eq.mock-grant-5").value.size(), std::size_t(1));
        // branches(name) asks for the related branch to be nested in each sales row, which the
        // check on paged[0] reads.
        const Json paged
            = call("GET", "sales?select=id,date,branches(name)&order=date.desc&offset=0&limit=25").value;
        QCOMPARE(paged.size(), std::size_t(25));
        QCOMPARE(paged[0]["branches"]["name"], Json("Azure Bistro Downtown"));
        // The range counts from 0 and includes its end, so 25 rows read 0-24, while the total
        // stays at the full 120.
        QCOMPARE(call("GET", "sales?limit=25").extraHeaders.value("content-range"), QByteArray("0-24/120"));
    }
    // Entered in Arabic, the sample texts read in Arabic with their own numbers, and
    // nothing else moves: names, statuses and the text of a row without an Arabic wording.
    void sampleTextsInTheDemosLanguage()
    {
        auto& state = app::AppState::instance();
        // The language belongs to the whole application, so it is kept here and put back at the
        // end for the tests that follow.
        const QString was = state.language();
        state.setLanguage(QStringLiteral("ar"));
        // The next tables() call seeds again, now with the language set above.
        DemoStore::drop();
        const Rows& alerts = DemoStore::tables().rows("alerts");
        const Rows& requests = DemoStore::tables().rows("maintenance_requests");
        bool overdue = false;
        // Any alert may carry the text, so its position is free. The number in it is the row's own
        // count of days.
        for (const Json& a : alerts)
            overdue = overdue || a.value("message", std::string()) == "صيانة وقائية متأخرة لغرفة التبريد (2 يوم)";
        QVERIFY(overdue);
        QCOMPARE(requests[0].value("description", std::string()), std::string("حرارة غرفة التبريد أعلى من المسموح"));
        QCOMPARE(requests[0].value("status", std::string()), std::string("open"));
        // The flag asks for Arabic. A text without an Arabic wording comes back unchanged, and so
        // does a known one when the flag is false; a known one with the flag set keeps its number,
        // here 12 where the seeded alert has 2.
        QCOMPARE(app::demoTextIn("Deep fryer oil change overdue (12 days)", true),
            std::string("Deep fryer oil change overdue (12 days)"));
        QCOMPARE(app::demoTextIn("Walk-in fridge preventive maintenance overdue (12 days)", false),
            std::string("Walk-in fridge preventive maintenance overdue (12 days)"));
        QCOMPARE(app::demoTextIn("Walk-in fridge preventive maintenance overdue (12 days)", true),
            std::string("صيانة وقائية متأخرة لغرفة التبريد (12 يوم)"));
        // The language is restored before the drop so that the seeding checked below uses it. That
        // check expects English, so the test must not begin in Arabic.
        state.setLanguage(was);
        DemoStore::drop();
        QCOMPARE(DemoStore::tables().rows("maintenance_requests")[0].value("description", std::string()),
            std::string("Walk-in fridge over temperature"));
    }
};

// The moc include that follows is needed because a Q_OBJECT class defined in a .cpp file has its
// meta-object code generated separately; without it the class would not link.
QUILLORA_TEST(TestDemoSeed)
#include "test_demo_seed.moc"
