#pragma once

// The device's local key-value preference store. One store per process, installed
// once: the program uses an INI file in the user's configuration folder; tests install
// a store of their own (a memory store or an INI file in a temporary folder).
//
// Values are text, flags and lists of text. A read of a missing key, or of a key that
// holds another kind of value, gives nothing, and the caller takes its default.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace platform {

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    virtual bool contains(const QString& key) const = 0;
    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual std::optional<bool> getBool(const QString& key) const = 0;
    virtual std::optional<QStringList> getStringList(const QString& key) const = 0;

    // Each write is on disk when it returns.
    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void setBool(const QString& key, bool value) = 0;
    virtual void setStringList(const QString& key, const QStringList& value) = 0;
    virtual void remove(const QString& key) = 0;

    virtual QStringList keys() const = 0;
};

// Kept in memory only; the test double.
class MemoryPreferenceStore final : public PreferenceStore {
public:
    bool contains(const QString& key) const override { return _values.contains(key); }
    std::optional<QString> getString(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    std::optional<QStringList> getStringList(const QString& key) const override;
    void setString(const QString& key, const QString& value) override { _values.insert(key, value); }
    void setBool(const QString& key, bool value) override { _values.insert(key, value); }
    void setStringList(const QString& key, const QStringList& value) override { _values.insert(key, value); }
    void remove(const QString& key) override { _values.remove(key); }
    QStringList keys() const override { return _values.keys(); }

private:
    QMap<QString, QVariant> _values;
};

// An INI file read and written through QSettings. Lists are kept as JSON array text so
// that empty lists, single elements and elements holding commas read back exactly.
class IniPreferenceStore final : public PreferenceStore {
public:
    explicit IniPreferenceStore(const QString& filePath);
    ~IniPreferenceStore() override;

    // <user config folder>/Quillora/preferences.ini
    static QString defaultFilePath();

    bool contains(const QString& key) const override;
    std::optional<QString> getString(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    std::optional<QStringList> getStringList(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void setBool(const QString& key, bool value) override;
    void setStringList(const QString& key, const QStringList& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;

    QString filePath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _d;
};

// The installed store; the INI file at its default path unless replaced.
PreferenceStore& prefs();
// Replaces the installed store; nullptr restores the default INI file.
void setPrefs(std::shared_ptr<PreferenceStore> store);

} // namespace platform
