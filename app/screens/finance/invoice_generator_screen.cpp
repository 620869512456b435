/*
 * Lets the user draft an invoice, keep it in the backend, and turn it into a PDF, a chat message
 * or an email. The form's state sits in `_texts`, `_items`, `_company`, `_currency`, the two dates
 * and `_status`; `_load` fills it and `_rebuild` draws the widgets from it. Field handlers write
 * straight back into that state, so widgets can be thrown away and redrawn. `_persist` checks the
 * form, stores the header and then the lines, and undoes the header when the lines are refused.
 * The sending paths go through `_persist` first and stop when it returns false. Coroutines hold a
 * QPointer to the screen and test it after a wait, because the screen may close meanwhile.
 */
#include "app/screens/finance/invoice_generator_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/domain/finance/invoice_rules.h"
#include "app/screens/finance/invoice_look.h"
#include "app/screens/tasks/task_kit.h"
#include "app/services/invoice_pdf.h"
#include "app/utils/unsettled_write.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/media_type.h"
#include "app/utils/values.h"
#include "app/utils/write_steps.h"
#include "app/widgets/app_card.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/documents/document_output.h"
#include "platform/launcher/launcher.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "app/utils/format.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace app {

namespace {

// A choice of the editor's small sheets (a customer, a status, a way to send): `ink` on
// the sheet's own ground inside a thin line, never the filled button of the theme.
void invGenChoiceLook(QPushButton* b, const QColor& ink, bool bold)
{
    // `%3` takes the weight rule or nothing, so the bold and plain choices share one sheet and
    // differ only in that last declaration.
    paintKindFill(b, QStringLiteral("QPushButton"), QColor(), 10,
        QStringLiteral("border:1px solid %1;color:%2;text-align:left;padding:8px;%3")
            .arg(cssColor(colmera::scheme().line), cssColor(ink),
                bold ? QStringLiteral("font-weight:600;") : QString()));
}

// The invoice currencies as the interface names them, each holding its code.
void invGenCurrencyChoices(QComboBox* box)
{
    // The text is for reading and the item data is the code. Selections are set with `findData`
    // and read with `currentData` or `itemData`, so the shown word may change without touching
    // what is stored.
    for (const QString& code : invoiceCurrencies())
        box->addItem(invoiceCurrencyWord(code), code);
}

// Wraps by default, as captions and notes can be long in some languages. `_totalsCard` turns it
// off again for its amounts.
QLabel* invGenWrapped(const QString& s, int px, bool bold, const QColor& color, QWidget* parent)
{
    QLabel* l = invoiceLabel(s, px, bold, color, parent);
    l->setWordWrap(true);
    return l;
}

// `column` is the key in the company record and `label` the English caption, translated only when
// the sheet is built.
struct InvGenCompanyField {
    const char* column;
    const char* label;
};
// The order here is the order of the fields on the company sheet, and each column also names its
// field, as in `company_iban`. The VAT rate, the currency and the three images are left out
// because `_editCompany` gives them widgets of their own.
constexpr InvGenCompanyField kInvGenCompanyFields[]
    = { { "company_name", "Company Name" }, { "legal_name", "Legal Company Name" }, { "address", "Address" },
          { "city", "City" }, { "country", "Country" }, { "postal_code", "Postal Code" },
          { "tax_reg_no", "Tax Registration No." }, { "comm_reg_no", "Commercial Registration No." },
          { "phone", "Phone" }, { "email", "Email" }, { "website", "Website" }, { "bank_name", "Bank Name" },
          { "bank_account", "Bank Account" }, { "iban", "IBAN" }, { "swift", "SWIFT" },
          { "payment_terms", "Default Payment Terms" }, { "footer", "Invoice Footer" } };

// The value goes in through the constructor, before a caller connects any handler, so filling a
// field never counts as an edit.
QLineEdit* invGenField(const QString& hint, const QString& value, const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(value, parent);
    e->setObjectName(name);
    e->setPlaceholderText(hint);
    e->setMinimumHeight(36);
    return e;
}

// A captioned field in a column.
QWidget* invGenCaptioned(const QString& caption, QWidget* field, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* c = new QVBoxLayout(w);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(3);
    c->addWidget(invGenWrapped(caption, 11, true, colmera::scheme().secondaryText, w));
    field->setParent(w);
    c->addWidget(field);
    return w;
}

// Returns the card, while `col` receives the layout inside it. Callers add their rows to that
// layout and take `col->parentWidget()` as the parent for the widgets they create.
QWidget* invGenCard(const QString& title, QVBoxLayout** col, QWidget* parent)
{
    auto* inner = new QWidget;
    auto* c = new QVBoxLayout(inner);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(8);
    if (!title.isEmpty())
        c->addWidget(invGenWrapped(title, 15, true, colmera::scheme().ink, inner));
    *col = c;
    return new AppCard(inner, parent);
}

// `primary` paints the theme's submit look; the other buttons keep the default one.
QPushButton* invGenButton(const QString& label, const QString& name, QWidget* parent, bool primary = false)
{
    auto* b = new QPushButton(label, parent);
    b->setObjectName(name);
    b->setMinimumHeight(40);
    b->setCursor(Qt::PointingHandCursor);
    if (primary)
        paintSubmitButton(b, 10, 600, QStringLiteral("0 18px"));
    return b;
}

// A selector under a scrolling page turns the wheel into a page scroll until it is
// focused, so scrolling past it never changes a currency or unit by accident.
class InvGenWheelGuard : public QObject {
public:
    using QObject::QObject;
    // One filter object serves all guarded selectors: it is made on the first call and belongs to
    // the application. StrongFocus takes focus by click or Tab but not by wheel; with WheelFocus
    // the first turn of the wheel would focus the selector and defeat the filter.
    static void install(QWidget* w)
    {
        static InvGenWheelGuard* guard = new InvGenWheelGuard(qApp);
        w->setFocusPolicy(Qt::StrongFocus);
        w->installEventFilter(guard);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(o);
        // Anything but a wheel event passes through, and so does the wheel over a focused
        // selector, where the user means to change the value.
        if (e->type() != QEvent::Wheel || !w || w->hasFocus())
            return false;
        // The nearest enclosing scroll area gets the event through its viewport, which is where Qt
        // scroll areas take their wheel input.
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
                QCoreApplication::sendEvent(area->viewport(), e);
                break;
            }
        // The event counts as handled even when no scroll area was found, so an unfocused selector
        // does not move in that case either.
        return true;
    }
};

// Reads the platform clock rather than QDate, the same source the constructor uses for its dates.
QDate invGenLocalToday()
{
    return platform::clock().nowLocal().date();
}

// Writes the header: an insert that gives the new id back, or an update of the known id.
// Writes the header of a stored invoice (knownId), or of a new one under newId. A
// repeat of a save whose outcome is unknown first updates the row it may have stored.
QCoro::Task<QString> invGenWriteHeader(QString knownId, Json header, QString newId = {}, bool repeat = false)
{
    auto& db = platform::backend::BackendClient::instance();
    // A known id settles the path: `newId` and `repeat` play no part, and the same id is handed
    // back.
    if (!knownId.isEmpty()) {
        co_await db.from(QStringLiteral("invoices"))
            .update(header)
            .eq(QStringLiteral("id"), knownId)
            .execute();
        co_return knownId;
    }
    // The update asks for the ids of the rows it changed. One row back means the earlier save did
    // arrive and now carries the present values; an empty answer means it did not, and the insert
    // below runs under the same id.
    if (repeat) {
        const Json changed = co_await db.from(QStringLiteral("invoices"))
                                 .update(header)
                                 .eq(QStringLiteral("id"), newId)
                                 .select(QStringLiteral("id"))
                                 .execute();
        if (!rowsOf(changed).empty())
            co_return newId;
    }
    // `header` is this coroutine's own copy, so the id added here does not show up in the map
    // `_persist` later compares and restores.
    if (!newId.isEmpty())
        header["id"] = newId.toStdString();
    const Json created = co_await db.from(QStringLiteral("invoices"))
                             .insert(header)
                             .select(QStringLiteral("id"))
                             .single()
                             .execute();
    QString id = rowText(created, "id");
    // An empty id must not get out: the caller would go on to store lines that belong to no
    // invoice.
    if (id.isEmpty())
        throw std::runtime_error("the new invoice came back without an id");
    co_return id;
}

