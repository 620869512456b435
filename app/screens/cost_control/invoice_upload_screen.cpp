/*
 * Turns a picture of a supplier invoice into a posted purchase invoice. The picked bytes go to the
 * `extract-invoice` function, and its answer becomes one header and a list of lines whose figures
 * are held as text. The cards write what is typed straight into that state, and the product picker
 * ties a line to an existing product. Posting checks the figures, asks when the totals disagree,
 * uploads the picture and then calls `post_purchase_invoice`. The body is built from the state by
 * rebuild(), so code changes the state and the busy flags first and rebuilds after. Work that
 * resumes after an await checks a QPointer before touching the widget again.
 */
#include "app/screens/cost_control/invoice_upload_screen.h"

#include "app/core/widgets/number_field.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/cost_control/cost_screen_frame.h"
#include "app/screens/cost_control/recipe_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/area_colors.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/media_type.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/storage_bucket.h"
#include "platform/clock/clock.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spinner.h"
#include "platform/ui/text_block.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {


QString invFix2(double v)
{
    // Rounded before it is printed, so the two decimals follow roundHalfAway and not the
    // formatter's own rounding; 12.5 gives "12.50".
    return QString::number(roundHalfAway(v, 2), 'f', 2);
}

// The form's figures are typed amounts; a credit or a discount may go below zero.
NumberRules invFigureRules()
{
    return NumberRules::signedAmount().optional();
}

// A field of the form read for the check and the posting: empty 0, else the strict reading.
double invValue(const QString& s)
{
    // Text that can't be read also ends up as 0 here, so invBadNumber has to run before the values
    // are used, as _post does; otherwise a typing slip would count as 0.
    return numberValue(s, invFigureRules()).value_or(0);
}

platform::ui::TextBlock* invText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

QLineEdit* invEdit(const QString& value, const QString& name, bool num, QWidget* parent)
{
    auto* e = new QLineEdit(value, parent);
    e->setObjectName(name);
    e->setMinimumHeight(36);
    // Only a hint for on-screen keyboards; letters can still be typed on a real one, which is why
    // the figures are checked by NumberField and invBadNumber.
    if (num)
        e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return e;
}

} // namespace

// --- rules

