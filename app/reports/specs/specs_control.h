#pragma once

// The revenue-control and reconciliation reports: discounts per branch and day, the
// voids branch staff logged, the signed officer, hospitality and discount receipts, the
// card-terminal settlement slips against what the point of sale charged, and the income
// auditor's cash counts. Each run is one backend read; the shaping steps below are
// plain functions so that they can be checked without a backend.

#include "app/reports/report_data.h"
#include "app/reports/report_models.h"

#include <vector>

namespace app {

// discounts, voids, signed_receipts, payments, cash_reconciliation, in this order.
const std::vector<ReportSpec>& kControlSpecs();

// The most audit rows one Cash Reconciliation run reads.
inline constexpr int kCashAuditLimit = 2000;

// "Yes" (translated) when the row's is_flagged is the boolean true, else "".
QString controlFlagText(const Json& row);

// The settlement status code of an rpt_payments row: "No slip", "Reconciled",
// "Over POS" (card slips above POS charged + 50) or "Awaiting check".
QString controlSettlementStatus(const Json& row);

// The results of the five reports from the rows their backend read gave.
ReportResult controlDiscountsResult(const Rows& daily);
ReportResult controlVoidsResult(const ReportDiscounts& d);
ReportResult controlSignedReceiptsResult(const ReportDiscounts& d);
ReportResult controlPaymentsResult(const Rows& rows);
ReportResult controlCashResult(const Rows& audits);

// The income_audits rows of the range, newest first, at most kCashAuditLimit; with
// branches chosen the request itself keeps only theirs, so the cap cannot cut them.
QCoro::Task<Rows> controlReadAudits(ReportFilters f);

} // namespace app
