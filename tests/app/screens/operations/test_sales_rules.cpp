/*
 * Checks the calculations behind the sales screen by calling them directly with small row lists,
 * without a screen or a server. The rows go through yearly filtering, totals per branch, the
 * comparison with the prior year, ranking, grouping by day and the lines of a day's breakdown.
 * Tests with a matching _data slot run once for each row of its table. The app language is the one
 * piece of shared state, and it is put back to English after every test.
 */
#include "app/app_state.h"
#include "app/screens/operations/sales_screen.h"
#include "app/utils/format.h"
#include "app/utils/values.h"

#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using app::Rows;

namespace {

// Only the key and the net are required. Tests pass a null branch or brand to stand for a row
// without that name.
Json month(const char* key, double net, double revenue = 0, const Json& branch = "Downtown", int covers = 0,
    int days = 0, const Json& brand = nullptr)
{
    return Json { { "month_key", key }, { "net_sale", net }, { "revenue", revenue },
        { "branch_name", branch }, { "covers", covers }, { "trading_days", days }, { "brand_name", brand } };
}

Rows months(std::initializer_list<std::pair<const char*, double>> keys)
{
    Rows out;
    for (const auto& [k, v] : keys)
        out.push_back(month(k, v));
    return out;
}

// Flattens lines to text so that a whole breakdown can be compared at once: a heading becomes
// "#Payments" and an amount becomes "Cash=10".
QStringList labels(const QList<app::SalesBreakdownLine>& lines)
{
    QStringList out;
    // The test is whether an amount is present, not whether it is above zero, so a zero amount
    // still gives "Cash=0" and not a heading.
    for (const auto& l : lines)
        out << (l.amount ? l.label + QLatin1Char('=') + QString::number(*l.amount)
                         : QLatin1Char('#') + l.label);
    return out;
}

} // namespace

// Qt needs these declarations to carry the two types through the test tables, and they must come
// before the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(app::Rows)
Q_DECLARE_METATYPE(app::DayBreakdown)

class TestSalesRules : public QObject {
    Q_OBJECT
private slots:
    // Some tests switch to Arabic and end there. Resetting here also covers a test that stops
    // early at a failed check.
    void cleanup() { app::AppState::instance().setLanguage(QStringLiteral("en")); }

    void yearChoicesFollowTheBusinessDay()
    {
        QCOMPARE(app::salesYearChoices(QDate(2026, 3, 10)),
            QStringList({ "2026", "2025", "2024", "2023", "2022", "2021", "2020" }));
        // The list always ends at 2020 and grows at the front as the given date moves on.
        QCOMPARE(app::salesYearChoices(QDate(2031, 1, 1)).front(), QStringLiteral("2031"));
        QCOMPARE(app::salesYearChoices(QDate(2031, 1, 1)).back(), QStringLiteral("2020"));
    }

    void branchTotalsOverEveryYear()
    {
        // The rows span two years, and two of them have no branch name; those two are totalled
        // together under "?".
        const Rows rows { month("2026-02", 100, 120, "Marina", 10, 28, "Azure Bistro"),
            month("2026-02", 50, 60, nullptr, 3, 5),
            month("2025-12", 300, 330, "Marina", 20, 30, "Old brand"),
            month("2026-01", 10.5, 11, "Downtown", 7, 31), month("2025-11", 1, 1, nullptr, 1, 1) };
        Rows withFractions = rows;
        withFractions[0]["covers"] = 10.9; // cut, not rounded
        // The fraction of 10.9 is dropped, so Marina has 30 covers, where rounding would give 31.
        const auto totals = app::salesBranchTotals(withFractions);
        // The totals come largest net first: Marina 100 + 300 = 400, "?" 50 + 1 = 51, Downtown
        // 10.5.
        QCOMPARE(totals.size(), 3);
        QCOMPARE(totals[0].branchName, QStringLiteral("Marina"));
        QCOMPARE(totals[0].brandName, QStringLiteral("Azure Bistro")); // the first row read
        QCOMPARE(totals[0].netSale, 400.0);
        QCOMPARE(totals[0].revenue, 450.0);
        QCOMPARE(totals[0].covers, 30);
        // Trading days of one branch add up over its months, 28 + 30 = 58, unlike the monthly
        // overview, which takes the highest value.
        QCOMPARE(totals[0].days, 58);
        QCOMPARE(totals[1].branchName, QStringLiteral("?"));
        QCOMPARE(totals[1].netSale, 51.0);
        QCOMPARE(totals[2].branchName, QStringLiteral("Downtown"));
    }