QString invNumberField(const Json& v)
{
    // Null and 0 both become an empty field, and invValue reads an empty field back as 0, so the
    // posted value is the same.
    if (v.is_null())
        return {};
    // Fails the whole reading, not just this line: the exception ends in the catch of _extract
    // before any line is put on the screen.
    if (!v.is_number())
        throw std::runtime_error("a line's number is neither a number nor empty");
    const double d = v.get<double>();
    if (d == 0)
        return {};
    // Whole numbers are printed with one decimal, 12 as "12.0". Below 1e15 a double still holds
    // each whole number exactly; larger ones take the shortest form below.
    if (d == std::floor(d) && std::abs(d) < 1e15)
        return QString::number(d, 'f', 1);
    // The fewest digits that read back to the same double, so 12.35 stays "12.35" and shows no
    // binary tail.
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Reads one line of the extraction answer. The match fields and the create flag are not set here,
// so a fresh line keeps the defaults of InvLine until the user matches it or changes the tick.
InvLine invLineFromJson(const Json& line)
{
    if (!line.is_object())
        throw std::runtime_error("a line of the reading is not an object");
    InvLine l;
    l.productName = rowText(line, "product_name");
    l.unit = rowText(line, "unit");
    l.qty = invNumberField(rowField(line, "qty"));
    l.unitPrice = invNumberField(rowField(line, "unit_price"));
    l.lineTotal = invNumberField(rowField(line, "line_total"));
    return l;
}

// Half a percent of the total, held between 1 and 50: a total of 100 gives 0.5 and so 1, 4000
// gives 20, and 20000 gives 100 and so 50. The absolute value lets a credit with a negative total
// get the same room.
double invTolerance(double total)
{
    return std::clamp(std::abs(total) * 0.005, 1.0, 50.0);
}

// Returns the first text that is filled in but unreadable, so the message can quote it. The
// header's figures are looked at before the lines, and an empty text passes.
std::optional<QString> invBadNumber(const InvHeader& header, const QList<InvLine>& lines)
{
    QStringList texts { header.subtotal, header.tax, header.total };
    for (const InvLine& l : lines)
        texts << l.qty << l.unitPrice << l.lineTotal;
    for (const QString& t : texts)
        if (!t.trimmed().isEmpty() && !numberValue(t, invFigureRules()))
            return t.trimmed();
    return std::nullopt;
}

// Runs two separate checks: the line totals against the subtotal, and subtotal plus tax against
// the total. With lines of 60 and 35, subtotal 100, tax 14 and total 114 the tolerance is 1; the
// lines are off by 5 and are reported, while 100 + 14 fits. Quantity times unit price is not
// compared.
std::optional<QString> invMismatchText(const InvHeader& header, const QList<InvLine>& lines)
{
    const double s = invValue(header.subtotal);
    const double t = invValue(header.tax);
    const double g = invValue(header.total);
    double sum = 0;
    for (const InvLine& l : lines)
        sum += invValue(l.lineTotal);
    // One tolerance, taken from the invoice total, serves both checks; with an empty total it is
    // the minimum of 1.
    const double tol = invTolerance(g);
    const bool lineMismatch = std::abs(sum - s) > tol;
    const bool totalMismatch = std::abs(s + t - g) > tol;
    if (!lineMismatch && !totalMismatch)
        return std::nullopt;
    QString out;
    if (lineMismatch)
        out += QStringLiteral("Lines sum to ") + invFix2(sum) + QStringLiteral(" but Subtotal is ")
            + invFix2(s) + QStringLiteral(".\n");
    if (totalMismatch)
        out += QStringLiteral("Subtotal + Tax (") + invFix2(s + t) + QStringLiteral(") doesn't match Total (")
            + invFix2(g) + QStringLiteral(").");
    return out;
}

// Makes an invoice number usable in a storage path: each character other than an ASCII letter, a
// digit, "_" or "-" becomes "_", and the result is cut to 40. "INV/24 17" gives "INV_24_17"; a
// blank number gives "inv".
QString invSafeNumber(const QString& invoiceNo)
{
    QString s = invoiceNo.trimmed();
    if (s.isEmpty())
        return QStringLiteral("inv");
    for (QChar& c : s) {
        // Plain ASCII ranges are compared because QChar's own letter and digit tests would also
        // accept Arabic letters and digits.
        const ushort u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_'
            || u == '-';
        if (!ok)
            c = QLatin1Char('_');
    }
    return s.left(40);
}

// Builds names such as "1700000000000_INV_17.jpg". The milliseconds in front keep two uploads of
// the same invoice number apart, which matters because the upload does not replace an existing
// object.
QString invObjectPath(qint64 epochMs, const QString& invoiceNo, const QString& extension)
{
    return QString::number(epochMs) + QLatin1Char('_') + invSafeNumber(invoiceNo) + QLatin1Char('.')
        + extension;
}

// Builds the `p_header` argument of the posting. Figures leave as numbers, with 0 for an empty
// field, while the date goes out as typed apart from the trimming.
Json invHeaderJson(const InvHeader& h, const std::optional<QString>& fileUrl)
{
    Json j = Json::object();
    j["invoice_no"] = h.invoiceNo.trimmed().toStdString();
    j["supplier_name"] = h.supplier.trimmed().toStdString();
    j["invoice_date"] = h.date.trimmed().toStdString();
    j["currency"] = h.currency.toStdString();
    j["subtotal"] = invValue(h.subtotal);
    j["tax"] = invValue(h.tax);
    j["total"] = invValue(h.total);
    j["source"] = "ocr";
    // Holds what _uploadFile returned, which is the object's path inside the bucket, or null when
    // no picture was stored.
    j["file_url"] = fileUrl ? Json(fileUrl->toStdString()) : Json(nullptr);
    return j;
}

// Builds the `p_lines` argument in the order shown on the screen. A line that is neither matched
// nor ticked is sent too, with a null id and create_product false.
Json invLinesJson(const QList<InvLine>& lines)
{
    Json list = Json::array();
    for (const InvLine& l : lines) {
        Json o = Json::object();
        o["product_id"] = l.productId ? Json(l.productId->toStdString()) : Json(nullptr);
        // A matched product wins over the tick, so one line never asks for both an existing
        // product and a new one.
        o["create_product"] = l.productId ? false : l.createProduct;
        o["product_name"] = l.productName.trimmed().toStdString();
        o["qty"] = invValue(l.qty);
        o["unit"] = l.unit.trimmed().toStdString();
        o["unit_price"] = invValue(l.unitPrice);
        o["line_total"] = invValue(l.lineTotal);
        list.push_back(std::move(o));
    }
    return list;
}

// Takes its counts from the server's answer, not from the lines on the screen, so the message
// tells what the posting reported.
QString invPostedText(const Json& answer)
{
    const auto count = [&](const char* column, const QString& noun) {
        return fmtCount(qint64(toNum(rowField(answer, column))), noun);
    };
    return app::tr(QStringLiteral("Posted: ")) + count("lines_saved", QStringLiteral("lines"))
        + QStringLiteral(", ") + count("products_created", QStringLiteral("new products"))
        + app::tr(QStringLiteral(", WAC updated on ")) + count("wac_updated", QStringLiteral("products"));
}

// --- the picker

InvProductPicker::InvProductPicker(const QString& initialQuery, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("productPicker"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(8);
    _ctrl = new QLineEdit(initialQuery, this);
    _ctrl->setObjectName(QStringLiteral("pickerSearch"));
    _ctrl->setPlaceholderText(app::tr(QStringLiteral("Match to existing product…")));
    _ctrl->setMinimumHeight(40);
    col->addWidget(_ctrl);
    _bar = rcpBusyLine(QStringLiteral("pickerProgress"), this);
    col->addWidget(_bar);
    auto* listHost = new QWidget;
    listHost->setObjectName(QStringLiteral("pickerList"));
    listHost->setAutoFillBackground(false);
    listHost->setAttribute(Qt::WA_StyledBackground, true);
    paintBox(listHost, colmera::white, QColor(), 0);
    _list = new QVBoxLayout(listHost);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(2);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(listHost);
    scroll->setMinimumHeight(240);
    col->addWidget(scroll, 1);
    QPointer<InvProductPicker> self(this);
    // Connected after the field was given its initial text, so that text starts no search by
    // itself; the explicit _search() call below does it.
    connect(_ctrl, &QLineEdit::textChanged, this, [self] {
        if (self)
            self->_search();
    });
    rebuildList();
    // Needs _ctrl and _bar, which must exist by now: a QCoro coroutine starts at once and runs up
    // to its first await inside this call.
    _search();
    _ctrl->setFocus();
}

// Asks the server for up to 40 products matching the typed text and rebuilds the list from the
// answer. It runs once for the initial text and again on each change of the field, so several
// searches can be under way together.
QCoro::Task<> InvProductPicker::_search()
{
    QPointer<InvProductPicker> self(this);
    // A count and not a flag, because searches overlap: with two running, the first to end takes
    // it from 2 to 1 and the busy line stays until the second ends.
    ++_searching;
    _bar->setVisible(true);
    Rows rows;
    try {
        Json params = Json::object();
        params["p_q"] = _ctrl->text().trimmed().toStdString();
        params["p_limit"] = 40;
        const Json answer = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("product_search"), std::move(params));
        rows = rowsOf(answer);
    } catch (...) {
        rows.clear(); // a failed search shows no rows and no message
    }
    // The sheet may have been closed and deleted during the await. Until this check only locals
    // are touched.
    if (!self)
        co_return;
    self->_rows = std::move(rows);
    // Lowered before rebuildList(), which shows its "no products" text only while the count is 0.
    self->_searching = std::max(0, self->_searching - 1);
    self->_bar->setVisible(self->_searching > 0);
    self->rebuildList();
    emit self->searched();
}

void InvProductPicker::rebuildList()
{
    taskClearColumn(_list);
    QWidget* host = _list->parentWidget();
    // With a search still running the list is left blank, since its answer may yet bring rows.
    if (_rows.empty() && _searching == 0) {
        auto* none
            = invText(app::tr(QStringLiteral("No products. Close and tick “Create as new product” instead.")),
                12, QFont::Normal, colmera::mutedText, host);
        none->setObjectName(QStringLiteral("pickerEmpty"));
        none->setWrap(true);
        _list->addWidget(none);
    }
    QPointer<InvProductPicker> self(this);
    for (const Json& r : _rows) {
        auto* row = new QWidget;
        auto* rc = new QVBoxLayout(row);
        rc->setContentsMargins(8, 6, 8, 6);
        rc->setSpacing(1);
        auto* name = invText(rowText(r, "name"), 13, QFont::DemiBold, colmera::ink, row);
        name->setObjectName(QStringLiteral("pickerName"));
        rc->addWidget(name);
        // A product without a wac shows a dash, so it can't be mistaken for one that costs 0.00.
        const QString wac = rowField(r, "wac").is_number() ? invFix2(rowNumber(r, "wac")) : QStringLiteral("—");
        rc->addWidget(invText(app::tr(QStringLiteral("wac")) + QLatin1Char(' ') + wac + QStringLiteral(" / ") + app::tr(rowText(r, "unit")), 11,
            QFont::Normal, colmera::mutedText, row));
        // The tap keeps its own copy of the row, because _rows is replaced when the next search
        // ends.
        auto* tap = new core::Tappable(
            row,
            [self, r] {
                if (self)
                    emit self->chosen(r);
            },
            8, false, host);
        tap->setObjectName(QStringLiteral("pickerRow"));
        _list->addWidget(tap);
    }
    _list->addStretch();
}

// Shows the picker in a sheet over the anchor's window and calls `done` when the sheet finishes:
// with the chosen row, or with nullopt when it was closed without a choice. The returned sheet
// deletes itself on closing, so a caller must not keep a plain pointer to it.
platform::ui::BottomSheet* InvProductPicker::open(
    QWidget* anchor, const QString& initialQuery, std::function<void(std::optional<Json>)> done)
{
    auto* sheet = new platform::ui::BottomSheet(anchor->window(), 0.9);
    sheet->setObjectName(QStringLiteral("productPickerSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setTopRadius(20);
    auto* picker = new InvProductPicker(initialQuery);
    app::paintLightInputs(picker);
    // Shared by the two handlers below, and therefore still alive after this function has
    // returned.
    auto chosen = std::make_shared<std::optional<Json>>();
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // The row is stored before the sheet is finished, because the `finished` handler reads it.
    QObject::connect(picker, &InvProductPicker::chosen, sheet, [guard, chosen](const Json& row) {
        *chosen = row;
        if (guard)
            guard->finishWith(QStringLiteral("chosen"));
    });
    QObject::connect(sheet, &QDialog::finished, sheet, [chosen, done](int) {
        if (done)
            done(*chosen);
    });
    sheet->setContent(picker);
    sheet->open();
    // The search field takes the keys as soon as the sheet shows.
    QPointer<InvProductPicker> focus(picker);
    // The zero timer fires once control is back in the event loop, after the sheet has been
    // opened; with the picker as its context it is dropped if the picker goes first.
    QTimer::singleShot(0, picker, [focus] {
        if (focus)
            focus->searchField()->setFocus(Qt::OtherFocusReason);
    });
    return sheet;
}

// --- the screen

InvoiceUploadScreen::InvoiceUploadScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("InvoiceUploadScreen"));
    // _post asks this question through the member and goes on only if it answers true; an empty
    // function counts as a refusal.
    confirmTotals = [](QWidget* parent, const QString& text) {
        return platform::ui::confirm(parent, app::tr(QStringLiteral("Totals don't reconcile")), text,
            app::tr(QStringLiteral("Post Anyway")), app::tr(QStringLiteral("Go Back")));
    };
    _col = screenColumn(this);
    _col->addWidget(new AppTopBar(QStringLiteral("Upload Invoice"), {}, nullptr, this));
    // A child of the screen and not of the scrolled body, so it outlives the rebuilds and is
    // connected just once.
    _postButton = new QPushButton(this);
    _postButton->setObjectName(QStringLiteral("postButton"));
    _postButton->setMinimumHeight(48);
    _postButton->setCursor(Qt::PointingHandCursor);
    paintSubmitButton(_postButton, 16, 600, QStringLiteral("0 20px"), {}, 14);
    QPointer<InvoiceUploadScreen> self(this);
    connect(_postButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_post();
    });
    // Comes last because it adds the body to _col and sets up _postButton.
    rebuild();
}

