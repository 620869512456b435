/*
 * Decides for each request whether it is refused, sent over the real transport or answered from
 * the in-memory demo store. send() makes that choice; demoAnswer() then picks the RPC, table,
 * storage or function fake by the path and turns exceptions into HTTP error answers. Names are
 * checked against DemoContract before a fake runs, and JSON answers are built through _json() and
 * _jsonText().
 */
#include "app/demo/switching_http_client.h"

#include "app/config/app_config.h"
#include "app/demo/demo_contract.h"
#include "app/demo/demo_rest.h"
#include "app/demo/demo_store.h"
#include "app/state/current_tenant.h"
#include "app/state/preview_write_lock.h"

namespace app {

using platform::http::Headers;
using platform::http::HttpRequest;
using platform::http::HttpResponse;

namespace {

// This prefix is also the start of kRpcPrefix, so demoAnswer() has to test for an RPC path first;
// otherwise "/rest/v1/rpc/x" would be taken for a table named "rpc/x".
constexpr QLatin1StringView kRestPrefix("/rest/v1/");
constexpr QLatin1StringView kRpcPrefix("/rest/v1/rpc/");
constexpr QLatin1StringView kStoragePrefix("/storage/v1/");
constexpr QLatin1StringView kFunctionsPrefix("/functions/v1/");

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 409:
        return "Conflict";
    case 416:
        return "Range Not Satisfiable";
    default:
        return status >= 500 ? "Internal Server Error" : "Error";
    }
}

// The path must contain the prefix: lastIndexOf() gives -1 when it does not, and the cut would
// then start at an unrelated place. With kRpcPrefix, "/rest/v1/rpc/totals" gives "totals".
std::string afterLast(const QString& path, QLatin1StringView prefix)
{
    return path.mid(path.lastIndexOf(prefix) + prefix.size()).toStdString();
}

} // namespace

// The transport must not be null, since close() and each forwarded request dereference it.
SwitchingHttpClient::SwitchingHttpClient(std::shared_ptr<platform::http::HttpTransport> inner)
    : _inner(std::move(inner))
{
}

void SwitchingHttpClient::close()
{
    _inner->close();
}

// A null value becomes an empty body, not the text "null", so its content length is 0.
HttpResponse SwitchingHttpClient::_json(const Json& value, int status, const Headers& extraHeaders)
{
    return _jsonText(
        value.is_null() ? QByteArray() : QByteArray::fromStdString(value.dump()), status, extraHeaders);
}

HttpResponse SwitchingHttpClient::_jsonText(const QByteArray& body, int status, const Headers& extraHeaders)
{
    HttpResponse r;
    r.status = status;
    r.reasonPhrase = reasonFor(status);
    r.headers.set("content-type", "application/json; charset=utf-8");
    for (const auto& [name, v] : extraHeaders.fields())
        r.headers.add(name, v);
    r.body = body;
    r.contentLength = r.body.size();
    return r;
}

HttpResponse SwitchingHttpClient::refusal()
{
    return _jsonText(PreviewWriteLock::refusalBody(), PreviewWriteLock::kStatus);
}

