/*
 * Records voided items and lists them on top of ReceiptSlipScreen, which owns the page, the branch
 * and photo state, the loading and the AI runs. The code here supplies the form, the row layout,
 * the submission and the handling of a reading through overrides that the base calls. A submission
 * passes its checks, uploads the photo, inserts the record and, with fewer than three signatures,
 * raises an alert before the form closes and the list reloads. The inputs are made once and moved
 * into each new form page, so their text survives a rebuild.
 */
#include "app/core/screens/void_receipt_screen.h"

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
#include "platform/core/utf8.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSet>
#include <QVBoxLayout>

namespace core {

namespace {

using app::Json;

const QString& voidBucket()
{
    static const QString b = QStringLiteral("void-receipts");
    return b;
}

} // namespace

const QStringList& voidStandardReasons()
{
    static const QStringList r { QStringLiteral("Wrong order / entry error"),
        QStringLiteral("Customer complaint"), QStringLiteral("Customer request"),
        QStringLiteral("Customer changed mind"), QStringLiteral("Customer refused"),
        QStringLiteral("Customer did not like it"), QStringLiteral("Complimentary / guest"),
        QStringLiteral("Spillage / breakage"), QStringLiteral("Kitchen error"),
        QStringLiteral("Duplicate order"), QStringLiteral("Item unavailable"),
        QStringLiteral("Quality issue"), QStringLiteral("Price adjustment"),
        QStringLiteral("Training / test") };
    return r;
}

// The config strings are matched to its members by position, so two swapped ones still compile.
// Labels such as the submit label stand here in English and are translated where the base shows
// them, while "amount" is the column that summary() totals.
VoidReceiptScreen::VoidReceiptScreen(QWidget* parent)
    : ReceiptSlipScreen(
        Config { QStringLiteral("void_authorizations"), voidBucket(), QStringLiteral("void_receipt"),
            QStringLiteral("Void Receipts"), QStringLiteral("Documentary control"),
            QStringLiteral("New Void"), QStringLiteral("Record a voided item with its slip"),
            QStringLiteral("New void"), QStringLiteral("Loading voids..."),
            QStringLiteral("Could not load void receipts"), QStringLiteral("No void receipts recorded"),
            QStringLiteral("Tap + to record a void"), QStringLiteral("Voids"), QStringLiteral("Value"),
            QStringLiteral("amount"), QStringLiteral("Upload void slip"), QStringLiteral("void.jpg"),
            QStringLiteral("No photo to analyze on this void."), QStringLiteral("AI read this void"),
            QStringLiteral("Submit void record") },
        parent)
    , _reasons(voidStandardReasons())
{
    setObjectName(QStringLiteral("VoidReceiptScreen"));
    _item = keptLine("itemField");
    _amount = keptLine("amountField", true);
    _reason = keptLine("reasonField");
    for (int i = 0; i < 3; ++i)
        _sig[i] = keptLine(QStringLiteral("signatory%1").arg(i + 1).toLatin1().constData());
    qcInput(QStringLiteral("e.g. Sirloin Steak, Zerafa Mix")).applyTo(_item);
    // Last, because it builds the page through this class's overrides and starts _loadNames(); the
    // inputs must exist by then.
    start();
}

// The rebuild gives the first signature its new title, since buildForm() derives that title from
// _itemType. Text already typed stays.
void VoidReceiptScreen::setItemType(const QString& type)
{
    _itemType = type;
    rebuild();
}

// Fills the name suggestions from the signers of earlier voids. The first approver's role is read
// along with the name because submit() stores a title there that depends on the item type; the
// other two titles are fixed.
QCoro::Task<> VoidReceiptScreen::_loadNames()
{
    QPointer<VoidReceiptScreen> self(this);
    try {
        auto answerQuery
            = platform::backend::BackendClient::instance().from(QStringLiteral("void_authorizations"));
        answerQuery.select(QStringLiteral("approver1_name, approver1_role, approver2_name, approver3_name"));
        const app::Rows answer = co_await app::readAllPages(std::move(answerQuery));
        if (!self)
            co_return;
        const QMap<QString, QStringList> names = voidKnownNames(answer);
        self->_knownNames = names;
        self->rebuild();
    } catch (...) {
        // Suggestions are a help only: without them the fields still take any name.
    }
}

// Adds a signer to the suggestions of one title without another query. Blank names and exact,
// case-sensitive repeats are dropped. It does not rebuild, as submit() calls finishRecorded()
// afterwards.
void VoidReceiptScreen::_remember(const QString& title, const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty() || _knownNames.value(title).contains(n))
        return;
    QMap<QString, QStringList> copy = _knownNames;
    QStringList l = copy.value(title);
    l << n;
    l.sort();
    copy[title] = l;
    _knownNames = copy;
}

