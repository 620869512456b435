#pragma once

// The tenant's checklists (named lists of steps ticked off on site in the task report):
// created, edited, switched off and deleted in a bottom sheet; a card opens the
// checklist's steps.

#include "app/utils/json.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QVBoxLayout;
class QPushButton;

namespace platform::ui {
class BottomSheet;
}

namespace app {

// --- rules of the checklist screens, callable without a widget

// The step count of every checklist id among the step rows read.
QMap<QString, int> taskStepCounts(const Rows& stepRows);
// The card line under a checklist's name: brand (or "All brands"), frequency, step count
// and, for a switched-off checklist, "inactive".
QString taskListLine(const Json& row, int steps);
// The `sort` of a new step: one more than the largest loaded, a step without one
// counting as 0.
qint64 taskNextSort(const Rows& steps);
// Trimmed text, or null when nothing is left.
Json taskOptionalText(const QString& typed);

// What the checklist sheet holds while it is open.
struct TaskListDraft {
    QString name;
    QString nameAr;
    Json brandId; // null: every brand
    QString frequency = QStringLiteral("daily");
    bool active = true;
};
// The draft a sheet starts from: the row's values, or those of a new checklist.
TaskListDraft taskListDraftOf(const Json* row);
// The values written for a draft; none when the name is blank.
std::optional<Json> taskListValues(const TaskListDraft& draft);

// Asks before a checklist or a step is deleted; tests answer it themselves.
using TaskConfirm = std::function<bool(QWidget* parent, const QString& what)>;
TaskConfirm& taskConfirmDelete();

// --- the screen

class TaskListsAdminScreen : public QWidget {
    Q_OBJECT
public:
    explicit TaskListsAdminScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    const Rows& brands() const { return _brands; }
    const QMap<QString, int>& counts() const { return _counts; }

    QCoro::Task<> _load();
    // Opens the sheet on a row (edit) or empty (new); the sheet deletes itself on close.
    platform::ui::BottomSheet* _editList(std::optional<Json> row);
    // Writes a draft (insert without a row, update with one); true when stored.
    QCoro::Task<bool> _saveList(std::optional<Json> row, TaskListDraft draft);
    QCoro::Task<bool> _deleteList(Json row);

signals:
    void loaded();

private:
    void rebuildBody();
    QWidget* _tile(const Json& row);

    bool _loading = true;
    bool _writing = false;
    Rows _rows;
    Rows _brands;
    QMap<QString, int> _counts;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QPushButton* _fab = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
};

} // namespace app
