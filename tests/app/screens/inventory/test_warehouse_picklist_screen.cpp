/*
 * Checks the warehouse picklist at two levels: free functions fed with hand-built JSON rows, and
 * the real screen driven over the demo store. A screen test builds the screen, waits for its load
 * to end, takes an outlet's approved batch from the screen's own rows, then steps, types or
 * dispatches. Results are read back from the store tables, because the batch in hand is a copy
 * from before the dispatch. The screen and the tests share those tables, so a test that needs
 * special data changes them before the screen is built.
 */
#include "app/app_state.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/domain/operations/store_requisition_rules.h"
#include "app/screens/inventory/warehouse_picklist_screen.h"
#include "app/utils/values.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::Rows;
using app::WarehousePicklistScreen;

namespace {

// Gives a pointer into the live table, not a copy, so a write through it changes the row the
// screen works on. It is null when no id matches; callers dereference it at once, so pass an id
// that came from a loaded row.
Json* pickTestRow(const char* table, const QString& id)
{
    for (Json& r : app::DemoStore::tables().ensure(table))
        if (app::rowText(r, "id") == id)
            return &r;
    return nullptr;
}

void pickTestLoaded(WarehousePicklistScreen& s)
{
    // The macro keeps the event loop running while it waits, which the load needs in order to
    // finish; a plain sleep would block it. The limit is 8 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
}

// The batch of approved requisitions of an outlet.
Rows pickTestBatch(const WarehousePicklistScreen& s, int outlet)
{
    // The rows are copied out, so a batch taken before a dispatch keeps its old status and
    // amounts. Look up the outcome with pickTestRow, or call this again after the reload.
    Rows out;
    for (const Json& r : s.requisitions())
        if (app::rowText(r, "status") == QLatin1String("approved")
            && app::rowText(r, "branch_id") == QLatin1String(app::demoOutletId(outlet)))
            out.push_back(r);
    return out;
}

} // namespace

class TestWarehousePicklistScreen : public QObject {
    Q_OBJECT
private slots:
    // Several tests dispatch the same outlet's batch and expect to find it approved, so each one
    // has to enter the demo anew and leave it afterwards.
    void init() { opstest::enterDemo(); }
    void cleanup() { opstest::leaveDemo(); }

