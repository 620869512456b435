/*
 * Checks the plain functions that turn backend answers into what Home shows, without building a
 * widget. Two tests cover how a load outcome becomes figures and a list of failed groups, where a
 * missing value, a zero and a malformed one must be told apart. The others feed numbers, texts and
 * times to single rules, often right at the edge where a result changes. The current time is
 * passed in wherever a day or an age is worked out, so results do not depend on the real clock.
 */
#include "app/domain/home/home_rules.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;

namespace {

using testsupport::utc;

QStringList failedKeys(const QList<app::HomeFailure>& failures)
{
    QStringList out;
    for (const auto& f : failures)
        out << f.key;
    return out;
}

// Ids are strings here, counted from "1", and a null value leaves the score key out of its row.
Json scores(std::initializer_list<Json> values)
{
    Json rows = Json::array();
    int i = 0;
    for (const Json& v : values) {
        Json r = { { "id", std::to_string(++i) }, { "name", "B" } };
        if (!v.is_null())
            r["score"] = v;
        rows.push_back(r);
    }
    return rows;
}

// The shown figure is the rounded percentage.
bool sameChip(const app::DeltaChip& a, const app::DeltaChip& b)
{
    // Percentages come from floating-point arithmetic, so they are compared within a tolerance.
    // The neutral flag must match exactly, as it tells a share of yesterday's total from a change.
    return qAbs(a.percent - b.percent) < 1e-9 && a.neutral == b.neutral;
}

} // namespace

