/*
 * Shows one supplier invoice in a sheet and holds the plain functions that turn its raw row into a
 * name, a date, amounts and a link. The constructor draws the header, tags and totals from the row
 * it was given, lets rebuildLines show a spinner, and then starts _load. Either outcome of the
 * load first sets _lines and then passes _loading and rebuildLines to settleLoad, so the box of
 * lines is the one part drawn again after construction.
 */
#include "app/screens/purchasing/purchasing_invoice_detail.h"

#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spinner.h"
#include "platform/ui/text_block.h"

#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

namespace {

platform::ui::TextBlock* pinvdText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

// A small tinted tag.
QWidget* pinvdPill(const QString& label, const QColor& color, QWidget* parent)
{
    auto* t = pinvdText(label, 11, QFont::DemiBold, color, parent);
    t->setObjectName(QStringLiteral("tag"));
    // The tint is a copy, so the text keeps the full colour while the fill behind it drops to 12%
    // opacity.
    QColor tint = color;
    tint.setAlphaF(0.12);
    t->setAttribute(Qt::WA_StyledBackground, true);
    t->setContentsMargins(8, 3, 8, 3);
    // HexArgb writes the alpha into the colour text. The default form of name() leaves it out, and
    // the fill would then be as strong as the text and hide it.
    paintRoundedFill(t, tint.name(QColor::HexArgb), 8);
    return t;
}

QFrame* pinvdDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    paintRoundedFill(line, cssColor(colmera::scheme().line), 0);
    return line;
}

// Trims, so that a name made of blanks counts as empty for purchasingInvoiceSupplierName.
QString pinvdTrimmed(const Json& record, std::string_view column)
{
    return rowText(record, column).trimmed();
}

} // namespace

// --- rules

QString purchasingInvoiceSupplierName(const Json& invoice, bool arabic)
{
    const Json& sup = rowField(invoice, "suppliers");
    // A null or any other value that is not an object skips the embedded names and goes on to the
    // row's own text.
    if (sup.is_object()) {
        // Just the name of the chosen language is tried. With `arabic` set, a "name_ar" of two
        // blanks trims to nothing, and the answer comes from "supplier_name", not from "name_en".
        const QString name = pinvdTrimmed(sup, arabic ? "name_ar" : "name_en");
        if (!name.isEmpty())
            return name;
    }
    const Json& own = rowField(invoice, "supplier_name");
    return own.is_null() ? QStringLiteral("—") : toText(own);
}

// The sheet's money amounts, quantities and unit prices all pass through here with zero decimals,
// so a change of the decimals shows in each of them.
QString purchasingFmt(double value)
{
    return fmtNum(value, 0);
}

QString purchasingDateText(const Json& value)
{
    const QString s = toText(value);
    if (s.isEmpty())
        return QStringLiteral("—");
    // Ten characters cut off a time part: "2024-03-05T10:15:00" becomes "2024-03-05" and shows as
    // "05/03/2024". A day that does not exist, such as "2024-02-30", parses as invalid and gives
    // the dash.
    const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("—");
}

double purchaseInvoiceLineAmount(const Json& line)
{
    // A stored total wins even when it is 0; only null leads to the product. With qty 3 and unit
    // price 12.5, a null total gives 37.5, while a stored 35 gives 35.
    const Json& total = rowField(line, "line_total");
    if (!total.is_null())
        return toNum(total);
    return rowNumber(line, "qty") * rowNumber(line, "unit_price");
}

