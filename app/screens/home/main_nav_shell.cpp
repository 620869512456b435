/*
 * Shows in a label who is signed in and which branch is selected, and renews the text on every
 * change of the shared state, while the two tab preferences are read once, at construction, and
 * kept for the accessors.
 */
#include "app/screens/home/main_nav_shell.h"

#include "app/app_state.h"
#include "app/l10n/translations.h"
#include "platform/prefs/preference_store.h"

#include <QLabel>
#include <QVBoxLayout>

namespace app {

MainNavShell::MainNavShell(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mainNavShell"));
    auto& prefs = platform::prefs();
    _tab = prefs.getString(QStringLiteral("nav_s3")).value_or(QStringLiteral("ai"));
    _tabSet = prefs.getBool(QStringLiteral("nav_s3_set")).value_or(false);

    auto* layout = new QVBoxLayout(this);
    _identity = new QLabel(this);
    _identity->setTextFormat(Qt::PlainText);
    _identity->setAlignment(Qt::AlignCenter);
    layout->addWidget(_identity);
    connect(&AppState::instance(), &AppState::changed, this, &MainNavShell::_rebuild);
    _rebuild();
}

// An empty restaurant or owner name adds no line; the branch line is always appended, as the last
// one.
void MainNavShell::_rebuild()
{
    const AppState& s = AppState::instance();
    QStringList lines;
    if (!s.restaurantName().isEmpty())
        lines << s.restaurantName();
    if (!s.ownerName().isEmpty())
        lines << s.ownerName();
    lines << app::tr(s.selectedBranchName());
    _identity->setText(lines.join(QLatin1Char('\n')));
}

} // namespace app