// The stored header's columns that a save writes (those of `header`), as they stand.
QCoro::Task<Json> invGenStoredHeader(QString id, Json header)
{
    // The column list comes from the map's keys, so a header with `status` and `currency` asks for
    // "status,currency". The parameters are taken by value because the coroutine needs them after
    // the caller's expression has ended.
    QStringList columns;
    for (auto it = header.begin(); it != header.end(); ++it)
        columns << QString::fromStdString(it.key());
    co_return co_await platform::backend::BackendClient::instance()
        .from(QStringLiteral("invoices"))
        .select(columns.join(QLatin1Char(',')))
        .eq(QStringLiteral("id"), id)
        .single()
        .execute();
}

// Whether the stored header holds the values of `header` (a read-back of a lost answer).
bool invGenHeaderHolds(const Json& stored, const Json& header)
{
    // Compares just the columns of `header`; others in the stored row are ignored. The first
    // difference decides, and an empty header holds for any row.
    for (auto it = header.begin(); it != header.end(); ++it)
        if (rowField(stored, it.key()) != it.value())
            return false;
    return true;
}

// The line rows to store: each line's map with the invoice, the tenant and its place.
Rows invGenLineRows(const Rows& maps, const QString& invoiceId, const QString& tenant)
{
    // `sort` counts from 0 in the order given, so three lines get 0, 1 and 2, and `_load` reads
    // them back ascending by it. The maps are copied, which leaves the caller's rows without these
    // three keys.
    Rows rows;
    int sort = 0;
    for (const Json& m : maps) {
        Json r = m;
        r["invoice_id"] = invoiceId.toStdString();
        r["tenant_id"] = tenant.toStdString();
        r["sort"] = sort++;
        rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace

// These names are both the keys of `_texts` and the columns `_load` reads into it. A column added
// here reaches the stored header only when the ordered list in `_invoiceMap` names it too.
const QStringList& InvoiceGeneratorScreen::textColumns()
{
    static const QStringList c { QStringLiteral("invoice_no"), QStringLiteral("client"),
        QStringLiteral("customer_company"), QStringLiteral("customer_address"),
        QStringLiteral("customer_tax_no"), QStringLiteral("customer_phone"), QStringLiteral("customer_email"),
        QStringLiteral("po_ref"), QStringLiteral("notes") };
    return c;
}

InvoiceGeneratorScreen::InvoiceGeneratorScreen(QString invoiceId, QWidget* parent)
    : QWidget(parent)
    , _invoiceId(std::move(invoiceId))
{
    setObjectName(QStringLiteral("InvoiceGeneratorScreen"));
    // Both dates come from one reading of the clock, so midnight cannot fall between them. An
    // invoice issued on the 25th of a 31-day month falls due on the 8th of the next.
    const QDateTime now = platform::clock().nowLocal();
    _issue = now.date();
    _due = now.date().addDays(14); // calendar days, whatever the clock changes between
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // Drawn once before the load, so the top bar stands while the reads run; `_load` is then given
    // `_rebuild` to draw the result.
    _rebuild();
    _load();
}

// Changes the state alone. A field already on screen shows the new value after the next
// `_rebuild`.
void InvoiceGeneratorScreen::setText(const QString& column, const QString& value)
{
    _texts[column] = value;
}

// An index outside the list is ignored. Only the figures are refreshed, so the line's fields keep
// the text they were drawn with until the next `_rebuild`.
void InvoiceGeneratorScreen::setLine(int index, const InvoiceLine& line)
{
    if (index < 0 || index >= _items.size())
        return;
    _items[index] = line;
    _refreshFigures();
}

// The new line starts at the company's VAT rate. The whole form is redrawn because the rows and
// their total labels are matched to `_items` by index.
void InvoiceGeneratorScreen::addLine()
{
    _items.append(invoiceLineOf(_defVat()));
    _rebuild();
}

void InvoiceGeneratorScreen::removeLine(int index)
{
    if (index < 0 || index >= _items.size() || _items.size() <= 1)
        return;
    _items.removeAt(index);
    _rebuild();
}

// The redraw puts the new currency on all amounts. The numbers themselves are not converted: a
// price of 100 stays 100.
void InvoiceGeneratorScreen::setCurrency(const QString& code)
{
    _currency = code;
    _rebuild();
}

// Anything but an object becomes an empty record, so later lookups always have an object to
// search. A currency in the record replaces the one chosen on the form, and a record without one
// leaves it alone. Lines already on the form keep their VAT.
void InvoiceGeneratorScreen::setCompany(const Json& company)
{
    _company = company.is_object() ? company : Json::object();
    if (const QString c = rowText(_company, "currency"); !c.isEmpty())
        _currency = c;
    _rebuild();
}

// The 14 stands in only for a null rate; a stored rate of 0 is not null and goes through `toNum`
// like any other number.
double InvoiceGeneratorScreen::_defVat() const
{
    const Json& v = rowField(_company, "vat_pct");
    return v.is_null() ? 14.0 : toNum(v);
}

// Builds the header for storing and for the PDF from the same state. Its keys are also the columns
// `invGenStoredHeader` reads back and the undo in `_persist` restores, so a column added here is
// covered by both. The invoice's id is not among them; `invGenWriteHeader` adds it for a new row.
Json InvoiceGeneratorScreen::_invoiceMap(const QString& status) const
{
    const InvoiceTotals t = totals();
    Json m = Json::object();
    m["tenant_id"] = AppState::tenantId().toStdString();
    // Trimming happens here and not in the field handlers, so a space typed between two words is
    // not eaten while the user is still typing.
    for (const QString& c : textColumns())
        m[c.toStdString()] = _texts.value(c).trimmed().toStdString();
    // Keys in the record's order: the texts above, then these.
    Json out = Json::object();
    out["tenant_id"] = m["tenant_id"];
    for (const char* k : { "invoice_no", "client", "customer_company", "customer_address", "customer_tax_no",
             "customer_phone", "customer_email", "po_ref", "notes" })
        out[k] = m[k];
    out["currency"] = _currency.toStdString();
    out["status"] = status.toStdString();
    out["issue_date"] = _fmtDate(_issue).toStdString();
    out["due_date"] = _fmtDate(_due).toStdString();
    out["subtotal"] = t.subtotal;
    out["discount_total"] = t.discount;
    out["tax_total"] = t.tax;
    // The grand total is stored under two columns. They must stay equal, so a change to one
    // belongs in the other as well.
    out["grand_total"] = t.grand;
    out["amount"] = t.grand;
    return out;
}

// The lines as the PDF takes them. For storing, `invGenLineRows` still has to set the invoice, the
// tenant and the place.
Rows InvoiceGeneratorScreen::_itemMaps() const
{
    Rows out;
    for (const InvoiceLine& l : _items)
        out.push_back(invoiceItemMap(l));
    return out;
}

// One text for both the chat message and the mail body, built from the form as it stands at the
// call.
QString InvoiceGeneratorScreen::_summary() const
{
    return invoiceSummary(_texts.value(QStringLiteral("client")), _texts.value(QStringLiteral("invoice_no")),
        _currency, totals().grand, _fmtDate(_due), rowText(_company, "company_name"));
}

void InvoiceGeneratorScreen::_notice(const QString& text, const QColor& color)
{
    platform::ui::showSnackBar(this, text, color);
}

QCoro::Task<> InvoiceGeneratorScreen::_load()
{
    QPointer<InvoiceGeneratorScreen> self(this);
    // Each load takes the next number, and an answer is used only while its number is still the
    // latest. When a refresh starts load 2 while load 1 waits, load 1 finds 1 against 2 and leaves
    // without touching the form.
    const quint64 generation = ++_generation;
    auto& db = platform::backend::BackendClient::instance();
    const QString tenant = AppState::tenantId();
    try {
        const Json company = co_await db.from(QStringLiteral("company_settings"))
                                 .select(QStringLiteral("*"))
                                 .eq(QStringLiteral("tenant_id"), tenant)
                                 .maybeSingle()
                                 .execute();
        if (!self || generation != self->_generation)
            co_return;
        // A tenant may have no settings row yet; the empty object then lets the defaults for
        // currency and VAT apply.
        self->_company = company.is_object() ? company : Json::object();
        const QString cur = rowText(self->_company, "currency");
        // The company's currency is the starting point, with EGP when it has none. A stored
        // invoice's own currency replaces it further down.
        self->_currency = cur.isEmpty() ? QStringLiteral("EGP") : cur;
        if (self->_invoiceId.isEmpty()) {
            // An invoice without an id has nothing to read back, so a load starts it over with one
            // fresh line at the company's VAT rate.
            self->_items = { invoiceLineOf(self->_defVat()) };
            self->_numberNote.clear();
            try {
                // Numbered within the current local year. The inner try keeps a numbering failure
                // from becoming a load failure: the form still opens.
                const QString number
                    = co_await invoiceNextNumber(tenant, platform::clock().nowLocal().date().year());
                if (!self || generation != self->_generation)
                    co_return;
                self->_texts[QStringLiteral("invoice_no")] = number;
            } catch (...) {
                // The failure too arrives after a wait, so the same test comes before the form is
                // touched.
                if (!self || generation != self->_generation)
                    co_return;
                // No guessed number: the user types one.
                self->_texts[QStringLiteral("invoice_no")].clear();
                self->_numberNote = app::tr(QStringLiteral("Could not number this invoice; type a number"));
            }
        } else {
            const Json row = co_await db.from(QStringLiteral("invoices"))
                                 .select(QStringLiteral("*"))
                                 .eq(QStringLiteral("id"), self->_invoiceId)
                                 .single()
                                 .execute();
            // Tested again after each wait, since any of them gives the screen time to close or a
            // newer load time to begin.
            if (!self || generation != self->_generation)
                co_return;
            const Json lines = co_await db.from(QStringLiteral("invoice_items"))
                                   .select(QStringLiteral("*"))
                                   .eq(QStringLiteral("invoice_id"), self->_invoiceId)
                                   .order(QStringLiteral("sort"), platform::backend::SortOrder::Ascending)
                                   .execute();
            if (!self || generation != self->_generation)
                co_return;
            // Texts, dates and lines change only once both the header and its lines have arrived,
            // so a failed second read does not leave a new header over old lines on the form.
            for (const QString& c : textColumns())
                self->_texts[c] = rowText(row, c.toStdString());
            const QString st = rowText(row, "status");
            self->_status = st.isEmpty() ? QStringLiteral("draft") : st;
            if (const QString c = rowText(row, "currency"); !c.isEmpty())
                self->_currency = c;
            // The first ten characters are the yyyy-MM-dd part, so a plain date and a full
            // timestamp both parse. What does not parse falls back to today.
            const QDate issue = QDate::fromString(rowText(row, "issue_date").left(10), Qt::ISODate);
            self->_issue = issue.isValid() ? issue : invGenLocalToday();
            const QDate due = QDate::fromString(rowText(row, "due_date").left(10), Qt::ISODate);
            // Without a usable due date the constructor's term of 14 days applies, counted from
            // the issue date just settled.
            self->_due = due.isValid() ? due : self->_issue.addDays(14);
            self->_items.clear();
            for (const Json& r : rowsOf(lines))
                self->_items.append(invoiceLineOf(self->_defVat(), &r));
            // An invoice stored without lines still shows one to fill in, which keeps the rule of
            // `removeLine` that the form is never without a line.
            if (self->_items.isEmpty())
                self->_items.append(invoiceLineOf(self->_defVat()));
        }
        // Cleared before `settleLoad` is handed `_rebuild`, because `_rebuild` shows the failure
        // page for as long as this text is not empty.
        self->_failure.clear();
        settleLoad(self.data(), self->_loading, &InvoiceGeneratorScreen::_rebuild);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // The text does two jobs: `_rebuild` shows it in place of the form, and `_persist` refuses
        // to save while it stands.
        self->_failure = failureLine(QStringLiteral("Could not load: "), why);
        settleLoad(self.data(), self->_loading, &InvoiceGeneratorScreen::_rebuild);
    }
}

QCoro::Task<bool> InvoiceGeneratorScreen::_persist(QString status)
{
    // Returns true only when the header and the lines are both stored. A finished attempt or a
    // refused form is announced through `saved`; the two refusals just below, a save already
    // running and a failed load, return false without a signal.
    QPointer<InvoiceGeneratorScreen> self(this);
    if (_busy)
        co_return false; // a save is already running
    if (!_failure.isEmpty())
        co_return false; // nothing was read: the form holds no invoice to save
    // Whitespace alone counts as no name. The test runs before `_busy` is set, so a refused form
    // needs nothing reset.
    if (_texts.value(QStringLiteral("client")).trimmed().isEmpty()) {
        _notice(app::tr(QStringLiteral("Enter a customer name")), colmera::danger);
        emit saved(false);
        co_return false;
    }
    for (int i = 0; i < _items.size(); ++i)
        if (const std::optional<QString> bad = invoiceLineProblem(_items.at(i))) {
            // A typed number that does not parse is refused, never saved as 0.
            _notice(app::tr(QStringLiteral("Check the number in line %1: ")).arg(i + 1) + app::tr(*bad),
                colmera::danger);
            emit saved(false);
            co_return false;
        }
    // Set before the redraw, because `_actionBar` reads it to disable Send and show "Saving…".
    // Every way out of the try below that still has a screen sets it back.
    _busy = true;
    _rebuild();
    // The header, the lines, the id and the tenant are copied before the first wait. The fields
    // stay open while the writes run, and what is typed then must not split this save into an old
    // header and new lines.
    const Json header = _invoiceMap(status);
    const Rows maps = _itemMaps();
    const QString knownId = _invoiceId;
    const QString tenant = AppState::tenantId();
    // A new invoice takes its id here; after a save whose outcome is unknown the next
    // save takes the same one, so the invoice that save may have stored is found again.
    const bool repeat = knownId.isEmpty() && !_unsettledId.isEmpty();
    // A stored invoice gets no new id. A new one gets a fresh id, or the kept one on a repeat.
    const QString newId = knownId.isEmpty() ? (repeat ? _unsettledId : newRecordId()) : QString();
    try {
        // The stored invoice stays whole whatever fails: when the lines cannot be
        // replaced the header written before them is put back as it stood (a new
        // invoice is taken out again), so new totals never stand over old lines.
        Json before = nullptr;
        // Read before the header is overwritten, since afterwards the old values are gone. When
        // this read fails the save ends with nothing changed.
        if (!knownId.isEmpty())
            before = co_await invGenStoredHeader(knownId, header);
        QString id;
        if (!knownId.isEmpty()) {
            // A stored invoice's header: a lost answer is read back before anything else.
            const WriteStepWork writeHeader = [knownId, header]() -> QCoro::Task<Json> {
                    co_return Json((co_await invGenWriteHeader(knownId, header)).toStdString());
                };
            // The read-back asks only whether the row now holds what was sent, so it gives the
            // same answer whichever attempt stored it.
            const WriteStepCheck headerHolds = [knownId, header]() -> QCoro::Task<bool> {
                    co_return invGenHeaderHolds(co_await invGenStoredHeader(knownId, header), header);
                };
            // Both steps are named variables on purpose: a coroutine lambda reaches its captures
            // through the lambda object, which therefore has to live until the step has finished.
            const WriteStep head = co_await runWriteStep(writeHeader, headerHolds);
            // Unknown is neither success nor refusal. The save stops here, before the lines, so
            // that the message about them stays true.
            if (head.unknown())
                throw WriteStepsUnknown(head.failure,
                    app::tr(QStringLiteral("Not known: whether the invoice's header was saved. Its lines were not changed.")));
            // A definite refusal ends the save here as well, with the stored lines untouched.
            if (!head.ok())
                throwWriteStepFailure(head);
            id = knownId;
        } else {
            try {
                id = co_await invGenWriteHeader(knownId, header, newId, repeat);
            } catch (...) {
                // The id is kept only when the outcome is unknown. After a definite refusal no row
                // exists under it, so it is dropped and the next save draws a fresh one.
                if (self)
                    self->_unsettledId = outcomeUnknown(std::current_exception()) ? newId : QString();
                throw;
            }
            // The row is known to exist from here on, so there is nothing left to look for under
            // the kept id.
            if (self)
                self->_unsettledId.clear();
        }
        // The failure is carried out of the handler because C++ allows no `co_await` inside a
        // catch block, and the undo below has to wait for the backend.
        std::exception_ptr linesFailure;
        try {
            co_await invoiceReplaceLines(id, invGenLineRows(maps, id, tenant));
        } catch (...) {
            linesFailure = std::current_exception();
        }
        if (linesFailure && outcomeUnknown(linesFailure)) {
            // The lines may stand: nothing is taken back on an unknown outcome. The
            // invoice stays, and the next save updates it and replaces its lines.
            if (self)
                self->_invoiceId = id;
            // Goes to the outer handler, which reports it and emits `saved(false)`. With
            // `_invoiceId` set, the next save takes the path of a stored invoice.
            std::rethrow_exception(linesFailure);
        }
        if (linesFailure) {
            // The lines were refused (the earlier ones stand): the header written before
            // them is put back as it stood, a new invoice taken out again.
            Json earlier = Json::object();
            // Takes the header's keys with the values read before the write. If this save raised
            // `grand_total` from 1000 to 1140, `earlier` holds 1000 again. For a new invoice the
            // map is not used, as the row is removed instead.
            for (auto it = header.begin(); it != header.end(); ++it)
                earlier[it.key()] = rowField(before, it.key());
            // What was there before the save decides the undo: no id then means the row is this
            // save's own and is removed, an id means the earlier values are written back. The
            // check below must make the same choice.
            const WriteStepWork undo = knownId.isEmpty()
                ? rowRemove(QStringLiteral("invoices"), id)
                : WriteStepWork([id, earlier]() -> QCoro::Task<Json> {
                      co_return Json((co_await invGenWriteHeader(id, earlier)).toStdString());
                  });
            const WriteStepCheck undone = knownId.isEmpty()
                ? rowGone(QStringLiteral("invoices"), id)
                : WriteStepCheck([id, earlier]() -> QCoro::Task<bool> {
                      co_return invGenHeaderHolds(co_await invGenStoredHeader(id, earlier), earlier);
                  });
            // The undo runs as a checked step like the header, so a lost answer is read back
            // before it counts as unknown.
            const WriteStep back = co_await runWriteStep(undo, undone);
            // The user is told why the lines were refused; how the undo went is only added behind
            // that.
            const QString why = failureOwnText(linesFailure);
            if (back.unknown()) {
                if (self)
                    self->_invoiceId = id;
                throw WriteStepsUnknown(back.failure,
                    why + QStringLiteral(" — ")
                        + (knownId.isEmpty()
                                ? app::tr(QStringLiteral("Not known: whether the invoice stored without its lines was taken out again."))
                                : app::tr(QStringLiteral("Not known: whether the invoice's earlier header was put back."))));
            }
            // Stays empty when the undo worked. `_invoiceId` is then unchanged, so a new invoice
            // is still new and its next save inserts it under a fresh id.
            QString left;
            if (!back.ok()) {
                // The header stands without its lines: the next save updates that row.
                if (self)
                    self->_invoiceId = id;
                left = knownId.isEmpty()
                    ? app::tr(QStringLiteral(" — the invoice was stored without its lines; save again"))
                    : app::tr(QStringLiteral(" — the new totals stand over the earlier lines; save again"));
            }
            // Thrown even after a clean undo, because the invoice the user asked to save is not
            // stored.
            throw std::runtime_error((why + left).toStdString());
        }
        // The writes went through although the screen has closed, so the answer is true; there is
        // no screen left to redraw or to signal from.
        if (!self)
            co_return true;
        // Id and status are taken over only now that header and lines both stand. The redraw
        // follows them because the title depends on the id, the badge on the status and the Send
        // button on `_busy`.
        self->_invoiceId = id;
        self->_status = status;
        self->_busy = false;
        self->_rebuild();
        emit self->saved(true);
        co_return true;
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return false;
        // Reset before the redraw, or the new action bar would come up disabled again.
        self->_busy = false;
        self->_rebuild();
        self->_notice(failureLine(QStringLiteral("Could not save: "), why), colmera::danger);
        emit self->saved(false);
        co_return false;
    }
}

QCoro::Task<> InvoiceGeneratorScreen::_sendWhatsApp()
{
    QPointer<InvoiceGeneratorScreen> self(this);
    try {
        // The phone is checked before the save, so a missing one does not leave the invoice marked
        // as sent.
        const QString digits = invoiceChatDigits(_texts.value(QStringLiteral("customer_phone")));
        if (digits.isEmpty()) {
            _notice(app::tr(QStringLiteral("Add a customer phone first")), colmera::warning);
            co_return;
        }
        const bool ok = co_await _persist(QStringLiteral("sent"));
        if (!self || !ok)
            co_return; // nothing is sent for an invoice that was not saved
        // The launcher's answer only decides the notice. The invoice is stored by then and keeps
        // its status when the chat cannot be opened.
        if (!platform::launcher::launchExternal(invoiceChatUrl(digits, self->_summary())))
            self->_notice(app::tr(QStringLiteral("Could not open WhatsApp")), colmera::danger);
    } catch (...) {
        if (self)
            self->_notice(app::tr(QStringLiteral("Could not open WhatsApp")), colmera::danger);
    }
}

QCoro::Task<> InvoiceGeneratorScreen::_sendEmail()
{
    QPointer<InvoiceGeneratorScreen> self(this);
    try {
        // The address is checked ahead of the save, as the phone is for WhatsApp, so an empty one
        // stores nothing.
        const QString email = _texts.value(QStringLiteral("customer_email")).trimmed();
        if (email.isEmpty()) {
            _notice(app::tr(QStringLiteral("Add a customer email first")), colmera::warning);
            co_return;
        }
        const bool ok = co_await _persist(QStringLiteral("sent"));
        if (!self || !ok)
            co_return;
        if (!platform::launcher::launchExternal(
                invoiceMailUrl(email, self->_texts.value(QStringLiteral("invoice_no")), self->_summary())))
            self->_notice(app::tr(QStringLiteral("Could not open email")), colmera::danger);
    } catch (...) {
        if (self)
            self->_notice(app::tr(QStringLiteral("Could not open email")), colmera::danger);
    }
}

QCoro::Task<> InvoiceGeneratorScreen::_sharePdfAfterSave()
{
    QPointer<InvoiceGeneratorScreen> self(this);
    // Waiting for the save first means the document built next carries the new status, which
    // `_persist` sets on success.
    const bool ok = co_await _persist(QStringLiteral("sent"));
    if (!self || !ok)
        co_return;
    co_await self->_pdfBytesAction(true);
}

QCoro::Task<> InvoiceGeneratorScreen::_pdfBytesAction(bool share)
{
    QPointer<InvoiceGeneratorScreen> self(this);
    try {
        // The document is made from the form as it stands, including edits not yet saved; nothing
        // is read from the backend. The three copies are taken before the wait, so typing
        // meanwhile does not alter them.
        const Json company = _company;
        const Json invoice = _invoiceMap(_status);
        const Rows items = _itemMaps();
        const QByteArray bytes = co_await InvoicePdf::build(company, invoice, items);
        if (!self)
            co_return;
        const QString name = invoicePdfFileName(self->_texts.value(QStringLiteral("invoice_no")));
        if (share) {
            // Sharing reports the path it got back, printing an empty string, so a listener to
            // `pdfDone` can tell the two apart.
            const QString path = platform::documents::shareFile(self, name, bytes);
            emit self->pdfDone(path);
        } else {
            platform::documents::printPdf(self, bytes, name);
            emit self->pdfDone({});
        }
    } catch (...) {
        // A document that cannot be built, printed or shared changes nothing.
    }
}

QCoro::Task<> InvoiceGeneratorScreen::_applyStatus(QString status)
{
    QPointer<InvoiceGeneratorScreen> self(this);
    // The new status shows at once and the old one is kept aside, to be put back if the backend
    // refuses.
    const QString previous = _status;
    _status = status;
    _rebuild();
    // Without an id there is no row to update, so the choice lives on this screen only, where the
    // badge and the PDF use it.
    if (_invoiceId.isEmpty())
        co_return;
    try {
        // Only the status column is sent. Other edits on the form stay unsaved until the user
        // saves them.
        Json values = Json::object();
        values["status"] = status.toStdString();
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("invoices"))
            .update(values)
            .eq(QStringLiteral("id"), _invoiceId)
            .execute();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        // The badge goes back to what it showed before the tap, so it does not claim a status the
        // backend did not take.
        self->_status = previous;
        self->_rebuild();
        self->_notice(failureLine(QStringLiteral("Status not saved: "), why), colmera::danger);
    }
}

void InvoiceGeneratorScreen::_fillCustomer(const Json& row)
{
    // All six customer fields are replaced, also by empty values, so nothing of an earlier
    // customer stays behind. The invoice number, the reference and the notes are not the
    // customer's and are left alone.
    for (const char* k : { "client", "customer_company", "customer_address", "customer_tax_no",
             "customer_phone", "customer_email" })
        _texts[QString::fromLatin1(k)] = rowText(row, k);
    _rebuild();
}

QCoro::Task<> InvoiceGeneratorScreen::_pickRecentCustomer()
{
    QPointer<InvoiceGeneratorScreen> self(this);
    Rows customers;
    // Customers have no read of their own here: they are drawn from the newest 100 invoices that
    // name a client, through `invoiceRecentCustomers`.
    try {
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("invoices"))
                              .select(QStringLiteral("client, customer_company, customer_address, "
                                                     "customer_tax_no, customer_phone, customer_email"))
                              .whereNot(platform::backend::Condition::is(
                                  QStringLiteral("client"), platform::backend::IsValue::Null))
                              .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                              .limit(100)
                              .execute();
        customers = invoiceRecentCustomers(rowsOf(rows));
    } catch (...) {
        // A failed read is treated like an empty history, so the user gets the same short notice
        // and can type the customer by hand.
        customers.clear();
    }
    if (!self)
        co_return;
    if (customers.empty()) {
        self->_notice(app::tr(QStringLiteral("No previous customers")), colmera::warning);
        co_return;
    }
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(
        self, QStringLiteral("recentCustomers"), app::tr(QStringLiteral("Recent customers")), &col);
    // The sheet can be gone by the time a handler runs, so handlers reach it through this guard
    // and never through the raw pointer.
    QPointer<platform::ui::BottomSheet> guard(sheet);
    for (const Json& r : customers) {
        QString caption = rowText(r, "client");
        if (const QString company = rowText(r, "customer_company"); !company.isEmpty())
            caption += QLatin1Char('\n') + company;
        auto* b = new QPushButton(caption, col->parentWidget());
        b->setObjectName(QStringLiteral("customerChoice"));
        invGenChoiceLook(b, colmera::scheme().ink, false);
        // The row is captured by value, since `customers` ends with this coroutine while the
        // buttons live on with the sheet.
        connect(b, &QPushButton::clicked, self, [self, guard, r] {
            if (guard)
                guard->close();
            if (self)
                self->_fillCustomer(r);
        });
        col->addWidget(b);
    }
    sheet->open();
}

