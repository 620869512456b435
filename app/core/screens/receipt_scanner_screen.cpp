/*
 * Turns a photographed card settlement slip into a saved settlement row. A pick stores the photo,
 * sends it to the settlement-scan function and fills a fixed set of fields from the answer; a
 * failed reading opens the same fields for typing. Saving checks the day and the figures, compares
 * the grand total with the branch's sales for that day, uploads the photo and inserts the row. The
 * fields are made once and outlive every redraw, while the rest of the body is drawn again from
 * the state flags, so state has to be set before rebuild runs. After a wait on the backend, a
 * guarded pointer tells whether the screen still exists.
 */
#include "app/core/screens/receipt_scanner_screen.h"
#include "app/widgets/flat_looks.h"

#include "app/core/app_state.h"
#include "app/core/l10n/translations.h"
#include "app/core/utils/date_helpers.h"
#include "app/core/utils/receipt_photos.h"
#include "app/core/widgets/qc_kit.h"
#include "app/core/widgets/ql_components.h"
#include "app/core/widgets/topbar.h"
#include "app/navigation/screen_registry.h"
#include "app/widgets/card_list_page.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/screen_usage.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace core {

namespace {

using app::Json;

platform::ui::TextBlock* scanText(const QString& s, const app::TextStyle& style, QWidget* parent)
{
    return app::styledText(s, style, parent);
}

// Rounds before formatting, for the outcome message alone: the saved row keeps the unrounded
// amounts.
QString scanWhole(double v)
{
    return app::wholeText(app::roundHalfAway(v));
}

// A reading's value as field text: none gives "", anything else its plain text form.
QString scanS(const Json& data, std::string_view key)
{
    return app::rowText(data, key);
}

// label is the English source text and also the tail of the field's object name. number is handed
// to the field, and translated is false for the card brands, whose names are shown as they stand.
struct ScanFieldDef {
    const char* label;
    bool number;
    bool translated;
};
// The order is a contract: the Field values index this table, _allCtrls and the keys list in
// _pickAndScan alike. A new or moved entry has to change in all of them, or a reading lands in the
// wrong field.
constexpr ScanFieldDef kScanFields[] = {
    { "Date (YYYY-MM-DD)", false, true },
    { "Terminal", false, true },
    { "Batch", false, true },
    { "Visa", true, false },
    { "Mastercard", true, false },
    { "Meeza", true, false },
    { "Amex", true, false },
    { "Other card", true, true },
    { "Cash", true, true },
    { "Grand total", true, true },
    { "Txns", true, true },
};

// The index is not checked, so f must be from 0 to FieldCount - 1.
QString scanLabel(int f)
{
    const ScanFieldDef& def = kScanFields[f];
    const QString label = QString::fromLatin1(def.label);
    return def.translated ? core::tr(label) : label;
}

} // namespace

// --- rules

std::optional<double> scannerFigure(const QString& text)
{
    // A field left empty counts as zero, since a slip need not list each card brand. The text is
    // not trimmed, so a single space is not empty and goes on to the parser. No value means the
    // text did not read as a number.
    if (text.isEmpty())
        return 0.0;
    return app::parseTypedNumber(text);
}

// Allows a difference of up to 1 either way, the limit included. Cash 200 and cards 800.50 match a
// grand total of 1001 (off by 0.50) but not 1002 (off by 1.50).
bool scannerFiguresMatch(double cash, double cardSubtotal, double grandTotal)
{
    return std::abs(cash + cardSubtotal - grandTotal) <= 1;
}

// Takes only 1 to 12 plain digits once trimmed, so "42" gives 42 while "", "-3" and "4.0" give no
// value. The length limit keeps the number well inside qint64, so the conversion cannot overflow.
std::optional<qint64> scannerTxnCount(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^[0-9]{1,12}$"));
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch())
        return std::nullopt;
    return t.toLongLong();
}

