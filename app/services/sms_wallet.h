#pragma once

// The prepaid SMS wallet and the one way every screen sends an SMS broadcast: the
// wallet read, the broadcast record in `sms_broadcasts`, the hand-over to the
// `sms-broadcast` edge function and the payment page of a credit pack. The wallet
// itself changes only on the backend; nothing here writes it.

#include "app/utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcorotask.h>

namespace app {

// --- the wallet

// The `sms_wallet` answer as the screens read it: each number cut to a whole number
// (0 when missing or not a number), the history as given (empty when missing).
struct SmsWallet {
    qint64 balance = 0;
    qint64 allowance = 0;
    qint64 usedMonth = 0;
    Rows history;

    static SmsWallet fromJson(const Json& answer);
};

// A whole number of an answer's key: numbers cut toward zero, numeric text read the
// same way, anything else 0.
qint64 smsWhole(const Json& object, std::string_view key);

// The label of a wallet movement's reason, through the translation lookup; "SMS sent"
// for any reason the wallet does not name.
QString smsReasonLabel(const QString& reason);

// The free SMS every active branch gets each month.
inline constexpr int kSmsMonthlyAllowance = 100;

// One credit pack: its size in SMS and its price in Egyptian pounds.
struct SmsPack {
    int size = 0;
    int price = 0;
};
// The three packs, smallest first.
const QList<SmsPack>& smsPacks();
// The price per SMS with two decimals ("0.55").
QString smsPackPerSms(const SmsPack& pack);

// Reads the wallet (RPC `sms_wallet`).
QCoro::Task<Json> readSmsWallet();

// --- sending

// What came of handing a broadcast to `sms-broadcast`.
struct SmsDelivery {
    qint64 sent = 0;
    qint64 failed = 0;
    // The answer carried a numeric `sent`; without one the send failed as a whole.
    bool answered = false;
    // The backend refused for want of credits: `needed` and `balance` as it gave them.
    bool insufficient = false;
    Json needed = nullptr;
    Json balance = nullptr;
    // The failure's own text when the call failed.
    QString error;

    // At least one message went out.
    bool anySent() const { return sent >= 1; }
};

// Reads a successful answer of `sms-broadcast` for a send to `phoneCount` phones. Only
// an object with a numeric `sent` is an answer (a missing `failed` counts 0); anything
// else (an empty object, a list, text) is a failed send: every phone failed, none sent.
// An object whose `error` is "insufficient_credits" is the refusal for want of credits.
SmsDelivery smsDeliveryOf(const Json& answer, qint64 phoneCount);

// Calls `sms-broadcast` for the record `broadcastId`; never fails: a refusal for want of
// credits and every other failure come back as the delivery's fields.
QCoro::Task<SmsDelivery> deliverSmsBroadcast(
    QString broadcastId, QString message, QStringList phones, QString lang);

// Inserts one `sms_broadcasts` row (status "sending" is the caller's) and gives its id.
QCoro::Task<QString> createSmsBroadcast(Json row);
// Writes the final fields of a broadcast record by id.
QCoro::Task<> finishSmsBroadcast(QString broadcastId, Json values);

// The status a finished broadcast takes: "sent" only when at least one message went out.
QString smsFinalStatus(const SmsDelivery& d);
// The device's local clock now, as ISO-8601 text without a zone ("2026-03-07T14:05:09").
QString smsLocalStamp();

// "Not enough SMS credits: needs N, you have M. " and `tail`, each word group through
// the translation lookup; the two figures as they came.
QString smsInsufficientText(const Json& needed, const Json& balance, const QString& tail);

// --- credit packs

// The body of `create-checkout-session` for a pack.
Json smsCheckoutBody(int packSize, const QString& tenantId, const QString& email);
// The payment page of an answer: its `url` when that is a well-formed https address;
// an empty address otherwise (no url, another scheme, a user name in it).
QUrl smsCheckoutUrlOf(const Json& answer);
// Asks for the payment page of a pack and gives its address; fails with "no checkout
// url" when the answer names no https page.
QCoro::Task<QUrl> requestSmsCheckout(int packSize);

} // namespace app
