#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <memory>

namespace platform::launcher {

// Whether a link may be opened outside the application: https: (http: only where the
// caller fetches public pages), tel: with a phone number, mailto: with one address, and
// the WhatsApp chat link (https://wa.me/<number> or whatsapp://send). Anything else —
// javascript:, file:, data:, intent:, custom schemes, links with user names — is refused.
bool isAllowed(const QUrl& url, bool allowHttp = false);

// Builders for the links the application makes itself.
// mailto: with the address percent-encoded, so "?" or "&" in it cannot add headers.
QUrl mailtoUrl(const QString& address, const QString& subject = {});
// tel: with the number's digits and a leading "+" only.
QUrl telUrl(const QString& number);
// https://wa.me/<digits>, with an optional prefilled text.
QUrl whatsappChatUrl(const QString& number, const QString& text = {});

// Opens links in the external application (browser, mail client, dialler).
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual bool openExternal(const QUrl& url) = 0;
};

class SystemLauncher final : public Launcher {
public:
    bool openExternal(const QUrl& url) override;
};

// A test double that records what it was asked to open.
class RecordingLauncher final : public Launcher {
public:
    bool openExternal(const QUrl& url) override
    {
        opened << url;
        return answer;
    }
    QList<QUrl> opened;
    bool answer = true;
};

Launcher& launcher();
void setLauncher(std::shared_ptr<Launcher> l);

// Checks the link and opens it externally; false (and nothing opened) when refused.
bool launchExternal(const QUrl& url, bool allowHttp = false);

} // namespace platform::launcher
