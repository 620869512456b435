/*
 * Drives the notification service against fake push and local notification objects and a loopback
 * HTTP server, then inspects what each of them recorded. The tests emit signals on the push fake,
 * and the service answers by showing a local notification or posting the device token. The service
 * is a singleton, so every test gets new fakes and a new server, and the service is reset
 * afterwards to keep state from leaking into the next test. Server answers have to be queued
 * before the step that sends the request.
 */
#include "app/services/notification_service.h"
#include "tests/app/data/loopback_backend.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::NotificationService;
using platform::Json;
using platform::push::FakeLocalNotifications;
using platform::push::FakePushMessaging;
using platform::push::PushMessage;
using platform::push::PushNotification;
using testsupport::LoopbackHttpServer;
using testsupport::ScriptedResponse;
using testsupport::waitTask;

class TestNotificationService : public QObject {
    Q_OBJECT
    LoopbackHttpServer* _server = nullptr;
    // Shared with the service, so the tests can emit signals on the same objects it listens to and
    // read what it did with them.
    std::shared_ptr<FakePushMessaging> _push;
    std::shared_ptr<FakeLocalNotifications> _local;

    NotificationService& service() { return NotificationService::instance(); }

private slots:
    void init()
    {
        _server = new LoopbackHttpServer(this);
        testsupport::useLoopbackBackend(*_server);
        // The saved device row holds the current time, so the clock is fixed to make the whole
        // body comparable.
        testsupport::pinClock("2026-03-10T09:00:00Z");
        _push = std::make_shared<FakePushMessaging>();
        // A member cannot be captured by value directly. The local copy lets the factory own the
        // fake without holding on to this test object.
        auto push = _push;
        platform::push::setPushMessagingFactory([push] { return push; });
        _local = std::make_shared<FakeLocalNotifications>();
        platform::push::setLocalNotifications(_local);
    }
    void cleanup()
    {
        // The service is reset first, while the fakes and the server it works with are still in
        // place.
        service().reset();
        platform::push::setPushMessagingFactory({});
        platform::push::setLocalNotifications(nullptr);
        delete _server;
        _server = nullptr;
    }

    void desktopStartFailsAndReports()
    {
        // An empty factory leaves the platform without push messaging. init() throws this to its
        // caller, while start() passes the message to its callback, which may run later, hence the
        // retrying check.
        platform::push::setPushMessagingFactory({});
        QVERIFY_THROWS_EXCEPTION(platform::push::PushUnavailable, waitTask(service().init()));
        QString reported;
        service().start([&](const QString& failure) { reported = failure; });
        QTRY_VERIFY(!reported.isEmpty());
        QCOMPARE(reported, QStringLiteral("no push messaging service is registered on this platform"));
        QVERIFY(_local->created.isEmpty());
    }

