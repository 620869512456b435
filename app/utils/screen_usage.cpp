#include "app/utils/screen_usage.h"

#include "app/utils/values.h"
#include "platform/clock/clock.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace app {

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
    QStringList keys;
    for (const Json& row : rows) {
        const QString key = text(row, "screen_key");
        if (!counts.contains(key))
            keys << key;
        ++counts[key];
    }
    std::stable_sort(
        keys.begin(), keys.end(), [&](const QString& a, const QString& b) { return counts[a] > counts[b]; });
    return keys;
}

} // namespace app