// Needs both tests: the pattern demands four, two and two digits, and QDate then rejects days that
// are not in the calendar. "2024-02-30" passes the first and fails the second. The text is not
// trimmed here; _save does that beforehand.
bool scannerDayValid(const QString& day)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return shape.match(day).hasMatch() && QDate::fromString(day, Qt::ISODate).isValid();
}

// Reconciled means that sales are known and the grand total is at most 50 above them. With sales
// of 10000, a total of 10050 passes with variance 50 and 10051 fails. A total far below sales
// passes too, with a negative variance. Without sales the result is false and the variance is the
// whole grand total.
ScannerReconciliation scannerReconcile(double grandTotal, double posRevenue)
{
    return { posRevenue > 0 && grandTotal <= posRevenue + 50, grandTotal - posRevenue };
}

// The branches repeat the limits of scannerReconcile, so both must change together or the message
// will contradict the stored flag. The excess shown is the full difference, not the part above the
// 50 allowed: 10080 against 10000 reports 80.
QString scannerOutcomeText(double grandTotal, double posRevenue, bool imageMissing)
{
    QString out;
    if (posRevenue <= 0)
        out = core::tr(QStringLiteral("Saved · will be checked against POS sales after the next sync"));
    else if (grandTotal > posRevenue + 50)
        out = core::tr(QStringLiteral("Saved · cards exceed POS sales by "))
            + app::withCurrency(scanWhole(grandTotal - posRevenue), QLatin1Char(' '));
    else
        out = core::tr(QStringLiteral("Saved · within POS sales ")) + QLatin1Char('(')
            + app::withCurrency(scanWhole(posRevenue), QLatin1Char(' ')) + QLatin1Char(')');
    // Added to whichever outcome was chosen, because the row is saved even when the photo could
    // not be uploaded.
    if (imageMissing)
        out += core::tr(QStringLiteral(" · receipt image NOT attached"));
    return out;
}

// Builds the storage name from time, day and batch. The time in milliseconds keeps two uploads for
// the same day and batch apart. For example 1700000000000, "2024-05-01" and batch " A/12 b " give
// "1700000000000_2024-05-01_A_12_b" plus the extension.
QString scannerObjectName(qint64 msecs, const QString& day, const QString& batch, const QString& fileName)
{
    QString safeBatch = batch.trimmed();
    // The ASCII test is needed because isLetterOrNumber also accepts letters of other scripts.
    // Each refused character becomes one underscore, so a slash in a batch number cannot add a
    // folder level to the path.
    for (QChar& c : safeBatch)
        if (!((c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('_') || c == QLatin1Char('-')))
            c = QLatin1Char('_');
    QString safeDay = day;
    for (QChar& c : safeDay)
        if (!((c.unicode() < 128 && c.isDigit()) || c == QLatin1Char('-')))
            c = QLatin1Char('_');
    // The batch is cut to 64 characters to bound the name. An empty batch leaves the name ending
    // in an underscore before the extension.
    return QString::number(msecs) + QLatin1Char('_') + safeDay + QLatin1Char('_') + safeBatch.left(64)
        + QLatin1Char('.') + receiptPhotoExtension(fileName);
}

// --- the screen

ReceiptScannerScreen::ReceiptScannerScreen(QWidget* parent)
    : QWidget(parent)
{
    _col = app::pageScreenColumn(this, QStringLiteral("ReceiptScannerScreen"));
    // The callbacks hold this guarded pointer rather than the bare screen, so one that runs after
    // the screen is destroyed does nothing.
    QPointer<ReceiptScannerScreen> self(this);
    auto* history = new QcSecondaryButton(
        core::tr(QStringLiteral("History")),
        [self] {
            if (self)
                app::openScreenNamed(self, QStringLiteral("CardSettlementsScreen"));
        },
        platform::ui::Glyph::Clock, app::colmera::scheme().green, true);
    history->setObjectName(QStringLiteral("historyButton"));
    _col->addWidget(new AppTopBar(core::tr(QStringLiteral("Card Settlement")),
        core::tr(QStringLiteral("Scan close-batch slips")), history, this));
    // Fields are appended in Field order, which is what lets _allCtrls be indexed by Visa, Cash
    // and so on. They start hidden; rebuild places them once the form is shown.
    for (int f = 0; f < FieldCount; ++f) {
        auto* field = new QcField(
            {}, scanLabel(f), kScanFields[f].number, 1,
            [self](const QString&) {
                if (self)
                    self->_refreshFigures();
            },
            this);
        field->setObjectName(QStringLiteral("field_") + QString::fromLatin1(kScanFields[f].label));
        field->hide();
        _allCtrls << field;
    }
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_loadBranches();
    }));
    app::ScreenUsage::logVisit(QStringLiteral("receipt_scanner"));
    // Draws the page at once with no branches in the picker; _loadBranches draws it again when the
    // list arrives.
    rebuild();
    _loadBranches();
}

