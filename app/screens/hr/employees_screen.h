#pragma once

// The staff directory: active employees in name order with role, branch and, where the
// user may see it, salary; a search by name; a tap opens the full profile; a sheet adds
// a new employee.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;
class QLineEdit;

namespace platform::ui {
class BottomSheet;
}

namespace app {

class EmployeesScreen : public QWidget {
    Q_OBJECT
public:
    explicit EmployeesScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& employees() const { return _employees; }
    const Rows& branches() const { return _branches; }
    Rows _filtered() const;
    void setSearch(const QString& s);

    QCoro::Task<LoadOutcome> _load();
    platform::ui::BottomSheet* _showAddEmployee();
    // The add sheet's submit; true when the row was written.
    QCoro::Task<bool> _add(QString name, QString role, QString phone, QString salary,
        std::optional<QString> branchId, QPointer<platform::ui::BottomSheet> sheet);

signals:
    void loaded();

private:
    void rebuild();
    void rebuildList();

    bool _loading = true;
    bool _adding = false;
    QString _search;
    Rows _employees, _branches;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QVBoxLayout* _listCol = nullptr;
    QWidget* _listHost = nullptr;
};

} // namespace app
