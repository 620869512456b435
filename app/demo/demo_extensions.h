#pragma once

// Answers of the demo backend that live beside the screens they serve. A file of the demo
// folder registers its database functions, edge functions, computed views and seeding
// steps here at load time; the store asks these after its own built-in answers:
//
//   QUILLORA_DEMO_RPC(rpt_hourly, [](const Json& params) { ... return rows; })
//   QUILLORA_DEMO_FUNCTION(apex_proxy, "apex-proxy", [](const Json& body) { ... })
//   QUILLORA_DEMO_VIEW(v_things, [] { ... return rows; })
//   QUILLORA_DEMO_SEEDER(50_kds, [](DemoTables& t) { ... })
//   QUILLORA_DEMO_STORAGE_SEEDER(50_cctv, [](DemoTables& t, DemoStorage& s) { ... })
//   QUILLORA_DEMO_INSERT_DEFAULTS(things, [](Json& row) { row["token"] = ...; })
//
// Seeders run after the built-in seeding, in the order of their keys (the first macro
// argument), so a seeder can read every table the built-in steps fill.

#include "app/demo/demo_tables.h"
#include "app/utils/json.h"

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace app {

class DemoStorage;

class DemoExtensions {
public:
    using Handler = std::function<Json(const Json&)>;
    using ViewHandler = std::function<Rows()>;
    using Seeder = std::function<void(DemoTables&)>;
    // Puts objects into the demo storage once the tables are seeded (photos that
    // seeded rows point at).
    using StorageSeeder = std::function<void(DemoTables&, DemoStorage&)>;
    // Fills the columns the database assigns on insert (beyond "id" and "created_at")
    // into a new row of its table.
    using InsertDefaults = std::function<void(Json&)>;

    static bool addRpc(const QString& name, Handler handler);
    static bool addFunction(const QString& name, Handler handler);
    static bool addView(const std::string& name, ViewHandler handler);
    static bool addSeeder(const std::string& key, Seeder seeder);
    static bool addStorageSeeder(const std::string& key, StorageSeeder seeder);
    static bool addInsertDefaults(const std::string& table, InsertDefaults fill);
    // The answer registered for a database function (empty when none), so a test that
    // scripts one for a while can put it back.
    static Handler rpcHandler(const QString& name);

    // The registered answer, or none when nothing is registered under the name.
    static std::optional<Json> rpc(const QString& name, const Json& params);
    static std::optional<Json> function(const QString& name, const Json& body);
    static std::optional<Rows> view(std::string_view name);
    // Runs every seeder in key order over the freshly seeded tables.
    static void seed(DemoTables& tables);
    // Runs every storage seeder in key order, after the store's own photos.
    static void seedStorage(DemoTables& tables, DemoStorage& storage);
    // Runs the table's registered insert defaults, if any, over a row being inserted.
    static void fillInsertDefaults(std::string_view table, Json& row);
};

} // namespace app

#define QUILLORA_DEMO_RPC(name, ...)                                                                         \
    namespace {                                                                                              \
    const bool demoRpc_##name = ::app::DemoExtensions::addRpc(QStringLiteral(#name), __VA_ARGS__);           \
    }
#define QUILLORA_DEMO_FUNCTION(id, name, ...)                                                                \
    namespace {                                                                                              \
    const bool demoFunction_##id = ::app::DemoExtensions::addFunction(QStringLiteral(name), __VA_ARGS__);    \
    }
#define QUILLORA_DEMO_VIEW(name, ...)                                                                        \
    namespace {                                                                                              \
    const bool demoView_##name = ::app::DemoExtensions::addView(#name, __VA_ARGS__);                         \
    }
#define QUILLORA_DEMO_INSERT_DEFAULTS(table, ...)                                                            \
    namespace {                                                                                              \
    const bool demoInsertDefaults_##table = ::app::DemoExtensions::addInsertDefaults(#table, __VA_ARGS__);   \
    }
#define QUILLORA_DEMO_SEEDER(key, ...)                                                                       \
    namespace {                                                                                              \
    const bool demoSeeder_##key = ::app::DemoExtensions::addSeeder(#key, __VA_ARGS__);                       \
    }
#define QUILLORA_DEMO_STORAGE_SEEDER(key, ...)                                                               \
    namespace {                                                                                              \
    const bool demoStorageSeeder_##key = ::app::DemoExtensions::addStorageSeeder(#key, __VA_ARGS__);         \
    }
