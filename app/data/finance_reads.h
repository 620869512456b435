#pragma once

// Reads for the financial screens: every row of a query, page after page, in a total
// order (the screen's own order with `id` last), so no figure is cut at a page or a cap.

#include "app/utils/json.h"
#include "app/utils/paged_query.h"
#include "platform/backend/query_builder.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

namespace app {

struct FinanceOrderTerm {
    QString column;
    platform::backend::SortOrder direction = platform::backend::SortOrder::Ascending;
};

// Every row of `query` (table, columns and filters already set; no order or range): the
// terms of `order` are applied, then `id` ascending unless `order` already names `id`
// or `idLast` is false (a view without ids whose `order` is already total), and the pages
// are read until a short one, or until `atMost` rows are read (a read the screen bounds
// on purpose). A failed page fails the whole read.
QCoro::Task<Rows> readAllPages(platform::backend::QueryBuilder query, QList<FinanceOrderTerm> order = {},
    bool idLast = true, int atMost = kAllRows);

// The strict sum (below) of `column` over every row of the query, read in full pages.
QCoro::Task<double> sumAllPages(
    platform::backend::QueryBuilder query, QString column, QList<FinanceOrderTerm> order = {});

// A figure column read strictly: missing or null counts 0, a number counts as itself,
// anything else throws (so the read it came from fails rather than counting 0).
double financeStrictNumber(const Json& row, const char* column);
// The strict sum of `column` over the rows.
double financeStrictSum(const Rows& rows, const char* column);

} // namespace app
