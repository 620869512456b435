/*
 * Runs the medical screens on the demo backend, each in a shown window of its own, and compares
 * what they hold with counts taken straight from the demo tables. The editing tests open a sheet,
 * fill its fields by object name, click save, then wait for the saved signal and for the reload
 * that follows it. The two reading tests check that figures, cards and bars agree with the rows
 * behind them. The demo store, the app state and the delete confirmation hook are shared by the
 * whole program, so init sets them up and cleanup puts them back.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/medical/family_enrollment_screen.h"
#include "app/screens/medical/med_insurance_screen.h"
#include "app/screens/medical/medical_command_center_screen.h"
#include "app/screens/medical/medical_policies_screen.h"
#include "app/screens/medical/medical_rules.h"
#include "app/screens/medical/medical_ui.h"
#include "app/screens/medical/staff_enrollment_screen.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <set>

using app::Json;

namespace {

// With no column given, every row of the table counts; otherwise only rows whose text in that
// column equals the value. The conditional binds more loosely than the "or", so each row adds 1 or
// 0.
int medicalRows(std::string_view table, std::string_view column = {}, const QString& value = {})
{
    int n = 0;
    for (const Json& r : app::DemoStore::tables().rows(table))
        n += column.empty() || app::rowText(r, column) == value ? 1 : 0;
    return n;
}

// Empty text stands for no snack bar at all, so a caller can check silence without handling null.
QString medicalSnack(QWidget* w)
{
    auto* bar = platform::ui::SnackBar::current(w);
    return bar ? bar->text() : QString();
}

} // namespace

class TestMedicalScreens : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The backend has to be in place before the demo is entered, as entering works against it;
        // cleanup undoes the two in reverse order.
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // Deleting asks this hook first. Answering yes at once keeps a delete from waiting on a
        // dialog that nobody will close.
        app::medicalConfirmDelete() = [](QWidget*, const QString&) { return true; };
    }
    void cleanup()
    {
        app::medicalConfirmDelete() = nullptr;
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        // Leaving the demo is awaited, and is done only if the demo is still on.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void policiesAddEditRefuseDelete()
    {
        // The window owns the screen through the parent link, so leaving the test destroys both;
        // the screen must not be deleted by hand.
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::MedicalPoliciesScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        // Later counts are relative to this number, so the test does not depend on how many
        // policies the demo holds beyond the three it asks for.
        const int before = int(screen->rows().size());
        QVERIFY(before >= 3);
        QVERIFY(screen->findChildren<QWidget*>(QStringLiteral("policyCard")).size() == before);

        // A grouped amount is refused under its field: nothing written, no snack bar, the
        // sheet keeps the text.
        auto* sheet = screen->_edit(Json());
        // The spaces are there on purpose: the policy is looked up below as "Allianz Care", which
        // only matches if the name was trimmed.
        sheet->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("  Allianz Care "));
        auto* coverage = sheet->findChild<QLineEdit*>(QStringLiteral("coverageField"));
        coverage->setText(QStringLiteral("50,000"));
        QSignalSpy saved(screen, &app::MedicalPoliciesScreen::saved);
        sheet->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        // The error text belongs to the NumberField around the line edit, reached as its direct
        // parent. Wrapping the edit in another widget would make this cast give null.
        auto* coverageField = qobject_cast<app::NumberField*>(coverage->parentWidget());
        QVERIFY(coverageField);
        QCOMPARE(
            coverageField->error(), QStringLiteral("Use a point for decimals and no thousands separators"));
        QVERIFY(medicalSnack(screen).isEmpty());
        QCOMPARE(medicalRows("medical_policies", "name", QStringLiteral("Allianz Care")), 0);
        QCOMPARE(coverage->text(), QStringLiteral("50,000"));
        coverage->setText(QStringLiteral("50000"));
        // The same sheet is used again: a refusal must leave it open, with its save button
        // working.
        sheet->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QTRY_COMPARE(saved.size(), 1);
        // The first argument of the signal tells whether the save succeeded.
        QVERIFY(saved.at(0).at(0).toBool());
        QCOMPARE(medicalRows("medical_policies", "name", QStringLiteral("Allianz Care")), 1);
        // The saved signal can come before the new rows are in, so the reload is waited for before
        // they are counted.
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(int(screen->rows().size()), before + 1);

        // Editing clears the coverage: stored as null, the card loses its coverage line.
        Json row;
        // The new row's id is not known to the test, so it is found by its trimmed name.
        for (const Json& r : screen->rows())
            if (app::rowText(r, "name") == QLatin1String("Allianz Care"))
                row = r;
        QCOMPARE(app::medicalPlainNumber(row["coverage_amount"]), QStringLiteral("50000"));
        auto* edit = screen->_edit(row);
        // The sheet is filled with the plain number, not a grouped one. "50,000" in this field
        // would be refused by the form's own rule on the next save.
        QCOMPARE(
            edit->findChild<QLineEdit*>(QStringLiteral("coverageField"))->text(), QStringLiteral("50000"));
        edit->findChild<QLineEdit*>(QStringLiteral("coverageField"))->clear();
        edit->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QTRY_COMPARE(saved.size(), 2);
        QTRY_VERIFY(!screen->loading());
        for (const Json& r : app::DemoStore::tables().rows("medical_policies"))
            if (app::rowText(r, "name") == QLatin1String("Allianz Care"))
                QVERIFY(r["coverage_amount"].is_null());

        // The id comes from the row as it was before the edit, and it still fits because an edit
        // keeps the id.
        QVERIFY(testsupport::waitTask(screen->_delete(app::rowText(row, "id"))));
        // Zero also shows that the edit changed the row in place; had it added a second one, a row
        // of that name would be left.
        QCOMPARE(medicalRows("medical_policies", "name", QStringLiteral("Allianz Care")), 0);
    }

    void enrollmentsListAndSave()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::StaffEnrollmentScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QVERIFY(!screen->rows().empty());
        QVERIFY(!screen->employees().empty());
        QVERIFY(!screen->policies().empty());
        // Newest start first, names embedded.
        for (std::size_t i = 1; i < screen->rows().size(); ++i)
            QVERIFY(
                app::rowText(screen->rows()[i - 1], "start_date") >= app::rowText(screen->rows()[i], "start_date"));
        // The employee's name sits in a nested "employees" object inside the enrollment row, so
        // the list needs no lookup of its own.
        QVERIFY(!app::rowText(app::rowField(screen->rows().front(), "employees"), "name").isEmpty());
        const int total = medicalRows("medical_enrollments");
        auto* sheet = screen->_newEnrollment();
        QSignalSpy saved(screen, &app::StaffEnrollmentScreen::saved);
        auto* save = sheet->findChild<QPushButton*>(QStringLiteral("saveButton"));
        save->click(); // no employee, no policy: nothing happens
        // A save would run asynchronously, so the event loop gets 50 ms to show an unwanted one
        // before the count is checked.
        QTest::qWait(50);
        QCOMPARE(saved.size(), 0);
        // Index 0 means nothing chosen, as the refused click above shows; index 1 is the first
        // real entry.
        sheet->findChild<QComboBox*>(QStringLiteral("employeeCombo"))->setCurrentIndex(1);
        sheet->findChild<QComboBox*>(QStringLiteral("policyCombo"))->setCurrentIndex(1);
        save->click();
        save->click(); // a second tap while the first is in flight writes nothing more
        QTRY_COMPARE(saved.size(), 1);
        // Counted in the store and not on the screen: a second write from the double click would
        // make it total + 2.
        QCOMPARE(medicalRows("medical_enrollments"), total + 1);
        QTRY_VERIFY(!screen->loading());
        // The list has the newest start first, so the id is taken from its front row.
        const QString id = app::rowText(screen->rows().front(), "id");
        QVERIFY(testsupport::waitTask(screen->_delete(id)));
        QCOMPARE(medicalRows("medical_enrollments"), total);
    }

    void familyMembersPerEmployee()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::FamilyEnrollmentScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        // With no employee selected there is nobody to add a member to, so _addMember opens no
        // sheet and returns null.
        QVERIFY(screen->selected().isEmpty());
        QVERIFY(!screen->_addMember());
        // The employee with the most seeded dependants.
        const QString who
            = app::rowText(app::DemoStore::tables().rows("employee_family_members").front(), "employee_id");
        // This spy counts the member loads of the whole test: one after the selection, a second
        // after the save, a third after the delete.
        QSignalSpy members(screen, &app::FamilyEnrollmentScreen::membersLoaded);
        screen->select(who);
        QTRY_COMPARE(members.size(), 1);
        const int seeded = medicalRows("employee_family_members", "employee_id", who);
        QCOMPARE(int(screen->members().size()), seeded);
        // Sorted by relation, descending.
        for (std::size_t i = 1; i < screen->members().size(); ++i)
            QVERIFY(app::rowText(screen->members()[i - 1], "relation")
                >= app::rowText(screen->members()[i], "relation"));

        auto* sheet = screen->_addMember();
        QVERIFY(sheet);
        sheet->findChild<QLineEdit*>(QStringLiteral("nameField"))->setText(QStringLiteral("  Omar  "));
        // Index 1 is the child entry, as the stored relation confirms further down.
        sheet->findChild<QComboBox*>(QStringLiteral("relationCombo"))->setCurrentIndex(1);
        QSignalSpy saved(screen, &app::FamilyEnrollmentScreen::saved);
        sheet->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QTRY_COMPARE(saved.size(), 1);
        // Saving and reloading are two steps. The member list changes only with the second load,
        // so waiting for the saved signal alone would be too early.
        QTRY_COMPARE(members.size(), 2);
        QCOMPARE(int(screen->members().size()), seeded + 1);
        Json added;
        for (const Json& m : screen->members())
            if (app::rowText(m, "name") == QLatin1String("Omar"))
                added = m;
        QCOMPARE(app::rowText(added, "relation"), QStringLiteral("child"));
        QVERIFY(app::rowField(added, "medical_policies").is_null()); // "None": no policy line
        // The delete goes through the confirmation hook set in init, and a third load then brings
        // the list back to its seeded size.
        QVERIFY(testsupport::waitTask(screen->_deleteMember(app::rowText(added, "id"))));
        QTRY_COMPARE(members.size(), 3);
        QCOMPARE(int(screen->members().size()), seeded);
    }

    void deductionsByMonth()
    {
        QWidget window;
        window.resize(900, 900);
        auto* screen = new app::MedInsuranceScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        const int rows = medicalRows("med_insurance_deductions");
        QVERIFY(rows > 0);
        QCOMPARE(int(screen->rows().size()), rows);
        QCOMPARE(screen->months().size(), 14);
        // Months are listed newest first, and the screen starts on the newest one.
        QCOMPARE(screen->selectedMonth(), screen->months().front());
        QCOMPARE(screen->subtitle(), QString::number(rows) + QStringLiteral(" deductions · 14 months"));
        // The month's total equals the sum of its rows' amounts to the piastre.
        const app::MedicalMonthFigures f = app::medicalMonthFigures(screen->_forMonth());
        qint64 sum = 0;
        // Each row is turned into piastres before adding, the same way the figures do it; adding
        // first and converting the sum could differ by a piastre.
        for (const Json& r : screen->_forMonth())
            sum += app::medicalPiastres(app::rowNumber(r, "per_amt"));
        QCOMPARE(f.totalPiastres, sum);
        // One card per policy of the selected month. The cards may be built after the load ends,
        // so the count is waited for.
        QTRY_COMPARE(
            screen->findChildren<QWidget*>(QStringLiteral("policyCard")).size(), int(f.policies.size()));
        // Twelve bars; an older month is selected with no new read.
        QTRY_COMPARE(screen->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^bar:"))).size(), 12);
        // The newest month (premiums rose every month) stands at full height.
        auto* newest = screen->findChild<QWidget*>(QStringLiteral("bar:") + screen->months().front());
        QVERIFY(newest);
        QCOMPARE(newest->height(), 64);
        // The list starts at the newest month, so index 11 is the twelfth and thus the oldest one
        // with a bar; indexes 12 and 13 have none.
        auto* oldest = screen->findChild<QWidget*>(QStringLiteral("bar:") + screen->months().at(11));
        QVERIFY(oldest && oldest->height() < 64);
        // The last month lies outside the chart, yet it can still be selected.
        screen->selectMonth(screen->months().last());
        QCOMPARE(screen->selectedMonth(), screen->months().last());
    }

    void commandCentreFigures()
    {
        QWidget window;
        window.resize(1000, 900);
        auto* screen = new app::MedicalCommandCenterScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        // A reference to the screen's own figures, so it is good only while the screen lives.
        const app::MedicalCentreFigures& f = screen->figures();
        int active = 0;
        for (const Json& e : app::DemoStore::tables().rows("employees"))
            active += app::rowFlag(e, "is_active") ? 1 : 0;
        QCOMPARE(f.activeStaff, qint64(active));
        QCOMPARE(f.appPolicies, qint64(medicalRows("medical_policies")));
        QCOMPARE(f.dependants, qint64(medicalRows("employee_family_members")));
        // The set counts an employee with several enrollments once, as the figures do. It would
        // also count an empty id, which the figures leave out, so the demo rows need a real one.
        std::set<QString> enrolled;
        for (const Json& r : app::DemoStore::tables().rows("medical_enrollments"))
            enrolled.insert(app::rowText(r, "employee_id"));
        QCOMPARE(f.enrolledStaff, int(enrolled.size()));
        // Covered staff comes from the codes in the deduction archive, apart from the in-app
        // enrollments above. Some but not all active staff must be covered in the demo data.
        QVERIFY(f.coveredStaff > 0 && f.coveredStaff < active);
        QVERIFY(!f.monthLabel.isEmpty());
        // The policies' parts must add up to the month's total here too, this time on the demo
        // data.
        qint64 sum = 0;
        for (const auto& p : f.policies)
            sum += p.piastres;
        QCOMPARE(sum, f.totalPiastres);
        // The rule is run again on the same figures, and the screen must show one card for each
        // result.
        QCOMPARE(screen->findChildren<QWidget*>(QStringLiteral("attentionCard")).size(),
            int(app::medicalAttention(f).size()));
        QVERIFY(screen->findChild<QWidget*>(QStringLiteral("byPolicySection")));
        // The module tiles share the name prefix "module_". A tile added or removed on the screen
        // changes this count.
        QCOMPARE(screen->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^module_"))).size(), 5);
    }
};

// As the class with Q_OBJECT is declared in this .cpp file, the moc output has to be included
// after it, or linking fails.
QUILLORA_TEST(TestMedicalScreens)
#include "test_medical_screens.moc"
