/*
 * Keeps an auth session as raw bytes, either in a private file or in a keychain entry with such a
 * file as fallback. The keychain store starts undecided, and the outcome of a load or save sets
 * `_backend`, which steers later calls. Once it is File, this object no longer asks the keychain;
 * a failed save can still move it there from Keychain. Companion stores derive their file path and
 * key from the parent's, but settle their own backend.
 */
#include "platform/backend/session_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <memory>
#include <qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace platform::backend {

namespace {

// EntryNotFound is left out on purpose: it proves that a keychain answered and merely holds no
// such entry, so it must not select the file.
bool keychainMissing(QKeychain::Error e)
{
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented || e == QKeychain::OtherError
        || e == QKeychain::AccessDenied;
}

} // namespace

FileSessionStore::FileSessionStore(QString path)
    : _path(std::move(path))
{
    if (_path.isEmpty())
        _path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
            + QStringLiteral("/auth-session.json");
}

QCoro::Task<std::optional<QByteArray>> FileSessionStore::load()
{
    QFile f(_path);
    // A file that cannot be opened reads as no session, while an existing empty file gives an
    // empty array.
    if (!f.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    co_return f.readAll();
}

QCoro::Task<> FileSessionStore::save(QByteArray data)
{
    const QFileInfo info(_path);
    QDir().mkpath(info.absolutePath());
    QFile::setPermissions(info.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so an
    // interrupted write leaves the previous session whole.
    QSaveFile f(_path);
    if (!f.open(QIODevice::WriteOnly))
        co_return;
    // Private before the first byte is written.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write(data);
    f.commit();
    QFile::setPermissions(_path, QFile::ReadOwner | QFile::WriteOwner);
    co_return;
}

QCoro::Task<> FileSessionStore::clear()
{
    QFile::remove(_path);
    co_return;
}

QString FileSessionStore::companionPath(const QString& name) const
{
    const QFileInfo info(_path);
    // For "/d/auth-session.json" and the name "x" this gives "/d/auth-session-x.json"; without a
    // suffix, "/d/session" gives "/d/session-x".
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-') + name
        + suffix;
}

std::unique_ptr<SessionStore> FileSessionStore::companion(const QString& name) const
{
    return std::make_unique<FileSessionStore>(companionPath(name));
}

KeychainSessionStore::KeychainSessionStore(QString service, QString filePath, QString key)
    : _service(std::move(service))
    , _key(std::move(key))
    , _file(std::move(filePath))
{
}

std::unique_ptr<SessionStore> KeychainSessionStore::companion(const QString& name) const
{
    return std::make_unique<KeychainSessionStore>(
        _service, _file.companionPath(name), _key + QLatin1Char('-') + name);
}

QCoro::Task<std::optional<QByteArray>> KeychainSessionStore::load()
{
    if (_backend != Backend::File) {
        const std::unique_ptr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(_service));
        job->setKey(_key);
        // The unique_ptr owns the job, and its error and data are read after finished; a
        // self-deleting job would be freed twice.
        job->setAutoDelete(false);
        job->start();
        co_await qCoro(job.get(), &QKeychain::Job::finished);
        const QKeychain::Error error = job->error();
        if (error == QKeychain::NoError) {
            _backend = Backend::Keychain;
            co_return job->binaryData();
        }
        if (error == QKeychain::EntryNotFound) {
            _backend = Backend::Keychain;
            // A session saved while no keychain answered moves into the keychain.
            std::optional<QByteArray> fromFile = co_await _file.load();
            if (fromFile) {
                co_await save(*fromFile);
                co_await _file.clear();
            }
            co_return fromFile;
        }
        // Other errors leave `_backend` as it was, so the next call asks the keychain again.
        if (!keychainMissing(error))
            co_return std::nullopt;
        _backend = Backend::File;
    }
    co_return co_await _file.load();
}

QCoro::Task<> KeychainSessionStore::save(QByteArray data)
{
    if (_backend != Backend::File) {
        const std::unique_ptr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(_service));
        job->setKey(_key);
        job->setBinaryData(data);
        job->setAutoDelete(false);
        job->start();
        co_await qCoro(job.get(), &QKeychain::Job::finished);
        if (job->error() == QKeychain::NoError) {
            _backend = Backend::Keychain;
            co_return;
        }
        _backend = Backend::File;
    }
    co_await _file.save(std::move(data));
}

QCoro::Task<> KeychainSessionStore::clear()
{
    if (_backend != Backend::File) {
        const std::unique_ptr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(_service));
        job->setKey(_key);
        job->setAutoDelete(false);
        job->start();
        co_await qCoro(job.get(), &QKeychain::Job::finished);
    }
    // Runs in keychain mode too, because a file from an earlier fallback could otherwise be loaded
    // again later.
    co_await _file.clear();
}

} // namespace platform::backend
