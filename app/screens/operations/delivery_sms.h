#pragma once

// The SMS tab of the delivery screen: an offer sent by SMS to delivery guests chosen by
// the brand and branch of their last order, picked one by one or all at once, plus
// numbers typed in; either one message for all, or one voucher per guest with its link.

#include "app/utils/json.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace app {

class NumberField;

class DeliveryScreen;

// --- rules

struct DlvAudience {
    QStringList brands; // "All" first, then the distinct last brands, sorted
    QStringList branches; // "All" first, then the distinct last branches of the brand's guests
    Rows listed; // at most 300
};
inline constexpr int kDlvAudienceCap = 300;
DlvAudience dlvAudience(const Rows& customers, const QString& brand, const QString& branch);
// The selection in its order, then the typed numbers (comma-separated, trimmed, empty
// parts skipped); a number already a recipient is not added again.
QStringList dlvRecipients(const QStringList& selection, const QString& extra);
// Select all: when every listed phone is selected, they are removed; otherwise every
// listed phone is added (phones already selected keep their place).
QStringList dlvToggleAll(const QStringList& selection, const Rows& listed);
// "Broadcast sent", with " (12)" when the answer is a map holding `sent`.
QString dlvBroadcastDone(const Json& answer);

// --- the tab

class DeliverySmsTab : public QWidget {
    Q_OBJECT
public:
    explicit DeliverySmsTab(DeliveryScreen* screen);

    // Form state, for tests.
    QStringList selection() const { return _selection; }
    QString brandFilter() const { return _brand; }
    QString branchFilter() const { return _branch; }
    bool voucherMode() const { return _voucherMode; }
    bool sending() const { return _sending; }
    DlvAudience audience() const;

    void setBrandFilter(const QString& brand);
    void setBranchFilter(const QString& branch);
    void setVoucherMode(bool on);
    void toggle(const QString& phone);
    void selectAll();
    void clearSelection();
    // Sends the broadcast or the voucher run; a second call while one runs does nothing.
    QCoro::Task<> _send();

signals:
    void sent(bool ok);

private:
    void _buildForm();
    void _rebuildAudience();
    // The count of picked and shown guests with the select-all and clear chips.
    QWidget* _counterRow();
    void _setSending(bool busy);

    QPointer<DeliveryScreen> _screen;
    QStringList _selection;
    QString _brand = QStringLiteral("All");
    QString _branch = QStringLiteral("All");
    bool _voucherMode = false;
    QString _voucherBrand;
    QString _scope = QStringLiteral("food");
    bool _sending = false;

    QVBoxLayout* _col = nullptr;
    QWidget* _modeRow = nullptr;
    QWidget* _messageBox = nullptr;
    QWidget* _voucherBox = nullptr;
    QPlainTextEdit* _message = nullptr;
    QLineEdit* _extra = nullptr;
    NumberField* _discount = nullptr;
    NumberField* _days = nullptr;
    QWidget* _audienceBox = nullptr;
    QWidget* _counter = nullptr;
    QStringList _listedPhones; // the phones of the guests listed
    QScrollArea* _scroll = nullptr;
    QPushButton* _sendButton = nullptr;
};

} // namespace app
