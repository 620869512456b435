#pragma once

// The tenant's own record: its name, the list of brand names and the three
// integration switches the session answers from. Nothing can be saved until the row
// has loaded, so a failed load never writes empty values over the stored ones.

#include "app/utils/json.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

// The switch keys in the order the screen lists them.
const QStringList& tenantSwitchKeys();
// The effective value of a switch: true when the working map holds true; the session's
// answer (`sessionValue`) when the key is absent or null; off for any other value.
bool tenantFlag(const Json& working, const QString& key, bool sessionValue);
// The features object to write: the working map with every known switch set to its
// effective value; other keys carried through unchanged.
Json tenantFeaturesToWrite(const Json& working, const std::function<bool(const QString&)>& session);
// Adds a trimmed brand unless empty or already listed (exact comparison); true when added.
bool tenantAddBrand(QStringList& brands, const QString& typed);

class TenantSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit TenantSettingsScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    bool loaded() const { return _loaded; }
    bool saving() const { return _saving; }
    const QStringList& brands() const { return _brands; }
    const Json& features() const { return _features; }
    QLineEdit* nameField() const { return _name; }
    QLineEdit* brandField() const { return _newBrand; }
    QPushButton* saveButton() const { return _saveButton; }

    QCoro::Task<> _load();
    bool _flag(const QString& key) const;
    void _addBrand();
    void removeBrand(const QString& brand);
    void setSwitch(const QString& key, bool on);
    QCoro::Task<> _save();

signals:
    void loadFinished(bool ok);
    void saveFinished(bool ok);

private:
    void rebuild();

    bool _loading = true;
    bool _loaded = false;
    bool _saving = false;
    QString _nameText;
    QString _newBrandText;
    QStringList _brands;
    Json _features = Json::object();
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QLineEdit* _name = nullptr;
    QLineEdit* _newBrand = nullptr;
    QPushButton* _saveButton = nullptr;
};

} // namespace app
