/*
 * Sends a query and returns its rows as a compact table, turning error statuses and unparsable
 * bodies into DatabaseError.
 */
#include "platform/backend/table_read.h"

#include "platform/backend/backend_client.h"
#include "platform/backend/backend_errors.h"
#include "platform/backend/json_body.h"

namespace platform::backend {

QCoro::Task<RowTable> readTable(BackendClient& client, QueryBuilder query)
{
    const std::size_t bound = query.rowBound();
    http::HttpResponse response = co_await client.send(query.request());
    if (response.status >= 400)
        throw DatabaseError::fromResponse(response.status, response.reasonPhrase, response.body);
    // Only the body is moved out, so the status stays usable below; the client must outlive this
    // coroutine.
    ParsedTable answer = co_await parseJsonTableOffThread(std::move(response.body), bound);
    if (!answer.rows)
        throw DatabaseError(
            QStringLiteral("PGRST102"), unreadableAnswerWording(answer.fault), {}, {}, response.status);
    co_return std::move(*answer.rows);
}

} // namespace platform::backend
