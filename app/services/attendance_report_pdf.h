#pragma once

// The attendance summary of a period: one line per employee with the days present,
// late and absent, printed through the document kit.

#include "app/domain/hr/employee_model.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <qcorotask.h>

class QWidget;

namespace app {

class AttendanceReportPdf {
public:
    AttendanceReportPdf() = delete;

    // The zone-less local bounds of the period: from 00:00:00 of `first` to 23:59:59 of `last`.
    static QPair<QString, QString> bounds(const QDate& first, const QDate& last);
    // The document's bytes for the tallies (already ordered) and the generated moment.
    static QByteArray build(const QList<AttendanceTally>& tally, const QDate& first, const QDate& last,
        const QDateTime& generated);
    // Reads the period's rows in pages of 1,000, builds the document, saves it to the
    // export folder and opens the print dialog. Throws on failure.
    static QCoro::Task<> generateAndPrint(QWidget* from, QDate first, QDate last);
};

} // namespace app
