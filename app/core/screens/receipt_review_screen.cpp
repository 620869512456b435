/*
 * Shows one receipt record with its photo and lets a reviewer approve or reject it. The same
 * screen serves voids and signed receipts, and the isVoid switch picks the table, the decision
 * column and the stored words. _load fetches the record and then its photo link, and rebuild draws
 * them. A decision goes from the action bar, for a rejection by way of the reason sheet, into
 * _decide, which packs a job for writeReceiptDecision. That function touches no widget, so the
 * write can finish after the screen has closed; its result comes back to the screen as a message,
 * a reload or a return to the former page.
 */
#include "app/core/screens/receipt_review_screen.h"
#include "app/widgets/flat_looks.h"
#include "app/core/screens/screen_parts.h"
#include "app/theme/area_colors.h"

#include "app/core/l10n/translations.h"
#include "app/core/screens/void_signed_rules.h"
#include "app/core/utils/receipt_photos.h"
#include "app/core/widgets/qc_kit.h"
#include "app/core/widgets/ql_components.h"
#include "app/core/widgets/topbar.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/theme/palette.h"
#include "app/state/detached_write.h"
#include "app/utils/errors.h"
#include "app/utils/write_steps.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/remote_photo_view.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace core {

namespace {

using app::Json;

platform::ui::TextBlock* reviewText(const QString& s, const app::TextStyle& style, QWidget* parent)
{
    return app::styledText(s, style, parent);
}

// A null column gives an empty text, which makes receiptReviewDetails leave the line out. A stored
// 0 is an amount and is still shown.
QString reviewMoney(const Json& record, std::string_view column)
{
    const Json& v = app::rowField(record, column);
    if (v.is_null())
        return {};
    return qcEgp(app::toNum(v));
}

// Builds the column names from the slot number: n = 2 reads approver2_name and approver2_role and
// joins what it finds as "name · role". Missing, empty or non-string fields are skipped, so an
// unused slot gives an empty text.
QString reviewApprover(const Json& record, int n)
{
    const std::string base = "approver" + std::to_string(n);
    QStringList parts;
    for (const std::string& c : { base + "_name", base + "_role" }) {
        const Json& v = app::rowField(record, c);
        if (v.is_string() && !QString::fromStdString(v.get<std::string>()).isEmpty())
            parts << QString::fromStdString(v.get<std::string>());
    }
    // The role is a job title of the staff list: shown in the language shown, beside the
    // name as its own direction isolate.
    if (parts.size() == 2) {
        // With a single part the list no longer tells whether it is the name or the role, so the
        // translation waits for a full pair. The characters U+2068 and U+2069 open and close the
        // isolate, which keeps a Latin name from disturbing the order of the Arabic text around
        // it.
        parts[1] = app::tr(parts[1]);
        if (app::appIsArabic())
            parts[0] = QChar(0x2068) + parts[0] + QChar(0x2069);
    }
    return parts.join(QStringLiteral(" · "));
}

// The anchor a snack bar outlives this screen on.
QWidget* reviewSnackAnchor(QWidget* screen)
{
    // After a decision the screen is popped, and a message attached to it would go with it; the
    // navigator stays.
    if (auto* nav = platform::ui::Navigator::of(screen))
        return nav;
    return screen;
}

} // namespace

// --- rules

ReceiptReviewStatus receiptReviewStatus(const Json& record, bool isVoid)
{
    // The two tables keep the decision in different columns and in different words. A void with
    // status "dual_approved" and a signed receipt with review_outcome "cleared" both come out as
    // approved. A value that is neither the approving nor the rejecting word, an empty one
    // included, counts as pending.
    const QString value = app::rowText(record, isVoid ? "status" : "review_outcome");
    if (value == QLatin1String(isVoid ? "dual_approved" : "cleared"))
        return { QStringLiteral("Approved"), QlSeverity::good };
    if (value == QLatin1String(isVoid ? "rejected" : "confirmed_fraud"))
        return { QStringLiteral("Rejected"), QlSeverity::critical };
    return { QStringLiteral("Pending review"), QlSeverity::attention };
}

const QStringList& receiptReviewReasons()
{
    // Kept in English because the chosen wording is what gets stored as the flag reason; the chips
    // translate it for display alone.
    static const QStringList reasons { QStringLiteral("No discount card attached"),
        QStringLiteral("Missing name"), QStringLiteral("Missing signature"),
        QStringLiteral("Missing discount % written"), QStringLiteral("Picture not clear"),
        QStringLiteral("Signature not clear"), QStringLiteral("Amount / total mismatch") };
    return reasons;
}

