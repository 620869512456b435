#pragma once

#include "app/utils/json.h"

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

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

private:
    std::deque<std::pair<std::string, Rows>> _tables;
};

} // namespace app
