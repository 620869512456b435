/*
 * Turns tab-separated contract text into lookup tables of relations, database functions, edge
 * functions, buckets and keys, and checks requests against them. product() reads the resource
 * files once and passes their text to fromText(), which fills the tables line by line.
 * checkTable() and checkRpc() look up the names a request uses and pass a mismatch to refuse(),
 * while checkFunction() and checkBucket() turn that refusal into an answer body. refuse() throws
 * in normal runs but returns in an audit run, so the code after each call to it must be correct in
 * both cases.
 */
#include "app/demo/demo_contract.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {

Q_LOGGING_CATEGORY(lcContract, "quillora.demo.contract")

std::vector<std::string> tabFields(const std::string& line)
{
    // Empty fields are kept so that positions stay fixed. An empty line still gives one empty
    // field, so index 0 of the result can be read without a size check.
    std::vector<std::string> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t tab = line.find('\t', from);
        out.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos)
            return out;
        from = tab + 1;
    }
}

// Words match exactly, case included. A word without an entry makes fromText() throw, so a new
// Entry needs its word here as well as a case in the switch there.
std::optional<DemoContract::Entry> entryOf(const std::string& word)
{
    if (word == "table")
        return DemoContract::Entry::Table;
    if (word == "view")
        return DemoContract::Entry::View;
    if (word == "rpc")
        return DemoContract::Entry::Rpc;
    if (word == "function")
        return DemoContract::Entry::Function;
    if (word == "bucket")
        return DemoContract::Entry::Bucket;
    if (word == "key")
        return DemoContract::Entry::Key;
    if (word == "unique")
        return DemoContract::Entry::Unique;
    if (word == "fk")
        return DemoContract::Entry::ForeignKey;
    if (word == "realtime")
        return DemoContract::Entry::Realtime;
    return std::nullopt;
}

// Refuses with the error, or in an audit run notes it and lets the request through.
void refuse(const DemoRestError& error)
{
    if (!DemoContract::auditing()) {
        qCDebug(lcContract) << "refused:" << error.what();
        throw error;
    }
    // Opened for appending at each refusal, so the entries of earlier refusals and earlier runs
    // stay in the file.
    QFile log(qEnvironmentVariable("QUILLORA_CONTRACT_AUDIT"));
    if (log.open(QIODevice::Append | QIODevice::Text))
        log.write(QByteArray(error.what()) + '\n');
}

std::vector<std::string> commaList(const std::string& text, char separator = ',')
{
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from <= text.size()) {
        // npos is larger than any size, so std::min turns "no separator left" into the end of the
        // text, and the last piece takes the same path as the others. For "a,b" the cuts fall at 1
        // and 3, then from becomes 4 and ends the loop.
        const std::size_t comma = std::min(text.find(separator, from), text.size());
        // Empty pieces are dropped: "a,,b" gives a and b, and an empty text gives an empty list.
        // Spaces around a piece are kept.
        if (comma > from)
            out.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    return out;
}

bool hasNote(const std::string& schema, std::string_view note)
{
    for (const std::string& part : commaList(schema, ';')) {
        std::string_view p(part);
        // Strips the space after a semicolon, so "not null; read only" holds the note "read only".
        // What remains must equal the note as a whole.
        while (!p.empty() && p.front() == ' ')
            p.remove_prefix(1);
        if (p == note)
            return true;
    }
    return false;
}