    void startSequenceWithASignedInUser()
    {
        // Signing in comes before init() because the token is saved only for a known user. It adds
        // nothing to the request log, so the single request counted below is the device row.
        testsupport::signInLoopback(*_server, "u1", "u1@example.com");
        _server->enqueue(ScriptedResponse::json(201, ""));
        waitTask(service().init());
        QCOMPARE(_push->permissionRequests, 1);
        QVERIFY(_push->lastPermission.alert && _push->lastPermission.badge && _push->lastPermission.sound);
        QVERIFY(!_push->lastPermission.provisional && !_push->lastPermission.critical);
        QCOMPARE(_local->created.size(), 1);
        QCOMPARE(_local->created[0].id, QStringLiteral("quillora_main"));
        QCOMPARE(_local->created[0].name, QStringLiteral("Quillora Alerts"));
        QCOMPARE(_local->created[0].description, QStringLiteral("Quillora operational alerts"));
        QCOMPARE(_local->created[0].importance, 4);
        QVERIFY(!_local->created[0].enableLights);
        QVERIFY(_local->initialized);
        QVERIFY(bool(_push->background));

        QCOMPARE(_server->requests().size(), 1);
        const auto& r = _server->requests()[0];
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QStringLiteral("/rest/v1/registered_devices"));
        // Together with the merge-duplicates preference this makes the POST an upsert: a token
        // already stored updates its row and does not add a second one.
        QCOMPARE(r.query().queryItemValue("on_conflict"), QStringLiteral("device_token"));
        QVERIFY(r.header("prefer").contains("resolution=merge-duplicates"));
        // 09:00 UTC is 11:00 in Cairo; no zone suffix.
        QCOMPARE(testsupport::bodyOf(r), Json::parse(R"({"device_token":"device-token-1","user_id":"u1",
            "device_type":"mobile","platform":"android","device_name":"Mobile App",
            "last_seen":"2026-03-10T11:00:00.000","is_active":true})"));
    }

    void noChannelsWhereThePlatformHasNone()
    {
        // Without channel support the creation step is skipped, but local notifications must still
        // be initialized.
        _local->channels = false;
        waitTask(service().init());
        QVERIFY(_local->created.isEmpty());
        QVERIFY(_local->initialized);
    }

    void tokenFailuresAtStartAreSwallowed()
    {
        _push->failToken = true;
        // Returning without an exception is part of the check: a failed token is dropped, whereas
        // a refused permission ends init().
        waitTask(service().init());
        QCOMPARE(_server->requests().size(), 0);
        // Nobody signed in: a token is fetched but nothing is written.
        service().reset();
        // The factory hands out the same fake again after the reset, so changing its flag is
        // enough for the second start.
        _push->failToken = false;
        waitTask(service().init());
        // Gives a late request time to arrive before the count is taken.
        QTest::qWait(20);
        QCOMPARE(_server->requests().size(), 0);
    }

    void permissionFailureEndsInit()
    {
        _push->failPermission = true;
        QVERIFY_THROWS_EXCEPTION(platform::push::PushUnavailable, waitTask(service().init()));
        // Permission is asked for before the channel is created, so nothing may have been created
        // when it fails.
        QVERIFY(_local->created.isEmpty());
    }

    void foregroundMessages()
    {
        waitTask(service().init());
        PushMessage shown;
        shown.notification = PushNotification { "Stock alert", "Tomatoes below minimum" };
        shown.data = Json::parse(R"({"type":"stock_alert","id":"7"})");
        emit _push->foregroundMessage(shown);
        // Without a notification part there is nothing to display, so three messages give two
        // notifications.
        PushMessage dataOnly;
        dataOnly.data = Json::parse(R"({"type":"sync"})");
        emit _push->foregroundMessage(dataOnly);
        PushMessage noType;
        noType.notification = PushNotification { "Hello", "World" };
        emit _push->foregroundMessage(noType);

        QCOMPARE(_local->shown.size(), 2);
        QCOMPARE(_local->shown[0].title, QStringLiteral("Stock alert"));
        QCOMPARE(_local->shown[0].body, QStringLiteral("Tomatoes below minimum"));
        QCOMPARE(_local->shown[0].payload, std::optional<QString>("stock_alert"));
        // A message without a type leaves the payload unset, which differs from an empty string.
        // For the first message the payload is just the type; its id is not passed on.
        QVERIFY(!_local->shown[1].payload.has_value());
    }

    void tokenRefreshes()
    {
        waitTask(service().init());
        emit _push->tokenRefreshed("fresh-token");
        QTest::qWait(50);
        // The refresh above was not saved, so the first logged request below belongs to u2.
        QCOMPARE(_server->requests().size(), 0); // nobody signed in
        testsupport::signInLoopback(*_server, "u2", "u2@example.com");
        _server->enqueue(ScriptedResponse::json(201, ""));
        emit _push->tokenRefreshed("fresh-token");
        QVERIFY(_server->waitForRequests(1));
        QCOMPARE(testsupport::bodyOf(_server->requests()[0])["device_token"], Json("fresh-token"));
        QCOMPARE(testsupport::bodyOf(_server->requests()[0])["user_id"], Json("u2"));
        // A failed save after a refresh ends only that save.
        _server->enqueue(ScriptedResponse::json(500, R"({"message":"down"})"));
        emit _push->tokenRefreshed("t3");
        QVERIFY(_server->waitForRequests(2));
        // Lets the 500 answer come back while the test is still running, so an error that escaped
        // the service would surface here.
        QTest::qWait(20);
    }
};

QUILLORA_TEST(TestNotificationService)
#include "test_notification_service.moc"
