/*
 * Drives the invoice editor screen through its public and underscore methods and then checks what
 * reached the backend, what the screen still holds and what opened in the launcher. Tests that
 * need real rows run on the demo backend, read back with invGenDemoRows; tests that need an exact
 * failure or request run on InvGenServer, a local HTTP server with scripted answers. A test sets
 * up its backend first, creates the screen, usually waits for the load to end, and then edits,
 * saves or sends. Backend client, clock, launcher and demo session are shared by the whole
 * process, so init and cleanup put them back around each test.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/finance/invoice_generator_screen.h"
#include "app/screens/finance/invoice_screen.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/app/screens/home/demo_faults_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using app::InvoiceGeneratorScreen;
using app::Json;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;

namespace {

// A loopback backend for the editor's writes: scripted answers by method and path.
struct InvGenServer {
    // The handler set in the constructor captures this, so the object must stay where it was
    // built. Tests declare it before the screen, so the screen is destroyed first, while the
    // server still stands.
    testsupport::LoopbackHttpServer server;
    // Looked up at the moment a request arrives, so a test can replace an answer halfway through,
    // for example a 500 by a 201, and the next request gets the new one.
    QMap<QString, ScriptedResponse> answers; // "METHOD path" -> answer

    InvGenServer()
    {
        // The settings are answered with an object, because the fallback below would give an
        // array.
        answers.insert(QStringLiteral("GET /rest/v1/company_settings"), ScriptedResponse::json(200, "{}"));
        server.setHandler([this](const RecordedRequest& r) {
            // The path carries no query string, so one entry answers every filter on a table for
            // that method.
            const QString key = QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
            if (answers.contains(key))
                return answers.value(key);
            // A count is asked for with HEAD and read from the Content-Range header. The total
            // after the slash is 0 here, so an unscripted table counts as empty.
            if (r.method == "HEAD")
                return ScriptedResponse::json(200, "").withHeader("Content-Range", "*/0");
            // Whatever is not scripted succeeds with no rows, so a test scripts just the requests
            // it cares about.
            return ScriptedResponse::json(200, "[]");
        });
        // The client is a process-wide instance, so this replaces the one that an earlier test set
        // up. The session lives in memory and starts out empty.
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
    }
    // Returns the matching requests in the order in which they are listed by the server. Tests use
    // its size to prove that a write was or was not sent, which the state of the screen alone
    // could not show.
    QList<RecordedRequest> of(const char* method, const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests())
            if (r.method == method && r.path == path)
                out << r;
        return out;
    }
};

// Waits for the load that the constructor starts. The QTRY macro leaves the function with a plain
// return when time runs out, which is why this helper returns void; the test that called it then
// carries on with its next line.
void invGenWait(InvoiceGeneratorScreen& s)
{
    QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
}

// Gives an empty string when no bar is showing, so a test can compare the text directly without a
// null check.
QString invGenSnack(QWidget* w)
{
    auto* bar = platform::ui::SnackBar::current(w);
    return bar ? bar->text() : QString();
}

// Reads a table through the same client that the screen uses, so a test sees what was really
// stored and not what the form holds.
app::Rows invGenDemoRows(const char* table)
{
    return app::rowsOf(testsupport::waitTask(platform::backend::BackendClient::instance()
                                                 .from(QString::fromLatin1(table))
                                                 .select(QStringLiteral("*"))
                                                 .execute()));
}

// Fills two lines and leaves a third as addLine made it. The first comes to 3 × 100 = 300, less
// 10% = 270, plus 14% VAT = 307.8; the second to 300, less 12.5% = 262.5, plus 14% = 299.25. The
// blanks around the client name and the signs in the phone number are there on purpose, for the
// trimming and the chat link.
void invGenFillThreeLines(InvoiceGeneratorScreen& s)
{
    s.setText(QStringLiteral("client"), QStringLiteral("  Nile Events "));
    s.setText(QStringLiteral("customer_phone"), QStringLiteral("+20 100-555 0101"));
    app::InvoiceLine a;
    a.description = QStringLiteral("Buffet");
    a.qty = QStringLiteral("3");
    a.price = QStringLiteral("100");
    a.discount = QStringLiteral("10");
    a.vat = QStringLiteral("14");
    s.setLine(0, a);
    s.addLine();
    // Copied from the first line, so quantity, price and VAT are the same and just the description
    // and the discount differ.
    app::InvoiceLine b = a;
    b.description = QStringLiteral("Juice");
    b.discount = QStringLiteral("12.5");
    s.setLine(1, b);
    s.addLine();
}

} // namespace