// Called by rebuild() while the form is open. The sections are new each time; only the inputs are
// carried over from the page before.
QWidget* VoidReceiptScreen::buildForm()
{
    QVBoxLayout* col = nullptr;
    QWidget* form = formPage(col);

    QList<QWidget*> slip;
    if (QWidget* picker = branchPickerOrNull(form))
        slip << picker;
    slip << photoSlot(QStringLiteral("Tap to photograph the void slip"), form);
    col->addWidget(new QcSection(core::tr(QStringLiteral("Void slip")),
        core::tr(QStringLiteral("A clear photo of the signed slip is required.")), slip));

    QList<QcSegment::Option> types;
    for (const char* t : { "food", "beverage", "shisha", "other" })
        types << QcSegment::Option(QString::fromLatin1(t), core::tr(receiptCap(QString::fromLatin1(t))));
    // A choice rebuilds the very page this segment sits on. That works from inside its own signal
    // because rebuild() deletes the old page later, not at once.
    auto* segment = new QcSegment(types, _itemType, [this](const QVariant& v) { setItemType(v.toString()); });
    segment->setObjectName(QStringLiteral("itemTypeSegment"));
    qcInput(QStringLiteral("0")).applyTo(_amount);
    _amount->setPlaceholderText(QStringLiteral("0"));
    _item->setPlaceholderText(core::tr(QStringLiteral("e.g. Sirloin Steak, Zerafa Mix")));
    auto* reason = new NameAutocompleteField(
        _reason, _reasons, core::tr(QStringLiteral("Pick a reason or type your own")));
    col->addWidget(new QcSection(core::tr(QStringLiteral("What was voided")), {},
        { fieldBlock(core::tr(QStringLiteral("Item type")), false, segment),
            fieldBlock(core::tr(QStringLiteral("Voided item")), true, _item),
            fieldBlock(core::tr(QStringLiteral("Amount (EGP)")), false, _amount),
            fieldBlock(core::tr(QStringLiteral("Reason for void")), true, reason) }));

    // The titles are also the keys into _knownNames and are translated only for display, so they
    // must match those submit() passes to _remember().
    const QStringList titles { voidApprover1Title(_itemType), QStringLiteral("Branch Manager"),
        QStringLiteral("Cashier") };
    QList<QWidget*> sigs;
    for (int i = 0; i < 3; ++i) {
        auto* f = new NameAutocompleteField(_sig[i], _knownNames.value(titles[i]), core::tr(titles[i]));
        f->setObjectName(QStringLiteral("signatoryField%1").arg(i + 1));
        auto* block = fieldBlock(QStringLiteral("%1 · ").arg(i + 1) + core::tr(titles[i]), false, f);
        block->setObjectName(QStringLiteral("signatoryBlock%1").arg(i + 1));
        sigs << block;
    }
    col->addWidget(new QcSection(core::tr(QStringLiteral("Signatures")),
        core::tr(QStringLiteral("Every void slip must carry three signatures.")), sigs));
    col->addStretch(1);
    return form;
}

