/*
 * Tests how broadcast rows turn into cards shown one at a time. The pure helpers are checked
 * first: filtering and ordering rows, parsing their times and trimming the list of seen ids. Then
 * a BroadcastListener is driven through FakeBroadcastSource: the listener opens the source when a
 * session is current, the source hands back a callback, and the test calls it with rows and
 * dismisses what appears. The clock is fixed at kNow and the messages are dated relative to it, so
 * the age limit gives the same result on any day.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/widgets/backend_broadcast_source.h"
#include "app/widgets/broadcast_listener.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/prefs/preference_store.h"
#include "tests/support/test_registry.h"

#include <QTest>
#include <QToolButton>

namespace {

// A source the test drives: a session, and the rows it delivers.
class FakeBroadcastSource final : public app::BroadcastSource {
public:
    // Answers hasSession(). signOut() and signIn() only emit their signals and leave it unchanged,
    // so a test that signs out and in again still has a session to resume.
    bool session = true;
    int opens = 0;
    // The callback of the latest open(). A new listener on the same source replaces it, and
    // close() empties it, so it may be called only while a listener has the source open.
    std::function<void(const app::Rows&)> deliver;
    bool hasSession() const override { return session; }
    QCoro::Task<void> bootstrapped() override { co_return; }
    void open(const QString&, std::function<void(const app::Rows&)> onRows) override
    {
        ++opens;
        deliver = std::move(onRows);
    }
    void close() override { deliver = {}; }
    void signOut() { emit signedOut(); }
    void signIn() { emit sessionStarted(); }
};

// In UTC, so the ages and the written dates do not depend on the machine's time zone.
const QDateTime kNow(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);

// The default tenant is evaluated at each call, so it follows whatever init() has just reset.
app::Json msg(const QString& id, double hoursAgo, const QString& tenant = app::AppState::tenantId())
{
    // Ages are counted back from kNow: 47 hours is 169200 seconds, giving 2026-12-13T10:00:00Z.
    // Fractions of an hour work too.
    return app::Json { { "id", id.toStdString() }, { "tenant_id", tenant.toStdString() }, { "title", "T" },
        { "body", "B" },
        { "created_at", kNow.addSecs(qint64(-hoursAgo * 3600)).toString(Qt::ISODate).toStdString() } };
}

QStringList ids(const app::Rows& rows)
{
    QStringList out;
    for (const app::Json& r : rows)
        out << QString::fromStdString(r["id"].get<std::string>());
    return out;
}

} // namespace

class TestBroadcast : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A new store for each test, so ids saved as seen in one test do not hide messages in the
        // next.
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        app::AppState::resetTenantDefaults();
        app::AppConfig::mode = app::AppMode::real;
        platform::setClock(std::make_shared<platform::FixedClock>(kNow));
    }

    void ageWindowAndFilters()
    {
        const QString t = app::AppState::tenantId();
        app::Json noId = msg("x", 1);
        noId.erase("id");
        app::Json unreadable = msg("bad", 1);
        unreadable["created_at"] = "yesterday";
        // Newest first, as the stream orders them.
        const app::Rows rows { msg("new", 1), msg("47h", 47), msg("other", 2, QStringLiteral("tenant-b")),
            msg("49h", 49), noId, unreadable, msg("seen", 3) };
        // Only two of seven rows survive. "other" belongs to another tenant, "49h" is past the age
        // limit that "47h" still meets, "seen" is in the seen list, and the last two lack an id or
        // a readable time.
        const app::Rows q = app::broadcastsToQueue(rows, { QStringLiteral("seen") }, t, kNow, {}, QString());
        QCOMPARE(ids(q), (QStringList { "47h", "new" })); // oldest first
        // Already queued or on screen: not queued again.
        QCOMPARE(ids(app::broadcastsToQueue(rows, {}, t, kNow, q, QStringLiteral("seen"))), QStringList());
    }

    void momentsParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("iso utc") << "2026-12-14T10:00:00Z" << true;
        QTest::newRow("postgres") << "2026-12-14 10:00:00.123456+00" << true;
        QTest::newRow("offset") << "2026-12-14T12:00:00+0200" << true;
        QTest::newRow("no zone") << "2026-12-14T10:00:00" << true;
        QTest::newRow("garbage") << "soon" << false;
        QTest::newRow("empty") << "" << false;
    }
    void momentsParse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(app::parseBroadcastMoment(text).has_value(), valid);
        // Both rows with a plus sign name the same instant: 10:00 at +00, and 12:00 at +0200,
        // which is 10:00 UTC. The other valid rows are checked only for being readable.
        if (valid && text.contains(QLatin1Char('+')))
            QCOMPARE(app::parseBroadcastMoment(text)->toSecsSinceEpoch(),
                QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC).toSecsSinceEpoch());
    }

    void keepsTheLast200()
    {
        QStringList seen;
        for (int i = 0; i < 230; ++i)
            seen << QString::number(i);
        // The oldest entries go first: of 0 to 229, the first 30 are dropped, leaving 30 to 229.
        const QStringList saved = app::seenBroadcastsToSave(seen);
        QCOMPARE(saved.size(), 200);
        QCOMPARE(saved.first(), QStringLiteral("30"));
        QCOMPARE(saved.last(), QStringLiteral("229"));
    }

    void oneCardAtATime()
    {
        auto source = std::make_shared<FakeBroadcastSource>();
        QStringList saved;
        app::BroadcastListener listener(new QWidget, source);
        // The constructor has already opened the source, but rows arrive only when the test calls
        // deliver(), so replacing the store here is early enough.
        listener.setSeenStore([] { return QStringList(); }, [&](const QStringList& s) { saved = s; });
        QVERIFY(listener.listening()); // a session was already current
        QCOMPARE(source->opens, 1);
        // Delivered newest first, shown oldest first: "a", three hours old, becomes the card, and
        // "b" and "c" wait in that order.
        source->deliver({ msg("c", 1), msg("b", 2), msg("a", 3) });
        QCOMPARE(listener.current().value()["id"], "a");
        QCOMPARE(ids(listener.queue()), (QStringList { "b", "c" }));
        source->deliver({ msg("c", 1), msg("b", 2), msg("a", 3) }); // re-sent list queues nothing new
        QCOMPARE(listener.queue().size(), size_t(2));
        // Dismissing does two things: it saves the id of the card as seen and moves the next
        // queued row on screen.
        listener._dismiss();
        QCOMPARE(listener.current().value()["id"], "b");
        QCOMPARE(saved, QStringList { QStringLiteral("a") });
        // The card shows stored text as plain text.
        QVERIFY(listener.card());
        // The button on the card must take the same path as _dismiss(), so "c" follows "b".
        listener.card()->findChild<QToolButton*>(QStringLiteral("broadcastDismiss"))->click();
        QCOMPARE(listener.current().value()["id"], "c");
    }

    void seenSurvivesRestartAndSignOutClears()
    {
        auto source = std::make_shared<FakeBroadcastSource>();
        {
            // The inner scope ends this listener's life before the second one starts, which stands
            // in for a restart. Only the preference store carries "a" across.
            app::BroadcastListener first(new QWidget, source);
            source->deliver({ msg("a", 1) });
            first._dismiss();
        }
        // The default store is the preference store.
        QCOMPARE(platform::prefs().getStringList(QStringLiteral("seenBroadcasts")).value_or(QStringList()),
            QStringList { QStringLiteral("a") });
        app::BroadcastListener second(new QWidget, source);
        // "a" is older and would normally come first, but it was saved as seen, so "b" is shown.
        source->deliver({ msg("b", 1), msg("a", 2) });
        QCOMPARE(second.current().value()["id"], "b");
        // Signing out clears the card and the queue as well as stopping the listener, so one
        // user's messages are not left on screen for the next.
        source->signOut();
        QVERIFY(!second.current());
        QVERIFY(second.queue().empty());
        QVERIFY(!second.listening());
        source->signIn();
        QVERIFY(second.listening());
    }

    // A broadcast marked seen elsewhere while the listener runs (the sender's own) never pops up.
    void marksStoredMeanwhileAreHonoured()
    {
        auto source = std::make_shared<FakeBroadcastSource>();
        QStringList stored;
        app::BroadcastListener listener(new QWidget, source);
        listener.setSeenStore([&] { return stored; }, [&](const QStringList& s) { stored = s; });
        // Added after the listener was set up. It is honoured only if the store is read again when
        // rows arrive, not just once at the start.
        stored << QStringLiteral("mine");
        source->deliver({ msg("mine", 0), msg("theirs", 1) });
        QCOMPARE(listener.current().value()["id"], "theirs");
        QVERIFY(listener.queue().empty());
    }

    void dismissWithoutIdSavesNothing()
    {
        auto source = std::make_shared<FakeBroadcastSource>();
        int saves = 0;
        app::BroadcastListener listener(new QWidget, source);
        listener.setSeenStore([] { return QStringList(); }, [&](const QStringList&) { ++saves; });
        listener._dismiss(); // nothing on screen
        QCOMPARE(saves, 0);
    }

    void idleWithoutSessionOrInDemo()
    {
        // A null source is allowed and simply means there is nothing to listen to.
        app::BroadcastListener idle(new QWidget, nullptr);
        QVERIFY(!idle.listening());
        // The backend binding without a session (as in CI) stays idle too.
        app::BroadcastListener backend(new QWidget,
            std::make_shared<app::BackendBroadcastSource>(platform::backend::BackendClient::instance()));
        QVERIFY(!backend.listening());
        // Must be set before the listener is built, because the constructor is where the source
        // gets opened. Zero opens shows that demo mode stops it even though the fake has a
        // session.
        app::AppConfig::mode = app::AppMode::demo;
        auto source = std::make_shared<FakeBroadcastSource>();
        app::BroadcastListener demo(new QWidget, source);
        QVERIFY(!demo.listening());
        QCOMPARE(source->opens, 0);
        app::AppConfig::mode = app::AppMode::real;
    }
};

QUILLORA_TEST(TestBroadcast)
#include "test_broadcast.moc"