// Only stores the choice. The picker shows it at the next rebuild, and a branch load that succeeds
// afterwards sets the branch anew.
void ReceiptScannerScreen::setBranchId(const QString& id)
{
    _branchId = id;
}

// Text that does not read counts as 0 here so that the live subtotal keeps working while someone
// types; _save refuses the same text.
double ReceiptScannerScreen::_cardSubtotal() const
{
    double sum = 0;
    for (Field f : { Visa, Mastercard, Meeza, Amex, OtherCard })
        sum += scannerFigure(_allCtrls[f]->text()).value_or(0);
    return sum;
}

// Drives the hint under the form only. _save does not consult it, so a settlement whose parts do
// not add up can still be saved.
bool ReceiptScannerScreen::figuresMatch() const
{
    return scannerFiguresMatch(scannerFigure(_allCtrls[Cash]->text()).value_or(0), _cardSubtotal(),
        scannerFigure(_allCtrls[GrandTotal]->text()).value_or(0));
}

// Fills the picker and chooses a branch: the app-wide selection first, else the first branch in
// the list, else none. On failure the earlier list and choice stay as they were. branchesLoaded is
// emitted in both cases.
QCoro::Task<> ReceiptScannerScreen::_loadBranches()
{
    QPointer<ReceiptScannerScreen> self(this);
    try {
        auto q = platform::backend::BackendClient::instance().from(QStringLiteral("branches"));
        q.select(QStringLiteral("id, name")).eq(QStringLiteral("is_active"), true).limit(50);
        const Json rows = co_await q.execute();
        if (!self)
            co_return;
        self->_branches = app::rowsOf(rows);
        if (const auto& selected = AppState::instance().selectedBranchId(); selected && !selected->isEmpty())
            self->_branchId = *selected;
        else if (!self->_branches.empty())
            self->_branchId = app::rowText(self->_branches.front(), "id");
        else
            self->_branchId.reset();
        self->rebuild();
        emit self->branchesLoaded();
    } catch (...) {
        if (!self)
            co_return;
        platform::ui::showSnackBar(
            self, core::tr(QStringLiteral("Could not load branches. Pull to retry.")), ql::danger);
        emit self->branchesLoaded();
    }
}

