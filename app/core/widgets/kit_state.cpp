/*
 * Gives shared widgets one interface over two application states. A flag set at construction
 * decides which state serves the language, help mode, translations and page texts, while branch
 * data, tenant and demo mode come from the application's side for both instances.
 */
#include "app/core/widgets/kit_state.h"

#include "app/config/app_config.h"
#include "app/core/app_state.h"
#include "app/core/l10n/translations.h"
#include "app/l10n/page_info.h"
#include "app/l10n/translations.h"

namespace app {

// Each instance relays the change signal of just the state its flag selects.
KitState::KitState(bool corePackage) : _core(corePackage)
{
    if (_core)
        connect(&::core::AppState::instance(), &::core::AppState::changed, this, &KitState::changed);
    else
        connect(&AppState::instance(), &AppState::changed, this, &KitState::changed);
}

KitState& KitState::app()
{
    // Built on first use and kept until the program exits, so callers may hold the reference.
    static KitState s(false);
    return s;
}

KitState& KitState::core()
{
    static KitState s(true);
    return s;
}

QString KitState::language() const
{
    return _core ? ::core::AppState::instance().language() : AppState::instance().language();
}

bool KitState::helpMode() const
{
    return _core ? ::core::AppState::instance().helpMode() : AppState::instance().helpMode();
}

void KitState::setLanguage(const QString& language)
{
    if (_core)
        ::core::AppState::instance().setLanguage(language);
    else
        AppState::instance().setLanguage(language);
}

void KitState::setHelpMode(bool on)
{
    if (_core)
        ::core::AppState::instance().setHelpMode(on);
    else
        AppState::instance().setHelpMode(on);
}

QString KitState::tr(const QString& english) const
{
    // The qualified names are needed: a plain tr here would find this member and call itself
    // without end.
    return _core ? ::core::tr(english) : ::app::tr(english);
}

QString KitState::pageInfo(const QString& title, bool arabic) const
{
    // A title without a help text gives an empty string.
    return (_core ? ::core::pageInfo(title, arabic) : ::app::pageInfo(title, arabic)).value_or(QString());
}

QString KitState::selectedBranchId() const { return AppState::instance().selectedBranchId().value_or(QString()); }
QString KitState::selectedBranchName() const { return AppState::instance().selectedBranchName(); }
QList<BranchEntry> KitState::branches() const { return AppState::instance().branches(); }
QStringList KitState::allowedBranchIds() const { return AppState::instance().allowedBranchIds(); }

void KitState::selectBranch(const QString& id, const QString& name)
{
    // An empty id clears the selection, mirroring selectedBranchId, which returns an empty string
    // when no branch is selected.
    AppState::instance().selectBranch(id.isEmpty() ? std::nullopt : std::optional<QString>(id), name);
}

QString KitState::tenantId() const { return AppState::tenantId(); }
bool KitState::demoMode() const { return AppConfig::isDemo(); }

} // namespace app
