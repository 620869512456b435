/*
 * Makes labels for kitchen batches: a form is logged in the backend, turned into a QR code, and
 * can be printed as a narrow PDF. Free functions draw the batch number, build the label's JSON,
 * judge expiry dates and render the code and the page; the screen ties them together. _generated
 * decides whether rebuild() draws the form or the finished label, with the recent labels below
 * either. _generate() moves from the first to the second and keeps the QR text and the batch for
 * printLabel(). The five input fields belong to the screen and are moved into each new page, so
 * their text outlives a redraw.
 */
#include "app/screens/inventory/kitchen_label_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/inventory/stock_label_align.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/documents/document_output.h"
#include "platform/documents/pdf_writer.h"
#include "platform/documents/qr_code.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace app {

namespace {

const QColor& kKitchenAccent = colmera::accent;
const QColor& kKitchenGreen = colmera::success;
const QColor& kKitchenBlue = colmera::info;
const QColor& kKitchenRed = colmera::danger;
const QColor& kKitchenAmber = colmera::warning;
const QColor& kKitchenGrey = colmera::mutedText;

// The last moment used for a batch number, shared by all screens in the process. It starts at 0
// with each run and has no lock, so kitchenBatchNumber() is meant for a single thread.
qint64 kitchenLastBatchMs = 0;

// The text is encoded as UTF-8, so Arabic names fit as well. Level M lets a reader recover the
// content with roughly 15% of the code damaged.
platform::documents::QrCode kitchenEncode(const QString& text)
{
    return platform::documents::encodeQrCode(text.toUtf8(), QR_ECLEVEL_M);
}

// Draws the code's dark modules into a square, with a quiet zone of four modules.
void kitchenDrawQr(QPainter& p, const QString& text, const QRectF& box)
{
    const auto code = kitchenEncode(text);
    // When the text cannot be encoded nothing is drawn, not even the white ground, and the
    // caller's background stays as it was.
    if (!code)
        return;
    const int n = code->width;
    // The eight extra modules are the quiet zone, four on either side. A code 25 modules wide in a
    // box of 200 gives cells of 200 / 33, about 6.06, and starts about 24.2 in from the edge.
    const qreal cell = box.width() / (n + 8);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(box);
    p.setBrush(Qt::black);
    // libqrencode stores one byte a module, row by row, and only the lowest bit says dark or
    // light, hence the mask. Cells are drawn a hair larger than their pitch so that neighbouring
    // dark ones meet without a visible seam.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (code->data[y * n + x] & 1)
                p.drawRect(QRectF(
                    box.left() + (x + 4) * cell, box.top() + (y + 4) * cell, cell + 0.01, cell + 0.01));
    // Hands the painter back with the pen and brush it came with, since the PDF page goes on
    // drawing text with it.
    p.restore();
}

QLineEdit* kitchenField(QWidget* parent, const QString& hint)
{
    auto* f = new QLineEdit(parent);
    f->setPlaceholderText(hint);
    return f;
}

QWidget* kitchenLabelled(const QString& label, QWidget* input, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* c = new QVBoxLayout(w);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(4);
    c->addWidget(invLabel(label, colmera::scheme().secondaryText, 12, true, w));
    // Moves the field from its former parent into this wrapper. Qt hides a widget when its parent
    // changes, which is why rebuild() shows the fields again once the form is laid out.
    input->setParent(w);
    c->addWidget(input);
    return w;
}

QLabel* kitchenChip(const QString& t, const QColor& color, QWidget* parent)
{
    const QColor ink = invInk(color);
    auto* l = new QLabel(t, parent);
    // Plain text keeps Qt from reading the content as rich text if it happens to look like markup.
    l->setTextFormat(Qt::PlainText);
    paintTintedPill(l, ink, color, 0.12, 9, QStringLiteral("3px 10px"),
        QStringLiteral("font-size:12px;font-weight:700;"));
    return l;
}

QPushButton* kitchenButton(const QString& label, bool filled, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setCursor(Qt::PointingHandCursor);
    if (filled)
        paintSolidButton(b, kKitchenAccent.name(), 10, QStringLiteral("padding:10px 16px;font-weight:600;"),
            colmera::strongLine.name());
    else
        paintOutline(b, invInk(kKitchenAccent), 10, QStringLiteral("padding:9px 16px;font-weight:600;"));
    return b;
}

// The local time cut to whole seconds, so 14:05:09.731 becomes 14:05:09.
QDateTime kitchenNow()
{
    const QDateTime n = platform::clock().nowLocal();
    return QDateTime(n.date(), QTime(n.time().hour(), n.time().minute(), n.time().second()));
}

} // namespace