// QTest calls init and cleanup around each test function and around each of its data rows, so a
// case may change the clock or the launcher without undoing it.
class TestInvoiceGeneratorScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The year in the expected invoice numbers comes from the clock, so it has to stand still.
        testsupport::pinDefaultClock();
        // A recording launcher keeps the send actions from opening a real chat or mail program.
        platform::launcher::setLauncher(std::make_shared<platform::launcher::RecordingLauncher>());
    }
    void cleanup()
    {
        // Leaving the demo is waited for while its backend is still in place; only then is that
        // backend taken down. A failed check returns from the test early, so this work belongs
        // here and not at the end of each test.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::launcher::setLauncher(nullptr);
    }

    void newInvoiceIsNumberedAndSavedWithItsLines()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        InvoiceGeneratorScreen s;
        invGenWait(s);
        // Seven invoices of the tenant: the eighth number of 2026.
        QCOMPARE(s.textOf(QStringLiteral("invoice_no")), QStringLiteral("INV-2026-0008"));
        QCOMPARE(s.lines().size(), 1);
        QCOMPARE(s.lines().at(0).vat, QStringLiteral("14"));
        invGenFillThreeLines(s);
        QCOMPARE(s.lines().size(), 3);
        // _persist gives true only when the save went through, and invoiceId is filled from then
        // on.
        QVERIFY(testsupport::waitTask(s._persist(QStringLiteral("draft"))));
        QVERIFY(!s.invoiceId().isEmpty());
        QVERIFY(!s.findChildren<QWidget*>().isEmpty());

        Json saved;
        // The demo data has invoices of its own, so the saved row is picked out by its id.
        for (const Json& r : invGenDemoRows("invoices"))
            if (app::rowText(r, "id") == s.invoiceId())
                saved = r;
        // The form was given the name with blanks around it, and the stored one is trimmed.
        QCOMPARE(app::rowText(saved, "client"), QStringLiteral("Nile Events"));
        QCOMPARE(app::rowText(saved, "status"), QStringLiteral("draft"));
        QCOMPARE(app::rowText(saved, "tenant_id"), QStringLiteral("demo"));
        // Both totals are compared as money text, so a tiny difference in the binary fractions
        // does not matter.
        QCOMPARE(app::invoiceMoney(app::rowNumber(saved, "grand_total")), app::invoiceMoney(s.totals().grand));
        // The total is written to two columns, which must agree.
        QCOMPARE(app::rowNumber(saved, "amount"), app::rowNumber(saved, "grand_total"));
        app::Rows mine;
        for (const Json& r : invGenDemoRows("invoice_items"))
            if (app::rowText(r, "invoice_id") == s.invoiceId())
                mine.push_back(r);
        // QCOMPARE returns on a mismatch, so this also protects the indexing of mine below.
        QCOMPARE(mine.size(), std::size_t(3));
        // Rows may come back in any order; the stored sort value is what carries the order of the
        // lines.
        std::sort(mine.begin(), mine.end(),
            [](const Json& a, const Json& b) { return app::rowNumber(a, "sort") < app::rowNumber(b, "sort"); });
        QCOMPARE(app::rowText(mine[0], "description"), QStringLiteral("Buffet"));
        QVERIFY(qFuzzyCompare(app::rowNumber(mine[0], "line_total"), 307.8));
        QCOMPARE(app::rowNumber(mine[1], "discount_pct"), 12.5);
        // The third line was added and never edited, so this is the unit a new line starts with.
        QCOMPARE(app::rowText(mine[2], "unit"), QStringLiteral("pcs"));

        // Saved again, the lines are replaced, not added to.
        QVERIFY(testsupport::waitTask(s._persist(QStringLiteral("sent"))));
        int count = 0;
        for (const Json& r : invGenDemoRows("invoice_items"))
            count += app::rowText(r, "invoice_id") == s.invoiceId();
        QCOMPARE(count, 3);
        QCOMPARE(s.status(), QStringLiteral("sent"));

        // Reopened, it shows its lines in order with 12.5 kept.
        InvoiceGeneratorScreen again(s.invoiceId());
        invGenWait(again);
        QCOMPARE(again.lines().size(), 3);
        QCOMPARE(again.lines().at(1).discount, QStringLiteral("12.5"));
        QCOMPARE(again.textOf(QStringLiteral("invoice_no")), QStringLiteral("INV-2026-0008"));
    }

    // A save whose lines fail leaves the stored invoice whole: the header as it stood over
    // its earlier lines, or, for a new invoice, nothing stored at all.
    void aFailedSaveLeavesTheStoredInvoiceWhole_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QByteArray>("failing"); // the lines request that fails
        QTest::newRow("existing: new lines refused") << true << QByteArray("POST");
        QTest::newRow("existing: earlier lines cannot go") << true << QByteArray("DELETE");
        QTest::newRow("new: lines refused") << false << QByteArray("POST");
    }
    void aFailedSaveLeavesTheStoredInvoiceWhole()
    {
        QFETCH(bool, existing);
        QFETCH(QByteArray, failing);
        // The faults object is shared with the backend, so a fault can be added or cleared while
        // the test runs.
        std::shared_ptr<testsupport::DemoFaults> faults = testsupport::useFaultyDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        InvoiceGeneratorScreen s;
        invGenWait(s);
        invGenFillThreeLines(s);
        // A client name used nowhere else lets the test count its own invoices among the demo
        // rows.
        s.setText(QStringLiteral("client"), QStringLiteral("Whole Save Check Ltd"));
        double storedTotal = 0;
        if (existing) {
            // This first save runs before any fault is planned, so it leaves a draft with three
            // lines as the state to protect.
            QVERIFY(testsupport::waitTask(s._persist(QStringLiteral("draft"))));
            storedTotal = s.totals().grand;
        }
        // Empty for a new invoice, since nothing has been saved yet.
        const QString idBefore = s.invoiceId();
        // The edit doubles the first line and drops the last.
        app::InvoiceLine first = s.lines().at(0);
        // The first line goes from 307.8 to 615.6, so a header or line that slipped through would
        // show in the stored total or quantity.
        first.qty = QStringLiteral("6");
        s.setLine(0, first);
        s.removeLine(2);
        // Makes sure that the edit really changes the total; otherwise the later comparison with
        // storedTotal would prove nothing. For a new invoice storedTotal is still 0.
        QVERIFY(s.totals().grand != storedTotal);
        // The fault is aimed at the lines and not at the header, so the save fails after part of
        // its work may already be done and has to take that part back.
        faults->add({ failing, "/rest/v1/invoice_items", testsupport::DemoFaults::Fault::Refuse, 0, 1 });
        QVERIFY(!testsupport::waitTask(s._persist(QStringLiteral("sent"))));
        // Shows that the save met the planned fault. Without this, a save refused for another
        // reason would pass the test as well.
        QCOMPARE(faults->spoiled(), 1);
        QVERIFY(invGenSnack(&s).startsWith(QStringLiteral("Could not save: ")));
        // A new invoice must not keep the id of a header that was taken back, or the next save
        // would try to update a row that is gone.
        QCOMPARE(s.invoiceId(), idBefore);
        int invoices = 0;
        for (const Json& r : invGenDemoRows("invoices"))
            if (app::rowText(r, "client") == QLatin1String("Whole Save Check Ltd")) {
                ++invoices;
                // Total and status must both be the old ones, although the failed save asked for
                // "sent" and a different total.
                QCOMPARE(app::rowNumber(r, "grand_total"), storedTotal);
                QCOMPARE(app::rowText(r, "status"), QStringLiteral("draft"));
            }
        QCOMPARE(invoices, existing ? 1 : 0);
        QStringList lines;
        for (const Json& r : invGenDemoRows("invoice_items"))
            if (existing && app::rowText(r, "invoice_id") == idBefore)
                lines << app::rowText(r, "qty");
        // In the DELETE case the new lines are already in when the fault strikes, so having
        // exactly three means that they were taken out again.
        QCOMPARE(lines.size(), existing ? 3 : 0);
        QVERIFY(!lines.contains(QStringLiteral("6")));
        // Saved again once the backend takes it, the edit lands whole.
        faults->clear();
        QVERIFY(testsupport::waitTask(s._persist(QStringLiteral("sent"))));
        int count = 0;
        for (const Json& r : invGenDemoRows("invoice_items"))
            count += app::rowText(r, "invoice_id") == s.invoiceId();
        // Two lines are left after the edit. A leftover from the failed attempt would make the
        // count higher.
        QCOMPARE(count, 2);
    }

    // Fourteen calendar days, across the end of summer time too.
    void dueDateIsFourteenCalendarDaysOn_data()
    {
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QDate>("issue");
        QTest::addColumn<QDate>("due");
        // Fourteen times 24 hours would give the wrong day here: 336 hours after 21:30 UTC on 19
        // October is 21:30 UTC on 2 November, which is 23:30 on the 2nd in Cairo once the clocks
        // are back. Counting calendar days gives the 3rd.
        QTest::newRow("00:30 Cairo, 20 Oct, summer time ends on the 29th")
            << "2026-10-19T21:30:00Z" << QDate(2026, 10, 20) << QDate(2026, 11, 3);
        // The opposite case: 336 hours on is 21:30 UTC on 1 May, which is already 00:30 on the 2nd
        // in summer time, one day too late.
        QTest::newRow("23:30 Cairo, 17 Apr, summer time starts on the 24th")
            << "2026-04-17T21:30:00Z" << QDate(2026, 4, 17) << QDate(2026, 5, 1);
        QTest::newRow("an ordinary day") << "2026-03-10T09:00:00Z" << QDate(2026, 3, 10) << QDate(2026, 3, 24);
    }
    void dueDateIsFourteenCalendarDaysOn()
    {
        QFETCH(QString, utc);
        QFETCH(QDate, issue);
        QFETCH(QDate, due);
        // The clock has to be set before the screen is built, because the dates are taken when it
        // is created; the checks below do not even wait for the load.
        testsupport::pinClock(utc);
        InvGenServer srv;
        InvoiceGeneratorScreen s;
        QCOMPARE(s.issueDate(), issue);
        QCOMPARE(s.dueDate(), due);
    }

    void numberStepsPastOneInUse()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // One invoice deleted: six remain, but INV-2026-0007 is still taken.
        testsupport::waitTask(platform::backend::BackendClient::instance()
                                  .from(QStringLiteral("invoices"))
                                  .remove()
                                  .eq(QStringLiteral("invoice_no"), QStringLiteral("INV-2026-0003"))
                                  .execute());
        InvoiceGeneratorScreen s;
        invGenWait(s);
        // The count alone would suggest 6 + 1 = 0007. That number is in use, so the screen has to
        // look for a clash and move on to 0008.
        QCOMPARE(s.textOf(QStringLiteral("invoice_no")), QStringLiteral("INV-2026-0008"));
    }

    // Without a count, a guessed number could repeat one in use. The field stays empty, a note is
    // set for the user, and the form still comes up with its first line.
    void failedCountLeavesTheNumberEmpty()
    {
        InvGenServer srv;
        srv.answers.insert(
            QStringLiteral("HEAD /rest/v1/invoices"), ScriptedResponse::json(500, R"({"message":"down"})"));
        InvoiceGeneratorScreen s;
        invGenWait(s);
        QCOMPARE(s.textOf(QStringLiteral("invoice_no")), QString());
        QVERIFY(!s.numberNote().isEmpty());
        QCOMPARE(s.lines().size(), 1);
    }

    // New lines go in before the old ones are deleted, so a refused insert costs nothing. The
    // reverse order would leave the invoice without lines.
    void failedLineInsertKeepsTheOldLines()
    {
        InvGenServer srv;
        srv.answers.insert(QStringLiteral("GET /rest/v1/invoices"),
            ScriptedResponse::json(
                200, R"({"id":"inv-9","invoice_no":"INV-2026-0003","client":"Old","status":"paid"})"));
        srv.answers.insert(QStringLiteral("GET /rest/v1/invoice_items"),
            ScriptedResponse::json(200, R"([{"id":"old-1","qty":1}])"));
        srv.answers.insert(QStringLiteral("POST /rest/v1/invoice_items"),
            ScriptedResponse::json(500, R"({"message":"disk full"})"));
        InvoiceGeneratorScreen s(QStringLiteral("inv-9"));
        invGenWait(s);
        QCOMPARE(s.status(), QStringLiteral("paid"));
        QVERIFY(!testsupport::waitTask(s._persist(QStringLiteral("draft"))));
        QVERIFY(invGenSnack(&s).startsWith(QStringLiteral("Could not save: ")));
        // No delete may have been sent at all; one that was sent and then made good would still
        // fail here.
        QCOMPARE(srv.of("DELETE", QStringLiteral("/rest/v1/invoice_items")).size(), 0);
        // The save asked for "draft" and failed, so the screen goes back to the status it had
        // loaded.
        QCOMPARE(s.status(), QStringLiteral("paid"));
        // busy must be cleared on the failing path as well as on success.
        QVERIFY(!s.busy());

        // Once the insert goes through, the old line goes by its id.
        srv.answers.insert(QStringLiteral("POST /rest/v1/invoice_items"), ScriptedResponse::json(201, "[]"));
        QVERIFY(testsupport::waitTask(s._persist(QStringLiteral("draft"))));
        const auto deletes = srv.of("DELETE", QStringLiteral("/rest/v1/invoice_items"));
        QCOMPARE(deletes.size(), 1);
        // By now old and new lines belong to the same invoice, so a delete by invoice id would
        // take the new ones too. The filter therefore names the ids of the earlier lines.
        QCOMPARE(deletes.at(0).query().queryItemValue(QStringLiteral("id")), QStringLiteral("in.(old-1)"));
        QCOMPARE(s.status(), QStringLiteral("draft"));
    }

    // A stored invoice that could not be read shows the failure, not an empty form whose
    // save would write blanks over it; a retry that reads it shows the form.
    void aFailedReadShowsNoFormToSave()
    {
        InvGenServer srv;
        srv.answers.insert(QStringLiteral("GET /rest/v1/invoices"),
            ScriptedResponse::json(500, R"({"message":"internal error"})"));
        InvoiceGeneratorScreen s(QStringLiteral("inv-9"));
        invGenWait(s);
        // Gives the event loop a turn before the child widgets are looked up.
        QTest::qWait(1);
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("loadError")));
        QVERIFY(!s.findChild<QWidget*>(QStringLiteral("invoiceScroll")));
        QVERIFY(!s.findChild<QWidget*>(QStringLiteral("actionBar")));
        // Calling save directly has to be refused too, not just the button left out. The two
        // counts below prove that neither an update nor an insert went out.
        QVERIFY(!testsupport::waitTask(s._persist(QStringLiteral("draft"))));
        QCOMPARE(srv.of("PATCH", QStringLiteral("/rest/v1/invoices")).size(), 0);
        QCOMPARE(srv.of("POST", QStringLiteral("/rest/v1/invoices")).size(), 0);

        srv.answers.insert(QStringLiteral("GET /rest/v1/invoices"),
            ScriptedResponse::json(200, R"({"id":"inv-9","invoice_no":"INV-2026-0003","client":"Old"})"));
        // The spy is created before _load, so the signal cannot be missed however soon it comes.
        QSignalSpy done(&s, &InvoiceGeneratorScreen::loaded);
        s._load();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 8000);
        QTest::qWait(1);
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("invoiceScroll")));
    }

    void sendingStopsWhenSavingFails()
    {
        InvGenServer srv;
        srv.answers.insert(QStringLiteral("POST /rest/v1/invoices"),
            ScriptedResponse::json(403, R"({"code":"42501","message":"read-only preview"})"));
        // The test keeps its own pointer to the launcher, so it can read afterwards what was
        // opened.
        auto launcher = std::make_shared<platform::launcher::RecordingLauncher>();
        platform::launcher::setLauncher(launcher);
        InvoiceGeneratorScreen s;
        invGenWait(s);
        // No customer name: refused before anything is written, and nothing opens.
        s.setText(QStringLiteral("customer_email"), QStringLiteral("a@b.example"));
        testsupport::waitTask(s._sendEmail());
        // The send actions save first, so the save's own checks decide whether anything is sent.
        QCOMPARE(invGenSnack(&s), QStringLiteral("Enter a customer name"));
        QCOMPARE(srv.of("POST", QStringLiteral("/rest/v1/invoices")).size(), 0);
        QVERIFY(launcher->opened.isEmpty());
        // A failing save: no chat opens either.
        s.setText(QStringLiteral("client"), QStringLiteral("Nile"));
        s.setText(QStringLiteral("customer_phone"), QStringLiteral("+20 100-555 0101"));
        testsupport::waitTask(s._sendWhatsApp());
        QVERIFY(invGenSnack(&s).startsWith(QStringLiteral("Could not save: ")));
        QVERIFY(launcher->opened.isEmpty());
        // A typed number that does not parse is refused, not saved as 0.
        app::InvoiceLine l = s.lines().at(0);
        l.price = QStringLiteral("1,250");
        s.setLine(0, l);
        // The failed WhatsApp attempt may already have posted, so the count is compared with this
        // value and not with 0.
        const int posts = srv.of("POST", QStringLiteral("/rest/v1/invoices")).size();
        QVERIFY(!testsupport::waitTask(s._persist(QStringLiteral("draft"))));
        QCOMPARE(srv.of("POST", QStringLiteral("/rest/v1/invoices")).size(), posts);
        // The typed text stays in the line for the user to correct.
        QCOMPARE(s.lines().at(0).price, QStringLiteral("1,250"));
    }

    void whatsAppOpensTheChatForTheDigits()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        auto launcher = std::make_shared<platform::launcher::RecordingLauncher>();
        platform::launcher::setLauncher(launcher);
        InvoiceGeneratorScreen s;
        invGenWait(s);
        // No phone: an amber notice, nothing saved.
        testsupport::waitTask(s._sendWhatsApp());
        auto* bar = platform::ui::SnackBar::current(&s);
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("Add a customer phone first"));
        // Rules out one particular green, so that a notice about something missing does not look
        // like a success; the exact amber is left open.
        QVERIFY(bar->background() != QColor(0x2E, 0x7D, 0x57));
        invGenFillThreeLines(s);
        testsupport::waitTask(s._sendWhatsApp());
        QCOMPARE(launcher->opened.size(), 1);
        const QUrl url = launcher->opened.at(0);
        // The "+20 100-555 0101" typed in the form is reduced to its digits for the chat address.
        QCOMPARE(url.path(), QStringLiteral("/201005550101"));
        const QString text = QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
        // The check stops before the amount, so it does not depend on the totals.
        QVERIFY(
            text.startsWith(QStringLiteral("Hello Nile Events,\n\nHere is invoice INV-2026-0008 for EGP ")));
        QVERIFY(text.endsWith(QStringLiteral("Azure Hospitality Group.")));
        // Opening the chat also marks the invoice as sent, and the id below shows that it was
        // stored on the way.
        QCOMPARE(s.status(), QStringLiteral("sent"));
        QVERIFY(!s.invoiceId().isEmpty());
    }

    void statusPickerWritesStatusAlone()
    {
        InvGenServer srv;
        srv.answers.insert(QStringLiteral("GET /rest/v1/invoices"),
            ScriptedResponse::json(
                200, R"({"id":"inv-5","invoice_no":"INV-2026-0005","client":"A","status":"sent"})"));
        InvoiceGeneratorScreen s(QStringLiteral("inv-5"));
        invGenWait(s);
        testsupport::waitTask(s._applyStatus(QStringLiteral("paid")));
        const auto patches = srv.of("PATCH", QStringLiteral("/rest/v1/invoices"));
        QCOMPARE(patches.size(), 1);
        // The body is compared as a whole: any other column in it could overwrite stored values
        // with unsaved edits from the form.
        QCOMPARE(patches.at(0).body, QByteArray(R"({"status":"paid"})"));
        QCOMPARE(s.status(), QStringLiteral("paid"));
        // A refused update brings the old status back.
        srv.answers.insert(QStringLiteral("PATCH /rest/v1/invoices"),
            ScriptedResponse::json(403, R"({"code":"42501","message":"no"})"));
        testsupport::waitTask(s._applyStatus(QStringLiteral("overdue")));
        // "overdue" was refused, so the screen returns to "paid", the last status that the backend
        // accepted, and not to the "sent" it had loaded.
        QCOMPARE(s.status(), QStringLiteral("paid"));
        QVERIFY(invGenSnack(&s).startsWith(QStringLiteral("Status not saved: ")));
    }

    void listShowsDemoInvoices()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::InvoiceScreen list;
        QTRY_VERIFY_WITH_TIMEOUT(!list.loading(), 8000);
        QCOMPARE(list.rows().size(), std::size_t(7));
        QCOMPARE(list.findChildren<QWidget*>(QStringLiteral("invoiceCard")).size(), 7);
        // Without an invoice number, the title is the first eight characters of the id in
        // capitals.
        QCOMPARE(app::invoiceListTitle(Json { { "id", "abcdef123456" } }), QStringLiteral("ABCDEF12"));
        // A grand total of 0 counts as not set, and the amount column is used in its place.
        QCOMPARE(app::invoiceListAmount(Json { { "grand_total", 0 }, { "amount", 99.6 } }), 99.6);
        // The list shows money without decimals, unlike the editor.
        QCOMPARE(app::invoiceListMoney(1250.4), QStringLiteral("EGP 1,250"));
    }
};

QUILLORA_TEST(TestInvoiceGeneratorScreen)
#include "test_invoice_generator_screen.moc"
