#pragma once

// What the demo tests share: a request as the client sends it to the backend's address,
// the seeded branch that several of them read, and arguments for the database functions.

#include "app/demo/demo_contract.h"
#include "platform/http/http_transport.h"

#include <QString>

namespace demotest {

// The Downtown branch of the seeded company.
inline constexpr const char* kDowntown = "de300000-0000-0000-0000-000000000101";

// A request to the backend; a body is sent as JSON, as the client sends it.
inline platform::http::HttpRequest request(
    const QByteArray& method, const QString& pathAndQuery, const QByteArray& body = {})
{
    platform::http::HttpRequest r;
    r.method = method;
    r.url = QUrl(QStringLiteral("https://backend.invalid") + pathAndQuery);
    r.body = body;
    if (!body.isEmpty())
        r.headers.set("Content-Type", "application/json");
    return r;
}

// Arguments for a call of a function from its parameters' names and types, the way the
// screens fill them: a month back to today, this year, the default windows.
inline app::Json argumentsFor(const std::string& rpc)
{
    const auto& c = app::DemoContract::product();
    app::Json p = app::Json::object();
    for (const std::string& name : *c.rpcParameters(rpc)) {
        const std::string type(c.parameterType(rpc, name));
        if (name.find("from") != std::string::npos || name == "p_since")
            p[name] = "2026-02-10";
        else if (type == "date")
            p[name] = "2026-03-10";
        else if (name == "p_yr")
            p[name] = 2026;
        else if (name == "p_mn")
            p[name] = 3;
        else if (type == "integer" || type == "numeric")
            p[name] = 30;
    }
    return p;
}

// argumentsFor with every other parameter filled as well, in the JSON form the program
// sends it: ids and words as strings, a moment with its offset, lists of ids as arrays,
// a list of lines as an array of objects, any other object as an object.
inline app::Json everyArgumentFor(const std::string& rpc)
{
    const auto& c = app::DemoContract::product();
    app::Json p = argumentsFor(rpc);
    for (const std::string& name : *c.rpcParameters(rpc)) {
        if (p.contains(name))
            continue;
        const std::string_view type = c.parameterType(rpc, name);
        const bool list = name == "p_lines" || name == "p_inputs" || name == "p_outputs" || name == "p_ingredients";
        if (type == "text[]")
            p[name] = app::Json::array({ kDowntown, "de300000-0000-0000-0000-000000000102" });
        else if (type == "jsonb" && list)
            p[name] = app::Json::array({ app::Json { { "item_id", kDowntown }, { "qty", 2.5 }, { "unit", "kg" } },
                app::Json { { "item_id", "de300000-0000-0000-0000-000000000102" }, { "qty", 1 }, { "unit", nullptr } } });
        else if (type == "jsonb")
            p[name] = app::Json { { "branch_id", kDowntown }, { "total", 120.5 }, { "notes", nullptr } };
        else if (type == "boolean")
            p[name] = true;
        else if (type == "timestamptz")
            p[name] = "2026-03-10T06:00:00+02:00";
        else if (name.ends_with("_id") || name == "p_branch")
            p[name] = kDowntown;
        else
            p[name] = "demo";
    }
    return p;
}

} // namespace demotest
