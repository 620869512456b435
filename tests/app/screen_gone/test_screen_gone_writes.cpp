// Every write path that goes on after an await, with its screen deleted while the
// transport holds the answer of its first write: the write still lands, once, and
// nothing touches the deleted screen (under the address sanitizer a touch is a use after
// free; without it, the screens' freed members are what would be read). The backend is
// the demo store behind a loopback server that holds the chosen answer for a moment.

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/core/screens/receipt_review_screen.h"
#include "app/core/screens/signed_receipt_screen.h"
#include "app/core/screens/void_receipt_screen.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/demo/switching_http_client.h"
#include "app/screens/accounting/payments_screen.h"
#include "app/screens/finance/invoice_generator_screen.h"
#include "app/screens/operations/maintenance_screen.h"
#include "app/screens/operations/table_map_screen.h"
#include "app/screens/hr/leave_data.h"
#include "app/screens/hr/leave_screen.h"
#include "app/screens/hr/payroll_screen.h"
#include "app/screens/operations/store_requisition_new.h"
#include "app/screens/roles_users_tab.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/http/network_transport.h"
#include "platform/prefs/preference_store.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QPointer>
#include <QTest>

#include <functional>

using app::Json;
using app::Rows;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;

namespace {

// The demo backend behind a loopback server that holds the answer of one request.
struct GoneHoldingBackend {
    // The handler installed on the server captures this object by pointer, so the backend has to
    // stay where it was built, as a local of the running test, for as long as requests can arrive.
    testsupport::LoopbackHttpServer server;
    // Method and path together pick the request whose answer is held. The test fills them in after
    // construction and before the case starts, because the write may go out while the start
    // function is still running.
    QByteArray method;
    QString path;
    // Serves as latch and signal: it goes from 0 to 1 on the first matching request, which stops
    // later matches from being delayed and tells the test that the window can be deleted now.
    int held = 0;
    // Counts every request that is not a GET, rows inserted as setup through goneInsert included.
    // A case therefore checks a method and path that its own setup does not use.
    QMap<QString, int> writes; // "METHOD path" -> count

    // Points the shared backend client at the loopback server over the network transport, so
    // answers come back later through the event loop and a screen can be deleted in between. It
    // has to run after init() has entered the demo, since it replaces the client set up there.
    GoneHoldingBackend()
    {
        server.setHandler([this](const RecordedRequest& r) { return answer(r); });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
    }