void InvoiceGeneratorScreen::_pickStatus()
{
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(this, QStringLiteral("statusPicker"), app::tr(QStringLiteral("Status")), &col);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    QPointer<InvoiceGeneratorScreen> self(this);
    // The present status carries a tick but can still be picked; `_applyStatus` then writes the
    // same value again.
    for (const QString& s : invoiceStatuses()) {
        auto* b = new QPushButton(
            invoiceStatusLabel(s) + (s == _status ? QStringLiteral("  ✓") : QString()), col->parentWidget());
        b->setObjectName(QStringLiteral("status_") + s);
        invGenChoiceLook(b, invoiceStatusColor(s), true);
        connect(b, &QPushButton::clicked, this, [self, guard, s] {
            if (guard)
                guard->close();
            if (self)
                self->_applyStatus(s);
        });
        col->addWidget(b);
    }
    sheet->open();
}

void InvoiceGeneratorScreen::_openSend()
{
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(this, QStringLiteral("sendSheet"), app::tr(QStringLiteral("Send invoice")), &col);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    QPointer<InvoiceGeneratorScreen> self(this);
    // The helper captures by reference and is used only inside this method. The handler it
    // connects outlives the method, so that one copies the guard and the action.
    auto entry = [&](const char* title, const char* sub, const char* name, std::function<void()> run) {
        auto* b = new QPushButton(
            app::tr(QString::fromUtf8(title)) + QLatin1Char('\n') + app::tr(QString::fromUtf8(sub)),
            col->parentWidget());
        b->setObjectName(QString::fromLatin1(name));
        invGenChoiceLook(b, colmera::scheme().ink, false);
        connect(b, &QPushButton::clicked, this, [guard, run] {
            if (guard)
                guard->close();
            run();
        });
        col->addWidget(b);
    };
    // All three ways save the invoice as "sent" before anything leaves the app. The actions are
    // coroutines started here without waiting; their results are reported by notices and signals.
    entry("WhatsApp", "Message the customer a summary", "sendWhatsApp", [self] {
        if (self)
            self->_sendWhatsApp();
    });
    entry("Email", "Open your email app", "sendEmail", [self] {
        if (self)
            self->_sendEmail();
    });
    entry("Share PDF", "Attach the PDF via any app", "sendPdf", [self] {
        if (self)
            self->_sharePdfAfterSave();
    });
    sheet->open();
}

