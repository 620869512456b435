/*
 * Gives the application its push messaging service and its local notifications, both replaceable
 * at run time, along with fakes that record their calls. Messaging has no default: until a factory
 * is set, openPushMessaging throws, and pushMessagingAvailable lets callers ask first.
 * Notifications do have a default, whose coroutines finish without doing anything, so callers need
 * no check.
 */
#include "platform/push/push_messaging.h"

namespace platform::push {

namespace {

std::function<std::shared_ptr<PushMessaging>()>& messagingFactory()
{
    static std::function<std::shared_ptr<PushMessaging>()> factory;
    return factory;
}

// The desktop shows no local notifications: push never starts here.
class NoLocalNotifications final : public LocalNotifications {
public:
    bool hasChannels() const override { return false; }
    QCoro::Task<void> createChannel(NotificationChannel) override { co_return; }
    QCoro::Task<void> initialize(std::function<void(const std::optional<QString>&)>) override { co_return; }
    QCoro::Task<void> show(int, QString, QString, std::optional<QString>) override { co_return; }
};

std::shared_ptr<LocalNotifications>& installedNotifications()
{
    static std::shared_ptr<LocalNotifications> facility = std::make_shared<NoLocalNotifications>();
    return facility;
}

} // namespace

std::shared_ptr<PushMessaging> openPushMessaging()
{
    // The factory runs on each call, so whether callers share one service is up to the factory.
    if (messagingFactory())
        return messagingFactory()();
    throw PushUnavailable("no push messaging service is registered on this platform");
}

bool pushMessagingAvailable()
{
    // Tells only that a factory is set; it does not run it.
    return static_cast<bool>(messagingFactory());
}

void setPushMessagingFactory(std::function<std::shared_ptr<PushMessaging>()> factory)
{
    messagingFactory() = std::move(factory);
}

LocalNotifications& localNotifications()
{
    return *installedNotifications();
}

void setLocalNotifications(std::shared_ptr<LocalNotifications> facility)
{
    // Null restores the silent default, which keeps the dereference in localNotifications() valid.
    installedNotifications() = facility ? std::move(facility) : std::make_shared<NoLocalNotifications>();
}

QCoro::Task<void> FakePushMessaging::requestPermission(PermissionRequest request)
{
    // Counted and stored before the failure check, so a refused request is recorded too. The
    // exception is kept in the task and reaches the caller when it awaits.
    ++permissionRequests;
    lastPermission = request;
    if (failPermission)
        throw PushUnavailable("permission request failed");
    co_return;
}

QCoro::Task<std::optional<QString>> FakePushMessaging::getToken()
{
    if (failToken)
        throw PushUnavailable("token unavailable");
    co_return std::optional<QString>(token);
}

QCoro::Task<void> FakeLocalNotifications::createChannel(NotificationChannel channel)
{
    created.append(channel);
    co_return;
}

QCoro::Task<void> FakeLocalNotifications::initialize(std::function<void(const std::optional<QString>&)> onTap)
{
    initialized = true;
    // Kept so that a test can call it and play the part of a user's tap.
    tapHandler = std::move(onTap);
    co_return;
}

QCoro::Task<void> FakeLocalNotifications::show(
    int id, QString title, QString body, std::optional<QString> payload)
{
    shown.append(Shown { id, title, body, payload });
    co_return;
}

} // namespace platform::push