    void rules()
    {
        // Rows a and b share branch b1 and the day 2026-03-01, so they form one batch although
        // their departments and hours differ. Row c is a day later and d has no branch, which
        // makes three batches in all.
        const Rows reqs { Json { { "id", "a" }, { "branch_id", "b1" },
                              { "created_at", "2026-03-01T08:00:00" }, { "department", "kitchen" } },
            Json { { "id", "b" }, { "branch_id", "b1" }, { "created_at", "2026-03-01T09:00:00" },
                { "department", "bar" } },
            Json { { "id", "c" }, { "branch_id", "b1" }, { "created_at", "2026-03-02T09:00:00" } },
            Json { { "id", "d" }, { "created_at", "2026-03-02T10:00:00" } } };
        const QList<Rows> batches = app::pickGroup(reqs);
        QCOMPARE(batches.size(), 3);
        QCOMPARE(int(batches.at(0).size()), 2);
        // The key is the branch, a bar and the day. Row d has no branch, so the part before the
        // bar is empty and the row still gets a batch of its own.
        QCOMPARE(app::reqBatchKey(batches.at(2).front()), QStringLiteral("|2026-03-02"));

        const QMap<QString, double> stock { { "p1", 4 } };
        const Json item { { "id", "i1" }, { "qty_requested", 10 }, { "product_master_id", "p1" },
            { "name_ar", nullptr }, { "product_master", Json { { "name_en", "Tomatoes" } } } };
        // Asked 10 with 4 on hand: the line is short by 10 - 4 = 6. The last argument tells
        // whether warehouse stock is known.
        app::PickLineFigures f = app::pickLineFigures(item, stock, true);
        QVERIFY(f.isShort);
        QCOMPARE(f.shortage, 6.0);
        QCOMPARE(f.stock, 4.0);
        f = app::pickLineFigures(item, stock, false); // no warehouse: no shortage shown
        QVERIFY(!f.isShort);
        // A product missing from the stock map counts as 0 on hand. Unknown stock is a different
        // case, told by the flag and not by the map.
        QCOMPARE(app::pickStockFor(stock, Json { { "product_master_id", "p9" } }), 0.0);
        const Rows batch { Json { { "store_requisition_items", Json::array({ item }) } } };
        // The batch check looks inside the item list of its requisitions; the same 10 against 4 is
        // reported only when stock is known.
        QVERIFY(app::pickBatchExceedsStock(batch, stock, true));
        QVERIFY(!app::pickBatchExceedsStock(batch, stock, false));

        QCOMPARE(app::pickItemName(item, false), QStringLiteral("Tomatoes"));
        // The Arabic name is null here, and the result is a dash; the English name does not stand
        // in for it.
        QCOMPARE(app::pickItemName(item, true), QStringLiteral("—"));
        // A known department is matched whatever its case, an empty one gives empty text, and an
        // unknown code such as "hr" comes back as it is.
        QCOMPARE(app::pickDeptLabel("KITCHEN", false), QStringLiteral("Kitchen"));
        QCOMPARE(app::pickDeptLabel("", false), QString());
        QCOMPARE(app::pickDeptLabel("hr", true), QStringLiteral("hr"));
        // Amounts are held between 0 and 999999, and fractions inside the range are kept.
        QCOMPARE(app::pickClampSend(-3), 0.0);
        QCOMPARE(app::pickClampSend(1000000), 999999.0);
        QCOMPARE(app::pickClampSend(2.5), 2.5);

        const QMap<QString, double> sends { { "i1", 4 } };
        const Json req { { "store_requisition_items",
            Json::array({ item, Json { { "id", 7 }, { "qty_requested", 3 } } }) } };
        // Line i1 has a typed amount and sends 4. The other line has none, so it falls back to the
        // 3 requested. With no stock map passed, nothing is capped.
        const Json lines = app::pickDispatchLines(req, sends);
        QCOMPARE(lines.size(), std::size_t(2));
        QCOMPARE(lines[0]["qty_dispatched"], Json(4.0));
        // The item id keeps its JSON kind: the number 7 must not turn into the text "7".
        QCOMPARE(lines[1]["item_id"], Json(7));
        QCOMPARE(lines[1]["qty_dispatched"], Json(3.0));

        // Against the warehouse: a short line sends what is left, and two lines of one
        // product share what the warehouse holds.
        QMap<QString, double> onHand { { "p1", 4 } };
        QStringList held;
        const Json twice { { "store_requisition_items",
            Json::array({ item, Json { { "id", "i2" }, { "qty_requested", 3 }, { "product_master_id", "p1" },
                                    { "unit", "kg" }, { "product_master", Json { { "name_en", "Tomatoes" } } } } }) } };
        // Starting from 4 of p1, line i1 takes its typed 3 and leaves 1; i2 wants 3 and gets that
        // 1. The map is reduced through the pointer, so line order decides who gets the rest.
        const Json capped = app::pickDispatchLines(twice, { { "i1", 3 } }, &onHand, &held);
        QCOMPARE(capped[0]["qty_dispatched"], Json(3.0));
        QCOMPARE(capped[1]["qty_dispatched"], Json(1.0));
        QCOMPARE(onHand.value("p1"), 0.0);
        // Only i2 is listed. Line i1 was asked for 10 but sent its typed 3 in full, so "held"
        // compares with the amount to send, not with the amount requested.
        QCOMPARE(held, QStringList { "Tomatoes 1 of 3 kg" });
    }

