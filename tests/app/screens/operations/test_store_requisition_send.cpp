// The new requisition's two writes against a backend that refuses the lines: the header
// written first is taken out again, the cart keeps what was not sent, and a department
// already sent is not sent twice on a retry.

#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/operations/store_requisition_new.h"
#include "platform/http/network_transport.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QSignalSpy>
#include <QTest>

using app::Json;
using app::StoreNewRequisitionPage;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;

namespace {

// Answers the page's requests from a loopback server and points the shared backend client at it.
// It has to live as long as the page, because the handler reads its members on each request.
struct StoreReqSendServer {
    testsupport::LoopbackHttpServer server;
    // Counts header inserts and numbers the ids from them: the kitchen header becomes req-1, the
    // bar header req-2, and the retried bar header req-3.
    int headers = 0;
    // Read anew on each lines insert, so a test can switch it off between two saves and let the
    // retry through.
    bool refuseBarLines = true;

    StoreReqSendServer()
    {
        server.setHandler([this](const RecordedRequest& r) {
            if (r.path == QLatin1String("/rest/v1/branches"))
                return ScriptedResponse::json(200, R"({"brand_id":"brand-1"})");
            if (r.path == QLatin1String("/rest/v1/product_master")) {
                // The page tells its departments apart by this filter. Any department other than
                // bar gets the two kitchen products.
                if (r.query().queryItemValue("department") == QLatin1String("eq.bar"))
                    return ScriptedResponse::json(
                        200, R"([{"id":"b1","code":"B-1","name_en":"Lemons","unit":"kg"}])");
                return ScriptedResponse::json(200,
                    R"([{"id":"k2","code":"K-2","name_en":"Flour","unit":"kg"},{"id":"k1","code":"K-1","name_en":"Oil","unit":"L"}])");
            }
            if (r.path == QLatin1String("/rest/v1/store_requisitions") && r.method == "POST") {
                ++headers;
                // Echoes the posted row with an id added, since the lines that follow must carry
                // the id of their header.
                const Json row = Json::parse(r.body.toStdString());
                Json back = row;
                back["id"] = "req-" + std::to_string(headers);
                return ScriptedResponse::json(201, QByteArray::fromStdString(back.dump()));
            }
            if (r.path == QLatin1String("/rest/v1/store_requisition_items") && r.method == "POST") {
                // The quoted id is searched for in the raw body, so only an insert holding the bar
                // product is refused. The kitchen lines, k1 and k2, get through.
                if (refuseBarLines && r.body.contains("\"b1\""))
                    return ScriptedResponse::json(400,
                        R"({"code":"23502","message":"null value in column unit","details":null,"hint":null})");
                return ScriptedResponse::json(201, "");
            }
            // Answers deletes without recording what is gone. The test reads the request log
            // instead to see which header was taken out.
            if (r.method == "DELETE")
                return ScriptedResponse::json(204, "");
            return ScriptedResponse::json(200, "[]");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
    }

    // Keeps the order of the server's log, so at(0) is the earliest match. The path must match
    // exactly, which keeps headers apart from their items.
    QList<RecordedRequest> requests(const QByteArray& method, const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests())
            if (r.method == method && r.path == path)
                out << r;
        return out;
    }
};

} // namespace

class TestStoreRequisitionSend : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        app::AppConfig::mode = app::AppMode::real;
        app::AppState::instance().selectBranch(QStringLiteral("branch-7"), QStringLiteral("Maadi"));
    }
    // The branch is held by an instance shared across tests, so the choice is undone here and does
    // not leak into the next one.
    void cleanup() { app::AppState::instance().selectBranch(std::nullopt, app::AppState::allBranchesName()); }

    void failedLinesTakeTheirHeaderOutAndStayInTheCart()
    {
        StoreReqSendServer backend;
        StoreNewRequisitionPage page;
        // Products arrive asynchronously. An idle page alone is not enough, as it may not have
        // filled its list yet.
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading() && !page.products().empty(), 8000);
        page.plus("k1");
        page.setQuantity("k2", 4);
        page.setDepartment("bar");
        // One product marks the bar list, as the kitchen has two. Without the size check the wait
        // could end on the old kitchen list.
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading() && page.products().size() == 1, 8000);
        page.plus("b1");
        // Both spies are attached before the save, so no signal sent during it is missed.
        QSignalSpy done(&page, &StoreNewRequisitionPage::saveDone);
        QSignalSpy sent(&page, &StoreNewRequisitionPage::sent);
        testsupport::waitTask(page._save());
        // Taking the signal out of the spy leaves it empty, so the later takeFirst reads the
        // result of the retry.
        const QString message = done.takeFirst().at(0).toString();
        QVERIFY(message.startsWith("Error: "));
        QVERIFY2(message.contains("sent: Kitchen; not sent: Bar"), qPrintable(message));
        QCOMPARE(sent.size(), 1); // the board reloads to show the kitchen order

        // The bar header went in, its lines did not: it was removed again by its id.
        const QList<RecordedRequest> deletes = backend.requests("DELETE", "/rest/v1/store_requisitions");
        QCOMPARE(deletes.size(), 1);
        // The kitchen header was posted first and got req-1, so req-2 is the bar header whose
        // lines were refused.
        QCOMPARE(deletes.front().query().queryItemValue("id"), QStringLiteral("eq.req-2"));
        // The headers name their own department, and the lines go with their header.
        const QList<RecordedRequest> heads = backend.requests("POST", "/rest/v1/store_requisitions");
        QCOMPARE(heads.size(), 2);
        QCOMPARE(Json::parse(heads.at(0).body.toStdString())["department"], Json("kitchen"));
        QCOMPARE(Json::parse(heads.at(1).body.toStdString())["department"], Json("bar"));
        const Json kitchenLines = Json::parse(
            backend.requests("POST", "/rest/v1/store_requisition_items").front().body.toStdString());
        // One insert carries both kitchen products as an array, not one request for each product.
        QCOMPARE(kitchenLines.size(), std::size_t(2));
        QCOMPARE(kitchenLines[0]["requisition_id"], Json("req-1"));

        // What was sent left the cart; the bar line waits to be sent again.
        QCOMPARE(page._selectedCount(), 1);
        // The bar line keeps its quantity of 1, while a product that was sent reads 0.
        QCOMPARE(page.quantityOf("b1"), 1.0);
        QCOMPARE(page.quantityOf("k2"), 0.0);
        QVERIFY(!page.saving());

        backend.refuseBarLines = false;
        testsupport::waitTask(page._save());
        const QList<RecordedRequest> again = backend.requests("POST", "/rest/v1/store_requisitions");
        // Two headers from the first save and one from the retry make three. A fourth would mean
        // the kitchen order was repeated.
        QCOMPARE(again.size(), 3); // only the bar order once more, the kitchen one not twice
        QCOMPARE(Json::parse(again.at(2).body.toStdString())["department"], Json("bar"));
        // An empty text on saveDone stands for success, where the first save gave one starting
        // with "Error: ".
        QCOMPARE(done.takeFirst().at(0).toString(), QString());
    }
};

QUILLORA_TEST(TestStoreRequisitionSend)
#include "test_store_requisition_send.moc"
