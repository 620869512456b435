#pragma once

// The product report specs: best sellers, item report, item groups, items without sales.

#include "app/reports/report_models.h"
#include "app/reports/specs/spec_drill.h"

#include <vector>

namespace app {

// Best Sellers, Sales Item Report, Sales by Item Group, Items with No Sales, in this order.
const std::vector<ReportSpec>& kProductSpecs();

namespace product_specs {

// The POS note shared by the product results.
QString posNote();

// One page of rpt_sales_items rows with rank, share, margin and average price added.
Rows _withDerived(const Rows& rows, int page, int pageSize);
// The result of the two item lists from one page of rows; without the chart when
// `chart` is off.
ReportResult _itemsResult(const Rows& rows, int page, int pageSize, bool chart = true);
// The result of Sales by Item Group and of Items with No Sales from their rows.
ReportResult _groupsResult(const Rows& rows);
ReportResult _noSalesResult(const Rows& rows);

// The item groups offered by the category filter, in the backend's order.
QCoro::Task<QStringList> _categories(ReportFilters filters);
// The drill sheet of an item row: the item's sales by day and branch.
DrillSheetParts _itemDrill(const Json& row, const ReportFilters& filters);
// The filters Best Sellers opens with from a group row: the group chosen, by revenue.
ReportFilters _groupDrillFilters(const Json& row, const ReportFilters& filters);

} // namespace product_specs

} // namespace app
