// The inserting screens over a loopback backend that stores each insert and then cuts
// its answer off (half the body sent, or the connection closed before answering when
// the answer has no body). The backend behind the loopback is the demo store, so every
// read and write is answered as the hosted backend answers it. Each screen must end
// with exactly one record and an honest message: the client looks its rows up by
// their ids and reports the save; when the look-up fails too, it says the outcome is
// unknown, and the retry the message invites does not store a second copy.

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/demo/switching_http_client.h"
#include "app/screens/finance/cheques_screen.h"
#include "app/screens/finance/invoice_generator_screen.h"
#include "app/screens/finance/petty_cash_screen.h"
#include "app/screens/hr/leave_data.h"
#include "app/screens/hr/leave_screen.h"
#include "app/screens/operations/store_requisition_new.h"
#include "app/services/purchase_order_writer.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/http/network_transport.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using app::Json;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;

namespace {

// The tests look for this fragment with contains(), so the words around it in a message may
// change, but this wording has to match what the screens and the purchase order writer say.
const QString kUnknownSaved = QStringLiteral("so it is not known whether this was saved");

// The demo backend behind a loopback server that cuts the answer of every insert.
struct CuttingBackend {
    // The handler set in the constructor keeps a pointer to this struct, so the object has to stay
    // where it was built for as long as the server can receive requests.
    testsupport::LoopbackHttpServer server;
    // Applies to successful POSTs on tables. Calls to /rest/v1/rpc/ and photo uploads under
    // /storage/v1/ keep their full answers even while this is true.
    bool cutInserts = true;
    bool failLookups = false; // a read of rows by their ids answers 503
    // A bare table name such as "po_items", which is compared with the path after /rest/v1/. It
    // has no effect while failLookups is false.
    QString failLookupsOf; // ...only of this table when set
    QStringList cuts; // the paths of the inserts whose answer was cut

    // Points the shared backend client at the loopback server. The tests build this before they
    // make a screen, so the screen's first load already goes through answer().
    CuttingBackend()
    {
        server.setHandler([this](const RecordedRequest& r) { return answer(r); });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        // A real network transport is used so that a cut answer reaches the client as a broken
        // transfer on a socket. The session store starts out holding no session.
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
    }

    // Handles one request: a look-up chosen to fail is refused before it reaches the store,
    // anything else is run against the demo store, and the finished answer may then be cut.
    // Because the cut comes last, the row of a cut insert is already stored.
    ScriptedResponse answer(const RecordedRequest& r)
    {
        // True for requests on a table. The rpc paths share the prefix and also use POST, so they
        // are excluded to keep them from being cut and listed as inserts.
        const bool rest = r.path.startsWith(QLatin1String("/rest/v1/")) && !r.path.startsWith(QLatin1String("/rest/v1/rpc/"));
        // A look-up by ids is recognised by the id=in. filter in its query. Ordinary list reads
        // have no such filter and still succeed, so a screen can finish loading while failLookups
        // is already on.
        if (failLookups && rest && r.method == "GET" && r.rawQuery.contains("id=in.")
            && (failLookupsOf.isEmpty() || r.path == QLatin1String("/rest/v1/") + failLookupsOf))
            return ScriptedResponse::json(503, R"({"message":"unavailable"})");
        platform::http::HttpRequest request;
        request.method = r.method;
        // The target is joined in its encoded form, so the path and the query filters reach the
        // demo store with the escapes the client sent.
        request.url = QUrl::fromEncoded(server.baseUrl().toEncoded() + r.rawTarget);
        for (auto it = r.headers.begin(); it != r.headers.end(); ++it)
            request.headers.set(it.key(), it.value());
        request.body = r.body;
        // An insert takes effect here, before the code below decides whether the client gets to
        // see the answer.
        const platform::http::HttpResponse a = app::SwitchingHttpClient::demoAnswer(request);
        ScriptedResponse out;
        out.status = a.status;
        out.reason = a.reasonPhrase.isEmpty() ? QByteArray("OK") : a.reasonPhrase;
        // The demo answer's own content-length is left out of the copied headers. Header names
        // have no fixed case in HTTP, hence the comparison that ignores case.
        for (const auto& [name, value] : a.headers.fields())
            if (name.compare("content-length", Qt::CaseInsensitive) != 0)
                out.headers.append(qMakePair(name, value));
        out.body = a.body;
        // An insert the store refused keeps its whole answer, so a genuine error reaches the
        // screen as an error and not as a lost answer.
        if (cutInserts && rest && r.method == "POST" && a.status < 300) {
            cuts.append(r.path);
            // An empty body has nothing to halve, so the connection is dropped instead. Otherwise
            // half is sent, rounded down: a body of 301 bytes stops after 150.
            if (a.body.isEmpty())
                out.dropConnection = true;
            else
                out.cutAfterBodyBytes = int(a.body.size() / 2);
        }
        return out;
    }

