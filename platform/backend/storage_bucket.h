#pragma once

#include "platform/core/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

namespace platform::backend {

class BackendClient;

struct UploadOptions {
    QByteArray contentType = "application/octet-stream";
    QString cacheControl = QStringLiteral("3600"); // seconds, sent as max-age
    bool upsert = false; // replace an object of that name
};

struct ListOptions {
    int limit = 100;
    int offset = 0;
    QString sortColumn = QStringLiteral("name");
    bool ascending = true;
    QString search;
};

// One storage bucket under /storage/v1/. Object paths are split at "/" and every
// segment percent-encoded. Failures throw StorageError; a path (or bucket name) with a
// "." or ".." segment throws it at the call, before any request.
class StorageBucket {
public:
    StorageBucket(BackendClient* client, QString bucket);

    // Stores the bytes under path; the answer ({"Key": ..., "Id": ...}).
    QCoro::Task<Json> upload(const QString& path, const QByteArray& data, UploadOptions options = {}) const;
    QCoro::Task<Json> upload(
        const QString& path, const QByteArray& data, const QByteArray& contentType) const;
    // A link valid for expiresInSeconds; empty when the answer holds none.
    QCoro::Task<QString> createSignedUrl(const QString& path, int expiresInSeconds) const;
    // The link of an object in a public bucket (no request).
    QString getPublicUrl(const QString& path) const;
    // The objects under a folder prefix.
    QCoro::Task<Json> list(const QString& prefix = {}, ListOptions options = {}) const;
    // Removes the objects; the answer lists what was removed.
    QCoro::Task<Json> remove(const QStringList& paths) const;

    const QString& name() const { return _bucket; }

private:
    QByteArray objectPath(const QString& path) const;

    BackendClient* _client;
    QString _bucket;
};

} // namespace platform::backend
