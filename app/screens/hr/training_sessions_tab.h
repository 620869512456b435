#pragma once

// The sessions of the training screen by period (upcoming, past, all), each opening the
// session sheet; managers schedule new ones.

#include "app/screens/hr/training_kit.h"
#include "app/screens/hr/training_models.h"

#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

class TrainingSessionSheet;
class TrainingAddSessionDialog;

class TrainingSessionsTab : public TrainingListTab {
    Q_OBJECT
public:
    explicit TrainingSessionsTab(bool canManage, QWidget* parent = nullptr);

    const QList<TrainingSess>& sessions() const { return _sessions; }
    const QString& filter() const { return _filter; }
    void setFilter(const QString& key);
    QCoro::Task<LoadOutcome> _load() override;
    TrainingSessionSheet* _openDetail(const TrainingSess& s);
    // Loads the programmes and branches and opens the schedule dialog (null on failure).
    QCoro::Task<TrainingAddSessionDialog*> _newSession();

private:
    void rebuild() override;
    void takeRows(const Rows& rows) override;
    bool showsCards() const override { return !_sessions.isEmpty(); }
    QWidget* _card(const TrainingSess& s);

    QList<TrainingSess> _sessions;
    QString _filter = QStringLiteral("upcoming");
};

} // namespace app
