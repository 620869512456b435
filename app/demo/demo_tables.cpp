#include "app/demo/demo_tables.h"

namespace app {

Rows* DemoTables::find(std::string_view name)
{
    for (auto& t : _tables)
        if (t.first == name)
            return &t.second;
    return nullptr;
}

const Rows* DemoTables::find(std::string_view name) const
{
    for (const auto& t : _tables)
        if (t.first == name)
            return &t.second;
    return nullptr;
}

const Rows& DemoTables::rows(std::string_view name) const
{
    static const Rows empty;
    const Rows* r = find(name);
    return r ? *r : empty;
}

Rows& DemoTables::ensure(std::string_view name)
{
    if (Rows* r = find(name))
        return *r;
    _tables.emplace_back(std::string(name), Rows{});
    return _tables.back().second;
}

std::vector<std::string> DemoTables::names() const
{
    std::vector<std::string> out;
    out.reserve(_tables.size());
    for (const auto& t : _tables)
        out.push_back(t.first);
    return out;
}

} // namespace app