    // "Send what you have": 8 kg of sea bass asked with 6 in the warehouse sends 6, and
    // lemons 3 of 5; the warehouse never goes below zero.
    void dispatchNeverSendsMoreThanOnHand()
    {
        WarehousePicklistScreen s;
        pickTestLoaded(s);
        const Rows marina = pickTestBatch(s, 1);
        // The warning stands before anything is sent; no amount was typed, so the lines go out
        // from what was asked.
        QVERIFY(s.findChild<QLabel*>("stockWarning"));
        testsupport::waitTask(s._dispatchBatch(marina));
        QMap<QString, double> sent;
        // The ids come from the old copy, the sent amounts from the store, where the dispatch
        // wrote them. The map is keyed by English item name.
        for (const Json& r : marina)
            for (const Json& item : app::rowsOf(app::rowField(r, "store_requisition_items")))
                sent.insert(app::pickItemName(item, false),
                    app::rowNumber(*pickTestRow("store_requisition_items", app::rowText(item, "id")), "qty_dispatched"));
        QCOMPARE(sent.value("Sea Bass"), 6.0);
        QCOMPARE(sent.value("Lemons"), 3.0);
        QCOMPARE(sent.value("Basmati Rice"), 20.0);
        auto* snack = platform::ui::SnackBar::current(&s);
        QVERIFY(snack);
        // The message uses the same "sent of wanted unit" wording as the lines held back by
        // pickDispatchLines.
        QVERIFY2(snack->text().contains("Sea Bass 6 of 8 kg"), qPrintable(snack->text()));
        // This goes over the inventory rows of every branch, not just the warehouse.
        for (const Json& r : app::DemoStore::tables().rows("inventory"))
            QVERIFY(app::rowNumber(r, "quantity") >= 0);
    }

    void loadsApprovedAndDispatchedAgainstWarehouseStock()
    {
        WarehousePicklistScreen s;
        pickTestLoaded(s);
        QCOMPARE(int(s.requisitions().size()), 5); // three approved, two dispatched
        QVERIFY(s.stockKnown());
        // Three approved requisitions make two cards because two of them share a batch; the two
        // dispatched ones share a single awaiting card.
        QCOMPARE(s.findChildren<QWidget*>("pickCard").size(), 2);
        QCOMPARE(s.findChildren<QWidget*>("awaitingCard").size(), 1);
        // Marina's kitchen and bar of yesterday are one card with one send button.
        const Rows marina = pickTestBatch(s, 1);
        QCOMPARE(int(marina.size()), 2);
        // Lemons: 5 asked, 3 in the warehouse.
        bool sawShort = false;
        for (const QWidget* line : s.findChildren<QWidget*>("pickLine"))
            sawShort = sawShort || line->property("short").toBool();
        QVERIFY(sawShort);
        QVERIFY(s.findChild<QLabel*>("stockWarning"));
        // New lines start at what was asked.
        const Json first = app::rowsOf(app::rowField(marina.front(), "store_requisition_items")).front();
        // Nothing was typed for this line, so sendOf answers with the requested amount.
        QCOMPARE(s.sendOf(app::rowText(marina.front(), "id"), app::rowText(first, "id")),
            app::rowNumber(first, "qty_requested"));
    }

    void stepperHoldsItsRange()
    {
        WarehousePicklistScreen s;
        pickTestLoaded(s);
        const Json req = pickTestBatch(s, 0).front();
        const QString rid = app::rowText(req, "id");
        const QString iid = app::rowText(app::rowsOf(app::rowField(req, "store_requisition_items")).front(), "id");
        // Amounts are addressed by requisition id and item id together. From 0 a step down stays
        // at 0, and two steps up give 2.
        s.setSend(rid, iid, 0);
        s.step(rid, iid, -1);
        QCOMPARE(s.sendOf(rid, iid), 0.0);
        s.step(rid, iid, 1);
        s.step(rid, iid, 1);
        QCOMPARE(s.sendOf(rid, iid), 2.0);
        s.setSend(rid, iid, 999999);
        s.step(rid, iid, 1);
        QCOMPARE(s.sendOf(rid, iid), 999999.0);
        s.setSend(rid, iid, 2.5);
        // A typed value survives a reload.
        testsupport::waitTask(s._load());
        QCOMPARE(s.sendOf(rid, iid), 2.5);
    }

