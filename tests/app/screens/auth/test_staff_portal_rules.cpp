/*
 * Checks the rules that turn staff portal input and server answers into a request body, messages,
 * amounts, times and pill colours. Answers are JSON whose fields may be missing, empty, or numbers
 * written as strings, and the checks fix what is shown then. The wording of amounts follows a
 * language source shared by the whole program, so a test that changes it has to put it back.
 */
#include "app/screens/auth/staff_portal_rules.h"
#include "app/utils/format.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;

class TestStaffPortalRules : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test, also one that failed midway, so the Arabic source set in the money
    // test cannot leak into the next one.
    void cleanup() { app::setAppLanguageSource({}); }

    void phoneAndCodeChecks()
    {
        QVERIFY(app::portalPhoneUsable(QStringLiteral("0100-123-45")));  // 9 digits
        // Digits are counted, not characters: this text is nine characters long but holds only
        // seven digits.
        QVERIFY(!app::portalPhoneUsable(QStringLiteral("123 456 7")));   // 7 digits
        QVERIFY(!app::portalCodeUsable(QStringLiteral(" 123 ")));
        QVERIFY(app::portalCodeUsable(QStringLiteral("1234")));
        // The dumped text is compared, so the order of the keys matters as well as the trimming of
        // both values.
        QCOMPARE(QString::fromStdString(app::portalVerifyBody(" 0100 ", " 1234 ").dump()),
                 QStringLiteral(R"({"action":"verify","phone":"0100","code":"1234"})"));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("send");
        QTest::addColumn<QString>("verify");
        QTest::newRow("not found") << QByteArray(R"({"ok":false,"reason":"not_found"})")
                                   << "No employee found with this number" << "Wrong code";
        QTest::newRow("too many") << QByteArray(R"({"ok":false,"reason":"too_many"})")
                                  << "Too many codes requested — wait 15 minutes"
                                  << "Too many wrong codes — request a new one";
        // A reason that a step has no wording for falls back to that step's general message:
        // expired when sending, just as not_found when verifying.
        QTest::newRow("expired") << QByteArray(R"({"ok":false,"reason":"expired"})") << "Could not send code"
                                 << "Code expired — request a new one";
        QTest::newRow("not a record") << QByteArray(R"("demo")") << "Could not send code" << "Wrong code";
    }
    void refusals()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, send);
        QFETCH(QString, verify);
        const Json a = Json::parse(answer.toStdString());
        QVERIFY(!app::portalAccepted(a));
        QCOMPARE(app::portalSendRefusal(a), send);
        QCOMPARE(app::portalVerifyRefusal(a), verify);
    }

    void monthNamesAndPeriod()
    {
        QCOMPARE(app::englishMonthName(1), QStringLiteral("January"));
        QCOMPARE(app::englishMonthName(12), QStringLiteral("December"));
        QCOMPARE(app::englishMonthName(0), QString());
        QCOMPARE(app::englishMonthName(13), QString());
        QCOMPARE(app::payslipPeriod(Json::parse(R"({"pay_mnth":3,"pay_yr":2025})")), QStringLiteral("March 2025"));
        QCOMPARE(app::payslipPeriod(Json::parse(R"({"pay_mnth":"3","pay_yr":"2025"})")), QStringLiteral("March 2025"));
        // A month outside 1 to 12 has no name and is left out, so the year stands alone with no
        // leading space.
        QCOMPARE(app::payslipPeriod(Json::parse(R"({"pay_mnth":0,"pay_yr":2025})")), QStringLiteral("2025"));
        QCOMPARE(app::payslipPeriod(Json::parse(R"({"pay_mnth":5})")), QStringLiteral("May"));
    }

    void moneyAndBalances()
    {
        QCOMPARE(app::portalAmount(Json("12500.75")), QStringLiteral("EGP 12,501"));
        QCOMPARE(app::portalAmount(Json(1234567)), QStringLiteral("EGP 1,234,567"));
        QCOMPARE(app::portalAmount(Json()), QStringLiteral("EGP 0"));
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        QCOMPARE(app::portalAmount(Json(2500)), QStringLiteral("ج.م 2,500"));
        app::setAppLanguageSource({});
        QCOMPARE(app::leaveBalanceText(Json(21)), QStringLiteral("21"));
        QCOMPARE(app::leaveBalanceText(Json(2.5)), QStringLiteral("2.5"));
        // One decimal at most, with the half going up: 7.25 becomes 7.3, while the whole 21 above
        // gets no ".0".
        QCOMPARE(app::leaveBalanceText(Json("7.25")), QStringLiteral("7.3"));
        QCOMPARE(app::portalDays(Json("22")), QStringLiteral("22"));
    }

    void clockTimesAndAttendance()
    {
        // Cairo is UTC+2 in March.
        QCOMPARE(app::portalClock(Json("2026-03-10T05:05:00Z")), QStringLiteral("07:05"));
        QCOMPARE(app::portalClock(Json("")), QStringLiteral("—"));
        QCOMPARE(app::portalClock(Json()), QStringLiteral("—"));
        QCOMPARE(app::portalClock(Json("late")), QStringLiteral("—"));
        Json rows = Json::array();
        // Rows 0 to 7 share one clock-in time, and rows 8 and 9 have an empty one. The result of 8
        // shows that rows with a clock-in are counted, not distinct times.
        for (int i = 0; i < 10; ++i)
            rows.push_back({{"date", "2026-03-0" + std::to_string(i)}, {"clock_in", i < 8 ? "2026-03-01T06:00:00Z" : ""}});
        QCOMPARE(app::attendanceDays(rows), 8);
    }

    void leaveStatusPill()
    {
        QCOMPARE(app::leaveStatusText(Json::parse(R"({"status":""})")), QStringLiteral("pending"));
        QCOMPARE(app::leaveStatusColor(QStringLiteral("pending")), QColor(0xA07808));
        QCOMPARE(app::leaveStatusColor(QStringLiteral("approved")), QColor(0x2E7D57));
        QCOMPARE(app::leaveStatusColor(QStringLiteral("rejected")), QColor(0xB91C1C));
        // The empty department is skipped together with its separator, so no double dot appears.
        QCOMPARE(app::employeeLine(Json::parse(R"({"role":"Waiter","department":"","branch_name":"Zamalek"})")),
                 QStringLiteral("Waiter · Zamalek"));
    }
};

QUILLORA_TEST(TestStaffPortalRules)
#include "test_staff_portal_rules.moc"
