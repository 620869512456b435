#pragma once

// The whole staff register for data quality and head counts: Analytics, Issues, All
// Staff and Documents over every employee row, active or not. It writes nothing.

#include "app/domain/hr/employee_model.h"

#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QScrollArea;
class QVBoxLayout;

namespace app {

class EmployeesDashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit EmployeesDashboardScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }
    const QList<EmpModel>& employees() const { return _emps; }
    void setTab(int i);
    // The All Staff tab's choices.
    void setSearch(const QString& s);
    void setBranchFilter(const QString& code);
    void _sort(const QString& key);
    QList<EmpModel> _f() const { return empFiltered(_emps, _search, _branch, _sortKey, _ascending); }

    QCoro::Task<> _fetchEmployees();

signals:
    void loaded();

private:
    void rebuild();
    void rebuildStaffList();
    QWidget* _analyticsTab();
    QWidget* _issuesTab();
    QWidget* _allStaffTab();
    QWidget* _documentsTab();

    bool _loading = true;
    std::optional<QString> _error;
    QList<EmpModel> _emps;
    // Made with _emps, off the interface thread.
    EmpAnalytics _analytics;
    QList<EmpModel> _withIssues;
    int _tab = 0;
    QString _search, _branch, _sortKey = QStringLiteral("name");
    bool _ascending = true;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QVBoxLayout* _staffCol = nullptr;
    QWidget* _staffHost = nullptr;
    QScrollArea* _staffScroll = nullptr;
};

} // namespace app
