#pragma once

// Where a reviewer settles one flagged receipt, a voided item or a signed comp or
// discount: the slip photo, why it was flagged and the record's details, then approve
// or reject with reasons. A decision updates the record, marks read every alert that
// points to it and closes the screen with the result true.

#include "app/core/theme/ql_tokens.h"
#include "app/utils/json.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QVBoxLayout;

namespace platform::ui {
class BottomSheet;
}

namespace core {

// --- rules, callable without a widget

struct ReceiptReviewStatus {
    QString label; // English: "Approved", "Rejected" or "Pending review"
    QlSeverity severity;
};
ReceiptReviewStatus receiptReviewStatus(const app::Json& record, bool isVoid);

// The seven rejection reasons, as stored (English).
const QStringList& receiptReviewReasons();
// The stored reason: the chosen reasons in order, then the trimmed other text when not
// empty, joined with " · "; "Rejected on review" when that leaves nothing.
QString receiptReviewRejectText(const QStringList& chosen, const QString& other);
// The chosen reasons after a tap on `reason`: removed when present, else added at the end.
QStringList receiptReviewToggle(QStringList chosen, const QString& reason);

// The details card's rows: the English label (before translation; approvers as
// "Approver" and their digit) and the value; only rows whose value is not blank.
struct ReceiptReviewDetail {
    QString label;
    QString digit; // " 1".." 3" for approvers, else empty
    QString value;
};
QList<ReceiptReviewDetail> receiptReviewDetails(const app::Json& record, bool isVoid);

// The record's columns a decision writes.
app::Json receiptReviewDecision(
    bool isVoid, bool approve, const QString& rejectReason, const QString& nowIso);

// What a review decision needs, taken from the screen before its first await.
struct ReceiptDecisionJob {
    bool isVoid = false;
    bool approve = false;
    QString rejectReason;
    QString nowIso;
    QString recordId;
    QString refTable; // the alerts' ref_table
    app::Json shown = nullptr; // the decision column as the reviewer saw it
};
enum class ReceiptDecisionOutcome { AlreadyDecided, Made };
struct ReceiptDecisionResult {
    ReceiptDecisionOutcome outcome = ReceiptDecisionOutcome::AlreadyDecided;
    bool alertsMarked = false;
};
// Whether a stored record holds this decision (Made) or another (AlreadyDecided).
ReceiptDecisionOutcome receiptDecisionOutcomeOf(const app::Json& stored, const app::Json& decision, const char* column);
// Writes the decision under the multi-step rule (write_steps.h) and marks the record's
// alerts read; touches no screen. Throws what the reviewer is told.
QCoro::Task<ReceiptDecisionResult> writeReceiptDecision(ReceiptDecisionJob job);

class ReceiptReviewScreen : public QWidget {
    Q_OBJECT
public:
    ReceiptReviewScreen(const QString& table, const QString& recordId, QWidget* parent = nullptr);

    bool _isVoid() const { return _table == QLatin1String("void_authorizations"); }
    QString _bucket() const
    {
        return _isVoid() ? QStringLiteral("void-receipts") : QStringLiteral("signed-receipts");
    }
    bool loading() const { return _loading; }
    bool busy() const { return _busy; }
    const std::optional<app::Json>& record() const { return _record; }
    const std::optional<QString>& photoLink() const { return _photoLink; }

    QCoro::Task<> _load();
    QCoro::Task<> _decide(bool approve, QString rejectReason = {});
    // Opens the rejection sheet; its confirm button runs the decision. Returns the sheet.
    platform::ui::BottomSheet* _onReject();

signals:
    void loaded();
    // After a decision: true when it was written and the screen closes.
    void decided(bool ok);

private:
    void rebuild();
    QWidget* _photoCard(QWidget* parent);
    QWidget* _flagBanner(QWidget* parent);
    QWidget* _detailsCard(QWidget* parent);
    QWidget* _actionBar(QWidget* parent);

    QString _table;
    QString _recordId;
    std::optional<app::Json> _record;
    std::optional<QString> _photoLink;
    bool _loading = true;
    bool _busy = false;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace core