// Runs one pick from photo to filled form. The photo is stored before the reading starts, so it
// can still be attached when the reading fails and the figures are typed by hand.
QCoro::Task<> ReceiptScannerScreen::_pickAndScan(platform::pickers::ImageSource source)
{
    QPointer<ReceiptScannerScreen> self(this);
    const std::optional<platform::pickers::PickedFile> picked
        = platform::pickers::pickers().pickImage(this, source, 1200, 85);
    // No file means that nothing was picked, and the present form and photo stay untouched.
    if (!picked || !self)
        co_return;
    // The type is read from the bytes; the name only decides when the bytes say nothing.
    const std::optional<QByteArray> sniffed = receiptPhotoContentType(picked->bytes);
    const QByteArray mediaType = sniffed                                     ? *sniffed
        : picked->name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) ? QByteArray("image/png")
                                                                             : QByteArray("image/jpeg");
    // Keeps only the part after the last slash or backslash. With neither, both searches give -1
    // and mid(0) returns the whole name.
    const qsizetype slash
        = std::max(picked->name.lastIndexOf(QLatin1Char('/')), picked->name.lastIndexOf(QLatin1Char('\\')));
    _bytes = picked->bytes;
    _mediaType = mediaType;
    _fileName = picked->name.mid(slash + 1);
    _reading = true;
    _formShown = false;
    // Numbers each reading. A second pick can start while the first still waits, and the older
    // answer, good or failed, then finds a different number and leaves the screen alone.
    const quint64 generation = ++_readGeneration;
    rebuild();
    try {
        Json body { { "file_base64", picked->bytes.toBase64().toStdString() },
            { "media_type", mediaType.toStdString() } };
        const Json answer = co_await platform::backend::BackendClient::instance().invoke(
            QStringLiteral("settlement-scan"), body);
        if (!self)
            co_return;
        // The text thrown here only leads into the handler below, which shows its own fixed
        // message; the service's error text does not reach the user.
        if (!answer.is_object() || !app::rowFlag(answer, "ok"))
            throw std::runtime_error(answer.is_object() && !app::rowText(answer, "error").isEmpty()
                    ? app::rowText(answer, "error").toStdString()
                    : std::string("could not read slip"));
        const Json& data = app::rowField(answer, "data");
        if (!data.is_object())
            throw std::runtime_error("could not read slip");
        // Only the newest reading fills the fields.
        if (generation != self->_readGeneration)
            co_return;
        // Kept as received, so the row's raw_json holds what was read even after the fields are
        // corrected.
        self->_readingData = data;
        // One key per field, in the same order as kScanFields: the fourth key, "visa", fills the
        // fourth field.
        static constexpr const char* keys[] = { "settlement_date", "terminal_id", "batch_number", "visa",
            "mastercard", "meeza", "amex", "other_card", "cash_total", "grand_total", "transaction_count" };
        // Writes every field, so a value absent from the answer blanks its field and nothing from
        // an earlier slip stays behind.
        for (int f = 0; f < FieldCount; ++f)
            self->_allCtrls[f]->setText(scanS(data, keys[f]));
        self->_formShown = true;
        self->_reading = false;
        self->rebuild();
        emit self->readFinished(true);
    } catch (...) {
        // A stale failure must stay silent too, or it would end the waiting state of the newer
        // reading.
        if (!self || generation != self->_readGeneration)
            co_return;
        self->_reading = false;
        // The form opens after a failure as well, so the slip can be entered by hand. The fields
        // are not cleared here.
        self->_formShown = true;
        self->rebuild();
        platform::ui::showSnackBar(self,
            core::tr(QStringLiteral("Could not read slip. Edit the fields manually or try a clearer photo.")),
            ql::danger);
        emit self->readFinished(false);
    }
}

// Gives the stored path, or no value both when there is no photo and when the upload fails; the
// caller tells the two apart. day is taken by value so that it lives in the coroutine. No member
// is used after the wait, since the screen may be gone by then.
QCoro::Task<std::optional<QString>> ReceiptScannerScreen::_uploadReceipt(QString day)
{
    if (!_bytes)
        co_return std::nullopt;
    const QString path = scannerObjectName(
        platform::clock().nowUtc().toMSecsSinceEpoch(), day, _allCtrls[Batch]->text(), _fileName);
    try {
        co_await uploadReceiptPhoto(QStringLiteral("settlement-receipts"), path, *_bytes, _mediaType);
    } catch (...) {
        // An upload failure is not passed on: the settlement matters more than its picture and is
        // saved without it.
        co_return std::nullopt;
    }
    co_return path;
}

