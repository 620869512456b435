/*
 * Checks how the application state moves between memory and the preference store: loading, saving,
 * feature switches, sign-out, demo mode, interface language and the core package's view. Tests
 * either change one state and load a second one from the same store, or plant raw values in the
 * store and see what a load makes of them. Tenant id, brands and features are static, so they
 * outlive a single state object and have to be reset between steps as well as between tests.
 * Signal spies check that listeners are told the expected number of times.
 */
#include "app/app_state.h"
#include "app/core/app_state.h"
#include "app/data/ref_data.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "tests/app/core_state/state_fixture.h"
#include "tests/support/test_registry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <qcorotask.h>
#include <QTest>

#include <sys/stat.h>

using app::AppState;
using app::Json;
using Keys = app::AppState::Keys;

// _prefs is the same store the state under test uses, so a test can plant values the state did not
// write and inspect what it saved.
class TestAppState : public QObject {
    Q_OBJECT
    std::shared_ptr<platform::MemoryPreferenceStore> _prefs;

private slots:
    // Qt Test runs init() before and cleanup() after each test function and each data row, so no
    // row sees the preferences or static tenant values of the one before.
    void init() { _prefs = testsupport::freshPrefs(); }
    void cleanup() { platform::setPrefs(nullptr); }

    void nothingSavedGivesTheDefaults()
    {
        AppState s;
        // The whole load is announced by one signal, even when the store has nothing to offer.
        QSignalSpy spy(&s, &AppState::changed);
        s.loadLocal();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(s.language(), QStringLiteral("en"));
        QCOMPARE(s.role(), QStringLiteral("owner"));
        QCOMPARE(s.selectedBranchId(), std::nullopt);
        QCOMPARE(s.selectedBranchName(), QStringLiteral("All Branches"));
        QVERIFY(!s.darkMode());
        QVERIFY(s.helpMode());
        QVERIFY(!s.hideRevenue());
        QVERIFY(!s.isMaster());
        QCOMPARE(AppState::tenantId(), QStringLiteral("00000000-0000-0000-0000-000000000001"));
        QCOMPARE(AppState::brands(), (QStringList{"Zerafa", "Dunro", "Varnel"}));
        // With the default tenant and no saved switches, an absent key counts as on, which is why
        // even the made-up "anything" passes.
        for (const char* key : {"apex_pos", "biotime", "talabat", "anything"})
            QVERIFY(AppState::hasFeature(QString::fromLatin1(key)));
        // An old demo flag never survives a launch.
        QCOMPARE(_prefs->getBool(Keys::demoMode), std::optional<bool>(false));
    }

    // Loading the state (itself or through the core view) clears a saved demo flag; a flag
    // already off leaves the preferences file as it is (each write replaces the file: a new
    // inode).
    void staleDemoFlagIsClearedWithoutRewritingAnOffOne_data()
    {
        QTest::addColumn<int>("saved"); // -1 none, 0 off, 1 on
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("none saved") << -1 << true;
        QTest::newRow("saved on") << 1 << true;
        QTest::newRow("saved off") << 0 << false;
    }

    // Uses a file-backed store in place of the one from init(), since the inode is the evidence
    // here. The "none" and "on" rows need a write to end up with a saved false; the "off" row
    // already has it, so neither of the two loads may touch the file.
    void staleDemoFlagIsClearedWithoutRewritingAnOffOne()
    {
        QFETCH(int, saved);
        QFETCH(bool, rewritten);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preferences.ini"));
        auto store = std::make_shared<platform::IniPreferenceStore>(path);
        // Makes sure the file exists before its inode is taken, also in the row that saves no
        // flag.
        store->setString(Keys::language, QStringLiteral("en"));
        if (saved >= 0)
            store->setBool(Keys::demoMode, saved == 1);
        platform::setPrefs(store);
        auto inode = [&] {
            struct stat st {};
            // A failed stat gives 0, which differs from the inode of an existing file.
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
        };
        const ino_t before = inode();
        AppState s;
        s.loadLocal();
        core::AppState core(s);
        core.loadLocal();
        QCOMPARE(store->getBool(Keys::demoMode), std::optional<bool>(false));
        QCOMPARE(inode() != before, rewritten);
    }