// The type is set directly, not through setItemType(), because the caller, cancelForm(), rebuilds
// afterwards. Remembered names and added reasons stay.
void VoidReceiptScreen::clearFields()
{
    for (QLineEdit* e : { _item, _amount, _reason, _sig[0], _sig[1], _sig[2] })
        e->clear();
    _itemType = QStringLiteral("food");
}

// All checks come before the first write. After them the order is photo, record, alert: the record
// needs the stored path, and the alert needs the record's id. An exception from the insert or the
// alert is left to runSubmit() to report.
QCoro::Task<bool> VoidReceiptScreen::submit()
{
    if (!formBranchChosen())
        co_return false;
    const QString item = _item->text().trimmed();
    const QString reason = _reason->text().trimmed();
    if (item.isEmpty()) {
        toast(core::tr(QStringLiteral("Enter the voided item name.")), ql::warning);
        co_return false;
    }
    if (reason.isEmpty()) {
        toast(core::tr(QStringLiteral("Enter the void reason.")), ql::warning);
        co_return false;
    }
    if (!_photo) {
        toast(core::tr(QStringLiteral("Photograph the void slip — the photo is required.")), ql::warning);
        co_return false;
    }
    // The amount was made with the numeric flag of keptLine(), so numberOf() finds a field here;
    // without that flag it would return null.
    if (!numberOf(_amount)->check())
        co_return false;
    const ReceiptTypedAmount amount = receiptTypedAmount(_amount->text());
    if (amountRefused(amount, QStringLiteral("Amount (EGP)"), _amount))
        co_return false;
    // What the user entered is copied before the first wait, so edits made during the upload do
    // not reach the record.
    const QStringList names { _sig[0]->text(), _sig[1]->text(), _sig[2]->text() };
    const int count = receiptFilledCount(names);
    // Missing signatures flag the void but do not stop it. With two names filled, count is 2, the
    // status is "flagged", flag_reason is set and an alert follows; with three, the status is
    // "signed" and flag_reason is null.
    const bool flagged = count < 3;
    const QString flagReason = voidFlagReason(count);
    const QString branch = *_formBranch;
    const QString type = _itemType;
    const QString title1 = voidApprover1Title(type);

    QPointer<VoidReceiptScreen> self(this);
    QString path;
    // False covers both a failed upload and a screen closed meanwhile; either way no record is
    // inserted.
    if (!co_await uploadPickedPhoto(branch, &path))
        co_return false;
    Json row { { "branch_id", platform::toUtf8(branch) }, { "date", platform::toUtf8(cairoBusinessToday()) },
        { "item_name", platform::toUtf8(item) }, { "item_type", platform::toUtf8(type) },
        { "amount", amount.value ? Json(*amount.value) : Json(nullptr) },
        { "reason", platform::toUtf8(reason) }, { "approver1_name", receiptTextOrNull(names[0]) },
        { "approver2_name", receiptTextOrNull(names[1]) }, { "approver3_name", receiptTextOrNull(names[2]) },
        { "approver1_role", platform::toUtf8(title1) }, { "approver2_role", "Branch Manager" },
        { "approver3_role", "Cashier" }, { "signatures_count", count },
        { "receipt_image_url", platform::toUtf8(path) }, { "status", flagged ? "flagged" : "signed" },
        { "is_flagged", flagged },
        { "flag_reason", flagged ? Json(platform::toUtf8(flagReason)) : Json(nullptr) } };
    const QString newId = co_await insertRecord(std::move(row));
    // Comes before the check of self on purpose of order: the alert uses local values only, so it
    // is raised even if the screen closed during the insert.
    if (flagged)
        co_await insertReceiptAlert(QStringLiteral("void_unsigned"), Json(platform::toUtf8(branch)),
            voidAlertMessage(item, flagReason), QStringLiteral("void_authorizations"), newId);
    if (!self)
        co_return false;
    self->_remember(title1, names[0]);
    self->_remember(QStringLiteral("Branch Manager"), names[1]);
    self->_remember(QStringLiteral("Cashier"), names[2]);
    // A new reason is offered again for as long as this screen lives; it goes into the screen's
    // own copy, not into the standard list.
    if (!self->_reasons.contains(reason)) {
        QStringList copy = self->_reasons;
        copy << reason;
        self->_reasons = copy;
    }
    co_await self->finishRecorded(core::tr(QStringLiteral("Void receipt recorded.")));
    co_return true;
}

