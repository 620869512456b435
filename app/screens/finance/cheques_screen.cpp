/*
 * Keeps a register of cheques: a filtered list with a pending total, a sheet for entering a new
 * cheque, and actions to change a status or to view or attach a scan. The rules in the middle are
 * free functions over rows, bytes and form values, and the two widgets call them for texts,
 * colours, object names and request bodies. Writes run as coroutines that hold a guarded pointer
 * and check it after each wait before touching the widget. A successful write ends in a reload of
 * the register, so the cards show what the backend holds and are not patched in place.
 */
#include "app/screens/finance/cheques_screen.h"

#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/accounting/accounting_kit.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/utils/unsettled_write.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/media_type.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

// The labels double as status codes: lower-cased, "Bounced" is the stored "bounced". readCheques()
// and chequeStatusWord() both depend on this, so rewording a label here changes the query. "All"
// is the one entry that stands for no status.
const QStringList kChequeFilters { QStringLiteral("All"), QStringLiteral("Pending"),
    QStringLiteral("Cleared"), QStringLiteral("Bounced"), QStringLiteral("Cancelled"),
    QStringLiteral("Void") };
// These codes are written to the status column exactly as listed, and the prompt shows them in
// this order.
const QStringList kChequeStatuses { QStringLiteral("pending"), QStringLiteral("cleared"),
    QStringLiteral("bounced"), QStringLiteral("cancelled"), QStringLiteral("void") };
// The English text is both the stored value and the key for translation. "Petty Cash" is also
// compared by its text in refresh() and chequeInsertRow(), so these places must change together.
const QStringList kChequePurposes { QStringLiteral("Petty Cash"), QStringLiteral("Supplier"),
    QStringLiteral("Salary"), QStringLiteral("Rent"), QStringLiteral("Tax"), QStringLiteral("Utilities"),
    QStringLiteral("Other") };

// The word shown for a status code: its filter label, in capitals in English and through
// the tables in Arabic.
QString chequeStatusWord(const QString& status)
{
    // A status without a filter label falls through to the last line and is shown by its own code,
    // so a status of "held" reads "HELD" in English.
    for (const QString& f : kChequeFilters)
        if (f.toLower() == status)
            return app::isArabic() ? trFor(u"ChequesScreen", f) : f.toUpper();
    return app::isArabic() ? trFor(u"ChequesScreen", status) : status.toUpper();
}

platform::ui::TextBlock* chequeText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

QLineEdit* chequeField(const QString& label, QVBoxLayout* col, QWidget* parent, const char* name)
{
    col->addWidget(chequeText(label, 12, QFont::DemiBold, colmera::scheme().secondaryText, parent));
    auto* f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setMinimumHeight(38);
    col->addWidget(f);
    return f;
}

// Shows one button for each status in a modal dialog and returns the one clicked. The click
// handler may hold references to the local dialog and result because exec() does not return until
// the dialog is finished. Closing it without a choice gives nullopt, which the caller takes as no
// change.
std::optional<QString> chequeDefaultStatusPrompt(QWidget* parent, const QString&)
{
    platform::ui::ModalDialog dialog(parent, app::tr(QStringLiteral("Update Status")));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    std::optional<QString> chosen;
    for (const QString& s : kChequeStatuses) {
        auto* b = new QPushButton(chequeStatusWord(s), content);
        b->setFlat(true);
        paintLink(b, chequeStatusColor(s), QStringLiteral("text-align:left;padding:10px;font-weight:600;"));
        QObject::connect(b, &QPushButton::clicked, &dialog, [&dialog, &chosen, s] {
            chosen = s;
            dialog.accept();
        });
        col->addWidget(b);
    }
    dialog.setContent(content);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return chosen;
}

QString chequeJsonText(const Json& v)
{
    if (v.is_number_integer())
        return QString::number(v.get<qint64>());
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Below 1e15 a double holds whole numbers exactly, so the whole form loses nothing. Larger
        // values take the general format below.
        if (d == std::floor(d) && std::abs(d) < 1e15)
            return wholeText(d);
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 comes out as "0.3", not as a
        // long tail of digits.
        return QString::number(d, 'g', 15);
    }
    return toText(v);
}

// The cheques by due date, of the status `filter` names ("All": every one).
QCoro::Task<Json> readCheques(QString filter)
{
    // The query object and the filter, which is taken by value, live in the coroutine's frame and
    // so last through the wait. The calls below change the query in place, which lets the status
    // condition be added only when a filter is set.
    auto q = platform::backend::BackendClient::instance().from(QStringLiteral("cheques"));
    q.select(QStringLiteral("id, cheque_no, party_name, status, amount, direction, due_date, purpose, "
                            "batch_ref, image_path"));
    if (filter != QLatin1String("All"))
        q.eq(QStringLiteral("status"), filter.toLower());
    q.order(QStringLiteral("due_date")).limit(300);
    co_return co_await q.execute();
}

} // namespace

// --- rules

QColor chequeStatusColor(const QString& status)
{
    // The last line covers "pending" and also an empty or unknown status, so a code this function
    // does not know looks like one still to be dealt with.
    if (status == QLatin1String("cleared"))
        return colmera::success;
    if (status == QLatin1String("bounced"))
        return colmera::danger;
    if (status == QLatin1String("cancelled") || status == QLatin1String("void"))
        return colmera::mutedText;
    return colmera::warning;
}