    void savedValuesComeBack()
    {
        {
            AppState s;
            s.setLanguage(QStringLiteral("ar"));
            s.toggleDarkMode();
            s.setHelpMode(false);
            s.setHideRevenue(true);
            s.selectBranch(QStringLiteral("b-7"), QStringLiteral("Zamalek"));
            // The third argument sets the restaurant name too, but completeOnboarding() runs
            // later, so "Mona's Group" is what must come back and not "Group".
            s.applyTenantConfig({QStringLiteral("One")}, Json{{"talabat", false}}, QStringLiteral("Group"));
            s.completeOnboarding(QStringLiteral("Mona"), QStringLiteral("Mona's Group"));
        }
        // Brands and features are static and would still hold the values set above. Without this
        // reset the checks on them would pass even if loadLocal() read nothing.
        AppState::resetTenantDefaults();
        AppState s;
        s.loadLocal();
        QCOMPARE(s.language(), QStringLiteral("ar"));
        QVERIFY(s.isArabic());
        QVERIFY(s.darkMode());
        QVERIFY(!s.helpMode());
        QVERIFY(s.hideRevenue());
        QCOMPARE(s.selectedBranchId(), std::optional<QString>(QStringLiteral("b-7")));
        QCOMPARE(s.selectedBranchName(), QStringLiteral("Zamalek"));
        QCOMPARE(AppState::brands(), QStringList{QStringLiteral("One")});
        QVERIFY(!AppState::hasFeature(QStringLiteral("talabat")));
        QCOMPARE(s.ownerName(), QStringLiteral("Mona"));
        QCOMPARE(s.restaurantName(), QStringLiteral("Mona's Group"));
    }

    void hasFeature_data()
    {
        // Only a JSON boolean decides a switch. With no boolean the tenant decides: on for the
        // default tenant, off for others. So the text "false" under the default tenant gives true,
        // because it is treated as if the key were absent.
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<QByteArray>("features");
        QTest::addColumn<bool>("expected");
        const QString def = QString::fromLatin1(AppState::kDefaultTenantId);
        QTest::newRow("other tenant, key absent") << "t-2" << QByteArray("{}") << false;
        QTest::newRow("other tenant, switch on") << "t-2" << QByteArray(R"({"apex_pos":true})") << true;
        QTest::newRow("default tenant, switch off") << def << QByteArray(R"({"apex_pos":false})") << false;
        QTest::newRow("text true counts as absent, other tenant") << "t-2" << QByteArray(R"({"apex_pos":"true"})") << false;
        QTest::newRow("text false counts as absent, default tenant") << def << QByteArray(R"({"apex_pos":"false"})") << true;
    }
    void hasFeature()
    {
        QFETCH(QString, tenant);
        QFETCH(QByteArray, features);
        QFETCH(bool, expected);
        // Written straight to the store so that loadLocal() has to parse the text, as it would on
        // a launch.
        _prefs->setString(Keys::tenantId, tenant);
        _prefs->setString(Keys::tenantFeatures, QString::fromUtf8(features));
        AppState s;
        s.loadLocal();
        QCOMPARE(AppState::hasFeature(QStringLiteral("apex_pos")), expected);
    }

    void unreadableFeaturesTextIsIgnored()
    {
        AppState s;
        s.applyTenantConfig({}, Json{{"biotime", true}}, {});
        // Covers text that does not parse as well as valid JSON that is not an object. Each value
        // replaces what applyTenantConfig() saved, so the biotime switch can only have survived in
        // memory.
        for (const char* bad : {"not json", "[1,2]", "\"text\""}) {
            _prefs->setString(Keys::tenantFeatures, QString::fromLatin1(bad));
            s.loadLocal();
            QCOMPARE(AppState::features(), (Json{{"biotime", true}}));
        }
    }

    void allBranchesRemovesTheSavedBranch()
    {
        AppState s;
        s.selectBranch(QStringLiteral("b-1"), QStringLiteral("Maadi"));
        s.selectBranch(std::nullopt, QStringLiteral("All Branches"));
        // Having no selection is saved by the absence of the key, not by an empty value, so the
        // next load finds no branch id.
        QVERIFY(!_prefs->contains(Keys::selectedBranchId));
        AppState next;
        next.loadLocal();
        QCOMPARE(next.selectedBranchId(), std::nullopt);
    }

