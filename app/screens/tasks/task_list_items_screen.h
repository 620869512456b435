#pragma once

// The steps of one checklist in their stored order, added, edited and deleted in a
// bottom sheet. A new step goes after the last one; steps are never renumbered.

#include "app/utils/json.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QVBoxLayout;
class QPushButton;

namespace platform::ui {
class BottomSheet;
}

namespace app {

class TaskListItemsScreen : public QWidget {
    Q_OBJECT
public:
    TaskListItemsScreen(QString listId, QString listName, QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }
    const QString& listId() const { return _listId; }

    QCoro::Task<> _load();
    platform::ui::BottomSheet* _editItem(std::optional<Json> row);
    // Writes a step (insert without a row, update of its texts with one); true when stored.
    QCoro::Task<bool> _saveItem(std::optional<Json> row, QString title, QString titleAr);
    QCoro::Task<bool> _deleteItem(Json row);

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuildBody();

    QString _listId;
    QString _listName;
    bool _loading = true;
    bool _writing = false;
    Rows _rows;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QPushButton* _fab = nullptr;
};

} // namespace app
