/*
 * Checks the rules behind the dashboards: which one a role lands on, what a role's profile
 * contains, and how raw figures become texts, breakdowns and trends. The functions are called
 * directly with small hand-made JSON rows, and the tests compare the returned values, so neither a
 * backend nor a screen is involved. The usual path runs from role key to profile id to landing and
 * profile; the figures are then grouped and worded separately. The clock is pinned before each
 * test, because the date rules depend on it. The language of the shared AppState is the other
 * outside input, and the one test that changes it puts it back.
 */
#include "app/app_state.h"
#include "app/l10n/translations.h"
#include "app/utils/role_words.h"
#include "app/dashboards/branch_dashboard.h"
#include "app/dashboards/dashboard_data.h"
#include "app/dashboards/dashboard_host.h"
#include "app/dashboards/dashboard_registry.h"
#include "app/dashboards/preview_banner.h"
#include "app/dashboards/role_dashboard.h"
#include "app/dashboards/view_as_sheet.h"
#include "app/state/view_context.h"
#include "app/theme/palette.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using Kind = app::DashboardLanding::Kind;

// Lets the test tables carry an optional key, so that "no key" and "empty key" can be separate
// rows.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Keeps the order of the list, so comparing the result checks the order of the cards as well as
// their names.
QStringList labels(const QList<app::DashKpi>& kpis)
{
    QStringList out;
    for (const auto& k : kpis)
        out << k.label;
    return out;
}

QStringList labels(const QList<app::DashAlert>& alerts)
{
    QStringList out;
    // The target screen is part of the text, so two alerts with the same label and different
    // screens do not look alike.
    for (const auto& a : alerts)
        out << a.label + "->" + a.screen;
    return out;
}

} // namespace

