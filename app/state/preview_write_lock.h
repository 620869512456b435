#pragma once

// The View-As write lock. While a preview is active (previewActive()), the one HTTP
// client asks PreviewWriteLock::blocks for every request as it goes out and answers a
// blocked one itself with status 403 (refusalBody()). Reads, sign-out, token refresh,
// the screen-visit insert, signed and listed storage links, read-only RPCs and four
// read-only edge functions pass; every other write is refused.

#include "app/utils/preview_wording.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

namespace app {

// True exactly while a View-As preview is active; set by ViewContext.
bool previewActive();
void setPreviewActive(bool active);

struct PreviewWriteLock {
    static inline const QString& kMessage = kPreviewReadOnlyMessage;
    static constexpr const char* kCode = "42501";
    static constexpr int kStatus = 403;

    // True when a request of this method to this address must be refused. The path is
    // judged as the server reads it (percent-decoded once), from the first service
    // root ("/rest/v1/", "/auth/v1/", "/storage/v1/", "/functions/v1/") on, by exact
    // prefix and case; the query only names the grant of a token request. A path with
    // dot segments or a backslash is refused; a path without a service root is not a
    // backend request and passes. Does not look at previewActive(); the caller tests
    // it first.
    static bool blocks(QByteArrayView method, const QUrl& url);

    // The answer to a refused request: {"code":"42501","message":..,"error":..,
    // "statusCode":"403","details":null,"hint":null}.
    static QByteArray refusalBody();

    // The read-only RPCs the program calls, by exact name: only these pass. A name is
    // never judged by its look ("hr_", "rpt_"): a write named hr_approve_... is refused.
    // Both lists are the backend contract's (an RPC is "read only" or "writes" there),
    // so that the demo, the schema file and the lock never disagree.
    static const QStringList& readOnlyRpcs();
    // The RPCs the program calls that write (refused during a preview), so that a check
    // of the source tree can tell every RPC the code calls is on one list or the other.
    static const QStringList& writeRpcs();
    static const QStringList& readOnlyFunctions();
};

} // namespace app