void InvoiceGeneratorScreen::_editCompany()
{
    // The sheet works on a copy, so closing it without saving leaves `_company` as it was. The
    // copy is shared because `_uploadAsset` writes image addresses into it, perhaps after the
    // sheet has closed, and the Save handler has to see them.
    auto copy = std::make_shared<Json>(_company);
    auto* sheet = new platform::ui::DraggableSheet(window(), 0.9, 0.5, 0.95);
    sheet->setObjectName(QStringLiteral("companySheet"));
    // Closing deletes the sheet and the fields in it, which is why the handlers test `guard`.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QVBoxLayout* col = nullptr;
    QWidget* content = sheetContent(8, &col);
    col->addWidget(
        invGenWrapped(app::tr(QStringLiteral("Company Settings")), 17, true, colmera::ink, content));
    QPointer<InvoiceGeneratorScreen> self(this);
    QPointer<QWidget> guard(sheet);

    auto* tiles = new QHBoxLayout;
    for (const char* column : { "logo_url", "signature_url", "stamp_url" }) {
        const QString c = QString::fromLatin1(column);
        const QString label = c == QLatin1String("logo_url") ? QStringLiteral("Logo")
            : c == QLatin1String("signature_url")            ? QStringLiteral("Signature")
                                                             : QStringLiteral("Stamp");
        // A stored web address counts as an image being there and shows the check mark; any other
        // value shows the gallery icon.
        const bool has = rowText(*copy, column).startsWith(QLatin1String("http"));
        auto* b = new QPushButton(
            platform::ui::glyphIcon(
                has ? platform::ui::Glyph::CheckCircle : platform::ui::Glyph::Gallery, colmera::accent, 20),
            app::tr(label), content);
        // `_uploadAsset` finds this button again by its name to change the icon, so the two
        // spellings must agree.
        b->setObjectName(QStringLiteral("asset_") + c);
        b->setMinimumHeight(60);
        connect(b, &QPushButton::clicked, this, [self, guard, c, copy] {
            if (self)
                self->_uploadAsset(guard, c, copy);
        });
        tiles->addWidget(b);
    }
    col->addLayout(tiles);

    // Pairs each column with its field for the Save handler. The pointers are good only while the
    // sheet lives; the handler is called by a button of that same sheet.
    QList<QPair<QString, QLineEdit*>> edits;
    for (const InvGenCompanyField& f : kInvGenCompanyFields) {
        auto* e = invGenField(
            {}, rowText(*copy, f.column), QStringLiteral("company_") + QLatin1String(f.column), content);
        col->addWidget(invGenCaptioned(app::tr(QString::fromLatin1(f.label)), e, content));
        edits << qMakePair(QString::fromLatin1(f.column), e);
    }
    // Shows the same default of 14 that `_defVat` uses, so the sheet and new lines agree when no
    // rate is stored.
    const Json& vat = rowField(*copy, "vat_pct");
    auto* vatEdit = invGenField({}, vat.is_null() ? QStringLiteral("14") : invoicePctText(toNum(vat)),
        QStringLiteral("company_vat_pct"), content);
    auto* currency = new QComboBox(content);
    currency->setObjectName(QStringLiteral("company_currency"));
    invGenCurrencyChoices(currency);
    const QString copyCur = rowText(*copy, "currency");
    // `findData` gives -1 for a code that is not offered; `max` turns that into 0, the first
    // choice, instead of an empty box. A record without a currency proposes the invoice's own.
    currency->setCurrentIndex(std::max(0, currency->findData(copyCur.isEmpty() ? _currency : copyCur)));
    auto* row = new QHBoxLayout;
    row->addWidget(invGenCaptioned(app::tr(QStringLiteral("Default VAT %")),
                       new NumberField(vatEdit, NumberRules::amount(), content), content),
        1);
    row->addWidget(invGenCaptioned(app::tr(QStringLiteral("Currency")), currency, content), 1);
    col->addLayout(row);
    auto* remember = new QCheckBox(app::tr(QStringLiteral("Remember as company default")), content);
    remember->setObjectName(QStringLiteral("rememberDefault"));
    remember->setChecked(true);
    col->addWidget(remember);
    col->addWidget(
        invGenWrapped(app::tr(QStringLiteral("Off = only this invoice · On = saved for future invoices")), 11,
            false, colmera::mutedText, content));
    auto* save = invGenButton(app::tr(QStringLiteral("Save")), QStringLiteral("companySave"), content, true);
    col->addWidget(save);
    connect(
        save, &QPushButton::clicked, this, [self, guard, copy, edits, vatEdit, currency, remember, sheet] {
            // A rate that does not parse or lies below 0 keeps the sheet open with the other
            // entries intact. A 0 is accepted.
            const std::optional<double> v = parseTypedNumber(vatEdit->text());
            if (!v || *v < 0) {
                platform::ui::showSnackBar(sheet,
                    app::tr(QStringLiteral("Enter the VAT as a number, like 14 or 12.5")), colmera::danger);
                return;
            }
            // Starts from the shared copy rather than an empty record, so uploaded image addresses
            // and columns the sheet does not show are carried along.
            Json next = *copy;
            for (const auto& [column, e] : edits)
                next[column.toStdString()] = e->text().trimmed().toStdString();
            next["vat_pct"] = *v;
            next["currency"] = currency->currentData().toString().toStdString();
            // Read, like the fields above, before the sheet is closed, because closing it destroys
            // them.
            const bool keep = remember->isChecked();
            if (guard)
                guard->close();
            if (self)
                self->_saveCompany(next, keep);
        });
    sheet->setContent(new platform::ui::SheetScrollBody(content));
    sheet->open();
}

