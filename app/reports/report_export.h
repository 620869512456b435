#pragma once

// The report screen's export: CSV, Excel or PDF of the report shown, with its title,
// period, branch label, visible columns, every row, the total row and the notes. CSV and
// Excel files are saved to the export folder with a snack bar naming them; a PDF goes to
// the print dialog. Every failure propagates to the caller.

#include "app/reports/report_models.h"
#include "app/reports/report_table.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include <qcorotask.h>

class QWidget;

namespace app {

// Everything one export of the report screen hands to the writer.
struct ReportExportJob {
    ExportKind kind = ExportKind::csv;
    QString title; // in the interface language
    QString description; // in the interface language
    std::optional<QString> branchLabel;
    std::vector<ReportColumn> columns;
    ReportFilters filters;
    bool arabic = false;
    RowView rows; // in the order shown: a view on the result's rows, or rows of its own
    std::optional<Json> totals;
    QStringList notes;
};

class ReportExport {
public:
    // Writes the file of the job's kind; completes when it is saved or the print dialog
    // has been handed the document.
    static QCoro::Task<> run(QWidget* context, ReportExportJob job);

    // The parts, for the writers and their checks.
    static QStringList headers(const ReportExportJob& job);
    static QList<QStringList> cellRows(const ReportExportJob& job);
    // Empty when no column has a total mode.
    static std::optional<QStringList> totalRow(const ReportExportJob& job);
    static QStringList notes(const ReportExportJob& job);
    // "<title, runs of other than letters and digits (any script) as _>_<from>_<to>.<extension>",
    // dates without dashes.
    static QString fileName(const QString& title, const ReportFilters& filters, const QString& extension);

    static QByteArray csvBytes(const ReportExportJob& job);
    static QByteArray xlsxBytes(const ReportExportJob& job);
    static QByteArray pdfBytes(const ReportExportJob& job);
};

} // namespace app
