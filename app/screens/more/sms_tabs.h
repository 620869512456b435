#pragma once

// The Templates, History and Credits tabs of the staff SMS screen, and the dialog that
// adds a template.

#include "app/services/sms_wallet.h"
#include "app/utils/json.h"
#include "app/widgets/form_dialog.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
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

// --- rules

// One `sms_templates` row; a missing name reads empty, a missing category "general".
struct SmsTemplate {
    QString id;
    QString name;
    QString category;
    std::optional<QString> messageEn;
    std::optional<QString> messageAr;

    // None when the row has no text id.
    static std::optional<SmsTemplate> fromMap(const Json& row);
};
// The categories a template may take, in the dialog's order.
const QStringList& smsTemplateCategories();
// The row a new template stores: trimmed texts, an empty message as null.
Json smsTemplateInsert(const QString& name, const QString& en, const QString& ar, const QString& category);

// One `sms_broadcasts` row as the history shows it.
struct SmsBroadcastRecord {
    QString id;
    QString name;
    QString message;
    QString status; // "draft" when missing
    qint64 recipientCount = 0;
    qint64 sentCount = 0;
    qint64 failedCount = 0;
    QDateTime createdAt;
    std::optional<QDateTime> sentAt;

    // None when the row has no text id or no readable creation time.
    static std::optional<SmsBroadcastRecord> fromMap(const Json& row);
};
// The colour of a broadcast status: sent green, sending amber, failed red, else grey.
QColor smsStatusColor(const QString& status);
// The card's time: the sending time, else the creation time, in the device's local
// time as "d MMM · h:mm a" with English month names.
QString smsHistoryTime(const SmsBroadcastRecord& b);

// A wallet movement's time: `created_at` in the device's local time as "d MMM · HH:mm"
// in the interface language; empty when it cannot be read.
QString smsActivityTime(const Json& entry);
// A wallet movement's amount: "+" and the delta grouped when above 0, else the delta
// grouped (0 when missing).
QString smsDeltaText(const Json& entry);
// The pack's two lines: "5,000 SMS" and "EGP 2,750 · 0.55 EGP per SMS".
QString smsPackTitle(const SmsPack& pack);
QString smsPackPriceLine(const SmsPack& pack);

// --- the tabs

// A tab that lists what one read returns: progress while the first read runs, the list
// after; only the newest read applies, and a failed one keeps the list with a snack.
class SmsListTab : public QWidget {
    Q_OBJECT
public:
    bool loading() const { return _loading; }

signals:
    void loaded();

protected:
    explicit SmsListTab(QWidget* parent);
    virtual void rebuild() = 0;
    // Awaits `read`; when it is still the newest, hands the rows to `keep` and rebuilds.
    // A failure is told as "<failure>: <why>".
    QCoro::Task<> loadRows(QCoro::Task<Json> read, std::function<void(const Json&)> keep, QString failure);

    bool _loading = true;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

class SmsTemplatesTab : public SmsListTab {
    Q_OBJECT
public:
    explicit SmsTemplatesTab(QWidget* parent = nullptr);

    const QList<SmsTemplate>& templates() const { return _templates; }
    QCoro::Task<> _load();
    class SmsAddTemplateDialog* openAddDialog();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void rebuild() override;
    QList<SmsTemplate> _templates;
    QPushButton* _fab = nullptr;
};

class SmsAddTemplateDialog : public FormDialog {
    Q_OBJECT
public:
    SmsAddTemplateDialog(QWidget* parent, std::function<QCoro::Task<>()> reload);

    QLineEdit* nameField() const { return _name; }
    QComboBox* categoryBox() const { return _category; }
    QPlainTextEdit* englishField() const { return _en; }
    QPlainTextEdit* arabicField() const { return _ar; }
    QPushButton* saveButton() const { return _save; }
    bool saving() const { return _saving; }
    QCoro::Task<> _save_();

signals:
    void saveFailed();

private:
    struct Buttons {
        QPushButton* cancel;
        QPushButton* save;
    };
    SmsAddTemplateDialog(QWidget* parent, std::function<QCoro::Task<>()> reload, Buttons b);

    std::function<QCoro::Task<>()> _reload;
    QLineEdit* _name = nullptr;
    QComboBox* _category = nullptr;
    QPlainTextEdit* _en = nullptr;
    QPlainTextEdit* _ar = nullptr;
    QPushButton* _save = nullptr;
    bool _saving = false;
};

class SmsHistoryTab : public SmsListTab {
    Q_OBJECT
public:
    explicit SmsHistoryTab(QWidget* parent = nullptr);

    const QList<SmsBroadcastRecord>& broadcasts() const { return _broadcasts; }
    QCoro::Task<> _load();

private:
    void rebuild() override;
    QList<SmsBroadcastRecord> _broadcasts;
};

class SmsCreditsTab : public QWidget {
    Q_OBJECT
public:
    SmsCreditsTab(std::function<QCoro::Task<>()> loadBalance, QWidget* parent = nullptr);

    // The wallet last read by the screen (none while not read yet).
    void setWallet(const std::optional<Json>& wallet);
    const std::optional<Json>& wallet() const { return _wallet; }
    std::optional<int> buying() const { return _buying; }
    QList<QPushButton*> buyButtons() const;
    // The payment page last opened, shown under the packs.
    const QUrl& lastCheckout() const { return _lastCheckout; }

    // Starts the purchase of a pack; ignored while another one is starting.
    QCoro::Task<> _buy(int packSize);
    QCoro::Task<> _refresh();

signals:
    void purchaseFinished(bool opened);

private:
    void rebuild();
    std::function<QCoro::Task<>()> _loadBalance;
    std::optional<Json> _wallet;
    std::optional<int> _buying;
    QUrl _lastCheckout;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
