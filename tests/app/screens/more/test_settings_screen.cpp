/*
 * Checks the settings page through its plain functions, for the time zone label, page links and
 * sync result, and through the tiles and switches it builds. Much of what the page shows comes
 * from state shared by the whole process: the clock, the language, stored preferences, the push
 * factory and the backend client. Tests therefore put that state in place before they build a
 * screen, except where a change under a live screen is the point. Cleanup puts back the backend
 * and the language, while the push test clears its own factory.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/more/settings_screen.h"
#include "platform/launcher/launcher.h"
#include "platform/prefs/preference_store.h"
#include "platform/push/push_messaging.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QSignalSpy>
#include <QTest>

using app::SettingsScreen;

namespace {

// The subtitle is searched for inside the named tile, because tiles share the object name
// tileSubtitle and a search of the whole page could find another one's. A missing tile or subtitle
// gives an empty string.
QString settingsSubtitle(const QWidget& s, const char* tile)
{
    auto* w = s.findChild<QWidget*>(QString::fromLatin1(tile));
    auto* t = w ? w->findChild<platform::ui::TextBlock*>(QStringLiteral("tileSubtitle")) : nullptr;
    return t ? t->text() : QString();
}

} // namespace

class TestSettingsScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    // The language lives in a shared object and one test toggles it. Without the reset, later
    // tests that expect English text would depend on the order of running.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        app::AppState::instance().setLanguage(QStringLiteral("en"));
    }

    // Cairo keeps summer time: the tile shows the offset in force, not a fixed +2.
    void zoneLabelFollowsCairoTime_data()
    {
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("label");
        QTest::newRow("January") << "2026-01-15T10:00:00Z"
                                 << "Africa/Cairo (UTC+2)";
        QTest::newRow("July") << "2026-07-15T10:00:00Z"
                              << "Africa/Cairo (UTC+3)";
    }
    void zoneLabelFollowsCairoTime()
    {
        QFETCH(QString, utc);
        QFETCH(QString, label);
        QCOMPARE(app::settingsZoneLabel(QDateTime::fromString(utc, Qt::ISODate)), label);
        // The label function takes its moment as an argument, but the tile reads the clock, so the
        // clock must be pinned before the screen is built. This replaces the default set in init.
        testsupport::pinClock(utc);
        SettingsScreen s;
        QCOMPARE(settingsSubtitle(s, "timezone"), label);
    }

    void pageLinksFromTheConfiguredSite()
    {
        // The site ends in a slash, and the links must still have a single one before the page.
        // Arabic adds an "ar" step to the path; English adds nothing.
        const QString site = QStringLiteral("https://quillora.example/");
        QCOMPARE(app::settingsPageLink(site, QStringLiteral("terms"), true),
            QUrl(QStringLiteral("https://quillora.example/ar/terms")));
        QCOMPARE(app::settingsPageLink(site, QStringLiteral("privacy"), false),
            QUrl(QStringLiteral("https://quillora.example/privacy")));
        // With no site configured the link is empty, not a relative address made of the page name
        // alone.
        QVERIFY(app::settingsPageLink({}, QStringLiteral("terms"), false).isEmpty());
        // A configured site that is not https is refused by the launcher.
        QVERIFY(!platform::launcher::isAllowed(
            app::settingsPageLink(QStringLiteral("javascript:alert(1)//"), QStringLiteral("terms"), false)));
    }

    void syncReportsAFailedRefresh_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("ok");
        // Demo succeeds with no session and no answer, as there is nothing to refresh. Outside
        // demo, the one row that succeeds has both; a session whose bootstrap got no answer is a
        // failure.
        QTest::newRow("demo") << true << false << false << true;
        QTest::newRow("refreshed") << false << true << true << true;
        QTest::newRow("bootstrap failed") << false << true << false << false;
        QTest::newRow("no session") << false << false << false << false;
    }
    void syncReportsAFailedRefresh()
    {
        QFETCH(bool, demo);
        QFETCH(bool, session);
        QFETCH(bool, answered);
        QFETCH(bool, ok);
        QCOMPARE(app::settingsSyncSucceeded(demo, session, answered), ok);
    }

    void syncNowWithoutABackendSaysCouldNotRefresh()
    {
        testsupport::LoopbackHttpServer server;
        server.setHandler([](const testsupport::RecordedRequest&) {
            return testsupport::ScriptedResponse::json(500, R"({"message":"down"})");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        // The store holds no session and the server answers 500, so neither condition for a
        // successful sync is met.
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        SettingsScreen s;
        // Attached before the sync starts, so the result cannot slip by unseen.
        QSignalSpy done(&s, &SettingsScreen::syncFinished);
        testsupport::waitTask(s._syncNow());
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(platform::ui::SnackBar::current(&s)->text(), QStringLiteral("Could not refresh"));
    }

    void notificationSwitchesKeepTheirValues()
    {
        // Removes values left by earlier runs, so that the email switch shows its default, which
        // is off.
        platform::prefs().remove(QStringLiteral("notif_email"));
        platform::prefs().remove(QStringLiteral("notif_hr"));
        {
            // This screen is gone at the end of the block. The next one can know the new values
            // only from the stored preferences.
            SettingsScreen s;
            QVERIFY(s.notif(QStringLiteral("notif_push")));
            QVERIFY(!s.notif(QStringLiteral("notif_email")));
            s._setNotif(QStringLiteral("notif_hr"), false);
            s._setNotif(QStringLiteral("notif_email"), true);
        }
        SettingsScreen again;
        // Waits because the stored values may arrive after the constructor returns. Once the first
        // is there, the second is expected at once.
        QTRY_VERIFY(!again.notif(QStringLiteral("notif_hr")));
        QVERIFY(again.notif(QStringLiteral("notif_email")));
    }

    // The push switch shows only where a messaging service can reach this computer: on
    // this desktop there is none, and a switch turned on there promised what never came.
    void pushSwitchOnlyWherePushIsAvailable()
    {
        {
            SettingsScreen s;
            QVERIFY(!s.findChild<QWidget*>(QStringLiteral("notif_push")));
            // Proves that the notification switches were built at all; otherwise an empty page
            // would pass the check above.
            QVERIFY(s.findChild<QWidget*>(QStringLiteral("notif_stock")));
        }
        // Set before the second screen is built, since the first has already been laid out without
        // push.
        platform::push::setPushMessagingFactory(
            [] { return std::make_shared<platform::push::FakePushMessaging>(); });
        SettingsScreen s;
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("notif_push")));
        // The factory is shared by the process, so the fake is taken out again for the tests that
        // follow.
        platform::push::setPushMessagingFactory({});
    }

    // The "Show help icons" subtitle holds an ⓘ from a fallback face whose line is taller
    // than the font's: the line is drawn whole, not cut along its bottom edge.
    void helpSubtitleIsNotCut()
    {
        SettingsScreen s;
        s.resize(1024, 700);
        s.show();
        QTest::qWait(100);
        auto* tile = s.findChild<QWidget*>(QStringLiteral("helpMode"));
        QVERIFY(tile);
        auto* sub = tile->findChild<platform::ui::TextBlock*>(QStringLiteral("tileSubtitle"));
        QVERIFY(sub);
        // Text cut off at the bottom leaves ink in the last row of pixels, while a line drawn
        // whole leaves that row empty. The corner pixel stands for the background colour.
        const QImage shot = sub->grab().toImage();
        const QColor ground = shot.pixelColor(0, 0);
        int inked = 0;
        // Greys must differ by more than 60 to count, so faint smoothing at the edge is let
        // through: on a ground of 255, a pixel of 200 passes and one of 190 counts as ink.
        for (int x = 0; x < shot.width(); ++x)
            if (qAbs(qGray(shot.pixel(x, shot.height() - 1)) - qGray(ground.rgb())) > 60)
                ++inked;
        QCOMPARE(inked, 0);
    }

    void languageTileNamesTheLanguageInUse()
    {
        SettingsScreen s;
        QCOMPARE(settingsSubtitle(s, "language"), QStringLiteral("English"));
        // The screen is already open, so the tile has to follow the change without being rebuilt
        // by the test. The language is named in its own script.
        app::AppState::instance().toggleLanguage();
        QTRY_COMPARE(settingsSubtitle(s, "language"), QStringLiteral("العربية"));
    }

    void noBiometricsNoSecuritySection()
    {
        SettingsScreen s;
        // Lets work queued by the constructor run first. Checking at once that something is absent
        // would prove nothing if it could still appear a moment later.
        QTest::qWait(50);
        QVERIFY(!s.bioAvailable());
        QVERIFY(!s.findChild<QWidget*>(QStringLiteral("bioLock")));
    }
};

QUILLORA_TEST(TestSettingsScreen)
#include "test_settings_screen.moc"
