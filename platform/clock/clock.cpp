/*
 * Keeps one process-wide clock behind a shared pointer, made as the system clock on first use and
 * swapped through setClock().
 */
#include "platform/clock/clock.h"

namespace platform {

namespace {
std::shared_ptr<Clock>& installed()
{
    static std::shared_ptr<Clock> c = std::make_shared<SystemClock>();
    return c;
}
} // namespace

QDateTime SystemClock::nowUtc() const
{
    return QDateTime::currentDateTimeUtc();
}

QTimeZone SystemClock::localZone() const
{
    return QTimeZone::systemTimeZone();
}

FixedClock::FixedClock(QDateTime utc, QTimeZone zone)
    : _utc(utc.toUTC())
    , _zone(std::move(zone))
{
}

const Clock& clock()
{
    // The reference owns nothing: a later setClock() may destroy the clock behind it.
    return *installed();
}

void setClock(std::shared_ptr<Clock> c)
{
    installed() = c ? std::move(c) : std::make_shared<SystemClock>();
}

} // namespace platform