// Only the exact text "Received" counts as incoming. A row with no direction is drawn as outgoing,
// in line with chequeSubtitle(), which calls it "Issued".
bool chequeIsIncoming(const Json& row)
{
    return rowText(row, "direction") == QLatin1String("Received");
}

// The due day itself already counts: with today at 2024-05-10, a pending cheque due on 2024-05-10
// is overdue and one due on 2024-05-11 is not. A missing or unreadable date is not overdue, and
// neither is a cheque whose status has moved on from pending.
bool chequeIsOverdue(const Json& row, const QDate& localToday)
{
    const QString due = rowText(row, "due_date");
    if (due.isEmpty())
        return false;
    // The first ten characters are the date part, so a value with a time after it, such as
    // 2024-05-10T00:00:00, is read as well.
    const QDate d = QDate::fromString(due.left(10), Qt::ISODate);
    if (!d.isValid() || d > localToday)
        return false;
    // A null status stands for pending here, as it does in _card() and _changeStatus().
    const Json& s = rowField(row, "status");
    return s.is_null() || toText(s) == QLatin1String("pending");
}

double chequePendingTotal(const Rows& rows)
{
    MoneySum total;
    for (const Json& r : rows)
        if (rowText(r, "status") == QLatin1String("pending"))
            total += rowNumber(r, "amount");
    return total.value();
}

QString chequeTitle(const Json& row)
{
    return QLatin1Char('#') + rowText(row, "cheque_no") + QStringLiteral(" · ") + rowText(row, "party_name");
}

// Joins the parts in a fixed order, for example "Issued · Petty Cash · B7 · Due: 2024-05-10". An
// empty purpose or batch reference is left out together with its separator, so no double dots
// appear.
QString chequeSubtitle(const Json& row, bool overdue)
{
    QString s
        = app::tr(rowField(row, "direction").is_null() ? QStringLiteral("Issued") : rowText(row, "direction"));
    if (!rowText(row, "purpose").isEmpty())
        s += QStringLiteral(" · ") + app::tr(rowText(row, "purpose"));
    if (!rowText(row, "batch_ref").isEmpty())
        s += QStringLiteral(" · ") + rowText(row, "batch_ref");
    s += QStringLiteral(" · ") + app::tr(QStringLiteral("Due:")) + QLatin1Char(' ') + rowText(row, "due_date");
    if (overdue)
        s += QStringLiteral(" \u26A0\uFE0F ") + app::tr(QStringLiteral("OVERDUE"));
    return s;
}

std::pair<QDate, QDate> chequeDueRange(const QDate& localToday)
{
    // Taking the earlier of the two dates keeps today inside the range even on a device whose
    // clock stands before 2024. With today at 2025-06-15 the range runs from 2024-01-01 to
    // 2030-06-15.
    const QDate first = std::min(QDate(2024, 1, 1), localToday);
    return { first, localToday.addYears(5) };
}