class TestHomeRules : public QObject {
    Q_OBJECT
private slots:
    void businessDayStart_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("start");
        // On these dates the business day turns at 03:00 UTC. The turn itself belongs to the new
        // day, while one second earlier still counts to the day before.
        QTest::newRow("morning") << "2026-03-10T09:00:00Z"
                                 << "2026-03-10T03:00:00.000Z";
        QTest::newRow("at the turn") << "2026-03-10T03:00:00Z"
                                     << "2026-03-10T03:00:00.000Z";
        QTest::newRow("before the turn") << "2026-03-10T02:59:59Z"
                                         << "2026-03-09T03:00:00.000Z";
    }
    void businessDayStart()
    {
        QFETCH(QString, now);
        QFETCH(QString, start);
        QCOMPARE(app::isoUtcMillis(app::businessDayStartUtc(QDateTime::fromString(now, Qt::ISODate))), start);
    }

    void dashboardAnswer()
    {
        // The answer mixes good, missing and malformed values, and none of them may be reported as
        // a failure. Covers of 140.9 are cut to 140, approvals add up to 2 + 1 + 0 = 3, the string
        // in recent_low is dropped, and a branch_health that is not a list leaves healthRows
        // unset.
        app::HomeLoadOutcome o;
        o.dashboard = Json::parse(R"({"sales":{"revenue":12000.5,"net_sale":10000,"covers":140.9},
            "leave_pending":2,"po_pending":1,"maint_pending":0,"branches":7,"on_shift":33,
            "alerts_unread":4,"bad_reviews_48h":3,"five_star_48h":9,"yesterday_net":0,
            "recent_low":[{"rating":2},"junk"],"alerts_top":[{"type":"finance"}],
            "branch_health":{"not":"a list"}})");
        o.extras = Json::parse(
            R"({"curve_today":[{"m":10,"net":100},{"m":20}],"updated_at":"2026-03-10T08:30:00Z"})");
        o.staffCalled = true;
        o.staff = Json::parse(R"({"on_shift_ids":[1,2,3]})");
        QList<app::HomeFailure> failures;
        const app::HomeFigures f = app::homeFiguresFrom(o, false, failures);
        QVERIFY(failures.isEmpty());
        QCOMPARE(f.gross, 12000.5);
        QCOMPARE(f.coversToday, 140);
        QCOMPARE(f.branchCount, 7);
        QCOMPARE(f.approvalTotal, 3);
        QCOMPARE(f.ydayNet, std::optional<double>(0)); // present as 0
        QCOMPARE(f.ydaySameTimeNet, std::nullopt); // missing
        QCOMPARE(f.sevCritical, std::nullopt); // alerts_sev missing
        QCOMPARE(f.sevAttention, 0);
        QCOMPARE(int(f.lowReviewRows.size()), 1);
        QVERIFY(!f.healthRows);
        QVERIFY(f.perfRows && f.perfRows->empty()); // map without branch_perf
        // A point without net stays on the curve and counts as 0.
        QCOMPARE(f.todayCurve, QList<QPointF>({ { 10, 100 }, { 20, 0 } }));
        QCOMPARE(f.syncedAt, std::optional<QDateTime>(utc("2026-03-10T08:30:00Z")));
        // This is the length of on_shift_ids, not the dashboard's on_shift of 33. The 24-hour
        // count is missing from a staff answer that did arrive, so it is 0; after a failed call it
        // is unset.
        QCOMPARE(f.onShiftNowCount, std::optional<int>(3));
        QCOMPARE(f.worked24hCount, std::optional<int>(0));

        // With the flag set the branch count is 1, whatever the 7 in the answer says.
        const app::HomeFigures one = app::homeFiguresFrom(o, true, failures);
        QCOMPARE(one.branchCount, 1);
    }

    void failedGroups()
    {
        app::HomeLoadOutcome o; // dashboard failed on both tries, extras failed
        o.dashboardError = "timeout";
        o.extrasError = "offline";
        o.staffCalled = true;
        o.staffError = "offline";
        QList<app::HomeFailure> failures;
        const app::HomeFigures f = app::homeFiguresFrom(o, false, failures);
        // A failed dashboard takes down six groups at once, while extras and staff account for one
        // each, perf and shift. The checks by index below rely on this order.
        QCOMPARE(failedKeys(failures),
            QStringList(
                { "sales", "reviews", "approvals", "branches", "alerts", "attendance", "perf", "shift" }));
        QCOMPARE(failures[6].label, QStringLiteral("branch performance"));
        QCOMPARE(failures[7].label, QStringLiteral("staff on shift"));
        QVERIFY(!f.perfRows && !f.onShiftNowCount && !f.worked24hCount);

        // An answer that is not a map fails the dashboard groups rather than showing zeros.
        failures.clear();
        o.dashboard = Json::array();
        o.extras = Json();
        // A staff call that was not made cannot fail, so shift drops out of the list.
        o.staffCalled = false;
        app::homeFiguresFrom(o, true, failures);
        QCOMPARE(failedKeys(failures),
            QStringList({ "sales", "reviews", "approvals", "branches", "alerts", "attendance", "perf" }));
        // extrasError still holds "offline", but extras is now a null answer, and that is reported
        // as "empty".
        QCOMPARE(failures.last().error, QStringLiteral("empty"));
    }

    void vsYesterday()
    {
        // The arguments are today's net, yesterday's at the same time, and yesterday's total. With
        // only the total, 5000 of 20000 is a neutral share of 25 %, but once today passes it,
        // 25000 against 20000 is a change of +25 %. A same-time figure wins over the total: 8000
        // against 10000 is −20 %. With zeros there is no base to compare with, hence no result.
        const auto a = app::homeVsYesterday(5000, std::nullopt, 20000);
        QVERIFY(sameChip(a->chip, { 25, true }));
        QCOMPARE(a->caption, QStringLiteral("of yesterday's total"));
        const auto b = app::homeVsYesterday(25000, std::nullopt, 20000);
        QVERIFY(sameChip(b->chip, { 25, false }));
        QCOMPARE(b->caption, QStringLiteral("vs yesterday"));
        const auto c = app::homeVsYesterday(8000, 10000.0, 20000);
        QVERIFY(sameChip(c->chip, { -20, false }));
        QCOMPARE(c->caption, QStringLiteral("vs this time yesterday"));
        QVERIFY(!app::homeVsYesterday(8000, 0.0, 0.0));
        QVERIFY(!app::homeVsYesterday(8000, std::nullopt, std::nullopt));
    }

    void branchPerformance()
    {
        QVERIFY(sameChip(
            *app::homeBranchDelta({ { "net", 8000 }, { "yday_same_time", 10000 } }), { -20, false }));
        QVERIFY(sameChip(
            *app::homeBranchDelta({ { "net", 12000 }, { "yday_same_time", 10000 } }), { 20, false }));
        // A same-time value of 0 is no base either, so the total steps in: 5000 / 20000 is a
        // neutral 25.
        QCOMPARE(*app::homeBranchDelta({ { "net", 5000 }, { "yday_same_time", 0 }, { "yday_net", 20000 } }),
            (app::DeltaChip { 25, true }));
        QVERIFY(!app::homeBranchDelta({ { "net", 5000 } }));
        // The caption goes by the key being present, even with the value 0 that homeBranchDelta
        // passes over.
        QCOMPARE(app::homeBranchCompareCaption({ { { "net", 1 } }, { { "yday_same_time", 0 } } }),
            QStringLiteral("vs this time yesterday"));
        QCOMPARE(app::homeBranchCompareCaption({ { { "net", 1 } } }), QStringLiteral("vs yesterday's total"));
        const std::optional<app::Rows> health
            = app::Rows { { { "id", 7 }, { "score", 84.9 } }, { { "id", "8" } } };
        // The number 7 and the string "7" match as ids. 84.9 is cut to 84 and stays in band 1,
        // where rounding to 85 would make it Healthy. The listed branch without a score gives no
        // value here, while summarizeHealth counts it as 0.
        QCOMPARE(app::homeHealthOf(health, Json("7")), std::optional<int>(84));
        QCOMPARE(app::healthBand(84), 1);
        QCOMPARE(app::homeHealthOf(health, Json(8)), std::nullopt);
        QCOMPARE(app::homeHealthOf(std::nullopt, Json(7)), std::nullopt);
    }

    void healthSummary_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<int>("average"); // -1 none
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("good but one critical")
            << QByteArray("[90,88,40]") << 73 << "Needs attention" << QList<int> { 2, 0, 0, 1 };
        QTest::newRow("healthy") << QByteArray("[90,86]") << 88 << "Healthy" << QList<int> { 2, 0, 0, 0 };
        // 115 / 2 is 57.5 and becomes 58. No branch is critical; the average itself lies in the
        // Attention range.
        QTest::newRow("half rounds up")
            << QByteArray("[55,60]") << 58 << "Needs attention" << QList<int> { 0, 0, 2, 0 };
        QTest::newRow("critical") << QByteArray("[30,45]") << 38 << "Critical" << QList<int> { 0, 0, 0, 2 };
        QTest::newRow("missing score is 0")
            << QByteArray("[null,100]") << 50 << "Needs attention" << QList<int> { 1, 0, 0, 1 };
        QTest::newRow("empty") << QByteArray("[]") << -1 << "—" << QList<int> { 0, 0, 0, 0 };
    }
    void healthSummary()
    {
        QFETCH(QByteArray, rows);
        QFETCH(int, average);
        QFETCH(QString, headline);
        QFETCH(QList<int>, counts);
        Json values = Json::parse(rows.toStdString());
        Json list = Json::array();
        // Each row comes from its own scores() call, so all of them carry id "1". The summary has
        // to count rows, not distinct ids.
        for (const Json& v : values)
            list.push_back(scores({ v })[0]);
        const app::Rows r(list.begin(), list.end());
        const auto s = app::summarizeHealth(r, !r.empty());
        QCOMPARE(s.average.value_or(-1), average);
        QCOMPARE(app::healthHeadlineText(s.headline), headline);
        QCOMPARE(QList<int>(s.counts.begin(), s.counts.end()), counts);
    }

    void bands_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("name");
        // A band includes its lower bound: 85, 70 and 50 are the lowest scores of Healthy, Good
        // and Attention.
        QTest::newRow("85") << 85 << "Healthy";
        QTest::newRow("84") << 84 << "Good";
        QTest::newRow("70") << 70 << "Good";
        QTest::newRow("69") << 69 << "Attention";
        QTest::newRow("50") << 50 << "Attention";
        QTest::newRow("49") << 49 << "Critical";
        QTest::newRow("0") << 0 << "Critical";
    }
    void bands()
    {
        QFETCH(int, score);
        QFETCH(QString, name);
        QCOMPARE(app::healthBandName(app::healthBand(score)), name);
    }

    void alertTexts()
    {
        QCOMPARE(app::homeAlertTitle("void_unsigned"), QStringLiteral("Unsigned void"));
        QCOMPARE(app::homeAlertTitle(""), QStringLiteral("Alert"));
        QCOMPARE(app::homeAlertTitle("stock_low_level"), QStringLiteral("Stock low level"));
        // Whether an amount is read depends on the alert type: settlement_variance gives none for
        // much the same wording. The currency code must also be in capitals.
        QCOMPARE(app::homeAlertAmount("card_settlement_variance", "Visa batch difference EGP 1,250 today"),
            std::optional<double>(1250));
        QCOMPARE(app::homeAlertAmount("pos_sales_missing", "No POS rows, total EGP 3400"),
            std::optional<double>(3400));
        QCOMPARE(app::homeAlertAmount("settlement_variance", "difference EGP 1,250"), std::nullopt);
        QCOMPARE(app::homeAlertAmount("card_settlement_variance", "Difference egp 1,250"), std::nullopt);
        // A known title at the start is removed together with its dash, colon or hyphen, and long
        // numbers are grouped: 12500 becomes 12,500 while 950 stays. Text without such a title is
        // kept whole.
        QCOMPARE(app::homeAlertDetail("  Unsigned void — EGP 12500 at table 4 "),
            QStringLiteral("EGP 12,500 at table 4"));
        QCOMPARE(app::homeAlertDetail("Settlement variance: settled 15000 vs POS 14200"),
            QStringLiteral("settled 15,000 vs POS 14,200"));
        QCOMPARE(
            app::homeAlertDetail("SIGNED RECEIPT MISSING SIGNATURES - EGP 950"), QStringLiteral("EGP 950"));
        QCOMPARE(app::homeAlertDetail("Fridge alarm"), QStringLiteral("Fridge alarm"));
        // Parts that are zero or unset are left out along with their separator.
        QCOMPARE(app::homeExceptionsSummary(2, 0, 5), QStringLiteral("2 critical · 5 older"));
        QCOMPARE(app::homeExceptionsSummary(std::nullopt, 0, 3), QStringLiteral("3 older"));
        QCOMPARE(app::homeExceptionsSummary(0, 1200, 0), QStringLiteral("1,200 attention"));
        QCOMPARE(app::homeExceptionsSummary(0, 0, 0), QString());
    }

    void ages_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("age");
        QTest::newRow("30 s") << "2026-03-10T08:59:30Z"
                              << "just now";
        QTest::newRow("59 min") << "2026-03-10T08:01:00Z"
                                << "59 min ago";
        // Ages are cut to whole units, so one minute short of a day is still 23 h, and days begin
        // at exactly 24 h. A moment ahead of now reads "just now", not a negative age.
        QTest::newRow("23 h 59") << "2026-03-09T09:01:00Z"
                                 << "23 h ago";
        QTest::newRow("24 h") << "2026-03-09T09:00:00Z"
                              << "1 d ago";
        QTest::newRow("ahead") << "2026-03-10T09:05:00Z"
                               << "just now";
        QTest::newRow("garbage") << "yesterday"
                                 << "";
    }
    void ages()
    {
        QFETCH(QString, moment);
        QFETCH(QString, age);
        QCOMPARE(app::homeRelTime(moment, utc("2026-03-10T09:00:00Z")), age);
    }

    void freshness()
    {
        const QDateTime now = utc("2026-03-10T09:00:00Z");
        // "Loading…" needs a missing sync time as well; the last case below also passes true, but
        // has a time and shows that.
        QCOMPARE(app::homeSyncStatus(true, std::nullopt, now).text, QStringLiteral("Loading…"));
        QCOMPARE(
            app::homeSyncStatus(false, std::nullopt, now).text, QStringLiteral("No sales sync yet today"));
        const auto thirty = app::homeSyncStatus(false, now.addSecs(-30 * 60), now);
        QCOMPARE(thirty.text, QStringLiteral("Updated 30 min ago"));
        QCOMPARE(thirty.dot, QColor(0x8F, 0xD3, 0xA0));
        // The dot changes after 30 minutes: exactly 30 keeps the first colour, 31 gets the second.
        QCOMPARE(app::homeSyncStatus(false, now.addSecs(-31 * 60), now).dot, QColor(0xB9, 0x8A, 0x2F));
        const auto ahead = app::homeSyncStatus(true, now.addSecs(120), now);
        QCOMPARE(ahead.text, QStringLiteral("Updated just now"));
        QCOMPARE(ahead.dot, QColor(0x8F, 0xD3, 0xA0));
    }

    void greetingAndReviewTime()
    {
        QCOMPARE(app::homeGreeting(11), QStringLiteral("Good morning,"));
        QCOMPARE(app::homeGreeting(16), QStringLiteral("Good afternoon,"));
        QCOMPARE(app::homeGreeting(17), QStringLiteral("Good evening,"));
        // These times are shown three hours ahead of UTC, so 21:30Z passes midnight into the next
        // day. An offset in the input is respected: 12:00+03:00 is the same instant as 09:00Z, and
        // both read 12:00 PM.
        QCOMPARE(app::homeReviewTime("2025-03-14T13:05:00Z"), QStringLiteral("14 Mar, 4:05 PM"));
        QCOMPARE(app::homeReviewTime("2025-01-05T21:30:00Z"), QStringLiteral("6 Jan, 12:30 AM"));
        QCOMPARE(app::homeReviewTime("2025-01-05T09:00:00Z"), QStringLiteral("5 Jan, 12:00 PM"));
        QCOMPARE(app::homeReviewTime("2025-01-05T12:00:00+03:00"), QStringLiteral("5 Jan, 12:00 PM"));
        QCOMPARE(app::homeReviewTime(""), QString());
    }
};

QUILLORA_TEST(TestHomeRules)
#include "test_home_rules.moc"
