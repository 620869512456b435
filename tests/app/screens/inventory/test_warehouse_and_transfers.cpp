/*
 * Checks the warehouse list and the stock transfers screen, from their plain rules up to what they
 * write in the demo store. Rule tests pass inline rows to free functions; screen tests enter the
 * demo, wait for loading, await a step such as _updateQty, _create or _advance, and then read the
 * tables directly. A transfer is a header row plus line rows tied to it by transfer_id, and its
 * status moves from pending through in_transit to received. Rows that a test plants or constrains
 * are set up before the screen is constructed, and the demo is left after each test function.
 */
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/screens/inventory/stock_transfers_screen.h"
#include "app/screens/inventory/warehouse_screen.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/ui/bottom_sheet.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::Rows;
using app::StockTransfersScreen;
using app::TransferLineDraft;

namespace {

// Returns a pointer into the demo table itself, or null when no row has the id. Callers look the
// row up again after each write instead of keeping the pointer, which a change to the table could
// leave stale.
const Json* wtRow(const char* table, const QString& id)
{
    for (const Json& r : app::DemoStore::tables().rows(table))
        if (app::rowText(r, "id") == id)
            return &r;
    return nullptr;
}

// A form that is valid apart from the lines the caller supplies: two different outlets and a fixed
// date. The spaces around the number are deliberate, as createsBothSides expects them to be gone
// from the stored row.
StockTransfersScreen::Form wtForm(QList<TransferLineDraft> lines)
{
    StockTransfersScreen::Form f;
    f.number = QStringLiteral("  TR-2001 ");
    f.from = QString::fromLatin1(app::demoOutletId(0));
    f.to = QString::fromLatin1(app::demoOutletId(2));
    f.lines = std::move(lines);
    f.date = QDate(2026, 3, 9);
    return f;
}

} // namespace

