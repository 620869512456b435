/*
 * Tests the cost control overview, the food cost screen and the sales mix screen, first through
 * the functions that compute their figures and then through the screens over demo data. Literal
 * JSON rows go into the compute functions, whose results feed the colour, text and attention card
 * checks. The screen tests enter the demo, add rows to its tables before or between loads, and
 * wait for loading() or the loaded signal. A rule common to all three is that a numeric column
 * holding text fails the read, while a null or missing one counts as 0. The language source is
 * shared state, so tests that compare wording set it and cleanup clears it.
 */
#include "app/app_state.h"
#include "app/demo/demo_store.h"
#include "app/screens/cost_control/cost_analysis_kit.h"
#include "app/screens/cost_control/cost_control_screen.h"
#include "app/screens/cost_control/food_cost_screen.h"
#include "app/screens/cost_control/theoretical_vs_actual_screen.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLabel>
#include <algorithm>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::Rows;

namespace {

// Taking rows as JSON text lets a test keep a missing key, a null, a number and a quoted number
// apart, which the strict reads depend on.
Rows costCentreRows(const char* json)
{
    return app::rowsOf(Json::parse(json));
}

// Pending deletes are flushed first because a widget passed to deleteLater stays a child until the
// delete runs, and findChildren would return labels of an earlier build as well.
QStringList costCentreLabels(const QWidget* w, const char* name)
{
    opstest::flushDeletes();
    QStringList out;
    for (const QLabel* l : w->findChildren<QLabel*>(QString::fromLatin1(name)))
        out << l->text();
    return out;
}

} // namespace

