#pragma once

// A read of rows kept compactly (platform/core/row_table.h): the rows of a large answer
// without one heap node per value. The same request, failures and row bound as
// QueryBuilder::execute():
//
//   RowTable page = co_await readTable(db, db.from("sales").select("*").range(0, 999));

#include "platform/backend/query_builder.h"
#include "platform/core/row_table.h"

#include <memory>
#include <qcorotask.h>

namespace platform::backend {

class BackendClient;

// The rows of a read (a GET): an answer that fails throws what execute() throws, an
// answer that is not JSON the same DatabaseError; null or an answer that is not a list
// gives no rows. At most query.rowBound() rows are kept.
QCoro::Task<RowTable> readTable(BackendClient& client, QueryBuilder query);

// parseJsonTable for an answer body, on a worker thread past kParseOnThreadBytes
// (an empty body gives no rows).
struct ParsedTable {
    std::shared_ptr<RowTable> rows; // none when the body gave no JSON (shared: a future's result is copied)
    JsonFault fault = JsonFault::None;
};
QCoro::Task<ParsedTable> parseJsonTableOffThread(QByteArray body, std::size_t maxRows = kAllJsonRows);

} // namespace platform::backend
