/*
 * Checks the application root from the outside: start-up from saved preferences, the QuilloraApp
 * widget with its navigator and demo ribbon, password recovery, and the launch arguments. The
 * tests drive AppState::instance() and then read the result from the widget, from QApplication,
 * from the preference store or from core::AppState, which shows the same state. That instance, the
 * AuthLinkIntent flags, AppConfig::mode and the screen registry outlive a single test. A fresh
 * preference store is therefore installed before a test, and what a test changes in the shared
 * state is put back by cleanup or by the test itself.
 */
#include "app/app_state.h"
#include "app/auth/auth_link_intent.h"
#include "app/core/app_state.h"
#include "app/core/utils/date_helpers.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/language.h"
#include "app/main.h"
#include "app/navigation/screen_registry.h"
#include "app/quillora_app.h"
#include "app/utils/values.h"
#include "app/widgets/root_wrappers.h"
#include "platform/ui/navigator.h"
#include "tests/app/core_state/backend_fixture.h"
#include "tests/app/core_state/state_fixture.h"
#include "tests/support/test_registry.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <qcorotask.h>

using app::AppState;

class TestRoot : public QObject {
    Q_OBJECT
    std::shared_ptr<platform::MemoryPreferenceStore> _prefs;

private slots:
    void init() { _prefs = testsupport::freshPrefs(); }
    void cleanup()
    {
        // A failed check returns from the test function at once, so a test that stops between
        // enterDemo and exitDemo never reaches its own exit. Resetting the mode here covers that
        // path.
        app::AppConfig::mode = app::AppMode::real;
        // The language goes back while this test's store is still installed, because setting it
        // also saves it. The store is detached last.
        AppState::instance().setLanguage(QStringLiteral("en"));
        platform::setPrefs(nullptr);
    }

    // Start-up has to read the store, take the company code out of the launch link and leave both
    // state classes showing the same values.
    void startUpLoadsTheSavedStateThatTheCoreStateShows()
    {
        // Written before startUp, so the getters checked below show what start-up read from the
        // store.
        _prefs->setString(AppState::Keys::language, QStringLiteral("ar"));
        _prefs->setBool(AppState::Keys::darkMode, true);
        _prefs->setBool(AppState::Keys::helpMode, false);
        app::StartUpOptions options;
        // The path segment after /c/ is the company code: this link leaves "acme-foods" pending in
        // AuthLinkIntent.
        options.launchUrl = QUrl(QStringLiteral("https://app.example/c/acme-foods"));
        options.sessionStore = std::make_unique<testsupport::MemorySessionStore>();
        app::startUp(std::move(options));
        QVERIFY(app::startedUp());
        QCOMPARE(
            app::AuthLinkIntent::pendingCompanyCode, std::optional<QString>(QStringLiteral("acme-foods")));
        AppState& s = AppState::instance();
        core::AppState& c = core::AppState::instance();
        QVERIFY(s.isArabic() && s.darkMode() && !s.helpMode());
        QVERIFY(c.isArabic() && !c.helpMode());
        QVERIFY(app::isArabic());

        // One state: what either side sets, both show, and the core state's listeners hear it.
        QSignalSpy coreChanged(&c, &core::AppState::changed);
        // The changes run in both directions, app to core and core to app, so a core state that
        // merely copied the values at start-up would fail here.
        s.setLanguage(QStringLiteral("en"));
        QCOMPARE(c.language(), QStringLiteral("en"));
        QVERIFY(!app::isArabic());
        c.setLanguage(QStringLiteral("ar"));
        QCOMPARE(s.language(), QStringLiteral("ar"));
        QVERIFY(app::isArabic());
        s.selectBranch(QStringLiteral("b-2"), QStringLiteral("Maadi"));
        QCOMPARE(c.selectedBranchId(), std::optional<QString>(QStringLiteral("b-2")));
        c.setHelpMode(true);
        QVERIFY(s.helpMode() && c.helpMode());
        // One signal for each of the four changes since the spy was made: English, Arabic, the
        // branch and help mode. The load during start-up came before the spy and is not counted.
        QCOMPARE(coreChanged.count(), 4);
        // Cleanup does not touch the selected branch, so it is cleared here for the tests that
        // follow on the same instance.
        s.selectBranch(std::nullopt, AppState::allBranchesName());
    }

