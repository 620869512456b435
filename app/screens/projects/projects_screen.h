#pragma once

// The company's one-off projects (branch openings, events, capital expenditure) against
// their budgets: every project with its budget, the costs booked to it and what is left or
// overspent, the totals over all projects, a sheet that creates a project, and a tap that
// opens the project's breakdown by cost category.

#include "app/utils/json.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules, callable without a widget

// The sum of `amount` per project id (as text) over cost lines; lines without a project
// id are skipped.
QHash<QString, double> projectActuals(const Rows& costs);

struct ProjectKind {
    QString label; // English, or the stored kind as it is
    bool translate = true;
    QColor color;
    QColor fill;
};
ProjectKind projectKind(const QString& kind);
// "Planned", "Active", "On hold", "Closed" (to translate), any other status as it is.
QString projectStatusLabel(const QString& status);

// The project row to insert from the sheet's inputs, or the English reason it is refused:
// a blank name, or a budget that is not a plain number of 0 or more ("1,000" and "-5" are
// refused; an empty budget is 0). `branchId` is added when one is chosen.
struct ProjectDraft {
    std::optional<Json> row;
    QString refusal;
};
ProjectDraft projectDraft(const QString& name, const QString& kind, const QString& status,
    const QString& typedBudget, const std::optional<QString>& branchId);

class ProjectsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProjectsScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& projects() const { return *_projects; }
    double actualOf(const QString& projectId) const { return _actualByProject.value(projectId, 0); }
    double _totalBudget() const { return _budgetTotal; }
    double _totalActual() const { return _actualTotal; }

    QCoro::Task<> _load();
    // Inserts the project; true when it was saved (the list then reloads).
    QCoro::Task<bool> _saveProject(Json row);
    void _openCreateSheet();
    void _openProjectDetail(const Json& project);

signals:
    void loaded();

private:
    void _rebuild();
    QWidget* _summaryCard(QWidget* parent);
    QWidget* _projectTile(const Json& project, QWidget* parent);
    QWidget* _emptyState(QWidget* parent);

    bool _loading = true;
    // Shared with the list on the page, which makes its tiles from them as they are seen.
    std::shared_ptr<const Rows> _projects = std::make_shared<const Rows>();
    QHash<QString, double> _actualByProject;
    double _budgetTotal = 0;
    double _actualTotal = 0;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