QCoro::Task<> InvoiceGeneratorScreen::_saveCompany(Json copy, bool remember)
{
    QPointer<InvoiceGeneratorScreen> self(this);
    // Without `remember` nothing is written and the record applies to the open form alone.
    if (remember) {
        try {
            Json row = copy;
            // The tenant is the conflict key of the upsert below: a first save inserts the
            // tenant's row, a later one updates it, and there is no need to look first.
            row["tenant_id"] = AppState::tenantId().toStdString();
            // Nineteen characters are exactly yyyy-MM-ddTHH:mm:ss; anything behind the seconds is
            // cut off.
            const QString stamp = platform::clock().nowLocal().toString(Qt::ISODate).left(19);
            row["updated_at"] = stamp.toStdString();
            Json list = Json::array();
            list.push_back(row);
            co_await platform::backend::BackendClient::instance()
                .from(QStringLiteral("company_settings"))
                .upsert(std::move(list), QStringLiteral("tenant_id"))
                .execute();
            // Taken over only after the write went through, so on a failure the screen does not
            // carry a time stamp that was never stored.
            copy = row;
        } catch (...) {
            const QString why = failureOwnText(std::current_exception());
            if (self)
                self->_notice(failureLine(QStringLiteral("Could not save defaults: "), why), colmera::danger);
        }
    }
    // Runs after a failed write too: the user's details still apply to this invoice, and only
    // remembering them did not work.
    if (self)
        self->setCompany(copy);
}

