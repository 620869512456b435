/*
 * Gives the device's location through one installed service, which locationService() hands out and
 * setLocationService() swaps. The Qt service makes a new position source from a separately loaded
 * module for each query that needs one, and turns the source's callback into a signal that a
 * coroutine can await. The fake service answers from its fields without waiting and counts prompts
 * and position reads.
 */
#include "platform/geo/location_service.h"

#include "platform/core/library_modules.h"
#include "platform/geo/positions/positions.h"

#include <QObject>

#include <optional>
#include <qcorosignal.h>

namespace platform::geo {

namespace {

// Returned by reference, so that setLocationService() can replace the shared pointer itself.
std::shared_ptr<LocationService>& installedService()
{
    static std::shared_ptr<LocationService> service = std::make_shared<QtLocationService>();
    return service;
}

// The system's position source, from its module; null when the system has none or the
// module is missing, with the reason in *why.
std::unique_ptr<PositionFix> systemPositionFix(QString* why = nullptr)
{
    const auto make = reinterpret_cast<QuilloraPositionFix>(
        moduleFunction(QUILLORA_POSITIONS_MODULE, QUILLORA_POSITION_FIX_SYMBOL, why));
    return std::unique_ptr<PositionFix>(make ? make() : nullptr);
}

} // namespace

namespace detail {

// One position request: settles once, with a position or with nothing.
class PositionRequest : public QObject {
    Q_OBJECT
public:
    std::optional<Position> result;
    // Tells a request still waiting from one that failed, as `result` is empty in both cases.
    bool settled = false;

    void settle(std::optional<Position> p)
    {
        if (settled)
            return;
        // Both fields are set before the signal, because the coroutine resumed by done() reads
        // them.
        settled = true;
        result = p;
        emit done();
    }

signals:
    void done();
};

} // namespace detail

// The reference takes no share of ownership, so it must not be kept across setLocationService(),
// which may destroy the service behind it.
LocationService& locationService()
{
    return *installedService();
}

void setLocationService(std::shared_ptr<LocationService> service)
{
    installedService() = service ? std::move(service) : std::make_shared<QtLocationService>();
}

// Creates a source only to see whether there is one; it is destroyed again at once.
QCoro::Task<bool> QtLocationService::isServiceEnabled()
{
    co_return systemPositionFix() != nullptr;
}

QCoro::Task<Permission> QtLocationService::checkPermission()
{
    co_return Permission::Granted;
}

QCoro::Task<Permission> QtLocationService::requestPermission()
{
    co_return Permission::Granted;
}

QCoro::Task<Position> QtLocationService::currentPosition()
{
    QString why;
    const std::unique_ptr<PositionFix> fix = systemPositionFix(&why);
    if (!fix)
        throw LocationError(why.isEmpty() ? std::string("No position source on this device")
                                          : "No position source on this device: " + why.toStdString());
    detail::PositionRequest request;
    // The callback may hold `request` by reference because both it and `fix` live in the coroutine
    // frame until the answer is in.
    fix->request(kFixTimeoutMs, [&request](bool found, double latitude, double longitude) {
        request.settle(found ? std::optional<Position>(Position { latitude, longitude }) : std::nullopt);
    });
    // The source may answer inside request() itself. done() has then already been emitted, and
    // waiting for it would never end.
    if (!request.settled)
        co_await qCoro(&request, &detail::PositionRequest::done);
    if (!request.result)
        throw LocationError("The position could not be read");
    co_return *request.result;
}

QCoro::Task<bool> FakeLocationService::isServiceEnabled()
{
    if (failService)
        throw LocationError("service check failed");
    co_return serviceOn;
}

QCoro::Task<Permission> FakeLocationService::checkPermission()
{
    co_return permission;
}

QCoro::Task<Permission> FakeLocationService::requestPermission()
{
    ++prompts;
    // The answer sticks: with promptAnswer set to Denied, checkPermission() gives Denied from the
    // first prompt on.
    permission = promptAnswer;
    co_return permission;
}

QCoro::Task<Position> FakeLocationService::currentPosition()
{
    // Counted before the failure test, so failed reads count as well.
    ++positionReads;
    if (failPosition)
        throw LocationError("position failed");
    co_return Position(position);
}

} // namespace platform::geo

#include "location_service.moc"
