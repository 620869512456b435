/*
 * Checks the rules behind the people screens: attendance, staff records, the profile form,
 * dashboard figures, links and Arabic wording. The functions are called directly with small JSON
 * rows or models and their results compared, so no screen, backend or demo data is involved. The
 * state they share is the interface language in AppState, which a test switches for Arabic and
 * then sets back to English. Many cases sit right at a limit or use null, missing or malformed
 * values, and the expected result there is the rule itself.
 */
#include "app/app_state.h"
#include "app/domain/hr/employee_model.h"
#include "app/screens/hr/contracts_screen.h"
#include "app/screens/hr/payroll_history_screen.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/screens/hr/training_models.h"
#include "app/services/edit_approval.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using app::Rows;

namespace {

// The defaults make an employee without findings, so a test changes just the argument it is about.
// Passing {} as the phone means no phone at all and not the default number.
app::EmpModel peopleEmp(const char* name, const char* role = "Waiter",
    std::optional<QString> phone = QStringLiteral("01001234567"),
    const char* branch = "00000000-0000-0000-0000-000000000101", const char* joined = "2024-05-01")
{
    app::EmpModel m;
    m.id = QStringLiteral("e");
    m.name = QString::fromUtf8(name);
    m.role = QString::fromUtf8(role);
    m.branchId = QString::fromLatin1(branch);
    m.joined = QString::fromLatin1(joined);
    m.phone = std::move(phone);
    return m;
}

} // namespace

