/*
 * Checks demand forecasting at two levels: the functions that turn a sales answer or typed text
 * into rows, and the screen that reads, generates and saves those rows against the demo store. A
 * screen case enters the demo, selects a branch, builds the screen and waits for its first load.
 * The signal spy is attached after that wait, so its count covers just the reloads that follow.
 * The selected branch lives in a singleton and the rows in a shared store, which is why cleanup
 * puts the branch back and leaves the demo.
 */
#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/screens/cost_control/cost_analysis_kit.h"
#include "app/screens/cost_control/forecasting_screen.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "app/widgets/branch_switcher.h"
#include "app/core/widgets/number_field.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::Rows;

namespace {

// The names carry padding so that trimming shows in the result, and quantities fall by one from
// 100, which gives Item 14 a quantity of 86. The blank row goes first because there it would take
// a place among the leading fifteen if it were counted.
Json forecastSalesAnswer(int named, bool blankFirst)
{
    Json a = Json::array();
    if (blankFirst)
        a.push_back(Json { { "item_name", "   " }, { "total_qty", 900 } });
    for (int i = 0; i < named; ++i)
        a.push_back(Json { { "item_name", " Item " + std::to_string(i) + " " }, { "total_qty", 100 - i } });
    return a;
}

// Counts in the store and not in the screen's lists, so a case can tell whether a write really
// reached the table or was taken out again. Rows of other branches are skipped.
int forecastRowsOf(const char* table, const char* branch)
{
    int n = 0;
    for (const Json& r : app::DemoStore::tables().rows(table))
        if (app::rowText(r, "branch_id") == QLatin1String(branch))
            ++n;
    return n;
}

} // namespace

// Qt Test runs the private slots as cases, and a slot ending in _data supplies the rows for the
// slot of the same name.
class TestForecast : public QObject {
    Q_OBJECT
private slots:
    // Runs after each case and each data row, also when a failed check has returned early from the
    // slot, so a branch chosen by one case does not leak into the next.
    void cleanup()
    {
        app::AppState::instance().selectBranch(std::nullopt, app::AppState::allBranchesName());
        opstest::leaveDemo();
    }

    // 47 sold in 30 days: a forecast of 47, a week's suggestion of 11 at 1.6 a day.
    void figures_data()
    {
        QTest::addColumn<double>("qty");
        QTest::addColumn<double>("suggested");
        QTest::addColumn<QString>("reason");
        QTest::newRow("47") << 47.0 << 11.0 << "1.6 units/day avg (last 30 days)";
        // A whole result has to stay as it is: 30 / 30 * 7 is exactly 7 and must not be pushed up
        // to 8.
        QTest::newRow("30: exactly a week") << 30.0 << 7.0 << "1.0 units/day avg (last 30 days)";
        QTest::newRow("90") << 90.0 << 21.0 << "3.0 units/day avg (last 30 days)";
        // The suggestion is a week's sales rounded up: 15 / 30 * 7 = 3.5 gives 4.
        QTest::newRow("15") << 15.0 << 4.0 << "0.5 units/day avg (last 30 days)";
        // One sale is 0.23 a week, which still suggests 1, while the daily average of 0.033 prints
        // as 0.0. So a reason of 0.0 can stand beside a suggestion above zero.
        QTest::newRow("1") << 1.0 << 1.0 << "0.0 units/day avg (last 30 days)";
        QTest::newRow("0") << 0.0 << 0.0 << "0.0 units/day avg (last 30 days)";
    }
    void figures()
    {
        QFETCH(double, qty);
        QFETCH(double, suggested);
        QFETCH(QString, reason);
        QCOMPARE(app::forecastSuggestedQty(qty), suggested);
        QCOMPARE(app::forecastReason(qty), reason);
    }

