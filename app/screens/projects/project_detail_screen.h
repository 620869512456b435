#pragma once

// One project's budget against its actual costs, broken down by cost category: the totals,
// then one card per category with its budget, actual, variance and progress. Opened from a
// project tile of the project costing screen with that project's row; it only reads.

#include "app/utils/json.h"

#include <QString>
#include <QWidget>

#include <qcorotask.h>
#include <vector>

class QVBoxLayout;

namespace app {

struct ProjectCategoryRow {
    QString category;
    double budget = 0;
    double actual = 0;
};
// The budget lines (`budget_amount`) and cost lines (`amount`) summed per category, lines
// without a category under `uncategorized`; categories sorted by character codes.
std::vector<ProjectCategoryRow> projectCategoryRows(
    const Rows& budgetLines, const Rows& costLines, const QString& uncategorized);

class ProjectDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProjectDetailScreen(Json project, QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const std::vector<ProjectCategoryRow>& rows() const { return _rows; }
    QString title() const;

    QCoro::Task<> _load();

signals:
    void loaded();

private:
    void _rebuild();
    QWidget* _catTile(const ProjectCategoryRow& row, QWidget* parent);

    Json project;
    bool _loading = true;
    std::vector<ProjectCategoryRow> _rows;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
