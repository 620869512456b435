/*
 * Picks the company code and the set-password request out of a launch address and leaves them in
 * process-wide fields for later screens.
 */
#include "app/auth/auth_link_intent.h"

#include <QUrlQuery>

namespace app {

void AuthLinkIntent::capture(const QUrl& launchUrl)
{
    // Split before decoding, so an encoded "/" stays inside its segment.
    const QStringList segments = launchUrl.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() >= 2 && QUrl::fromPercentEncoding(segments.first().toUtf8()) == QLatin1String("c"))
        pendingCompanyCode = QUrl::fromPercentEncoding(segments.at(1).toUtf8());

    const QUrlQuery query(launchUrl);
    QString type = query.queryItemValue(QStringLiteral("type"), QUrl::FullyDecoded);
    // The fragment counts only when the query has no type at all: "?type=x#type=invite" does not
    // raise the flag.
    if (!query.hasQueryItem(QStringLiteral("type")) && launchUrl.hasFragment())
        type = QUrlQuery(launchUrl.fragment(QUrl::FullyEncoded)).queryItemValue(QStringLiteral("type"), QUrl::FullyDecoded);
    if (type == QLatin1String("invite") || type == QLatin1String("recovery"))
        pendingSetPassword = true;
}

} // namespace app