QCoro::Task<> InvoiceGeneratorScreen::_uploadAsset(
    QPointer<QWidget> sheet, QString column, std::shared_ptr<Json> copy)
{
    QPointer<InvoiceGeneratorScreen> self(this);
    try {
        const std::optional<platform::pickers::PickedFile> picked = platform::pickers::pickers().pickImage(
            sheet ? sheet.data() : this, platform::pickers::ImageSource::Gallery, 900, 85);
        // No file means the user cancelled, which is not an error and gets no notice.
        if (!picked)
            co_return;
        // The type is read from the bytes and not from a file name. The extension and the content
        // type sent with the upload both come from it, so they cannot disagree.
        const std::optional<SniffedType> type = sniffImageType(picked->bytes);
        if (!type)
            throw std::runtime_error("the picked file is not an image");
        // A generated name: the tenant, the column and the moment; never overwritten.
        const QString path = AppState::tenantId() + QLatin1Char('/') + column + QLatin1Char('_')
            + QString::number(platform::clock().nowUtc().toMSecsSinceEpoch()) + QLatin1Char('.')
            + type->extension;
        auto bucket = platform::backend::BackendClient::instance().storage(QStringLiteral("company-assets"));
        platform::backend::UploadOptions options;
        options.contentType = type->contentType;
        options.upsert = false;
        // The address goes into the shared copy only after the upload has succeeded; a failed one
        // leaves the earlier image in place. It reaches the company record when the sheet is
        // saved.
        co_await bucket.upload(path, picked->bytes, options);
        (*copy)[column.toStdString()] = bucket.getPublicUrl(path).toStdString();
        // The sheet may have closed during the upload, and then there is no button to mark.
        if (sheet)
            if (auto* b = sheet->findChild<QPushButton*>(QStringLiteral("asset_") + column))
                b->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::CheckCircle, colmera::accent, 20));
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (sheet)
            platform::ui::showSnackBar(sheet, failureLine(QStringLiteral("Upload failed: "), why), colmera::danger);
    }
}

// --- building the screen

