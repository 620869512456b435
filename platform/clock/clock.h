#pragma once

#include <QDateTime>
#include <QTimeZone>
#include <memory>

namespace platform {

// The one source of "now". Production reads the system clock; tests install a fixed
// clock so business-day and age rules are reproducible.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime nowUtc() const = 0;
    virtual QTimeZone localZone() const = 0;

    // The current moment in the local zone.
    QDateTime nowLocal() const { return nowUtc().toTimeZone(localZone()); }
};

class SystemClock final : public Clock {
public:
    QDateTime nowUtc() const override;
    QTimeZone localZone() const override;
};

// A clock that stands still until moved; for tests and reproducible screenshots.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime utc, QTimeZone zone = QTimeZone::utc());
    QDateTime nowUtc() const override { return _utc; }
    QTimeZone localZone() const override { return _zone; }
    void set(QDateTime utc) { _utc = utc.toUTC(); }
    void advance(qint64 msecs) { _utc = _utc.addMSecs(msecs); }

private:
    QDateTime _utc;
    QTimeZone _zone;
};

// The installed clock (the system clock unless replaced).
const Clock& clock();
// Replaces the installed clock; nullptr restores the system clock.
void setClock(std::shared_ptr<Clock> c);

} // namespace platform
