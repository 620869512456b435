#pragma once

// The tenant's branches with their active state; a branch is added in a sheet, and a
// card opens the branch's detail.

#include "app/utils/json.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

// Whether a typed branch name may be added: some character other than blanks.
bool branchNameAccepted(const QString& typed);

class BranchScreen : public QWidget {
    Q_OBJECT
public:
    explicit BranchScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& rows() const { return _rows; }

    QCoro::Task<> _load();
    platform::ui::BottomSheet* _showAdd();
    // Inserts a branch as typed; true when stored (the list then reloads).
    QCoro::Task<bool> _add(QString name, QString location, QPointer<QWidget> sheet);

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _card(const Json& row);

    bool _loading = true;
    bool _adding = false;
    Rows _rows;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
