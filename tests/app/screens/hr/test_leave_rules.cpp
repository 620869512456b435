/*
 * Checks the arithmetic of leave days and balances, the refusals around a request, and the order
 * in which a decision writes to the backend. The pure functions are called directly, several of
 * them over data rows of input and expected result. The decision cases run decideLeave against a
 * loopback HTTP server: they queue the replies first, run the task to its end, then read the
 * recorded requests by index, so the order of replies and requests is part of the check. The
 * server and the decider source outlive a test body, and cleanup clears both.
 */
#include "app/app_state.h"
#include "app/screens/hr/leave_data.h"
#include "app/utils/values.h"
#include "tests/app/data/loopback_backend.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>
#include <QTimeZone>

#include <cmath>

using app::Json;
using app::Rows;
using testsupport::ScriptedResponse;
using testsupport::waitTask;

namespace {

Json leaveRulesJson(const char* text)
{
    return Json::parse(text);
}

// The decider the tests name, in place of the signed-in user.
void leaveRulesDecider(const QString& role, const QString& employeeId)
{
    // Both strings are captured by value because the source is called later, from inside
    // decideLeave, when this helper's arguments are gone. The setting stays in force until cleanup
    // resets it.
    app::leaveDeciderSource() = [role, employeeId]() -> QCoro::Task<app::LeaveDecider> {
        co_return app::LeaveDecider { role, employeeId };
    };
}

// Runs from 2025 into 2026, five days counting both ends. The whole request is booked on the year
// of from_date, so it belongs to the 2025 entitlement below.
const char* kLeaveRulesPending = R"({"id":"r1","employee_id":"e1","leave_type":"Annual",
    "from_date":"2025-12-29","to_date":"2026-01-02","days":5,"status":"pending"})";
// Leaves 21 + 2 - 3 = 20 days. Approving r1 raises taken_days from 3 to 8.
const char* kLeaveRulesEntitlements = R"([{"id":"ent1","employee_id":"e1","year":2025,"leave_type":"Annual",
    "entitled_days":21,"carried_over":2,"taken_days":3}])";

} // namespace

class TestLeaveRules : public QObject {
    Q_OBJECT
    testsupport::LoopbackHttpServer* _server = nullptr;

private slots:
    // Runs after each test function and each data row. Deleting null does nothing, so cases
    // without a server need no check, and resetting the pointer keeps the next run from deleting
    // the same server twice. A decider source left set would answer for the cases that follow.
    void cleanup()
    {
        delete _server;
        _server = nullptr;
        app::leaveDeciderSource() = nullptr;
    }