// Joins the picked reasons and the trimmed free text. "Missing name" and "Picture not clear" with
// " torn " typed give "Missing name · Picture not clear · torn". With nothing picked and only
// blanks typed, the fixed sentence is used, so a rejection is not stored without a reason.
QString receiptReviewRejectText(const QStringList& chosen, const QString& other)
{
    QStringList parts = chosen;
    const QString extra = other.trimmed();
    if (!extra.isEmpty())
        parts << extra;
    const QString joined = parts.join(QStringLiteral(" · "));
    return joined.isEmpty() ? QStringLiteral("Rejected on review") : joined;
}

// Works on its own copy and returns it, so the caller has to store the result. A newly picked
// reason goes to the end, which makes the stored text follow the order of the taps.
QStringList receiptReviewToggle(QStringList chosen, const QString& reason)
{
    if (chosen.contains(reason))
        chosen.removeAll(reason);
    else
        chosen << reason;
    return chosen;
}

QList<ReceiptReviewDetail> receiptReviewDetails(const Json& record, bool isVoid)
{
    QList<ReceiptReviewDetail> rows;
    // Blank values are dropped here, so the callers below can pass a column without testing it
    // first. Labels stay in English for _detailsCard to translate.
    auto add = [&rows](const QString& label, const QString& value, const QString& digit = {}) {
        if (!value.trimmed().isEmpty())
            rows.append({ label, digit, value });
    };
    if (isVoid) {
        add(QStringLiteral("Item"), app::rowText(record, "item_name"));
        add(QStringLiteral("Type"), core::tr(receiptCap(app::rowText(record, "item_type"))));
        add(QStringLiteral("Amount"), reviewMoney(record, "amount"));
        add(QStringLiteral("POS Check"), app::rowText(record, "pos_check_number"));
        add(QStringLiteral("Reason"), core::tr(app::rowText(record, "reason")));
        add(QStringLiteral("Signatures detected (AI)"), app::rowText(record, "ai_signature_count"));
        // The number travels apart from the label so that the single word "Approver" can be looked
        // up in the translation table: slot 2 becomes the translated word followed by " 2". Slots
        // with neither name nor role drop out.
        for (int n = 1; n <= 3; ++n)
            add(QStringLiteral("Approver"), reviewApprover(record, n),
                QStringLiteral(" ") + QString::number(n));
    } else {
        add(QStringLiteral("Signer"), app::rowText(record, "signer_name"));
        add(QStringLiteral("Company"), app::rowText(record, "signer_company"));
        add(QStringLiteral("Role"), app::rowText(record, "signer_role"));
        const QString kind = app::rowText(record, "receipt_type");
        // An empty type is passed on as it is instead of being turned into a label, so its line is
        // left out.
        add(QStringLiteral("Receipt type"), kind.isEmpty() ? kind : signedKindLabel(kind));
        add(QStringLiteral("Amount"), reviewMoney(record, "check_amount"));
        add(QStringLiteral("Discount"), reviewMoney(record, "discount_amount"));
        add(QStringLiteral("AI fraud risk"), app::rowText(record, "ai_fraud_risk"));
        add(QStringLiteral("AI notes"), app::rowText(record, "ai_fraud_notes"));
    }
    const Json& branch = app::rowField(record, "branches");
    add(QStringLiteral("Branch"), branch.is_object() ? app::rowText(branch, "name") : QString());
    add(QStringLiteral("Date"), app::rowText(record, "date"));
    return rows;
}

// Gives the columns to write for a decision. Approving a void yields status "dual_approved",
// is_flagged false and flag_reason null, which wipes the old reason. Approving a signed receipt
// leaves flag_reason out, so the stored text stays. The time is used for signed receipts alone.
// The decision column must be among these values, because receiptDecisionOutcomeOf compares
// against it.
Json receiptReviewDecision(bool isVoid, bool approve, const QString& rejectReason, const QString& nowIso)
{
    Json values = Json::object();
    if (isVoid) {
        values["status"] = approve ? "dual_approved" : "rejected";
        values["is_flagged"] = false;
        values["flag_reason"] = approve ? Json(nullptr) : Json(platform::toUtf8(rejectReason));
    } else {
        values["review_outcome"] = approve ? "cleared" : "confirmed_fraud";
        values["reviewed_at"] = platform::toUtf8(nowIso);
        values["is_flagged"] = false;
        if (!approve)
            values["flag_reason"] = platform::toUtf8(rejectReason);
    }
    return values;
}

