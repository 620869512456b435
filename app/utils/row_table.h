#pragma once

// Rows of a large read kept compactly (platform/core/row_table.h), read through the same
// rules as rows of JSON: rowText(), rowNumber(), rowFlag() and rowField() give for a compact row what
// they give for the row parseJson makes of the same answer.
//
//   RowTable sales = co_await fetchAllTable([&db](int first, int last) {
//       return platform::backend::readTable(db, db.from("sales").select("*").range(first, last));
//   });
//   for (std::size_t i = 0; i < sales.size(); ++i)
//       total += rowNumber(sales[i], "amount");

#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "platform/core/row_table.h"

namespace app {

using RowTable = platform::RowTable;
using RowRef = platform::RowTable::Row;
using RowValue = platform::RowValue;

// toNum and toText of the value parseJson makes of `v`.
double toNum(const RowValue& v);
QString toText(const RowValue& v);

inline double rowNumber(const RowRef& row, std::string_view column)
{
    return toNum(row.value(column));
}
inline QString rowText(const RowRef& row, std::string_view column)
{
    return toText(row.value(column));
}
bool rowFlag(const RowRef& row, std::string_view column);
// The column's value as JSON (null when missing, or when the row is not a map).
inline Json rowField(const RowRef& row, std::string_view column)
{
    return row.value(column).json();
}

// Reads one page of compact rows (see PageRoutine).
using TablePageRoutine = std::function<QCoro::Task<RowTable>(int first, int last)>;

// fetchAllRows for compact rows: the same pages, stops and bounds, a failed page failing
// the whole read. Each page is asked while the one before it is read, so one page past
// the last may be asked; its rows are never kept.
QCoro::Task<RowTable> fetchAllTable(TablePageRoutine page, int atMost = kAllRows);

} // namespace app
