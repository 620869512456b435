/*
 * Lists stored purchase invoices as cards, opens one invoice's lines in a sheet, and offers a form
 * that posts a new one. The helper functions turn rows and typed text into labels, sums and the
 * request, and the form's live totals and the posted figures share the same arithmetic. Typed text
 * travels from the line rows into a draft, is checked, becomes the request parameters and goes out
 * through one database call; its answer becomes a message and the list is loaded again. Requests
 * and sheets can outlive one another, so code that resumes after a wait reaches its widgets
 * through guarded pointers and tests them first.
 */
#include "app/screens/purchasing/purchase_invoice_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/theme/text_style.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/card_list_page.h"
#include "app/core/widgets/number_field.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spinner.h"
#include "platform/ui/text_block.h"

#include <QCompleter>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

platform::ui::TextBlock* pinvText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

// The object name is set so that a field can be found by it. The style fixes the height at 36
// pixels both ways, the same as the date button, so fields and button line up when they share a
// row.
QLineEdit* pinvInput(const QString& hint, QWidget* parent, const QString& name)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(name);
    f->setPlaceholderText(hint);
    f->setMinimumHeight(36);
    paintField(f,
        { .kinds = QStringLiteral("QLineEdit"), .ground = colmera::scheme().field, .ink = colmera::scheme().ink,
            .radius = 8, .padding = QStringLiteral("0 8px"), .extra = QStringLiteral("margin:0;min-height:36px;max-height:36px;") });
    return f;
}

QFrame* pinvDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    paintRoundedFill(line, cssColor(colmera::scheme().line), 0);
    return line;
}

// The invoice's total as money: grouped, with the currency word of the interface
// language for pounds, or the invoice's own currency code for any other.
QString pinvTotal(const Json& invoice)
{
    const QString currency = rowText(invoice, "currency");
    const double total = roundHalfAway(rowNumber(invoice, "total"));
    // A row without a currency counts as EGP. A USD invoice instead gets its code, a space and the
    // number.
    if (currency.isEmpty() || currency == QLatin1String("EGP"))
        return fmtEgp(total);
    return currency + QLatin1Char(' ') + fmtNum(total);
}

// Rounds to two places before formatting, so the formatter has no tie left to settle; the fixed
// format keeps trailing zeros, so 12.5 gives 12.50.
QString pinvTwo(double v)
{
    return QString::number(roundHalfAway(v, 2), 'f', 2);
}

// The latest invoices with the names the form suggests: the suppliers' (English, else
// Arabic) and the products'.
struct InvoicesRead {
    Json invoices;
    QStringList supplierNames, productNames;
};

// Runs three reads one after another and returns them as one value. A failure in any of them
// leaves through the exception, so the caller gets either the whole set or nothing, never invoices
// paired with missing names.
QCoro::Task<InvoicesRead> readInvoicesAndNames()
{
    auto& db = platform::backend::BackendClient::instance();
    InvoicesRead read;
    read.invoices
        = co_await db.from(QStringLiteral("purchase_invoices"))
              .select(QStringLiteral("id, invoice_no, supplier_name, invoice_date, total, currency, "
                                     "status, suppliers(name_en, name_ar)"))
              .order(QStringLiteral("invoice_date"))
              .limit(100)
              .execute();
    const Json suppliers = co_await db.from(QStringLiteral("suppliers"))
                               .select(QStringLiteral("name_en, name_ar"))
                               .order(QStringLiteral("name_en"), platform::backend::SortOrder::Ascending)
                               .limit(500)
                               .execute();
    // The query builder is changed in place and then moved into the pager, which fetches the
    // products page by page instead of stopping at a limit like the two reads above. The order by
    // name matters here: without a stated order a database may repeat or skip rows between pages.
    auto productQuery = db.from(QStringLiteral("global_products"));
    productQuery.select(QStringLiteral("name"));
    const QList<FinanceOrderTerm> byColumn { { QStringLiteral("name"),
        platform::backend::SortOrder::Ascending } };
    const Rows products = co_await readAllPages(std::move(productQuery), byColumn);
    for (const Json& s : rowsOf(suppliers)) {
        const QString name = rowField(s, "name_en").is_null() ? rowText(s, "name_ar") : rowText(s, "name_en");
        if (!name.isEmpty())
            read.supplierNames << name;
    }
    for (const Json& p : products) {
        const QString name = rowText(p, "name");
        if (!name.isEmpty())
            read.productNames << name;
    }
    co_return read;
}

} // namespace

// --- rules

QString purchaseInvoiceSupplierName(const Json& invoice)
{
    const Json& sup = rowField(invoice, "suppliers");
    for (const char* column : { "name_en", "name_ar" }) {
        const QString name = rowText(sup, column);
        if (!name.isEmpty())
            return name;
    }
    const QString own = rowText(invoice, "supplier_name");
    return own.isEmpty() ? QStringLiteral("—") : own;
}

QString purchaseInvoiceWhole(double value)
{
    return wholeText(roundHalfAway(value));
}