// --- the screen

ReceiptReviewScreen::ReceiptReviewScreen(const QString& table, const QString& recordId, QWidget* parent)
    : QWidget(parent)
    , _table(table)
    , _recordId(recordId)
{
    _col = app::pageScreenColumn(this, QStringLiteral("ReceiptReviewScreen"));
    _col->addWidget(new AppTopBar(
        core::tr(_isVoid() ? QStringLiteral("Review Void") : QStringLiteral("Review Signed Receipt")),
        core::tr(QStringLiteral("Check the original photo before approving")), nullptr, this));
    rebuild();
    _load();
}

// Fetches the record and then, if it names a photo, a link to it. The fields are set after both
// waits, so the page appears in one draw and not first without its photo.
QCoro::Task<> ReceiptReviewScreen::_load()
{
    QPointer<ReceiptReviewScreen> self(this);
    _loading = true;
    rebuild();
    try {
        // Only the two receipt tables are ever read, whatever the alert named.
        const QString table
            = _isVoid() ? QStringLiteral("void_authorizations") : QStringLiteral("signed_receipts");
        auto q = platform::backend::BackendClient::instance().from(table);
        // The star takes every column, since the details differ between the two tables;
        // branches(name) adds the branch as a nested object.
        q.select(QStringLiteral("*, branches(name)")).eq(QStringLiteral("id"), _recordId).maybeSingle();
        const Json row = co_await q.execute();
        if (!self)
            co_return;
        std::optional<QString> link;
        if (row.is_object()) {
            const QString path = app::rowText(row, "receipt_image_url");
            if (!path.isEmpty()) {
                link = co_await receiptPhotoLink(self->_bucket(), path, 3600);
                // The second wait can outlive the screen just as the first can, so the test is
                // repeated.
                if (!self)
                    co_return;
            }
        }
        // An answer that is not an object means no such record, or none this user may see; rebuild
        // then shows "Record not found".
        self->_record = row.is_object() ? std::optional<Json>(row) : std::nullopt;
        self->_photoLink = link;
        self->_loading = false;
        self->rebuild();
        emit self->loaded();
    } catch (...) {
        const QString why = app::failureOwnText(std::current_exception());
        if (!self)
            co_return;
        // _record is left as it was. After a failed first load the page therefore says "Record not
        // found" under the message, and after a failed reload it shows the former record again.
        self->_loading = false;
        self->rebuild();
        platform::ui::showSnackBar(
            self, app::failureLine(core::tr(QStringLiteral("Could not load")), why), ql::danger);
        emit self->loaded();
    }
}

// Compares the decision column alone. An equal decision counts as made even if its reason differs,
// and a record that is still undecided falls under AlreadyDecided as well, because its value does
// not match.
ReceiptDecisionOutcome receiptDecisionOutcomeOf(const Json& stored, const Json& decision, const char* column)
{
    return app::rowField(stored, column) == app::rowField(decision, column) ? ReceiptDecisionOutcome::Made
                                                                       : ReceiptDecisionOutcome::AlreadyDecided;
}

