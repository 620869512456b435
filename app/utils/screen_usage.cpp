/*
 * Records screen visits in the backend and ranks them by frequency. logVisit starts an insert that
 * nobody awaits, while topScreens reads the keys since windowStart and hands them to rankKeys.
 * Insert errors are swallowed, but an error in the topScreens read reaches its awaiter.
 */
#include "app/utils/screen_usage.h"

#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace app {

namespace {

// The key is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<void> insertVisit(QString screenKey)
{
    Json row = Json::object();
    row["screen_key"] = platform::toUtf8(screenKey);
    try {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("screen_visits"))
            .insert(std::move(row))
            .execute();
    } catch (...) {
        // Usage logging never reports a failure.
    }
}

} // namespace

void ScreenUsage::logVisit(const QString& screenKey)
{
    // The task runs on after its handle is dropped, so the caller does not wait.
    insertVisit(screenKey);
}

QCoro::Task<QStringList> ScreenUsage::topScreens()
{
    const Json rows = co_await platform::backend::BackendClient::instance()
                          .from(QStringLiteral("screen_visits"))
                          .select(QStringLiteral("screen_key"))
                          .gte(QStringLiteral("visited_at"), windowStart())
                          .execute();
    // An answer that is not a list ranks as no visits.
    co_return rankKeys(rows.is_array() ? Rows(rows.begin(), rows.end()) : Rows());
}

QString ScreenUsage::tileKey(const QString& title)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    return QStringLiteral("ws:") + title.toLower().replace(others, QStringLiteral("_"));
}

QString ScreenUsage::windowStart()
{
    return platform::clock().nowUtc().toUTC().addSecs(-30LL * 24 * 60 * 60).toString(Qt::ISODateWithMs);
}

QStringList ScreenUsage::rankKeys(const Rows& rows)
{
    QHash<QString, int> counts;
    // The hash has no dependable order, so this list keeps the keys as first seen.
    QStringList keys;
    for (const Json& row : rows) {
        const QString key = rowText(row, "screen_key");
        if (key.isEmpty())
            continue;
        if (!counts.contains(key))
            keys << key;
        ++counts[key];
    }
    // A stable sort leaves equal counts in first-seen order: a, b, b, c ranks as b, a, c.
    std::stable_sort(
        keys.begin(), keys.end(), [&](const QString& a, const QString& b) { return counts[a] > counts[b]; });
    return keys;
}

} // namespace app
