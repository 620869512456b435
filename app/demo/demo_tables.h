#pragma once

#include "app/utils/json.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

// How a column's values compare, read from the values a table holds: Boolean when
// it holds a boolean (other values "true"/"false" texts), Number when it holds a
// number and every text in it reads as one, Moment when every value is a date with a
// time of day, else Text (plain dates compare as their text).
enum class ColumnKind { Text, Number, Boolean, Moment };
// Column name to its kind.
using ColumnKindMap = std::map<std::string, ColumnKind, std::less<>>;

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
    // Reaching a table through a store that is not const counts as changing it (see
    // columnKinds); read through a const store.
    Rows* find(std::string_view name);
    const Rows* find(std::string_view name) const;
    // The rows of a table; an empty list when the store holds none (nothing is created).
    const Rows& rows(std::string_view name) const;
    // The rows of a table, adding an empty table at the end when the store holds none.
    Rows& ensure(std::string_view name);
    // The kinds of a table's columns the REST layer has read from its rows, kept while
    // the rows stay as they are: finding or ensuring the table on a store that is not
    // const empties them, so change a table only through a reference taken after the
    // last read. Nullptr when the store holds no table of that name.
    ColumnKindMap* columnKinds(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != nullptr; }

    std::vector<std::string> names() const;
    std::size_t size() const { return _tables.size(); }

    // The keys and relations of the tables (the product's declarations to begin with).
    DemoSchema& schema() { return _schema; }
    const DemoSchema& schema() const { return _schema; }

private:
    struct Table {
        std::string name;
        Rows rows;
        mutable ColumnKindMap kinds;
    };
    std::deque<Table> _tables;
    DemoSchema _schema = DemoSchema::product();
};

} // namespace app