QCoro::Task<ReceiptDecisionResult> writeReceiptDecision(ReceiptDecisionJob job)
{
    // The decision lands only on the record still in the state shown: a reviewer who
    // decided it meanwhile is not overwritten, and no row changed (decided, gone or
    // hidden from this user) is said as such, never as a decision made. When no row
    // changed, or the answer was lost, the record is read back: holding this very
    // decision, it was made (a retry after a lost answer) and its follow-ups run.
    const char* column = job.isVoid ? "status" : "review_outcome";
    const QString table = job.isVoid ? QStringLiteral("void_authorizations") : QStringLiteral("signed_receipts");
    const Json decision = receiptReviewDecision(job.isVoid, job.approve, job.rejectReason, job.nowIso);
    // Tells whether the stored record now holds this decision. The lambda is a coroutine, which
    // reads its captures from the lambda object itself, so that object has to live until the task
    // has ended; as a local of this frame, awaited here, it does.
    auto readBack = [table, id = job.recordId, decision, column]() -> QCoro::Task<bool> {
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(table)
                              .select(QString::fromLatin1(column))
                              .eq(QStringLiteral("id"), id)
                              .execute();
        const app::Rows found = app::rowsOf(rows);
        co_return !found.empty()
            && receiptDecisionOutcomeOf(found.front(), decision, column) == ReceiptDecisionOutcome::Made;
    };
    const app::WriteStepWork writeDecision = [table, job, decision, column]() -> QCoro::Task<Json> {
            auto record = platform::backend::BackendClient::instance().from(table);
            record.update(decision).eq(QStringLiteral("id"), job.recordId);
            // In SQL a comparison with null by equality matches nothing, so an undecided record
            // needs the "is null" filter. If the reviewer saw null and a colleague has stored
            // "cleared" since, the filter finds no row and the colleague's decision stays.
            if (job.shown.is_null())
                record.is(QString::fromLatin1(column), platform::backend::IsValue::Null);
            else
                record.eq(QString::fromLatin1(column), app::toText(job.shown));
            // Asks for the ids of the changed rows; an empty list in the answer is how the code
            // below learns that nothing was changed.
            record.select(QStringLiteral("id"));
            co_return co_await record.execute();
        };
    const app::WriteStepCheck decisionHolds = readBack;
    const app::WriteStep step = co_await app::runWriteStep(writeDecision, decisionHolds);
    // Whether the write took effect could not be settled, so neither success nor plain failure is
    // claimed and the reviewer is asked to look again.
    if (step.unknown())
        throw app::WriteStepsUnknown(step.failure,
            core::tr(QStringLiteral("Not known: whether the decision was saved. Open the receipt again to check.")));
    if (!step.ok())
        app::throwWriteStepFailure(step);
    ReceiptDecisionResult result;
    // An answer without rows means that the filter matched nothing. The record is then read once
    // more, since an earlier attempt of this same decision may already have changed it. When the
    // step was itself confirmed by reading back, there is no answer to inspect.
    if (!step.readBack && app::rowsOf(step.answer).empty()) {
        if (!co_await readBack())
            co_return result; // another decision stands
    }
    // Reached only when the decision stands, so the alerts of a record decided otherwise are left
    // alone.
    result.outcome = ReceiptDecisionOutcome::Made;
    // The follow-up: the record's alerts are marked read (marking them again is harmless).
    const QString refTable = job.refTable;
    const QString refId = job.recordId;
    Json read = Json::object();
    read["is_read"] = true;
    // The alerts are matched by the table name and the id in the job, which are the ones the
    // screen was opened with.
    const app::WriteStepWork markAlertsRead = [refTable, refId, read]() -> QCoro::Task<Json> {
            co_return co_await platform::backend::BackendClient::instance()
                .from(QStringLiteral("alerts"))
                .update(read)
                .eq(QStringLiteral("ref_table"), refTable)
                .eq(QStringLiteral("ref_id"), refId)
                .execute();
        };
    // Holds when no unread alert is left for the record, which is also true if it had none to
    // begin with.
    const app::WriteStepCheck alertsRead = [refTable, refId]() -> QCoro::Task<bool> {
            const Json rows = co_await platform::backend::BackendClient::instance()
                                  .from(QStringLiteral("alerts"))
                                  .select(QStringLiteral("id"))
                                  .eq(QStringLiteral("ref_table"), refTable)
                                  .eq(QStringLiteral("ref_id"), refId)
                                  .eq(QStringLiteral("is_read"), false)
                                  .execute();
            co_return app::rowsOf(rows).empty();
        };
    const app::WriteStep alerts = co_await app::runWriteStep(markAlertsRead, alertsRead);
    // The decision is already stored at this point, so an alert step that is not ok lowers this
    // flag instead of turning the whole result into a failure.
    result.alertsMarked = alerts.ok();
    co_return result;
}