InvHeader InvoiceUploadScreen::header() const
{
    return _header;
}

// The fields copy their text from _header when they are built, so a change made from code shows
// only after a rebuild. Typing goes the other way and needs none.
void InvoiceUploadScreen::setHeader(const InvHeader& h)
{
    _header = h;
    rebuild();
}

// Replaces one line and redraws the body; an index outside the list is ignored.
void InvoiceUploadScreen::setLine(int index, const InvLine& line)
{
    if (index < 0 || index >= _lines.size())
        return;
    _lines[index] = line;
    rebuild();
}

// Keeps the text as well as showing it, because each rebuild makes a new label and fills it from
// _status. That refill comes through here too, so `statusChanged` can be emitted again with the
// same text.
void InvoiceUploadScreen::setStatus(const QString& s)
{
    _status = s;
    if (_statusLabel) {
        _statusLabel->setText(s);
        _statusLabel->setVisible(!s.isEmpty());
        // The colour is chosen by the start of the text, so an error message must begin with the
        // untranslated "Error".
        const QColor c = s.startsWith(QLatin1String("Error"))
            ? colmera::alertRed.current()
            : colmera::withOpacity(colmera::scheme().ink, 0.6);
        paintInk(_statusLabel, c);
    }
    emit statusChanged(s);
}

