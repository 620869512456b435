/*
 * Checks the payroll history: short money labels, month labels, bar heights, and how archive rows
 * become one entry per month. The last test loads the demo archive into the screen, where months
 * and branches load separately, so it waits for both. Choosing a month reloads only what belongs
 * to that month, while _load starts again from the newest.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/hr/payroll_history_screen.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::Json;

class TestPayrollHistory : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void fmt_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("below a thousand") << 999.0 << "EGP 999";
        // Thousands lose their decimals and millions keep two: 47,300 becomes 47K and 2,345,678
        // becomes 2.35M.
        QTest::newRow("thousands") << 47300.0 << "EGP 47K";
        QTest::newRow("millions") << 2345678.0 << "EGP 2.35M";
        QTest::newRow("negative") << -850.0 << "EGP -850";
    }
    void fmt()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        QCOMPARE(app::payrollHistoryFmt(value), shown);
    }

    void labelsRatesAndBars()
    {
        QCOMPARE(app::payrollHistoryLabel("2025-03"), QStringLiteral("Mar 2025"));
        // An unreadable month leaves its name blank but keeps the year.
        QCOMPARE(app::payrollHistoryLabel("2025-xx"), QStringLiteral(" 2025"));
        QCOMPARE(app::payrollHistoryLetter("2025-09"), QStringLiteral("S"));
        // 97,680 / 120,000 is 0.814. With a gross of 0 there is no rate to show, so the text is
        // empty.
        QCOMPARE(app::payrollHistoryRate(120000, 97680), QStringLiteral("Effective rate 81.4% net"));
        QCOMPARE(app::payrollHistoryRate(0, 10), QString());
        QMap<QString, app::PayrollHistoryMonth> months;
        months["2025-02"].gross = 1000;
        months["2025-01"].gross = 100000;
        // Keys come newest first and bars go oldest first. The highest gross gets 64; 1,000 of
        // 100,000 would be 0.64, so it is raised to the minimum of 4.
        QCOMPARE(app::payrollHistoryBars({ "2025-02", "2025-01" }, months), QList<int>({ 64, 4 }));
        months["2025-01"].gross = 0;
        months["2025-02"].gross = 0;
        QVERIFY(app::payrollHistoryBars({ "2025-02", "2025-01" }, months).isEmpty());
    }

    void figuresMustBeNumbers()
    {
        const Json ok = Json::parse(R"([{"month":"2025-01","gross":10,"net":null},{"month":""},
            {"month":"2025-01","gross":20}])");
        const auto months = app::payrollHistoryMonths(ok);
        QCOMPARE(months.size(), 1);
        // The later row for a month replaces the earlier one: 20, not 30. The row with an empty
        // month is skipped.
        QCOMPARE(months["2025-01"].gross, 20.0);
        QVERIFY_THROWS_EXCEPTION(
            std::exception, app::payrollHistoryMonths(Json::parse(R"([{"month":"2025-01","gross":"10"}])")));
        QCOMPARE(app::payrollHistoryMonths(Json::object()).size(), 0);
    }

    void demoArchiveLoadsNewestMonthAndItsBranches()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::PayrollHistoryScreen s;
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading() && !s.branchLoading(), 5000);
        QVERIFY(s.monthKeys().size() >= 2);
        QCOMPARE(s.selected(), s.monthKeys().front());
        QVERIFY(!s.branches().isEmpty());
        // Keys are newest first, so the last is the oldest.
        const QString older = s.monthKeys().back();
        s.choose(older);
        QTRY_VERIFY_WITH_TIMEOUT(!s.branchLoading(), 5000);
        QCOMPARE(s.selected(), older);
        QVERIFY(!s.branches().isEmpty());
        testsupport::waitTask(s._load());
        // A full load drops the chosen older month.
        QCOMPARE(s.selected(), s.monthKeys().front());
    }
};

QUILLORA_TEST(TestPayrollHistory)
#include "test_payroll_history.moc"
