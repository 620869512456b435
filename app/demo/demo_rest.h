#pragma once

// The REST emulation of the demo backend: the operator syntax of the query string
// (filters, or-groups, order, offset, limit and Range), select lists with to-one
// embeds, and inserts, upserts, updates and deletes on the demo store's tables.
// Pure and synchronous; reads and writes only the tables it is given.

#include "app/demo/demo_tables.h"
#include "app/utils/json.h"
#include "platform/http/http_transport.h"

#include <QByteArray>
#include <QUrl>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

// The query string as a multimap: name to every value, in order, URL-decoded.
using QueryParams = std::vector<std::pair<std::string, std::vector<std::string>>>;
// Rows picked from a table: references to the stored rows, never copies.
using RowRefs = std::vector<Json*>;

// One locally built answer: its status, its value (null: no body) and extra headers.
struct DemoAnswer {
    int status = 200;
    Json value;
    platform::http::Headers extraHeaders;
};

class DemoRest {
public:
    DemoRest() = delete;

    // Answers one table request against the tables.
    static DemoAnswer rest(const QByteArray& method, const QUrl& url, const platform::http::Headers& headers,
                           std::string_view table, const std::optional<std::string>& body, DemoTables& tables);

    static QueryParams multiParams(const QUrl& url);
    static RowRefs applyFilters(const RowRefs& rows, const QueryParams& params);
    static bool matches(const Json& value, std::string_view expression);
    static bool orMatches(const Json& row, std::string_view group);
    static int cmp(const Json& value, std::string_view text);
    static std::string asComparableString(const Json& value);
    // The text form: a text itself, numbers as written (a whole real keeps ".0"),
    // true/false, null the empty text.
    static std::string textForm(const Json& value);
    static RowRefs applyOrder(RowRefs rows, const QueryParams& params);
    // Throws when the slice cannot be cut (a negative limit, a Range ending before it starts).
    static RowRefs applyRange(const RowRefs& rows, const QueryParams& params, const platform::http::Headers& headers);
    // "0-<returned - 1>/<total>" (0-0/<total> when nothing is returned).
    static QByteArray contentRange(std::size_t returned, std::size_t total);

    static Json project(const Json& row, const std::optional<std::string>& select, const DemoTables& tables);
    static Json embed(const Json& row, std::string_view table, std::string_view inner, const DemoTables& tables);
    static std::string singular(std::string_view table);
    static std::vector<std::string> splitTopLevel(std::string_view select);
};

} // namespace app