QString purchaseInvoiceQty(double value)
{
    // The bound keeps very large values away from the whole-number form. Infinity equals its own
    // floor but fails the bound, and NaN fails the first comparison, so both fall through to the
    // decimal form.
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return wholeText(value);
    return pinvTwo(value);
}

// Joins number and date, and the status when asked, as in INV-7 · 2024-05-01. The cards leave the
// status out and the detail sheet asks for it. An invoice with a null number shows the translated
// wording for no reference.
QString purchaseInvoiceRefLine(const Json& invoice, bool withStatus)
{
    const Json& no = rowField(invoice, "invoice_no");
    QString out = (no.is_null() ? app::tr(QStringLiteral("no ref")) : toText(no)) + QStringLiteral(" · ")
        + rowText(invoice, "invoice_date");
    if (withStatus && !rowField(invoice, "status").is_null())
        out += QStringLiteral(" · ") + statusText(rowText(invoice, "status"));
    return out;
}

// Keeps the names that contain the typed text anywhere, ignoring case, in the order they came.
// Typing oil against Olive Oil, Salt and Oil Filter offers the first and the third; with a limit
// of 1 the loop stops after Olive Oil. A limit of 0 means no cap.
QStringList purchaseInvoiceSuggestions(const QStringList& names, const QString& typed, int limit)
{
    QStringList out;
    // Every string contains the empty string, so without this test clearing a field would offer
    // the whole list.
    if (typed.isEmpty())
        return out;
    for (const QString& n : names) {
        if (!n.contains(typed, Qt::CaseInsensitive))
            continue;
        out << n;
        if (limit > 0 && out.size() >= limit)
            break;
    }
    return out;
}

// Separates three cases: blank text is 0, readable text is its value, and text the amount rules
// reject is no value at all. Callers that only display replace the last case with 0, while
// purchaseInvoiceNumberProblem reports it.
std::optional<double> purchaseInvoiceNumber(const QString& text)
{
    if (text.trimmed().isEmpty())
        return 0.0;
    return numberValue(text, NumberRules::amount());
}

// Multiplies quantity by unit price without rounding: 3 at 12.5 gives 37.5. If either text cannot
// be read the line counts as 0, so the form can keep redrawing while someone is halfway through
// typing a number.
double purchaseInvoiceLineTotal(const PurchaseInvoiceLineInput& line)
{
    const auto qty = purchaseInvoiceNumber(line.qty);
    const auto price = purchaseInvoiceNumber(line.unitPrice);
    if (!qty || !price)
        return 0;
    return *qty * *price;
}

// Sums the lines that name a product and adds the tax. Lines of 2 × 10 and 1 × 5.5 with a tax of 3
// give a subtotal of 25.5 and a total of 28.5. Nothing is rounded here; display and posting round
// for themselves.
PurchaseInvoiceTotals purchaseInvoiceTotals(
    const QList<PurchaseInvoiceLineInput>& lines, const QString& taxText)
{
    PurchaseInvoiceTotals t;
    // A line without a product name is not posted, so it must not count here either. The commit
    // parameters, the line count and the number check use the same trimmed test; change them
    // together, or the total will stop matching the lines sent.
    for (const PurchaseInvoiceLineInput& l : lines)
        if (!l.product.trimmed().isEmpty())
            t.subtotal += purchaseInvoiceLineTotal(l);
    t.tax = purchaseInvoiceNumber(taxText).value_or(0);
    t.total = t.subtotal + t.tax;
    return t;
}

// Returns a message for the first unreadable figure, going line by line with quantity before price
// and the tax last. An empty result means there is no problem. Lines without a product are passed
// over, so a stray character in an unused row does not block posting.
QString purchaseInvoiceNumberProblem(const QList<PurchaseInvoiceLineInput>& lines, const QString& taxText)
{
    for (const PurchaseInvoiceLineInput& l : lines) {
        if (l.product.trimmed().isEmpty())
            continue;
        for (const QString* typed : { &l.qty, &l.unitPrice })
            if (!purchaseInvoiceNumber(*typed))
                return app::tr(QStringLiteral("Not a number: ")) + typed->trimmed();
    }
    if (!purchaseInvoiceNumber(taxText))
        return app::tr(QStringLiteral("Not a number: ")) + taxText.trimmed();
    return {};
}