    // A blank name drops out before the count and the first-fifteen cut; twenty named rows
    // give twenty forecasts and fifteen suggestions, with rounded forecasts.
    void generatedRows()
    {
        // Twenty-one rows go in and the blank one is dropped, leaving twenty with Item 0 in front.
        const QList<app::ForecastSale> sales = app::forecastNamedSales(forecastSalesAnswer(20, true));
        QCOMPARE(sales.size(), 20);
        QCOMPARE(sales.front().name, QStringLiteral("Item 0"));
        const Json f = app::forecastGeneratedRows(sales, QStringLiteral("b1"), QStringLiteral("2026-12"));
        const Json s = app::forecastSuggestionRows(sales, QStringLiteral("b1"));
        QCOMPARE(f.size(), std::size_t(20));
        QCOMPARE(s.size(), std::size_t(15));
        // Index 14 is the last suggestion kept. Had the blank row used up a place, Item 13 would
        // stand here.
        QCOMPARE(app::rowText(s[14], "product_ref"), QStringLiteral("Item 14"));
        QCOMPARE(app::rowText(f[0], "method"), QStringLiteral("auto-30d"));
        QCOMPARE(app::rowText(f[0], "period"), QStringLiteral("2026-12"));
        // Three odd rows: a half quantity, a missing quantity and a null name. The null name is
        // dropped like a blank one, so two remain; 2.5 is rounded up to 3 and the missing quantity
        // counts as 0.
        const QList<app::ForecastSale> halves = app::forecastNamedSales(Json::parse(
            R"([{"item_name":"A","total_qty":2.5},{"item_name":"B"},{"item_name":null,"total_qty":3}])"));
        QCOMPARE(halves.size(), 2);
        const Json hf = app::forecastGeneratedRows(halves, QStringLiteral("b"), QStringLiteral("p"));
        QCOMPARE(hf[0]["forecast_qty"].get<std::int64_t>(), std::int64_t(3));
        QCOMPARE(hf[1]["forecast_qty"].get<std::int64_t>(), std::int64_t(0));
        // With fewer than fifteen sales the suggestions are not padded: four in, four out.
        QCOMPARE(
            app::forecastSuggestionRows(app::forecastNamedSales(forecastSalesAnswer(4, false)), "b").size(),
            std::size_t(4));
        // An answer of the wrong shape throws instead of passing for a month without sales. A
        // quantity sent as text throws too, although a missing one is accepted as 0.
        QVERIFY_THROWS_EXCEPTION(app::CostReadError, app::forecastNamedSales(Json::object()));
        QVERIFY_THROWS_EXCEPTION(app::CostReadError,
            app::forecastNamedSales(Json::parse(R"([{"item_name":"A","total_qty":"4"}])")));
    }

    void variance_data()
    {
        QTest::addColumn<double>("actual");
        QTest::addColumn<double>("forecast");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        // The figure is actual minus forecast: 548 - 520 gives +28, with the plus sign written
        // out.
        QTest::newRow("above") << 548.0 << 520.0 << "+28" << app::colmera::success;
        // A forecast that is met exactly gets no sign and the danger colour, so success needs a
        // difference above zero.
        QTest::newRow("equal: red 0") << 240.0 << 240.0 << "0" << app::colmera::danger;
        QTest::newRow("below") << 575.0 << 610.0 << "-35" << app::colmera::danger;
        QTest::newRow("grouped") << 2500.0 << 1000.0 << "+1,500" << app::colmera::success;
    }
    void variance()
    {
        QFETCH(double, actual);
        QFETCH(double, forecast);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        const app::ForecastVariance v = app::forecastVariance(actual, forecast);
        QCOMPARE(v.text, text);
        QCOMPARE(v.color, color);
    }

