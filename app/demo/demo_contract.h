#pragma once

// The backend's contract as the demo keeps it: every table and view with its columns
// and their kinds, every database function with its parameter names and result shape,
// every edge function and every storage bucket the program may use, with the schema
// behind them (column types, primary and unique keys, foreign keys, which functions
// only read), read from the data files under app/demo/contract/ (one per subsystem
// area). The demo answers a request outside it as the hosted backend does: 42P01,
// 42703, PGRST204, PGRST202 or the functions service's 404.

#include "app/demo/demo_rest.h"
#include "app/demo/demo_tables.h"
#include "app/utils/json.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

class DemoContract {
public:
    enum class Entry { Table, View, Rpc, Function, Bucket, Key, Unique, ForeignKey, Realtime };

    // One line of the data: an entry, its name, a member (a column or a parameter;
    // the columns of a key; empty for the entry's own line), the member's PostgreSQL
    // type (for an RPC's own line its result type, for a foreign key the column it
    // points at as "table.column", for a bucket "public" or "signed"), the reason when
    // the program needs it beyond the backend's published schema, and the schema notes
    // ("not null", "default ...", "optional", "read only", the embeds of a foreign key).
    struct Line {
        std::string area;
        Entry entry = Entry::Table;
        std::string name;
        std::string member;
        std::string type;
        std::string addition;
        std::string schema;
    };

    // A foreign key: rows of `table` point through `column` at `target`.`targetColumn`.
    struct ForeignKey {
        std::string table;
        std::string column;
        std::string target;
        std::string targetColumn;
    };

    // The product's contract, read once from the data files.
    static const DemoContract& product();
    // A contract from the text of data files (tab-separated: entry, name, member,
    // kind, addition; "#" starts a comment line). Throws std::invalid_argument for a
    // line it cannot read.
    static DemoContract fromText(const std::vector<std::pair<std::string, std::string>>& areaTexts);

    const std::vector<Line>& lines() const { return _lines; }

    bool hasRelation(std::string_view table) const;
    bool isView(std::string_view table) const;
    bool hasColumn(std::string_view table, std::string_view column) const;
    // The columns of a table or view, none when it is not in the contract.
    const std::set<std::string, std::less<>>* columns(std::string_view table) const;
    // The parameter names of a database function, none when it is not in the contract.
    const std::set<std::string, std::less<>>* rpcParameters(std::string_view name) const;
    bool hasFunction(std::string_view name) const;
    bool hasBucket(std::string_view name) const;

    // A column's PostgreSQL type ("uuid", "numeric", "text[]", ...); empty when the
    // contract does not hold the column.
    std::string_view columnType(std::string_view table, std::string_view column) const;
    // A parameter's PostgreSQL type; empty when the function has no such parameter.
    std::string_view parameterType(std::string_view rpc, std::string_view parameter) const;
    // The primary key's columns: the key the data names, else (id) when the table has
    // one, else none.
    std::vector<std::string> primaryKey(std::string_view table) const;
    // The unique keys beyond the primary key, in the order of the data.
    std::vector<std::vector<std::string>> uniqueKeys(std::string_view table) const;
    const std::vector<ForeignKey>& foreignKeys() const { return _foreignKeys; }
    // Whether a foreign key joins the two tables, either way (what an embed needs).
    bool joined(std::string_view a, std::string_view b) const;
    // What a database function answers: "setof" (rows with these columns), "jsonb" (one
    // object with these fields; a field written "<...>" stands for any key) or a scalar
    // type ("integer", "text", "boolean", "void") with no fields. None when the function
    // is not in the contract.
    struct RpcResult {
        std::string shape;
        std::vector<std::pair<std::string, std::string>> fields; // name, PostgreSQL type
    };
    const RpcResult* rpcResult(std::string_view name) const;
    // The database functions that only read (a preview may call them), or those that write.
    std::vector<std::string> rpcNames(bool readOnly) const;
    bool isRealtime(std::string_view table) const;

    // Each throws DemoRestError, with the hosted backend's status and body, for the
    // first name of the request outside the contract.
    void checkTable(std::string_view table, const QueryParams& params, const Json& body) const;
    void checkRpc(std::string_view name, const Json& params) const;
    // The functions service's 404 body for an edge function outside the contract.
    std::optional<Json> checkFunction(std::string_view name) const;
    // The storage service's answer body for a bucket outside the contract.
    std::optional<Json> checkBucket(std::string_view name) const;

    // Takes out of the rows of every contract table each column outside its contract
    // (tables outside it, the demo's own "demo_*" books, are left whole).
    void keepContractColumns(DemoTables& tables) const;

    // An audit run ("QUILLORA_CONTRACT_AUDIT" names a file) writes each refusal into
    // that file and lets the request through, to list everything a run asks outside
    // the contract at once. Without it (demo mode, every test) each is refused.
    static bool auditing();

private:
    struct Relation {
        bool view = false;
        std::set<std::string, std::less<>> columns;
        std::map<std::string, std::string, std::less<>> types;
        std::vector<std::string> key;
        std::vector<std::vector<std::string>> uniques;
    };
    struct Rpc {
        std::set<std::string, std::less<>> parameters;
        std::map<std::string, std::string, std::less<>> types;
        bool readOnly = false;
        RpcResult result;
    };
    std::vector<Line> _lines;
    std::map<std::string, Relation, std::less<>> _relations;
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> _rpcs;
    std::map<std::string, Rpc, std::less<>> _rpcInfo;
    std::set<std::string, std::less<>> _functions, _buckets, _realtime;
    std::vector<ForeignKey> _foreignKeys;
};

} // namespace app