    // Counts upload requests, whatever their answer was. The object name follows the bucket in the
    // path, so this compares a prefix, where posts() compares the whole path.
    int uploadsTo(const QString& bucket) const
    {
        int n = 0;
        for (const RecordedRequest& r : server.requests())
            n += r.method == "POST" && r.path.startsWith(QLatin1String("/storage/v1/object/") + bucket) ? 1 : 0;
        return n;
    }

    // Counts every POST since the server was built, including those whose answer was cut. The path
    // must match exactly, so posts("invoices") leaves out invoice_items, and a first try plus its
    // retry gives 2.
    int posts(const QString& table) const
    {
        int n = 0;
        for (const RecordedRequest& r : server.requests())
            n += r.method == "POST" && r.path == QLatin1String("/rest/v1/") + table ? 1 : 0;
        return n;
    }
};

// Reads the store directly and not over HTTP, so the count is right even when answers are cut, and
// it adds nothing to the recorded requests. The tests compare it with a count taken beforehand, as
// a table may already hold rows.
std::size_t rowsIn(const char* table)
{
    return app::DemoStore::tables().rows(table).size();
}

// The stored rows of a table whose column holds the value.
std::vector<Json> rowsWith(const char* table, const char* column, const QString& value)
{
    // Values are compared as the text rowText gives. The rows are copied out, so a later write
    // does not change a result already taken.
    std::vector<Json> out;
    for (const Json& r : app::DemoStore::tables().rows(table))
        if (app::rowText(r, column) == value)
            out.push_back(r);
    return out;
}

// Where the answer is lost for good (cut, and the look-up by id fails too): the header
// insert, or the lines' insert after the header was stored.
void lostAtData(const char* header, const char* lines)
{
    // The column name must be the one the tests pass to QFETCH, and the value goes into
    // failLookupsOf. In the "lines" case the header's look-up still works, so the write gets past
    // the header and loses its way at the lines.
    QTest::addColumn<QString>("lostAt");
    QTest::newRow("header") << QString::fromLatin1(header);
    QTest::newRow("lines") << QString::fromLatin1(lines);
}

// Gives an empty string when no snack bar is up, so a check for expected words fails with a
// readable result and no null pointer is followed.
QString snackOf(QWidget* w)
{
    auto* snack = platform::ui::SnackBar::current(w);
    return snack ? snack->text() : QString();
}

// Sends once with the answer lost for good (cut, and the look-up fails): the record is
// stored all the same and the send reports a failure whose outcome is unknown. A few
// seconds later it is sent again and answered in full: still one record.
void oneRecordAfterARetry(
    CuttingBackend& backend, platform::FixedClock& clock, const char* table, const std::function<bool()>& send)
{
    // Expects a backend that still cuts inserts and has had no POST to this table yet, since the
    // count at the end is compared with exactly 2.
    const std::size_t before = rowsIn(table);
    backend.failLookups = true;
    // A failed check in this helper returns from the helper alone, and the calling test carries on
    // with its own checks.
    QVERIFY(!send());
    QCOMPARE(rowsIn(table), before + 1);
    // Five seconds on the pinned clock, so an object name or a time taken afresh from the clock on
    // the second send would differ from the first.
    clock.advance(5000);
    backend.failLookups = false;
    backend.cutInserts = false;
    QVERIFY(send());
    QCOMPARE(rowsIn(table), before + 1);
    // Two POSTs with one record show that the retry really went out again and that the store did
    // not add a second row for it.
    QCOMPARE(backend.posts(QString::fromLatin1(table)), 2);
    qInfo("%s retry after an unknown outcome: %d POST, %d record", table, backend.posts(QString::fromLatin1(table)),
        int(rowsIn(table) - before));
}

// The new-requisition page, loaded, with one of its products in the cart.
void cartOfOne(app::StoreNewRequisitionPage& page)
{
    // Waits up to eight seconds. The product list must not be empty, because the next line takes
    // its first entry.
    QTRY_VERIFY_WITH_TIMEOUT(!page.loading() && !page.products().empty(), 8000);
    page.plus(app::rowText(page.products().front(), "id"));
}

// Shows a screen and waits for its first load.
template <typename Screen> void showLoaded(Screen& s)
{
    s.resize(900, 800);
    s.show();
    // On a timeout this macro leaves showLoaded, not the test that called it.
    QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
}

// Builds a two-day request in November of the pinned clock's year: day 3 gives 3 to 4 November,
// which agrees with the "2" in daysText. Different days give requests that do not overlap, and the
// same day gives equal drafts.
app::LeaveDraft leaveDraft(int day)
{
    app::LeaveDraft d;
    d.employeeId = QString::fromStdString(app::demoStaffId(3));
    d.leaveType = QStringLiteral("Annual");
    const int year = platform::clock().nowLocal().date().year();
    d.from = QDate(year, 11, day);
    d.to = d.from.addDays(1);
    d.daysText = QStringLiteral("2");
    return d;
}

} // namespace

