/*
 * Lets the user record a supplier invoice by hand in a bottom sheet and inserts it into
 * purchase_invoices. The rule functions at the top check the amounts, build the row and bound the
 * date without needing a widget. The constructor lays out the form and then starts
 * _loadSuppliers(), which fills the picker when the answer arrives. _save() validates, inserts the
 * row, closes the sheet and runs the caller's callback. The sheet is deleted on closing, which can
 * happen during a request, so both coroutines check a QPointer after each wait before touching a
 * member.
 */
#include "app/screens/purchasing/quick_supplier_invoice.h"

#include "app/app_state.h"
#include "app/l10n/translations.h"
#include "app/screens/purchasing/purchasing_invoice_detail.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/theme/text_style.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "app/widgets/flat_looks.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

platform::ui::TextBlock* qsiText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

// A label over a field and the field's message line.
QVBoxLayout* qsiLabelled(
    const QString& label, QWidget* input, platform::ui::TextBlock** error, QWidget* parent)
{
    // `label` is the untranslated key, as it is translated here. The returned layout has no parent
    // until the caller adds it to a row or column.
    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    col->addWidget(qsiText(app::tr(label), 12, QFont::DemiBold, colmera::scheme().secondaryText, parent));
    // A number field's editor takes the height; the reason goes under it.
    if (auto* number = qobject_cast<NumberField*>(input))
        number->edit()->setMinimumHeight(40);
    else
        input->setMinimumHeight(40);
    col->addWidget(input);
    // Callers pass null where this line is not needed: the date button has no message, and a
    // NumberField shows its own.
    if (error) {
        *error = qsiText(QString(), 11, QFont::Normal, colmera::danger, parent);
        (*error)->setVisible(false);
        col->addWidget(*error);
    }
    // Fields side by side stay level when only one of them shows a message.
    col->addStretch();
    return col;
}

// Takes the untranslated message; an empty one clears and hides the line. validate() reads the
// text back to decide whether the field passed, so a hidden line must also be an empty one.
void qsiShowError(platform::ui::TextBlock* line, const QString& message)
{
    line->setText(message.isEmpty() ? QString() : app::tr(message));
    line->setVisible(!message.isEmpty());
}

} // namespace

// --- rules

QString quickInvoiceSupplierLabel(const Json& supplier)
{
    // The Arabic name wins whatever the app's language, with the English one as fallback. The
    // result is also stored as the invoice's supplier_name, so a change here alters saved data and
    // not just the picker.
    const QString ar = rowText(supplier, "name_ar");
    if (!ar.isEmpty())
        return ar;
    return rowText(supplier, "name_en");
}

// Blank text is caught first, so that it reads "Required" and not as a badly formed number. An
// empty result means that the text is accepted.
QString quickInvoiceTotalError(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Required");
    return numberValueRefusal(text, NumberRules::amount());
}

// Uses the same amount rules as the total, but marked optional, so there is no "Required" check
// here.
QString quickInvoiceVatError(const QString& text)
{
    return numberValueRefusal(text, NumberRules::amount().optional());
}

// Builds the row to insert. `supplier` only provides the name; the id comes separately, so an
// empty object still gives a row with the right supplier_id.
Json quickInvoiceRow(const QString& tenantId, const Json& supplier, const QString& supplierId,
    const QString& invoiceNo, const QDate& date, double total, double vat)
{
    Json row = Json::object();
    row["tenant_id"] = platform::toUtf8(tenantId);
    row["supplier_id"] = platform::toUtf8(supplierId);
    row["supplier_name"] = platform::toUtf8(quickInvoiceSupplierLabel(supplier));
    row["invoice_no"] = platform::toUtf8(invoiceNo.trimmed());
    // Written as "2025-03-07". The hub's year filter compares the start of this text with the
    // year, so the year has to come first.
    row["invoice_date"] = platform::toUtf8(date.toString(Qt::ISODate));
    // The typed total includes the VAT, and the subtotal is derived: 1140 with 140 VAT gives 1000.
    // Rounding to two places removes the residue of binary fractions, as 0.3 - 0.1 would otherwise
    // be stored as 0.19999999999999998.
    row["subtotal"] = roundHalfAway(total - vat, 2);
    row["tax"] = vat;
    row["total"] = total;
    // These three are the same for each invoice entered here. The currency has to agree with the
    // "(EGP)" in the labels of the amount fields.
    row["status"] = "pending";
    row["currency"] = "EGP";
    row["source"] = "manual";
    return row;
}

// The choice runs from 1 January 2020 to today, so no future date is offered. Taking the smaller
// date keeps the range in order when the device's clock is behind: with today at 1 May 2019 both
// ends are that day.
std::pair<QDate, QDate> quickInvoiceDateRange(const QDate& today)
{
    const QDate first(2020, 1, 1);
    return { std::min(first, today), today };
}

// --- the sheet

