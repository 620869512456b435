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

class TrainingProgramsTab : public QWidget, public TrainingListRead {
    Q_OBJECT
public:
    explicit TrainingProgramsTab(bool canManage, QWidget* parent = nullptr);

    void setCanManage(bool on);
    bool canManage() const { return _canManage; }
    const QList<TrainingProg>& programs() const { return _programs; }
    const std::optional<QString>& filter() const { return _filter; }
    QCoro::Task<> _load();
    // A chip tap: sets the filter (none = all) and reloads.
    void _chip(const std::optional<QString>& category);
    TrainingAddProgDialog* openAddDialog();

signals:
    void loaded();

private:
    void rebuild() override;
    void takeRows(const Rows& rows) override;
    void tellLoaded() override { emit loaded(); }
    QWidget* _card(const TrainingProg& p);

    bool _canManage;
    QList<TrainingProg> _programs;
    std::optional<QString> _filter;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