class TestWritesLoopback : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function, and again for each data row, so the "header"
    // and "lines" cases each enter demo mode anew. The clock and empty preferences are in place
    // before that happens.
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        // The test's CuttingBackend was a local and is gone by now, so nothing here can count on
        // its answers. Demo mode is left first, and the backend set up in init() is taken down
        // after it.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void pettyCash()
    {
        // Declared ahead of the screen, here and in the other tests, so that it is destroyed after
        // the screen and the server outlives whatever uses it.
        CuttingBackend backend;
        app::PettyCashScreen s;
        showLoaded(s);
        const std::size_t before = rowsIn("petty_cash");
        app::PettyRequestSheet* sheet = s._newRequest();
        QVERIFY(sheet);
        sheet->quickField()->setText(QStringLiteral("350 gas cylinder"));
        // The spy has to exist before submit() runs, or it would miss the signal.
        QSignalSpy finished(sheet, &app::PettyRequestSheet::submitFinished);
        testsupport::waitTask(sheet->submit());
        // Shows that the answer really was cut. Without this check the test would also pass on an
        // insert answered normally.
        QVERIFY(backend.cuts.contains(QStringLiteral("/rest/v1/petty_cash")));
        // One POST means the save was confirmed by the look-up and not by sending the insert
        // again.
        QCOMPARE(backend.posts("petty_cash"), 1);
        QCOMPARE(rowsIn("petty_cash"), before + 1);
        // The look-up found the row: the save is reported, as it happened.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toBool(), true);
        qInfo("petty cash: %d POST, %d record", backend.posts("petty_cash"), int(rowsIn("petty_cash") - before));
    }

    // The answer is cut and the look-up fails too: the message says the outcome is
    // unknown and that a retry will not save twice; the retry leaves one record.
    void pettyCashRetryAfterAnUnknownOutcome()
    {
        CuttingBackend backend;
        // With failLookupsOf left empty, look-ups by ids fail for every table.
        backend.failLookups = true;
        app::PettyCashScreen s;
        showLoaded(s);
        const std::size_t before = rowsIn("petty_cash");
        app::PettyRequestSheet* sheet = s._newRequest();
        sheet->quickField()->setText(QStringLiteral("120 bread"));
        QSignalSpy finished(sheet, &app::PettyRequestSheet::submitFinished);
        testsupport::waitTask(sheet->submit());
        // Taking the entry out leaves the spy empty, so the takeFirst() after the retry reads the
        // retry's own result.
        QCOMPARE(finished.takeFirst().at(0).toBool(), false);
        const QString message = snackOf(sheet);
        QVERIFY2(message.contains(kUnknownSaved) && message.contains(QLatin1String("will not save it twice")),
            qPrintable(message));
        QCOMPARE(rowsIn("petty_cash"), before + 1); // it was stored all the same
        // The sheet kept its input; the retry is answered in full.
        backend.failLookups = false;
        backend.cutInserts = false;
        testsupport::waitTask(sheet->submit());
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        // The retry did send its insert. The record count below stays at one more than before
        // because the store recognised the repeat.
        QCOMPARE(backend.posts("petty_cash"), 2);
        QCOMPARE(rowsIn("petty_cash"), before + 1);
        qInfo("petty cash retry: %d POST, %d record", backend.posts("petty_cash"), int(rowsIn("petty_cash") - before));
    }

    void requisition()
    {
        CuttingBackend backend;
        // The branch is chosen before the page is built, so the page loads with it already set.
        app::AppState::instance().selectBranch(QString::fromLatin1(app::demoOutletId(0)), QStringLiteral("Downtown"));
        app::StoreNewRequisitionPage page;
        cartOfOne(page);
        const std::size_t heads = rowsIn("store_requisitions");
        const std::size_t lines = rowsIn("store_requisition_items");
        QSignalSpy done(&page, &app::StoreNewRequisitionPage::saveDone);
        testsupport::waitTask(page._save());
        QCOMPARE(done.size(), 1);
        // The signal's first argument is the error text, and an empty text means the requisition
        // was saved.
        QVERIFY2(done.first().at(0).toString().isEmpty(), qPrintable(done.first().at(0).toString()));
        QVERIFY(backend.cuts.contains(QStringLiteral("/rest/v1/store_requisitions")));
        // Both inserts lose their answer here, so the save has to recover twice: once for the
        // header and once for its line.
        QVERIFY(backend.cuts.contains(QStringLiteral("/rest/v1/store_requisition_items")));
        QCOMPARE(backend.posts("store_requisitions"), 1);
        QCOMPARE(backend.posts("store_requisition_items"), 1);
        QCOMPARE(rowsIn("store_requisitions"), heads + 1);
        QCOMPARE(rowsIn("store_requisition_items"), lines + 1);
        // AppState is a single shared instance, so the selection is put back to all branches for
        // the tests that follow.
        app::AppState::instance().selectBranch(std::nullopt, app::AppState::allBranchesName());
        qInfo("requisition: %d+%d POST, %d header, %d line", backend.posts("store_requisitions"),
            backend.posts("store_requisition_items"), int(rowsIn("store_requisitions") - heads),
            int(rowsIn("store_requisition_items") - lines));
    }

    void purchaseOrder()
    {
        CuttingBackend backend;
        app::PurchaseOrderDraft d;
        d.category = QStringLiteral("warehouse");
        d.notes = QStringLiteral("cut answers");
        d.lines << app::PurchaseOrderLine { QStringLiteral("Flour"), 20, QStringLiteral("kg"), QStringLiteral("a") }
                << app::PurchaseOrderLine { QStringLiteral("Milk"), 8, QStringLiteral("L"), QStringLiteral("b") };
        const std::size_t heads = rowsIn("purchase_orders");
        const std::size_t lines = rowsIn("po_items");
        // This calls the writer directly, with no screen. A failure would come as a
        // PurchaseOrderWriteError, so getting a result with an id means both cut inserts were
        // recovered.
        const app::PurchaseOrderWritten w = testsupport::waitTask(app::writePurchaseOrder(d));
        QVERIFY(!w.id.isEmpty());
        QVERIFY(backend.cuts.contains(QStringLiteral("/rest/v1/purchase_orders")));
        QVERIFY(backend.cuts.contains(QStringLiteral("/rest/v1/po_items")));
        QCOMPARE(backend.posts("purchase_orders"), 1);
        // The two order lines travel in one POST, which is why one request adds two rows below.
        QCOMPARE(backend.posts("po_items"), 1);
        QCOMPARE(rowsIn("purchase_orders"), heads + 1);
        QCOMPARE(rowsIn("po_items"), lines + 2);
        qInfo("purchase order: %d+%d POST, %d header, %d lines", backend.posts("purchase_orders"),
            backend.posts("po_items"), int(rowsIn("purchase_orders") - heads), int(rowsIn("po_items") - lines));
    }

    void invoice()
    {
        CuttingBackend backend;
        app::InvoiceGeneratorScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        s.setText(QStringLiteral("client"), QStringLiteral("Nile Events"));
        app::InvoiceLine a;
        a.description = QStringLiteral("Buffet");
        a.qty = QStringLiteral("3");
        a.price = QStringLiteral("100");
        s.setLine(0, a);
        const std::size_t heads = rowsIn("invoices");
        const std::size_t lines = rowsIn("invoice_items");
        // _persist takes the status to store and returns whether the save succeeded.
        QVERIFY(testsupport::waitTask(s._persist(QStringLiteral("draft"))));
        QVERIFY(!s.invoiceId().isEmpty());
        QVERIFY(backend.cuts.contains(QStringLiteral("/rest/v1/invoices")));
        QVERIFY(backend.cuts.contains(QStringLiteral("/rest/v1/invoice_items")));
        QCOMPARE(backend.posts("invoices"), 1);
        QCOMPARE(backend.posts("invoice_items"), 1);
        QCOMPARE(rowsIn("invoices"), heads + 1);
        QCOMPARE(rowsIn("invoice_items"), lines + 1);
        qInfo("invoice: %d+%d POST, %d header, %d line", backend.posts("invoices"), backend.posts("invoice_items"),
            int(rowsIn("invoices") - heads), int(rowsIn("invoice_items") - lines));
    }

    // After an unknown outcome the next tap comes later, when a new order would take a
    // new number and time: the repeat takes the first try's id, number and time, and
    // the insert recognises the order (and its lines) instead of storing it again.
    void purchaseOrderRetryAfterAnUnknownOutcome_data() { lostAtData("purchase_orders", "po_items"); }
    void purchaseOrderRetryAfterAnUnknownOutcome()
    {
        QFETCH(QString, lostAt);
        // init() has already pinned the clock. It is pinned again here to get hold of the object,
        // which the test moves forward before the retry.
        const std::shared_ptr<platform::FixedClock> clock = testsupport::pinDefaultClock();
        CuttingBackend backend;
        backend.failLookups = true;
        // Limits the failing look-ups to the table of this data row, so the other table's cut
        // answer can still be recovered.
        backend.failLookupsOf = lostAt;
        app::PurchaseOrderDraft d;
        d.category = QStringLiteral("warehouse");
        // The notes carry the table name, so the order can be found by its text further down.
        d.notes = QStringLiteral("retried ") + lostAt;
        d.lines << app::PurchaseOrderLine { QStringLiteral("Flour"), 20, QStringLiteral("kg"), QStringLiteral("a") }
                << app::PurchaseOrderLine { QStringLiteral("Milk"), 8, QStringLiteral("L"), QStringLiteral("b") };
        const std::size_t heads = rowsIn("purchase_orders");
        const std::size_t lines = rowsIn("po_items");
        bool unknown = false;
        QString cause;
        try {
            testsupport::waitTask(app::writePurchaseOrder(d));
        } catch (const app::PurchaseOrderWriteError& e) {
            unknown = e.outcomeUnknown();
            cause = e.cause();
        }
        QVERIFY2(unknown && cause.contains(kUnknownSaved), qPrintable(cause));
        QCOMPARE(rowsIn("purchase_orders"), heads + 1); // stored all the same
        // The failed write returned no result, so the number has to be read from the stored row.
        const QString firstNumber = app::rowText(rowsWith("purchase_orders", "notes", d.notes).at(0), "po_number");

        // Ninety seconds, enough to move the clock into another minute before the same draft is
        // written again.
        clock->advance(90 * 1000);
        backend.failLookups = false;
        backend.cutInserts = false;
        const app::PurchaseOrderWritten w = testsupport::waitTask(app::writePurchaseOrder(d));
        QCOMPARE(rowsIn("purchase_orders"), heads + 1);
        QCOMPARE(rowsIn("po_items"), lines + 2);
        // The retry must report the number already stored, although the clock has moved on since.
        QCOMPARE(w.number, firstNumber);
        // Both lines must carry the id the retry returned. The totals alone would not show lines
        // attached to some other order.
        QCOMPARE(rowsWith("po_items", "po_id", w.id).size(), std::size_t(2));
        // The header goes out twice in both data rows, even when the first try lost only the
        // lines. The number of po_items POSTs is printed but not checked.
        QCOMPARE(backend.posts("purchase_orders"), 2);
        qInfo("purchase order retry (%s lost): %d+%d POST, %d header, %d lines", qPrintable(lostAt),
            backend.posts("purchase_orders"), backend.posts("po_items"), int(rowsIn("purchase_orders") - heads),
            int(rowsIn("po_items") - lines));
    }

    void requisitionRetryAfterAnUnknownOutcome_data() { lostAtData("store_requisitions", "store_requisition_items"); }
    void requisitionRetryAfterAnUnknownOutcome()
    {
        QFETCH(QString, lostAt);
        CuttingBackend backend;
        backend.failLookups = true;
        backend.failLookupsOf = lostAt;
        app::AppState::instance().selectBranch(QString::fromLatin1(app::demoOutletId(0)), QStringLiteral("Downtown"));
        app::StoreNewRequisitionPage page;
        // The same page, with its cart unchanged, does both saves. The retry is a second _save()
        // and not a new requisition.
        cartOfOne(page);
        const std::size_t heads = rowsIn("store_requisitions");
        const std::size_t lines = rowsIn("store_requisition_items");
        QSignalSpy done(&page, &app::StoreNewRequisitionPage::saveDone);
        testsupport::waitTask(page._save());
        QCOMPARE(done.size(), 1);
        const QString first = done.takeFirst().at(0).toString();
        QVERIFY2(first.contains(kUnknownSaved), qPrintable(first));
        QCOMPARE(rowsIn("store_requisitions"), heads + 1);

        backend.failLookups = false;
        backend.cutInserts = false;
        testsupport::waitTask(page._save());
        QCOMPARE(done.size(), 1);
        QVERIFY2(done.first().at(0).toString().isEmpty(), qPrintable(done.first().at(0).toString()));
        QCOMPARE(rowsIn("store_requisitions"), heads + 1);
        // The line count is checked after the retry alone, so the test makes no claim about how
        // many lines the first try stored.
        QCOMPARE(rowsIn("store_requisition_items"), lines + 1);
        app::AppState::instance().selectBranch(std::nullopt, app::AppState::allBranchesName());
        qInfo("requisition retry (%s lost): %d+%d POST, %d header, %d line", qPrintable(lostAt),
            backend.posts("store_requisitions"), backend.posts("store_requisition_items"),
            int(rowsIn("store_requisitions") - heads), int(rowsIn("store_requisition_items") - lines));
    }

    // The repeat is another button (Send after Save Draft): the invoice the first save
    // may have stored is found by its id and takes the new status.
    void invoiceRetryAfterAnUnknownOutcome_data() { lostAtData("invoices", "invoice_items"); }
    void invoiceRetryAfterAnUnknownOutcome()
    {
        QFETCH(QString, lostAt);
        CuttingBackend backend;
        backend.failLookups = true;
        backend.failLookupsOf = lostAt;
        app::InvoiceGeneratorScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        s.setText(QStringLiteral("client"), QStringLiteral("Retry ") + lostAt);
        app::InvoiceLine a;
        a.description = QStringLiteral("Buffet");
        a.qty = QStringLiteral("3");
        a.price = QStringLiteral("100");
        s.setLine(0, a);
        const std::size_t heads = rowsIn("invoices");
        const std::size_t lines = rowsIn("invoice_items");
        // The first save reports failure, yet the next check finds the invoice stored. That is the
        // state the second button has to cope with.
        QVERIFY(!testsupport::waitTask(s._persist(QStringLiteral("draft"))));
        QCOMPARE(rowsIn("invoices"), heads + 1);

        backend.failLookups = false;
        backend.cutInserts = false;
        QVERIFY(testsupport::waitTask(s._persist(QStringLiteral("sent"))));
        QCOMPARE(rowsIn("invoices"), heads + 1);
        QCOMPARE(rowsIn("invoice_items"), lines + 1);
        const std::vector<Json> stored = rowsWith("invoices", "client", QStringLiteral("Retry ") + lostAt);
        QCOMPARE(stored.size(), std::size_t(1));
        // The screen must end up holding the id of the one stored row, otherwise later saves would
        // address a different invoice.
        QCOMPARE(app::rowText(stored.front(), "id"), s.invoiceId());
        // The row was first stored as a draft, so "sent" shows that the retry changed it and did
        // not merely find it.
        QCOMPARE(app::rowText(stored.front(), "status"), QStringLiteral("sent"));
        QCOMPARE(rowsWith("invoice_items", "invoice_id", s.invoiceId()).size(), std::size_t(1));
        qInfo("invoice retry (%s lost): %d+%d POST, %d header, %d line", qPrintable(lostAt), backend.posts("invoices"),
            backend.posts("invoice_items"), int(rowsIn("invoices") - heads), int(rowsIn("invoice_items") - lines));
    }

    // With a photo, each tap would upload under a new object name and so send a new row:
    // the repeat sends the first try's name (the photo is stored under it already).
    void pettyCashWithAPhotoRetryAfterAnUnknownOutcome()
    {
        const std::shared_ptr<platform::FixedClock> clock = testsupport::pinDefaultClock();
        CuttingBackend backend;
        app::PettyCashScreen s;
        showLoaded(s);
        // A saved request closes its sheet.
        QPointer<app::PettyRequestSheet> sheet = s._newRequest();
        // The length is given explicitly and must match the literal: eight bytes of PNG signature
        // and four filler characters make 12.
        sheet->setPhoto(QByteArray("\x89PNG\r\n\x1a\n0000", 12), QStringLiteral("scan.png"));
        sheet->quickField()->setText(QStringLiteral("90 printer ink"));
        QSignalSpy finished(sheet, &app::PettyRequestSheet::submitFinished);
        // The name expected from the first try, built from the pinned time in milliseconds. The
        // retry comes 5000 ms later, so a freshly made name would hold a number larger by 5000.
        // The clock must not move between here and the first submit.
        const std::string firstPath = (QStringLiteral("petty_cash_")
            + QString::number(clock->nowUtc().toMSecsSinceEpoch()) + QStringLiteral("_scan.png")).toStdString();
        QStringList said;
        oneRecordAfterARetry(backend, *clock, "petty_cash", [&] {
            testsupport::waitTask(sheet->submit());
            // The sheet may be gone after a successful submit, in which case the QPointer is null
            // and an empty text is noted instead.
            said << (sheet ? snackOf(sheet) : QString());
            return finished.takeFirst().at(0).toBool();
        });
        QVERIFY2(!said.isEmpty() && said.first().contains(kUnknownSaved), qPrintable(said.join(" | ")));
        // The quick field held "90 printer ink". The leading number is not part of the stored
        // description.
        const std::vector<Json> rows = rowsWith("petty_cash", "description", QStringLiteral("printer ink"));
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(app::rowText(rows.front(), "receipt_path"), QString::fromStdString(firstPath));
        QVERIFY(app::DemoStore::storage().find("petty-cash-receipts", firstPath));
        // One upload for two submits: the retry reuses the photo already stored. Uploads are not
        // cut, so the first one was answered in full.
        QCOMPARE(backend.uploadsTo(QStringLiteral("petty-cash-receipts")), 1);
    }

    void chequeWithAPhotoRetryAfterAnUnknownOutcome()
    {
        const std::shared_ptr<platform::FixedClock> clock = testsupport::pinDefaultClock();
        CuttingBackend backend;
        app::ChequesScreen s;
        showLoaded(s);
        QPointer<app::ChequeEntrySheet> sheet = s._addCheque();
        sheet->setPhoto(QByteArray("\x89PNG\r\n\x1a\n0000", 12), QStringLiteral("front.png"));
        sheet->chequeNoField()->setText(QStringLiteral("778812"));
        sheet->partyField()->setText(QStringLiteral("Delta Dairy"));
        sheet->amountField()->setText(QStringLiteral("4200"));
        QSignalSpy finished(sheet, &app::ChequeEntrySheet::saveFinished);
        // No message is collected here. The helper checks the result of both sends and that one
        // cheque is stored.
        oneRecordAfterARetry(backend, *clock, "cheques", [&] {
            testsupport::waitTask(sheet->save());
            return finished.takeFirst().at(0).toBool();
        });
        const std::vector<Json> rows = rowsWith("cheques", "cheque_no", QStringLiteral("778812"));
        QCOMPARE(rows.size(), std::size_t(1));
        // The photo's path is read from the stored row and then looked up in storage, so the test
        // does not depend on how cheque photos are named.
        QVERIFY(app::DemoStore::storage().find("cheque-photos", app::rowText(rows.front(), "image_path").toStdString()));
        QCOMPARE(backend.uploadsTo(QStringLiteral("cheque-photos")), 1);
    }

    void leave()
    {
        CuttingBackend backend;
        QWidget window;
        window.resize(900, 800);
        // The window is the screen's parent and deletes it, so there is no delete for it here.
        auto* screen = new app::LeaveScreen(&window);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 8000);
        const std::size_t before = rowsIn("leave_requests");
        // The first request is submitted with no sheet. The later ones pass a sheet, because the
        // test reads the message shown on it.
        QVERIFY(testsupport::waitTask(screen->_submit(leaveDraft(3), nullptr)));
        QVERIFY(backend.cuts.contains(QStringLiteral("/rest/v1/leave_requests")));
        QCOMPARE(backend.posts("leave_requests"), 1);
        QCOMPARE(rowsIn("leave_requests"), before + 1);
        qInfo("leave: %d POST, %d record", backend.posts("leave_requests"), int(rowsIn("leave_requests") - before));

        // Cut and not found: an honest failure; the same request again is one record.
        backend.failLookups = true;
        platform::ui::BottomSheet* sheet = screen->_newRequest();
        // Day 10 makes this a different request from the one already stored for day 3, so it has
        // to add a second record.
        QVERIFY(!testsupport::waitTask(screen->_submit(leaveDraft(10), sheet)));
        QVERIFY2(snackOf(sheet).contains(kUnknownSaved), qPrintable(snackOf(sheet)));
        QCOMPARE(rowsIn("leave_requests"), before + 2);
        backend.failLookups = false;
        backend.cutInserts = false;
        // The draft is built anew with equal values, so recognising the repeat cannot depend on
        // receiving the same draft object.
        QVERIFY(testsupport::waitTask(screen->_submit(leaveDraft(10), sheet)));
        // One POST for the first request and two for the second, against two records in all.
        QCOMPARE(backend.posts("leave_requests"), 3);
        QCOMPARE(rowsIn("leave_requests"), before + 2);
    }
};

QUILLORA_TEST(TestWritesLoopback)
#include "test_writes_loopback.moc"