// Runs one decision from tap to message. _busy is set before the first wait and cleared when the
// record was already decided or the write failed. After a success it stays set, so the buttons
// remain off until the screen is closed.
QCoro::Task<> ReceiptReviewScreen::_decide(bool approve, QString rejectReason)
{
    // A second tap, or a reject sheet confirmed while an approval is running, ends here without a
    // write.
    if (_busy)
        co_return;
    _busy = true;
    rebuild();
    // Everything the write needs is taken here: it finishes when the screen is gone.
    ReceiptDecisionJob job;
    job.isVoid = _isVoid();
    job.approve = approve;
    job.rejectReason = rejectReason;
    // Taken once, before the write, in UTC with milliseconds, so a repeated attempt stores the
    // same time.
    job.nowIso = platform::clock().nowUtc().toUTC().toString(Qt::ISODateWithMs);
    job.recordId = _recordId;
    job.refTable = _table;
    // The value the reviewer was looking at, which the write uses as its condition. Without a
    // record it is null, and the write then matches an undecided record alone.
    job.shown = _record ? app::rowField(*_record, job.isVoid ? "status" : "review_outcome") : Json(nullptr);
    co_await app::reportWhileAlive(
        this, writeReceiptDecision(job),
        [approve](ReceiptReviewScreen& s, ReceiptDecisionResult r) -> QCoro::Task<> {
            // Listeners of the decided signal may destroy the screen, so it is tested again
            // through this pointer before the pop.
            QPointer<ReceiptReviewScreen> self(&s);
            if (r.outcome == ReceiptDecisionOutcome::AlreadyDecided) {
                // Cleared before _load, whose redraw would otherwise show the buttons still
                // disabled.
                s._busy = false;
                platform::ui::showSnackBar(&s, core::tr(QStringLiteral("Already decided")), ql::warning);
                emit s.decided(false);
                // Fetches the record again so that the page shows the decision that stands.
                co_await s._load();
                co_return;
            }
            QString said = core::tr(approve ? QStringLiteral("Approved") : QStringLiteral("Rejected"));
            if (!r.alertsMarked)
                said += QStringLiteral(" — ") + core::tr(QStringLiteral("its alerts could not be marked read"));
            // An alert problem takes precedence in the colour: the message is then a warning even
            // for an approval. Otherwise approving and rejecting have their own colours.
            platform::ui::showSnackBar(reviewSnackAnchor(&s), said,
                !r.alertsMarked ? ql::warning : approve ? ql::success : ql::danger);
            emit s.decided(true);
            if (self)
                platform::ui::Navigator::popFrom(self);
        },
        [](ReceiptReviewScreen& s, std::exception_ptr failure) {
            // Cleared before the redraw, so the buttons come back and the reviewer can try again
            // on the same record.
            s._busy = false;
            s.rebuild();
            platform::ui::showSnackBar(&s,
                app::failureLine(core::tr(QStringLiteral("Error")), app::failureOwnText(failure)), ql::danger);
            emit s.decided(false);
        });
}

