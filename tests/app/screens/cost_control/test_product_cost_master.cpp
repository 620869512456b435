/*
 * The product list is tested from its text helpers up to editing and merging. The helpers cover
 * search, detail lines, number reading and the conversion between stored and shown field values.
 * The screen tests then save and merge products in the demo store and read the tables back to see
 * what was really written. Both actions report through a signal that also fires on failure or
 * refusal, so the tests count answers and then look at the sheet or the merge mode to tell the
 * outcomes apart.
 */
#include "app/app_state.h"
#include "app/demo/demo_store.h"
#include "app/screens/cost_control/products_screen.h"
#include "app/utils/values.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/cost_control/recipe_test_support.h"
#include "tests/support/test_registry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;

namespace {

// Looks the product up by name in the demo table at each call. The result is a value of its own,
// so a product read before an edit keeps its old content, and a name that is gone gives an empty
// one.
Json pcmProduct(const char* name)
{
    return recipetest::row(app::DemoStore::tables().rows("global_products"), name);
}

} // namespace

class TestProductCostMaster : public QObject {
    Q_OBJECT
private slots:
    void init() { recipetest::enter(); }
    void cleanup() { recipetest::leave(); }

    void searchDetailsAndTexts()
    {
        const app::Rows rows { Json { { "name", "Olive Oil" } }, Json { { "name", "OIL" } },
            Json { { "name", "Sesame" } }, Json { { "name", nullptr } } };
        // The search ignores case but does not trim: "oil" finds two names, and a single blank
        // finds just "Olive Oil", the one name with a blank in it. An empty search keeps all four
        // rows, even the one with a null name.
        QCOMPARE(int(app::productFiltered(rows, QStringLiteral("oil")).size()), 2);
        QCOMPARE(int(app::productFiltered(rows, QStringLiteral(" ")).size()), 1);
        QCOMPARE(int(app::productFiltered(rows, {}).size()), 4);
        // Empty parts are left out, and the status "verified" adds nothing, so no part remains and
        // a dash is shown. The status "from_invoice" does add a word.
        QCOMPARE(
            app::productDetails(Json::parse(R"({"category":"","status":"verified"})")), QStringLiteral("—"));
        QCOMPARE(
            app::productDetails(Json::parse(R"({"unit":"kg","category":"Oils","status":"from_invoice"})")),
            QStringLiteral("kg · Oils · auto-created"));
        QCOMPARE(
            app::productMergedText(Json::parse(
                R"({"merged":"oil","kept":"Olive Oil","invoice_lines_repointed":3,"recipe_ingredients_repointed":2})")),
            QStringLiteral("Merged \"oil\" → \"Olive Oil\" · 3 lines · 2 ingredients"));
        // A null number reads as 0, while a number sent as text throws, so it cannot pass for a
        // price of 0 unnoticed.
        QCOMPARE(app::productNum(Json::parse(R"({"wac":null})"), "wac"), 0.0);
        QVERIFY_THROWS_EXCEPTION(std::exception, app::productNum(Json::parse(R"({"wac":"12.5"})"), "wac"));
        QString why;
        // A name of blanks gives no values at all, and the reason is handed back through the last
        // argument.
        QVERIFY(!app::productEditValues(QStringLiteral("  "), {}, {}, &why));
        QVERIFY(!why.isEmpty());
        const std::optional<Json> v
            = app::productEditValues(QStringLiteral(" Tahini "), QStringLiteral(" "), {}, &why);
        QCOMPARE((*v)["name"], Json("Tahini"));
        // Blank fields are stored as null and not as empty text, and the name is trimmed.
        QVERIFY((*v)["unit"].is_null() && (*v)["category"].is_null());
    }

    // The sheet's unit and category fields show a word of the tables in the interface's
    // language and save back the stored value while untouched; typed text saves as typed.
    void fieldWords_data()
    {
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("English, untouched") << false << "kg" << "kg" << "kg" << "kg";
        // The typed text is trimmed before it is compared with the word shown, so blanks around an
        // untouched word do not turn "kg" into an Arabic unit.
        QTest::newRow("Arabic unit, untouched") << true << "kg" << "كجم" << " كجم " << "kg";
        QTest::newRow("Arabic category, untouched") << true << "Dry Goods" << "البقالة الجافة"
                                                    << "البقالة الجافة" << "Dry Goods";
        // Once the text differs from the word shown, it is saved exactly as typed and not looked
        // up again.
        QTest::newRow("Arabic, changed") << true << "kg" << "كجم" << "جم" << "جم";
        QTest::newRow("Arabic, typed by staff") << true << "صندوق كبير" << "صندوق كبير" << "صندوق كبير"
                                                << "صندوق كبير";
        QTest::newRow("Arabic, emptied") << true << "pcs" << "قطعة" << "" << "";
    }
    void fieldWords()
    {
        QFETCH(bool, arabic);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        // Neither function takes a language, so both depend on the application's current one, and
        // it must be set before the two calls. It is set back before the checks because a failing
        // one leaves the function at once.
        app::AppState::instance().setLanguage(arabic ? QStringLiteral("ar") : QStringLiteral("en"));
        const QString field = app::productFieldShown(stored);
        const QString saved = app::productFieldKept(typed, stored);
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QCOMPARE(field, shown);
        QCOMPARE(saved, kept);
    }