HttpResponse SwitchingHttpClient::demoAnswer(const HttpRequest& request)
{
    const QString path = request.url.path();
    const QByteArray body = request.body;
    // Declared outside the try block because the DemoNotAvailable handler needs it to choose the
    // shape of its answer.
    const bool rpc = path.contains(kRpcPrefix);
    // Handlers are tried from top to bottom, so std::exception stays last and takes only what the
    // named types leave. A DemoValueError from demoNum(), for instance, ends there as a 500 with
    // code P0001.
    try {
        if (rpc) {
            Json params = nullptr;
            if (!body.isEmpty()) {
                // With exceptions switched off, a bad body comes back as a discarded value and
                // gets a 400 here instead of reaching the 500 handler. An object or null passes;
                // an array, number or text does not. An empty body skips the parse and leaves the
                // parameters null.
                params = Json::parse(body.toStdString(), nullptr, false);
                if (params.is_discarded() || (!params.is_object() && !params.is_null()))
                    return _json(Json { { "code", "PGRST102" }, { "details", nullptr }, { "hint", nullptr },
                                     { "message", "Empty or invalid json" } },
                        400);
            }
            const std::string name = afterLast(path, kRpcPrefix);
            // Runs before the call, so a refused name or parameter set never reaches the store.
            DemoContract::product().checkRpc(name, params);
            return _json(DemoStore::rpc(QString::fromStdString(name), params));
        }
        if (path.contains(kRestPrefix)) {
            const std::optional<std::string> text
                = body.isEmpty() ? std::nullopt : std::optional<std::string>(body.toStdString());
            const std::string table = afterLast(path, kRestPrefix);
            // This parsed copy serves the contract check alone, where an unreadable body counts as
            // null. DemoRest::rest() receives the original text and deals with it itself.
            const Json written = text ? Json::parse(*text, nullptr, false) : Json(nullptr);
            DemoContract::product().checkTable(
                table, DemoRest::multiParams(request.url), written.is_discarded() ? Json(nullptr) : written);
            // A view is answered from its rows of this moment, in a table of its own.
            std::optional<DemoTables> viewTables;
            if (std::optional<Rows> rows = DemoStore::view(table)) {
                // The fresh table set starts with the product's keys and relations but holds no
                // rows except the view's. It is declared outside this block because rest() below
                // still reads it, and it is gone once the request is answered.
                viewTables.emplace();
                viewTables->ensure(table) = std::move(*rows);
            }
            const DemoAnswer a = DemoRest::rest(request.method, request.url, request.headers, table, text,
                viewTables ? *viewTables : DemoStore::tables(), currentTenantId().toStdString());
            return _json(a.value, a.status, a.extraHeaders);
        }
        if (path.contains(kStoragePrefix)) {
            if (std::optional<Json> refused
                = DemoContract::product().checkBucket(DemoStorage::bucketOf(request)))
                return _json(*refused, 400);
            const DemoStorageAnswer a = DemoStore::storage().answer(request);
            if (!a.bytes)
                return _json(a.value, a.status);
            HttpResponse r;
            r.status = a.status;
            r.reasonPhrase = reasonFor(a.status);
            r.headers.set("content-type", a.contentType);
            // A HEAD answer has no body but still reports the full size: for a 2048-byte file the
            // body is empty and contentLength is 2048.
            if (request.method != "HEAD")
                r.body = *a.bytes;
            r.contentLength = a.bytes->size();
            return r;
        }
        // No test for the prefix is needed on this last branch, because send() lets through only
        // paths with one of the three prefixes.
        const std::string function = afterLast(path, kFunctionsPrefix);
        if (std::optional<Json> refused = DemoContract::product().checkFunction(function))
            return _json(*refused, 404);
        // Unlike an RPC, a function gets an empty object when there is no body, and a body that is
        // not JSON is handed over as a plain text value instead of being refused.
        Json input = body.isEmpty() ? Json::object() : Json::parse(body.toStdString(), nullptr, false);
        if (input.is_discarded())
            input = Json(body.toStdString());
        return _json(DemoStore::invoke(QString::fromStdString(function), input));
    } catch (const DemoFunctionRefusal& e) {
        return _json(e.body(), e.status());
    } catch (const DemoRestError& e) {
        // A name outside the backend's contract, answered as the hosted backend does.
        return _json(e.body(), e.status());
    } catch (const DemoNotAvailable& e) {
        // The same answer the backend gives for a function it does not have.
        if (rpc)
            return _json(Json { { "code", "PGRST202" }, { "details", nullptr }, { "hint", nullptr },
                             { "message", e.what() } },
                404);
        return _json(Json { { "error", e.what() } }, 404);
    } catch (const std::exception& e) {
        // A fake that cannot read the store's rows fails the request, as a database
        // function that raises does; a value that cannot be written as JSON too.
        return _json(Json { { "code", "P0001" }, { "details", nullptr }, { "hint", nullptr },
                         { "message", std::string(e.what()) } },
            500);
    }
}

// The request is taken by value, so the coroutine owns it while it is suspended.
QCoro::Task<HttpResponse> SwitchingHttpClient::send(HttpRequest request)
{
    // Comes first because the write lock and the prefix tests below both depend on the path.
    platform::http::refuseDotSegments(request.url); // demo answers route by the path too
    const QString path = request.url.path();
    // Tested before the demo switch, so a blocked write reaches neither the demo store nor the
    // real transport.
    if (previewActive() && PreviewWriteLock::blocks(request.method, request.url))
        co_return refusal(); // the request body is in memory: nothing left to read
    // Read again for each request, so a change of mode applies from the next one without a new
    // client.
    if (!AppConfig::isDemo())
        co_return co_await _inner->send(std::move(request));
    // Even in demo mode, a path with none of the three prefixes goes to the real transport.
    if (!path.contains(kRestPrefix) && !path.contains(kStoragePrefix) && !path.contains(kFunctionsPrefix))
        co_return co_await _inner->send(std::move(request));
    // Everything below runs without yielding, so two requests never interleave on the store.
    co_return demoAnswer(request);
}

} // namespace app
