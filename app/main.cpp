#include "app/main.h"

#include "app/app_state.h"
#include "app/auth/auth_link_intent.h"
#include "app/config/app_version.h"
#include "app/core/app_state.h"
#include "app/quillora_app.h"
#include "app/services/permission_service.h"
#include "app/state/view_context.h"
#include "app/theme/fonts.h"

#include <QDebug>
#include <QLocale>

namespace app {

namespace {
bool& started()
{
    static bool s = false;
    return s;
}
} // namespace

void syncCoreState(const AppState& from, core::AppState& to)
{
    if (to.isArabic() != from.isArabic())
        to.setLanguage(from.isArabic() ? QStringLiteral("ar") : QStringLiteral("en"));
    if (to.helpMode() != from.helpMode())
        to.setHelpMode(from.helpMode());
}

bool startedUp()
{
    return started();
}

void startUp(const StartUpOptions& options)
{
    if (started())
        return;
    started() = true;

    // 1-3: version label; the locale data of English and Arabic ship with Qt.
    AppVersion::init();

    // 4: the launch link.
    if (options.launchUrl)
        AuthLinkIntent::capture(*options.launchUrl);

    // 9: both session states from the preferences.
    AppState& state = AppState::instance();
    state.loadLocal();
    core::AppState& coreState = core::AppState::instance();
    coreState.loadLocal();

    // 10: the one-way sync.
    QObject::connect(&state, &AppState::changed, &coreState, [&state, &coreState] { syncCoreState(state, coreState); });

    // 11: the shared objects exist from here on.
    PermissionService::instance();
    ViewContext::instance();
}

QWidget* createRoot(QWidget* parent)
{
    loadBundledFonts();
    startUp();
    return new QuilloraApp(parent);
}

} // namespace app