// Lets the user pick a picture and reads it. After a successful reading this does nothing more, so
// the lines being reviewed aren't replaced; _extract itself refuses only while another reading is
// running.
QCoro::Task<> InvoiceUploadScreen::_pickAndExtract()
{
    if (_extracting || _extracted)
        co_return;
    const auto picked
        = platform::pickers::pickers().pickImage(this, platform::pickers::ImageSource::Gallery, 2000, 85);
    if (!picked)
        co_return;
    QByteArray bytes = picked->bytes;
    QString name = picked->name;
    co_await _extract(std::move(bytes), std::move(name));
}

// Sends the picture to the server and fills the header and lines from its answer. The arguments
// are taken by value so that they live in the coroutine across the await.
QCoro::Task<> InvoiceUploadScreen::_extract(QByteArray bytes, QString name)
{
    QPointer<InvoiceUploadScreen> self(this);
    if (_extracting)
        co_return;
    // What is sent and stored follows the picture's bytes, not its name.
    const std::optional<SniffedType> type = sniffImageType(bytes);
    // Refused before anything is stored, so the bytes of an earlier pick and a finished reading
    // stay as they were.
    if (!type) {
        setStatus(QStringLiteral("Error: ") + app::tr(QStringLiteral("the picked file is not a picture")));
        co_return;
    }
    // Kept for _uploadFile, since the picture goes to storage only when the invoice is posted.
    _bytes = bytes;
    _fileName = name;
    _mediaType = type->contentType;
    _extension = type->extension;
    // Set before the rebuild, which then draws the button disabled and with a spinner.
    _extracting = true;
    setStatus(QStringLiteral("Extracting…"));
    rebuild();
    try {
        Json body = Json::object();
        body["file_base64"] = bytes.toBase64().toStdString();
        body["media_type"] = type->contentType.toStdString();
        const Json answer = co_await platform::backend::BackendClient::instance().invoke(
            QStringLiteral("extract-invoice"), std::move(body));
        if (!self)
            co_return;
        // An answer that reports a failure is turned into an exception, so it ends in the same
        // catch as a failed call, carrying the server's own text if there is one.
        if (!rowFlag(answer, "ok")) {
            const QString why = rowText(answer, "error");
            throw std::runtime_error(
                (why.isEmpty() ? QStringLiteral("extraction failed") : why).toStdString());
        }
        const Json& data = rowField(answer, "data");
        if (!data.is_object())
            throw std::runtime_error("extraction failed");
        const Json& lines = rowField(data, "lines");
        if (!lines.is_array())
            throw std::runtime_error("the reading holds no lines");
        // Lines and header are first read into locals and reach the members together below, so a
        // bad line halfway leaves the earlier state whole.
        QList<InvLine> read;
        for (const Json& l : lines)
            read.append(invLineFromJson(l));
        InvHeader h;
        h.supplier = rowText(data, "supplier_name");
        h.invoiceNo = rowText(data, "invoice_no");
        h.date = rowText(data, "invoice_date");
        const QString currency = rowText(data, "currency");
        // The header card has no field for the currency, so the value set here is the one posted
        // unless setHeader replaces it.
        h.currency = currency.isEmpty() ? QStringLiteral("EGP") : currency;
        // The header's figures are taken as text, while a line's figures must be JSON numbers or
        // null; a text that is no number is stopped by invBadNumber at posting.
        h.subtotal = rowText(data, "subtotal");
        h.tax = rowText(data, "tax");
        h.total = rowText(data, "total");
        self->_header = h;
        self->_lines = read;
        // Switches rebuild() from the upload card to the header and lines, and lets _post run.
        self->_extracted = true;
        self->_extracting = false;
        self->setStatus(
            QString::number(read.size()) + QStringLiteral(" lines extracted — review & match below"));
        self->rebuild();
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return;
        // Cleared on failure too, so the rebuilt button is enabled and the user can pick again.
        self->_extracting = false;
        self->setStatus(failureLine(QStringLiteral("Error: "), why));
        self->rebuild();
    }
}

