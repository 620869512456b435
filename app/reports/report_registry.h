#pragma once

// The one list of every catalogue report and its eight categories.

#include "app/reports/report_models.h"

#include <vector>

namespace app {

// One category of the catalogue; `key` matches ReportSpec::group.
struct ReportCategory {
    QString key = {};
    QString title = {}; // English
    QString subtitle = {}; // English
    platform::ui::Glyph icon = platform::ui::Glyph::Info;
};

// Every report: the sales, the time and people, the product and the control specs, in
// that order. Built once on first use.
const std::vector<ReportSpec>& kReports();
// The eight categories in catalogue order.
const std::vector<ReportCategory>& kReportCategories();
// The reports of one category by `order`; equal orders keep their registry order.
std::vector<ReportSpec> reportsIn(const QString& group);
// The report with the id, or nullptr.
const ReportSpec* reportById(const QString& id);

} // namespace app
