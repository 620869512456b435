// Offscreen pictures of the screens before the shell, written to shots/ at the top of
// the checkout when QUILLORA_SHOTS is set (otherwise every case is skipped).

#include "app/screens/auth/company_access_screen.h"
#include "app/screens/auth/login_screen.h"
#include "app/screens/auth/onboarding_screen.h"
#include "app/screens/auth/set_password_screen.h"
#include "app/screens/auth/signup_screen.h"
#include "app/screens/auth/biometric_lock_screen.h"
#include "app/screens/splash_screen.h"
#include "app/app_state.h"
#include "platform/prefs/preference_store.h"
#include <QApplication>
#include <QTimer>
#include "app/screens/auth/sign_in_components.h"
#include "app/screens/auth/staff_portal_screen.h"
#include "app/theme/fonts.h"
#include "platform/ui/bottom_sheet.h"
#include "tests/support/test_registry.h"

#include <QDir>
#include <QTest>

// Most cases build a screen and hand it to grab, which sizes, shows, saves and deletes it. An
// empty _dir is the one sign that pictures are off: initTestCase fills it only when the variable
// is set, and grab or the case itself skips on it. Language and layout direction are shared by the
// whole process, so the Arabic cases set both before building a screen and put both back at the
// end.
class TestAuthScreenshots : public QObject {
    Q_OBJECT
    QString _dir;

    // Takes ownership of w, so a caller must not touch the widget afterwards. The skip and verify
    // macros return from this helper only; the calling case carries on, which is why the Arabic
    // cases still reach the lines that restore the language.
    void grab(QWidget* w, const QString& name, QSize size = {430, 860})
    {
        if (_dir.isEmpty()) {
            // QSKIP returns at once, so the widget has to go first or it would leak.
            delete w;
            QSKIP("set QUILLORA_SHOTS to write the pictures");
        }
        w->resize(size);
        w->show();
        // Lets the event loop handle the show and layout events before the widget is drawn into
        // the picture.
        QTest::qWait(50);
        QVERIFY(w->grab().save(_dir + QLatin1Char('/') + name + QStringLiteral(".png")));
        delete w;
    }

private slots:
    void initTestCase()
    {
        // Skipping here would skip every later test class of the run.
        if (qEnvironmentVariableIsEmpty("QUILLORA_SHOTS"))
            return;
        app::loadBundledFonts();
        // The macro is joined to "/shots" by literal concatenation, so the build has to define it
        // as a quoted string.
        _dir = QStringLiteral(QUILLORA_SOURCE_DIR "/shots");
        QDir().mkpath(_dir);
    }

    void setPassword()
    {
        auto* w = new app::SetPasswordScreen([] { });
        grab(w, QStringLiteral("set_password"));
    }

    void signIn()
    {
        grab(new app::LoginScreen, QStringLiteral("sign_in_narrow"), {430, 1000});
        grab(new app::LoginScreen, QStringLiteral("sign_in_wide"), {1280, 860});
    }

    void forgotPasswordSheet()
    {
        // This case does not go through grab, so it checks _dir itself, and the skip here ends the
        // whole case before a sheet is opened.
        if (_dir.isEmpty())
            QSKIP("set QUILLORA_SHOTS to write the pictures");
        app::LoginScreen login;
        login.resize(430, 860);
        login.show();
        login.emailField()->setText(QStringLiteral("  ana@azure.eg "));
        // Has to be queued before _showForgotPassword: the picture is taken from the event loop
        // while that call is in progress, and closing the sheet lets it finish. With login as the
        // context object, the timer is dropped if the screen is destroyed first.
        QTimer::singleShot(150, &login, [this, &login] {
            // The sheet is drawn inside the screen: the picture shows both.
            auto* sheet = login.findChild<platform::ui::BottomSheet*>();
            if (!sheet)
                return;
            login.grab().save(_dir + QStringLiteral("/forgot_password_sheet.png"));
            sheet->close();
        });
        login._showForgotPassword();
    }

