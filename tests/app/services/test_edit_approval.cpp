/*
 * Pins the rules of edit approval that need no server: which fields count as changed, which
 * columns of a stored edit may reach the target record, which edits are refused, and how an
 * outcome reads to the user. changeSet() produces old/new pairs for each field, and approvalOf()
 * takes pairs of that same shape and keeps just the new values. Documents are written as JSON text
 * in the data rows and parsed in the test functions.
 */
#include "app/services/edit_approval.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::EditApproval;
using app::EditApprovalRefused;
using app::Json;

class TestEditApproval : public QObject {
    Q_OBJECT
private slots:
    void changeSets_data()
    {
        QTest::addColumn<QByteArray>("loaded");
        QTest::addColumn<QByteArray>("edited");
        QTest::addColumn<QByteArray>("changes");
        // Null and empty text count as the same, and two numbers compare by value, so merely
        // opening and saving a form yields no change.
        QTest::newRow("null phone against empty field, 1500 against 1500.0")
            << QByteArray(R"({"phone":null,"salary":1500,"name":"Mona"})")
            << QByteArray(R"({"phone":"","salary":1500.0,"name":"Mona"})") << QByteArray("{}");
        // The name is absent from the edited side and is still not reported: only fields that the
        // form supplies can change.
        QTest::newRow("missing column against empty text")
            << QByteArray(R"({"name":"Mona"})") << QByteArray(R"({"location":""})") << QByteArray("{}");
        QTest::newRow("number 5 against text 5")
            << QByteArray(R"({"n":5})") << QByteArray(R"({"n":"5"})") << QByteArray("{}");
        // Unchanged fields stay out of the set, so a later approval cannot write back outdated
        // values for them.
        QTest::newRow("one field changed, values kept as they were")
            << QByteArray(R"({"name":"Mona","phone":"0100","salary":1500})")
            << QByteArray(R"({"name":"Mona","phone":"0111","salary":1500})")
            << QByteArray(R"({"phone":{"old":"0100","new":"0111"}})");
        QTest::newRow("number against another number")
            << QByteArray(R"({"salary":1500})") << QByteArray(R"({"salary":1750.5})")
            << QByteArray(R"({"salary":{"old":1500,"new":1750.5}})");
        // Clearing a field that had a value is a real change, and null is kept as null in the
        // pair.
        QTest::newRow("value cleared to null")
            << QByteArray(R"({"hire_date":"2024-01-01"})") << QByteArray(R"({"hire_date":null})")
            << QByteArray(R"({"hire_date":{"old":"2024-01-01","new":null}})");
        // A number and a text are not compared by numeric value: 5 matches "5" above, but 1500.0
        // does not match "1500".
        QTest::newRow("whole real against integer text differs")
            << QByteArray(R"({"salary":1500.0})") << QByteArray(R"({"salary":"1500"})")
            << QByteArray(R"({"salary":{"old":1500.0,"new":"1500"}})");
        // A field without a loaded value gets null as its old value, so both halves of the pair
        // are present.
        QTest::newRow("new column") << QByteArray(R"({})") << QByteArray(R"({"department":"Kitchen"})")
                                    << QByteArray(R"({"department":{"old":null,"new":"Kitchen"}})");
    }
    void changeSets()
    {
        QFETCH(QByteArray, loaded);
        QFETCH(QByteArray, edited);
        QFETCH(QByteArray, changes);
        const Json got
            = EditApproval::changeSet(Json::parse(loaded.toStdString()), Json::parse(edited.toStdString()));
        // The expected text is parsed and dumped again so that spacing plays no part. Comparing
        // dumps also keeps number forms apart, such as 1500 and 1500.0.
        QCOMPARE(QString::fromStdString(got.dump()),
            QString::fromStdString(Json::parse(changes.toStdString()).dump()));
    }

