// Pictures of the intake screens in both languages and themes, for looking at them:
// written only when QUILLORA_INTAKE_SHOTS names a folder; otherwise each case checks
// that the screen builds and loads under that language and theme without a failure.

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/backfill_screen.h"
#include "app/screens/more/pos_sync_screen.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/fonts.h"
#include "platform/clock/clock.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QApplication>
#include <QDebug>
#include <QTest>

class TestIntakeShots : public QObject {
    Q_OBJECT
private slots:
    // Fonts belong to the application and not to a window, so loading them once serves all the
    // cases.
    void initTestCase() { app::loadBundledFonts(); }
    void cleanup()
    {
        // Theme, language, direction, mode and preferences are global to the process, so each is
        // put back here even when a case failed halfway.
        app::applyColmeraTheme(app::colmeraTheme());
        // The tests after these read English, as the language a fresh state starts in.
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QApplication::setLayoutDirection(Qt::LeftToRight);
        testsupport::waitTask(app::AppState::instance().exitDemo());
        app::AppConfig::mode = app::AppMode::real;
        // The store is removed last, so leaving demo mode still has one to work with.
        platform::setPrefs(nullptr);
    }

    // Eight screens in two languages and two themes make 32 cases. The row name, such as
    // "PosSyncScreen_ar_dark", is also the picture's file name, so it must stay unique and valid
    // as one.
    void screens_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<bool>("dark");
        for (const char* s : { "PosSyncScreen", "BackfillScreen", "PosIntegrationScreen", "EtaxScreen",
                 "PosConnectionsScreen", "ImportScreen", "MigrationScreen", "MigrationAdminScreen" })
            for (const bool ar : { false, true })
                for (const bool dark : { false, true })
                    QTest::addRow("%s_%s_%s", s, ar ? "ar" : "en", dark ? "dark" : "light")
                        << QString::fromLatin1(s) << ar << dark;
    }
    void screens()
    {
        QFETCH(QString, screen);
        QFETCH(bool, arabic);
        QFETCH(bool, dark);
        testsupport::pinDefaultClock();
        // Each case gets an empty store in memory, so nothing saved by one case reaches the next
        // or the disk.
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::AppState::instance().setLanguage(arabic ? "ar" : "en");
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // Language, direction and theme are set before the page is created, so it is built under
        // them from the start.
        app::applyColmeraTheme(dark ? app::colmeraDarkTheme() : app::colmeraTheme());
        auto* nav = new platform::ui::Navigator;
        QWidget* page = app::ScreenRegistry::instance().create(screen);
        QVERIFY(page);
        nav->push(page);
        nav->resize(1000, 760);
        nav->show();
        QTest::qWait(500);
        // The wait above gives the first load time to finish; a snack bar on the page by then is
        // taken as a sign of failure.
        QVERIFY(!platform::ui::SnackBar::current(page));
        // The walkthrough: one day synced, a 31-day backfill with its log.
        if (auto* sync = qobject_cast<app::PosSyncScreen*>(page)) {
            testsupport::waitTask(sync->_syncToday());
            qInfo() << "sync:" << sync->statusLine();
        }
        if (auto* backfill = qobject_cast<app::BackfillScreen*>(page)) {
            // The pause between days would only slow the test. The timings are static, so the zero
            // stays for the rest of the run.
            app::BackfillScreen::timings().pauseMs = 0;
            const QDate today = platform::clock().nowLocal().date();
            const auto range = app::backfillLast30(today);
            backfill->setRange(range.first, range.second);
            // A month of days takes longer than one sync, hence the larger limit.
            testsupport::waitTask(backfill->_startBackfill(), 30000);
            qInfo() << "backfill:" << backfill->totals().daysDone << "days,"
                    << backfill->totals().branchesSynced << "records," << backfill->totals().revenue
                    << "revenue," << backfill->totals().daysSkipped << "skipped";
        }
        // Lets the page lay out and repaint after the walkthrough, so the picture shows its
        // result.
        QTest::qWait(100);
        // The folder must already exist, since saving a pixmap does not create one.
        if (qEnvironmentVariableIsSet("QUILLORA_INTAKE_SHOTS"))
            nav->grab().save(qEnvironmentVariable("QUILLORA_INTAKE_SHOTS") + QLatin1Char('/')
                + QTest::currentDataTag() + QStringLiteral(".png"));
        // The window goes before `cleanup` removes the demo session and the preferences beneath
        // it.
        delete nav;
    }
};

QUILLORA_TEST(TestIntakeShots)
#include "test_intake_shots.moc"
