#pragma once

// Screen-usage calls of the shell: recording a visit under a key and the keys of the
// last 30 days, most visits first. Tests and the demo replace the source.

#include <QString>
#include <QStringList>
#include <functional>

#include <qcorotask.h>

namespace app {

struct UsageSource {
    std::function<void(const QString& key)> logVisit;
    std::function<QCoro::Task<QStringList>()> topScreens;
};

// The installed source.
const UsageSource& usageSource();
// Replaces the source; an empty member keeps the default one.
void setUsageSource(UsageSource source);

// Records a visit without waiting; failures are ignored.
void logUsageVisit(const QString& key);
// The ranked keys; a failure yields an empty list.
QCoro::Task<QStringList> topUsageKeys();

} // namespace app
