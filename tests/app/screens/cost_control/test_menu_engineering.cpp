/*
 * These tests check the menu engineering screen and the menu category screen at two levels. The
 * first is the free functions that classify, count, group and format rows, fed with small JSON
 * literals. The second is the real widgets, run against the demo store. In a widget test the demo
 * is entered first, then the screen is built and its loading awaited, and after that come the
 * clicks or direct calls. Results are read back from the demo tables as well as from the screen.
 * The tests share application-wide state (demo tables, language, layout direction), which is why
 * the ones that switch to Arabic also switch back.
 */
#include "app/app_state.h"
#include "app/demo/demo_store.h"
#include "app/screens/cost_control/cost_analysis_kit.h"
#include "app/screens/cost_control/menu_engineering_screen.h"
#include "app/screens/cost_control/menu_screen.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::Rows;

namespace {

Rows menuEngRows(const char* json)
{
    return app::rowsOf(Json::parse(json));
}

// Scans the demo table from the start and gives the first row with this code, or nullptr when
// there is none. The callers read the row at once and look it up again after each save, so no
// pointer is kept while the table changes.
const Json* menuEngCategoryRow(const QString& code)
{
    for (const Json& r : app::DemoStore::tables().rows("menu_item_categories"))
        if (app::rowText(r, "item_code") == code)
            return &r;
    return nullptr;
}

} // namespace

