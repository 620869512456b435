/*
 * Tests the calculations and texts behind the executive summary without building a screen. Raw
 * rows go through execCompute into an ExecFigures value, from which other functions derive the
 * trends, tiles, priorities, recommendations, opportunities and briefing. Many cases skip the
 * first step and fill ExecFigures by hand to reach one rule at a time. Dates are passed in as
 * arguments, so no clock is pinned. The language source is global and is set to English before
 * each case, because the texts are compared literally.
 */
#include "app/screens/more/executive_summary_model.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/format_exec.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::ExecBranch;
using app::ExecFigures;
using app::Json;
using app::Rows;

namespace {

// Growth is passed separately and not worked out from the two weeks, so a case may combine a
// growth with weeks that do not yield it.
ExecBranch execTestBranch(const char* id, double thisWeek, double prevWeek, double growth)
{
    return ExecBranch { QString::fromLatin1(id), QStringLiteral("Branch ") + QString::fromLatin1(id),
        thisWeek, prevWeek, growth };
}

// The discount is written as the number 0, because text in a numeric column makes execCompute
// throw.
Json execTestSale(const char* branch, const QString& date, double amount, double covers = 0)
{
    return Json { { "branch_id", branch }, { "date", date.toStdString() }, { "amount", amount },
        { "discount_amount", 0 }, { "covers", covers } };
}

} // namespace

