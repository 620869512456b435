// Offscreen pictures of the time and leave screens on the demo data, in English and
// Arabic, light and dark, written when QUILLORA_SHOTS is set (to QUILLORA_SHOTS_DIR, or
// shots/ at the top of the checkout); otherwise every case is skipped.
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/hr/holidays_screen.h"
#include "app/screens/hr/leave_balance_screen.h"
#include "app/screens/hr/leave_screen.h"
#include "app/screens/hr/overtime_screen.h"
#include "app/screens/hr/schedule_screen.h"
#include "app/screens/hr/shift_schedule_screen.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/fonts.h"
#include "app/theme/palette.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/bottom_sheet.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QApplication>
#include <QDir>
#include <QTest>

class TestLeaveShots : public QObject {
    Q_OBJECT
    QString _dir;

    // Takes one picture per variant, named like leave_ar_dark.png. The optional step "then" runs
    // once the screen has loaded, so it can act on loaded rows, as the filter and the new request
    // sheet do.
    template <class Screen> void shoot(const QString& name, std::function<void(Screen*)> then = {})
    {
        static const std::pair<const char*, bool> kVariants[]
            = { { "en_light", false }, { "en_dark", true }, { "ar_light", false }, { "ar_dark", true } };
        for (const auto& [variant, dark] : kVariants) {
            // The variant's name sets the language: a leading "ar" means Arabic, laid out right to
            // left.
            const bool arabic = QByteArray(variant).startsWith("ar");
            app::AppState::instance().setLanguage(arabic ? QStringLiteral("ar") : QStringLiteral("en"));
            QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            app::colmera::useScheme(dark);
            // Language, direction, palette and theme are set before the screen is built, so it is
            // created with them and need not follow a change.
            app::applyColmeraTheme(dark ? app::colmeraDarkTheme() : app::colmeraTheme());
            // A new window for each variant; it owns the screen, so both are gone before the next
            // one is set up.
            QWidget window;
            window.resize(1200, 820);
            auto* screen = new Screen(&window);
            screen->resize(window.size());
            window.show();
            QTRY_VERIFY(!screen->loading());
            if (then)
                then(screen);
            // Lets the event loop run for a moment, so that the changes made by "then" are laid
            // out and painted before the grab.
            QTest::qWait(120);
            QVERIFY(window.grab().save(_dir + QLatin1Char('/') + name + QLatin1Char('_')
                + QLatin1String(variant) + QStringLiteral(".png")));
        }
        // Puts back English, left to right and light, so the next case does not inherit the dark
        // Arabic variant that comes last.
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QApplication::setLayoutDirection(Qt::LeftToRight);
        app::colmera::useScheme(false);
        app::applyColmeraTheme(app::colmeraTheme());
    }

private slots:
    void initTestCase()
    {
        // Leaves _dir empty, which is the sign init goes by to skip each case.
        if (qEnvironmentVariableIsEmpty("QUILLORA_SHOTS"))
            return;
        app::loadBundledFonts();
        _dir = qEnvironmentVariable("QUILLORA_SHOTS_DIR", QStringLiteral(QUILLORA_SOURCE_DIR "/shots"));
        QDir().mkpath(_dir);
        // Preferences are kept in memory from here on, so what the run stores is gone when the
        // process ends.
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
    }
    void init()
    {
        // Checked before demo mode is entered, so a skipped case does no setup work.
        if (_dir.isEmpty())
            QSKIP("set QUILLORA_SHOTS to write the pictures");
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void leave() { shoot<app::LeaveScreen>(QStringLiteral("leave")); }
    void leaveAll()
    {
        // Switches the filter to show requests of every status instead of the one the screen
        // starts with.
        shoot<app::LeaveScreen>(
            QStringLiteral("leave_all"), [](app::LeaveScreen* s) { s->setFilter(QStringLiteral("all")); });
    }
    void leaveSheet()
    {
        // Opens the sheet for a new request and leaves it open, so the picture shows it over the
        // list.
        shoot<app::LeaveScreen>(QStringLiteral("leave_new"), [](app::LeaveScreen* s) { s->_newRequest(); });
    }
    void balances() { shoot<app::LeaveBalanceScreen>(QStringLiteral("leave_balances")); }
    void holidays() { shoot<app::HolidaysScreen>(QStringLiteral("holidays")); }
    void shifts() { shoot<app::ShiftsScreen>(QStringLiteral("shift_board")); }
    void schedule() { shoot<app::ScheduleScreen>(QStringLiteral("schedule")); }
    void overtime() { shoot<app::OvertimeScreen>(QStringLiteral("overtime")); }
};

QUILLORA_TEST(TestLeaveShots)
#include "test_leave_shots.moc"