QString chequeDueText(const QDate& d)
{
    // Day and month are not padded: 5 March 2025 reads "5/3/2025".
    return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

// The bytes decide before the name does, so a JPEG picked as "scan.png" is still sent as
// image/jpeg. When the bytes show neither PNG nor JPEG, the name's ending decides, and a name not
// ending in .png gives image/jpeg.
QString chequeMediaType(const QByteArray& bytes, const QString& name)
{
    if (const std::optional<SniffedType> t = sniffImageType(bytes);
        t && (t->contentType == "image/png" || t->contentType == "image/jpeg"))
        return QString::fromLatin1(t->contentType);
    return name.toLower().endsWith(QLatin1String(".png")) ? QStringLiteral("image/png")
                                                          : QStringLiteral("image/jpeg");
}

Json chequeScanBody(const QByteArray& bytes, const QString& name)
{
    Json body = Json::object();
    // JSON cannot carry raw bytes, so the image goes as Base64, which makes it a third larger: 300
    // bytes become 400 characters.
    body["file_base64"] = bytes.toBase64().toStdString();
    body["media_type"] = platform::toUtf8(chequeMediaType(bytes, name));
    return body;
}

// An answer that is not an object, is not marked ok or has no data object gives nullopt as a
// whole. Inside a usable answer each value is optional by itself, so scanWithAi() can fill in what
// was read and leave the other fields as the user typed them.
std::optional<ChequeReading> chequeReadingOf(const Json& answer)
{
    if (!answer.is_object() || !rowFlag(answer, "ok"))
        return std::nullopt;
    const Json& data = rowField(answer, "data");
    if (!data.is_object())
        return std::nullopt;
    ChequeReading r;
    auto take = [&](const char* key) -> std::optional<QString> {
        const Json& v = rowField(data, key);
        if (v.is_null())
            return std::nullopt;
        return chequeJsonText(v);
    };
    r.chequeNo = take("cheque_no");
    r.bank = take("bank_name");
    r.payee = take("payee_name");
    r.amount = take("amount");
    const Json& date = rowField(data, "cheque_date");
    // The pattern fixes the shape and isValid() then checks the calendar, so 2024-02-30 passes the
    // first test and is dropped by the second. A dropped date does not spoil the rest of the
    // reading.
    static const QRegularExpression kIsoDay(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (date.is_string() && kIsoDay.match(toText(date)).hasMatch()) {
        const QDate d = QDate::fromString(toText(date), Qt::ISODate);
        if (d.isValid())
            r.date = d;
    }
    return r;
}

// The time in milliseconds keeps two uploads of the same picked file apart. The picked name passes
// through cashSafeObjectTail() before it becomes part of the object name.
QString chequePhotoObjectName(qint64 epochMs, const QString& pickedName)
{
    return QStringLiteral("cheque_") + QString::number(epochMs) + QLatin1Char('_')
        + cashSafeObjectTail(pickedName, QStringLiteral("scan.jpg"));
}

// Used when the cheque already exists, so its id can be part of the name. The entry sheet has no
// id yet and uses chequePhotoObjectName() instead.
QString chequeScanObjectName(const QString& chequeId, qint64 epochMs, const QString& pickedName)
{
    return QStringLiteral("cheque_") + cashSafeObjectTail(chequeId, QStringLiteral("cheque"))
        + QLatin1Char('_') + QString::number(epochMs) + QLatin1Char('_')
        + cashSafeObjectTail(pickedName, QStringLiteral("scan.jpg"));
}

// Builds the row from the form alone, apart from the amount and image path passed in, with no
// clock or random value. save() relies on that: it also uses this row, without an image path, to
// recognise a repeat of the same cheque. Values that are not set leave their key out and are not
// sent as null.
Json chequeInsertRow(const ChequeForm& form, double amount, const std::optional<QString>& imagePath)
{
    Json row = Json::object();
    row["cheque_no"] = platform::toUtf8(form.chequeNo.trimmed());
    row["bank_name"] = platform::toUtf8(form.bank.trimmed());
    row["party_name"] = platform::toUtf8(form.party.trimmed());
    row["amount"] = amount;
    row["direction"] = platform::toUtf8(form.direction);
    row["purpose"] = platform::toUtf8(form.purpose);
    row["status"] = form.isVoid ? "void" : "pending";
    row["notes"] = platform::toUtf8(form.notes.trimmed());
    // The batch field keeps its text when another purpose hides it, so the purpose is tested again
    // here. Otherwise a reference typed under Petty Cash would be stored with a Rent cheque.
    if (form.purpose == QLatin1String("Petty Cash") && !form.batchRef.trimmed().isEmpty())
        row["batch_ref"] = platform::toUtf8(form.batchRef.trimmed());
    if (form.due)
        row["due_date"] = platform::toUtf8(form.due->toString(Qt::ISODate));
    if (imagePath)
        row["image_path"] = platform::toUtf8(*imagePath);
    return row;
}

// --- the entry sheet

ChequeEntrySheet::ChequeEntrySheet(ChequesScreen* screen)
    : platform::ui::BottomSheet(screen->window(), 0.95)
    , _screen(screen)
{
    // The sheet deletes itself when closed, so code that runs across a dialog or a wait must check
    // a guarded pointer before it uses a member.
    setObjectName(QStringLiteral("chequeEntrySheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    QVBoxLayout* col = nullptr;
    QWidget* content = sheetContent(8, &col);
    col->addWidget(
        chequeText(app::tr(QStringLiteral("Add Cheque")), 17, QFont::Bold, colmera::scheme().ink, content));
    // Left empty here. refresh() fills it with the two direction choices and does so again at each
    // change.
    _directionRow = new QWidget(content);
    col->addWidget(_directionRow);
    _chequeNo = chequeField(app::tr(QStringLiteral("Cheque Number")), col, content, "chequeNoField");
    _bank = chequeField(app::tr(QStringLiteral("Bank")), col, content, "bankField");
    _partyLabel = chequeText(partyLabel(), 12, QFont::DemiBold, colmera::scheme().secondaryText, content);
    col->addWidget(_partyLabel);
    _party = new QLineEdit(content);
    _party->setObjectName(QStringLiteral("partyField"));
    _party->setMinimumHeight(38);
    col->addWidget(_party);
    col->addWidget(chequeText(app::tr(QStringLiteral("Purpose — where the money goes")), 12, QFont::DemiBold,
        colmera::scheme().secondaryText, content));
    _purpose = new QComboBox(content);
    _purpose->setObjectName(QStringLiteral("purposePicker"));
    // The visible text is translated while the item's data stays English, so what is saved and
    // compared does not depend on the language.
    for (const QString& p : kChequePurposes)
        _purpose->addItem(app::tr(p), p);
    col->addWidget(_purpose);
    _batchBox = new QWidget(content);
    auto* bv = new QVBoxLayout(_batchBox);
    bv->setContentsMargins(0, 0, 0, 0);
    _batch = chequeField(
        app::tr(QStringLiteral("Batch ref — groups this withdrawal's cheques")), bv, _batchBox, "batchField");
    col->addWidget(_batchBox);
    // The plain edit made by chequeField() is handed on to NumberField::replaceIn(), and _amount
    // is the number field that comes back. amountField() gives access to the edit inside it.
    _amount = NumberField::replaceIn(col,
        chequeField(app::tr(QStringLiteral("Amount (EGP)")), col, content, "amountField"),
        NumberRules::amount());
    _dueButton = new QPushButton(content);
    _dueButton->setObjectName(QStringLiteral("dueDateTile"));
    _dueButton->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Calendar, colmera::accent, 18));
    _dueButton->setMinimumHeight(40);
    // The tiles' outline is the strong line drawn opaque.
    const auto paintTile = [](QPushButton* tile) {
        paintChip(tile, Qt::transparent, colmera::scheme().ink, colmera::withOpacity(colmera::scheme().strongLine, 1),
            10, QStringLiteral("padding:0 12px;"));
    };
    paintTile(_dueButton);
    col->addWidget(_dueButton);
    _notes = chequeField(app::tr(QStringLiteral("Notes (e.g. misprint reason)")), col, content, "notesField");
    _photoButton = new QPushButton(content);
    _photoButton->setObjectName(QStringLiteral("photoTile"));
    _photoButton->setMinimumHeight(40);
    paintTile(_photoButton);
    col->addWidget(_photoButton);
    _scan = new QPushButton(content);
    _scan->setObjectName(QStringLiteral("scanButton"));
    _scan->setMinimumHeight(40);
    paintOutline(_scan, colmera::accent, 10, QStringLiteral("font-weight:600;"), 1, colmera::scheme().mutedText);
    col->addWidget(_scan);
    _void = new QCheckBox(app::tr(QStringLiteral("Mark as VOID (wrong / cancelled print)")), content);
    _void->setObjectName(QStringLiteral("voidSwitch"));
    col->addWidget(_void);
    _save = new QPushButton(content);
    _save->setObjectName(QStringLiteral("saveButton"));
    _save->setMinimumHeight(44);
    paintSubmitButton(_save);
    col->addWidget(_save);

    QPointer<ChequeEntrySheet> self(this);
    // Connected only after the list is filled. Adding the first item moves the current index from
    // -1 to 0 and emits this signal, and refresh() would then reach widgets that had not been
    // created yet.
    connect(_purpose, &QComboBox::currentIndexChanged, this, [self](int) {
        if (self)
            self->refresh();
    });
    connect(_void, &QCheckBox::toggled, this, [self](bool) {
        if (self)
            self->refresh();
    });
    connect(_dueButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->pickDueDate();
    });
    connect(_photoButton, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        // The sheet can be closed while the picker is open, so the pointer is checked again
        // afterwards. A cancelled pick leaves the earlier photo in place.
        const auto picked
            = platform::pickers::pickers().pickImage(self, platform::pickers::ImageSource::Gallery, 2000, 70);
        if (self && picked)
            self->setPhoto(picked->bytes, picked->name);
    });
    connect(_scan, &QPushButton::clicked, this, [self] {
        if (self)
            self->scanWithAi();
    });
    connect(_save, &QPushButton::clicked, this, [self] {
        if (self)
            self->save();
    });
    setPanelColor(colmera::scheme().page);
    setContent(new platform::ui::SheetScrollBody(content));
    // Must stay after the widgets are created, because it sets the texts and visibility that the
    // constructor left open, such as the due date tile and the Save button.
    refresh();
}

