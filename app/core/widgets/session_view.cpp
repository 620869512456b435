/*
 * Forwards the session questions of shared widgets to the single AppState and passes its change
 * signal on. Two long-lived instances exist, one per word set: a flag fixed at construction picks
 * the table in tr and pageInfo, while the getters and setters act on the same state. A change made
 * through one view is therefore announced by the other as well, once that one exists.
 */
#include "app/core/widgets/session_view.h"

#include "app/config/app_config.h"
#include "app/core/l10n/translations.h"
#include "app/l10n/page_info.h"
#include "app/l10n/translations.h"

namespace app {

SessionView::SessionView(bool coreWords)
    : _coreWords(coreWords)
{
    connect(&AppState::instance(), &AppState::changed, this, &SessionView::changed);
}

SessionView& SessionView::appWords()
{
    // Built on first use; callers share this one object, so connections to it can last until the
    // program ends.
    static SessionView s(false);
    return s;
}

SessionView& SessionView::coreWords()
{
    static SessionView s(true);
    return s;
}

QString SessionView::language() const
{
    return AppState::instance().language();
}
bool SessionView::helpMode() const
{
    return AppState::instance().helpMode();
}
void SessionView::setLanguage(const QString& language)
{
    AppState::instance().setLanguage(language);
}
void SessionView::setHelpMode(bool on)
{
    AppState::instance().setHelpMode(on);
}

QString SessionView::tr(const QString& english) const
{
    return _coreWords ? ::core::tr(english) : ::app::tr(english);
}

QString SessionView::pageInfo(const QString& title, bool arabic) const
{
    return (_coreWords ? ::core::pageInfo(title, arabic) : ::app::pageInfo(title, arabic))
        .value_or(QString());
}

QString SessionView::selectedBranchId() const
{
    return AppState::instance().selectedBranchId().value_or(QString());
}
QString SessionView::selectedBranchName() const
{
    return AppState::instance().selectedBranchName();
}
QList<BranchEntry> SessionView::branches() const
{
    return AppState::instance().branches();
}
QStringList SessionView::allowedBranchIds() const
{
    return AppState::instance().allowedBranchIds();
}

// An empty id is turned into no value before it reaches AppState; selectedBranchId does the
// reverse.
void SessionView::selectBranch(const QString& id, const QString& name)
{
    AppState::instance().selectBranch(id.isEmpty() ? std::nullopt : std::optional<QString>(id), name);
}

QString SessionView::tenantId() const
{
    return AppState::tenantId();
}
bool SessionView::demoMode() const
{
    return AppConfig::isDemo();
}

} // namespace app