// Builds the arguments of the posting call from the draft, trimming texts and leaving out lines
// without a product. Unreadable numbers would turn into 0 here, so the draft has to pass
// purchaseInvoiceNumberProblem first, as post() makes sure.
Json purchaseInvoiceCommitParams(const PurchaseInvoiceDraft& draft)
{
    const PurchaseInvoiceTotals totals = purchaseInvoiceTotals(draft.lines, draft.taxText);
    Json header = Json::object();
    header["invoice_no"] = platform::toUtf8(draft.invoiceNo.trimmed());
    header["supplier_name"] = platform::toUtf8(draft.supplier.trimmed());
    header["invoice_date"] = platform::toUtf8(draft.date.toString(Qt::ISODate));
    // Each figure is rounded to two places only after the sums are complete, so rounding does not
    // build up from line to line.
    header["subtotal"] = roundHalfAway(totals.subtotal, 2);
    header["tax"] = roundHalfAway(totals.tax, 2);
    header["total"] = roundHalfAway(totals.total, 2);
    header["source"] = "manual";
    header["currency"] = "EGP";
    Json lines = Json::array();
    for (const PurchaseInvoiceLineInput& l : draft.lines) {
        const QString name = l.product.trimmed();
        if (name.isEmpty())
            continue;
        Json line = Json::object();
        line["product_name"] = platform::toUtf8(name);
        const QString unit = l.unit.trimmed();
        // A blank unit is sent as null rather than as an empty string, so the stored row can tell
        // that no unit was given.
        line["unit"] = unit.isEmpty() ? Json(nullptr) : Json(platform::toUtf8(unit));
        line["qty"] = purchaseInvoiceNumber(l.qty).value_or(0);
        line["unit_price"] = purchaseInvoiceNumber(l.unitPrice).value_or(0);
        line["line_total"] = roundHalfAway(purchaseInvoiceLineTotal(l), 2);
        lines.push_back(std::move(line));
    }
    Json params = Json::object();
    params["p_header"] = std::move(header);
    params["p_lines"] = std::move(lines);
    params["p_file_url"] = nullptr;
    return params;
}

// Counts the lines that purchaseInvoiceCommitParams would send. A count of 0 keeps post() from
// sending a header without lines, and the count also fills in the answer when an earlier posting
// is found already stored.
int purchaseInvoicePostedLineCount(const PurchaseInvoiceDraft& draft)
{
    int n = 0;
    for (const PurchaseInvoiceLineInput& l : draft.lines)
        if (!l.product.trimmed().isEmpty())
            ++n;
    return n;
}

// Turns the answer into a message and a flag that picks the snack bar's colour. An invoice stored
// before is still a success, with its own wording; it has to be tested before the general success
// text, which speaks of new products and cost.
std::pair<QString, bool> purchaseInvoiceAnswerText(const Json& answer)
{
    if (rowFlag(answer, "ok")) {
        if (rowFlag(answer, "already_committed"))
            return { app::tr(QStringLiteral("Already posted · ")) + rowText(answer, "lines")
                    + app::tr(QStringLiteral(" lines")),
                true };
        return { QStringLiteral("Saved · ") + rowText(answer, "lines") + QStringLiteral(" lines · ")
                + rowText(answer, "new_products") + QStringLiteral(" new products · WAC updated"),
            true };
    }
    const QString why = rowText(answer, "error");
    return { QStringLiteral("Error: ") + (why.isEmpty() ? QStringLiteral("unknown") : why), false };
}

// Gives the first and last date the picker allows, with today as the last. Taking the smaller of
// the two keeps the range in order on a device whose clock is set before 2024: at 2023-12-31 both
// ends become that day.
std::pair<QDate, QDate> purchaseInvoiceDateRange(const QDate& today)
{
    const QDate first(2024, 1, 1);
    return { std::min(first, today), today };
}

// --- the entry form

