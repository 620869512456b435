/*
 * Reads one position through a chain of awaited checks: service enabled, permission granted, then
 * the position itself. A failed check or an exception at any step ends in nullopt, so callers need
 * no error handling.
 */
#include "app/utils/geo_stub.h"

#include "platform/geo/location_service.h"

namespace app {

QCoro::Task<std::optional<GeoFix>> getGeoFix()
{
    using platform::geo::Permission;
    try {
        platform::geo::LocationService& service = platform::geo::locationService();
        const bool enabled = co_await service.isServiceEnabled();
        if (!enabled)
            co_return std::nullopt;
        Permission permission = co_await service.checkPermission();
        // Only Denied leads to a request; its answer must then pass the same Granted test.
        if (permission == Permission::Denied)
            permission = co_await service.requestPermission();
        if (permission != Permission::Granted)
            co_return std::nullopt;
        const platform::geo::Position p = co_await service.currentPosition();
        co_return GeoFix { p.latitude, p.longitude };
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace app
