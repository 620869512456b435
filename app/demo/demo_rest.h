#pragma once

// The REST emulation of the demo backend: the operator syntax of the query string
// (filters with SQL's three-valued logic, nested or/and groups, order with nulls
// first/last, offset, limit and Range), select lists with to-one embeds, and inserts,
// upserts, updates and deletes on the demo store's tables, with their unique keys.
// Pure and synchronous; reads and writes only the tables it is given.
//
// The tables hold untyped JSON, so each column's kind is read from the values the
// table holds (see ColumnKind); values then compare as the database compares that
// type. Texts compare by code point, as under the "C" collation.

#include "app/demo/demo_tables.h"
#include "app/utils/json.h"
#include "platform/http/http_transport.h"

#include <QByteArray>
#include <QUrl>
#include <map>
#include <optional>
#include <stdexcept>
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

// A request the REST layer refuses, with the fields of its error body.
class DemoRestError : public std::runtime_error {
public:
    DemoRestError(int status, std::string code, const std::string& message, Json details = nullptr,
        Json hint = nullptr);
    int status() const { return _status; }
    // {"code", "details", "hint", "message"}, as the REST layer answers.
    Json body() const;

private:
    int _status;
    std::string _code;
    Json _details, _hint;
};

// The kinds of a table's columns (see ColumnKind), read on first use from the given
// rows. With `shared` they are kept there for the next request on the same rows.
class ColumnKinds {
public:
    // With a table of the backend's contract, a column's kind is its type there (the
    // database compares by the column's type, whatever the values look like); other
    // columns take theirs from the values.
    explicit ColumnKinds(const RowRefs& rows, ColumnKindMap* shared = nullptr, std::string_view table = {})
        : _rows(rows)
        , _cache(shared ? *shared : _own)
        , _table(table)
    {
    }
    ColumnKinds(const ColumnKinds&) = delete;
    ColumnKinds& operator=(const ColumnKinds&) = delete;
    ColumnKind of(const std::string& column) const;

private:
    const RowRefs& _rows;
    mutable ColumnKindMap _own;
    ColumnKindMap& _cache;
    std::string _table;
};

class DemoRest {
public:
    DemoRest() = delete;

    // Answers one table request against the tables; a refused request answers its
    // error status and body. `tenant` fills "tenant_id" of inserted rows that lack it.
    static DemoAnswer rest(const QByteArray& method, const QUrl& url, const platform::http::Headers& headers,
        std::string_view table, const std::optional<std::string>& body, DemoTables& tables,
        const std::string& tenant = {});

    static QueryParams multiParams(const QUrl& url);
    // The rows that pass every filter (unknown counts as failing). Kinds are read
    // from `rows` unless given. Throws DemoRestError for a filter it cannot read.
    static RowRefs applyFilters(
        const RowRefs& rows, const QueryParams& params, const ColumnKinds* kinds = nullptr);
    // One value against one expression ("eq.5", "not.in.(a,b)"), the column's kind
    // read from the value alone.
    static bool matches(const Json& value, std::string_view expression);
    // One row against an or-group ("(a.eq.1,and(b.gt.2,c.is.null))").
    static bool orMatches(const Json& row, std::string_view group);
    static ColumnKind kindOf(const RowRefs& rows, std::string_view column);
    // The key text of a value for unique keys: whole reals without their fraction,
    // booleans as true/false, everything else its text form.
    static std::string asComparableString(const Json& value);
    // The text form: a text itself, numbers as written (a whole real keeps ".0"),
    // true/false, null the empty text.
    static std::string textForm(const Json& value);
    // The rows in the order the query names, ties in their given order. Only positions
    // `first` to `last` (excluded) are certain to hold what the whole order puts there;
    // the other positions hold the remaining rows in no set order (a page is cut
    // without sorting every row). Throws DemoRestError for an order it cannot read.
    static RowRefs applyOrder(RowRefs rows, const QueryParams& params, const ColumnKinds* kinds = nullptr,
        std::size_t first = 0, std::size_t last = std::size_t(-1));
    // Throws DemoRestError when the slice cannot be cut (a negative limit, a Range
    // ending before it starts). `first` receives the index of the first row cut.
    static RowRefs applyRange(const RowRefs& rows, const QueryParams& params,
        const platform::http::Headers& headers, std::size_t* first = nullptr);
    // "<first>-<last>/<total>", or "*/<total>" when nothing is returned.
    static QByteArray contentRange(std::size_t first, std::size_t returned, std::size_t total);

    static Json project(const Json& row, const std::optional<std::string>& select, const DemoTables& tables,
        std::string_view table = {});
    // The embedded row of `head` ("alias:table!hint" without the alias) for a row of
    // `from`, projected with `inner`; null when there is none.
    static Json embed(const Json& row, std::string_view from, std::string_view head, std::string_view inner,
        const DemoTables& tables);
    // The key column of an embed: the hint when it names a column (or a constraint
    // "<from>_<column>_fkey"), else the declared relation, else "<singular>_id".
    static std::string foreignKey(
        std::string_view from, std::string_view to, std::string_view hint, const DemoTables& tables);
    static std::string singular(std::string_view table);
    static std::vector<std::string> splitTopLevel(std::string_view select);

    // The hosted backend's cap on the rows of one answer (its max-rows setting).
    static constexpr std::size_t kMaxRows = 1000;

    // A read that asked for more rows than one answer holds (a larger limit or Range, or
    // none at all with more matching rows than the cap): `cut` when the cap cut its
    // answer. A program that pages never makes one.
    struct OverCapRead {
        std::string table;
        std::string query;
        std::size_t matched = 0;
        bool cut = false;
    };
    // The reads since the last call (each also logged under "quillora.demo.rows": a cut
    // answer as a warning), taken out.
    static std::vector<OverCapRead> takeOverCapReads();

    // A name a request uses: a column of a table, or (column empty) a table that an
    // embed of the select list names.
    struct NamedColumn {
        std::string table;
        std::string column;
        // For an embed: the table whose rows embed it.
        std::string from = {};
        bool operator==(const NamedColumn&) const = default;
    };
    // Every table and column a table request names outside its body: the select list
    // with its embeds, the filters (or/and groups and filters on embeds), the order,
    // on_conflict and columns. Throws DemoRestError for a part it cannot read.
    static std::vector<NamedColumn> columnsNamed(std::string_view table, const QueryParams& params);
};

} // namespace app
