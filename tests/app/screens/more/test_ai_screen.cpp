/*
 * Checks the assistant screen from its pure helpers up to a whole conversation. The helpers build
 * the request body, choose the model name and turn an answer into reply text, and are tested
 * without a backend. The conversation test enters demo mode itself, sends a suggestion and waits
 * for the reply, so cleanup leaves demo mode only when it is on.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/more/ai_screen.h"
#include "app/utils/values.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using app::AiMessage;
using app::Json;

class TestAiScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // The environment belongs to the whole process, so a model name left set would reach later
        // tests.
        qunsetenv("QUILLORA_AI_MODEL");
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // The body leaves out the opening greeting and keeps earlier failure replies.
    void requestBody()
    {
        // Four messages go in and three come out: dropping the greeting moves the error reply from
        // index 2 to 1 and Q2 from 3 to 2.
        const QList<AiMessage> m { { "assistant", "Hello!" }, { "user", "Q1" },
            { "assistant", "Error: offline" }, { "user", "Q2" } };
        const Json body = app::aiRequestBody(m, QStringLiteral("m-1"));
        QStringList keys;
        for (const auto& [k, v] : body.items())
            keys << QString::fromStdString(k);
        // The list comparison is order-sensitive, so the body has to keep its keys in insertion
        // order; sorted keys would put max_tokens first.
        QCOMPARE(keys, QStringList({ "model", "max_tokens", "system", "messages" }));
        QCOMPARE(body["model"], Json("m-1"));
        QCOMPARE(body["max_tokens"], Json(1024));
        QCOMPARE(int(body["messages"].size()), 3);
        QCOMPARE(body["messages"][1]["content"], Json("Error: offline"));
        QCOMPARE(body["messages"][2]["role"], Json("user"));
    }

    void modelFromTheSetting()
    {
        QCOMPARE(app::AppConfig::aiModel(), QStringLiteral("claude-haiku-4-5-20251001"));
        // The second read must see the new value, so the setting cannot be cached after the first
        // call.
        qputenv("QUILLORA_AI_MODEL", "claude-other");
        QCOMPARE(app::AppConfig::aiModel(), QStringLiteral("claude-other"));
    }

    void replies()
    {
        QCOMPARE(app::aiReplyFrom(Json { { "ok", true }, { "text", "Hi" } }), QStringLiteral("Hi"));
        // An ok answer without text gives an empty string; the apology is for answers that are not
        // ok or not an object.
        QCOMPARE(app::aiReplyFrom(Json { { "ok", true } }), QString());
        const QString sorry
            = QStringLiteral("Sorry, I could not connect right now. Please try again in a moment.");
        QCOMPARE(app::aiReplyFrom(Json { { "demo", true } }), sorry);
        QCOMPARE(app::aiReplyFrom(Json("text")), sorry);
    }

    void conversationInDemo()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::AiScreen screen;
        QCOMPARE(screen.messages().size(), 1);
        // Input of blanks only adds no message, so the greeting stays alone.
        screen.input()->setText(QStringLiteral("   "));
        screen._send();
        QCOMPARE(screen.messages().size(), 1);
        // The spy is made before sending because the reply may arrive before sendSuggestion
        // returns.
        QSignalSpy spy(&screen, SIGNAL(replied()));
        screen.sendSuggestion(app::AiScreen::suggestions().first());
        QCOMPARE(screen.messages().at(1).content, app::AiScreen::suggestions().first());
        QVERIFY(screen.suggestionStrip()->isHidden());
        // The reply may already be in, so a second send is tried only while one is under way. It
        // must leave the typed text in the input.
        if (screen.sending()) {
            screen.input()->setText(QStringLiteral("second"));
            screen._send();
            QCOMPARE(screen.input()->text(), QStringLiteral("second"));
        }
        QVERIFY(spy.count() >= 1 || QTest::qWaitFor([&] { return spy.count() >= 1; }, 10000));
        // Greeting, suggestion and reply make three; the refused "second" would have made more.
        QCOMPARE(screen.messages().size(), 3);
        QVERIFY(screen.messages().at(2).content.contains(QStringLiteral("demo group")));
        QVERIFY(!screen.sending());
    }
};

QUILLORA_TEST(TestAiScreen)
#include "test_ai_screen.moc"
