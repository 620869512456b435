/*
 * Checks reordering and restocking, first as plain rules on JSON rows and then through the branch
 * and warehouse screens. The rules decide the stock level, the suggested quantity, what a typed
 * number means and which rows are listed. The screen tests enter the demo session, wait for
 * loading to end, act, and then read the inventory table directly to see what was stored. Some
 * change that table behind the screen's back, to show that a write based on an old quantity does
 * not land. On the warehouse screen edits gather in pending() until _save() writes them all or
 * refuses them all.
 */
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/screens/inventory/replenish_screen.h"
#include "app/screens/inventory/stock_kit.h"
#include "app/screens/inventory/warehouse_replenish_screen.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using app::Json;
using app::Rows;
using app::StockLevel;

// QTest::addColumn and QFETCH need the enum to be a known metatype, and the declaration must stand
// outside any namespace and before its first use.
Q_DECLARE_METATYPE(app::StockLevel)

namespace {

// Gives a pointer to a changeable row, so a test can both check a write and play another user who
// edits the row. Gives nullptr when the id is unknown.
Json* repTestRow(const QString& id)
{
    for (Json& r : app::DemoStore::tables().ensure("inventory"))
        if (app::rowText(r, "id") == id)
            return &r;
    return nullptr;
}

} // namespace