class TestPeopleRules : public QObject {
    Q_OBJECT
private slots:
    // A clock-out within 90 seconds of the clock-in is not taken as the end of the shift. The rows
    // test both sides of that limit and times that can't be read.
    void onShiftAroundNinetySeconds_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::addColumn<bool>("onShift");
        QTest::newRow("no clock-out") << "2026-03-10T09:00:00.000"
                                      << "" << true;
        // The limit is inclusive: exactly 90 seconds still counts as on shift.
        QTest::newRow("90 s double punch") << "2026-03-10T09:00:00.000"
                                           << "2026-03-10T09:01:30.000" << true;
        // One second more and the clock-out is taken as real.
        QTest::newRow("91 s is done") << "2026-03-10T09:00:00.000"
                                      << "2026-03-10T09:01:31.000" << false;
        // A clock-out before the clock-in can't end the shift, so the person is still counted as
        // in.
        QTest::newRow("out before in") << "2026-03-10T09:00:00.000"
                                       << "2026-03-10T08:00:00.000" << true;
        // Unreadable text is treated like no clock-out.
        QTest::newRow("unreadable out") << "2026-03-10T09:00:00.000"
                                        << "later" << true;
        // Without a readable clock-in there is no shift to be on, even though a clock-out is
        // missing as well.
        QTest::newRow("unreadable in") << "soon"
                                       << "" << false;
    }
    void onShiftAroundNinetySeconds()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QFETCH(bool, onShift);
        // The clock_out key is added only when there is a value, so the first and last rows test a
        // missing key and not an empty text.
        Json row { { "clock_in", in.toStdString() } };
        if (!out.isEmpty())
            row["clock_out"] = out.toStdString();
        QCOMPARE(app::attendanceStillIn(row), onShift);
    }

    // People still on shift come first and those who have left come last; within the first group
    // the latest clock-in leads.
    void todayOrderAndBranchFilter()
    {
        const Rows today = Json::parse(R"([
            {"id":"a","branch_id":"b1","clock_in":"2026-03-10T08:00:00","clock_out":"2026-03-10T16:00:00"},
            {"id":"b","branch_id":"b1","clock_in":"2026-03-10T09:00:00"},
            {"id":"c","branch_id":null,"clock_in":"2026-03-10T10:00:00"},
            {"id":"d","branch_id":"b2","clock_in":"2026-03-10T07:00:00"}])")
                               .get<Rows>();
        QStringList order;
        for (const Json& r : app::attendanceFiltered(today, std::nullopt))
            order << app::rowText(r, "id");
        // c, b and d are in since 10:00, 09:00 and 07:00. a came at 08:00, before b but after d,
        // and is still last because of the clock-out at 16:00.
        QCOMPARE(order, QStringList({ "c", "b", "d", "a" }));
        order.clear();
        for (const Json& r : app::attendanceFiltered(today, QStringLiteral("b1")))
            order << app::rowText(r, "id");
        // A row without a branch is hidden by any filter.
        QCOMPARE(order, QStringList({ "b", "a" }));
    }

    // A phone may have 10 to 13 characters, and the plus sign counts as one of them. Each limit is
    // tested together with the first length beyond it.
    void phoneLengthRule_data()
    {
        QTest::addColumn<std::optional<QString>>("phone");
        QTest::addColumn<QString>("issue");
        QTest::newRow("10") << std::optional<QString>(QStringLiteral("0100123456")) << QString();
        // A plus and twelve digits, which is the longest form accepted.
        QTest::newRow("13") << std::optional<QString>(QStringLiteral("+201001234567")) << QString();
        QTest::newRow("9") << std::optional<QString>(QStringLiteral("010012345"))
                           << QStringLiteral("Abnormal phone length");
        QTest::newRow("14") << std::optional<QString>(QStringLiteral("+2010012345678"))
                            << QStringLiteral("Abnormal phone length");
        // Blanks are text, so they give a phone of the wrong length and not a missing one.
        QTest::newRow("blanks only") << std::optional<QString>(QStringLiteral("   "))
                                     << QStringLiteral("Abnormal phone length");
        // Empty text and no value lead to the same finding, although the model keeps the two
        // apart.
        QTest::newRow("empty") << std::optional<QString>(QString()) << QStringLiteral("Missing phone");
        QTest::newRow("none") << std::optional<QString>() << QStringLiteral("Missing phone");
    }
    void phoneLengthRule()
    {
        QFETCH(std::optional<QString>, phone);
        QFETCH(QString, issue);
        const QStringList issues = peopleEmp("Mona Adel", "Waiter", phone).issues();
        // The whole list is compared, so an unexpected extra finding fails the test as well.
        QCOMPARE(issues, issue.isEmpty() ? QStringList() : QStringList { issue });
    }

    void nameChecksAndCleanName()
    {
        // One leading blank and a doubled one in the middle give two separate findings, and
        // cleanName repairs both.
        const app::EmpModel messy = peopleEmp(" Mona  Adel");
        QCOMPARE(messy.issues(), QStringList({ "Leading/trailing space", "Double space in name" }));
        QCOMPARE(messy.cleanName(), QStringLiteral("Mona Adel"));
        // Arabic has no case: both case findings; two characters carry neither.
        QCOMPARE(peopleEmp("منى عادل").issues(), QStringList({ "ALL CAPS name", "all lowercase name" }));
        QCOMPARE(peopleEmp("Al").issues(), QStringList());
        QCOMPARE(peopleEmp("MONA").issues(), QStringList({ "ALL CAPS name" }));
    }

    void fromMapKeepsMissingPhoneApart()
    {
        // The id arrives as the number 5 and is kept as text, so ids of either JSON type can be
        // compared.
        const app::EmpModel none = app::EmpModel::fromMap(Json::parse(R"({"id":5,"name":"A","phone":null})"));
        QVERIFY(!none.phone);
        QCOMPARE(none.id, QStringLiteral("5"));
        // An empty phone stays a present but empty value, while the null above becomes no value.
        const app::EmpModel empty = app::EmpModel::fromMap(Json::parse(R"({"id":"x","phone":""})"));
        QVERIFY(empty.phone && empty.phone->isEmpty());
    }

    void branchCodes()
    {
        // Three forms of branch id: the zero-padded one ending in 123 reads B123, "branch-xyz"
        // gives its last three characters, and an id shorter than three is shown whole.
        QCOMPARE(
            peopleEmp("A", "", {}, "00000000-0000-0000-0000-000000000123").branch(), QStringLiteral("B123"));
        QCOMPARE(peopleEmp("A", "", {}, "branch-xyz").branch(), QStringLiteral("xyz"));
        QCOMPARE(peopleEmp("A", "", {}, "ab").branch(), QStringLiteral("ab"));
    }

    // Several roles contain words of more than one category, so these rows also fix which category
    // wins.
    void categories_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("category");
        QTest::newRow("shisha chef") << "Shisha Chef"
                                     << "Kitchen";
        // Both "HR" and "Manager" occur here, and management takes precedence.
        QTest::newRow("hr manager") << "HR Manager"
                                    << "Management";
        QTest::newRow("head waiter") << "Head Waiter"
                                     << "FOH";
        QTest::newRow("cost controller") << "Cost Controller"
                                         << "Finance";
        // The letters "hr" inside "Chrome" are enough: the match is on any part of the role and
        // not on whole words.
        QTest::newRow("hr inside a word") << "Chrome polisher"
                                          << "HR/Admin";
        // The role has two blanks between its words and falls into the category for everything
        // else.
        QTest::newRow("office  boy") << "office  boy"
                                     << "Other";
        QTest::newRow("empty") << ""
                               << "Other";
    }
    void categories()
    {
        QFETCH(QString, role);
        QFETCH(QString, category);
        app::EmpModel m;
        m.role = role;
        QCOMPARE(m.category(), category);
    }

    void analyticsFigures()
    {
        // Mona is complete, Omar has no phone, and Sara has a phone of four characters and no
        // joining date. This gives two people with findings.
        const QList<app::EmpModel> list { peopleEmp("Mona Adel", "Waiter", QStringLiteral("01001234567")),
            peopleEmp("Omar Ali", "waiter", {}, "00000000-0000-0000-0000-000000000102", "2023-01-02"),
            peopleEmp("Sara Nabil", "Grill Cook", QStringLiteral("0100"),
                "00000000-0000-0000-0000-000000000101", "") };
        const app::EmpAnalytics a = app::empAnalytics(list);
        QCOMPARE(a.total, 3);
        QCOMPARE(a.withIssues, 2);
        QCOMPARE(a.byBranch, (QList<QPair<QString, int>> { { "B101", 2 }, { "B102", 1 } }));
        QCOMPARE(a.uniqueRoles, 3); // roles differing in case count apart
        // Years run upwards, and Sara's missing date is counted under year 0 instead of being
        // dropped.
        QCOMPARE(a.byYear, (QList<QPair<int, int>> { { 0, 1 }, { 2023, 1 }, { 2024, 1 } }));
        // Categories ignore case, so "Waiter" and "waiter" both count as FOH, although they are
        // two different roles above.
        QCOMPARE(a.categories.front(), (QPair<QString, int> { "FOH", 2 }));
        // Rounded to the nearest whole percent: 33.3 gives 33 and 66.7 gives 67. A total of zero
        // gives 0 instead of a division by zero.
        QCOMPARE(app::empCategoryPercent(1, 3), 33);
        QCOMPARE(app::empCategoryPercent(2, 3), 67);
        QCOMPARE(app::empCategoryPercent(1, 0), 0);
        QCOMPARE(app::empWithIssues(list).size(), 2);
        const app::EmpAnalytics none = app::empAnalytics({});
        // With no employees the scale stays at 1 and does not drop to 0.
        QCOMPARE(none.roleScale(), 1);
        QVERIFY(none.byYear.isEmpty());
    }

    void staffFilterAndSort()
    {
        const QList<app::EmpModel> list { peopleEmp("Mona", "Waiter", {}, "x-101", "2024-01-01"),
            peopleEmp("Adel", "Chef", {}, "x-102", ""),
            peopleEmp("Zed", "Head waiter", {}, "x-101", "2023-01-01") };
        // The search ignores case and matches part of a role, so "WAITER" finds both "Waiter" and
        // "Head waiter".
        QCOMPARE(
            app::empFiltered(list, QStringLiteral("WAITER"), {}, QStringLiteral("name"), true).size(), 2);
        QCOMPARE(app::empFiltered(list, {}, QStringLiteral("101"), QStringLiteral("name"), true).size(), 2);
        // An empty joining date sorts before any real one, so Adel comes first in ascending order
        // and last in descending order.
        QCOMPARE(app::empFiltered(list, {}, {}, QStringLiteral("joined"), true).front().name,
            QStringLiteral("Adel"));
        QCOMPARE(app::empFiltered(list, {}, {}, QStringLiteral("joined"), false).back().name,
            QStringLiteral("Adel"));
        // Two employees share branch 101, yet it is offered once.
        QCOMPARE(app::empBranchChoices(list), QStringList({ "101", "102" }));
    }

    // The flag in the record decides whether private values are shown in full, shown by their last
    // four characters, or left out of the form.
    void maskingByVisibility()
    {
        const Json shown = Json::parse(R"({"_private_visible":true,"national_id":"29001011234567"})");
        const Json hidden = Json::parse(R"({"_private_visible":false,"national_id":"29001011234567"})");
        QCOMPARE(app::privateShown(shown, "national_id"), QStringLiteral("29001011234567"));
        QCOMPARE(app::privateShown(hidden, "national_id"), QStringLiteral("•••• 4567"));
        // A field that is absent gives a dash and not a row of dots, which would suggest a hidden
        // value.
        QCOMPARE(app::privateShown(hidden, "missing"), QStringLiteral("-"));
        // Four characters are the whole value, so none of them is shown; a tail here would give
        // away everything.
        QCOMPARE(app::maskTail(QStringLiteral("1234")), QStringLiteral("•••• "));
        // Without visibility the edit sheet has six inputs and no private ones.
        QStringList keys;
        for (const app::EditField& f : app::profileEditFields(hidden, QStringLiteral("Mona")))
            keys << f.key;
        // The comparison covers the order of the inputs as well as their names.
        QCOMPARE(keys, QStringList({ "name", "phone", "role", "hire_date", "department", "branch_name" }));
    }

    // The form shows the salary rounded, so saving must tell a text left untouched from one that
    // was typed. Otherwise opening and saving a profile would turn 6250.75 into 6251.
    void untouchedRoundedSalaryKeepsStoredValue()
    {
        const Json record = Json::parse(
            R"({"_private_visible":true,"name":"Mona","phone":"01001234567","salary":6250.75,"hire_date":"2024-01-01"})");
        const QList<app::EditField> fields = app::profileEditFields(record, QStringLiteral("Mona"));
        // Salary is the last input when private values are visible; the checks further down rely
        // on that position too.
        QCOMPARE(fields.last().initial, QStringLiteral("6251"));
        // Stands for what the user leaves in the form: every input starts with the text it was
        // shown with, and single ones are then changed.
        QMap<QString, QString> typed;
        for (const app::EditField& f : fields)
            typed.insert(f.key, f.initial);
        // Saved untouched: the stored salary, not the rounded text.
        app::EditValues v = app::profileEditValues(record, fields, typed);
        QVERIFY(v.error.isEmpty());
        QCOMPARE(v.values["salary"].get<double>(), 6250.75);
        // Cleared keeps it too; a typed value replaces it; "1,250" is refused.
        typed["salary"] = QString();
        QCOMPARE(app::profileEditValues(record, fields, typed).values["salary"].get<double>(), 6250.75);
        // Blanks around the number are ignored, and the new value replaces the stored one.
        typed["salary"] = QStringLiteral(" 7000 ");
        QCOMPARE(app::profileEditValues(record, fields, typed).values["salary"].get<double>(), 7000.0);
        typed["salary"] = QStringLiteral("1,250");
        // As in payroll, a thousands comma gives an error and not a guess.
        QVERIFY(!app::profileEditValues(record, fields, typed).error.isEmpty());
        // Put back to the shown text, so that the comma no longer causes an error in the checks
        // that follow.
        typed["salary"] = fields.last().initial;
        // A hire date cleared becomes no value; a phone of 9 characters is refused.
        typed["hire_date"] = QStringLiteral("  ");
        QVERIFY(app::profileEditValues(record, fields, typed).values["hire_date"].is_null());
        typed["phone"] = QStringLiteral("010012345");
        QVERIFY(!app::profileEditValues(record, fields, typed).error.isEmpty());
    }

    // The Arabic sheet shows a stored job title and department as words of the interface;
    // left untouched they save as stored (no change to file), typed anew as typed.
    void wordedFieldsSaveAsStored_data()
    {
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed"); // empty: left as shown
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("saved");
        // In English the shown text equals the stored one, which makes this the plain case to
        // compare the Arabic rows with.
        QTest::newRow("English title") << false << "role" << "" << "Branch Manager" << "Branch Manager";
        QTest::newRow("Arabic title") << true << "role" << "" << "مدير الفرع" << "Branch Manager";
        QTest::newRow("Arabic department") << true << "department" << "" << "الإدارة" << "Management";
        // Here the shown text is replaced, so what was typed is saved as it is and not translated
        // back.
        QTest::newRow("Arabic title typed") << true << "role" << "مشرف" << "مدير الفرع" << "مشرف";
    }
    void wordedFieldsSaveAsStored()
    {
        QFETCH(bool, arabic);
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, saved);
        const Json record
            = Json::parse(R"({"name":"Mona","role":"Branch Manager","department":"Management"})");
        // Arabic is on only while the inputs are built. Saving then runs in English, so
        // recognising an untouched text can't depend on the language in use at that moment.
        app::AppState::instance().setLanguage(arabic ? QStringLiteral("ar") : QStringLiteral("en"));
        const QList<app::EditField> fields = app::profileEditFields(record, QStringLiteral("Mona"));
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QMap<QString, QString> input;
        QString initial;
        for (const app::EditField& f : fields) {
            input.insert(f.key, f.initial);
            if (f.key == key)
                initial = f.initial;
        }
        if (!typed.isEmpty())
            input[key] = typed;
        QCOMPARE(initial, shown);
        const app::EditValues v = app::profileEditValues(record, fields, input);
        QCOMPARE(app::rowText(v.values, key.toStdString()), saved);
        // An untouched field must be absent from the change set even though its Arabic text
        // differs from the record; otherwise each save would file an edit nobody made.
        QCOMPARE(app::EditApproval::changeSet(record, v.values).contains(key.toStdString()), !typed.isEmpty());
    }

    void newEmployeeRow()
    {
        // The name is trimmed, its blanks reduced to one and each word capitalised: "  mONA   adel
        // " becomes "Mona Adel".
        const app::NewEmployee ok = app::newEmployeeRow(
            QStringLiteral("  mONA   adel "), QString(), QString(), QStringLiteral("5000"), std::nullopt);
        QVERIFY(ok.row);
        QCOMPARE((*ok.row)["name"].get<std::string>(), std::string("Mona Adel"));
        QCOMPARE((*ok.row)["role"].get<std::string>(), std::string());
        // No branch is stored as null, whereas an empty role stays empty text.
        QVERIFY((*ok.row)["branch_id"].is_null());
        QCOMPARE((*ok.row)["salary"].get<double>(), 5000.0);
        // A name of blanks alone is no name, so there is no row.
        QVERIFY(!app::newEmployeeRow(QStringLiteral("   "), {}, {}, {}, std::nullopt).row);
        // A salary that can't be read refuses the whole row and gives a reason, instead of saving
        // the employee without a salary.
        const app::NewEmployee refused
            = app::newEmployeeRow(QStringLiteral("Mona"), {}, {}, QStringLiteral("1,500"), std::nullopt);
        QVERIFY(!refused.row && !refused.error.isEmpty());
        // The first letters of the first two words, in capitals; a third word is ignored. With no
        // name a question mark takes their place.
        QCOMPARE(app::nameInitials(QStringLiteral("mona adel nabil")), QStringLiteral("MA"));
        QCOMPARE(app::nameInitials(QString()), QStringLiteral("?"));
    }

    // Adds up present, late and absent days per employee from raw attendance rows.
    void attendanceSummary()
    {
        const Rows rows = Json::parse(R"([
            {"employee_id":"a","status":"present","date":"2026-03-01","employees":{"name":"Mona"}},
            {"employee_id":"a","status":"present","date":"2026-03-01","employees":{"name":"Mona"}},
            {"employee_id":"a","status":"late","date":"2026-03-02"},
            {"employee_id":"a","status":"absent","date":"2026-03-03"},
            {"employee_id":"b","status":"weird","date":"2026-03-01","employees":null},
            {"employee_id":"b","date":"2026-03-02"},
            {"employee_id":"b","status":"present","date":"2026-03-03"},
            {"employee_id":null,"status":"present","date":"2026-03-01"}])")
                              .get<Rows>();
        const QList<app::AttendanceTally> t = app::attendanceTally(rows);
        // Two employees, since the last row has no employee id and is left out.
        QCOMPARE(t.size(), 2);
        QCOMPARE(t[0].name, QStringLiteral("—"));
        // Employee b has an unknown status, a missing one and "present" on three dates, and all
        // three count as present. The null employee record leaves the name as a dash.
        QCOMPARE(t[0].present, 3);
        QCOMPARE(t[1].name, QStringLiteral("Mona"));
        // Two punches of one day count as one day.
        QCOMPARE(t[1].present, 1);
        QCOMPARE(t[1].late, 1);
        QCOMPARE(t[1].absent, 1);
    }

    // Feeds the dashboard figures with rows full of gaps: salaries as null, text or missing,
    // repeated and unknown ids, and ratings of zero.
    void hubFigures()
    {
        const Rows employees = Json::parse(R"([
            {"id":"1","name":"Mona","branch_name":"Downtown","salary":1000},
            {"id":"2","name":"Omar","branch_name":"Downtown","salary":null},
            {"id":"3","name":null,"branch_name":null},
            {"id":"4","name":"Sara","branch_name":"Marina","salary":"500"}])")
                                   .get<Rows>();
        const Json shift = Json::parse(R"({"on_shift_ids":["1","1","3","99",""],"worked_24h":7.9})");
        const Rows leave
            = Json::parse(R"([{"employee_id":"1"},{"employee_id":"x","leave_type":"Sick"}])").get<Rows>();
        const Rows ratings = Json::parse(R"([{"rating":0},{"rating":4},{"rating":5},{}])").get<Rows>();
        const app::HrFigures f
            = app::hrFigures(employees, shift, leave, Rows {}, Rows {}, ratings, Json::array());
        QCOMPARE(f.headcount, 4);
        // The ids are 1 twice, 3, 99 and an empty one. The repeat counts once, and 99 and the
        // empty id belong to nobody, which leaves two.
        QCOMPARE(f.onShiftNow, 2);
        // Worked hours are cut and not rounded, so 7.9 gives 7.
        QCOMPARE(f.workedToday, 7);
        // 1000 plus the text "500"; a null or missing salary adds nothing.
        QCOMPARE(f.payroll, 1500.0);
        // A rating of 0 and a missing one are left out of the average: (4 + 5) / 2 = 4.5.
        QCOMPARE(f.avgRating, 4.5);
        // Downtown and Marina; the employee without a branch does not form a group.
        QCOMPARE(f.branches.size(), 2);
        QCOMPARE(f.branches[0].branch, QStringLiteral("Downtown"));
        // Of the two Downtown employees only Mona is among the ids on shift.
        QCOMPARE(f.branches[0].onShift, 1);
        // A leave row without a type gets a general word, and one whose employee is unknown gets a
        // dash for the name.
        QCOMPARE(app::rowText(f.leavePreview[0], "leave_type"), QStringLiteral("Leave"));
        QCOMPARE(app::rowText(f.leavePreview[1], "name"), QStringLiteral("—"));
        // An object where a list is expected raises an error, so a wrong answer isn't shown as a
        // figure of zero.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
            app::hrFigures(employees, shift, leave, Rows {}, Rows {}, ratings, Json::object()));
        // The same goes for on_shift_ids when it is a text and not a list.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
            app::hrFigures(employees, Json::parse(R"({"on_shift_ids":"1"})"), {}, {}, {}, {}, Json::array()));
        // Not a map counts as an empty one.
        QCOMPARE(app::hrFigures(employees, Json::array(), {}, {}, {}, {}, Json::array()).onShiftNow, 0);
        // Millions keep one decimal, thousands are rounded to whole ones (45.6 becomes 46), and
        // smaller amounts are written out.
        QCOMPARE(app::hrMoney(1234567), QStringLiteral("EGP 1.2M"));
        QCOMPARE(app::hrMoney(45600), QStringLiteral("EGP 46k"));
        QCOMPARE(app::hrMoney(950), QStringLiteral("EGP 950"));
        // Arabic writes the thousands as a word, never a Latin "k".
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        const QString arabic = app::hrMoney(45600);
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QVERIFY2(arabic.contains(QStringLiteral("46")) && arabic.contains(QStringLiteral("ألف"))
                && arabic.contains(QStringLiteral("ج.م")) && !arabic.contains(QLatin1Char('k')),
            qPrintable(arabic));
        // Three steps by share: 3 of 4 gives the highest tone, half the middle one and a quarter
        // the lowest.
        QCOMPARE(app::hrRatioTone(3, 4), 2);
        QCOMPARE(app::hrRatioTone(2, 4), 1);
        QCOMPARE(app::hrRatioTone(1, 4), 0);
    }

    void photoAndDocumentLinks()
    {
        // From a signed storage link only the object path is kept: bucket and token are cut off
        // and %20 is decoded to a blank.
        const app::PhotoRef signedAgain = app::photoRef(QStringLiteral(
            "https://x.example/storage/v1/object/sign/employee-photos/employee_1%20a.jpg?token=t"));
        QCOMPARE(signedAgain.objectPath, QStringLiteral("employee_1 a.jpg"));
        // A link to another host has no object path here, so it is kept as a link.
        QCOMPARE(app::photoRef(QStringLiteral("https://other.example/p.jpg")).link,
            QStringLiteral("https://other.example/p.jpg"));
        QCOMPARE(app::photoRef(QStringLiteral("employee_1_photo.jpg")).objectPath,
            QStringLiteral("employee_1_photo.jpg"));
        // A leading slash marks the older kind of path; a bare file name is an object in storage.
        QCOMPARE(app::docPathKind(QStringLiteral("/legacy/a.pdf")), app::DocPathKind::Legacy);
        QCOMPARE(app::docPathKind(QStringLiteral("doc_1.jpg")), app::DocPathKind::Object);
        // Only https links pass. A script link or plain http gives an empty text, so there is
        // nothing to open.
        QVERIFY(app::docSafeLink(QStringLiteral("javascript:alert(1)")).isEmpty());
        QVERIFY(app::docSafeLink(QStringLiteral("http://x.example/a")).isEmpty());
        // A blank in an accepted link is encoded, which changes its text but not its target.
        QCOMPARE(app::docSafeLink(QStringLiteral("https://x.example/a b")),
            QStringLiteral("https://x.example/a%20b"));
        // Blanks in the document type become underscores, and the number sets apart several
        // documents of one type.
        QCOMPARE(app::documentObjectName(
                     QStringLiteral("1001"), QStringLiteral("Birth Certificate"), 5, QStringLiteral("png")),
            QStringLiteral("doc_1001_Birth_Certificate_5.png"));
        // An id containing a slash must not carry it into the object name, where it would point to
        // another folder.
        QCOMPARE(app::documentObjectName(QStringLiteral("../x"), QStringLiteral("CV"), 5, {})
                     .contains(QLatin1Char('/')),
            false);
    }

    // Composed lines of the people screens read in Arabic in Arabic: month and weekday
    // names from the Arabic locale, day counts worded for their number, statuses and
    // fixed words from the tables; a line opening with a Latin name reads right to left.
    void composedLinesInArabic()
    {
        auto& state = app::AppState::instance();
        state.setLanguage(QStringLiteral("ar"));
        // The contract dates below are set relative to this moment, which is also passed to
        // contractWarning, so the day counts hold on any date.
        const QDateTime now = platform::clock().nowLocal();
        const QDateTime monday(QDate(2026, 3, 9), QTime(12, 0));
        QCOMPARE(app::payrollHistoryLabel(QStringLiteral("2025-03")), QStringLiteral("مارس 2025"));
        // Net divided by gross: 97680 / 120000 = 0.814, shown as 81.4% with one decimal.
        QCOMPARE(app::payrollHistoryRate(120000, 97680), QStringLiteral("النسبة الفعلية 81.4% الصافي"));
        // Arabic changes the noun with the number: 45 takes the singular form for day, while 9 in
        // the next check takes the plural.
        QCOMPARE(app::contractWarning(now.date().addDays(-45), now), QStringLiteral("⚠ انتهى منذ 45 يوماً"));
        // Ten calendar days ahead reads as nine, because part of today has already passed and only
        // whole days up to the end date are counted.
        QCOMPARE(app::contractWarning(now.date().addDays(10), now), QStringLiteral("⚠ ينتهي خلال 9 أيام"));
        // 9 March 2026 is a Monday; the label joins the weekday's name and the day of the month.
        QCOMPARE(app::scheduleDayLabel(monday), QStringLiteral("الاثنين 9"));
        QCOMPARE(app::trainingSessionStatusText(QStringLiteral("in_progress")), QStringLiteral("قيد التنفيذ"));
        // U+200F is the invisible right-to-left mark. Placed first, it makes a line that opens
        // with a Latin name run from right to left.
        QCOMPARE(app::peopleLine(QStringLiteral("Dina Fathy +1 آخرون")).front(), QChar(0x200F));
        state.setLanguage(QStringLiteral("en"));
        QCOMPARE(app::payrollHistoryLabel(QStringLiteral("2025-03")), QStringLiteral("Mar 2025"));
        QCOMPARE(app::scheduleDayLabel(monday), QStringLiteral("Mon 9"));
        // In English the line comes back unchanged, with no mark in front.
        QCOMPARE(app::peopleLine(QStringLiteral("Dina Fathy +1 more")), QStringLiteral("Dina Fathy +1 more"));
    }
};

QUILLORA_TEST(TestPeopleRules)
#include "test_people_rules.moc"
