// The plug-in registrar: registration order, entries with their own registrar, and
// what the application can ask of it.

#include "platform/launcher/launcher.h"
#include "platform/registrar/plugin_registrar.h"
#include "tests/support/test_registry.h"

#include <QTest>

namespace registrar = platform::registrar;

class PluginRegistrarTest : public QObject {
    Q_OBJECT

private slots:
    // The registry is shared by the whole process. It is emptied before each test so that none
    // sees another's plug-ins, and afterwards because entries keep references to a test's local
    // variables.
    void init() { registrar::resetForTests(); }
    void cleanup() { registrar::resetForTests(); }

    void entriesRunOnceWithTheirOwnRegistrar()
    {
        QStringList calls;
        // Static, so the lambda that offers it can name it without a capture.
        static int connectivityService = 7;
        registrar::setRegistrationEntry("connectivity", [&calls](registrar::PluginRegistrar& r) {
            calls << QString::fromStdString(r.name());
            r.offer([] { return static_cast<void*>(&connectivityService); });
        });

        // Setting an entry only prepares it. The plug-in counts as registered, and offers its
        // service, only after registerPlugin.
        QVERIFY(!registrar::isRegistered("connectivity"));
        QVERIFY(!registrar::plugin("connectivity"));
        registrar::registerPlugin("app_links", registrar::registrarFor("app_links"));
        registrar::registerPlugin("connectivity", registrar::registrarFor("connectivity"));
        registrar::registerPlugin("connectivity", registrar::registrarFor("connectivity"));

        // The second registration of the same name neither runs the entry again nor lists the name
        // twice.
        QCOMPARE(calls, QStringList { "connectivity" });
        QCOMPARE(registrar::registeredPlugins(), (std::vector<std::string> { "app_links", "connectivity" }));
        QCOMPARE(registrar::plugin("connectivity"), static_cast<void*>(&connectivityService));
        // A plug-in without an entry is registered and offers nothing.
        QVERIFY(registrar::isRegistered("app_links"));
        QVERIFY(!registrar::plugin("app_links"));
    }

    void aRegistrarOfAnotherNameIsNotUsed()
    {
        QString seen;
        registrar::setRegistrationEntry(
            "printing", [&seen](registrar::PluginRegistrar& r) { seen = QString::fromStdString(r.name()); });
        // The entry must receive a registrar named after the plug-in being registered. Asking for
        // the other registrar doesn't register geolocation either.
        registrar::registerPlugin("printing", registrar::registrarFor("geolocation"));
        QCOMPARE(seen, QStringLiteral("printing"));
        QVERIFY(!registrar::isRegistered("geolocation"));
        // A null registrar is accepted, and repeating the name leaves the list as it was.
        registrar::registerPlugin("printing", nullptr);
        QCOMPARE(registrar::registeredPlugins(), std::vector<std::string> { "printing" });
    }
    void platformLayersOfferTheirInstalledService()
    {
        // A launcher may exist already, but it can't be reached through the registrar until its
        // plug-in is registered.
        QVERIFY(!registrar::pluginAs<platform::launcher::Launcher>("url_launcher"));
        registrar::registerPlugin("url_launcher", nullptr);
        QCOMPARE(registrar::pluginAs<platform::launcher::Launcher>("url_launcher"),
            &platform::launcher::launcher());
        // A service installed later is the one found.
        auto recording = std::make_shared<platform::launcher::RecordingLauncher>();
        // Installed after registration, so finding it shows that the service is looked up on each
        // request and not kept from the first.
        platform::launcher::setLauncher(recording);
        QCOMPARE(registrar::pluginAs<platform::launcher::Launcher>("url_launcher"),
            static_cast<platform::launcher::Launcher*>(recording.get()));
        // The launcher is shared by the process too, so the recorder is taken out before other
        // tests run.
        platform::launcher::setLauncher(nullptr);
    }
};

QUILLORA_TEST(PluginRegistrarTest)
#include "test_plugin_registrar.moc"