    void dayCount_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("days");
        // Three days in December and two in January: both end dates count, and the change of year
        // makes no difference.
        QTest::newRow("over the year end") << QDate(2025, 12, 29) << QDate(2026, 1, 2) << 5;
        QTest::newRow("three days") << QDate(2026, 3, 3) << QDate(2026, 3, 5) << 3;
        QTest::newRow("one day") << QDate(2026, 3, 3) << QDate(2026, 3, 3) << 1;
        // Here the inclusive count, end minus start plus one, is -1 + 1 = 0.
        QTest::newRow("to before from") << QDate(2026, 3, 3) << QDate(2026, 3, 2) << 0;
        // 2028 is a leap year, so 28 and 29 February and 1 March are counted.
        QTest::newRow("over 29 February") << QDate(2028, 2, 28) << QDate(2028, 3, 1) << 3;
    }
    void dayCount()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, days);
        QCOMPARE(app::leaveDayCount(from, to), days);
    }

    void annualEntitlement_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<int>("expected");
        // The higher figure starts at exactly 3650 days of service, not at the tenth calendar
        // anniversary. Counted back from 10 March 2026 that is a hire on 12 March 2016, two days
        // short of ten calendar years.
        QTest::newRow("3650 days") << 3650 << 30;
        QTest::newRow("3649 days") << 3649 << 21;
        QTest::newRow("twenty years") << 7300 << 30;
        QTest::newRow("a year") << 365 << 21;
        // A hire date still to come means negative service and yields the lower figure, not an
        // error.
        QTest::newRow("future hire") << -30 << 21;
    }
    void annualEntitlement()
    {
        QFETCH(int, daysAgo);
        QFETCH(int, expected);
        const QTimeZone cairo("Africa/Cairo");
        // A fixed moment keeps the two rows beside the limit exact; with the real clock the hire
        // date below would still move along, but the case could not be traced by hand.
        const QDateTime now(QDate(2026, 3, 10), QTime(9, 0), cairo);
        const QString hire = now.date().addDays(-daysAgo).toString(Qt::ISODate);
        QCOMPARE(app::leaveAnnualEntitlement(hire, now), expected);
    }
    // A missing, unreadable or null hire date falls back to 21 days. The result does not depend on
    // the current time, so the real clock will do here.
    void annualEntitlementOfUnreadableDates()
    {
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(app::leaveAnnualEntitlement(std::nullopt, now), 21);
        QCOMPARE(app::leaveAnnualEntitlement(QStringLiteral("not a date"), now), 21);
        QCOMPARE(app::leaveAnnualEntitlement(QString(), now), 21);
    }

    void balanceRows()
    {
        const QDateTime now(QDate(2026, 3, 10), QTime(9, 0), QTimeZone("Africa/Cairo"));
        const Rows employees = app::rowsOf(leaveRulesJson(R"([
            {"id":"e1","name":"Mona","hire_date":"2014-01-01"},
            {"id":"e2","name":"Karim","hire_date":"2025-01-01"},
            {"id":"e3","name":"Hany"}])"));
        // Covers what the sum must cope with: fractions, several rows for one employee, an
        // employee_id that is not in the list, and days that are null.
        const Rows approved = app::rowsOf(leaveRulesJson(R"([
            {"employee_id":"e2","days":2.5},{"employee_id":"e2","days":0.5},{"employee_id":"e2","days":21},
            {"employee_id":"gone","days":4},{"employee_id":"e1","days":null}])"));
        // One row comes back for each employee, in the order given, so the indexes below stand for
        // e1, e2 and e3. The approved days of "gone" add no row.
        const Rows rows = app::leaveBalanceRows(employees, approved, now);
        QCOMPARE(int(rows.size()), 3);
        // Hired in 2014, so past 3650 days. The only approved row of e1 has null days, which
        // counts as 0.
        QCOMPARE(app::rowNumber(rows[0], "entitlement"), 30.0);
        QCOMPARE(app::rowNumber(rows[0], "taken"), 0.0);
        // 2.5 counts 2, 0.5 counts 0: 23 taken of 21 leaves -2.
        QCOMPARE(app::rowNumber(rows[1], "taken"), 23.0);
        QCOMPARE(app::rowNumber(rows[1], "balance"), -2.0);
        // No hire_date gives 21, and without approved days the balance is the same 21.
        QCOMPARE(app::rowNumber(rows[2], "balance"), 21.0);
        QCOMPARE(app::rowText(rows[2], "name"), QStringLiteral("Hany"));
    }

    void remainingAndFilter()
    {
        const Rows ent = app::rowsOf(leaveRulesJson(kLeaveRulesEntitlements));
        // Entitled plus carried over less taken: 21 + 2 - 3 = 20.
        QCOMPARE(app::leaveRemaining(ent, QStringLiteral("e1"), 2025, QStringLiteral("Annual")), 20.0);
        // No row for that year or type gives NaN, which keeps "nothing recorded" apart from a true
        // balance of 0. NaN compares unequal to itself, hence isnan.
        QVERIFY(std::isnan(app::leaveRemaining(ent, QStringLiteral("e1"), 2026, QStringLiteral("Annual"))));
        QVERIFY(std::isnan(app::leaveRemaining(ent, QStringLiteral("e1"), 2025, QStringLiteral("Sick"))));
        const Rows requests = app::rowsOf(leaveRulesJson(R"([{"id":"a"},{"id":"b","status":"approved"},
            {"id":"c","status":"cancelled"},{"id":"d","status":"pending"}])"));
        // Request a has no status and counts as pending, together with d. The word "all" is no
        // status but switches the filter off.
        QCOMPARE(int(app::leaveFiltered(requests, QStringLiteral("pending")).size()), 2);
        QCOMPARE(int(app::leaveFiltered(requests, QStringLiteral("approved")).size()), 1);
        QCOMPARE(int(app::leaveFiltered(requests, QStringLiteral("all")).size()), 4);
    }

    void typedDaysAreStrict_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("whole") << QStringLiteral("5") << true;
        QTest::newRow("half") << QStringLiteral("1.5") << true;
        // Zero is accepted; the refusals below are for text that is not a plain number and for
        // values below zero.
        QTest::newRow("zero") << QStringLiteral("0") << true;
        // A decimal comma is refused rather than read as 1 or 15, so the person filing must type
        // 1.5.
        QTest::newRow("comma") << QStringLiteral("1,5") << false;
        QTest::newRow("letters") << QStringLiteral("abc") << false;
        QTest::newRow("negative") << QStringLiteral("-2") << false;
        QTest::newRow("empty") << QString() << false;
    }
    // Only daysText varies, and the other fields are valid, so a refusal can come from nothing
    // else. Refusal is signalled by LeaveRefused; no row is produced then, and the row checks are
    // left out.
    void typedDaysAreStrict()
    {
        QFETCH(QString, days);
        QFETCH(bool, accepted);
        app::LeaveDraft d;
        d.employeeId = QStringLiteral("e1");
        d.from = QDate(2026, 3, 3);
        d.to = QDate(2026, 3, 5);
        d.daysText = days;
        d.notes = QStringLiteral("  ");
        bool ok = true;
        Json row;
        try {
            row = app::leaveRequestRow(d);
        } catch (const app::LeaveRefused&) {
            ok = false;
        }
        QCOMPARE(ok, accepted);
        if (ok) {
            // Notes holding only blanks are stored as null, not as an empty text.
            QVERIFY(row["notes"].is_null());
            QCOMPARE(row["status"], Json("pending"));
            QCOMPARE(row["from_date"], Json("2026-03-03"));
        }
    }

    // The request belongs to e1 in each row, so "me" decides whether it is the person's own. Of
    // the roles tried, only the owner may decide their own request.
    void mayDecide_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("me");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("manager, own request") << QStringLiteral("manager") << QStringLiteral("e1") << false;
        QTest::newRow("gm, own request") << QStringLiteral("gm") << QStringLiteral("e1") << false;
        QTest::newRow("owner, own request") << QStringLiteral("owner") << QStringLiteral("e1") << true;
        QTest::newRow("manager, another's") << QStringLiteral("manager") << QStringLiteral("e2") << true;
        // Without a linked employee the decider cannot be matched to the requester, and the
        // request counts as someone else's.
        QTest::newRow("no employee link") << QStringLiteral("manager") << QString() << true;
    }
    void mayDecide()
    {
        QFETCH(QString, role);
        QFETCH(QString, me);
        QFETCH(bool, allowed);
        QCOMPARE(app::leaveMayDecide(role, me, QStringLiteral("e1")), allowed);
    }

    // A manager signed in as the requester is refused before anything is written.
    void selfDecisionIsRefused()
    {
        _server = new testsupport::LoopbackHttpServer(this);
        testsupport::useLoopbackBackend(*_server);
        testsupport::signInLoopback(*_server, "u-mona", "mona@example.com");
        app::AppState::instance().applyBootstrap(Json { { "membership_role", "manager" } }, {});
        // With no source set, decideLeave works out the decider from the signed-in account, so the
        // role must be applied first and the employee looked up.
        app::leaveDeciderSource() = nullptr;
        // Answers that lookup with e1, the employee who filed the request.
        _server->enqueue(ScriptedResponse::json(200, R"([{"id":"e1"}])"));
        bool refused = false;
        try {
            waitTask(app::decideLeave(leaveRulesJson(kLeaveRulesPending), QStringLiteral("approved"),
                app::rowsOf(leaveRulesJson(kLeaveRulesEntitlements))));
        } catch (const app::LeaveRefused&) {
            refused = true;
        }
        QVERIFY(refused);
        // The lookup by e-mail is the only request: the refusal comes before the entitlement or
        // the status is touched.
        QCOMPARE(_server->requests().size(), 1);
        QCOMPARE(_server->requests()[0].method, QByteArray("GET"));
        QCOMPARE(_server->requests()[0].query().queryItemValue("email", QUrl::FullyDecoded),
            QStringLiteral("eq.mona@example.com"));
    }

    // The entitlement moves first; a status write that fails puts it back.
    void failedStatusRollsTheBalanceBack()
    {
        _server = new testsupport::LoopbackHttpServer(this);
        testsupport::useLoopbackBackend(*_server);
        testsupport::signInLoopback(*_server, "u-owner", "owner@example.com");
        leaveRulesDecider(QStringLiteral("owner"), QStringLiteral("e9"));
        // Replies are used in the order queued: the entitlement write finds its row, the status
        // write fails, the entitlement write back finds its row again.
        _server->enqueue(ScriptedResponse::json(200, R"([{"id":"ent1"}])"));
        _server->enqueue(ScriptedResponse::json(500, R"({"code":"XX000","message":"status write failed"})"));
        _server->enqueue(ScriptedResponse::json(200, R"([{"id":"ent1"}])"));
        bool failed = false;
        try {
            waitTask(app::decideLeave(leaveRulesJson(kLeaveRulesPending), QStringLiteral("approved"),
                app::rowsOf(leaveRulesJson(kLeaveRulesEntitlements))));
        } catch (...) {
            failed = true;
        }
        QVERIFY(failed);
        const auto& reqs = _server->requests();
        QCOMPARE(reqs.size(), 3);
        QCOMPARE(reqs[0].path, QStringLiteral("/rest/v1/leave_entitlements"));
        // 3 days taken plus the 5 of the request.
        QCOMPARE(Json::parse(reqs[0].body.toStdString())["taken_days"].get<double>(), 8.0);
        // Only over the days taken as loaded.
        QCOMPARE(reqs[0].query().queryItemValue("taken_days"), QStringLiteral("eq.3"));
        QCOMPARE(reqs[1].path, QStringLiteral("/rest/v1/leave_requests"));
        // The status is written only over a pending request, so a decision made elsewhere is not
        // overwritten.
        QCOMPARE(reqs[1].query().queryItemValue("status"), QStringLiteral("eq.pending"));
        QCOMPARE(reqs[2].path, QStringLiteral("/rest/v1/leave_entitlements"));
        QCOMPARE(Json::parse(reqs[2].body.toStdString())["taken_days"].get<double>(), 3.0);
        // The way back is guarded too: 3 is written only where the value is still the 8 set by the
        // first write, so a change made in between is not lost.
        QCOMPARE(reqs[2].query().queryItemValue("taken_days"), QStringLiteral("eq.8"));
    }

    // A request decided elsewhere meanwhile: no row changes, the balance is put back.
    void alreadyDecidedRollsBack()
    {
        _server = new testsupport::LoopbackHttpServer(this);
        testsupport::useLoopbackBackend(*_server);
        testsupport::signInLoopback(*_server, "u-owner", "owner@example.com");
        leaveRulesDecider(QStringLiteral("owner"), {});
        // No entitlement row: one is created, then removed again.
        _server->enqueue(ScriptedResponse::json(201, R"([{"id":"new1"}])"));
        // An empty list means the status write matched no pending row. That is a normal reply, so
        // the outcome is returned and nothing is thrown.
        _server->enqueue(ScriptedResponse::json(200, "[]"));
        _server->enqueue(ScriptedResponse::json(200, "[]"));
        const app::LeaveDecisionOutcome outcome
            = waitTask(app::decideLeave(leaveRulesJson(kLeaveRulesPending), QStringLiteral("approved"), {}));
        QCOMPARE(outcome, app::LeaveDecisionOutcome::AlreadyDecided);
        const auto& reqs = _server->requests();
        QCOMPARE(reqs.size(), 3);
        QCOMPARE(reqs[0].method, QByteArray("POST"));
        const Json made = Json::parse(reqs[0].body.toStdString());
        // All five days go to 2025, the year of from_date, although two of them fall in 2026.
        QCOMPARE(made["year"].get<int>(), 2025);
        QCOMPARE(made["taken_days"].get<double>(), 5.0);
        QCOMPARE(made["entitled_days"].get<double>(), 0.0);
        // A row made for this decision is deleted by the id the server returned, instead of being
        // left behind with 0 days taken.
        QCOMPARE(reqs[2].method, QByteArray("DELETE"));
        QCOMPARE(reqs[2].query().queryItemValue("id"), QStringLiteral("eq.new1"));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// class.
QUILLORA_TEST(TestLeaveRules)
#include "test_leave_rules.moc"
