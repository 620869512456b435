#pragma once

#include "platform/clock/clock.h"

#include <QDateTime>
#include <memory>

namespace testsupport {

// The moment every test class starts at: Tuesday 10 March 2026, 09:00 UTC, in Cairo.
QDateTime defaultTestMoment();

// The moment an ISO-8601 text names (invalid when it names none).
QDateTime utc(const char* iso);

// Installs a fixed clock at defaultTestMoment() in the Africa/Cairo zone.
std::shared_ptr<platform::FixedClock> pinDefaultClock();

// Installs a fixed clock at the given UTC moment (ISO-8601 text) in the given zone.
std::shared_ptr<platform::FixedClock> pinClock(const QString& isoUtc,
                                               const QByteArray& zone = "Africa/Cairo");

} // namespace testsupport