// Stores the picture and returns its path. No picture or a failed upload both give nullopt, and no
// exception leaves the upload to stop the posting.
QCoro::Task<std::optional<QString>> InvoiceUploadScreen::_uploadFile(QString invoiceNo)
{
    if (_bytes.isEmpty())
        co_return std::nullopt;
    const QString path = invObjectPath(platform::clock().nowUtc().toMSecsSinceEpoch(), invoiceNo, _extension);
    try {
        platform::backend::UploadOptions options;
        options.contentType = _mediaType;
        options.cacheControl = QStringLiteral("3600");
        options.upsert = false;
        // The bytes, the options and the path are locals of the coroutine and nothing after the
        // await uses the screen, so it may be closed during the upload; _post checks for that
        // itself.
        QByteArray bytes = _bytes;
        co_await platform::backend::BackendClient::instance()
            .storage(QStringLiteral("invoices"))
            .upload(path, bytes, options);
        co_return path;
    } catch (...) {
        co_return std::nullopt; // the invoice is posted without its picture
    }
}

// Checks, asks, uploads and posts, in that order. The checks return before _posting is set, so a
// refused invoice leaves the form open for correction.
QCoro::Task<> InvoiceUploadScreen::_post()
{
    if (_posting || !_extracted)
        co_return; // a second tap while a post runs does nothing
    QPointer<InvoiceUploadScreen> self(this);
    if (_lines.isEmpty()) {
        setStatus(QStringLiteral("Nothing to post."));
        co_return;
    }
    // Checks the fields on the screen and has them mark what is wrong; the next check reads the
    // stored texts themselves and can quote the bad one.
    if (_body && !NumberField::checkAll(_body->findChildren<NumberField*>())) {
        setStatus(QStringLiteral("Error: ") + app::tr(QStringLiteral("Correct the marked numbers")));
        co_return;
    }
    if (const auto bad = invBadNumber(_header, _lines)) {
        setStatus(QStringLiteral("Error: ") + app::tr(QStringLiteral("not a number: ")) + *bad
            + app::tr(QStringLiteral(" — type digits with a \".\" for decimals, no separators")));
        co_return;
    }
    // Comes after the number check, because an unreadable figure would count as 0 and show up as a
    // false difference.
    if (const auto mismatch = invMismatchText(_header, _lines)) {
        if (!confirmTotals || !confirmTotals(this, *mismatch))
            co_return;
        // The screen may be gone by the time the question is answered.
        if (!self)
            co_return;
    }
    // Set before the first await, so a tap during the upload or the posting returns at the top.
    _posting = true;
    setStatus(QStringLiteral("Posting…"));
    rebuild();
    try {
        // The upload goes first because the header carries its path.
        const std::optional<QString> path = co_await _uploadFile(_header.invoiceNo.trimmed());
        if (!self)
            co_return;
        Json params = Json::object();
        params["p_header"] = invHeaderJson(self->_header, path);
        params["p_lines"] = invLinesJson(self->_lines);
        const Json answer = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("post_purchase_invoice"), std::move(params));
        if (!self)
            co_return;
        if (!answer.is_object())
            throw std::runtime_error("post failed");
        // A refusal inside a normal answer is thrown as well, so the catch below handles it like a
        // failed call.
        if (!rowFlag(answer, "ok")) {
            const QString why = rowText(answer, "error");
            throw std::runtime_error((why.isEmpty() ? QStringLiteral("post failed") : why).toStdString());
        }
        self->_posting = false;
        platform::ui::showSnackBar(self, invPostedText(answer), colmera::success);
        // Sent before the pop, so receivers hear of the posting before the navigator takes the
        // screen away.
        emit self->closedWith(true);
        platform::ui::Navigator::popFrom(self);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return;
        // The header, the lines and the picture are still held, so the user can correct something
        // and post again.
        self->_posting = false;
        self->setStatus(failureLine(QStringLiteral("Error: "), why));
        self->rebuild();
    }
}

