// The whole road as a new user meets it: the root opens on the splash, which leads to
// the sign-in screen; its demo entry reaches the signed-in shell with the demo
// tenant's branches.

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/main.h"
#include "app/quillora_app.h"
#include "app/screens/auth/login_screen.h"
#include "app/widgets/nav/main_nav_shell.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/navigator.h"
#include "tests/support/test_registry.h"

#include <QTest>

class TestLaunchRoad : public QObject {
    Q_OBJECT
private slots:
    void splashSignInDemoShell()
    {
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        std::unique_ptr<QWidget> root(app::createRoot());
        auto* app = qobject_cast<app::QuilloraApp*>(root.get());
        QVERIFY(app);
        root->resize(430, 900);
        root->show();
        QCOMPARE(app->navigator()->top()->objectName(), QStringLiteral("splashScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<app::LoginScreen*>(app->navigator()->top()), 5000);
        auto* login = qobject_cast<app::LoginScreen*>(app->navigator()->top());
        QCOMPARE(app->navigator()->depth(), 1);
        login->_enterDemo();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<app::MainNavShell*>(app->navigator()->top()), 5000);
        QVERIFY(app::AppConfig::isDemo());
        QCOMPARE(app::AppState::tenantId(), QStringLiteral("demo"));
        QTRY_VERIFY_WITH_TIMEOUT(!app::AppState::instance().branches().isEmpty(), 5000);
        QCOMPARE(app->navigator()->depth(), 1);
    }
};

QUILLORA_TEST(TestLaunchRoad)
#include "test_launch_road.moc"