class TestDashboardRules : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }

    // The table lists the 23 known role keys with their profiles, followed by inputs that must
    // fall through to "generic".
    void profileIdTable_data()
    {
        QTest::addColumn<std::optional<QString>>("key");
        QTest::addColumn<QString>("profile");
        const QList<QPair<const char*, const char*>> table { { "owner", "executive" }, { "gm", "executive" },
            { "om", "operations" }, { "dunro_om", "operations" }, { "zerafa_om", "operations" },
            { "shisha_om", "operations" }, { "branch_manager", "branch" }, { "branch_supervisor", "branch" },
            { "head_bar", "store" }, { "head_shisha", "store" }, { "head_kitchen", "store" }, { "hr", "hr" },
            { "hr_manager", "hr" }, { "hr_coordinator", "hr" }, { "personnel_payroll", "hr" },
            { "recruiter", "hr" }, { "finance", "finance" }, { "cost_control", "finance" },
            { "expense_account", "finance" }, { "master_kitchen", "kitchen" },
            { "chief_maintenance", "maintenance" }, { "maintenance_supervisor", "maintenance" },
            { "it", "it" } };
        for (const auto& [k, p] : table)
            QTest::newRow(k) << std::optional<QString>(QString::fromLatin1(k)) << QString::fromLatin1(p);
        QTest::newRow("none") << std::optional<QString>() << "generic";
        // Keys are matched exactly, with no change of case and no trimming: "om" gives operations
        // while "OM" gives generic, and " hr " with blanks is not "hr".
        QTest::newRow("capital Owner") << std::optional<QString>("Owner") << "generic";
        QTest::newRow("OM") << std::optional<QString>("OM") << "generic";
        QTest::newRow("blanks") << std::optional<QString>(" hr ") << "generic";
        QTest::newRow("empty") << std::optional<QString>("") << "generic";
        QTest::newRow("cashier") << std::optional<QString>("cashier") << "generic";
    }
    void profileIdTable()
    {
        QFETCH(std::optional<QString>, key);
        QFETCH(QString, profile);
        QCOMPARE(app::dashboardProfileId(key), profile);
    }
    // The same number as the known keys in the table above. A new role key has to be added to the
    // table and counted here.
    void twentyThreeKeys() { QCOMPARE(app::dashboardRoleKeys().size(), 23); }

    // The rows fix the order of precedence. A running preview comes first and uses the preview
    // key, or the user's own key if there is none. Without a preview, master comes before demo,
    // and demo before the own key. The chosen key then decides the kind: gm goes to home, the
    // branch roles go to branch, and the others stay on a role dashboard with their profile id.
    void landingOrder_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<std::optional<QString>>("previewKey");
        QTest::addColumn<std::optional<QString>>("ownKey");
        QTest::addColumn<bool>("master");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("profile");
        using O = std::optional<QString>;
        // Before a role is known the result is the generic role dashboard and not an error.
        QTest::newRow("not loaded") << false << O() << O() << false << false << int(Kind::role) << "generic";
        QTest::newRow("master even in demo")
            << false << O() << O("hr") << true << true << int(Kind::master) << "";
        QTest::newRow("master previews gm")
            << true << O("gm") << O("owner") << true << false << int(Kind::home) << "";
        QTest::newRow("master previews branch manager")
            << true << O("branch_manager") << O() << true << true << int(Kind::branch) << "";
        QTest::newRow("master previews head kitchen")
            << true << O("head_kitchen") << O() << true << false << int(Kind::role) << "store";
        // The user is master, but a running preview skips the master landing even without a
        // preview key, so the own key "finance" decides.
        QTest::newRow("preview without key: own key")
            << true << O() << O("finance") << true << false << int(Kind::role) << "finance";
        QTest::newRow("demo lands home") << false << O() << O("hr") << false << true << int(Kind::home) << "";
        QTest::newRow("own key") << false << O() << O("it") << false << false << int(Kind::role) << "it";
        QTest::newRow("own branch key")
            << false << O() << O("branch_supervisor") << false << false << int(Kind::branch) << "";
        QTest::newRow("preview beats demo")
            << true << O("hr") << O() << false << true << int(Kind::role) << "hr";
    }
    void landingOrder()
    {
        QFETCH(bool, preview);
        QFETCH(std::optional<QString>, previewKey);
        QFETCH(std::optional<QString>, ownKey);
        QFETCH(bool, master);
        QFETCH(bool, demo);
        QFETCH(int, kind);
        QFETCH(QString, profile);
        const app::DashboardLanding l = app::dashboardLanding(preview, previewKey, ownKey, master, demo);
        QCOMPARE(int(l.kind), kind);
        QCOMPARE(l.profileId, profile);
    }

    void profiles()
    {
        const app::DashboardProfile ops = app::buildDashboardProfile("operations");
        QCOMPARE(labels(ops.kpis), QStringList({ "Net sales today", "On shift now", "Covers", "Food cost" }));
        QCOMPARE(labels(ops.alerts),
            QStringList({ "Open maintenance->MaintenanceHubScreen",
                "Pending requisitions->StoreRequisitionScreen", "Low reviews · 48h->GuestReviewsScreen" }));
        QCOMPARE(ops.ctaScreen, QStringLiteral("OperationsCommandCenterScreen"));
        QCOMPARE(ops.accent, QColor(0xBF, 0x5B, 0x21));
        const app::DashboardProfile hr = app::buildDashboardProfile("hr");
        QCOMPARE(labels(hr.kpis), QStringList({ "Headcount", "On shift now", "Worked today" }));
        // The third card, "Worked today", has no breakdown, so code that opens one has to check
        // for it first.
        QVERIFY(!hr.kpis[2].breakdown);
        QCOMPARE(hr.actions.size(), 5);
        const app::DashboardProfile maint = app::buildDashboardProfile("maintenance");
        QCOMPARE(maint.kpis[0].label, maint.alerts[0].label); // both "Open tickets", kept apart by the screen
        // The ids "executive" and "branch" come out of the role table, but those roles land on the
        // home and branch dashboards. The builder has no role profile for them and answers as it
        // does for an unknown id.
        for (const char* id : { "executive", "branch", "nonsense", "generic" }) {
            const app::DashboardProfile g = app::buildDashboardProfile(id);
            QCOMPARE(g.id, QStringLiteral("generic"));
            QCOMPARE(g.title, QStringLiteral("Today"));
            QVERIFY(g.alerts.isEmpty());
            QVERIFY(!g.ctaBuilder);
        }
        QCOMPARE(app::buildDashboardProfile("store").kpis[0].moduleKey, QStringLiteral("store_orders"));
        QCOMPARE(app::openMaintenanceStatuses(),
            QStringList({ "open", "picked_up", "parts_pending", "parts_approved", "purchased" }));
    }

    void gridShapeAndKeys()
    {
        QCOMPARE(app::kpiGridShape(1), (app::KpiGridShape { 1, 3.4 }));
        QCOMPARE(app::kpiGridShape(2), (app::KpiGridShape { 2, 1.7 }));
        QCOMPARE(app::kpiGridShape(4), (app::KpiGridShape { 3, 1.0 }));
        // Without a branch the word "all" takes its place, so the view over all branches has a key
        // of its own beside "hr|b1".
        QCOMPARE(app::roleDashboardKey("hr", std::nullopt), QStringLiteral("hr|all"));
        QCOMPARE(app::roleDashboardKey("hr", QString("b1")), QStringLiteral("hr|b1"));
        // The first flag wins over the count, even a count of 3. The second gives a dash, so a
        // count that is not available cannot be mistaken for the real zero in the last check.
        QCOMPARE(app::alertCountText(true, false, 3), QStringLiteral("\u2026"));
        QCOMPARE(app::alertCountText(false, true, 0), QStringLiteral("\u2014"));
        QCOMPARE(app::alertCountText(false, false, 0), QStringLiteral("0"));
    }

    void localDates()
    {
        // 09:00 UTC in Cairo (UTC+2) on 10 March 2026.
        QCOMPARE(app::dashLocalToday(), QStringLiteral("2026-03-10"));
        // Seven days on from 10 March is the 17th; today itself is not counted as the first of
        // them.
        QCOMPARE(app::dashLocalDaysAhead(7), QStringLiteral("2026-03-17"));
        // 23:30 UTC is 01:30 the next morning in Cairo, so the local date is already the 11th
        // while the UTC date is still the 10th.
        testsupport::pinClock("2026-03-10T23:30:00Z");
        QCOMPARE(app::dashLocalToday(), QStringLiteral("2026-03-11"));
    }

    void shortAmounts_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<QString>("text");
        // The unit is chosen before rounding: 999999 is below a million, so it is divided by 1000
        // and 999.999 rounds to "1000k" instead of moving up to "1M".
        QTest::newRow("999999") << 999999.0 << "1000k";
        QTest::newRow("1.24M") << 1240000.0 << "1.2M";
        QTest::newRow("950") << 950.0 << "950";
        QTest::newRow("zero") << 0.0 << "0";
        // Amounts below zero are not shortened: -5000 is written out in full.
        QTest::newRow("negative") << -5000.0 << "-5000";
    }
    void shortAmounts()
    {
        QFETCH(double, v);
        QFETCH(QString, text);
        QCOMPARE(app::DashData::shortAmount(v), text);
        QCOMPARE(app::DashData::shortMoney(v), "EGP " + text);
    }

    // In Arabic the short money words its unit: no Latin "k" or "M" beside "ج.م".
    void shortMoneyInArabic()
    {
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        // The money text may hold no-break spaces. They are turned into plain ones so that the
        // search for the unit with its currency can match.
        const QString thousands = app::DashData::shortMoney(99500).replace(QChar(0x00A0), QLatin1Char(' '));
        const QString millions = app::DashData::shortMoney(1240000).replace(QChar(0x00A0), QLatin1Char(' '));
        // The language goes back before the checks, because a failed check leaves the function at
        // once and this class has no cleanup to restore it.
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QVERIFY2(thousands.contains(QStringLiteral("ألف ج.م")) && !thousands.contains(QLatin1Char('k')), qPrintable(thousands));
        QVERIFY2(millions.contains(QStringLiteral("مليون ج.م")) && !millions.contains(QLatin1Char('M')), qPrintable(millions));
    }

    void dayFigures()
    {
        QCOMPARE(app::DashData::revenueText({}), QStringLiteral("EGP 0"));
        QCOMPARE(app::DashData::coversText({}), QStringLiteral("0"));
        // The sum is 600.7 + 634 = 1234.7 and is shown as 1234: fractions are cut off, not
        // rounded, and the null row adds nothing.
        QCOMPARE(app::DashData::coversText({ Json { { "covers", 600.7 } }, Json { { "covers", 634 } },
                     Json { { "covers", nullptr } } }),
            QStringLiteral("1234"));
        // Only the latest day counts. On 8 March the cost is 31 of 100, and the row with nulls
        // adds nothing, which gives 31%. Mixing in the day before would give 121 of 200, about
        // 61%.
        const app::Rows cost { Json { { "date", "2026-03-08" }, { "cogs", 31 }, { "costed_revenue", 100 } },
            Json { { "date", "2026-03-08" }, { "cogs", nullptr }, { "costed_revenue", nullptr } },
            Json { { "date", "2026-03-07" }, { "cogs", 90 }, { "costed_revenue", 100 } } };
        QCOMPARE(app::DashData::foodCostText(cost), QStringLiteral("31%"));
        QCOMPARE(app::DashData::foodCostText({}), QStringLiteral("\u2014"));
        // With no costed revenue there is nothing to divide by, so the text is a dash and not 0%.
        QCOMPARE(app::DashData::foodCostText(
                     { Json { { "date", "2026-03-08" }, { "cogs", 5 }, { "costed_revenue", 0 } } }),
            QStringLiteral("\u2014"));
    }

    void salesBreakdowns()
    {
        const QHash<QString, QString> names { { "a", "Downtown" }, { "b", "Downtown" }, { "c", "Marina" } };
        // Gross is the amount plus the discount: 1000 for a, 3000 + 100 = 3100 for b and 0 for c,
        // together 4100.
        const app::Rows sales { Json { { "branch_id", "a" }, { "amount", 1000 }, { "discount_amount", 0 },
                                    { "covers", 10 } },
            Json { { "branch_id", "b" }, { "amount", 3000 }, { "discount_amount", 100 }, { "covers", 0 } },
            Json { { "branch_id", "c" }, { "amount", 0 }, { "discount_amount", 0 }, { "covers", 0 } } };
        const app::Rows byBranch = app::DashData::todayByBranch(sales, names);
        QCOMPARE(byBranch.size(), std::size_t(3)); // grouped by id: two rows named Downtown
        const app::DashBreakdown rev = app::DashData::revenueBreakdownOf(byBranch);
        QCOMPARE(*rev.total, QStringLiteral("EGP\u00A04,100"));
        QCOMPARE(rev.groups.size(), 1);
        // The largest amount comes first, so this is branch b. Its share is 3100 / 4100 = 75.6%,
        // shown as 76%.
        QCOMPARE(rev.groups[0].rows[0].value, QStringLiteral("EGP\u00A03,100"));
        QCOMPARE(*rev.groups[0].rows[0].sub, QStringLiteral("EGP\u00A03,100 gross · 0 covers · 76%"));
        const app::DashBreakdown covers = app::DashData::coversBreakdownOf(byBranch);
        // This list is ordered by covers, so the first Downtown is branch a with 10 covers, and
        // its average check is 1000 / 10 = 100.
        QCOMPARE(covers.groups[0].rows[0].label, QStringLiteral("Downtown"));
        QCOMPARE(*covers.groups[0].rows[0].sub, QStringLiteral("Avg check EGP\u00A0100"));
        QVERIFY(!covers.groups[0].rows[1].sub); // zero covers: no average
        const app::DashBreakdown none = app::DashData::revenueBreakdownOf({});
        QCOMPARE(*none.total, QStringLiteral("EGP\u00A00"));
        // No rows still give a total of zero, and empty() tells the caller that there is nothing
        // to list below it.
        QVERIFY(none.empty());
    }

    void staffBreakdowns()
    {
        // Amy's branch id "gone" has no entry here. She has to be counted under "No branch" and
        // must not disappear from the total.
        const QHash<QString, QString> names { { "a", "Downtown" }, { "c", "Marina" } };
        const app::Rows staff { Json { { "id", 1 }, { "name", "bob" }, { "branch_id", "a" },
                                    { "role", "chef" } },
            Json { { "id", 2 }, { "name", "Zed" }, { "branch_id", "a" } },
            Json { { "id", 3 }, { "name", "Amy" }, { "branch_id", "gone" } } };
        const app::DashBreakdown head = app::DashData::headcountBreakdownOf(staff, names, std::nullopt);
        QCOMPARE(*head.total, QStringLiteral("3"));
        QCOMPARE(head.groups[0].rows[0].label, QStringLiteral("Downtown"));
        QCOMPARE(head.groups[0].rows[1].label, QStringLiteral("No branch"));
        // With a branch given, only its own staff count: Bob and Zed, without Amy.
        QCOMPARE(*app::DashData::headcountBreakdownOf(staff, names, QString("a")).total, QStringLiteral("2"));
        const app::DashBreakdown shift
            = app::DashData::onShiftBreakdownOf(Json { { "on_shift_ids", { 1, 2, 99 } } }, staff, names);
        // The total counts the ids on shift, the group below counts the people found for them. For
        // 1, 2 and 99 that is 3 in the total and 2 in the group.
        QCOMPARE(*shift.total, QStringLiteral("3")); // 99 is no active employee
        QCOMPARE(shift.groups.size(), 1);
        QCOMPARE(*shift.groups[0].count, QStringLiteral("2"));
        // Names are compared by character code, where "Z" comes before "b", so Zed stands above
        // bob.
        QCOMPARE(shift.groups[0].rows[0].label, QStringLiteral("Zed")); // capitals first
        QCOMPARE(*shift.groups[0].rows[1].sub, QStringLiteral("chef"));
        // An array where an object is expected reads as nobody on shift.
        QCOMPARE(*app::DashData::onShiftBreakdownOf(Json::array(), staff, names).total, QStringLiteral("0"));
        const app::DashBreakdown waste = app::DashData::wasteBreakdownOf({}, names);
        // A day without waste still has its one group, and the note says why there are no figures.
        QCOMPARE(waste.groups.size(), 1);
        QCOMPARE(*waste.note, QStringLiteral("No waste logged today."));
        const app::DashBreakdown cost
            = app::DashData::foodCostBreakdownOf({ Json { { "date", "2026-03-09" }, { "branch_id", "a" },
                                                     { "cogs", 10 }, { "costed_revenue", 0 } } },
                names);
        // Zero costed revenue gives a dash in the total and in the branch's row, while the note
        // still names the day the row belongs to.
        QCOMPARE(*cost.total, QStringLiteral("\u2014"));
        QCOMPARE(cost.groups[0].rows[0].value, QStringLiteral("\u2014"));
        QCOMPARE(*cost.note, QStringLiteral("Latest day with costed sales (2026-03-09)."));
        QCOMPARE(*app::failedBreakdown().note, app::failedBreakdownNote());
    }

    // The rows stand on both sides of each limit. The lower limit belongs to the better band: 85
    // is Healthy and 84 is Good, 70 is Good and 69 is not, 50 needs attention and 49 is Critical.
    void healthBands_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<QString>("band");
        QTest::addColumn<QColor>("color");
        QTest::newRow("85") << 85 << "Healthy" << app::colmera::success;
        QTest::newRow("84") << 84 << "Good" << app::colmera::info;
        QTest::newRow("70") << 70 << "Good" << app::colmera::info;
        QTest::newRow("69") << 69 << "Needs Attention" << app::colmera::warning;
        QTest::newRow("50") << 50 << "Needs Attention" << app::colmera::warning;
        QTest::newRow("49") << 49 << "Critical" << app::colmera::danger;
    }
    void healthBands()
    {
        QFETCH(int, score);
        QFETCH(QString, band);
        QFETCH(QColor, color);
        QCOMPARE(app::branchHealthBand(score).name, band);
        QCOMPARE(app::branchHealthBand(score).color, color);
    }

    void readingRules()
    {
        const std::optional<Json> data = Json { { "health", Json { { "critical", 2.9 } } }, { "today", 5 } };
        // A missing field takes the fallback given by the caller, here 100. Without that a missing
        // score would read as the worst one.
        QCOMPARE(app::bdCount(app::_m(data, "health"), "score", 100), qint64(100));
        // Fractions are cut off: 2.9 counts as 2.
        QCOMPARE(app::bdCount(app::_m(data, "health"), "critical"), qint64(2));
        // A value that is no object, and data that is not there at all, both read as an empty
        // object, so lookups can be chained without a check at each step.
        QVERIFY(app::_m(data, "today").empty());
        QVERIFY(app::_m(std::nullopt, "today").empty());
        // A null stays "no value" and does not become 0, which matters for a target that was never
        // set.
        QVERIFY(!app::bdMaybe(Json { { "target", nullptr } }, "target"));
    }

    void lastWeek()
    {
        using T = app::LastWeekCompare::Trend;
        // When last week's figure for the same time is known, it is used and the full day is
        // ignored: 1100 against 1000 is a rise of 10%. The text carries no sign; the direction is
        // in the trend.
        auto cmp
            = app::lastWeekCompare(1100, Json { { "same_time_net", 1000 }, { "full_net", 5000 } }, "Tuesday");
        QCOMPARE(cmp->percent, QStringLiteral("10%"));
        QCOMPARE(cmp->caption, QStringLiteral("vs last Tuesday"));
        QCOMPARE(cmp->trend, T::rising);
        QCOMPARE(app::lastWeekCompare(1000, Json { { "same_time_net", 1000 } }, "Tuesday")->percent,
            QStringLiteral("0%"));
        QCOMPARE(app::lastWeekCompare(800, Json { { "same_time_net", 1000 } }, "Tuesday")->trend, T::falling);
        // With no figure for the same time and a full day of 0 there is nothing to divide by, so
        // no comparison is returned.
        QVERIFY(
            !app::lastWeekCompare(800, Json { { "same_time_net", nullptr }, { "full_net", 0 } }, "Tuesday"));
        // Without the same-time figure, today is shown as a share of last week's full day: 400 /
        // 1000 = 40%. A share is neither a rise nor a fall, hence the caption "of" and the plain
        // trend.
        cmp = app::lastWeekCompare(
            400, Json { { "same_time_net", nullptr }, { "full_net", 1000 } }, "Tuesday");
        QCOMPARE(cmp->percent, QStringLiteral("40%"));
        QCOMPARE(cmp->caption, QStringLiteral("of last Tuesday"));
        QCOMPARE(cmp->trend, T::plain);
        // Once today has passed last week's full day, the text changes from a share to the
        // increase: 1500 against 1000 is 50%, not 150%.
        QCOMPARE(app::lastWeekCompare(1500, Json { { "full_net", 1000 } }, "Tuesday")->percent,
            QStringLiteral("50%"));
    }

    void monthTarget()
    {
        // Day 1: no average, no projection, never on track before the target is reached.
        app::MonthTargetView v = app::monthTargetView(Json { { "net", 100 }, { "target", 3000 },
            { "days_in_month", 30 }, { "day", 1 }, { "net_before_today", 0 } });
        QVERIFY(v.hasTarget && !v.dailyAverage && !v.projection && !v.onTrack);
        // With no daily average the second line of the text is left out, so there is no line
        // break.
        QVERIFY(!v.neededText.contains('\n'));
        // Today counts as a day that is left: 30 - 1 + 1 = 30.
        QCOMPARE(v.daysLeft, qint64(30));
        // Above the target.
        v = app::monthTargetView(Json { { "net", 1120 }, { "target", 1000 }, { "days_in_month", 31 },
            { "day", 10 }, { "net_before_today", 1000 } });
        QVERIFY(v.reached && v.onTrack);
        // The progress stops at 1.0 although 1120 of 1000 is more, while the text shows the real
        // 112%.
        QCOMPARE(v.progress, 1.0);
        QCOMPARE(v.percentText, QStringLiteral("112% of target"));
        // Behind: average 100 a day over 9 days, 21 days left, projection 900 + 2100 = 3000 < 4000.
        v = app::monthTargetView(Json { { "net", 950 }, { "target", 4000 }, { "days_in_month", 30 },
            { "day", 10 }, { "net_before_today", 900 } });
        QVERIFY(!v.onTrack);
        QCOMPARE(*v.projection, 3000.0);
        // Today is included again: 30 - 10 + 1 = 21.
        QCOMPARE(v.daysLeft, qint64(21));
        QCOMPARE(v.color, QColor(0xB9, 0x1C, 0x1C));
        // 4000 - 950 = 3050 are missing. Over 21 days that is about 145 a day, which is 45 more
        // than the average of 100.
        QCOMPARE(v.neededText,
            QStringLiteral("EGP\u00A03,050 to go · 21 days left\nYour daily average: EGP\u00A0100 "
                           "(+EGP\u00A045 per day needed)"));
        // A target of 0 and a null target both mean that none is set, and the other fields may
        // then be missing.
        QVERIFY(!app::monthTargetView(Json { { "net", 5 }, { "target", 0 } }).hasTarget);
        QVERIFY(!app::monthTargetView(Json { { "net", 5 }, { "target", nullptr } }).hasTarget);
    }

    void viewAsOptions()
    {
        QCOMPARE(app::previewRoleOptions().size(), 10);
        // The offered roles keep the order of the full list, not of the argument, so HR comes
        // before Finance. The unknown "nobody" is dropped.
        const auto two = app::offeredRoleOptions({ "finance", "hr", "nobody" });
        QCOMPARE(two.size(), 2);
        QCOMPARE(two[0].label, QStringLiteral("HR"));
        QCOMPARE(two[1].label, QStringLiteral("Finance"));
        // If no given key is known, or none is given, the full list of ten is offered instead of
        // an empty sheet.
        QCOMPARE(app::offeredRoleOptions({ "x" }).size(), 10);
        QCOMPARE(app::offeredRoleOptions({}).size(), 10);
        QCOMPARE(app::previewUserSubtitle(Json { { "role_key", "hr" }, { "branch", "Marina" } }),
            QStringLiteral("HR · Marina"));
        // A missing role or an empty branch is left out together with the dot between them, so the
        // text never starts or ends with a separator.
        QCOMPARE(app::previewUserSubtitle(Json { { "role_key", nullptr }, { "branch", "Marina" } }),
            QStringLiteral("Marina"));
        QCOMPARE(
            app::previewUserSubtitle(Json { { "role_key", "it" }, { "branch", "" } }), QStringLiteral("IT"));
        // Role keys through the role vocabulary, never raw.
        QCOMPARE(app::previewUserSubtitle(Json { { "role_key", "head_kitchen" }, { "branch", "Zamalek" } }),
            QStringLiteral("Head Kitchen · Zamalek"));
        QCOMPARE(app::roleWord(QStringLiteral("gm")), QStringLiteral("General Manager"));
        // A key the vocabulary does not know is turned into words: the underscore becomes a space
        // and each word gets a capital.
        QCOMPARE(app::roleWord(QStringLiteral("night_porter")), QStringLiteral("Night Porter"));
        // The English role word is itself the key for the translation, so changing that word also
        // means changing its entry in the translations.
        QCOMPARE(app::trL(app::roleWord(QStringLiteral("branch_manager")), true), QStringLiteral("مدير الفرع"));
        QCOMPARE(app::previewUserName(Json { { "name", nullptr } }), QStringLiteral("User"));
    }

    void bannerTexts()
    {
        // maintenance_supervisor takes the label "Maintenance", a key without a label is shown as
        // it is, and no key at all gives the plain word "role".
        QCOMPARE(app::_label(QString("maintenance_supervisor")), QStringLiteral("Maintenance"));
        QCOMPARE(app::_label(QString("cashier")), QStringLiteral("cashier"));
        QCOMPARE(app::_label(std::nullopt), QStringLiteral("role"));
        app::ViewContext v;
        v.enter(std::nullopt, std::nullopt, "hr");
        QCOMPARE(app::previewBannerTitle(v), QStringLiteral("Preview mode — viewing as HR"));
        // Entering again while a preview runs replaces it: the branch name joins the title here
        // and is gone after the next enter.
        v.enter(QString("b1"), QString("Marina"), "om");
        QCOMPARE(app::previewBannerTitle(v),
            QStringLiteral("Preview mode — viewing as Operations Manager · Marina"));
        // A given user text takes the place of the role's label in the title.
        v.enter(std::nullopt, std::nullopt, "hr", QString("Sara — hr"));
        QCOMPARE(app::previewBannerTitle(v), QStringLiteral("Preview mode — viewing as Sara — hr"));
        v.exit();
    }
};

QUILLORA_TEST(TestDashboardRules)
#include "test_dashboard_rules.moc"