    void approvalOfPendingEmployeeEdit()
    {
        // Four changes go in and two come out: phone and salary pass, while tenant_id and
        // is_active are dropped without an error.
        const Json stored = Json::parse(R"({"id":"pe1","status":"pending","target_table":"employees",
            "target_id":"e7","changes":{"phone":{"old":"1","new":"2"},"salary":{"old":1,"new":9000},
            "tenant_id":{"old":"t1","new":"t2"},"is_active":{"old":true,"new":false}}})");
        const EditApproval::Approval a = EditApproval::approvalOf(stored);
        QCOMPARE(a.table, QStringLiteral("employees"));
        // The id keeps its JSON type, since a target may be keyed by text such as "e7" or by a
        // number such as 3.
        QCOMPARE(a.targetId, Json("e7"));
        // Only the columns the edit form changes reach the record.
        QCOMPARE(QString::fromStdString(a.values.dump()), QStringLiteral(R"({"phone":"2","salary":9000})"));
    }

    void approvalOfBranchEditAndEmptyChanges()
    {
        // The pair for manager_phone has no old value; the new one alone is enough for an
        // approval.
        const Json stored = Json::parse(R"({"id":"pe2","status":"pending","target_table":"branches",
            "target_id":3,"changes":{"location":{"old":"a","new":"b"},"manager_phone":{"new":"0100"}}})");
        QCOMPARE(QString::fromStdString(EditApproval::approvalOf(stored).values.dump()),
            QStringLiteral(R"({"location":"b","manager_phone":"0100"})"));
        // A pending edit without any changes is not refused. It gives an empty set of values,
        // which the caller can tell from a refusal because a refusal throws.
        const Json empty
            = Json::parse(R"({"id":"pe3","status":"pending","target_table":"branches","target_id":3})");
        QVERIFY(EditApproval::approvalOf(empty).values.empty());
    }

    void approvalRefused_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("already approved")
            << QByteArray(R"({"status":"approved","target_table":"employees","target_id":"e1"})");
        QTest::newRow("rejected") << QByteArray(
            R"({"status":"rejected","target_table":"branches","target_id":1})");
        // The status must be present and equal to pending; a missing one is not taken as pending.
        QTest::newRow("no status") << QByteArray(R"({"target_table":"branches","target_id":1})");
        // Even a pending edit is refused when its target is neither employees nor branches, so a
        // role in profiles cannot be changed this way.
        QTest::newRow("another table")
            << QByteArray(R"({"status":"pending","target_table":"profiles","target_id":"u1",)"
                          R"("changes":{"role":{"new":"owner"}}})");
    }
    void approvalRefused()
    {
        QFETCH(QByteArray, stored);
        QVERIFY_THROWS_EXCEPTION(
            EditApprovalRefused, EditApproval::approvalOf(Json::parse(stored.toStdString())));
    }

    void warningText()
    {
        // The reason is set in brackets between fixed words, which lets other tests recognise the
        // warning by its beginning and end.
        QCOMPARE(EditApproval::alertWarning("No connection"),
            QStringLiteral("approver alert not posted (No connection) — tell the owner/GM directly"));
    }

    void outcomeTexts()
    {
        // The optional has three meanings: empty for nothing changed, true for written directly,
        // false for filed for approval.
        QCOMPARE(EditApproval::outcomeText(std::nullopt, QString()), QStringLiteral("No changes"));
        // A warning is dropped when the edit was saved directly, since no approver had to be
        // alerted.
        QCOMPARE(EditApproval::outcomeText(true, QStringLiteral("ignored")), QStringLiteral("Saved"));
        QCOMPARE(EditApproval::outcomeText(false, QString()), QStringLiteral("Sent for owner/GM approval"));
        // The warning is appended after a dash only when it is not empty; the line before shows
        // the text without one.
        QCOMPARE(EditApproval::outcomeText(false, EditApproval::alertWarning("No connection")),
            QStringLiteral("Sent for owner/GM approval — approver alert not posted (No connection) — tell the owner/GM directly"));
        QCOMPARE(EditApproval::sentForApprovalColor().name(), QStringLiteral("#bf5b21"));
    }
};

QUILLORA_TEST(TestEditApproval)
#include "test_edit_approval.moc"
