// The sign-in screen at desktop sizes and across a change of language: nothing
// overlaps and the heading shows all its lines, the field icons and the password eye
// change sides in Arabic, the banner follows the language, and without a backend the
// screen says where to set one up instead of reporting "offline".

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/auth/login_screen.h"
#include "app/screens/auth/sign_in_components.h"
#include "app/theme/fonts.h"
#include "platform/backend/backend_client.h"
#include "platform/prefs/preference_store.h"
#include "tests/app/screens/auth/auth_fixture.h"
#include "tests/support/test_registry.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

namespace {

// Switches the language the way the root does: the application state and the
// application's layout direction.
void useLanguage(const QString& language)
{
    app::AppState::instance().setLanguage(language);
    QApplication::setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
}

// The part of `w` that can be seen on the screen `s`: its rectangle in the screen's
// coordinates, cut by every scrolling viewport above it.
QRect visibleRect(const QWidget* w, const QWidget* s)
{
    QRect r(w->mapTo(s, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != s; p = p->parentWidget())
        r &= QRect(p->mapTo(s, QPoint(0, 0)), p->size());
    return r;
}

// An unconfigured backend client: no address.
void installNoBackend()
{
    platform::backend::BackendClient::initialize(platform::backend::BackendConfig {}, nullptr,
        std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
}

} // namespace

class TestSignInScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { app::loadBundledFonts(); }
    void init() { platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>()); }
    void cleanup() { useLanguage(QStringLiteral("en")); }

