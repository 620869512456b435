// Every multi-step write against one table of faults on the step that decides it: the
// answer cut after the backend stored it, the connection closed after it stored it, the
// answer late past the time limit, a 500, a 409, the answer lost with the read-back
// failing too, and then a retry. The backend is the demo store behind a loopback server
// and the real network transport, so each fault reaches the writes as it would from the
// network. After each case the stored rows are compared with the write done whole, not
// done at all, or (a lost answer that could not be read back) the step done alone, and
// what the user is told with what happened: 0 lost, 0 doubled, 0 half-applied, 0 "saved"
// for nothing.

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/core/screens/receipt_review_screen.h"
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/demo/switching_http_client.h"
#include "app/l10n/translations.h"
#include "app/screens/accounting/bank_reconciliation_screen.h"
#include "app/screens/cost_control/forecasting_screen.h"
#include "app/screens/inventory/cyclecount_screen.h"
#include "app/screens/inventory/stock_kit.h"
#include "app/screens/inventory/stock_transfers_screen.h"
#include "app/screens/operations/cctv_screen.h"
#include "app/screens/operations/equipment_screen.h"
#include "app/screens/operations/preventive_maintenance_screen.h"
#include "app/screens/operations/store_requisition_new.h"
#include "app/screens/operations/table_map_screen.h"
#include "app/screens/procurement/rfq_screen.h"
#include "app/services/purchase_order_writer.h"
#include "app/screens/accounting/payments_screen.h"
#include "app/domain/finance/invoice_rules.h"
#include "app/screens/more/etax_screen.h"
#include "app/screens/operations/maintenance_screen.h"
#include "app/screens/purchasing/purchase_orders_screen.h"
#include "app/services/edit_approval.h"
#include "app/screens/hr/esign_screen.h"
#include "app/screens/hr/hr_cases_ui.h"
#include "app/screens/hr/leave_data.h"
#include "app/screens/hr/separations_screen.h"
#include "app/screens/hr/payroll_screen.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/http/network_transport.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

using app::Json;
using app::Rows;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;

namespace {

// Each case builds a StepFaultBackend, prepares one StepWrite, arms a fault on its method and
// table, runs the write and lets state() name what the stored rows now hold. The runner compares
// that name with what the write promises through lostState() and refusedState(), and heals the
// backend and runs the same object again after a lost unreadable answer or a refusal that keeps an
// earlier step. Cut, closed, late and lostUnreadable store the write and spoil only its answer;
// e500 and e409 answer before the store is touched. The checks read the demo tables directly, so a
// fault on the network cannot disturb them.
enum class StepFault { cut, closed, late, e500, e409, lostUnreadable };

// Serves both as the client's request limit and as the base of the late answer's delay: a late
// answer waits 1200 + 600 = 1800 ms, so the client has given up 600 ms before it comes. Ordinary
// loopback answers must fit within this limit too, or unspoiled requests would start to time out.
constexpr int kFaultTimeoutMs = 1200;

// The demo backend behind a loopback server that spoils the next write of one table.
struct StepFaultBackend {
    testsupport::LoopbackHttpServer server;
    // Compared with the request exactly, together with the table, so a GET of the same table or a
    // write to another table passes unspoiled.
    QByteArray method;
    QString table;
    std::optional<StepFault> fault; // spoils the next matching write, once
    bool readsFail = false; // after a lostUnreadable fault: every read of the table fails
    QString readTable; // the table the read-back reads, when not the written one (a call's)

    StepFaultBackend()
    {
        // The handler holds this object's address and reads the fault fields on each request, so
        // the struct must stay where it was built for as long as requests can arrive. The runner
        // keeps it as a plain local for the whole case.
        server.setHandler([this](const RecordedRequest& r) { return answer(r); });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        config.requestTimeoutMs = kFaultTimeoutMs;
        // From here on, code that goes through BackendClient::instance() talks to the loopback
        // server, with an empty in-memory session. The inserts in prepare() use that same client,
        // so this object has to exist before prepare() is called.
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
    }

    // Arms one fault. With no read table given, the read-back is taken to read the written table;
    // a call needs its own, since spoil("POST", "rpc/approve_cycle_count", f,
    // "cycle_count_sessions") is written under one path and checked under another. It clears
    // readsFail as well, so each arming starts with reads working.
    void spoil(const QByteArray& m, const QString& t, StepFault f, const QString& read = {})
    {
        method = m;
        table = t;
        readTable = read.isEmpty() ? t : read;
        fault = f;
        readsFail = false;
    }
    // Makes the network sound again for the retry. After a served fault the one-shot is already
    // used up, so it is readsFail that matters after a lostUnreadable case. The method and table
    // may stay as they were, because answer() ignores them while no fault is armed.
    void heal()
    {
        fault.reset();
        readsFail = false;
    }

    // Turns the recorded request back into the client's own request type, has the demo store
    // answer it in process and turns the reply into a scripted one. A write takes effect during
    // this call, so answer() must call it at most once per request; a second call would store the
    // write twice and look like a doubled retry.
    ScriptedResponse demo(const RecordedRequest& r)
    {
        platform::http::HttpRequest request;
        request.method = r.method;
        // The raw target is joined in its encoded form, so filters in the query string reach the
        // demo store exactly as the client escaped them, without being decoded and encoded again
        // on the way.
        request.url = QUrl::fromEncoded(server.baseUrl().toEncoded() + r.rawTarget);
        for (auto it = r.headers.begin(); it != r.headers.end(); ++it)
            request.headers.set(it.key(), it.value());
        request.body = r.body;
        const platform::http::HttpResponse a = app::SwitchingHttpClient::demoAnswer(request);
        ScriptedResponse out;
        out.status = a.status;
        // A reply without a reason phrase gets "OK" whatever its status, so that the status line
        // is never left without one. The status number itself is passed on unchanged.
        out.reason = a.reasonPhrase.isEmpty() ? QByteArray("OK") : a.reasonPhrase;
        // The demo's own content-length is left out, so the headers handed to the loopback server
        // can neither repeat nor contradict a length given for the body it sends.
        for (const auto& [name, value] : a.headers.fields())
            if (name.compare("content-length", Qt::CaseInsensitive) != 0)
                out.headers.append(qMakePair(name, value));
        out.body = a.body;
        return out;
    }