void InvoiceGeneratorScreen::_rebuild()
{
    // The top bar stays while its title holds; only its badge follows the status.
    const QString title
        = _invoiceId.isEmpty() ? QStringLiteral("New Invoice") : QStringLiteral("Edit Invoice");
    // The title changes when a new invoice gets its id, so the bar is normally replaced once, at
    // the first successful save.
    if (!_topBar || _topBarTitle != title) {
        if (_topBar) {
            _col->removeWidget(_topBar);
            _topBar->hide();
            _topBar->deleteLater();
        }
        // The old badge goes away with the old bar. The pointer is cleared here and set again by
        // `_statusBadge`, called in the next statement.
        _badge = nullptr;
        _topBar = new AppTopBar(title, QStringLiteral("Outgoing invoice"), _statusBadge(), this);
        _topBarTitle = title;
        _col->insertWidget(0, _topBar);
    }
    _updateBadge();
    // Hidden at once because `deleteLater` waits for the event loop; until then the old page would
    // show together with the new one. Deleting directly is not possible, as `_rebuild` is often
    // called from the click of a button inside this very page.
    for (QWidget* w : { _body, _bar }) {
        if (!w)
            continue;
        _col->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    // The labels below belonged to the page just dropped. They are cleared before the early
    // returns, so `_refreshFigures` finds none while the loading or failure page is up.
    _body = _bar = nullptr;
    _lineTotals.clear();
    _subtotalLabel = _discountLabel = _taxLabel = _grandLabel = nullptr;
    if (_loading) {
        _body = new LoadingWidget({}, this);
        _col->addWidget(_body, 1);
        return;
    }
    // The retry on this page calls `_load` again. Neither this page nor the loading one has an
    // action bar, so saving and sending cannot be started from them.
    if (!_failure.isEmpty()) {
        _body = loadFailureFace(_failure, [this] { _load(); }, this);
        _col->addWidget(_body, 1);
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("invoiceScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(12);
    col->addWidget(_companyCard());
    col->addWidget(_invoiceInfoCard());
    col->addWidget(_itemsCard());
    col->addWidget(_totalsCard());
    col->addStretch();
    scroll->setWidget(page);
    _body = scroll;
    _col->addWidget(_body, 1);
    _bar = _actionBar();
    _col->addWidget(_bar);
    // Has to come last: the cards create the amount labels empty, and this call fills them.
    _refreshFigures();
}

// Updates amounts in place while the user types. A `_rebuild` per keystroke would destroy the very
// field that has the focus.
void InvoiceGeneratorScreen::_refreshFigures()
{
    for (int i = 0; i < _lineTotals.size() && i < _items.size(); ++i)
        _lineTotals.at(i)->setText(invoiceAmount(_currency, invoiceLineValues(_items.at(i)).total));
    // Stands for all four labels, which `_totalsCard` sets together and `_rebuild` clears
    // together.
    if (!_grandLabel)
        return;
    const InvoiceTotals t = totals();
    _subtotalLabel->setText(invoiceAmount(_currency, t.subtotal));
    // The minus is plain text in front of the formatted amount, so a discount of 50 reads as "- "
    // followed by that amount.
    _discountLabel->setText(QStringLiteral("- ") + invoiceAmount(_currency, t.discount));
    _taxLabel->setText(invoiceAmount(_currency, t.tax));
    _grandLabel->setText(invoiceAmount(_currency, t.grand));
}

QWidget* InvoiceGeneratorScreen::_statusBadge()
{
    // Made without a parent and handed to the top bar. Its text and colours are left to
    // `_updateBadge`, which `_rebuild` calls right after creating the bar.
    auto* holder = new QWidget;
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    _badge = new QToolButton(holder);
    _badge->setObjectName(QStringLiteral("statusBadge"));
    _badge->setCursor(Qt::PointingHandCursor);
    _badge->setAutoRaise(true);
    h->addWidget(_badge);
    QPointer<InvoiceGeneratorScreen> self(this);
    connect(_badge, &QToolButton::clicked, this, [self] {
        if (self)
            self->_pickStatus();
    });
    return holder;
}

void InvoiceGeneratorScreen::_updateBadge()
{
    if (!_badge)
        return;
    const QColor c = invoiceStatusColor(_status);
    _badge->setText(invoiceStatusLabel(_status) + QStringLiteral(" ▾"));
    QPalette pal = _badge->palette();
    pal.setColor(QPalette::ButtonText, c);
    // The status colour at 12 percent lies behind text in the full colour, so one value from
    // `invoiceStatusColor` sets both.
    pal.setColor(QPalette::Button, colmera::withOpacity(c, 0.12));
    pal.setColor(QPalette::Window, colmera::withOpacity(c, 0.12));
    _badge->setPalette(pal);
    _badge->setAutoFillBackground(true);
    QFont f = _badge->font();
    f.setBold(true);
    _badge->setFont(f);
}

QWidget* InvoiceGeneratorScreen::_companyCard()
{
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    const QString name = rowText(_company, "company_name");
    auto* title = invGenWrapped(
        name.isEmpty() ? app::tr(QStringLiteral("Your Company")) : name, 16, true, colmera::scheme().ink, inner);
    title->setObjectName(QStringLiteral("companyName"));
    names->addWidget(title);
    QStringList place;
    // Blank parts are skipped before joining, so a company with only a city shows no stray comma.
    for (const char* k : { "city", "country" })
        if (const QString v = rowText(_company, k); !v.isEmpty())
            place << v;
    names->addWidget(
        invGenWrapped(place.join(QStringLiteral(", ")), 12, false, colmera::scheme().mutedText, inner));
    row->addLayout(names, 1);
    auto* settings = new QToolButton(inner);
    settings->setObjectName(QStringLiteral("companySettings"));
    settings->setText(QStringLiteral("⚙"));
    settings->setToolTip(app::tr(QStringLiteral("Company Settings")));
    QPointer<InvoiceGeneratorScreen> self(this);
    connect(settings, &QToolButton::clicked, this, [self] {
        if (self)
            self->_editCompany();
    });
    row->addWidget(settings);
    col->addLayout(row);
    const QString tax = rowText(_company, "tax_reg_no");
    const QString phone = rowText(_company, "phone");
    // A tax number or a phone opens this line and an email only joins it; a company with just an
    // email shows no contact line.
    if (!tax.isEmpty() || !phone.isEmpty()) {
        QStringList parts;
        if (!tax.isEmpty())
            parts << app::tr(QStringLiteral("Tax")) + QLatin1Char(' ') + ltrIsolated(tax);
        if (!phone.isEmpty())
            parts << ltrIsolated(phone);
        if (const QString e = rowText(_company, "email"); !e.isEmpty())
            parts << ltrIsolated(e);
        auto* contact = invGenWrapped(
            parts.join(QStringLiteral("  ·  ")), 11, false, colmera::scheme().mutedText, inner);
        contact->setObjectName(QStringLiteral("companyContact"));
        col->addWidget(contact);
    }
    return new AppCard(inner, this);
}

QWidget* InvoiceGeneratorScreen::_invoiceInfoCard()
{
    QVBoxLayout* col = nullptr;
    QWidget* card = invGenCard(app::tr(QStringLiteral("Invoice")), &col, this);
    QWidget* inner = col->parentWidget();
    QPointer<InvoiceGeneratorScreen> self(this);
    auto textField = [&](const QString& column, const char* caption) -> QWidget* {
        auto* e = invGenField({}, _texts.value(column), QStringLiteral("field_") + column, inner);
        // `textEdited` fires for the user's typing and not for text set by code, so drawing a
        // field never writes back. Storing the text needs no redraw, because no figure depends on
        // it.
        connect(e, &QLineEdit::textEdited, this, [self, column](const QString& t) {
            if (self)
                self->_texts[column] = t;
        });
        return invGenCaptioned(app::tr(QString::fromLatin1(caption)), e, inner);
    };
    auto dateField = [&](bool issue, const char* caption) -> QWidget* {
        auto* b = new QPushButton(_fmtDate(issue ? _issue : _due), inner);
        b->setObjectName(issue ? QStringLiteral("issueDate") : QStringLiteral("dueDate"));
        b->setMinimumHeight(36);
        connect(b, &QPushButton::clicked, this, [self, issue] {
            if (!self)
                return;
            // The picker holds this handler until it is answered, and the screen may close
            // meanwhile, hence the second test of `self`. No date means cancelled and keeps the
            // old one.
            const std::optional<QDate> d
                = platform::ui::pickDate(self, issue ? self->_issue : self->_due, QDate(2020, 1, 1),
                    QDate(2100, 1, 1), app::tr(issue ? QStringLiteral("Date") : QStringLiteral("Due")),
                    app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
            if (!d || !self)
                return;
            (issue ? self->_issue : self->_due) = *d;
            // The button's caption is set only when it is built, so the new date appears through a
            // redraw.
            self->_rebuild();
        });
        return invGenCaptioned(app::tr(QString::fromLatin1(caption)), b, inner);
    };
    // With a null second widget the first takes the whole row, as the address does.
    auto pair = [&](QWidget* a, QWidget* b, int wa = 1, int wb = 1) {
        auto* h = new QHBoxLayout;
        h->setSpacing(10);
        h->addWidget(a, wa);
        if (b)
            h->addWidget(b, wb);
        col->addLayout(h);
    };
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(textField(QStringLiteral("invoice_no"), "Invoice #"), 2);
    numberRow->addWidget(dateField(true, "Date"), 1);
    numberRow->addWidget(dateField(false, "Due"), 1);
    col->addLayout(numberRow);
    // The note is set when `_load` could not get a number, and is cleared when a load for a new
    // invoice starts numbering again.
    if (!_numberNote.isEmpty()) {
        auto* note = invGenWrapped(_numberNote, 11, false, colmera::warning, inner);
        note->setObjectName(QStringLiteral("numberNote"));
        col->addWidget(note);
    }
    auto* clientRow = new QHBoxLayout;
    clientRow->addWidget(textField(QStringLiteral("client"), "Customer name"), 1);
    auto* history = new QToolButton(inner);
    history->setObjectName(QStringLiteral("recentCustomers"));
    history->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Clock, colmera::scheme().ink, 18));
    history->setToolTip(app::tr(QStringLiteral("Recent customers")));
    connect(history, &QToolButton::clicked, this, [self] {
        if (self)
            self->_pickRecentCustomer();
    });
    // Aligned to the bottom so the button sits beside the field and not beside the caption above
    // it.
    clientRow->addWidget(history, 0, Qt::AlignBottom);
    col->addLayout(clientRow);
    pair(textField(QStringLiteral("customer_company"), "Customer company"),
        textField(QStringLiteral("customer_tax_no"), "Customer tax no."));
    pair(textField(QStringLiteral("customer_address"), "Customer address"), nullptr);
    pair(textField(QStringLiteral("customer_phone"), "Customer phone"),
        textField(QStringLiteral("customer_email"), "Customer email"));
    auto* currency = new QComboBox(inner);
    currency->setObjectName(QStringLiteral("currency"));
    invGenCurrencyChoices(currency);
    currency->setCurrentIndex(std::max(0, currency->findData(_currency)));
    InvGenWheelGuard::install(currency);
    // `activated` reports only a choice by the user. `setCurrentIndex` above does not raise it, so
    // drawing the form cannot call `setCurrency` and start another redraw from within.
    connect(currency, &QComboBox::activated, this, [self, currency](int index) {
        if (self)
            self->setCurrency(currency->itemData(index).toString());
    });
    pair(textField(QStringLiteral("po_ref"), "PO / Reference"),
        invGenCaptioned(app::tr(QStringLiteral("Currency")), currency, inner));
    auto* notes = new QPlainTextEdit(_texts.value(QStringLiteral("notes")), inner);
    notes->setObjectName(QStringLiteral("field_notes"));
    notes->setFixedHeight(56);
    // This editor has no signal for user edits alone. The first text is already in place when the
    // handler is connected, so drawing the field triggers nothing.
    connect(notes, &QPlainTextEdit::textChanged, this, [self, notes] {
        if (self)
            self->_texts[QStringLiteral("notes")] = notes->toPlainText();
    });
    col->addWidget(invGenCaptioned(app::tr(QStringLiteral("Notes")), notes, inner));
    return card;
}

QWidget* InvoiceGeneratorScreen::_itemsCard()
{
    QVBoxLayout* col = nullptr;
    QWidget* card = invGenCard(app::tr(QStringLiteral("Items")), &col, this);
    QWidget* inner = col->parentWidget();
    QPointer<InvoiceGeneratorScreen> self(this);
    for (int i = 0; i < _items.size(); ++i) {
        const InvoiceLine& line = _items.at(i);
        auto* block = new QWidget(inner);
        block->setObjectName(QStringLiteral("line_%1").arg(i));
        auto* g = new QGridLayout(block);
        g->setContentsMargins(0, 4, 0, 8);
        g->setHorizontalSpacing(8);
        // Quantity, price, discount and VAT are typed numbers; the description is text.
        auto edit = [&](QString InvoiceLine::*member, const QString& hint, const QString& name,
                        bool number = true) -> QWidget* {
            auto* e = invGenField(hint, line.*member, name, block);
            // The handler finds its line by index. That holds because adding and removing lines
            // redraw the rows; the bounds test covers a late signal from a row that is on its way
            // out.
            connect(e, &QLineEdit::textEdited, this, [self, i, member](const QString& t) {
                if (!self || i >= self->_items.size())
                    return;
                self->_items[i].*member = t;
                self->_refreshFigures();
            });
            if (!number)
                return e;
            return new NumberField(e, NumberRules::amount().optional(), block);
        };
        // The grid has seven columns: the description takes 0 to 5 and the remove button 6. In the
        // second row quantity and unit take two each and the price the last three, 2 + 2 + 3 = 7.
        g->addWidget(edit(&InvoiceLine::description, app::tr(QStringLiteral("Description")),
                         QStringLiteral("description"), false),
            0, 0, 1, 6);
        // No remove button on a single line, in step with `removeLine`, which would ignore the
        // click.
        if (_items.size() > 1) {
            auto* del = new QToolButton(block);
            del->setObjectName(QStringLiteral("removeLine"));
            del->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::danger, 18));
            connect(del, &QToolButton::clicked, this, [self, i] {
                if (self)
                    self->removeLine(i);
            });
            g->addWidget(del, 0, 6);
        }
        g->addWidget(
            edit(&InvoiceLine::qty, app::tr(QStringLiteral("Qty")), QStringLiteral("qty")), 1, 0, 1, 2);
        auto* unit = new QComboBox(block);
        unit->setObjectName(QStringLiteral("unit"));
        // A blank unit shows as "pcs". A unit that is not in the list is added on top as its own
        // choice, so opening an older invoice does not switch it to another unit.
        const QString current = line.unit.trimmed().isEmpty() ? QStringLiteral("pcs") : line.unit.trimmed();
        // The units show in the language; the line keeps the unit's code.
        if (!invoiceUnits().contains(current))
            unit->addItem(app::tr(current), current);
        for (const QString& u : invoiceUnits())
            unit->addItem(app::tr(u), u);
        // Always finds an entry, since `current` is either in the list or was added just above.
        unit->setCurrentIndex(unit->findData(current));
        InvGenWheelGuard::install(unit);
        // The unit plays no part in the amounts, so the figures are not refreshed.
        connect(unit, &QComboBox::activated, this, [self, i, unit](int index) {
            if (self && i < self->_items.size())
                self->_items[i].unit = unit->itemData(index).toString();
        });
        g->addWidget(unit, 1, 2, 1, 2);
        g->addWidget(
            edit(&InvoiceLine::price, app::tr(QStringLiteral("Price")), QStringLiteral("price")), 1, 4, 1, 3);
        g->addWidget(
            edit(&InvoiceLine::discount, app::tr(QStringLiteral("Disc %")), QStringLiteral("discount")), 2, 0,
            1, 2);
        g->addWidget(
            edit(&InvoiceLine::vat, app::tr(QStringLiteral("VAT %")), QStringLiteral("vat")), 2, 2, 1, 2);
        auto* total = invGenWrapped({}, 13, true, colmera::scheme().ink, block);
        total->setObjectName(QStringLiteral("lineTotal"));
        total->setAlignment(invoiceEndAlign());
        _lineTotals << total;
        g->addWidget(total, 2, 4, 1, 3);
        col->addWidget(block);
    }
    auto* add = invGenButton(app::tr(QStringLiteral("Add item")), QStringLiteral("addItem"), inner);
    connect(add, &QPushButton::clicked, this, [self] {
        if (self)
            self->addLine();
    });
    col->addWidget(add);
    return card;
}