QString ChequeEntrySheet::partyLabel() const
{
    return _direction == QLatin1String("Issued") ? app::tr(QStringLiteral("Payee Name (name on cheque)"))
                                                 : app::tr(QStringLiteral("Drawer Name"));
}

void ChequeEntrySheet::setDirection(const QString& d)
{
    _direction = d;
    refresh();
}

void ChequeEntrySheet::setDueDate(const QDate& d)
{
    _due = d;
    refresh();
}

void ChequeEntrySheet::setPhoto(const QByteArray& bytes, const QString& name)
{
    _photo = bytes;
    _photoName = name;
    refresh();
}

// The picker's starting day is the chosen date or today, clamped to the range. The clamp matters
// for a date read from a photo: 2019-04-02 would open at 2024-01-01. The form's date changes only
// if the dialog is accepted.
void ChequeEntrySheet::pickDueDate()
{
    const QDate today = platform::clock().nowLocal().date();
    const auto [first, last] = chequeDueRange(today);
    platform::ui::DatePickerDialog dialog(this, platform::ui::clampDate(_due.value_or(today), first, last),
        first, last, app::tr(QStringLiteral("Select Due Date")), app::tr(QStringLiteral("OK")),
        app::tr(QStringLiteral("Cancel")));
    if (dialog.exec() == QDialog::Accepted)
        setDueDate(dialog.date());
}

QLineEdit* ChequeEntrySheet::amountField() const
{
    return _amount->edit();
}

// Copies the fields as typed. Trimming is left to chequeInsertRow(), while direction and purpose
// are the English values and not the translated words on screen.
ChequeForm ChequeEntrySheet::form() const
{
    ChequeForm f;
    f.chequeNo = _chequeNo->text();
    f.bank = _bank->text();
    f.party = _party->text();
    f.amountText = _amount->text();
    f.notes = _notes->text();
    f.batchRef = _batch->text();
    f.direction = _direction;
    f.purpose = _purpose->currentData().toString();
    f.isVoid = _void->isChecked();
    f.due = _due;
    return f;
}

