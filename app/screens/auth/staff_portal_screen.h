#pragma once

// "My HR" for an employee without an account: a phone number, a 6-digit SMS code,
// then the latest payslip, this month's attendance, leave balances with recent
// requests and upcoming shifts. It only reads, and stores nothing on the device.

#include "app/utils/json.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace app {

namespace signin {
class FrostField;
}
namespace paper {
class PrimaryButton;
class TextButton;
}

class StaffPortalScreen : public QWidget {
    Q_OBJECT
public:
    explicit StaffPortalScreen(QWidget* parent = nullptr);

    void _send();
    void _verify();
    void _reset();
    void changeNumber();
    // Shows the data page for an accepted "verify" answer.
    void _showData(const Json& answer);

    QString step() const { return _step; }
    bool busy() const { return _busy; }
    const Json& data() const { return _data; }
    QString greetingName() const { return _greetingName; }
    signin::FrostField* phoneField() const { return _phone; }
    signin::FrostField* codeField() const { return _code; }
    // The last message shown, and its colour.
    QString lastMessage() const { return _lastMessage; }
    QColor lastMessageColor() const { return _lastColor; }
    // The data page, built for the last "verify" answer.
    QWidget* dataPage() const { return _dataPage; }

signals:
    void stepChanged(const QString& step);

private:
    void _snack(const QString& text, const QColor& color);
    void _render();
    void _setStep(const QString& step);
    QWidget* _authView();
    QWidget* _dataView();
    QWidget* _payslipCard(QWidget* parent);
    QWidget* _attendanceCard(QWidget* parent);
    QWidget* _leaveCard(QWidget* parent);
    QWidget* _shiftsCard(QWidget* parent);
    QWidget* _card(const QString& title, QWidget* body, const QString& trailing, QWidget* parent);

    QString _step = QStringLiteral("phone");
    bool _busy = false;
    QString _greetingName;
    Json _data;
    QString _lastMessage;
    QColor _lastColor;

    QStackedWidget* _pages;
    QWidget* _auth;
    QWidget* _dataPage = nullptr;
    QLabel* _line;
    signin::FrostField* _phone;
    signin::FrostField* _code;
    paper::PrimaryButton* _sendButton;
    paper::PrimaryButton* _verifyButton;
    paper::TextButton* _changeNumber;
};

} // namespace app
