#pragma once

// The device's location. On this desktop it comes from QtPositioning when a position
// source exists (none usually does); the application asks for one fix at a time.
// Tests install FakeLocationService.

#include <memory>
#include <qcorotask.h>
#include <stdexcept>

namespace platform::geo {

enum class Permission { Granted, Denied, DeniedForever };

struct Position {
    double latitude = 0;
    double longitude = 0;
};

class LocationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LocationService {
public:
    virtual ~LocationService() = default;
    // Whether location services are switched on.
    virtual QCoro::Task<bool> isServiceEnabled() = 0;
    virtual QCoro::Task<Permission> checkPermission() = 0;
    // Asks the user; the answer.
    virtual QCoro::Task<Permission> requestPermission() = 0;
    // The current position with the service's default settings; throws LocationError.
    virtual QCoro::Task<Position> currentPosition() = 0;
};

// QtPositioning's default source. Without a source the service counts as off; the
// desktop has no location permission, so it counts as granted.
class QtLocationService final : public LocationService {
public:
    QCoro::Task<bool> isServiceEnabled() override;
    QCoro::Task<Permission> checkPermission() override;
    QCoro::Task<Permission> requestPermission() override;
    QCoro::Task<Position> currentPosition() override;

    static constexpr int kFixTimeoutMs = 30000;
};

// The test double: each answer is a field.
class FakeLocationService final : public LocationService {
public:
    bool serviceOn = true;
    Permission permission = Permission::Granted;
    // What the prompt answers; a denial "for good" sticks.
    Permission promptAnswer = Permission::Granted;
    bool failService = false; // isServiceEnabled throws
    bool failPosition = false; // currentPosition throws
    Position position { 30.0444, 31.2357 };

    int prompts = 0;
    int positionReads = 0;

    QCoro::Task<bool> isServiceEnabled() override;
    QCoro::Task<Permission> checkPermission() override;
    QCoro::Task<Permission> requestPermission() override;
    QCoro::Task<Position> currentPosition() override;
};

// The installed service (QtLocationService unless replaced).
LocationService& locationService();
// Replaces the installed service; nullptr restores the default.
void setLocationService(std::shared_ptr<LocationService> service);

} // namespace platform::geo
