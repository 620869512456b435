#pragma once

// Push notifications: asks for permission to notify, shows messages that arrive in the
// foreground as local notifications and registers the device's push token in
// `registered_devices` so the server can reach every device of a tenant. Started once
// by start-up; on a platform without messaging init() fails and the application runs
// without push.

#include "platform/push/push_messaging.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <qcorotask.h>

namespace app {

class NotificationService : public QObject {
    Q_OBJECT
public:
    static NotificationService& instance();

    // The channel created at start.
    static platform::push::NotificationChannel channel();

    // Permission, channel, local notifications, background handler, foreground
    // listener, the current token, token refreshes. Fails with the failure of any
    // step but the token; steps already done stay in force.
    QCoro::Task<void> init();
    // Start-up's guarded start: runs init() and hands its failure text to onFailure
    // (start-up prints "Firebase/push unavailable on this platform: " and the text).
    void start(std::function<void(const QString& failure)> onFailure);

    // The row registered for a token: the device as this application describes it.
    static platform::Json deviceRow(const QString& token, const QString& userId);

    // Fetches and saves the current token; never fails.
    QCoro::Task<void> _registerToken();
    // Upserts the device row on "device_token" when a user is signed in.
    QCoro::Task<void> _saveToken(QString token);
    // Shows one foreground message (nothing for a data-only message).
    void _showLocalNotification(const platform::push::PushMessage& message);
    static QCoro::Task<void> _firebaseMessagingBackgroundHandler(const platform::push::PushMessage& message);
    static void _onNotificationTap(const std::optional<QString>& payload);

    // Test support: forget the messaging client and its listeners.
    void reset();

private:
    NotificationService() = default;
    QCoro::Task<void> saveRefreshedToken(QString token);

    std::shared_ptr<platform::push::PushMessaging> _messaging;
};

} // namespace app