// Brings the whole sheet in line with its state and may be called as often as needed. The setters
// and the save and scan steps change a member first and then call this, so no other place has to
// know which widgets depend on which value.
void ChequeEntrySheet::refresh()
{
    QPointer<ChequeEntrySheet> self(this);
    // A widget takes only one layout, so the old choices and their layout must go before the new
    // one is made. Only direct children are listed because deleting a parent deletes its children
    // too, and a full list would delete those twice.
    qDeleteAll(_directionRow->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    delete _directionRow->layout();
    auto* dh = new QHBoxLayout(_directionRow);
    dh->setContentsMargins(0, 0, 0, 0);
    dh->addWidget(cashChoiceRow(
        { { QStringLiteral("Issued"), app::tr(QStringLiteral("Issued")) },
            { QStringLiteral("Received"), app::tr(QStringLiteral("Received")) } },
        _direction,
        [self](const QString& d) {
            if (self)
                self->setDirection(d);
        },
        _directionRow, 0));
    _partyLabel->setText(partyLabel());
    _batchBox->setVisible(_purpose->currentData().toString() == QLatin1String("Petty Cash"));
    _dueButton->setText(_due ? chequeDueText(*_due) : app::tr(QStringLiteral("Select Due Date")));
    if (_photo) {
        _photoButton->setIcon(
            platform::ui::glyphIcon(platform::ui::Glyph::CheckCircle, colmera::success, 18));
        _photoButton->setText(_photoName.isEmpty() ? QStringLiteral("photo") : _photoName);
    } else {
        _photoButton->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Gallery, colmera::mutedText, 18));
        _photoButton->setText(app::tr(QStringLiteral("Attach cheque photo/scan")));
    }
    // A scan needs a photo, so its button is hidden until one is attached, and it is disabled
    // while a reading is running.
    _scan->setVisible(_photo.has_value());
    _scan->setEnabled(!_reading);
    _scan->setText(_reading ? app::tr(QStringLiteral("Reading…"))
                            : QStringLiteral("✨ ") + app::tr(QStringLiteral("Scan with AI")));
    _save->setEnabled(!_saving);
    _save->setText(_saving ? app::tr(QStringLiteral("Saving...")) : app::tr(QStringLiteral("Save")));
    if (_void->isChecked())
        setKindInkStyle(_void, colmera::danger, QStringLiteral("font-weight:600;"));
    else
        _void->setStyleSheet({});
}

// Checks the form, uploads the photo if there is one, inserts the row, then closes the sheet and
// reloads the register. The upload comes before the insert because the row carries the object's
// path. The result is reported through saveFinished, except for a tap turned away while saving and
// for a sheet that is gone after a wait.
QCoro::Task<> ChequeEntrySheet::save()
{
    if (_saving)
        co_return;
    QPointer<ChequeEntrySheet> self(this);
    // The fields as they stand at the tap are what is stored, whatever a reading still
    // running writes into the form afterwards.
    const ChequeForm f = form();
    // A missing number or amount ends the attempt before anything is sent. The number is trimmed
    // for this test, so blanks alone do not count as one.
    if (f.chequeNo.trimmed().isEmpty() || f.amountText.isEmpty()) {
        emit saveFinished(false);
        co_return;
    }
    const std::optional<double> amount = _amount->checkedPositive();
    if (!amount) {
        emit saveFinished(false);
        co_return;
    }
    // Copied like the form above, because the user can pick another photo while the upload is
    // waiting, and the name must stay with the bytes it belongs to.
    const std::optional<QByteArray> photo = _photo;
    const QString photoName = _photoName;
    // A try of the same cheque and photo whose outcome is unknown left the photo's object
    // name: the photo is stored under it already, and the repeat sends the same row.
    const UnsettledWrite pending(
        QStringLiteral("cheque"), inputWithPhoto(chequeInsertRow(f, *amount, std::nullopt), photo, photoName));
    const std::optional<QStringList> kept = photo ? pending.kept() : std::nullopt;
    _saving = true;
    refresh();
    std::optional<QString> uploaded;
    try {
        if (photo) {
            // Exactly one kept name means the photo is already stored under it. In other cases a
            // new name is made from the current time and the photo is uploaded.
            const bool stored = kept && kept->size() == 1;
            const QString path = stored
                ? kept->front()
                : chequePhotoObjectName(platform::clock().nowUtc().toMSecsSinceEpoch(), photoName);
            if (!stored)
                co_await cashUpload(QStringLiteral("cheque-photos"), path, *photo);
            // Set only once the upload has gone through or was not needed. The handler below tells
            // by this whether there is an object name worth keeping for a repeat.
            uploaded = path;
            // If the sheet was closed during the upload, no row is inserted.
            if (!self)
                co_return;
        }
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("cheques"))
            .insert(chequeInsertRow(f, *amount, uploaded))
            .execute();
        pending.settled();
    } catch (...) {
        // Remembering the name comes before the check on the sheet, since a later try needs it
        // even when this sheet has been closed.
        if (uploaded)
            pending.failed(std::current_exception(), { *uploaded });
        const QString why = cashErrorText(std::current_exception());
        if (!self)
            co_return;
        self->_saving = false;
        self->refresh();
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not save cheque: "), why), colmera::danger);
        emit self->saveFinished(false);
        co_return;
    }
    if (!self)
        co_return;
    // Taken before close(), because the sheet is deleted on closing and its members can no longer
    // be read. The signal also goes out first, while its sender still exists.
    QPointer<ChequesScreen> screen = self->_screen;
    emit self->saveFinished(true);
    self->close();
    if (screen)
        co_await screen->_load();
}