    // Turns the recorded request into the platform's request type, lets the demo backend answer
    // it, and copies that answer back for the server. The demo backend has dealt with the request
    // before any delay is set, so only the answer is late, not the change to the store.
    ScriptedResponse answer(const RecordedRequest& r)
    {
        platform::http::HttpRequest request;
        request.method = r.method;
        // The raw target is appended to the encoded base URL and parsed as encoded, so filters in
        // the query keep the escaping the client gave them.
        request.url = QUrl::fromEncoded(server.baseUrl().toEncoded() + r.rawTarget);
        for (auto it = r.headers.begin(); it != r.headers.end(); ++it)
            request.headers.set(it.key(), it.value());
        request.body = r.body;
        const platform::http::HttpResponse a = app::SwitchingHttpClient::demoAnswer(request);
        ScriptedResponse out;
        out.status = a.status;
        out.reason = a.reasonPhrase.isEmpty() ? QByteArray("OK") : a.reasonPhrase;
        // Headers are copied one by one, except content-length in whatever letter case, so this
        // handler does not state a length of its own.
        for (const auto& [name, value] : a.headers.fields())
            if (name.compare("content-length", Qt::CaseInsensitive) != 0)
                out.headers.append(qMakePair(name, value));
        out.body = a.body;
        // The key uses the path alone, as in "PATCH /rest/v1/signed_receipts", so writes to one
        // table with different filters add up under one entry.
        if (r.method != "GET")
            writes[QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path] += 1;
        // Only the first match is held. A second identical write is answered at once but has
        // already been counted above, so a case that counts this path still sees the repeat.
        if (held == 0 && r.method == method && r.path == path) {
            ++held;
            // Leaves the test 300 ms to notice that held is 1 and delete the window before the
            // answer reaches the client.
            out.delayMs = 300;
        }
        return out;
    }
    // A write that was never made reads as 0, since value() gives the default for a missing key
    // and adds no entry to the map.
    int writesOf(const char* m, const QString& p) const
    {
        return writes.value(QString::fromLatin1(m) + QLatin1Char(' ') + p);
    }
};

// Reads the demo store directly instead of sending a request, so the checks neither wait nor
// change the write counts. The first match wins, and a null Json comes back if no row matches.
Json goneRowWhere(const char* table, const char* column, const QString& value)
{
    for (const Json& r : app::DemoStore::tables().rows(table))
        if (app::rowText(r, column) == value)
            return r;
    return nullptr;
}

// Counts matches where goneRowWhere would stop at the first, which is how the cases tell one
// landed row from a duplicate.
int goneCountWhere(const char* table, const char* column, const QString& value)
{
    int n = 0;
    for (const Json& r : app::DemoStore::tables().rows(table))
        n += app::rowText(r, column) == value ? 1 : 0;
    return n;
}

// Sends the insert through the backend client and waits for it, returning the stored row so that
// the caller can read its id. It is counted as a POST, and would itself be held if a case held a
// POST on the same table.
Json goneInsert(const QString& table, Json row)
{
    return testsupport::waitTask(
        platform::backend::BackendClient::instance().from(table).insert(std::move(row)).select().single().execute());
}

// One row of the table: the request whose answer is held, the write started on a screen
// inside `window` (returns the running write), and whether it landed once.
struct GoneCase {
    // Copied into the backend before start is called. It names the request after which the write
    // path still has work to do.
    QByteArray method;
    QString path;
    // Builds the screen as a child of the window, waits for its data, and returns the task without
    // awaiting it. The parent matters: deleting the window is what deletes the screen.
    std::function<QCoro::Task<void>(QWidget* window)> start;
    // Polled until it holds or time runs out, so it has to bear being called several times.
    std::function<bool(const GoneHoldingBackend&)> landedOnce;
};

// Fits a task with a result into the Task<void> that GoneCase::start returns. The task is taken by
// value, so this coroutine's own frame keeps it alive until it has finished, and its result is
// discarded.
template <typename T> QCoro::Task<void> goneDrop(QCoro::Task<T> t)
{
    co_await std::move(t);
}

// Gives up after 8 seconds without reporting it, so a screen that never loads shows up later as a
// failed check in the test.
template <typename Screen> void goneWaitLoaded(Screen* s)
{
    QTest::qWaitFor([s] { return !s->loading(); }, 8000);
}

// Maps a row name to its case. Each start function runs after this one has returned and shares
// what it learns, such as a new row's id, with landedOnce through a shared pointer, as captured
// locals would be separate copies. An unknown name gives a case with empty functions.
GoneCase goneCase(const QString& name)
{
    GoneCase c;
    if (name == QLatin1String("receipt review decision")) {
        auto id = std::make_shared<QString>();
        c.method = "PATCH";
        c.path = QStringLiteral("/rest/v1/signed_receipts");
        c.start = [id](QWidget* window) {
            // Flagged and without an outcome, so the receipt still awaits a decision. This insert
            // is a POST and the case holds a PATCH, so the setup passes without delay.
            const Json rec = goneInsert(QStringLiteral("signed_receipts"),
                Json { { "branch_id", app::demoOutletId(0) }, { "signer_name", "Gone screen" }, { "is_flagged", true },
                    { "receipt_type", "discount" }, { "review_outcome", nullptr } });
            *id = app::rowText(rec, "id");
            // Tied to the receipt through ref_table and ref_id. The decision also has to mark this
            // alert as read, which gives the case a second effect to check besides the outcome on
            // the receipt.
            goneInsert(QStringLiteral("alerts"),
                Json { { "type", "signature_fraud" }, { "branch_id", app::demoOutletId(0) }, { "message", "check" },
                    { "is_read", false }, { "ref_table", "signed_receipts" }, { "ref_id", id->toStdString() } });
            auto* s = new core::ReceiptReviewScreen(QStringLiteral("signed_receipts"), *id, window);
            goneWaitLoaded(s);
            return s->_decide(true);
        };
        // Wants both effects of the decision, the outcome and the read alert, and exactly one
        // PATCH on the receipts, so a decision sent twice fails even though the row would look the
        // same.
        c.landedOnce = [id](const GoneHoldingBackend& b) {
            const Json rec = goneRowWhere("signed_receipts", "id", *id);
            const Json alert = goneRowWhere("alerts", "ref_id", *id);
            return app::rowText(rec, "review_outcome") == QLatin1String("cleared") && app::rowFlag(alert, "is_read")
                && b.writesOf("PATCH", QStringLiteral("/rest/v1/signed_receipts")) == 1;
        };
    } else if (name == QLatin1String("signed receipt AI reading") || name == QLatin1String("void receipt AI reading")) {
        // Two cases share this branch; the first word of the name picks the table and the screen
        // class.
        const bool isVoid = name.startsWith(QLatin1String("void"));
        const char* table = isVoid ? "void_authorizations" : "signed_receipts";
        auto id = std::make_shared<QString>();
        // The held request is the analysis call, not the table write. The PATCH that stores the
        // reading is thus expected while the screen is already gone.
        c.method = "POST";
        c.path = QStringLiteral("/functions/v1/analyze-receipt");
        c.start = [id, isVoid, table](QWidget* window) -> QCoro::Task<void> {
            // The cast gives both arms of the conditional a common base type; the second arm then
            // converts by itself.
            core::ReceiptSlipScreen* s = isVoid ? static_cast<core::ReceiptSlipScreen*>(new core::VoidReceiptScreen(window))
                                                : new core::SignedReceiptScreen(window);
            QTest::qWaitFor([s] { return !s->loading(); }, 8000);
            Json row = nullptr;
            // Takes the first row that has an image, as the reading works on the receipt's
            // picture.
            for (const Json& r : app::DemoStore::tables().rows(table))
                if (!app::rowText(r, "receipt_image_url").isEmpty()) {
                    row = r;
                    break;
                }
            *id = app::rowText(row, "id");
            return s->_analyzeExisting(row);
        };
        c.landedOnce = [id, table](const GoneHoldingBackend& b) {
            return app::rowFlag(goneRowWhere(table, "id", *id), "ai_reviewed")
                && b.writesOf("PATCH", QStringLiteral("/rest/v1/") + QLatin1String(table)) == 1;
        };
    } else if (name == QLatin1String("store requisition")) {
        // Sizes of the requisition and item tables just before the save. The check compares
        // growth, so rows already in the demo data do not matter.
        auto before = std::make_shared<std::pair<std::size_t, std::size_t>>();
        c.method = "POST";
        c.path = QStringLiteral("/rest/v1/store_requisitions");
        c.start = [before](QWidget* window) {
            // The branch is chosen before the page is built, so the page finds one selected from
            // the start.
            app::AppState::instance().selectBranch(QString::fromLatin1(app::demoOutletId(0)), QStringLiteral("Downtown"));
            auto* page = new app::StoreNewRequisitionPage(window);
            // Waiting for loading to end is not enough: front() below needs at least one product.
            QTest::qWaitFor([page] { return !page->loading() && !page->products().empty(); }, 8000);
            // One product is added once, so the save should bring one requisition and one item
            // row.
            page->plus(app::rowText(page->products().front(), "id"));
            *before = { app::DemoStore::tables().rows("store_requisitions").size(),
                app::DemoStore::tables().rows("store_requisition_items").size() };
            return page->_save();
        };
        c.landedOnce = [before](const GoneHoldingBackend&) {
            // The selected branch lives in the shared app state and would outlast this case, so it
            // is put back here. Doing so again on a later poll changes nothing.
            app::AppState::instance().selectBranch(std::nullopt, app::AppState::allBranchesName());
            return app::DemoStore::tables().rows("store_requisitions").size() == before->first + 1
                && app::DemoStore::tables().rows("store_requisition_items").size() == before->second + 1;
        };
    } else if (name == QLatin1String("permission overrides")) {
        auto rana = std::make_shared<QString>();
        c.method = "POST";
        c.path = QStringLiteral("/rest/v1/user_permission_overrides");
        c.start = [rana](QWidget* window) {
            *rana = app::rowText(app::DemoStore::tables().rows("tenant_users")[1], "user_id");
            auto* editor = new app::OverrideEditor(*rana, QStringLiteral("Rana Hamdy"), nullptr, {}, window);
            QTest::qWaitFor([editor] { return !editor->loading(); }, 8000);
            // A missing value removes an override and false stores a refusal. The save thus has a
            // row to delete for finance and a row to write for hr, two requests with the held
            // answer on the POST.
            editor->_tri(QStringLiteral("finance"), QStringLiteral("view"), std::nullopt); // its row goes
            editor->_tri(QStringLiteral("hr"), QStringLiteral("delete"), false);
            return editor->_save();
        };
        // Finance has to be gone, hr added, and reports left as it was. The names are sorted
        // because row order is not part of the check, and a duplicate hr row would make the list
        // longer and fail.
        c.landedOnce = [rana](const GoneHoldingBackend& b) {
            QStringList modules;
            for (const Json& r : app::DemoStore::tables().rows("user_permission_overrides"))
                if (app::rowText(r, "user_id") == *rana)
                    modules << app::rowText(r, "module");
            modules.sort();
            return modules == QStringList { QStringLiteral("hr"), QStringLiteral("reports") }
                && b.writesOf("DELETE", QStringLiteral("/rest/v1/user_permission_overrides")) == 1;
        };
    } else if (name == QLatin1String("leave decision")) {
        auto ids = std::make_shared<QStringList>();
        c.method = "PATCH";
        c.path = QStringLiteral("/rest/v1/leave_entitlements");
        c.start = [ids](QWidget* window) {
            // Replaces the global source of the deciding user with one that answers as owner. It
            // stays in force until cleanup() clears it.
            app::leaveDeciderSource() = []() -> QCoro::Task<app::LeaveDecider> {
                co_return app::LeaveDecider { QStringLiteral("owner"), QString() };
            };
            const QString employee = QString::fromStdString(app::demoStaffId(6));
            // Comes from the pinned clock, and is used for both the request and the entitlement so
            // that the two belong to the same year.
            const int year = platform::clock().nowLocal().date().year();
            // From 7 to 9 September, both ends counted, is 3 days, which agrees with the days
            // field and with the taken days checked at the end.
            const Json request = goneInsert(QStringLiteral("leave_requests"),
                Json { { "employee_id", employee.toStdString() }, { "leave_type", "Unpaid" },
                    { "from_date", QStringLiteral("%1-09-07").arg(year).toStdString() },
                    { "to_date", QStringLiteral("%1-09-09").arg(year).toStdString() }, { "days", 3 },
                    { "paid", false }, { "status", "pending" } });
            const Json ent = goneInsert(QStringLiteral("leave_entitlements"),
                Json { { "employee_id", employee.toStdString() }, { "year", year }, { "leave_type", "Unpaid" },
                    { "entitled_days", 10 }, { "taken_days", 0 }, { "carried_over", 0 } });
            *ids = { app::rowText(request, "id"), app::rowText(ent, "id") };
            // Built after both inserts, so that its first load can already find the request and
            // the entitlement.
            auto* s = new app::LeaveScreen(window);
            goneWaitLoaded(s);
            return goneDrop(s->_decide(request, QStringLiteral("approved")));
        };
        // The entitlement starts with 0 taken days and has to end at 3; adding the leave twice
        // would give 6. The request's own status has to be changed as well, so neither half may be
        // lost.
        c.landedOnce = [ids](const GoneHoldingBackend&) {
            return app::rowText(goneRowWhere("leave_requests", "id", ids->at(0)), "status") == QLatin1String("approved")
                && app::rowNumber(goneRowWhere("leave_entitlements", "id", ids->at(1)), "taken_days") == 3;
        };
    } else if (name == QLatin1String("invoice save")) {
        c.method = "POST";
        c.path = QStringLiteral("/rest/v1/invoices");
        c.start = [](QWidget* window) {
            auto* s = new app::InvoiceGeneratorScreen(QString(), window);
            goneWaitLoaded(s);
            // The client name is also the search key of the check, which expects exactly one
            // invoice under it.
            s->setText(QStringLiteral("client"), QStringLiteral("Gone screen"));
            app::InvoiceLine a;
            a.description = QStringLiteral("Buffet");
            a.qty = QStringLiteral("3");
            a.price = QStringLiteral("100");
            s->setLine(0, a);
            return goneDrop(s->_persist(QStringLiteral("draft")));
        };
        // Besides the single invoice, one item has to carry its id. An invoice saved without its
        // line, as when the work stops at the held answer, does not pass.
        c.landedOnce = [](const GoneHoldingBackend&) {
            const Json inv = goneRowWhere("invoices", "client", QStringLiteral("Gone screen"));
            return goneCountWhere("invoices", "client", QStringLiteral("Gone screen")) == 1
                && goneCountWhere("invoice_items", "invoice_id", app::rowText(inv, "id")) == 1;
        };
    } else if (name == QLatin1String("maintenance decision")) {
        auto id = std::make_shared<QString>();
        c.method = "PATCH";
        c.path = QStringLiteral("/rest/v1/maintenance_requests");
        c.start = [id](QWidget* window) {
            // Picks the first request whose parts wait for approval, so the decision has something
            // to change.
            for (const Json& r : app::DemoStore::tables().rows("maintenance_requests"))
                if (app::rowText(r, "status") == QLatin1String("parts_pending")) {
                    *id = app::rowText(r, "id");
                    break;
                }
            auto* s = new app::MaintenanceAppScreen(window);
            goneWaitLoaded(s);
            return s->_approve(*id, true);
        };
        c.landedOnce = [id](const GoneHoldingBackend& b) {
            // Collapses the statuses of the request's parts to the distinct ones. Two approved
            // parts give one entry and pass; one approved and one pending give two and fail; no
            // parts at all give an empty list and fail too.
            QStringList parts;
            for (const Json& p : app::DemoStore::tables().rows("maintenance_parts"))
                if (app::rowText(p, "request_id") == *id)
                    parts << app::rowText(p, "status");
            parts.removeDuplicates();
            return app::rowText(goneRowWhere("maintenance_requests", "id", *id), "status") == QLatin1String("parts_approved")
                && parts == QStringList { QStringLiteral("approved") }
                && b.writesOf("PATCH", QStringLiteral("/rest/v1/maintenance_parts")) == 1;
        };
    } else if (name == QLatin1String("maintenance parts request")) {
        auto id = std::make_shared<QString>();
        c.method = "PATCH";
        c.path = QStringLiteral("/rest/v1/maintenance_requests");
        c.start = [id](QWidget* window) {
            // Starts from a request in the picked_up state, which sending the parts has to move to
            // parts_pending.
            for (const Json& r : app::DemoStore::tables().rows("maintenance_requests"))
                if (app::rowText(r, "status") == QLatin1String("picked_up")) {
                    *id = app::rowText(r, "id");
                    break;
                }
            auto* s = new app::MaintenanceAppScreen(window);
            goneWaitLoaded(s);
            return goneDrop(
                s->_sendParts(*id, { { QStringLiteral("Valve"), QStringLiteral("2"), QStringLiteral("75") } }));
        };
        // One part was sent, so the count of 1 also relies on the chosen request having had no
        // parts before.
        c.landedOnce = [id](const GoneHoldingBackend& b) {
            return app::rowText(goneRowWhere("maintenance_requests", "id", *id), "status") == QLatin1String("parts_pending")
                && goneCountWhere("maintenance_parts", "request_id", *id) == 1
                && b.writesOf("POST", QStringLiteral("/rest/v1/maintenance_parts")) == 1;
        };
    } else if (name == QLatin1String("payment run")) {
        auto before = std::make_shared<std::pair<std::size_t, std::size_t>>();
        c.method = "POST";
        c.path = QStringLiteral("/rest/v1/payment_runs");
        c.start = [before](QWidget* window) {
            auto* screen = new app::PaymentsScreen(window);
            goneWaitLoaded(screen);
            app::NewRunSheet* sheet = screen->_openNewRunSheet();
            // The sheet loads on its own after the screen has, and the bills can be toggled only
            // once they are there.
            QTest::qWaitFor([sheet] { return !sheet->loading(); }, 8000);
            sheet->toggle(QStringLiteral("bill-3"));
            sheet->toggle(QStringLiteral("bill-5"));
            *before = { app::DemoStore::tables().rows("payment_runs").size(),
                app::DemoStore::tables().rows("payment_run_lines").size() };
            return sheet->_save();
        };
        // Two bills were toggled, so one run and two lines are expected, with both lines carried
        // by a single POST.
        c.landedOnce = [before](const GoneHoldingBackend& b) {
            return app::DemoStore::tables().rows("payment_runs").size() == before->first + 1
                && app::DemoStore::tables().rows("payment_run_lines").size() == before->second + 2
                && b.writesOf("POST", QStringLiteral("/rest/v1/payment_run_lines")) == 1;
        };
    } else if (name == QLatin1String("table seated")) {
        auto id = std::make_shared<QString>();
        auto turns = std::make_shared<int>();
        c.method = "PATCH";
        c.path = QStringLiteral("/rest/v1/table_maps");
        c.start = [id, turns](QWidget* window) {
            auto* s = new app::TableMapScreen(window);
            // Loading can be false before the first load has begun, so the wait also asks that one
            // was started.
            QTest::qWaitFor([s] { return !s->loading() && s->loadsStarted() > 0; }, 8000);
            Json table = nullptr;
            // A table already occupied would not change, so the first one in another state is
            // taken.
            for (const Json& t : s->tables())
                if (app::rowText(t, "status") != QLatin1String("occupied")) {
                    table = t;
                    break;
                }
            *id = app::rowText(table, "id");
            *turns = goneCountWhere("table_turns", "table_map_id", *id);
            return s->_setManualStatus(table, QStringLiteral("occupied"));
        };
        // Seating has to open one new turn. The table may have earlier turns, so the count is
        // compared with the one taken before the change.
        c.landedOnce = [id, turns](const GoneHoldingBackend& b) {
            return app::rowText(goneRowWhere("table_maps", "id", *id), "status") == QLatin1String("occupied")
                && goneCountWhere("table_turns", "table_map_id", *id) == *turns + 1
                && b.writesOf("POST", QStringLiteral("/rest/v1/table_turns")) == 1;
        };
    } else if (name == QLatin1String("payroll generation")) {
        auto month = std::make_shared<QString>();
        c.method = "PATCH";
        c.path = QStringLiteral("/rest/v1/salary_advances");
        c.start = [month](QWidget* window) {
            auto* s = new app::PayrollScreen(window);
            *month = app::payrollMonthOf(platform::clock().nowLocal().date());
            // Set before the wait, so that the data waited for belongs to the month being
            // generated.
            s->setMonth(*month);
            goneWaitLoaded(s);
            return goneDrop(s->_generatePayroll());
        };
        // At least two advances have to be marked with the month, while the payroll rows have to
        // arrive in exactly one POST, however many there are.
        c.landedOnce = [month](const GoneHoldingBackend& b) {
            int marked = 0;
            for (const Json& a : app::DemoStore::tables().rows("salary_advances"))
                marked += app::rowText(a, "deduction_month") == *month ? 1 : 0;
            return goneCountWhere("payroll", "month", *month) > 0 && marked >= 2
                && b.writesOf("POST", QStringLiteral("/rest/v1/payroll")) == 1;
        };
    }
    return c;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, so every write path starts by entering
// the demo anew, with its own in-memory preferences.
class TestScreenGoneWrites : public QObject {
    Q_OBJECT
private slots:
    // The clock is pinned before anything reads the date, and the demo backend is in place before
    // enterDemo() is awaited.
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    // Undoes the global changes even when the row failed part way: the leave case's decider
    // source, the demo mode if it is still on, and the backend.
    void cleanup()
    {
        app::leaveDeciderSource() = {};
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // Each name is both the row's tag and the key looked up by goneCase(), so the spelling has to
    // agree in both places. A name without a branch there leaves start empty, and calling it
    // throws.
    void theWriteLandsOnceWhenItsScreenIsGone_data()
    {
        QTest::addColumn<QString>("path");
        for (const char* name : { "receipt review decision", "signed receipt AI reading", "void receipt AI reading",
                 "store requisition", "permission overrides", "leave decision", "invoice save", "payroll generation",
                 "maintenance decision", "maintenance parts request", "payment run", "table seated" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void theWriteLandsOnceWhenItsScreenIsGone()
    {
        QFETCH(QString, path);
        // Declared before the running task, so on an early return the task is destroyed first and
        // the backend last.
        GoneHoldingBackend backend;
        GoneCase c = goneCase(path);
        backend.method = c.method;
        backend.path = c.path;
        // A plain pointer, because the moment of deletion is what is being tested.
        auto* window = new QWidget;
        window->resize(900, 800);
        window->show();
        QCoro::Task<void> running = c.start(window);
        // Runs the event loop until the chosen request has reached the server. From then on the
        // write path is waiting for an answer, which is the state the deletion needs.
        QTRY_VERIFY_WITH_TIMEOUT(backend.held == 1, 8000);
        delete window; // while its answer is held
        // The task no longer has a screen but still has to run to its end, since the writes after
        // the held answer are made from it.
        testsupport::waitTask(std::move(running), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(c.landedOnce(backend), 8000);
        qInfo("%s: landed once after its screen was deleted", qPrintable(path));
    }
};

QUILLORA_TEST(TestScreenGoneWrites)
#include "test_screen_gone_writes.moc"
