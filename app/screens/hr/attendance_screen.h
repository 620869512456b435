#pragma once

// The branch's time clock: clock a chosen employee in, see today's punches with who is
// still on shift, clock a person out with one tap, browse the last 60 days and print the
// attendance summary of a period.

#include "app/domain/hr/employee_model.h"
#include "app/widgets/screen_load.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QComboBox;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace app {

class AttendanceScreen : public QWidget {
    Q_OBJECT
public:
    explicit AttendanceScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    bool busy() const { return _busy; }
    const Rows& today() const { return _today; }
    const Rows& history() const { return _history; }
    const Rows& employees() const { return _employees; }
    void selectEmployee(const QString& id);
    void setBranchFilter(const std::optional<QString>& branch);

    Rows _filtered() const { return attendanceFiltered(_today, _branchFilter); }
    Rows _historyFiltered() const { return attendanceHistoryFiltered(_history, _branchFilter); }
    QCoro::Task<LoadOutcome> _load();
    QCoro::Task<> _clockIn();
    QCoro::Task<> _clockOut(QString rowId);
    QCoro::Task<> _exportPdf();

signals:
    void loaded();
    void clockedIn();

private:
    void rebuild();
    QWidget* _todayTab();
    QWidget* _historyTab();
    QWidget* _punchCard(const Json& row, bool history);

    bool _loading = true;
    bool _busy = false;
    Rows _today, _employees, _history, _branches;
    QMap<QString, Json> _employeeById;
    QMap<QString, QString> _branchName;
    std::optional<QString> _selected;
    std::optional<QString> _branchFilter;
    int _tab = 0;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
