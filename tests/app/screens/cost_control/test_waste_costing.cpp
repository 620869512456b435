/*
 * Checks how wasted stock is priced, described, validated and logged, first through plain
 * functions and then through the screen on the demo data. A form of typed text either becomes a
 * JSON row or is refused, and the same form feeds the sheet, where a product's WAC fills in the
 * cost and a new quantity prices it again. The screen test is one long sequence: its later stages
 * rely on the form, the sheet pointer and the baseline counts set up by the earlier ones.
 */
#include "app/demo/demo_store.h"
#include "app/screens/cost_control/waste_costing_screen.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/overlay.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::Rows;
using app::WasteCostForm;

class TestWasteCosting : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each data row as well, so leaveDemo also runs for tests that never
    // entered the demo.
    void cleanup() { opstest::leaveDemo(); }

    // The cost of the wasted quantity at the product's WAC, the quantity brought to the
    // product's unit first.
    void costAtWac_data()
    {
        QTest::addColumn<double>("qty");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("wac");
        QTest::addColumn<QString>("wacUnit");
        QTest::addColumn<double>("cost");
        // 250 g is 0.25 kg, and 0.25 x 380 = 95.
        QTest::newRow("grams of a product kept per kg") << 250.0 << "g" << 380.0 << "kg" << 95.0;
        // The conversion also works downwards: 0.5 kg is 500 g, and 500 x 1.6 = 800.
        QTest::newRow("kilos of a product kept per gram") << 0.5 << "kg" << 1.6 << "g" << 800.0;
        // 330 ml is 0.33 l, and 0.33 x 240 = 79.2.
        QTest::newRow("millilitres of a product kept per litre") << 330.0 << "ml" << 240.0 << "l" << 79.2;
        QTest::newRow("same unit") << 3.0 << "kg" << 18.0 << "kg" << 54.0;
        QTest::newRow("pieces are not converted") << 12.0 << "pcs" << 6.5 << "pcs" << 78.0;
        // With no product unit to convert to, the quantity is used as it stands: 2 x 10 = 20.
        QTest::newRow("a product without a unit") << 2.0 << "kg" << 10.0 << "" << 20.0;
    }
    void costAtWac()
    {
        QFETCH(double, qty);
        QFETCH(QString, unit);
        QFETCH(double, wac);
        QFETCH(QString, wacUnit);
        QFETCH(double, cost);
        // Rounding to four places takes out the binary noise of products such as 0.33 x 240 before
        // the comparison.
        QCOMPARE(app::roundHalfAway(app::wasteCostAtWac(qty, unit, wac, wacUnit), 4), cost);
    }

    void rules()
    {
        QCOMPARE(app::wasteCostReasonColour(QStringLiteral("Expired")), app::colmera::danger);
        QCOMPARE(app::wasteCostReasonColour(QStringLiteral("Spillage")), app::colmera::accent);
        QCOMPARE(app::wasteCostReasonColour(QStringLiteral("Other")), app::colmera::mutedText);
        // An empty reason gets the same muted colour as Other.
        QCOMPARE(app::wasteCostReasonColour(QString()), app::colmera::mutedText);
        // The quantity line shows whole numbers, so 2.6 reads as 3, with the unit directly behind
        // it. A null branches value adds no suffix.
        const Json logged { { "quantity", 2.6 }, { "unit", "kg" }, { "branches", nullptr } };
        QCOMPARE(app::wasteCostQtyLine(logged), QStringLiteral("3kg"));
        // A null unit leaves the bare number, and the branch name follows after a dash.
        const Json branch { { "quantity", 4 }, { "unit", nullptr },
            { "branches", { { "name", "Zamalek" } } } };
        QCOMPARE(app::wasteCostQtyLine(branch), QStringLiteral("4 - Zamalek"));
        // A null cost and a row with no cost key both add nothing, which leaves 10.5.
        QCOMPARE(
            app::wasteCostTotal({ Json { { "cost", 10.5 } }, Json { { "cost", nullptr } }, Json::object() }),
            10.5);
    }

    // Typed numbers are read strictly: a grouped or decimal-comma number is refused, never saved as 0.
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<bool>("saved");
        QTest::newRow("good") << "Tomatoes"
                              << "2.5"
                              << "45" << true;
        // The cost may be left blank, unlike the name, and unlike the quantity, whose blank is
        // refused in the demo test below.
        QTest::newRow("empty cost is 0") << "Tomatoes"
                                         << "2"
                                         << "" << true;
        // A single space counts as no name.
        QTest::newRow("empty name") << " "
                                    << "2"
                                    << "4" << false;
        QTest::newRow("grouped cost") << "Tomatoes"
                                      << "2"
                                      << "1,250.50" << false;
        QTest::newRow("decimal comma quantity") << "Tomatoes"
                                                << "2,5"
                                                << "4" << false;
        QTest::newRow("zero quantity") << "Tomatoes"
                                       << "0"
                                       << "4" << false;
        // The name and quantity are good in this row, so the refusal can only come from the cost
        // being below 0.
        QTest::newRow("negative cost") << "Tomatoes"
                                       << "1"
                                       << "-4" << false;
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, qty);
        QFETCH(QString, cost);
        QFETCH(bool, saved);
        // unit and reason are not set here, so the checks on the saved row show the form's
        // defaults, g and Expired.
        WasteCostForm f;
        f.itemName = name;
        f.quantity = qty;
        f.cost = cost;
        const auto row = app::wasteCostRow(f, QStringLiteral("2026-12-15"));
        // wasteCostRow returns a variant: it holds a Json row when the form is accepted and its
        // other alternative when it is refused.
        QCOMPARE(std::holds_alternative<Json>(row), saved);
        if (saved) {
            const Json& r = std::get<Json>(row);
            QCOMPARE(app::rowText(r, "unit"), QStringLiteral("g"));
            QCOMPARE(app::rowText(r, "reason"), QStringLiteral("Expired"));
            // The keys must be missing altogether; a key present with a null value would fail
            // here.
            QVERIFY(!r.contains("branch_id") && !r.contains("category") && !r.contains("tenant_id"));
        }
    }

    // Logged through the sheet with its cost from a product's WAC: the row carries no branch,
    // the sheet closes and the total grows by the entry.
    void logsThroughTheDemo()
    {
        opstest::enterDemo();
        QWidget window;
        window.resize(900, 800);
        platform::ui::markOverlayHost(&window);
        auto* screen = new app::WasteCostingScreen(&window);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000);
        // The count and the total serve as a baseline, so the later checks compare differences and
        // need only that the demo holds some entries.
        const int before = int(screen->entries().size());
        const double total = screen->_totalWaste();
        QVERIFY(before > 0);
        // wasteCostQtyLine writes the dash before a branch name, so at least one demo entry must
        // have a branch. This gives the branchless entry logged below something to differ from.
        QVERIFY(!opstest::textsNamed(screen, "qtyLine").filter(QStringLiteral(" - ")).isEmpty());

        // After saving, the sheet may be hidden or already deleted. The QPointer lets the wait
        // below accept either state.
        QPointer<platform::ui::BottomSheet> sheet(screen->_showLogWaste());
        WasteCostForm f;
        f.itemName = QStringLiteral("Beef Mince");
        f.quantity = QStringLiteral("250");
        f.unit = QStringLiteral("g");
        f.reason = QStringLiteral("Over-prep");
        screen->setForm(f);
        // 250 g at 380 per kg costs 0.25 x 380, shown with two decimals as 95.00.
        screen->_priceFrom(Json { { "name", "Beef Mince" }, { "wac", 380 }, { "unit", "kg" } });
        QCOMPARE(screen->form().cost, QStringLiteral("95.00"));
        // findChild can still return a field that is only waiting for deletion, so pending deletes
        // are flushed before the cost field is looked up by name.
        opstest::flushDeletes();
        QCOMPARE(sheet->findChild<QLineEdit*>(QStringLiteral("cost"))->text(), QStringLiteral("95.00"));
        // Changing the quantity prices again.
        auto* qty = sheet->findChild<QLineEdit*>(QStringLiteral("quantity"));
        // setText does not emit textEdited, which Qt keeps for edits made by the user, so the
        // signal is sent by hand.
        qty->setText(QStringLiteral("500"));
        emit qty->textEdited(qty->text());
        // The product's price is remembered: 500 g is 0.5 kg, and 0.5 x 380 = 190.
        QCOMPARE(screen->form().cost, QStringLiteral("190.00"));

        testsupport::waitTask(screen->_logWaste());
        QTRY_VERIFY(!sheet || !sheet->isVisible());
        QTRY_COMPARE(int(screen->entries().size()), before + 1);
        Json row;
        // The reason picks out the new row. The loop does not stop at a match, so the last row
        // with this reason is the one checked.
        for (const Json& r : app::DemoStore::tables().rows("waste_log"))
            if (app::rowText(r, "reason") == QLatin1String("Over-prep"))
                row = r;
        QCOMPARE(app::rowNumber(row, "cost"), 190.0);
        QCOMPARE(app::rowNumber(row, "quantity"), 500.0);
        QVERIFY(app::rowField(row, "branch_id").is_null());
        QCOMPARE(app::rowText(row, "date"), platform::clock().nowLocal().date().toString(Qt::ISODate));
        QCOMPARE(screen->_totalWaste(), total + 190.0);

        // A refused quantity or cost keeps the sheet open with what was typed, the reason
        // under its field and no snack bar.
        sheet = screen->_showLogWaste();
        // Each entry pairs one bad value with one good one, so the error has a single field it can
        // belong to.
        const struct {
            const char* quantity;
            const char* cost;
            const char* field;
            const char* reason;
        } refusals[] = {
            { "500", "1,250", "cost", "Use a point for decimals and no thousands separators" },
            { "0", "4", "quantity", "Enter the quantity as a number above 0, e.g. 250 or 1.5" },
            { "", "4", "quantity", "Enter a number" },
            { "2.5.1", "4", "quantity", "Only one decimal point" },
        };
        for (const auto& r : refusals) {
            f.quantity = QString::fromLatin1(r.quantity);
            f.cost = QString::fromLatin1(r.cost);
            // f still has the name, unit and reason of the entry saved above, so only the quantity
            // and the cost differ between rounds.
            screen->setForm(f);
            opstest::flushDeletes();
            testsupport::waitTask(screen->_logWaste());
            // One sheet serves all the refusals in turn, so it has to survive each of them for the
            // next round to work.
            QVERIFY(sheet && sheet->isVisible());
            QCOMPARE(screen->form().cost, f.cost);
            auto* edit = sheet->findChild<QLineEdit*>(QLatin1String(r.field));
            QVERIFY(edit);
            // The error is held by the NumberField around the line edit, so this lookup depends on
            // the edit being its direct child.
            QCOMPARE(qobject_cast<app::NumberField*>(edit->parentWidget())->error(),
                QString::fromLatin1(r.reason));
            QVERIFY(!platform::ui::SnackBar::current(sheet));
            // The count stays at the one entry saved earlier, so no refused form has added a row.
            QCOMPARE(int(screen->entries().size()), before + 1);
        }
    }
};

QUILLORA_TEST(TestWasteCosting)
#include "test_waste_costing.moc"
