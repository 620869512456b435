/*
 * Keeps rows, keys and embed columns under table names and answers lookups on them by scanning
 * short lists from front to back. DemoSchema::product() copies the contract's keys and foreign
 * keys into _keys and _relations, which uniqueKeys() and relation() then read, filling in defaults
 * or wildcards. DemoTables holds the rows beside a cache of column kinds; a non-const find()
 * empties that cache and a const one leaves it, so which overload a caller gets matters.
 */
#include "app/demo/demo_tables.h"

#include "app/demo/demo_contract.h"

#include <algorithm>
#include <set>

namespace app {

namespace {

// The columns count only for a unique key: "orders" with {"tenant_id", "code"} gives
// "orders_tenant_id_code_key", while its primary key is "orders_pkey" whatever the columns.
std::string keyName(std::string_view table, const std::vector<std::string>& columns, bool primary)
{
    std::string name(table);
    if (primary)
        return name + "_pkey";
    for (const std::string& c : columns)
        name += "_" + c;
    return name + "_key";
}

} // namespace

DemoSchema DemoSchema::product()
{
    // The keys and foreign keys of the backend's contract.
    DemoSchema s;
    const DemoContract& c = DemoContract::product();
    // A set, because a table with several Key or Unique lines must be visited once; a second visit
    // would declare its unique keys twice.
    std::set<std::string, std::less<>> keyed;
    for (const DemoContract::Line& l : c.lines())
        if (l.entry == DemoContract::Entry::Key || l.entry == DemoContract::Entry::Unique)
            keyed.insert(l.name);
    for (const std::string& table : keyed) {
        // A plain "id" key is not stored, since uniqueKeys() supplies it for a table without a
        // declared primary key.
        if (std::vector<std::string> key = c.primaryKey(table); key != std::vector<std::string> { "id" })
            s.declarePrimaryKey(table, std::move(key));
        for (std::vector<std::string> unique : c.uniqueKeys(table))
            s.declareUnique(table, std::move(unique));
    }
    for (const DemoContract::ForeignKey& fk : c.foreignKeys())
        s.declareRelation(fk.table, fk.target, fk.column);
    // Embeds whose key column is not "<singular>_id".
    s.declareRelation("", "crm_guests", "guest_id");
    s.declareRelation("", "tenants", "tenant_id");
    return s;
}

void DemoSchema::declarePrimaryKey(std::string_view table, std::vector<std::string> columns)
{
    // Keeps at most one primary key per table, so the latest declaration wins; uniqueKeys() takes
    // the first it finds.
    std::erase_if(_keys, [&](const auto& k) { return k.first == table && k.second.primary; });
    DemoUniqueKey key { keyName(table, columns, true), std::move(columns), true };
    _keys.emplace_back(std::string(table), std::move(key));
}

void DemoSchema::declareUnique(std::string_view table, std::vector<std::string> columns)
{
    // Braced initialisers run left to right, so keyName() reads the columns before they are moved
    // away. Keep the name first.
    DemoUniqueKey key { keyName(table, columns, false), std::move(columns), false };
    _keys.emplace_back(std::string(table), std::move(key));
}

void DemoSchema::declareRelation(std::string_view from, std::string_view to, std::string_view column)
{
    _relations.push_back(Relation { std::string(from), std::string(to), std::string(column) });
}

std::vector<DemoUniqueKey> DemoSchema::uniqueKeys(std::string_view table) const
{
    std::vector<DemoUniqueKey> out;
    const auto primary = std::find_if(
        _keys.begin(), _keys.end(), [&](const auto& k) { return k.first == table && k.second.primary; });
    if (primary != _keys.end())
        out.push_back(primary->second);
    else
        out.push_back(DemoUniqueKey { keyName(table, {}, true), { "id" }, true });
    for (const auto& [t, key] : _keys)
        if (t == table && !key.primary)
            out.push_back(key);
    return out;
}

std::optional<std::string> DemoSchema::relation(std::string_view from, std::string_view to) const
{
    // A relation of this very table wins over one declared for every table.
    std::optional<std::string> any;
    // The scan goes on past a wildcard match, as an exact one may follow; among wildcards the
    // first declared wins.
    for (const Relation& r : _relations) {
        if (r.to != to)
            continue;
        if (r.from == from)
            return r.column;
        if (r.from.empty() && !any)
            any = r.column;
    }
    return any;
}

Rows* DemoTables::find(std::string_view name)
{
    for (auto& t : _tables)
        if (t.name == name) {
            t.kinds.clear(); // the caller may change the rows
            return &t.rows;
        }
    return nullptr;
}

const Rows* DemoTables::find(std::string_view name) const
{
    for (const auto& t : _tables)
        if (t.name == name)
            return &t.rows;
    return nullptr;
}

const Rows& DemoTables::rows(std::string_view name) const
{
    // Static, so the returned reference outlives the call.
    static const Rows empty;
    const Rows* r = find(name);
    return r ? *r : empty;
}

Rows& DemoTables::ensure(std::string_view name)
{
    if (Rows* r = find(name))
        return *r;
    // Appending to a deque leaves its elements in place, so row references handed out earlier stay
    // valid; a vector could move them.
    _tables.push_back(Table { std::string(name), Rows {}, {} });
    return _tables.back().rows;
}

// The map is mutable, so readers of a const store can fill it.
ColumnKindMap* DemoTables::columnKinds(std::string_view name) const
{
    for (const auto& t : _tables)
        if (t.name == name)
            return &t.kinds;
    return nullptr;
}

std::vector<std::string> DemoTables::names() const
{
    std::vector<std::string> out;
    out.reserve(_tables.size());
    for (const auto& t : _tables)
        out.push_back(t.name);
    return out;
}

} // namespace app
