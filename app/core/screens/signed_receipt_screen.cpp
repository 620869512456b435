/*
 * Records receipts that a person signed for, lists them and has their photos read for signs of
 * fraud, on top of what ReceiptSlipScreen provides. The chosen kind drives the form: it selects
 * the name suggestions and how many signatures are asked for. On submit the photo is uploaded
 * first, then the row that holds its path is inserted, then an alert is raised if signatures are
 * short. New names then join the suggestions in memory, which were first gathered from stored
 * receipts. An analysis goes the other way: a stored row is sent to the reader, its answer is
 * written back and then shown.
 */
#include "app/core/screens/signed_receipt_screen.h"

#include "app/core/l10n/translations.h"
#include "app/core/utils/date_helpers.h"
#include "app/core/utils/receipt_photos.h"
#include "app/core/widgets/name_field.h"
#include "app/core/widgets/qc_kit.h"
#include "app/core/widgets/ql_components.h"
#include "app/navigation/screen_registry.h"
#include "app/data/finance_reads.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QVBoxLayout>

namespace core {

namespace {

using app::Json;

const QString& signedBucket()
{
    static const QString b = QStringLiteral("signed-receipts");
    return b;
}

// Keeps a figure that was not given apart from a typed 0: the first is stored as null, the second
// as a number.
Json signedNumberOrNull(const std::optional<double>& v)
{
    return v ? Json(*v) : Json(nullptr);
}

// Wall-clock text to the millisecond with no zone offset: 7 seconds and 30 ms past 14:05 ends in
// "T14:05:07.030". A reader of the column has to know that it is local time.
QString signedLocalNow()
{
    return platform::clock().nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace

// The inputs are created once here and buildForm places these same objects in each form it builds.
// They have to exist before start(), since buildForm and clearFields use them without a null test.
SignedReceiptScreen::SignedReceiptScreen(QWidget* parent)
    : ReceiptSlipScreen(
        Config { QStringLiteral("signed_receipts"), signedBucket(), QStringLiteral("signed_receipt"),
            QStringLiteral("Signed Receipts"), QStringLiteral("Documentary control"),
            QStringLiteral("New Signed Receipt"), QStringLiteral("Discount, hospitality or officer comp"),
            QStringLiteral("New signed receipt"), QStringLiteral("Loading receipts..."),
            QStringLiteral("Could not load receipts"), QStringLiteral("No signed receipts recorded"),
            QStringLiteral("Tap + to record a signed receipt"), QStringLiteral("Receipts"),
            QStringLiteral("Discounts"), QStringLiteral("discount_amount"),
            QStringLiteral("Upload signed receipt"), QStringLiteral("receipt.jpg"),
            QStringLiteral("No photo to analyze on this receipt."), QStringLiteral("AI checked this receipt"),
            QStringLiteral("Submit receipt") },
        parent)
{
    setObjectName(QStringLiteral("SignedReceiptScreen"));
    _signer = keptLine("signerField");
    _company = keptLine("companyField");
    _check = keptLine("checkField", true);
    _discount = keptLine("discountField", true);
    // The names count from 1 and the array from 0, so `_sig[0]` goes with "signature1".
    for (int i = 0; i < 3; ++i)
        _sig[i] = keptLine(QStringLiteral("signature%1").arg(i + 1).toLatin1().constData());
    _notes = new QPlainTextEdit;
    _notes->setObjectName(QStringLiteral("notesField"));
    _notes->setFixedHeight(72);
    // Added by hand because this multi-line input does not come from keptLine.
    _kept << _notes;
    start();
}

// A rebuild is needed because the kind decides the suggestions, the number of signature fields and
// the sentence above them.
void SignedReceiptScreen::setKind(const QString& kind)
{
    _kind = kind;
    rebuild();
}

// Redraws at once so the tapped chip shows as selected, then asks for the list again under the new
// filter.
void SignedReceiptScreen::setStatusFilter(const QString& status)
{
    _statusFilter = status;
    rebuild();
    // Nobody awaits this task, so an exception from the reload ends in the empty catch. The screen
    // comes in as a parameter and not as a capture: parameters are copied into the coroutine's
    // frame, while captures would die with the temporary lambda at the first suspension.
    [](QPointer<SignedReceiptScreen> s) -> QCoro::Task<> {
        try {
            co_await s->reload();
        } catch (...) {
        }
    }(this);
}

// Narrows the list query on the server. The "all" filter adds no condition, so flagged and
// unflagged rows both come back.
void SignedReceiptScreen::applyListFilters(platform::backend::QueryBuilder& q) const
{
    if (_statusFilter == QLatin1String("flagged"))
        q.eq(QStringLiteral("is_flagged"), true);
}

// Selection is read from `_statusFilter` each time the chips are built, so they hold no state of
// their own to keep in step.
QList<QWidget*> SignedReceiptScreen::extraFilterRows()
{
    auto* all = new QcChip(core::tr(QStringLiteral("All receipts")), _statusFilter == QLatin1String("all"),
        [this] { setStatusFilter(QStringLiteral("all")); });
    all->setObjectName(QStringLiteral("statusChip_all"));
    auto* flagged = new QcChip(
        core::tr(QStringLiteral("Needs review")), _statusFilter == QLatin1String("flagged"),
        [this] { setStatusFilter(QStringLiteral("flagged")); }, ql::danger);
    flagged->setObjectName(QStringLiteral("statusChip_flagged"));
    return { new QcChipRow({ all, flagged }) };
}

// Gathers suggestions from the receipts already stored, reading through all pages so that older
// names count too. The members are set only after the read succeeded, so a failed one leaves the
// earlier suggestions in place.
QCoro::Task<> SignedReceiptScreen::_loadNames()
{
    QPointer<SignedReceiptScreen> self(this);
    try {
        auto answerQuery
            = platform::backend::BackendClient::instance().from(QStringLiteral("signed_receipts"));
        answerQuery.select(QStringLiteral("receipt_type, signer_name, signer_company, approver1_name, "
                                          "approver2_name, approver3_name"));
        const app::Rows answer = co_await app::readAllPages(std::move(answerQuery));
        // The screen can be closed while the pages are read; from here on members are reached
        // through `self` alone.
        if (!self)
            co_return;
        SignedSuggestions found = signedSuggestions(answer);
        self->_signerNames = found.signers;
        self->_companies = found.companies;
        self->_signatories = found.signatories;
        self->rebuild();
    } catch (...) {
        // Suggestions are a help only.
    }
}

// Builds the whole form anew from the current state. Whatever depends on the kind is worked out
// here, which is why setKind has only to store the kind and rebuild.
QWidget* SignedReceiptScreen::buildForm()
{
    QVBoxLayout* col = nullptr;
    QWidget* form = formPage(col);

    QList<QWidget*> receipt;
    if (QWidget* picker = branchPickerOrNull(form))
        receipt << picker;
    QList<QcSegment::Option> kinds;
    // These codes are what `_kind` holds and what submit stores as receipt_type; the label is for
    // display. Changing a code would part new receipts from the suggestions keyed by the old one.
    for (const char* k : { "discount", "hospitality", "officer", "corporate", "other" })
        kinds << QcSegment::Option(QString::fromLatin1(k), signedKindLabel(QString::fromLatin1(k)));
    auto* segment = new QcSegment(kinds, _kind, [this](const QVariant& v) { setKind(v.toString()); });
    segment->setObjectName(QStringLiteral("kindSegment"));
    receipt << fieldBlock(core::tr(QStringLiteral("Receipt type")), false, segment);
    receipt << photoSlot(QStringLiteral("Tap to photograph the signed receipt"), form);
    col->addWidget(new QcSection(core::tr(QStringLiteral("Receipt")), {}, receipt));

    // Both maps are keyed by kind. A kind without entries gives an empty list, which switches the
    // hint from picking a name to typing one.
    const QStringList names = _signerNames.value(_kind);
    const QStringList accounts = _companies.value(_kind);
    auto* signer = new NameAutocompleteField(_signer, names,
        names.isEmpty() ? core::tr(QStringLiteral("Full name of the person who signed"))
                        : core::tr(QStringLiteral("Pick a name or type a new one")));
    auto* company = new NameAutocompleteField(_company, accounts,
        accounts.isEmpty() ? core::tr(QStringLiteral("e.g.")) + QLatin1Char(' ')
                + core::tr(QStringLiteral("Gezira Sporting Club, Nile Crest Holding"))
                           : core::tr(QStringLiteral("Pick a saved account or type a new one")));
    col->addWidget(new QcSection(core::tr(QStringLiteral("Who signed")),
        names.isEmpty()
            ? QString()
            : core::tr(QStringLiteral(
                "Saved names for this type appear as you type. A new name is remembered on submit.")),
        { fieldBlock(core::tr(QStringLiteral("Signer name")), true, signer),
            fieldBlock(core::tr(QStringLiteral("Company / account (optional)")), false, company) }));

    qcInput(QStringLiteral("0")).applyTo(_check);
    qcInput(QStringLiteral("0")).applyTo(_discount);
    auto* amounts = new QWidget;
    auto* ah = new QHBoxLayout(amounts);
    ah->setContentsMargins(0, 0, 0, 0);
    ah->setSpacing(12);
    ah->addWidget(fieldBlock(core::tr(QStringLiteral("Check amount (EGP)")), false, _check), 1);
    ah->addWidget(fieldBlock(core::tr(QStringLiteral("Discount (EGP)")), false, _discount), 1);
    col->addWidget(new QcSection(core::tr(QStringLiteral("Amounts")), {}, { amounts }));

    const int need = signedRequiredSigs(_kind);
    const QStringList hints { QStringLiteral("First signatory"), QStringLiteral("Second signatory"),
        QStringLiteral("Third signatory") };
    QList<QWidget*> sigs;
    // Only the first `need` inputs are placed. When the kind changes from one with three
    // signatures to "discount", `_sig[2]` is left out of the form but its text is not cleared, so
    // submit has to leave it out itself.
    for (int i = 0; i < need; ++i) {
        // Signatories are one list for all kinds, unlike the signer and company suggestions.
        auto* f = new NameAutocompleteField(_sig[i], _signatories, core::tr(hints[i]));
        auto* block
            = fieldBlock(core::tr(QStringLiteral("Signature")) + QStringLiteral(" %1").arg(i + 1), false, f);
        block->setObjectName(QStringLiteral("signatureBlock%1").arg(i + 1));
        sigs << block;
    }
    col->addWidget(new QcSection(core::tr(QStringLiteral("Signatures")),
        need == 2 ? core::tr(QStringLiteral("Discount receipts must carry two signatures."))
                  : core::tr(QStringLiteral("This receipt type must carry three signatures.")),
        sigs));

    qcInput(core::tr(QStringLiteral("Any additional context (optional)"))).applyTo(_notes);
    _notes->setPlaceholderText(core::tr(QStringLiteral("Any additional context (optional)")));
    col->addWidget(new QcSection(core::tr(QStringLiteral("Notes")), {}, { _notes }));
    col->addStretch(1);
    return form;
}

// Empties all three signature inputs, including one the current kind does not show. The kind is
// set directly and not through setKind, so nothing is redrawn here.
void SignedReceiptScreen::clearFields()
{
    for (QLineEdit* e : { _signer, _company, _check, _discount, _sig[0], _sig[1], _sig[2] })
        e->clear();
    _notes->clear();
    _kind = QStringLiteral("discount");
}

// Checks the form, uploads the photo, inserts the row and raises the alert, in that order. Each
// failed check ends the attempt at once, before anything is sent. False is also the answer when
// the screen closed after the insert, so it does not prove that nothing was recorded.
QCoro::Task<bool> SignedReceiptScreen::submit()
{
    if (!formBranchChosen())
        co_return false;
    const QString signer = _signer->text().trimmed();
    if (signer.isEmpty()) {
        toast(core::tr(QStringLiteral("Enter the signer's name.")), ql::warning);
        co_return false;
    }
    if (!_photo) {
        toast(
            core::tr(QStringLiteral("Photograph the signed receipt — the photo is required.")), ql::warning);
        co_return false;
    }
    if (!app::NumberField::checkAll({ numberOf(_check), numberOf(_discount) }))
        co_return false;
    const ReceiptTypedAmount check = receiptTypedAmount(_check->text());
    const ReceiptTypedAmount discount = receiptTypedAmount(_discount->text());
    // The label and the input travel with each amount so that a refusal can point at the right
    // field. The first refused amount ends the submit, so the second is not reported in the same
    // attempt.
    for (const auto& [typed, label, field] :
        { std::tuple(check, QStringLiteral("Check amount (EGP)"), _check),
            std::tuple(discount, QStringLiteral("Discount (EGP)"), _discount) })
        if (amountRefused(typed, label, field))
            co_return false;
    // Everything the row needs is copied out of the inputs before the first await, because the
    // user may go on typing or leave the screen during the upload.
    const QString kind = _kind;
    const int need = signedRequiredSigs(kind);
    const QStringList names { _sig[0]->text(), _sig[1]->text(), _sig[2]->text() };
    // The third name counts only when three are required. Otherwise text left from another kind
    // could stand in for a missing signature: for a discount with one name filled and a leftover
    // third, only the first two are looked at.
    QStringList counted { names[0], names[1] };
    if (need == 3)
        counted << names[2];
    const int count = receiptFilledCount(counted);
    // Missing signatures do not block the receipt; it is recorded and flagged. Two names where
    // three are needed give 2 < 3, so flagged, while the same two on a discount give 2 < 2, so not
    // flagged.
    const bool flagged = count < need;
    const QString flagReason = signedFlagReason(count, need);
    // The percentage comes out of the two amounts together and is not typed by the user.
    const SignedAmounts amounts = signedAmounts(check.value, discount.value);
    const QString branch = *_formBranch;
    const QString company = _company->text().trimmed();
    const QString notes = _notes->toPlainText();

    QPointer<SignedReceiptScreen> self(this);
    QString path;
    // The upload has to come first because the row stores the path it yields. If it fails, no row
    // is written.
    if (!co_await uploadPickedPhoto(branch, &path))
        co_return false;
    // Columns that do not apply are written as explicit nulls: the third approver when two
    // signatures are enough, and the reason and time of the flag when the receipt is not flagged.
    Json row { { "branch_id", platform::toUtf8(branch) }, { "date", platform::toUtf8(cairoBusinessToday()) },
        { "receipt_type", platform::toUtf8(kind) }, { "signer_name", platform::toUtf8(signer) },
        { "signer_company", receiptTextOrNull(company) },
        { "check_amount", signedNumberOrNull(amounts.check) },
        { "discount_amount", signedNumberOrNull(amounts.discount) },
        { "discount_pct", signedNumberOrNull(amounts.pct) }, { "receipt_image_url", platform::toUtf8(path) },
        { "notes", receiptTextOrNull(notes) }, { "approver1_name", receiptTextOrNull(names[0]) },
        { "approver2_name", receiptTextOrNull(names[1]) },
        { "approver3_name", need == 3 ? receiptTextOrNull(names[2]) : Json(nullptr) },
        { "signatures_count", count }, { "is_flagged", flagged },
        { "flag_reason", flagged ? Json(platform::toUtf8(flagReason)) : Json(nullptr) },
        { "flagged_at", flagged ? Json(platform::toUtf8(signedLocalNow())) : Json(nullptr) } };
    const QString newId = co_await insertRecord(std::move(row));
    // The alert refers to the receipt by its new id, so it can only follow the insert.
    if (flagged)
        co_await insertReceiptAlert(QStringLiteral("signed_unsigned"), Json(platform::toUtf8(branch)),
            signedAlertMessage(signer, flagReason), QStringLiteral("signed_receipts"), newId);
    if (!self)
        co_return false;
    {
        // Adds the names in memory, so the next form offers them without another read. They go
        // under the `kind` that was submitted, not the member, which may have changed during the
        // awaits.
        QMap<QString, QStringList> s = self->_signerNames;
        s[kind] = signedWithName(s.value(kind), signer);
        self->_signerNames = s;
        if (!company.isEmpty()) {
            QMap<QString, QStringList> c = self->_companies;
            c[kind] = signedWithName(c.value(kind), company);
            self->_companies = c;
        }
        // All three texts are passed on, the third too when the kind needed only two signatures.
        for (const QString& n : names)
            self->_signatories = signedWithName(self->_signatories, n);
    }
    co_await self->finishRecorded(core::tr(QStringLiteral("Signed receipt recorded.")));
    co_return true;
}

// A row without a stored fraud risk counts as not analysed: `lines` stays null, and a description
// or notes on that row are not shown. Otherwise the risk's severity sets the colour of the dot,
// the risk line and the notes alike.
QWidget* SignedReceiptScreen::_aiFooter(const Json& row)
{
    QWidget* lines = nullptr;
    const Json& risk = app::rowField(row, "ai_fraud_risk");
    if (!risk.is_null()) {
        const QString r = app::toText(risk);
        const QlSeverity sev = signedRiskSeverity(r);
        const QColor color = qlSeverityColor(sev);
        lines = new QWidget;
        auto* col = new QVBoxLayout(lines);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(2);
        auto* top = new QHBoxLayout;
        top->setSpacing(6);
        top->addWidget(new QlSeverityDot(sev, 8, lines), 0, Qt::AlignVCenter);
        auto* riskText
            = app::styledText(core::tr(QStringLiteral("AI fraud risk")) + QStringLiteral(": ") + core::tr(r),
                QlText::caption(color), lines);
        riskText->setObjectName(QStringLiteral("aiRisk"));
        top->addWidget(riskText, 1);
        col->addLayout(top);
        // The signature description and the notes are each optional, and a null one adds no empty
        // line.
        if (const Json& d = app::rowField(row, "ai_signature_desc"); !d.is_null()) {
            auto* t = app::styledText(
                core::tr(QStringLiteral("Signature")) + QStringLiteral(": ") + app::toText(d),
                QlText::caption(), lines);
            t->setWrap(true);
            col->addWidget(t);
        }
        if (const Json& n = app::rowField(row, "ai_fraud_notes"); !n.is_null()) {
            auto* t = app::styledText(app::toText(n), QlText::caption(color), lines);
            t->setObjectName(QStringLiteral("aiNotes"));
            t->setWrap(true);
            col->addWidget(t);
        }
    }
    return aiFooterRow(lines, row, !risk.is_null());
}

// Composes the list entry from the parts that are present. Empty parts are dropped before joining,
// so a receipt without a company shows just its type, with no stray separator.
QWidget* SignedReceiptScreen::buildRow(const Json& row)
{
    const QString type = app::rowText(row, "receipt_type");
    QStringList first, second;
    if (!type.isEmpty())
        first << signedKindLabel(type);
    if (const QString c = app::rowText(row, "signer_company"); !c.isEmpty())
        first << c;
    // The branch name sits in a nested "branches" object of the row, the date in the row itself.
    for (const QString& part : { app::rowText(app::rowField(row, "branches"), "name"), app::rowText(row, "date") })
        if (!part.isEmpty())
            second << part;
    const Json& check = app::rowField(row, "check_amount");
    return slipRow(row, "signer_name",
        { first.join(QStringLiteral(" · ")), second.join(QStringLiteral(" · ")),
            check.is_null() ? QString()
                            : core::tr(QStringLiteral("Check")) + QLatin1Char(' ') + qcEgp(app::toNum(check)),
            receiptSignedByLine(row) },
        signedBadgeText(row), "discount_amount", _aiFooter(row));
}

// Has one receipt's photo read and stores the outcome before handing back the raw answer. The row
// is taken by value because the coroutine still needs it after its awaits, when the caller's own
// copy may be gone.
QCoro::Task<std::optional<Json>> SignedReceiptScreen::analyzeOne(Json row)
{
    Json body = Json::object();
    body["type"] = "signed";
    // An unnamed signer is left out of the request and not sent as null.
    if (!app::rowField(row, "signer_name").is_null())
        body["signer_name"] = app::rowField(row, "signer_name");
    // The screen may be gone once the reader answers: what the write needs is taken now.
    const QString table = _cfg.table;
    const std::optional<Json> answer = co_await askReader(row, std::move(body));
    // Without an answer nothing is written, so the row keeps whatever reading it had.
    if (!answer)
        co_return std::nullopt;
    // One outcome carries the columns to update, the flag and the alert text, so all three follow
    // from the same answer.
    const SignedAiOutcome out = signedAiOutcome(*answer, row, signedLocalNow());
    co_await storeReading(table, row, out.update, out.flagged, QStringLiteral("signature_fraud"), out.alertMessage);
    co_return *answer;
}

// Mixes two sources: the signer is the name typed on the receipt, while the other lines come from
// the reading. Risk and notes sit at the top of the answer, the signature and the amounts under
// "extracted". The risk line is always present; the others appear only when they have a value.
void SignedReceiptScreen::showAnalysis(const Json& row, const Json& result)
{
    const Json& extracted = app::rowField(result, "extracted");
    QList<QPair<QString, QString>> lines;
    if (!app::rowField(row, "signer_name").is_null())
        lines << qMakePair(QStringLiteral("Signer"), app::rowText(row, "signer_name"));
    lines << qMakePair(QStringLiteral("Fraud risk"), signedFraudRiskText(result));
    if (!app::rowText(extracted, "signature_desc").isEmpty())
        lines << qMakePair(QStringLiteral("Signature"), app::rowText(extracted, "signature_desc"));
    if (!app::rowText(result, "fraud_notes").isEmpty())
        lines << qMakePair(QStringLiteral("Notes"), app::rowText(result, "fraud_notes"));
    // Tested for null and not for zero, so an amount read as 0 still gets its line.
    if (!app::rowField(extracted, "check_amount").is_null())
        lines << qMakePair(QStringLiteral("Check"), receiptAiAmount(app::rowField(extracted, "check_amount")));
    if (!app::rowField(extracted, "discount_amount").is_null())
        lines << qMakePair(
            QStringLiteral("Discount"), receiptAiAmount(app::rowField(extracted, "discount_amount")));
    showResultLines(QStringLiteral("AI checked this receipt"), lines);
}

} // namespace core

namespace app {
using core::SignedReceiptScreen;
// The macro is given the bare class name, which the using declaration above brings into this
// namespace.
QUILLORA_REGISTER_SCREEN(SignedReceiptScreen)
} // namespace app
