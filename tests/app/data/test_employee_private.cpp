/*
 * Checks the steps that add private employee fields to rows already read: collectIds gathers the
 * ids to ask for, readAnswer turns the JSON answer into a map by id, and apply writes the mapped
 * fields into the rows. The steps are called directly on literal JSON, so no request is made.
 */
#include "app/data/employee_private.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::EmployeePrivate;
using app::Json;
using app::Rows;

namespace {

Rows rowsOf(const char* json)
{
    Rows out;
    for (const Json& r : Json::parse(json))
        out.push_back(r);
    return out;
}

// One full entry, one with a salary as text and most fields absent, and one that is not an object
// and has to be dropped.
const char* kAnswer = R"({
  "e1": {"salary": 9000, "bank_name": "QNB", "bank_account": "123", "national_id": "2990101"},
  "e2": {"salary": "7000.5", "ins_sal": 5000},
  "e3": "not an object"
})";

} // namespace

class TestEmployeePrivate : public QObject {
    Q_OBJECT
private slots:
    void fieldsInOrder()
    {
        QCOMPARE(EmployeePrivate::fields(),
            QStringList({ "salary", "ins_sal", "bank_name", "bank_account", "bank_code", "bank_ledger",
                "bank_id", "national_id", "insurance_no" }));
    }

    // Ids come out in order of first appearance. The number 7 becomes text, the repeated e1
    // collapses, and null or missing ids are skipped.
    void idsAreDistinctTexts()
    {
        const Rows rows
            = rowsOf(R"([{"id":"e1"},{"id":"e1"},{"id":7},{"id":null},{"name":"x"},{"id":"e2"}])");
        QCOMPARE(EmployeePrivate::collectIds(rows, "id"), QStringList({ "e1", "7", "e2" }));
        QVERIFY(EmployeePrivate::collectIds(rowsOf(R"([{"name":"a"},{"id":null}])"), "id").isEmpty());
    }

    void answerOnlyKeepsObjects()
    {
        const auto answer = EmployeePrivate::readAnswer(Json::parse(kAnswer));
        QCOMPARE(answer.size(), size_t(2));
        QVERIFY(answer.count("e1") && answer.count("e2"));
        // An answer that is not an object gives an empty map, not an error.
        QVERIFY(EmployeePrivate::readAnswer(Json::parse("[1,2]")).empty());
        QVERIFY(EmployeePrivate::readAnswer(Json()).empty());
    }

    void mergeWritesEveryFieldAndVisibility()
    {
        Rows rows = rowsOf(R"([{"id":"e1","name":"A","salary":1},{"id":"e1","name":"A again"},
                                {"id":"e9","salary":123,"bank_name":"old"},{"id":"e3"},{"name":"no id"}])");
        // With default options the id is read from "id" and the fields land on the row itself.
        EmployeePrivate::apply(rows, EmployeePrivate::readAnswer(Json::parse(kAnswer)), {});
        QCOMPARE(rows[0]["salary"], Json(9000));
        QCOMPARE(rows[0]["bank_name"], Json("QNB"));
        QVERIFY(rows[0]["bank_code"].is_null()); // the answer lacks it
        QCOMPARE(rows[0]["_private_visible"], Json(true));
        QCOMPARE(rows[1]["salary"], Json(9000)); // same id, same fields
        QCOMPARE(rows[1]["name"], Json("A again"));
        // Absent from the answer: earlier values replaced by nothing.
        QVERIFY(rows[2]["salary"].is_null());
        QVERIFY(rows[2]["bank_name"].is_null());
        QCOMPARE(rows[2]["_private_visible"], Json(false));
        QCOMPARE(rows[3]["_private_visible"], Json(false)); // its entry was not an object
        QCOMPARE(rows[4]["_private_visible"], Json(false));
        // Even a row without an id gets the full set of keys. The check uses contains because
        // operator[] on a mutable Json object inserts a null for a missing key.
        for (const QString& f : EmployeePrivate::fields())
            QVERIFY(rows[4].contains(f.toStdString()));
    }

    void mergeIntoEmbeddedEmployee()
    {
        // Here the id sits on the outer row while the fields belong in the embedded record, so the
        // two options name different keys.
        Rows rows = rowsOf(R"([{"employee_id":"e2","employees":{"name":"B"}},
                                {"employee_id":"e1","employees":null},
                                {"employee_id":"e1"}])");
        EmployeePrivate::MergeOptions options;
        options.idKey = "employee_id";
        options.nested = "employees";
        QCOMPARE(EmployeePrivate::collectIds(rows, options.idKey), QStringList({ "e2", "e1" }));
        EmployeePrivate::apply(rows, EmployeePrivate::readAnswer(Json::parse(kAnswer)), options);
        // The value is carried over as it came, still text, with no conversion to a number.
        QCOMPARE(rows[0]["employees"]["salary"], Json("7000.5"));
        QCOMPARE(rows[0]["employees"]["_private_visible"], Json(true));
        QVERIFY(!rows[0].contains("salary"));
        // A missing or non-record embed is left untouched.
        QVERIFY(rows[1]["employees"].is_null());
        // Although e1 is in the answer, no "employees" object is created to hold its fields.
        QCOMPARE(rows[2], Json::parse(R"({"employee_id":"e1"})"));
    }
};

QUILLORA_TEST(TestEmployeePrivate)
#include "test_employee_private.moc"
