/*
 * Runs submit, approve and reject against a local HTTP server that gives scripted answers, and
 * checks the requests that reach it: their number, order, path, filters and body. Answers are
 * queued before a call in the order its requests are expected, so the first answer belongs to the
 * first request. The count matters as much as the content, because it shows that a step was
 * skipped after a failure or refusal. Signing in and pinning the clock beforehand make user,
 * tenant and timestamps predictable.
 */
#include "app/app_state.h"
#include "app/services/edit_approval.h"
#include "tests/app/data/loopback_backend.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::EditApproval;
using app::EditApprovalRefused;
using app::Json;
using testsupport::bodyOf;
using testsupport::LoopbackHttpServer;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;
using testsupport::waitTask;

namespace {

// The null phone and the integer salary are there to be matched by an empty text and by 1500.0 or
// "1500" from a form, which must not count as changes.
const char* kLoaded = R"({"id":"e7","name":"Mona","phone":null,"salary":1500,"department":"Kitchen"})";

} // namespace

class TestEditApprovalLoopback : public QObject {
    Q_OBJECT
    LoopbackHttpServer* _server = nullptr;

private slots:
    void init()
    {
        _server = new LoopbackHttpServer(this);
        // The backend is pointed at the server before signing in. After sign-in the request list
        // is still expected to be empty, since the tests count from zero.
        testsupport::useLoopbackBackend(*_server);
        testsupport::signInLoopback(*_server, "u-manager", "manager@example.com");
        // Fixes the value of reviewed_at, which the approval test compares exactly.
        testsupport::pinClock("2026-03-10T09:00:00Z");
    }
    void cleanup()
    {
        // The parent lives until all tests have run, so the server is deleted by hand here;
        // otherwise one more would stay alive after each test.
        delete _server;
        _server = nullptr;
    }

    void unchangedFormWritesNothing()
    {
        // No answer is queued because no request is expected. The id is missing from the form and
        // is not taken as cleared.
        const auto result = waitTask(EditApproval::submit(Json::parse(kLoaded), false, "Mona",
            Json::parse(R"({"name":"Mona","phone":"","salary":1500.0,"department":"Kitchen"})"), "employees",
            Json("e7")));
        QVERIFY(!result.has_value());
        QCOMPARE(_server->requests().size(), 0);
    }

    void directEditUpdatesChangedColumnsOnly()
    {
        _server->enqueue(ScriptedResponse::json(204, ""));
        // The second argument selects the route: true writes to the record directly, false files
        // the edit for approval.
        const auto result = waitTask(EditApproval::submit(Json::parse(kLoaded), true, "Mona",
            Json::parse(R"({"name":"Mona","phone":"0100","salary":1500})"), "employees", Json("e7")));
        QCOMPARE(result, std::optional<bool>(true));
        QCOMPARE(_server->requests().size(), 1);
        const RecordedRequest& r = _server->requests()[0];
        QCOMPARE(r.method, QByteArray("PATCH"));
        QCOMPARE(r.path, QStringLiteral("/rest/v1/employees"));
        QCOMPARE(r.query().queryItemValue("id"), QStringLiteral("eq.e7"));
        // Name and salary are equal to the loaded values, and department is not in the form, so
        // phone alone is sent. Sending the whole form could overwrite what somebody else changed
        // meanwhile.
        QCOMPARE(bodyOf(r), Json::parse(R"({"phone":"0100"})"));
    }

