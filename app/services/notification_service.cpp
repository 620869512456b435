/*
 * Sets up push for the application: init() opens the messaging client, asks for permission,
 * prepares local notifications and listeners, and stores the device's token against the signed-in
 * user. From then on events drive it: a foreground message becomes a local notification, and a
 * refreshed token goes through the same save as the first. The steps share _messaging, which
 * init() fills and reset() empties. Failures while saving a token are swallowed, while those of
 * the other set-up steps reach the caller of init().
 */
#include "app/services/notification_service.h"

#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"

namespace app {

using platform::push::PushMessage;

NotificationService& NotificationService::instance()
{
    // Allocated on first use and never deleted, so no destructor runs while the program's other
    // statics are being torn down.
    static NotificationService* service = new NotificationService;
    return *service;
}

platform::push::NotificationChannel NotificationService::channel()
{
    platform::push::NotificationChannel c;
    c.id = QStringLiteral("quillora_main");
    c.name = QStringLiteral("Quillora Alerts");
    c.description = QStringLiteral("Quillora operational alerts");
    c.importance = 4;
    c.showBadge = true;
    c.playSound = true;
    c.enableVibration = true;
    c.enableLights = false;
    return c;
}

platform::Json NotificationService::deviceRow(const QString& token, const QString& userId)
{
    platform::Json row = platform::Json::object();
    row["device_token"] = platform::toUtf8(token);
    row["user_id"] = platform::toUtf8(userId);
    row["device_type"] = "mobile";
    row["platform"] = "android";
    row["device_name"] = "Mobile App";
    // Device-local time without a zone suffix.
    row["last_seen"]
        = platform::toUtf8(platform::clock().nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    row["is_active"] = true;
    return row;
}

QCoro::Task<void> NotificationService::init()
{
    auto messaging = platform::push::openPushMessaging();
    // Set before the first wait because _registerToken() reads the member; the local pointer keeps
    // the client alive if reset() clears the member meanwhile.
    _messaging = messaging;
    co_await messaging->requestPermission(platform::push::PermissionRequest {});
    auto& local = platform::push::localNotifications();
    if (local.hasChannels())
        co_await local.createChannel(channel());
    co_await local.initialize(&NotificationService::_onNotificationTap);
    messaging->setBackgroundHandler(&NotificationService::_firebaseMessagingBackgroundHandler);
    connect(messaging.get(), &platform::push::PushMessaging::foregroundMessage, this,
        &NotificationService::_showLocalNotification);
    co_await _registerToken();
    connect(messaging.get(), &platform::push::PushMessaging::tokenRefreshed, this,
        [this](const QString& token) { saveRefreshedToken(token); });
}

void NotificationService::start(std::function<void(const QString& failure)> onFailure)
{
    // The service and the callback are passed as parameters, not captured: parameters are copied
    // into the coroutine's frame, while captures would die with this temporary lambda at its first
    // suspension.
    [](NotificationService* self, std::function<void(const QString&)> report) -> QCoro::Task<void> {
        try {
            co_await self->init();
        } catch (const std::exception& e) {
            if (report)
                report(QString::fromUtf8(e.what()));
        } catch (...) {
            if (report)
                report(QStringLiteral("unknown failure"));
        }
    }(this, std::move(onFailure));
}

QCoro::Task<void> NotificationService::_registerToken()
{
    try {
        if (!_messaging)
            co_return;
        const std::optional<QString> token = co_await _messaging->getToken();
        if (token && !token->isEmpty())
            co_await _saveToken(*token);
    } catch (...) {
        // A token that cannot be fetched or saved at start is not an error.
    }
}

QCoro::Task<void> NotificationService::_saveToken(QString token)
{
    auto& db = platform::backend::BackendClient::instance();
    const auto& session = db.auth().currentSession();
    // Without a signed-in user there is no user_id to store, so the token is left unsaved and no
    // failure is raised.
    if (!session.isValid() || session.userId().isEmpty())
        co_return;
    platform::Json row = deviceRow(token, session.userId());
    // The token is the conflict key: when a second user signs in on the same device, the existing
    // row takes the new user_id instead of a second row being added.
    co_await db.from(QStringLiteral("registered_devices"))
        .upsert(std::move(row), QStringLiteral("device_token"))
        .execute();
}

QCoro::Task<void> NotificationService::saveRefreshedToken(QString token)
{
    // Only this one save ends on a failure; nothing is shown.
    try {
        co_await _saveToken(token);
    } catch (...) {
    }
}

void NotificationService::_showLocalNotification(const PushMessage& message)
{
    if (!message.notification)
        return;
    const platform::Json& type
        = message.data.is_object() && message.data.contains("type") ? message.data["type"] : platform::Json();
    std::optional<QString> payload;
    // A string is taken as it is, since dump() would put quotes around it; other values go as JSON
    // text, so 7 becomes "7". A missing or null type leaves the payload unset.
    if (type.is_string())
        payload = platform::fromUtf8(type.get<std::string>());
    else if (!type.is_null())
        payload = platform::fromUtf8(type.dump());
    // The separator keeps the boundary between title and body in the hash: "ab" with "c" and "a"
    // with "bc" would otherwise give the same id. Repeating a message gives the same id again.
    const int id
        = static_cast<int>(qHash(message.notification->title + QChar(0x1F) + message.notification->body));
    platform::push::localNotifications().show(
        id, message.notification->title, message.notification->body, payload);
}

QCoro::Task<void> NotificationService::_firebaseMessagingBackgroundHandler(const PushMessage&)
{
    co_return;
}

void NotificationService::_onNotificationTap(const std::optional<QString>&) { }

void NotificationService::reset()
{
    // Must come before the pointer is dropped, as it needs the sender. It removes both the
    // foreground and the token listener, so a later init() does not double them.
    if (_messaging)
        disconnect(_messaging.get(), nullptr, this, nullptr);
    _messaging.reset();
}

} // namespace app
