// The registry of the demo backend's answers kept beside their screens.

#include "app/demo/demo_extensions.h"

#include <map>

namespace app {

namespace {

// Keeps one map per kind of extension, filled by the add methods during static initialisation and
// read when the demo store asks for an answer. Lookups by name return an empty result when nothing
// is registered, which lets the caller tell "not handled" from a handler's own answer. The two
// seeding methods instead walk their whole map, whose sorted keys set the running order.
struct DemoExtensionTables {
    std::map<QString, DemoExtensions::Handler> rpcs;
    std::map<QString, DemoExtensions::Handler> functions;
    std::map<std::string, DemoExtensions::ViewHandler, std::less<>> views;
    std::map<std::string, DemoExtensions::Seeder> seeders;
    std::map<std::string, DemoExtensions::StorageSeeder> storageSeeders;
    std::map<std::string, DemoExtensions::InsertDefaults, std::less<>> insertDefaults;
};

// Built on first use, so registrations from any file's static initialisers find it.
DemoExtensionTables& demoExtensionTables()
{
    static DemoExtensionTables tables;
    return tables;
}

} // namespace

bool DemoExtensions::addRpc(const QString& name, Handler handler)
{
    // Registering a name again replaces the earlier handler. The returned true only gives the
    // macros a value to initialise their constant with, which is what makes the call happen at
    // load time.
    demoExtensionTables().rpcs[name] = std::move(handler);
    return true;
}

DemoExtensions::Handler DemoExtensions::rpcHandler(const QString& name)
{
    const auto& rpcs = demoExtensionTables().rpcs;
    const auto it = rpcs.find(name);
    return it == rpcs.end() ? Handler() : it->second;
}

bool DemoExtensions::addFunction(const QString& name, Handler handler)
{
    demoExtensionTables().functions[name] = std::move(handler);
    return true;
}

bool DemoExtensions::addView(const std::string& name, ViewHandler handler)
{
    demoExtensionTables().views[name] = std::move(handler);
    return true;
}

bool DemoExtensions::addSeeder(const std::string& key, Seeder seeder)
{
    // Keys sort as text, not as numbers: "100_x" would run before "50_kds", so prefixes need the
    // same number of digits.
    demoExtensionTables().seeders[key] = std::move(seeder);
    return true;
}

bool DemoExtensions::addStorageSeeder(const std::string& key, StorageSeeder seeder)
{
    demoExtensionTables().storageSeeders[key] = std::move(seeder);
    return true;
}

bool DemoExtensions::addInsertDefaults(const std::string& table, InsertDefaults fill)
{
    demoExtensionTables().insertDefaults[table] = std::move(fill);
    return true;
}

void DemoExtensions::fillInsertDefaults(std::string_view table, Json& row)
{
    const auto& all = demoExtensionTables().insertDefaults;
    // The map's std::less<> comparator lets find take the string_view directly, without building a
    // std::string.
    const auto it = all.find(table);
    if (it != all.end())
        it->second(row);
}

std::optional<Json> DemoExtensions::rpc(const QString& name, const Json& params)
{
    const auto& rpcs = demoExtensionTables().rpcs;
    const auto it = rpcs.find(name);
    // No value means unregistered; a handler that answers null still returns a value holding that
    // null.
    if (it == rpcs.end())
        return std::nullopt;
    return it->second(params);
}

std::optional<Json> DemoExtensions::function(const QString& name, const Json& body)
{
    const auto& functions = demoExtensionTables().functions;
    const auto it = functions.find(name);
    if (it == functions.end())
        return std::nullopt;
    return it->second(body);
}

std::optional<Rows> DemoExtensions::view(std::string_view name)
{
    const auto& views = demoExtensionTables().views;
    const auto it = views.find(name);
    if (it == views.end())
        return std::nullopt;
    return it->second();
}

void DemoExtensions::seed(DemoTables& tables)
{
    for (auto& [key, seeder] : demoExtensionTables().seeders)
        seeder(tables);
}

void DemoExtensions::seedStorage(DemoTables& tables, DemoStorage& storage)
{
    // The tables are passed as mutable too, so a storage seeder can update the rows that refer to
    // its objects.
    for (auto& [key, seeder] : demoExtensionTables().storageSeeders)
        seeder(tables, storage);
}

} // namespace app