    // Decides each request in a fixed order: first the failing reads, then requests the armed
    // fault does not concern, then refusals, and last the faults that store the write and spoil
    // its answer. Requests made before spoil() pass straight to the demo store, which is why
    // prepare() can insert into the very table that is spoiled later.
    ScriptedResponse answer(const RecordedRequest& r)
    {
        // The table name is simply appended, so a call is matched by giving its path below
        // /rest/v1/, as in "rpc/open_cycle_count".
        const QString path = QStringLiteral("/rest/v1/") + table;
        // Only reads fail here. Further writes are still stored, so a write that carried on
        // blindly after an unknown answer would show in the rows and miss its expected
        // lostState().
        if (readsFail && r.method == "GET" && r.path == QStringLiteral("/rest/v1/") + readTable)
            return ScriptedResponse::json(503, R"({"message":"unavailable"})");
        if (!fault || r.method != method || r.path != path)
            return demo(r);
        const StepFault f = *fault;
        // Cleared before answering, so a repeat of the same request, from the write itself or from
        // the retry, is served normally. The runner also relies on this: a fault still set after
        // run() means the step was never reached.
        fault.reset();
        // Both refusals return before demo() is called, so the store is left exactly as it was and
        // the error is the whole truth about this step.
        if (f == StepFault::e500)
            return ScriptedResponse::json(500, R"({"code":"XX000","message":"the write failed"})");
        if (f == StepFault::e409)
            return ScriptedResponse::json(409, R"({"code":"40001","message":"could not serialize access"})");
        ScriptedResponse out = demo(r); // stored
        // A late answer is complete and correct but comes after the client's limit. A cut one
        // stops halfway, 20 bytes of a 40-byte body, and an empty body has nothing to cut, so
        // there the connection is dropped instead. The lostUnreadable fault takes the same path as
        // a cut.
        if (f == StepFault::late)
            out.delayMs = kFaultTimeoutMs + 600;
        else if (f == StepFault::closed || out.body.isEmpty())
            out.dropConnection = true;
        else
            out.cutAfterBodyBytes = int(out.body.size() / 2);
        // Set only after the write is stored, so the very next GET of the read table already fails
        // and goes on failing until heal(). That is what keeps the write from learning whether its
        // step landed.
        if (f == StepFault::lostUnreadable)
            readsFail = true;
        return out;
    }
};

// Gives a copy of the table straight from the demo store, past the client and the loopback server.
// It therefore works while reads are made to fail, and a later write does not change rows a caller
// is walking through.
Rows stepRows(const char* table)
{
    return app::DemoStore::tables().rows(table);
}

// Walks the table for the first row with this id and gives a null Json when there is none, so
// state() can be asked about a row that was never found without a special case.
Json stepRowById(const char* table, const QString& id)
{
    for (const Json& r : stepRows(table))
        if (app::rowText(r, "id") == id)
            return r;
    return nullptr;
}

// Inserts through the real client and asks for the stored row back, which is how the prepare()
// methods learn the id the backend gave it. It must run before the fault is armed: the invoice
// case inserts into invoice_items, the table it spoils.
Json stepInsert(const QString& table, Json row)
{
    return testsupport::waitTask(
        platform::backend::BackendClient::instance().from(table).insert(std::move(row)).select().single().execute());
}

// One multi-step write: prepare() sets its rows up, run() does it and gives what the user
// is told ("" when it says it was done), state() names the stored outcome.
struct StepWrite {
    // Both values go to spoil() unchanged and are compared exactly, so the method is written in
    // capitals and the table as the path after /rest/v1/.
    StepWrite(QByteArray m, QString t)
        : method(std::move(m))
        , table(std::move(t))
    {
    }
    // The runner owns each write through a unique_ptr to this base, so the destructor has to be
    // virtual for the derived members to be released.
    virtual ~StepWrite() = default;
    QByteArray method;
    QString table; // the step the faults hit
    QString readTable; // what its read-back reads, when not that table (a call's)
    // Called once per object, before the fault is armed. It must leave rows for which state()
    // gives "none", because the runner checks that before anything is written.
    virtual void prepare() = 0;
    // May be called twice on the same object, the second time as the retry, so ids found by the
    // first call have to be kept in members. "Already decided" is the agreed text for a retry that
    // finds nothing left to do; the runner accepts it only where the first try had written
    // everything.
    virtual QString run() = 0;
    // "whole", "none", "step" (the spoiled step alone) or what else is found.
    virtual QString state() = 0;
    // The state a lost answer that could not be read back leaves (the step landed, the
    // write stopped after it).
    virtual QString lostState() { return QStringLiteral("step"); }
    // The state a refused step leaves: nothing, unless an earlier step is kept on purpose
    // for the retry to take up.
    virtual QString refusedState() { return QStringLiteral("none"); }
    // Its last step is an insert whose repeat the backend recognises: a lost answer says
    // so in the insert's own words.
    virtual bool repeatRecognised() { return false; }
};

// What the screen around `w` shows in its snack bars, "" when it shows none.
QString stepSnacks(QWidget* w)
{
    QStringList said;
    // The search starts at the window rather than at the widget, so a bar placed beside the screen
    // is found too. It has to happen before the window goes out of scope, since its children are
    // deleted with it.
    for (auto* snack : w->window()->findChildren<platform::ui::SnackBar*>())
        said << snack->text();
    // Several bars are joined with "|", so callers can look for a phrase with contains() and
    // stepFailureSnacks() can take them apart again.
    return said.join(QLatin1Char('|'));
}

// Runs a write that has no screen and turns whatever it throws into the text a user would read. An
// empty result means only that nothing was thrown, so callers whose write also returns an outcome
// must check that outcome separately.
QString stepText(const std::function<void()>& f)
{
    try {
        f();
    } catch (...) {
        return app::friendlyError(std::current_exception());
    }
    return QString();
}

// Saving a stored invoice again: new lines in, old ones out (the DELETE is spoiled).
struct InvoiceResave : StepWrite {
    QString invoiceId;
    InvoiceResave()
        : StepWrite("DELETE", QStringLiteral("invoice_items"))
    {
    }
    void prepare() override
    {
        const Json inv = stepInsert(QStringLiteral("invoices"),
            Json { { "client", "Fault table" }, { "invoice_no", "FT-1" }, { "status", "draft" }, { "grand_total", 300 } });
        invoiceId = app::rowText(inv, "id");
        // The two old lines come to 2 x 150 = 300 and the replacement to 3 x 100 = 300, both equal
        // to the invoice's total. The amounts thus stay consistent throughout, and the
        // descriptions alone tell old lines from new.
        for (const char* d : { "old a", "old b" })
            stepInsert(QStringLiteral("invoice_items"),
                Json { { "invoice_id", invoiceId.toStdString() }, { "description", d }, { "qty", 1 }, { "unit_price", 150 } });
    }
    // The retry sends the same new line again, so it replaces the "new" line left by the first try
    // with another. Counting must still end at one; a retry that only added would give "old 0 new
    // 2".
    QString run() override
    {
        Rows lines { Json { { "invoice_id", invoiceId.toStdString() }, { "description", "new" }, { "qty", 3 },
            { "unit_price", 100 } } };
        return stepText([&] { testsupport::waitTask(app::invoiceReplaceLines(invoiceId, lines)); });
    }
    QString state() override
    {
        int oldLines = 0, newLines = 0;
        // Adds one to whichever counter the description selects. Since the new line goes in before
        // the old ones are deleted, a refused delete that left it behind would read "old 2 new 1";
        // to reach "none" the write has to take its new line out again.
        for (const Json& r : stepRows("invoice_items"))
            if (app::rowText(r, "invoice_id") == invoiceId)
                (app::rowText(r, "description") == QLatin1String("new") ? newLines : oldLines) += 1;
        if (oldLines == 0 && newLines == 1)
            return QStringLiteral("whole");
        if (oldLines == 2 && newLines == 0)
            return QStringLiteral("none");
        return QStringLiteral("old %1 new %2").arg(oldLines).arg(newLines);
    }
    QString lostState() override { return QStringLiteral("whole"); } // the delete was the last step
};

// Approving a 3-day leave: the balance moves, then the status.
struct LeaveApproval : StepWrite {
    QString requestId;
    QString entitlementId;
    // The flag chooses which of the two updates is spoiled, the request's status or the balance.
    // The rows and the way of running are the same for both, and only the expected results differ.
    explicit LeaveApproval(bool statusStep)
        : StepWrite("PATCH", statusStep ? QStringLiteral("leave_requests") : QStringLiteral("leave_entitlements"))
    {
    }
    void prepare() override
    {
        // Makes the decider an owner, so that approval does not depend on who is signed in. The
        // replacement is global and would leak into later cases, so cleanup() puts the source back
        // to empty.
        app::leaveDeciderSource() = []() -> QCoro::Task<app::LeaveDecider> {
            co_return app::LeaveDecider { QStringLiteral("owner"), QString() };
        };
        const QString employee = QString::fromStdString(app::demoStaffId(5));
        // Taken from the pinned clock and used for both the request's dates and the entitlement,
        // so the leave falls in the year whose balance it draws on.
        const int year = platform::clock().nowLocal().date().year();
        const Json request = stepInsert(QStringLiteral("leave_requests"),
            Json { { "employee_id", employee.toStdString() }, { "leave_type", "Unpaid" },
                { "from_date", QStringLiteral("%1-10-04").arg(year).toStdString() },
                { "to_date", QStringLiteral("%1-10-06").arg(year).toStdString() }, { "days", 3 }, { "paid", false },
                { "status", "pending" } });
        requestId = app::rowText(request, "id");
        // Starts at 0 days taken of 10, so the number taken tells how often the balance moved: 3
        // after one approval of the 4th to the 6th, 6 if a retry counted the same leave again.
        const Json ent = stepInsert(QStringLiteral("leave_entitlements"),
            Json { { "employee_id", employee.toStdString() }, { "year", year }, { "leave_type", "Unpaid" },
                { "entitled_days", 10 }, { "taken_days", 0 }, { "carried_over", 0 } });
        entitlementId = app::rowText(ent, "id");
    }
    QString run() override
    {
        // As the screen does: the request and the entitlements as loaded now.
        const Json request = stepRowById("leave_requests", requestId);
        Rows ents;
        // Passes only the entitlement made in prepare(), so another balance of the same employee
        // in the demo data cannot be the one that moves.
        for (const Json& r : stepRows("leave_entitlements"))
            if (app::rowText(r, "id") == entitlementId)
                ents.push_back(r);
        // Starts from an outcome that is not success. If the write throws, the text is reported
        // and this value is not looked at; if it returns without deciding, the outcome number is
        // reported instead of an empty "done".
        app::LeaveDecisionOutcome outcome = app::LeaveDecisionOutcome::AlreadyDecided;
        const QString said = stepText([&] {
            outcome = testsupport::waitTask(app::decideLeave(request, QStringLiteral("approved"), ents));
        });
        if (said.isEmpty() && outcome != app::LeaveDecisionOutcome::Decided)
            return QStringLiteral("outcome %1").arg(int(outcome));
        return said;
    }
    QString state() override
    {
        const QString status = app::rowText(stepRowById("leave_requests", requestId), "status");
        const double taken = app::rowNumber(stepRowById("leave_entitlements", entitlementId), "taken_days");
        if (status == QLatin1String("approved") && taken == 3)
            return QStringLiteral("whole");
        if (status == QLatin1String("pending") && taken == 0)
            return QStringLiteral("none");
        // A moved balance under a pending request counts as "step" only when the balance itself is
        // spoiled. When the status is refused, the same rows read "pending with 3 days taken" and
        // fail the case, so the write has to give the days back.
        if (table == QLatin1String("leave_entitlements") && status == QLatin1String("pending") && taken == 3)
            return QStringLiteral("step");
        return QStringLiteral("%1 with %2 days taken").arg(status).arg(taken);
    }
    // The balance goes first: losing its answer stops the write with 3 days taken and the request
    // pending, which the retry must finish without taking 3 more. The status goes last, so losing
    // its answer leaves everything stored.
    QString lostState() override
    {
        return table == QLatin1String("leave_requests") ? QStringLiteral("whole") : QStringLiteral("step");
    }
};

// Approving a flagged signed receipt: the decision, then its alerts marked read.
struct ReceiptDecision : StepWrite {
    QString recordId;
    ReceiptDecision()
        : StepWrite("PATCH", QStringLiteral("signed_receipts"))
    {
    }
    void prepare() override
    {
        const Json rec = stepInsert(QStringLiteral("signed_receipts"),
            Json { { "branch_id", app::demoOutletId(0) }, { "signer_name", "Fault table" }, { "is_flagged", true },
                { "receipt_type", "discount" }, { "review_outcome", nullptr } });
        recordId = app::rowText(rec, "id");
        // Ties one unread alert to the receipt through ref_table and ref_id. state() counts unread
        // alerts by that id, so other alerts in the demo data do not matter.
        stepInsert(QStringLiteral("alerts"),
            Json { { "type", "signature_fraud" }, { "branch_id", app::demoOutletId(0) }, { "message", "check" },
                { "is_read", false }, { "ref_table", "signed_receipts" }, { "ref_id", recordId.toStdString() } });
    }
    // The job is built alike on each run, with nothing shown as decided. After a lost answer the
    // receipt already stands cleared and its alert unread, and since that state is a "step", the
    // retry has to finish the alerts rather than report the receipt as already decided.
    QString run() override
    {
        core::ReceiptDecisionJob job;
        job.approve = true;
        job.nowIso = platform::clock().nowUtc().toString(Qt::ISODateWithMs);
        job.recordId = recordId;
        job.refTable = QStringLiteral("signed_receipts");
        job.shown = nullptr; // as loaded before the first try
        core::ReceiptDecisionResult result;
        const QString said = stepText([&] { result = testsupport::waitTask(core::writeReceiptDecision(job)); });
        if (!said.isEmpty())
            return said;
        if (result.outcome != core::ReceiptDecisionOutcome::Made)
            return QStringLiteral("Already decided");
        // The write can succeed with its alerts still unread, which it tells through this flag and
        // not by an exception. Giving a text here keeps such a half result from passing as done.
        return result.alertsMarked ? QString() : QStringLiteral("alerts unread");
    }
    QString state() override
    {
        const QString outcome = app::rowText(stepRowById("signed_receipts", recordId), "review_outcome");
        int unread = 0;
        for (const Json& a : stepRows("alerts"))
            if (app::rowText(a, "ref_id") == recordId && !app::rowFlag(a, "is_read"))
                ++unread;
        if (outcome == QLatin1String("cleared") && unread == 0)
            return QStringLiteral("whole");
        if (outcome.isEmpty() && unread == 1)
            return QStringLiteral("none");
        if (outcome == QLatin1String("cleared") && unread == 1)
            return QStringLiteral("step");
        return QStringLiteral("%1 with %2 unread").arg(outcome).arg(unread);
    }
};

// Generating this month's payroll: the advances of staff 7 (500 and 300) are marked,
// then the rows written (the marks are spoiled).
struct PayrollGeneration : StepWrite {
    QString month;
    QString seven;
    PayrollGeneration()
        : StepWrite("PATCH", QStringLiteral("salary_advances"))
    {
    }
    // Finds the employee through the demo advance of 300 instead of a fixed id, so the demo data
    // must hold such an advance. The month comes from the pinned clock, and run() sets the screen
    // to that same month.
    void prepare() override
    {
        month = app::payrollMonthOf(platform::clock().nowLocal().date());
        for (const Json& a : stepRows("salary_advances"))
            if (app::rowNumber(a, "amount") == 300)
                seven = app::rowText(a, "employee_id");
    }
    QString run() override
    {
        app::PayrollScreen s;
        s.resize(900, 700);
        s.show();
        s.setMonth(month);
        // Generation works from what the screen has loaded, so the load for the chosen month has
        // to finish first.
        QTest::qWaitFor([&s] { return !s.loading(); }, 8000);
        if (testsupport::waitTask(s._generatePayroll(), 20000))
            return QString();
        QStringList said;
        for (auto* snack : s.window()->findChildren<platform::ui::SnackBar*>())
            said << snack->text();
        // A failure with no snack bar still gets a text, because an empty string would tell the
        // runner that the payroll was generated.
        return said.isEmpty() ? QStringLiteral("failed without a word") : said.join(QLatin1Char('|'));
    }
    QString state() override
    {
        int rows = 0;
        // Stays at -1 while the employee has no payroll row for the month, which keeps a missing
        // row apart from a row that deducts 0.
        double deducted = -1;
        for (const Json& r : stepRows("payroll"))
            if (app::rowText(r, "month") == month) {
                ++rows;
                if (app::rowText(r, "employee_id") == seven)
                    deducted = app::rowNumber(r, "deductions_total");
            }
        int marked = 0;
        for (const Json& a : stepRows("salary_advances"))
            if (app::rowText(a, "employee_id") == seven && app::rowText(a, "deduction_month") == month)
                ++marked;
        // The deduction has to be 500 + 300 = 800 with both advances marked for this month. A
        // payroll that missed the advances would have rows but a different deduction, and falls
        // through to the counts below.
        if (rows > 0 && deducted == 800 && marked == 2)
            return QStringLiteral("whole");
        if (rows == 0 && marked == 0)
            return QStringLiteral("none");
        // What a lost answer that cannot be read back must leave: both advances marked and no
        // payroll row yet. The retry then has to deduct advances that already carry this month's
        // mark.
        if (rows == 0 && marked == 2)
            return QStringLiteral("step");
        return QStringLiteral("%1 rows, %2 deducted, %3 marked").arg(rows).arg(deducted).arg(marked);
    }
};

// Approving a separation: the employee is deactivated, then the request approved (the
// request's status is spoiled).
struct SeparationApproval : StepWrite {
    QString requestId;
    QString employeeId;
    SeparationApproval()
        : StepWrite("PATCH", QStringLiteral("separation_requests"))
    {
    }
    void prepare() override
    {
        app::leaveDeciderSource() = []() -> QCoro::Task<app::LeaveDecider> {
            co_return app::LeaveDecider { QStringLiteral("owner"), QString() };
        };
        // Uses an employee from the demo data, who must be active at the start, since "none" asks
        // for a pending request and an active employee.
        employeeId = QString::fromStdString(app::demoStaffId(8));
        const Json r = stepInsert(QStringLiteral("separation_requests"),
            Json { { "employee_id", employeeId.toStdString() }, { "last_working_day", "2026-12-31" },
                { "reason", "Fault table" }, { "status", "pending" } });
        requestId = app::rowText(r, "id");
    }
    // Reads the request fresh from the store on each run, as a reopened screen would. After a lost
    // answer the retry therefore sees it approved and may report it as already decided.
    QString run() override
    {
        app::SeparationOutcome outcome = app::SeparationOutcome::AlreadyDecided;
        const QString said = stepText([&] {
            outcome = testsupport::waitTask(
                app::decideSeparation(stepRowById("separation_requests", requestId), QStringLiteral("approved")));
        });
        if (said.isEmpty() && outcome != app::SeparationOutcome::Decided)
            return QStringLiteral("Already decided");
        return said;
    }
    // There is no "step" here. An employee left inactive under a pending request reads "pending,
    // inactive" and fails the case, so after a refused approval the write must have made the
    // employee active again.
    QString state() override
    {
        const QString status = app::rowText(stepRowById("separation_requests", requestId), "status");
        const bool active = app::rowFlag(stepRowById("employees", employeeId), "is_active");
        if (status == QLatin1String("approved") && !active)
            return QStringLiteral("whole");
        if (status == QLatin1String("pending") && active)
            return QStringLiteral("none");
        return QStringLiteral("%1, %2").arg(status, active ? QStringLiteral("active") : QStringLiteral("inactive"));
    }
    QString lostState() override { return QStringLiteral("whole"); } // the request was the last step
};

// Signing a document: its status, then the signature (the status is spoiled).
struct DocumentSignature : StepWrite {
    QString docId;
    DocumentSignature()
        : StepWrite("PATCH", QStringLiteral("esign_documents"))
    {
    }
    void prepare() override
    {
        // Fixes the account that signs, independent of the demo session. Like the leave decider it
        // is a global source, emptied again in cleanup().
        app::casesAccountSource() = [] {
            return app::CasesAccount { QStringLiteral("u-fault"), QStringLiteral("Fault Table"), QString() };
        };
        const Json d = stepInsert(
            QStringLiteral("esign_documents"), Json { { "title", "Fault table contract" }, { "status", "pending" } });
        docId = app::rowText(d, "id");
    }
    // Hands over the document as stored now. When the first try stopped after the status, the
    // document already says "signed" but has no signature, and the retry has to add it; "Already
    // signed" would fail the case there.
    QString run() override
    {
        app::EsignOutcome outcome = app::EsignOutcome::AlreadySigned;
        const QString said = stepText([&] {
            outcome = testsupport::waitTask(app::esignSign(
                stepRowById("esign_documents", docId), QStringLiteral("Manager"), QStringLiteral("F. Table")));
        });
        if (said.isEmpty() && outcome != app::EsignOutcome::Signed)
            return QStringLiteral("Already signed");
        return said;
    }
    QString state() override
    {
        const QString status = app::rowText(stepRowById("esign_documents", docId), "status");
        int signatures = 0;
        // Counts the signatures of this document alone, so a retry that signed a second time would
        // show as "signed with 2 signatures".
        for (const Json& r : stepRows("esign_signatures"))
            signatures += app::rowText(r, "document_id") == docId ? 1 : 0;
        if (status == QLatin1String("signed") && signatures == 1)
            return QStringLiteral("whole");
        if (status == QLatin1String("pending") && signatures == 0)
            return QStringLiteral("none");
        if (status == QLatin1String("signed") && signatures == 0)
            return QStringLiteral("step");
        return QStringLiteral("%1 with %2 signatures").arg(status).arg(signatures);
    }
};

// Approving a request's parts on the maintenance board: the request's status, then its
// parts' (either step is spoiled).
struct MaintenanceDecision : StepWrite {
    QString requestId;
    explicit MaintenanceDecision(bool partsStep)
        : StepWrite("PATCH", partsStep ? QStringLiteral("maintenance_parts") : QStringLiteral("maintenance_requests"))
    {
    }
    void prepare() override
    {
        // Takes the first demo request that waits for its parts to be approved. Without one the id
        // would stay empty and the case would stop at the runner's first check, not pass
        // unnoticed.
        for (const Json& r : stepRows("maintenance_requests"))
            if (app::rowText(r, "status") == QLatin1String("parts_pending")) {
                requestId = app::rowText(r, "id");
                break;
            }
    }
    QString run() override
    {
        // The window owns the screen and both end with this call, so the snack bar texts are read
        // before returning. Each run gets a fresh screen, so the retry starts from what is stored
        // and not from what the first screen remembered.
        QWidget window;
        auto* s = new app::MaintenanceAppScreen(&window);
        QTest::qWaitFor([s] { return !s->loading(); }, 8000);
        testsupport::waitTask(s->_approve(requestId, true), 20000);
        const QString said = stepSnacks(s);
        return said;
    }
    QString state() override
    {
        const QString status = app::rowText(stepRowById("maintenance_requests", requestId), "status");
        QStringList parts;
        for (const Json& p : stepRows("maintenance_parts"))
            if (app::rowText(p, "request_id") == requestId)
                parts << app::rowText(p, "status");
        // Folds equal statuses together, so the check works for any number of parts: two approved
        // ones give "approved", while a mixture keeps both words and matches no named state. A
        // request without parts gives an empty text and matches none either.
        parts.removeDuplicates();
        const QString all = parts.join(QLatin1Char(','));
        if (status == QLatin1String("parts_approved") && all == QLatin1String("approved"))
            return QStringLiteral("whole");
        if (status == QLatin1String("parts_pending") && all == QLatin1String("pending"))
            return QStringLiteral("none");
        if (status == QLatin1String("parts_approved") && all == QLatin1String("pending"))
            return QStringLiteral("step");
        return QStringLiteral("%1 with parts %2").arg(status, all);
    }
    // The request's status goes first, so losing its answer leaves the parts pending. The parts go
    // last, so losing theirs leaves the decision complete.
    QString lostState() override
    {
        return table == QLatin1String("maintenance_parts") ? QStringLiteral("whole") : QStringLiteral("step");
    }
};

// Asking for parts: the request moves to "parts_pending", then its lines go in (the
// status is spoiled).
struct MaintenancePartsRequest : StepWrite {
    QString requestId;
    MaintenancePartsRequest()
        : StepWrite("PATCH", QStringLiteral("maintenance_requests"))
    {
    }
    void prepare() override
    {
        // Needs a demo request that is picked up and has no parts yet, since "none" asks for zero
        // lines.
        for (const Json& r : stepRows("maintenance_requests"))
            if (app::rowText(r, "status") == QLatin1String("picked_up")) {
                requestId = app::rowText(r, "id");
                break;
            }
    }
    QString run() override
    {
        QWidget window;
        auto* s = new app::MaintenanceAppScreen(&window);
        QTest::qWaitFor([s] { return !s->loading(); }, 8000);
        // Quantity and price are handed over as text, the way a form would give them. The one line
        // sent is what state() counts, so "whole" means exactly one and a doubled retry would show
        // 2.
        testsupport::waitTask(
            s->_sendParts(requestId, { { QStringLiteral("Valve"), QStringLiteral("2"), QStringLiteral("75") } }),
            20000);
        return stepSnacks(s);
    }
    QString state() override
    {
        const QString status = app::rowText(stepRowById("maintenance_requests", requestId), "status");
        int lines = 0;
        // After a refused status no line may have gone in. After a lost answer the request stands
        // at "parts_pending" with no lines, and the retry has to add them although the request is
        // no longer "picked_up".
        for (const Json& p : stepRows("maintenance_parts"))
            lines += app::rowText(p, "request_id") == requestId ? 1 : 0;
        if (status == QLatin1String("parts_pending") && lines == 1)
            return QStringLiteral("whole");
        if (status == QLatin1String("picked_up") && lines == 0)
            return QStringLiteral("none");
        if (status == QLatin1String("parts_pending") && lines == 0)
            return QStringLiteral("step");
        return QStringLiteral("%1 with %2 lines").arg(status).arg(lines);
    }
};

// Matching a received order's invoice: the matched invoice, the order invoiced, its
// cheque (the order's status is spoiled). A refused status keeps the matched invoice,
// which the retry takes up.
struct PurchaseOrderMatch : StepWrite {
    QString orderId;
    PurchaseOrderMatch()
        : StepWrite("PATCH", QStringLiteral("purchase_orders"))
    {
    }
    void prepare() override
    {
        for (const Json& o : stepRows("purchase_orders"))
            if (app::rowText(o, "po_number") == QLatin1String("PO-3088"))
                orderId = app::rowText(o, "id");
    }
    QString run() override
    {
        app::PurchaseOrdersScreen s;
        QTest::qWaitFor([&s] { return !s.loading(); }, 10000);
        Json order = nullptr;
        // The order is taken from the screen's own list, as loaded, and not from the store, so the
        // write gets the row a user would be looking at.
        for (const Json& o : s.orders())
            if (app::rowText(o, "id") == orderId)
                order = o;
        QString said;
        // The screen reports through this signal, so it is connected before the write starts. If
        // the signal brings no text, the snack bars are read instead.
        QObject::connect(&s, &app::PurchaseOrdersScreen::actionDone, &s, [&said](const QString& m) { said = m; });
        // The invoice is entered for exactly the order's amount, so no difference in price comes
        // into the match.
        const bool done = testsupport::waitTask(s._writeMatch(order, QStringLiteral("FT-9"), app::rowNumber(order, "amount")), 20000);
        if (done)
            return QString();
        if (said.contains(QLatin1String("already invoiced")))
            return QStringLiteral("Already decided");
        return said.isEmpty() ? stepSnacks(&s) : said;
    }
    QString state() override
    {
        const QString status = app::rowText(stepRowById("purchase_orders", orderId), "status");
        int invoices = 0, cheques = 0;
        // Counts this order's invoices only while they are marked matched. Both the retry after a
        // refusal and the one after a lost answer must end with exactly one, so a retry that wrote
        // its own invoice beside the kept one would read 2.
        for (const Json& i : stepRows("purchase_invoices"))
            invoices += app::rowText(i, "po_id") == orderId && app::rowText(i, "status") == QLatin1String("matched") ? 1 : 0;
        for (const Json& c : stepRows("cheques"))
            cheques += app::rowText(c, "purpose") == QLatin1String("PO PO-3088") ? 1 : 0;
        if (status == QLatin1String("invoiced") && invoices == 1 && cheques == 1)
            return QStringLiteral("whole");
        if (status == QLatin1String("received") && invoices == 0 && cheques == 0)
            return QStringLiteral("none");
        if (status == QLatin1String("invoiced") && invoices == 1 && cheques == 0)
            return QStringLiteral("step");
        // The one partial state a refusal may leave in this write. The runner sees that
        // refusedState() is not "none", runs the write again and requires the kept invoice to end
        // in a whole match.
        if (status == QLatin1String("received") && invoices == 1 && cheques == 0)
            return QStringLiteral("invoice kept");
        return QStringLiteral("%1 with %2 invoices, %3 cheques").arg(status).arg(invoices).arg(cheques);
    }
    QString refusedState() override { return QStringLiteral("invoice kept"); }
};

// A payment run: its header, then its bills (the bills' insert is spoiled).
struct PaymentRunBills : StepWrite {
    std::size_t runsBefore = 0;
    std::size_t linesBefore = 0;
    PaymentRunBills()
        : StepWrite("POST", QStringLiteral("payment_run_lines"))
    {
    }
    void prepare() override
    {
        // The demo store already holds runs and bills of runs, so state() works with the
        // difference from these counts. They must be taken before the first run and stay unchanged
        // for the retry.
        runsBefore = stepRows("payment_runs").size();
        linesBefore = stepRows("payment_run_lines").size();
    }
    QString run() override
    {
        app::PaymentsScreen screen;
        screen.resize(800, 900);
        screen.show();
        QTest::qWaitFor([&screen] { return !screen.loading(); }, 8000);
        app::NewRunSheet* sheet = screen._openNewRunSheet();
        // The sheet may be deleted while saving. The guarded pointer turns null then, and the
        // messages are read from the screen instead of through a dangling pointer.
        QPointer<app::NewRunSheet> guard(sheet);
        QTest::qWaitFor([sheet] { return !sheet->loading(); }, 8000);
        // The sheet offers only bills in no run: bills taken already are not there to pick.
        int offered = 0;
        for (const Json& b : sheet->bills())
            offered += app::rowText(b, "id") == QLatin1String("bill-3") || app::rowText(b, "id") == QLatin1String("bill-5");
        if (offered == 0)
            return QStringLiteral("Already decided");
        sheet->toggle(QStringLiteral("bill-3"));
        sheet->toggle(QStringLiteral("bill-5"));
        bool ok = false;
        // Connected before saving, because the result is known only from this signal. If it never
        // comes, ok stays false and the run counts as failed.
        QObject::connect(sheet, &app::NewRunSheet::saveFinished, &screen, [&ok](bool done) { ok = done; });
        testsupport::waitTask(sheet->_save(), 20000);
        if (ok)
            return QString();
        const QString said = guard ? stepSnacks(guard) : stepSnacks(&screen);
        if (said.contains(QLatin1String("already in a run")))
            return QStringLiteral("Already decided");
        return said.isEmpty() ? QStringLiteral("failed without a word") : said;
    }
    // Two bills were picked, so one run with two lines is whole. A header left behind after its
    // bills were refused would read "1 runs, 0 lines", so the write has to take the header back.
    QString state() override
    {
        const std::size_t runs = stepRows("payment_runs").size() - runsBefore;
        const std::size_t lines = stepRows("payment_run_lines").size() - linesBefore;
        if (runs == 1 && lines == 2)
            return QStringLiteral("whole");
        if (runs == 0 && lines == 0)
            return QStringLiteral("none");
        return QStringLiteral("%1 runs, %2 lines").arg(runs).arg(lines);
    }
    QString lostState() override { return QStringLiteral("whole"); } // the bills were the last step
};

// Approving a pending edit of an employee: the change applied, then the edit marked
// (either step is spoiled).
struct PendingEditApproval : StepWrite {
    QString editId;
    QString employeeId;
    // The flag chooses between the change to the employee and the mark on the edit. They fail
    // differently, which is why both lostState() and refusedState() depend on the table.
    explicit PendingEditApproval(bool markStep)
        : StepWrite("PATCH", markStep ? QStringLiteral("pending_edits") : QStringLiteral("employees"))
    {
    }
    void prepare() override
    {
        employeeId = QString::fromStdString(app::demoStaffId(4));
        // The edit holds a new phone number and no old one. The number appears only through this
        // edit, so finding it on the employee proves that the change was applied.
        const Json e = stepInsert(QStringLiteral("pending_edits"),
            Json { { "status", "pending" }, { "target_table", "employees" }, { "target_id", employeeId.toStdString() },
                { "target_label", "Fault table" },
                { "changes", Json { { "phone", Json { { "old", nullptr }, { "new", "01000000009" } } } } } });
        editId = app::rowText(e, "id");
    }
    QString run() override
    {
        // Only the id is passed, so approval has to work from the edit as it is stored. A second
        // approval of a finished edit is recognised by its message and reported as already
        // decided.
        const QString said = stepText([&] { testsupport::waitTask(app::EditApproval::approve(Json { { "id", editId.toStdString() } })); });
        if (said.contains(QLatin1String("already been reviewed")))
            return QStringLiteral("Already decided");
        return said;
    }
    QString state() override
    {
        const bool applied = app::rowText(stepRowById("employees", employeeId), "phone") == QLatin1String("01000000009");
        const QString status = app::rowText(stepRowById("pending_edits", editId), "status");
        if (applied && status == QLatin1String("approved"))
            return QStringLiteral("whole");
        if (!applied && status == QLatin1String("pending"))
            return QStringLiteral("none");
        // Reached when the change stands but the edit is still pending. The retry then applies the
        // same number again, which leaves the employee as it is, and marks the edit.
        if (applied && status == QLatin1String("pending"))
            return QStringLiteral("step");
        return QStringLiteral("%1, %2").arg(status, applied ? QStringLiteral("applied") : QStringLiteral("not applied"));
    }
    QString lostState() override
    {
        return table == QLatin1String("pending_edits") ? QStringLiteral("whole") : QStringLiteral("step");
    }
    // A refused mark leaves the change applied and the edit pending, and says so.
    QString refusedState() override
    {
        return table == QLatin1String("pending_edits") ? QStringLiteral("step") : QStringLiteral("none");
    }
};

// Marking a tax filing filed (one conditional step, then the list read again).
struct TaxFilingMark : StepWrite {
    QString filingId;
    TaxFilingMark()
        : StepWrite("PATCH", QStringLiteral("tax_filings"))
    {
    }
    void prepare() override
    {
        // Made for the current tenant with a period no other filing is likely to have. The id is
        // kept, so only this filing is marked and checked.
        const Json f = stepInsert(QStringLiteral("tax_filings"),
            Json { { "tenant_id", app::AppState::tenantId().toStdString() }, { "period", "Fault 2099" },
                { "type", "vat" }, { "status", "pending" }, { "amount", 1200 }, { "due_date", "2099-03-31" } });
        filingId = app::rowText(f, "id");
    }
    QString run() override
    {
        app::EtaxScreen s;
        QTest::qWaitFor([&s] { return !s.loading(); }, 8000);
        // Passes the status the user saw, "pending", on every run. After a lost answer the stored
        // status is already "filed", so the condition no longer holds and the retry reports the
        // filing as already marked.
        testsupport::waitTask(s._markFiled(filingId, QStringLiteral("pending")), 20000);
        const QString said = stepSnacks(&s);
        if (said.contains(QLatin1String("already marked filed")))
            return QStringLiteral("Already decided");
        return said;
    }
    QString state() override
    {
        const QString status = app::rowText(stepRowById("tax_filings", filingId), "status");
        if (status == QLatin1String("filed"))
            return QStringLiteral("whole");
        if (status == QLatin1String("pending"))
            return QStringLiteral("none");
        return status;
    }
    QString lostState() override { return QStringLiteral("whole"); }
};

// Matching a bank statement line by hand (one conditional step; the view keeps the mark
// it knows).
struct BankLineMatch : StepWrite {
    BankLineMatch()
        : StepWrite("PATCH", QStringLiteral("bank_statement_lines"))
    {
    }
    // Works on the demo line bl-5, which has to start unmatched. The runner's first check confirms
    // that.
    void prepare() override { }
    QString run() override
    {
        app::BankReconciliationScreen s;
        QTest::qWaitFor([&s] { return !s.loading(); }, 8000);
        // The line is looked for in the latest statement of the last account listed, so the order
        // of the demo accounts matters here.
        const Json account = s.accounts().back();
        app::ReconcileView view(account, s.books().latestStatement.value(app::rowText(account, "id")),
            &app::BankReconciliationScreen::_egp);
        QTest::qWaitFor([&view] { return !view.loading(); }, 8000);
        // The line is matched by a tap on it while it shows unmatched.
        for (const Json& l : view.lines())
            if (app::rowText(l, "id") == QLatin1String("bl-5") && app::rowFlag(l, "matched"))
                return QStringLiteral("Already decided");
        // This toggles the mark and does not set it, which is why a line already matched is turned
        // away above: a second tap would take the first one's mark off again.
        testsupport::waitTask(view._toggle(QStringLiteral("bl-5")), 20000);
        QString said = stepSnacks(&view);
        if (said.contains(QLatin1String("changed elsewhere")))
            return QStringLiteral("Already decided");
        // Storing the match is not enough: the view must show the line as matched too. A write
        // that reported nothing but left the view unmatched gets its own text and fails the case.
        bool shown = false;
        for (const Json& l : view.lines())
            if (app::rowText(l, "id") == QLatin1String("bl-5"))
                shown = app::rowFlag(l, "matched");
        if (said.isEmpty() && !shown)
            return QStringLiteral("the view lost its mark");
        return said;
    }
    // There is one row and one flag, so the write is either whole or none.
    QString state() override
    {
        const Json line = stepRowById("bank_statement_lines", QStringLiteral("bl-5"));
        return app::rowFlag(line, "matched") ? QStringLiteral("whole") : QStringLiteral("none");
    }
    QString lostState() override { return QStringLiteral("whole"); }
};


// What the snack bars around `w` say, leaving out the ones that tell of success.
QString stepFailureSnacks(QWidget* w, const QStringList& successes)
{
    QStringList said;
    // Skipping empty parts matters when no bar is shown: splitting an empty text would otherwise
    // give one empty line. A message that itself held a "|" would be judged in pieces.
    for (const QString& line : stepSnacks(w).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        bool success = false;
        // Compares beginnings only, because a success message can go on with changing details:
        // "Generated " drops the whole message whatever counts follow it.
        for (const QString& s : successes)
            success = success || line.startsWith(s);
        if (!success)
            said << line;
    }
    return said.join(QLatin1Char('|'));
}

// How many rows of `table` hold `value` in `column`.
int stepCount(const char* table, const char* column, const QString& value)
{
    int n = 0;
    for (const Json& r : stepRows(table))
        n += app::rowText(r, column) == value ? 1 : 0;
    return n;
}

// "whole" when both parts stand once, "none" when neither does, "step" when only the
// first does, else the counts.
QString stepParts(int first, int second, int secondWhole = 1)
{
    // With two lines expected, (1, 2) is whole, (1, 0) is a step and (1, 1) reads "1 and 1". A
    // doubled write gives (2, 4) and is not whole either, because the first part has to stand
    // exactly once.
    if (first == 1 && second == secondWhole)
        return QStringLiteral("whole");
    if (first == 0 && second == 0)
        return QStringLiteral("none");
    if (first == 1 && second == 0)
        return QStringLiteral("step");
    return QStringLiteral("%1 and %2").arg(first).arg(second);
}

// A purchase order: its header, then its lines in one insert (the lines are spoiled).
struct PurchaseOrderLines : StepWrite {
    PurchaseOrderLines()
        : StepWrite("POST", QStringLiteral("po_items"))
    {
    }
    void prepare() override { }
    // The retry sends a draft with the same content and must end with the same single order. This
    // method never gives "Already decided", so the retry has to succeed in its own right.
    QString run() override
    {
        app::PurchaseOrderDraft d;
        d.category = QStringLiteral("warehouse");
        d.notes = QStringLiteral("Fault table order");
        d.lines.push_back({ QStringLiteral("Flour"), 20, QStringLiteral("kg"), QStringLiteral("low"), {}, 12.5 });
        d.lines.push_back({ QStringLiteral("Sugar"), 5, QStringLiteral("kg"), QStringLiteral("low"), {}, 30 });
        return stepText([&] { testsupport::waitTask(app::writePurchaseOrder(d), 20000); });
    }
    // The order's number is not known beforehand, so the order is found by its note. With two such
    // orders only the last one's lines are counted, but the header count of 2 already rules out
    // "whole".
    QString state() override
    {
        QString orderId;
        int orders = 0;
        for (const Json& o : stepRows("purchase_orders"))
            if (app::rowText(o, "notes") == QLatin1String("Fault table order")) {
                orderId = app::rowText(o, "id");
                ++orders;
            }
        return stepParts(orders, orderId.isEmpty() ? 0 : stepCount("po_items", "po_id", orderId), 2);
    }
    // Changes the wording the runner expects after a lost unreadable answer: the message must
    // promise that trying again will not save the order twice.
    bool repeatRecognised() override { return true; }
    QString lostState() override { return QStringLiteral("whole"); } // the lines were the last step
};

// Moving a placed order on to received (one conditional step).
struct PurchaseOrderStatus : StepWrite {
    QString orderId;
    PurchaseOrderStatus()
        : StepWrite("PATCH", QStringLiteral("purchase_orders"))
    {
    }
    void prepare() override
    {
        orderId = app::rowText(stepInsert(QStringLiteral("purchase_orders"),
                                Json { { "po_number", "PO-FT01" }, { "status", "placed" }, { "category", "warehouse" } }),
            "id");
    }
    QString run() override
    {
        bool moved = false;
        const QString said = stepText([&] {
            moved = testsupport::waitTask(
                app::movePurchaseOrder(orderId, QStringLiteral("placed"), QStringLiteral("received")), 20000);
        });
        // The move applies only while the order is still "placed". On the retry it is already
        // "received", so the call returns false without throwing, and that is taken as already
        // decided.
        return said.isEmpty() && !moved ? QStringLiteral("Already decided") : said;
    }
    QString state() override
    {
        const QString status = app::rowText(stepRowById("purchase_orders", orderId), "status");
        return status == QLatin1String("received") ? QStringLiteral("whole")
            : status == QLatin1String("placed")    ? QStringLiteral("none")
                                                   : status;
    }
    QString lostState() override { return QStringLiteral("whole"); }
};

// Opening a cycle count (its lines made by one call) and approving one under review
// (its adjustments posted by one call).
struct CycleCountCall : StepWrite {
    bool approving;
    QString sessionId;
    explicit CycleCountCall(bool approve)
        : StepWrite("POST", approve ? QStringLiteral("rpc/approve_cycle_count") : QStringLiteral("rpc/open_cycle_count"))
        , approving(approve)
    {
        // The call is posted to a path under rpc/, which is no table to read back. The session's
        // table is named instead, so that a lostUnreadable fault blocks the read that would reveal
        // the call's effect.
        readTable = QStringLiteral("cycle_count_sessions");
        sessionId = approve ? QStringLiteral("dcs00001-0000-4000-8000-000000000003")
                            : QStringLiteral("dcs00001-0000-4000-8000-000000000001");
    }
    void prepare() override { }
    QString run() override
    {
        Json row = stepRowById("cycle_count_sessions", sessionId);
        // The sheet's session is built from a row with its lines embedded, so an empty list is put
        // in. The sheet then does its own loading, which is waited for below.
        row["cycle_count_lines"] = Json::array();
        QWidget window;
        auto* sheet = new app::CountDetailScreen(app::CycSession::fromMap(row), &window);
        QTest::qWaitFor([sheet] { return !sheet->loading(); }, 8000);
        // The count is moved on from the state it shows: one moved already offers nothing.
        if (sheet->sessionStatus() != QLatin1String(approving ? "review" : "open"))
            return QStringLiteral("Already decided");
        testsupport::waitTask(approving ? sheet->_approve(true) : sheet->_initLines(), 20000);
        return stepFailureSnacks(&window, { QStringLiteral("Approved") });
    }
    // A single call changes both the status and the rows that go with it, so there is no "step"
    // here. A status that moved without its lines or adjustments is given in words and fails the
    // case.
    QString state() override
    {
        const QString status = app::rowText(stepRowById("cycle_count_sessions", sessionId), "status");
        if (approving) {
            const int posted = stepCount("inventory_movements", "notes", QStringLiteral("Cycle count"));
            if (status == QLatin1String("approved"))
                return posted > 0 ? QStringLiteral("whole") : QStringLiteral("approved without adjustments");
            return status == QLatin1String("review") ? QStringLiteral("none") : status;
        }
        const int lines = stepCount("cycle_count_lines", "session_id", sessionId);
        if (status == QLatin1String("counting") && lines > 0)
            return QStringLiteral("whole");
        if (status == QLatin1String("open") && lines == 0)
            return QStringLiteral("none");
        return QStringLiteral("%1 with %2 lines").arg(status).arg(lines);
    }
    QString lostState() override { return QStringLiteral("whole"); }
};

// A stock quantity written only while the row holds the figure shown (warehouse,
// replenishment).
struct StockQuantity : StepWrite {
    QString id;
    StockQuantity()
        : StepWrite("PATCH", QStringLiteral("inventory"))
    {
    }
    void prepare() override
    {
        // Reaches into the live demo table and changes it in place, unlike stepRows(), which
        // copies. This fixes a known starting quantity of 4 whatever the demo data holds.
        Rows& rows = app::DemoStore::tables().ensure("inventory");
        rows.at(0)["quantity"] = 4.0;
        id = app::rowText(rows.at(0), "id");
    }
    QString run() override
    {
        // Asks for 5 on the condition that the row still holds 4. After a lost answer the row
        // holds 5, the condition fails and the retry gets the "changed meanwhile" text, which is
        // read as already decided.
        const app::StockWriteOutcome o = testsupport::waitTask(
            app::stockGuardedQuantityWrite(id, 5.0, 4.0, QStringLiteral("Could not restock: ")), 20000);
        return o.message == app::stockChangedMeanwhileText() ? QStringLiteral("Already decided") : o.message;
    }
    QString state() override
    {
        // Exact comparison works here because 4 and 5 are stored exactly as doubles. Another value
        // is given as a number, so a quantity raised twice would show as it is.
        const double q = app::rowNumber(stepRowById("inventory", id), "quantity");
        return q == 5.0 ? QStringLiteral("whole") : q == 4.0 ? QStringLiteral("none") : QString::number(q);
    }
    QString lostState() override { return QStringLiteral("whole"); }
};

// A preventive task marked done: its dates moved on, then the service logged on its
// asset (the dates are spoiled).
struct PreventiveDone : StepWrite {
    int logsBefore = 0;
    PreventiveDone()
        : StepWrite("PATCH", QStringLiteral("preventive_schedules"))
    {
    }
    // The demo store may hold service logs already, so the number present before the write is what
    // state() subtracts.
    void prepare() override { logsBefore = int(stepRows("equipment_service_logs").size()); }
    QString run() override
    {
        QWidget window;
        auto* s = new app::PreventiveMaintenanceScreen(&window);
        QTest::qWaitFor([s] { return !s->loading(); }, 8000);
        Json task = nullptr;
        for (const Json& r : s->schedules())
            if (app::rowText(r, "id") == QLatin1String("demo-pm-2"))
                task = r;
        // A task done today shows done: nothing is offered to mark again.
        if (app::rowText(task, "last_done") == app::equipmentLocalToday().toString(Qt::ISODate))
            return QStringLiteral("Already decided");
        testsupport::waitTask(s->_markDone(task), 20000);
        // Success is announced in a snack bar too, in the current language, so the translated
        // beginning is used to tell it from a failure.
        return stepFailureSnacks(&window, { app::tr(QStringLiteral("Done — next due")) });
    }
    QString state() override
    {
        const bool moved = app::rowText(stepRowById("preventive_schedules", QStringLiteral("demo-pm-2")), "last_done")
            == app::equipmentLocalToday().toString(Qt::ISODate);
        // The moved dates count as the first part and the new log as the second. A log left alone
        // after the dates were refused reads "0 and 1", so the write has to remove it again to
        // reach "none".
        return stepParts(moved ? 1 : 0, int(stepRows("equipment_service_logs").size()) - logsBefore);
    }
    QString lostState() override { return QStringLiteral("whole"); } // the log goes first, the dates last
};

// A service recorded on an asset's task: the log, then the task's dates, then its
// overdue alerts read (the dates are spoiled).
struct EquipmentService : StepWrite {
    EquipmentService()
        : StepWrite("PATCH", QStringLiteral("equipment_pm_schedules"))
    {
    }
    void prepare() override { }
    // This run never reports "Already decided": the retry records the same service with the same
    // date, name and note. To stay whole it must recognise the log of the first try, since a
    // second log would count as 2.
    QString run() override
    {
        QWidget window;
        Json asset = nullptr;
        for (const Json& a : stepRows("equipment"))
            if (app::rowText(a, "name") == QLatin1String("Walk-in Fridge"))
                asset = a;
        auto* detail = new app::EquipmentDetailScreen(asset, {}, {}, &window);
        // Waits for both of the asset's tasks as well as for its logs, since the task to be
        // serviced is picked from that list next.
        QTest::qWaitFor([detail] { return !detail->logsLoading() && detail->schedules().size() == 2; }, 8000);
        Json task = nullptr;
        for (const Json& t : detail->schedules())
            if (app::rowText(t, "id") == QLatin1String("demo-eqpm-1"))
                task = t;
        // A plain widget takes the place of the form the service was entered in. The window owns
        // it, so it is released whether or not the write closes it.
        auto* sheet = new QWidget(&window);
        testsupport::waitTask(
            detail->_recordService(task, QDate(2026, 1, 31), QStringLiteral("Omar"), QStringLiteral("fault table"), sheet),
            20000);
        return stepFailureSnacks(&window, {});
    }
    QString state() override
    {
        const bool moved = app::rowText(stepRowById("equipment_pm_schedules", QStringLiteral("demo-eqpm-1")), "last_done_at")
            == QLatin1String("2026-01-31");
        // The log is found by its note, which only this test writes, so no count from before the
        // write is needed.
        const int logs = stepCount("equipment_service_logs", "notes", QStringLiteral("fault table"));
        // The log is the first step, the dates the second.
        return stepParts(logs, moved ? 1 : 0);
    }
    QString lostState() override { return QStringLiteral("whole"); }
};

// A table seated by hand: its status, and its turn (the status is spoiled).
struct TableSeated : StepWrite {
    QString tableId;
    int turnsBefore = 0;
    TableSeated()
        : StepWrite("PATCH", QStringLiteral("table_maps"))
    {
    }
    void prepare() override { }
    QString run() override
    {
        QWidget window;
        auto* s = new app::TableMapScreen(&window);
        // Also waits until a load has started, because a screen whose first load has not begun
        // could look finished while its tables are still empty.
        QTest::qWaitFor([s] { return !s->loading() && s->loadsStarted() > 0; }, 8000);
        Json table = nullptr;
        // The first run takes a table that is not occupied, the last such in the list. The retry
        // looks up the same table by id, because its status may have changed since.
        for (const Json& t : s->tables())
            if (tableId.isEmpty() ? app::rowText(t, "status") != QLatin1String("occupied") : app::rowText(t, "id") == tableId)
                table = t;
        if (tableId.isEmpty()) {
            tableId = app::rowText(table, "id");
            // Counted before the write and only on the first run. Counting again on the retry
            // would include the first try's turn and hide a doubled one.
            turnsBefore = stepCount("table_turns", "table_map_id", tableId);
        }
        // An occupied table is not seated again.
        if (app::rowText(table, "status") == QLatin1String("occupied"))
            return QStringLiteral("Already decided");
        testsupport::waitTask(s->_setManualStatus(table, QStringLiteral("occupied")), 20000);
        return stepFailureSnacks(&window, {});
    }
    QString state() override
    {
        // The runner asks for the state before the first run, when no table is chosen yet and so
        // nothing can have been written.
        if (tableId.isEmpty())
            return QStringLiteral("none");
        const bool seated = app::rowText(stepRowById("table_maps", tableId), "status") == QLatin1String("occupied");
        return stepParts(seated ? 1 : 0, stepCount("table_turns", "table_map_id", tableId) - turnsBefore);
    }
    QString lostState() override { return QStringLiteral("whole"); }
};

// Awarding a bid: the request's other bids cleared, this one awarded, the request
// awarded while it stands as it was seen (the request's status is spoiled).
struct BidAward : StepWrite {
    QString rfqId;
    QString bidId;
    BidAward()
        : StepWrite("PATCH", QStringLiteral("rfqs"))
    {
    }
    void prepare() override { }
    QString run() override
    {
        app::RfqScreen s;
        s.resize(900, 800);
        s.show();
        QTest::qWaitFor([&s] { return !s.loading(); }, 8000);
        int index = -1;
        for (std::size_t i = 0; i < s.rfqs().size(); ++i)
            if (app::rowText(s.rfqs()[i], "title") == QStringLiteral("Weekly produce — Zamalek kitchen"))
                index = int(i);
        // Stops with a text of its own if the request is missing, so a change in the demo data
        // shows as that and not as a crash on a bad index.
        if (index < 0)
            return QStringLiteral("no request to award: ") + stepSnacks(&s);
        rfqId = app::rowText(s.rfqs()[std::size_t(index)], "id");
        app::RfqBidsSheet* sheet = s._openBids(index);
        // Saving an award may close and delete the sheet. The guarded pointer tells whether its
        // snack bars can still be read or the screen's must be used.
        QPointer<app::RfqBidsSheet> guard(sheet);
        QTest::qWaitFor([sheet] { return !sheet->loading() && sheet->bids().size() == 3; }, 8000);
        const Json bid = sheet->bids()[2];
        // Remembers the bid chosen by the first run, so state() judges the retry against that same
        // bid.
        if (bidId.isEmpty())
            bidId = app::rowText(bid, "id");
        // A request shown awarded to this bid offers nothing to award.
        if (app::rowText(sheet->rfq(), "status") == QLatin1String("awarded") && app::rowFlag(bid, "awarded"))
            return QStringLiteral("Already decided");
        bool ok = false;
        QObject::connect(sheet, &app::RfqBidsSheet::awardFinished, &s, [&ok](bool done) { ok = done; });
        testsupport::waitTask(sheet->_award(bid), 20000);
        const QString said = guard ? stepSnacks(guard) : stepSnacks(&s);
        return ok ? QString() : said.isEmpty() ? QStringLiteral("failed without a word") : said;
    }
    // Whole means the request is awarded and this bid is the only one marked. After a refusal no
    // bid of the request may stay marked, so a write that left its mark reads "open with 1
    // awarded, this bid among them" and fails.
    QString state() override
    {
        if (rfqId.isEmpty())
            return QStringLiteral("none");
        int awarded = 0;
        bool thisOne = false;
        for (const Json& b : stepRows("rfq_bids"))
            if (app::rowText(b, "rfq_id") == rfqId && app::rowFlag(b, "awarded")) {
                ++awarded;
                thisOne = thisOne || app::rowText(b, "id") == bidId;
            }
        const bool decided = app::rowText(stepRowById("rfqs", rfqId), "status") == QLatin1String("awarded");
        if (decided && awarded == 1 && thisOne)
            return QStringLiteral("whole");
        if (!decided && awarded == 0)
            return QStringLiteral("none");
        return QStringLiteral("%1 with %2 awarded%3")
            .arg(decided ? QStringLiteral("awarded") : QStringLiteral("open"))
            .arg(awarded)
            .arg(thisOne ? QStringLiteral(", this bid among them") : QString());
    }
    QString lostState() override { return QStringLiteral("whole"); }
};

// A CCTV report decided "Misconduct" on an employee: the report, then the case opened
// (the report is spoiled).
struct CctvMisconduct : StepWrite {
    QString reportId;
    QString employeeId;
    int casesBefore = 0;
    CctvMisconduct()
        : StepWrite("PATCH", QStringLiteral("cctv_reports"))
    {
    }
    void prepare() override { casesBefore = int(stepRows("misconducts").size()); }
    QString run() override
    {
        app::CctvScreen screen;
        QTest::qWaitFor([&screen] { return !screen.loading(); }, 10000);
        Json report = nullptr;
        // The first run picks a report with no action taken, the last such in the list. By the
        // retry that report may already read "Misconduct", so it is then found by its id.
        for (const Json& r : screen.reports())
            if (reportId.isEmpty() ? app::rowText(r, "mgr_action") == QLatin1String("No Action")
                                   : app::rowText(r, "id") == reportId)
                report = r;
        if (reportId.isEmpty()) {
            reportId = app::rowText(report, "id");
            employeeId = app::rowText(screen.employees().front(), "id");
        }
        app::CctvActionSheet* sheet = screen._managerAction(report);
        sheet->setAction(QStringLiteral("Misconduct"));
        sheet->setEmployee(employeeId);
        testsupport::waitTask(sheet->save(), 20000);
        // Saving can make the screen load again, so the load is waited out before the messages are
        // read and the screen is destroyed.
        QTest::qWaitFor([&screen] { return !screen.loading(); }, 10000);
        return stepFailureSnacks(&screen, {});
    }
    // A lost answer leaves the report decided and no case opened, which is a "step", so the retry
    // must open exactly one case. Before the first run both ids are empty, and the check that the
    // employee is not empty keeps two empty ids from counting as a match.
    QString state() override
    {
        const Json report = stepRowById("cctv_reports", reportId);
        const bool decided = app::rowText(report, "mgr_action") == QLatin1String("Misconduct")
            && app::rowText(report, "employee_id") == employeeId && !employeeId.isEmpty();
        return stepParts(decided ? 1 : 0, int(stepRows("misconducts").size()) - casesBefore);
    }
};

// Forecasts generated from the month's sales: the forecasts, then the reorder
// suggestions (the suggestions are spoiled).
struct ForecastGeneration : StepWrite {
    std::size_t forecastsBefore = 0;
    std::size_t suggestionsBefore = 0;
    ForecastGeneration()
        : StepWrite("POST", QStringLiteral("reorder_suggestions"))
    {
    }
    void prepare() override
    {
        // Forecasts are made for the selected branch, and the expected counts belong to this one.
        // The choice is global state, so cleanup() goes back to all branches.
        app::AppState::instance().selectBranch(QString::fromLatin1(app::demoOutletId(2)), QStringLiteral("City Walk"));
        forecastsBefore = stepRows("demand_forecasts").size();
        suggestionsBefore = stepRows("reorder_suggestions").size();
    }
    QString run() override
    {
        app::ForecastingScreen s;
        QTest::qWaitFor([&s] { return !s.loading(); }, 10000);
        // Forecasts of this month already shown: nothing is generated again.
        if (!s.forecasts().empty())
            return QStringLiteral("Already decided");
        testsupport::waitTask(s._autoGenerate(), 20000);
        return stepFailureSnacks(&s, { QStringLiteral("Generated ") });
    }
    QString state() override
    {
        const std::size_t forecasts = stepRows("demand_forecasts").size() - forecastsBefore;
        const std::size_t suggestions = stepRows("reorder_suggestions").size() - suggestionsBefore;
        // The 20 forecasts and 15 suggestions follow from the demo data of this branch and have to
        // be changed along with it. Forecasts left without suggestions after a refusal would read
        // "step" where "none" is expected, so the write has to take them back.
        if (forecasts == 20 && suggestions == 15)
            return QStringLiteral("whole");
        if (forecasts == 0 && suggestions == 0)
            return QStringLiteral("none");
        if (forecasts == 20 && suggestions == 0)
            return QStringLiteral("step");
        return QStringLiteral("%1 forecasts, %2 suggestions").arg(forecasts).arg(suggestions);
    }
    QString lostState() override { return QStringLiteral("whole"); } // the suggestions were the last step
};

// A stock transfer: its header, then its lines in one insert (the lines are spoiled).
struct StockTransferLines : StepWrite {
    StockTransferLines()
        : StepWrite("POST", QStringLiteral("stock_transfer_lines"))
    {
    }
    void prepare() override { }
    QString run() override
    {
        app::StockTransfersScreen s;
        QTest::qWaitFor([&s] { return !s.loading(); }, 10000);
        app::StockTransfersScreen::Form f;
        // The fixed number is how state() finds the transfer. The retry sends the same number,
        // date and lines, and must report success while still leaving one header with two lines.
        f.number = QStringLiteral("TR-FT01");
        f.from = QString::fromLatin1(app::demoOutletId(0));
        f.to = QString::fromLatin1(app::demoOutletId(2));
        f.lines = { app::TransferLineDraft { QStringLiteral("Milk"), QStringLiteral("2"), QString() },
            app::TransferLineDraft { QStringLiteral("Flour"), QStringLiteral("1"), QStringLiteral("12.5") } };
        f.date = QDate(2026, 3, 9);
        if (testsupport::waitTask(s._create(f), 20000))
            return QString();
        const QString said = stepSnacks(&s);
        return said.isEmpty() ? QStringLiteral("failed without a word") : said;
    }
    QString state() override
    {
        QString id;
        int headers = 0;
        for (const Json& t : stepRows("stock_transfers"))
            if (app::rowText(t, "transfer_no") == QLatin1String("TR-FT01")) {
                id = app::rowText(t, "id");
                ++headers;
            }
        return stepParts(headers, id.isEmpty() ? 0 : stepCount("stock_transfer_lines", "transfer_id", id), 2);
    }
    QString lostState() override { return QStringLiteral("whole"); } // the lines were the last step
};

// A store requisition: its header, then its items in one insert (the items are
// spoiled).
struct StoreRequisitionItems : StepWrite {
    std::size_t headersBefore = 0;
    std::size_t itemsBefore = 0;
    StoreRequisitionItems()
        : StepWrite("POST", QStringLiteral("store_requisition_items"))
    {
    }
    void prepare() override
    {
        // The page makes the requisition for the selected branch, so one is chosen here. It is
        // global and is reset in cleanup().
        app::AppState::instance().selectBranch(QString::fromLatin1(app::demoOutletId(0)), QStringLiteral("Downtown"));
        headersBefore = stepRows("store_requisitions").size();
        itemsBefore = stepRows("store_requisition_items").size();
    }
    QString run() override
    {
        QWidget window;
        auto* page = new app::StoreNewRequisitionPage(&window);
        QTest::qWaitFor([page] { return !page->loading() && !page->products().empty(); }, 8000);
        // Adds one product once, so one header and one item are expected, which is what
        // stepParts() takes as whole by default.
        page->plus(app::rowText(page->products().front(), "id"));
        QString said;
        bool done = false;
        // The page gives its result through this signal, so it is connected before saving. The
        // wait below also accepts a signal that comes after the save task itself has ended.
        QObject::connect(page, &app::StoreNewRequisitionPage::saveDone, &window, [&](const QString& m) {
            said = m;
            done = true;
        });
        testsupport::waitTask(page->_save(), 20000);
        QTest::qWaitFor([&done] { return done; }, 8000);
        return said;
    }
    QString state() override
    {
        return stepParts(int(stepRows("store_requisitions").size() - headersBefore),
            int(stepRows("store_requisition_items").size() - itemsBefore));
    }
    // As with the purchase order's lines, the message after a lost answer must say that a repeat
    // will not be saved twice, and the counts after the retry prove it.
    bool repeatRecognised() override { return true; }
    QString lostState() override { return QStringLiteral("whole"); } // the items were the last step
};

// A maintenance request forwarded to another trade: its technicians told it moved away,
// the request moved, the new trade's technicians told (the request's move is spoiled).
struct MaintenanceForward : StepWrite {
    QString requestId;
    QString tradeBefore;
    int awayBefore = 0;
    MaintenanceForward()
        : StepWrite("PATCH", QStringLiteral("maintenance_requests"))
    {
    }
    void prepare() override
    {
        // A request still open whose technicians were told of it.
        for (const Json& d : stepRows("maintenance_dispatch"))
            if (app::rowText(d, "status") == QLatin1String("notified")
                && app::rowText(stepRowById("maintenance_requests", app::rowText(d, "request_id")), "status")
                    == QLatin1String("open")
                && app::rowText(d, "trade") != QLatin1String("Plumbing")) {
                requestId = app::rowText(d, "request_id");
                break;
            }
        tradeBefore = app::rowText(stepRowById("maintenance_requests", requestId), "trade");
        // Has to come after the request is chosen, since dispatchOf() counts only that request's
        // rows. It keeps earlier forwardings of the same request out of the count.
        awayBefore = dispatchOf(QStringLiteral("forwarded_away"), {});
    }
    // Counts this request's dispatch rows with one status. An empty trade means any trade, which
    // lets state() subtract the new trade's count from the total.
    int dispatchOf(const QString& status, const QString& trade)
    {
        int n = 0;
        for (const Json& d : stepRows("maintenance_dispatch"))
            n += app::rowText(d, "request_id") == requestId && app::rowText(d, "status") == status
                    && (trade.isEmpty() || app::rowText(d, "trade") == trade)
                ? 1
                : 0;
        return n;
    }
    QString run() override
    {
        QWidget window;
        auto* s = new app::MaintenanceAppScreen(&window);
        QTest::qWaitFor([s] { return !s->loading(); }, 8000);
        const bool done = testsupport::waitTask(
            s->_forwardTo(stepRowById("maintenance_requests", requestId), QStringLiteral("Plumbing"), {}), 20000);
        const QString said = stepSnacks(s);
        return done ? QString() : said.isEmpty() ? QStringLiteral("failed without a word") : said;
    }
    QString state() override
    {
        const QString trade = app::rowText(stepRowById("maintenance_requests", requestId), "trade");
        const int told = dispatchOf(QStringLiteral("notified"), QStringLiteral("Plumbing"));
        const int away = dispatchOf(QStringLiteral("forwarded_away"), {}) - awayBefore;
        // Those still notified outside the new trade. With two technicians told before and three
        // told after, a whole forward gives told 3 and still told 0; a forgotten old one would
        // leave 1 here.
        const int stillTold = dispatchOf(QStringLiteral("notified"), {}) - told;
        if (trade == QLatin1String("Plumbing") && told > 0 && stillTold == 0)
            return QStringLiteral("whole");
        // A refused move must also undo the first step: the trade is as before, nobody new is told
        // and no dispatch row is newly marked as forwarded away.
        if (trade == tradeBefore && told == 0 && away == 0)
            return QStringLiteral("none");
        // What a lost unreadable answer must leave: the request moved and its old technicians
        // released, but the new trade not told yet. The retry has to tell them although the
        // request already stands in the new trade.
        if (trade == QLatin1String("Plumbing") && told == 0 && stillTold == 0)
            return QStringLiteral("step");
        return QStringLiteral("%1, %2 told, %3 moved away, %4 still told").arg(trade).arg(told).arg(away).arg(stillTold);
    }
};

// Makes a fresh object for each case, so no ids or counts carry over. The names must match the
// list in eachFaultOfEachStep_data() letter for letter, and a new name needs its own branch here,
// because a name without one gets the receipt review at the end.
std::unique_ptr<StepWrite> stepWriteNamed(const QString& name)
{
    if (name == QLatin1String("maintenance forward"))
        return std::make_unique<MaintenanceForward>();
    if (name == QLatin1String("store requisition items"))
        return std::make_unique<StoreRequisitionItems>();
    if (name == QLatin1String("purchase order lines"))
        return std::make_unique<PurchaseOrderLines>();
    if (name == QLatin1String("purchase order status"))
        return std::make_unique<PurchaseOrderStatus>();
    if (name == QLatin1String("cycle count opening"))
        return std::make_unique<CycleCountCall>(false);
    if (name == QLatin1String("cycle count approval"))
        return std::make_unique<CycleCountCall>(true);
    if (name == QLatin1String("stock quantity"))
        return std::make_unique<StockQuantity>();
    if (name == QLatin1String("preventive task done"))
        return std::make_unique<PreventiveDone>();
    if (name == QLatin1String("equipment service"))
        return std::make_unique<EquipmentService>();
    if (name == QLatin1String("table seated"))
        return std::make_unique<TableSeated>();
    if (name == QLatin1String("bid award"))
        return std::make_unique<BidAward>();
    if (name == QLatin1String("cctv misconduct"))
        return std::make_unique<CctvMisconduct>();
    if (name == QLatin1String("forecast generation"))
        return std::make_unique<ForecastGeneration>();
    if (name == QLatin1String("stock transfer lines"))
        return std::make_unique<StockTransferLines>();
    if (name == QLatin1String("separation approval"))
        return std::make_unique<SeparationApproval>();
    if (name == QLatin1String("document signature"))
        return std::make_unique<DocumentSignature>();
    if (name == QLatin1String("payroll marks"))
        return std::make_unique<PayrollGeneration>();
    if (name == QLatin1String("invoice lines"))
        return std::make_unique<InvoiceResave>();
    if (name == QLatin1String("leave status"))
        return std::make_unique<LeaveApproval>(true);
    if (name == QLatin1String("leave balance"))
        return std::make_unique<LeaveApproval>(false);
    if (name == QLatin1String("maintenance decision"))
        return std::make_unique<MaintenanceDecision>(false);
    if (name == QLatin1String("maintenance decision's parts"))
        return std::make_unique<MaintenanceDecision>(true);
    if (name == QLatin1String("maintenance parts request"))
        return std::make_unique<MaintenancePartsRequest>();
    if (name == QLatin1String("purchase order match"))
        return std::make_unique<PurchaseOrderMatch>();
    if (name == QLatin1String("payment run bills"))
        return std::make_unique<PaymentRunBills>();
    if (name == QLatin1String("edit approval change"))
        return std::make_unique<PendingEditApproval>(false);
    if (name == QLatin1String("edit approval mark"))
        return std::make_unique<PendingEditApproval>(true);
    if (name == QLatin1String("tax filing mark"))
        return std::make_unique<TaxFilingMark>();
    if (name == QLatin1String("bank line match"))
        return std::make_unique<BankLineMatch>();
    return std::make_unique<ReceiptDecision>();
}

} // namespace

