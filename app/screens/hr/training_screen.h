#pragma once

// Training: the sessions, the programme catalogue and mandatory-training compliance in
// three tabs. Whether the user may add programmes and run sessions is asked of the
// backend once (`current_user_role`).

#include <QWidget>

#include <qcorotask.h>

class QStackedWidget;
class QTabBar;

namespace app {

class TrainingSessionsTab;
class TrainingProgramsTab;
class TrainingComplianceTab;

// Whether the role answered by `current_user_role` may manage training (exact match).
bool trainingRoleManages(const QString& role);

class TrainingScreen : public QWidget {
    Q_OBJECT
public:
    explicit TrainingScreen(QWidget* parent = nullptr);

    bool canManage() const { return _canManage; }
    QCoro::Task<> _loadRole();
    TrainingSessionsTab* sessionsTab() const { return _sessions; }
    TrainingProgramsTab* programsTab() const { return _programs; }
    TrainingComplianceTab* complianceTab() const { return _compliance; }
    QTabBar* tabBar() const { return _tab; }

signals:
    void roleKnown();

private:
    bool _canManage = false;
    QTabBar* _tab = nullptr;
    QStackedWidget* _stack = nullptr;
    TrainingSessionsTab* _sessions = nullptr;
    TrainingProgramsTab* _programs = nullptr;
    TrainingComplianceTab* _compliance = nullptr;
};

} // namespace app