// Sends the attached photo to be read and fills in the fields that came back, without saving
// anything. A thrown error and an unusable answer both leave the reading empty, so the user gets
// one message and the fields stay as they were.
QCoro::Task<> ChequeEntrySheet::scanWithAi()
{
    if (_reading || !_photo)
        co_return;
    QPointer<ChequeEntrySheet> self(this);
    _reading = true;
    refresh();
    std::optional<ChequeReading> reading;
    try {
        const Json answer = co_await platform::backend::BackendClient::instance().invoke(
            QStringLiteral("cheque-scan"), chequeScanBody(*_photo, _photoName));
        reading = chequeReadingOf(answer);
    } catch (...) {
        reading.reset();
    }
    if (!self)
        co_return;
    self->_reading = false;
    if (!reading) {
        self->refresh();
        platform::ui::showSnackBar(
            self, app::tr(QStringLiteral("Could not read cheque — enter fields manually")), colmera::danger);
        emit self->scanFinished(false);
        co_return;
    }
    // Only values present in the reading replace a field. If the photo yields just a number and an
    // amount, the bank and party already typed stay. The amount goes in as text and is checked by
    // save() like one typed by hand.
    if (reading->chequeNo)
        self->_chequeNo->setText(*reading->chequeNo);
    if (reading->bank)
        self->_bank->setText(*reading->bank);
    if (reading->payee)
        self->_party->setText(*reading->payee);
    if (reading->amount)
        self->_amount->setText(*reading->amount);
    if (reading->date)
        self->_due = *reading->date;
    self->refresh();
    platform::ui::showSnack(self, platform::ui::SnackTone::Neutral,
        app::tr(QStringLiteral("Check the fields read from the photo, then tap Save")));
    emit self->scanFinished(true);
}

// --- the register

ChequesScreen::StatusPrompt& ChequesScreen::statusPrompt()
{
    // One prompt shared by every screen of this class. It is returned by reference so that a
    // caller can put another function in its place, for example one that answers without a dialog.
    static StatusPrompt prompt = chequeDefaultStatusPrompt;
    return prompt;
}

ChequesScreen::ChequesScreen(QWidget* parent)
    : QWidget(parent)
{
    _col = acctScreenFrame(this, QStringLiteral("ChequesScreen"), QStringLiteral("Cheques"),
        QStringLiteral("Issued & received cheque tracking"), [this] { _load(); });
    rebuild();
    _load();
}

void ChequesScreen::setFilter(const QString& label)
{
    // A label not in the list is ignored and causes no load, so _filter holds a label that
    // readCheques() can turn into a status.
    if (!kChequeFilters.contains(label))
        return;
    _filter = label;
    _load();
}

QCoro::Task<LoadOutcome> ChequesScreen::_load()
{
    _loading = true;
    rebuild();
    // The filter is copied when the load starts, so the reader does not look back at a member that
    // a later tap may have changed. A failed load leaves _rows as they were.
    return _loads.run(
        this, [filter = _filter] { return readCheques(filter); },
        [](ChequesScreen& s, Json rows) {
            s._rows = rowsOf(rows);
            settleLoad(&s, s._loading, &ChequesScreen::rebuild);
        },
        [](ChequesScreen& s, const std::exception_ptr& e) {
            settleLoad(&s, s._loading, &ChequesScreen::rebuild,
                failureLine(QStringLiteral("Could not load cheques: "), cashErrorText(e)));
        });
}

// Asks for the new status and passes the change to cashDecideOnScreen(). The row is taken by value
// because the list it came from can be replaced while the prompt or the write is running.
QCoro::Task<> ChequesScreen::_changeStatus(Json row)
{
    QPointer<ChequesScreen> self(this);
    const QString id = rowText(row, "id");
    // A cheque whose change is still under way is left alone, while other cheques can be changed
    // meanwhile, since the set holds ids.
    if (_busy.contains(id))
        co_return;
    const QString current = rowField(row, "status").is_null() ? QStringLiteral("pending") : rowText(row, "status");
    const std::optional<QString> chosen = statusPrompt()(this, current);
    if (!self || !chosen)
        co_return;
    Json values = Json::object();
    values["status"] = platform::toUtf8(*chosen);
    // Written only while the cheque still has the status the user saw.
    const std::optional<QString> seen
        = rowField(row, "status").is_null() ? std::nullopt : std::optional<QString>(current);
    // The cheque list shows no busy state: only the second tap is turned away.
    CashDecisionFlow flow { this, &_busy, {}, [this]() -> QCoro::Task<> { co_await _load(); },
        [this] { emit statusChanged(); }, app::tr(QStringLiteral("Could not update status: ")) };
    co_await cashDecideOnScreen(std::move(flow), QStringLiteral("cheques"), id, std::move(values), seen);
}