// Builds "BT-", the local day, and the last eight digits of the millisecond count. Eight digits
// cover 100,000 seconds, about 27.8 hours, which is longer than a day, so the clock alone does not
// bring the same tail round twice under one date.
QString kitchenBatchNumber(const QDateTime& localNow)
{
    qint64 ms = localNow.toMSecsSinceEpoch();
    // Two calls in the same millisecond, or a clock that was set back, would repeat a number; the
    // count then goes on from the last one used. After 1700000000123, a second call at that same
    // moment uses 1700000000124, whose tail is 00000124.
    if (ms <= kitchenLastBatchMs)
        ms = kitchenLastBatchMs + 1;
    kitchenLastBatchMs = ms;
    return QStringLiteral("BT-") + localNow.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-')
        + QStringLiteral("%1").arg(ms % 100000000LL, 8, 10, QLatin1Char('0'));
}

// Written without seconds or a zone. kitchenExpiryState() reads such a text back as local time.
QString kitchenMomentText(const QDateTime& local)
{
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm"));
}

// The same object is inserted as the log row and encoded in the QR code, so a change to its keys
// affects both the table and what a scan returns. Fields left blank go in as empty strings and not
// as null.
Json kitchenLabelObject(const QString& batch, const QString& name, const QDateTime& production,
    const QDateTime& expiry, const QString& quantity, const QString& chef, const QString& notes)
{
    Json o = Json::object();
    // label_id and batch carry the same text.
    o["label_id"] = batch.toStdString();
    o["name"] = name.toStdString();
    o["batch"] = batch.toStdString();
    o["production_date"] = kitchenMomentText(production).toStdString();
    o["expiry_date"] = kitchenMomentText(expiry).toStdString();
    o["quantity"] = quantity.toStdString();
    o["chef"] = chef.toStdString();
    o["notes"] = notes.toStdString();
    return o;
}

// dump() without an indent writes one compact line, which keeps the QR code smaller than
// spaced-out JSON would.
QString kitchenLabelQrText(const Json& label)
{
    return QString::fromStdString(label.dump());
}

// Sorts a stored expiry into expired, expiring within a day, or neutral. A text that cannot be
// read as a moment counts as neutral, so a label without an expiry raises no warning.
KitchenExpiry kitchenExpiryState(const QString& expiry, const QDateTime& localNow)
{
    QDateTime at = QDateTime::fromString(expiry, Qt::ISODate);
    // A second try with the exact pattern kitchenMomentText() writes, for a text the ISO reader
    // turned down.
    if (!at.isValid())
        at = QDateTime::fromString(expiry, QStringLiteral("yyyy-MM-ddTHH:mm"));
    if (!at.isValid())
        return KitchenExpiry::Neutral;
    // Rebuilt from its date and time as a plain local moment, the same way a text without a zone
    // is read.
    const QDateTime now(localNow.date(), localNow.time());
    if (at < now)
        return KitchenExpiry::Expired;
    // The division drops the fraction: 23 hours 59 minutes counts as 23 and is expiring, while
    // exactly 24 hours is neutral. An expiry equal to now is not yet expired and lands here with
    // 0.
    if (now.secsTo(at) / 3600 < 24)
        return KitchenExpiry::Expiring;
    return KitchenExpiry::Neutral;
}

// Day before month, with no leading zeros. Used on the printed label and on the date buttons; the
// chips use the shorter form without the year.
QString kitchenDayText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("d/M/yyyy"));
}

QString kitchenDayMonthText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("d/M"));
}

