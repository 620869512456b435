#include "app/main.h"

#include "app/app_state.h"
#include "app/auth/auth_link_intent.h"
#include "app/config/app_config.h"
#include "app/config/app_version.h"
#include "app/core/app_state.h"
#include "app/demo/switching_http_client.h"
#include "app/navigation/screen_registry.h"
#include "app/engine_entry.h"
#include "app/l10n/translations.h"
#include "app/quillora_app.h"
#include "app/services/notification_service.h"
#include "app/services/permission_service.h"
#include "app/state/view_context.h"
#include "app/theme/fonts.h"
#include "platform/backend/backend_client.h"
#include "platform/http/network_transport.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/navigator.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

namespace app {

namespace {
bool& started()
{
    static bool s = false;
    return s;
}
} // namespace

void onPasswordRecovery()
{
    if (AuthLinkIntent::pendingSetPassword)
        return;
    AuthLinkIntent::pendingSetPassword = true;
    // Before the splash has routed it sees the flag itself.
    if (!AuthLinkIntent::splashRouted || !AuthLinkIntent::navigatorKey)
        return;
    // Opened from outside any screen: the screen pops itself when the password is set.
    if (QWidget* screen = ScreenRegistry::instance().create(
            QStringLiteral("SetPasswordScreen"), Json { { "popOnDone", true } }))
        AuthLinkIntent::navigatorKey->push(screen);
}

LaunchChoices parseLaunchChoices(const std::vector<std::string>& arguments, bool systemDark)
{
    LaunchChoices out;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const QString arg = QString::fromStdString(arguments[i]);
        QString name = arg, value;
        if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); eq > 0) {
            name = arg.left(eq);
            value = arg.mid(eq + 1);
        } else if (i + 1 < arguments.size()
            && (arg == QLatin1String("--theme") || arg == QLatin1String("--lang"))) {
            value = QString::fromStdString(arguments[++i]);
        }
        value = value.trimmed().toLower();
        if (name == QLatin1String("--theme")) {
            if (value == QLatin1String("dark"))
                out.dark = true;
            else if (value == QLatin1String("light"))
                out.dark = false;
            else if (value == QLatin1String("system"))
                out.dark = systemDark;
        } else if (name == QLatin1String("--lang")) {
            if (value == QLatin1String("ar") || value == QLatin1String("en"))
                out.language = value;
        }
    }
    return out;
}

bool systemPrefersDark()
{
    // Read before the application's theme replaces the desktop's palette.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void applyLaunchChoices(const LaunchChoices& choices, AppState& state)
{
    if (choices.language && *choices.language != state.language())
        state.setLanguage(*choices.language);
    if (choices.dark && *choices.dark != state.darkMode())
        state.toggleDarkMode();
}

bool startedUp()
{
    return started();
}

void startUp(StartUpOptions options)
{
    if (started())
        return;
    started() = true;

    // 1-3: version label; the locale data of English and Arabic ship with Qt.
    AppVersion::init();

    // 4: the launch link.
    if (options.launchUrl)
        AuthLinkIntent::capture(*options.launchUrl);

    // 5-6: the one HTTP client and the backend client over it. The backend client
    // brings back the saved session; the auth listeners below hear of it.
    auto transport = options.transport;
    if (!transport)
        transport
            = std::make_shared<SwitchingHttpClient>(std::make_shared<platform::http::NetworkTransport>());
    // A picked file or picture the pickers refuse is reported where it was picked.
    platform::pickers::setRefusalReporter([](QWidget* parent, const platform::pickers::PickRefusal& refusal) {
        if (parent)
            platform::ui::showSnack(parent, platform::ui::SnackTone::Error,
                platform::pickers::pickRefusalText(refusal, [](const QString& text) { return app::tr(text); }));
    });
    bool capOk = false;
    const qint64 capMib = AppConfig::setting(QString::fromLatin1(AppConfig::kMaxAnswerMib)).trimmed().toLongLong(&capOk);
    platform::http::setMaxAnswerBytes(capOk && capMib > 0 && capMib < (1LL << 20) ? capMib * 1024 * 1024 : 0);
    platform::backend::BackendConfig config;
    // Normalised once here (no trailing slash, no dot segments, no user info); an
    // address that is none of this leaves the client unconfigured.
    config.baseUrl = platform::http::normalizedBaseUrl(AppConfig::backendUrl());
    config.publicKey = AppConfig::backendKey();
    auto& backend
        = platform::backend::BackendClient::initialize(config, transport, std::move(options.sessionStore));
    auto& auth = backend.auth();

    // 7: a password-recovery event asks for the set-password screen, once per launch.
    auth.subscribe(&backend, [](platform::backend::AuthEvent event, const platform::backend::Session&) {
        if (event == platform::backend::AuthEvent::PasswordRecovery)
            onPasswordRecovery();
    });

    // 8: push messaging; on a platform without a messaging service this fails and the
    // application runs without push.
    NotificationService::instance().start([](const QString& failure) {
        qDebug().noquote() << QStringLiteral("Firebase/push unavailable on this platform: ") + failure;
    });

    // 9-10: the session state from the preferences, listening to auth events; the core
    // package's state is a view over it and listens for the profile.
    AppState& state = AppState::instance();
    state.subscribeToAuth(auth);
    state.loadLocal();
    core::AppState::instance().subscribeToAuth(auth);
    // The theme and language the program was started with win over the saved ones.
    applyLaunchChoices(parseLaunchChoices(entryArguments(), systemPrefersDark()), state);

    // 11: the shared objects exist from here on.
    PermissionService::instance();
    ViewContext::instance();

    [](platform::backend::AuthClient& a) -> QCoro::Task<void> {
        try {
            co_await a.restoreSession();
        } catch (...) {
        }
    }(auth);
}

QWidget* createRoot(QWidget* parent)
{
    startUp();
    // The splash's own families now, the rest once its first frame is out.
    loadSplashFonts(AppState::instance().isArabic());
    return new QuilloraApp(parent);
}

} // namespace app
