/*
 * Renders real screens with demo data and judges by their pixels whether they follow the theme.
 * Each screen is built, shown, given time to load and grabbed as an image, which is then cut into
 * horizontal bands with one median luminance each. Dark bands must lie below 0.4, and a light
 * screen as a whole above 0.6. The clock, preferences, permissions, backend and theme are shared
 * by the process, so init() sets up the first four and cleanup() undoes the changes after each
 * test.
 */
#include "app/app_state.h"
#include "app/dashboards/dashboard_registry.h"
#include "app/dashboards/role_dashboard.h"
#include "app/demo/demo_store.h"
#include "app/quillora_app.h"
#include "app/screens/modules/workspace_screen.h"
#include "app/screens/modules/workspaces.h"
#include "app/navigation/screen_registry.h"
#include "app/services/permission_service.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/fonts.h"
#include "app/widgets/nav/main_nav_shell.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/navigator.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// The three weights add up to 1, so the result runs from 0 for black to 1 for white. The channel
// values are used as stored, without linearising them, so the limits in the tests belong to this
// scale only.
qreal luminance(QRgb c)
{
    return (0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c)) / 255.0;
}

// Takes its own copy because nth_element reorders the values. For an even count it gives the upper
// of the two middle values: 1, 2, 3, 4 gives 3. An empty list gives 0, which would pass as dark.
qreal median(std::vector<qreal> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The median luminance of each band of `rows` pixel rows, top to bottom: text and
// icons do not move a median, a page, bar, card or band does.
QList<qreal> bandMedians(const QImage& shot, int rows = 40)
{
    QList<qreal> out;
    // An image 700 pixels high gives 18 bands, the last only 20 rows tall. Sampling every second
    // pixel both ways quarters the work and hardly moves a median.
    for (int top = 0; top < shot.height(); top += rows) {
        std::vector<qreal> v;
        for (int y = top; y < std::min(shot.height(), top + rows); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                v.push_back(luminance(shot.pixel(x, y)));
        out << median(std::move(v));
    }
    return out;
}

// Three screens are built by hand, two of them because they need a workspace or a role profile;
// any other name goes to the registry. The caller owns the widget.
QWidget* makeScreen(const QString& name)
{
    if (name == QLatin1String("WorkspaceScreen"))
        return new app::WorkspaceScreen(app::workspaceById(QStringLiteral("finance")));
    if (name == QLatin1String("RoleDashboard"))
        return new app::RoleDashboard(app::buildDashboardProfile(QStringLiteral("hr")));
    if (name == QLatin1String("MainNavShell"))
        return new app::MainNavShell;
    return app::ScreenRegistry::instance().create(name);
}

QImage shoot(QWidget* w)
{
    w->resize(1024, 700);
    w->show();
    // Demo loads answer within a few event-loop turns.
    QTest::qWait(400);
    const QImage shot = w->grab().toImage();
    // Set this variable to a folder to keep the images. The test function and data tag form the
    // file name, so the dark and light shots of a screen do not overwrite each other.
    if (qEnvironmentVariableIsSet("QUILLORA_SHOT_DIR"))
        shot.save(qEnvironmentVariable("QUILLORA_SHOT_DIR") + "/" + QTest::currentTestFunction() + "_"
            + QTest::currentDataTag() + ".png");
    return shot;
}

} // namespace

class TestDarkScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::loadBundledFonts(); }
    void init()
    {
        testsupport::pinDefaultClock();
        // The stores and the demo backend have to be in place before enterDemo(), which runs on
        // top of them; cleanup() leaves the demo first for the same reason.
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        app::PermissionService::instance().clear();
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        app::applyColmeraTheme(app::colmeraTheme());
        app::PermissionService::instance().clear();
        platform::setPrefs(nullptr);
    }

    void screensFollowTheTheme_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("dark");
        for (const char* s :
            { "MasterDashboard", "HomeScreen", "ModulesScreen", "WorkspaceScreen", "BranchDashboard",
                "RoleDashboard", "AlertsScreen", "ActivityCenterScreen", "SearchScreen", "MainNavShell" }) {
            QTest::addRow("%s dark", s) << QString::fromLatin1(s) << true;
            QTest::addRow("%s light", s) << QString::fromLatin1(s) << false;
        }
    }
    // Under the dark theme every band of a built screen, from its top bar to the band
    // behind the bottom bar, is dark; under the light theme the same screen is light.
    void screensFollowTheTheme()
    {
        QFETCH(QString, screen);
        QFETCH(bool, dark);
        // The theme goes in before the screen is built, so this test covers construction under a
        // theme; switching it under an open screen is tested separately below.
        app::applyColmeraTheme(dark ? app::colmeraDarkTheme() : app::colmeraTheme());
        std::unique_ptr<QWidget> w(makeScreen(screen));
        QVERIFY2(w, qPrintable(screen));
        const QImage shot = shoot(w.get());
        const QList<qreal> bands = bandMedians(shot);
        // Dark is the stricter check: one bright band fails it and is named in the message. Light
        // looks only at the median over the bands, so a light screen may still have a few dark
        // ones, such as a coloured header.
        if (dark) {
            for (qsizetype i = 0; i < bands.size(); ++i)
                QVERIFY2(bands[i] < 0.4,
                    qPrintable(QStringLiteral("%1: band %2 of %3 has luminance %4")
                                   .arg(screen)
                                   .arg(i)
                                   .arg(bands.size())
                                   .arg(bands[i])));
        } else {
            QVERIFY2(median(std::vector<qreal>(bands.begin(), bands.end())) > 0.6, qPrintable(screen));
        }
    }

    // Switching the theme while a screen is open restyles it.
    void switchingTheThemeRestylesTheOpenScreen()
    {
        app::QuilloraApp root;
        root.navigator()->push(app::ScreenRegistry::instance().create(QStringLiteral("HomeScreen")));
        const QList<qreal> before = bandMedians(shoot(&root));
        QVERIFY(median(std::vector<qreal>(before.begin(), before.end())) > 0.6);
        // The same root is shot again without being rebuilt, so a band that stays bright points to
        // a widget that missed the theme change.
        app::AppState::instance().toggleDarkMode();
        const QList<qreal> bands = bandMedians(shoot(&root));
        for (qsizetype i = 0; i < bands.size(); ++i)
            QVERIFY2(
                bands[i] < 0.4, qPrintable(QStringLiteral("band %1 has luminance %2").arg(i).arg(bands[i])));
        // The switch belongs to the shared AppState, so it is turned back for the tests that
        // follow.
        app::AppState::instance().toggleDarkMode();
    }
};

QUILLORA_TEST(TestDarkScreens)
#include "test_dark_screens.moc"