// Ties a line to the chosen product. The name read from the invoice stays in productName and is
// still posted; the product's own name is kept only for the label. The index is checked because
// the choice arrives later, when the list may have changed.
void InvoiceUploadScreen::_applyMatch(int index, const Json& product)
{
    if (index < 0 || index >= _lines.size())
        return;
    InvLine& l = _lines[index];
    l.productId = rowText(product, "id");
    l.matchedName = rowText(product, "name");
    l.createProduct = false;
    rebuild();
}

// Opens the picker with the line's name as the first search. Closing it without a choice gives no
// row and leaves the line as it was.
void InvoiceUploadScreen::_matchLine(int index)
{
    if (index < 0 || index >= _lines.size())
        return;
    QPointer<InvoiceUploadScreen> self(this);
    InvProductPicker::open(this, _lines.at(index).productName, [self, index](std::optional<Json> row) {
        if (self && row)
            self->_applyMatch(index, *row);
    });
}

QWidget* InvoiceUploadScreen::_uploadCard()
{
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 12, 0, 12);
    col->setSpacing(8);
    auto* icon = new platform::ui::GlyphWidget(platform::ui::Glyph::Gallery, colmera::accent, 44, inner);
    col->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = invText(
        app::tr(QStringLiteral("Pick a supplier invoice")), 16, QFont::Bold, colmera::scheme().ink, inner);
    title->setHAlign(Qt::AlignHCenter);
    col->addWidget(title);
    auto* sub = invText(app::tr(QStringLiteral("PDF or photo · Arabic & English supported")), 12,
        QFont::Normal, colmera::scheme().mutedText, inner);
    sub->setHAlign(Qt::AlignHCenter);
    col->addWidget(sub);
    auto* choose = new QPushButton(inner);
    choose->setObjectName(QStringLiteral("chooseFile"));
    choose->setMinimumHeight(44);
    choose->setEnabled(!_extracting);
    if (_extracting) {
        choose->setText(QStringLiteral("Extracting…"));
        auto* spin = new platform::ui::Spinner(colmera::white, 16, 2, choose);
        // Placed by hand, as the button has no layout for it: 14 from the top centres a 16 high
        // spinner in a height of 44.
        spin->move(12, 14);
    } else {
        choose->setText(app::tr(QStringLiteral("Choose file")));
        choose->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::ArrowUp, colmera::white, 16));
    }
    paintSubmitButton(choose, 10, 600, QStringLiteral("0 24px"));
    QPointer<InvoiceUploadScreen> self(this);
    connect(choose, &QPushButton::clicked, this, [self] {
        if (self)
            self->_pickAndExtract();
    });
    col->addWidget(choose, 0, Qt::AlignHCenter);
    auto* card = new AppCard(inner);
    card->setObjectName(QStringLiteral("uploadCard"));
    return card;
}

