#include "app/auth/auth_link_intent.h"

#include <QUrlQuery>

namespace app {

void AuthLinkIntent::capture(const QUrl& launchUrl)
{
    const QStringList segments = launchUrl.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() >= 2 && segments.first() == QLatin1String("c"))
        pendingCompanyCode = segments.at(1);

    const QUrlQuery query(launchUrl);
    QString type = query.queryItemValue(QStringLiteral("type"), QUrl::FullyDecoded);
    if (!query.hasQueryItem(QStringLiteral("type")) && launchUrl.hasFragment())
        type = QUrlQuery(launchUrl.fragment(QUrl::FullyEncoded)).queryItemValue(QStringLiteral("type"), QUrl::FullyDecoded);
    if (type == QLatin1String("invite") || type == QLatin1String("recovery"))
        pendingSetPassword = true;
}

} // namespace app