PurchaseInvoiceEntrySheet::PurchaseInvoiceEntrySheet(
    PurchaseInvoiceScreen* screen, QStringList suppliers, QStringList products)
    : platform::ui::BottomSheet(screen->window(), 0.95)
    , _screen(screen)
    , _supplierNames(std::move(suppliers))
    , _productNames(std::move(products))
    , _date(platform::clock().nowLocal().date())
{
    setObjectName(QStringLiteral("invoiceEntrySheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setPanelColor(colmera::scheme().surface);
    // The sheet is deleted when it closes, so the handlers below hold this guarded pointer and
    // test it rather than rely on the sheet still being there.
    QPointer<PurchaseInvoiceEntrySheet> self(this);
    const QColor label = colmera::scheme().secondaryText;

    QVBoxLayout* col = nullptr;
    QWidget* content = sheetContent(8, &col);
    col->addWidget(pinvText(
        app::tr(QStringLiteral("New purchase invoice")), 18, QFont::Bold, colmera::scheme().ink, content));

    col->addWidget(pinvText(QStringLiteral("Supplier"), 12, QFont::DemiBold, label, content));
    _supplier = pinvInput(QStringLiteral("Supplier name"), content, QStringLiteral("supplierField"));
    attachCompleter(_supplier, false);
    col->addWidget(_supplier);

    auto* pair = new QHBoxLayout;
    pair->setSpacing(10);
    auto* noCol = new QVBoxLayout;
    noCol->addWidget(pinvText(QStringLiteral("Invoice #"), 12, QFont::DemiBold, label, content));
    _invoiceNo = pinvInput(QStringLiteral("Optional"), content, QStringLiteral("invoiceNoField"));
    noCol->addWidget(_invoiceNo);
    pair->addLayout(noCol, 1);
    auto* dateCol = new QVBoxLayout;
    dateCol->addWidget(pinvText(QStringLiteral("Date"), 12, QFont::DemiBold, label, content));
    _dateButton = new QPushButton(content);
    _dateButton->setObjectName(QStringLiteral("dateButton"));
    _dateButton->setFixedHeight(36);
    paintChip(_dateButton, colmera::scheme().field, colmera::scheme().ink, {}, 8,
        QStringLiteral("padding:0 10px;margin:0;min-height:36px;max-height:36px;text-align:left;"));
    // The range is worked out at each click, so a form left open past midnight allows the new day.
    // The date held so far is clamped into the range before it is handed to the picker.
    connect(_dateButton, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        const auto [first, last] = purchaseInvoiceDateRange(platform::clock().nowLocal().date());
        const std::optional<QDate> picked
            = platform::ui::pickDate(self, platform::ui::clampDate(self->_date, first, last), first, last,
                QStringLiteral("Date"), app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
        // The picker returns only once the user is done, and the sheet may have gone in the
        // meantime, so the pointer is tested again. Cancelling gives no date and leaves the old
        // one.
        if (self && picked)
            self->setDate(*picked);
    });
    dateCol->addWidget(_dateButton);
    pair->addLayout(dateCol, 1);
    col->addLayout(pair);

    auto* linesHead = new QHBoxLayout;
    linesHead->addWidget(
        pinvText(app::tr(QStringLiteral("Line items")), 14, QFont::Bold, colmera::scheme().ink, content), 0,
        Qt::AlignVCenter);
    linesHead->addStretch();
    _addLine = new QPushButton(platform::ui::glyphIcon(platform::ui::Glyph::Plus, colmera::accent, 16),
        app::tr(QStringLiteral("Add line")), content);
    _addLine->setObjectName(QStringLiteral("addLine"));
    _addLine->setFlat(true);
    _addLine->setFixedHeight(30);
    paintTextButton(_addLine, colmera::accent.name(), 600, QStringLiteral("min-height:0;"));
    connect(_addLine, &QPushButton::clicked, this, [self] {
        if (self)
            self->addLine();
    });
    linesHead->addWidget(_addLine);
    col->addLayout(linesHead);

    auto* linesBox = new QWidget(content);
    _linesCol = new QVBoxLayout(linesBox);
    _linesCol->setContentsMargins(0, 0, 0, 0);
    _linesCol->setSpacing(8);
    col->addWidget(linesBox);

    auto* taxRow = new QHBoxLayout;
    taxRow->addWidget(
        pinvText(app::tr(QStringLiteral("Tax: ")), 13, QFont::DemiBold, colmera::scheme().ink, content), 0,
        Qt::AlignVCenter);
    _tax = pinvInput(QStringLiteral("0"), content, QStringLiteral("taxField"));
    // The starting text is set before the signal is connected. In the other order it would call
    // refresh() while the total label and the post button do not exist yet.
    _tax->setText(QStringLiteral("0"));
    _tax->setFixedWidth(110);
    connect(_tax, &QLineEdit::textChanged, this, [self] {
        if (self)
            self->refresh();
    });
    taxRow->addWidget(_tax);
    // The tax is a typed amount; the narrow field says what is wrong under its row.
    QWidget* taxReason
        = NumberField::replaceIn(taxRow, _tax, NumberRules::amount().optional())->takeMessage();
    taxRow->addStretch();
    _totalText = pinvText(QString(), 15, QFont::Bold, colmera::scheme().green, content);
    _totalText->setObjectName(QStringLiteral("totalText"));
    taxRow->addWidget(_totalText, 0, Qt::AlignVCenter);
    col->addLayout(taxRow);
    col->addWidget(taxReason);

    _post = new QPushButton(content);
    _post->setObjectName(QStringLiteral("postInvoice"));
    _post->setMinimumHeight(46);
    formSubmitLook(_post);
    connect(_post, &QPushButton::clicked, this, [self] {
        if (self)
            self->post();
    });
    col->addWidget(_post);
    col->addStretch();
    setContent(new platform::ui::SheetScrollBody(content));
    // Has to come last: adding a row ends in refresh(), which writes to the date button, the total
    // label and the post button created above.
    addLine();
}

// Gives a field a suggestion popup whose matches are worked out here on each keystroke. Model and
// completer are children of the field, so they go away with it when a line row is removed.
void PurchaseInvoiceEntrySheet::attachCompleter(QLineEdit* field, bool products)
{
    auto* model = new QStringListModel(field);
    auto* completer = new QCompleter(model, field);
    // The model already holds just the matches. The completer's own default filter keeps only
    // names that start with the typed text and would drop those that contain it further in.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    field->setCompleter(completer);
    QPointer<PurchaseInvoiceEntrySheet> self(this);
    // Listens to textEdited, which fires for typing but not when code sets the text, so filling
    // the field from a chosen suggestion does not open the popup again.
    connect(field, &QLineEdit::textEdited, this, [self, model, completer, products](const QString& typed) {
        if (!self)
            return;
        const QStringList offered
            = products ? self->productSuggestions(typed) : self->supplierSuggestions(typed);
        model->setStringList(offered);
        if (offered.isEmpty())
            completer->popup()->hide();
        else
            completer->complete();
    });
}

QStringList PurchaseInvoiceEntrySheet::supplierSuggestions(const QString& typed) const
{
    return purchaseInvoiceSuggestions(_supplierNames, typed, 0);
}

// Product matches stop at 8, while supplier matches have no cap; the product list is read in full
// and can be long.
QStringList PurchaseInvoiceEntrySheet::productSuggestions(const QString& typed) const
{
    return purchaseInvoiceSuggestions(_productNames, typed, 8);
}

void PurchaseInvoiceEntrySheet::setDate(const QDate& d)
{
    _date = d;
    refresh();
}

// Builds one card with product, quantity, unit, price and line total, and records its widgets in
// _rows, from which draft() and refresh() read. The card goes into the layout and the record into
// the list in the same order, so rows post in the order shown.
void PurchaseInvoiceEntrySheet::addLine()
{
    QPointer<PurchaseInvoiceEntrySheet> self(this);
    PurchaseInvoiceLineRow row;
    QWidget* parent = _linesCol->parentWidget();
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* top = new QHBoxLayout;
    row.product
        = pinvInput(QStringLiteral("Product (new names auto-create)"), inner, QStringLiteral("productField"));
    attachCompleter(row.product, true);
    top->addWidget(row.product, 1);
    row.remove = new QToolButton(inner);
    row.remove->setObjectName(QStringLiteral("removeLine"));
    row.remove->setAutoRaise(true);
    row.remove->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::scheme().mutedText, 18));
    top->addWidget(row.remove);
    v->addLayout(top);
    auto* nums = new QHBoxLayout;
    nums->setSpacing(6);
    row.qty = pinvInput(QStringLiteral("Qty"), inner, QStringLiteral("qtyField"));
    row.unit = pinvInput(QStringLiteral("Unit"), inner, QStringLiteral("unitField"));
    row.price = pinvInput(QStringLiteral("Unit price"), inner, QStringLiteral("priceField"));
    // The quantity and the price are typed amounts; each says what is wrong under itself.
    nums->addWidget(new NumberField(row.qty, NumberRules::amount().optional(), inner), 1, Qt::AlignTop);
    nums->addWidget(row.unit, 1, Qt::AlignTop);
    nums->addWidget(new NumberField(row.price, NumberRules::amount().optional(), inner), 1, Qt::AlignTop);
    v->addLayout(nums);
    row.total = pinvText(QString(), 11, QFont::Normal, colmera::scheme().mutedText, inner);
    row.total->setObjectName(QStringLiteral("lineTotal"));
    row.total->setHAlign(Qt::AlignTrailing);
    v->addWidget(row.total);
    AppCard::Options o;
    o.padding = QMargins(10, 10, 10, 8);
    o.color = colmera::scheme().page;
    row.box = new AppCard(inner, o, parent);
    row.box->setObjectName(QStringLiteral("lineRow"));
    // These three texts decide the sums: quantity and price set the amount, and the product name
    // decides whether the line counts at all. The unit changes no figure, so it is not watched.
    for (QLineEdit* redraws : { row.qty, row.price, row.product })
        connect(redraws, &QLineEdit::textChanged, this, [self] {
            if (self)
                self->refresh();
        });
    QWidget* box = row.box;
    // Looks the row up by its card at the time of the click instead of remembering an index, since
    // indexes shift. With rows 0, 1 and 2, removing row 1 turns the last one into row 1.
    connect(row.remove, &QToolButton::clicked, this, [self, box] {
        if (!self)
            return;
        for (int i = 0; i < self->_rows.size(); ++i)
            if (self->_rows.at(i).box == box) {
                self->removeLine(i);
                return;
            }
    });
    _linesCol->addWidget(row.box);
    _rows.append(row);
    // The row must be in the list before this call, so that it gets its own line total and so that
    // the remove buttons appear once there are two rows.
    refresh();
}

