#pragma once

// Push messaging (permission, device token and its refresh, foreground and background
// messages) and local notifications with a channel. This desktop has no messaging
// service: opening it fails with PushUnavailable, and start-up goes on without push.
// Tests install a factory that gives FakePushMessaging.

#include "platform/core/json.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>
#include <stdexcept>

namespace platform::push {

struct PushNotification {
    QString title;
    QString body;
};

struct PushMessage {
    std::optional<PushNotification> notification; // none for a data-only message
    Json data = Json::object();
};

struct PermissionRequest {
    bool alert = true;
    bool badge = true;
    bool sound = true;
    bool provisional = false;
    bool critical = false;
};

class PushUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The messaging client of the push project's default application.
class PushMessaging : public QObject {
    Q_OBJECT
public:
    using BackgroundHandler = std::function<QCoro::Task<void>(const PushMessage&)>;

    virtual QCoro::Task<void> requestPermission(PermissionRequest request) = 0;
    // The device's push token, or nothing.
    virtual QCoro::Task<std::optional<QString>> getToken() = 0;
    virtual void setBackgroundHandler(BackgroundHandler handler) = 0;

signals:
    void foregroundMessage(const platform::push::PushMessage& message);
    void tokenRefreshed(const QString& token);
};

struct NotificationChannel {
    QString id;
    QString name;
    QString description;
    int importance = 4; // of 5: high
    bool showBadge = true;
    bool playSound = true;
    bool enableVibration = true;
    bool enableLights = false;
};

// The local-notifications facility.
class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;
    // Whether the platform groups notifications in channels.
    virtual bool hasChannels() const = 0;
    virtual QCoro::Task<void> createChannel(NotificationChannel channel) = 0;
    virtual QCoro::Task<void> initialize(std::function<void(const std::optional<QString>& payload)> onTap)
        = 0;
    virtual QCoro::Task<void> show(int id, QString title, QString body, std::optional<QString> payload) = 0;
};

// Opens the messaging client; throws PushUnavailable on this desktop.
std::shared_ptr<PushMessaging> openPushMessaging();
// Whether this computer has a messaging service to open (none on this desktop): where it
// has none, push settings are not offered.
bool pushMessagingAvailable();
// Replaces how the client is opened (tests); an empty factory restores the desktop's.
void setPushMessagingFactory(std::function<std::shared_ptr<PushMessaging>()> factory);

// The installed local-notifications facility (none shows anything on this desktop).
LocalNotifications& localNotifications();
void setLocalNotifications(std::shared_ptr<LocalNotifications> facility);

// Test doubles.
class FakePushMessaging final : public PushMessaging {
    Q_OBJECT
public:
    std::optional<QString> token = QStringLiteral("device-token-1");
    bool failPermission = false;
    bool failToken = false;
    int permissionRequests = 0;
    PermissionRequest lastPermission;
    BackgroundHandler background;

    QCoro::Task<void> requestPermission(PermissionRequest request) override;
    QCoro::Task<std::optional<QString>> getToken() override;
    void setBackgroundHandler(BackgroundHandler handler) override { background = std::move(handler); }
};

class FakeLocalNotifications final : public LocalNotifications {
public:
    struct Shown {
        int id;
        QString title;
        QString body;
        std::optional<QString> payload;
    };
    bool channels = true;
    QList<NotificationChannel> created;
    QList<Shown> shown;
    bool initialized = false;
    std::function<void(const std::optional<QString>&)> tapHandler;

    bool hasChannels() const override { return channels; }
    QCoro::Task<void> createChannel(NotificationChannel channel) override;
    QCoro::Task<void> initialize(std::function<void(const std::optional<QString>&)> onTap) override;
    QCoro::Task<void> show(int id, QString title, QString body, std::optional<QString> payload) override;
};

} // namespace platform::push

Q_DECLARE_METATYPE(platform::push::PushMessage)
