#pragma once

#include <optional>
#include <qcorotask.h>

namespace app {

// A position in degrees, as the platform's location service gives it.
struct GeoFix {
    double latitude = 0;
    double longitude = 0;
};

// Reads the current position once, asking for permission when it is denied but not for
// good. Never fails: location services off, a refused permission or any error while
// reading gives nothing.
QCoro::Task<std::optional<GeoFix>> getGeoFix();

} // namespace app
