#pragma once

// The way in for a person who works for a company already on the system but has no
// account yet: find the company by name, then ask for an account (confirmed by an SMS
// code) or check a request filed earlier. Light look on paper. Everything goes through
// the "access-request" edge function; nothing is stored on the device.

#include "app/utils/json.h"

#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace app {

namespace signin {
class FrostField;
}
namespace paper {
class ErrorBox;
class Menu;
class PrimaryButton;
}

class CompanyAccessScreen : public QWidget {
    Q_OBJECT
public:
    explicit CompanyAccessScreen(const std::optional<QString>& companyCode = std::nullopt, QWidget* parent = nullptr);

    // Shows a step and clears the error.
    void _go(const QString& step);
    // One step back; false in "find" (the screen is then left).
    bool _back();
    void _lookup();
    void _requestCode();
    void _sendCode(const QString& purpose);
    void _submit();
    void _checkStatus();

    QString step() const { return _step; }
    bool busy() const { return _busy; }
    QString error() const { return _error; }
    const Json& company() const { return _company; }
    const Rows& branches() const { return _branches; }
    std::optional<QString> branchId() const { return _branchId; }
    void setBranchId(const std::optional<QString>& id) { _branchId = id; }
    void setPosition(const std::optional<QString>& p) { _position = p; }
    const Json& statusAnswer() const { return _statusAnswer; }
    // The text fields, by their label.
    signin::FrostField* companyField() const { return _companyName; }
    signin::FrostField* fullNameField() const { return _fullName; }
    signin::FrostField* emailField() const { return _email; }
    signin::FrostField* phoneField() const { return _phone; }
    signin::FrostField* codeField() const { return _code; }
    signin::FrostField* employeeCodeField() const { return _employeeCode; }
    // The page now shown.
    QWidget* page() const { return _page; }

signals:
    void stepChanged(const QString& step);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QString _tid() const;
    QString _reason(const QString& code) const;
    void _call(const Json& body, std::function<void(std::optional<Json>)> then);
    void _refuse(const std::optional<Json>& answer);
    void _render();
    QWidget* _content();
    QWidget* _find();
    QWidget* _companyPage();
    QWidget* _requestForm();
    QWidget* _codeStep(const QString& label, std::function<void()> action);
    QWidget* _sent();
    QWidget* _statusPhone();
    QWidget* _statusView();
    void _leave();

    std::optional<QString> _companyCode;
    bool _opened = false;
    QString _step = QStringLiteral("find");
    bool _busy = false;
    QString _error;
    Json _company;
    Rows _branches;
    std::optional<QString> _branchId;
    std::optional<QString> _position;
    Json _statusAnswer;

    signin::FrostField* _companyName;
    signin::FrostField* _fullName;
    signin::FrostField* _email;
    signin::FrostField* _phone;
    signin::FrostField* _code;
    signin::FrostField* _employeeCode;
    QVBoxLayout* _column;
    QWidget* _page = nullptr;
    paper::ErrorBox* _errorBox;
    QList<QWidget*> _busyControls;
    QList<paper::PrimaryButton*> _primaries;
};

} // namespace app
