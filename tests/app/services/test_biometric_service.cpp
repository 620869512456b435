/*
 * Checks how the biometric service turns the answers of the platform authenticator into a yes or
 * no, a label and an icon, and how it stores the unlock switch with its user id. The service is a
 * singleton that reaches the authenticator and the preferences through global setters, so init()
 * installs fresh fakes and cleanup() removes them. A test sets fields on the fake, awaits the
 * service's task and, for prompts and preferences, inspects what arrived in the fakes. Failures of
 * the authenticator are expected to come back as plain fallback values, not as exceptions.
 */
#include "app/l10n/translations.h"
#include "app/services/biometric_service.h"
#include "platform/prefs/preference_store.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::BiometricService;
using platform::biometrics::BiometricType;
using platform::biometrics::FakeLocalAuth;
using testsupport::waitTask;

class TestBiometricService : public QObject {
    Q_OBJECT
    std::shared_ptr<FakeLocalAuth> _auth;
    // Ownership is shared with the platform layer, so the test can look directly at the keys the
    // service has written.
    std::shared_ptr<platform::MemoryPreferenceStore> _prefs;

    BiometricService& service() { return BiometricService::instance(); }

private slots:
    // Qt Test runs this before each data row too, so counters such as prompts start afresh for
    // every row.
    void init()
    {
        _auth = std::make_shared<FakeLocalAuth>();
        platform::biometrics::setLocalAuth(_auth);
        _prefs = std::make_shared<platform::MemoryPreferenceStore>();
        platform::setPrefs(_prefs);
    }
    void cleanup()
    {
        platform::biometrics::setLocalAuth(nullptr);
        platform::setPrefs(nullptr);
    }

    void desktopHasNothing()
    {
        // Takes away the fake that init() installed. Without an authenticator every question still
        // gets an answer: false, an empty list, and fingerprint as the default label and icon.
        platform::biometrics::setLocalAuth(nullptr);
        QCOMPARE(waitTask(service().isAvailable()), false);
        QCOMPARE(waitTask(service().authenticate("Authenticate to access Quillora")), false);
        QVERIFY(waitTask(service().availableTypes()).isEmpty());
        QCOMPARE(waitTask(service().biometricLabel()), QStringLiteral("Fingerprint"));
        QCOMPARE(waitTask(service().biometricIcon()), BiometricService::Icon::Fingerprint);
    }

    void availability_data()
    {
        QTest::addColumn<bool>("biometrics");
        QTest::addColumn<bool>("screenLock");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("available");
        QTest::newRow("biometric hardware") << true << true << false << true;
        // A screen lock alone is enough; biometric hardware is not required.
        QTest::newRow("screen lock only") << false << true << false << true;
        QTest::newRow("neither") << false << false << false << false;
        // Both abilities are present here, so the false result can only come from the failing
        // check.
        QTest::newRow("facility fails") << true << true << true << false;
    }
    void availability()
    {
        QFETCH(bool, biometrics);
        QFETCH(bool, screenLock);
        QFETCH(bool, failing);
        QFETCH(bool, available);
        _auth->biometrics = biometrics;
        _auth->deviceSupported = screenLock;
        _auth->failChecks = failing;
        QCOMPARE(waitTask(service().isAvailable()), available);
    }

    void prompt_data()
    {
        // The enum travels through the data table as an int and is cast back in prompt().
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("result");
        QTest::newRow("succeeded") << int(FakeLocalAuth::Outcome::Succeed) << true;
        QTest::newRow("failed") << int(FakeLocalAuth::Outcome::Fail) << false;
        QTest::newRow("cancelled") << int(FakeLocalAuth::Outcome::Cancel) << false;
        // An error in the authenticator must end as false like a refusal, so callers need not
        // catch anything to stay locked.
        QTest::newRow("facility error") << int(FakeLocalAuth::Outcome::Error) << false;
    }
    void prompt()
    {
        QFETCH(int, outcome);
        QFETCH(bool, result);
        _auth->outcome = FakeLocalAuth::Outcome(outcome);
        QCOMPARE(waitTask(service().authenticate("Authenticate to access Quillora")), result);
        // Exactly one prompt for each outcome: a failed or cancelled attempt is not repeated by
        // the service.
        QCOMPARE(_auth->prompts, 1);
        QCOMPARE(_auth->lastReason, QStringLiteral("Authenticate to access Quillora"));
        QVERIFY(_auth->lastOptions.stickyAuth);
        QVERIFY(_auth->lastOptions.sensitiveTransaction);
        QVERIFY(_auth->lastOptions.useErrorDialogs);
        // Leaving biometricOnly off agrees with availability(), where a device with only a screen
        // lock counts as available.
        QVERIFY(!_auth->lastOptions.biometricOnly);
    }

    void labelAndIcon_data()
    {
        QTest::addColumn<QList<BiometricType>>("types");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("face");
        // Fingerprint comes first in the list and Face still wins, so the choice does not depend
        // on the order of the types.
        QTest::newRow("face enrolled")
            << QList<BiometricType> { BiometricType::Fingerprint, BiometricType::Face } << false << "Face ID"
            << true;
        QTest::newRow("fingerprint only")
            << QList<BiometricType> { BiometricType::Fingerprint } << false << "Fingerprint" << false;
        // The fake holds Face but reading the types fails; the Fingerprint result shows that the
        // default is used.
        QTest::newRow("types unreadable")
            << QList<BiometricType> { BiometricType::Face } << true << "Fingerprint" << false;
    }
    void labelAndIcon()
    {
        QFETCH(QList<BiometricType>, types);
        QFETCH(bool, unreadable);
        QFETCH(QString, label);
        QFETCH(bool, face);
        _auth->types = types;
        _auth->failTypes = unreadable;
        QCOMPARE(waitTask(service().biometricLabel()), label);
        // Label and icon are fetched by separate calls and must agree for the same types.
        QCOMPARE(waitTask(service().biometricIcon()),
            face ? BiometricService::Icon::Face : BiometricService::Icon::Fingerprint);
    }

    // The lookup keys are the English labels that biometricLabel() returns. Changing a label there
    // without its key here would lose the Arabic text.
    void labelsHaveArabic()
    {
        QCOMPARE(app::trL("Face ID", true), QStringLiteral("بصمة الوجه"));
        QCOMPARE(app::trL("Fingerprint", true), QStringLiteral("بصمة الإصبع"));
    }

    void switchPreferences()
    {
        // An empty store means the switch is off, so nothing has to be written at first start.
        QVERIFY(!service().isEnabled());
        service().setEnabled(true, QStringLiteral("u1"));
        QVERIFY(service().isEnabled());
        QCOMPARE(_prefs->getString("biometric_user_id"), std::optional<QString>("u1"));
        // On without an id keeps the older id.
        service().setEnabled(true);
        QCOMPARE(_prefs->getString("biometric_user_id"), std::optional<QString>("u1"));
        // Off removes it, even when one is given.
        service().setEnabled(false, QStringLiteral("u2"));
        QVERIFY(!service().isEnabled());
        QVERIFY(!_prefs->contains("biometric_user_id"));
        // Switching off stores an explicit false, while the user id is removed altogether.
        QCOMPARE(_prefs->getBool("biometric_enabled"), std::optional<bool>(false));
    }
};

QUILLORA_TEST(TestBiometricService)
#include "test_biometric_service.moc"