    void splash() { grab(new app::SplashScreen, QStringLiteral("splash")); }

    // A frame mid-animation: the logo growing in over the moving aurora, the tagline
    // fading in and the shimmer on its way.
    void splashMidAnimation()
    {
        if (_dir.isEmpty())
            QSKIP("set QUILLORA_SHOTS to write the pictures");
        // Motion is switched on before the screen is built and off again after it is deleted, so
        // the cases that follow draw without it.
        qputenv("QUILLORA_REDUCED_MOTION", "0");
        auto* w = new app::SplashScreen;
        w->setSteps({});
        w->resize(430, 860);
        w->show();
        // About 780 ms in, the logo is short of the 900 ms at which the brand test expects full
        // size and opacity, and the shimmer is still inside its first 1100 ms sweep.
        QTest::qWait(780);
        QVERIFY(w->grab().save(_dir + QStringLiteral("/splash_mid_animation.png")));
        delete w;
        qputenv("QUILLORA_REDUCED_MOTION", "1");
    }

    void biometricLockArabic()
    {
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        grab(new app::BiometricLockScreen({}, {}), QStringLiteral("biometric_lock_arabic"));
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void signInArabic()
    {
        // A fresh in-memory store goes in before the language changes, so the screens start from
        // empty preferences.
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        grab(new app::LoginScreen, QStringLiteral("sign_in_arabic"), {430, 1000});
        grab(new app::LoginScreen, QStringLiteral("sign_in_arabic_wide"), {1280, 860});
        grab(new app::StaffPortalScreen, QStringLiteral("staff_portal_arabic"));
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void signUpJoinOnboardingLock()
    {
        grab(new app::SignupScreen, QStringLiteral("sign_up"));
        grab(new app::CompanyAccessScreen, QStringLiteral("join_find"));
        grab(new app::OnboardingScreen(QStringLiteral("t1"), QStringLiteral("Azure Coast Group")),
             QStringLiteral("onboarding_welcome"));
        grab(new app::BiometricLockScreen({}, {}), QStringLiteral("biometric_lock"));
    }

    void staffPortal()
    {
        grab(new app::StaffPortalScreen, QStringLiteral("staff_portal_phone"));
        auto* w = new app::StaffPortalScreen;
        // Feeds the screen a ready answer instead of signing in. The payslip adds up: 9000 + 1500
        // = 10500 earned, 420.5 + 990 + 150 = 1560.5 deducted, 8939.5 net. Some amounts are
        // strings and others numbers, and one clock_out and one status are empty, so the picture
        // shows those forms as well.
        w->_showData(app::Json::parse(R"({"ok":true,
            "employee":{"name":"Mona Adel","role":"Cashier","department":"Front of house","branch_name":"Zamalek"},
            "payslip":{"pay_mnth":2,"pay_yr":2026,"basic_sal":9000,"ttl_allow_pay":"1500","ttl_ern":10500,"tax":420.5,
                       "si_empl":990,"med_ins":150,"ttl_ded":1560.5,"net_pay":"8939.5","d_day":24,"o_day":2,"a_day":1},
            "attendance":[{"date":"2026-03-01","clock_in":"2026-03-01T07:02:00Z","clock_out":"2026-03-01T15:10:00Z"},
                          {"date":"2026-03-02","clock_in":"2026-03-02T06:58:00Z","clock_out":""}],
            "leave_balance":{"al_bal":14,"s_bal":6.5,"a_bal":3,"ul_bal":0},
            "leave_requests":[{"leave_type":"Annual","from_date":"2026-03-20","status":"approved"},
                              {"leave_type":"Sick","from_date":"2026-02-11","status":""}],
            "shifts":[{"date":"2026-03-11","shift_type":"Morning","clock_in":"2026-03-11T06:00:00Z","clock_out":"2026-03-11T14:00:00Z"}]
        })"));
        grab(w, QStringLiteral("staff_portal_data"), {430, 1100});
    }
};

QUILLORA_TEST(TestAuthScreenshots)
#include "test_auth_screenshots.moc"
