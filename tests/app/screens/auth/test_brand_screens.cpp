// The brand marks where the screens before the shell show them: the splash's logo over
// the animated aurora with a shimmer sliding back and forth, the lock's wordmark (Arabic
// in Arabic), and the accent drawn on the dark grounds readable there in both themes.

#include "app/app_state.h"
#include "app/screens/auth/biometric_lock_screen.h"
#include "app/screens/splash_screen.h"
#include "app/theme/palette.h"
#include "app/widgets/brand_marks.h"
#include "platform/prefs/preference_store.h"
#include "tests/support/contrast.h"
#include "tests/support/test_registry.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QVariantAnimation>

namespace {

// Motion on for one test (the test main turns it off).
struct MotionOn {
    MotionOn() { qputenv("QUILLORA_REDUCED_MOTION", "0"); }
    ~MotionOn() { qputenv("QUILLORA_REDUCED_MOTION", "1"); }
};

} // namespace

class TestBrandScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>()); }
    void cleanup()
    {
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        app::colmera::useScheme(false);
    }
    void cleanupTestCase() { platform::setPrefs(nullptr); }

    // 0 to 92 over 1.1 s eased in and out, then back, without a jump to the start.
    void shimmerSlidesBackAndForth_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<qreal>("left");
        QTest::newRow("start") << qint64(0) << 0.0;
        QTest::newRow("half way there") << qint64(550) << 46.0;
        QTest::newRow("far end") << qint64(1100) << 92.0;
        QTest::newRow("half way back") << qint64(1650) << 46.0;
        QTest::newRow("back at the start") << qint64(2200) << 0.0;
        QTest::newRow("far end again") << qint64(3300) << 92.0;
    }
    void shimmerSlidesBackAndForth()
    {
        QFETCH(qint64, ms);
        QFETCH(qreal, left);
        QVERIFY2(qAbs(app::SplashShimmerBar::leftAt(ms) - left) < 0.01,
            qPrintable(QString::number(app::SplashShimmerBar::leftAt(ms))));
    }

    void shimmerNeverJumps()
    {
        // Eased, it starts slowly: 10 ms after a turn it has moved under a pixel.
        QVERIFY(app::SplashShimmerBar::leftAt(10) < 1);
        QVERIFY(92 - app::SplashShimmerBar::leftAt(1110) < 1);
        qreal worst = 0;
        for (qint64 ms = 0; ms < 4 * app::SplashShimmerBar::kSweepMs; ms += 16)
            worst = std::max(worst, qAbs(app::SplashShimmerBar::leftAt(ms + 16) - app::SplashShimmerBar::leftAt(ms)));
        // At its fastest a 16 ms frame moves it about 2 pixels; never 92 back to 0.
        QVERIFY2(worst < 3, qPrintable(QString::number(worst)));
        QCOMPARE(app::SplashShimmerBar::stillLeft(), 46.0);
    }

    // The splash shows the brand logo at 120 over the aurora, and its animation time
    // drives the logo and the shimmer.
    void splashShowsTheMarks()
    {
        const MotionOn motion;
        app::SplashScreen splash;
        splash.setSteps({});
        splash.resize(430, 860);
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        QVERIFY(splash.logo());
        QCOMPARE(splash.logo()->logoSize().height(), 120.0);
        QVERIFY(splash.aurora());
        QCOMPARE(splash.aurora()->geometry(), splash.rect());
        QTRY_VERIFY(splash.aurora()->animating());
        QCOMPARE(splash.shimmerAnimation()->state(), QAbstractAnimation::Running);

        splash.shimmerAnimation()->pause();
        splash.shimmerAnimation()->setCurrentTime(1650);
        QVERIFY(qAbs(splash.shimmer()->left() - 46) < 0.01);
        splash.shimmerAnimation()->setCurrentTime(2 * 2200 + 1100);
        QVERIFY(qAbs(splash.shimmer()->left() - 92) < 0.01);

        splash.logoAnimation()->stop();
        splash.logoAnimation()->setCurrentTime(900);
        QCOMPARE(splash.logo()->opacity(), 1.0);
        QCOMPARE(splash.logo()->scale(), 1.0);
        splash.logoAnimation()->setCurrentTime(0);
        QCOMPARE(splash.logo()->opacity(), 0.0);
        QCOMPARE(splash.logo()->scale(), 0.86);
    }

    void lockShowsTheWordmark_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("English") << "en" << "Quill" << "ora";
        QTest::newRow("Arabic") << "ar" << QString::fromUtf8("كويل") << QString::fromUtf8("ورا");
    }
    void lockShowsTheWordmark()
    {
        QFETCH(QString, language);
        QFETCH(QString, first);
        QFETCH(QString, second);
        app::AppState::instance().setLanguage(language);
        app::BiometricLockScreen lock({}, {});
        app::BrandWordmark* mark = lock.wordmark();
        QVERIFY(mark);
        QCOMPARE(mark->wordFont().pixelSize(), 32);
        QCOMPARE(mark->first(), first);
        QCOMPARE(mark->second(), second);
        for (const QLabel* l : lock.findChildren<QLabel*>())
            QVERIFY2(l->text() != QLatin1String("Quillora"), "a plain label in place of the wordmark");
        // The line under the circle speaks the interface's language too.
        if (language == QLatin1String("ar"))
            QVERIFY2(!lock.statusLine().contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                qPrintable(lock.statusLine()));
    }

    // The wordmark's tail and the aurora's warm glow take the dark theme's accent: 3:1 or
    // more on the lock's deep green and on the aurora, whichever theme is installed.
    void accentOnDarkGroundsReads_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light theme") << false;
        QTest::newRow("dark theme") << true;
    }
    void accentOnDarkGroundsReads()
    {
        QFETCH(bool, dark);
        app::colmera::useScheme(dark);
        app::BrandWordmark mark(32);
        const QColor tail = mark.secondColor();
        QCOMPARE(tail, app::colmera::darkColors.accent);
        using namespace app::colmera;
        for (const QColor& ground : { deepGreen, darkBackground, darkSurface, auroraGreen }) {
            const qreal ratio = testsupport::contrastRatio(tail, ground);
            QVERIFY2(ratio >= 3.0, qPrintable(ground.name() + QStringLiteral(" %1").arg(ratio)));
        }
        const QColor glow = app::auroraGlows(400, 800, 0.5).front().color;
        QCOMPARE(glow.rgb(), app::brandAccentOnDark().rgb());
    }
};

QUILLORA_TEST(TestBrandScreens)
#include "test_brand_screens.moc"
