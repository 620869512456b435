#pragma once

// Whole-table reads in pages of 1,000 rows, the page size of the backend's REST layer.

#include "app/utils/json.h"

#include <functional>
#include <limits>
#include <qcorotask.h>

namespace app {

constexpr int kFetchPageSize = 1000;
// No bound on the rows of a paged read.
constexpr int kAllRows = std::numeric_limits<int>::max();

// Reads one page: rows `first` to `last`, both included, as the REST range takes them.
// The routine builds the query (table, filters, order) and applies the range, e.g.
//   [](int first, int last) { return db.from("sales").select("*").order("date")
//                                     .range(first, last).execute(); }
using PageRoutine = std::function<QCoro::Task<Json>(int first, int last)>;

// Every row, in the order of the pages: pages 0-999, 1000-1999, ... until a page brings
// fewer rows than it asked (an empty one included), or, with `atMost`, until that many
// rows are read (the last page asks only the rows still wanted). A page answer that is
// not a list counts as an empty page; a page keeps no more rows than it asked for, so
// a server that ignores the range cannot grow the read. A failed page fails the whole
// read.
QCoro::Task<Rows> fetchAllRows(PageRoutine page, int atMost = kAllRows);

} // namespace app