// The database's refusal of an RPC argument its parameter's type cannot take (PostgREST
// hands the JSON value to PostgreSQL as the parameter's type), if any.
std::optional<DemoRestError> wrongArgument(const Json& v, std::string_view type)
{
    // Null passes for every type. An empty type means the contract holds no type for the
    // parameter, so there is nothing to check it against.
    if (v.is_null() || type.empty() || type == "jsonb" || type == "text")
        return std::nullopt;
    // A string is taken without its JSON quotes, so the patterns below see the bare text and the
    // message quotes it once.
    const std::string text = v.is_string() ? v.get<std::string>() : v.dump();
    const std::string quoted = "\"" + text + "\"";
    if (type == "integer" || type == "numeric") {
        const bool whole = type == "integer";
        // A number without a fraction fits integer even when sent as 3.0, while 3.5 fits numeric
        // only. Strings are judged by pattern: " 42 " fits both types, "1e3" only numeric.
        // Booleans, arrays and objects fit neither.
        bool fits = false;
        if (v.is_number_integer())
            fits = true;
        else if (v.is_number_float())
            fits = !whole || v.get<double>() == std::floor(v.get<double>());
        else if (v.is_string()) {
            static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?\\s*$"));
            static const QRegularExpression integer(QStringLiteral("^\\s*[-+]?\\d+\\s*$"));
            fits = (whole ? integer : number).match(QString::fromStdString(text)).hasMatch();
        }
        if (!fits)
            return DemoRestError(400, "22P02", "invalid input syntax for type " + std::string(type) + ": " + quoted);
        return std::nullopt;
    }
    if (type == "boolean") {
        static const std::set<std::string, std::less<>> words { "true", "false", "t", "f", "yes", "no", "on", "off", "1", "0" };
        // The string "1" is accepted but the JSON number 1 is refused. Trimming and lower-casing
        // let " TRUE " match the list.
        if (!v.is_boolean() && !(v.is_string() && words.count(QString::fromStdString(text).trimmed().toLower().toStdString())))
            return DemoRestError(400, "22P02", "invalid input syntax for type boolean: " + quoted);
        return std::nullopt;
    }
    // The length test must come first: for a one-letter type, size() - 2 would wrap round and
    // substr would throw. The elements of the array are not checked.
    if (type.size() > 2 && type.substr(type.size() - 2) == "[]") {
        if (!v.is_array() && !(v.is_string() && !text.empty() && text.front() == '{'))
            return DemoRestError(400, "22P02", "malformed array literal: " + quoted);
        return std::nullopt;
    }
    if (type == "date") {
        // Anchored at the start only, so a timestamp such as "2024-05-01T08:00:00" also passes.
        // The pattern tests the digits' layout, not the calendar.
        static const QRegularExpression day(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
        if (!v.is_string() || !day.match(QString::fromStdString(text)).hasMatch())
            return DemoRestError(400, "22007", "invalid input syntax for type date: " + quoted);
        return std::nullopt;
    }
    return std::nullopt;
}

void checkColumn(const DemoContract& c, const std::string& table, const std::string& column)
{
    if (column.empty() || column == "*")
        return;
    if (!c.hasColumn(table, column))
        refuse(DemoRestError(400, "42703", "column " + table + "." + column + " does not exist"));
}

} // namespace

void DemoContract::keepContractColumns(DemoTables& tables) const
{
    for (const std::string& table : tables.names()) {
        const auto* contract = columns(table);
        if (!contract)
            continue;
        for (Json& row : tables.ensure(table)) {
            if (!row.is_object())
                continue;
            // erase() returns the iterator after the removed key, so the loop advances by itself
            // only when a key is kept. Advancing in both cases would skip keys.
            for (auto it = row.begin(); it != row.end();) {
                if (contract->count(it.key()))
                    ++it;
                else
                    it = row.erase(it);
            }
        }
    }
}

bool DemoContract::auditing()
{
    // Read once, at the first call: changing the variable later in the run has no effect. A
    // variable set to an empty value counts as off.
    static const bool on = !qEnvironmentVariableIsEmpty("QUILLORA_CONTRACT_AUDIT");
    return on;
}