QuickSupplierInvoiceSheet::QuickSupplierInvoiceSheet(QWidget* host, std::function<void()> onSaved)
    : platform::ui::BottomSheet(host, 0.95)
    , _onSaved(std::move(onSaved))
    , _date(platform::clock().nowLocal().date())
{
    setObjectName(QStringLiteral("quickInvoiceSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setPanelColor(colmera::scheme().surface);
    // The heading row below has its own close button.
    setCloseButtonAllowed(false);
    QPointer<QuickSupplierInvoiceSheet> self(this);

    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(10);

    auto* head = new QHBoxLayout;
    head->addWidget(
        qsiText(app::tr(QStringLiteral("New Invoice")), 18, QFont::Bold, colmera::scheme().ink, content), 1);
    auto* close = new QToolButton(content);
    close->setObjectName(QStringLiteral("closeSheet"));
    close->setAutoRaise(true);
    close->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::scheme().mutedText, 20));
    connect(close, &QToolButton::clicked, this, [self] {
        if (self)
            self->close();
    });
    head->addWidget(close);
    col->addLayout(head);

    _supplier = new QComboBox(content);
    _supplier->setObjectName(QStringLiteral("supplierPicker"));
    col->addLayout(qsiLabelled(QStringLiteral("Supplier"), _supplier, &_supplierError, content));

    auto* row1 = new QHBoxLayout;
    row1->setSpacing(10);
    _invoiceNo = new QLineEdit(content);
    _invoiceNo->setObjectName(QStringLiteral("invoiceNoField"));
    row1->addLayout(qsiLabelled(QStringLiteral("Invoice No."), _invoiceNo, &_numberError, content), 1);
    _dateButton = new QPushButton(content);
    _dateButton->setObjectName(QStringLiteral("dateButton"));
    _dateButton->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Calendar, colmera::accent, 18));
    paintChip(_dateButton, Qt::transparent, colmera::scheme().ink, colmera::scheme().strongLine, 10,
        QStringLiteral("padding:0 12px;text-align:left;"));
    connect(_dateButton, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        // Today is read at each click and not kept from the opening, so a sheet left open past
        // midnight offers the new day. The current date is clamped into the range before the
        // picker starts from it.
        const QDate today = platform::clock().nowLocal().date();
        const auto [first, last] = quickInvoiceDateRange(today);
        const std::optional<QDate> picked = platform::ui::pickDate(self,
            platform::ui::clampDate(self->_date, first, last), first, last, app::tr(QStringLiteral("Date")),
            app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
        // Cancelling gives no date and leaves the old one. The sheet is checked again because it
        // may have gone while the picker was up.
        if (self && picked)
            self->setDate(*picked);
    });
    row1->addLayout(qsiLabelled(QStringLiteral("Date"), _dateButton, nullptr, content), 1);
    col->addLayout(row1);

    auto* row2 = new QHBoxLayout;
    row2->setSpacing(10);
    // The total and the VAT are typed amounts; each says what is wrong under itself.
    _total = new NumberField(NumberRules::amount(), content);
    _total->edit()->setObjectName(QStringLiteral("totalField"));
    row2->addLayout(qsiLabelled(QStringLiteral("Total (EGP)"), _total, nullptr, content), 1);
    _vat = new NumberField(NumberRules::amount().optional(), content);
    // Starting from 0 lets an invoice without VAT be saved without touching this field, while the
    // total starts blank and has to be typed.
    _vat->setText(QStringLiteral("0"));
    _vat->edit()->setObjectName(QStringLiteral("vatField"));
    row2->addLayout(qsiLabelled(QStringLiteral("VAT (EGP)"), _vat, nullptr, content), 1);
    col->addLayout(row2);

    _saveButton = new QPushButton(content);
    _saveButton->setObjectName(QStringLiteral("saveInvoice"));
    _saveButton->setMinimumHeight(46);
    paintSubmitButton(_saveButton);
    connect(_saveButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_save();
    });
    col->addWidget(_saveButton);
    col->addStretch();
    setContent(new platform::ui::SheetScrollBody(content));
    // Needs the date and save buttons, so it comes after both are built.
    refresh();
    // Until the suppliers arrive the picker is empty, and validate() refuses a save for want of a
    // supplier.
    _loadSuppliers();
}

QLineEdit* QuickSupplierInvoiceSheet::totalField() const
{
    return _total->edit();
}

QLineEdit* QuickSupplierInvoiceSheet::vatField() const
{
    return _vat->edit();
}

// Takes the date as given; the allowed range is applied by the picker.
void QuickSupplierInvoiceSheet::setDate(const QDate& d)
{
    _date = d;
    refresh();
}

// The buttons' texts and enabled state come from _date and _saving here alone, so whoever changes
// either must call this afterwards.
void QuickSupplierInvoiceSheet::refresh()
{
    _dateButton->setText(_date.toString(QStringLiteral("dd/MM/yyyy")));
    _saveButton->setEnabled(!_saving);
    _saveButton->setText(_saving ? QStringLiteral("…") : app::tr(QStringLiteral("Save Invoice")));
}