QWidget* InvoiceUploadScreen::_headerCard()
{
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    QPointer<InvoiceUploadScreen> self(this);
    // One builder for all header fields; the member pointer says which text a field shows and
    // writes back to. It captures by reference because it is used only inside this function, while
    // the handler it connects outlives it and so copies what it needs.
    auto tf = [&](QBoxLayout* into, const QString& label, QString InvHeader::*member, const QString& name,
                  bool num) {
        auto* box = new QVBoxLayout;
        box->setSpacing(3);
        box->addWidget(invText(label, 11, QFont::DemiBold, colmera::scheme().mutedText, inner));
        auto* e = invEdit(_header.*member, name, num, inner);
        // Stores the text without a rebuild, which would delete the field under the user's cursor.
        connect(e, &QLineEdit::textEdited, this, [self, member](const QString& t) {
            if (self)
                self->_header.*member = t;
        });
        box->addWidget(e);
        // Done after the edit was put into the box, because the swap works on an edit that is
        // already in the layout.
        if (num)
            NumberField::replaceIn(box, e, invFigureRules());
        into->addLayout(box, 1);
    };
    tf(col, QStringLiteral("Supplier"), &InvHeader::supplier, QStringLiteral("supplier"), false);
    auto* row1 = new QHBoxLayout;
    row1->setSpacing(8);
    tf(row1, QStringLiteral("Invoice #"), &InvHeader::invoiceNo, QStringLiteral("invoiceNo"), false);
    tf(row1, QStringLiteral("Date (YYYY-MM-DD)"), &InvHeader::date, QStringLiteral("invoiceDate"), false);
    col->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    row2->setSpacing(8);
    tf(row2, QStringLiteral("Subtotal"), &InvHeader::subtotal, QStringLiteral("subtotal"), true);
    tf(row2, QStringLiteral("Tax"), &InvHeader::tax, QStringLiteral("tax"), true);
    tf(row2, QStringLiteral("Total"), &InvHeader::total, QStringLiteral("total"), true);
    col->addLayout(row2);
    auto* card = new AppCard(inner);
    card->setObjectName(QStringLiteral("headerCard"));
    return card;
}