// The checks run before the first wait and leave the form untouched when one fails. Only then is
// _saving set, the sales read, the photo uploaded and the row inserted, in that order, because the
// row needs both the sales sum and the photo's path.
QCoro::Task<> ReceiptScannerScreen::_save()
{
    // Stops a second press from inserting the settlement again while the first save is still
    // waiting.
    if (_saving)
        co_return;
    QPointer<ReceiptScannerScreen> self(this);
    if (!_branchId) {
        platform::ui::showSnackBar(this, core::tr(QStringLiteral("Select a branch first.")), ql::warning);
        co_return;
    }
    const QString typedDay = _allCtrls[Date]->text().trimmed();
    // An empty date means the current business day in Cairo, not an error. Any other text must
    // pass the check below.
    const QString day = typedDay.isEmpty() ? cairoBusinessToday() : typedDay;
    if (!scannerDayValid(day)) {
        platform::ui::showSnackBar(
            this, core::tr(QStringLiteral("Enter the settlement date as YYYY-MM-DD.")), ql::warning);
        co_return;
    }
    // Every figure must read in full: "10,050" or a lone blank is refused, never taken as 0.
    // A typed figure that does not read says why under its own field.
    QList<app::NumberField*> numbers;
    // number() can be null, so only fields that have a number editor join this first check. The
    // loop further down parses all seven figures again and names the refused ones in one message.
    for (Field f : { Visa, Mastercard, Meeza, Amex, OtherCard, Cash, GrandTotal })
        if (_allCtrls[f]->number())
            numbers << _allCtrls[f]->number();
    if (!app::NumberField::checkAll(numbers))
        co_return;
    QStringList refused;
    // Indexed by Field, with only the seven amount entries filled; the slots for date, terminal,
    // batch and count stay unused.
    double figures[FieldCount] = {};
    for (Field f : { Visa, Mastercard, Meeza, Amex, OtherCard, Cash, GrandTotal }) {
        const std::optional<double> v = scannerFigure(_allCtrls[f]->text());
        if (!v)
            refused << scanLabel(f);
        else
            figures[f] = *v;
    }
    if (!refused.isEmpty()) {
        platform::ui::showSnackBar(this,
            core::tr(QStringLiteral("Write the figures as plain numbers, without commas:")) + QLatin1Char(' ')
                + refused.join(QStringLiteral(", ")),
            ql::warning);
        co_return;
    }
    const double grand = figures[GrandTotal];
    // Copied before the first wait, like the day and the figures, so that a change in the picker
    // during the save cannot mix two branches in one row.
    const QString branchId = *_branchId;
    _saving = true;
    // Redraws with _saving set, which reaches the save button and disables "Scan another slip".
    rebuild();
    try {
        auto& db = platform::backend::BackendClient::instance();
        auto salesQ = db.from(QStringLiteral("sales"));
        salesQ.select(QStringLiteral("amount"))
            .eq(QStringLiteral("branch_id"), branchId)
            .eq(QStringLiteral("date"), day)
            .limit(100);
        const Json sales = co_await salesQ.execute();
        if (!self)
            co_return;
        // Stays 0 when the day has no sales rows yet, which scannerReconcile treats as not
        // reconciled.
        double pos = 0;
        for (const Json& s : app::rowsOf(sales))
            pos += app::rowNumber(s, "amount");
        const ScannerReconciliation rec = scannerReconcile(grand, pos);
        // Noted because _uploadReceipt returns no path in two cases: only a photo that existed and
        // gave no path counts as missing.
        const bool hadPhoto = self->_bytes.has_value();
        const std::optional<QString> path = co_await self->_uploadReceipt(day);
        if (!self)
            co_return;
        const bool imageMissing = hadPhoto && !path;
        // Empty text is stored as null rather than as an empty string.
        auto optText
            = [](const QString& t) { return t.isEmpty() ? Json(nullptr) : Json(platform::toUtf8(t)); };
        Json row = Json::object();
        row["branch_id"] = platform::toUtf8(branchId);
        row["settled_on"] = platform::toUtf8(day);
        row["terminal_id"] = optText(self->_allCtrls[Terminal]->text().trimmed());
        row["batch_number"] = optText(self->_allCtrls[Batch]->text().trimmed());
        row["visa"] = figures[Visa];
        row["mastercard"] = figures[Mastercard];
        row["meeza"] = figures[Meeza];
        row["amex"] = figures[Amex];
        row["other_card"] = figures[OtherCard];
        row["cash_total"] = figures[Cash];
        row["grand_total"] = grand;
        // A count that does not read is stored as null and does not stop the save, unlike the
        // amounts.
        const std::optional<qint64> txns = scannerTxnCount(self->_allCtrls[Txns]->text());
        row["txn_count"] = txns ? Json(*txns) : Json(nullptr);
        row["receipt_url"] = path ? Json(platform::toUtf8(*path)) : Json(nullptr);
        row["raw_json"] = self->_readingData ? *self->_readingData : Json(nullptr);
        row["source"] = "ocr";
        row["pos_revenue"] = pos;
        row["variance"] = rec.variance;
        row["reconciled"] = rec.reconciled;
        co_await db.from(QStringLiteral("card_settlements")).insert(row).execute();
        if (!self)
            co_return;
        // The colour is that of success only when the total reconciles and no photo was lost; the
        // row is saved either way.
        platform::ui::showSnackBar(self, scannerOutcomeText(grand, pos, imageMissing),
            rec.reconciled && !imageMissing ? ql::success : ql::warning);
        // Must come before _resetForm, which redraws with this flag.
        self->_saving = false;
        self->_resetForm();
        emit self->saveFinished(true);
    } catch (...) {
        const app::FailureFacts facts = app::failureFacts(std::current_exception());
        if (!self)
            co_return;
        QString message;
        // 23505 is PostgreSQL's code for a unique constraint violation, so a repeated slip gets a
        // plain explanation instead of the database's text.
        if (facts.kind == app::FailureFacts::Kind::database && facts.code == QLatin1String("23505"))
            message = core::tr(QStringLiteral("This terminal/batch is already recorded for that day."));
        else
            message = app::failureLine(core::tr(QStringLiteral("Error: ")),
                app::failureReason(facts.kind == app::FailureFacts::Kind::database ? facts.message : facts.text,
                    std::current_exception()));
        // Cleared before the redraw so that the buttons work again. The fields keep their text,
        // and the user can correct it and retry.
        self->_saving = false;
        self->rebuild();
        platform::ui::showSnackBar(self, message, ql::danger);
        emit self->saveFinished(false);
    }
}