// With a scan on file this opens it directly. Without one it opens a small sheet that offers to
// attach a scan.
void ChequesScreen::_viewOrAttach(const Json& row)
{
    const QString path = rowText(row, "image_path");
    if (!path.isEmpty()) {
        _viewCheque(path);
        return;
    }
    auto* sheet = new platform::ui::BottomSheet(window());
    sheet->setObjectName(QStringLiteral("attachSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QVBoxLayout* col = nullptr;
    QWidget* content = sheetContent(-1, &col);
    col->addWidget(chequeText(chequeTitle(row), 16, QFont::Bold, colmera::scheme().ink, content));
    col->addWidget(chequeText(app::tr(QStringLiteral("No scan attached for this cheque yet.")), 12,
        QFont::Normal, colmera::scheme().mutedText, content));
    auto* attach = new QPushButton(app::tr(QStringLiteral("Attach scanned cheque")), content);
    attach->setObjectName(QStringLiteral("attachButton"));
    attach->setMinimumHeight(44);
    paintSubmitButton(attach);
    col->addWidget(attach);
    sheet->setPanelColor(colmera::scheme().page);
    sheet->setContent(content);
    QPointer<ChequesScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // The handler runs after this function has returned, when the reference to the row may no
    // longer hold, so it keeps its own copy.
    const Json copy = row;
    connect(attach, &QPushButton::clicked, this, [self, guard, copy] {
        if (guard)
            guard->close();
        if (self)
            self->_attachCheque(copy);
    });
    sheet->open();
}

// The path is taken by value so that it lasts through the wait. The error text is made first, and
// the message appears only if the screen is still there.
QCoro::Task<> ChequesScreen::_viewCheque(QString path)
{
    QPointer<ChequesScreen> self(this);
    try {
        co_await cashOpenSignedLink(QStringLiteral("cheque-photos"), path);
    } catch (...) {
        const QString why = cashErrorText(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Could not open cheque: "), why), colmera::danger);
    }
}

// Picks an image, uploads it and then writes its path to the cheque. The upload comes first so
// that the row does not point at an object that was not stored: if it fails, the update is skipped
// and the cheque keeps its former path. A cancelled pick ends quietly with no signal.
QCoro::Task<> ChequesScreen::_attachCheque(Json row)
{
    QPointer<ChequesScreen> self(this);
    const QString id = rowText(row, "id");
    const auto picked
        = platform::pickers::pickers().pickImage(this, platform::pickers::ImageSource::Gallery, 2000, 70);
    if (!picked || !self)
        co_return;
    platform::ui::showSnackBar(
        self, app::tr(QStringLiteral("Uploading scan…")), colmera::scheme().ink, {}, {}, 2000);
    try {
        const QString path
            = chequeScanObjectName(id, platform::clock().nowUtc().toMSecsSinceEpoch(), picked->name);
        co_await cashUpload(QStringLiteral("cheque-photos"), path, picked->bytes);
        if (!self)
            co_return;
        Json values = Json::object();
        values["image_path"] = platform::toUtf8(path);
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("cheques"))
            .update(std::move(values))
            .eq(QStringLiteral("id"), id)
            .execute();
    } catch (...) {
        const QString why = cashErrorText(std::current_exception());
        if (self) {
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Could not attach scan: "), why), colmera::danger);
            emit self->attachFinished(false);
        }
        co_return;
    }
    if (!self)
        co_return;
    // The reload finishes before the message is shown, so the card can already offer the scan when
    // the user reads that it is attached. The screen may go away during this wait too, hence the
    // second check.
    co_await self->_load();
    if (!self)
        co_return;
    platform::ui::showSnackBar(self, app::tr(QStringLiteral("Scan attached")), colmera::success);
    emit self->attachFinished(true);
}

ChequeEntrySheet* ChequesScreen::_addCheque()
{
    // While a sheet is held, a further tap gets that same sheet, so what has been typed is not
    // covered by a second empty form.
    if (_sheet)
        return _sheet;
    _sheet = new ChequeEntrySheet(this);
    _sheet->open();
    return _sheet;
}

// Draws the screen anew from _rows, _filter and _loading. The total, the filter row and the add
// button are drawn in each state, and only the middle part changes between spinner, empty note and
// cards, so the filter can be changed during a load.
void ChequesScreen::rebuild()
{
    QVBoxLayout* col = replaceBody(_col, _body, this, false, QStringLiteral("chequesBody"));

    QWidget* header = cashPanel(QStringLiteral("pendingHeader"), colmera::deepGreen, 14, _body);
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(16, 14, 16, 14);
    hh->addWidget(
        chequeText(app::tr(QStringLiteral("Total Pending")), 13, QFont::DemiBold, colmera::darkText, header));
    hh->addStretch();
    auto* total
        = chequeText(cashWholeMoney(chequePendingTotal(_rows)), 18, QFont::Bold, colmera::white, header);
    total->setObjectName(QStringLiteral("pendingTotal"));
    hh->addWidget(total);
    auto* headerWrap = new QVBoxLayout;
    headerWrap->setContentsMargins(16, 12, 16, 4);
    headerWrap->addWidget(header);
    col->addLayout(headerWrap);

    QPointer<ChequesScreen> self(this);
    QList<QPair<QString, QString>> filters;
    // The English label goes along as the key and the translated word is only shown, so
    // setFilter() gets a label it can find in the list.
    for (const QString& f : kChequeFilters)
        filters.append({ f, trFor(u"ChequesScreen", f) });
    col->addWidget(cashChoiceRow(
        filters, _filter,
        [self](const QString& label) {
            if (self)
                self->setFilter(label);
        },
        _body));

    if (_loading) {
        col->addWidget(new LoadingWidget({}, _body), 1);
    } else if (_rows.empty()) {
        col->addWidget(emptyListNote(app::tr(QStringLiteral("No cheques found")), _body, QStringLiteral("noCheques")), 1);
    } else {
        col->addWidget(
            cardColumnScroll(_rows, [this](const Json& r, QWidget* page) { return _card(r, page); }, _body), 1);
    }
    auto* fab = new QToolButton(_body);
    fab->setObjectName(QStringLiteral("addCheque"));
    fab->setFixedSize(52, 52);
    fab->setIconSize(QSize(24, 24));
    fab->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Plus, colmera::white, 24));
    paintChip(fab, colmera::accent, colmera::white, QColor(), 26, {});
    connect(fab, &QToolButton::clicked, this, [self] {
        if (self)
            self->_addCheque();
    });
    addFabRow(col, fab);
}

