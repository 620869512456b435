/*
 * Portion costs are checked first line by line and then on the whole screen. Single ingredient
 * lines go through the naming and costing functions, small values through the text functions, and
 * finally the screen loads the demo's recipes and its card texts are compared with the same
 * calculation. init() and cleanup() put the shared recipe fixture around each test and each data
 * row.
 */
#include "app/screens/cost_control/portion_control_screen.h"
#include "app/utils/values.h"
#include "tests/app/screens/cost_control/recipe_test_support.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;

class TestPortionControl : public QObject {
    Q_OBJECT
private slots:
    void init() { recipetest::enter(); }
    void cleanup() { recipetest::leave(); }

    void lineNamesAndCosts_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("cost");
        // The product has no wac, so the price stored with the line is used: 2 × 300 = 600. The
        // product's name wins over the line's own.
        QTest::newRow("product wac missing: entry cost")
            << QByteArray(R"({"ingredient_name":"Beef","qty":2,"unit":"kg","wac_at_entry":300,
                "global_products":{"name":"Beef Mince","unit":"kg"}})")
            << "Beef Mince" << 600.0;
        // A wac of 0 is a price and not a gap: the line costs 2 × 0 = 0 although an entry price of
        // 300 is there.
        QTest::newRow("product wac 0: no fallback") << QByteArray(
            R"({"qty":2,"unit":"kg","wac_at_entry":300,"global_products":{"name":"Salt","wac":0,"unit":"kg"}})")
                                                    << "Salt" << 0.0;
        // The quantity is brought to the product's unit first: 180 g is 0.18 kg, and 0.18 × 380 =
        // 68.4.
        QTest::newRow("grams of a kilo product convert")
            << QByteArray(R"({"qty":180,"unit":"g","global_products":{"name":"Beef","wac":380,"unit":"kg"}})")
            << "Beef" << 68.4;
        QTest::newRow("empty product name: ingredient_name")
            << QByteArray(R"({"ingredient_name":"Cheese","qty":1,"global_products":{"name":"","wac":5}})")
            << "Cheese" << 5.0;
        QTest::newRow("nothing to name it by")
            << QByteArray(R"({"qty":1,"global_products":{"name":"","wac":5}})") << "Ingredient" << 5.0;
        QTest::newRow("empty ingredient_name stays")
            << QByteArray(R"({"ingredient_name":"","qty":3,"wac_at_entry":1.5})") << "" << 4.5;
        // Without a linked product there is no other unit to convert to, so the figures are
        // multiplied as they stand: 900 × 0.26 = 234.
        QTest::newRow("free text in grams: as stored")
            << QByteArray(R"({"ingredient_name":"Cream cheese","qty":900,"unit":"g","wac_at_entry":0.26})")
            << "Cream cheese" << 234.0;
    }
    void lineNamesAndCosts()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, name);
        QFETCH(double, cost);
        const Json l = Json::parse(line.toStdString());
        QCOMPARE(app::portionIngName(l), name);
        // Rounding to six places removes the tiny remainders of binary fractions before the
        // comparison.
        QCOMPARE(app::roundHalfAway(app::portionLineCost(l), 6), cost);
    }

    void textsOfACard()
    {
        // Whole quantities show no decimals; others show two, so 1.5 becomes "1.50".
        QCOMPARE(app::portionQtyText(2), QStringLiteral("2"));
        QCOMPARE(app::portionQtyText(0.25), QStringLiteral("0.25"));
        QCOMPARE(app::portionQtyText(1.5), QStringLiteral("1.50"));
        QCOMPARE(app::portionCost(Json::parse(R"({"name":"Umm Ali"})")), 0.0);
        QCOMPARE(app::portionMoney(0), QString(QStringLiteral("EGP 0.00")));
        QCOMPARE(app::portionMoney(1234.5), QString(QStringLiteral("EGP 1234.50")));
        const Json both = Json::parse(R"({"name":"Umm Ali","name_ar":"أم علي"})");
        QCOMPARE(app::portionRecipeName(both, true), QStringLiteral("أم علي"));
        QCOMPARE(app::portionRecipeName(both, false), QStringLiteral("Umm Ali"));
        // A missing Arabic name falls back to the plain one, and a recipe with neither shows "-".
        QCOMPARE(
            app::portionRecipeName(Json::parse(R"({"name":"Falafel"})"), true), QStringLiteral("Falafel"));
        QCOMPARE(app::portionRecipeName(Json::object(), false), QStringLiteral("-"));
    }

    void readsEveryRecipeWithItsLines()
    {
        QWidget window;
        window.resize(1000, 860);
        auto* screen = new app::PortionControlScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(int(screen->recipes().size()), 12);
        const Json burger = recipetest::row(screen->recipes(), "Classic Beef Burger");
        QCOMPARE(int(app::rowsOf(burger["recipe_ingredients"]).size()), 5);
        QCOMPARE(app::roundHalfAway(app::portionCost(burger), 2), 88.82);
        const QStringList costs = opstest::textsNamed(screen, "portionCost");
        QCOMPARE(costs.size(), 12);
        QVERIFY(costs.contains(QStringLiteral("EGP 88.82")));
        // Two recipes have no lines, yet there are twelve cost texts, so such a recipe still gets
        // a card with a cost.
        QCOMPARE(opstest::textsNamed(screen, "noLines").size(), 2);
    }
};

QUILLORA_TEST(TestPortionControl)
#include "test_portion_control.moc"