// Clears the fields, photo and reading but keeps the branch, ready for the next slip. The old file
// name and media type may stay, as _uploadReceipt stops before using them when there is no photo.
void ReceiptScannerScreen::_resetForm()
{
    for (QcField* f : _allCtrls)
        f->setText({});
    _bytes.reset();
    _readingData.reset();
    _formShown = false;
    rebuild();
}

// Puts two fields side by side, each under its label. The label comes from the field's position in
// _allCtrls, so both arguments must be members of that list.
QWidget* ReceiptScannerScreen::_pair(QcField* a, QcField* b, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    for (QcField* f : { a, b }) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(4);
        cell->addWidget(new QcLabel(scanLabel(int(_allCtrls.indexOf(f))), false, w));
        f->setParent(w);
        // Needed because rebuild has hidden the field, and Qt also hides a widget when its parent
        // changes.
        f->show();
        cell->addWidget(f);
        h->addLayout(cell, 1);
    }
    return w;
}

QWidget* ReceiptScannerScreen::_summaryRow(const QString& label, const QString& value, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 4, 0, 4);
    h->addWidget(scanText(label, QlText::body(), w), 1);
    auto* v = scanText(value, QlText::body(app::colmera::scheme().ink, QFont::Bold, true), w);
    v->setObjectName(QStringLiteral("cardSubtotal"));
    h->addWidget(v);
    return w;
}

