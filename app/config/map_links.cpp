/*
 * Builds map search addresses from a configured base and gives an empty URL when that base cannot
 * be used.
 */
#include "app/config/map_links.h"

#include "app/config/app_config.h"

#include <QLocale>
#include <QUrlQuery>

namespace app {

QUrl mapSearchUrl(const QString& query)
{
    QString base = AppConfig::setting(QString::fromLatin1(kMapSearchSetting)).trimmed();
    // Keeps a base ending in "/" from giving "//maps".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl root(base);
    if (base.isEmpty() || !root.isValid() || root.scheme() != QStringLiteral("https")
        || root.host().isEmpty())
        return {};
    QUrl url(base + QStringLiteral("/maps/search/"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("api"), QStringLiteral("1"));
    // Encoded here so that "a&b,c" becomes "a%26b,c": the ampersand cannot start a new parameter,
    // and the comma between coordinates stays readable.
    q.addQueryItem(QStringLiteral("query"), QString::fromLatin1(QUrl::toPercentEncoding(query, ",")));
    url.setQuery(q.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QUrl mapSearchUrl(double latitude, double longitude)
{
    return mapSearchUrl(QString::number(latitude, 'f', QLocale::FloatingPointShortest) + QLatin1Char(',')
        + QString::number(longitude, 'f', QLocale::FloatingPointShortest));
}

} // namespace app
