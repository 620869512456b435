#pragma once

// The tenant's register of devices: phones that registered for notifications and
// devices entered by hand, with type, platform, version, branch and last activity;
// filtered by active and inactive; devices added through a dialog and deregistered
// (marked inactive).

#include "app/utils/json.h"
#include "app/widgets/form_dialog.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

struct Device {
    QString id;
    QString name;
    QString type;
    std::optional<QString> platform;
    std::optional<QString> appVersion;
    std::optional<QString> notes;
    bool active = true;
    QDateTime registeredAt;
    std::optional<QDateTime> lastSeen;
    std::optional<QString> branchName;

    // Throws when the row has no id or no readable registered_at.
    static Device fromMap(const Json& row);
};

QColor deviceTypeColor(const QString& type);
// "Just now", "<n>m ago", "<n>h ago", "<n>d ago", else "d MMM yyyy".
QString deviceTimeAgo(const QDateTime& at, const QDateTime& nowUtc);
// The confirmation text of a deregistration: what it does, without promising a sign-out.
QString deviceDeregisterText(const QString& name);
// A type or platform choice of the add dialog: the code as written in English, its word in Arabic.
QString deviceChoiceText(const QString& code);
// The row the add dialog inserts; none when the trimmed name is empty.
std::optional<Json> deviceInsertRow(const QString& name, const QString& type, const QString& platform,
    const QString& version, const std::optional<QString>& branchId, const QString& notes,
    const QDateTime& nowLocal);

class DevicesScreen : public QWidget {
    Q_OBJECT
public:
    explicit DevicesScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const QList<Device>& devices() const { return _devices; }
    QString filter() const { return _filter; }
    int countShown() const;
    void setFilter(const QString& f);

    QCoro::Task<> _load();
    QCoro::Task<bool> _deregister(QString id);
    QCoro::Task<> _addDevice();
    class AddDeviceDialog* addDialog() const { return _dialog; }

signals:
    void loaded();
    void deregistered(bool ok);

private:
    void rebuild();
    QWidget* _card(const Device& d);
    void confirmDeregister(const Device& d);

    bool _loading = true;
    QList<Device> _devices;
    QString _filter = QStringLiteral("active");
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _bar = nullptr;
    QWidget* _body = nullptr;
    QPointer<AddDeviceDialog> _dialog;
};

class AddDeviceDialog : public FormDialog {
    Q_OBJECT
public:
    AddDeviceDialog(QWidget* parent, const Rows& branches, std::function<QCoro::Task<>()> reload);

    QLineEdit* nameField() const { return _name; }
    QLineEdit* versionField() const { return _version; }
    QPlainTextEdit* notesField() const { return _notes; }
    QComboBox* typeBox() const { return _type; }
    QComboBox* platformBox() const { return _platform; }
    QComboBox* branchBox() const { return _branch; }
    QPushButton* registerButton() const { return _register; }
    bool saving() const { return _saving; }

    QCoro::Task<> _save();

signals:
    void saveFinished(bool ok);

private:
    struct Parts;
    AddDeviceDialog(QWidget* parent, const Rows& branches, std::function<QCoro::Task<>()> reload, Parts p);

    std::function<QCoro::Task<>()> _reload;
    bool _saving = false;
    QLineEdit* _name = nullptr;
    QLineEdit* _version = nullptr;
    QPlainTextEdit* _notes = nullptr;
    QComboBox* _type = nullptr;
    QComboBox* _platform = nullptr;
    QComboBox* _branch = nullptr;
    QPushButton* _register = nullptr;
};

} // namespace app