// Updates the subtotal and the match line in place on each edit. A full rebuild would take the
// field being typed in out of the page. Either holder may be absent, and its part is then skipped.
void ReceiptScannerScreen::_refreshFigures()
{
    auto refill = [](QWidget* holder, QWidget* child) {
        if (!holder)
            return;
        // Only direct children are listed: each deletes its own descendants, so a recursive list
        // would hold pointers to widgets already deleted.
        qDeleteAll(holder->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        // A widget takes a new layout only after its old one is gone. On the first fill there is
        // none, and deleting null does nothing.
        delete holder->layout();
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(0, 0, 0, 0);
        child->setParent(holder);
        l->addWidget(child);
    };
    if (_subtotalValue)
        refill(_subtotalValue,
            _summaryRow(core::tr(QStringLiteral("Card subtotal")), qcEgp(_cardSubtotal()), nullptr));
    if (_matchLine) {
        const bool match = figuresMatch();
        auto* line = new QWidget;
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 4, 0, 0);
        h->addWidget(new QlSeverityDot(match ? QlSeverity::good : QlSeverity::attention, 8, line), 0,
            Qt::AlignVCenter);
        auto* t = scanText(match
                ? core::tr(QStringLiteral("Card + cash matches the grand total"))
                : core::tr(QStringLiteral("Card + cash does not match the grand total — check the entries")),
            QlText::small(match ? ql::success : ql::warning, QFont::DemiBold), line);
        t->setObjectName(QStringLiteral("matchText"));
        h->addWidget(t, 1);
        refill(_matchLine, line);
    }
}