// Takes one row out of the form. An index outside the list is ignored, and so is a request to
// remove the last remaining row, so the form keeps at least one line to type in.
void PurchaseInvoiceEntrySheet::removeLine(int index)
{
    if (index < 0 || index >= _rows.size() || _rows.size() <= 1)
        return;
    PurchaseInvoiceLineRow row = _rows.takeAt(index);
    // The click comes from a button inside this card, so deleting it at once would destroy the
    // sender during its own signal. It is hidden now and deleted when control is back in the event
    // loop.
    row.box->hide();
    row.box->deleteLater();
    refresh();
}

// Copies the typed texts as they stand, untrimmed and unchecked. The copy is detached from the
// widgets, so post() goes on working with the same values whatever happens to the form while it
// waits.
PurchaseInvoiceDraft PurchaseInvoiceEntrySheet::draft() const
{
    PurchaseInvoiceDraft d;
    d.supplier = _supplier->text();
    d.invoiceNo = _invoiceNo->text();
    d.taxText = _tax->text();
    d.date = _date;
    for (const PurchaseInvoiceLineRow& r : _rows)
        d.lines.append({ r.product->text(), r.qty->text(), r.unit->text(), r.price->text() });
    return d;
}

// Redraws what depends on the date, the rows, the tax or the posting state, and is called after
// each change to one of them. It reads the fields but does not write to them, so it cannot set off
// the text signals that call it.
void PurchaseInvoiceEntrySheet::refresh()
{
    _dateButton->setText(_date.toString(QStringLiteral("yyyy-MM-dd")));
    const bool many = _rows.size() > 1;
    for (const PurchaseInvoiceLineRow& r : _rows) {
        r.remove->setVisible(many);
        const PurchaseInvoiceLineInput in { r.product->text(), r.qty->text(), r.unit->text(),
            r.price->text() };
        // The line's own amount appears even before a product is named, while the total leaves
        // such a line out: 2 × 5 without a name shows 10 here and adds 0 below.
        r.total->setText(app::tr(QStringLiteral("Line: ")) + withCurrency(fmtNum(purchaseInvoiceLineTotal(in), 2), QLatin1Char(' ')));
    }
    const PurchaseInvoiceDraft d = draft();
    const PurchaseInvoiceTotals totals = purchaseInvoiceTotals(d.lines, d.taxText);
    _totalText->setText(app::tr(QStringLiteral("Total: ")) + withCurrency(fmtNum(totals.total, 2), QLatin1Char(' ')));
    _post->setEnabled(!_posting);
    _post->setText(_posting ? app::tr(QStringLiteral("Posting…")) : app::tr(QStringLiteral("Post invoice")));
}

