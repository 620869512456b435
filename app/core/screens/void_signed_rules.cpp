/*
 * Holds the rules for void and signed receipt slips: it turns filter choices, typed amounts,
 * stored rows and reader answers into day ranges, labels, name suggestions, flags and update
 * objects. Nothing here talks to the backend or to a widget; the results go back to the caller to
 * show or store. For a reader answer, an error is thrown first, then the extracted object is
 * taken, the flag is decided, and only a flagged answer adds flag fields and an alert message. The
 * signature counts in the badges rest on the same list of non-blank approver names that the
 * "Signed by" line shows.
 */
#include "app/core/screens/void_signed_rules.h"

#include "app/core/l10n/translations.h"
#include "app/core/utils/date_helpers.h"
#include "app/core/widgets/qc_kit.h"
#include "app/utils/values.h"
#include "platform/core/utf8.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace core {

namespace {

QString voidSignedDayText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// The value as text, or null when missing or null.
app::Json voidSignedTextOrNull(const app::Json& v)
{
    // Null stays null, so a field the reader left out is not stored as empty text.
    if (v.is_null())
        return nullptr;
    return platform::toUtf8(app::toText(v));
}

// Returns a reference into `answer` or to `fallback`, so both must outlive the result. The callers
// pass a static empty object for that reason and copy the result at once.
const app::Json& voidSignedObjectOr(const app::Json& answer, const char* key, const app::Json& fallback)
{
    const app::Json& v = app::rowField(answer, key);
    return v.is_object() ? v : fallback;
}

// Any error value other than null throws, even an empty text, so a failed reading never gets as
// far as an update that marks the row as reviewed.
void voidSignedThrowOnError(const app::Json& answer)
{
    const app::Json& error = app::rowField(answer, "error");
    if (!error.is_null())
        throw std::runtime_error(("Exception: " + app::toText(error)).toStdString());
}

QString voidSignedTrimmed(const app::Json& v)
{
    return v.is_null() ? QString() : app::toText(v).trimmed();
}

// Sorted by character codes, upper-case before lower-case.
QStringList voidSignedSorted(const QSet<QString>& set)
{
    // A set has no fixed order, so without the sort the suggestions could change places between
    // calls.
    QStringList l(set.begin(), set.end());
    std::sort(l.begin(), l.end(),
        [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    return l;
}

} // namespace

// Both ends are day texts as yyyy-MM-dd, and a single day has the same text twice. No range comes
// back for "all", for an unknown preset, and for "custom" before a range was picked.
std::optional<ReceiptDayRange> receiptDayRange(const QString& preset, const ReceiptCustomRange& custom)
{
    const QString today = cairoBusinessToday();
    if (preset == QLatin1String("today"))
        return ReceiptDayRange { today, today };
    if (preset == QLatin1String("yesterday")) {
        const QString y = cairoBusinessDaysAgo(1);
        return ReceiptDayRange { y, y };
    }
    // Six days back plus today makes seven days: on the 10th the range runs from the 4th to the
    // 10th.
    if (preset == QLatin1String("week"))
        return ReceiptDayRange { cairoBusinessDaysAgo(6), today };
    if (preset == QLatin1String("month"))
        return ReceiptDayRange { cairoBusinessMonthStart(), today };
    if (preset == QLatin1String("custom") && custom)
        return ReceiptDayRange { voidSignedDayText(custom->first), voidSignedDayText(custom->second) };
    return std::nullopt;
}

// The label shows the picked days only while the custom preset is active; 3 May to 9 May reads
// "3/5–9/5", day before month and without the year.
QString receiptCustomLabel(const QString& preset, const ReceiptCustomRange& custom)
{
    if (preset != QLatin1String("custom") || !custom)
        return tr(QStringLiteral("Custom"));
    const auto dm = [](const QDate& d) { return QStringLiteral("%1/%2").arg(d.day()).arg(d.month()); };
    const QDate& a = custom->first;
    const QDate& b = custom->second;
    if (a.day() == b.day() && a.month() == b.month())
        return dm(a);
    return dm(a) + QStringLiteral("–") + dm(b);
}

QString receiptCap(const QString& text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

// A running bulk reading shows its progress and ignores `candidates`. When idle, the count in
// brackets is left out at zero.
QString receiptBulkLabel(bool running, int done, int total, int candidates)
{
    if (running)
        return tr(QStringLiteral("Analyzing")) + QStringLiteral(" %1/%2…").arg(done).arg(total);
    QString s = tr(QStringLiteral("Analyze all"));
    if (candidates > 0)
        s += QStringLiteral(" (%1)").arg(candidates);
    return s;
}

// The first number is the successes, not the attempts: 10 rows with 2 failures give "Analyzed 8 /
// 10 (2 failed)."
QString receiptBulkMessage(int total, int failed)
{
    QString s = tr(QStringLiteral("Analyzed")) + QStringLiteral(" %1 / %2").arg(total - failed).arg(total);
    if (failed > 0)
        s += QStringLiteral(" (%1 ").arg(failed) + tr(QStringLiteral("failed")) + QStringLiteral(")");
    return s + QStringLiteral(".");
}

// Blank columns are skipped, so the size of the list is the signature count, but a position in it
// does not tell which approver column the name came from. The same name in two columns counts
// twice.
QStringList receiptSignatoryNames(const app::Json& row)
{
    QStringList names;
    for (const char* c : { "approver1_name", "approver2_name", "approver3_name" }) {
        const QString n = app::rowText(row, c).trimmed();
        if (!n.isEmpty())
            names << n;
    }
    return names;
}

QString receiptSignedByLine(const app::Json& row)
{
    const QStringList names = receiptSignatoryNames(row);
    if (names.isEmpty())
        return {};
    return tr(QStringLiteral("Signed by")) + QLatin1Char(' ') + names.join(QStringLiteral(", "));
}

// Blank text is an empty field rather than a refused one; the second member is true only for text
// that was typed and can't be used. Zero is accepted.
ReceiptTypedAmount receiptTypedAmount(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    const std::optional<double> v = app::parseTypedNumber(text);
    // NaN is not below zero, so the finite check is what catches it, along with infinity.
    if (!v || *v < 0 || !std::isfinite(*v))
        return { std::nullopt, true };
    return { v, false };
}

app::Json receiptTextOrNull(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? app::Json(nullptr) : app::Json(platform::toUtf8(t));
}

int receiptFilledCount(const QStringList& fields)
{
    int n = 0;
    for (const QString& f : fields)
        n += !f.trimmed().isEmpty();
    return n;
}

// The match is exact. The fallback "Approver" is also the title under which voidKnownNames files
// the first approver of a row without a role.
QString voidApprover1Title(const QString& itemType)
{
    if (itemType == QLatin1String("food"))
        return QStringLiteral("Kitchen Manager");
    if (itemType == QLatin1String("beverage"))
        return QStringLiteral("Bar Supervisor");
    if (itemType == QLatin1String("shisha"))
        return QStringLiteral("Shisha Supervisor");
    return QStringLiteral("Approver");
}

QString voidFlagReason(int count)
{
    return QStringLiteral("Only %1 of 3 required signatures on the void slip").arg(count);
}

QString voidAlertMessage(const QString& item, const QString& flagReason)
{
    return QStringLiteral("Unsigned void: \"") + item + QStringLiteral("\" — ") + flagReason;
}

// The flag wins over the count, so a row flagged by a reading shows "Unsigned" even when all three
// names are filled in.
QString voidBadgeText(const app::Json& row)
{
    if (app::rowFlag(row, "is_flagged"))
        return tr(QStringLiteral("Unsigned"));
    return QStringLiteral("%1/3 ").arg(receiptSignatoryNames(row).size()) + tr(QStringLiteral("signed"));
}

// Either sign is enough. The reviewed flag matters when the reader gave no usable count, because
// voidAiOutcome then stores a null count.
bool voidAnalyzed(const app::Json& row)
{
    return app::rowFlag(row, "ai_reviewed") || !app::rowField(row, "ai_signature_count").is_null();
}

// Throws on an error answer. Otherwise `update` holds the columns to write, and `alertMessage` is
// filled only for a flagged slip.
VoidAiOutcome voidAiOutcome(const app::Json& answer, const app::Json& row)
{
    voidSignedThrowOnError(answer);
    VoidAiOutcome out;
    static const app::Json empty = app::Json::object();
    out.extracted = voidSignedObjectOr(answer, "extracted", empty);
    const app::Json& count = app::rowField(out.extracted, "signature_count");
    // The count may come as a number or as numeric text such as "2". Anything else leaves it
    // unset, which means unknown and not zero.
    if (count.is_number())
        out.count = app::wholeInt(count.get<double>());
    else if (count.is_string())
        if (const std::optional<double> n = app::parseNum(app::toText(count)))
            out.count = app::wholeInt(*n);
    // An unknown count does not flag: 2 flags, 3 does not, and no count does not.
    out.flagged = out.count && *out.count < 3;
    out.update = app::Json { { "ai_signature_count", out.count ? app::Json(*out.count) : app::Json(nullptr) },
        { "ai_extracted", out.extracted }, { "ai_reviewed", true } };
    // The flag columns are added only when flagging. An unflagged reading leaves them out of the
    // update, so it does not clear a flag the row already has.
    if (out.flagged) {
        out.update["is_flagged"] = true;
        out.update["flag_reason"] = platform::toUtf8(
            QStringLiteral("AI: only %1 signature(s) visible on the slip (3 required)").arg(*out.count));
        // Here `arg` applies only to the last literal, so a "%1" inside the item name is left as
        // it is.
        out.alertMessage = QStringLiteral("AI review: void \"") + app::rowText(row, "item_name")
            + QStringLiteral("\" shows only %1 signature(s) — 3 required").arg(*out.count);
    }
    return out;
}

// Collects the names already used, grouped by approver title. A title without names gets no entry,
// and a name seen under two titles is listed under both.
QMap<QString, QStringList> voidKnownNames(const app::Rows& rows)
{
    QMap<QString, QSet<QString>> sets;
    for (const app::Json& r : rows) {
        const app::Json& role = app::rowField(r, "approver1_role");
        const QString title = role.is_null() ? QStringLiteral("Approver") : app::toText(role);
        const QString names[3] = { voidSignedTrimmed(app::rowField(r, "approver1_name")),
            voidSignedTrimmed(app::rowField(r, "approver2_name")),
            voidSignedTrimmed(app::rowField(r, "approver3_name")) };
        // Only the first approver's title varies by row; the second and third columns have fixed
        // titles.
        const QString titles[3] = { title, QStringLiteral("Branch Manager"), QStringLiteral("Cashier") };
        for (int i = 0; i < 3; ++i)
            if (!names[i].isEmpty())
                sets[titles[i]].insert(names[i]);
    }
    QMap<QString, QStringList> out;
    for (auto it = sets.cbegin(); it != sets.cend(); ++it)
        out[it.key()] = voidSignedSorted(it.value());
    return out;
}

// Signers and companies are kept per receipt type, with "other" for a row that has none, while the
// signatories form one list for all types.
SignedSuggestions signedSuggestions(const app::Rows& rows)
{
    QMap<QString, QSet<QString>> signers, companies;
    QSet<QString> sigs;
    for (const app::Json& r : rows) {
        const app::Json& kind = app::rowField(r, "receipt_type");
        const QString k = kind.is_null() ? QStringLiteral("other") : app::toText(kind);
        if (const QString n = voidSignedTrimmed(app::rowField(r, "signer_name")); !n.isEmpty())
            signers[k].insert(n);
        if (const QString c = voidSignedTrimmed(app::rowField(r, "signer_company")); !c.isEmpty())
            companies[k].insert(c);
        for (const char* col : { "approver1_name", "approver2_name", "approver3_name" })
            if (const QString s = voidSignedTrimmed(app::rowField(r, col)); !s.isEmpty())
                sigs.insert(s);
    }
    SignedSuggestions out;
    for (auto it = signers.cbegin(); it != signers.cend(); ++it)
        out.signers[it.key()] = voidSignedSorted(it.value());
    for (auto it = companies.cbegin(); it != companies.cend(); ++it)
        out.companies[it.key()] = voidSignedSorted(it.value());
    out.signatories = voidSignedSorted(sigs);
    return out;
}

// A blank or already listed name returns the list as it was, order included. A new name is trimmed
// and the whole list is sorted again. Names that differ only in case count as different.
QStringList signedWithName(const QStringList& list, const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || list.contains(n))
        return list;
    QSet<QString> set(list.begin(), list.end());
    set.insert(n);
    return voidSignedSorted(set);
}

// Every kind but "discount" needs three, an empty or unknown one included.
int signedRequiredSigs(const QString& kind)
{
    return kind == QLatin1String("discount") ? 2 : 3;
}

QString signedFlagReason(int count, int needed)
{
    return QStringLiteral("Only %1 of %2 required signatures on the receipt").arg(count).arg(needed);
}

QString signedAlertMessage(const QString& signer, const QString& flagReason)
{
    return QStringLiteral("Signed receipt missing signatures: \"") + signer + QStringLiteral("\" — ")
        + flagReason;
}

// Missing, zero and negative amounts all come back unset. A check of 200 with a discount of 50
// gives 25 percent; a discount without a check is kept, but has no percentage.
SignedAmounts signedAmounts(std::optional<double> check, std::optional<double> discount)
{
    const double c = check.value_or(0);
    const double d = discount.value_or(0);
    // The test on the check amount prevents a division by zero.
    const double pct = c > 0 ? d / c * 100 : 0;
    SignedAmounts out;
    if (c > 0)
        out.check = c;
    if (d > 0)
        out.discount = d;
    if (pct > 0)
        out.pct = pct;
    return out;
}

QString signedBadgeText(const app::Json& row)
{
    if (app::rowFlag(row, "is_flagged"))
        return tr(QStringLiteral("Unsigned"));
    const int need = signedRequiredSigs(app::rowText(row, "receipt_type"));
    // Capped at the need, so a discount receipt with three names reads "2/2" and not "3/2".
    const int have = std::min<int>(need, int(receiptSignatoryNames(row).size()));
    return QStringLiteral("%1/%2 ").arg(have).arg(need) + tr(QStringLiteral("signed"));
}

// The translation is looked up by the capitalized word, so "discount" needs an entry for
// "Discount".
QString signedKindLabel(const QString& kind)
{
    return tr(receiptCap(kind));
}

bool signedAnalyzed(const app::Json& row)
{
    return app::rowFlag(row, "ai_reviewed") || !app::rowField(row, "ai_fraud_risk").is_null();
}

// Any text other than "high" and "medium" gives good, including "low" and the dash from
// signedFraudRiskText.
QlSeverity signedRiskSeverity(const QString& risk)
{
    if (risk == QLatin1String("high"))
        return QlSeverity::critical;
    if (risk == QLatin1String("medium"))
        return QlSeverity::attention;
    return QlSeverity::good;
}

QString signedFraudRiskText(const app::Json& answer)
{
    const app::Json& risk = app::rowField(answer, "fraud_risk");
    const QString t = risk.is_null() ? QString() : app::toText(risk).trimmed();
    return t.isEmpty() ? QStringLiteral("—") : t;
}

// Works like voidAiOutcome, but the flag comes from the answer itself and not from a signature
// count. `localNow` is used only for a flagged answer.
SignedAiOutcome signedAiOutcome(const app::Json& answer, const app::Json& row, const QString& localNow)
{
    voidSignedThrowOnError(answer);
    SignedAiOutcome out;
    static const app::Json empty = app::Json::object();
    out.extracted = voidSignedObjectOr(answer, "extracted", empty);
    // Only a real boolean true flags; the text "true" or the number 1 does not. The type is tested
    // first so that the value is read as a boolean only when it is one.
    out.flagged
        = app::rowField(answer, "is_flagged").is_boolean() && app::rowField(answer, "is_flagged").get<bool>();
    out.update = app::Json { { "ai_extracted", out.extracted },
        { "ai_signature_desc", voidSignedTextOrNull(app::rowField(out.extracted, "signature_desc")) },
        { "ai_fraud_risk", voidSignedTextOrNull(app::rowField(answer, "fraud_risk")) },
        { "ai_fraud_notes", voidSignedTextOrNull(app::rowField(answer, "fraud_notes")) },
        { "ai_reviewed", true } };
    if (out.flagged) {
        out.update["is_flagged"] = true;
        // Copied as the answer gave it, so a missing reason is stored as null.
        out.update["flag_reason"] = app::rowField(answer, "flag_reason");
        out.update["flagged_at"] = platform::toUtf8(localNow);
        out.alertMessage = QStringLiteral("AI review: possible signature fraud on \"")
            + app::rowText(row, "signer_name") + QStringLiteral("\" — ") + app::rowText(answer, "flag_reason");
    }
    return out;
}

// Takes a number or numeric text. Text that does not parse shows a dash, while a real zero is
// shown as an amount.
QString receiptAiAmount(const app::Json& value)
{
    const std::optional<double> n
        = value.is_number() ? std::optional<double>(value.get<double>()) : app::parseNum(app::toText(value));
    if (!n)
        return QStringLiteral("—");
    return qcEgp(*n);
}

} // namespace core