QImage kitchenQrImage(const QString& text, int pixels)
{
    QImage img(pixels, pixels, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled first. If the text cannot be encoded
    // the result is this plain white square.
    img.fill(Qt::white);
    QPainter p(&img);
    kitchenDrawQr(p, text, QRectF(0, 0, pixels, pixels));
    return img;
}

// Measures all lines first and draws them afterwards, because the page is cut to the height of its
// content and that is known only once the text has been wrapped. Both passes go through fontOf and
// heightOf, so they agree on the size of each line.
QByteArray kitchenLabelPdf(const KitchenPrintLabel& label)
{
    platform::documents::ensureDocumentFonts();
    // Lengths are in points, 72 to the inch: 80 / 25.4 * 72 is 226.77. With both margins taken
    // off, 198.43 remains for the text.
    constexpr qreal width = 226.77; // 80 mm
    constexpr qreal margin = 14.17; // 5 mm
    const qreal inner = width - 2 * margin;
    struct Line {
        QString text;
        qreal size;
        bool bold;
        // The gap above the line. heightOf counts it in, and draw skips it before placing the
        // text.
        qreal before;
    };
    QList<Line> lines;
    // A label without a name still gets a heading, the word "Label".
    lines.push_back({ label.name.isEmpty() ? QStringLiteral("Label") : label.name, 15, true, 0 });
    lines.push_back({ QStringLiteral("Batch: ") + label.batch, 8, false, 3 });
    // Kept apart from the first list because the QR code goes between the two.
    QList<Line> after;
    after.push_back({ QStringLiteral("Made: ") + kitchenDayText(label.production), 9, false, 6 });
    after.push_back({ QStringLiteral("Expiry: ") + kitchenDayText(label.expiry), 11, true, 0 });
    // Chef and quantity are optional; when empty they take no line and the page gets shorter.
    if (!label.chef.isEmpty())
        after.push_back({ QStringLiteral("Chef: ") + label.chef, 8, false, 0 });
    if (!label.quantity.isEmpty())
        after.push_back({ QStringLiteral("Qty: ") + label.quantity, 8, false, 0 });
    auto fontOf = [](const Line& l) {
        QFont f(QStringLiteral("Cairo"));
        f.setPointSizeF(l.size);
        f.setBold(l.bold);
        return f;
    };
    // The height of 1000 is only room for wrapping; what counts is the height the wrapped text
    // really takes at the inner width.
    auto heightOf = [&](const Line& l) {
        const QFontMetricsF m(fontOf(l));
        return l.before
            + m.boundingRect(QRectF(0, 0, inner, 1000), Qt::AlignHCenter | Qt::TextWordWrap, l.text).height();
    };
    qreal contentHeight = 0;
    for (const Line& l : lines)
        contentHeight += heightOf(l);
    const bool qr = !label.qrText.isEmpty();
    // The gap of 6 and the square of 100 must match what the drawing pass adds below, or the page
    // height would no longer fit the content.
    if (qr)
        contentHeight += 6 + 100;
    for (const Line& l : after)
        contentHeight += heightOf(l);
    // Adds both margins and 4 points to spare, 32.34 in all, so content 200 high makes a page of
    // 232.34.
    const qreal pageHeight = contentHeight + 2 * margin + 4;

    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    {
        // Writer and painter live in a scope of their own because the document is completed when
        // they are destroyed, the painter first. The bytes in out are whole only after the closing
        // brace.
        QPdfWriter writer(&buffer);
        // At 72 dots to the inch one painter unit equals one point, so the measures above can be
        // used without conversion.
        writer.setResolution(72);
        writer.setTitle(QStringLiteral("Kitchen label"));
        writer.setCreator(QStringLiteral("Quillora"));
        // The page has no margins of its own, since the drawing code already keeps its distance
        // through margin.
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(width, pageHeight), QPageSize::Point),
            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter p(&writer);
        qreal y = margin;
        // Draws one line and moves y past it, so the calls must come in the order of the page from
        // top to bottom.
        auto draw = [&](const Line& l) {
            y += l.before;
            p.setFont(fontOf(l));
            p.setPen(Qt::black);
            // heightOf includes the gap, which y has already passed, so it is taken off again
            // here.
            const qreal h = heightOf(l) - l.before;
            p.drawText(QRectF(margin, y, inner, h), Qt::AlignHCenter | Qt::TextWordWrap, l.text);
            y += h;
        };
        for (const Line& l : lines)
            draw(l);
        if (qr) {
            y += 6;
            // Centred across the page: (226.77 - 100) / 2 puts the left edge at about 63.4.
            kitchenDrawQr(p, label.qrText, QRectF((width - 100) / 2, y, 100, 100));
            y += 100;
        }
        for (const Line& l : after)
            draw(l);
    }
    return out;
}

