/*
 * Exercises the broadcast screen from typed text to its effects: the stored row, the phone push,
 * the list of seen ids, the snack bar and the popup on other devices. Most tests run on the demo
 * store, with the push function replaced by one that counts calls and can be made to fail. The
 * refused insert uses a real backend client against a loopback server instead, and the popup check
 * drives a listener through a fake stream. Init resets the shared counters, preferences and push
 * function, so no test depends on an earlier one.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_extensions.h"
#include "app/demo/demo_sms.h"
#include "app/demo/demo_store.h"
#include "app/screens/more/broadcast_screen.h"
#include "app/utils/values.h"
#include "app/widgets/broadcast_listener.h"
#include "platform/clock/clock.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

using app::BroadcastScreen;
using app::Json;
using app::Rows;

namespace {

// A live stream the test drives: one session, the rows it delivers.
class BcFakeSource final : public app::BroadcastSource {
public:
    // Holds the callback passed to open, so a test can push rows whenever it likes; empty until
    // the stream is opened and again after close.
    std::function<void(const Rows&)> deliver;
    bool session = false;
    bool hasSession() const override { return session; }
    // The flag is set before the signal, so a slot that asks hasSession while handling it gets
    // true.
    void signIn()
    {
        session = true;
        emit sessionStarted();
    }
    // Completes at once, so a listener awaiting start-up is not held back.
    QCoro::Task<void> bootstrapped() override { co_return; }
    void open(const QString&, std::function<void(const Rows&)> onRows) override
    {
        deliver = std::move(onRows);
    }
    void close() override { deliver = {}; }
};

// These live at namespace scope because the push replacement is a plain function with no object to
// keep state in; init resets both.
int bcPushes = 0;
bool bcPushFails = false;

// The count goes up before the failure is thrown, so a failed attempt still counts as one push.
// Otherwise the body goes on to the normal demo handler and its answer is returned.
Json bcScriptedPush(const Json& body)
{
    ++bcPushes;
    if (bcPushFails)
        throw std::runtime_error("push service down");
    return app::demoSmsPush(body);
}

// A reference into the demo store, not a snapshot: a size to be compared later has to be saved
// before the action.
const Rows& bcStored()
{
    return app::DemoStore::tables().rows("broadcast_messages");
}

// Returns a copy of the first row with that title, which stays usable after demo mode is left.
// With no match it returns a JSON null, which is why callers test is_object first.
Json bcRowTitled(const QString& title)
{
    for (const Json& r : bcStored())
        if (app::rowText(r, "title") == title)
            return r;
    return nullptr;
}

// No snack bar gives an empty string, so a comparison with an expected message fails instead of
// dereferencing null.
QString bcSnack(QWidget* w)
{
    auto* bar = platform::ui::SnackBar::current(w);
    return bar ? bar->text() : QString();
}

QColor bcSnackColour(QWidget* w)
{
    auto* bar = platform::ui::SnackBar::current(w);
    return bar ? bar->background() : QColor();
}

// Widgets dropped with deleteLater remain children until their deferred delete runs. Flushing
// those events first keeps rows of an earlier build out of the result.
QStringList bcTexts(const QWidget* w, const char* name)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList out;
    for (const auto* t : w->findChildren<platform::ui::TextBlock*>(QString::fromLatin1(name)))
        out << t->text();
    return out;
}

} // namespace

class TestBroadcastScreen : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        // A fresh in-memory store means the seen list starts empty and nothing reaches the real
        // preferences.
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        bcPushes = 0;
        bcPushFails = false;
        app::DemoExtensions::addFunction(QStringLiteral("send-push-notification"), bcScriptedPush);
        // A full minute keeps the snack bar up long enough for its text and colour to be read
        // after the send.
        platform::ui::snackTimings().duration = 60000;
    }
    void cleanup()
    {
        // The registered function outlives the test, so the ordinary demo push is put back for
        // whatever runs next.
        app::DemoExtensions::addFunction(QStringLiteral("send-push-notification"), app::demoSmsPush);
        // Some tests leave the demo backend themselves, so demo mode is checked before exiting it.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(nullptr);
    }

    void listsTheLatestTwenty()
    {
        // Adds 25 rows aged 10 to 34 days to the three seeded ones. Of these 28 the screen may
        // keep 20: the three seeded rows and the 17 youngest bulk ones, Bulk 0 to Bulk 16. Only
        // the seeded rows have a sender name, hence three sender lines below.
        Rows& rows = app::DemoStore::tables().ensure("broadcast_messages");
        for (int k = 0; k < 25; ++k)
            rows.push_back(Json { { "id", "bulk-" + std::to_string(k) },
                { "title", "Bulk " + std::to_string(k) }, { "body", "b" }, { "created_by_name", "" },
                { "created_at",
                    platform::clock().nowUtc().addDays(-10 - k).toString(Qt::ISODate).toStdString() } });
        BroadcastScreen s;
        QTRY_VERIFY(!s.loading());
        QCOMPARE(s.rows().size(), std::size_t(20));
        // Newest first: the seeded three of the last days lead.
        QCOMPARE(app::rowText(s.rows().front(), "title"), QStringLiteral("Health inspection Thursday"));
        QCOMPARE(bcTexts(&s, "rowAge").front(), QStringLiteral("3h"));
        // An empty sender shows no dash line.
        QCOMPARE(bcTexts(&s, "rowSender").size(), 3);
    }

    void sendStoresPushesAndMarksSeen()
    {
        BroadcastScreen s;
        QTRY_VERIFY(!s.loading());
        // Both fields carry outer blanks; the stored row must hold the trimmed text, while the
        // spaces inside the message stay.
        s.titleField()->setText(QStringLiteral("  Fire drill "));
        s.messageField()->setPlainText(QStringLiteral(" Drill at 4 pm in every branch. "));
        testsupport::waitTask(s._send());

        const Json row = bcRowTitled(QStringLiteral("Fire drill"));
        QVERIFY(row.is_object());
        QCOMPARE(app::rowText(row, "body"), QStringLiteral("Drill at 4 pm in every branch."));
        QCOMPARE(app::rowText(row, "created_by_name"),
            app::broadcastSenderName(app::AppState::instance().ownerName()));
        QCOMPARE(bcPushes, 1);
        const QStringList seen
            = platform::prefs().getStringList(QStringLiteral("seenBroadcasts")).value_or(QStringList());
        // The sender's own message is recorded as seen under its stored id, which is what later
        // keeps the popup away from this device.
        QCOMPARE(seen, QStringList { app::rowText(row, "id") });
        QCOMPARE(bcSnack(&s), QStringLiteral("Message sent to all app users"));
        QCOMPARE(bcSnackColour(&s), platform::ui::snackColor(platform::ui::SnackTone::Success));
        QVERIFY(s.titleField()->text().isEmpty());
        QVERIFY(s.messageField()->toPlainText().isEmpty());
        QCOMPARE(app::rowText(s.rows().front(), "title"), QStringLiteral("Fire drill"));
        QCOMPARE(bcTexts(&s, "rowAge").front(), QStringLiteral("Just now"));
        QVERIFY(!s.sending());

        // Another device pops it up; the sending device has it among its seen ones.
        const Rows live { row };
        const QDateTime now = platform::clock().nowUtc();
        // The same row is judged twice, differing only in the seen list: with an empty one it is
        // queued, with the sender's list it is not.
        QCOMPARE(app::broadcastsToQueue(live, {}, app::rowText(row, "tenant_id"), now, {}, {}).size(),
            std::size_t(1));
        QVERIFY(app::broadcastsToQueue(live, seen, app::rowText(row, "tenant_id"), now, {}, {}).empty());

        // The popup listener runs outside demo mode: fed the stored row, another device's
        // shows the card, the sender's does not.
        testsupport::leaveDemoBackend();
        // The first pass plays another device, which knows no ids; the second plays the sender,
        // whose seen list holds this row's id.
        for (const bool sender : { false, true }) {
            auto source = std::make_shared<BcFakeSource>();
            app::BroadcastListener listener(new QWidget, source);
            const QStringList known = sender ? seen : QStringList();
            // The reader returns this pass's list and the writer discards updates, so showing the
            // card cannot alter the stored preferences.
            listener.setSeenStore([known] { return known; }, [](const QStringList&) {});
            source->signIn();
            // A callback here proves that signing in made the listener open its stream; calling an
            // empty one would throw.
            QVERIFY(source->deliver);
            Json shown = row;
            // The row was stored under the demo tenant. With demo mode left, the copy takes the
            // tenant id that AppState reports now.
            shown["tenant_id"] = app::AppState::tenantId().toStdString();
            source->deliver({ shown });
            QCOMPARE(listener.current().has_value(), !sender);
            if (sender)
                continue;
            listener.resize(900, 600);
            listener.show();
            QVERIFY(listener.card());
            QCOMPARE(bcTexts(listener.card(), "broadcastTitle"), QStringList { "Fire drill" });
            // A picture of the popup is saved only when the environment names a folder; ordinary
            // runs write nothing.
            if (const QByteArray dir = qgetenv("QUILLORA_SHOT_DIR"); !dir.isEmpty())
                listener.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/broadcast_popup.png"));
        }
    }

    void aFailedPushSaysSoInAmber()
    {
        bcPushFails = true;
        BroadcastScreen s;
        QTRY_VERIFY(!s.loading());
        s.titleField()->setText(QStringLiteral("Menu change"));
        s.messageField()->setPlainText(QStringLiteral("New desserts today"));
        testsupport::waitTask(s._send());
        // The insert comes before the push and is not undone by its failure. The message therefore
        // counts as sent: the fields are cleared and the tone is a warning, not an error.
        QVERIFY(bcRowTitled(QStringLiteral("Menu change")).is_object());
        QCOMPARE(bcPushes, 1);
        QCOMPARE(bcSnack(&s),
            QStringLiteral(
                "The popup is on its way to every open app, but the phone push could not be sent."));
        QCOMPARE(bcSnackColour(&s), platform::ui::snackColor(platform::ui::SnackTone::Warning));
        QVERIFY(s.titleField()->text().isEmpty());
    }

    void blanksStoreNothing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // Each row leaves one field with whitespace only, including a line break, so a check for
        // an empty string without trimming would let it through.
        QTest::newRow("blank title") << "   "
                                     << "Hello";
        QTest::newRow("blank message") << "Hello"
                                       << " \n ";
    }
    void blanksStoreNothing()
    {
        QFETCH(QString, title);
        QFETCH(QString, message);
        BroadcastScreen s;
        QTRY_VERIFY(!s.loading());
        // The store already holds seeded messages, so the check is that the count does not change,
        // not that it is zero.
        const std::size_t before = bcStored().size();
        s.titleField()->setText(title);
        s.messageField()->setPlainText(message);
        testsupport::waitTask(s._send());
        QCOMPARE(bcStored().size(), before);
        QCOMPARE(bcPushes, 0);
        QCOMPARE(bcSnack(&s), QStringLiteral("Enter a title and a message"));
        QCOMPARE(bcSnackColour(&s), platform::ui::snackColor(platform::ui::SnackTone::Error));
    }

    void aRefusedInsertPushesNothing()
    {
        // Out of demo mode the screen talks to the backend client set up below, so a server can
        // refuse the insert.
        testsupport::leaveDemoBackend();
        testsupport::LoopbackHttpServer server;
        int pushes = 0;
        // Function calls are counted before the reply is chosen, so a push attempt would show even
        // though its POST is refused too. Other methods get an empty list, which lets the screen
        // finish its first load.
        server.setHandler([&](const testsupport::RecordedRequest& r) {
            if (r.path.contains("/functions/"))
                ++pushes;
            if (r.method == "POST")
                return testsupport::ScriptedResponse::json(
                    403, R"({"code":"42501","message":"not allowed here"})");
            return testsupport::ScriptedResponse::json(200, "[]");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        BroadcastScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        s.titleField()->setText(QStringLiteral("Hi"));
        s.messageField()->setPlainText(QStringLiteral("There"));
        testsupport::waitTask(s._send());
        QCOMPARE(pushes, 0);
        QCOMPARE(bcSnack(&s), QStringLiteral("Could not send: not allowed here"));
        QCOMPARE(bcSnackColour(&s), platform::ui::snackColor(platform::ui::SnackTone::Error));
        // After a refused insert the draft stays in both fields, so the user can send again
        // without retyping; nothing is marked as seen either.
        QCOMPARE(s.titleField()->text(), QStringLiteral("Hi"));
        QCOMPARE(s.messageField()->toPlainText(), QStringLiteral("There"));
        QVERIFY(platform::prefs()
                    .getStringList(QStringLiteral("seenBroadcasts"))
                    .value_or(QStringList())
                    .isEmpty());
        QVERIFY(!s.sending());
    }
};

QUILLORA_TEST(TestBroadcastScreen)
#include "test_broadcast_screen.moc"
