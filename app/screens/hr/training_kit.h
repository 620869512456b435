#pragma once

// What the training tabs, the session sheet and the add dialogs share: the read behind
// a list, the body of a tab under its chips, and the insert of an add dialog.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QString>
#include <QWidget>

#include <functional>

#include <qcorotask.h>

class QDialog;
class QVBoxLayout;

namespace app {

// The read behind a training list (programmes, sessions, a session's enrolments). While
// `read` runs the list shows its loading state; only the newest read is taken (takeRows)
// and a failure is said as `failure` + why. Either way the list is rebuilt and tells
// that it is loaded.
class TrainingListRead {
public:
    bool loading() const { return _loading; }

protected:
    virtual ~TrainingListRead() = default;
    QCoro::Task<LoadOutcome> readList(
        QWidget* owner, std::function<QCoro::Task<Json>()> read, QString failure);
    virtual void rebuild() = 0;
    virtual void takeRows(const Rows& rows) = 0;
    virtual void tellLoaded() = 0;

    bool _loading = true;
    ScreenLoad _loads;
};

// A tab of training cards (programmes, sessions): its flush column, whether a manager is
// looking, and `loaded` once a read is over. Its refresh action reads the list again only
// while cards are shown (not the loading wheel or the empty state).
class TrainingListTab : public QWidget, public TrainingListRead {
    Q_OBJECT
public:
    void setCanManage(bool on);
    bool canManage() const { return _canManage; }
    virtual QCoro::Task<LoadOutcome> _load() = 0;

signals:
    void loaded();

protected:
    TrainingListTab(const QString& name, bool canManage, QWidget* parent);
    virtual bool showsCards() const = 0;
    void tellLoaded() override { emit loaded(); }

    bool _canManage;
    QVBoxLayout* _col = nullptr;
};

// The body of a training tab under its chips: the loading wheel, the empty state (icon
// and caption), or the cards `fill` lays in a scroll; then, for a manager, the round add
// button `addName` at the foot, which runs `add`.
struct TrainingTabBody {
    bool loading = false;
    bool empty = true;
    QString emptyIcon;
    QString emptyText;
    std::function<void(QVBoxLayout*)> fill;
    bool canManage = false;
    QString addName;
    std::function<void()> add;
};
void trainingTabBody(QVBoxLayout* col, QWidget* tab, const TrainingTabBody& body);

// The save of an add dialog: `row` goes into `table` with the dialog busy (setSaving).
// Written, `onSaved` runs and the dialog closes (true); not written, the dialog comes back
// and `failure` + why is said.
QCoro::Task<bool> trainingInsertFromDialog(QDialog* dialog, QString table, Json row,
    std::function<void(bool)> setSaving, std::function<void()> onSaved, QString failure);

} // namespace app
