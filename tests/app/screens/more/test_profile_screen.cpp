/*
 * Checks the profile screen's initial letter helper and what the screen shows in demo mode. The
 * screen test enters the demo, waits for loading to end and then looks widgets up by object name.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/more/profile_screen.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLabel>
#include <QTest>

using app::ProfileScreen;

class TestProfileScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // Runs after each test, including the one that never enters the demo, so the exit depends
        // on the current mode.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void initialOfTheOwner()
    {
        QCOMPARE(app::profileInitial(QStringLiteral("mona")), QStringLiteral("M"));
        // An empty name falls back to the letter O; a given name is reduced to its first letter in
        // upper case.
        QCOMPARE(app::profileInitial(QString()), QStringLiteral("O"));
    }

    // Demo mode has no account: the session part alone, "-" as e-mail, no employee card.
    void withoutAnAccountTheSessionPartShows()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        ProfileScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 4000);
        // Having no account is a normal state here: neither a failure nor an employee is reported.
        QVERIFY(!s.failure());
        QVERIFY(!s.employee());
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("accountCard")));
        QVERIFY(!s.findChild<QWidget*>(QStringLiteral("employeeCard")));
        auto* email = s.findChild<platform::ui::TextBlock*>(QStringLiteral("value_Email"));
        QVERIFY(email);
        QCOMPARE(email->text(), QStringLiteral("-"));
    }
};

QUILLORA_TEST(TestProfileScreen)
#include "test_profile_screen.moc"
