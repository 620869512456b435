/*
 * Tests the production entry sheet for its two kinds of order, fabrication (one input cut into
 * outputs) and assembly (several inputs blended into outputs). Typed rows stay text and take two
 * paths: a lenient one to the preview figures, where unnamed rows count, and a strict one to the
 * JSON that is sent, where they are dropped. The sheet tests pass in a commit function of their
 * own, which counts the calls and sets the answer, so the guards can be checked without a backend.
 * The last test goes through the production orders screen and the demo store, and reads the stored
 * figures back.
 */
#include "app/demo/demo_store.h"
#include "app/screens/cost_control/production_entry_sheet.h"
#include "app/screens/cost_control/production_orders_screen.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/overlay.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <qcorotimer.h>

using app::Json;
using app::ProdRow3;
using app::ProductionEntrySheet;
using app::Rows;

namespace {

// For a fabrication output f1 is the name, f2 the weight in kg and f3 the reference price, all
// kept as typed so that the parsing is tested too.
ProdRow3 fabOut(const char* name, const char* kg, const char* price, bool waste = false)
{
    ProdRow3 r;
    r.f1 = QString::fromUtf8(name);
    r.f2 = QString::fromUtf8(kg);
    r.f3 = QString::fromUtf8(price);
    r.waste = waste;
    return r;
}

// For an assembly input f4 holds the unit, whereas asmOut uses the same field for the portion
// weight.
ProdRow3 asmIn(const char* name, const char* qty, const char* price, const char* unit = "")
{
    ProdRow3 r;
    r.f1 = QString::fromUtf8(name);
    r.f2 = QString::fromUtf8(qty);
    r.f3 = QString::fromUtf8(price);
    r.f4 = QString::fromUtf8(unit);
    return r;
}

// An assembly output has no price of its own, so f3 stays empty. Its cost comes from the inputs.
ProdRow3 asmOut(const char* name, const char* kg, const char* portion = "")
{
    ProdRow3 r;
    r.f1 = QString::fromUtf8(name);
    r.f2 = QString::fromUtf8(kg);
    r.f4 = QString::fromUtf8(portion);
    return r;
}

// An answer the commit would get, without a backend.
ProductionEntrySheet::Commit fakeCommit(Json answer, int* calls, Json* sent)
{
    // The answer is copied into the function, but the counter and the sent JSON are plain
    // pointers, so both have to outlive the sheet. The tests declare them before it for that
    // reason.
    return [answer, calls, sent](QString, Json params) -> QCoro::Task<Json> {
        ++*calls;
        *sent = params;
        co_return answer;
    };
}

} // namespace

