/*
 * Checks the inventory screen from its number texts up to a movement written to the demo tables.
 * The helper tests cover short values, row texts, sorting, search, the check that turns a typed
 * form into a row, and the choice of product by name. The screen tests then record movements both
 * through the sheet's fields and by calling the screen directly. They compare the movement table,
 * the stock figures and the message signal before and after, so a refusal must leave the table as
 * it was.
 */
#include "app/demo/demo_store.h"
#include "app/screens/inventory/inventory_screen.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::InvScrMovementForm;
using app::Json;
using app::Rows;

namespace {

// Gives back a copy, so a row taken before a movement can still be compared after the screen has
// loaded again. Empty when no product has that name.
std::optional<Json> invTestStock(const app::InventoryScreen& s, const QString& name)
{
    for (const Json& r : s.rows())
        if (app::rowText(r, "product_name") == name)
            return r;
    return std::nullopt;
}

// Quantity and cost stay text, as typed, because reading and refusing them is what the tests are
// about.
InvScrMovementForm invTestForm(const QString& type, const QString& product, const QString& qty,
    const QString& cost = {}, const QString& notes = {})
{
    InvScrMovementForm f;
    f.type = type;
    f.product = product;
    f.qty = qty;
    f.unitCost = cost;
    f.notes = notes;
    return f;
}

} // namespace

class TestInventoryScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { opstest::enterDemo(); }
    void cleanup() { opstest::leaveDemo(); }

    void figures()
    {
        // Millions keep two decimals and thousands none, so 532400 reads 532K and 300, being 0.3
        // thousand, reads 0K.
        QCOMPARE(app::invScrShortValue(1250000), QStringLiteral("1.25M"));
        QCOMPARE(app::invScrShortValue(532400), QStringLiteral("532K"));
        QCOMPARE(app::invScrShortValue(300), QStringLiteral("0K"));
        QCOMPARE(app::invScrSubtitle(12, 1250000), QStringLiteral("12 products · EGP 1.25M"));
        // The value on a row is finer than the subtitle: 13040 keeps one decimal, and an amount
        // below a thousand is written out in full.
        QCOMPARE(app::invScrValueText(13040), QStringLiteral("EGP 13.0K"));
        QCOMPARE(app::invScrValueText(300), QStringLiteral("EGP 300"));
        // The Arabic short value reads its unit and currency as words, with no Latin letter.
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        const QString arabicValue = app::invScrValueText(13040);
        const QString arabicSubtitle = app::invScrSubtitle(12, 1250000);
        // The language source is shared by the whole program, so it is reset before the checks; a
        // failing one returns early and would leave Arabic on for later tests.
        app::setAppLanguageSource({});
        QVERIFY(arabicValue.contains(QStringLiteral("ألف")) && arabicValue.contains(QStringLiteral("ج.م")));
        QVERIFY(arabicSubtitle.contains(QStringLiteral("مليون")) && arabicSubtitle.contains(QStringLiteral("ج.م")));
        QVERIFY(!arabicSubtitle.contains(QLatin1Char('M')) && !arabicValue.contains(QLatin1Char('K')));
        // No unit reads kg; the average cost is per the item's own unit.
        QCOMPARE(
            app::invScrRowLine(Json { { "qty_on_hand", 42 }, { "avg_cost", 310.4 }, { "unit", nullptr } }),
            QStringLiteral("42.0 kg · avg EGP 310/kg"));
        // A quantity stored as text is accepted here. 2.25 shows as 2.3, so the half goes up.
        QCOMPARE(app::invScrRowLine(Json { { "qty_on_hand", "2.25" }, { "avg_cost", 12 }, { "unit", "L" } }),
            QStringLiteral("2.3 L · avg EGP 12/L"));
        QCOMPARE(app::invScrRowLine(Json { { "qty_on_hand", 480 }, { "avg_cost", 11 }, { "unit", "pcs" } }),
            QStringLiteral("480.0 pcs · avg EGP 11/pcs"));
        QCOMPARE(app::invScrTypeLabel("waste"), QStringLiteral("Waste/loss"));
        // A type without a label of its own shows its key unchanged.
        QCOMPARE(app::invScrTypeLabel("purchase_in"), QStringLiteral("purchase_in"));

        // The three rows give a different order for value, quantity and name, so a mixed-up sort
        // key shows at once. The null name reads as empty text.
        const Rows rows { Json { { "product_name", "beans" }, { "qty_on_hand", 5 }, { "total_value", 10 } },
            Json { { "product_name", "Apples" }, { "qty_on_hand", 1 }, { "total_value", 90 } },
            Json { { "product_name", nullptr }, { "qty_on_hand", 9 }, { "total_value", 50 } } };
        auto names = [](const Rows& r) {
            QStringList out;
            for (const Json& x : r)
                out << app::rowText(x, "product_name");
            return out;
        };
        // Value and quantity sort from high to low: 90, 50, 10 here and 9, 5, 1 on the next line.
        // Names go upwards, with the empty one first.
        QCOMPARE(names(app::invScrFiltered(rows, {}, "value")), QStringList({ "Apples", "", "beans" }));
        QCOMPARE(names(app::invScrFiltered(rows, {}, "qty")), QStringList({ "", "beans", "Apples" }));
        QCOMPARE(names(app::invScrFiltered(rows, {}, "name")), QStringList({ "", "Apples", "beans" }));
        QCOMPARE(names(app::invScrFiltered(rows, "APP", "value")), QStringList({ "Apples" }));
        QCOMPARE(app::invScrTotalValue(rows), 150.0);
    }

    void movementForm_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QVariant>("stored"); // invalid: refused
        QTest::addColumn<QVariant>("storedCost");
        // Waste leaves stock whichever sign is typed: 2.5 and, in the next row, -2.5 are both
        // stored as -2.5.
        QTest::newRow("waste in") << "waste"
                                  << "2.5"
                                  << "" << QVariant(-2.5) << QVariant();
        QTest::newRow("waste out") << "waste"
                                   << "-2.5"
                                   << "" << QVariant(-2.5) << QVariant();
        // Zero is accepted as a quantity and is not taken for a missing one.
        QTest::newRow("kitchen zero") << "kitchen_issue"
                                      << "0"
                                      << "" << QVariant(0.0) << QVariant();
        // An adjustment keeps the sign as typed, since it may go either way.
        QTest::newRow("adjustment minus") << "adjustment"
                                          << "-3"
                                          << "12.5" << QVariant(-3.0) << QVariant(12.5);
        // A cost of blanks counts as not given and is stored as null, not as 0.
        QTest::newRow("opening plus") << "opening_balance"
                                      << "4"
                                      << " " << QVariant(4.0) << QVariant();
        QTest::newRow("grouped digits") << "adjustment"
                                        << "1,250"
                                        << "" << QVariant() << QVariant();
        QTest::newRow("not a number") << "adjustment"
                                      << "abc"
                                      << "" << QVariant() << QVariant();
        // The quantity is good, but one unreadable cost refuses the whole movement.
        QTest::newRow("bad cost") << "adjustment"
                                  << "2"
                                  << "12,5" << QVariant() << QVariant();
    }
    void movementForm()
    {
        QFETCH(QString, type);
        QFETCH(QString, qty);
        QFETCH(QString, cost);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, storedCost);
        const auto check
            = app::invScrCheckMovement(invTestForm(type, " Tomatoes ", qty, cost, "  "), QDate(2026, 3, 10));
        QCOMPARE(check.row.has_value(), stored.isValid());
        if (!stored.isValid()) {
            // A refused form has to say why, so the reason may not be empty.
            QVERIFY(!check.refusal.isEmpty());
            return;
        }
        QCOMPARE(check.product, QStringLiteral("Tomatoes"));
        QCOMPARE(app::rowNumber(*check.row, "qty"), stored.toDouble());
        QCOMPARE(app::rowText(*check.row, "movement_date"), QStringLiteral("2026-03-10"));
        // The notes passed in were two blanks; they are stored as null, just as the product name
        // lost its outer blanks.
        QVERIFY(app::rowField(*check.row, "notes").is_null());
        if (storedCost.isValid())
            QCOMPARE(app::rowNumber(*check.row, "unit_cost"), storedCost.toDouble());
        else
            QVERIFY(app::rowField(*check.row, "unit_cost").is_null());
        // Only accepted rows get this far, so the quantity is known to be good and the blank
        // product alone must cause the refusal.
        QVERIFY(!app::invScrCheckMovement(invTestForm(type, "   ", qty), QDate(2026, 3, 10)).row);
    }

    void productIsNamedExactly()
    {
        const Rows two { Json { { "id", "1" }, { "name", "Tomato" } },
            Json { { "id", "2" }, { "name", "TOMATO" } } };
        // Two products differ only in letter case and neither is spelled like the search, so
        // nothing is picked rather than one at random.
        QVERIFY(!app::invScrPickProduct(two, "tomato"));
        // An exact spelling wins over the other candidate; on the next line a single candidate is
        // enough without one.
        QCOMPARE(app::rowText(*app::invScrPickProduct(two, "TOMATO"), "id"), QStringLiteral("2"));
        QCOMPARE(app::rowText(*app::invScrPickProduct({ two[0] }, "tomato"), "id"), QStringLiteral("1"));
        QVERIFY(!app::invScrPickProduct({}, "x"));
    }

    // The movement sheet refuses a quantity or cost that does not read in full under
    // its own field: nothing is said in the snack bar, nothing is written, the text stays.
    void movementSheetRefusesUnderTheField_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("underQty");
        QTest::addColumn<QString>("underCost");
        QTest::newRow("grouped qty") << "1,250"
                                     << ""
                                     << "Use a point for decimals and no thousands separators"
                                     << "";
        QTest::newRow("empty qty") << ""
                                   << "3"
                                   << "Enter a number"
                                   << "";
        // The quantity of -2 passes, as an adjustment may be negative; only the cost field gets an
        // error.
        QTest::newRow("letters in cost") << "-2"
                                         << "4x"
                                         << ""
                                         << "Type digits and one decimal point only";
        // The minus sign is refused in the cost, though the quantity field takes it.
        QTest::newRow("negative cost") << "2"
                                       << "-4"
                                       << ""
                                       << "Negative numbers are not allowed here";
    }
    void movementSheetRefusesUnderTheField()
    {
        QFETCH(QString, qty);
        QFETCH(QString, cost);
        QFETCH(QString, underQty);
        QFETCH(QString, underCost);
        app::InventoryScreen screen;
        screen.resize(900, 800);
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        QSignalSpy said(&screen, &app::InventoryScreen::message);
        // Size of the table before the sheet opens, so the last check can prove that nothing was
        // written.
        const std::size_t moves = app::DemoStore::tables().rows("inventory_movements").size();
        screen._addAdjustment();
        auto* sheet = screen.findChild<QWidget*>(QStringLiteral("invScrMovementSheet"));
        QVERIFY(sheet);
        const auto fields = sheet->findChildren<app::NumberField*>();
        // The fields are told apart by position, quantity first and cost second, so a third number
        // field would have to fail here before the indexes shift.
        QCOMPARE(fields.size(), 2);
        fields[0]->setText(qty);
        fields[1]->setText(cost);
        QPushButton* record = nullptr;
        for (auto* b : sheet->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Record movement"))
                record = b;
        QVERIFY(record);
        // A refusal is decided within the click itself, so the errors are read straight after it
        // without waiting.
        record->click();
        QCOMPARE(fields[0]->error(), underQty);
        QCOMPARE(fields[1]->error(), underCost);
        QCOMPARE(fields[0]->text(), qty);
        QCOMPARE(said.count(), 0);
        QCOMPARE(app::DemoStore::tables().rows("inventory_movements").size(), moves);
    }

    void recordsAndReadsBack()
    {
        app::InventoryScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        const auto before = invTestStock(screen, "Mozzarella");
        QVERIFY(before);
        // The first word of the subtitle is the number of products.
        QCOMPARE(screen.subtitle().section(' ', 0, 0), QString::number(screen.rows().size()));
        screen.setSearch("mozz");
        QCOMPARE(int(screen._filtered().size()), 1);
        // The search narrows the list to one row, but the subtitle goes on counting all products.
        QVERIFY(screen.subtitle().startsWith(QString::number(screen.rows().size()) + " products"));

        QSignalSpy said(&screen, &app::InventoryScreen::message);
        const std::size_t moves = app::DemoStore::tables().rows("inventory_movements").size();
        // Pattern characters are letters here: none of these names a product.
        for (const char* name : { "Mozz%", "Mozzarell_", "%" }) {
            // The call reports failure and the reason arrives through the message signal. If the
            // name were used as a pattern, the first two would find Mozzarella and the last would
            // match anything.
            QVERIFY(!testsupport::waitTask(screen._recordMovement(invTestForm("waste", name, "2"))));
            QCOMPARE(said.last().at(0).toString(), QStringLiteral("Product not found"));
        }
        QCOMPARE(app::DemoStore::tables().rows("inventory_movements").size(), moves);

        // Any letter case names the product; waste goes out of stock.
        QVERIFY(testsupport::waitTask(
            screen._recordMovement(invTestForm("waste", "mozzarella", "2", "", "dropped"))));
        QCOMPARE(said.last().at(0).toString(), QStringLiteral("Movement recorded"));
        const Json* written = nullptr;
        // The note typed above is what singles out the new movement.
        for (const Json& m : app::DemoStore::tables().rows("inventory_movements"))
            if (app::rowText(m, "notes") == QLatin1String("dropped"))
                written = &m;
        QVERIFY(written);
        const Json& row = *written;
        // 2 was typed and -2 is stored, because waste is taken out of stock.
        QCOMPARE(app::rowNumber(row, "qty"), -2.0);
        QCOMPARE(app::rowText(row, "movement_type"), QStringLiteral("waste"));
        QCOMPARE(app::rowText(row, "product_id"), app::rowText(*before, "product_id"));
        QVERIFY(app::rowField(row, "unit_cost").is_null());
        // The row has no branch key at all, which is different from holding a null.
        QVERIFY(!row.contains("branch_id"));
        const auto after = invTestStock(screen, "Mozzarella");
        // The stock is read with no further wait, so the screen must have loaded its rows again by
        // the time recording ends.
        QCOMPARE(app::rowNumber(*after, "qty_on_hand"), app::rowNumber(*before, "qty_on_hand") - 2);

        // A typed number that does not read in full is refused and nothing is written.
        QVERIFY(
            !testsupport::waitTask(screen._recordMovement(invTestForm("adjustment", "Mozzarella", "1,250"))));
        // Only the waste movement was added; the refused adjustment left no row.
        QCOMPARE(app::DemoStore::tables().rows("inventory_movements").size(), moves + 1);

        testsupport::waitTask(screen._showMovements(*after));
        QVERIFY(!screen.lastHistory().empty());
        // The history starts with the newest movement, so the one just recorded comes first.
        QCOMPARE(app::rowText(screen.lastHistory().front(), "notes"), QStringLiteral("dropped"));
    }
};

QUILLORA_TEST(TestInventoryScreen)
#include "test_inventory_screen.moc"
