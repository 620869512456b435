// Pictures of the work-order and IT support screens in both languages and both themes,
// written to the folder named by QUILLORA_SHOTS; skipped without it.
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/operations/it_support_screen.h"
#include "app/screens/operations/maintenance_screen.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "platform/ui/overlay.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Runs the event loop for at least half a second, 25 rounds of 20 ms, so that deferred layout,
// animations and late repaints can finish before a picture is grabbed. It checks nothing itself,
// so the caller has to wait for the data first.
void mtShotSettle()
{
    for (int i = 0; i < 25; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
}

} // namespace

class TestMaintenanceShots : public QObject {
    Q_OBJECT
private slots:
    // Language, layout direction, scheme and theme belong to the whole application, so they are
    // put back after each row; otherwise ar_dark would leave the next test mirrored and dark. This
    // runs after a skipped row too.
    void cleanup()
    {
        opstest::leaveDemo();
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        qApp->setLayoutDirection(Qt::LeftToRight);
        app::colmera::useScheme(false);
        app::applyColmeraTheme(app::colmeraTheme());
    }

    void screens_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("dark");
        QTest::newRow("en_light") << "en" << false;
        QTest::newRow("en_dark") << "en" << true;
        QTest::newRow("ar_light") << "ar" << false;
        QTest::newRow("ar_dark") << "ar" << true;
    }
    void screens()
    {
        // The skip comes before demo mode and the theme change, so a run without the folder pays
        // for neither.
        const QString dir = qEnvironmentVariable("QUILLORA_SHOTS");
        if (dir.isEmpty())
            QSKIP("no picture folder named");
        QFETCH(QString, lang);
        QFETCH(bool, dark);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        opstest::enterDemo();
        app::AppState::instance().setLanguage(lang);
        qApp->setLayoutDirection(lang == QStringLiteral("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        app::colmera::useScheme(dark);
        app::applyColmeraTheme(dark ? app::colmeraDarkTheme() : app::colmeraTheme());

        QWidget window;
        window.resize(820, 1100);
        auto* col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        platform::ui::markOverlayHost(&window);
        auto* screen = new app::MaintenanceAppScreen(&window);
        col->addWidget(screen);
        window.show();
        // Grabbing earlier could picture the loading state instead of the loaded screen.
        QTRY_VERIFY(!screen->loading());
        mtShotSettle();
        window.grab().save(dir + QStringLiteral("/maint_open_") + tag + QStringLiteral(".png"));
        for (int tab : { 2, 4 }) {
            screen->tabBar()->setCurrentIndex(tab);
            mtShotSettle();
            // Tab 2 in the English light row gives maint_tab2_en_light.png, so the rows don't
            // overwrite one another's pictures.
            window.grab().save(dir + QStringLiteral("/maint_tab%1_").arg(tab) + tag + QStringLiteral(".png"));
        }
        screen->tabBar()->setCurrentIndex(0);
        screen->_newRequest();
        mtShotSettle();
        window.grab().save(dir + QStringLiteral("/maint_new_request_") + tag + QStringLiteral(".png"));
        // A deleted widget leaves the layout, so the next screen gets the full window instead of
        // sharing its height with this one.
        delete screen;
        opstest::flushDeletes();

        auto* it = new app::ItSupportScreen(&window);
        col->addWidget(it);
        QTRY_VERIFY(!it->loading());
        mtShotSettle();
        window.grab().save(dir + QStringLiteral("/it_support_") + tag + QStringLiteral(".png"));
        delete it;
    }
};

QUILLORA_TEST(TestMaintenanceShots)
#include "test_maintenance_shots.moc"
