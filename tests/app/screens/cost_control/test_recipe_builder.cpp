/*
 * Tests the recipe builder, its editor and its ingredient picker on two levels. The first slots
 * call free functions with hand-made lines and check colours, figures and save parameters without
 * showing a widget. The later ones show real screens over demo data, type into fields, click
 * buttons and wait for signals, because loads and saves answer after the call returns. Those that
 * save then look the recipe's lines up again, to prove what was or was not written.
 */
#include "app/app_state.h"
#include "app/screens/cost_control/recipe_builder_screen.h"
#include "app/screens/cost_control/recipe_kit.h"
#include "app/screens/cost_control/recipes_screen.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/cost_control/recipe_test_support.h"
#include "tests/support/test_registry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::RecipeEditorLine;

namespace {

// Unit and reference unit start out equal, so a line costs quantity times wac until a test changes
// one of them. Passing std::nullopt as product makes a free-text line.
RecipeEditorLine rbTestLine(const QString& qty, double wac, const QString& unit = QStringLiteral("kg"),
    std::optional<QString> product = QStringLiteral("p"))
{
    RecipeEditorLine l;
    l.productId = product;
    l.name = QStringLiteral("x");
    l.unit = unit;
    l.referenceUnit = unit;
    l.wac = wac;
    l.qtyText = qty;
    return l;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the slot
// of the same name, and init and cleanup run around every row as well as every plain test.
class TestRecipeBuilder : public QObject {
    Q_OBJECT
private slots:
    void init() { recipetest::enter(); }
    void cleanup() { recipetest::leave(); }

    // Rows sit on the edges of each band. With a target of 25, 33.0 is still a warning and 33.1 is
    // danger, so the warning band reaches 8 points above the target. A blank target gives the same
    // edges as a target of 30.
    void targetColour_data()
    {
        QTest::addColumn<double>("pct");
        QTest::addColumn<double>("target"); // 0: none
        QTest::addColumn<QColor>("colour");
        QTest::newRow("blank target 30.0") << 30.0 << 0.0 << app::colmera::success;
        QTest::newRow("blank target 38.0") << 38.0 << 0.0 << app::colmera::warning;
        QTest::newRow("blank target 38.1") << 38.1 << 0.0 << app::colmera::danger;
        QTest::newRow("25 at 33.0") << 33.0 << 25.0 << app::colmera::warning;
        QTest::newRow("25 at 33.1") << 33.1 << 25.0 << app::colmera::danger;
        QTest::newRow("25 at 25.0") << 25.0 << 25.0 << app::colmera::success;
    }
    void targetColour()
    {
        QFETCH(double, pct);
        QFETCH(double, target);
        QFETCH(QColor, colour);
        // A plain double column cannot carry "no value", so 0 becomes nullopt here. A row for a
        // real target of 0 cannot be written in this table.
        const std::optional<double> t = target > 0 ? std::optional<double>(target) : std::nullopt;
        QCOMPARE(app::recipeTargetColor(pct, t, app::rcpcolor::grey), colour);
        // Without a percentage the caller's fallback colour comes back, whatever the target is.
        QCOMPARE(app::recipeTargetColor(std::nullopt, t, app::rcpcolor::grey), app::rcpcolor::grey);
    }

    // Follows the sums from line cost to batch total, cost per unit and percentage of price. The
    // two lines cost 40 and 10, so the batch is 50, which is 50 % of a price of 100.
    void editorFiguresAndLines()
    {
        // The one conversion rule holds in the editor too: 500 g against a kg cost.
        RecipeEditorLine grams = rbTestLine(QStringLiteral("500"), 80);
        grams.unit = QStringLiteral("g");
        QCOMPARE(grams.lineCost(), 40.0);
        const QList<RecipeEditorLine> lines { grams, rbTestLine(QStringLiteral("1"), 10) };
        app::RecipeEditorFigures f = app::recipeEditorFigures(lines, {}, QStringLiteral("100"), std::nullopt);
        QCOMPARE(f.total, 50.0);
        QCOMPARE(f.costPerUnit, 50.0); // blank yield is 1
        QCOMPARE(*f.pct, 50.0);
        // A yield of 0 gives a cost of 0 instead of a division by zero, and the percentage is
        // present as 0, not absent.
        f = app::recipeEditorFigures(lines, QStringLiteral("0"), QStringLiteral("100"), std::nullopt);
        QCOMPARE(f.costPerUnit, 0.0);
        QCOMPARE(*f.pct, 0.0);
        // A negative yield is still divided through while editing: 50 / -2 = -25. It is the save
        // that refuses it, as editorSaveParams checks.
        f = app::recipeEditorFigures(lines, QStringLiteral("-2"), QStringLiteral("100"), std::nullopt);
        QCOMPARE(f.costPerUnit, -25.0);
        // The costing sheet differs here: in recipeSheetTotals a typed 0 gives no percentage and
        // ignores the average. Keep the two rules apart when changing either.
        f = app::recipeEditorFigures(lines, QStringLiteral("1"), QStringLiteral("0"), 200.0);
        QCOMPARE(*f.price, 200.0); // a typed 0 uses the sales average
        // With neither a typed price nor a sales average there is nothing to divide by, so the
        // percentage is absent.
        f = app::recipeEditorFigures(lines, QStringLiteral("1"), {}, std::nullopt);
        QVERIFY(!f.pct);

        // A stored quantity of 0 opens as an empty field, and a row without a name shows a dash.
        const RecipeEditorLine bare = RecipeEditorLine::fromDetail(Json::parse(R"({"qty":0,"wac":1.5})"));
        QCOMPARE(bare.name, QStringLiteral("—"));
        QVERIFY(bare.qtyText.isEmpty());
        QCOMPARE(
            RecipeEditorLine::fromDetail(Json::parse(R"({"qty":250})")).qtyText, QStringLiteral("250.0"));
        // A missing yield opens as 1, and price and target keep only the decimals they have.
        // recipeSheetStart formats the same keys in its own way.
        const app::RecipeSheetStart s
            = app::recipeEditorStart(Json::parse(R"({"selling_price":85,"target_cost_pct":27.5})"));
        QCOMPARE(s.yield, QStringLiteral("1"));
        QCOMPARE(s.price, QStringLiteral("85"));
        QCOMPARE(s.target, QStringLiteral("27.5"));
    }

    // Sends three kinds of line: one with a product, one free-text line with nothing but a name,
    // and one free-text line that already has a cost.
    void editorSaveParams()
    {
        RecipeEditorLine freeText = rbTestLine({}, 0, {}, std::nullopt);
        freeText.name = QStringLiteral("Saffron");
        // Without a product there is no other source for this line's cost, so its 0.26 has to
        // travel as wac_at_entry or it would be lost on saving.
        RecipeEditorLine loadedFree
            = rbTestLine(QStringLiteral("2"), 0.26, QStringLiteral("g"), std::nullopt);
        app::RecipeSaveBuild b = app::recipeEditorSaveParams(QStringLiteral("r1"), QStringLiteral("4"), {},
            QStringLiteral("30"), { rbTestLine(QStringLiteral("0.5"), 80), freeText, loadedFree });
        QVERIFY(b.params);
        const Json& ings = (*b.params)["p_ingredients"];
        QCOMPARE(int(ings.size()), 3);
        // A product line sends null for both name and entry cost; the free-text lines below fill
        // them in, with an empty unit as "" and a blank quantity as 0.
        QVERIFY(ings[0]["ingredient_name"].is_null());
        QVERIFY(ings[0]["wac_at_entry"].is_null());
        QCOMPARE(ings[1]["ingredient_name"], Json("Saffron"));
        QCOMPARE(ings[1]["unit"], Json(""));
        QCOMPARE(ings[1]["qty"], Json(0.0));
        QCOMPARE(ings[1]["wac_at_entry"], Json(0.0));
        QCOMPARE(ings[2]["wac_at_entry"], Json(0.26));
        QVERIFY((*b.params)["p_selling_price"].is_null());
        QCOMPARE((*b.params)["p_target_cost_pct"], Json(30.0));
        // A yield must be above 0 and written with a decimal point. The refusal comes even when
        // the list of lines is empty.
        for (const char* yield : { "0", "-2", "2,5" })
            QVERIFY(!app::recipeEditorSaveParams(QStringLiteral("r1"), QString::fromLatin1(yield), {}, {}, {})
                         .params);
        // The grouping comma makes the price invalid; it is refused, not read as 1234.5 or as 1.
        b = app::recipeEditorSaveParams(
            QStringLiteral("r1"), QStringLiteral("1"), QStringLiteral("1,234.50"), {}, {});
        QVERIFY(!b.params);
        QVERIFY(b.refusal.startsWith(QStringLiteral("Sell price must be")));
    }

    void builderSearchesAndCountsAgainstTheDemo()
    {
        QWidget window;
        window.resize(1000, 860);
        auto* screen = new app::RecipeBuilderScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(screen->total(), 12LL);
        // Created after the first load has finished, so the count starts at 0 and each search adds
        // one.
        QSignalSpy loads(screen, &app::RecipeBuilderScreen::loaded);
        screen->searchField()->setText(QStringLiteral("   "));
        QTest::keyClick(screen->searchField(), Qt::Key_Return);
        QTRY_COMPARE(loads.count(), 1);
        QCOMPARE(screen->total(), 12LL); // spaces search for everything
        // Spaces around the words are dropped before the search, otherwise this would not find its
        // single recipe.
        screen->searchField()->setText(QStringLiteral("  kofta "));
        QTest::keyClick(screen->searchField(), Qt::Key_Return);
        QTRY_COMPARE(loads.count(), 2);
        QCOMPARE(int(screen->rows().size()), 1);
        QVERIFY(!screen->error());
    }

    // Runs a whole edit: open from the builder, change a quantity, save, return to a builder that
    // reloads itself.
    void editorSavesClosesAndReloadsTheBuilder()
    {
        platform::ui::Navigator nav;
        nav.resize(1000, 860);
        auto* builder = new app::RecipesScreen;
        nav.push(builder);
        nav.show();
        QTRY_VERIFY(!builder->loading());
        QVERIFY(builder->uploadButton()->isVisible());
        builder->openEditor(recipetest::recipeId("Iced Latte"));
        QCOMPARE(nav.depth(), 2);
        auto* editor = qobject_cast<app::RecipeEditorScreen*>(nav.top());
        QVERIFY(editor);
        QTRY_VERIFY(!editor->loading());
        QCOMPARE(editor->lines().size(), 3);
        // 18 g espresso at 950/kg, 200 ml milk at 45/l, 10 g sugar at 35/kg.
        QCOMPARE(app::roundHalfAway(editor->figures().total, 2), 26.45);
        // The three lines cost 17.10, 9.00 and 0.35. Raising the milk from 200 to 250 ml takes it
        // from 9.00 to 11.25, so the total becomes 28.70 before anything is saved.
        editor->qtyField(1)->setText(QStringLiteral("250"));
        QCOMPARE(app::roundHalfAway(editor->figures().total, 2), 28.70);
        // Both spies must exist before the click, or a signal sent early would be missed.
        QSignalSpy reloads(builder, &app::RecipeBuilderScreen::loaded);
        QSignalSpy saved(editor, &app::RecipeEditorScreen::saved);
        editor->saveButton()->click();
        QTRY_COMPARE(saved.count(), 1);
        QTRY_COMPARE(nav.depth(), 1);
        QTRY_COMPARE(reloads.count(), 1);
        QCOMPARE(app::rowNumber(*recipetest::lineOf("Iced Latte", "Whole Milk"), "qty"), 250.0);
    }

    // In Arabic a line's unit field shows the unit's word; left as shown, the line keeps
    // its unit code, and a unit typed over it is taken as typed.
    void unitFieldShowsTheWordAndKeepsTheCode()
    {
        auto& state = app::AppState::instance();
        state.setLanguage(QStringLiteral("ar"));
        platform::ui::Navigator nav;
        nav.resize(1000, 860);
        nav.push(new QWidget);
        auto* editor = new app::RecipeEditorScreen(recipetest::recipeId("Classic Beef Burger"));
        nav.push(editor);
        nav.show();
        QTRY_VERIFY(!editor->loading());
        const QList<QLineEdit*> units = editor->findChildren<QLineEdit*>(QStringLiteral("unitField"));
        // Results are copied out first and the language is set back before they are compared,
        // because a failing QCOMPARE returns at once and would skip a reset placed after it. The
        // size guards keep the indexing in range until the count itself is checked.
        const QString bunShown = units.size() > 1 ? units[1]->text() : QString();
        const QString bunUnit = editor->lines().size() > 1 ? editor->lines()[1].unit : QString();
        if (units.size() > 1)
            units[0]->setText(QStringLiteral("kg"));
        const QString typed = editor->lines().isEmpty() ? QString() : editor->lines()[0].unit;
        state.setLanguage(QStringLiteral("en"));
        QCOMPARE(units.size(), 5);
        QCOMPARE(bunShown, QStringLiteral("قطعة"));
        QCOMPARE(bunUnit, QStringLiteral("pcs"));
        QCOMPARE(typed, QStringLiteral("kg"));
    }

    void refusedSaveKeepsThePageAndEmptyListAsks()
    {
        platform::ui::Navigator nav;
        nav.resize(1000, 860);
        // The plain widget takes depth 1, so a depth of 2 later on means the editor is still open.
        nav.push(new QWidget);
        auto* editor = new app::RecipeEditorScreen(recipetest::recipeId("Fresh Mango Juice"));
        nav.push(editor);
        nav.show();
        QTRY_VERIFY(!editor->loading());
        QSignalSpy answered(editor, &app::RecipeEditorScreen::saveAnswered);
        // Index 0 is removed twice because the second line moves up after the first removal.
        editor->removeLine(0);
        editor->removeLine(0);
        QVERIFY(editor->lines().isEmpty());
        editor->saveButton()->click();
        // Answering no also ends in saveAnswered, but both stored lines stay and the page remains.
        QVERIFY(recipetest::answerQuestion(&nav, false));
        QTRY_COMPARE(answered.count(), 1);
        QCOMPARE(recipetest::lineCount("Fresh Mango Juice"), 2);
        QCOMPARE(nav.depth(), 2);

        // A free-text line is kept through a refusal.
        editor->appendChoice(Json { { "_freetext", true }, { "name", "Saffron" } });
        editor->qtyField(0)->setText(QStringLiteral("2"));
        // Dropping the recipe after the editor has loaded it makes the next save fail at the
        // store, not in the editor's own checks.
        recipetest::dropRecipe("Fresh Mango Juice");
        editor->saveButton()->click();
        QTRY_COMPARE(answered.count(), 2);
        QCOMPARE(platform::ui::SnackBar::current(editor)->text(),
            QStringLiteral("Could not save recipe: recipe not found"));
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(editor->lines().size(), 1);
        QCOMPARE(editor->qtyField(0)->text(), QStringLiteral("2"));
        QVERIFY(!editor->saving());
    }

    void pickerOffersTheTypedTextAsFreeText()
    {
        app::RecipeEditorPicker picker;
        picker.resize(500, 500);
        picker.show();
        QSignalSpy searched(&picker, &app::RecipeEditorPicker::searched);
        QList<Json> chosen;
        // Keeps the chosen Json itself, so that its fields can be checked below.
        connect(&picker, &app::RecipeEditorPicker::chosen, this, [&chosen](const Json& c) { chosen << c; });
        picker.searchField()->setText(QStringLiteral("  Saffron "));
        QTRY_COMPARE(searched.count(), 1);
        QVERIFY(picker.results().empty());
        opstest::flushDeletes();
        auto* free = picker.findChild<QWidget*>(QStringLiteral("freeTextChoice"));
        QVERIFY(free);
        // The choice has to react to the keyboard, not just to a click.
        QTest::keyClick(free, Qt::Key_Space);
        QTRY_COMPARE(chosen.count(), 1);
        const Json choice = chosen.front();
        // The name arrives trimmed and flagged, in the shape that appendChoice is given in the
        // test above.
        QCOMPARE(choice["name"], Json("Saffron"));
        QVERIFY(app::rowFlag(choice, "_freetext"));
        picker.searchField()->setText(QStringLiteral("oil"));
        QTRY_COMPARE(searched.count(), 2);
        QVERIFY(picker.results().size() >= 2);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included below its
// definition.
QUILLORA_TEST(TestRecipeBuilder)
#include "test_recipe_builder.moc"
