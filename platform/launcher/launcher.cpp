/*
 * Decides which links may leave the application, builds the mail, phone and chat links, and hands
 * accepted links to a replaceable launcher. In launchExternal, isAllowed judges the URL by its
 * scheme first, and only then does the installed launcher see it. The builders do not check their
 * own result, so what they return still has to go through launchExternal. The installed launcher
 * is a process-wide shared pointer.
 */
#include "platform/launcher/launcher.h"

#include <QDebug>
#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrlQuery>

namespace platform::launcher {

namespace {
bool plainAddress(const QString& a)
{
    // Neither character class holds a comma or an "@", so two addresses joined by a comma do not
    // match.
    static const QRegularExpression rx(QStringLiteral(R"(^[A-Za-z0-9._%+\-']+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,}$)"));
    return rx.match(a).hasMatch();
}
bool phoneNumber(const QString& n)
{
    // After an optional "+" come one digit and 2 to 30 more characters, so "112" is as short as a
    // number may be.
    static const QRegularExpression rx(QStringLiteral(R"(^\+?[0-9][0-9 ()\-.]{2,30}$)"));
    return rx.match(n).hasMatch();
}
bool webLink(const QUrl& url)
{
    return !url.host().isEmpty() && url.userInfo().isEmpty();
}

std::shared_ptr<Launcher>& installedLauncher()
{
    static std::shared_ptr<Launcher> l = std::make_shared<SystemLauncher>();
    return l;
}
} // namespace

bool isAllowed(const QUrl& url, bool allowHttp)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return webLink(url);
    if (scheme == QLatin1String("http"))
        return allowHttp && webLink(url);
    if (scheme == QLatin1String("tel"))
        return phoneNumber(url.path());
    if (scheme == QLatin1String("mailto")) {
        if (!plainAddress(url.path()))
            return false;
        // Only a subject and a body may ride along; no cc/bcc or other headers.
        for (const auto& item : QUrlQuery(url).queryItems())
            if (item.first.compare(QLatin1String("subject"), Qt::CaseInsensitive) != 0
                && item.first.compare(QLatin1String("body"), Qt::CaseInsensitive) != 0)
                return false;
        return true;
    }
    if (scheme == QLatin1String("whatsapp"))
        return url.host() == QLatin1String("send") && url.userInfo().isEmpty();
    return false;
}

QUrl mailtoUrl(const QString& address, const QString& subject)
{
    QString s = QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed(), "@"));
    if (!subject.isEmpty())
        s += QStringLiteral("?subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject));
    return QUrl(s, QUrl::StrictMode);
}

QUrl telUrl(const QString& number)
{
    // A "+" counts only before the first digit: "+49 (30) 1+2" gives "+493012".
    QString digits;
    for (const QChar c : number.trimmed())
        if (c.isDigit() || (c == QLatin1Char('+') && digits.isEmpty()))
            digits += c;
    return QUrl(QStringLiteral("tel:") + digits);
}

QUrl whatsappChatUrl(const QString& number, const QString& text)
{
    QString digits;
    for (const QChar c : number)
        if (c.isDigit())
            digits += c;
    QUrl url(QStringLiteral("https://wa.me/") + digits);
    if (!text.isEmpty()) {
        QUrlQuery q;
        // QUrlQuery takes percent sequences in a value as already encoded, so the text is encoded
        // first; otherwise a typed "%41" would read as "A".
        q.addQueryItem(QStringLiteral("text"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
        url.setQuery(q);
    }
    return url;
}

bool SystemLauncher::openExternal(const QUrl& url) { return QDesktopServices::openUrl(url); }

Launcher& launcher() { return *installedLauncher(); }

void setLauncher(std::shared_ptr<Launcher> l)
{
    // Null puts the system launcher back, so launcher() can dereference the pointer without a
    // check.
    installedLauncher() = l ? std::move(l) : std::make_shared<SystemLauncher>();
}

bool launchExternal(const QUrl& url, bool allowHttp)
{
    if (!isAllowed(url, allowHttp)) {
        // Only the scheme is logged, which keeps addresses, numbers and message texts out of the
        // log.
        qDebug().noquote() << "Refused to open a link with scheme" << url.scheme();
        return false;
    }
    return launcher().openExternal(url);
}

} // namespace platform::launcher
