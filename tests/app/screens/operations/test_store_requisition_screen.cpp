/*
 * Drives the requisition board, the receiving sheet and the new-request page against the demo
 * store, checking both what the widgets show and what ends up in the tables. Loading and writing
 * are asynchronous, so a test first waits for loading to end, runs an action through waitTask and
 * only then reads the tables. Some helpers copy rows out, while one returns a pointer into the
 * store; through it a test can play a second user who changes data behind an open board. The
 * expected counts rest on the demo data.
 */
#include "app/app_state.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/screens/operations/store_requisition_new.h"
#include "app/screens/operations/store_requisition_receive.h"
#include "app/screens/operations/store_requisition_screen.h"
#include "app/utils/values.h"
#include "platform/ui/navigator.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::Rows;
using app::StoreNewRequisitionPage;
using app::StoreRequisitionScreen;

namespace {

// Returns a pointer into the live table, so writing through it changes what the app reads next. It
// is null when the id is absent, and the callers dereference it directly, so they must pass an id
// known to exist.
Json* storeReqTestRow(const char* table, const QString& id)
{
    for (Json& r : app::DemoStore::tables().ensure(table))
        if (app::rowText(r, "id") == id)
            return &r;
    return nullptr;
}

// The first loaded requisition of a status (and department, when given).
Json storeReqTestFind(const Rows& rows, const char* status, const char* dept = nullptr)
{
    // Returns a copy, so a row found here keeps its old status after the store changes; the tests
    // on stale data rely on that.
    for (const Json& r : rows)
        if (app::rowText(r, "status") == QLatin1String(status)
            && (!dept || app::rowText(r, "department") == QLatin1String(dept)))
            return r;
    // No match gives a null Json rather than a failure, so the demo data must hold a row for each
    // status and department asked for.
    return Json();
}

// A snapshot by value: later writes to the store do not show in it.
Rows storeReqTestTable(const char* table)
{
    return app::DemoStore::tables().rows(table);
}

void storeReqTestLoaded(StoreRequisitionScreen& s)
{
    // The macro keeps the event loop running while it waits, which the load needs to finish. On a
    // timeout it returns from this helper only, so the calling test still goes on.
    QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
}

QStringList storeReqTestLabels(const QWidget* w, const char* name)
{
    // A widget waiting for deleteLater is still found by findChildren, so without this step labels
    // of a replaced list could be counted with the new ones.
    opstest::flushDeletes();
    QStringList out;
    for (const QLabel* l : w->findChildren<QLabel*>(QString::fromLatin1(name)))
        out << l->text();
    return out;
}

} // namespace

