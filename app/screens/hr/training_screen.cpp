/*
 * Builds the training page: a title bar, a tab bar and a stack with the three tabs. The page opens
 * read-only, and the constructor ends by asking the backend for the user's role. When the answer
 * comes, _loadRole passes the right to manage on to the sessions and programmes tabs and then
 * emits roleKnown.
 */
#include "app/screens/hr/training_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/training_compliance_tab.h"
#include "app/screens/hr/training_programs_tab.h"
#include "app/screens/hr/training_sessions_tab.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "platform/backend/backend_client.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace app {

// Case counts, so "HR" is not accepted, and an empty or unknown role gives false.
bool trainingRoleManages(const QString& role)
{
    return role == QLatin1String("owner") || role == QLatin1String("super_admin")
        || role == QLatin1String("operations") || role == QLatin1String("hr");
}

TrainingScreen::TrainingScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TrainingScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppTopBar(app::tr(QStringLiteral("Training")),
        app::tr(QStringLiteral("Programs · Sessions · Compliance")), nullptr, this));
    _tab = new QTabBar(this);
    _tab->setObjectName(QStringLiteral("trainingTabs"));
    _tab->setExpanding(true);
    _tab->setDrawBase(false);
    _tab->setAutoFillBackground(true);
    paintTabBand(_tab, colmera::deepGreen, colmera::withOpacity(colmera::white, 0.65), colmera::white,
        colmera::accentOnDark, 3);
    // The labels must keep the order in which the pages join _stack below, because the tab index
    // is used directly as the page index.
    for (const char* label : { "Sessions", "Programs", "Compliance" })
        _tab->addTab(app::tr(QString::fromLatin1(label)));
    col->addWidget(_tab);
    _stack = new QStackedWidget(this);
    _sessions = new TrainingSessionsTab(false, _stack);
    _programs = new TrainingProgramsTab(false, _stack);
    _compliance = new TrainingComplianceTab(_stack);
    _stack->addWidget(_sessions);
    _stack->addWidget(_programs);
    _stack->addWidget(_compliance);
    col->addWidget(_stack, 1);
    connect(_tab, &QTabBar::currentChanged, _stack, &QStackedWidget::setCurrentIndex);
    // Has to come last: the coroutine starts at once and uses _sessions and _programs.
    _loadRole();
}

QCoro::Task<> TrainingScreen::_loadRole()
{
    QPointer<TrainingScreen> self(this);
    // roleKnown is emitted on success and on failure, so it tells a listener that the question is
    // settled, not that the right was granted.
    try {
        const Json answer
            = co_await platform::backend::BackendClient::instance().rpc(QStringLiteral("current_user_role"));
        // The screen may be destroyed during the wait, and then no member may be touched.
        if (!self)
            co_return;
        const QString role = answer.is_null() ? QString() : toText(answer);
        self->_canManage = !answer.is_null() && trainingRoleManages(role);
        self->_sessions->setCanManage(self->_canManage);
        self->_programs->setCanManage(self->_canManage);
        emit self->roleKnown();
    } catch (...) {
        // Without an answer the screen stays read-only, silently.
        if (self)
            emit self->roleKnown();
    }
}

QUILLORA_REGISTER_SCREEN(TrainingScreen)

} // namespace app