QUrl purchaseInvoiceDocumentUrl(const Json& invoice)
{
    const QString raw = rowText(invoice, "file_url").trimmed();
    if (raw.isEmpty())
        return {};
    const QUrl url(raw, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return {};
    return url;
}

// The id is taken by value because the coroutine goes on using it after the first await, when a
// caller's own string may be gone.
QCoro::Task<Rows> loadPurchaseInvoiceLines(QString invoiceId)
{
    // Thrown inside a coroutine, this reaches whoever awaits the task rather than the code that
    // made the call.
    if (invoiceId.isEmpty())
        throw std::runtime_error("the invoice has no id");
    auto& db = platform::backend::BackendClient::instance();
    // At most 500 lines are read for an invoice, here and from the older table.
    const Json items = co_await db.from(QStringLiteral("purchase_invoice_items"))
                           .select(QStringLiteral("name, qty, unit, unit_price, line_total"))
                           .eq(QStringLiteral("invoice_id"), invoiceId)
                           .limit(500)
                           .execute();
    Rows rows = rowsOf(items);
    if (!rows.empty())
        co_return rows;
    // Reached only when the first read succeeded with no rows. A first read that fails throws out
    // of the function, and the older table is not asked.
    const Json older = co_await db.from(QStringLiteral("purchase_invoice_lines"))
                           .select(QStringLiteral("product_name, qty, unit, unit_price, line_total"))
                           .eq(QStringLiteral("invoice_id"), invoiceId)
                           .limit(500)
                           .execute();
    Rows out;
    for (const Json& r : rowsOf(older)) {
        // The answer's rows are const, so each is copied before "name" is added. rebuildLines and
        // purchaseInvoiceLineAmount can then treat rows of both tables alike.
        Json copy = r;
        copy["name"] = rowField(r, "product_name");
        out.push_back(std::move(copy));
    }
    co_return out;
}

// --- the sheet

PurchaseInvoiceDetailSheet::PurchaseInvoiceDetailSheet(QWidget* host, Json invoice)
    : platform::ui::DraggableSheet(host, 0.75, 0.4, 0.95)
    , _invoice(std::move(invoice))
{
    setObjectName(QStringLiteral("invoiceDetailSheet"));
    // The sheet deletes itself when it closes, so a pointer to it kept elsewhere must be a
    // QPointer or be dropped by then.
    setAttribute(Qt::WA_DeleteOnClose);
    setPanelColor(colmera::scheme().surface);
    setCloseButtonAllowed(false);
    const bool arabic = app::isArabic();
    // A row without a currency counts as EGP. rebuildLines applies the same rule to the line
    // amounts, and the two must stay alike or the lines and the totals would show different
    // currencies.
    const QString currency
        = rowField(_invoice, "currency").is_null() ? QStringLiteral("EGP") : rowText(_invoice, "currency");
    const auto money = [currency](double v) { return currency + QLatin1Char(' ') + purchasingFmt(v); };

    // Made without a parent; it is handed to SheetScrollBody at the end of the constructor.
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(20, 4, 20, 20);
    col->setSpacing(10);

    auto* head = new QHBoxLayout;
    auto* name = pinvdText(
        purchasingInvoiceSupplierName(_invoice, arabic), 18, QFont::Bold, colmera::scheme().ink, content);
    name->setObjectName(QStringLiteral("supplierName"));
    name->setWrap(true);
    head->addWidget(name, 1);
    auto* close = new QToolButton(content);
    close->setObjectName(QStringLiteral("closeSheet"));
    close->setAutoRaise(true);
    close->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Close, colmera::scheme().mutedText, 20));
    QPointer<PurchaseInvoiceDetailSheet> self(this);
    connect(close, &QToolButton::clicked, this, [self] {
        if (self)
            self->close();
    });
    head->addWidget(close, 0, Qt::AlignTop);
    col->addLayout(head);

    auto* tags = new QHBoxLayout;
    tags->setSpacing(6);
    // A missing number shows as "#—", so the tag keeps its place in the row.
    const Json& no = rowField(_invoice, "invoice_no");
    tags->addWidget(pinvdPill(
        QStringLiteral("#") + (no.is_null() ? QStringLiteral("—") : toText(no)), colmera::accent, content));
    tags->addWidget(pinvdPill(purchasingDateText(rowField(_invoice, "invoice_date")), colmera::accent, content));
    const Json& status = rowField(_invoice, "status");
    tags->addWidget(
        pinvdPill(status.is_null() ? QStringLiteral("—") : toText(status), colmera::accent, content));
    if (rowText(_invoice, "source") == QLatin1String("eta")) {
        auto* eta = pinvdPill(QStringLiteral("ETA"), colmera::scheme().green, content);
        eta->setObjectName(QStringLiteral("etaTag"));
        tags->addWidget(eta);
    }
    tags->addStretch();
    col->addLayout(tags);

    // The button appears for any text that is not blank, even one purchaseInvoiceDocumentUrl
    // refuses. An "http" link thus has a button, and tapping it gives the message in
    // _openDocument. Without a link _document stays null, and so does documentButton().
    if (!rowText(_invoice, "file_url").trimmed().isEmpty()) {
        _document = new QPushButton(app::tr(QStringLiteral("View original document")), content);
        _document->setObjectName(QStringLiteral("documentButton"));
        _document->setMinimumHeight(40);
        paintOutline(_document, colmera::accent, 10, QStringLiteral("font-weight:600;padding:0 12px;"));
        connect(_document, &QPushButton::clicked, this, [self] {
            if (self)
                self->_openDocument();
        });
        col->addWidget(_document);
    }

    col->addWidget(
        pinvdText(app::tr(QStringLiteral("Line items")), 14, QFont::Bold, colmera::scheme().ink, content));
    // This box holds the place of the lines between their heading and the totals. It must exist
    // before rebuildLines runs, which empties and refills it.
    _linesBox = new QWidget(content);
    _linesCol = new QVBoxLayout(_linesBox);
    _linesCol->setContentsMargins(0, 0, 0, 0);
    _linesCol->setSpacing(6);
    col->addWidget(_linesBox);

    col->addWidget(pinvdDivider(content));
    // Captures by reference, which holds because it is called only inside this constructor.
    const auto totalRow = [&](const QString& label, double amount, bool big, const char* objectName) {
        auto* row = new QHBoxLayout;
        const qreal size = big ? 16 : 13;
        const int weight = big ? QFont::Bold : QFont::Normal;
        row->addWidget(pinvdText(app::tr(label), size, weight, colmera::scheme().secondaryText, content));
        row->addStretch();
        auto* value = pinvdText(money(amount), size, weight, colmera::scheme().ink, content);
        value->setObjectName(QString::fromLatin1(objectName));
        row->addWidget(value);
        col->addLayout(row);
    };
    // The three amounts come from the invoice row itself, not from a sum of the lines, so they can
    // be shown before the lines are read.
    totalRow(QStringLiteral("Subtotal"), rowNumber(_invoice, "subtotal"), false, "subtotalValue");
    totalRow(QStringLiteral("VAT"), rowNumber(_invoice, "tax"), false, "vatValue");
    totalRow(QStringLiteral("Total"), rowNumber(_invoice, "total"), true, "totalValue");
    col->addStretch();
    setContent(new platform::ui::SheetScrollBody(content));
    // _loading starts as true, so this first call draws the spinner. The load starts after it,
    // once the box and its column are there to be refilled.
    rebuildLines();
    _load();
}