// Builds one card and ties its parts to the actions: the badge changes the status, while the scan
// button and the card itself both lead to _viewOrAttach().
QWidget* ChequesScreen::_card(const Json& row, QWidget* parent)
{
    const bool overdue = chequeIsOverdue(row, platform::clock().nowLocal().date());
    const QString status = rowField(row, "status").is_null() ? QStringLiteral("pending") : rowText(row, "status");
    const QColor statusColor = chequeStatusColor(status);
    const bool incoming = chequeIsIncoming(row);
    const QString id = rowText(row, "id");
    QPointer<ChequesScreen> self(this);
    // The handlers outlast this call and the rows can be replaced by a load, so they work on a
    // copy. _changeStatus() thus gets the status that the user saw on the card.
    const Json copy = row;

    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* stripe = new QWidget(inner);
    stripe->setObjectName(QStringLiteral("stripe"));
    stripe->setFixedWidth(4);
    stripe->setAttribute(Qt::WA_StyledBackground, true);
    // Being overdue overrides the stripe's colour only. The badge keeps the colour of the status,
    // so a late pending cheque has a danger stripe beside a warning badge.
    paintRoundedFill(stripe, cssColor(overdue ? colmera::danger : statusColor), 2);
    h->addWidget(stripe);
    const QColor dirColor = incoming ? colmera::success : colmera::danger;
    h->addWidget(new platform::ui::GlyphWidget(
        incoming ? platform::ui::Glyph::ArrowDown : platform::ui::Glyph::ArrowUp, dirColor, 22, inner));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = chequeText(chequeTitle(row), 14, QFont::Bold, colmera::scheme().ink, inner);
    title->setObjectName(QStringLiteral("chequeTitle"));
    texts->addWidget(title);
    auto* sub = chequeText(chequeSubtitle(row, overdue), 11, QFont::Normal,
        overdue ? colmera::danger : colmera::scheme().mutedText, inner);
    sub->setObjectName(QStringLiteral("chequeSubtitle"));
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    // The path alone decides between viewing and attaching, for the icon and tooltip here as well
    // as in _viewOrAttach().
    const bool hasScan = !rowText(row, "image_path").isEmpty();
    auto* scan = new QToolButton(inner);
    scan->setObjectName(QStringLiteral("scan_") + id);
    scan->setAutoRaise(true);
    scan->setIcon(
        platform::ui::glyphIcon(hasScan ? platform::ui::Glyph::Gallery : platform::ui::Glyph::Camera,
            hasScan ? colmera::accent : colmera::mutedText, 20));
    scan->setToolTip(app::tr(hasScan ? QStringLiteral("View cheque") : QStringLiteral("Attach scan")));
    connect(scan, &QToolButton::clicked, this, [self, copy] {
        if (self)
            self->_viewOrAttach(copy);
    });
    h->addWidget(scan);
    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    auto* amount
        = chequeText(cashWholeMoney(rowNumber(row, "amount")), 14, QFont::Bold, colmera::scheme().ink, inner);
    amount->setObjectName(QStringLiteral("chequeAmount"));
    right->addWidget(amount, 0, Qt::AlignTrailing);
    auto* badge = new QPushButton(statusText(status).toUpper(), inner);
    badge->setObjectName(QStringLiteral("status_") + id);
    // The badge is filled with its own status colour at 12 percent opacity, with the full colour
    // for the text.
    QColor tint = statusColor;
    tint.setAlphaF(0.12);
    badge->setFixedHeight(22);
    badge->setCursor(Qt::PointingHandCursor);
    paintChip(badge, tint, statusColor, QColor(), 9,
        QStringLiteral("padding:0 10px;min-height:0;min-width:0;font-weight:700;font-size:10px;"));
    connect(badge, &QPushButton::clicked, this, [self, copy] {
        if (self)
            self->_changeStatus(copy);
    });
    right->addWidget(badge, 0, Qt::AlignTrailing);
    h->addLayout(right);
    AppCard::Options o;
    o.onTap = [self, copy] {
        if (self)
            self->_viewOrAttach(copy);
    };
    auto* card = new AppCard(inner, o, parent);
    card->setObjectName(QStringLiteral("cheque_") + id);
    return card;
}

QUILLORA_REGISTER_SCREEN(ChequesScreen)

} // namespace app