    // A typed quantity is read strictly: grouping, a decimal comma or nothing is refused.
    void manualRow_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "Fries"
                               << "120" << true;
        // No lower bound is applied to a typed quantity, so a negative one is accepted.
        QTest::newRow("negative") << "Fries"
                                  << "-3" << true;
        // Spaces around the number are tolerated; the form case further down shows that a space
        // inside it is not.
        QTest::newRow("decimal") << "Fries"
                                 << " 12.5 " << true;
        QTest::newRow("grouped") << "Fries"
                                 << "1,250" << false;
        QTest::newRow("decimal comma") << "Fries"
                                       << "12,5" << false;
        QTest::newRow("empty") << "Fries"
                               << "" << false;
        QTest::newRow("no reference") << "  "
                                      << "5" << false;
    }
    void manualRow()
    {
        QFETCH(QString, ref);
        QFETCH(QString, qty);
        QFETCH(bool, accepted);
        // Period and method are left empty here: the method then falls back to "manual", and the
        // period key is left out of the row instead of being stored as empty text.
        const std::optional<Json> row = app::forecastManualRow(ref, qty, {}, {}, QStringLiteral("b1"));
        QCOMPARE(row.has_value(), accepted);
        // A refused row is an empty optional, and the checks below dereference it.
        if (!row)
            return;
        QCOMPARE(app::rowText(*row, "method"), QStringLiteral("manual"));
        QVERIFY(!row->contains("period"));
        QCOMPARE(app::rowText(*row, "branch_id"), QStringLiteral("b1"));
        // Given values are trimmed before they are stored, and without a branch the branch_id key
        // is absent.
        const std::optional<Json> full = app::forecastManualRow(
            ref, qty, QStringLiteral(" Week 27 "), QStringLiteral(" trend "), std::nullopt);
        QCOMPARE(app::rowText(*full, "period"), QStringLiteral("Week 27"));
        QCOMPARE(app::rowText(*full, "method"), QStringLiteral("trend"));
        QVERIFY(!full->contains("branch_id"));
    }

    // "All Branches": nothing is read, no button, the per-branch empty state.
    void noBranch()
    {
        opstest::enterDemo();
        app::AppState::instance().selectBranch(std::nullopt, app::AppState::allBranchesName());
        app::ForecastingScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        QVERIFY(s.forecasts().empty() && s.suggestions().empty());
        opstest::flushDeletes();
        // The screen itself is not shown, so isVisible would be false in any case; isVisibleTo
        // asks whether the button would appear along with the screen. This button exists but is
        // hidden, whereas autoGenerate is not built at all.
        QVERIFY(!s.findChild<QPushButton*>(QStringLiteral("newForecast"))->isVisibleTo(&s));
        QVERIFY(!s.findChild<QPushButton*>(QStringLiteral("autoGenerate")));
        QCOMPARE(s.findChild<QWidget*>(QStringLiteral("emptyState"))->property("title").toString(),
            QStringLiteral("Select a branch first."));
    }

    // On "All Branches" the screen offers its own branch picker; a pick reads that
    // branch and brings the actions back.
    void picksTheBranchOnTheScreen()
    {
        opstest::enterDemo();
        app::AppState::instance().selectBranch(std::nullopt, app::AppState::allBranchesName());
        app::ForecastingScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        auto* chip = s.findChild<app::BranchSwitcher*>(QStringLiteral("screenBranchSwitcher"));
        QVERIFY(chip);
        platform::ui::BottomSheet* sheet = chip->_showBranchPicker();
        QVERIFY(sheet);
        core::Tappable* cityWalk = nullptr;
        // The entry is found by its branchId property, so the case does not depend on the label
        // shown in the picker.
        for (auto* t : sheet->findChildren<core::Tappable*>())
            if (t->property("branchId").toString() == QLatin1String(app::demoOutletId(2)))
                cityWalk = t;
        QVERIFY(cityWalk);
        // Attached before the key press, so the one signal awaited below is the reload caused by
        // the pick and not the screen's first load.
        QSignalSpy loaded(&s, &app::ForecastingScreen::loaded);
        QTest::keyClick(cityWalk, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        opstest::flushDeletes();
        QVERIFY(s.findChild<QPushButton*>(QStringLiteral("newForecast"))->isVisibleTo(&s));
        QVERIFY(s.findChild<QPushButton*>(QStringLiteral("autoGenerate")));
    }

    // Generating twice in a month adds both runs beside the seeded rows; a manual forecast
    // joins them.
    void generatesAndSaves()
    {
        opstest::enterDemo();
        const char* branch = app::demoOutletId(2);
        app::AppState::instance().selectBranch(QString::fromLatin1(branch), QStringLiteral("City Walk"));
        app::ForecastingScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        // This branch starts without forecasts, so the 20 and 40 below are whole counts and not
        // differences.
        QVERIFY(s.forecasts().empty());
        QSignalSpy loaded(&s, &app::ForecastingScreen::loaded);
        testsupport::waitTask(s._autoGenerate());
        // The spy is not cleared between steps, so the expected count climbs 1, 2, 3 as each
        // successful action reloads the screen.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        QCOMPARE(int(s.forecasts().size()), 20);
        QCOMPARE(int(s.suggestions().size()), 15);
        QCOMPARE(platform::ui::SnackBar::current(&s)->text(),
            QStringLiteral("Generated 20 forecasts from 30-day sales"));
        testsupport::waitTask(s._autoGenerate());
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 10000);
        // The second run replaces and merges nothing: 20 + 20 forecasts and 15 + 15 suggestions.
        QCOMPARE(int(s.forecasts().size()), 40);
        QCOMPARE(int(s.suggestions().size()), 30);
        const Json& first = s.forecasts().front();
        QCOMPARE(app::rowText(first, "method"), QStringLiteral("auto-30d"));
        QVERIFY(app::rowText(s.suggestions().front(), "reason")
                    .endsWith(QStringLiteral(" units/day avg (last 30 days)")));

        const bool refused = testsupport::waitTask(s._saveManual("Fries", "1,250", {}, {}, nullptr));
        QVERIFY(!refused);
        // Read from the store, so the refusal is proved by the table and not just by the returned
        // false.
        QCOMPARE(forecastRowsOf("demand_forecasts", branch), 40);
        const bool saved = testsupport::waitTask(s._saveManual("Fries", "-3", {}, {}, nullptr));
        QVERIFY(saved);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 3, 10000);
        QCOMPARE(int(s.forecasts().size()), 41);
        // The newest row is expected at the head of the list, ahead of the forty generated ones.
        QCOMPARE(app::rowText(s.forecasts().front(), "method"), QStringLiteral("manual"));

        // Through the form, a quantity that does not read says why under its field.
        platform::ui::BottomSheet* sheet = s._openCreateForm();
        sheet->findChild<QLineEdit*>(QStringLiteral("refField"))->setText(QStringLiteral("Fries"));
        auto* qty = sheet->findChild<app::NumberField*>();
        QVERIFY(qty);
        // A refused press leaves the form open, so one field serves all three inputs. Each input
        // must replace the previous reason with its own, and the stored count must stay at 41.
        for (const auto& [typed, reason] :
            { std::pair { "1,250", "Use a point for decimals and no thousands separators" },
                std::pair { "12 kg", "No spaces inside a number" }, std::pair { "", "Enter a number" } }) {
            qty->setText(QString::fromLatin1(typed));
            sheet->findChild<QPushButton*>(QStringLiteral("saveForecast"))->click();
            QCOMPARE(qty->error(), QString::fromLatin1(reason));
            QCOMPARE(forecastRowsOf("demand_forecasts", branch), 41);
        }
        sheet->close();
    }

    // When only the suggestions are refused, the forecasts written are taken out again:
    // the list shows what it showed before, and the message says why nothing was saved.
    void secondInsertFails()
    {
        opstest::enterDemo();
        const char* branch = app::demoOutletId(0);
        app::DemoTables& t = app::DemoStore::tables();
        // Makes a second suggestion for the same product and branch a conflict, so the forecasts
        // insert succeeds and the suggestions insert is refused. This relies on the branch already
        // holding suggestions that collide.
        t.schema().declareUnique("reorder_suggestions", { "product_ref", "branch_id" });
        app::AppState::instance().selectBranch(QString::fromLatin1(branch), QStringLiteral("Downtown"));
        app::ForecastingScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        const int forecasts = int(s.forecasts().size());
        const int suggestions = int(s.suggestions().size());
        const int stored = forecastRowsOf("demand_forecasts", branch);
        // Both lists must start filled: with empty ones the comparisons below could pass even if
        // the failure had cleared the screen.
        QVERIFY(forecasts > 0 && suggestions > 0);
        QSignalSpy loaded(&s, &app::ForecastingScreen::loaded);
        testsupport::waitTask(s._autoGenerate());
        // The failed run also ends in a reload, so the lists compared below are fresh ones.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        QCOMPARE(int(s.forecasts().size()), forecasts);
        QCOMPARE(int(s.suggestions().size()), suggestions);
        // The list alone could hide leftovers, so the table is counted as well: the forecasts of
        // the failed run must be gone from it.
        QCOMPARE(forecastRowsOf("demand_forecasts", branch), stored);
        const QString message = platform::ui::SnackBar::current(&s)->text();
        QVERIFY2(message.startsWith(QStringLiteral("Auto-generate failed: That record already exists.")), qPrintable(message));
        QVERIFY(!message.contains(QStringLiteral("forecasts were saved")));
        // The busy flag has to drop on the failure path too, or the screen would go on reporting a
        // run in progress.
        QVERIFY(!s.generating());
    }
};

// The moc include that follows is needed because a Q_OBJECT class defined in a .cpp file has its
// meta-object code in that generated file.
QUILLORA_TEST(TestForecast)
#include "test_forecast.moc"
