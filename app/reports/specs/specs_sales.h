#pragma once

// The sales report specs: daily, period, branch, weekday, monthly, target and mix.
//
// All eight read the daily (or monthly) sales rows of the filters' dates and branches and
// shape them on the device. They share the eleven sales measures, the six base metric
// definitions and the aggregation routines below.

#include "app/reports/report_models.h"

#include <QDate>
#include <QStringList>

#include <vector>

namespace app {

// Daily Sales, Period Sales, Sales by Branch, Branch Comparison, Sales by Day of Week,
// Monthly Sales, Target vs Actual, Sales Mix — in that order.
const std::vector<ReportSpec>& kSalesSpecs();

// covers, gross, discount, charged, service, tax, net, food, beverage, shisha, dessert.
const QStringList& salesMeasures();
// Net sales, Gross sales, Charged, Discount, Covers, Average check.
const std::vector<ReportMetricDef>& salesBaseMetricDefs();

// The eleven measures summed over the rows (a missing or non-numeric value adds 0).
Json sumDaily(const Rows& rows);
// One record per branch (branch_id, branch_name, brand_name, days, the measures,
// avg_check, per_day, share), highest net first.
Rows byBranch(const Rows& rows);
// One record per date (date, branches, the measures, avg_check), oldest first.
Rows byDate(const Rows& rows);
// Net sales, Covers, Average check, Gross sales, Discount.
std::vector<ReportKpi> _kpis(const Json& totals, int days);

// The days of a "yyyy-MM" month still to trade, today included, when it is today's
// month; 0 for any other month.
int targetDaysLeft(const QString& monthKey, const QDate& today);

// The filters a row tap opens Daily Sales with: the tapped branch alone (Sales by Branch,
// Branch Comparison); the tapped month, first to last day (Monthly Sales, none when the
// row names no month); the tapped day (the Daily Sales drill sheet's read).
ReportFilters salesBranchDrillFilters(const Json& row, const ReportFilters& f);
std::optional<ReportFilters> salesMonthDrillFilters(const Json& row, const ReportFilters& f);
ReportFilters salesDayDrillFilters(const Json& row, const ReportFilters& f);
// The columns of the Daily Sales drill sheet.
const std::vector<ReportColumn>& salesDayDrillColumns();

} // namespace app
