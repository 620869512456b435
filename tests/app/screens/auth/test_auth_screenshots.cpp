// Offscreen pictures of the screens before the shell, written to shots/ at the top of
// the checkout when QUILLORA_SHOTS is set (otherwise every case is skipped).

#include "app/screens/auth/set_password_screen.h"
#include "app/theme/fonts.h"
#include "tests/support/test_registry.h"

#include <QDir>
#include <QTest>

class TestAuthScreenshots : public QObject {
    Q_OBJECT
    QString _dir;

    void grab(QWidget* w, const QString& name, QSize size = {430, 860})
    {
        if (_dir.isEmpty()) {
            delete w;
            QSKIP("set QUILLORA_SHOTS to write the pictures");
        }
        w->resize(size);
        w->show();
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
        _dir = QStringLiteral(QUILLORA_SOURCE_DIR "/shots");
        QDir().mkpath(_dir);
    }

    void setPassword()
    {
        auto* w = new app::SetPasswordScreen([] { });
        grab(w, QStringLiteral("set_password"));
    }
};

QUILLORA_TEST(TestAuthScreenshots)
#include "test_auth_screenshots.moc"
