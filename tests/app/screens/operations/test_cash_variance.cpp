/*
 * Tests the cash variance screen from the pure rules up to a full save in demo mode. The rule
 * tests feed numbers straight into the functions for shortage, figure, message and total. The
 * screen tests type an expected and a counted amount, wait for the save task and then read the
 * demo store, where a save adds one variance row and, past a shortage of 500, one alert as well.
 * Each test runs between an init and a cleanup that set up and take down the clock, preferences,
 * backend and demo mode, so counts are compared with a number taken inside the same test.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/operations/cash_variance_screen.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using app::CashVarianceScreen;
using app::Json;

namespace {

// Gives an empty string when no snack bar is showing, so a test can compare the text directly and
// use an empty result to mean that nothing was announced.
QString cvSnack(QWidget* w)
{
    auto* snack = platform::ui::SnackBar::current(w);
    return snack ? snack->text() : QString();
}

// Reads the store rather than the screen, so the number covers the rows of every branch, whatever
// the screen has filtered.
std::size_t cvRowCount()
{
    return app::DemoStore::tables().rows("cash_variance").size();
}

} // namespace

class TestCashVariance : public QObject {
    Q_OBJECT

private slots:
    // The clock is pinned before anything reads the date, which is why a saved row can be expected
    // to carry 2026-03-10. The backend has to be in place before demo mode is entered, and
    // preferences live in memory so that nothing carries over between tests.
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    // Goes through the setup backwards: demo mode is left while the test backend and the in-memory
    // preferences are still there, and the preferences are dropped last.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(nullptr);
    }

    void shortageRule_data()
    {
        QTest::addColumn<double>("variance");
        QTest::addColumn<bool>("alert");
        QTest::addColumn<QString>("figure");
        // The limit itself is no shortage; the variance has to be below -500. The next row shows
        // that the figure cannot be used to judge this: -500.01 raises an alert yet prints as EGP
        // -500, because the figure carries no decimals.
        QTest::newRow("exactly -500") << -500.0 << false << "EGP -500";
        QTest::newRow("-500.01") << -500.01 << true << "EGP -500";
        QTest::newRow("-650") << -650.0 << true << "EGP -650";
        // An overage never alerts, however large. The plus sign stands before the currency, unlike
        // the minus, and zero counts as the positive side, giving +EGP 0.
        QTest::newRow("large overage") << 90000.0 << false << "+EGP 90000";
        QTest::newRow("exact count") << 0.0 << false << "+EGP 0";
    }
    void shortageRule()
    {
        QFETCH(double, variance);
        QFETCH(bool, alert);
        QFETCH(QString, figure);
        QCOMPARE(app::cashVarianceIsShortage(variance), alert);
        QCOMPARE(app::cashVarianceFigure(variance), figure);
    }

    void messageAndTotal()
    {
        // The message works out the variance itself as counted minus expected: 250 - 900 = -650.
        QCOMPARE(
            app::cashVarianceAlertMessage(QStringLiteral("2026-03-10"), QStringLiteral("Marina"), 900, 250),
            QString::fromUtf8("Cash shortage 2026-03-10 — Marina: EGP -650 (expected 900, counted 250)"));
        // A row without a variance adds nothing: 300 - 200 + 0 = 100.
        QCOMPARE(
            app::cashVarianceTotal({ Json { { "variance", 300 } }, Json { { "variance", -200 } }, Json {} }),
            100.0);
        // A whole number is written without a decimal part, a fraction keeps its digits, and a
        // missing field reads as 0.
        QCOMPARE(app::cashVarianceStored(Json { { "expected", 900 } }, "expected"), QStringLiteral("900"));
        QCOMPARE(
            app::cashVarianceStored(Json { { "expected", 18650.5 } }, "expected"), QStringLiteral("18650.5"));
        QCOMPARE(app::cashVarianceStored(Json {}, "actual"), QStringLiteral("0"));
    }

    void firstLoadThenShortageWithAlert()
    {
        // Clears any chosen branch first, since the test depends on the screen opening with no
        // branch given and picking one itself.
        app::AppState::instance().selectBranch(std::nullopt, QStringLiteral("All Branches"));
        CashVarianceScreen s;
        s.resize(900, 900);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        // All branches on the first load, then the first branch is chosen.
        QVERIFY(s.branch().has_value());
        QCOMPARE(*s.branch(), app::rowText(s.branches().front(), "id"));
        // The first load ran before a branch was picked, so the screen holds as many records as
        // the whole table.
        QCOMPARE(s.records().size(), cvRowCount());
        const QString branchName = app::rowText(s.branches().front(), "name");
        const std::size_t before = cvRowCount();
        const std::size_t alertsBefore = app::DemoStore::tables().rows("alerts").size();

        s.expectedField()->setText(QStringLiteral("900"));
        s.actualField()->setText(QStringLiteral("250"));
        s.notesField()->setPlainText(QStringLiteral(" drawer "));
        testsupport::waitTask(s._save());
        QCOMPARE(cvSnack(&s), QStringLiteral("Variance logged: EGP -650"));
        QCOMPARE(cvRowCount(), before + 1);
        // New rows go to the front of the table. This is a reference into the store, so it is read
        // before the second save further down adds another row.
        const Json& row = app::DemoStore::tables().rows("cash_variance").front();
        QCOMPARE(app::rowNumber(row, "variance"), -650.0);
        QCOMPARE(app::rowText(row, "notes"), QStringLiteral(" drawer ")); // kept as typed
        QCOMPARE(app::rowText(row, "date"), QStringLiteral("2026-03-10"));
        QCOMPARE(app::DemoStore::tables().rows("alerts").size(), alertsBefore + 1);
        const Json& alert = app::DemoStore::tables().rows("alerts").front();
        QCOMPARE(app::rowText(alert, "type"), QStringLiteral("finance"));
        // Uses the name of the branch the screen picked, not its id, and the same figure as the
        // snack bar: 250 - 900 = -650.
        QCOMPARE(app::rowText(alert, "message"),
            QStringLiteral("Cash shortage 2026-03-10 — ") + branchName
                + QStringLiteral(": EGP -650 (expected 900, counted 250)"));
        QVERIFY(s.expectedField()->text().isEmpty());
        // The save starts a reload, this time for the chosen branch. The loop below would look at
        // the unfiltered first load if it did not wait for it.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        for (const Json& r : s.records())
            QCOMPARE(app::rowText(r, "branch_id"), *s.branch());
        QVERIFY(!s.saving());

        // Exactly 500 short: stored, no alert.
        s.expectedField()->setText(QStringLiteral("1000"));
        s.actualField()->setText(QStringLiteral("500"));
        testsupport::waitTask(s._save());
        // 500 - 1000 = -500 sits on the limit: the row count goes up by two in total, while the
        // alert count stays where the first save left it.
        QCOMPARE(cvRowCount(), before + 2);
        QCOMPARE(app::DemoStore::tables().rows("alerts").size(), alertsBefore + 1);
    }

    // Counts are judged and stored to the piastre: each of these is exactly 500 short, which
    // is no shortage (the raw difference of the doubles is -500.00000000000006).
    void piastreBoundaries_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<double>("variance");
        QTest::addColumn<bool>("alert");
        QTest::newRow("750.45 / 250.45") << "750.45" << "250.45" << -500.0 << false;
        QTest::newRow("600.20 / 100.20") << "600.20" << "100.20" << -500.0 << false;
        QTest::newRow("1500.15 / 1000.15") << "1500.15" << "1000.15" << -500.0 << false;
        // One piastre past the limit: 250.45 - 750.46 = -500.01, which has to alert. Together with
        // the first row this pins the limit from both sides.
        QTest::newRow("a piastre more: 750.46 / 250.45") << "750.46" << "250.45" << -500.01 << true;
        QTest::newRow("over by 500: 250.45 / 750.45") << "250.45" << "750.45" << 500.0 << false;
    }
    void piastreBoundaries()
    {
        QFETCH(QString, expected);
        QFETCH(QString, actual);
        QFETCH(double, variance);
        QFETCH(bool, alert);
        CashVarianceScreen s;
        s.resize(900, 900);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        // Counted after loading and just before the save, so the comparison below sees only what
        // this save adds.
        const std::size_t alertsBefore = app::DemoStore::tables().rows("alerts").size();
        s.expectedField()->setText(expected);
        s.actualField()->setText(actual);
        testsupport::waitTask(s._save());
        const Json& row = app::DemoStore::tables().rows("cash_variance").front();
        // Stored exactly (no binary noise), and the alert only past -500.
        QVERIFY2(app::rowNumber(row, "variance") == variance, qPrintable(QString::number(app::rowNumber(row, "variance"), 'g', 17)));
        QCOMPARE(app::DemoStore::tables().rows("alerts").size(), alertsBefore + (alert ? 1 : 0));
        // Passes the raw difference of the doubles, so the rule function itself has to round to
        // the piastre; rounding in the save alone would not be enough for 750.45 / 250.45.
        QCOMPARE(app::cashVarianceIsShortage(actual.toDouble() - expected.toDouble()), alert);
    }

    // A count that does not read in full is refused under its own field (no snack bar
    // over the button) and the text stays; two empty fields do nothing.
    void unreadableCountsAreRefused_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("underExpected");
        QTest::addColumn<QString>("underActual");
        // The comma is refused both as a thousands separator and as a decimal sign, with the same
        // hint. Only the field at fault gets a text; the other one stays without an error.
        QTest::newRow("thousands comma") << "1,200"
                                         << "1200"
                                         << "Use a point for decimals and no thousands separators"
                                         << "";
        QTest::newRow("decimal comma") << "1200"
                                       << "1199,5"
                                       << ""
                                       << "Use a point for decimals and no thousands separators";
        QTest::newRow("letters") << "12abc"
                                 << "1200"
                                 << "Type digits and one decimal point only"
                                 << "";
        // A blank is not the same as an empty field: one space asks for a number, while an empty
        // field, in the last row, makes the save do nothing and shows no error.
        QTest::newRow("lone blank") << " "
                                    << "1200"
                                    << "Enter a number"
                                    << "";
        QTest::newRow("empty does nothing") << ""
                                            << "1200"
                                            << ""
                                            << "";
    }
    void unreadableCountsAreRefused()
    {
        QFETCH(QString, expected);
        QFETCH(QString, actual);
        QFETCH(QString, underExpected);
        QFETCH(QString, underActual);
        CashVarianceScreen s;
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        const std::size_t before = cvRowCount();
        s.expectedField()->setText(expected);
        s.actualField()->setText(actual);
        testsupport::waitTask(s._save());
        // The save task still finishes normally when the input is refused, so the unchanged row
        // count is what proves that nothing was stored.
        QCOMPARE(cvRowCount(), before);
        QCOMPARE(s.expectedBox()->error(), underExpected);
        QCOMPARE(s.actualBox()->error(), underActual);
        QCOMPARE(cvSnack(&s), QString());
        QCOMPARE(s.expectedField()->text(), expected);
        // The saving flag must be down again after a refusal.
        QVERIFY(!s.saving());
    }
};

QUILLORA_TEST(TestCashVariance)
#include "test_cash_variance.moc"