class TestFabricationAssembly : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { opstest::leaveDemo(); }

    // 50 kg at 300/kg = 15,000 issued over 15,400 of reference value (the unnamed row counts
    // in the preview); the waste line's typed price plays no part and its weight is waste.
    void fabricationArithmetic()
    {
        // The weights add up to the 50 kg issued: 10 + 30 + 4 usable and 6 of bones.
        const QList<ProdRow3> rows { fabOut("Tenderloin", "10", "900"), fabOut("Mince", "30", "200"),
            fabOut("Bones", "6", "999", true), fabOut("", "4", "100") };
        const app::FabricationFigures f = app::fabricationFigures("50", "300", rows);
        QCOMPARE(f.input, 15000.0);
        QCOMPARE(f.refTotal, 15400.0); // the unnamed row counts in the preview
        // The unnamed 4 kg are usable weight as well: 10 + 30 + 4 = 44, which gives the yield of
        // 88 % further down.
        QCOMPARE(f.usable, 44.0);
        QVERIFY(f.loadingFactor);
        // The loading factor is the issued value over the reference value, 15,000 / 15,400 =
        // 0.9740.
        QCOMPARE(app::fabricationFigureTexts(f).at(2), QStringLiteral("0.9740"));
        QCOMPARE(f.wastePct, 12.0);
        QCOMPARE(f.yieldPct, 88.0);
        // An output costs its reference price times the unrounded loading factor: 900 x 0.974026 =
        // 876.62 per kg.
        QCOMPARE(app::roundHalfAway(*app::fabricationOutputCostKg(rows.at(0), f), 2), 876.62);
        // A waste row carries no cost, so the result is empty rather than 0.
        QVERIFY(!app::fabricationOutputCostKg(rows.at(2), f));

        // The unnamed row and the waste line's price are not sent.
        const Json outs = app::fabricationOutputsJson(rows);
        QCOMPARE(int(outs.size()), 3);
        // The price typed for the waste row is replaced by 0 in what is sent, and a blank output
        // code becomes null.
        QCOMPARE(app::rowNumber(outs[2], "reference_price"), 0.0);
        QVERIFY(app::rowFlag(outs[2], "is_waste"));
        QVERIFY(app::rowField(outs[0], "output_code").is_null());

        // No usable row priced: no LF; no gross: waste 0.00.
        const app::FabricationFigures none
            = app::fabricationFigures("", "300", { fabOut("Bones", "6", "50", true) });
        QCOMPARE(app::fabricationFigureTexts(none).at(2), QStringLiteral("—"));
        // With no gross weight there is nothing to divide by, so the waste is shown as 0.00 %. The
        // assembly sheet shows a dash in the same case.
        QCOMPARE(app::fabricationFigureTexts(none).at(3), QStringLiteral("0.00%"));
        // A grouped number counts 0 in the preview.
        QCOMPARE(app::fabricationFigures("1,250", "10", rows).input, 0.0);
    }

    void fabricationHeader()
    {
        // Fields of spaces or nothing are sent as null and the name is trimmed. An empty
        // department is the exception and becomes "Butchery".
        app::FabricationHeader h { "  ", " Hindquarter ", "", "", "62", "340", QDate(2026, 12, 14) };
        const Json j = app::fabricationHeaderJson(h);
        QVERIFY(app::rowField(j, "serial_no").is_null());
        QVERIFY(app::rowField(j, "input_code").is_null());
        QVERIFY(app::rowField(j, "supplier_name").is_null());
        QCOMPARE(app::rowText(j, "input_name"), QStringLiteral("Hindquarter"));
        QCOMPARE(app::rowText(j, "department"), QStringLiteral("Butchery"));
        QCOMPARE(app::rowText(j, "order_date"), QStringLiteral("2026-12-14"));
        QCOMPARE(app::rowNumber(j, "gross_weight"), 62.0);
        h.name.clear();
        // An empty input name is sent as an empty string and not as null, unlike the optional
        // fields.
        QCOMPARE(app::rowField(app::fabricationHeaderJson(h), "input_name"), Json(""));
    }

    // Inputs in g and ml are priced per kg and per litre; a count is priced as typed.
    void assemblyArithmetic_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("price");
        QTest::addColumn<double>("cost");
        QTest::newRow("kilos") << "18"
                               << "kg"
                               << "380" << 6840.0;
        // The quantity is turned into kilos before it is multiplied: 500 g is 0.5 kg, and 0.5 x
        // 220 = 110. Millilitres work the same way, 0.25 x 240 = 60.
        QTest::newRow("grams priced per kg") << "500"
                                             << "g"
                                             << "220" << 110.0;
        QTest::newRow("millilitres priced per litre") << "250"
                                                      << "ml"
                                                      << "240" << 60.0;
        QTest::newRow("no unit") << "2"
                                 << ""
                                 << "12.5" << 25.0;
        QTest::newRow("pieces") << "120"
                                << "pcs"
                                << "6.5" << 780.0;
        // A missing price counts as 0, so a half-filled row still gives a figure while the user
        // types.
        QTest::newRow("empty price") << "3"
                                     << "kg"
                                     << "" << 0.0;
    }
    void assemblyArithmetic()
    {
        QFETCH(QString, qty);
        QFETCH(QString, unit);
        QFETCH(QString, price);
        QFETCH(double, cost);
        QCOMPARE(app::assemblyInputCost(qty, unit, price), cost);
    }

    void assemblyFiguresAndPayload()
    {
        const QList<ProdRow3> ins { asmIn("Beef", "18", "380", "kg"), asmIn("Spice", "500", "220", "g"),
            asmIn("", "1", "100"), asmIn("Salt", "0.2", "") };
        const QList<ProdRow3> outs { asmOut("Patty", "24", "0.2"), asmOut("Offcut", "0.5", "0") };
        const app::AssemblyFigures f = app::assemblyFigures("25", ins, outs);
        // 18 x 380 + 0.5 x 220 + 1 x 100 + 0 = 7,050, with the salt adding nothing as it has no
        // price.
        QCOMPARE(f.inputs, 7050.0); // the unnamed row counts
        QCOMPARE(f.net, 24.5);
        // Cost per kg is 7,050 / 24.5 = 287.76, and the loss is the part of the issued 25 kg that
        // did not come out: 0.5 / 25 = 2 %.
        QCOMPARE(app::assemblyFigureTexts(f),
            QStringList({ app::fmtEgp(7050), QStringLiteral("24.50 kg"), QStringLiteral("287.76/kg"),
                QStringLiteral("2.00%") }));
        QCOMPARE(app::roundHalfAway(*f.yieldPct, 2), 98.0);
        // A piece costs its portion weight times the cost per kg, 0.2 x 287.755 = 57.55. A portion
        // of 0 means the output is not sold by the piece and has no such cost.
        QCOMPARE(app::roundHalfAway(*app::assemblyPieceCost(outs.at(0), f), 2), 57.55);
        QVERIFY(!app::assemblyPieceCost(outs.at(1), f));

        const Json sentIns = app::assemblyInputsJson(ins);
        // The unnamed row is dropped, so the salt, fourth in the input list, is at index 2 here.
        QCOMPARE(int(sentIns.size()), 3);
        QCOMPARE(app::rowNumber(sentIns[1], "qty"), 0.5); // 500 g sent as 0.5 kg at the kg price
        QCOMPARE(app::rowText(sentIns[1], "unit"), QStringLiteral("kg"));
        QCOMPARE(app::rowNumber(sentIns[2], "unit_price"), 0.0);
        // An empty unit is left out of the JSON, while the empty price above is sent as 0.
        QVERIFY(!sentIns[2].contains("unit"));
        const Json sentOuts = app::assemblyOutputsJson(outs);
        QVERIFY(app::rowField(sentOuts[1], "portion_weight_kg").is_null());

        // Without an issued weight: waste "—" and gross sent as null; more out than in shows negative.
        const app::AssemblyFigures noGross = app::assemblyFigures("", ins, outs);
        QCOMPARE(app::assemblyFigureTexts(noGross).at(3), QStringLiteral("—"));
        QVERIFY(
            app::rowField(app::assemblyHeaderJson({ "", "Blend", "", "", QDate(2026, 1, 2) }), "gross_weight")
                .is_null());
        // The loss is not cut off at zero: (20 - 24.5) / 20 = -22.5 %, so a wrong weight stays
        // visible.
        QCOMPARE(
            app::assemblyFigureTexts(app::assemblyFigures("20", ins, outs)).at(3), QStringLiteral("-22.50%"));
        // With no outputs the net weight is 0 and no cost per kg exists, hence the dash.
        QCOMPARE(app::assemblyFigureTexts(app::assemblyFigures("20", ins, {})).at(2), QStringLiteral("—"));
    }

    void datePickerBounds()
    {
        QCOMPARE(app::prodFirstDay(), QDate(2024, 1, 1));
        // The last day is the end of the year after the given one, so a day in 2031 allows dates
        // up to the end of 2032.
        QCOMPARE(app::prodLastDay(QDate(2031, 3, 4)), QDate(2032, 12, 31));
    }

    // Nothing is sent while a number does not read or an order is incomplete; an answer that is
    // not ok keeps the sheet's entries and says why; a second tap while in flight sends nothing.
    void commitGuards()
    {
        int calls = 0;
        Json sent;
        ProductionEntrySheet sheet(ProductionEntrySheet::Kind::Fabrication,
            fakeCommit(Json { { "ok", false }, { "error", "duplicate serial" } }, &calls, &sent));
        sheet.show();
        QSignalSpy done(&sheet, &ProductionEntrySheet::committed);
        // Header fields are set by position, in the order of FabricationHeader: 4 is the gross
        // weight and 5 the price per kg.
        sheet.setHeader(4, QStringLiteral("50"));
        sheet.setHeader(5, QStringLiteral("300"));
        // The header is complete but no output row is filled, so the sheet stops before it calls
        // the commit function.
        testsupport::waitTask(sheet._commitOrder()); // no output yet
        QCOMPARE(calls, 0);
        sheet.setRow(0, fabOut("Tenderloin", "1,250", "900"));
        QString why;
        // The preview reads "1,250" as 0, but building the parameters refuses it and quotes the
        // typed text, so a misread weight cannot be stored.
        QVERIFY(!sheet._commitParams(&why));
        QVERIFY(why.contains(QStringLiteral("1,250")));
        sheet.setRow(0, fabOut("Tenderloin", "10", "900"));
        testsupport::waitTask(sheet._commitOrder());
        QCOMPARE(calls, 1);
        // takeLast gives the most recent committed signal, whose second argument is the message
        // for the user.
        QCOMPARE(done.takeLast().at(1).toString(), QStringLiteral("Error: duplicate serial"));
        QCOMPARE(sheet.rows().front().f2, QStringLiteral("10"));
        QCOMPARE(app::rowText(sent["p_header"], "department"), QStringLiteral("Butchery"));

        // A refused gross weight of 0 sends nothing.
        sheet.setHeader(4, QStringLiteral("0"));
        testsupport::waitTask(sheet._commitOrder());
        QCOMPARE(calls, 1);

        // Two taps while the first is still on its way send one order.
        bool release = false;
        // This commit does not end until release is set, which holds the first order in flight for
        // as long as the test needs. The short sleeps let the event loop run meanwhile.
        ProductionEntrySheet slow(
            ProductionEntrySheet::Kind::Assembly, [&calls, &release](QString, Json) -> QCoro::Task<Json> {
                ++calls;
                while (!release)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                co_return Json { { "ok", true } };
            });
        slow.setInput(0, asmIn("Beef", "10", "380", "kg"));
        slow.setRow(0, asmOut("Patty", "9.5", "0.2"));
        // The task is kept and not waited for. It has already run up to its first suspension when
        // the call returns, so committing() can be checked at once.
        auto first = slow._commitOrder();
        QVERIFY(slow.committing());
        QVERIFY(!slow.findChild<QPushButton*>(QStringLiteral("commitButton"))->isEnabled());
        // This wait can end only because the second commit returns without calling the slow
        // function, since release is still false.
        testsupport::waitTask(slow._commitOrder());
        release = true;
        testsupport::waitTask(std::move(first));
        // One call from the first sheet and one from this one, so the second tap added none.
        QCOMPARE(calls, 2);
    }

    // The delete buttons show only while there is more than one row, and a removal updates the figures.
    void rowsAddAndRemove()
    {
        int calls = 0;
        Json sent;
        ProductionEntrySheet sheet(
            ProductionEntrySheet::Kind::Assembly, fakeCommit(Json::object(), &calls, &sent));
        opstest::flushDeletes();
        QCOMPARE(sheet.findChildren<QToolButton*>(QStringLiteral("removeRow")).size(), 0);
        sheet.findChild<QPushButton*>(QStringLiteral("addInput"))->click();
        sheet.findChild<QPushButton*>(QStringLiteral("addRow"))->click();
        opstest::flushDeletes();
        // Each list now has two rows, and both rows of both lists can be removed: 2 + 2 = 4.
        QCOMPARE(sheet.findChildren<QToolButton*>(QStringLiteral("removeRow")).size(), 4);
        sheet.setInput(0, asmIn("Beef", "2", "100", "kg"));
        sheet.setInput(1, asmIn("Fat", "1", "50", "kg"));
        // 2 x 100 + 1 x 50 = 250, and without the second input 200 remains.
        QCOMPARE(sheet.figureTexts().at(0), app::fmtEgp(250));
        sheet.removeInput(1);
        QCOMPARE(sheet.figureTexts().at(0), app::fmtEgp(200));
        opstest::flushDeletes();
        // The inputs are back to one row and lose their buttons, while the two outputs keep
        // theirs.
        QCOMPARE(sheet.findChildren<QToolButton*>(QStringLiteral("removeRow")).size(), 2);
    }

    // Through the demo backend: a committed fabrication and blend are stored with their figures,
    // the sheet closes and the list shows them.
    void commitsThroughTheDemo()
    {
        opstest::enterDemo();
        QWidget window;
        window.resize(900, 800);
        // The window is marked as overlay host before a sheet is opened, and the sheet is then
        // looked up among the window's children.
        platform::ui::markOverlayHost(&window);
        auto* screen = new app::ProductionOrdersScreen(&window);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000);
        const int before = int(screen->orders().size());
        QCOMPARE(before, 6);

        ProductionEntrySheet* fab = screen->_newFabrication();
        // A QPointer turns null when its object is deleted, so the wait after the commit can
        // accept a sheet that is either hidden or already gone.
        QPointer<platform::ui::BottomSheet> fabSheet(
            window.findChild<platform::ui::BottomSheet*>(QStringLiteral("fabricationOrder")));
        QVERIFY(fabSheet);
        fab->setHeader(0, QStringLiteral("T-1"));
        fab->setHeader(1, QStringLiteral("Test Cut"));
        fab->setHeader(4, QStringLiteral("20"));
        fab->setHeader(5, QStringLiteral("300"));
        fab->setRow(0, fabOut("Steak", "15", "500"));
        // The sheet needs a second row before index 1 can be filled.
        fab->addRow();
        fab->setRow(1, fabOut("Trim", "5", "0", true));
        // Watching starts before the commit, because the reload of the list may follow straight
        // after it.
        QSignalSpy loaded(screen, &app::ProductionOrdersScreen::loaded);
        testsupport::waitTask(fab->_commitOrder());
        QTRY_VERIFY(!fabSheet || !fabSheet->isVisible());
        QCOMPARE(platform::ui::SnackBar::current(screen)->text(), QStringLiteral("Committed ✓"));
        QTRY_VERIFY(loaded.count() >= 1);
        QTRY_COMPARE(int(screen->orders().size()), before + 1);
        Json order;
        for (const Json& r : app::DemoStore::tables().rows("production_orders"))
            if (app::rowText(r, "serial_no") == QLatin1String("T-1"))
                order = r;
        // 20 kg x 300 = 6,000 over 15 kg x 500 = 7,500 gives 0.8. The trim is 5 of the 20 kg,
        // hence 25 % waste.
        QCOMPARE(app::rowNumber(order, "loading_factor"), 0.8); // 6,000 issued over 7,500 reference
        QCOMPARE(app::rowNumber(order, "waste_pct"), 25.0);

        ProductionEntrySheet* blend = screen->_newAssembly();
        blend->setHeader(1, QStringLiteral("Test Blend"));
        blend->setInput(0, asmIn("Beef", "800", "400", "g"));
        blend->setRow(0, asmOut("Patty", "0.8", "0.2"));
        testsupport::waitTask(blend->_commitOrder());
        QTRY_COMPARE(int(screen->orders().size()), before + 2);
        // The unit price of 400 singles out the blend's own beef row. It was typed as 800 g, so
        // the stored value is 0.8 x 400 = 320.
        for (const Json& r : app::DemoStore::tables().rows("production_order_inputs"))
            if (app::rowText(r, "input_name") == QLatin1String("Beef") && app::rowNumber(r, "unit_price") == 400)
                QCOMPARE(app::rowNumber(r, "line_value"), 320.0);
    }
};

// Makes the class known to the test runner; the .moc include after it is required because the
// Q_OBJECT class is declared in a .cpp.
QUILLORA_TEST(TestFabricationAssembly)
#include "test_fabrication_assembly.moc"