const DemoContract& DemoContract::product()
{
    // Built on the first call, and concurrent first calls wait for it. If fromText() throws, the
    // exception reaches the caller and the next call tries again.
    static const DemoContract contract = [] {
        std::vector<std::pair<std::string, std::string>> texts;
        const QDir folder(QStringLiteral(":/app/demo/contract"));
        for (const QString& name : folder.entryList({ QStringLiteral("*.tsv") }, QDir::Files, QDir::Name)) {
            QFile f(folder.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            // chopped(4) takes off ".tsv", so "orders.tsv" becomes the area "orders", which
            // fromText() puts in front of the line number in its errors.
            texts.emplace_back(name.chopped(4).toStdString(), f.readAll().toStdString());
        }
        return fromText(texts);
    }();
    return contract;
}

DemoContract DemoContract::fromText(const std::vector<std::pair<std::string, std::string>>& areaTexts)
{
    DemoContract c;
    for (const auto& [area, text] : areaTexts) {
        std::size_t from = 0;
        int number = 0;
        // The <= lets a last line without a newline be read like the others. Text that ends in a
        // newline gives one more empty line, which is skipped below.
        while (from <= text.size()) {
            std::size_t end = text.find('\n', from);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(from, end - from);
            from = end + 1;
            // Counted before comments and blank lines are skipped, so an error names the line as
            // an editor shows it.
            ++number;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty() || line.front() == '#')
                continue;
            const std::vector<std::string> f = tabFields(line);
            const std::optional<Entry> entry = entryOf(f[0]);
            if (!entry || f.size() < 2 || f[1].empty())
                throw std::invalid_argument(area + ":" + std::to_string(number) + ": cannot read " + line);
            // Trailing fields may be left out of a line; they read as empty instead of running
            // past the end of f.
            const auto at = [&f](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
            Line l { area, *entry, f[1], at(2), at(3), at(4), at(5) };
            switch (l.entry) {
            case Entry::Table:
            case Entry::View: {
                // The first mention of a name creates its relation, and a line with an empty
                // member adds no column. Key and unique lines create it the same way, so
                // hasRelation() is true for a name that only they mention.
                Relation& r = c._relations[l.name];
                r.view = l.entry == Entry::View;
                if (!l.member.empty()) {
                    r.columns.insert(l.member);
                    r.types[l.member] = l.type.empty() ? std::string("text") : l.type;
                }
                break;
            }
            case Entry::Key:
                // A later key line for the same table replaces the earlier one, while each unique
                // line adds another key.
                c._relations[l.name].key = commaList(l.member);
                break;
            case Entry::Unique:
                c._relations[l.name].uniques.push_back(commaList(l.member));
                break;
            case Entry::ForeignKey: {
                // "users.code" gives target users and column code. Without a dot, find() returns
                // npos, substr takes the whole text as the target, and the column is id.
                const std::size_t dot = l.type.find('.');
                c._foreignKeys.push_back(ForeignKey { l.name, l.member, l.type.substr(0, dot),
                    dot == std::string::npos ? std::string("id") : l.type.substr(dot + 1) });
                break;
            }
            case Entry::Realtime:
                c._realtime.insert(l.name);
                break;
            case Entry::Rpc: {
                // Both maps get the name together, so rpcParameters() and rpcResult() agree on
                // which functions exist. The member selects the branch: "result.total" records a
                // returned field total, any other text a parameter, and an empty one the shape and
                // the read-only note.
                auto& params = c._rpcs[l.name];
                Rpc& info = c._rpcInfo[l.name];
                if (l.member.starts_with("result.")) {
                    // A field of what the function returns, not a parameter.
                    info.result.fields.emplace_back(l.member.substr(7), l.type.empty() ? std::string("text") : l.type);
                } else if (!l.member.empty()) {
                    params.insert(l.member);
                    info.parameters.insert(l.member);
                    info.types[l.member] = l.type.empty() ? std::string("text") : l.type;
                } else {
                    info.readOnly = hasNote(l.schema, "read only");
                    info.result.shape = l.type.empty() ? std::string("jsonb") : l.type;
                }
                break;
            }
            case Entry::Function:
                c._functions.insert(l.name);
                break;
            case Entry::Bucket:
                c._buckets.insert(l.name);
                break;
            }
            // The move has to come last, because the cases above still read l.
            c._lines.push_back(std::move(l));
        }
    }
    return c;
}

bool DemoContract::hasRelation(std::string_view table) const
{
    return _relations.find(table) != _relations.end();
}

bool DemoContract::isView(std::string_view table) const
{
    const auto it = _relations.find(table);
    return it != _relations.end() && it->second.view;
}

bool DemoContract::hasColumn(std::string_view table, std::string_view column) const
{
    const auto it = _relations.find(table);
    return it != _relations.end() && it->second.columns.count(column) > 0;
}

const std::set<std::string, std::less<>>* DemoContract::columns(std::string_view table) const
{
    // The pointer leads into this contract's own map and is valid only while the contract lives.
    // Null means an unknown relation, unlike an empty set, which means one without columns.
    const auto it = _relations.find(table);
    return it == _relations.end() ? nullptr : &it->second.columns;
}

const std::set<std::string, std::less<>>* DemoContract::rpcParameters(std::string_view name) const
{
    const auto it = _rpcs.find(name);
    return it == _rpcs.end() ? nullptr : &it->second;
}

bool DemoContract::hasFunction(std::string_view name) const
{
    return _functions.count(name) > 0;
}

bool DemoContract::hasBucket(std::string_view name) const
{
    return _buckets.count(name) > 0;
}

std::string_view DemoContract::columnType(std::string_view table, std::string_view column) const
{
    const auto it = _relations.find(table);
    if (it == _relations.end())
        return {};
    const auto type = it->second.types.find(column);
    return type == it->second.types.end() ? std::string_view() : std::string_view(type->second);
}

std::string_view DemoContract::parameterType(std::string_view rpc, std::string_view parameter) const
{
    const auto it = _rpcInfo.find(rpc);
    if (it == _rpcInfo.end())
        return {};
    const auto type = it->second.types.find(parameter);
    return type == it->second.types.end() ? std::string_view() : std::string_view(type->second);
}

const DemoContract::RpcResult* DemoContract::rpcResult(std::string_view name) const
{
    const auto it = _rpcInfo.find(name);
    return it == _rpcInfo.end() ? nullptr : &it->second.result;
}

std::vector<std::string> DemoContract::primaryKey(std::string_view table) const
{
    const auto it = _relations.find(table);
    // A view has no primary key here, even when it has an id column or a key line names it.
    if (it == _relations.end() || it->second.view)
        return {};
    if (!it->second.key.empty())
        return it->second.key;
    if (it->second.columns.count("id"))
        return { "id" };
    return {};
}

std::vector<std::vector<std::string>> DemoContract::uniqueKeys(std::string_view table) const
{
    const auto it = _relations.find(table);
    return it == _relations.end() ? std::vector<std::vector<std::string>>() : it->second.uniques;
}

std::vector<std::string> DemoContract::rpcNames(bool readOnly) const
{
    std::vector<std::string> out;
    for (const auto& [name, info] : _rpcInfo)
        if (info.readOnly == readOnly)
            out.push_back(name);
    return out;
}

bool DemoContract::joined(std::string_view a, std::string_view b) const
{
    // A table counts as joined to itself only when one of its foreign keys points back at it.
    return std::any_of(_foreignKeys.begin(), _foreignKeys.end(), [&](const ForeignKey& k) {
        return (k.table == a && k.target == b) || (k.table == b && k.target == a);
    });
}

bool DemoContract::isRealtime(std::string_view table) const
{
    return _realtime.count(table) > 0;
}

void DemoContract::checkTable(std::string_view table, const QueryParams& params, const Json& body) const
{
    const std::string name(table);
    if (!hasRelation(table))
        refuse(DemoRestError(404, "42P01", "relation \"public." + name + "\" does not exist"));
    // An embed may name a foreign-key column of the table ("reporter:reported_by(name)"):
    // the backend follows that key, so what it embeds is checked by the backend alone.
    std::set<std::string, std::less<>> byKey;
    for (const DemoRest::NamedColumn& n : DemoRest::columnsNamed(table, params)) {
        // Skips the columns inside an embed made through a key column. The name enters byKey at
        // the embed's own entry, so this covers only entries that come after it.
        if (byKey.count(n.table) > 0)
            continue;
        // An entry without a column stands for the embed itself. When its name is no relation but
        // is a column of the requested table, it is taken as a foreign-key embed.
        if (n.column.empty()) {
            if (!hasRelation(n.table) && hasColumn(table, n.table)) {
                byKey.insert(n.table);
                continue;
            }
            // PostgREST embeds along a foreign key only (either way); the schema cache
            // knows no other relationship.
            const bool related = hasRelation(n.table)
                && (n.from.empty() || !hasRelation(n.from) || joined(n.from, n.table));
            // Without a known parent relation the message names the requested table.
            const std::string& parent = n.from.empty() || !hasRelation(n.from) ? name : n.from;
            if (!related)
                refuse(DemoRestError(400, "PGRST200",
                    "Could not find a relationship between '" + parent + "' and '" + n.table
                        + "' in the schema cache",
                    "Searched for a foreign key relationship between '" + parent + "' and '" + n.table
                        + "' in the schema 'public', but no matches were found."));
            continue;
        }
        checkColumn(*this, n.table, n.column);
    }
    // The keys of the records written: the schema cache knows no such column.
    auto keys = [&](const Json& record) {
        // A null body, as of a request that writes nothing, has no keys to check and passes here.
        if (!record.is_object())
            return;
        for (auto it = record.begin(); it != record.end(); ++it)
            if (!hasColumn(table, it.key()))
                refuse(DemoRestError(400, "PGRST204",
                    "Could not find the '" + it.key() + "' column of '" + name + "' in the schema cache"));
    };
    if (body.is_array())
        for (const Json& r : body)
            keys(r);
    else
        keys(body);
}

void DemoContract::checkRpc(std::string_view name, const Json& params) const
{
    const auto* known = rpcParameters(name);
    std::vector<std::string> sent;
    if (params.is_object())
        for (auto it = params.begin(); it != params.end(); ++it)
            sent.push_back(it.key());
    // Sorted so that the message lists the names in the same order however they were sent.
    std::sort(sent.begin(), sent.end());
    // Only names that were sent are tested, so a call that leaves a parameter out still passes.
    const bool fits = known
        && std::all_of(sent.begin(), sent.end(), [&](const std::string& p) { return known->count(p) > 0; });
    if (fits) {
        // In an audit run refuse() returns, so the loop goes on and records every wrong argument,
        // not just the first.
        for (auto it = params.begin(); params.is_object() && it != params.end(); ++it)
            if (const std::optional<DemoRestError> refused = wrongArgument(it.value(), parameterType(name, it.key())))
                refuse(*refused);
        return;
    }
    // Reached for an unknown function or an unknown parameter. Sending b and a to f gives
    // "public.f(a, b)". The "without parameters" wording occurs only for an unknown function,
    // since an empty list fits any known one.
    std::string list;
    for (const std::string& p : sent)
        list += (list.empty() ? "" : ", ") + p;
    const std::string fn = "public." + std::string(name);
    refuse(DemoRestError(404, "PGRST202",
        "Could not find the function " + fn + (sent.empty() ? " without parameters" : "(" + list + ")")
            + " in the schema cache",
        "Searched for the function " + fn
            + (sent.empty() ? " without parameters" : " with parameters " + list)
            + " or with a single unnamed json/jsonb parameter, but no matches were found in the schema "
              "cache."));
}

std::optional<Json> DemoContract::checkFunction(std::string_view name) const
{
    if (hasFunction(name))
        return std::nullopt;
    // Here the caller gets a body instead of an exception, so the throw from refuse() is caught at
    // once. In an audit run nothing is thrown, and the nullopt after the block lets the call
    // through.
    try {
        refuse(DemoRestError(404, "NOT_FOUND", "Requested function was not found: " + std::string(name)));
    } catch (const DemoRestError&) {
        return Json { { "code", "NOT_FOUND" }, { "message", "Requested function was not found" } };
    }
    return std::nullopt;
}

std::optional<Json> DemoContract::checkBucket(std::string_view name) const
{
    // An empty name is not checked and passes like a known bucket.
    if (name.empty() || hasBucket(name))
        return std::nullopt;
    try {
        refuse(DemoRestError(400, "404", "Bucket not found: " + std::string(name)));
    } catch (const DemoRestError&) {
        return Json { { "statusCode", "404" }, { "error", "Bucket not found" },
            { "message", "Bucket not found" } };
    }
    return std::nullopt;
}

} // namespace app