    void dispatchSendsTheBatch()
    {
        WarehousePicklistScreen s;
        pickTestLoaded(s);
        const Rows marina = pickTestBatch(s, 1);
        const QString rid = app::rowText(marina.front(), "id");
        const Rows items = app::rowsOf(app::rowField(marina.front(), "store_requisition_items"));
        // Only this line is changed to 4; the other lines of the batch keep their starting
        // amounts.
        s.setSend(rid, app::rowText(items.front(), "id"), 4);
        // The spy has to exist before the dispatch runs, or the signal would be missed. Its
        // argument is the error text, empty on success.
        QSignalSpy done(&s, &WarehousePicklistScreen::dispatchDone);
        testsupport::waitTask(s._dispatchBatch(marina));
        QCOMPARE(done.takeFirst().at(0).toString(), QString());
        for (const Json& r : marina)
            QCOMPARE(app::rowText(*pickTestRow("store_requisitions", app::rowText(r, "id")), "status"),
                QStringLiteral("dispatched"));
        QCOMPARE(app::rowNumber(*pickTestRow("store_requisition_items", app::rowText(items.front(), "id")),
                     "qty_dispatched"),
            4.0);
        QVERIFY(s.dispatching().isEmpty());
        QVERIFY(pickTestBatch(s, 1).empty()); // reloaded: now awaiting receipt
        // Replaced cards may still be waiting for deferred deletion, and findChildren would count
        // them too.
        opstest::flushDeletes();
        // One awaiting card stood there from the start; the batch just sent adds the second.
        QCOMPARE(s.findChildren<QWidget*>("awaitingCard").size(), 2);
    }

    // The second requisition of a batch fails: the first stays sent and moves under
    // awaiting receipt; the message says which went and which did not; the other keeps
    // its quantities to send again.
    void partialDispatchSaysWhatWentOut()
    {
        WarehousePicklistScreen s;
        pickTestLoaded(s);
        const Rows marina = pickTestBatch(s, 1);
        QCOMPARE(int(marina.size()), 2);
        // The order inside the batch matters: the front requisition goes out first, and the back
        // one is set up to fail.
        const QString second = app::rowText(marina.back(), "id");
        const QString secondItem
            = app::rowText(app::rowsOf(app::rowField(marina.back(), "store_requisition_items")).front(), "id");
        // An amount unlike the default, so that the last check can tell a kept value from a reset
        // one.
        s.setSend(second, secondItem, 1.5);
        (*pickTestRow("store_requisitions", second))["status"] = "rejected"; // decided elsewhere meanwhile
        QSignalSpy done(&s, &WarehousePicklistScreen::dispatchDone);
        testsupport::waitTask(s._dispatchBatch(marina));
        const QString message = done.takeFirst().at(0).toString();
        QVERIFY(message.startsWith("Error: "));
        QVERIFY(message.contains("sent: Kitchen; not sent: Bar"));
        QCOMPARE(app::rowText(*pickTestRow("store_requisitions", app::rowText(marina.front(), "id")), "status"),
            QStringLiteral("dispatched"));
        QCOMPARE(s.sendOf(second, secondItem), 1.5);
    }

    void noWarehouseMeansNoStockFigures()
    {
        // Once no branch name contains "Warehouse", the screen has no warehouse to count against.
        // The rename must come before the screen is built, as it loads without a further call.
        for (Json& b : app::DemoStore::tables().ensure("branches"))
            if (app::rowText(b, "name").contains("Warehouse"))
                b["name"] = "Depot";
        WarehousePicklistScreen s;
        pickTestLoaded(s);
        QVERIFY(!s.stockKnown());
        opstest::flushDeletes();
        // Unknown stock must show no figure at all, rather than a zero that would read as a
        // shortage.
        QVERIFY(!s.findChild<QLabel*>("stockWarning"));
        QVERIFY(!s.findChild<QLabel*>("stockPill"));
        QVERIFY(!s.findChild<QLabel*>("warehouseFigure"));
    }

    void nothingToPick()
    {
        // Received requisitions are neither approved nor dispatched, so the screen has nothing to
        // list.
        for (Json& r : app::DemoStore::tables().ensure("store_requisitions"))
            r["status"] = "received";
        WarehousePicklistScreen s;
        pickTestLoaded(s);
        opstest::flushDeletes();
        QVERIFY(s.findChild<QLabel*>("emptyText"));
    }
};

// The test class with Q_OBJECT lives in a .cpp file, so its moc output must be included below, or
// the class would have no meta-object code to link.
QUILLORA_TEST(TestWarehousePicklistScreen)
#include "test_warehouse_picklist_screen.moc"