// Lists the messages now showing, in field order. isVisibleTo() asks whether a line would show
// within this sheet, so the answer does not depend on the sheet itself being on screen.
QStringList QuickSupplierInvoiceSheet::errors() const
{
    QStringList out;
    for (const platform::ui::TextBlock* e :
        { _supplierError, _numberError, _total->message(), _vat->message() })
        if (e->isVisibleTo(this) && !e->text().isEmpty())
            out << e->text();
    return out;
}

// Checks all four fields without stopping at the first failure, so the user sees everything that
// is wrong at once. The verdict is then read back from the messages: the form is valid when all
// four are empty.
bool QuickSupplierInvoiceSheet::validate()
{
    qsiShowError(_supplierError, _supplier->currentIndex() < 0 ? QStringLiteral("Required") : QString());
    qsiShowError(_numberError, _invoiceNo->text().isEmpty() ? QStringLiteral("Required") : QString());
    _total->setError(quickInvoiceTotalError(_total->text()));
    _vat->setError(quickInvoiceVatError(_vat->text()));
    // The panel grows to the messages once the layout has settled.
    QPointer<QuickSupplierInvoiceSheet> self(this);
    // With `this` as its context, the timer is dropped if the sheet is destroyed first.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->setMaxHeightFraction(self->maxHeightFraction());
    });
    return _supplierError->text().isEmpty() && _numberError->text().isEmpty() && _total->error().isEmpty()
        && _vat->error().isEmpty();
}

QCoro::Task<> QuickSupplierInvoiceSheet::_loadSuppliers()
{
    QPointer<QuickSupplierInvoiceSheet> self(this);
    try {
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("suppliers"))
                              .select(QStringLiteral("id,name_ar,name_en"))
                              .order(QStringLiteral("name_ar"), platform::backend::SortOrder::Ascending)
                              .limit(500)
                              .execute();
        if (!self)
            co_return;
        self->_suppliers = rowsOf(rows);
        self->_supplier->clear();
        // The id travels as the item's data, and _save() finds the supplier by it, so two
        // suppliers with the same label stay distinct.
        for (const Json& s : self->_suppliers)
            self->_supplier->addItem(quickInvoiceSupplierLabel(s), rowText(s, "id"));
        // A QComboBox selects the first item added to an empty list by itself. Clearing the
        // selection makes the user choose; otherwise an untouched picker would save the first
        // supplier.
        self->_supplier->setCurrentIndex(-1);
        emit self->suppliersLoaded();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not load suppliers: "), why), colmera::danger);
        // Sent on failure too, so whoever waits for the load is released either way.
        emit self->suppliersLoaded();
    }
}

QCoro::Task<> QuickSupplierInvoiceSheet::_save()
{
    // A second call while the insert is running would store the invoice twice. It returns without
    // a saveFinished signal, as the first call will send one.
    if (_saving)
        co_return;
    if (!validate()) {
        emit saveFinished(false);
        co_return;
    }
    QPointer<QuickSupplierInvoiceSheet> self(this);
    _saving = true;
    refresh();
    const QString supplierId = _supplier->currentData().toString();
    // Looks up the chosen row for its name only, and stays an empty object when no id matches.
    Json supplier = Json::object();
    for (const Json& s : _suppliers)
        if (rowText(s, "id") == supplierId)
            supplier = s;
    const double total = _total->value().value_or(0);
    // A blank VAT field has no value and is saved as 0.
    const double vat = _vat->value().value_or(0);
    Json row
        = quickInvoiceRow(AppState::tenantId(), supplier, supplierId, _invoiceNo->text(), _date, total, vat);
    try {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("purchase_invoices"))
            .insert(std::move(row))
            .execute();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        // Frees the button so the user can try again with the form as it was. After a success
        // _saving stays true, so the closing sheet cannot save a second time.
        self->_saving = false;
        self->refresh();
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not save invoice: "), why), colmera::danger);
        emit self->saveFinished(false);
        co_return;
    }
    if (!self)
        co_return;
    // Copied to a local because a listener of saveFinished or the close can take the sheet, and
    // _onSaved with it. The callback runs after the close, so whatever it opens or refreshes does
    // not find this sheet still open.
    std::function<void()> done = self->_onSaved;
    emit self->saveFinished(true);
    self->close();
    if (done)
        done();
}

// Gives null when there is no widget to open over. Otherwise the sheet deletes itself on closing,
// so the returned pointer is good only until then.
QuickSupplierInvoiceSheet* openQuickSupplierInvoice(QWidget* from, std::function<void()> onSaved)
{
    if (!from)
        return nullptr;
    auto* sheet = new QuickSupplierInvoiceSheet(from->window(), std::move(onSaved));
    sheet->open();
    return sheet;
}

} // namespace app
