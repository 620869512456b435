#pragma once

// The staff SMS screen: texts the company's own staff (all of them, one branch or one
// department) from the SMS wallet, keeps message templates, lists past broadcasts and
// sells credit packs. Four tabs under a dark band with the balance: Compose, Templates,
// History and Credits.

#include "app/utils/json.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcorotask.h>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace platform::ui {
class TextBlock;
} // namespace platform::ui

namespace app {

class SmsCreditsTab;
class SmsHistoryTab;
class SmsTemplatesTab;

// --- rules of the compose tab

// The departments a staff SMS may go to, in their order; shown as written.
const QStringList& smsDepartments();
// The line under the message: its length in UTF-16 code units, " chars · ", its SMS
// parts and " SMS" (of the text as typed).
QString smsComposeCountLine(const QString& typed);
// Whether the recipients are fully chosen: "Branch" and "Dept" need their branch or
// department before anything is estimated or sent.
bool smsTargetReady(const QString& targetType, const QString& branchId, const QString& department);
// "Sent to N recipients", with " (F failed)" when some failed.
QString smsStaffResultText(qint64 sent, qint64 failed);

// --- the screen

class SmsComposeTab;

class SmsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SmsScreen(QWidget* parent = nullptr);
    ~SmsScreen() override;

    // State, for tests.
    const std::optional<Json>& wallet() const { return _wallet; }
    qint64 balance() const { return _balance; }
    QTabBar* tabBar() const { return _tabBar; }
    SmsComposeTab* composeTab() const { return _compose; }
    SmsTemplatesTab* templatesTab() const { return _templates; }
    SmsHistoryTab* historyTab() const { return _history; }
    SmsCreditsTab* creditsTab() const { return _credits; }
    QString balanceLine() const;

    // Reads the wallet; a failure keeps the wallet and balance and shows nothing.
    QCoro::Task<> _loadBalance();

signals:
    void walletLoaded();

private:
    void showBalance();

    std::optional<Json> _wallet;
    qint64 _balance = 0;
    quint64 _walletGeneration = 0;
    platform::ui::TextBlock* _balanceText = nullptr;
    QTabBar* _tabBar = nullptr;
    QStackedWidget* _stack = nullptr;
    SmsComposeTab* _compose = nullptr;
    SmsTemplatesTab* _templates = nullptr;
    SmsHistoryTab* _history = nullptr;
    SmsCreditsTab* _credits = nullptr;
};

// The compose tab: name, recipients, language, message and the send button.
class SmsComposeTab : public QWidget {
    Q_OBJECT
public:
    SmsComposeTab(std::function<QCoro::Task<>()> loadBalance, QWidget* parent = nullptr);

    // State, for tests.
    const QString& targetType() const { return _targetType; }
    const QString& targetBranch() const { return _branchId; }
    const QString& targetDept() const { return _dept; }
    const QString& language() const { return _lang; }
    bool sending() const { return _sending; }
    qint64 estimate() const { return _estimate; }
    const Rows& branches() const { return _branches; }
    bool ready() const { return smsTargetReady(_targetType, _branchId, _dept); }
    QLineEdit* nameField() const { return _name; }
    QPlainTextEdit* messageField() const { return _message; }
    QPushButton* sendButton() const { return _sendButton; }
    QString countLine() const;

    void setTargetType(const QString& type);
    void setTargetBranch(const QString& branchId);
    void setTargetDept(const QString& department);
    void setLanguage(const QString& lang);

    QCoro::Task<> _loadBranches();
    QCoro::Task<> _estimateCount();
    // Sends the broadcast; a second call while one runs does nothing.
    QCoro::Task<> _send();

signals:
    void estimated();
    void sendFinished();

private:
    void _build();
    void _refreshTarget();
    void _refreshTargetChoices();
    void _refreshLanguage();
    void _refreshButton();

    std::function<QCoro::Task<>()> _loadBalanceFn;
    QString _targetType = QStringLiteral("all_employees");
    QString _branchId;
    QString _dept;
    QString _lang = QStringLiteral("en");
    bool _sending = false;
    qint64 _estimate = 0;
    quint64 _estimateGeneration = 0;
    Rows _branches;

    QLineEdit* _name = nullptr;
    QWidget* _targets = nullptr;
    QWidget* _branchBox = nullptr;
    QComboBox* _branchPick = nullptr;
    QWidget* _deptBox = nullptr;
    QComboBox* _deptPick = nullptr;
    platform::ui::TextBlock* _estimateText = nullptr;
    platform::ui::TextBlock* _gateText = nullptr;
    QWidget* _langRow = nullptr;
    QPlainTextEdit* _message = nullptr;
    platform::ui::TextBlock* _count = nullptr;
    QPushButton* _sendButton = nullptr;
};

} // namespace app