class TestReplenishScreens : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test and every data row, including the rule tests that did not enter the
    // demo.
    void cleanup() { opstest::leaveDemo(); }

    void levels_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<StockLevel>("level");
        // A quantity equal to the minimum is already critical, not low.
        QTest::newRow("at the minimum") << 10.0 << 10.0 << StockLevel::critical;
        // The upper limit of low is included: 10 * 1.3 = 13, so 13.0 is low and 13.1 is healthy.
        QTest::newRow("1.3 times") << 13.0 << 10.0 << StockLevel::low;
        QTest::newRow("above 1.3 times") << 13.1 << 10.0 << StockLevel::healthy;
        // With a minimum of 0 the same comparisons hold: 0 is at the minimum and critical, while
        // 0.5 is above 0 and above 0 * 1.3, so healthy.
        QTest::newRow("none, no minimum") << 0.0 << 0.0 << StockLevel::critical;
        QTest::newRow("some, no minimum") << 0.5 << 0.0 << StockLevel::healthy;
    }
    void levels()
    {
        QFETCH(double, quantity);
        QFETCH(double, minimum);
        QFETCH(StockLevel, level);
        QCOMPARE(app::whLevel(quantity, minimum), level);
    }

    void suggestions_data()
    {
        // The row is given as JSON text, so a case can leave a key out, which is not the same as
        // storing 0.
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<double>("suggested");
        // The target is the maximum: 40 - 12 = 28. The minimum plays no part here.
        QTest::newRow("max 40, min 10, on hand 12")
            << QByteArray(R"({"max_quantity":40,"min_quantity":10,"quantity":12})") << 28.0;
        // Without a maximum the minimum is the target: 10 - 4 = 6.
        QTest::newRow("no max, min 10, on hand 4")
            << QByteArray(R"({"min_quantity":10,"quantity":4})") << 6.0;
        // A stored 0 is a real maximum and does not fall back to the minimum. The target is 0, and
        // 0 - 4 is raised to 0.
        QTest::newRow("max stored as 0")
            << QByteArray(R"({"max_quantity":0,"min_quantity":10,"quantity":4})") << 0.0;
        QTest::newRow("above the target") << QByteArray(R"({"max_quantity":10,"quantity":14})") << 0.0;
    }
    void suggestions()
    {
        QFETCH(QByteArray, row);
        QFETCH(double, suggested);
        QCOMPARE(app::whSuggested(Json::parse(row.toStdString())), suggested);
    }

    void orderQuantityAndTypedFields()
    {
        const Json row { { "reorder_qty", 5 } };
        // An order quantity typed on the screen wins over the stored one; with no edits the row's
        // 5 is used, and with neither there is no value.
        QCOMPARE(app::whOrderQty(row, {}), std::optional<double>(5));
        QVERIFY(!app::whOrderQty(Json::object(), {}));
        // An entry without a value is a field that was cleared. It counts as accepted, yet the
        // order quantity falls back to the row's 5.
        app::WhEdits edits { { QStringLiteral("reorder_qty"), std::nullopt } };
        QVERIFY(app::whAccepted(edits));
        QCOMPARE(app::whOrderQty(row, edits), std::optional<double>(5));
        edits[QStringLiteral("reorder_qty")] = 30;
        QCOMPARE(app::whOrderQty(row, edits), std::optional<double>(30));
        // Empty text is valid and means no value, which is how a field is cleared. It must not be
        // confused with text that fails to read.
        QVERIFY(app::whReadField(QStringLiteral("")).valid);
        QVERIFY(!app::whReadField(QStringLiteral("")).value);
        QCOMPARE(app::whReadField(QStringLiteral("12.5")).value, std::optional<double>(12.5));
        // A comma is refused in both roles, as a thousands mark and as a decimal mark, so that
        // "1,250" is not taken for 1.25. Negative numbers are refused as well.
        for (const char* bad : { "1,250", "12,5", "abc", "-3" })
            QVERIFY2(!app::whReadField(QString::fromLatin1(bad)).valid, bad);
        // Brand b2 appears twice and is listed once, and b3 has no name, so its id stands in for
        // it. Sorted by name this gives Aroma, Zest, b3, as capital letters come before small
        // ones.
        const Rows brands = app::rowsOf(Json::parse(R"([{"brand_id":"b2","brands":{"name":"Zest"}},
            {"brand_id":"b1","brands":{"name":"Aroma"}},{"brand_id":"b2","brands":{"name":"Zest"}},
            {"brand_id":"b3","brands":null}])"));
        const auto list = app::whBrandList(brands);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].second, QStringLiteral("Aroma"));
        QCOMPARE(list[2].second, QStringLiteral("b3")); // code point order, as the names are compared
        // No supplier gives no value, while an empty English name falls back to the Arabic one.
        QVERIFY(!app::whSupplierName(Json::object()));
        QCOMPARE(app::whSupplierName(
                     Json::parse(R"({"product_master":{"suppliers":{"name_en":"","name_ar":"المورد"}}})")),
            std::optional<QString>(QStringLiteral("المورد")));
    }

    void branchListing_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<bool>("listed");
        QTest::newRow("2 of 5") << QByteArray(R"({"quantity":2,"min_quantity":5})") << true;
        QTest::newRow("5 of 5") << QByteArray(R"({"quantity":5,"min_quantity":5})") << true;
        // Stock below zero is still listed, because it is below the minimum.
        QTest::newRow("negative") << QByteArray(R"({"quantity":-3,"min_quantity":5})") << true;
        // An unknown quantity is not treated as 0, which would have listed the row.
        QTest::newRow("no quantity") << QByteArray(R"({"quantity":null,"min_quantity":5})") << false;
        // Without a positive minimum there is nothing to fall short of, so even a quantity of 0 is
        // not listed.
        QTest::newRow("min 0") << QByteArray(R"({"quantity":0,"min_quantity":0})") << false;
        QTest::newRow("min null") << QByteArray(R"({"quantity":0})") << false;
    }
    void branchListing()
    {
        QFETCH(QByteArray, row);
        QFETCH(bool, listed);
        QCOMPARE(app::replenishListed(Json::parse(row.toStdString())), listed);
    }

    // "+10" stores the loaded quantity plus ten; a row changed meanwhile is left alone.
    void topUp()
    {
        opstest::enterDemo();
        app::ReplenishScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        QVERIFY(!s.items().empty());
        // Copied, so that the id and quantity stay as loaded even when the restock refreshes the
        // list.
        const Json first = s.items().front();
        const QString id = app::rowText(first, "id");
        const double q = app::rowNumber(first, "quantity");
        testsupport::waitTask(s._restock(id, q));
        QCOMPARE(app::rowNumber(*repTestRow(id), "quantity"), q + 10);
        // Another row, changed elsewhere after the load.
        const Json second = s.items().front();
        const QString other = app::rowText(second, "id");
        (*repTestRow(other))["quantity"] = -3;
        // The store now holds -3 while the call passes the quantity loaded earlier. The two
        // differ, so nothing is written and -3 stays.
        testsupport::waitTask(s._restock(other, app::rowNumber(second, "quantity")));
        QCOMPARE(app::rowNumber(*repTestRow(other), "quantity"), -3.0);
        bool stillListed = false;
        for (const Json& r : s.items())
            stillListed = stillListed || app::rowText(r, "id") == other;
        QVERIFY(stillListed);
        // Now the expected quantity matches the stored one, and the ten are added: -3 + 10 = 7.
        testsupport::waitTask(s._restock(other, -3));
        QCOMPARE(app::rowNumber(*repTestRow(other), "quantity"), 7.0);
    }

    // The guarded quantity write the stock screens share: a write that lands reloads
    // quietly, a row changed meanwhile reloads and says so, a refused request keeps the
    // rows and says why after the screen's own words.
    void guardedQuantityWrite_data()
    {
        // The kind picks how the write is set up; the two flags say whether the screen should
        // reload and whether the new quantity is stored.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("reload");
        QTest::addColumn<bool>("lands");
        QTest::newRow("written") << QStringLiteral("written") << true << true;
        QTest::newRow("changed meanwhile") << QStringLiteral("changed") << true << false;
        QTest::newRow("refused") << QStringLiteral("refused") << false << false;
    }
    void guardedQuantityWrite()
    {
        QFETCH(QString, kind);
        QFETCH(bool, reload);
        QFETCH(bool, lands);
        opstest::enterDemo();
        Rows& rows = app::DemoStore::tables().ensure("inventory");
        QVERIFY(rows.size() >= 2);
        const QString id = app::rowText(rows.at(0), "id");
        // Known quantities: row 0 is the one written and starts at the expected 4; row 1 holds the
        // 9 that the refused case collides with.
        rows.at(0)["quantity"] = 4.0;
        rows.at(1)["quantity"] = 9.0;
        double target = 5.0;
        std::optional<double> expected = 4.0;
        // The caller believes 3 while the row holds 4, as if someone had changed it since loading.
        if (kind == QLatin1String("changed"))
            expected = 3.0;
        // Makes quantity unique and aims at the 9 that row 1 already has, so the store itself
        // rejects the write.
        if (kind == QLatin1String("refused")) {
            app::DemoStore::tables().schema().declareUnique("inventory", { "quantity" });
            target = 9.0;
        }
        const app::StockWriteOutcome o = testsupport::waitTask(
            app::stockGuardedQuantityWrite(id, target, expected, QStringLiteral("Could not restock: ")));
        QCOMPARE(o.reload, reload);
        // Where the write does not land, the quantity must still be 4, not the target.
        QCOMPARE(app::rowNumber(*repTestRow(id), "quantity"), lands ? target : 4.0);
        // A landed write is silent. For a refusal the message must be longer than 19 characters,
        // the length of "Could not restock: ", so a reason has to follow the prefix.
        if (kind == QLatin1String("written"))
            QVERIFY(o.message.isEmpty());
        else if (kind == QLatin1String("changed"))
            QCOMPARE(o.message, app::stockChangedMeanwhileText());
        else
            QVERIFY2(o.message.startsWith(QStringLiteral("Could not restock: ")) && o.message.size() > 19,
                qPrintable(o.message));
    }

    void warehouseReplenishment()
    {
        opstest::enterDemo();
        app::WarehouseReplenishScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        QVERIFY(!s.error());
        QVERIFY(s.brands().size() >= 2);
        QCOMPARE(s.department(), QStringLiteral("kitchen"));
        QVERIFY(!s.rows().empty());
        QVERIFY(!s.showHealthy());
        // An item to reorder: accept its suggestion, type another order quantity, refuse a
        // malformed one, then save.
        QString id;
        double suggestion = 0;
        // Takes the first row with a positive suggestion, so that accepting it is a real change.
        for (const Json& r : s.rows())
            if (app::whSuggested(r) > 0) {
                id = app::rowText(r, "id");
                suggestion = app::whSuggested(r);
                break;
            }
        QVERIFY(!id.isEmpty());
        // Puts the suggestion into pending(); the stored row changes at _save().
        s.acceptSuggestion(id);
        QCOMPARE(
            s.pending().value(id).value(QStringLiteral("reorder_qty")), std::optional<double>(suggestion));
        s.editField(id, QStringLiteral("max_quantity"), QStringLiteral("1,250"));
        QCOMPARE(s.invalidFields(), 1);
        // One malformed field holds back the whole save, the valid order quantity included.
        testsupport::waitTask(s._save());
        QVERIFY(app::rowField(*repTestRow(id), "reorder_qty") != Json(suggestion)); // refused: nothing written
        // Edits are grouped by item id, so two fields of one item count as one pending entry.
        QCOMPARE(s.pending().size(), 1);
        s.editField(id, QStringLiteral("max_quantity"), QStringLiteral("120"));
        // Empty text is a valid edit that stores null, replacing the accepted suggestion.
        s.editField(id, QStringLiteral("reorder_qty"), QStringLiteral(""));
        testsupport::waitTask(s._save());
        QVERIFY(app::rowField(*repTestRow(id), "reorder_qty").is_null());
        QCOMPARE(app::rowNumber(*repTestRow(id), "max_quantity"), 120.0);
        // A save that goes through empties the pending edits.
        QVERIFY(s.pending().isEmpty());
        // Typed through the item's editor, a number that does not read is marked with its
        // reason under the field; nothing is saved until it reads.
        s.toggleEditor(id);
        opstest::flushDeletes();
        auto* max = s.findChild<QLineEdit*>(id + QStringLiteral("-mx"));
        QVERIFY(max);
        max->setText(QStringLiteral("."));
        // QLineEdit sends textEdited for a user's typing but not for setText(), so the test sends
        // it itself.
        emit max->textEdited(max->text());
        QCOMPARE(s.invalidFields(), 1);
        // The line edit sits directly inside its NumberField, which holds the error text.
        auto* maxField = qobject_cast<app::NumberField*>(max->parentWidget());
        QVERIFY(maxField);
        QCOMPARE(maxField->error(), QStringLiteral("Not a complete number"));
        testsupport::waitTask(s._save());
        QCOMPARE(app::rowNumber(*repTestRow(id), "max_quantity"), 120.0);
        // A readable number clears both the error under the field and the count of invalid fields.
        max->setText(QStringLiteral("140"));
        emit max->textEdited(max->text());
        QVERIFY(maxField->error().isEmpty());
        QCOMPARE(s.invalidFields(), 0);
        s.toggleEditor(id);
        // Another department drops unsaved changes.
        s.acceptSuggestion(id);
        // The accepted suggestion was not saved, so it must be gone once the other department has
        // loaded.
        s.selectDepartment(QStringLiteral("bar"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        QVERIFY(s.pending().isEmpty());
    }

    void warehouseLookup_data()
    {
        // The first two columns set up the branch names. An empty error column means no error is
        // expected, except for "two", which has a check of its own.
        QTest::addColumn<QString>("rename");
        QTest::addColumn<bool>("second");
        QTest::addColumn<QString>("error");
        QTest::newRow("none") << QStringLiteral("Depot") << false << QStringLiteral("no_warehouse");
        QTest::newRow("two") << QString() << true << QString();
        // The warehouse is found whatever the case of its name.
        QTest::newRow("capitals") << QStringLiteral("MAIN WAREHOUSE") << false << QString();
    }
    void warehouseLookup()
    {
        QFETCH(QString, rename);
        QFETCH(bool, second);
        QFETCH(QString, error);
        opstest::enterDemo();
        for (Json& b : app::DemoStore::tables().ensure("branches")) {
            // Changes each branch with "Warehouse" in its name. With "Depot" no warehouse is left
            // to find.
            if (!rename.isEmpty() && app::rowText(b, "name").contains(QStringLiteral("Warehouse")))
                b["name"] = rename.toStdString();
            // Gives an outlet a warehouse name as well, so the lookup has two to choose from.
            if (second && app::rowText(b, "id") == QLatin1String(app::demoOutletId(0)))
                b["name"] = "Downtown warehouse";
        }
        // Created after the renaming, because the screen looks for the warehouse as it loads.
        app::WarehouseReplenishScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        // Two warehouses must give an error other than no_warehouse, so the user is not told that
        // there is none.
        if (second)
            QVERIFY(s.error() && *s.error() != QLatin1String("no_warehouse"));
        else if (error.isEmpty())
            QVERIFY(!s.error());
        else
            QCOMPARE(s.error(), std::optional<QString>(error));
    }
};

QUILLORA_TEST(TestReplenishScreens)
#include "test_replenish_screens.moc"