class TestMenuEngineering : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // The layout direction belongs to the application object, so a value left by one test
        // would reach the next. Qt Test runs cleanup() after each test function and each data row,
        // also after a failed one.
        qApp->setLayoutDirection(Qt::LeftToRight);
        opstest::leaveDemo();
    }

    void classes_data()
    {
        // The class words come in mixed case ("Star", "PLOWHORSE", "dog") because the look-up must
        // not depend on case. Each row gives the colour and the hint expected for its word.
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("hint");
        QTest::newRow("star") << "Star" << app::colmera::success
                              << "High margin, high volume — protect & feature";
        QTest::newRow("plowhorse") << "PLOWHORSE" << app::colmera::info
                                   << "Popular but thin margin — raise price or cut cost";
        QTest::newRow("plow alone") << "plow" << app::colmera::info
                                    << "Popular but thin margin — raise price or cut cost";
        QTest::newRow("puzzle") << "Puzzle" << app::colmera::warning
                                << "Good margin, low sales — promote or reposition";
        QTest::newRow("dog") << "dog" << app::colmera::danger << "Low margin, low sales — fix or remove";
        // A word outside the four classes and an empty one both fall back to the muted colour and
        // an empty hint, so a row without a usable class can still be drawn.
        QTest::newRow("unknown") << "Question" << app::colmera::mutedText << "";
        QTest::newRow("missing") << "" << app::colmera::mutedText << "";
    }
    void classes()
    {
        QFETCH(QString, cls);
        QFETCH(QColor, color);
        QFETCH(QString, hint);
        QCOMPARE(app::menuEngClassColor(cls), color);
        QCOMPARE(app::menuEngHint(cls), hint);
    }

    // "plow" is coloured and advised as a plowhorse but counted and filtered under none;
    // rows of one category apart from each other give two headers with the full count.
    void countsFilterAndGroups()
    {
        // The five rows hold the awkward cases: a short class word, a null class, a missing class
        // neighbour in the form of an empty category, a category with a leading space, and a row
        // with no category at all.
        const Rows rows = menuEngRows(R"([
            {"classification":"Star","category":"Food","units":5},
            {"classification":"plow","category":"Drinks","units":4},
            {"classification":"Plowhorse","category":" Food","units":9},
            {"classification":null,"category":"","units":1},
            {"classification":"Puzzle","units":2}])");
        // Only the third row counts here. The shorter "plow" does not match the full word
        // "Plowhorse", and the filter below has to agree with this count.
        QCOMPARE(app::menuEngClassCount(rows, QStringLiteral("Plowhorse")), 1);
        QCOMPARE(app::menuEngClassCount(rows, QStringLiteral("Star")), 1);
        QCOMPARE(app::menuEngClassCount(rows, QStringLiteral("Dog")), 0);
        // "All" switches the filter off, so the row with a null classification is kept too.
        QCOMPARE(int(app::menuEngFiltered(rows, QStringLiteral("All")).size()), 5);
        QCOMPARE(int(app::menuEngFiltered(rows, QStringLiteral("Plowhorse")).size()), 1);
        QVERIFY(app::menuEngFiltered(rows, QStringLiteral("Dog")).empty());
        // The entries are a flat list in which a header stands before each run of rows with the
        // same category. Headers carry the count, and the item rows follow in their original order
        // of categories.
        const QList<app::MenuEngEntry> g = app::menuEngGrouped(rows);
        QStringList heads;
        for (const app::MenuEngEntry& e : g)
            if (e.header)
                heads << e.category + QLatin1Char('=') + QString::number(e.count);
        // The trimmed categories run Food, Drinks, Food, Uncategorized, Uncategorized. That is
        // four runs, so four headers; both Food headers say 2, the total over the whole list. The
        // empty and the absent category become the same "Uncategorized" and, being neighbours,
        // share one header.
        QCOMPARE(heads, (QStringList { "Food=2", "Drinks=1", "Food=2", "Uncategorized=2" }));
        // Four headers and five item rows make nine entries.
        QCOMPARE(g.size(), 9);
    }

    void answersAndDetail()
    {
        // An answer that is not a list, whether an object or a plain text, reads as no rows. A
        // list whose number column holds text is different: it throws CostReadError, so a bad
        // figure is not shown as 0.
        QVERIFY(app::menuEngRowsOf(Json::object()).empty());
        QVERIFY(app::menuEngRowsOf(Json("text")).empty());
        QVERIFY_THROWS_EXCEPTION(app::CostReadError, app::menuEngRowsOf(Json::parse(R"([{"units":"4"}])")));
        // The figures are picked to show the rounding: 12.4 units read as 12, 1500.5 as 1,501 and
        // 72.04 as 72.0.
        const Json row = Json::parse(
            R"({"units":12.4,"net_revenue":1500.5,"food_cost_total":420,"net_margin_pct":72.04,"channel":"Talabat"})");
        QCOMPARE(app::menuEngDetail(row),
            QStringLiteral("12 sold · net EGP 1,501 · food cost EGP 420 · margin 72.0% · Talabat"));
        // Missing money reads as EGP 0, while a missing margin or channel drops its whole part
        // together with the separator before it.
        QCOMPARE(app::menuEngDetail(Json::parse(R"({"units":1})")),
            QStringLiteral("1 sold · net EGP 0 · food cost EGP 0"));
    }

    // The chart puts more units towards the reading end: right in English, left in Arabic.
    void quadrantMirrors()
    {
        // The Star keeps 400 of its 500 after food cost and the Dog 10 of 50, so the Star must lie
        // higher whether margin is taken as money or as a share. The third row sold nothing and
        // gets no point, which leaves two.
        const Rows rows
            = menuEngRows(R"([{"classification":"Star","units":10,"net_revenue":500,"food_cost_total":100},
            {"classification":"Dog","units":2,"net_revenue":50,"food_cost_total":40},
            {"classification":"Dog","units":0,"net_revenue":0,"food_cost_total":0}])");
        app::MenuEngQuadrantChart chart(rows);
        // The chart is never shown, so no layout gives it a size; the points need a known area to
        // be spread over.
        chart.resize(400, 240);
        QCOMPARE(chart.points(), 2);
        QVERIFY(chart.pointAt(0).x() > chart.pointAt(1).x());
        // Widget coordinates grow downwards, so the smaller y is the higher point.
        QVERIFY(chart.pointAt(0).y() < chart.pointAt(1).y());
        // The direction changes after the points were first read, so the positions must follow the
        // current direction and not one remembered from construction. The units axis mirrors.
        chart.setLayoutDirection(Qt::RightToLeft);
        QVERIFY(chart.pointAt(0).x() < chart.pointAt(1).x());
    }

    void screenLoads()
    {
        // The demo has to be on before the screen is built: the test starts no load itself and
        // just waits for loading() to end.
        opstest::enterDemo();
        app::MenuEngineeringScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        QVERIFY(!s.rows().empty());
        // Adds up the rows of the four classes. A row with an unknown or missing class would be
        // counted nowhere and leave the sum below the number of rows.
        int classed = 0;
        for (const char* w : { "Star", "Plowhorse", "Puzzle", "Dog" })
            classed += app::menuEngClassCount(s.rows(), QString::fromLatin1(w));
        QCOMPARE(classed, int(s.rows().size()));
        // A widget with a pending deleteLater() is still found by findChild(), so pending
        // deletions are dealt with before the chart is looked up.
        opstest::flushDeletes();
        QVERIFY(s.findChild<app::MenuEngQuadrantChart*>(QStringLiteral("quadrantChart")));
        // The brand chips get a wait of their own, since the end of the row load does not promise
        // that they are there yet.
        QTRY_VERIFY_WITH_TIMEOUT(!s.findChildren<QWidget*>(QStringLiteral("brandChip")).isEmpty(), 5000);
        const std::size_t all = s.rows().size();
        // The spy is made after the first load has ended, so its count starts at 0: the brand
        // change below makes it 1 and the window change makes it 2.
        QSignalSpy done(&s, &app::MenuEngineeringScreen::loaded);
        s.setBrand(QStringLiteral("demo-brand-coast"));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        QVERIFY(!s.rows().empty());
        // One brand can have at most the rows of all brands together; an equal number is allowed.
        QVERIFY(s.rows().size() <= all);
        // Choosing a class works on the rows already loaded. The next signal counted is the one
        // from setWindow(), after which the chosen class must still be set.
        s.setClassFilter(QStringLiteral("Star"));
        QCOMPARE(s.classFilter(), QStringLiteral("Star"));
        s.setWindow(30); // the same window reloads
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 10000);
        QCOMPARE(s.classFilter(), QStringLiteral("Star"));
        // Looks at the rows the list would show after the reload, to prove that the class filter
        // is applied to the new rows and not merely remembered.
        for (const Json& r : s._filtered())
            QVERIFY(app::rowText(r, "classification").toLower().contains(QLatin1String("star")));
    }

    // The category headings show the menu categories as stored, in Arabic too.
    void categoryHeadingsAsStored()
    {
        opstest::enterDemo();
        // The language is set before the screen is built, so the headings are made in Arabic from
        // the start.
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        app::MenuEngineeringScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        opstest::flushDeletes();
        const QList<QWidget*> heads = s.findChildren<QWidget*>(QStringLiteral("categoryHeader"));
        // Two lists are filled in step: the category kept as a property on each heading and the
        // text its label shows. Equal lists mean that no heading was translated.
        QStringList shown, stored;
        for (QWidget* head : heads) {
            const QString category = head->property("category").toString();
            // "Uncategorized" is the name given to rows without a category, so it is not a stored
            // value and the rule does not cover it.
            if (category == QLatin1String("Uncategorized"))
                continue;
            stored << category;
            shown << head->findChild<QLabel*>()->text();
        }
        // The language goes back before the checks, because a failing QVERIFY or QCOMPARE returns
        // from the function at once and would leave Arabic on for the tests that follow.
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        // Without this check two empty lists would compare as equal and the test would pass
        // without having seen a heading.
        QVERIFY(!stored.isEmpty());
        QCOMPARE(shown, stored);
    }

    // --- menu categories

    void categoriesRules()
    {
        const Rows items = menuEngRows(R"([
            {"item_code":"1","item_name":"Green Tea","category":"Tea"},
            {"item_code":"2","item_name":"TEA LATTE","category":"   "},
            {"item_code":"3","item_name":"Mint ","category":"drinks"},
            {"item_code":"4","item_name":"Mint","category":" Shisha "},
            {"item_code":"5","item_name":"Mint"}])");
        // Items 1, 3 and 4 have a category. A category of blanks and an absent one both count as
        // none.
        QCOMPARE(app::menuCategorisedCount(items), 3);
        // The search ignores case and finds "Green Tea" and "TEA LATTE". With the last argument
        // true, items that have a category are left out, so just "TEA LATTE" remains.
        QCOMPARE(int(app::menuVisibleItems(items, QStringLiteral("tea"), false).size()), 2);
        QCOMPARE(int(app::menuVisibleItems(items, QStringLiteral("tea"), true).size()), 1);
        // The search text is not trimmed: "mint " with its trailing space matches item 3, whose
        // name ends in a space, but not the two plain "Mint" items.
        QCOMPARE(int(app::menuVisibleItems(items, QStringLiteral("mint "), false).size()), 1);
        // Siblings need exactly the same name, so items 4 and 5 belong together and "Mint " of
        // item 3 stays apart.
        QCOMPARE(int(app::menuSiblings(items, QStringLiteral("Mint")).size()), 2);
        const QStringList known = app::menuKnownCats(items);
        // The known categories join the fixed names with those found on the items. " Shisha " is
        // trimmed and merges with "Shisha", so it appears once, while "drinks" is new and goes to
        // the end.
        QCOMPARE(known.size(), 11);
        QCOMPARE(known.last(), QStringLiteral("drinks"));
        QCOMPARE(known.count(QStringLiteral("Shisha")), 1);
        QCOMPARE(app::menuCodesCategorised(Json::parse(R"({"codes_categorised":7})")), 7);
        // An answer without the count, or one that is not an object, reads as 0 instead of
        // failing.
        QCOMPARE(app::menuCodesCategorised(Json::parse(R"({"ok":true})")), 0);
        QCOMPARE(app::menuCodesCategorised(Json::array()), 0);
        // One row is built for each code, in the order of the codes.
        const Json rows = app::menuCategoryRows(
            { "A", "B" }, QStringLiteral("Food"), QStringLiteral("2026-12-15T10:00:00.000"));
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(app::rowText(rows[1], "item_code"), QStringLiteral("B"));
    }

    // A fixed category name is a word of the interface and is stored as the fixed name;
    // a category the staff typed shows and saves as typed.
    void categoryWords_data()
    {
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("English fixed") << false << "Coffee" << "Coffee";
        QTest::newRow("Arabic fixed") << true << "Coffee" << "القهوة";
        QTest::newRow("Arabic fixed, two words") << true << "Soft Drinks" << "المشروبات الغازية";
        QTest::newRow("Arabic typed") << true << "drinks" << "drinks";
        QTest::newRow("Arabic typed in Arabic") << true << "مشروبات" << "مشروبات";
    }
    void categoryWords()
    {
        QFETCH(bool, arabic);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // The two functions undo each other: the stored name gives the word shown, and that word
        // gives the stored name again. The way back takes no language, so an Arabic word of a
        // fixed category is recognised by itself, and a word that is not one of them passes
        // through unchanged.
        QCOMPARE(app::menuCategoryWord(stored, arabic), shown);
        QCOMPARE(app::menuCategoryStored(shown), stored);
    }

    // Two codes of one name: the sheet offers "Apply to all (2)" switched on and writes
    // both; switched off it writes the tapped code alone. An empty category writes nothing.
    void categorySheet()
    {
        opstest::enterDemo();
        QWidget host;
        host.resize(900, 700);
        // The host owns the screen as its parent and deletes it at the end of the test.
        auto* s = new app::MenuScreen(&host);
        s->resize(900, 700);
        host.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s->loading(), 10000);
        // The item is found by its code because its name is shared with F102-DLV, the second code
        // that the sheet is expected to offer.
        const Json* burger = nullptr;
        for (const Json& i : s->items())
            if (app::rowText(i, "item_code") == QLatin1String("F102"))
                burger = &i;
        QVERIFY(burger);
        platform::ui::BottomSheet* sheet = s->_editCategory(*burger);
        auto* all = sheet->findChild<QCheckBox*>(QStringLiteral("applyAll"));
        QVERIFY(all);
        QVERIFY(all->isChecked());
        QVERIFY(all->text().endsWith(QStringLiteral("\"Azure Burger\" (2)")));
        auto* field = sheet->findChild<QLineEdit*>(QStringLiteral("categoryField"));
        // Blanks alone count as an empty category, so the click must leave the sheet open.
        field->setText(QStringLiteral("   "));
        sheet->findChild<QPushButton*>(QStringLiteral("saveCategory"))->click();
        QVERIFY(sheet->isVisible());
        // The spy starts after the empty attempt, so the two real saves count as 1 and 2.
        QSignalSpy saved(s, &app::MenuScreen::saved);
        // The blanks around the name are cut off before it is stored, as the comparison with
        // "Burgers" below shows.
        field->setText(QStringLiteral(" Burgers "));
        sheet->findChild<QPushButton*>(QStringLiteral("saveCategory"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 10000);
        QCOMPARE(
            app::rowText(*menuEngCategoryRow(QStringLiteral("F102")), "category"), QStringLiteral("Burgers"));
        QCOMPARE(app::rowText(*menuEngCategoryRow(QStringLiteral("F102-DLV")), "category"),
            QStringLiteral("Burgers"));
        // A category typed once joins the known ones after the save.
        QVERIFY(s->_knownCats().contains(QStringLiteral("Burgers")));

        platform::ui::BottomSheet* one = s->_editCategory(*burger);
        // The box starts checked on each new sheet, so it has to be switched off here. F102-DLV
        // keeping "Burgers" from the first save then proves that the second one wrote a single
        // code.
        one->findChild<QCheckBox*>(QStringLiteral("applyAll"))->setChecked(false);
        one->findChild<QLineEdit*>(QStringLiteral("categoryField"))->setText(QStringLiteral("Food"));
        one->findChild<QPushButton*>(QStringLiteral("saveCategory"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 2, 10000);
        QCOMPARE(app::rowText(*menuEngCategoryRow(QStringLiteral("F102")), "category"), QStringLiteral("Food"));
        QCOMPARE(app::rowText(*menuEngCategoryRow(QStringLiteral("F102-DLV")), "category"),
            QStringLiteral("Burgers"));
    }

    // A category is shown as it was typed, never through the translation tables: in
    // Arabic "Food" stays "Food" on the item's pill.
    void categoryPillShowsTheStoredName()
    {
        opstest::enterDemo();
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        QWidget host;
        host.resize(900, 700);
        auto* s = new app::MenuScreen(&host);
        s->resize(900, 700);
        host.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s->loading(), 10000);
        // Stored as typed, through the screen's own save.
        for (Json& r : app::DemoStore::tables().ensure("menu_item_categories"))
            if (app::rowText(r, "item_code") == QLatin1String("F102"))
                r["category"] = "Food";
        // The loop above changes a row that is already there; this adds one when F102 has none, so
        // F102 ends in "Food" either way. Both write straight into the demo table, so the screen
        // learns of it through the _load() that follows.
        if (!menuEngCategoryRow(QStringLiteral("F102")))
            app::DemoStore::tables().ensure("menu_item_categories").push_back(
                Json { { "item_code", "F102" }, { "category", "Food" } });
        testsupport::waitTask(s->_load());
        // The reload rebuilds the list, and pills of the earlier one could still be found while
        // they wait for deletion.
        opstest::flushDeletes();
        QStringList pills;
        for (QLabel* pill : s->findChildren<QLabel*>(QStringLiteral("categoryPill")))
            pills << pill->text();
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QVERIFY(pills.contains(QStringLiteral("Food")));
        // This is the Arabic word for food, the text a translated pill would show.
        QVERIFY(!pills.contains(QStringLiteral("الطعام")));
    }

    // A refused save keeps the sheet open with its text and changes no loaded item.
    void failedSaveKeepsSheet()
    {
        opstest::enterDemo();
        // With the category declared unique, the table refuses a second row of the same category.
        // That is how the test gets the save of "Food" refused.
        app::DemoStore::tables().schema().declareUnique("menu_item_categories", { "category" });
        QWidget host;
        host.resize(900, 700);
        auto* s = new app::MenuScreen(&host);
        s->resize(900, 700);
        host.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s->loading(), 10000);
        // Takes a copy of the last item without a category. If there were none, the value would
        // stay null and the is_object() check would end the test.
        Json target;
        for (const Json& i : s->items())
            if (app::menuCatOf(i).isEmpty())
                target = i;
        QVERIFY(target.is_object());
        platform::ui::BottomSheet* sheet = s->_editCategory(target);
        // QPointer turns null when the sheet is deleted, so a sheet that was wrongly closed shows
        // up as a failed check and not as a read through a dead pointer.
        const QPointer<platform::ui::BottomSheet> guard(sheet);
        // The save is called directly and not through the button, because its result is needed:
        // false means refused.
        const bool ok = testsupport::waitTask(
            s->_saveCategory({ app::rowText(target, "item_code") }, QStringLiteral("Food"), sheet));
        QVERIFY(!ok);
        QVERIFY(guard && guard->isVisible());
        // The message is looked for on the sheet itself, which is still open in front of the
        // screen.
        auto* bar = platform::ui::SnackBar::current(sheet);
        QVERIFY(bar);
        QVERIFY(bar->text().startsWith(QStringLiteral("Could not save: ")));
        // The loaded list must agree with the table: after a refused write the item still has no
        // category.
        for (const Json& i : s->items())
            if (app::rowText(i, "item_code") == app::rowText(target, "item_code"))
                QVERIFY(app::menuCatOf(i).isEmpty());
    }

    // The AI categorisation is the backend's: the screen writes nothing itself, the answer's
    // count is reported, the list reloads with the new categories and a category somebody
    // chose stays.
    void autoCategorise()
    {
        opstest::enterDemo();
        app::MenuScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        // There must be items left without a category, or the run would have nothing to do and the
        // later count could not rise.
        const int before = app::menuCategorisedCount(s.items());
        QVERIFY(before < int(s.items().size()));
        // The loop ends with the last row of the table, which then gets a name that stands for a
        // choice made by a person.
        Json* chosen = nullptr;
        for (Json& r : app::DemoStore::tables().ensure("menu_item_categories"))
            chosen = &r;
        QVERIFY(chosen);
        (*chosen)["category"] = "House Special";
        // The code is copied out before the run, since rows added to the table could move the one
        // the pointer refers to.
        const QString chosenCode = app::rowText(*chosen, "item_code");
        testsupport::waitTask(s._autoCategorise());
        QVERIFY(!s.categorising());
        auto* bar = platform::ui::SnackBar::current(&s);
        QVERIFY(bar);
        QVERIFY(bar->text().startsWith(QStringLiteral("AI categorised ")));
        const int after = app::menuCategorisedCount(s.items());
        QVERIFY(after > before);
        // The number in the message has to equal the growth seen in the reloaded list: from 10
        // categorised items to 14 it would read "AI categorised 4 items".
        QCOMPARE(bar->text(), QStringLiteral("AI categorised %1 items").arg(after - before));
        for (const Json& i : s.items())
            if (app::rowText(i, "item_code") == chosenCode)
                QCOMPARE(app::menuCatOf(i), QStringLiteral("House Special"));
        // A second run finds little or nothing left and still reports its count.
        testsupport::waitTask(s._autoCategorise());
        QVERIFY(platform::ui::SnackBar::current(&s)->text().startsWith(QStringLiteral("AI categorised ")));
        // The count stays where the first run left it, so repeating the action neither adds nor
        // loses a category.
        QCOMPARE(app::menuCategorisedCount(s.items()), after);
    }
};

// The class is declared with Q_OBJECT inside a .cpp file, so its moc code has to be included after
// it.
QUILLORA_TEST(TestMenuEngineering)
#include "test_menu_engineering.moc"
