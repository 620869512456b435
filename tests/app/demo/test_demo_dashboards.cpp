/*
 * Checks the figures the demo store computes for the home, home-extras and branch dashboards,
 * called either by name through rpc or directly. init() pins the clock and drops the store, so
 * each test and each data row starts from rows seeded afresh at the same moment; a test that needs
 * known alerts or reviews overwrites those tables first. Sums of sales and people on shift are
 * added up from the store's own rows, while the alert counts, health scores and branch names are
 * literals tied to the seed, so changing the seeded rows means changing them too.
 */
#include "app/demo/demo_store.h"
#include "app/utils/values.h"
#include "tests/app/demo/demo_requests.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>
#include <cmath>

using app::DemoStore;
using app::Json;

namespace {

using demotest::kDowntown;
// These ids must stay equal to the ones in the seeded rows, since the tests use them both as
// filters and as expected values.
const char* const kMarina = "de300000-0000-0000-0000-000000000102";
const char* const kCityWalk = "de300000-0000-0000-0000-000000000103";
const char* const kKitchen = "de300000-0000-0000-0000-000000000190";

// Counts back from the pinned moment and not from the real clock, so an age such as 7 * 86400
// lands exactly on a limit.
std::string agoIso(qint64 secs)
{
    return DemoStore::_isoUtc(testsupport::defaultTestMoment().addSecs(-secs));
}

// Replaces the seeded alerts and reviews with the given rows.
void setAlertsAndReviews(const app::Rows& alerts, const app::Rows& reviews)
{
    // ensure() gives access to the stored table itself, so the assignment swaps its rows in place;
    // the drop in the next init() brings the seeded ones back.
    DemoStore::tables().ensure("alerts") = alerts;
    DemoStore::tables().ensure("guest_reviews") = reviews;
}

// A null createdAt leaves the key out of the row instead of storing a null, which is how the
// missing-moment case is made.
Json alertRow(const char* type, const char* branch, const Json& createdAt)
{
    Json a { { "id", DemoStore::newId() }, { "type", type }, { "message", "m" }, { "branch_id", branch },
        { "is_read", false } };
    if (!createdAt.is_null())
        a["created_at"] = createdAt;
    return a;
}

// As with alertRow, a null rating means a row without that key. The row never has a "source"
// either, which branchReviews relies on.
Json reviewRow(const char* branch, const Json& rating, qint64 ageSecs)
{
    Json r { { "author", "A" }, { "text", "t" }, { "review_time", agoIso(ageSecs) },
        { "branch_id", branch } };
    if (!rating.is_null())
        r["rating"] = rating;
    return r;
}

// Returns -1 when the branch is not listed, because 0 is a score a branch can really have.
int healthOf(const Json& home, const char* branch)
{
    for (const Json& h : home["branch_health"])
        if (h["id"] == branch)
            return h["score"].get<int>();
    return -1;
}

} // namespace

