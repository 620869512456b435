#pragma once

// What a report row's drill-down shows, kept apart from showing it so that a run's
// drill target can be checked without a screen: the drill sheet's texts, columns and
// row loader, or the report and filters another screen opens on.

#include "app/reports/report_models.h"

#include <functional>
#include <vector>

#include <qcorotask.h>

class QWidget;

namespace app {

struct DrillSheetParts {
    QString title;
    QString subtitle;
    std::vector<ReportColumn> columns;
    std::function<QCoro::Task<Rows>()> loader;
};

// "what · range": a drill subtitle. In Arabic each side is a direction isolate, so an
// English branch name or item code beside the Arabic date range keeps both in order.
QString drillSubtitle(const QString& what, const QString& range);

// Opens the report screen's drill sheet with the parts.
void openDrillSheet(QWidget* context, const DrillSheetParts& parts);
// Opens a new report screen on `spec` with the given filters.
void openReportWith(QWidget* context, const ReportSpec& spec, const ReportFilters& filters);

// A report column as the report definitions list them: key, English label, type, total, accountant
// only, preferred width (0: the default) and whether its header sorts.
ReportColumn specColumn(const char* key, const char* label, ColType type, TotalMode total = TotalMode::none,
    bool accountantOnly = false, double width = 0, bool sortable = true);

// The KPI or sub-line text of a money figure, a grouped whole number, or a share with
// one decimal and "%".
QString specMoney(double v);
QString specCount(double v);
QString specPct(double v);

// a ÷ b, or none when b is 0.
std::optional<double> specRatio(double a, double b);
// The value as a row cell: the number, or null.
Json specCell(const std::optional<double>& v);

} // namespace app
