/*
 * Keeps text, flags and lists of text under string keys, either in memory or in an INI file,
 * behind one process-wide store. The memory store tells kinds apart by the type of the QVariant,
 * the INI store by a tag written in front of each value. INI reads go through Impl::tagged, which
 * checks and strips the tag, and sets go through Impl::write, which also syncs the file. prefs()
 * creates the default INI store on first use, so a test has to call setPrefs before anything reads
 * a preference if it is to keep off the user's file.
 */
#include "platform/prefs/preference_store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

namespace {

// Stored kinds are tagged so that a read of the wrong kind gives nothing, as the
// store promises, whatever QSettings makes of the raw INI text.
const QString kListTag = QStringLiteral("list:");
// The tags are part of the file format: changing one makes values already stored under it read as
// missing.
const QString kTextTag = QStringLiteral("text:");
const QString kFlagTag = QStringLiteral("flag:");

std::optional<QStringList> decodeList(const QString& json)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& v : doc.array()) {
        // One element that is not text rejects the whole list, so ["a",1] gives nothing, while []
        // gives an empty list.
        if (!v.isString())
            return std::nullopt;
        out << v.toString();
    }
    return out;
}

QString encodeList(const QStringList& list)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

std::shared_ptr<PreferenceStore>& installedStore()
{
    static std::shared_ptr<PreferenceStore> s;
    return s;
}

} // namespace

std::optional<QString> MemoryPreferenceStore::getString(const QString& key) const
{
    const auto it = _values.constFind(key);
    // Compares the exact type, because QVariant would otherwise convert, for instance turning a
    // stored flag into the text "true".
    if (it == _values.cend() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

std::optional<bool> MemoryPreferenceStore::getBool(const QString& key) const
{
    const auto it = _values.constFind(key);
    if (it == _values.cend() || it->typeId() != QMetaType::Bool)
        return std::nullopt;
    return it->toBool();
}

std::optional<QStringList> MemoryPreferenceStore::getStringList(const QString& key) const
{
    const auto it = _values.constFind(key);
    if (it == _values.cend() || it->typeId() != QMetaType::QStringList)
        return std::nullopt;
    return it->toStringList();
}

struct IniPreferenceStore::Impl {
    explicit Impl(const QString& path) : settings(path, QSettings::IniFormat) { }
    QSettings settings;

    std::optional<QString> tagged(const QString& key, const QString& tag) const
    {
        const QVariant v = settings.value(key);
        // A missing key gives an invalid QVariant and fails here. So does an unquoted a,b typed
        // into the file by hand, which QSettings reads as a list.
        if (v.typeId() != QMetaType::QString)
            return std::nullopt;
        const QString s = v.toString();
        if (!s.startsWith(tag))
            return std::nullopt;
        return s.mid(tag.size());
    }
    void write(const QString& key, const QString& value)
    {
        settings.setValue(key, value);
        // setValue alone only changes the copy in memory; sync writes it out before the setter
        // returns.
        settings.sync();
    }
};

IniPreferenceStore::IniPreferenceStore(const QString& filePath)
{
    // The folder is created before QSettings is given a path inside it.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    _d = std::make_unique<Impl>(filePath);
}

// Defined here, where Impl is a complete type, as unique_ptr needs that to delete it.
IniPreferenceStore::~IniPreferenceStore() = default;

QString IniPreferenceStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Quillora/preferences.ini");
}

bool IniPreferenceStore::contains(const QString& key) const
{
    // Looks at the key alone and not at the tag, so it can be true for a key whose typed getters
    // give nothing.
    return _d->settings.contains(key);
}

std::optional<QString> IniPreferenceStore::getString(const QString& key) const
{
    return _d->tagged(key, kTextTag);
}

std::optional<bool> IniPreferenceStore::getBool(const QString& key) const
{
    const auto s = _d->tagged(key, kFlagTag);
    if (!s)
        return std::nullopt;
    if (*s == QLatin1String("true"))
        return true;
    if (*s == QLatin1String("false"))
        return false;
    // Any other text after the tag counts as no value rather than as false.
    return std::nullopt;
}

std::optional<QStringList> IniPreferenceStore::getStringList(const QString& key) const
{
    const auto s = _d->tagged(key, kListTag);
    if (!s)
        return std::nullopt;
    return decodeList(*s);
}

void IniPreferenceStore::setString(const QString& key, const QString& value)
{
    _d->write(key, kTextTag + value);
}

void IniPreferenceStore::setBool(const QString& key, bool value)
{
    _d->write(key, kFlagTag + (value ? QStringLiteral("true") : QStringLiteral("false")));
}

void IniPreferenceStore::setStringList(const QString& key, const QStringList& value)
{
    _d->write(key, kListTag + encodeList(value));
}

void IniPreferenceStore::remove(const QString& key)
{
    _d->settings.remove(key);
    _d->settings.sync();
}

QStringList IniPreferenceStore::keys() const
{
    return _d->settings.allKeys();
}

QString IniPreferenceStore::filePath() const
{
    return _d->settings.fileName();
}

PreferenceStore& prefs()
{
    auto& s = installedStore();
    // Made on demand, so after setPrefs(nullptr) the next call opens the default file again.
    if (!s)
        s = std::make_shared<IniPreferenceStore>(IniPreferenceStore::defaultFilePath());
    return *s;
}

void setPrefs(std::shared_ptr<PreferenceStore> store)
{
    installedStore() = std::move(store);
}

} // namespace platform
