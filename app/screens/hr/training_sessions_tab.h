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

class TrainingSessionsTab : public QWidget, public TrainingListRead {
    Q_OBJECT
public:
    explicit TrainingSessionsTab(bool canManage, QWidget* parent = nullptr);

    void setCanManage(bool on);
    bool canManage() const { return _canManage; }
    const QList<TrainingSess>& sessions() const { return _sessions; }
    const QString& filter() const { return _filter; }
    void setFilter(const QString& key);
    QCoro::Task<> _load();
    TrainingSessionSheet* _openDetail(const TrainingSess& s);
    // Loads the programmes and branches and opens the schedule dialog (null on failure).
    QCoro::Task<TrainingAddSessionDialog*> _newSession();

signals:
    void loaded();

private:
    void rebuild() override;
    void takeRows(const Rows& rows) override;
    void tellLoaded() override { emit loaded(); }
    QWidget* _card(const TrainingSess& s);

    bool _canManage;
    QList<TrainingSess> _sessions;
    QString _filter = QStringLiteral("upcoming");
    QVBoxLayout* _col = nullptr;
};

} // namespace app
