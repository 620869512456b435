#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcorotask.h>

namespace platform::backend {

// Where the auth session (its JSON, tokens included) is kept between launches. Never
// the preferences file.
class SessionStore {
public:
    virtual ~SessionStore() = default;
    virtual QCoro::Task<std::optional<QByteArray>> load() = 0;
    virtual QCoro::Task<> save(QByteArray data) = 0;
    virtual QCoro::Task<> clear() = 0;
};

// A file of its own, readable and writable by the user only (0600), in a folder
// only the user can enter (0700).
class FileSessionStore final : public SessionStore {
public:
    // Default: "auth-session.json" in the application's data folder.
    explicit FileSessionStore(QString path = {});
    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<> save(QByteArray data) override;
    QCoro::Task<> clear() override;
    const QString& path() const { return _path; }

private:
    QString _path;
};

// The system keychain (secret service) through QtKeychain; when no keychain answers,
// the private file above. Decided once, at the first call.
class KeychainSessionStore final : public SessionStore {
public:
    explicit KeychainSessionStore(QString service = QStringLiteral("Quillora"), QString filePath = {});
    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<> save(QByteArray data) override;
    QCoro::Task<> clear() override;

private:
    QString _service;
    FileSessionStore _file;
    enum class Backend { Unknown, Keychain, File } _backend = Backend::Unknown;
};

} // namespace platform::backend