// A null count means there is no reading, so the caption is left out and the button offers a first
// analysis. A count of 0 is a reading and gets the caption.
QWidget* VoidReceiptScreen::_aiFooter(const Json& row)
{
    const Json& count = app::rowField(row, "ai_signature_count");
    platform::ui::TextBlock* caption = nullptr;
    if (!count.is_null()) {
        caption = app::styledText(core::tr(QStringLiteral("AI")) + QStringLiteral(": ") + app::toText(count)
                + QLatin1Char(' ') + core::tr(QStringLiteral("signature(s) visible")),
            QlText::caption());
        caption->setObjectName(QStringLiteral("aiCaption"));
    }
    return aiFooterRow(caption, row, !count.is_null());
}

QWidget* VoidReceiptScreen::buildRow(const Json& row)
{
    QStringList first;
    const QString type = app::rowText(row, "item_type");
    // Empty parts are skipped so that no separator is left over: without a type the line holds
    // just the branch and the date.
    for (const QString& part : { type.isEmpty() ? QString() : core::tr(receiptCap(type)),
             app::rowText(app::rowField(row, "branches"), "name"), app::rowText(row, "date") })
        if (!part.isEmpty())
            first << part;
    return slipRow(row, "item_name",
        { first.join(QStringLiteral(" · ")), core::tr(app::rowText(row, "reason")), receiptSignedByLine(row) },
        voidBadgeText(row), "amount", _aiFooter(row));
}

// Turns the reader's answer into a column update, a flag and an alert text, and stores them. An
// empty result means the void has no photo; a failed call or write throws, and the caller reports
// or counts it.
QCoro::Task<std::optional<Json>> VoidReceiptScreen::analyzeOne(Json row)
{
    Json body = Json::object();
    body["type"] = "void";
    // The screen may be gone once the reader answers: what the write needs is taken now.
    const QString table = _cfg.table;
    const std::optional<Json> answer = co_await askReader(row, std::move(body));
    if (!answer)
        co_return std::nullopt;
    const VoidAiOutcome out = voidAiOutcome(*answer, row);
    co_await storeReading(table, row, out.update, out.flagged, QStringLiteral("void_unsigned"), out.alertMessage);
    co_return out.extracted;
}

// Labels are passed in English because the dialog translates them. The signature line is shown
// even for an empty result.
void VoidReceiptScreen::showAnalysis(const Json&, const Json& result)
{
    QList<QPair<QString, QString>> lines;
    if (result.contains("item_name"))
        lines << qMakePair(QStringLiteral("Item"), app::rowText(result, "item_name"));
    if (result.contains("amount"))
        lines << qMakePair(QStringLiteral("Amount"), receiptAiAmount(app::rowField(result, "amount")));
    const Json& count = app::rowField(result, "signature_count");
    std::optional<int> n;
    // Text in place of a number leaves n empty and reads "— / 3", while the number 2 reads "2 /
    // 3".
    if (count.is_number())
        n = app::wholeInt(count.get<double>());
    lines << qMakePair(QStringLiteral("Signatures visible"),
        (n ? QString::number(*n) : QStringLiteral("—")) + QStringLiteral(" / 3"));
    if (!app::rowText(result, "reason").isEmpty())
        lines << qMakePair(QStringLiteral("Reason"), app::rowText(result, "reason"));
    if (!app::rowText(result, "notes").isEmpty())
        lines << qMakePair(QStringLiteral("Notes"), app::rowText(result, "notes"));
    showResultLines(QStringLiteral("AI read this void"), lines);
}

} // namespace core

namespace app {
using core::VoidReceiptScreen;
QUILLORA_REGISTER_SCREEN(VoidReceiptScreen)
} // namespace app
