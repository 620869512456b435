#pragma once

// One employee's whole record: a header with photo, name, job title and pay, and the
// tabs Info, Documents, Bank and Allowances. Record edits go through the edit approval
// (applied at once for owner and gm, queued otherwise); the photo, documents, bank
// accounts and allowances are written directly.

#include "app/domain/hr/employee_model.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

#include <qcorotask.h>

class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace app {

class EmployeeFullProfileScreen : public QWidget {
    Q_OBJECT
public:
    EmployeeFullProfileScreen(QString employeeId, QString displayName, QWidget* parent = nullptr);

    // Whether an edit applies at once (owner and gm) or is filed for approval; tests
    // replace it.
    static std::function<bool()>& applyAtOnce();

    static const QStringList& documentTypes();
    static const QStringList& bankNames();
    static const QStringList& allowanceTypes();

    bool loading() const { return _loading; }
    const Json& record() const { return _emp; }
    const QString& photoLink() const { return _photoUrl; }
    const Rows& documents() const { return _docs; }
    const Rows& banks() const { return _banks; }
    const Rows& allowances() const { return _allowances; }
    void setTab(int i);

    QCoro::Task<> _load();
    QCoro::Task<> _uploadPhoto();
    QCoro::Task<> _uploadDocument(QString type);
    QCoro::Task<> _openDoc(QString path);
    platform::ui::BottomSheet* _editEmployee();
    platform::ui::BottomSheet* _addBankAccount();
    platform::ui::BottomSheet* _addAllowance();
    // The edit sheet's submit with the typed texts by column.
    QCoro::Task<> _submitEdit(QMap<QString, QString> typed, QPointer<platform::ui::BottomSheet> sheet);
    QCoro::Task<> _saveBank(QString bank, QString account, QPointer<platform::ui::BottomSheet> sheet);
    QCoro::Task<> _saveAllowance(QString type, QString amount, QPointer<platform::ui::BottomSheet> sheet);

signals:
    void loaded();
    void saved();

private:
    void rebuild();
    // Runs `write` with _writing held. Done, the sheet (if one) closes and the profile is
    // read again; failed, `failure` + why is said on the sheet, or on the screen.
    QCoro::Task<> _write(
        std::function<QCoro::Task<>()> write, QPointer<platform::ui::BottomSheet> sheet, QString failure);
    QWidget* _header();
    QWidget* _infoTab();
    QWidget* _documentsTab();
    QWidget* _bankTab();
    QWidget* _allowancesTab();

    QString _id, _name;
    bool _loading = true;
    bool _writing = false;
    Json _emp = Json::object();
    QString _photoUrl;
    QPixmap _photo;
    Rows _docs, _banks, _allowances;
    int _tab = 0;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
};

} // namespace app
