#pragma once

// The rules of the void and signed receipt screens, callable without a widget: the list
// filters, the signature counts and flag texts, the typed amounts and what an AI reading
// writes back to a row.

#include "app/core/theme/ql_tokens.h"
#include "app/utils/json.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace core {

using ReceiptCustomRange = std::optional<std::pair<QDate, QDate>>;

// --- list filters (both screens)

struct ReceiptDayRange {
    QString from, to; // "yyyy-MM-dd"
    bool operator==(const ReceiptDayRange&) const = default;
};
// The business days of a preset ("today", "yesterday", "week", "month", "custom"), or
// none for "all" and for "custom" without a range.
std::optional<ReceiptDayRange> receiptDayRange(const QString& preset, const ReceiptCustomRange& custom);
// The custom chip: "5/3", "28/2–5/3", or "Custom" (translated).
QString receiptCustomLabel(const QString& preset, const ReceiptCustomRange& custom);
// The text with its first character upper-cased.
QString receiptCap(const QString& text);

// The bulk bar's left button: "Analyzing 1/3…" while running, else "Analyze all" with
// " (n)" when there are candidates.
QString receiptBulkLabel(bool running, int done, int total, int candidates);
// "Analyzed 2 / 3 (1 failed)."
QString receiptBulkMessage(int total, int failed);

// The trimmed, non-blank names of approver1_name..approver3_name, in order.
QStringList receiptSignatoryNames(const app::Json& row);
// "Signed by A, B" or "" without names.
QString receiptSignedByLine(const app::Json& row);

// A typed amount: blank is none; a text that is not a plain non-negative number is
// refused (`refused` set), never read as 0 or a part of itself.
struct ReceiptTypedAmount {
    std::optional<double> value;
    bool refused = false;
};
ReceiptTypedAmount receiptTypedAmount(const QString& text);

// The trimmed text, or null when blank.
app::Json receiptTextOrNull(const QString& text);

// The number of fields among `fields` that are not blank after trimming.
int receiptFilledCount(const QStringList& fields);

// --- void receipts

// "Kitchen Manager", "Bar Supervisor", "Shisha Supervisor" or "Approver".
QString voidApprover1Title(const QString& itemType);
QString voidFlagReason(int count);
QString voidAlertMessage(const QString& item, const QString& flagReason);
// "Unsigned" for a flagged row, else "n/3 signed" (translated).
QString voidBadgeText(const app::Json& row);
bool voidAnalyzed(const app::Json& row);

// What one AI reading of a void writes. Throws (text "Exception: " + error) when the
// answer carries an error.
struct VoidAiOutcome {
    app::Json extracted;
    std::optional<int> count;
    bool flagged = false;
    app::Json update; // the columns for the row
    QString alertMessage; // when flagged
};
VoidAiOutcome voidAiOutcome(const app::Json& answer, const app::Json& row);

// The signatory suggestions read from stored voids: by role title (approver1_role, or
// "Approver" when null; "Branch Manager"; "Cashier"), distinct trimmed names, sorted.
QMap<QString, QStringList> voidKnownNames(const app::Rows& rows);

// --- signed receipts

// The suggestions read from stored receipts: signer names and companies by kind
// ("other" when null), and one list of signatories; sorted by character codes.
struct SignedSuggestions {
    QMap<QString, QStringList> signers, companies;
    QStringList signatories;
};
SignedSuggestions signedSuggestions(const app::Rows& rows);
// Adds a name to a sorted suggestion list, as a new list; blank and known names leave it.
QStringList signedWithName(const QStringList& list, const QString& name);

// 2 for "discount", 3 for every other kind.
int signedRequiredSigs(const QString& kind);
QString signedFlagReason(int count, int needed);
QString signedAlertMessage(const QString& signer, const QString& flagReason);
// The stored amounts: each only when above 0; the percentage discount ÷ check × 100.
struct SignedAmounts {
    std::optional<double> check, discount, pct;
};
SignedAmounts signedAmounts(std::optional<double> check, std::optional<double> discount);
// "Unsigned" for a flagged row, else "min(names, need)/need signed".
QString signedBadgeText(const app::Json& row);
// The label of a kind: the kind table's, or the value capitalised (translated).
QString signedKindLabel(const QString& kind);
bool signedAnalyzed(const app::Json& row);
QlSeverity signedRiskSeverity(const QString& risk);
// The result dialog's "Fraud risk": the rating, or "—" when the reading gave none.
QString signedFraudRiskText(const app::Json& answer);

struct SignedAiOutcome {
    app::Json extracted;
    bool flagged = false;
    app::Json update;
    QString alertMessage;
};
// `localNow` is the device's local time as ISO text without zone.
SignedAiOutcome signedAiOutcome(const app::Json& answer, const app::Json& row, const QString& localNow);

// The result dialog's amount: qcEgp of the value read as a number, "—" when it is not one.
QString receiptAiAmount(const app::Json& value);

} // namespace core