// Creates the five fields once and then draws the page. They must exist before
// _generateBatchNumber() and rebuild() run, as both use them.
KitchenLabelScreen::KitchenLabelScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("KitchenLabelScreen"));
    _production = kitchenNow();
    // The expiry starts at 48 hours, 172,800 seconds, after production; both can be changed in the
    // form.
    _expiry = _production.addSecs(48 * 3600);
    _col = screenColumn(this);
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Kitchen Labels")),
        app::tr(QStringLiteral("Central kitchen traceability")), nullptr, this));
    _name = kitchenField(this, app::tr(QStringLiteral("e.g. Alfredo Sauce")));
    _batch = kitchenField(this, app::tr(QStringLiteral("Auto-generated")));
    _batch->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    _quantity = kitchenField(this, app::tr(QStringLiteral("e.g. ")) + QStringLiteral("5kg"));
    _chef = kitchenField(this, app::tr(QStringLiteral("Name")));
    _notes = kitchenField(this, app::tr(QStringLiteral("Allergens, storage instructions...")));
    // Hidden until rebuild() has placed them, or they would float over the screen outside any
    // layout.
    for (QLineEdit* f : { _name, _batch, _quantity, _chef, _notes })
        f->hide();
    QPointer<KitchenLabelScreen> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_loadRecent();
    }));
    _generateBatchNumber();
    rebuild();
    // The task starts at once and runs on without its Task object; the form is usable while the
    // recent labels are still being read.
    _loadRecent();
}

void KitchenLabelScreen::say(const QString& text, const QColor& color)
{
    platform::ui::showSnackBar(this, text, color);
    emit message(text);
}

// Runs at the start, after a clash with a logged batch, and after each label made, so a fresh
// number is waiting in the field. The field stays editable, and whatever stands in it is what
// _generate() uses.
void KitchenLabelScreen::_generateBatchNumber()
{
    _batch->setText(kitchenBatchNumber(platform::clock().nowLocal()));
}

// Picking a day sets the time to midnight, so the time of day the screen opened with is dropped
// from the label.
void KitchenLabelScreen::setProductionDay(const QDate& day)
{
    _production = QDateTime(day, QTime(0, 0));
    rebuild();
}

void KitchenLabelScreen::setExpiryDay(const QDate& day)
{
    _expiry = QDateTime(day, QTime(0, 0));
    rebuild();
}

// Only the view changes. The fields keep their text, which helps with a run of similar labels, and
// the batch field already holds the number _generate() drew for the next one.
void KitchenLabelScreen::newLabel()
{
    _generated = false;
    rebuild();
}

KitchenPrintLabel KitchenLabelScreen::printLabel() const
{
    KitchenPrintLabel l;
    l.name = _name->text();
    // Once a label has been made its own batch counts, because the field has moved on to the next
    // number. Testing _generated as well keeps a batch that was left blank blank on paper, instead
    // of printing the number meant for the next label.
    l.batch = _generatedBatch.isEmpty() && !_generated ? _batch->text() : _generatedBatch;
    l.qrText = _qrText;
    l.production = _production;
    l.expiry = _expiry;
    l.chef = _chef->text();
    l.quantity = _quantity->text();
    return l;
}