class TestStoreRequisitionScreen : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and puts the app on all branches. A test that needs one branch selects
    // it itself before it builds its screen or page. The tests also count on the demo rows being
    // as delivered, for example three pending, although several of them write to the store.
    void init()
    {
        opstest::enterDemo();
        app::AppState::instance().selectBranch(std::nullopt, app::AppState::allBranchesName());
    }
    void cleanup() { opstest::leaveDemo(); }

    void boardLoadsEveryBranchNewestFirst()
    {
        StoreRequisitionScreen s;
        storeReqTestLoaded(s);
        // The status counts below add up to this total: 3 + 3 + 2 + 2 + 1 = 11.
        QCOMPARE(int(s.rows().size()), 11);
        const app::ReqBoardFigures f = s.figures();
        QCOMPARE(f.statusCounts.value("pending"), 3);
        QCOMPARE(f.statusCounts.value("approved"), 3);
        QCOMPARE(f.statusCounts.value("dispatched"), 2);
        QCOMPARE(f.statusCounts.value("received"), 2);
        QCOMPARE(f.statusCounts.value("rejected"), 1);
        QCOMPARE(f.branches.size(), 3);
        QVERIFY(s.findChild<QWidget*>("branchChips"));
        // Lines come embedded with the product's English name.
        const Rows lines = app::rowsOf(app::rowField(s.rows().front(), "store_requisition_items"));
        QVERIFY(!lines.empty());
        QVERIFY(!app::rowText(app::rowField(lines.front(), "product_master"), "name_en").isEmpty());
        // The owner manages: the full tools menu.
        QCOMPARE(s.toolKeys().size(), 4);

        s.setStatusFilter("dispatched");
        opstest::flushDeletes();
        QCOMPARE(int(s.figures().shown.size()), 2);
        // Each of the two dispatched rows shown carries its own receipt button.
        QCOMPARE(s.findChildren<QPushButton*>("confirmReceiptButton").size(), 2);
        // The status filter stays on dispatched, so the two filters combine; this outlet has no
        // dispatched requisition and the board shows its empty text.
        s.setBranchFilter(QString::fromLatin1(app::demoOutletId(0)));
        opstest::flushDeletes();
        QVERIFY(s.findChild<QLabel*>("emptyText"));
    }

    void selectedBranchLoadsOnlyItsOwn()
    {
        // Selected before the screen is built, because nothing later in the test asks the screen
        // to load again.
        app::AppState::instance().selectBranch(QString::fromLatin1(app::demoOutletId(1)), "Marina");
        StoreRequisitionScreen s;
        storeReqTestLoaded(s);
        for (const Json& r : s.rows())
            QCOMPARE(app::rowText(r, "branch_id"), QString::fromLatin1(app::demoOutletId(1)));
        // With a single branch loaded there is nothing to choose between, so the chip row is not
        // built.
        QVERIFY(!s.findChild<QWidget*>("branchChips"));
    }

    void approveWritesOnlyWhatIsStillPending()
    {
        StoreRequisitionScreen s;
        storeReqTestLoaded(s);
        // Both rows are taken before any action, while the board and the store still agree that
        // they are pending.
        const Json kitchen = storeReqTestFind(s.rows(), "pending", "kitchen");
        const Json bar = storeReqTestFind(s.rows(), "pending", "bar");
        QSignalSpy done(&s, &StoreRequisitionScreen::actionDone);
        testsupport::waitTask(s._approve(app::rowText(kitchen, "id")));
        Json* written = storeReqTestRow("store_requisitions", app::rowText(kitchen, "id"));
        QCOMPARE(app::rowText(*written, "status"), QStringLiteral("approved"));
        QVERIFY(!app::rowText(*written, "approved_at").isEmpty());
        // The stamp is written without a trailing Z, the mark for UTC.
        QVERIFY(!app::rowText(*written, "approved_at").endsWith('Z'));
        // actionDone carries an empty text on success and a message otherwise. takeFirst also
        // empties the spy, so the next check reads the signal of the second approval.
        QCOMPARE(done.takeFirst().at(0).toString(), QString());

        // Another manager rejects the bar order while this board still shows it pending.
        Json* other = storeReqTestRow("store_requisitions", app::rowText(bar, "id"));
        (*other)["status"] = "rejected";
        (*other)["approval_notes"] = "by someone else";
        testsupport::waitTask(s._approve(app::rowText(bar, "id")));
        // Looked up again after the action, so that the check reads the row as the table holds it
        // now.
        other = storeReqTestRow("store_requisitions", app::rowText(bar, "id"));
        QCOMPARE(app::rowText(*other, "status"), QStringLiteral("rejected"));
        // The decision made elsewhere stands and no approval time is stamped on it, so the refused
        // approval wrote nothing here.
        QVERIFY(app::rowField(*other, "approved_at").is_null());
        QVERIFY(done.takeFirst().at(0).toString().startsWith("Already decided"));
    }

    void confirmBranchOrderCountsWhatItWrote()
    {
        StoreRequisitionScreen s;
        storeReqTestLoaded(s);
        QStringList ids;
        for (const Json& r : s.rows())
            if (app::rowText(r, "status") == QLatin1String("pending"))
                ids << app::rowText(r, "id");
        // The third id is approved directly in the store after the board has loaded, so the list
        // passed on still names three orders while only two can be written.
        QCOMPARE(ids.size(), 3);
        (*storeReqTestRow("store_requisitions", ids.at(2)))["status"] = "approved";
        QSignalSpy done(&s, &StoreRequisitionScreen::actionDone);
        testsupport::waitTask(s._approveAll(ids));
        QCOMPARE(done.takeFirst().at(0).toString(),
            QStringLiteral("2 of 3 approved; the others were already decided"));
        // All three end up approved, two by this call and one by the earlier change, so the
        // message above is what tells them apart.
        for (const QString& id : ids)
            QCOMPARE(
                app::rowText(*storeReqTestRow("store_requisitions", id), "status"), QStringLiteral("approved"));
        // The board's own figures have to catch up after the action; the test does not ask for a
        // reload.
        QVERIFY(s.figures().statusCounts.value("pending") == 0);
    }

    void rejectKeepsTheReason()
    {
        StoreRequisitionScreen s;
        storeReqTestLoaded(s);
        const QString id = app::rowText(storeReqTestFind(s.rows(), "pending", "bar"), "id");
        // An empty reason is allowed: the row is still rejected and the notes stay empty.
        testsupport::waitTask(s._rejectWith(id, QString()));
        const Json* row = storeReqTestRow("store_requisitions", id);
        QCOMPARE(app::rowText(*row, "status"), QStringLiteral("rejected"));
        QCOMPARE(app::rowText(*row, "approval_notes"), QString());
        QVERIFY(app::rowField(*row, "approved_at").is_null());
        s.setStatusFilter("rejected");
        opstest::flushDeletes();
        // One rejected requisition comes with the demo data and one was added above. Only the
        // first has a reason to show.
        QCOMPARE(int(s.figures().shown.size()), 2);
        QCOMPARE(storeReqTestLabels(&s, "managerNote").size(), 1); // the empty reason shows none
    }

    void receiptWithAShortLine()
    {
        StoreRequisitionScreen s;
        storeReqTestLoaded(s);
        const Json row = storeReqTestFind(s.rows(), "dispatched", "kitchen");
        const Rows lines = app::rowsOf(app::rowField(row, "store_requisition_items"));
        QCOMPARE(int(lines.size()), 3);
        app::ReqReceiveState state = app::ReqReceiveState::start(lines);
        // The line starts full, so toggling opens it and leaves its quantity alone; the next call
        // lowers it to 90, which makes it the one short line.
        state.toggle(app::rowText(lines[1], "id"));
        state.set(app::rowText(lines[1], "id"), 90);
        QCOMPARE(state.footer(false), QStringLiteral("Sign off · 2 full, 1 short"));
        testsupport::waitTask(s._submitReceipt(row, state.received));
        QCOMPARE(app::rowText(*storeReqTestRow("store_requisitions", app::rowText(row, "id")), "status"),
            QStringLiteral("received"));
        QCOMPARE(
            app::rowNumber(*storeReqTestRow("store_requisition_items", app::rowText(lines[1], "id")), "qty_received"),
            90.0);
        // A line that was not touched is written too, with the full quantity sent.
        QCOMPARE(
            app::rowNumber(*storeReqTestRow("store_requisition_items", app::rowText(lines[0], "id")), "qty_received"),
            app::rowNumber(lines[0], "qty_dispatched"));

        // A second sign-off on the same (now received) requisition fails and says so.
        QSignalSpy done(&s, &StoreRequisitionScreen::actionDone);
        // The copied row still says dispatched although the store now says received, so the
        // refusal has to come from the write and not from the row passed in.
        testsupport::waitTask(s._submitReceipt(row, state.received));
        QVERIFY(done.takeFirst().at(0).toString().startsWith("Error: "));
    }

    void receiveSheetCountsEveryLine()
    {
        Rows lines;
        // Thirteen lines are just enough for a search field, since twelve get none below. Each has
        // 2 sent, so two steps down bring a line to 0.
        for (int i = 1; i <= 13; ++i)
            lines.push_back(Json { { "id", std::to_string(i) }, { "qty_dispatched", 2 }, { "name_ar", "صنف" },
                { "code", "C" + std::to_string(i) } });
        QWidget host;
        host.resize(800, 900);
        app::StoreReqReceiveSheet sheet(&host, lines, "Marina", false);
        QVERIFY(sheet.searchField());
        sheet.step("3", -1);
        sheet.step("3", -1); // quick taps each count
        QCOMPARE(sheet.state().received.value("3"), 0.0);
        sheet.searchField()->setText("C1");
        QCOMPARE(sheet.shownIds().size(), 5); // C1, C10..C13
        QCOMPARE(sheet.signOffButton()->text(), QStringLiteral("Sign off · 12 full, 1 short"));
        Rows twelve(lines.begin(), lines.begin() + 12);
        app::StoreReqReceiveSheet small(&host, twelve, QString(), false);
        QVERIFY(!small.searchField());
    }

    // On "All Branches" the page asks for a branch and offers its own picker; a branch
    // picked there loads that branch's catalogue and orders for it.
    void newRequisitionNeedsABranch()
    {
        StoreNewRequisitionPage page;
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 8000);
        QCOMPARE(page.error(), std::optional<QString>("no_branch"));
        QCOMPARE(page.errorText(), QStringLiteral("Select a branch first"));
        // Without a branch there is nothing to order for, so the send button is not built at all.
        QVERIFY(!page.sendButton());
        QVERIFY(page.branchPicker());
        QVERIFY(page.branchPicker()->isVisibleTo(&page));
        const QString outlet = QString::fromLatin1(app::demoOutletId(0));
        const int at = page.branchPicker()->findData(outlet);
        QVERIFY(at >= 0);
        page.branchPicker()->setCurrentIndex(at);
        // QComboBox emits activated for a user's choice only, not for setCurrentIndex, so the
        // signal is sent by hand to stand for the pick.
        emit page.branchPicker()->activated(at);
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading() && !page.products().empty(), 8000);
        QVERIFY(!page.error());
        QCOMPARE(page.branchId(), std::optional<QString>(outlet));
        QVERIFY(page.sendButton());
        // The picked branch belongs to this page alone; the application still has none selected.
        QVERIFY(!app::AppState::instance().selectedBranchId()); // the application's choice stays
    }

    // The board's branch chip is the branch a new request orders for.
    void newRequisitionTakesTheBoardsBranchChip()
    {
        platform::ui::Navigator nav;
        nav.resize(800, 900);
        auto* board = new StoreRequisitionScreen;
        nav.push(board);
        storeReqTestLoaded(*board);
        const QString outlet = QString::fromLatin1(app::demoOutletId(1));
        // The application stays on all branches, so the page can learn of this outlet only from
        // the board's chip.
        board->setBranchFilter(outlet);
        board->_newRequisition();
        // The page must already be on top when the call returns. The cast gives null for any other
        // kind of page, which the next check catches.
        auto* page = qobject_cast<StoreNewRequisitionPage*>(nav.top());
        QVERIFY(page);
        QCOMPARE(page->branchId(), std::optional<QString>(outlet));
        QTRY_VERIFY_WITH_TIMEOUT(!page->loading(), 8000);
        // Only the missing-branch error is ruled out here; the test says nothing about other
        // errors.
        QVERIFY(page->error() != std::optional<QString>("no_branch"));
    }

    void catalogueOfTheBrandAndOfNoBrand()
    {
        app::AppState::instance().selectBranch(QString::fromLatin1(app::demoOutletId(0)), "Downtown");
        StoreNewRequisitionPage page;
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading() && !page.products().empty(), 8000);
        QVERIFY(!page.error());
        QStringList codes;
        for (const Json& p : page.products())
            codes << app::rowText(p, "code");
        // Kitchen of the first brand and of no brand, highest code first; the inactive
        // truffle oil and the other brand's products never show.
        QCOMPARE(codes, (QStringList { "K-106", "K-105", "K-104", "K-103", "K-102", "K-101" }));

        // The search filters the loaded list on the device: nothing is read again.
        QSignalSpy loaded(&page, &StoreNewRequisitionPage::loadedProducts);
        // Matching ignores case, and the Arabic word further down finds a single product through
        // its Arabic text as well.
        page.setSearch("OIL");
        QCOMPARE(int(page.shownProducts().size()), 1);
        QCOMPARE(app::rowText(page.shownProducts().front(), "code"), QStringLiteral("K-101"));
        page.setSearch("%");
        QVERIFY(page.shownProducts().empty()); // a literal percent sign, not "anything"
        opstest::flushDeletes();
        QVERIFY(page.findChild<QLabel*>("noItems"));
        page.setSearch("زيت");
        QCOMPARE(int(page.shownProducts().size()), 1);
        page.setSearch(" k-10 ");
        QCOMPARE(int(page.shownProducts().size()), 6); // the code, any case, trimmed
        // Leaves time for a delayed reload to start; without the wait the zero below would pass
        // too early.
        QTest::qWait(400);
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(int(page.products().size()), 6);
    }

    void sendSplitsTheCartByDepartment()
    {
        app::AppState::instance().selectBranch(QString::fromLatin1(app::demoOutletId(0)), "Downtown");
        // The ids present before sending are kept, so the new requisitions can be told from the
        // demo ones afterwards.
        QSet<QString> before;
        for (const Json& r : storeReqTestTable("store_requisitions"))
            before.insert(app::rowText(r, "id"));
        StoreNewRequisitionPage page;
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading() && !page.products().empty(), 8000);
        // The ids are taken now because switching the department replaces the loaded product list.
        const QString k1 = app::rowText(page.products()[0], "id");
        const QString k2 = app::rowText(page.products()[1], "id");
        page.plus(k1);
        page.plus(k1);
        page.setQuantity(k2, 150000);
        // 150000 is cut to the upper limit at once, before a normal quantity replaces it.
        QCOMPARE(page.quantityOf(k2), 99999.0);
        page.setQuantity(k2, 2.5);
        page.minus(k1);
        page.setDepartment("bar");
        // Loading may not have begun when the wait starts, so it also looks for a code of the new
        // department. The loading check comes first so that front is not called on a list still
        // being filled.
        QTRY_VERIFY_WITH_TIMEOUT(
            !page.loading() && app::rowText(page.products().front(), "code").startsWith('B'), 4000);
        const QString b1 = app::rowText(page.products()[0], "id");
        page.plus(b1);
        // Counts products and not quantities: k1 with 1, k2 with 2.5 and b1 with 1 make 3. The
        // kitchen choices survive the switch to the bar.
        QCOMPARE(page._selectedCount(), 3);
        // "&&" is how a button writes a plain "&".
        QCOMPARE(page.sendButton()->text(), QStringLiteral("Review && send (3)"));

        QSignalSpy sent(&page, &StoreNewRequisitionPage::sent);
        testsupport::waitTask(page._save());
        // One signal covers the whole cart, although two requisitions are written.
        QCOMPARE(sent.size(), 1);
        Rows added;
        for (const Json& r : storeReqTestTable("store_requisitions"))
            if (!before.contains(app::rowText(r, "id")))
                added.push_back(r);
        QCOMPARE(int(added.size()), 2);
        // The order of the two new rows is not relied on; the department decides which is which,
        // and the checks below confirm both.
        const Json kitchen
            = app::rowText(added[0], "department") == QLatin1String("kitchen") ? added[0] : added[1];
        const Json bar = app::rowText(added[0], "department") == QLatin1String("kitchen") ? added[1] : added[0];
        QCOMPARE(app::rowText(kitchen, "department"), QStringLiteral("kitchen"));
        QCOMPARE(app::rowText(bar, "department"), QStringLiteral("bar"));
        QCOMPARE(app::rowText(kitchen, "status"), QStringLiteral("pending"));
        QCOMPARE(app::rowText(kitchen, "branch_id"), QString::fromLatin1(app::demoOutletId(0)));
        QVERIFY(!app::rowText(kitchen, "brand_id").isEmpty());
        // Each line must hang on the requisition of its own department: k1 and k2 on the kitchen
        // one, b1 on the bar one. Counting them also shows that none was lost or written twice.
        int kitchenLines = 0, barLines = 0;
        for (const Json& item : storeReqTestTable("store_requisition_items")) {
            if (app::rowText(item, "requisition_id") == app::rowText(kitchen, "id")) {
                ++kitchenLines;
                QVERIFY(
                    app::rowText(item, "product_master_id") == k1 || app::rowText(item, "product_master_id") == k2);
                if (app::rowText(item, "product_master_id") == k2)
                    QCOMPARE(app::rowNumber(item, "qty_requested"), 2.5);
            }
            if (app::rowText(item, "requisition_id") == app::rowText(bar, "id")) {
                ++barLines;
                QCOMPARE(app::rowText(item, "product_master_id"), b1);
                // The product code is stored on the line itself, next to the product id.
                QVERIFY(!app::rowText(item, "code").isEmpty());
            }
        }
        QCOMPARE(kitchenLines, 2);
        QCOMPARE(barLines, 1);
    }
};

QUILLORA_TEST(TestStoreRequisitionScreen)
#include "test_store_requisition_screen.moc"
