/*
 * Runs guestInsert against a loopback HTTP server that gives a scripted answer, and checks the row
 * sent, the boolean result and the snack bar. The backend client must be set up with the server's
 * address before the write starts. The sheet is passed as a QPointer, so the same path can be
 * tested with the sheet open or already deleted when the answer is handled.
 */
#include "app/screens/crm/guest_kit.h"
#include "app/theme/palette.h"
#include "platform/backend/backend_client.h"
#include "platform/http/network_transport.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using app::Json;

// The one insert of the guest form sheets: what it sends, and what a failure says.
class TestGuestKit : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { testsupport::leaveDemoBackend(); }

    void insert_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("keepSheet");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("snack");
        QTest::newRow("stored") << 201 << QByteArray("[]") << true << true << QString();
        // 23505 is the PostgreSQL code for a unique violation. The user sees the caller's prefix
        // and a fixed sentence, not the server's own message.
        QTest::newRow("refused") << 409 << QByteArray(R"({"code":"23505","message":"code already issued"})")
                                 << true << false << QStringLiteral("Could not save: That record already exists.");
        // The sheet closed while the write ran: the failure still answers false, with no one to tell.
        QTest::newRow("refused, sheet gone")
            << 409 << QByteArray(R"({"code":"23505","message":"code already issued"})") << false << false
            << QString();
    }
    void insert()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, keepSheet);
        QFETCH(bool, stored);
        QFETCH(QString, snack);
        testsupport::leaveDemoBackend();
        testsupport::LoopbackHttpServer server;
        server.setHandler([status, body](const testsupport::RecordedRequest&) {
            return testsupport::ScriptedResponse::json(status, body);
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config, std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        auto* sheet = new QWidget;
        sheet->resize(400, 300);
        sheet->show();
        QPointer<QWidget> guard(sheet);
        Json row = Json::object();
        row["code"] = "G-1";
        auto write = app::guestInsert(guard, QStringLiteral("gift_cards"), row, QStringLiteral("Could not save: "));
        // The write has started but has not been waited for, so the sheet disappears in the middle
        // of it. The task must still finish and answer false.
        if (!keepSheet)
            delete sheet;
        QCOMPARE(testsupport::waitTask(std::move(write)), stored);
        // One request even after a 409: a refused insert is not sent again.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.lastRequest().method, QByteArray("POST"));
        QVERIFY(server.lastRequest().path.endsWith(QStringLiteral("/gift_cards")));
        const Json sent = Json::parse(server.lastRequest().body.toStdString());
        // The body may be a single object or an array holding it; both forms are accepted.
        const Json& one = sent.is_array() ? sent.at(0) : sent;
        QCOMPARE(QString::fromStdString(one.value("code", std::string())), QStringLiteral("G-1"));
        // The guard turns null when the sheet is deleted, so the raw pointer is used, and deleted,
        // only while it is still valid.
        if (guard) {
            auto* bar = platform::ui::SnackBar::current(sheet);
            // No bar reads as an empty text, which is what the stored row expects: success shows
            // no message here.
            QCOMPARE(bar ? bar->text() : QString(), snack);
            if (bar)
                QCOMPARE(bar->background(), app::colmera::danger);
            delete sheet;
        }
    }
};

QUILLORA_TEST(TestGuestKit)
#include "test_guest_kit.moc"