// Checks the form, sends the invoice and shows the outcome. The draft is taken once at the start,
// so checks and request see the same values. After a failed request the form stays open with its
// text; after an answer it closes, and the screen shows the message and reloads.
QCoro::Task<> PurchaseInvoiceEntrySheet::post()
{
    // Stops a second click while a request is running. The flag is set below before the first
    // wait, so no other click can slip in between the checks and the request.
    if (_posting)
        co_return;
    const PurchaseInvoiceDraft d = draft();
    if (purchaseInvoicePostedLineCount(d) == 0)
        co_return;
    // The figures of the lines that post, and the tax, say under themselves what is wrong.
    QList<NumberField*> numbers { qobject_cast<NumberField*>(_tax->parentWidget()) };
    for (const PurchaseInvoiceLineRow& row : _rows)
        if (!row.product->text().trimmed().isEmpty())
            numbers << qobject_cast<NumberField*>(row.qty->parentWidget())
                    << qobject_cast<NumberField*>(row.price->parentWidget());
    if (!NumberField::checkAll(numbers)) {
        emit postFinished(false);
        co_return;
    }
    // Checks the draft's own text, the very values that are sent, so that no unreadable figure can
    // reach the parameters and become 0.
    const QString problem = purchaseInvoiceNumberProblem(d.lines, d.taxText);
    if (!problem.isEmpty()) {
        platform::ui::showSnackBar(this, problem, colmera::danger);
        emit postFinished(false);
        co_return;
    }
    QPointer<PurchaseInvoiceEntrySheet> self(this);
    _posting = true;
    refresh();
    // Copied out of the sheet now, because after the wait the sheet and its members may be gone
    // while the screen is still there to show the result.
    QPointer<PurchaseInvoiceScreen> screen = _screen;
    Json params = purchaseInvoiceCommitParams(d);
    Json answer;
    try {
        auto& db = platform::backend::BackendClient::instance();
        // After a posting whose answer was lost, the invoice may be stored already: one
        // with the same number, supplier, date and total is this form's, not posted again.
        std::optional<Json> stored;
        if (_unanswered) {
            const Json& header = params["p_header"];
            auto q = db.from(QStringLiteral("purchase_invoices"));
            q.select(QStringLiteral("id"))
                .eq(QStringLiteral("supplier_name"), rowText(header, "supplier_name"))
                .eq(QStringLiteral("invoice_date"), rowText(header, "invoice_date"))
                .eq(QStringLiteral("total"), rowNumber(header, "total"))
                .limit(1);
            // The number narrows the search only when one was typed, since it is optional in the
            // form.
            if (const QString no = rowText(header, "invoice_no"); !no.isEmpty())
                q.eq(QStringLiteral("invoice_no"), no);
            const Rows found = rowsOf(co_await q.execute());
            if (!found.empty())
                stored = Json { { "ok", true }, { "already_committed", true },
                    { "invoice_id", rowField(found.front(), "id") },
                    { "lines", purchaseInvoicePostedLineCount(d) } };
        }
        if (stored)
            answer = *stored;
        else
            answer = co_await db.rpc(QStringLiteral("commit_purchase_invoice"), std::move(params));
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        // If the sheet is gone there is no form left to return to, so the failure ends here
        // without a message.
        if (!self)
            co_return;
        // The form keeps everything typed, so posting again is safe whether or not the
        // server stored the invoice before the failure: the retry looks for it first.
        self->_unanswered = true;
        self->_posting = false;
        self->refresh();
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not post invoice: "), why), colmera::danger);
        emit self->postFinished(false);
        co_return;
    }
    // Anything but an object is replaced by an empty one, so the field lookups that follow have an
    // object to work on.
    if (!answer.is_object())
        answer = Json::object();
    // The user may have closed the sheet during the request. The result is still reported on the
    // screen and the list still reloaded, which is why the two pointers are tested separately.
    if (self) {
        emit self->postFinished(true);
        self->close();
    }
    if (!screen)
        co_return;
    const auto [message, ok] = purchaseInvoiceAnswerText(answer);
    platform::ui::showSnackBar(screen, message, ok ? colmera::success : colmera::danger);
    co_await screen->_load();
}

