/*
 * Drives the payroll and salary-advance screens against the demo backend and then reads DemoStore
 * itself, so a test passes on what was stored and not just on what the screen shows. Demo mode is
 * entered before each test and left after it, and the tables are shared state between the screen
 * and the checks. Screens load asynchronously: after construction or setMonth a test waits for
 * loading() to end before it reads rows. Months are "yyyy-MM" text, derived from the platform
 * clock, so the expectations move with the date.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/hr/payroll_screen.h"
#include "app/screens/hr/salary_advances_screen.h"
#include "app/utils/values.h"
#include "app/utils/xlsx_reader.h"
#include "platform/clock/clock.h"
#include "platform/documents/export_files.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/app/screens/home/demo_faults_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::Rows;
using testsupport::waitTask;

namespace {

// Searches from the window, not from the screen, so a snack bar that hangs elsewhere in the same
// window is found too. Bars from earlier steps are included while they still exist.
QStringList payrollScreenSnacks(QWidget* w)
{
    QStringList out;
    for (auto* s : w->window()->findChildren<platform::ui::SnackBar*>())
        out << s->text();
    return out;
}

// Returns copies, so the result is a snapshot: a test that generates again has to call this again
// to see new rows.
Rows payrollScreenStored(const QString& month)
{
    Rows out;
    for (const Json& r : app::DemoStore::tables().ensure("payroll"))
        if (app::rowText(r, "month") == month)
            out.push_back(r);
    return out;
}

// The expected size of a generated month, one payroll row per active employee. It is counted from
// the store, so a change to the demo staff needs no change here.
int payrollScreenActiveStaff()
{
    int n = 0;
    for (const Json& e : app::DemoStore::tables().ensure("employees"))
        n += app::rowFlag(e, "is_active") ? 1 : 0;
    return n;
}

// The QTRY macro keeps the event loop running while it waits, which the load needs in order to
// finish. It gives up after five seconds.
void payrollScreenWaitLoaded(app::PayrollScreen& s)
{
    QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
}

} // namespace

class TestPayrollScreen : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and also before each row of a data-driven one. The backend is
    // put in place first, then the demo is entered and waited for, so a screen is not built
    // halfway through.
    void init()
    {
        testsupport::useDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
    }
    // Undoes init in reverse order: leave the demo while its backend is still installed, then take
    // the backend away. It runs after a failed test too, hence the check that demo mode is still
    // on.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // Generates the current month twice. The first run must write one draft per active employee
    // and mark the deducted advances; the second must leave the store as it is.
    void generatesTheMonthOnceAndStampsTheAdvances()
    {
        app::PayrollScreen s;
        s.resize(900, 700);
        s.show();
        // This month, still to generate (the screen opens on the latest one with rows).
        s.setMonth(app::payrollMonthOf(platform::clock().nowLocal().date()));
        payrollScreenWaitLoaded(s);
        const QString month = s.month();
        QCOMPARE(month, platform::clock().nowLocal().date().toString(QStringLiteral("yyyy-MM")));
        QVERIFY(s.rows().empty());
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("generateNow")));
        // Staff 7 has two open approved advances, 500 and 300.
        QString seven;
        // The employee is found through the advance of 300, so that amount has to stay unique in
        // the demo table; with a second one the last match would win.
        for (const Json& a : app::DemoStore::tables().ensure("salary_advances"))
            if (app::rowNumber(a, "amount") == 300)
                seven = app::rowText(a, "employee_id");
        // The open total is the sum of both advances: 500 + 300 = 800.
        QCOMPARE(s.openAdvances().of(seven), 800.0);

        QVERIFY(waitTask(s._generatePayroll()));
        payrollScreenWaitLoaded(s);
        const Rows stored = payrollScreenStored(month);
        QCOMPARE(int(stored.size()), payrollScreenActiveStaff());
        // Summed as whole piastres in an integer, so adding up many rows brings in no
        // floating-point drift before the comparison with the screen's total.
        qint64 cents = 0;
        for (const Json& r : stored) {
            QCOMPARE(app::rowText(r, "status"), QStringLiteral("draft"));
            // A fresh draft's net pay is base plus overtime minus deductions. With a base of 5000,
            // no overtime and 800 deducted it would be 4200.
            QCOMPARE(app::payrollPiastres(app::rowNumber(r, "net_pay")),
                app::payrollPiastres(
                    app::rowNumber(r, "base_salary") + app::rowNumber(r, "overtime") - app::rowNumber(r, "deductions_total")));
            cents += app::payrollPiastres(app::rowNumber(r, "net_pay"));
            if (app::rowText(r, "employee_id") == seven)
                QCOMPARE(app::rowNumber(r, "deductions_total"), 800.0);
        }
        QCOMPARE(app::payrollPiastres(s._totalNet()), cents);
        // Counts the approved advances that carry this month as deduction_month; an advance in
        // another status is left out of the count.
        int stamped = 0;
        for (const Json& a : app::DemoStore::tables().ensure("salary_advances"))
            if (app::rowText(a, "employee_id") == seven && app::rowText(a, "status") == QLatin1String("approved"))
                stamped += app::rowText(a, "deduction_month") == month ? 1 : 0;
        QCOMPARE(stamped, 2);
        // A marked advance is no longer open, which is what keeps a later month from deducting the
        // same 800 again.
        QCOMPARE(s.openAdvances().of(seven), 0.0);

        // A second run writes nothing and stamps nothing.
        QVERIFY(waitTask(s._generatePayroll()));
        QCOMPARE(int(payrollScreenStored(month).size()), payrollScreenActiveStaff());
    }

    // The payroll insert fails or its answer is lost: the backend is asked which rows
    // exist, and an advance keeps its mark exactly when its row is stored (or when that
    // cannot be told), so no month deducts it twice.
    void aLostInsertKeepsTheMarksOfStoredRows_data()
    {
        QTest::addColumn<bool>("stored"); // the rows reach the store
        QTest::addColumn<bool>("checkFails"); // asking which rows exist fails too
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("marked"); // the advances stay marked for the month
        QTest::addColumn<QString>("said");
        // The insert took place but its reply is dropped. Asking the backend finds the rows, so
        // the run counts as a success and the marks stay.
        QTest::newRow("stored, answer lost") << true << false << true << true << QString();
        // Nothing was stored, so the marks have to come off again; left on, the 800 would count as
        // deducted without a payroll row that deducts it.
        QTest::newRow("refused, nothing stored") << false << false << false << false << "Payroll generation failed";
        // Neither the insert nor the look-up gives an answer. The run reports failure but keeps
        // the marks, because removing them could let another month deduct advances whose rows do
        // exist.
        QTest::newRow("stored, answer lost, check fails")
            << true << true << false << true << "Not known: which payroll rows";
    }
    void aLostInsertKeepsTheMarksOfStoredRows()
    {
        QFETCH(bool, stored);
        QFETCH(bool, checkFails);
        QFETCH(bool, ok);
        QFETCH(bool, marked);
        QFETCH(QString, said);
        using Fault = testsupport::DemoFaults::Fault;
        // Replaces the plain demo backend that init installed, so the demo is entered a second
        // time to run on the faulty one.
        std::shared_ptr<testsupport::DemoFaults> faults = testsupport::useFaultyDemoBackend();
        waitTask(app::AppState::instance().enterDemo());
        app::PayrollScreen s;
        s.resize(900, 700);
        s.show();
        s.setMonth(app::payrollMonthOf(platform::clock().nowLocal().date()));
        payrollScreenWaitLoaded(s);
        const QString month = s.month();
        QString seven;
        for (const Json& a : app::DemoStore::tables().ensure("salary_advances"))
            if (app::rowNumber(a, "amount") == 300)
                seven = app::rowText(a, "employee_id");
        // An empty id would match no employee and make the counts below meaningless, so the test
        // stops here if the advance of 300 is gone.
        QVERIFY(!seven.isEmpty());
        faults->add({ "POST", "/rest/v1/payroll", stored ? Fault::LoseAnswer : Fault::Refuse, 0, 1 });
        if (checkFails) // the look-up before the run passes; the one after the insert fails
            faults->add({ "GET", "/rest/v1/payroll", Fault::Refuse, 0, 1, 1 });
        QCOMPARE(waitTask(s._generatePayroll()), ok);
        // The store is checked apart from the returned value: in the third case the run returns
        // false although the full set of rows is there.
        QCOMPARE(int(payrollScreenStored(month).size()), stored ? payrollScreenActiveStaff() : 0);
        int stamped = 0;
        for (const Json& a : app::DemoStore::tables().ensure("salary_advances"))
            if (app::rowText(a, "employee_id") == seven && app::rowText(a, "status") == QLatin1String("approved"))
                stamped += app::rowText(a, "deduction_month") == month ? 1 : 0;
        QCOMPARE(stamped, marked ? 2 : 0);
        if (!said.isEmpty())
            QVERIFY2(payrollScreenSnacks(&s).join('|').contains(said), qPrintable(payrollScreenSnacks(&s).join('|')));
        // A second run finds every row and writes, marks and deducts nothing more.
        faults->clear();
        // After the refused insert this run writes the rows for the first time, and with the marks
        // removed it can still deduct 500 + 300. In the other two cases the rows are already
        // there, so the same checks hold for all three.
        QVERIFY(waitTask(s._generatePayroll()));
        QCOMPARE(int(payrollScreenStored(month).size()), payrollScreenActiveStaff());
        for (const Json& r : payrollScreenStored(month))
            if (app::rowText(r, "employee_id") == seven)
                QCOMPARE(app::rowNumber(r, "deductions_total"), 800.0);
    }

    // The screen opens on the latest month that has rows (last month in the demo, this
    // one not generated yet), not on an empty month.
    void opensOnTheLatestMonthWithRows()
    {
        // The screen is neither shown nor given a month here, so the month it reports is its own
        // choice.
        app::PayrollScreen s;
        payrollScreenWaitLoaded(s);
        // addMonths shortens the day where needed, so 31 March gives the last day of February and
        // the month is right on any date.
        QCOMPARE(s.month(), app::payrollMonthOf(platform::clock().nowLocal().date().addMonths(-1)));
        QVERIFY(!s.rows().empty());
    }

    void aRowWrittenElsewhereIsNotDuplicated()
    {
        app::PayrollScreen s;
        s.show();
        s.setMonth(app::payrollMonthOf(platform::clock().nowLocal().date()));
        payrollScreenWaitLoaded(s);
        const QString month = s.month();
        // Another session wrote a row for the first employee after this screen loaded.
        const Json& first = app::DemoStore::tables().ensure("employees").front();
        // Written straight into the table, past the screen, with a net pay of 1 and no salary
        // columns.
        app::DemoStore::tables().ensure("payroll").push_back(
            Json { { "id", app::DemoStore::newId() }, { "employee_id", app::rowField(first, "id") },
                { "month", month.toStdString() }, { "status", "draft" }, { "net_pay", 1 } });
        // The screen's own list is still empty, so it can't know of the row; generation has to
        // look at the stored rows again before it inserts.
        QVERIFY(s.rows().empty());
        QVERIFY(waitTask(s._generatePayroll()));
        int mine = 0;
        for (const Json& r : payrollScreenStored(month))
            mine += app::rowText(r, "employee_id") == app::rowText(first, "id") ? 1 : 0;
        QCOMPARE(mine, 1);
        // The row from elsewhere counts as that employee's, and generation fills in just the
        // others, so the total is still one per active employee.
        QCOMPARE(int(payrollScreenStored(month).size()), payrollScreenActiveStaff());
    }

    // Changes the bonus of a paid row. The new amounts must be stored with gross and net
    // recomputed, while the status stays "paid".
    void editorSavesAndNeverReopensAPaidRow()
    {
        app::PayrollScreen s;
        s.show();
        payrollScreenWaitLoaded(s);
        const QString older = app::payrollMonthOf(platform::clock().nowLocal().date().addMonths(-2));
        s.setMonth(older);
        payrollScreenWaitLoaded(s);
        QVERIFY(!s.rows().empty());
        // A copy, not a reference into the screen's list, because the old amounts are needed after
        // the save and the list may have been replaced by then.
        const Json row = s.rows().front();
        QCOMPARE(app::rowText(row, "status"), QStringLiteral("paid"));
        auto* sheet = s._editEntry(row);
        auto* bonus = sheet->findChild<QLineEdit*>(QStringLiteral("bonusField"));
        QVERIFY(bonus);
        bonus->setText(QStringLiteral("1,250"));
        // A thousands comma is refused, not read as 1250 or cut to 1. The save returns false and
        // says why.
        QVERIFY(!waitTask(s.saveEntry(row, app::payrollFieldText(app::rowNumber(row, "overtime")), bonus->text(),
            app::payrollFieldText(app::rowNumber(row, "deductions_total")))));
        QVERIFY(payrollScreenSnacks(&s).contains(QStringLiteral("Enter a valid amount")));
        QVERIFY(waitTask(s.saveEntry(row, app::payrollFieldText(app::rowNumber(row, "overtime")),
            QStringLiteral("250"), app::payrollFieldText(app::rowNumber(row, "deductions_total")))));
        for (const Json& r : app::DemoStore::tables().ensure("payroll"))
            if (r["id"] == row["id"]) {
                QCOMPARE(app::rowText(r, "status"), QStringLiteral("paid"));
                QCOMPARE(app::rowNumber(r, "bonus"), 250.0);
                // The gross is rebuilt from the old row plus the new bonus. Base 5000, allowances
                // 500, overtime 100 and bonus 250 would give 5850; deductions, employee insurance
                // and income tax then come off for the net.
                const double gross = app::rowNumber(row, "base_salary") + app::rowNumber(row, "allowances_total")
                    + app::rowNumber(row, "overtime") + 250;
                QCOMPARE(app::rowNumber(r, "gross_pay"), gross);
                QCOMPARE(app::rowNumber(r, "net_pay"),
                    gross - app::rowNumber(row, "deductions_total") - app::rowNumber(row, "insurance_employee")
                        - app::rowNumber(row, "income_tax"));
            }
        // The amounts went to saveEntry directly and not through a button of the sheet, so the
        // test closes the sheet itself.
        sheet->close();
    }

    // Exports last month's bank files and opens one of them from disk, so the workbook, its name
    // and its permissions are checked along with the message.
    void bankFilesAreWrittenAndReadBack()
    {
        app::PayrollScreen s;
        s.show();
        payrollScreenWaitLoaded(s);
        const QString last = app::payrollMonthOf(platform::clock().nowLocal().date().addMonths(-1));
        s.setMonth(last);
        payrollScreenWaitLoaded(s);
        const QString summary = waitTask(s._exportBankFiles());
        QVERIFY2(summary.startsWith(QStringLiteral("Exported — QNB: ")), qPrintable(summary));
        QVERIFY(summary.contains(QStringLiteral(" (excluded)")));
        const QDir folder(platform::documents::exportFolder());
        QFile cib(folder.filePath(QStringLiteral("CIB_") + last + QStringLiteral(".xlsx")));
        QVERIFY(cib.open(QIODevice::ReadOnly));
        const auto cells = app::readXlsxFirstSheet(cib.readAll());
        QVERIFY(!cells.isEmpty());
        // Row and column indexes start at 0 and row 0 already holds a payment, not headings:
        // column 4 is the bank code as text, column 8 a number above zero.
        QCOMPARE(cells[0][4].text, QStringLiteral("CIBEEGCXXXX"));
        QVERIFY(cells[0][8].number > 0);
        // The mask keeps just the read bits of group and others; an empty result means neither may
        // read this file of salaries.
        QCOMPARE(
            QFile::permissions(cib.fileName()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QVERIFY(payrollScreenSnacks(&s).contains(summary));
    }

    // Covers refused input first, then one good request, which must be stored as pending with its
    // text trimmed.
    void advancesAreRecordedPending()
    {
        app::SalaryAdvancesScreen s;
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        const std::size_t before = s.advances().size();
        QVERIFY(!s.employees().empty());
        const QString id = app::rowText(s.employees().front(), "id");
        // Without an employee the request is refused silently; the message about the amount
        // belongs to the inputs below.
        QVERIFY(!waitTask(s.submit(QString(), QStringLiteral("500"), QString())));
        QVERIFY(payrollScreenSnacks(&s).isEmpty());
        // Zero, a negative number, plain text and a thousands comma are each refused.
        for (const char* bad : { "0", "-5", "abc", "1,250" }) {
            QVERIFY(!waitTask(s.submit(id, QString::fromLatin1(bad), QString())));
            QVERIFY(payrollScreenSnacks(&s).contains(QStringLiteral("Enter a valid amount")));
        }
        QVERIFY(waitTask(s.submit(id, QStringLiteral(" 750.5 "), QStringLiteral("  ??  "))));
        // A successful submit reloads the list, so the test waits for the load to end and for
        // exactly one more advance than before.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading() && s.advances().size() == before + 1, 5000);
        Json latest;
        // 750.5 serves as the key to find the new row, so no demo advance may have that amount.
        for (const Json& a : app::DemoStore::tables().ensure("salary_advances"))
            if (app::rowNumber(a, "amount") == 750.5)
                latest = a;
        QCOMPARE(app::rowText(latest, "status"), QStringLiteral("pending"));
        QCOMPARE(app::rowNumber(latest, "amount"), 750.5);
        QCOMPARE(app::rowText(latest, "reason"), QStringLiteral("??"));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
QUILLORA_TEST(TestPayrollScreen)
#include "test_payroll_screen.moc"
