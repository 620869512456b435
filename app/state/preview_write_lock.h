#pragma once

// The View-As write lock. While a preview is active (previewActive()), the one HTTP
// client asks PreviewWriteLock::blocks for every request and answers a blocked one
// itself with status 403 (refusalBody()). Reads, auth traffic, screen-visit logging,
// signed and listed storage links, read-only RPCs and four read-only edge functions
// pass; every other write is refused.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace app {

// True exactly while a View-As preview is active; set by ViewContext.
bool previewActive();
void setPreviewActive(bool active);

struct PreviewWriteLock {
    static inline const QString kMessage = QStringLiteral("Preview mode is read-only. Exit View-As to make changes.");
    static constexpr const char* kCode = "42501";
    static constexpr int kStatus = 403;

    // True when a request of this method to this path (without query or fragment) must
    // be refused. Does not look at previewActive(); the caller tests it first.
    static bool blocks(QByteArrayView method, QStringView path);

    // The answer to a refused request: {"code":"42501","message":..,"error":..,
    // "statusCode":"403","details":null,"hint":null}.
    static QByteArray refusalBody();

    static const QStringList& readOnlyRpcPrefixes();
    static const QStringList& readOnlyFunctions();
};

} // namespace app
