/*
 * Keeps one process-wide pair of usage callbacks, created on first use with the ScreenUsage
 * defaults. Recording and ranking both go through that pair and swallow exceptions, so navigation
 * never has to handle a failed log.
 */
#include "app/widgets/nav/usage_source.h"

#include "app/utils/screen_usage.h"

namespace app {

namespace {

// The screen-usage log of the backend.
UsageSource defaultUsageSource()
{
    UsageSource s;
    s.logVisit = [](const QString& key) { ScreenUsage::logVisit(key); };
    s.topScreens = []() -> QCoro::Task<QStringList> { return ScreenUsage::topScreens(); };
    return s;
}

UsageSource& installedUsage()
{
    static UsageSource source = defaultUsageSource();
    return source;
}

} // namespace

const UsageSource& usageSource()
{
    return installedUsage();
}

void setUsageSource(UsageSource source)
{
    // Each member falls back separately, so neither callback is ever left empty; passing a
    // default-built UsageSource restores both defaults.
    const UsageSource fallback = defaultUsageSource();
    installedUsage().logVisit = source.logVisit ? std::move(source.logVisit) : fallback.logVisit;
    installedUsage().topScreens = source.topScreens ? std::move(source.topScreens) : fallback.topScreens;
}

void logUsageVisit(const QString& key)
{
    try {
        usageSource().logVisit(key);
    } catch (...) {
        // A visit that cannot be recorded changes nothing on screen.
    }
}

QCoro::Task<QStringList> topUsageKeys()
{
    try {
        // Awaiting inside the try also catches an exception raised after the task has suspended.
        co_return co_await usageSource().topScreens();
    } catch (...) {
        co_return QStringList {};
    }
}

} // namespace app