// Builds a complete new page from the current state and swaps it in at the end. The fields have to
// leave the old page first: as its children they would be destroyed along with it, and the member
// pointers would dangle.
void KitchenLabelScreen::rebuild()
{
    // The form's inputs live across rebuilds: take them out of the page going away.
    for (QLineEdit* f : { _name, _batch, _quantity, _chef, _notes }) {
        f->setParent(this);
        f->hide();
    }
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(12);
    QPointer<KitchenLabelScreen> self(this);
    if (!_generated) {
        auto* form = new QWidget;
        auto* fc = new QVBoxLayout(form);
        fc->setContentsMargins(0, 0, 0, 0);
        fc->setSpacing(10);
        fc->addWidget(invLabel(app::tr(QStringLiteral("New Label")), colmera::scheme().ink, 16, true, form));
        fc->addWidget(kitchenLabelled(app::tr(QStringLiteral("Product Name")), _name, form));
        fc->addWidget(kitchenLabelled(app::tr(QStringLiteral("Batch Number")), _batch, form));
        auto* pair = new QHBoxLayout;
        pair->addWidget(kitchenLabelled(app::tr(QStringLiteral("Quantity")), _quantity, form));
        pair->addWidget(kitchenLabelled(app::tr(QStringLiteral("Chef/Prepared by")), _chef, form));
        fc->addLayout(pair);
        auto* dates = new QHBoxLayout;
        // The same code makes both date buttons, production first and expiry second; the captured
        // flag tells the handler which date to change.
        for (const bool isExpiry : { false, true }) {
            auto* box = kitchenButton(
                app::tr(isExpiry ? QStringLiteral("Expiry Date") : QStringLiteral("Production Date"))
                    + QStringLiteral("\n") + kitchenDayText(isExpiry ? _expiry : _production),
                false, form);
            box->setObjectName(
                isExpiry ? QStringLiteral("kitchenExpiry") : QStringLiteral("kitchenProduction"));
            connect(box, &QPushButton::clicked, this, [self, isExpiry] {
                if (!self)
                    return;
                const QDate now = platform::clock().nowLocal().date();
                const QDate current = (isExpiry ? self->_expiry : self->_production).date();
                // Offers the days from yesterday to 365 days ahead.
                const auto picked = platform::ui::pickDate(self, current, now.addDays(-1), now.addDays(365),
                    app::tr(isExpiry ? QStringLiteral("Expiry Date") : QStringLiteral("Production Date")),
                    app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
                // Cancelling gives no date. The screen is tested once more because it may have
                // been closed while the picker was open.
                if (!self || !picked)
                    return;
                if (isExpiry)
                    self->setExpiryDay(*picked);
                else
                    self->setProductionDay(*picked);
            });
            dates->addWidget(box);
        }
        fc->addLayout(dates);
        fc->addWidget(kitchenLabelled(app::tr(QStringLiteral("Notes (optional)")), _notes, form));
        auto* go
            = kitchenButton(QStringLiteral("▦  ") + app::tr(QStringLiteral("Generate Label")), true, form);
        go->setObjectName(QStringLiteral("kitchenGenerate"));
        // _generate() redraws right after raising the flag, so the button is greyed out while the
        // label is being logged.
        go->setEnabled(!_generating);
        connect(go, &QPushButton::clicked, this, [self] {
            if (self)
                self->_generate();
        });
        fc->addWidget(go);
        AppCard::Options o;
        col->addWidget(new AppCard(form, o));
        // Moving a field to a new parent hid it, so the fields are shown once they are in place.
        for (QLineEdit* f : { _name, _batch, _quantity, _chef, _notes })
            f->show();
    } else {
        auto* card = new QWidget;
        auto* lc = new QVBoxLayout(card);
        lc->setContentsMargins(0, 0, 0, 0);
        lc->setSpacing(8);
        auto* done = invLabel(app::tr(QStringLiteral("Label Generated!")), kKitchenGreen, 16, true, card);
        done->setAlignment(Qt::AlignHCenter);
        lc->addWidget(done);
        auto* qr = new QLabel(card);
        qr->setObjectName(QStringLiteral("kitchenQr"));
        const qreal dpr = devicePixelRatioF();
        // The code is rendered in device pixels and then marked with the ratio, which keeps it
        // sharp: at a ratio of 1.5 the image is 300 pixels wide and still takes up 200 units.
        QPixmap pm = QPixmap::fromImage(kitchenQrImage(_qrText, int(200 * dpr)));
        pm.setDevicePixelRatio(dpr);
        qr->setPixmap(pm);
        qr->setFixedSize(200, 200);
        lc->addWidget(qr, 0, Qt::AlignHCenter);
        auto* name = invLabel(_name->text(), colmera::scheme().ink, 15, true, card);
        name->setAlignment(Qt::AlignHCenter);
        lc->addWidget(name);
        // Shows the stored batch and not the field's text, which is already the number for the
        // next label.
        auto* batch = invLabel(
            app::tr(QStringLiteral("Batch: ")) + _generatedBatch, colmera::scheme().secondaryText, 12, false, card);
        batch->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        batch->setAlignment(Qt::AlignHCenter);
        lc->addWidget(batch);
        auto* chips = new QHBoxLayout;
        chips->addStretch();
        chips->addWidget(
            kitchenChip(app::tr(QStringLiteral("Made: ")) + kitchenDayMonthText(_production), kKitchenBlue, card));
        chips->addWidget(
            kitchenChip(app::tr(QStringLiteral("Exp: ")) + kitchenDayMonthText(_expiry), kKitchenRed, card));
        chips->addStretch();
        lc->addLayout(chips);
        auto* buttons = new QHBoxLayout;
        auto* again = kitchenButton(app::tr(QStringLiteral("New Label")), false, card);
        connect(again, &QPushButton::clicked, this, [self] {
            if (self)
                self->newLabel();
        });
        auto* print = kitchenButton(app::tr(QStringLiteral("Print")), true, card);
        print->setObjectName(QStringLiteral("kitchenPrint"));
        connect(print, &QPushButton::clicked, this, [self] {
            if (self)
                self->_printLabel();
        });
        buttons->addWidget(again);
        buttons->addWidget(print);
        lc->addLayout(buttons);
        col->addWidget(new AppCard(card, AppCard::Options {}));
    }
    // The heading is left out along with the list while there is nothing to show, whether the log
    // is empty or still being read.
    if (!_recent.empty()) {
        col->addWidget(
            invLabel(app::tr(QStringLiteral("Recent Labels")), colmera::scheme().ink, 15, true, page));
        // Taken once, so all rows are judged against the same moment.
        const QDateTime now = platform::clock().nowLocal();
        for (const Json& r : _recent) {
            const QString expiry = rowText(r, "expiry_date");
            const KitchenExpiry state = kitchenExpiryState(expiry, now);
            const QColor tone = state == KitchenExpiry::Expired ? kKitchenRed
                : state == KitchenExpiry::Expiring              ? kKitchenAmber
                                                                : kKitchenGrey;
            auto* inner = new QWidget;
            auto* h = new QHBoxLayout(inner);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(invLabel(QStringLiteral("▦"), kKitchenAccent, 20, true, inner));
            auto* mid = new QVBoxLayout;
            mid->addWidget(invLabel(rowText(r, "name"), colmera::scheme().ink, 14, true, inner));
            auto* b = invLabel(
                app::tr(QStringLiteral("Batch: ")) + rowText(r, "batch"), colmera::scheme().mutedText, 11, false, inner);
            b->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            mid->addWidget(b);
            h->addLayout(mid, 1);
            // The first ten characters are the date part of the stored text. A null expiry shows a
            // dash.
            const QString shown = rowField(r, "expiry_date").is_null() ? QStringLiteral("—") : expiry.left(10);
            // The mark repeats in a sign what the colour says, so the state can be read without
            // telling the colours apart.
            const QString mark = state == KitchenExpiry::Expired ? QStringLiteral("⚠ ")
                : state == KitchenExpiry::Expiring               ? QStringLiteral("◷ ")
                                                                 : QString();
            auto* exp = invLabel(mark + app::tr(QStringLiteral("Exp: ")) + shown, tone, 12, true, inner);
            exp->setObjectName(QStringLiteral("kitchenRecentExpiry"));
            h->addWidget(exp);
            AppCard::Options o;
            o.padding = { 12, 10, 12, 10 };
            // Expired and expiring labels have a border in their warning colour; the others have
            // the ordinary line of the light or dark scheme.
            o.borderColor = state == KitchenExpiry::Neutral
                ? (colmera::scheme().dark ? colmera::scheme().line : colmera::line)
                : tone;
            col->addWidget(new AppCard(inner, o));
        }
    }
    col->addStretch();
    stockSwapBody(_col, _body, stockScroll(page, this));
}

// Reads the ten newest labels. The redraw that follows can come while the user is typing, and the
// text survives because the fields are carried over.
QCoro::Task<> KitchenLabelScreen::_loadRecent()
{
    QPointer<KitchenLabelScreen> self(this);
    try {
        const Json answer = co_await platform::backend::BackendClient::instance()
                                .from(QStringLiteral("kitchen_labels"))
                                .select(QStringLiteral("id, name, batch, expiry_date"))
                                .order(QStringLiteral("created_at"), platform::backend::SortOrder::Descending)
                                .limit(10)
                                .execute();
        if (!self)
            co_return;
        self->_recent = rowsOf(answer);
        self->rebuild();
        emit self->recentLoaded();
    } catch (...) {
        // A failed read leaves the former list in place without a message. The signal is still
        // sent, so a listener learns that the attempt is over.
        if (self)
            emit self->recentLoaded();
    }
}

// Checks the batch against the log, inserts the label, and shows it with its QR code. A failed
// insert is reported but does not hold the label back: the code carries all the data itself, so
// the kitchen can go on working.
QCoro::Task<> KitchenLabelScreen::_generate()
{
    QPointer<KitchenLabelScreen> self(this);
    // Without a name nothing happens. The flag keeps a second call from logging the same label
    // twice while the first is still waiting.
    if (_name->text().isEmpty() || _generating)
        co_return;
    // Batch and label are fixed before the first wait, so edits made in the meantime do not reach
    // the row or the code.
    const QString batch = _batch->text();
    const Json label = kitchenLabelObject(
        batch, _name->text(), _production, _expiry, _quantity->text(), _chef->text(), _notes->text());
    const QString qr = kitchenLabelQrText(label);
    _generating = true;
    rebuild();
    auto& db = platform::backend::BackendClient::instance();
    // Stays empty when the insert fails or returns no row.
    QString insertedId;
    try {
        // A batch number already on a logged label is not used twice.
        if (!batch.isEmpty()) {
            // One hit is enough to know the batch is taken. A blank batch is not looked up.
            const Json same = co_await db.from(QStringLiteral("kitchen_labels"))
                                  .select(QStringLiteral("id"))
                                  .eq(QStringLiteral("batch"), batch)
                                  .limit(1)
                                  .execute();
            if (!self)
                co_return;
            if (!rowsOf(same).empty()) {
                // Leaves before anything is inserted. The form comes back with its other entries
                // intact and a new number in the batch field, so the user can simply generate
                // again.
                self->_generating = false;
                self->_generateBatchNumber();
                self->rebuild();
                self->say(app::tr(QStringLiteral("Batch ")) + batch
                        + app::tr(QStringLiteral(" is already on a label — a new batch number was drawn")),
                    colmera::danger);
                co_return;
            }
        }
        const Json answer = co_await db.from(QStringLiteral("kitchen_labels"))
                                .insert(label)
                                .select(QStringLiteral("id"))
                                .execute();
        const Rows rows = rowsOf(answer);
        if (!rows.empty())
            insertedId = rowText(rows.front(), "id");
    } catch (...) {
        // Reached when either the lookup or the insert fails. Control then goes on below and the
        // label is shown anyway.
        const QString why = failureOwnText(std::current_exception());
        if (self)
            self->say(failureLine(QStringLiteral("Label not saved to log: "), why), colmera::danger);
    }
    if (!self)
        co_return;
    // The whole result is in place before rebuild() runs, because the finished view reads _qrText
    // and _generatedBatch.
    self->_generating = false;
    self->_generated = true;
    self->_qrText = qr;
    self->_generatedBatch = batch;
    self->_generatedId = insertedId;
    // Prepares the field for the next label; the one on display keeps its batch in
    // _generatedBatch.
    self->_generateBatchNumber();
    self->rebuild();
    // Reads the log again, so the new label can appear among the recent ones.
    co_await self->_loadRecent();
}

// Builds the PDF from printLabel() at the moment of printing. The result is true only if the job
// was accepted and the screen is still there; otherwise no message is shown.
QCoro::Task<bool> KitchenLabelScreen::_printLabel()
{
    QPointer<KitchenLabelScreen> self(this);
    const QByteArray pdf = kitchenLabelPdf(printLabel());
    const bool accepted = platform::documents::printPdf(this, pdf, QStringLiteral("Kitchen label"));
    if (!self || !accepted)
        co_return false;
    // The log keeps what was made, not what was printed: nothing is written here.
    self->say(QStringLiteral("Label sent to the printer"), kKitchenGreen);
    co_return true;
}

QUILLORA_REGISTER_SCREEN(KitchenLabelScreen)

} // namespace app