    void nothingOverlapsAndTheHeadingFits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const char* language : { "en", "ar" })
            for (const QSize size :
                { QSize(800, 600), QSize(899, 650), QSize(900, 600), QSize(1024, 700), QSize(1366, 900) })
                QTest::addRow("%s %dx%d", language, size.width(), size.height())
                    << QString::fromLatin1(language) << size;
    }
    void nothingOverlapsAndTheHeadingFits()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        useLanguage(language);
        app::LoginScreen s;
        s.resize(size);
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        QTest::qWait(20);
        // QUILLORA_SHOTS=<folder> keeps the pictures.
        if (const QString dir = qEnvironmentVariable("QUILLORA_SHOTS"); !dir.isEmpty())
            s.grab().save(QStringLiteral("%1/sign_in_%2_%3x%4.png")
                              .arg(dir, language)
                              .arg(size.width())
                              .arg(size.height()));

        // Every line of the heading is shown whole.
        for (QLabel* label : { s.titleLabel(), s.findChild<QLabel*>(QStringLiteral("signInSubtitle")) }) {
            QVERIFY(label);
            QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                qPrintable(QStringLiteral("%1: %2 high, needs %3")
                               .arg(label->text())
                               .arg(label->height())
                               .arg(label->heightForWidth(label->width()))));
        }

        // The parts of the screen, as far as they can be seen, keep apart.
        QList<std::pair<QString, QWidget*>> parts = {
            { QStringLiteral("language pill"), s.languagePill() },
            { QStringLiteral("title"), s.titleLabel() },
            { QStringLiteral("subtitle"), s.findChild<QLabel*>(QStringLiteral("signInSubtitle")) },
            { QStringLiteral("workspace pill"),
                s.findChild<QWidget*>(QStringLiteral("signInWorkspacePill")) },
            { QStringLiteral("form card"), s.findChild<QWidget*>(QStringLiteral("signInFormCard")) },
            { QStringLiteral("footer"), s.findChild<QWidget*>(QStringLiteral("signInFooter")) },
        };
        for (int i = 0; i < parts.size(); ++i) {
            QVERIFY2(parts[i].second, qPrintable(parts[i].first));
            const QRect a = visibleRect(parts[i].second, &s);
            QVERIFY2(s.rect().contains(a), qPrintable(parts[i].first));
            for (int j = i + 1; j < parts.size(); ++j) {
                const QRect b = visibleRect(parts[j].second, &s);
                // The card carries 16 of transparent margin for its shadow.
                const QRect bodyA
                    = parts[i].first == QLatin1String("form card") ? a.adjusted(16, 16, -16, -16) : a;
                const QRect bodyB
                    = parts[j].first == QLatin1String("form card") ? b.adjusted(16, 16, -16, -16) : b;
                QVERIFY2(!bodyA.intersects(bodyB),
                    qPrintable(QStringLiteral("%1 and %2 overlap").arg(parts[i].first, parts[j].first)));
            }
        }
    }

    void iconsAndTheEyeChangeSidesWithTheLanguage()
    {
        useLanguage(QStringLiteral("en"));
        app::LoginScreen s;
        s.resize(1024, 700);
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        app::signin::FrostField* field = s.passwordField();
        auto sides = [field] {
            const auto* icon = field->findChild<app::AuthIconWidget*>();
            const auto* eye = field->findChild<app::signin::IconButton*>();
            const int mid = field->width() / 2;
            return std::pair(icon->geometry().center().x() < mid, eye->geometry().center().x() < mid);
        };
        QCOMPARE(sides(), std::pair(true, false)); // icon at the left, eye at the right
        useLanguage(QStringLiteral("ar"));
        QTRY_COMPARE(sides(), std::pair(false, true));
        // The text keeps clear of both.
        const QRect edit = field->edit()->geometry();
        QVERIFY(!edit.intersects(field->findChild<app::signin::IconButton*>()->geometry()));
        QVERIFY(!edit.intersects(field->findChild<app::AuthIconWidget*>()->geometry()));
        useLanguage(QStringLiteral("en"));
        QTRY_COMPARE(sides(), std::pair(true, false));
    }

    void theBannerFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("arabic");
        QTest::newRow("no e-mail") << QString() << QStringLiteral("pw")
                                   << QStringLiteral("Enter a valid email address")
                                   << QStringLiteral("أدخل بريداً إلكترونياً صحيحاً");
        QTest::newRow("no password") << QStringLiteral("ana@azure.eg") << QString()
                                     << QStringLiteral("Enter your password")
                                     << QStringLiteral("أدخل كلمة المرور");
    }
    void theBannerFollowsTheLanguage()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, english);
        QFETCH(QString, arabic);
        app::LoginScreen s;
        s.emailField()->setText(email);
        s.passwordField()->setText(password);
        s._signIn();
        QCOMPARE(s.banner()->shownText(), english);
        useLanguage(QStringLiteral("ar"));
        QCOMPARE(s.banner()->shownText(), arabic);
        useLanguage(QStringLiteral("en"));
        QCOMPARE(s.banner()->shownText(), english);
    }

    // The banner's place is held while it is hidden: an error appearing does not move
    // the sign-in button from under the pointer.
    void anErrorLeavesTheButtonsWhereTheyWere()
    {
        app::LoginScreen s;
        s.resize(1100, 800);
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        QVERIFY(!s.banner()->isVisible());
        const QPoint before = s.signInButton()->mapTo(&s, QPoint(0, 0));
        s.passwordField()->setText(QStringLiteral("pw"));
        s._signIn();
        QVERIFY(s.banner()->isVisible());
        QApplication::processEvents();
        QCOMPARE(s.signInButton()->mapTo(&s, QPoint(0, 0)), before);
    }

    void withoutABackendSignInSaysWhereToSetItUp()
    {
        installNoBackend();
        const QString file = app::AppConfig::settingsFilePath();
        app::LoginScreen s;
        s.emailField()->setText(QStringLiteral("ana@azure.eg"));
        s.passwordField()->setText(QStringLiteral("pw"));
        s._signIn();
        QVERIFY(!s.busy());
        QVERIFY(!s.offline());
        QVERIFY(s.noBackend());
        QCOMPARE(s.banner()->tone(), app::signin::BannerTone::Notice);
        const QString english = s.banner()->shownText();
        QVERIFY2(english.startsWith(QStringLiteral("No backend is set up")), qPrintable(english));
        for (const QString& part :
            { QStringLiteral("backend/url"), QStringLiteral("backend/anon_key"), file })
            QVERIFY2(english.contains(part), qPrintable(part));
        QVERIFY(!english.contains(QStringLiteral("offline")));
        // Read again in Arabic; the keys and the path stay as they are.
        useLanguage(QStringLiteral("ar"));
        const QString arabic = s.banner()->shownText();
        QVERIFY(arabic != english);
        QVERIFY(arabic.contains(file));
        QVERIFY(arabic.contains(QStringLiteral("backend/url")));
        // Google sign-in is refused the same way, before anything is sent.
        useLanguage(QStringLiteral("en"));
        s._signInWithGoogle();
        QVERIFY(!s.busy());
        QVERIFY(s.noBackend());
    }

    void aPlainHttpAddressToAnotherComputerIsRefusedNamingTheSetting()
    {
        // What start-up makes of the setting: plain http to another host is no address.
        qputenv("QUILLORA_BACKEND_URL", "http://xyz.example.co");
        platform::backend::BackendConfig config;
        config.baseUrl = platform::http::normalizedBaseUrl(app::AppConfig::backendUrl());
        QVERIFY(config.baseUrl.isEmpty());
        platform::backend::BackendClient::initialize(config, nullptr,
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        app::LoginScreen s;
        s.emailField()->setText(QStringLiteral("ana@azure.eg"));
        s.passwordField()->setText(QStringLiteral("pw"));
        s._signIn();
        qunsetenv("QUILLORA_BACKEND_URL");
        QVERIFY(!s.busy());
        QVERIFY(s.noBackend());
        const QString english = s.banner()->shownText();
        QVERIFY2(english.contains(QStringLiteral("backend/url in the settings file"))
                && english.contains(QStringLiteral("https://")),
            qPrintable(english));
        useLanguage(QStringLiteral("ar"));
        QVERIFY(s.banner()->shownText() != english);
        QVERIFY(s.banner()->shownText().contains(QStringLiteral("backend/url")));
    }

    void aConfiguredBackendIsTriedAndOfflineStillReadsOffline()
    {
        // An address where nothing listens: the attempt is made and reads as offline.
        platform::backend::BackendConfig config;
        config.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
        config.publicKey = QStringLiteral("k");
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        app::LoginScreen s;
        s.emailField()->setText(QStringLiteral("ana@azure.eg"));
        s.passwordField()->setText(QStringLiteral("pw"));
        s._signIn();
        QVERIFY(testsupport::waitUntil([&] { return !s.busy(); }));
        QVERIFY(s.offline());
        QVERIFY(!s.noBackend());
        QCOMPARE(s.banner()->tone(), app::signin::BannerTone::Offline);
    }
};

QUILLORA_TEST(TestSignInScreen)
#include "test_sign_in_screen.moc"
