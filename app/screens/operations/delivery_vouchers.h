#pragma once

// Delivery vouchers: the voucher's derived state, its public link and SMS text, and the
// Vouchers tab of the delivery screen with the voucher sheet, the voucher SMS, the
// redemption against a photo and the new-voucher form.

#include "app/utils/json.h"
#include "app/core/widgets/number_field.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>

#include <qcorotask.h>

class QWidget;

namespace app {

class DeliveryScreen;

// --- rules

// "used" (status "redeemed"), "expired" (an expiry before now) or "active" (any other
// case, a missing or unreadable expiry included).
QString dlvVoucherState(const Json& voucher, const QDateTime& nowUtc);
QColor dlvVoucherColour(const QString& state);
QString dlvVoucherBadge(const QString& state); // "ACTIVE", "USED", "EXPIRED"
// The scope keys in chip order, and their labels ("" for any other key).
inline constexpr const char* kDlvScopes[] = { "food", "drinks", "all" };
QString dlvScopeLabel(const QString& scope);
// The label, or the raw scope text for any other key (the list and the sheet).
QString dlvScopeShown(const QString& scope);
// The discount to the nearest whole number, halves up.
qint64 dlvWholeDiscount(double pct);
// The public voucher page with the token as its "token" query value, percent-encoded.
// Empty unless the page address is an https address.
QString dlvVoucherLink(const QString& token, const QString& pageUrl);
// The configured page (AppConfig::voucherPageUrl; a placeholder page in demo mode).
QString dlvVoucherLink(const QString& token);
// What is said when no voucher page is set up: "Could not send: the voucher page
// address is not set up", translated.
QString dlvNoVoucherPageText();
// "Your <brand> voucher: 13% off Food only. Valid until 2026-03-05. View: <link>"; the
// date is the local calendar date of the expiry, "Limited time" without a readable one.
QString dlvVoucherSmsText(const QString& brand, double discountPct, const QString& scope,
    const QString& expiresAt, const QString& link);
QString dlvVoucherSmsText(const Json& voucher);
// The object name of a redemption photo: "<prefix>_<epoch ms>.<ext>", the prefix
// reduced to safe characters.
QString dlvProofObjectName(const QString& prefix, qint64 epochMs, const QString& extension);
inline const QString kDlvProofBucket = QStringLiteral("voucher-proofs");

// The inputs of one voucher insert.
struct DeliveryVoucherDraft {
    QString brand;
    QString guestName;
    QString guestPhone;
    double discountPct = 20;
    QString scope = QStringLiteral("food");
    int validDays = 14;
};
// The insert row (expiry = now + days × 24 h in UTC).
Json dlvVoucherRow(const DeliveryVoucherDraft& d, const QDateTime& nowUtc);
// Inserts one voucher and answers the created row (id, token and the voucher columns).
QCoro::Task<Json> dlvInsertVoucher(DeliveryVoucherDraft draft);
// Sends one SMS through notify-sms ("lang" is always "en"); the answer as it came.
QCoro::Task<Json> dlvNotifySms(QStringList phones, QString message, QString reason);
// Uploads a photo under a generated name with the content type read from its bytes;
// answers the object name. Bytes that are no image are refused.
QCoro::Task<QString> dlvUploadProof(QByteArray photo, QString prefix);
// Marks the voucher redeemed only while it is still active: false when no active row
// matched (someone redeemed it already). Uploads the photos first.
QCoro::Task<bool> dlvRedeemVoucher(
    QString id, QByteArray voucherPhoto, std::optional<QByteArray> chequePhoto);

// What a voucher's typed numbers take: the discount an amount, the valid days a whole
// number (blank for the default).
NumberRules dlvDiscountRules();
NumberRules dlvDaysRules();
// The valid days typed: 14 when blank, nullopt when not a whole number up to ten years.
std::optional<int> dlvValidDays(const QString& days);
// The refusal of valid days that do not read, as shown under the field.
QString dlvDaysRefusal();

// The typed values of the new-voucher form: the draft, or the message that refuses it
// and the field it is about ("discount", "days", or empty for another).
struct DlvFormCheck {
    std::optional<DeliveryVoucherDraft> draft;
    QString refusal;
    QString field;
};
DlvFormCheck dlvCheckVoucherForm(const QString& brand, const QString& discount, const QString& days,
    const QString& scope, const QString& name, const QString& phone);

// --- the Vouchers tab and its flows, on the delivery screen's state

class DeliveryVouchers : public QObject {
    Q_OBJECT
public:
    explicit DeliveryVouchers(DeliveryScreen* screen);

    QWidget* vouchersTab();
    void _voucherDetail(const Json& voucher);
    // Sends the voucher's SMS; a second call for a voucher whose SMS is in flight does
    // nothing. True when sent.
    QCoro::Task<bool> _sendVoucherSms(Json voucher);
    void _redeemVoucher(const Json& voucher);
    void startNewVoucher();
    // Creates one voucher from the form's values, reloads and opens its sheet. A second
    // call while one runs does nothing and answers none.
    QCoro::Task<std::optional<Json>> _createVoucher(DeliveryVoucherDraft draft);
    bool creating() const { return _creating; }

signals:
    void smsFinished(bool ok);
    void redeemFinished(bool ok);
    void created(const Json& row);

private:
    QPointer<DeliveryScreen> _screen;
    bool _creating = false;
    QSet<QString> _smsInFlight;
};

} // namespace app