// Opens the sheet for picking reasons; nothing is written until its button calls _decide. Returns
// null while a decision is running. The sheet deletes itself on closing, so the pointer is good
// until then.
platform::ui::BottomSheet* ReceiptReviewScreen::_onReject()
{
    if (_busy)
        return nullptr;
    auto* sheet = new platform::ui::BottomSheet(window(), 1.0);
    sheet->setObjectName(QStringLiteral("rejectSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setPanelColor(app::colmera::scheme().surface);
    // Shared by the chips, which change the list, and the confirm button, which reads it after
    // this method has returned.
    auto chosen = std::make_shared<QStringList>();
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 18, 20, 20);
    col->setSpacing(10);
    col->addWidget(reviewText(core::tr(QStringLiteral("Reason for rejection")), QlText::heading(), content));
    col->addWidget(
        reviewText(core::tr(QStringLiteral("Pick one or more, or type another.")), QlText::small(), content));
    auto* chipsBox = new QWidget(content);
    chipsBox->setObjectName(QStringLiteral("reasonChips"));
    col->addWidget(chipsBox);
    auto* other = new QcField(core::tr(QStringLiteral("Other reason (optional)")), {}, false, 2, {}, content);
    other->setObjectName(QStringLiteral("otherReason"));
    col->addWidget(other);
    QPointer<platform::ui::BottomSheet> sh(sheet);
    QPointer<QWidget> box(chipsBox);
    // The chips wrap, 8 apart both ways; a tap toggles its reason and redraws them.
    auto redraw = std::make_shared<std::function<void()>>();
    // The redraw function holds itself weakly, because a strong reference stored inside it would
    // keep it alive for ever. The strong one sits in the confirm button's handler, so that capture
    // must stay even though the handler does not use it.
    std::weak_ptr<std::function<void()>> weakRedraw = redraw;
    *redraw = [box, chosen, weakRedraw] {
        if (!box)
            return;
        qDeleteAll(box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        // A widget takes one layout at a time, so the old one has to go before the new flow can be
        // installed.
        delete box->layout();
        auto* flow = new platform::ui::FlowLayout(box, 8);
        for (const QString& reason : receiptReviewReasons()) {
            auto* chip = new QcChip(
                core::tr(reason), chosen->contains(reason),
                [box, chosen, reason, weakRedraw] {
                    *chosen = receiptReviewToggle(*chosen, reason);
                    // Redrawing deletes the very chip whose handler is running, so the call is
                    // queued until the handler has returned. The queued call holds a strong
                    // reference to keep the function alive until it runs.
                    if (auto again = weakRedraw.lock())
                        QMetaObject::invokeMethod(
                            box, [again] { (*again)(); }, Qt::QueuedConnection);
                },
                ql::danger, box);
            // Named by the English reason, so the name is the same in both languages.
            chip->setObjectName(QStringLiteral("reason_") + reason);
            flow->addWidget(chip);
        }
    };
    (*redraw)();
    QPointer<ReceiptReviewScreen> self(this);
    auto* confirm = new QcPrimaryButton(
        core::tr(QStringLiteral("Confirm Reject")),
        [self, sh, chosen, other, redraw] {
            // Read before the sheet closes, since closing deletes the sheet and the text field in
            // it.
            const QString reason = receiptReviewRejectText(*chosen, other->text());
            if (sh)
                sh->close();
            if (self)
                self->_decide(false, reason);
        },
        false, platform::ui::Glyph::Close, ql::danger, content);
    confirm->setObjectName(QStringLiteral("confirmReject"));
    col->addWidget(confirm);
    sheet->setContent(new platform::ui::SheetScrollBody(content));
    sheet->open();
    return sheet;
}

// Tests loading first and then the record, so the cards below can use _record without checking it.
// Every draw starts from a new body, so nothing here may be remembered between calls.
void ReceiptReviewScreen::rebuild()
{
    QVBoxLayout* col = app::replaceBody(_col, _body, this, app::bodyPlacedByCaller);
    _col->addWidget(_body, 1);
    if (_loading) {
        col->addWidget(new LoadingWidget({}, _body), 1);
        return;
    }
    if (!_record) {
        auto* empty = new QcEmpty(
            platform::ui::Glyph::Error, core::tr(QStringLiteral("Record not found")), {}, _body);
        empty->setObjectName(QStringLiteral("recordNotFound"));
        col->addWidget(empty, 1);
        return;
    }
    QScrollArea* scroll = nullptr;
    QVBoxLayout* v = nullptr;
    QWidget* inner = app::scrollColumn(_body, 12, scroll, v);
    v->addWidget(_photoCard(inner));
    // The banner depends on the reason text and not on is_flagged, so a stored reason is still
    // shown after the flag has been lowered.
    if (!app::rowText(*_record, "flag_reason").isEmpty())
        v->addWidget(_flagBanner(inner));
    v->addWidget(_detailsCard(inner));
    v->addStretch();
    // The column takes the content width (760) rather than its contents' narrow hint.
    inner->setMinimumWidth(760);
    auto* page = new QcContent(inner);
    scroll->setWidget(page);
    col->addWidget(scroll, 1);
    // Added to the body below the scroll area and not inside it, so the buttons stay in view
    // however long the details are.
    col->addWidget(_actionBar(_body));
}

// Shows the photo, or a placeholder when _load came away without a link, be it that the record has
// no path or that no link was given for it.
QWidget* ReceiptReviewScreen::_photoCard(QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("photoCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    app::paintBox(card, app::colmera::black, {}, 14);
    // A photo may make the card between 200 and 440 high; the placeholder further down pins it at
    // 200.
    card->setMinimumHeight(200);
    card->setMaximumHeight(440);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 0);
    if (!_photoLink) {
        card->setFixedHeight(200);
        v->addStretch();
        v->addWidget(new platform::ui::GlyphWidget(
                         platform::ui::Glyph::BrokenImage, app::colmera::photoPlaceholder.current(), 40, card),
            0, Qt::AlignHCenter);
        auto* t = reviewText(
            core::tr(QStringLiteral("No photo attached")), QlText::small(app::colmera::photoPlaceholder.current()), card);
        t->setObjectName(QStringLiteral("noPhoto"));
        t->setHAlign(Qt::AlignHCenter);
        v->addWidget(t);
        v->addStretch();
        return card;
    }
    auto* view = new app::RemotePhotoView(QUrl(*_photoLink), card);
    view->setObjectName(QStringLiteral("slipPhoto"));
    v->addWidget(view);
    return card;
}

// Needs a loaded record, which rebuild has tested before calling.
QWidget* ReceiptReviewScreen::_flagBanner(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("flagBanner"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    app::paintBox(box, app::colmera::withOpacity(ql::danger, 0.08), app::colmera::withOpacity(ql::danger, 0.25), 10);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(12, 10, 12, 10);
    h->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::Warning, ql::danger, 20, box), 0, Qt::AlignTop);
    auto* t = reviewText(app::rowText(*_record, "flag_reason"), QlText::body(ql::danger, QFont::DemiBold), box);
    t->setObjectName(QStringLiteral("flagReason"));
    h->addWidget(t, 1);
    return box;
}

// Lists the lines from receiptReviewDetails under a heading with the status badge, in the order
// given there. Also relies on rebuild having tested _record.
QWidget* ReceiptReviewScreen::_detailsCard(QWidget* parent)
{
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(reviewText(core::tr(QStringLiteral("Details")), QlText::heading(), inner), 1);
    const ReceiptReviewStatus status = receiptReviewStatus(*_record, _isVoid());
    auto* badge = new QlBadge(core::tr(status.label), status.severity, inner);
    badge->setObjectName(QStringLiteral("statusBadge"));
    head->addWidget(badge);
    v->addLayout(head);
    for (const ReceiptReviewDetail& d : receiptReviewDetails(*_record, _isVoid())) {
        v->addWidget(new QlDivider(0, inner));
        auto* row = new QHBoxLayout;
        // The label is translated without its number, which is then put behind it.
        auto* label = reviewText(core::tr(d.label) + d.digit, QlText::small(), inner);
        label->setFixedWidth(140);
        row->addWidget(label, 0, Qt::AlignTop);
        auto* value = reviewText(d.value, QlText::body(app::colmera::scheme().ink, QFont::DemiBold), inner);
        // Uses the untranslated label and the trimmed number, so the second approver's value is
        // called "detail_Approver2" in both languages.
        value->setObjectName(QStringLiteral("detail_") + d.label + d.digit.trimmed());
        row->addWidget(value, 1);
        v->addLayout(row);
    }
    auto* panel = new QlPanel(inner, QMargins(16, 14, 16, 14), {}, parent);
    panel->setObjectName(QStringLiteral("detailsCard"));
    return panel;
}

// Built anew by each rebuild, so the state of the buttons follows _busy as long as rebuild is
// called after changing it.
QWidget* ReceiptReviewScreen::_actionBar(QWidget* parent)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    QPointer<ReceiptReviewScreen> self(this);
    // Outlined in red; while a decision runs it has no action, so it shows greyed.
    std::function<void()> onReject;
    // The handler opens the sheet and does not reject by itself; the decision waits for the
    // sheet's own button.
    if (!_busy)
        onReject = [self] {
            if (self)
                self->_onReject();
        };
    auto* reject = new QcSecondaryButton(
        core::tr(QStringLiteral("Reject")), onReject, platform::ui::Glyph::Close, ql::danger, false, row);
    reject->setObjectName(QStringLiteral("rejectButton"));
    reject->setFixedHeight(50);
    reject->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    h->addWidget(reject, 1);
    // Gets _busy as an argument instead of losing its handler as the reject button does; _decide
    // turns away a second call in any case.
    auto* approve = new QcPrimaryButton(
        core::tr(QStringLiteral("Approve")),
        [self] {
            if (self)
                self->_decide(true);
        },
        _busy, platform::ui::Glyph::Check, ql::deepGreen, row);
    approve->setObjectName(QStringLiteral("approveButton"));
    h->addWidget(approve, 1);
    auto* bar = new QcActionBar(row, parent);
    bar->setObjectName(QStringLiteral("reviewActions"));
    return bar;
}

// Lets the screen be opened by name with JSON arguments: "table" tells which kind of receipt it is
// and "id" which record. Whoever opens it has to use these two keys.
QUILLORA_REGISTER_SCREEN_WITH_ARGS(ReceiptReviewScreen, [](const app::Json& args) -> QWidget* {
    return new ReceiptReviewScreen(app::rowText(args, "table"), app::rowText(args, "id"));
})

} // namespace core