class TestExecutiveModel : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        app::setAppLanguageSource([] { return QStringLiteral("en"); });
    }
    // An empty function removes the source, so a language set by a case does not leak into other
    // test classes.
    void cleanup() { app::setAppLanguageSource({}); }

    // The two forms differ only for negative values of 1000 or more in size: one shortens by
    // magnitude, the other shortens positive amounts only.
    void compactMoney_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("tenths");
        QTest::addColumn<QString>("signedForm");
        QTest::newRow("millions") << 1234567.0 << "EGP 1.2M"
                                  << "EGP 1.2M";
        QTest::newRow("thousands") << 12500.0 << "EGP 12.5k"
                                   << "EGP 12.5k";
        QTest::newRow("exactly 1000") << 1000.0 << "EGP 1.0k"
                                      << "EGP 1.0k";
        // The limit is tested before rounding: 999.6 is below 1000, so it is written as a whole
        // number and rounds to "1000", not "1.0k".
        QTest::newRow("below 1000 rounds up") << 999.6 << "EGP 1000"
                                              << "EGP 1000";
        QTest::newRow("small") << 950.0 << "EGP 950"
                               << "EGP 950";
        // The first form gives −2.4k; in the signed form −2400 is not at least 1000, so it stays
        // in full.
        QTest::newRow("negative thousands") << -2400.0 << "EGP -2.4k"
                                            << "EGP -2400";
        QTest::newRow("negative 1500") << -1500.0 << "EGP -1.5k"
                                       << "EGP -1500";
        QTest::newRow("zero") << 0.0 << "EGP 0"
                              << "EGP 0";
    }
    void compactMoney()
    {
        QFETCH(double, value);
        QFETCH(QString, tenths);
        QFETCH(QString, signedForm);
        QCOMPARE(app::fmtEgpTenths(value), tenths);
        QCOMPARE(app::fmtEgpTenthsSigned(value), signedForm);
    }

    void arabicCurrencyWord()
    {
        // Replaces the English source that init() set for this case; the next init() sets English
        // again.
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        QVERIFY(app::fmtEgpTenths(12500).contains(QStringLiteral("ج.م")));
        // Arabic sentences read the number, then "ألف", then the currency word; no Latin "k".
        QVERIFY(app::fmtEgpTenths(12500).contains(QStringLiteral("12.5")));
        QVERIFY(app::fmtEgpTenths(12500).contains(QStringLiteral("ألف")));
        QVERIFY(!app::fmtEgpTenths(12500).contains(QLatin1Char('k')));
        // indexOf compares positions in the stored character order, which is the reading order,
        // whatever way the text is laid out on screen.
        QVERIFY(app::fmtEgpTenths(12500).indexOf(QStringLiteral("ألف")) < app::fmtEgpTenths(12500).indexOf(QStringLiteral("ج.م")));
    }

    void trend_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("previous");
        QTest::addColumn<bool>("upGood");
        QTest::addColumn<double>("pct");
        QTest::addColumn<QString>("arrow");
        QTest::addColumn<QColor>("color");
        // Zero against zero has no ratio; it counts as 0% with a plain dash, distinct from the bar
        // shown for a small change.
        QTest::newRow("both zero") << 0.0 << 0.0 << true << 0.0 << "–" << app::colmera::warning;
        // A rise from zero cannot be expressed as a ratio either, and is fixed at 100%.
        QTest::newRow("from nothing") << 50.0 << 0.0 << true << 100.0 << "▲" << app::colmera::success;
        QTest::newRow("from nothing, up bad") << 50.0 << 0.0 << false << 100.0 << "▲" << app::colmera::danger;
        // Changes smaller than 2% either way are flat and amber; the next row shows that exactly
        // 2% already counts as a move.
        QTest::newRow("up 1.5 is flat") << 101.5 << 100.0 << true << 1.5 << "▬" << app::colmera::warning;
        QTest::newRow("down exactly 2") << 98.0 << 100.0 << true << -2.0 << "▼" << app::colmera::danger;
        QTest::newRow("up 10") << 110.0 << 100.0 << true << 10.0 << "▲" << app::colmera::success;
        // With upGood false the colours swap, not the arrows. The second value is the target here:
        // 0.6 over 30 is 2%, so labour just above target is already red.
        QTest::newRow("labour 30.6 above target")
            << 30.6 << 30.0 << false << 2.0 << "▲" << app::colmera::danger;
        QTest::newRow("labour 29.4 below target")
            << 29.4 << 30.0 << false << -2.0 << "▼" << app::colmera::success;
        QTest::newRow("labour 30.3 level") << 30.3 << 30.0 << false << 1.0 << "▬" << app::colmera::warning;
        // No current value against a target of 30 reads as a full drop of 100%, which is green
        // because lower is better.
        QTest::newRow("no payroll") << 0.0 << 30.0 << false << -100.0 << "▼" << app::colmera::success;
    }
    void trend()
    {
        QFETCH(double, current);
        QFETCH(double, previous);
        QFETCH(bool, upGood);
        QFETCH(double, pct);
        QFETCH(QString, arrow);
        QFETCH(QColor, color);
        const app::ExecTrend t = app::execTrend(current, previous, upGood);
        // Compared with a tolerance because values such as 30.6 have no exact binary form.
        QVERIFY2(std::abs(t.pct - pct) < 1e-9, qPrintable(QString::number(t.pct)));
        QCOMPARE(t.arrow, arrow);
        QCOMPARE(t.color, color);
    }

    // Level 0 is the most severe and 2 the least. An unknown or empty type falls to level 2.
    void alertClasses_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("category");
        QTest::newRow("cash variance") << "cash_variance" << 0 << "Finance";
        QTest::newRow("edit approval has it") << "edit_approval" << 2 << "Operations";
        // The mixed-case type still lands in Payments.
        QTest::newRow("card settlement") << "Card_Settlement" << 2 << "Payments";
        QTest::newRow("low stock") << "low_stock" << 1 << "Inventory";
        QTest::newRow("temperature") << "temperature_breach" << 0 << "Operations";
        QTest::newRow("void") << "void_unsigned" << 2 << "Finance";
        QTest::newRow("empty") << "" << 2 << "Other";
        QTest::newRow("maintenance") << "maintenance_due" << 1 << "Operations";
    }
    void alertClasses()
    {
        QFETCH(QString, type);
        QFETCH(int, level);
        QFETCH(QString, category);
        QCOMPARE(app::execSeverity(type), level);
        QCOMPARE(app::execAlertCategory(type), category);
    }

    void healthScores_data()
    {
        QTest::addColumn<double>("rating");
        QTest::addColumn<double>("growth");
        QTest::addColumn<double>("share"); // this week against the best branch's 1000
        QTest::addColumn<int>("score");
        // 0.45 × 70 + 0.30 × 0 + 0.25 × 0 = 31.5, which rounds half away to 32.
        QTest::newRow("31.5 rounds to 32") << 0.0 << -60.0 << 0.0 << 32;
        // All three parts are at their full 100: 45 + 30 + 25. Growth of 60 earns no more than
        // that, just as −60 in the row above earns no less than 0.
        QTest::newRow("perfect") << 5.0 << 60.0 << 1000.0 << 100;
        // Growth of 0 sits in the middle of its scale, so it contributes 0.30 × 50 = 15.
        QTest::newRow("no rating counts 70") << 0.0 << 0.0 << 1000.0 << 72; // 31.5 + 15 + 25 = 71.5
    }
    void healthScores()
    {
        QFETCH(double, rating);
        QFETCH(double, growth);
        QFETCH(double, share);
        QFETCH(int, score);
        // The branch named "best" fixes the scale at 1000, and "x" is the one under test. Its
        // share is therefore its own weekly revenue measured against that.
        QList<ExecBranch> branches { execTestBranch("best", 1000, 800, 25),
            execTestBranch("x", share, 100, growth) };
        QList<app::ExecBranchRating> ratings;
        // A rating of 0 in the table means that the branch has no rating entry at all, which is
        // what triggers the neutral 70.
        if (rating > 0)
            ratings << app::ExecBranchRating { QStringLiteral("x"), rating };
        const auto health = app::execBranchHealth(branches, ratings);
        for (const auto& h : health)
            if (h.branchId == QLatin1String("x"))
                QCOMPARE(h.score, score);
    }

    // Branch weeks, growth, ordering and the top and worst branches from sales rows.
    void branchFigures()
    {
        const QDate today(2026, 3, 10);
        // Gives the ISO date so many days before today: d(0) to d(2) fall in the current week,
        // d(8) and d(9) in the one before, and d(20) in neither.
        auto d = [&](int back) { return today.addDays(-back).toString(Qt::ISODate); };
        app::ExecInputs in;
        in.branches = Rows { Json { { "id", "a" }, { "name", "A" } }, Json { { "id", "b" }, { "name", "B" } },
            Json { { "id", "c" }, { "name", "C" } }, Json { { "id", "d" }, { "name", "D" } } };
        // Branch b goes from 1000 to 900 and d from 500 to 450, both −10%; a has no previous week.
        // The last two rows belong to an unknown branch and to none, so they may count in network
        // totals only.
        in.recentSales = Rows { execTestSale("a", d(0), 500), execTestSale("b", d(1), 900),
            execTestSale("b", d(8), 1000), execTestSale("d", d(2), 450), execTestSale("d", d(9), 500),
            execTestSale("c", d(20), 999), execTestSale("zz", d(1), 7777), execTestSale("", d(1), 100, 4) };
        const ExecFigures f = app::execCompute(in, today);
        QCOMPARE(f.branches.size(), 3); // C had revenue in neither week
        QCOMPARE(f.branches[0].id, QStringLiteral("b"));
        QCOMPARE(f.branches[1].id, QStringLiteral("a"));
        // 500 this week against nothing before follows the same rule as execTrend: 100%.
        QCOMPARE(f.branches[1].growth, 100.0);
        QCOMPARE(f.yRev, 900.0 + 7777 + 100); // the network total keeps rows of unknown branches
        // b and d both fell 10 %: the one earlier in the list (higher this week) is the worst.
        QCOMPARE(app::execWorstBranch(f.branches)->id, QStringLiteral("b"));
        // Top goes by this week's revenue and worst by growth, so one branch can be both.
        QCOMPARE(app::execTopBranch(f.branches)->id, QStringLiteral("b"));
        QCOMPARE(f.series.size(), 14);
        // The series runs over 14 days from oldest to newest, so its last entry is today's 500
        // from branch a.
        QCOMPARE(f.series.last(), 500.0);
    }

    void noPreviousWeekMeansNoWorstBranch()
    {
        // Without revenue in the previous week there is no fall to compare, so the result is empty
        // and callers must check it before use.
        QVERIFY(!app::execWorstBranch({ execTestBranch("a", 500, 0, 100) }));
    }

    void inventoryAndRatings()
    {
        const QDate today(2026, 3, 10);
        app::ExecInputs in;
        in.branches
            = Rows { Json { { "id", "a" }, { "name", "A" } }, Json { { "id", "b" }, { "name", "B" } } };
        // Only the third item is out of stock and only the fourth is low, at exactly its minimum.
        // A zero quantity with a minimum of zero is neither, and the second item, without
        // quantities, counts just for reordering.
        in.inventory = Rows { Json { { "quantity", 0 }, { "min_quantity", 0 } },
            Json { { "reorder_qty", 5 } }, Json { { "quantity", 0 }, { "min_quantity", 2 } },
            Json { { "quantity", 2 }, { "min_quantity", 2 } } };
        // Each branch contributes its latest snapshot: 4.6 with 300 reviews and 4.2 with 100,
        // which gives a weighted 4.5. The older rows for a and b must not add their reviews to the
        // total of 400.
        in.ratings = Rows { Json { { "branch_id", "a" }, { "rating", 4.0 }, { "review_count", 100 },
                                { "snapshot_date", "2026-03-01" } },
            Json { { "branch_id", "a" }, { "rating", 4.6 }, { "review_count", 300 },
                { "snapshot_date", "2026-03-10" } },
            Json { { "branch_id", "b" }, { "rating", 4.2 }, { "review_count", 100 },
                { "snapshot_date", "2026-03-10" } },
            Json { { "branch_id", "b" }, { "rating", 0 }, { "snapshot_date", "2026-03-05" } } };
        const ExecFigures f = app::execCompute(in, today);
        QCOMPARE(f.outOfStock, 1);
        QCOMPARE(f.lowStock, 1);
        QCOMPARE(f.toReorder, 1);
        QVERIFY(std::abs(f.ratingNow - (4.6 * 300 + 4.2 * 100) / 400) < 1e-9);
        QCOMPARE(f.totalReviews, qint64(400));
        QCOMPARE(f.branchRatings.front().branchId, QStringLiteral("a"));
        // A week ago is 3 March: the nearest snapshot on or before it is 1 March.
        QCOMPARE(f.ratingWeekAgo, 4.0);
    }

    void textInANumberColumnFailsTheLoad()
    {
        app::ExecInputs in;
        // The cost is a string that looks like a number. It is not converted or taken as zero,
        // because a wrong total would be harder to notice than a failed load.
        in.waste = Rows { Json { { "cost", "12" } } };
        QVERIFY_THROWS_EXCEPTION(std::exception, app::execCompute(in, QDate(2026, 3, 10)));
    }

    void lastMonthOfJanuaryIsDecember()
    {
        app::ExecInputs in;
        // The reference day is 3 January 2026, so the month before lies in another year and the
        // January row must be left out.
        in.foodCost = Rows { Json { { "date", "2025-12-31" }, { "revenue", 1000 }, { "costed_revenue", 800 },
                                 { "cogs", 240 } },
            Json { { "date", "2026-01-02" }, { "revenue", 5000 }, { "costed_revenue", 5000 },
                { "cogs", 5000 } } };
        in.payroll = Rows { Json { { "gross_pay", 250 } } };
        const ExecFigures f = app::execCompute(in, QDate(2026, 1, 3));
        QCOMPARE(f.lastMonth, QStringLiteral("2025-12"));
        // The food share divides by costed revenue, 240 / 800, not by all revenue, which would
        // give 24%.
        QCOMPARE(f.foodPct, 30.0);
        // Labour divides by full revenue, 250 / 1000, and the prime figure adds the two shares: 30
        // + 25. Gross profit also uses full revenue: 1000 − 240.
        QCOMPARE(f.labourPct, 25.0);
        QCOMPARE(f.primePct, 55.0);
        QCOMPARE(f.grossProfit, 760.0);
    }

    // The metrics keys in their order, sales figures null after a failed "sales" group.
    void briefingBody()
    {
        ExecFigures f;
        f.yRev = 1000.5;
        f.wRev = 0;
        f.outOfStock = 2;
        f.ratingNow = 4.456;
        f.alerts = Rows { Json { { "type", "cash_shortage" } }, Json { { "type", "note" } } };
        const Json ok = app::execBriefingBody(f, true, QStringLiteral("2026-03-09"));
        QCOMPARE(QString::fromStdString(ok["date"].get<std::string>()), QStringLiteral("2026-03-09"));
        QStringList keys;
        // The keys come out in the order they were inserted, so this checks the order as well as
        // the names.
        for (const auto& [k, v] : ok["metrics"].items())
            keys << QString::fromStdString(k);
        QCOMPARE(keys,
            QStringList({ "currency", "revenue_yesterday", "revenue_vs_same_weekday_last_week_pct",
                "covers_yesterday", "avg_check_yesterday", "month_to_date_revenue", "top_branch",
                "worst_branch", "products_out_of_stock", "low_stock_items", "open_alerts", "critical_alerts",
                "food_cost_pct_last_month", "labour_pct_last_month", "gross_profit_last_month",
                "avg_google_rating", "waste_today", "estimated_recoverable_revenue_per_day",
                "pending_purchase_orders", "items_to_reorder" }));
        // Money is rounded to a whole number, and the half in 1000.5 goes up.
        QCOMPARE(ok["metrics"]["revenue_yesterday"], Json(1001));
        QCOMPARE(ok["metrics"]["revenue_vs_same_weekday_last_week_pct"], Json(100));
        // There were no covers, so the average check is 0 instead of a division by zero.
        QCOMPARE(ok["metrics"]["avg_check_yesterday"], Json(0));
        QVERIFY(ok["metrics"]["top_branch"].is_null() && ok["metrics"]["worst_branch"].is_null());
        // Only the cash shortage has level 0; the note is an open alert but not a critical one.
        QCOMPARE(ok["metrics"]["critical_alerts"], Json(1));
        QCOMPARE(ok["metrics"]["avg_google_rating"].get<double>(), 4.46);
        // The two products out of stock are worth 600 each in this estimate.
        QCOMPARE(ok["metrics"]["estimated_recoverable_revenue_per_day"], Json(1200));
        const Json failed = app::execBriefingBody(f, false, QStringLiteral("2026-03-09"));
        int nulls = 0;
        for (const auto& [k, v] : failed["metrics"].items())
            nulls += v.is_null() ? 1 : 0;
        QCOMPARE(nulls, 5 + 2); // the five sales figures and the two absent branches
        // The failed group blanks only sales figures; stock counts come from other data and stay.
        QCOMPARE(failed["metrics"]["products_out_of_stock"], Json(2));
    }

    // The wording uses the same 2% limit as execTrend: 1.9% is flat, exactly 2% is a move.
    void briefingText_data()
    {
        QTest::addColumn<double>("yesterday");
        QTest::addColumn<double>("weekAgo");
        QTest::addColumn<QString>("movement");
        QTest::newRow("up 1.9 is flat") << 101.9 << 100.0 << "roughly flat";
        QTest::newRow("down exactly 2") << 98.0 << 100.0 << "down 2%";
        QTest::newRow("up 12") << 112.0 << 100.0 << "up 12%";
    }
    void briefingText()
    {
        QFETCH(double, yesterday);
        QFETCH(double, weekAgo);
        QFETCH(QString, movement);
        ExecFigures f;
        f.yRev = yesterday;
        f.wRev = weekAgo;
        const QString t = app::execBriefingText(f);
        QVERIFY2(t.startsWith(QStringLiteral("Yesterday revenue closed at EGP ")), qPrintable(t));
        QVERIFY2(t.contains(
                     QStringLiteral(", ") + movement + QStringLiteral(" versus the same weekday last week.")),
            qPrintable(t));
        // With no alerts the alert sentence is left out altogether, rather than reporting zero.
        QVERIFY(!t.contains(QStringLiteral("alert(s)")));
        QVERIFY(t.endsWith(
            QStringLiteral("Today's biggest lever is improving availability in high-selling categories.")));
    }

    void briefingNamesASteepDecline()
    {
        ExecFigures f;
        // The weeks match the growth values: 400 against 1000 is −60%, and 5000 against 4464 is
        // about +12%. A fall that steep adds the hint about a sync problem to the usual sentence.
        f.branches = { execTestBranch("top", 5000, 4464, 12), execTestBranch("low", 400, 1000, -60) };
        const QString t = app::execBriefingText(f);
        QVERIFY2(t.contains(QStringLiteral(
                     "The decline was led by Branch low (-60%), while Branch top kept outperforming "
                     "the network (a drop this steep is usually a POS-sync issue — check the branch "
                     "internet).")),
            qPrintable(t));
    }

    // Priorities: at most five, rules 3 and 6 exclude each other, the worst branch only below −10.
    void priorities()
    {
        // The first set of figures triggers five entries: stock, the falling branch, the critical
        // alert, the draft order and pending leave.
        ExecFigures f;
        f.outOfStock = 3;
        f.branches = { execTestBranch("a", 5000, 4000, 25), execTestBranch("b", 890, 1000, -11) };
        f.alerts = Rows { Json { { "type", "fire_alarm" } } };
        f.draftPo = 1;
        f.pendingLeave = 2;
        auto p = app::execPriorities(f);
        QCOMPARE(p.size(), 5);
        QCOMPARE(p[1].title, QStringLiteral("Branch b revenue dropped 11%"));
        QCOMPARE(p[1].screen, QStringLiteral("BranchDetailScreen"));
        QCOMPARE(p[4].actionLabel, QStringLiteral("Clear"));
        // An entry may have an action label and no target screen, so a caller must handle an empty
        // screen name.
        QVERIFY(p[4].screen.isEmpty());
        // Only the growth field changes; the weeks still say −11%. The branch entry disappears, so
        // the rule reads the stored growth and does not work it out again.
        f.branches[1].growth = -9;
        // A harmless alert replaces the critical one, which swaps the urgent entry for the LOW one
        // that merely counts open alerts. Four entries remain.
        f.alerts = Rows { Json { { "type", "note" } } };
        p = app::execPriorities(f);
        QCOMPARE(p.size(), 4);
        QCOMPARE(p.last().level, QStringLiteral("LOW"));
        QCOMPARE(p.last().title, QStringLiteral("1 open alert(s)"));
        // Recommendations have a looser limit than priorities: a fall of 9% is still mentioned
        // here.
        QVERIFY(app::execRecList(f).first().startsWith(
            QStringLiteral("Investigate the Branch b shift trend — down 9%")));
    }

    void recommendations()
    {
        ExecFigures empty;
        QCOMPARE(app::execRecList(empty),
            QStringList {
                QStringLiteral("No urgent decisions — the network is operating within expected ranges.") });
        ExecFigures f;
        f.branches = { execTestBranch("a", 5000, 4000, 25), execTestBranch("b", 500, 1000, -50) };
        f.draftPo = 1;
        f.outOfStock = 1;
        f.alerts = Rows { Json { { "type", "card_settlement" } } };
        // Waste is the last rule, so the cap of five cuts it off while the others fill the list.
        // Clearing the alerts below frees a place, and it appears at the end.
        f.wasteToday = 300;
        const QStringList five = app::execRecList(f);
        QCOMPARE(five.size(), 5);
        QVERIFY(!five.join(QLatin1Char('|')).contains(QStringLiteral("waste")));
        f.alerts.clear();
        QVERIFY(app::execRecList(f).last().startsWith(QStringLiteral("Tighten prep controls — EGP 300")));
    }

    void alertGroups()
    {
        Rows alerts;
        // Twelve alerts of one kind check that a group keeps its full list and is not shortened.
        for (int i = 0; i < 12; ++i)
            alerts.push_back(Json { { "type", "low_stock" }, { "message", "m" + std::to_string(i) } });
        alerts.push_back(Json { { "type", "note" } });
        const auto groups = app::execAlertGroups(alerts);
        QCOMPARE(groups.size(), 2);
        // The more severe group comes first: low stock has level 1, the note level 2.
        QCOMPARE(groups[0].category, QStringLiteral("Inventory"));
        QCOMPARE(int(groups[0].alerts.size()), 12);
        QCOMPARE(groups[1].level, 2);
        QCOMPARE(app::execLevelColor(groups[1].level), app::colmera::info);
    }

    void healthTilesWhenSalesFailed()
    {
        ExecFigures f;
        f.lastMonth = QStringLiteral("2026-02");
        // The false flag marks the sales group as failed, so the sales tiles show a dash instead
        // of a misleading zero. The first tile keeps its trend line, where 0 against 0 gives the
        // amber dash of execTrend.
        const auto tiles = app::execHealthTiles(f, false);
        QCOMPARE(tiles[0].value, QStringLiteral("—"));
        QCOMPARE(tiles[0].status, QStringLiteral("– 0% vs last wk"));
        QCOMPARE(tiles[0].color, app::colmera::warning);
        QCOMPARE(tiles[1].value, QStringLiteral("—"));
        QCOMPARE(tiles[2].value, QStringLiteral("—"));
        QCOMPARE(tiles[2].status, QStringLiteral("—"));
        QCOMPARE(tiles[4].status, QStringLiteral("Stable"));
        QCOMPARE(tiles[5].status, QStringLiteral("—"));
    }

    void healthTileBands_data()
    {
        QTest::addColumn<double>("labour");
        QTest::addColumn<double>("rating");
        QTest::addColumn<QString>("labourStatus");
        QTest::addColumn<QColor>("labourColor");
        QTest::addColumn<QColor>("guestColor");
        // Limits are inclusive: labour of 30 is still on target, 4.3 is already amber and 4.5
        // already green. A labour share of 0 means no data and gets the muted colour, not a good
        // mark.
        QTest::newRow("30 on target, 4.3 amber")
            << 30.0 << 4.3 << "On target" << app::colmera::success << app::colmera::warning;
        QTest::newRow("31 above, 4.29 red")
            << 31.0 << 4.29 << "Above target" << app::colmera::danger << app::colmera::danger;
        QTest::newRow("none, 4.5 green")
            << 0.0 << 4.5 << "—" << app::colmera::mutedText << app::colmera::success;
    }
    void healthTileBands()
    {
        QFETCH(double, labour);
        QFETCH(double, rating);
        QFETCH(QString, labourStatus);
        QFETCH(QColor, labourColor);
        QFETCH(QColor, guestColor);
        ExecFigures f;
        f.labourPct = labour;
        f.ratingNow = rating;
        f.monthRev = 100000;
        const auto tiles = app::execHealthTiles(f, true);
        QCOMPARE(tiles[3].status, labourStatus);
        QCOMPARE(tiles[3].color, labourColor);
        QCOMPARE(tiles[5].color, guestColor);
        QCOMPARE(tiles[5].status, QString::fromUtf8(rating > 0 ? "Stable" : "—"));
        bool labourOpp = false;
        for (const auto& o : app::execOpportunities(f))
            labourOpp = labourOpp || o.title == QLatin1String("Labour optimization");
        // The labour opportunity uses the same limit as the tile, so it is offered only when the
        // tile says "Above target".
        QCOMPARE(labourOpp, labour > 30);
    }

    void trendCardsAndStrip()
    {
        ExecFigures f;
        f.series = QList<double>(14, 0.0);
        // The highest day is 0, so no bar can be scaled against it; each gets the floor height of
        // 2.
        const auto heights = app::execLightBarHeights(f.series);
        QCOMPARE(heights, QList<double>(14, 2.0));
        const auto cards = app::execTrendCards(f);
        QCOMPARE(cards[1].reading, QStringLiteral("Not enough history yet for an average-check trend."));
        QCOMPARE(cards[2].reading, QStringLiteral("Awaiting more review snapshots."));
        QCOMPARE(cards[3].value, QStringLiteral("—"));
        // The missing value is compared as 0 against the target, as in the "no payroll" row of
        // trend_data: down, and green because lower is better.
        QCOMPARE(cards[3].trend.arrow, QStringLiteral("▼"));
        QCOMPARE(cards[3].trend.color, app::colmera::success);
        f.yRev = 11000;
        f.yCov = 100;
        f.wRev = 10000;
        f.wCov = 120;
        // The average check goes from 10000 / 120 = 83.33 to 11000 / 100 = 110, a rise of 32%.
        // Covers fall from 120 to 100, which is 16.7% and rounds to 17.
        QCOMPARE(app::execTrendCards(f)[1].reading,
            QStringLiteral("Average check rose 32% despite 17% fewer covers — improved upselling."));
    }

    void supplierDiscount()
    {
        ExecFigures f;
        // Every other figure is zero, so this is the only opportunity: 2% of 50,000 is 1,000,
        // written as "EGP 1.0k".
        f.supplierSpend = 50000;
        const auto opps = app::execOpportunities(f);
        QCOMPARE(opps.size(), 1);
        QCOMPARE(opps[0].value, QStringLiteral("EGP 1.0k"));
        QCOMPARE(opps[0].detail, QStringLiteral("Est. 2% on EGP 50.0k ETA invoices MTD"));
    }

    void greetings()
    {
        // The hours 12 and 17 already belong to the later greeting, and the flag only adds the
        // closing full stop.
        QCOMPARE(app::execGreeting(11, true), QStringLiteral("Good morning."));
        QCOMPARE(app::execGreeting(12, false), QStringLiteral("Good afternoon"));
        QCOMPARE(app::execGreeting(17, true), QStringLiteral("Good evening."));
    }
};

QUILLORA_TEST(TestExecutiveModel)
#include "test_executive_model.moc"
