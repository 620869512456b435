#pragma once

// The signed-in user's account details from the session and, when an employee record
// carries the user's e-mail address, that employee's phone, position and start date;
// a button leads to the employee self-service page. It changes nothing.

#include "app/utils/json.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// The letter in the avatar circle: the owner name's first letter upper-cased, or "O".
QString profileInitial(const QString& ownerName);

class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfileScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const std::optional<Json>& employee() const { return _employee; }
    const std::optional<QString>& failure() const { return _failure; }

    QCoro::Task<> _loadProfile();

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _infoCard(const QList<QPair<QString, QString>>& rows, const QString& name);

    bool _loading = true;
    std::optional<Json> _employee;
    std::optional<QString> _failure;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