QWidget* InvoiceGeneratorScreen::_totalsCard()
{
    QVBoxLayout* col = nullptr;
    QWidget* card = invGenCard({}, &col, this);
    QWidget* inner = col->parentWidget();
    // Builds one caption and amount row and returns the empty amount label, which the caller keeps
    // for `_refreshFigures`.
    auto row = [&](const char* label, const QString& name, bool big) {
        auto* h = new QHBoxLayout;
        h->addWidget(invGenWrapped(app::tr(QString::fromLatin1(label)), big ? 16 : 13, big,
                         colmera::scheme().ink, inner),
            1);
        auto* v
            = invGenWrapped({}, big ? 18 : 13, true, big ? invInk(colmera::accent) : colmera::scheme().ink, inner);
        v->setObjectName(name);
        // An amount must stay on one line; the caption beside it may wrap and takes the spare
        // width.
        v->setWordWrap(false);
        h->addWidget(v);
        col->addLayout(h);
        return v;
    };
    _subtotalLabel = row("Subtotal", QStringLiteral("subtotal"), false);
    _discountLabel = row("Discount", QStringLiteral("discountTotal"), false);
    _taxLabel = row("VAT", QStringLiteral("taxTotal"), false);
    auto* rule = new QFrame(inner);
    rule->setFrameShape(QFrame::HLine);
    col->addWidget(rule);
    _grandLabel = row("Grand Total", QStringLiteral("grandTotal"), true);
    return card;
}

QWidget* InvoiceGeneratorScreen::_actionBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("actionBar"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(16, 8, 16, 12);
    h->setSpacing(8);
    QPointer<InvoiceGeneratorScreen> self(this);
    auto small = [&](const char* label, const QString& name, std::function<void()> run) {
        auto* b = invGenButton(app::tr(QString::fromLatin1(label)), name, bar);
        // `_busy` is read at the click and not when the bar is built, so these buttons do nothing
        // during a save even though they look enabled.
        connect(b, &QPushButton::clicked, this, [self, run] {
            if (self && !self->_busy)
                run();
        });
        h->addWidget(b);
    };
    // These two work on the form as it is and store nothing, unlike "Share PDF" on the send sheet,
    // which saves first.
    small("PDF", QStringLiteral("pdfButton"), [self] { self->_pdfBytesAction(false); });
    small("Share", QStringLiteral("shareButton"), [self] { self->_pdfBytesAction(true); });
    // The word is the verb here; the shared tables hold it as a report column's noun.
    if (AppState::instance().isArabic())
        if (auto* share = bar->findChild<QPushButton*>(QStringLiteral("shareButton")))
            share->setText(QStringLiteral("مشاركة"));
    small("Draft", QStringLiteral("draftButton"), [self] {
        // The screen is passed as an argument and not captured: arguments are copied into the
        // coroutine and last as long as it does, while captures would vanish with this temporary
        // lambda at its first wait.
        [](QPointer<InvoiceGeneratorScreen> s) -> QCoro::Task<> {
            const bool ok = co_await s->_persist(QStringLiteral("draft"));
            if (ok && s)
                s->_notice(app::tr(QStringLiteral("Draft saved")), colmera::success);
        }(self);
    });
    auto* send = invGenButton(_busy ? app::tr(QStringLiteral("Saving…")) : app::tr(QStringLiteral("Send")),
        QStringLiteral("sendButton"), bar, true);
    // Follows `_busy` through the redraws `_persist` makes when it starts and when it ends.
    send->setEnabled(!_busy);
    connect(send, &QPushButton::clicked, this, [self] {
        if (self && !self->_busy)
            self->_openSend();
    });
    h->addWidget(send, 1);
    return bar;
}

// Opened without an `invoiceId` the screen gets an empty id, which is what makes it a new invoice
// throughout.
QUILLORA_REGISTER_SCREEN_WITH_ARGS(InvoiceGeneratorScreen,
    [](const Json& args) -> QWidget* { return new InvoiceGeneratorScreen(rowText(args, "invoiceId")); })

} // namespace app
