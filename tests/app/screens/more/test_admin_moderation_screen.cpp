/*
 * Drives the moderation screen against the seeded demo store and, in one test, against a scripted
 * local HTTP server. Each test runs between init, which enters demo mode, and cleanup, which
 * leaves it again. A test builds its own screen, waits for the first load to end, runs a decision
 * to completion and then compares three things: the stored status, the screen's list and the
 * signal or widgets that report the outcome. Demo products 1 to 3 start out pending, while 4 is
 * verified and 5 is from_invoice, and the expected counts rest on that.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/more/admin_moderation_screen.h"
#include "app/utils/values.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::AdminModerationScreen;
using app::Json;

namespace {

// Reads the status straight from the demo tables, so a decision is checked by what was stored and
// not by what the screen shows. An unknown id gives an empty string, which fails the comparison
// with a real status.
QString moderationStatusOf(const QString& id)
{
    for (const Json& r : app::DemoStore::tables().rows("global_products"))
        if (app::rowText(r, "id") == id)
            return app::rowText(r, "status");
    return {};
}

} // namespace

class TestAdminModerationScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        // Demo mode is left only if it is still on; the demo backend is taken down after that in
        // either case.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    void listsOnlyPendingNewestFirst()
    {
        AdminModerationScreen s;
        // Loading finishes through the event loop, so the list is read only after loading() turns
        // false, with up to 8 seconds allowed.
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        // QCOMPARE returns from the test on a mismatch, so front() and index 2 below are reached
        // only with three entries present.
        QCOMPARE(int(s.submissions().size()), 3);
        QCOMPARE(app::rowText(s.submissions().front(), "name"), QStringLiteral("Extra Virgin Olive Oil"));
        // No weight or unit: a grey chip holding a single space; no AI box without a check.
        QCOMPARE(app::moderationWeightText(s.submissions()[2]), QStringLiteral(" "));
        QWidget* tahini = s.findChild<QWidget*>(QStringLiteral("submission_demo-product-3"));
        // The card must be found first; otherwise the next check, that it has no aiCheck label,
        // would search through a null pointer.
        QVERIFY(tahini);
        QVERIFY(!tahini->findChild<QLabel*>(QStringLiteral("aiCheck")));
        QWidget* rice = s.findChild<QWidget*>(QStringLiteral("submission_demo-product-2"));
        QCOMPARE(rice->findChild<QLabel*>(QStringLiteral("aiBadge"))->text(), QStringLiteral("AI Flagged"));
    }

    void decisionsTouchOnlyTheRowTapped_data()
    {
        QTest::addColumn<bool>("approve");
        QTest::addColumn<QString>("status");
        QTest::newRow("approve") << true << "verified";
        QTest::newRow("reject") << false << "rejected";
    }
    void decisionsTouchOnlyTheRowTapped()
    {
        QFETCH(bool, approve);
        QFETCH(QString, status);
        AdminModerationScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        const QString id = QStringLiteral("demo-product-1");
        // Both branches yield a task, and waiting for it means the write has ended before the
        // statuses are compared.
        testsupport::waitTask(approve ? s._approve(id) : s._reject(id));
        QCOMPARE(moderationStatusOf(id), status);
        // The neighbours cover another pending row, a verified one and a from_invoice one, so a
        // write that reached too many rows shows up here.
        QCOMPARE(moderationStatusOf(QStringLiteral("demo-product-2")), QStringLiteral("pending"));
        QCOMPARE(moderationStatusOf(QStringLiteral("demo-product-4")), QStringLiteral("verified"));
        QCOMPARE(moderationStatusOf(QStringLiteral("demo-product-5")), QStringLiteral("from_invoice"));
        // Three pending rows less the one decided leaves two.
        QCOMPARE(int(s.submissions().size()), 2);
    }

    // A row decided elsewhere (here: already verified) is not written again, and the
    // screen says that no row was changed rather than reporting success.
    void aDecidedRowIsNotChangedAgain()
    {
        AdminModerationScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        // A spy records only what is emitted after it is made, so it comes before the decision.
        QSignalSpy decided(&s, &AdminModerationScreen::decided);
        testsupport::waitTask(s._reject(QStringLiteral("demo-product-4")));
        QCOMPARE(moderationStatusOf(QStringLiteral("demo-product-4")), QStringLiteral("verified"));
        QCOMPARE(decided.count(), 1);
        // The signal is emitted even when no row changed; its first argument is then false.
        QCOMPARE(decided.at(0).at(0).toBool(), false);
        auto* bar = platform::ui::SnackBar::current(&s);
        QVERIFY(bar);
        QCOMPARE(bar->text(), app::moderationNoRowText());
    }

    // A second tap while the first decision is in flight writes nothing more.
    void aSecondTapWhileDecidingIsIgnored()
    {
        testsupport::LoopbackHttpServer server;
        server.setHandler([](const testsupport::RecordedRequest& r) {
            // The 150 ms delay on the PATCH keeps the first decision open long enough for the
            // second tap. Other requests, such as the list load, are answered at once.
            if (r.method == "PATCH") {
                auto slow = testsupport::ScriptedResponse::json(200, R"([{"id":"p1"}])");
                slow.delayMs = 150;
                return slow;
            }
            return testsupport::ScriptedResponse::json(200, R"([{"id":"p1","name":"Oil","ai_passed":true}])");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        // The client is pointed at the local server before the screen is built, because the screen
        // starts loading from it.
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        AdminModerationScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QSignalSpy decided(&s, &AdminModerationScreen::decided);
        const QString id = QStringLiteral("p1");
        auto first = s._approve(id);
        // No event loop runs between the call and this check, so the id must be marked as in
        // flight before _approve first suspends.
        QVERIFY(s.deciding(id));
        auto* approve = s.findChild<QPushButton*>(QStringLiteral("approveButton"));
        QVERIFY(approve && !approve->isEnabled());
        testsupport::waitTask(s._reject(id)); // returns at once: the id is in flight
        testsupport::waitTask(std::move(first));
        QCOMPARE(decided.count(), 1);
        QVERIFY(!s.deciding(id));
        int patches = 0;
        QString sent;
        // Counting on the server side catches a second write even if the screen kept quiet about
        // it. The query is percent-decoded so that the filters can be compared as plain text.
        for (const auto& r : server.requests())
            if (r.method == "PATCH") {
                ++patches;
                sent = QString::fromUtf8(QByteArray::fromPercentEncoding(r.rawQuery));
            }
        QCOMPARE(patches, 1);
        // Only a row still pending is updated.
        QVERIFY(sent.contains(QLatin1String("status=eq.pending")));
        QVERIFY(sent.contains(QLatin1String("id=eq.p1")));
    }

    void approvingTheLastLeavesAllCaughtUp()
    {
        AdminModerationScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        // Each approval is awaited before the next, taking the pending list from 3 to 0.
        for (const char* id : { "demo-product-1", "demo-product-2", "demo-product-3" })
            testsupport::waitTask(s._approve(QString::fromLatin1(id)));
        QVERIFY(s.submissions().empty());
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("moderationEmpty")));
    }
};

QUILLORA_TEST(TestAdminModerationScreen)
#include "test_admin_moderation_screen.moc"