class TestCostCentre : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // An empty source takes away the fixed language that several tests install.
        app::setAppLanguageSource({});
        opstest::leaveDemo();
    }

    // Over-target, average and counts, one recipe set at a time.
    void figures_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<int>("over");
        QTest::addColumn<double>("avg");
        QTest::addColumn<int>("costed");
        QTest::addColumn<int>("priced");
        // Both rows fall back to 30, since a target of 0 counts as none. 30.5 is over and 30 is
        // not, and the average is (30.5 + 30) / 2 = 30.25.
        QTest::newRow("no target: judged against 30")
            << QByteArray(R"([{"actual_cost_pct":30.5,"total_cost":3,"selling_price":10},
                             {"actual_cost_pct":30,"target_cost_pct":0,"total_cost":3,"selling_price":10}])")
            << 1 << 30.25 << 2 << 2;
        // The comparison is strict, so 25 against 25 is not over. With no cost and no price the
        // row counts as neither costed nor priced.
        QTest::newRow("equal to its target: not over")
            << QByteArray(R"([{"actual_cost_pct":25,"target_cost_pct":25}])") << 0 << 25.0 << 0 << 0;
        // A recipe's own target goes before the general 30: 26 would pass against 30 but is over
        // 25.
        QTest::newRow("own target below 30")
            << QByteArray(R"([{"actual_cost_pct":26,"target_cost_pct":25}])") << 1 << 26.0 << 0 << 0;
        // The average is 20 and not 10, because the recipe at 0 % is left out of it. Its price of
        // 50 still makes it the one priced recipe, while a total cost of 0 leaves it uncosted.
        QTest::newRow("0 % counts as a recipe, not in the average") << QByteArray(
            R"([{"actual_cost_pct":0,"total_cost":0,"selling_price":50},{"actual_cost_pct":20}])")
                                                                    << 0 << 20.0 << 0 << 1;
        QTest::newRow("missing values count 0") << QByteArray(R"([{},{"name":null}])") << 0 << 0.0 << 0 << 0;
    }
    void figures()
    {
        QFETCH(QByteArray, rows);
        QFETCH(int, over);
        QFETCH(double, avg);
        QFETCH(int, costed);
        QFETCH(int, priced);
        const app::CostCcFigures f = app::costCcCompute(costCentreRows(rows.constData()), {}, 0);
        QCOMPARE(f.overTarget, over);
        QCOMPARE(f.avgPct, avg);
        QCOMPARE(f.costed, costed);
        QCOMPARE(f.priced, priced);
        // Uncosted recipes are whatever remains of the total, so the two counts add up to the
        // number of recipes.
        QCOMPARE(f._uncosted(), f.recipes - costed);
    }

    // The thresholds of the tiles and cards, and the short money text.
    void thresholdsAndTexts()
    {
        app::setAppLanguageSource([] { return QStringLiteral("en"); });
        // The average is still good at exactly 30 and turns to danger just above it.
        QCOMPARE(app::costCcAvgColor(30.0), app::colmera::success);
        QCOMPARE(app::costCcAvgColor(30.1), app::colmera::danger);
        // An average of 0 means that no recipe had a percentage to average, so a dash is shown
        // rather than "0.0%".
        QCOMPARE(app::costCcAvgText(0), QStringLiteral("—"));
        QCOMPARE(app::costCcAvgText(30.04), QStringLiteral("30.0%"));
        // Millions keep one decimal, thousands none, and amounts below a thousand are written in
        // full: 1,240,000 gives 1.2M and 15,400 gives 15k.
        QCOMPARE(app::costCcEgp(1240000), QStringLiteral("EGP 1.2M"));
        QCOMPARE(app::costCcEgp(15400), QStringLiteral("EGP 15k"));
        QCOMPARE(app::costCcEgp(950), QStringLiteral("EGP 950"));
        QCOMPARE(app::costCcEgp(0), QStringLiteral("EGP 0"));
        QCOMPARE(app::costCcSeverityColor(QStringLiteral("HIGH")), app::colmera::danger);
        QCOMPARE(app::costCcSeverityColor(QStringLiteral("MEDIUM")), app::colmera::warning);
        QCOMPARE(app::costCcSeverityColor(QStringLiteral("LOW")), QColor(0x1A, 0x4A, 0x7A));
    }

    // Eight recipes over target: the headline counts all, the offenders keep the top six;
    // the cards follow the figures and an empty book is all clear.
    void attentionAndOffenders()
    {
        app::setAppLanguageSource([] { return QStringLiteral("en"); });
        Rows recipes;
        // The percentages run from 31 to 38 with no target, so all eight are over 30. Only the
        // first six have a price, which leaves two for the card about missing selling prices.
        for (int i = 0; i < 8; ++i)
            recipes.push_back(Json { { "name", "R" + std::to_string(i) }, { "actual_cost_pct", 31 + i },
                { "total_cost", 10 }, { "selling_price", i < 6 ? 30 : 0 }, { "gross_profit", 20 } });
        // This row has a price but no cost, so it adds to the uncosted count without being over
        // target.
        recipes.push_back(Json { { "name", "Uncosted" }, { "selling_price", 50 } });
        const app::CostCcFigures f
            = app::costCcCompute(recipes, costCentreRows(R"([{"cost":100.5},{"cost":null}])"), 3);
        QCOMPARE(f.overTarget, 8);
        QCOMPARE(f.offenders.size(), 6);
        // Offenders are sorted from the highest percentage down: R7 at 38 leads, and the sixth and
        // last kept is R2 at 33.
        QCOMPARE(f.offenders.front().name, QStringLiteral("R7"));
        QCOMPARE(f.offenders.back().name, QStringLiteral("R2"));
        // Gross profit is summed over all eight recipes, priced or not: 8 x 20 = 160.
        QCOMPARE(f.grossProfit, 160.0);
        QCOMPARE(f.waste, 100.5);
        const QList<app::CostCcAttention> cards = app::costCcAttention(f);
        // The cards come in a fixed order that the checks by index rely on: over target, not
        // costed, no price, waste.
        QCOMPARE(cards.size(), 4);
        QCOMPARE(cards[0].headline, QStringLiteral("8 recipe(s) over target food cost"));
        QCOMPARE(cards[1].headline, QStringLiteral("1 recipe(s) not yet costed"));
        QCOMPARE(cards[1].screen, QStringLiteral("RecipeCostingScreen"));
        QCOMPARE(cards[2].headline, QStringLiteral("2 recipe(s) without a selling price"));
        // The card shows whole pounds, so 100.5 is rounded up to 101 while the figure itself keeps
        // its half.
        QCOMPARE(cards[3].headline, QStringLiteral("Waste cost EGP 101 this week"));
        const app::CostCcFigures none = app::costCcCompute({}, {}, 0);
        QVERIFY(app::costCcAttention(none).isEmpty());
        QCOMPARE(none.avgPct, 0.0);
    }

    // The cost views read numeric columns strictly: text fails the read.
    void strictNumbers()
    {
        // "12" would convert to a number, yet it is refused, so a column of the wrong type cannot
        // pass silently as a figure. The same holds for the waste cost and the selling price.
        QVERIFY_THROWS_EXCEPTION(
            app::CostReadError, app::costCcCompute(costCentreRows(R"([{"total_cost":"12"}])"), {}, 0));
        QVERIFY_THROWS_EXCEPTION(
            app::CostReadError, app::costCcCompute({}, costCentreRows(R"([{"cost":"5"}])"), 0));
        QVERIFY_THROWS_EXCEPTION(
            app::CostReadError, app::foodCostFigures(costCentreRows(R"([{"selling_price":"5"}])")));
        QCOMPARE(app::costStrictNum(Json::parse(R"({"a":null})"), "a"), 0.0);
    }

    // The demo kitchen: the seven-business-day waste window, the tiles, and a load that
    // meets a text cost fails and keeps the figures of the last good load.
    void loadsTheKitchen()
    {
        opstest::enterDemo();
        app::DemoTables& t = app::DemoStore::tables();
        // The expected waste is summed from the seeded rows before the test adds its own, so the
        // check does not depend on the amounts in the seed.
        double expected = 0;
        // Six days back plus today makes the seven business days. The dates are compared as text,
        // which gives the right order only for year-first dates.
        const QString since = app::cairoBusinessDaysAgo(6);
        for (const Json& w : t.rows("waste_log"))
            if (app::rowText(w, "date") >= since)
                expected += app::rowNumber(w, "cost");
        // This row lies on the first day of the window and must count, while the next one, a day
        // earlier with 999, must not. The screen should therefore show the seeded sum plus 40.
        t.ensure("waste_log")
            .push_back(Json { { "id", "w-6" }, { "date", since.toStdString() }, { "cost", 40 } });
        t.ensure("waste_log")
            .push_back(Json {
                { "id", "w-7" }, { "date", app::cairoBusinessDaysAgo(7).toStdString() }, { "cost", 999 } });
        t.ensure("production_orders")
            .push_back(Json { { "id", "po-open" }, { "status", "in_progress" }, { "tenant_id", "demo" } });
        t.ensure("production_orders")
            .push_back(Json { { "id", "po-done" }, { "status", "committed" }, { "tenant_id", "demo" } });
        // The open orders are counted from the table with the four statuses that mean open, so of
        // the two orders added above only the one in progress is included.
        qint64 open = 0;
        for (const Json& p : t.rows("production_orders"))
            if (QStringList { "pending", "open", "in_progress", "draft" }.contains(app::rowText(p, "status")))
                ++open;
        app::CostControlScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        // This is a copy, so it still holds the figures of the good load when the later, failing
        // one is compared with it.
        const app::CostCcFigures f = s.figures();
        QCOMPARE(f.waste, expected + 40);
        QCOMPARE(f.openProduction, open);
        QVERIFY(f.recipes > 0);
        QVERIFY(f.avgPct > 0);
        opstest::flushDeletes();
        QCOMPARE(s.findChildren<QWidget*>(QStringLiteral("healthTile")).size(), 8);
        QVERIFY(s.findChildren<QWidget*>(QStringLiteral("attentionCard")).size() >= 1);
        QVERIFY(s.findChildren<QWidget*>(QStringLiteral("moduleTile")).size() >= 10);
        // The offenders panel is required only when some recipe is over target.
        QVERIFY(f.overTarget == 0 || s.findChild<QWidget*>(QStringLiteral("offenders")));

        // The row is dated inside the window, so the next load has to read its text cost and
        // fails.
        t.ensure("waste_log")
            .push_back(Json { { "id", "w-text" }, { "date", since.toStdString() }, { "cost", "12" } });
        // The spy is set up before the load starts so that the signal cannot be missed. The wait
        // also shows that loaded is emitted when a load fails.
        QSignalSpy done(&s, &app::CostControlScreen::loaded);
        s._load();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        QCOMPARE(s.figures().waste, f.waste);
        auto* bar = platform::ui::SnackBar::current(&s);
        QVERIFY(bar);
        QVERIFY(bar->text().startsWith(QStringLiteral("Could not load cost control: ")));
    }

    // A first load that fails has checked nothing: it says so and gives no all-clear.
    void aFailedLoadGivesNoAllClear()
    {
        opstest::enterDemo();
        app::DemoTables& t = app::DemoStore::tables();
        // The unreadable row goes in before the screen is built, so the very first load fails and
        // there are no earlier figures to fall back on.
        t.ensure("waste_log").push_back(Json {
            { "id", "w-unreadable" }, { "date", app::cairoBusinessToday().toStdString() }, { "cost", "12" } });
        app::CostControlScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        opstest::flushDeletes();
        QVERIFY(platform::ui::SnackBar::current(&s));
        // With all figures at zero there would be no attention cards, which looks the same as a
        // kitchen in order, so the all-clear must depend on a load having succeeded.
        QVERIFY(!s.findChild<QWidget*>(QStringLiteral("allClear")));
        auto& waste = t.ensure("waste_log");
        waste.erase(std::remove_if(waste.begin(), waste.end(),
                        [](const Json& r) { return app::rowText(r, "id") == QLatin1String("w-unreadable"); }),
            waste.end());
    }

    void foodCostFigures()
    {
        // " Food " is trimmed and joins "Food", while an empty and a missing category both go to
        // "Uncategorized".
        const app::FoodCostFigures f = app::foodCostFigures(costCentreRows(R"([
            {"name":"A","category":" Food ","selling_price":100,"total_cost":40,"actual_cost_pct":40},
            {"name":"B","category":"Food","selling_price":200,"total_cost":50,"actual_cost_pct":25},
            {"name":"C","category":"","selling_price":0,"total_cost":20},
            {"name":"D","selling_price":50,"total_cost":14,"actual_cost_pct":28}])"));
        QCOMPARE(f.totalValue, 350.0);
        QCOMPARE(f.totalCost, 124.0);
        // The average is total cost over total price, 124 / 350 or about 35.4 %, and not the mean
        // of the recipes' own percentages.
        QCOMPARE(f.avgCostPct, 124.0 / 350.0 * 100.0);
        QCOMPARE(f.categories.size(), 2);
        QCOMPARE(f.categories[0].name, QStringLiteral("Food"));
        QCOMPARE(f.categories[0].items, 2);
        QCOMPARE(f.categories[1].name, QStringLiteral("Uncategorized"));
        // The unpriced recipe C still brings its cost: 20 + 14 = 34 against a value of 50, hence
        // 68 %.
        QCOMPARE(f.categories[1].cost, 34.0);
        QCOMPARE(f.categories[1].pct(), 68.0);
        QCOMPARE(int(f.top.size()), 3); // the unpriced recipe never shows
        // With no selling price at all, the percentages are 0 instead of a division by zero.
        const app::FoodCostFigures unpriced
            = app::foodCostFigures(costCentreRows(R"([{"category":"X","total_cost":9,"selling_price":0}])"));
        app::setAppLanguageSource([] { return QStringLiteral("en"); });
        QCOMPARE(app::foodCostThousands(unpriced.totalValue), QStringLiteral("EGP 0.0K"));
        QCOMPARE(unpriced.avgCostPct, 0.0);
        QCOMPARE(unpriced.categories[0].pct(), 0.0);
        QCOMPARE(app::foodCostThousands(12345), QStringLiteral("EGP 12.3K"));
    }

    void foodCostColours_data()
    {
        // The two scales differ on purpose in this table: a category turns to warning at 28 and is
        // at danger by 33, while at those values a recipe is still success and warning. A recipe
        // is at danger by 35.
        QTest::addColumn<double>("pct");
        QTest::addColumn<QColor>("category");
        QTest::addColumn<QColor>("recipe");
        const QColor orange = app::colmera::warning;
        QTest::newRow("27.9") << 27.9 << app::colmera::success << app::colmera::success;
        QTest::newRow("28") << 28.0 << orange << app::colmera::success;
        QTest::newRow("30") << 30.0 << orange << orange;
        QTest::newRow("33") << 33.0 << app::colmera::danger << orange;
        QTest::newRow("35") << 35.0 << app::colmera::danger << app::colmera::danger;
    }
    void foodCostColours()
    {
        QFETCH(double, pct);
        QFETCH(QColor, category);
        QFETCH(QColor, recipe);
        QCOMPARE(app::foodCostCategoryColor(pct), category);
        QCOMPARE(app::foodCostRecipeColor(pct), recipe);
        // The average takes its colours from the dark palette and has its own limit, with 30
        // already a warning and 29.99 still good.
        QCOMPARE(app::foodCostAverageColor(30.0), app::colmera::darkColors.warning);
        QCOMPARE(app::foodCostAverageColor(29.99), app::colmera::darkColors.success);
    }

    void foodCostLoads()
    {
        opstest::enterDemo();
        app::FoodCostScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        QVERIFY(!s.rows().empty());
        opstest::flushDeletes();
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("kpiCard")));
        QVERIFY(!s.findChildren<QWidget*>(QStringLiteral("categoryTile")).isEmpty());
        QVERIFY(s.findChildren<QWidget*>(QStringLiteral("recipeTile")).size() <= 8);
        // Highest food cost first, as the read asks.
        const QStringList pcts = costCentreLabels(&s, "recipePct");
        QVERIFY(pcts.size() >= 2);
        // The last character, the percent sign, is cut off before the text is read as a number.
        // Comparing the first label with the last is enough to catch a list sorted the wrong way.
        QVERIFY(pcts.front().chopped(1).toDouble() >= pcts.back().chopped(1).toDouble());
    }

    void salesMix()
    {
        Rows many;
        for (int i = 0; i < 25; ++i)
            many.push_back(
                Json { { "item_name", "I" + std::to_string(i) }, { "units", 2 }, { "revenue", 100 - i } });
        // Rows with zero or negative revenue are dropped, so their 3 and 1 units must not appear
        // in the totals: 25 items x 2 units = 50.
        many.push_back(Json { { "item_name", "Zero" }, { "units", 3 }, { "revenue", 0 } });
        many.push_back(Json { { "item_name", "Refund" }, { "units", 1 }, { "revenue", -5 } });
        const Rows kept = app::tvaKeptRows(Json(many));
        QCOMPARE(int(kept.size()), 25);
        const app::TvaTotals t = app::tvaTotals(kept);
        QCOMPARE(t.units, 50.0);
        QCOMPARE(t.items, 25);
        // Shares are taken of the whole revenue and not of the twenty shown items. Here these hold
        // 1,810 of 2,200, about 82 %, so their sum must stay below 100.
        double shown = 0;
        for (int i = 0; i < 20; ++i)
            shown += app::tvaShare(app::rowNumber(kept[std::size_t(i)], "revenue"), t.revenue);
        QVERIFY(shown < 100.0);
        QCOMPARE(app::tvaBarFraction(100, 100), 1.0);
        QCOMPARE(app::tvaShare(5, 0), 0.0);
        app::setAppLanguageSource([] { return QStringLiteral("en"); });
        QCOMPARE(app::tvaSummaryLine(950), QStringLiteral("EGP 950 sold"));
        QCOMPARE(app::tvaSummaryLine(15400), QStringLiteral("EGP 15k sold"));
        QCOMPARE(app::tvaSummaryLine(1240000), QStringLiteral("EGP 1.2M sold"));
        QCOMPARE(app::tvaCountLine(t, 30), QStringLiteral("50 units across 25 items, last 30 days"));
        // An answer that is not a list is an error, not an empty sales mix.
        QVERIFY_THROWS_EXCEPTION(app::CostReadError, app::tvaKeptRows(Json::object()));
        QVERIFY_THROWS_EXCEPTION(app::CostReadError, app::tvaKeptRows(Json::parse(R"([{"revenue":"9"}])")));
    }

    // The sales mix's compact amounts in each language: the Arabic one in its own reading
    // order with the unit's word ("15 ألف ج.م"), never a Latin "k" or "M".
    void salesMixSummaryInEachLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("revenue");
        QTest::addColumn<QString>("line");
        const QString rli = QString(QChar(0x2067)), lri = QString(QChar(0x2066)), pdi = QString(QChar(0x2069));
        const QString nbsp = QString(QChar(0x00A0));
        // The whole amount sits in a right-to-left isolate and the number in a left-to-right one
        // inside it, each closed by its own end mark. No-break spaces keep number, unit and
        // currency on one line.
        const auto arabic = [&](const QString& number, const QString& unit) {
            return rli + lri + number + pdi + nbsp + unit + nbsp + QStringLiteral("ج.م") + pdi + QStringLiteral(" مباع");
        };
        QTest::newRow("en thousands") << QStringLiteral("en") << 15400.0 << QStringLiteral("EGP 15k sold");
        QTest::newRow("ar thousands") << QStringLiteral("ar") << 15400.0 << arabic(QStringLiteral("15"), QStringLiteral("ألف"));
        QTest::newRow("ar millions") << QStringLiteral("ar") << 1240000.0 << arabic(QStringLiteral("1.2"), QStringLiteral("مليون"));
    }
    void salesMixSummaryInEachLanguage()
    {
        QFETCH(QString, language);
        QFETCH(double, revenue);
        QFETCH(QString, line);
        // A store in memory stands in while the language is switched, so the test does not work on
        // the real preferences.
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        app::AppState::instance().setLanguage(language);
        const QString shown = app::tvaSummaryLine(revenue);
        // Language and store are put back before the comparison, because QCOMPARE returns from the
        // function when it fails and would skip anything after it.
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        platform::setPrefs(nullptr);
        QCOMPARE(shown, line);
    }

    void salesMixLoads()
    {
        opstest::enterDemo();
        app::TheoreticalVsActualScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        // More than twenty rows are needed here, or the check for exactly twenty cards would not
        // show that the list is capped.
        QVERIFY(s.rows().size() > 20);
        for (const Json& r : s.rows())
            QVERIFY(app::rowNumber(r, "revenue") > 0);
        opstest::flushDeletes();
        QCOMPARE(s.findChildren<QWidget*>(QStringLiteral("itemCard")).size(), 20);
        QSignalSpy done(&s, &app::TheoreticalVsActualScreen::loaded);
        // Changing the window starts a new load, so the spy has to exist before the call.
        s.setWindow(90);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        QCOMPARE(s.window(), 90);
        QVERIFY(!s.rows().empty());
    }
};

// Registers the class with the test runner, and the .moc include after it supplies the meta-object
// code for the Q_OBJECT class above.
QUILLORA_TEST(TestCostCentre)
#include "test_cost_centre.moc"
