#include "platform/geo/location_service.h"

#include <QGeoPositionInfoSource>
#include <QObject>

#include <optional>
#include <qcorosignal.h>

namespace platform::geo {

namespace {

std::shared_ptr<LocationService>& installedService()
{
    static std::shared_ptr<LocationService> service = std::make_shared<QtLocationService>();
    return service;
}

} // namespace

namespace detail {

// One position request: settles once, with a position or with nothing.
class PositionRequest : public QObject {
    Q_OBJECT
public:
    explicit PositionRequest(QGeoPositionInfoSource* source)
    {
        connect(source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
            if (info.isValid())
                settle(Position { info.coordinate().latitude(), info.coordinate().longitude() });
            else
                settle(std::nullopt);
        });
        connect(source, &QGeoPositionInfoSource::errorOccurred, this,
            [this](QGeoPositionInfoSource::Error) { settle(std::nullopt); });
    }
    std::optional<Position> result;
    bool settled = false;

signals:
    void done();

private:
    void settle(std::optional<Position> p)
    {
        if (settled)
            return;
        settled = true;
        result = p;
        emit done();
    }
};

} // namespace detail

LocationService& locationService()
{
    return *installedService();
}

void setLocationService(std::shared_ptr<LocationService> service)
{
    installedService() = service ? std::move(service) : std::make_shared<QtLocationService>();
}

QCoro::Task<bool> QtLocationService::isServiceEnabled()
{
    std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
    co_return source != nullptr;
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
    std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
    if (!source)
        throw LocationError("No position source on this device");
    detail::PositionRequest request(source.get());
    source->requestUpdate(kFixTimeoutMs);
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
    permission = promptAnswer;
    co_return permission;
}

QCoro::Task<Position> FakeLocationService::currentPosition()
{
    ++positionReads;
    if (failPosition)
        throw LocationError("position failed");
    co_return Position(position);
}

} // namespace platform::geo

#include "location_service.moc"
