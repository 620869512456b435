#pragma once

// The programme catalogue of the training screen: the category chips, one card per
// active programme (mandatory ones first) and, for managers, the add button.

#include "app/screens/hr/training_kit.h"
#include "app/screens/hr/training_models.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <qcorotask.h>

class QVBoxLayout;

namespace app {

class TrainingAddProgDialog;

class TrainingProgramsTab : public TrainingListTab {
    Q_OBJECT
public:
    explicit TrainingProgramsTab(bool canManage, QWidget* parent = nullptr);

    const QList<TrainingProg>& programs() const { return _programs; }
    const std::optional<QString>& filter() const { return _filter; }
    QCoro::Task<LoadOutcome> _load() override;
    // A chip tap: sets the filter (none = all) and reloads.
    void _chip(const std::optional<QString>& category);
    TrainingAddProgDialog* openAddDialog();

private:
    void rebuild() override;
    void takeRows(const Rows& rows) override;
    bool showsCards() const override { return !_programs.isEmpty(); }
    QWidget* _card(const TrainingProg& p);

    QList<TrainingProg> _programs;
    std::optional<QString> _filter;
};

} // namespace app
