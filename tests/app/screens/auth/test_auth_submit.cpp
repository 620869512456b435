/*
 * Checks the two calls that bracket a form submit. authBeginSubmit decides whether the submit may
 * go on, and authEndSubmit releases the form and reports whether it succeeded. The busy flag and
 * the error text belong to the caller and are changed through references, so the cases look at
 * them after each call.
 */
#include "app/screens/auth/auth_look.h"
#include "tests/support/test_registry.h"

#include <QTest>

// The submit guard the sign-up, set-password, forgot-password and onboarding forms share.
class TestAuthSubmit : public QObject {
    Q_OBJECT
private slots:
    void begin_data()
    {
        QTest::addColumn<bool>("busyBefore");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<bool>("busyAfter");
        QTest::addColumn<QString>("errorAfter");
        QTest::addColumn<int>("renders");
        QTest::newRow("starts") << false << QString() << true << true << QString() << 1;
        QTest::newRow("refused input") << false << QStringLiteral("Please enter a branch name") << false << false
                                       << QStringLiteral("Please enter a branch name") << 1;
        // A second tap while the first runs changes nothing, not even the shown error.
        QTest::newRow("second tap") << true << QString() << false << true << QStringLiteral("old") << 0;
        QTest::newRow("second tap with bad input")
            << true << QStringLiteral("Please enter a branch name") << false << true << QStringLiteral("old") << 0;
    }
    // The error starts as "old" so that each outcome can be told apart: cleared on a start,
    // replaced on refused input, untouched on a second tap. The counter shows that the redraw
    // callback runs once when something changed and not at all otherwise.
    void begin()
    {
        QFETCH(bool, busyBefore);
        QFETCH(QString, problem);
        QFETCH(bool, goesOn);
        QFETCH(bool, busyAfter);
        QFETCH(QString, errorAfter);
        QFETCH(int, renders);
        bool busy = busyBefore;
        QString error = QStringLiteral("old");
        int drawn = 0;
        const std::optional<QString> why = problem.isEmpty() ? std::nullopt : std::optional<QString>(problem);
        QCOMPARE(app::authBeginSubmit(busy, error, why, [&] { ++drawn; }), goesOn);
        QCOMPARE(busy, busyAfter);
        QCOMPARE(error, errorAfter);
        QCOMPARE(drawn, renders);
    }

    // Either ending clears busy, so the form can be sent again. Only an ending without a failure
    // returns true.
    void endKeepsTheFailure()
    {
        bool busy = true;
        QString error;
        QVERIFY(!app::authEndSubmit(busy, error, QStringLiteral("Email already registered")));
        QVERIFY(!busy);
        QCOMPARE(error, QStringLiteral("Email already registered"));
        busy = true;
        QVERIFY(app::authEndSubmit(busy, error, std::nullopt));
        QVERIFY(!busy);
    }
};

QUILLORA_TEST(TestAuthSubmit)
#include "test_auth_submit.moc"