    void managerFilesOnePendingEditAndOneAlert()
    {
        // Two answers for two inserts: first the pending edit, then the alert that points
        // approvers to it.
        _server->enqueue(ScriptedResponse::json(201, ""));
        _server->enqueue(ScriptedResponse::json(201, ""));
        // The salary arrives as the text "1500" and matches the loaded 1500, so department is the
        // single change that gets filed.
        const auto result = waitTask(EditApproval::submit(Json::parse(kLoaded), false, "Mona",
            Json::parse(R"({"department":"Bar","salary":"1500"})"), "employees", Json("e7")));
        // False means filed and not yet applied; it does not signal a failure, which would be
        // thrown.
        QCOMPARE(result, std::optional<bool>(false));
        QVERIFY(EditApproval::lastWarning().isEmpty());
        QCOMPARE(_server->requests().size(), 2);
        const RecordedRequest& pending = _server->requests()[0];
        QCOMPARE(pending.path, QStringLiteral("/rest/v1/pending_edits"));
        QCOMPARE(pending.method, QByteArray("POST"));
        Json expected = Json::parse(R"({"tenant_id":"","target_table":"employees","target_id":"e7",
            "target_label":"Mona","changes":{"department":{"old":"Kitchen","new":"Bar"}},"status":"pending",
            "requested_by":"u-manager","requested_by_name":"manager@example.com"})");
        // The tenant comes from the running session, so the empty value in the literal is replaced
        // before comparing.
        expected["tenant_id"] = app::AppState::tenantId().toStdString();
        QCOMPARE(testsupport::insertedBody(pending), expected);
        const RecordedRequest& alert = _server->requests()[1];
        QCOMPARE(alert.path, QStringLiteral("/rest/v1/alerts"));
        Json expectedAlert = Json::parse(R"({"tenant_id":"","type":"edit_approval",
            "message":"Edit pending approval: Mona","ref_table":"pending_edits"})");
        expectedAlert["tenant_id"] = app::AppState::tenantId().toStdString();
        QCOMPARE(testsupport::insertedBody(alert), expectedAlert);
    }

    void failedAlertLeavesAWarning()
    {
        _server->enqueue(ScriptedResponse::json(201, ""));
        // The edit is already stored when the alert is denied. Throwing at this point would invite
        // a second submit and a duplicate edit, so the result stays false and the problem is left
        // in lastWarning().
        _server->enqueue(ScriptedResponse::json(403, R"({"code":"42501","message":"denied by policy"})"));
        const auto result = waitTask(EditApproval::submit(Json::parse(kLoaded), false, "Mona",
            Json::parse(R"({"name":"Mona S."})"), "employees", Json("e7")));
        QCOMPARE(result, std::optional<bool>(false));
        // Only the fixed beginning and end are compared; the text in between comes from the error.
        QVERIFY(EditApproval::lastWarning().startsWith(QStringLiteral("approver alert not posted (")));
        QVERIFY(EditApproval::lastWarning().endsWith(QStringLiteral(") — tell the owner/GM directly")));
        // The next submit with changes clears it.
        _server->enqueue(ScriptedResponse::json(201, ""));
        _server->enqueue(ScriptedResponse::json(201, ""));
        waitTask(EditApproval::submit(
            Json::parse(kLoaded), false, "Mona", Json::parse(R"({"name":"M"})"), "employees", Json("e7")));
        // lastWarning() is shared by all submits and takes no argument, so a caller has to read it
        // before another submit replaces it.
        QVERIFY(EditApproval::lastWarning().isEmpty());
    }

    void failedPendingInsertFailsTheSubmit()
    {
        _server->enqueue(ScriptedResponse::json(500, R"({"code":"XX000","message":"down"})"));
        // Unlike a failed alert, a failed insert of the edit itself reaches the caller as an
        // exception, because nothing was filed.
        QVERIFY_THROWS_EXCEPTION(platform::backend::DatabaseError,
            waitTask(EditApproval::submit(Json::parse(kLoaded), false, "Mona", Json::parse(R"({"name":"X"})"),
                "employees", Json("e7"))));
        QCOMPARE(_server->requests().size(), 1); // no alert
    }

    void approveReadsTheStoredEditAndAppliesEditableColumns()
    {
        // The caller's copy claims other values; the stored row decides.
        const Json callerCopy = Json::parse(R"({"id":"pe1","target_table":"profiles","target_id":"u1",
            "changes":{"role":{"new":"owner"}}})");
        // Three answers in the order of the calls: the stored edit, the update of the branch, and
        // the update that marks the edit as approved.
        _server->enqueue(
            ScriptedResponse::json(200, R"([{"id":"pe1","status":"pending","target_table":"branches",
            "target_id":4,"changes":{"phone":{"old":"1","new":"2"},"tenant_id":{"old":"a","new":"b"}}}])"));
        _server->enqueue(ScriptedResponse::json(204, ""));
        _server->enqueue(ScriptedResponse::json(204, ""));
        waitTask(EditApproval::approve(callerCopy));
        QCOMPARE(_server->requests().size(), 3);
        const QUrlQuery read = _server->requests()[0].query();
        QCOMPARE(_server->requests()[0].path, QStringLiteral("/rest/v1/pending_edits"));
        // Only the id of the caller's copy is used, to fetch the stored row; its profiles target
        // and owner role appear in no later request.
        QCOMPARE(read.queryItemValue("id"), QStringLiteral("eq.pe1"));
        const RecordedRequest& apply = _server->requests()[1];
        QCOMPARE(apply.path, QStringLiteral("/rest/v1/branches"));
        QCOMPARE(apply.query().queryItemValue("id"), QStringLiteral("eq.4"));
        // The stored edit also carries tenant_id, which is filtered out, so phone is all that
        // reaches the branch.
        QCOMPARE(bodyOf(apply), Json::parse(R"({"phone":"2"})"));
        const RecordedRequest& review = _server->requests()[2];
        QCOMPARE(review.method, QByteArray("PATCH"));
        // The filter on pending makes the closing update conditional: if somebody else decided the
        // edit in the meantime, it matches no row and leaves that decision standing.
        QCOMPARE(review.query().queryItemValue("status"), QStringLiteral("eq.pending"));
        // The pinned time is written in UTC with milliseconds, so 09:00:00Z becomes 09:00:00.000Z.
        QCOMPARE(bodyOf(review), Json::parse(R"({"status":"approved","reviewed_by":"u-manager",
            "reviewed_by_name":"manager@example.com","reviewed_at":"2026-03-10T09:00:00.000Z"})"));
    }

    void approvingEmptyChangesOnlyMarksIt()
    {
        // A null in changes is treated like an empty set. There is nothing to write to the
        // employee, so the read is followed directly by the status update.
        _server->enqueue(ScriptedResponse::json(200,
            R"([{"id":"pe2","status":"pending","target_table":"employees","target_id":"e1","changes":null}])"));
        _server->enqueue(ScriptedResponse::json(204, ""));
        waitTask(EditApproval::approve(Json::parse(R"({"id":"pe2"})")));
        QCOMPARE(_server->requests().size(), 2);
        QCOMPARE(_server->requests()[1].path, QStringLiteral("/rest/v1/pending_edits"));
    }

    void approvingTwiceAppliesOnce()
    {
        _server->enqueue(ScriptedResponse::json(
            200, R"([{"id":"pe3","status":"approved","target_table":"employees","target_id":"e1",
                     "changes":{"name":{"new":"X"}}}])"));
        // The refusal depends on the status just read from the server, so an outdated list on the
        // caller's side cannot apply the edit again.
        QVERIFY_THROWS_EXCEPTION(
            EditApprovalRefused, waitTask(EditApproval::approve(Json::parse(R"({"id":"pe3"})"))));
        QCOMPARE(_server->requests().size(), 1); // read only: nothing applied, nothing re-reviewed
    }

    void approvingAMissingEditIsRefused()
    {
        // A missing row is answered with 200 and an empty array, not with an error status, so the
        // emptiness itself has to lead to the refusal.
        _server->enqueue(ScriptedResponse::json(200, "[]"));
        QVERIFY_THROWS_EXCEPTION(
            EditApprovalRefused, waitTask(EditApproval::approve(Json::parse(R"({"id":"gone"})"))));
        QCOMPARE(_server->requests().size(), 1);
    }

    void failedApplyLeavesTheEditPending()
    {
        _server->enqueue(ScriptedResponse::json(
            200, R"([{"id":"pe4","status":"pending","target_table":"employees","target_id":"e1",
                     "changes":{"name":{"new":"X"}}}])"));
        // This denies the second request, the update of the employee. The status is written only
        // after that update succeeds, so the edit stays pending and can be approved again later.
        _server->enqueue(ScriptedResponse::json(403, R"({"code":"42501","message":"denied"})"));
        QVERIFY_THROWS_EXCEPTION(platform::backend::DatabaseError,
            waitTask(EditApproval::approve(Json::parse(R"({"id":"pe4"})"))));
        QCOMPARE(_server->requests().size(), 2);
    }

    void rejectMarksOnlyAPendingEdit()
    {
        _server->enqueue(ScriptedResponse::json(204, ""));
        waitTask(EditApproval::reject(Json::parse(R"({"id":"pe5","target_table":"employees"})")));
        // Rejecting needs no read first: a single update carries both the id and the pending
        // filter, so an edit that was already decided is not matched.
        QCOMPARE(_server->requests().size(), 1);
        const RecordedRequest& r = _server->requests()[0];
        QCOMPARE(r.path, QStringLiteral("/rest/v1/pending_edits"));
        QCOMPARE(r.query().queryItemValue("id"), QStringLiteral("eq.pe5"));
        QCOMPARE(r.query().queryItemValue("status"), QStringLiteral("eq.pending"));
        QCOMPARE(bodyOf(r)["status"], Json("rejected"));
    }
};

QUILLORA_TEST(TestEditApprovalLoopback)
#include "test_edit_approval_loopback.moc"