// Draws the whole body from the current state. Call it after changing the branches, the photo or
// one of the flags.
void ReceiptScannerScreen::rebuild()
{
    // Moves the fields back to the screen before the old body is replaced; as its children they
    // would be destroyed with it, and _allCtrls would hold dangling pointers.
    for (QcField* f : _allCtrls) {
        f->setParent(this);
        f->hide();
    }
    QVBoxLayout* col = app::replaceBody(_col, _body, this, app::bodyPlacedByCaller, {}, -1);
    _col->addWidget(_body, 1);
    QPointer<ReceiptScannerScreen> self(this);

    auto* scroll = new QScrollArea(_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(16, 16, 16, 24);
    v->setSpacing(14);

    // The slip: branch, photo and the two sources.
    auto* branchLabel = new QcLabel(core::tr(QStringLiteral("Branch")), false);
    auto* branchBox = new QComboBox;
    branchBox->setObjectName(QStringLiteral("branchPicker"));
    qcInput().applyTo(branchBox);
    for (const Json& b : _branches)
        branchBox->addItem(app::rowText(b, "name"), app::rowText(b, "id"));
    // findData gives -1 when the chosen branch is not in the loaded list, and the picker then
    // shows no selection although _branchId stays set.
    if (_branchId)
        branchBox->setCurrentIndex(branchBox->findData(*_branchId));
    // activated fires on a user's choice and not on setCurrentIndex, so filling the picker does
    // not overwrite _branchId.
    connect(branchBox, &QComboBox::activated, this, [self, branchBox](int) {
        if (self)
            self->_branchId = branchBox->currentData().toString();
    });
    auto* slot = new QcPhotoSlot(
        _bytes.value_or(QByteArray()),
        [self] {
            if (self)
                self->_pickAndScan(platform::pickers::ImageSource::Camera);
        },
        core::tr(QStringLiteral("Tap to photograph the settlement slip")), core::tr(QStringLiteral("Retake")),
        200);
    slot->setObjectName(QStringLiteral("photoSlot"));
    auto* sources = new QWidget;
    auto* sh = new QHBoxLayout(sources);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(10);
    auto* camera = new QcSecondaryButton(
        core::tr(QStringLiteral("Camera")),
        [self] {
            if (self)
                self->_pickAndScan(platform::pickers::ImageSource::Camera);
        },
        platform::ui::Glyph::Camera, app::colmera::scheme().green);
    camera->setObjectName(QStringLiteral("cameraButton"));
    auto* gallery = new QcSecondaryButton(
        core::tr(QStringLiteral("Gallery")),
        [self] {
            if (self)
                self->_pickAndScan(platform::pickers::ImageSource::Gallery);
        },
        platform::ui::Glyph::Gallery, app::colmera::scheme().green);
    gallery->setObjectName(QStringLiteral("galleryButton"));
    camera->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    gallery->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sh->addWidget(camera, 1);
    sh->addWidget(gallery, 1);
    v->addWidget(new QcSection(core::tr(QStringLiteral("Settlement slip")),
        core::tr(QStringLiteral("Works with any bank or POS machine")),
        { branchLabel, branchBox, slot, sources }, inner));

    // A pick sets _reading and drops the form, and the end of its reading does the reverse, so
    // this panel gives way to the form below.
    if (_reading) {
        auto* row = new QWidget;
        auto* rh = new QHBoxLayout(row);
        rh->addWidget(new LoadingWidget({}, row), 0);
        rh->addWidget(scanText(core::tr(QStringLiteral("Reading the slip...")), QlText::body(), row), 1);
        auto* panel = new QlPanel(row, QMargins(14, 10, 14, 10), {}, inner);
        panel->setObjectName(QStringLiteral("readingPanel"));
        v->addWidget(panel);
    }

    if (_formShown) {
        QList<QWidget*> rows;
        rows << _pair(_allCtrls[Date], _allCtrls[Txns], nullptr)
             << _pair(_allCtrls[Terminal], _allCtrls[Batch], nullptr) << new QlDivider(0)
             << _pair(_allCtrls[Visa], _allCtrls[Mastercard], nullptr)
             << _pair(_allCtrls[Meeza], _allCtrls[Amex], nullptr)
             << _pair(_allCtrls[OtherCard], _allCtrls[Cash], nullptr) << new QlDivider(0);
        // An empty holder, like the one for the match line below. _refreshFigures fills both, so
        // it has to run after the two members point to the new widgets.
        auto* subtotal = new QWidget;
        _subtotalValue = subtotal;
        rows << subtotal;
        rows << new QcLabel(scanLabel(GrandTotal), false);
        auto* grand = _allCtrls[GrandTotal];
        // The grand total has a row of its own and does not pass through _pair, so it must be
        // shown here.
        grand->show();
        rows << grand;
        auto* match = new QWidget;
        _matchLine = match;
        rows << match;
        auto* section = new QcSection(core::tr(QStringLiteral("Check the figures before saving")),
            core::tr(QStringLiteral("Read from the photo. Correct anything that looks wrong.")), rows, inner);
        section->setObjectName(QStringLiteral("figuresSection"));
        v->addWidget(section);
        _refreshFigures();
        auto* save = new QcPrimaryButton(
            core::tr(QStringLiteral("Save settlement")),
            [self] {
                if (self)
                    self->_save();
            },
            _saving, platform::ui::Glyph::Check, ql::deepGreen, inner);
        save->setObjectName(QStringLiteral("saveButton"));
        v->addWidget(save);
        auto* another = new QPushButton(core::tr(QStringLiteral("Scan another slip")), inner);
        another->setObjectName(QStringLiteral("scanAnother"));
        another->setFlat(true);
        another->setEnabled(!_saving);
        app::paintLink(another, app::colmera::scheme().green, QStringLiteral("font-weight:700;"), ql::mutedText);
        // The reset is queued because it rebuilds the body that holds this button. Run directly,
        // it could destroy the button while its own click is still being handled.
        connect(another, &QPushButton::clicked, this, [self] {
            if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self] {
                        if (self)
                            self->_resetForm();
                    },
                    Qt::QueuedConnection);
        });
        v->addWidget(another, 0, Qt::AlignHCenter);
    }
    v->addStretch();
    // The column takes the content width (760) rather than its contents' narrow hint.
    inner->setMinimumWidth(760);
    scroll->setWidget(new QcContent(inner));
    col->addWidget(scroll, 1);
}

QUILLORA_REGISTER_SCREEN(ReceiptScannerScreen)

} // namespace core