class TestDemoDashboards : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The clock is pinned before the drop, so whichever call seeds the store next does it at
        // the default moment.
        testsupport::pinDefaultClock();
        DemoStore::drop();
    }

    void homeWithoutParameters()
    {
        const Json home = DemoStore::rpc(QStringLiteral("home_dashboard"), nullptr);
        double revenue = 0, net = 0;
        long long covers = 0;
        for (const Json& s : DemoStore::tables().rows("sales"))
            if (s["date"] == "2026-03-10") {
                // Revenue is the amount with the discount added back, while the net sale comes
                // from the store's own _net().
                revenue += s["amount"].get<double>() + s["discount_amount"].get<double>();
                net += DemoStore::_net(s);
                covers += s["covers"].get<int>();
            }
        QCOMPARE(home["sales"]["revenue"].get<double>(), revenue);
        QCOMPARE(home["sales"]["net_sale"].get<double>(), net);
        QCOMPARE(home["sales"]["covers"].get<long long>(), covers);
        QCOMPARE(home["branches"], Json(3));
        QCOMPARE(home["alerts_unread"], Json(14));
        QCOMPARE(home["alerts_preview"].size(), std::size_t(3));
        // The dumped text also fixes the order of the keys. The three severities add up to the 14
        // unread alerts above: 2 + 3 + 9.
        QCOMPARE(QByteArray::fromStdString(home["alerts_sev"].dump()),
            QByteArray(R"({"critical":2,"attention":3,"info":9})"));
        QCOMPARE(home["alerts_top"][0]["type"], Json("card_settlement_variance"));
        QCOMPARE(home["alerts_top"][1]["type"], Json("void_unsigned"));
        QCOMPARE(home["alerts_top"][2]["type"], Json("signed_unsigned"));
        QCOMPARE(home["alerts_top"][2]["branch"], Json("Azure Bistro Marina"));
        QCOMPARE(home["bad_reviews_48h"], Json(0));
        // Branches are listed with the lowest score first: 70, 85, 100.
        QCOMPARE(QByteArray::fromStdString(home["branch_health"].dump()),
            QByteArray(
                R"([{"id":"de300000-0000-0000-0000-000000000102","name":"Azure Bistro Marina","score":70},)"
                R"({"id":"de300000-0000-0000-0000-000000000101","name":"Azure Bistro Downtown","score":85},)"
                R"({"id":"de300000-0000-0000-0000-000000000103","name":"Coast Café City Walk","score":100}])"));
        std::size_t open = 0; // punches without a clock-out: one per person on shift
        for (const Json& a : DemoStore::tables().rows("attendance"))
            open += a["clock_out"].is_null() ? 1 : 0;
        QCOMPARE(home["on_shift"].get<std::size_t>(), open);
        double sameTime = 0;
        const Json extras = DemoStore::rpc(QStringLiteral("home_dashboard_extras"), nullptr);
        for (const Json& p : extras["branch_perf"])
            sameTime += p["yday_same_time"].get<double>();
        // Without this check the comparison below would also pass if both figures were zero.
        QVERIFY(sameTime > 0);
        QCOMPARE(home["yesterday_same_time_net"].get<double>(), sameTime);
        // The keys are compared in the order they are iterated, so a field that is added, dropped
        // or moved in the answer fails here.
        QStringList keys;
        for (auto it = home.begin(); it != home.end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys,
            (QStringList { "sales", "yesterday_net", "yesterday_same_time_net", "bad_reviews_48h",
                "five_star_48h", "recent_low", "leave_pending", "po_pending", "maint_pending", "branches",
                "alerts_unread", "alerts_preview", "alerts_sev", "alerts_top", "branch_health",
                "on_shift" }));
    }

    // The branch filter narrows the sales, the severities, the top alerts, the health list and the
    // people on shift. The branch count, the unread count and the preview stay those of the whole
    // business.
    void homeWithBranchFilter()
    {
        const Json all = DemoStore::_homeDashboard(Json::object());
        const Json one = DemoStore::_homeDashboard(Json { { "p_branch", kDowntown } });
        QCOMPARE(one["branches"], all["branches"]);
        QCOMPARE(one["alerts_unread"], all["alerts_unread"]);
        QCOMPARE(one["alerts_preview"], all["alerts_preview"]);
        QCOMPARE(QByteArray::fromStdString(one["alerts_sev"].dump()),
            QByteArray(R"({"critical":1,"attention":0,"info":3})"));
        // One entry, because Downtown has one critical alert and no attention alert, and info
        // alerts are not listed at the top.
        QCOMPARE(one["alerts_top"].size(), std::size_t(1));
        QCOMPARE(one["branch_health"].size(), std::size_t(1));
        QVERIFY(one["sales"]["net_sale"].get<double>() < all["sales"]["net_sale"].get<double>());
        int downtownStaff = 0;
        // Each row adds 1 when both conditions hold and 0 otherwise.
        for (const Json& a : DemoStore::tables().rows("attendance"))
            downtownStaff += a["branch_id"] == kDowntown && a["clock_out"].is_null();
        QCOMPARE(one["on_shift"], Json(downtownStaff));
    }

    void healthScores_data()
    {
        QTest::addColumn<int>("critical");
        QTest::addColumn<int>("attention");
        QTest::addColumn<int>("score");
        // A critical alert costs 15 points: Downtown's single one leaves it at 85 in the seeded
        // data. Here 100 - 15 leaves 85, and the two attention alerts and the low review take the
        // other 18, down to 67.
        QTest::newRow("one, two and a low review") << 1 << 2 << 67;
        // Seven critical alerts at 15 points each would cost 105, more than the full 100, so the
        // score has to stop at 0.
        QTest::newRow("never negative") << 7 << 0 << 0;
    }
    void healthScores()
    {
        QFETCH(int, critical);
        QFETCH(int, attention);
        QFETCH(int, score);
        app::Rows alerts;
        for (int i = 0; i < critical; ++i)
            alerts.push_back(alertRow("void_unsigned", kDowntown, agoIso(60)));
        for (int i = 0; i < attention; ++i)
            alerts.push_back(alertRow("pm_overdue", kDowntown, agoIso(60)));
        // A rating of 4 from 47 hours ago still counts as a recent low review, so both rows also
        // carry that deduction.
        setAlertsAndReviews(alerts, { reviewRow(kDowntown, 4, 47 * 3600) });
        QCOMPARE(healthOf(DemoStore::_homeDashboard(Json::object()), kDowntown), score);
    }

    void alertSeverities_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("createdAt"); // "" for none
        QTest::addColumn<QString>("sev");
        QTest::newRow("critical type today")
            << "void_unsigned" << QString::fromStdString(agoIso(60)) << "critical";
        QTest::newRow("other type today")
            << "pm_overdue" << QString::fromStdString(agoIso(60)) << "attention";
        // The seven-day limit is exclusive: at exactly 604800 seconds the alert has dropped to
        // info, one second earlier it keeps the severity of its type.
        QTest::newRow("seven days old")
            << "void_unsigned" << QString::fromStdString(agoIso(7 * 86400)) << "info";
        QTest::newRow("just under seven days")
            << "void_unsigned" << QString::fromStdString(agoIso(7 * 86400 - 1)) << "critical";
        // An alert whose moment is missing or can't be parsed is treated as new, so it keeps its
        // severity instead of sinking to info.
        QTest::newRow("missing moment is new") << "eta_sync_failing" << QString() << "critical";
        QTest::newRow("unreadable moment is new") << "finance"
                                                  << "yesterday"
                                                  << "attention";
    }
    void alertSeverities()
    {
        QFETCH(QString, type);
        QFETCH(QString, createdAt);
        QFETCH(QString, sev);
        setAlertsAndReviews({ alertRow(type.toLatin1().constData(), kMarina,
                                createdAt.isEmpty() ? Json() : Json(createdAt.toStdString())) },
            {});
        const Json home = DemoStore::_homeDashboard(Json::object());
        QCOMPARE(home["alerts_sev"][sev.toStdString()], Json(1));
        // Info alerts are counted in alerts_sev but kept out of alerts_top.
        QCOMPARE(home["alerts_top"].size(), std::size_t(sev == QLatin1String("info") ? 0 : 1));
    }

    void recentLowReviews_data()
    {
        QTest::addColumn<int>("rating"); // -1: none
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("bad");
        QTest::newRow("4 from 47 hours") << 4 << 47 << 1;
        // The 48-hour limit is exclusive too, so a review of exactly that age no longer counts.
        QTest::newRow("4 from 48 hours") << 4 << 48 << 0;
        QTest::newRow("5 is never low") << 5 << 1 << 0;
        // A review without a rating is not counted as a low one; branchReviews shows it being read
        // as 5.
        QTest::newRow("no rating") << -1 << 1 << 0;
    }
    void recentLowReviews()
    {
        QFETCH(int, rating);
        QFETCH(int, hours);
        QFETCH(int, bad);
        setAlertsAndReviews({}, { reviewRow(kCityWalk, rating < 0 ? Json() : Json(rating), hours * 3600LL) });
        QCOMPARE(DemoStore::_homeDashboard(Json::object())["bad_reviews_48h"], Json(bad));
        // The same review belongs to another branch, so the filter must bring the count to 0
        // whatever the rating.
        QCOMPARE(DemoStore::_homeDashboard(Json { { "p_branch", kMarina } })["bad_reviews_48h"], Json(0));
    }

    void extrasCurves_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<int>("todayEntries");
        // The curve has one entry per 15 minutes and the sales day starts at 03:00 UTC, so 09:00
        // is 360 minutes in and gives 24 entries.
        QTest::newRow("09:00 UTC") << "2026-03-10T09:00:00Z" << 24;
        QTest::newRow("03:05 UTC: the lower bound") << "2026-03-10T03:05:00Z" << 1;
        // 25 hours would make 100 entries; the curve stops at the 96 of a full day.
        QTest::newRow("25 hours in: the upper bound") << "2026-03-11T04:00:00Z" << 96;
    }
    void extrasCurves()
    {
        QFETCH(QString, now);
        QFETCH(int, todayEntries);
        (void)DemoStore::tables(); // seeded at the default moment
        // Moved only after the store is seeded, so the rows stay those of the default moment and
        // only the time of reading changes.
        testsupport::pinClock(now);
        const Json x = DemoStore::_homeDashboardExtras(Json { { "p_sales_day", "2026-03-10" } });
        const Json& perf = x["branch_perf"];
        QCOMPARE(perf.size(), std::size_t(3));
        double total = 0, yday = 0;
        for (std::size_t i = 0; i < perf.size(); ++i) {
            // The central kitchen is no outlet and must not appear among the branches compared.
            QVERIFY(perf[i]["id"] != kKitchen);
            if (i > 0)
                QVERIFY(perf[i - 1]["net"].get<double>() >= perf[i]["net"].get<double>());
            total += perf[i]["net"].get<double>();
            yday += perf[i]["yday_net"].get<double>();
        }
        const Json& today = x["curve_today"];
        QCOMPARE(int(today.size()), todayEntries);
        QCOMPARE(today.back()["m"], Json(15.0 * todayEntries));
        // Once the curve has more than one entry, its last point has to reach the sum of the
        // branches' nets. The small tolerance covers sums made in a different order.
        if (todayEntries > 1)
            QVERIFY(std::abs(today.back()["net"].get<double>() - total) < 1e-6);
        const Json& ycurve = x["curve_yday"];
        QCOMPARE(ycurve.size(), std::size_t(96));
        QCOMPARE(ycurve.back()["m"], Json(1440.0));
        // From minute 1320, which is 22 hours in, yesterday's curve is flat at the full day's net.
        for (const Json& e : ycurve)
            if (e["m"].get<double>() >= 1320)
                QCOMPARE(e["net"].get<double>(), yday);
        // The figures are stamped four minutes (240 seconds) before the pinned time.
        QCOMPARE(x["updated_at"].get<std::string>(),
            DemoStore::_isoUtc(QDateTime::fromString(now, Qt::ISODate).addSecs(-240)));
    }

    // An unreadable sales day raises an exception; neither dashboard falls back to the current
    // day.
    void badSalesDayFails()
    {
        QVERIFY_THROWS_EXCEPTION(
            std::exception, DemoStore::_homeDashboard(Json { { "p_sales_day", "soon" } }));
        QVERIFY_THROWS_EXCEPTION(
            std::exception, DemoStore::_branchDashboard(Json { { "p_sales_day", "soon" } }));
    }

    // A missing, unknown or non-outlet branch doesn't fail: the answer is the first outlet's
    // dashboard.
    void branchDefaultsToTheFirstOutlet_data()
    {
        QTest::addColumn<QString>("branch");
        QTest::newRow("none") << QString();
        QTest::newRow("central kitchen") << QString::fromLatin1(kKitchen);
        QTest::newRow("unknown") << "nowhere";
    }
    void branchDefaultsToTheFirstOutlet()
    {
        QFETCH(QString, branch);
        const Json params = branch.isEmpty() ? Json::object() : Json { { "p_branch", branch.toStdString() } };
        // With no branch the parameters are sent as null, so the call by name is also tested
        // without a parameter object.
        const Json b = DemoStore::rpc(QStringLiteral("branch_dashboard"), branch.isEmpty() ? Json() : params);
        QCOMPARE(b["status"], Json("ok"));
        QCOMPARE(b["branch_name"], Json("Azure Bistro Downtown"));
        const Json home = DemoStore::_homeDashboard(Json { { "p_branch", kDowntown } });
        QCOMPARE(b["today"]["net"], home["sales"]["net_sale"]);
        QCOMPARE(b["today"]["gross"], home["sales"]["revenue"]);
        QCOMPARE(b["health"]["score"], Json(85));
        QCOMPARE(b["month"]["days_in_month"], Json(31));
        QCOMPARE(b["month"]["day"], Json(10));
        // The figure is null, not 0, so that a missing comparison can't be read as a day without
        // sales.
        QVERIFY(b["last_week"]["same_time_net"].is_null());
    }

    void branchMonthFigures()
    {
        const Json first
            = DemoStore::_branchDashboard(Json { { "p_sales_day", "2026-03-01" }, { "p_branch", kMarina } });
        QCOMPARE(first["branch_id"], Json(kMarina));
        // On the first of the month no earlier day counts, so the month's net is just that day's.
        QCOMPARE(first["month"]["net_before_today"], Json(0.0));
        QCOMPARE(first["month"]["net"], first["today"]["net"]);

        const Json fifth
            = DemoStore::_branchDashboard(Json { { "p_sales_day", "2026-03-05" }, { "p_branch", kMarina } });
        double net = 0, weekAgo = 0;
        for (const Json& s : DemoStore::tables().rows("sales")) {
            if (s["branch_id"] != kMarina)
                continue;
            const std::string d = s["date"];
            // ISO dates sort as text in date order, so plain string comparison picks the range.
            if (d >= "2026-03-01" && d <= "2026-03-05")
                net += DemoStore::_net(s);
            // Seven days before 5 March 2026 is 26 February, so the comparison has to cross the
            // month's end.
            if (d == "2026-02-26")
                weekAgo += DemoStore::_net(s);
        }
        QCOMPARE(fifth["month"]["net"].get<double>(), net);
        QCOMPARE(fifth["last_week"]["full_net"].get<double>(), weekAgo);

        // 2028 is a leap year, hence 29 days in February.
        QCOMPARE(
            DemoStore::_branchDashboard(Json { { "p_sales_day", "2028-02-10" } })["month"]["days_in_month"],
            Json(29));
        QCOMPARE(
            DemoStore::_branchDashboard(Json { { "p_sales_day", "2027-01-10" } })["month"]["days_in_month"],
            Json(31));
    }

    void branchReviews()
    {
        setAlertsAndReviews({},
            { reviewRow(kDowntown, 5, 3600), reviewRow(kDowntown, 4, 7200), reviewRow(kDowntown, 3, 9000),
                reviewRow(kMarina, 1, 60) });
        const Json r = DemoStore::_branchDashboard(Json::object())["reviews"];
        // Marina's review is left out: (5 + 4 + 3) / 3 = 4.0.
        QCOMPARE(r["avg"], Json(4.0));
        QCOMPARE(r["count"], Json(3));
        QCOMPARE(r["five"], Json(1));
        // Two limits are at work: "low" counts the 3 but not the 4, while latest_low lists both.
        QCOMPARE(r["low"], Json(1));
        QCOMPARE(r["latest_low"].size(), std::size_t(2));
        QVERIFY(r["latest_low"][0]["source"].is_null());

        setAlertsAndReviews({}, { reviewRow(kDowntown, Json(), 60), reviewRow(kDowntown, 3, 60) });
        const Json s = DemoStore::_branchDashboard(Json::object())["reviews"];
        // The review without a rating is read as 5, so the average is (5 + 3) / 2 = 4.0 and it
        // also counts among the five-star ones.
        QCOMPARE(s["avg"], Json(4.0));
        QCOMPARE(s["five"], Json(1));
        QCOMPARE(s["latest_low"].size(), std::size_t(1));

        setAlertsAndReviews({}, {});
        // With no reviews the average is null, not 0, which would look like a terrible rating.
        QVERIFY(DemoStore::_branchDashboard(Json::object())["reviews"]["avg"].is_null());
    }

    void noActiveOutlet()
    {
        // The loop variable is a reference, so the stored branches themselves are switched off.
        for (Json& b : DemoStore::tables().ensure("branches"))
            b["is_active"] = false;
        // With no outlet to fall back on, the answer is the status alone, without any figures.
        QCOMPARE(QByteArray::fromStdString(DemoStore::_branchDashboard(Json::object()).dump()),
            QByteArray(R"({"status":"pick_branch"})"));
    }
};

QUILLORA_TEST(TestDemoDashboards)
#include "test_demo_dashboards.moc"
