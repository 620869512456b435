/*
 * Tests the recipe costing screen, its sheet and the sheet's product picker. Tables of typed
 * values first pin down the free functions: unit conversion, list colours and texts, sheet totals,
 * opening fields and save parameters. The remaining slots open the sheet from a list row over demo
 * data, edit it and save, and wait on saveAnswered, which is sent for accepted, refused and
 * declined saves alike. They then check the message, whether the sheet stayed open and which lines
 * are stored.
 */
#include "app/demo/demo_store.h"
#include "app/screens/cost_control/recipe_costing_screen.h"
#include "app/screens/cost_control/recipe_kit.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/cost_control/recipe_test_support.h"
#include "tests/support/test_registry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::RecipeSheetLine;

namespace {

// Unit and reference unit are given separately, since most tests here turn on the conversion
// between them. Product id and entry cost keep their defaults; a test that needs them sets them
// afterwards.
RecipeSheetLine rcsTestLine(const QString& qty, const QString& unit, const QString& ref, double cost,
    const QString& name = QStringLiteral("x"))
{
    RecipeSheetLine l;
    l.name = name;
    l.qtyText = qty;
    l.unitText = unit;
    l.referenceUnit = ref;
    l.unitCost = cost;
    return l;
}

} // namespace

class TestRecipeCosting : public QObject {
    Q_OBJECT
private slots:
    void init() { recipetest::enter(); }
    void cleanup() { recipetest::leave(); }