    void overviewComparison_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("comparison");
        QTest::addColumn<bool>("rising");
        // January to March give 300 against 150, which is +100%. April and December 2025 have no
        // 2026 counterpart, so their 1,800 stays out.
        QTest::newRow("prior year complete: same months only")
            << months({ { "2026-01", 100 }, { "2026-02", 100 }, { "2026-03", 100 }, { "2025-01", 50 },
                   { "2025-02", 50 }, { "2025-03", 50 }, { "2025-04", 900 }, { "2025-12", 900 } })
            << QStringLiteral("▲ 100.0% vs 2025 (same 3 mo)") << true;
        // 300 against 400 is -25%. The label still says 3 months, because it counts the months of
        // the chosen year and not those found in the prior one.
        QTest::newRow("prior year has only February")
            << months({ { "2026-01", 100 }, { "2026-02", 100 }, { "2026-03", 100 }, { "2025-02", 400 } })
            << QStringLiteral("▼ 25.0% vs 2025 (same 3 mo)") << false;
        // May 2025 matches no month of 2026, so there is nothing to compare, and rising stays true
        // in that case.
        QTest::newRow("prior year only in other months") << months({ { "2026-01", 100 }, { "2025-05", 400 } })
                                                         << QStringLiteral("No 2025 data to compare") << true;
        // No change counts as rising, so the arrow points up at 0.0%.
        QTest::newRow("equal to the prior year") << months({ { "2026-01", 100 }, { "2025-01", 100 } })
                                                 << QStringLiteral("▲ 0.0% vs 2025 (same 1 mo)") << true;
        // The 2025 row alone is not enough: without 2026 rows there are no months to match it
        // with.
        QTest::newRow("a year without rows")
            << months({ { "2025-01", 100 } }) << QStringLiteral("No 2025 data to compare") << true;
    }
    void overviewComparison()
    {
        QFETCH(Rows, rows);
        // The first argument holds the chosen year's rows only, while the second holds all rows,
        // since the prior year's figures are looked up there.
        const app::SalesOverview o
            = app::salesOverviewOf(app::salesFilteredMonthly(rows, "2026"), rows, "2026");
        QTEST(o.comparison, "comparison");
        QTEST(o.rising(), "rising");
    }

    void overviewFiguresPerMonth()
    {
        const Rows rows { month("2026-01", 100, 120, "Downtown", 10, 30),
            month("2026-02", 300, 330, "Downtown", 20, 28), month("2026-01", 50, 60, "Marina", 5, 28) };
        // All rows belong to 2026, so the unfiltered list can serve as both arguments.
        const app::SalesOverview o = app::salesOverviewOf(rows, rows, "2026");
        QCOMPARE(o.months.size(), 2);
        QCOMPARE(o.months[0].monthKey, QStringLiteral("2026-02")); // newest first
        // January joins both branches: 100 + 50 = 150 net and 10 + 5 = 15 covers.
        QCOMPARE(o.months[1].netSale, 150.0);
        QCOMPARE(o.months[1].covers, 15);
        QCOMPARE(o.months[1].tradingDays, 30); // the busiest branch, not a sum
        QCOMPARE(o.net, 450.0);
        QCOMPARE(o.gross, 510.0);
        QCOMPARE(o.covers, 35);
        // The chart's top is the highest monthly net, 300 in February, and not the net of the
        // year.
        QCOMPARE(o.chartTop, 300.0);
        // 450 net over 35 covers is 12.857, shown with two decimals.
        QCOMPARE(app::salesFmtDec(o.avgPerCover), QStringLiteral("12.86"));

        // An empty year has no covers to divide by, so the average is 0, and the chart's top is 1
        // instead of 0 so that it can still serve as a divisor.
        const app::SalesOverview none = app::salesOverviewOf({}, rows, "2023");
        QCOMPARE(none.net, 0.0);
        QCOMPARE(none.avgPerCover, 0.0);
        QCOMPARE(none.chartTop, 1.0);
        QCOMPARE(none.comparison, QStringLiteral("No 2022 data to compare"));
    }

    void branchRankingSharesAndBrands()
    {
        // The nets add up to 500, so Marina's 400 is a share of 0.8 and Downtown's 0 is a share of
        // 0.
        const Rows year { month("2026-01", 300, 330, "Marina"), month("2026-01", 100, 110, nullptr),
            month("2026-02", 100, 120, "Marina"), month("2026-02", 0, 0, "Downtown") };
        // The totals supply only the brand, matched by branch name. Their zero nets do not reach
        // the ranking, which sums the year's rows.
        const QList<app::SalesBranchTotal> totals { { "Marina", "Azure Bistro", 0, 0, 0, 0 },
            { "?", "", 0, 0, 0, 0 } };
        const auto ranks = app::salesBranchRanking(year, totals);
        QCOMPARE(ranks.size(), 3);
        QCOMPARE(ranks[0].name, QStringLiteral("Marina"));
        QCOMPARE(ranks[0].brand, QStringLiteral("Azure Bistro"));
        QCOMPARE(ranks[0].netSale, 400.0);
        QCOMPARE(ranks[0].share, 0.8);
        QCOMPARE(ranks[1].name, QStringLiteral("?"));
        QCOMPARE(ranks[1].brand, QString());
        QCOMPARE(ranks[2].share, 0.0);
        // Branches known from the totals do not appear by themselves; without rows for the year
        // the ranking is empty.
        QVERIFY(app::salesBranchRanking({}, totals).isEmpty());
        // A year whose nets are all 0 shares nothing.
        QCOMPARE(app::salesBranchRanking({ month("2026-01", 0) }, {})[0].share, 0.0);
    }

    void daysNewestFirstWithRowsInOrder()
    {
        // The row without a date gets no day at all. The two rows of 9 March are apart in the
        // input, yet they share one entry and keep their order, A before C.
        const Rows daily { Json { { "date", "2026-03-09" }, { "branch_name", "A" } },
            Json { { "date", "2026-03-10" }, { "branch_name", "B" } }, Json { { "branch_name", "no date" } },
            Json { { "date", "2026-03-09" }, { "branch_name", "C" } } };
        const auto days = app::salesDays(daily);
        QCOMPARE(days.size(), 2);
        QCOMPARE(days[0].first, QStringLiteral("2026-03-10"));
        QCOMPARE(days[1].first, QStringLiteral("2026-03-09"));
        QCOMPARE(app::rowText(days[1].second[0], "branch_name"), QStringLiteral("A"));
        QCOMPARE(app::rowText(days[1].second[1], "branch_name"), QStringLiteral("C"));
        // Text is read as a number and a missing revenue adds 0, so the net is 10.5 + 4 = 14.5 and
        // the gross 12. Covers of 3.7 and 2 give 5, without the fraction.
        const app::SalesDaySums sums
            = app::salesDaySums({ Json { { "net_sale", 10.5 }, { "revenue", 12 }, { "covers", 3.7 } },
                Json { { "net_sale", "4" }, { "covers", 2 } } });
        QCOMPARE(sums.net, 14.5);
        QCOMPARE(sums.gross, 12.0);
        QCOMPARE(sums.covers, 5);
    }

    void monthNames_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("longName");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("arabicShort");
        QTest::newRow("March") << "2026-03"
                               << "Mar 2026"
                               << "Mar" << QString::fromUtf8("مارس");
        QTest::newRow("July") << "2026-07"
                              << "Jul 2026"
                              << "Jul" << QString::fromUtf8("يوليو");
        // This key and the two after it name no month, so each function must return the key
        // unchanged in both languages.
        QTest::newRow("month 13") << "2026-13"
                                  << "2026-13"
                                  << "2026-13" << "2026-13";
        QTest::newRow("no month") << "2026"
                                  << "2026"
                                  << "2026" << "2026";
        QTest::newRow("not a number") << "2026-xx"
                                      << "2026-xx"
                                      << "2026-xx" << "2026-xx";
    }
    void monthNames()
    {
        QFETCH(QString, key);
        // The English names have to be checked before the switch to Arabic below, since the
        // functions follow the current language.
        QTEST(app::salesMonthLong(key), "longName");
        QTEST(app::salesMonthShort(key), "shortName");
        // Arabic month names on the chart axis; a key that names no month stays as it is.
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        QTEST(app::salesMonthShort(key), "arabicShort");
    }

    void moneyWithoutDecimals()
    {
        // The currency and the number are joined by a no-break space, U+00A0, so an ordinary space
        // would fail here. 1234.6 rounds to 1,235.
        QCOMPARE(app::salesMoney(1234.6), QStringLiteral("EGP") + QChar(0xA0) + QStringLiteral("1,235"));
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        // Arabic changes the currency sign but keeps Western digits and the comma.
        QVERIFY(app::salesMoney(1234.6).contains(QStringLiteral("ج.م")));
        QVERIFY(app::salesMoney(1234.6).contains(QStringLiteral("1,235")));
        QCOMPARE(app::salesDayTitle("2026-01-05").contains(QStringLiteral("05")), true);
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QCOMPARE(app::salesDayTitle("2026-01-05"), QStringLiteral("Mon 05 Jan"));
    }

    void breakdownLines_data()
    {
        QTest::addColumn<app::DayBreakdown>("b");
        QTest::addColumn<QStringList>("lines");
        app::DayBreakdown amountOnly;
        // With no cash and no card the C.L line is left out although cl is 500. The empty category
        // and delivery sections vanish with their headings, while the payment and comps lines stay
        // at 0.
        amountOnly.cl = 500; // an amount with neither cash nor card
        QTest::newRow("no cash, no card: no C.L")
            << amountOnly
            << QStringList { "#Payments", "Cash=0", "Card/Visa=0", "#Comps", "Officer=0", "Hospitality=0",
                   "Discount=0" };
        app::DayBreakdown full;
        full.totCash = 10;
        full.totCard = 20;
        full.cl = 5;
        full.totFood = 7;
        full.catTotal = 7;
        full.talCard = 3;
        full.talCash = 4;
        // Once the category section is shown it lists all four groups, including those at 0.
        QTest::newRow("every section")
            << full
            << QStringList { "#Payments", "Cash=10", "Card/Visa=20", "C.L=5", "#Comps", "Officer=0",
                   "Hospitality=0", "Discount=0", "#Category", "Food=7", "Beverage=0", "Shisha=0",
                   "Dessert=0", "#Talabat & Other Delivery", "C.L=3", "Cash=4" };
        app::DayBreakdown cashDelivery;
        cashDelivery.totCash = 1;
        // Delivery lines are shown only for amounts above zero here, so the section has Cash=80
        // and no C.L line.
        cashDelivery.talCash = 80;
        QTest::newRow("delivery paid in cash only")
            << cashDelivery
            << QStringList { "#Payments", "Cash=1", "Card/Visa=0", "#Comps", "Officer=0", "Hospitality=0",
                   "Discount=0", "#Talabat & Other Delivery", "Cash=80" };
    }
    void breakdownLines()
    {
        QFETCH(app::DayBreakdown, b);
        QTEST(labels(app::salesBreakdownLines(b)), "lines");
    }
};

QUILLORA_TEST(TestSalesRules)
#include "test_sales_rules.moc"