class TestMultiStepFaults : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Pinned before anything else, since the writes and their checks both take the month, year
        // or day from this clock and must agree even when a case runs across midnight.
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        // The demo backend has to be in place before the app enters the demo. Each case's
        // StepFaultBackend later points the client at its own loopback server.
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        // Qt Test calls this after a failed check too, so a replaced account source does not reach
        // the next case. They are emptied for all cases, including those that never set them.
        app::leaveDeciderSource() = {};
        app::casesAccountSource() = {};
        app::AppState::instance().selectBranch(std::nullopt, app::AppState::allBranchesName());
        // Leaves the demo only if it was entered, so a case that failed during init() can still be
        // cleaned up.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void eachFaultOfEachStep_data()
    {
        QTest::addColumn<QString>("write");
        // The fault travels as an int and is cast back in the test, so the enum need not be known
        // to Qt's type system.
        QTest::addColumn<int>("fault");
        static const char* const writes[]
            = { "payroll marks", "invoice lines", "leave status", "leave balance", "receipt review",
                  "separation approval", "document signature", "maintenance decision", "maintenance decision's parts",
                  "maintenance parts request", "purchase order match", "payment run bills", "edit approval change",
                  "edit approval mark", "tax filing mark", "bank line match", "purchase order lines",
                  "purchase order status", "cycle count opening", "cycle count approval", "stock quantity",
                  "preventive task done", "equipment service", "table seated", "bid award", "cctv misconduct",
                  "forecast generation", "stock transfer lines", "store requisition items", "maintenance forward" };
        static const std::pair<StepFault, const char*> faults[] = { { StepFault::cut, "cut after stored" },
            { StepFault::closed, "closed after stored" }, { StepFault::late, "late past the limit" },
            { StepFault::e500, "500" }, { StepFault::e409, "409" },
            { StepFault::lostUnreadable, "lost, read-back fails, then a retry" } };
        // Crosses 30 writes with 6 faults into 180 rows. Each is named like "leave status: 500",
        // so a single one can be run by its name.
        for (const char* w : writes)
            for (const auto& [f, name] : faults)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(w), QLatin1String(name))))
                    << QString::fromLatin1(w) << int(f);
    }
    void eachFaultOfEachStep()
    {
        QFETCH(QString, write);
        QFETCH(int, fault);
        const auto f = StepFault(fault);
        // Built before prepare(), because it replaces the client that prepare() inserts through.
        StepFaultBackend backend;
        std::unique_ptr<StepWrite> w = stepWriteNamed(write);
        w->prepare();
        // Guards the meaning of all later checks: were the rows missing or already changed, a
        // result such as "whole" would say nothing about this write.
        QCOMPARE(w->state(), QStringLiteral("none"));
        // Armed only now, so the inserts made by prepare() cannot use up the one-shot fault.
        backend.spoil(w->method, w->table, f, w->readTable);
        const QString said = w->run();
        // Taken at once after the run and before any retry, so it shows what the faulty try alone
        // left behind.
        const QString stored = w->state();
        // A fault that was never served means the write did not send the expected method to the
        // expected table. Without this check the cut, closed and late cases would pass on an
        // undisturbed write.
        QVERIFY2(!backend.fault, qPrintable(QStringLiteral("the fault was never reached: ") + said));
        switch (f) {
        case StepFault::cut:
        case StepFault::closed:
        case StepFault::late:
            // Stored, its answer lost: the read-back finds it and the write goes on.
            QVERIFY2(said.isEmpty(), qPrintable(said));
            QCOMPARE(stored, QStringLiteral("whole"));
            break;
        case StepFault::e500:
        case StepFault::e409:
            // Refused: nothing of it stands (or what stands is kept for the retry, which
            // then finishes it), and the user is told so, not that it is unknown.
            QCOMPARE(stored, w->refusedState());
            // A refusal is a definite answer, so the message must not contain "Not known", which
            // belongs to answers that were lost.
            QVERIFY2(!said.isEmpty() && !said.contains(QLatin1String("Not known")), qPrintable(said));
            // A second run is needed only where the refusal keeps something. The edit's mark ends
            // at "step" and the order match at "invoice kept", and both have to become whole
            // without a word of failure.
            if (w->refusedState() != QLatin1String("none")) {
                backend.heal();
                const QString again = w->run();
                QVERIFY2(again.isEmpty(), qPrintable(again));
                QCOMPARE(w->state(), QStringLiteral("whole"));
            }
            break;
        case StepFault::lostUnreadable: {
            // Nothing more is written, nothing taken back, and what is not known is said.
            QCOMPARE(stored, w->lostState());
            // An insert the backend recognises when repeated can promise that a retry will not
            // save it twice. The other writes must say that it is not known whether they went
            // through.
            if (w->repeatRecognised())
                QVERIFY2(said.contains(QLatin1String("not known whether this was saved"))
                        && said.contains(QLatin1String("will not save it twice")),
                    qPrintable(said));
            else
                QVERIFY2(said.contains(QLatin1String("not known whether this went through"))
                        && said.contains(QLatin1String("Not known:")),
                    qPrintable(said));
            // The retry: counted once, nothing doubled. Where the first try had written
            // everything, the retry may find the decision already made.
            backend.heal();
            const QString again = w->run();
            // "Already decided" is accepted only if the first try had stored everything. After a
            // "step" it would mean that the rest of the write can never be finished, so there the
            // retry has to succeed.
            QVERIFY2(again.isEmpty() || (w->lostState() == QLatin1String("whole") && again == QLatin1String("Already decided")),
                qPrintable(again));
            // The same strict check as for a clean write, so a row written a second time by the
            // retry changes a count and fails here.
            QCOMPARE(w->state(), QStringLiteral("whole"));
            break;
        }
        }
        // Leaves one line per case in the log with the state after the first try and its message,
        // cut to 160 characters, so the wording can be read even for cases that pass.
        qInfo("%s: %s", qPrintable(stored), qPrintable(said.isEmpty() ? QStringLiteral("(done)") : said.left(160)));
    }
};

QUILLORA_TEST(TestMultiStepFaults)
#include "test_multi_step_faults.moc"
