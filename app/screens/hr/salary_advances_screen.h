#pragma once

// Salary advances: requests for money paid ahead of payday, recorded as "pending" and
// listed newest first with their status; approved ones are deducted by the payroll run.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

class AppTopBar;

class SalaryAdvancesScreen : public QWidget {
    Q_OBJECT
public:
    explicit SalaryAdvancesScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& advances() const { return _rows; }
    const Rows& employees() const { return _employees; }

    QCoro::Task<LoadOutcome> _load();
    platform::ui::BottomSheet* _addAdvance();
    // Saves one advance; true when it was recorded. Nothing happens (false, no message)
    // without an employee or an amount.
    QCoro::Task<bool> submit(QString employeeId, QString amount, QString reason);

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuild();
    QWidget* _card(const Json& row);

    Rows _rows;
    // How many rows of the last read were not rows and are not shown.
    int _unreadRows = 0;
    Rows _employees;
    bool _loading = true;
    bool _saving = false;
    ScreenLoad _loads;
    QPointer<AppTopBar> _bar;
    QString _barSubtitle;
    QVBoxLayout* _barSlot = nullptr;
    QVBoxLayout* _col = nullptr;
    QPushButton* _fab = nullptr;
};

} // namespace app
