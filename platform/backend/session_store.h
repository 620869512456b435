#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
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
    // A store for another entry of the sign-in (the pending PKCE flow), kept the same
    // way and in the same place as this one; null when this store keeps no other entry,
    // and the caller then holds that entry in memory only.
    virtual std::unique_ptr<SessionStore> companion(const QString& name) const
    {
        Q_UNUSED(name);
        return nullptr;
    }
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
    // The private file companionPath(name) beside this one.
    std::unique_ptr<SessionStore> companion(const QString& name) const override;
    const QString& path() const { return _path; }
    // "<folder>/<base name>-<name>.<suffix>" of this store's file.
    QString companionPath(const QString& name) const;

private:
    QString _path;
};

// The system keychain (secret service) through QtKeychain; when no keychain answers,
// the private file above. Decided once, at the first call.
class KeychainSessionStore final : public SessionStore {
public:
    // key: the keychain entry's name.
    explicit KeychainSessionStore(QString service = QStringLiteral("Quillora"), QString filePath = {},
        QString key = QStringLiteral("auth-session"));
    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<> save(QByteArray data) override;
    QCoro::Task<> clear() override;
    // The keychain entry "<key>-<entry>" of the same service, with its own private
    // file beside this one's.
    std::unique_ptr<SessionStore> companion(const QString& name) const override;

private:
    QString _service;
    QString _key;
    FileSessionStore _file;
    enum class Backend { Unknown, Keychain, File } _backend = Backend::Unknown;
};

} // namespace platform::backend
