/*
 * Checks which configured addresses the hiring service screen will open, using a launcher that
 * records instead of starting a browser. The address comes from an environment variable, so it and
 * the launcher are set before the screen is built. Both are shared by the whole process, and
 * cleanup resets them after each row.
 */
#include "app/app_state.h"
#include "app/screens/hr/talvessa_screen.h"
#include "platform/launcher/launcher.h"
#include "tests/support/test_registry.h"

#include <QPushButton>
#include <QTest>

// The hiring service opens only from an https address in the settings.
class TestTrainingHiringLink : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        qunsetenv("QUILLORA_LINKS_HIRING_SERVICE");
        platform::launcher::setLauncher(nullptr);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://hire.example.com/start" << true;
        // Blanks around the address are tolerated, while a user name inside it is refused even
        // over https.
        QTest::newRow("blanks around") << "  https://hire.example.com " << true;
        QTest::newRow("http") << "http://hire.example.com" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("user in the link") << "https://me@hire.example.com" << false;
        QTest::newRow("not set") << "" << false;
    }
    void addresses()
    {
        QFETCH(QString, configured);
        QFETCH(bool, opens);
        auto launcher = std::make_shared<platform::launcher::RecordingLauncher>();
        platform::launcher::setLauncher(launcher);
        // The last row leaves the variable unset altogether.
        if (!configured.isEmpty())
            qputenv("QUILLORA_LINKS_HIRING_SERVICE", configured.toUtf8());
        app::TalvessaScreen screen;
        screen._open();
        // Opening and showing an error exclude each other: one launch and no text, or no launch
        // and a text.
        QCOMPARE(launcher->opened.size(), opens ? 1 : 0);
        QCOMPARE(screen.errorText().isEmpty(), opens);
        // The button must be usable again after either outcome, so the user can retry.
        QVERIFY(!screen.opening());
        QVERIFY(screen.findChild<QPushButton*>(QStringLiteral("openService"))->isEnabled());
    }

    void refusedLaunchIsSaid()
    {
        auto launcher = std::make_shared<platform::launcher::RecordingLauncher>();
        // The address is valid here; it is the launcher that reports failure, which has its own
        // message.
        launcher->answer = false;
        platform::launcher::setLauncher(launcher);
        qputenv("QUILLORA_LINKS_HIRING_SERVICE", "https://hire.example.com");
        app::TalvessaScreen screen;
        screen._open();
        QCOMPARE(screen.errorText(), QStringLiteral("Could not open the browser"));
    }
};

QUILLORA_TEST(TestTrainingHiringLink)
#include "test_training_hiring_link.moc"
