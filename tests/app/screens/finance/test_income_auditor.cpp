/*
 * Checks the audit of counted cash against the apex amount, from the rules for its verdict up to
 * the form that saves it. The first tests call the plain functions for status, wording, totals and
 * parsing. The others open the screen, fill in and submit its sheet, or change its branch filter.
 * What a submit wrote is read straight from the demo store's tables, so the checks do not depend
 * on what the screen shows.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/finance/income_auditor_screen.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using app::IncomeAuditorScreen;
using app::IncomeAuditSheet;
using app::Json;

namespace {

// Gives an empty string when no snack bar is up, so a data row can expect "no message" with the
// same comparison.
QString auditSnack(QWidget* w)
{
    auto* snack = platform::ui::SnackBar::current(w);
    return snack ? snack->text() : QString();
}

// Returns copies of the rows, so a result taken before a second submit does not change with the
// store and has to be read again.
std::vector<Json> auditRowsFor(const QString& branchId, const QString& date)
{
    std::vector<Json> out;
    for (const Json& r : app::DemoStore::tables().rows("income_audits"))
        if (app::rowText(r, "branch_id") == branchId && app::rowText(r, "date") == date)
            out.push_back(r);
    return out;
}

// Counts alerts by part of their text. Callers compare a count from before with one from after, so
// alerts already in the demo data do no harm.
int financeAlertsMentioning(const QString& words)
{
    int n = 0;
    for (const Json& a : app::DemoStore::tables().rows("alerts"))
        if (app::rowText(a, "type") == QLatin1String("finance") && app::rowText(a, "message").contains(words))
            ++n;
    return n;
}

} // namespace

class TestIncomeAuditor : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row too, so each row enters demo mode afresh with an empty preference
    // store held in memory.
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    // Runs even when a check has failed. The preference store is taken away last, so it is still
    // there while demo mode is being left.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(nullptr);
    }

    void verdictAroundOneHundred_data()
    {
        QTest::addColumn<double>("variance");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("figure");
        QTest::newRow("exactly +100") << 100.0 << "ok"
                                      << "EGP 100 over";
        QTest::newRow("exactly -100") << -100.0 << "ok"
                                      << "EGP 100 short";
        // The verdict uses the exact variance and the text a rounded one. A variance of 100.01 is
        // therefore a discrepancy although it reads "EGP 100 over", just like the accepted 100.
        QTest::newRow("+100.01") << 100.01 << "discrepancy"
                                 << "EGP 100 over";
        QTest::newRow("-100.01") << -100.01 << "discrepancy"
                                 << "EGP 100 short";
        QTest::newRow("-150") << -150.0 << "discrepancy"
                              << "EGP 150 short";
        QTest::newRow("even") << 0.0 << "ok"
                              << "EGP 0";
        // Rounding to the nearest even number would give 150 here; the text must say 151.
        QTest::newRow("half rounds away") << -150.5 << "discrepancy"
                                          << "EGP 151 short";
    }
    void verdictAroundOneHundred()
    {
        QFETCH(double, variance);
        QFETCH(QString, status);
        QFETCH(QString, figure);
        QCOMPARE(app::incomeAuditStatus(variance), status);
        QCOMPARE(app::incomeAuditVarianceText(variance), figure);
    }

    void totalsMessageAndDateChip()
    {
        const app::Rows rows { Json { { "status", "discrepancy" }, { "variance", 200 } },
            Json { { "status", "discrepancy" }, { "variance", -200 } },
            Json { { "status", "ok" }, { "variance", 40 } },
            Json { { "status", "short" }, { "variance", -5 } }, Json { { "status", nullptr } } };
        const app::IncomeAuditTotals t = app::incomeAuditTotalsOf(rows);
        QCOMPARE(t.audited, 5);
        QCOMPARE(t.discrepancies, 2); // other words and none count as audited only
        // The variances are added without their signs: 200 + 200 + 40 + 5. With signs the first
        // two would cancel out and the total would be 35. The row without a variance adds nothing.
        QCOMPARE(t.totalVariance, 445.0);
        // The sign is dropped in the message, so the text alone does not tell a short count from a
        // surplus.
        QCOMPARE(app::incomeAuditAlertMessage(-150, QStringLiteral("Marina")),
            QStringLiteral("Cash variance of EGP 150 at Marina"));
        QCOMPARE(app::incomeAuditDateText(QDate(2026, 3, 7)), QStringLiteral("7/3/2026"));
    }

    void typedAmountsAreStrict_data()
    {
        QTest::addColumn<QString>("apex");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << "5000"
                               << "4850" << true;
        QTest::newRow("blanks around") << " 5000 "
                                       << "4850.5" << true;
        // A comma is refused in either place, not interpreted: "5,000" could mean five thousand or
        // five. One bad field is enough to fail the pair.
        QTest::newRow("thousands comma") << "5,000"
                                         << "4850" << false;
        QTest::newRow("decimal comma") << "5000"
                                       << "4850,5" << false;
        QTest::newRow("lone blank") << " "
                                    << "4850" << false;
        QTest::newRow("missing cash") << "5000"
                                      << "" << false;
    }
    void typedAmountsAreStrict()
    {
        QFETCH(QString, apex);
        QFETCH(QString, cash);
        QFETCH(bool, ok);
        QCOMPARE(app::incomeAuditParse(apex, cash).ok(), ok);
    }

    void shortCountRaisesAlertAndResubmitReplaces()
    {
        IncomeAuditorScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        // The device's calendar day, not the business day.
        QCOMPARE(s.date(), QDate(2026, 3, 10));
        QVERIFY(!s.branches().empty());
        const QString branchId = app::rowText(s.branches().front(), "id");
        const QString branchName = app::rowText(s.branches().front(), "name");
        const QString day = QStringLiteral("2026-03-10");
        // Taken before the submit as a baseline, with the branch name in the text so that alerts
        // for other branches do not count.
        const int alertsBefore
            = financeAlertsMentioning(QStringLiteral("Cash variance of EGP 150 at ") + branchName);

        IncomeAuditSheet* sheet = s._addAudit();
        QVERIFY(sheet);
        // Looks the branch up by its id, since its place in the list need not match its place in
        // the picker.
        sheet->branchPicker()->setCurrentIndex(sheet->branchPicker()->findData(branchId));
        sheet->apexField()->setText(QStringLiteral("5000"));
        sheet->cashField()->setText(QStringLiteral("4850"));
        sheet->notesField()->setText(QStringLiteral("  counted twice  "));
        testsupport::waitTask(sheet->submit());
        std::vector<Json> rows = auditRowsFor(branchId, day);
        QCOMPARE(rows.size(), std::size_t(1));
        // The variance is the cash less the apex amount: 4,850 - 5,000 = -150. That is beyond the
        // limit of 100, so the status is a discrepancy and one alert is raised.
        QCOMPARE(app::rowNumber(rows[0], "variance"), -150.0);
        QCOMPARE(app::rowText(rows[0], "status"), QStringLiteral("discrepancy"));
        QCOMPARE(app::rowText(rows[0], "notes"), QStringLiteral("counted twice"));
        QCOMPARE(financeAlertsMentioning(QStringLiteral("Cash variance of EGP 150 at ") + branchName),
            alertsBefore + 1);
        // The submit can be finished while the list is still reloading, so the check waits before
        // it looks at the audits.
        QTRY_VERIFY(!s.loading());
        QVERIFY(!s.audits().empty());

        // The same branch and day again: the audit is replaced, and a balanced one raises nothing.
        const int alertsNow = int(app::DemoStore::tables().rows("alerts").size());
        sheet = s._addAudit();
        sheet->branchPicker()->setCurrentIndex(sheet->branchPicker()->findData(branchId));
        sheet->apexField()->setText(QStringLiteral("5000"));
        sheet->cashField()->setText(QStringLiteral("5100"));
        testsupport::waitTask(sheet->submit());
        rows = auditRowsFor(branchId, day);
        QCOMPARE(rows.size(), std::size_t(1));
        // 5,100 - 5,000 is exactly 100, the largest surplus that still passes. That is why the
        // status is "ok" and the number of alerts of all kinds stays the same.
        QCOMPARE(app::rowNumber(rows[0], "variance"), 100.0);
        QCOMPARE(app::rowText(rows[0], "status"), QStringLiteral("ok"));
        QCOMPARE(int(app::DemoStore::tables().rows("alerts").size()), alertsNow);
    }

    // A branch left out is named in a snack bar; an amount that does not read says why
    // under its own field. Nothing is written and the form keeps what was typed.
    void refusalsKeepTheForm_data()
    {
        QTest::addColumn<bool>("withBranch");
        QTest::addColumn<QString>("apex");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<QString>("apexReason");
        QTest::addColumn<QString>("cashReason");
        const QString comma = QStringLiteral("Use a point for decimals and no thousands separators");
        const QString missing = QStringLiteral("Enter a number");
        // In these rows an empty text means that no message is expected there. With the branch
        // missing, the snack bar speaks and both fields stay without an error.
        QTest::newRow("no branch") << false << "5000"
                                   << "4850"
                                   << "Select a branch first." << QString() << QString();
        QTest::newRow("thousands comma") << true << "5,000"
                                         << "4850" << QString() << comma << QString();
        // With the comma dropped the two amounts would be equal and the audit would balance, so
        // the refusal must come from the way the cash was typed.
        QTest::newRow("grouped cash") << true << "10050"
                                      << "10,050" << QString() << QString() << comma;
        QTest::newRow("lone blank") << true << " "
                                    << "4850" << QString() << missing << QString();
        // Both fields report at once; the check does not stop at the first one that fails.
        QTest::newRow("no amounts") << true << ""
                                    << "" << QString() << missing << missing;
        QTest::newRow("negative cash")
            << true << "5000"
            << "-10" << QString() << QString() << "Negative numbers are not allowed here";
    }
    void refusalsKeepTheForm()
    {
        QFETCH(bool, withBranch);
        QFETCH(QString, apex);
        QFETCH(QString, cash);
        QFETCH(QString, snack);
        QFETCH(QString, apexReason);
        QFETCH(QString, cashReason);
        IncomeAuditorScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        // The whole table is counted, so a row written for any branch or day would show up.
        const std::size_t before = app::DemoStore::tables().rows("income_audits").size();
        IncomeAuditSheet* sheet = s._addAudit();
        // Any branch will do for these rows, so it is picked by position and not by id.
        if (withBranch)
            sheet->branchPicker()->setCurrentIndex(1);
        sheet->apexField()->setText(apex);
        sheet->cashField()->setText(cash);
        testsupport::waitTask(sheet->submit());
        QCOMPARE(auditSnack(sheet), snack);
        QCOMPARE(sheet->apexNumber()->error(), apexReason);
        QCOMPARE(sheet->cashNumber()->error(), cashReason);
        QCOMPARE(app::DemoStore::tables().rows("income_audits").size(), before);
        // The sheet must still be open, the text must be exactly as typed, even a lone blank, and
        // the button must work again so that the user can correct the amount and retry.
        QVERIFY(s.sheet());
        QCOMPARE(sheet->apexField()->text(), apex);
        QVERIFY(sheet->submitButton()->isEnabled());
    }

    void branchFilterAndChipText()
    {
        IncomeAuditorScreen s;
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        QCOMPARE(s.branchChipText(), QStringLiteral("All"));
        const QString id = app::rowText(s.branches().front(), "id");
        s._setBranchFilter(id);
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        QCOMPARE(s.branchChipText(), app::rowText(s.branches().front(), "name"));
        // The branch name is read from the branch row nested inside each audit, not from an id on
        // the audit itself.
        for (const Json& a : s.audits())
            QCOMPARE(app::rowText(app::rowField(a, "branches"), "name"), app::rowText(s.branches().front(), "name"));
        // A branch no longer listed shows "..." and still filters.
        s._setBranchFilter(QStringLiteral("gone-branch"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        QCOMPARE(s.branchChipText(), QStringLiteral("..."));
        // The unknown id is still applied as a filter. Falling back to all branches would list
        // audits here.
        QVERIFY(s.audits().empty());
        // The form starts without a branch whatever the filter.
        QVERIFY(!s._addAudit()->branchPicker()->currentData().isValid());
    }
};

// The moc include must follow the class, as its generated code needs the full definition.
QUILLORA_TEST(TestIncomeAuditor)
#include "test_income_auditor.moc"