// --- the register

PurchaseInvoiceScreen::PurchaseInvoiceScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PurchaseInvoiceScreen"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    _col->addWidget(new AppTopBar(
        QStringLiteral("Purchase Invoices"), QStringLiteral("Posting updates product WAC"), nullptr, this));
    QPointer<PurchaseInvoiceScreen> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    // Draws a first body before the load starts, so the screen has content from the beginning and
    // each later redraw has a body to replace.
    rebuild();
    _load();
}

// Reads the invoices and names together and stores them in one step, so cards and suggestions come
// from the same load. The read returns plain data, and only the last function, which is handed the
// screen, touches its members.
QCoro::Task<LoadOutcome> PurchaseInvoiceScreen::_load()
{
    return _loads.runSettled(this, &PurchaseInvoiceScreen::_loading, &PurchaseInvoiceScreen::rebuild,
        QStringLiteral("Could not load invoices: "), readInvoicesAndNames,
        [](PurchaseInvoiceScreen& s, InvoicesRead read) {
            s._invoices = rowsOf(read.invoices);
            s._supplierNames = std::move(read.supplierNames);
            s._productNames = std::move(read.productNames);
        });
}

// Opens the sheet at once with the header and total that the list already has, and a spinner where
// the lines will go. The lines are then fetched in the background, and detailLoaded is emitted
// when they are in place.
platform::ui::BottomSheet* PurchaseInvoiceScreen::_showInvoiceDetail(const Json& invoice)
{
    auto* sheet = new platform::ui::BottomSheet(window(), 0.8);
    sheet->setObjectName(QStringLiteral("registerDetailSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setPanelColor(colmera::scheme().surface);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 12, 20, 20);
    col->setSpacing(8);
    auto* name
        = pinvText(purchaseInvoiceSupplierName(invoice), 18, QFont::Bold, colmera::scheme().ink, content);
    name->setWrap(true);
    col->addWidget(name);
    col->addWidget(pinvText(
        purchaseInvoiceRefLine(invoice, true), 12, QFont::Normal, colmera::scheme().mutedText, content));
    col->addWidget(pinvDivider(content));
    auto* linesBox = new QWidget(content);
    auto* lines = new QVBoxLayout(linesBox);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->addWidget(new platform::ui::Spinner(colmera::accent, 22, 3, linesBox), 0, Qt::AlignHCenter);
    col->addWidget(linesBox);
    auto* foot = new QHBoxLayout;
    foot->addWidget(
        pinvText(app::tr(QStringLiteral("Total")), 15, QFont::Bold, colmera::scheme().ink, content));
    foot->addStretch();
    auto* total
        = pinvText(pinvTotal(invoice), 15,
            QFont::Bold, colmera::accent, content);
    total->setObjectName(QStringLiteral("footerTotal"));
    foot->addWidget(total);
    col->addLayout(foot);
    sheet->setContent(new platform::ui::SheetScrollBody(content));
    sheet->open();

    QPointer<QWidget> box(linesBox);
    QPointer<PurchaseInvoiceScreen> self(this);
    const QString id = rowText(invoice, "id");
    // The coroutine captures nothing and takes all it needs as parameters by value. Captures would
    // live in the lambda object, which is gone once this method returns, while parameters are
    // copied into the coroutine and last through the wait.
    auto fill = [](QPointer<QWidget> box, QPointer<platform::ui::BottomSheet> sheet,
                    QPointer<PurchaseInvoiceScreen> self, QString id) -> QCoro::Task<> {
        Rows rows;
        try {
            const Json answer = co_await platform::backend::BackendClient::instance()
                                    .from(QStringLiteral("purchase_invoice_items"))
                                    .select(QStringLiteral("name, code, unit, qty, unit_price, line_total"))
                                    .eq(QStringLiteral("invoice_id"), id)
                                    .order(QStringLiteral("id"))
                                    .limit(500)
                                    .execute();
            rows = rowsOf(answer);
        } catch (...) {
            rows.clear(); // shown as an invoice without lines
        }
        // Closing the sheet deletes it together with this box, so a late answer has nowhere to go
        // and is dropped.
        if (!box)
            co_return;
        // Removes the spinner before the lines go in. Only direct children are listed, because
        // deleting a widget also deletes its own children, and a deeper list would delete those
        // twice.
        qDeleteAll(box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        auto* lines = static_cast<QVBoxLayout*>(box->layout());
        if (rows.empty()) {
            auto* none = pinvText(app::tr(QStringLiteral("No line items stored for this invoice yet.")), 13,
                QFont::Normal, colmera::scheme().mutedText, box);
            none->setObjectName(QStringLiteral("noLines"));
            lines->addWidget(none);
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Json& l = rows[i];
            // Dividers go between lines, not above the first: three lines get two.
            if (i > 0)
                lines->addWidget(pinvDivider(box));
            auto* row = new QWidget(box);
            row->setObjectName(QStringLiteral("detailLine"));
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 4, 0, 4);
            auto* texts = new QVBoxLayout;
            const Json& n = rowField(l, "name");
            texts->addWidget(pinvText(n.is_null() ? QStringLiteral("—") : toText(n), 13, QFont::DemiBold,
                colmera::scheme().ink, row));
            // Gives, for example, 3 × 12.50 for a quantity of 3 at 12.5, followed by a slash and
            // the unit when the line has one.
            QString sub
                = purchaseInvoiceQty(rowNumber(l, "qty")) + QStringLiteral(" × ") + pinvTwo(rowNumber(l, "unit_price"));
            if (!rowText(l, "unit").isEmpty())
                sub += QStringLiteral(" / ") + app::tr(rowText(l, "unit"));
            auto* subText = pinvText(sub, 11, QFont::Normal, colmera::scheme().mutedText, row);
            subText->setObjectName(QStringLiteral("lineSub"));
            texts->addWidget(subText);
            h->addLayout(texts, 1);
            auto* amount = pinvText(fmtEgp(roundHalfAway(rowNumber(l, "line_total"))), 13, QFont::Bold,
                colmera::scheme().ink, row);
            amount->setObjectName(QStringLiteral("lineAmount"));
            h->addWidget(amount);
            lines->addWidget(row);
        }
        // The panel grows to the lines once their layout has settled.
        if (sheet)
            QTimer::singleShot(0, sheet, [sheet] {
                if (sheet)
                    sheet->setMaxHeightFraction(sheet->maxHeightFraction());
            });
        if (self)
            emit self->detailLoaded();
    };
    fill(box, QPointer<platform::ui::BottomSheet>(sheet), self, id);
    return sheet;
}

// Returns the form that is already open, if there is one, so a second tap cannot start another and
// the typed text stays. The sheet deletes itself on closing, so this test needs _entry to be a
// pointer that empties with it.
PurchaseInvoiceEntrySheet* PurchaseInvoiceScreen::_newInvoice()
{
    if (_entry)
        return _entry;
    _entry = new PurchaseInvoiceEntrySheet(this, _supplierNames, _productNames);
    _entry->open();
    return _entry;
}

// Replaces the whole body with the spinner, the empty note or the cards. Loading is tested first,
// so a list that has not arrived yet is not announced as empty.
void PurchaseInvoiceScreen::rebuild()
{
    QVBoxLayout* col = replaceBody(_col, _body, this, bodyPlacedByCaller);
    if (_loading) {
        col->addWidget(new LoadingWidget({}, _body), 1);
    } else if (_invoices.empty()) {
        QWidget* none = emptyListNote(
            app::tr(QStringLiteral("No invoices yet — post one to populate products & cost")), _body);
        auto* t = none->findChild<platform::ui::TextBlock*>();
        t->setObjectName(QStringLiteral("emptyText"));
        t->setWrap(true);
        col->addWidget(none, 1);
    } else {
        col->addWidget(cardColumnScroll(
                           _invoices, [this](const Json& r, QWidget* page) { return _card(r, page); }, _body,
                           QMargins(16, 12, 16, 16)),
            1);
    }
    // The button belongs to the body and is made anew with it, in all three states, so a new
    // invoice can be started while the list is still loading.
    auto* fab = plusPillFab(app::tr(QStringLiteral("Invoice")), QStringLiteral("newInvoice"), _body);
    QPointer<PurchaseInvoiceScreen> self(this);
    connect(fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_newInvoice();
    });
    addFabRow(col, fab);
    // The body is placed only after it is filled, since replaceBody was told that the caller does
    // this. Without this line the new body would not be part of the layout.
    _col->addWidget(_body, 1);
}

QWidget* PurchaseInvoiceScreen::_card(const Json& invoice, QWidget* parent)
{
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name
        = pinvText(purchaseInvoiceSupplierName(invoice), 14, QFont::Bold, colmera::scheme().ink, inner);
    name->setObjectName(QStringLiteral("supplierName"));
    texts->addWidget(name);
    auto* ref = pinvText(
        purchaseInvoiceRefLine(invoice, false), 11, QFont::Normal, colmera::scheme().mutedText, inner);
    ref->setObjectName(QStringLiteral("refLine"));
    texts->addWidget(ref);
    h->addLayout(texts, 1);
    auto* amount
        = pinvText(pinvTotal(invoice), 14,
            QFont::Bold, colmera::scheme().green, inner);
    amount->setObjectName(QStringLiteral("cardTotal"));
    h->addWidget(amount);
    h->addWidget(new platform::ui::GlyphWidget(
        platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 18, inner));
    AppCard::Options o;
    QPointer<PurchaseInvoiceScreen> self(this);
    // The row passed in belongs to the screen's list, which the next load replaces. The tap
    // handler therefore keeps its own copy, so the detail sheet opens with the invoice this card
    // shows.
    const Json copy = invoice;
    o.onTap = [self, copy] {
        if (self)
            self->_showInvoiceDetail(copy);
    };
    auto* card = new AppCard(inner, o, parent);
    card->setObjectName(QStringLiteral("invoiceCard"));
    return card;
}

QUILLORA_REGISTER_SCREEN(PurchaseInvoiceScreen)

} // namespace app