    void editSavesAndKeepsTheSheetOnFailure()
    {
        QWidget window;
        window.resize(1000, 860);
        auto* screen = new app::ProductsScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QVERIFY(screen->rows().size() >= 26);
        screen->searchField()->setText(QStringLiteral("olive"));
        QCOMPARE(int(screen->_filtered().size()), 3); // two cost products and the catalogue's one

        // This copy is taken before the edit, so its id can be compared with the renamed row
        // later.
        const Json tomatoes = pcmProduct("Tomatoes");
        screen->tapRow(tomatoes);
        QTRY_VERIFY(screen->editSheet());
        QSignalSpy answered(screen, &app::ProductsScreen::saveAnswered);
        // The save is called directly with the field texts. The blanks around the name are to be
        // cut, and the blank unit is to become null.
        testsupport::waitTask(screen->_saveEdit(
            tomatoes, QStringLiteral(" Plum Tomatoes "), QStringLiteral(" "), QStringLiteral("Veg")));
        QTRY_COMPARE(answered.count(), 1);
        // The row is found under its new name with the old id, which shows that the product was
        // changed in place and not added anew.
        const Json saved = recipetest::row(app::DemoStore::tables().rows("global_products"), "Plum Tomatoes");
        QCOMPARE(app::rowText(saved, "id"), app::rowText(tomatoes, "id"));
        QVERIFY(saved["unit"].is_null());
        QCOMPARE(app::rowNumber(saved, "wac"), 18.0); // never written here
        QTRY_VERIFY(!screen->editSheet());

        // A product merged away meanwhile: nothing was written, the sheet stays.
        const Json lemons = pcmProduct("Lemons");
        screen->tapRow(lemons);
        QTRY_VERIFY(screen->editSheet());
        // Removes the product while its sheet is open, as a merge done elsewhere would. The save
        // then finds no row to update.
        std::erase_if(app::DemoStore::tables().ensure("global_products"),
            [&](const Json& r) { return app::rowText(r, "id") == app::rowText(lemons, "id"); });
        testsupport::waitTask(screen->_saveEdit(lemons, QStringLiteral("Limes"), {}, {}));
        // The signal also fires for a failed save, so the count moves on to 2; the message and the
        // open sheet show that it failed.
        QTRY_COMPARE(answered.count(), 2);
        QVERIFY(platform::ui::SnackBar::current(screen)->text().startsWith(
            QStringLiteral("Could not update product: ")));
        QVERIFY(screen->editSheet());
    }

    void mergeAsksAndRepointsRecipeLines()
    {
        QWidget window;
        window.resize(1000, 860);
        auto* screen = new app::ProductsScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        const Json duplicate = pcmProduct("olive oil extra virgin");
        const Json keep = pcmProduct("Olive Oil");
        screen->startMerge(duplicate);
        QVERIFY(screen->mergeMode());
        screen->tapRow(duplicate); // the source itself does nothing
        // That no question appears cannot be waited for, so the test gives a dialog opened with a
        // short delay time to show up before looking.
        QTest::qWait(50);
        QVERIFY(window.findChildren<QDialog*>(QStringLiteral("rcpAsk")).isEmpty());
        QSignalSpy answered(screen, &app::ProductsScreen::mergeAnswered);

        screen->tapRow(keep);
        QVERIFY(recipetest::answerQuestion(&window, false));
        // Declining counts as an answer too, so the signal fires while nothing is merged.
        QTRY_COMPARE(answered.count(), 1);
        QVERIFY(screen->mergeMode()); // declined: merge mode stays
        QVERIFY(pcmProduct("olive oil extra virgin").is_object()
            && !pcmProduct("olive oil extra virgin").empty());

        // Point a recipe line at the duplicate, then merge it away.
        for (Json& l : app::DemoStore::tables().ensure("recipe_ingredients"))
            if (app::rowText(l, "ingredient_name") == QLatin1String("Olive Oil")) {
                // Just the first matching line is pointed at the duplicate, so exactly one line
                // must be moved by the merge. This is the "1 ingredients" in the message checked
                // below.
                l["product_id"] = duplicate["id"];
                break;
            }
        screen->tapRow(keep);
        QVERIFY(recipetest::answerQuestion(&window, true));
        QTRY_COMPARE(answered.count(), 2);
        QVERIFY(!screen->mergeMode());
        QCOMPARE(platform::ui::SnackBar::current(screen)->text(),
            QStringLiteral("Merged \"olive oil extra virgin\" → \"Olive Oil\" · 0 lines · 1 ingredients"));
        // The duplicate is gone from the table after the merge, and an empty result stands for a
        // name not found.
        QVERIFY(pcmProduct("olive oil extra virgin").empty());
        // The list may be loading again after the merge; waiting here lets that end before the
        // window is destroyed.
        QTRY_VERIFY(!screen->loading());
    }
};

QUILLORA_TEST(TestProductCostMaster)
#include "test_product_cost_master.moc"
