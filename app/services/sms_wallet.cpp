/*
 * Reads SMS credit figures and carries broadcasts and pack purchases to the backend, turning
 * loosely typed JSON answers into plain values. A broadcast takes three steps that the caller must
 * run in order: createSmsBroadcast yields the record id, deliverSmsBroadcast sends under it, and
 * finishSmsBroadcast stores the outcome. Delivery reports a failed call inside its result, whereas
 * the other backend calls let exceptions reach the caller. A purchase builds its request with
 * smsCheckoutBody and accepts the answer only through smsCheckoutUrlOf.
 */
#include "app/services/sms_wallet.h"

#include "app/app_state.h"
#include "app/l10n/translations.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"

#include <cmath>
#include <stdexcept>

namespace app {

namespace {

// A value that wholeNumber declines becomes 0, as does text that does not parse or is not finite;
// the text "12.7" gives 12.
qint64 smsWholeOf(const Json& v)
{
    if (v.is_number())
        return wholeNumber(v.get<double>()).value_or(0);
    if (v.is_string()) {
        const std::optional<double> n = parseNum(toText(v));
        return n && std::isfinite(*n) ? wholeNumber(*n).value_or(0) : 0;
    }
    return 0;
}

} // namespace

qint64 smsWhole(const Json& object, std::string_view key)
{
    return smsWholeOf(rowField(object, key));
}

SmsWallet SmsWallet::fromJson(const Json& answer)
{
    SmsWallet w;
    w.balance = smsWhole(answer, "balance");
    w.allowance = smsWhole(answer, "allowance");
    w.usedMonth = smsWhole(answer, "used_month");
    w.history = rowsOf(rowField(answer, "history"));
    return w;
}

QString smsReasonLabel(const QString& reason)
{
    // The table is built once and holds the untranslated texts. Translation runs on each call, so
    // the labels are not frozen in the language of the first one.
    static const QList<QPair<QString, QString>> labels {
        { QStringLiteral("monthly_allowance"), QStringLiteral("Free monthly SMS") },
        { QStringLiteral("allowance_expired"), QStringLiteral("Unused free SMS expired") },
        { QStringLiteral("stripe_pack"), QStringLiteral("SMS pack bought") },
        { QStringLiteral("manual_grant"), QStringLiteral("Credits added") },
        { QStringLiteral("topup"), QStringLiteral("Credits added") },
        { QStringLiteral("broadcast"), QStringLiteral("Broadcast") },
        { QStringLiteral("scheduled_report"), QStringLiteral("Scheduled report") },
    };
    for (const auto& [key, label] : labels)
        if (key == reason)
            return app::tr(label);
    return app::tr(QStringLiteral("SMS sent"));
}

const QList<SmsPack>& smsPacks()
{
    // Size comes first, then price; per SMS the packs work out at 0.60, 0.55 and 0.50.
    static const QList<SmsPack> packs { { 1000, 600 }, { 5000, 2750 }, { 20000, 10000 } };
    return packs;
}

QString smsPackPerSms(const SmsPack& pack)
{
    if (pack.size <= 0)
        return QStringLiteral("0.00");
    // Both figures become doubles before dividing, since 600 / 1000 in whole numbers would be 0.
    return QString::number(roundHalfAway(double(pack.price) / double(pack.size), 2), 'f', 2);
}

// Hands back the raw answer; SmsWallet::fromJson is the step that makes numbers of it.
QCoro::Task<Json> readSmsWallet()
{
    const Json answer
        = co_await platform::backend::BackendClient::instance().rpc(QStringLiteral("sms_wallet"));
    co_return answer;
}

SmsDelivery smsDeliveryOf(const Json& answer, qint64 phoneCount)
{
    SmsDelivery d;
    const Json& sent = rowField(answer, "sent");
    // Stricter than smsWholeOf: a `sent` given as the text "12" does not count as an answer here,
    // though the helper could read it.
    if (!answer.is_object() || !sent.is_number()) {
        d.failed = phoneCount;
        // A refusal for want of credits may also come back as a plain answer.
        if (rowText(answer, "error") == QLatin1String("insufficient_credits")) {
            d.insufficient = true;
            d.needed = rowField(answer, "needed");
            d.balance = rowField(answer, "balance");
        }
        return d;
    }
    // Both counts are taken as reported and not compared with phoneCount: `sent` 8 without
    // `failed` for 10 phones gives 8 and 0.
    d.answered = true;
    d.sent = smsWholeOf(sent);
    d.failed = smsWholeOf(rowField(answer, "failed"));
    return d;
}

// The parameters are held by value because the coroutine may still be suspended after the caller's
// own strings are gone.
QCoro::Task<SmsDelivery> deliverSmsBroadcast(
    QString broadcastId, QString message, QStringList phones, QString lang)
{
    Json list = Json::array();
    for (const QString& p : phones)
        list.push_back(p.toStdString());
    Json body = Json::object();
    body["broadcast_id"] = broadcastId.toStdString();
    body["message"] = message.toStdString();
    body["phones"] = std::move(list);
    body["lang"] = lang.toStdString();
    const qint64 count = phones.size();
    try {
        const Json answer = co_await platform::backend::BackendClient::instance().invoke(
            QStringLiteral("sms-broadcast"), body);
        SmsDelivery d = smsDeliveryOf(answer, count);
        // A refusal for want of credits also lands here, so a caller has to test `insufficient`
        // before showing this text.
        if (!d.answered)
            d.error = app::tr(QStringLiteral("The SMS service gave no sent count"));
        co_return d;
    } catch (const platform::backend::FunctionError& e) {
        // This error type has its own handler because its details can carry the credit figures;
        // they are copied into the result before the exception ends.
        SmsDelivery d;
        d.failed = count;
        d.error = failureOwnText(std::current_exception());
        const Json& details = e.details();
        if (rowText(details, "error") == QLatin1String("insufficient_credits")) {
            d.insufficient = true;
            d.needed = rowField(details, "needed");
            d.balance = rowField(details, "balance");
        }
        co_return d;
    } catch (...) {
        SmsDelivery d;
        d.failed = count;
        d.error = failureOwnText(std::current_exception());
        co_return d;
    }
}

QCoro::Task<QString> createSmsBroadcast(Json row)
{
    const Json created = co_await platform::backend::BackendClient::instance()
                             .from(QStringLiteral("sms_broadcasts"))
                             .insert(std::move(row))
                             .select(QStringLiteral("id"))
                             .single()
                             .execute();
    const QString id = rowText(created, "id");
    // The id is the only handle for finishing the record later, so an answer without one is
    // treated as a failure.
    if (id.isEmpty())
        throw std::runtime_error("the new broadcast record has no id");
    co_return id;
}

QCoro::Task<> finishSmsBroadcast(QString broadcastId, Json values)
{
    co_await platform::backend::BackendClient::instance()
        .from(QStringLiteral("sms_broadcasts"))
        .update(std::move(values))
        .eq(QStringLiteral("id"), broadcastId)
        .execute();
}

// A partial delivery counts as sent: 1 sent and 99 failed still gives "sent".
QString smsFinalStatus(const SmsDelivery& d)
{
    return d.anySent() ? QStringLiteral("sent") : QStringLiteral("failed");
}

QString smsLocalStamp()
{
    // The text includes milliseconds, as in "2026-03-07T14:05:09.042".
    return platform::clock().nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString smsInsufficientText(const Json& needed, const Json& balance, const QString& tail)
{
    // The wording is translated in fixed pieces, so the lookup keys stay the same whatever the
    // figures are.
    return app::tr(QStringLiteral("Not enough SMS credits")) + QStringLiteral(": ")
        + app::tr(QStringLiteral("needs")) + QLatin1Char(' ') + toText(needed) + QStringLiteral(", ")
        + app::tr(QStringLiteral("you have")) + QLatin1Char(' ') + toText(balance) + QStringLiteral(". ")
        + app::tr(tail);
}

Json smsCheckoutBody(int packSize, const QString& tenantId, const QString& email)
{
    Json body = Json::object();
    body["kind"] = "sms_pack";
    // The pack travels as text, so 5000 is sent as "5000".
    body["pack"] = QString::number(packSize).toStdString();
    body["tenant_id"] = tenantId.toStdString();
    // The key is present either way: an empty email goes out as an explicit null.
    if (email.isEmpty())
        body["email"] = nullptr;
    else
        body["email"] = email.toStdString();
    return body;
}

QUrl smsCheckoutUrlOf(const Json& answer)
{
    const Json& url = rowField(answer, "url");
    if (!url.is_string())
        return {};
    // Surrounding blanks are dropped first, because strict parsing does not repair an address.
    const QUrl u(toText(url).trimmed(), QUrl::StrictMode);
    // QUrl lower-cases the scheme, so "HTTPS" passes too. A user name is refused because it can
    // make an address read as another host's.
    if (!u.isValid() || u.scheme() != QLatin1String("https") || u.host().isEmpty() || !u.userInfo().isEmpty())
        return {};
    return u;
}

QCoro::Task<QUrl> requestSmsCheckout(int packSize)
{
    auto& db = platform::backend::BackendClient::instance();
    const QString email = db.auth().currentSession().email();
    const Json answer = co_await db.invoke(
        QStringLiteral("create-checkout-session"), smsCheckoutBody(packSize, AppState::tenantId(), email));
    const QUrl url = smsCheckoutUrlOf(answer);
    // Each kind of unusable address arrives here as the same empty value, so they share one error.
    if (url.isEmpty())
        throw std::runtime_error("no checkout url");
    co_return url;
}

} // namespace app