    void savedDarkModeIsTheFirstFrame()
    {
        _prefs->setBool(AppState::Keys::darkMode, true);
        // The state is loaded before the root is built, so the root's constructor already finds
        // dark mode on and no light palette comes first.
        AppState::instance().loadLocal();
        app::QuilloraApp root;
        // Lightness runs from 0 to 255. The limits 100 and 150 leave a gap between them, so the
        // check tells dark from light without fixing the exact colours.
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 100);
        AppState::instance().toggleDarkMode();
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() > 150);
    }

    void passwordRecoveryOpensTheSetPasswordScreenOnceAfterTheSplashRouted()
    {
        int made = 0;
        // The registered builder counts how often it runs and copies popOnDone from the route's
        // arguments to a widget property, so the test can see both whether and how the screen was
        // opened.
        app::ScreenRegistry::instance().add(
            QStringLiteral("SetPasswordScreen"), [&made](const app::Json& args) -> QWidget* {
                ++made;
                auto* w = new QWidget;
                w->setProperty("popOnDone", app::rowFlag(args, "popOnDone"));
                return w;
            });
        app::QuilloraApp root;
        // Both flags are static and may carry values from an earlier test, so the starting point
        // is set explicitly.
        app::AuthLinkIntent::pendingSetPassword = false;
        app::AuthLinkIntent::splashRouted = false;

        // Before the splash has routed: only the flag.
        app::onPasswordRecovery();
        QVERIFY(app::AuthLinkIntent::pendingSetPassword);
        QCOMPARE(made, 0);
        // A depth of 1 is the splash alone.
        QCOMPARE(root.navigator()->depth(), 1);

        // A link already asked for it: a recovery event does nothing more.
        app::AuthLinkIntent::splashRouted = true;
        // The pending flag is still true from the call above, and that alone keeps the screen from
        // opening now that routing is done.
        app::onPasswordRecovery();
        QCOMPARE(made, 0);

        // After routing, the first event of the launch opens the screen on top.
        app::AuthLinkIntent::pendingSetPassword = false;
        app::onPasswordRecovery();
        QCOMPARE(made, 1);
        QCOMPARE(root.navigator()->depth(), 2);
        QVERIFY(root.navigator()->top()->property("popOnDone").toBool());
        // The call before this one opened the screen and left the flag set, so a repeated event in
        // the same launch builds no second screen.
        app::onPasswordRecovery();
        QCOMPARE(made, 1);

        // The registry and the intent flags are shared by the whole process and cleanup leaves
        // them alone, so the test puts them back.
        app::ScreenRegistry::instance().remove(QStringLiteral("SetPasswordScreen"));
        app::AuthLinkIntent::pendingSetPassword = false;
        app::AuthLinkIntent::splashRouted = false;
    }

    void corePackageDatesAreTheApplicationsOwn()
    {
        // Checks that the two namespaces agree, not which day it is.
        QCOMPARE(core::cairoBusinessToday(), app::cairoBusinessToday());
        QCOMPARE(core::cairoBusinessMonthStart(), app::cairoBusinessMonthStart());
    }

    void rootFollowsLanguageAndDemoMode()
    {
        app::QuilloraApp root;
        // A known width gives the ribbon's corner checks fixed numbers: x is 0 at the left, and
        // the right edge is 799.
        root.resize(800, 600);
        QCOMPARE(root.windowTitle(), QStringLiteral("Quillora ERP"));
        QVERIFY(root.navigator()->currentWidget());
        QCOMPARE(root.navigator()->currentWidget()->objectName(), QStringLiteral("splashScreen"));
        QCOMPARE(app::AuthLinkIntent::navigatorKey.data(), root.navigator());
        // The root is never shown here, so isVisible() would be false in both modes. isHidden()
        // reports the ribbon's own state.
        QVERIFY(root.demoRibbon()->isHidden());

        AppState::instance().setLanguage(QStringLiteral("ar"));
        // One language change has to reach three places: the root widget, the application's
        // default direction and the default QLocale.
        QCOMPARE(root.layoutDirection(), Qt::RightToLeft);
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(QLocale().language(), QLocale::Arabic);
        // The ribbon sits at the top end: the left corner in right-to-left.
        QCoro::waitFor(AppState::instance().enterDemo());
        QVERIFY(!root.demoRibbon()->isHidden());
        QCOMPARE(root.demoRibbon()->x(), 0);
        AppState::instance().setLanguage(QStringLiteral("en"));
        QCOMPARE(root.layoutDirection(), Qt::LeftToRight);
        // QRect::right() is x + width - 1, so a ribbon flush with the edge of an 800 wide root
        // ends at 799.
        QCOMPARE(root.demoRibbon()->geometry().right(), root.width() - 1);

        // A screen pushed later still carries the ribbon above it.
        root.navigator()->push(new QWidget);
        // Qt keeps sibling widgets in stacking order and raise() moves a widget to the end of its
        // parent's list, so being last means being on top.
        QCOMPARE(root.children().last(), root.demoRibbon());

        QCoro::waitFor(AppState::instance().exitDemo());
        QVERIFY(root.demoRibbon()->isHidden());
    }

    // The header rows keep clear of the ribbon only while it shows, by enough that their
    // end buttons (at an end margin of 16 or more) never meet the band.
    void headersKeepClearOfTheRibbon()
    {
        // No root exists in this test, so the clearance follows the demo state and not a ribbon
        // widget.
        QCOMPARE(app::demoCornerClearance(), 0);
        QCoro::waitFor(AppState::instance().enterDemo());
        QVERIFY(16 + app::demoCornerClearance() >= app::DemoRibbon::kBandTo);
        QCoro::waitFor(AppState::instance().exitDemo());
    }

    // The root holds its host window at the smallest size its screens are laid out for.
    void hostWindowKeepsTheMinimumSize()
    {
        QWidget window;
        window.resize(640, 480);
        auto* root = new app::QuilloraApp(&window);
        QVERIFY(window.minimumSize().width() >= app::QuilloraApp::minimumWindowSize().width());
        QVERIFY(window.minimumSize().height() >= app::QuilloraApp::minimumWindowSize().height());
        // The minimum is put on the host window, while the root itself keeps Qt's default of none.
        QCOMPARE(root->minimumSize(), QSize(0, 0));
    }

    void launchChoices_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<int>("dark"); // -1: no choice
        QTest::addColumn<QString>("language");
        QTest::newRow("none") << QStringList() << false << -1 << "";
        QTest::newRow("dark, arabic")
            << QStringList({ "--theme", "dark", "--lang", "ar" }) << false << 1 << "ar";
        // systemDark is true here, yet an explicit light theme wins.
        QTest::newRow("with equals") << QStringList({ "--theme=light", "--lang=en" }) << true << 0 << "en";
        // "system" is resolved while parsing and counts as a choice: the result is 1 or 0 after
        // systemDark, not -1.
        QTest::newRow("system dark") << QStringList({ "--theme", "system" }) << true << 1 << "";
        QTest::newRow("system light") << QStringList({ "--theme=system" }) << false << 0 << "";
        QTest::newRow("upper case") << QStringList({ "--theme", "DARK" }) << false << 1 << "";
        QTest::newRow("unknown values ignored")
            << QStringList({ "--theme", "blue", "--lang", "fr" }) << false << -1 << "";
        QTest::newRow("missing value") << QStringList({ "--lang" }) << false << -1 << "";
        // An unknown switch takes no value with it. If --x swallowed the next argument, --lang
        // would be lost.
        QTest::newRow("others pass by")
            << QStringList({ "--x", "--lang", "ar", "file.txt" }) << false << -1 << "ar";
    }
    void launchChoices()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, systemDark);
        QFETCH(int, dark);
        QFETCH(QString, language);
        std::vector<std::string> args;
        for (const QString& a : arguments)
            args.push_back(a.toStdString());
        const app::LaunchChoices c = app::parseLaunchChoices(args, systemDark);
        QCOMPARE(c.dark.has_value(), dark >= 0);
        if (c.dark)
            QCOMPARE(*c.dark, dark == 1);
        QCOMPARE(c.language.value_or(QString()), language);
    }

    // Choices are set and saved like the settings'; no choice leaves the saved ones.
    void launchChoicesAreSaved()
    {
        AppState& s = AppState::instance();
        // The shared instance still holds what earlier tests set. Loading from the fresh store
        // gives the light, English start that the empty choices must leave alone.
        s.loadLocal();
        app::applyLaunchChoices({}, s);
        QVERIFY(!s.darkMode() && !s.isArabic());
        app::applyLaunchChoices(app::LaunchChoices { true, QStringLiteral("ar") }, s);
        QVERIFY(s.darkMode() && s.isArabic());
        QVERIFY(_prefs->getBool(AppState::Keys::darkMode).value_or(false));
        QCOMPARE(_prefs->getString(AppState::Keys::language).value_or(QString()), QStringLiteral("ar"));
        // Dark is already on. Applying it again must set it and not toggle it.
        app::applyLaunchChoices(app::LaunchChoices { true, std::nullopt }, s);
        QVERIFY(s.darkMode());
        app::applyLaunchChoices(app::LaunchChoices { false, std::nullopt }, s);
        QVERIFY(!s.darkMode());
    }
};

QUILLORA_TEST(TestRoot)
#include "test_root.moc"