    void toggleLanguage_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << "en" << "ar";
        QTest::newRow("ar") << "ar" << "en";
        // Only "en" leads to "ar" among these rows. A toggle that asked just whether the language
        // is Arabic would send "fr" to "ar" and fail here.
        QTest::newRow("other") << "fr" << "en";
    }
    void toggleLanguage()
    {
        QFETCH(QString, saved);
        QFETCH(QString, expected);
        _prefs->setString(Keys::language, saved);
        AppState s;
        s.loadLocal();
        s.toggleLanguage();
        QCOMPARE(s.language(), expected);
        QCOMPARE(_prefs->getString(Keys::language), std::optional<QString>(expected));
    }

    void signOutRemovesExactlyTheTenSessionKeys()
    {
        AppState s;
        s.setLanguage(QStringLiteral("ar"));
        s.toggleDarkMode();
        s.setHelpMode(false);
        s.setHideRevenue(true);
        // Fills the tenant, role, profile, master flag and branches in one go, so that sign-out
        // has something to remove in each of them.
        s.applyBootstrap(Json::parse(R"({"tenant_id":"t-9","tenant":{"brands":["B"],"features":{"biotime":true}},
            "membership_role":"manager","profile":{"name":"Sara"},"is_master":true,
            "branches":[{"id":"b1","name":"One","is_active":true}],"branch_ids":["b1"]})"),
                         {});
        s.completeOnboarding(QStringLiteral("Sara"), QStringLiteral("Sara Foods"));
        // These keys are not session keys, so they must still be there after sign-out.
        for (const char* other : {"login_remembered_email", "biometric_enabled", "seenBroadcasts"})
            _prefs->setString(QString::fromLatin1(other), QStringLiteral("kept"));
        // The branch cache has to be filled at this point, or the last check of this test would
        // pass without sign-out clearing anything.
        QVERIFY(app::RefData::cachedBranches());
        const QStringList before = _prefs->keys();
        // Each session key must be present beforehand; a key that was not saved would make its
        // removal impossible to observe.
        for (const QString& key : AppState::sessionKeys())
            QVERIFY2(before.contains(key), qPrintable(key));

        QSignalSpy spy(&s, &AppState::changed);
        s.signOutClear();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(AppState::sessionKeys().size(), 10);
        // The expected list is the earlier one minus the session keys. Comparing whole lists
        // catches a key removed by mistake, one left behind and one newly written during sign-out.
        QStringList expectedLeft = before;
        for (const QString& key : AppState::sessionKeys())
            expectedLeft.removeAll(key);
        QCOMPARE(_prefs->keys(), expectedLeft);
        QCOMPARE(_prefs->getString(Keys::language), std::optional<QString>(QStringLiteral("ar")));
        QCOMPARE(_prefs->getBool(Keys::darkMode), std::optional<bool>(true));
        QCOMPARE(_prefs->getBool(Keys::helpMode), std::optional<bool>(false));
        QCOMPARE(_prefs->getBool(Keys::hideRevenue), std::optional<bool>(true));

        // The state in memory must agree with the store: display settings stay, while identity,
        // branches and tenant values fall back to their defaults.
        QCOMPARE(s.language(), QStringLiteral("ar"));
        QVERIFY(s.darkMode());
        QVERIFY(!s.helpMode());
        QCOMPARE(s.role(), QStringLiteral("owner"));
        QVERIFY(!s.isMaster());
        QVERIFY(s.branches().isEmpty());
        QVERIFY(s.allowedBranchIds().isEmpty());
        QCOMPARE(s.selectedBranchName(), QStringLiteral("All Branches"));
        QCOMPARE(AppState::tenantId(), QString::fromLatin1(AppState::kDefaultTenantId));
        QCOMPARE(AppState::brands(), AppState::defaultBrands());
        QCOMPARE(AppState::features(), Json::object());
        QVERIFY(s.ownerName().isEmpty() && s.restaurantName().isEmpty());
        QVERIFY(!app::RefData::cachedBranches());
    }

    void demoIdentityLivesInMemoryAndExitRestoresTheSavedOne()
    {
        AppState s;
        s.applyTenantConfig({QStringLiteral("Real Brand")}, Json{{"biotime", true}}, QStringLiteral("Real Co"));
        s.applyBootstrap(Json::parse(R"({"tenant_id":"t-real","membership_role":"gm","profile":{"name":"Omar"},"is_master":false})"), {});
        s.selectBranch(QStringLiteral("b-3"), QStringLiteral("Heliopolis"));
        const QStringList keysBefore = _prefs->keys();
        // The values are recorded along with the keys, since comparing keys alone would miss a
        // demo value written over a real one.
        QMap<QString, std::optional<QString>> textBefore;
        for (const QString& k : keysBefore)
            textBefore[k] = _prefs->getString(k);

        // enterDemo() is a coroutine; waitFor() runs the event loop until it finishes, so the
        // checks below see the completed switch.
        QCoro::waitFor(s.enterDemo());
        QVERIFY(app::AppConfig::isDemo());
        QCOMPARE(AppState::tenantId(), QStringLiteral("demo"));
        QCOMPARE(AppState::brands(), (QStringList{"Azure Bistro", QStringLiteral("Coast Café")}));
        QVERIFY(!AppState::hasFeature(QStringLiteral("apex_pos")));
        QVERIFY(AppState::hasFeature(QStringLiteral("talabat")));
        QCOMPARE(s.role(), QStringLiteral("owner"));
        QVERIFY(s.isMaster());
        QCOMPARE(s.restaurantName(), QStringLiteral("Azure Coast Group"));
        QCOMPARE(s.ownerName(), QStringLiteral("Demo Owner"));
        // The branch chosen before the demo, "b-3", must not carry over into it.
        QCOMPARE(s.selectedBranchId(), std::nullopt);
        // Nothing of the demo identity was saved.
        QCOMPARE(_prefs->keys(), keysBefore);
        for (const QString& k : keysBefore)
            QCOMPARE(_prefs->getString(k), textBefore[k]);

        // The real identity was replaced in memory, so leaving the demo has to read it back from
        // the store. Here talabat is off again because the saved switches hold only biotime and
        // "t-real" is not the default tenant.
        QCoro::waitFor(s.exitDemo());
        QVERIFY(!app::AppConfig::isDemo());
        QCOMPARE(AppState::tenantId(), QStringLiteral("t-real"));
        QCOMPARE(AppState::brands(), QStringList{QStringLiteral("Real Brand")});
        QVERIFY(AppState::hasFeature(QStringLiteral("biotime")));
        QVERIFY(!AppState::hasFeature(QStringLiteral("talabat")));
        QCOMPARE(s.role(), QStringLiteral("gm"));
        QVERIFY(!s.isMaster());
        QCOMPARE(s.restaurantName(), QStringLiteral("Real Co"));
        QCOMPARE(s.ownerName(), QStringLiteral("Omar"));
    }

    void exitDemoWithUnreadableSwitchesLeavesThemEmpty()
    {
        // Valid JSON but not an object. Unlike loadLocal(), which keeps the switches in memory
        // when the text is unreadable, exitDemo() must empty them, or the demo's switches would
        // stay on for the real tenant. Brands and role have no saved value and return to their
        // defaults.
        _prefs->setString(Keys::tenantFeatures, QStringLiteral("[true]"));
        AppState s;
        QCoro::waitFor(s.enterDemo());
        QCoro::waitFor(s.exitDemo());
        QCOMPARE(AppState::features(), Json::object());
        QCOMPARE(AppState::brands(), AppState::defaultBrands());
        QCOMPARE(s.role(), QStringLiteral("owner"));
    }

    void exitDemoOutsideDemoDoesNothing()
    {
        AppState s;
        s.applyTenantConfig({QStringLiteral("Mem")}, Json::object(), {});
        // Makes the saved brands differ from those in memory, so a restore that ran by mistake
        // would show up as "Saved".
        _prefs->setStringList(Keys::tenantBrands, {QStringLiteral("Saved")});
        QSignalSpy spy(&s, &AppState::changed);
        QCoro::waitFor(s.exitDemo());
        QCOMPARE(spy.count(), 0);
        QCOMPARE(AppState::brands(), QStringList{QStringLiteral("Mem")});
    }

    void sessionIsNeverWrittenToPreferences()
    {
        AppState s;
        s.loadLocal();
        s.applyBootstrap(Json::parse(R"({"tenant_id":"t","profile":{"name":"N"}})"), QStringLiteral("n@x.io"));
        // The check goes by key name, so a new preference with "token" or "session" anywhere in
        // its name fails here, whatever its case.
        for (const QString& key : _prefs->keys()) {
            QVERIFY2(!key.contains(QLatin1String("token"), Qt::CaseInsensitive), qPrintable(key));
            QVERIFY2(!key.contains(QLatin1String("session"), Qt::CaseInsensitive), qPrintable(key));
        }
    }

    // The language the lower layers read (the word tables among them) is that of the one
    // instance(), from its saved value and every switch; a state a test builds keeps its
    // language to itself.
    void interfaceLanguageIsTheOneInstances()
    {
        // This instance lasts for the whole process and may hold a language from earlier use, so
        // the test starts it from a known one.
        AppState& one = AppState::instance();
        one.setLanguage(QStringLiteral("en"));
        AppState own;
        own.setLanguage(QStringLiteral("ar"));
        QVERIFY(!app::isArabic());
        QCOMPARE(app::tr(QStringLiteral("Sign out")), QStringLiteral("Sign out"));
        // Planted in the store directly, so the change to Arabic has to come through loadLocal()
        // and not through a setter.
        _prefs->setString(Keys::language, QStringLiteral("ar"));
        one.loadLocal();
        QCOMPARE(app::currentLanguage(), QStringLiteral("ar"));
        QCOMPARE(app::tr(QStringLiteral("Sign out")), QStringLiteral("تسجيل الخروج"));
        // Moves the separate state from Arabic to English; the shared language must stay Arabic.
        own.toggleLanguage();
        QVERIFY(app::isArabic());
        // Besides checking the switch, this leaves the process-wide language in English for
        // whatever runs next.
        one.toggleLanguage();
        QCOMPARE(app::currentLanguage(), QStringLiteral("en"));
        QCOMPARE(app::tr(QStringLiteral("Sign out")), QStringLiteral("Sign out"));
    }

    // The core package's state holds nothing of its own: it shows the state it was made
    // over, writes through to it and tells its listeners whenever that state changes.
    void coreStateIsAViewOverTheSessionState()
    {
        AppState s;
        // The view keeps working on s itself, so s has to outlive it; declaring it second ensures
        // that, as locals are destroyed in reverse order.
        core::AppState c(s);
        QSignalSpy spy(&c, &core::AppState::changed);
        s.selectBranch(QStringLiteral("b-7"), QStringLiteral("Zamalek"));
        QCOMPARE(c.selectedBranchId(), std::optional<QString>(QStringLiteral("b-7")));
        s.setLanguage(QStringLiteral("ar"));
        QVERIFY(c.isArabic());
        QCOMPARE(c.language(), QStringLiteral("ar"));
        c.setLanguage(QStringLiteral("en"));
        QCOMPARE(s.language(), QStringLiteral("en"));
        c.setHelpMode(false);
        QVERIFY(!s.helpMode() && !c.helpMode());
        c.applyProfile(QStringLiteral("Hala"), QStringLiteral("cashier"));
        QCOMPARE(s.role(), QStringLiteral("cashier"));
        QCOMPARE(_prefs->getString(Keys::role), std::optional<QString>(QStringLiteral("cashier")));
        QCOMPARE(_prefs->getString(Keys::ownerName), std::optional<QString>(QStringLiteral("Hala")));
        // An empty bootstrap must leave the role as it was; the next call shows that a role given
        // as the third argument replaces it.
        c.applyBootstrap({}, {}, {});
        QCOMPARE(c.role(), QStringLiteral("cashier"));
        c.applyBootstrap({}, {}, QStringLiteral("hr"));
        QCOMPARE(s.role(), QStringLiteral("hr"));
        // Matches the seven calls made since the spy was set up: two on s and five on the view.
        // The empty bootstrap is among them, and a change made through the view must not be
        // announced twice.
        QCOMPARE(spy.count(), 7);
    }
};

// The class carries Q_OBJECT inside a .cpp file, so the moc output has to be included below, after
// the full class definition.
QUILLORA_TEST(TestAppState)
#include "test_app_state.moc"
