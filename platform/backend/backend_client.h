#pragma once

// The client of the hosted backend: tables (REST), database functions (RPC), edge
// functions, storage, auth and realtime table streams. One instance serves the whole
// process; every request it makes goes through one HttpTransport (the network
// transport, or the switching client that wraps it, or a test double).
//
// Set up once at start-up, then reach it from anywhere:
//
//   using namespace platform::backend;
//   BackendConfig config;  config.baseUrl = ...;  config.publicKey = ...;   // from settings
//   auto network = std::make_shared<platform::http::NetworkTransport>();
//   BackendClient::initialize(config, std::make_shared<app::SwitchingHttpClient>(network));
//   co_await BackendClient::instance().auth().restoreSession();   // the saved sign-in, if any
//   BackendClient& db = BackendClient::instance();
//
//   Json rows = co_await db.from("sales").select("id, amount, site:branches(name)")
//                   .eq("branch_id", branchId).gte("date", from).order("date").range(0, 999).execute();
//   Json one  = co_await db.from("profiles").select("name, role").eq("id", uid).maybeSingle().execute();
//   qint64 n  = co_await db.from("alerts").eq("is_read", false).count();
//   co_await db.from("leaves").insert(row).select().single().execute();     // the new row back
//   co_await db.from("tasks").update({{"status", "done"}}).eq("id", id).execute();
//   co_await db.from("tasks").remove().in("id", ids).execute();
//   .orWhere({Condition::eq("a", x), Condition::is("b", IsValue::Null)})  // or=(a.eq.x,b.is.null)
//   .ilike("name", "*" + likeLiteral(search) + "*")                       // a literal search
//   Json r    = co_await db.rpc("bootstrap_session");
//   Json f    = co_await db.invoke("staff-portal", {{"action", "send"}});
//   co_await db.storage("photos").upload(path, bytes, "image/jpeg");
//   QString link = co_await db.storage("docs").createSignedUrl(path, 3600);
//   co_await db.auth().signInWithPassword(email, password);
//   db.auth().subscribe(this, [](AuthEvent e, const Session& s) { ... });  // now, then every change
//   co_await db.auth().ensureFreshSession();       // refresh when expiring within 60 s
//   auto* stream = db.stream({"broadcast_messages", "id", "tenant_id", tenantId, "created_at", false, 20}, parent);
//   connect(stream, &RealtimeStream::rowsChanged, this, [](const Json& rows) { ... });  // whole list each time
//
// Beware (QCoro 0.8): `co_return member;` moves from the member; co_return a copy.
// Values are never pasted into filters: every filter value is percent-encoded and
// quoted inside in()/or() lists. Failures are typed (backend_errors.h); a request that
// got no answer throws platform::http::NetworkError. The client retries nothing and
// logs no token, Authorization header or realtime join payload. An insert carries
// client-made ids and is ignored when repeated (see QueryBuilder::insert), so a retry
// after a lost answer leaves one record.

#include "platform/backend/auth_client.h"
#include "platform/backend/backend_errors.h"
#include "platform/backend/query_builder.h"
#include "platform/backend/realtime_stream.h"
#include "platform/backend/storage_bucket.h"
#include "platform/core/json.h"
#include "platform/http/http_transport.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <memory>

namespace platform::backend {

struct BackendConfig {
    QUrl baseUrl;          // the project address, e.g. https://xyz.example.co
    QString publicKey;     // the public client key, sent as "apikey" on every request
    int requestTimeoutMs = 30000;  // REST, RPC, storage links, auth
    int functionTimeoutMs = 60000; // edge functions
    int uploadTimeoutMs = 120000;  // storage uploads
    QUrl realtimeUrl;              // ws(s)://host of the realtime service; empty: baseUrl's host
};

class BackendClient : public QObject {
    Q_OBJECT
public:
    BackendClient(BackendConfig config, std::shared_ptr<http::HttpTransport> transport,
                  std::unique_ptr<SessionStore> sessionStore = {}, QObject* parent = nullptr);
    ~BackendClient() override;

    // The process-wide client. Until initialize() runs it is an unconfigured client
    // over the network transport.
    static BackendClient& instance();
    // Replaces the process-wide client (start-up; tests). The session store defaults
    // to the keychain with a private file as fallback.
    static BackendClient& initialize(BackendConfig config, std::shared_ptr<http::HttpTransport> transport,
                                     std::unique_ptr<SessionStore> sessionStore = {});

    const BackendConfig& config() const { return _config; }
    http::HttpTransport& transport() const { return *_transport; }

    QueryBuilder from(const QString& table);
    // POST /rest/v1/rpc/NAME with a JSON object of parameters; the answer as JSON.
    // timeoutMs 0 takes the request timeout of the configuration; a call that runs
    // past its time limit throws http::NetworkError.
    QCoro::Task<Json> rpc(const QString& name, Json params = Json::object(), int timeoutMs = 0);
    // The same call to a function that gives a set of rows: at most maxRows of them are
    // asked for (limit) and kept, whatever the server sends.
    QCoro::Task<Json> rpcRows(const QString& name, Json params, std::size_t maxRows, int timeoutMs = 0);
    // POST /functions/v1/NAME with a JSON body; the answer as JSON (a text answer as a
    // JSON string). A failure status throws FunctionError. timeoutMs 0 takes the
    // function timeout of the configuration.
    QCoro::Task<Json> invoke(const QString& name, Json body = Json::object(), int timeoutMs = 0);
    StorageBucket storage(const QString& bucket);
    AuthClient& auth() { return *_auth; }
    // A realtime stream of a table's matching rows; owned by parent.
    RealtimeStream* stream(RealtimeQuery query, QObject* parent);

    // Sends a request with the public key and the bearer token added (the session's
    // access token when signed in, else the public key).
    QCoro::Task<http::HttpResponse> send(http::HttpRequest request);
    // A request with a JSON body (none when body is null) and the JSON Accept header;
    // timeoutMs 0 takes the request timeout of the configuration.
    http::HttpRequest jsonRequest(const QByteArray& method, const QByteArray& encodedPath, const Json& body,
                                  int timeoutMs = 0, const QByteArray& encodedQuery = {}) const;
    // baseUrl + path + "?" + query, path and query already encoded.
    QUrl endpoint(const QByteArray& encodedPath, const QByteArray& encodedQuery = {}) const;

    // The ids for `count` new rows of an insert whose rows (without ids) and table make
    // `fingerprint`: the ids of the same insert whose outcome is still unknown (a lost
    // or cut answer, within the last day), so a retry repeats them; else new UUIDs.
    QStringList insertIds(const QByteArray& fingerprint, int count);
    // The insert of that fingerprint has a known outcome now (stored, or refused by
    // the backend): its next sending is a new record.
    void insertSettled(const QByteArray& fingerprint);
    // The outcome of the insert is unknown: a retry takes the same ids.
    void insertUnsettled(const QByteArray& fingerprint, const QStringList& ids);

private:
    BackendConfig _config;
    std::shared_ptr<http::HttpTransport> _transport;
    AuthClient* _auth;
    struct UnsettledInsert {
        QStringList ids;
        qint64 sinceMs = 0;
    };
    QHash<QByteArray, UnsettledInsert> _unsettled;
};

} // namespace platform::backend
