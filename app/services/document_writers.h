#pragma once

// The one seam between the PDF exports launcher and the document writers of the
// subsystems that own those documents (the employee profile sheet, the payroll
// register, the attendance summary, the maintenance order). Each writer reads its own
// data, builds its PDF with the document kit (platform/documents) and opens the print
// dialog. A subsystem installs its writer once at load time, from its own file:
//
//   const bool installedPayrollRegister = app::documentWriters().installPayrollRegister(
//       [](QWidget* from, QString month) -> QCoro::Task<> { ... });
//
// A writer not installed yet leaves its launcher card disabled ("Not available yet").

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

#include <qcorotask.h>

class QWidget;

namespace app {

struct DocumentWriters {
    // The chosen employee's id.
    using EmployeeProfile = std::function<QCoro::Task<>(QWidget* from, QString employeeId)>;
    // The month as "yyyy-MM".
    using PayrollRegister = std::function<QCoro::Task<>(QWidget* from, QString month)>;
    // The first and last day of the range (device-local dates).
    using AttendanceReport = std::function<QCoro::Task<>(QWidget* from, QDate first, QDate last)>;
    // The maintenance request ids, one page each.
    using MaintenanceOrder = std::function<QCoro::Task<>(QWidget* from, QStringList requestIds)>;

    EmployeeProfile employeeProfile;
    PayrollRegister payrollRegister;
    AttendanceReport attendanceReport;
    MaintenanceOrder maintenanceOrder;

    bool installEmployeeProfile(EmployeeProfile w)
    {
        employeeProfile = std::move(w);
        return true;
    }
    bool installPayrollRegister(PayrollRegister w)
    {
        payrollRegister = std::move(w);
        return true;
    }
    bool installAttendanceReport(AttendanceReport w)
    {
        attendanceReport = std::move(w);
        return true;
    }
    bool installMaintenanceOrder(MaintenanceOrder w)
    {
        maintenanceOrder = std::move(w);
        return true;
    }
};

// The process's writers (tests install and clear them).
inline DocumentWriters& documentWriters()
{
    static DocumentWriters writers;
    return writers;
}

} // namespace app