class TestWarehouseAndTransfers : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { opstest::leaveDemo(); }

    void warehouseRules()
    {
        // Steps stay between 0 and 99999 at both ends, and a fraction survives: 4.5 plus 1 is 5.5.
        QCOMPARE(app::warehouseSteppedQty(0, -1), 0.0);
        QCOMPARE(app::warehouseSteppedQty(99999, 1), 99999.0);
        QCOMPARE(app::warehouseSteppedQty(4.5, 1), 5.5);
        QVERIFY(app::warehouseIsLow(Json { { "quantity", 4.5 }, { "min_quantity", 5 } }));
        QVERIFY(!app::warehouseIsLow(Json { { "quantity", 5.5 }, { "min_quantity", 5 } }));
        // Without a quantity there is nothing to compare, so the item is not low.
        QVERIFY(!app::warehouseIsLow(Json { { "min_quantity", 5 } }));
        // The two bar rows are apart in the input and must end up in one section; the row between
        // them has no category and goes under Other.
        const Rows rows = app::rowsOf(Json::parse(R"([{"id":"1","category":"bar","branch_id":"a"},
            {"id":"2","branch_id":"b"},{"id":"3","category":"bar","branch_id":"a","quantity":1,"min_quantity":2}])"));
        const auto sections = app::warehouseSections(rows);
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections[1].first, QStringLiteral("Other"));
        QCOMPARE(int(sections[0].second.size()), 2);
        // Branch a keeps rows 1 and 3. Only row 3 is low, with 1 against a minimum of 2; row 1 has
        // no figures at all.
        QCOMPARE(app::warehouseSubtitle(app::warehouseShownRows(rows, QStringLiteral("a"))),
            QStringLiteral("2 items · 1 low stock"));
        QCOMPARE(app::warehouseSubtitle(app::warehouseShownRows(rows, QStringLiteral("z"))),
            QStringLiteral("0 items · 0 low stock"));
    }

    void warehouseSteps()
    {
        opstest::enterDemo();
        app::WarehouseScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        QVERIFY(!s.rows().empty());
        QVERIFY(s.branches().size() >= 3);
        // Copied out, so id and q keep the figures from before the step even if the screen's rows
        // change. The old q is needed again below as the stale figure.
        const Json row = s.rows().front();
        const QString id = app::rowText(row, "id");
        const double q = app::rowNumber(row, "quantity");
        // The call takes the quantity the user saw and the change to make. The first call finds q
        // in the table and writes q + 1; the second still claims q, which no longer matches the
        // row.
        testsupport::waitTask(s._updateQty(id, q, 1));
        QCOMPARE(app::rowNumber(*wtRow("inventory", id), "quantity"), q + 1);
        // A tap made from a stale figure writes nothing.
        testsupport::waitTask(s._updateQty(id, q, 1));
        QCOMPARE(app::rowNumber(*wtRow("inventory", id), "quantity"), q + 1);
        s.setBranchFilter(QString::fromLatin1(app::demoOutletId(1)));
        // The rows stay loaded in full; the branch filter is applied to them when the shown list
        // is worked out.
        QVERIFY(app::warehouseShownRows(s.rows(), s.branchFilter()).size() < s.rows().size());
    }

    // Under "All Branches" the same item of several branches is told apart: each card
    // names its branch, as stored; a single branch's list needs no name.
    void allBranchesCardsNameTheirBranch()
    {
        opstest::enterDemo();
        app::WarehouseScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        QCOMPARE(s.branchFilter(), QStringLiteral("all"));
        // Cards still waiting for deferred deletion would be found by findChildren too, so they
        // are cleared first.
        opstest::flushDeletes();
        int named = 0;
        for (QWidget* card : s.findChildren<QWidget*>(QStringLiteral("warehouseItem"))) {
            const QString id = card->property("itemId").toString();
            const Json* row = wtRow("inventory", id);
            QVERIFY(row);
            const QString expected = app::warehouseBranchName(*row, s.branches());
            auto* line = card->findChild<QLabel*>(QStringLiteral("branchLine"));
            // A card without the label gives a null QString, which Qt treats as equal to an empty
            // one. So a row with no known branch passes with no line at all, while a named one
            // must show the name.
            QCOMPARE(line ? line->text() : QString(), expected);
            named += !expected.isEmpty();
        }
        // Without this count the loop would also pass with no cards, or with no branch name on any
        // of them.
        QVERIFY(named > 0);
        // A branch id that is not in the list gives an empty name rather than showing the raw id.
        QCOMPARE(app::warehouseBranchName(Json { { "branch_id", "nowhere" } }, s.branches()), QString());
        s.setBranchFilter(QString::fromLatin1(app::demoOutletId(1)));
        opstest::flushDeletes();
        QVERIFY(!s.findChild<QLabel*>(QStringLiteral("branchLine")));
    }

    void transferRules()
    {
        // A null transfer number falls back to a hash sign and the first eight characters of the
        // id.
        QCOMPARE(app::transferTitle(Json { { "id", "abcdef1234567" }, { "transfer_no", nullptr } }),
            QStringLiteral("#abcdef12"));
        QCOMPARE(app::transferNextStep(QStringLiteral("pending")), QStringLiteral("dispatch_transfer"));
        QCOMPARE(app::transferNextStep(QStringLiteral("in_transit")), QStringLiteral("receive_transfer"));
        // Received and cancelled are final: an empty step means there is nothing left to advance.
        QVERIFY(app::transferNextStep(QStringLiteral("received")).isEmpty());
        QVERIFY(app::transferNextStep(QStringLiteral("cancelled")).isEmpty());
        // A status the app does not know gets the muted colour instead of failing.
        QCOMPARE(app::transferStatusColor(QStringLiteral("weird")), app::colmera::mutedText);
        const Json shortLine { { "qty_sent", 5 }, { "qty_received", 4 } };
        // The row has no unit, so kg is used, and quantities are shown with one decimal.
        QCOMPARE(app::transferSentText(shortLine), QStringLiteral("5.0 kg"));
        QCOMPARE(app::transferReceivedText(shortLine), std::optional<QString>(QStringLiteral(" → 4.0")));
        // Receiving 4 of 5 sent is a shortfall and turns the figure to danger; 5 of 5 is success.
        QCOMPARE(app::transferReceivedColor(shortLine), app::colmera::danger);
        QCOMPARE(app::transferReceivedColor(Json { { "qty_sent", 5 }, { "qty_received", 5 } }),
            app::colmera::success);
        // No received quantity means no text at all, which keeps a line not yet received apart
        // from one received as 0.
        QVERIFY(!app::transferReceivedText(Json { { "qty_sent", 5 } }));
        // Two products whose names differ only in case. An exact match wins, so Flour gives id 2
        // although FLOUR comes first. In lower case the name fits both equally and neither
        // exactly, so no id is chosen rather than a guess.
        const Rows two = app::rowsOf(Json::parse(R"([{"id":"1","name":"FLOUR"},{"id":"2","name":"Flour"}])"));
        QCOMPARE(app::transferProductId(two, QStringLiteral("Flour")),
            std::optional<QString>(QStringLiteral("2")));
        QVERIFY(!app::transferProductId(two, QStringLiteral("flour")));
        QVERIFY(!app::transferProductId({}, QStringLiteral("flour")));
    }

    // Each case gives the two ends, one line as typed and the refusal expected; an empty refusal
    // marks the case that must succeed.
    void plans_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("same branch") << "a"
                                     << "a"
                                     << "Flour"
                                     << "2"
                                     << ""
                                     << "Select different branches";
        // An end left unset is refused with the same words as two equal ends.
        QTest::newRow("one end unset") << "a"
                                       << ""
                                       << "Flour"
                                       << "2"
                                       << ""
                                       << "Select different branches";
        // A comma is refused outright, so 1,250 can be taken neither as 1250 nor as 1.25.
        QTest::newRow("grouped digits") << "a"
                                        << "b"
                                        << "Flour"
                                        << "1,250"
                                        << ""
                                        << "Enter a quantity above 0 for Flour";
        QTest::newRow("zero") << "a"
                              << "b"
                              << "Flour"
                              << "0"
                              << ""
                              << "Enter a quantity above 0 for Flour";
        QTest::newRow("letters") << "a"
                                 << "b"
                                 << "Flour"
                                 << "abc"
                                 << ""
                                 << "Enter a quantity above 0 for Flour";
        // The quantity of 2 is fine here, so the refusal names the cost; an empty cost, as in the
        // cases above, is not what gets refused.
        QTest::newRow("bad cost") << "a"
                                  << "b"
                                  << "Flour"
                                  << "2"
                                  << "12,5"
                                  << "Enter a valid cost for Flour";
        // Lines left entirely blank are skipped, not refused one by one, and a plan with nothing
        // else in it is refused as a whole.
        QTest::newRow("only blank lines") << "a"
                                          << "b"
                                          << ""
                                          << ""
                                          << ""
                                          << "Add at least one item";
        // The spaces around the name are trimmed in the resulting plan line.
        QTest::newRow("good") << "a"
                              << "b"
                              << " Flour "
                              << "2.5"
                              << "30"
                              << "";
    }
    void plans()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, name);
        QFETCH(QString, qty);
        QFETCH(QString, cost);
        QFETCH(QString, refusal);
        // An empty column stands for an end that was not picked and is passed as nullopt. Every
        // plan also carries a second, blank line, so the good case shows that it is dropped: two
        // drafts go in and one line comes out.
        const auto plan = app::transferPlan(from.isEmpty() ? std::nullopt : std::optional<QString>(from),
            to.isEmpty() ? std::nullopt : std::optional<QString>(to),
            { TransferLineDraft { name, qty, cost }, TransferLineDraft {} });
        if (refusal.isEmpty()) {
            // The plan holds either the lines or the refusal text. std::get throws when the other
            // one is present, so a wrong outcome cannot slip through as an empty value.
            const auto lines = std::get<QList<app::TransferPlanLine>>(plan);
            QCOMPARE(lines.size(), 1);
            QCOMPARE(lines[0].name, QStringLiteral("Flour"));
            QCOMPARE(lines[0].qty, 2.5);
            QCOMPARE(lines[0].cost, std::optional<double>(30));
        } else {
            QCOMPARE(std::get<QString>(plan), refusal);
        }
    }

    void createsBothSides()
    {
        opstest::enterDemo();
        // The percent sign is a wildcard in SQL LIKE patterns, so this name shows whether the
        // product lookup compares plain text. It is added before the screen loads.
        app::DemoStore::tables()
            .ensure("global_products")
            .push_back(Json { { "id", "gp-flour" }, { "name", "Flour 50%" }, { "tenant_id", "demo" } });
        StockTransfersScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        QCOMPARE(s.transfers().size(), std::size_t(4));
        const std::size_t before = app::DemoStore::tables().rows("stock_transfers").size();
        const bool ok = testsupport::waitTask(s._create(
            wtForm({ TransferLineDraft { QStringLiteral("flour 50%"), QStringLiteral("3"), QString() },
                TransferLineDraft {
                    QStringLiteral("Flour 5"), QStringLiteral("1"), QStringLiteral("12.5") } })));
        QVERIFY(ok);
        QCOMPARE(app::DemoStore::tables().rows("stock_transfers").size(), before + 1);
        // A default Json is null, so the is_object check after the loop fails if no header was
        // found. Searching for TR-2001 without spaces also shows that the form's number was
        // trimmed.
        Json header;
        for (const Json& t : app::DemoStore::tables().rows("stock_transfers"))
            if (app::rowText(t, "transfer_no") == QLatin1String("TR-2001"))
                header = t;
        QVERIFY(header.is_object());
        QCOMPARE(app::rowText(header, "transfer_no"), QStringLiteral("TR-2001"));
        QCOMPARE(app::rowText(header, "transfer_date"), QStringLiteral("2026-03-09"));
        QCOMPARE(app::rowText(header, "status"), QStringLiteral("pending"));
        Rows lines;
        for (const Json& l : app::DemoStore::tables().rows("stock_transfer_lines"))
            if (app::rowText(l, "transfer_id") == app::rowText(header, "id"))
                lines.push_back(l);
        QCOMPARE(int(lines.size()), 2);
        // Sorted in descending order to make the indexes below fixed: lower-case letters have
        // higher code values than capitals, so "flour 50%" comes before "Flour 5".
        std::sort(lines.begin(), lines.end(), [](const Json& a, const Json& b) {
            return app::rowText(a, "product_name") > app::rowText(b, "product_name");
        });
        // The line keeps the name as it was typed, while the id next to it points to the product
        // written with a capital.
        QCOMPARE(app::rowText(lines[0], "product_name"), QStringLiteral("flour 50%"));
        QCOMPARE(app::rowText(lines[0], "product_id"), QStringLiteral("gp-flour")); // literal, case-blind
        QVERIFY(app::rowField(lines[1], "product_id").is_null()); // "Flour 5" is no pattern
        QCOMPARE(app::rowNumber(lines[1], "unit_cost"), 12.5);
        // The screen's own list has grown from four to five by the time the task ends, so no
        // second wait is needed.
        QCOMPARE(s.transfers().size(), std::size_t(5));
    }

    // The new-transfer sheet refuses a line's quantity or cost under that line: nothing
    // is said in the snack bar, nothing is written, the text stays.
    void newTransferRefusesUnderTheLine_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("underQty");
        QTest::addColumn<QString>("underCost");
        // Here the field itself explains the comma, unlike transferPlan, which answers the same
        // text with "Enter a quantity above 0 for Flour".
        QTest::newRow("grouped qty") << "1,250"
                                     << ""
                                     << "Use a point for decimals and no thousands separators"
                                     << "";
        QTest::newRow("zero qty") << "0"
                                  << ""
                                  << "Enter a quantity above 0"
                                  << "";
        // The line has a name and a cost, so it is not blank and its empty quantity is refused
        // instead of the line being skipped.
        QTest::newRow("empty qty") << ""
                                   << "4"
                                   << "Enter a quantity above 0"
                                   << "";
        QTest::newRow("letters in cost") << "2"
                                         << "4 EGP"
                                         << ""
                                         << "No spaces inside a number";
    }
    void newTransferRefusesUnderTheLine()
    {
        QFETCH(QString, qty);
        QFETCH(QString, cost);
        QFETCH(QString, underQty);
        QFETCH(QString, underCost);
        opstest::enterDemo();
        StockTransfersScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        const std::size_t before = app::DemoStore::tables().rows("stock_transfers").size();
        // Made before the sheet opens, so a notice sent at any point up to the refusal would be
        // counted.
        QSignalSpy notice(&s, &StockTransfersScreen::notice);
        QWidget* sheet = s._newTransfer();
        QVERIFY(sheet);
        auto* card = sheet->findChild<QWidget*>(QStringLiteral("lineCard"));
        QVERIFY(card);
        card->findChild<QLineEdit*>(QStringLiteral("lineName"))->setText(QStringLiteral("Flour"));
        // findChildren returns the quantity field first and the cost field second; the indexes
        // below rely on that order.
        const auto fields = card->findChildren<app::NumberField*>();
        QCOMPARE(fields.size(), 2);
        fields[0]->setText(qty);
        fields[1]->setText(cost);
        auto* create = sheet->findChild<QPushButton*>(QStringLiteral("createTransfer"));
        QVERIFY(create);
        // click() emits its signal before it returns, so the errors can be read straight away
        // without waiting.
        create->click();
        QCOMPARE(fields[0]->error(), underQty);
        QCOMPARE(fields[1]->error(), underCost);
        // The refused text is still in the field for the user to correct.
        QCOMPARE(fields[1]->text(), cost);
        QCOMPARE(notice.count(), 0);
        QCOMPARE(app::DemoStore::tables().rows("stock_transfers").size(), before);
    }

    // Lines the store refuses take the header back out: nothing is left half written.
    void failedLinesWriteNothing()
    {
        opstest::enterDemo();
        // With this rule two lines of one transfer cannot share a product name. The form below
        // names Milk twice and passes the plan's own checks, so the failure comes from the store,
        // once the header has been written.
        app::DemoStore::tables().schema().declareUnique(
            "stock_transfer_lines", { "transfer_id", "product_name" });
        StockTransfersScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        const std::size_t before = app::DemoStore::tables().rows("stock_transfers").size();
        QSignalSpy notice(&s, &StockTransfersScreen::notice);
        const bool ok = testsupport::waitTask(
            s._create(wtForm({ TransferLineDraft { QStringLiteral("Milk"), QStringLiteral("2"), QString() },
                TransferLineDraft { QStringLiteral("Milk"), QStringLiteral("1"), QString() } })));
        QVERIFY(!ok);
        // The count is back where it started, which shows that the header was removed again and
        // not merely left without lines.
        QCOMPARE(app::DemoStore::tables().rows("stock_transfers").size(), before);
        const QString message = notice.takeLast().at(0).toString();
        QVERIFY(message.startsWith(QStringLiteral("Error: ")));
        // The message has to carry the error and also tell the user that no part of the transfer
        // remains.
        QVERIFY(message.endsWith(QStringLiteral("nothing was written")));
    }

    void dispatchAndReceive()
    {
        opstest::enterDemo();
        StockTransfersScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 10000);
        // Holds a copy of the row, and stays null if the demo has no pending transfer, which the
        // check after the loop catches.
        Json pending;
        for (const Json& t : s.transfers())
            if (app::rowText(t, "status") == QLatin1String("pending"))
                pending = t;
        QVERIFY(pending.is_object());
        QVERIFY(testsupport::waitTask(s._advance(pending)));
        QCOMPARE(app::rowText(*wtRow("stock_transfers", app::rowText(pending, "id")), "status"),
            QStringLiteral("in_transit"));
        // _advance takes its step from the status in the row it is given. The store has moved on
        // but this copy has not, so its status is set by hand to ask for the receiving step next.
        pending["status"] = "in_transit";
        QVERIFY(testsupport::waitTask(s._advance(pending)));
        QCOMPARE(app::rowText(*wtRow("stock_transfers", app::rowText(pending, "id")), "status"),
            QStringLiteral("received"));
        // A step the row has left already fails on the server and says so.
        QSignalSpy notice(&s, &StockTransfersScreen::notice);
        // The copy still says in_transit while the stored row is already received, so the same
        // receiving step is asked for twice and the second one is refused.
        QVERIFY(!testsupport::waitTask(s._advance(pending)));
        QVERIFY(notice.takeLast().at(0).toString().startsWith(QStringLiteral("Error: ")));
    }
};

QUILLORA_TEST(TestWarehouseAndTransfers)
#include "test_warehouse_and_transfers.moc"