    // Each row gives the typed quantity and unit, the unit the cost is quoted in, that cost and
    // the expected line cost. The rows cover both directions of conversion, units with no factor
    // between them and quantities that cannot be read.
    void lineCostConvertsMassAndVolume_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("ref");
        QTest::addColumn<double>("cost");
        QTest::addColumn<double>("expected");
        QTest::newRow("500 g of a kg product at 80") << "500"
                                                     << "g"
                                                     << "kg" << 80.0 << 40.0;
        // The reverse direction multiplies: 0.5 kg is 500 g, and 500 x 0.08 = 40.
        QTest::newRow("0.5 kg of a g product at 0.08") << "0.5"
                                                       << "kg"
                                                       << "g" << 0.08 << 40.0;
        // Units are compared without regard to case, so no factor is applied: 2 x 80 = 160.
        QTest::newRow("KG against kg: same unit") << "2"
                                                  << "KG"
                                                  << "kg" << 80.0 << 160.0;
        // No factor leads from pieces to kilograms, so the quantity is used as it stands instead
        // of the cost dropping to 0.
        QTest::newRow("2 pcs of a kg product: no factor") << "2"
                                                          << "pcs"
                                                          << "kg" << 80.0 << 160.0;
        // Millilitres convert against a kilogram as grams do: 0.25 x 80 = 20. A litre therefore
        // counts as a kilogram.
        QTest::newRow("250 ml of a kg product") << "250"
                                                << "ml"
                                                << "kg" << 80.0 << 20.0;
        QTest::newRow("1 l of a ml product") << "1"
                                             << "l"
                                             << "ml" << 0.5 << 500.0;
        QTest::newRow("cleared unit: unconverted") << "3"
                                                   << ""
                                                   << "kg" << 80.0 << 240.0;
        QTest::newRow("spaces around the quantity") << " 4 "
                                                    << "kg"
                                                    << "kg" << 2.5 << 10.0;
        // A comma makes the quantity unreadable and the line costs 0 while editing. Saving such a
        // quantity is refused, see saveParamsRefuseBadNumbersAndLowYields.
        QTest::newRow("grouped quantity reads 0") << "1,250"
                                                  << "g"
                                                  << "kg" << 80.0 << 0.0;
    }
    void lineCostConvertsMassAndVolume()
    {
        QFETCH(QString, qty);
        QFETCH(QString, unit);
        QFETCH(QString, ref);
        QFETCH(double, cost);
        QFETCH(double, expected);
        // Rounding to six decimals removes binary noise from factors such as 0.08, so the
        // comparison tests the rule and not the last bit.
        QCOMPARE(app::roundHalfAway(rcsTestLine(qty, unit, ref, cost).lineCost(), 6), expected);
    }

    // With a target of 28 the list stays at warning up to 38.0 and is red at 38.5. Without a
    // target, 35.0 is the last tested good value and 45.0 the last warning, the same edges as a
    // target of 35 with a 10 point band. The builder's recipeTargetColor uses a narrower band, so
    // the two tables are not interchangeable.
    void listColourAgainstTarget_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QColor>("colour");
        const QColor red = app::rcpcolor::brightRed;
        QTest::newRow("no target 45.0")
            << QByteArray(R"({"ing_count":3,"cost_pct":45.0})") << app::colmera::warning;
        QTest::newRow("no target 45.1") << QByteArray(R"({"ing_count":3,"cost_pct":45.1})") << red;
        QTest::newRow("no target 35.0")
            << QByteArray(R"({"ing_count":3,"cost_pct":35.0})") << app::colmera::success;
        QTest::newRow("28 at 28.0") << QByteArray(R"({"ing_count":1,"cost_pct":28.0,"target_cost_pct":28})")
                                    << app::colmera::success;
        QTest::newRow("28 at 30.0") << QByteArray(R"({"ing_count":1,"cost_pct":30.0,"target_cost_pct":28})")
                                    << app::colmera::warning;
        QTest::newRow("28 at 38.0") << QByteArray(R"({"ing_count":1,"cost_pct":38.0,"target_cost_pct":28})")
                                    << app::colmera::warning;
        QTest::newRow("28 at 38.5") << QByteArray(R"({"ing_count":1,"cost_pct":38.5,"target_cost_pct":28})")
                                    << red;
        // A recipe with no ingredients is muted even though the row carries a percentage, because
        // there is nothing behind the figure.
        QTest::newRow("no ingredients, a %")
            << QByteArray(R"({"ing_count":0,"cost_pct":50})") << app::colmera::mutedText;
        QTest::newRow("no %") << QByteArray(R"({"ing_count":4})") << app::colmera::mutedText;
    }
    void listColourAgainstTarget()
    {
        QFETCH(QByteArray, row);
        QFETCH(QColor, colour);
        // Rows hold JSON text so that a key can be truly absent, as in the "no %" row.
        QCOMPARE(app::recipeListColor(Json::parse(row.toStdString())), colour);
    }

    void listTexts()
    {
        // With no ingredients the 31.2 is hidden behind a dash. Units sold are shown whole: 12.6
        // becomes 13.
        const Json none = Json::parse(R"({"ing_count":0,"cost_pct":31.2,"units_sold":12.6})");
        QCOMPARE(app::recipeListPctText(none), QStringLiteral("—"));
        QCOMPARE(app::recipeListDetail(none), QStringLiteral("No ingredients yet · 13 sold"));
        // 31.25 rounds up to 31.3, amounts have two decimals and no grouping, and a missing price
        // or sales count reads as 0.
        const Json costed = Json::parse(R"({"ing_count":3,"cost_pct":31.25,"cost_per_unit":1234.5})");
        QCOMPARE(app::recipeListDetail(costed),
            QStringLiteral("3 ingredients · cost EGP 1234.50 · price EGP 0.00 · 0 sold"));
        QCOMPARE(app::recipeListPctText(costed), QStringLiteral("31.3%"));
        // A missing count reads as 0, and the second part is left out when nothing is uncosted.
        QCOMPARE(app::recipeSummaryCounts(Json::parse(R"({"uncosted":0})")), QStringLiteral("0 costed"));
        QCOMPARE(app::recipeSummaryCounts(Json::parse(R"({"priced":5,"uncosted":2})")),
            QStringLiteral("5 costed  ·  2 need recipes"));
        // 35 itself still counts as good; the change comes just above it.
        QCOMPARE(app::recipeAvgColor(Json(35)), app::rcpcolor::goodOnDark);
        QCOMPARE(app::recipeAvgColor(Json(35.1)), app::rcpcolor::overOnDark);
        QCOMPARE(app::recipeAvgText(Json(nullptr)), QStringLiteral("—"));
        QCOMPARE(app::recipeAvgText(Json(28.04)), QStringLiteral("28.0%"));
    }

    // Goes from typed fields to totals, then from stored rows to the fields the sheet opens with.
    void sheetTotalsAndOpeningFields()
    {
        // 500 g at 80 a kg is 40 and 2 pieces at 5 are 10, so every case below works on a batch of
        // 50.
        const QList<RecipeSheetLine> lines { rcsTestLine("500", "g", "kg", 80),
            rcsTestLine("2", "pcs", "pcs", 5) };
        // A blank yield counts 1: the cost per portion is the batch.
        app::RecipeSheetTotals t = app::recipeSheetTotals(lines, {}, QStringLiteral("100"), {}, std::nullopt);
        QCOMPARE(t.batch, 50.0);
        QCOMPARE(t.perPortion, 50.0);
        QCOMPARE(t.pctText, QStringLiteral("50.0%"));
        QCOMPARE(t.pctColor, app::rcpcolor::overOnDark); // judged against 35
        // A yield of 0 gives 0.00 a portion and 0.0 %.
        t = app::recipeSheetTotals(lines, QStringLiteral("0"), QStringLiteral("100"), {}, std::nullopt);
        // The batch is still 50; only the figures that depend on the yield go to 0, with no
        // division by zero.
        QCOMPARE(t.perPortion, 0.0);
        QCOMPARE(t.pctText, QStringLiteral("0.0%"));
        // A typed 0 gives no % and does not fall back; a blank price uses the sales average.
        t = app::recipeSheetTotals(lines, QStringLiteral("2"), QStringLiteral("0"), {}, 100.0);
        QCOMPARE(t.pctText, QStringLiteral("—"));
        // 50 over 2 portions is 25 each, and 25 against the average of 100 is 25.0 %. The typed
        // target replaces the default of 35.
        t = app::recipeSheetTotals(lines, QStringLiteral("2"), {}, QStringLiteral("25"), 100.0);
        QCOMPARE(t.pctText, QStringLiteral("25.0%"));
        QCOMPARE(t.pctColor, app::rcpcolor::goodOnDark); // exactly at the target
        t = app::recipeSheetTotals(lines, QStringLiteral("2"), {}, {}, std::nullopt);
        QCOMPARE(t.pctText, QStringLiteral("—"));

        // Yield and target open as whole numbers with halves rounded up (2.5 to 3, 32.5 to 33),
        // while the price has two decimals.
        app::RecipeSheetStart s = app::recipeSheetStart(
            Json::parse(R"({"yield_qty":2.5,"selling_price":99.5,"target_cost_pct":32.5})"));
        QCOMPARE(s.yield, QStringLiteral("3"));
        QCOMPARE(s.price, QStringLiteral("99.50"));
        QCOMPARE(s.target, QStringLiteral("33"));
        // A missing yield opens as 0 here, whereas recipeEditorStart gives 1. A null price and a
        // missing target both leave their fields empty.
        s = app::recipeSheetStart(Json::parse(R"({"selling_price":null})"));
        QCOMPARE(s.yield, QStringLiteral("0"));
        QVERIFY(s.price.isEmpty() && s.target.isEmpty());
        // A null product id loads as no product, and the name then comes from ingredient_name.
        const RecipeSheetLine loaded = RecipeSheetLine::fromDetail(
            Json::parse(R"({"product_id":null,"ingredient_name":"Cream cheese","qty":2,"unit":"g","wac":0.26,
                "wac_at_entry":0.26})"));
        QCOMPARE(loaded.qtyText, QStringLiteral("2.0"));
        QCOMPARE(loaded.name, QStringLiteral("Cream cheese"));
        QVERIFY(!loaded.productId);
    }

    // Each row holds the fields as typed and whether the save must be refused. Blank fields are
    // accepted; a yield of 0 or less, a word, or a comma in a number is not.
    void saveParamsRefuseBadNumbersAndLowYields_data()
    {
        QTest::addColumn<QString>("yield");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << "4"
                               << "120.50"
                               << "250" << false;
        QTest::newRow("blank yield is 1") << ""
                                          << ""
                                          << "" << false;
        QTest::newRow("yield 0") << "0"
                                 << ""
                                 << "1" << true;
        QTest::newRow("yield below 0") << "-2"
                                       << ""
                                       << "1" << true;
        QTest::newRow("grouped price") << "4"
                                       << "1,234.50"
                                       << "1" << true;
        QTest::newRow("comma quantity") << "4"
                                        << ""
                                        << "1,5" << true;
        QTest::newRow("word yield") << "four"
                                    << ""
                                    << "1" << true;
    }
    // Sends the same four lines for every row, and only the first takes its quantity from the
    // table. The others cover free text with an entry cost, free text without one, and a row whose
    // name is only spaces.
    void saveParamsRefuseBadNumbersAndLowYields()
    {
        QFETCH(QString, yield);
        QFETCH(QString, price);
        QFETCH(QString, qty);
        QFETCH(bool, refused);
        // The spaces around the unit are deliberate: it has to be sent as "g".
        RecipeSheetLine product = rcsTestLine(qty, QStringLiteral(" g "), QStringLiteral("kg"), 80);
        product.productId = QStringLiteral("p1");
        RecipeSheetLine freeText = rcsTestLine(QStringLiteral("2"), {}, {}, 0.5, QStringLiteral(" Cream "));
        freeText.entryCost = 0.5;
        RecipeSheetLine noEntry
            = rcsTestLine(QStringLiteral("1"), QStringLiteral("g"), {}, 0, QStringLiteral("Salt"));
        const RecipeSheetLine unnamed
            = rcsTestLine(QStringLiteral("9"), QStringLiteral("g"), {}, 1, QStringLiteral("  "));
        const app::RecipeSaveBuild b = app::recipeSheetSaveParams(
            Json("r1"), yield, price, {}, { product, freeText, noEntry, unnamed });
        // Parameters and refusal exclude each other: either there is something to send and no
        // message, or a message and nothing to send.
        QCOMPARE(!b.params.has_value(), refused);
        QCOMPARE(b.refusal.isEmpty(), !refused);
        // A refused build has no parameters, so dereferencing them below would be undefined
        // behaviour.
        if (refused)
            return;
        const Json& p = *b.params;
        // A blank yield is sent as 1 and a blank price as null, not 0.
        QCOMPARE(app::rowNumber(p, "p_yield_qty"), yield.isEmpty() ? 1.0 : yield.toDouble());
        QCOMPARE(p["p_selling_price"].is_null(), price.isEmpty());
        QVERIFY(p["p_target_cost_pct"].is_null());
        const Json& ings = p["p_ingredients"];
        QCOMPARE(int(ings.size()), 3); // the unnamed row is not sent
        QCOMPARE(ings[0]["unit"], Json("g"));
        // For a product line the key is left out altogether, while the builder's
        // recipeEditorSaveParams sends it as null. A blank unit differs too: null here, an empty
        // string there.
        QVERIFY(!ings[0].contains("wac_at_entry"));
        QCOMPARE(ings[1]["ingredient_name"], Json("Cream"));
        QVERIFY(ings[1]["unit"].is_null());
        QCOMPARE(ings[1]["wac_at_entry"], Json(0.5));
        QVERIFY(!ings[2].contains("wac_at_entry")); // no entry cost above 0
    }

    // Takes one recipe from the brand filter through opening, editing and saving to the stored
    // line.
    void sheetCostsAndSavesAgainstTheDemo()
    {
        QWidget window;
        window.resize(1000, 860);
        auto* screen = new app::RecipeCostingScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(int(screen->rows().size()), 12);
        QCOMPARE(app::rowNumber(screen->summary(), "uncosted"), 2.0);

        // The selected chip causes no reload; "All" after a brand sends none.
        QSignalSpy loads(screen, &app::RecipeCostingScreen::loaded);
        // No signal is expected, so there is nothing to wait for; the short pause gives an
        // unwanted reload time to show up.
        screen->chooseBrand(std::nullopt);
        QTest::qWait(50);
        QCOMPARE(loads.count(), 0);
        screen->chooseBrand(QStringLiteral("Coast Café"));
        QTRY_COMPARE(loads.count(), 1);
        QCOMPARE(int(screen->rows().size()), 6);
        screen->chooseBrand(std::nullopt);
        QTRY_COMPARE(loads.count(), 2);
        QCOMPARE(int(screen->rows().size()), 12);

        // The sheet appears some time after the call, hence the wait before its pointer is used.
        screen->_open(recipetest::row(screen->rows(), "Classic Beef Burger"));
        QTRY_VERIFY(screen->sheet());
        app::RecipeCostingSheet* sheet = screen->sheet();
        QCOMPARE(sheet->lines().size(), 5);
        // 180 g beef at 380/kg, a bun at 6.50, 30 g cheddar at 420/kg, 40 g tomato at 18/kg, 20 g lettuce at
        // 30/kg.
        QCOMPARE(app::roundHalfAway(sheet->totals().batch, 2), 88.82);
        // The beef goes from 68.40 (0.18 x 380) to 76.00 (0.2 x 380), which lifts the batch by
        // 7.60 to 96.42. The total is read after both fields are set, since 0.2 g in between would
        // give another figure.
        sheet->qtyField(0)->setText(QStringLiteral("0.2"));
        sheet->unitField(0)->setText(QStringLiteral("kg"));
        QCOMPARE(app::roundHalfAway(sheet->totals().batch, 2), 96.42);

        QSignalSpy answered(screen, &app::RecipeCostingScreen::saveAnswered);
        sheet->saveButton()->click();
        QTRY_COMPARE(answered.count(), 1);
        QTRY_VERIFY(!screen->sheet());
        QCOMPARE(platform::ui::SnackBar::current(screen)->text(), QStringLiteral("Saved · 5 ingredients"));
        const Json* beef = recipetest::lineOf("Classic Beef Burger", "Beef Mince");
        // Stops the test if the line is not found, before the pointer is dereferenced.
        QVERIFY(beef);
        QCOMPARE(app::rowNumber(*beef, "qty"), 0.2);
        QCOMPARE(app::rowText(*beef, "unit"), QStringLiteral("kg"));
        // Lets any load still running finish before the window is destroyed.
        QTRY_VERIFY(!screen->loading());
    }

    // Tries three saves that must fail, two on the typed values and one at the store, and checks
    // that entries and stored lines survive.
    void refusedAndFailedSavesKeepTheSheet()
    {
        QWidget window;
        window.resize(1000, 860);
        auto* screen = new app::RecipeCostingScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        screen->_open(recipetest::row(screen->rows(), "Iced Latte"));
        QTRY_VERIFY(screen->sheet());
        app::RecipeCostingSheet* sheet = screen->sheet();
        QSignalSpy answered(screen, &app::RecipeCostingScreen::saveAnswered);
        // Counted before the first attempt so that the last check can show that no failed save
        // added or removed lines. This relies on dropRecipe leaving the ingredient rows in place.
        const std::size_t before = app::DemoStore::tables().rows("recipe_ingredients").size();

        // A yield at 0 and a grouped price are refused before anything is sent.
        sheet->yieldField()->setText(QStringLiteral("0"));
        sheet->saveButton()->click();
        QTRY_COMPARE(answered.count(), 1);
        QCOMPARE(platform::ui::SnackBar::current(screen)->text(), QStringLiteral("Yield must be above 0"));
        // The yield is put right first, so the price is the only thing left to refuse.
        sheet->yieldField()->setText(QStringLiteral("1"));
        sheet->priceField()->setText(QStringLiteral("1,234.50"));
        sheet->saveButton()->click();
        QTRY_COMPARE(answered.count(), 2);
        QVERIFY(platform::ui::SnackBar::current(screen)->text().startsWith(QStringLiteral("Price must be")));
        QCOMPARE(sheet->priceField()->text(), QStringLiteral("1,234.50"));

        // The server refuses: the sheet stays open with the entries.
        sheet->priceField()->setText(QStringLiteral("90"));
        // The recipe disappears while its sheet is open, so the values pass the sheet's checks and
        // the store gives the refusal.
        recipetest::dropRecipe("Iced Latte");
        sheet->saveButton()->click();
        QTRY_COMPARE(answered.count(), 3);
        QCOMPARE(platform::ui::SnackBar::current(screen)->text(), QStringLiteral("Error: recipe not found"));
        QVERIFY(screen->sheet());
        QCOMPARE(sheet->priceField()->text(), QStringLiteral("90"));
        // The button has to come back after a failure so that the user can try again.
        QVERIFY(sheet->saveButton()->isEnabled());
        QCOMPARE(app::DemoStore::tables().rows("recipe_ingredients").size(), before);
    }

    // Saving without ingredients would wipe the stored lines, so the sheet asks first. The test
    // answers no, then yes.
    void savingAnEmptyListAsksFirst()
    {
        QWidget window;
        window.resize(1000, 860);
        auto* screen = new app::RecipeCostingScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        screen->_open(recipetest::row(screen->rows(), "Apple Shisha"));
        QTRY_VERIFY(screen->sheet());
        app::RecipeCostingSheet* sheet = screen->sheet();
        QCOMPARE(recipetest::lineCount("Apple Shisha"), 2);
        // Adds a blank third row, then removes the two loaded ones from the top. What remains is
        // the blank row, 2 + 1 - 2 = 1.
        sheet->addLine();
        sheet->removeLine(0);
        sheet->removeLine(0);
        QCOMPARE(sheet->lines().size(), 1);
        sheet->removeLine(0); // the last row stays
        QCOMPARE(sheet->lines().size(), 1);
        QSignalSpy answered(screen, &app::RecipeCostingScreen::saveAnswered);

        // The one blank row counts as an empty list, so the question appears. Answering no leaves
        // both stored lines and the sheet as they were.
        sheet->saveButton()->click();
        QVERIFY(recipetest::answerQuestion(&window, false));
        QTRY_COMPARE(answered.count(), 1);
        QCOMPARE(recipetest::lineCount("Apple Shisha"), 2);
        QVERIFY(screen->sheet());

        sheet->saveButton()->click();
        QVERIFY(!sheet->saveButton()->isEnabled()); // a second tap waits for the answer
        QVERIFY(recipetest::answerQuestion(&window, true));
        // After a yes the save replaces the two stored lines with none, and the message counts 0.
        QTRY_COMPARE(answered.count(), 2);
        QCOMPARE(recipetest::lineCount("Apple Shisha"), 0);
        QCOMPARE(platform::ui::SnackBar::current(screen)->text(), QStringLiteral("Saved · 0 ingredients"));
    }

    void pickerFillsALineAtTheProductsWac()
    {
        QWidget window;
        window.resize(1000, 860);
        auto* screen = new app::RecipeCostingScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        screen->_open(recipetest::row(screen->rows(), "Umm Ali"));
        QTRY_VERIFY(screen->sheet());
        app::RecipeCostingSheet* sheet = screen->sheet();
        QCOMPARE(sheet->lines().size(), 1); // an empty row for a recipe without lines
        // This picker stands alone and is not opened by the sheet; the test itself hands its
        // result to pickProduct.
        app::RecipeSheetPicker picker;
        QSignalSpy searched(&picker, &app::RecipeSheetPicker::searched);
        picker.searchField()->setText(QStringLiteral("rice"));
        QTRY_COMPARE(searched.count(), 1);
        Json rice;
        // The search may return several products, so the one costing 80 is singled out.
        for (const Json& p : picker.results())
            if (app::rowNumber(p, "wac") == 80)
                rice = p;
        // A default Json is null, so this fails when no result had that cost.
        QVERIFY(rice.is_object());
        // Picking sets the line's cost and reference unit, which is what lets 500 g below count as
        // half a kilogram.
        sheet->pickProduct(0, rice);
        sheet->qtyField(0)->setText(QStringLiteral("500"));
        sheet->unitField(0)->setText(QStringLiteral("g"));
        QCOMPARE(sheet->totals().batch, 40.0); // 500 g of rice at 80 a kg
        QVERIFY(sheet->totalsText().startsWith(
            QStringLiteral("Cost/portion: EGP 40.00|Total batch: EGP 40.00|")));
    }
};

QUILLORA_TEST(TestRecipeCosting)
#include "test_recipe_costing.moc"