QWidget* InvoiceUploadScreen::_lineCard(int index)
{
    // Used only while the card is being built. The handlers keep the index and look the line up
    // again, since this reference would dangle once the list is replaced.
    const InvLine& line = _lines.at(index);
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    QPointer<InvoiceUploadScreen> self(this);
    // The field is the context of its own connection, which therefore ends with the field; the
    // bound check covers a list that has become shorter since.
    auto bind = [self, index](QLineEdit* e, QString InvLine::*member) {
        QObject::connect(e, &QLineEdit::textEdited, e, [self, index, member](const QString& t) {
            if (self && index < self->_lines.size())
                self->_lines[index].*member = t;
        });
    };
    auto* name = invEdit(line.productName, QStringLiteral("lineName"), false, inner);
    name->setFrame(false);
    setKindInkStyle(name, colmera::scheme().ink, QStringLiteral("border:none;background:transparent;font-weight:700;"));
    bind(name, &InvLine::productName);
    col->addWidget(name);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(6);
    QList<QWidget*> reasons;
    auto mini = [&](const QString& hint, const QString& value, QString InvLine::*member,
                    const QString& objName, bool num) {
        auto* e = invEdit(value, objName, num, inner);
        e->setPlaceholderText(hint);
        e->setAlignment(Qt::AlignCenter);
        bind(e, member);
        figures->addWidget(e, 1);
        // The narrow figures say what is wrong across the card, under their row.
        if (num)
            reasons << NumberField::replaceIn(figures, e, invFigureRules())->takeMessage();
    };
    mini(QStringLiteral("qty"), line.qty, &InvLine::qty, QStringLiteral("lineQty"), true);
    mini(QStringLiteral("unit"), line.unit, &InvLine::unit, QStringLiteral("lineUnit"), false);
    mini(QStringLiteral("price"), line.unitPrice, &InvLine::unitPrice, QStringLiteral("linePrice"), true);
    mini(QStringLiteral("total"), line.lineTotal, &InvLine::lineTotal, QStringLiteral("lineTotal"), true);
    col->addLayout(figures);
    for (QWidget* reason : reasons)
        col->addWidget(reason);
    auto* foot = new QHBoxLayout;
    if (line.productId) {
        auto* matched = invText(QStringLiteral("✓ matched: ") + line.matchedName.value_or(QString()), 12,
            QFont::DemiBold, colmera::success, inner);
        matched->setObjectName(QStringLiteral("matchedLabel"));
        foot->addWidget(matched, 1);
    } else {
        auto* box = new QCheckBox(app::tr(QStringLiteral("Create as new product (enables WAC)")), inner);
        box->setObjectName(QStringLiteral("createBox"));
        // Set before `toggled` is connected, so drawing the box doesn't write to the line.
        box->setChecked(line.createProduct);
        // Changes only the flag; nothing else on the card depends on it, so no rebuild follows.
        connect(box, &QCheckBox::toggled, this, [self, index](bool on) {
            if (self && index < self->_lines.size())
                self->_lines[index].createProduct = on;
        });
        foot->addWidget(box, 1);
    }
    auto* match
        = new QPushButton(line.productId ? QStringLiteral("Re-match") : QStringLiteral("Match"), inner);
    match->setObjectName(QStringLiteral("matchButton"));
    match->setFlat(true);
    costLinkLook(match);
    connect(match, &QPushButton::clicked, this, [self, index] {
        if (self)
            self->_matchLine(index);
    });
    foot->addWidget(match);
    col->addLayout(foot);
    AppCard::Options o;
    o.padding = QMargins(12, 8, 12, 8);
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("lineCard"));
    return card;
}

// Throws the old body away and builds a new one from the state: the upload card before a reading,
// the header and one card per line after it.
void InvoiceUploadScreen::rebuild()
{
    int scrolled = 0;
    if (auto* old = qobject_cast<QScrollArea*>(_body)) {
        scrolled = old->verticalScrollBar()->value();
        _col->removeWidget(old);
        // Deleted later and not at once, because this can run inside a signal of a widget in the
        // old body, such as the click on "Choose file".
        old->deleteLater();
    }
    QVBoxLayout* col = nullptr;
    auto* scroll = taskScrollColumn(this, 90, 10, &col);
    _body = scroll;
    // A match or a tick rebuilds the lines: the list stays where the user was.
    QPointer<QScrollArea> keep(scroll);
    // Deferred because a new scroll area has no range until it is laid out, and a value set now
    // would be cut to 0.
    QTimer::singleShot(0, scroll, [keep, scrolled] {
        if (keep)
            keep->verticalScrollBar()->setValue(scrolled);
    });
    QWidget* host = col->parentWidget();
    if (!_extracted) {
        col->addWidget(_uploadCard());
    } else {
        col->addWidget(_headerCard());
        auto* heading = invText(QStringLiteral("Lines (") + QString::number(_lines.size()) + QLatin1Char(')'),
            14, QFont::Bold, colmera::scheme().ink, host);
        heading->setObjectName(QStringLiteral("linesHeading"));
        col->addWidget(heading);
        for (int i = 0; i < _lines.size(); ++i)
            col->addWidget(_lineCard(i));
    }
    _statusLabel = new QLabel(host);
    _statusLabel->setObjectName(QStringLiteral("statusText"));
    _statusLabel->setTextFormat(Qt::PlainText);
    _statusLabel->setAlignment(Qt::AlignCenter);
    _statusLabel->setWordWrap(true);
    col->addWidget(_statusLabel);
    // Gives the new label the stored text and colour, so it must follow the assignment of
    // _statusLabel.
    setStatus(_status);
    col->addStretch();
    _col->addWidget(_body, 1);

    // Hidden until there is a reading to post, and disabled while a posting runs.
    _postButton->setVisible(_extracted);
    _postButton->setEnabled(!_posting);
    _postButton->setText(_posting ? QStringLiteral("Posting…") : QStringLiteral("Post invoice"));
    _postButton->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Check, colmera::white, 18));
    // Follows the new text and icon, which can change the size the button needs.
    placeFab();
}

// The button is in no layout, so it has to be positioned by hand after each rebuild and each
// resize.
void InvoiceUploadScreen::placeFab()
{
    taskPlaceFab(this, _postButton);
}

void InvoiceUploadScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placeFab();
}

QUILLORA_REGISTER_SCREEN(InvoiceUploadScreen)

} // namespace app
