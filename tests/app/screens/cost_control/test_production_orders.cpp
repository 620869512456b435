/*
 * Production orders are checked from colour and text helpers up to the list and its detail sheet.
 * Hand-made orders with nulls, Arabic names and waste lines go through the functions that build
 * card texts and the detail. The last test loads the demo's orders, filters them by department,
 * opens one and reloads. The helpers read plain rows and need no demo, so only that test enters
 * it, while cleanup() leaves it after each one.
 */
#include "app/demo/demo_store.h"
#include "app/screens/cost_control/production_orders_screen.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/overlay.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::Json;
using app::Rows;

class TestProductionOrders : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { opstest::leaveDemo(); }

    void wasteColours_data()
    {
        QTest::addColumn<double>("waste");
        QTest::addColumn<QColor>("colour");
        // The limits belong to the better band: up to and including 5 is success, above that up to
        // and including 15 is warning, and anything higher is danger. The rows sit on both sides
        // of each limit.
        QTest::newRow("none") << 0.0 << app::colmera::success;
        QTest::newRow("exactly 5") << 5.0 << app::colmera::success;
        QTest::newRow("just above 5") << 5.01 << app::colmera::warning;
        QTest::newRow("exactly 15") << 15.0 << app::colmera::warning;
        QTest::newRow("above 15") << 15.5 << app::colmera::danger;
    }
    void wasteColours()
    {
        QFETCH(double, waste);
        QFETCH(QColor, colour);
        QCOMPARE(app::prodWasteColour(waste), colour);
    }

    void cardTexts()
    {
        // Nulls stand in the places a card must cope with: no serial number, no plain input name
        // and no loading factor. The Arabic name then serves as the order's name.
        const Json fab { { "department", "Butchery" }, { "serial_no", nullptr },
            { "order_date", "2026-12-14" }, { "input_name", nullptr }, { "input_name_ar", "ربع خلفي" },
            { "gross_weight", 62 }, { "input_value", 21080.4 }, { "loading_factor", nullptr },
            { "waste_pct", 4.25 } };
        QCOMPARE(app::prodOrderName(fab), QStringLiteral("ربع خلفي"));
        QCOMPARE(app::prodCardSubline(fab), QStringLiteral("Butchery · #— · 2026-12-14 · 62.0 kg"));
        // Money is grouped where it is read.
        QCOMPARE(app::prodCardValue(fab), QStringLiteral("EGP 21,080"));
        // The card rounds 4.25 to one decimal, "4.3", and leaves out the missing loading factor.
        // The detail further down keeps both decimals of the same value.
        QCOMPARE(app::prodCardWaste(fab), QStringLiteral("waste 4.3%"));
        Json withLf = fab;
        // A loading factor that is present goes before the waste with three decimals: 1.05234
        // becomes 1.052.
        withLf["loading_factor"] = 1.05234;
        QCOMPARE(app::prodCardWaste(withLf), QStringLiteral("LF 1.052 · waste 4.3%"));

        // Without input lines the detail shows LF ("—" when missing) and a bare "#".
        const app::ProdDetail noLf = app::prodDetailOf(fab, {}, {});
        QCOMPARE(noLf.serial, QStringLiteral("#"));
        QCOMPARE(noLf.kvLabels.at(2), QStringLiteral("LF"));
        QCOMPARE(noLf.kvValues.at(2), QStringLiteral("—"));
        QCOMPARE(noLf.kvValues.at(3), QStringLiteral("4.25%"));
    }

    void detailLines()
    {
        const Json order { { "department", "Burger" }, { "serial_no", "BG-1" },
            { "order_date", "2026-12-10" }, { "input_name", "House Blend" }, { "supplier_name", nullptr },
            { "gross_weight", 25 }, { "input_value", 7050 }, { "waste_pct", 2 } };
        // The waste line comes first on purpose of order: the blend figure must skip it and take
        // the Patty's cost. The Loose output has a portion weight but no pieces, which tests the
        // per-piece cost.
        const Rows outputs { Json { { "is_waste", true }, { "output_name", "Sinew" }, { "weight", 0.5 },
                                 { "actual_cost_kg", 0 } },
            Json { { "is_waste", false }, { "output_name", "Patty" }, { "output_name_ar", "قرص برجر" },
                { "weight", 24.5 }, { "pieces", 122 }, { "portion_weight_kg", 0.2 },
                { "actual_cost_kg", 287.755 } },
            Json { { "is_waste", false }, { "output_name", "Loose" }, { "weight", 1 }, { "pieces", nullptr },
                { "portion_weight_kg", 0.2 }, { "actual_cost_kg", 280 } } };
        // The second input has neither a plain name nor a unit, so its Arabic name is used and its
        // unit reads as empty.
        const Rows inputs { Json { { "input_name", "Beef" }, { "qty", 18 }, { "unit", "kg" },
                                { "unit_price", 380 }, { "line_value", 6840 } },
            Json { { "input_name", nullptr }, { "input_name_ar", "بهارات" }, { "qty", 0.25 },
                { "unit", nullptr }, { "unit_price", 220 }, { "line_value", 55 } } };
        const app::ProdDetail d = app::prodDetailOf(order, outputs, inputs);
        QCOMPARE(d.subline, QStringLiteral("Burger · 2026-12-10"));
        // With input lines present, the third figure is the blend cost and not the loading factor.
        QCOMPARE(d.kvLabels.at(2), QStringLiteral("Blend"));
        QCOMPARE(d.kvValues.at(2), QStringLiteral("287.76")); // the first output that is not waste
        QCOMPARE(d.inputLines.at(0), QStringLiteral("Beef|18.0 kg @ 380.00 = 6840"));
        // The empty unit still leaves the blanks on both sides of it, hence the two blanks before
        // "@".
        QCOMPARE(d.inputLines.at(1), QStringLiteral("بهارات|0.25  @ 220.00 = 55"));
        QCOMPARE(d.outputs.at(0).sub, QStringLiteral("0.50 kg · WASTE"));
        // A waste line gets no cost text, although its stored cost is the number 0.
        QVERIFY(d.outputs.at(0).costKg.isEmpty());
        QCOMPARE(d.outputs.at(1).name, QStringLiteral("قرص برجر"));
        QCOMPARE(d.outputs.at(1).sub, QStringLiteral("24.50 kg · 122 pcs"));
        // The cost per piece is the cost per kilo times the portion weight: 287.755 × 0.2 =
        // 57.551, shown as 57.55.
        QCOMPARE(d.outputs.at(1).costPiece, QStringLiteral("57.55/pc"));
        QVERIFY(d.outputs.at(2).costPiece.isEmpty()); // no pieces: no per-piece cost

        // Every output a waste line: no blend figure.
        const app::ProdDetail allWaste = app::prodDetailOf(order, { outputs.at(0) }, inputs);
        QCOMPARE(allWaste.kvValues.at(2), QStringLiteral("—"));
    }

    void departments()
    {
        const Rows rows { Json { { "department", "Burger" } }, Json { { "department", "Butchery" } },
            Json { { "department", "Burger" } }, Json { { "department", nullptr } } };
        // "All" comes first, then each department once in sorted order. The null department reads
        // as empty text and so sorts before the others.
        QCOMPARE(app::prodDepartments(rows), QStringList({ "All", "", "Burger", "Butchery" }));
        QCOMPARE(int(app::prodFiltered(rows, QStringLiteral("Burger")).size()), 2);
        // "All" also keeps the order without a department; a department that no order has gives an
        // empty list and no error.
        QCOMPARE(int(app::prodFiltered(rows, QStringLiteral("All")).size()), 4);
        QCOMPARE(int(app::prodFiltered(rows, QStringLiteral("Bakery")).size()), 0);
        // Numbers are read strictly: text in a numeric column fails the read, a missing value is 0.
        QVERIFY_THROWS_EXCEPTION(std::exception,
            app::prodRequireNumbers({ Json { { "waste_pct", "4.5" } } }, { "gross_weight", "waste_pct" }));
        // Null is allowed in a number column. This call has no check around it because an
        // exception would fail the test by itself.
        app::prodRequireNumbers({ Json { { "waste_pct", nullptr } } }, { "waste_pct" });
        QCOMPARE(app::prodNum(Json { { "waste_pct", nullptr } }, "waste_pct"), 0.0);
    }

    // The demo's orders list newest first, filter by department and open with their lines.
    void listsAndOpensDemoOrders()
    {
        opstest::enterDemo();
        QWidget window;
        window.resize(900, 800);
        platform::ui::markOverlayHost(&window);
        auto* screen = new app::ProductionOrdersScreen(&window);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000);
        QCOMPARE(screen->_depts(), QStringList({ "All", "Burger", "Butchery" }));
        const Rows& all = screen->orders();
        QCOMPARE(int(all.size()), 6);
        // The dates are written year first, so comparing them as text gives their order in time.
        // Two orders of one day may stand in either order, hence >= and not >.
        for (std::size_t i = 1; i < all.size(); ++i)
            QVERIFY(app::rowText(all[i - 1], "order_date") >= app::rowText(all[i], "order_date"));
        opstest::flushDeletes();
        // Each chip is named "dept_" followed by its department. The click must narrow both the
        // filtered rows and the titles drawn.
        screen->findChild<platform::ui::ChoiceChip*>(QStringLiteral("dept_Burger"))->click();
        QCOMPARE(int(screen->_filtered().size()), 2);
        QCOMPARE(opstest::textsNamed(screen, "orderTitle").size(), 2);

        // Copies the first Burger order, so the value passed to _open() does not depend on the
        // filtered list it came from. waitTask() hands back the sheet once the opening is done.
        Json blend = screen->_filtered().front();
        platform::ui::BottomSheet* sheet = testsupport::waitTask(screen->_open(blend));
        QVERIFY(sheet);
        const QStringList inputs = opstest::textsNamed(sheet, "inputName");
        QVERIFY(inputs.contains(QStringLiteral("Beef Mince")));
        QVERIFY(!opstest::textsNamed(sheet, "outputCostPiece").isEmpty());
        sheet->close();

        // A department that is gone after a reload leaves an empty list.
        screen->setDepartment(QStringLiteral("Bakery"));
        testsupport::waitTask(screen->_load());
        QVERIFY(screen->_filtered().empty());
        QVERIFY(opstest::allTexts(screen).contains(QStringLiteral("No production orders")));
    }
};

QUILLORA_TEST(TestProductionOrders)
#include "test_production_orders.moc"
