#pragma once

// The guest, delivery, staff, live and hourly report specs.

#include "app/reports/report_models.h"
#include "app/reports/specs/spec_drill.h"

#include <vector>

namespace app {

// Hourly Sales, Sales Right Now, Waiter Sales, Talabat Orders, Delivery Customers and
// Guest Reviews by Branch, in this order.
const std::vector<ReportSpec>& kTimePeopleSpecs();

namespace time_people_specs {

// The note on the 15-minute POS snapshots, shared by the live and hourly results.
QString snapshotNote();
// Reviews read for one report run, at most.
inline constexpr int kReviewCap = 5000;

// Hourly Sales from rpt_hourly rows: one row per hour in business-day order (5 AM first).
ReportResult _hourlyResult(const Rows& rows);
// The drill of an hour row: that hour by day.
DrillSheetParts _hourDrill(const Json& row, const ReportFilters& filters);
// The rows of one hour grouped by date, newest first.
Rows _hourByDay(const Rows& rows, int hour);

// Sales Right Now from rpt_live rows of `day`.
ReportResult _liveResult(const Rows& rows, const QString& day);

ReportResult _waiterResult(const Rows& rows);
DrillSheetParts _waiterDrill(const Json& row, const ReportFilters& filters);

// Talabat Orders; `arabic` shows the payment ways translated.
ReportResult _talabatResult(const Rows& rows, bool arabic);
ReportResult _customersResult(const Rows& rows);
// Guest Reviews by Branch from review rows (branch_id, rating, branches(name)).
ReportResult _reviewsResult(const Rows& rows);
// The reviews of the filters' period, of the chosen branches only, at most kReviewCap.
QCoro::Task<Rows> _readReviews(ReportFilters filters);

} // namespace time_people_specs

} // namespace app
