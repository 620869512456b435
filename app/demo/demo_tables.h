#pragma once

#include "app/utils/json.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

// One unique key of a demo table: its constraint name (as the database would name
// it) and its columns in order. The primary key is a unique key too.
struct DemoUniqueKey {
    std::string name;
    std::vector<std::string> columns;
    bool primary = false;
};

// What the demo store knows of its tables beyond their rows: the unique keys the
// database enforces and the foreign-key columns of to-one embeds whose name is not
// the derived "<singular>_id". Every table has the primary key "id" unless a table
// declares another one.
class DemoSchema {
public:
    // The declarations of the product's tables.
    static DemoSchema product();

    // A table's primary key (replaces the default "id").
    void declarePrimaryKey(std::string_view table, std::vector<std::string> columns);
    // A unique key of a table (named "<table>_<col>_<col>_key").
    void declareUnique(std::string_view table, std::vector<std::string> columns);
    // Rows of `from` embed `to` through `column`; an empty `from` serves every table.
    void declareRelation(std::string_view from, std::string_view to, std::string_view column);

    // The table's unique keys, the primary key first.
    std::vector<DemoUniqueKey> uniqueKeys(std::string_view table) const;
    // The declared key column for embedding `to` in rows of `from`, if any.
    std::optional<std::string> relation(std::string_view from, std::string_view to) const;

private:
    struct Relation {
        std::string from, to, column;
    };
    std::vector<std::pair<std::string, DemoUniqueKey>> _keys;
    std::vector<Relation> _relations;
};

// The demo store's tables: table name to its list of rows, in the order the tables
// were added. A table's row list stays where it is when other tables are added, so a
// reference to it stays valid for the life of the store.
class DemoTables {
public:
    // The rows of a table, or nullptr when the store holds no table of that name.
    Rows* find(std::string_view name);
    const Rows* find(std::string_view name) const;
    // The rows of a table; an empty list when the store holds none (nothing is created).
    const Rows& rows(std::string_view name) const;
    // The rows of a table, adding an empty table at the end when the store holds none.
    Rows& ensure(std::string_view name);
    bool contains(std::string_view name) const { return find(name) != nullptr; }

    std::vector<std::string> names() const;
    std::size_t size() const { return _tables.size(); }

    // The keys and relations of the tables (the product's declarations to begin with).
    DemoSchema& schema() { return _schema; }
    const DemoSchema& schema() const { return _schema; }

private:
    std::deque<std::pair<std::string, Rows>> _tables;
    DemoSchema _schema = DemoSchema::product();
};

} // namespace app
