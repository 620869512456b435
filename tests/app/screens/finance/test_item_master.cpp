/*
 * Checks the item list at two levels: first the free functions that build price texts, badges,
 * categories and the filtered list, with rows written in the test, then the whole screen on the
 * demo data. On the screen, the category and the search text work together to narrow the loaded
 * items, and both must outlast a reload.
 */
#include "app/app_state.h"
#include "app/screens/finance/item_master_screen.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"

#include <QLineEdit>
#include <QTest>

using app::Json;
using app::Rows;

class TestItemMaster : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test, also after those that never entered the demo.
    void cleanup() { opstest::leaveDemo(); }

    void priceTexts_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("price");
        // A unit price of 0 means that none is set, so the price per kilogram is used.
        QTest::newRow("per kg when the unit price is 0")
            << QByteArray(R"({"price_per_unit":0,"price_per_kg":45.5,"unit":"kg"})") << "45.50 EGP / kg";
        QTest::newRow("per unit") << QByteArray(R"({"price_per_unit":12,"unit":"box"})") << "12.00 EGP / box";
        // With both prices present, the unit price wins and 58 is not shown.
        QTest::newRow("grouped") << QByteArray(R"({"price_per_unit":1450,"price_per_kg":58,"unit":"sack"})")
                                 << "1,450.00 EGP / sack";
        QTest::newRow("both zero") << QByteArray(R"({"price_per_unit":0,"price_per_kg":0})") << "";
        QTest::newRow("neither") << QByteArray(R"({"price_per_unit":null})") << "";
        // A number stored as text is still read as a number.
        QTest::newRow("price as text")
            << QByteArray(R"({"price_per_unit":"7.5","unit":"pc"})") << "7.50 EGP / pc";
    }
    void priceTexts()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, price);
        const auto p = app::itemPriceText(Json::parse(item.toStdString()));
        // The real text has non-breaking spaces, so that a price does not wrap; they are replaced
        // to let the table use ordinary ones.
        QCOMPARE(p.value_or(QString()).replace(QChar(0x00A0), QLatin1Char(' ')), price);
    }

    void badgesCategoriesAndFilter()
    {
        // The badge is the part of the code before the hyphen, or the whole code if it has none.
        QCOMPARE(app::itemCodeBadge(Json { { "item_code", "X" } }), QStringLiteral("X"));
        QCOMPARE(app::itemCodeBadge(Json { { "item_code", "MT-1010" } }), QStringLiteral("MT"));
        QCOMPARE(app::itemCodeBadge(Json::object()), QString());
        const Rows items { Json { { "item_code", "A1" }, { "category", "Meat" }, { "name_en", "Beef" } },
            Json {
                { "item_code", "B2" }, { "category", nullptr }, { "name_en", "Mix" }, { "name_ar", "خلطة" } },
            Json { { "item_code", "C3" }, { "category", "Dairy" }, { "name_en", "Cream" } },
            Json { { "item_code", "D4" }, { "category", "Meat" }, { "name_en", "Lamb" } } };
        // Each category is listed once and in alphabetical order, and the row with a null category
        // adds no entry.
        QCOMPARE(app::itemCategories(items), (QStringList { "Dairy", "Meat" }));
        // A search made of blanks is no search, so all four rows stay.
        QCOMPARE(int(app::itemMasterFiltered(items, std::nullopt, "  ").size()), 4);
        QCOMPARE(int(app::itemMasterFiltered(items, QStringLiteral("Meat"), "").size()), 2);
        // Category and search must both match, and case is ignored: "LAMB" finds Lamb.
        QCOMPARE(int(app::itemMasterFiltered(items, QStringLiteral("Meat"), "LAMB").size()), 1);
        // The Arabic name and the item code are searched as well as the English name.
        QCOMPARE(int(app::itemMasterFiltered(items, std::nullopt, "خلطة").size()), 1);
        QCOMPARE(int(app::itemMasterFiltered(items, std::nullopt, "c3").size()), 1);
        QCOMPARE(int(app::itemMasterFiltered(items, QStringLiteral("Gone"), "").size()), 0);
    }

    void screenLoadsAndNarrows()
    {
        opstest::enterDemo();
        app::ItemMasterScreen screen;
        QTRY_VERIFY(!screen.loading());
        QVERIFY(screen.items().size() >= 10);
        QVERIFY(screen.categories().contains("Meat"));
        // Before anything is chosen or typed, nothing is filtered out.
        QCOMPARE(screen.shown().size(), screen.items().size());
        screen._pickCat(QStringLiteral("Meat"));
        for (const Json& i : screen.shown())
            QCOMPARE(app::rowText(i, "category"), QStringLiteral("Meat"));
        // The Meat choice is still in force, so this searches within it.
        screen.searchField()->setText("chicken");
        QCOMPARE(int(screen.shown().size()), 1);
        // The choice and the search survive a reload.
        screen._load();
        QTRY_VERIFY(!screen.loading());
        QCOMPARE(screen.chosenCategory().value_or(QString()), QStringLiteral("Meat"));
        QCOMPARE(int(screen.shown().size()), 1);
        // nullopt stands for all categories. The search is cleared too, since either one alone
        // would keep the list short.
        screen._pickCat(std::nullopt);
        screen.searchField()->clear();
        QCOMPARE(screen.shown().size(), screen.items().size());
        // The tiles are made as they are seen: the butter's price, searched for.
        screen.searchField()->setText("butter");
        QVERIFY(opstest::textsNamed(&screen, "itemPrice").contains(QStringLiteral("45.50 EGP / kg")));
    }
};

QUILLORA_TEST(TestItemMaster)
#include "test_item_master.moc"