void PurchaseInvoiceDetailSheet::rebuildLines()
{
    // Only direct children are listed, because deleting a card also deletes the widgets inside it.
    // A recursive search would list those too, and they would be deleted twice.
    qDeleteAll(_linesBox->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    // The order of the tests matters: _lines is also empty while the read runs, and "No line
    // items" must not show until it has ended.
    if (_loading) {
        _linesCol->addWidget(
            new platform::ui::Spinner(colmera::accent, 24, 3, _linesBox), 0, Qt::AlignHCenter);
        return;
    }
    if (_lines.empty()) {
        auto* none = pinvdText(app::tr(QStringLiteral("No line items recorded for this invoice")), 13,
            QFont::Normal, colmera::scheme().mutedText, _linesBox);
        none->setObjectName(QStringLiteral("noLines"));
        _linesCol->addWidget(none);
        return;
    }
    const QString currency
        = rowField(_invoice, "currency").is_null() ? QStringLiteral("EGP") : rowText(_invoice, "currency");
    for (const Json& line : _lines) {
        auto* inner = new QWidget;
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        const Json& n = rowField(line, "name");
        auto* name = pinvdText(
            n.is_null() ? QStringLiteral("—") : toText(n), 13, QFont::DemiBold, colmera::scheme().ink, inner);
        name->setObjectName(QStringLiteral("lineName"));
        name->setWrap(true);
        name->setMaxLines(2);
        texts->addWidget(name);
        // Reads like "3 kg × 12": quantity, unit, then unit price.
        auto* sub = pinvdText(purchasingFmt(rowNumber(line, "qty")) + QLatin1Char(' ') + rowText(line, "unit")
                + QStringLiteral(" × ") + purchasingFmt(rowNumber(line, "unit_price")),
            11, QFont::Normal, colmera::scheme().mutedText, inner);
        texts->addWidget(sub);
        h->addLayout(texts, 1);
        auto* amount = pinvdText(currency + QLatin1Char(' ') + purchasingFmt(purchaseInvoiceLineAmount(line)),
            13, QFont::Bold, colmera::scheme().ink, inner);
        amount->setObjectName(QStringLiteral("lineAmount"));
        h->addWidget(amount);
        AppCard::Options o;
        o.padding = QMargins(12, 10, 12, 10);
        auto* card = new AppCard(inner, o, _linesBox);
        card->setObjectName(QStringLiteral("lineCard"));
        _linesCol->addWidget(card);
    }
}

QCoro::Task<LoadOutcome> PurchaseInvoiceDetailSheet::_load()
{
    // The id is copied into the loader, so the read does not reach into the sheet. The two
    // callbacks are handed the sheet as a parameter and capture nothing.
    const QString id = rowText(_invoice, "id");
    return _loads.run(
        this, [id] { return loadPurchaseInvoiceLines(id); },
        [](PurchaseInvoiceDetailSheet& s, Rows rows) {
            // The rows must be stored before settleLoad is called, since rebuildLines draws from
            // _lines.
            s._lines = std::move(rows);
            settleLoad(&s, s._loading, &PurchaseInvoiceDetailSheet::rebuildLines);
        },
        [](PurchaseInvoiceDetailSheet& s, const QString& why) {
            // Cleared so that a failed read leaves no lines of an earlier one for rebuildLines to
            // draw.
            s._lines.clear();
            settleLoad(&s, s._loading, &PurchaseInvoiceDetailSheet::rebuildLines,
                failureLine(QStringLiteral("Could not load line items: "), why));
        });
}

void PurchaseInvoiceDetailSheet::_openDocument()
{
    const QUrl url = purchaseInvoiceDocumentUrl(_invoice);
    // The link is tested first, so the launcher is never asked to open an empty one. A refused
    // link and a failed launch end in the same message.
    if (url.isEmpty() || !platform::launcher::launchExternal(url))
        platform::ui::showSnackBar(
            this, app::tr(QStringLiteral("This document link cannot be opened")), colmera::danger);
}

PurchaseInvoiceDetailSheet* openPurchaseInvoiceDetail(QWidget* from, const Json& invoice)
{
    if (!from)
        return nullptr;
    // The sheet is placed over the whole window rather than over `from`. The returned pointer is
    // valid until the sheet closes, as closing deletes it; a null `from` gives null.
    auto* sheet = new PurchaseInvoiceDetailSheet(from->window(), invoice);
    sheet->open();
    return sheet;
}

} // namespace app
