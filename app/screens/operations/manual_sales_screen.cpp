/*
 * Lets a user type in a branch's sales for one day, attach a receipt photo, look over the last 14
 * days and export a PDF. Form text passes through plain rule functions that give either a JSON row
 * or a refusal tied to a field, and prepareSave turns that into a self-contained job. The _save
 * coroutine then checks the stored day, uploads the photo, upserts the row and reloads the list.
 * The flags _saving and _exporting keep a second run out and drive the buttons. After a wait, the
 * coroutines test a guarded pointer, since the screen may have been destroyed meanwhile.
 */
#include "app/screens/operations/manual_sales_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/number_field.h"
#include "app/core/widgets/qc_kit.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/operations/daily_sales_pdf.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/media_type.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/section_title.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/documents/export_files.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spinner.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

const QString& manualReceiptBucket()
{
    static const QString b = QStringLiteral("settlement-receipts");
    return b;
}

platform::ui::TextBlock* manualText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

// The look of every field of the form: filled, no outline, rounded, the hint inside.
void manualFieldLook(QLineEdit* e)
{
    e->setMinimumHeight(42);
    paintField(e,
        { .kinds = QStringLiteral("QLineEdit"), .ground = colmera::scheme().field, .ink = colmera::scheme().ink,
            .radius = 10, .padding = QStringLiteral("0 12px") });
}

// A typed number: empty counts as 0, anything else must read in full.
struct ManualTyped {
    // Holds 0 for an empty field and nothing when the text can't be read, so callers test bad
    // before they dereference it.
    std::optional<double> value;
    bool bad = false;
};
ManualTyped manualTyped(const QString& text)
{
    // Text made only of spaces counts as empty too, so it reads as 0 and not as a bad number.
    if (text.trimmed().isEmpty())
        return { 0.0, false };
    // Parsed under signed rules because manualSalesRowOf tests the sign itself and has a separate
    // message for negatives.
    const std::optional<double> v = numberValue(text, NumberRules::signedAmount());
    return { v, !v.has_value() };
}

// The label is the English text used as translation key; name is the object name of the input at
// fault. prepareSave looks the input up by that name, so it must match the one given to _num in
// the constructor.
ManualSalesRefusal manualBadNumber(const char* label, const char* name)
{
    return { app::tr(QString::fromUtf8(label)) + QStringLiteral(": ")
            + app::tr(QStringLiteral("type a plain number without commas, e.g. 1250 or 1250.50")),
        QString::fromLatin1(name) };
}

// What the point of sale wrote beside the total (its category split, tax, service and
// discount), zeroed when a typed day replaces a synced one: the day then reads as typed
// and a later correction does not ask again.
void manualClearSplit(Json& row)
{
    // Includes the five columns salesRowIsPosSynced tests. A column added to that test has to be
    // zeroed here as well, or a replaced day would still read as synced.
    for (const char* c : { "food_revenue", "beverage_revenue", "shisha_revenue", "dessert_revenue",
             "tax_amount", "service", "discount_amount" })
        row[c] = 0;
}

ManualSalesRefusal manualNegative(const char* label, const char* name)
{
    return { app::tr(QString::fromUtf8(label)) + QStringLiteral(": ")
            + app::tr(QStringLiteral("can't be negative")),
        QString::fromLatin1(name) };
}

} // namespace

// The receipt tile's picture: the placeholder line, or the photo covering the tile.
class ManualReceiptPreview : public QWidget {
public:
    explicit ManualReceiptPreview(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(52);
    }
    // A null image, which is also what undecodable bytes give, brings back the low placeholder
    // tile; a photo gets the taller one.
    void setImage(const QImage& image)
    {
        _image = image;
        setFixedHeight(_image.isNull() ? 52 : 140);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(clip, colmera::scheme().field);
        if (_image.isNull()) {
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            // Mirrored by hand for right-to-left. In a tile 300 wide the icon then starts at 260
            // and the label spans 12 to 252; left-to-right the icon starts at 16 and the label
            // spans 48 to 288.
            const QRect icon(rtl ? width() - 40 : 16, (height() - 22) / 2, 22, 22);
            platform::ui::paintGlyph(p, icon, platform::ui::Glyph::Gallery, colmera::scheme().green);
            p.setPen(colmera::scheme().secondaryText);
            QFont f = font();
            f.setPointSizeF(10.5);
            p.setFont(f);
            const QRect label
                = rtl ? QRect(12, 0, width() - 60, height()) : QRect(48, 0, width() - 60, height());
            // AlignAbsolute stops Qt from swapping left and right again in a right-to-left layout,
            // as the side has already been chosen here.
            p.drawText(label, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute,
                app::tr(QStringLiteral("Attach receipt / Z-report photo (optional)")));
            return;
        }
        // Scaled to cover the tile, cropped rather than letterboxed.
        p.setClipPath(clip);
        // Expanding keeps the proportions and lets one side overflow. A 1600x1200 photo in a
        // 300x140 tile becomes 300x225, so the box starts at y = -42.5 and the clip cuts an equal
        // strip off top and bottom.
        const QSizeF target = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF box((width() - target.width()) / 2, (height() - target.height()) / 2, target.width(),
            target.height());
        p.drawImage(box, _image);
    }

private:
    QImage _image;
};

// --- rules

std::variant<Json, ManualSalesRefusal> manualSalesRowOf(const ManualSalesForm& form)
{
    // The checks run in a fixed order and the first failure is returned, so the user sees one
    // refusal at a time.
    const ManualSalesRefusal missing { app::tr(QStringLiteral("Pick a branch and enter the day's total")),
        QStringLiteral("totalField") };
    // Same words as a missing total, but with no field name, so prepareSave shows them in a snack
    // bar and not under an input.
    if (!form.branchId || form.branchId->isEmpty())
        return ManualSalesRefusal { missing.message, {} };
    const ManualTyped total = manualTyped(form.total);
    if (total.bad)
        return manualBadNumber("Total sales", "totalField");
    // An empty, zero or negative total ends here, which is why the total has no negative check
    // below. Written as a negated comparison, it would refuse NaN as well.
    if (!(total.value.value_or(0) > 0))
        return missing;
    const ManualTyped guests = manualTyped(form.guests);
    // A guest count past 2^53 is no count a row can hold.
    if (guests.bad || std::abs(guests.value.value_or(0)) > 9007199254740992.0)
        return manualBadNumber("Guests", "guestsField");
    const ManualTyped cash = manualTyped(form.cash);
    if (cash.bad)
        return manualBadNumber("Cash", "cashField");
    const ManualTyped card = manualTyped(form.card);
    if (card.bad)
        return manualBadNumber("Card", "cardField");
    // The sign checks come after all the parsing, so every value is known to be set when
    // dereferenced. With guests "-3" and card "abc", the card is reported first.
    if (*guests.value < 0)
        return manualNegative("Guests", "guestsField");
    if (*cash.value < 0)
        return manualNegative("Cash", "cashField");
    if (*card.value < 0)
        return manualNegative("Card", "cardField");
    Json row = Json::object();
    row["branch_id"] = platform::toUtf8(*form.branchId);
    row["date"] = platform::toUtf8(form.day);
    row["amount"] = *total.value;
    // The 2^53 limit tested above keeps this conversion within range; casting a double too large
    // for the integer type is undefined behaviour.
    row["covers"] = std::int64_t(roundHalfAway(*guests.value));
    row["cash"] = *cash.value;
    row["card"] = *card.value;
    const QString notes = form.notes.trimmed();
    // The key is written even without a note, as null and not as an empty string. The receipt path
    // is different: _save adds that key only when there is a photo.
    row["notes"] = notes.isEmpty() ? Json(nullptr) : Json(platform::toUtf8(notes));
    return row;
}

// One positive category or tax figure is enough to call the day synced. The selects in _loadRecent
// and _save name these five columns because this test reads them, so the three places have to
// change together.
bool salesRowIsPosSynced(const Json& row)
{
    for (const char* c :
        { "food_revenue", "beverage_revenue", "shisha_revenue", "dessert_revenue", "tax_amount" })
        if (rowNumber(row, c) > 0)
            return true;
    return false;
}

// The name depends only on tenant, branch, day and extension, so a second photo of the same type
// for the same day gets the same name and replaces the first. A different extension gives a
// separate object.
QString manualReceiptObjectName(
    const QString& tenantId, const QString& branchId, const QString& day, const QString& extension)
{
    using platform::documents::safeFileName;
    return QStringLiteral("manual/") + safeFileName(tenantId, 64) + QLatin1Char('/')
        + safeFileName(branchId + QLatin1Char('_') + day + QLatin1Char('.') + extension, 120);
}

// --- the screen

ManualSalesScreen::ConfirmOverwrite& ManualSalesScreen::confirmOverwrite()
{
    // Returned by reference, so the question can be swapped for another callable, for instance one
    // that answers without a dialog. The object is static: a replacement applies to every instance
    // of the screen until it is set again.
    static ConfirmOverwrite f = [](QWidget* parent, const QString& day) {
        return platform::ui::confirm(parent, app::tr(QStringLiteral("Replace the point-of-sale figures?")),
            app::tr(
                QStringLiteral("This day already holds the figures synced from the point of sale for this branch. Saving replaces them with what you typed for "))
                + day + QLatin1Char('.'),
            app::tr(QStringLiteral("Replace")), app::tr(QStringLiteral("Cancel")),
            platform::ui::ConfirmTone::Destructive);
    };
    return f;
}

// Starts on the current business day and the first branch. With no branches _branchId stays unset,
// and loading and exporting return at once. The widgets must exist before the calls at the end,
// which write into them.
ManualSalesScreen::ManualSalesScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ManualSalesScreen"));
    _date = cairoBusinessToday();
    const QList<BranchEntry>& branches = AppState::instance().branches();
    if (!branches.isEmpty())
        _branchId = branches.front().id;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Top bar with the PDF action.
    auto* actions = new QWidget;
    auto* ah = new QHBoxLayout(actions);
    ah->setContentsMargins(0, 0, 0, 0);
    _pdfButton = new QToolButton(actions);
    _pdfButton->setObjectName(QStringLiteral("pdfButton"));
    _pdfButton->setText(QStringLiteral("PDF"));
    _pdfButton->setToolTip(app::tr(QStringLiteral("Last 30 days as PDF")));
    _pdfButton->setMinimumSize(44, 36);
    _pdfButton->setAutoRaise(true);
    paintLink(_pdfButton, colmera::scheme().accent, QStringLiteral("font-weight:700;"));
    // The callbacks capture this guarded pointer, which turns null when the screen is destroyed,
    // and test it before touching a member.
    QPointer<ManualSalesScreen> self(this);
    connect(_pdfButton, &QToolButton::clicked, this, [self] {
        if (self)
            self->_exportPdf();
    });
    ah->addWidget(_pdfButton);
    auto* pdfSpinner = new platform::ui::Spinner(colmera::scheme().accent, 20, 2.5, actions);
    // refreshButtons finds the spinner by this object name, as no member points to it; renaming
    // one without the other would leave it hidden during an export.
    pdfSpinner->setObjectName(QStringLiteral("pdfSpinner"));
    pdfSpinner->setVisible(false);
    ah->addWidget(pdfSpinner);
    outer->addWidget(new AppTopBar(QStringLiteral("Daily Sales"),
        QStringLiteral("Manual entry · with receipt original"), actions, this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 24);
    col->setSpacing(10);

    // The form.
    auto* form = new QWidget;
    auto* fc = new QVBoxLayout(form);
    fc->setContentsMargins(0, 0, 0, 0);
    fc->setSpacing(10);
    fc->addWidget(manualText(
        app::tr(QStringLiteral("Branch")), 11, QFont::DemiBold, colmera::scheme().mutedText, form));
    _branchPicker = new QComboBox(form);
    _branchPicker->setObjectName(QStringLiteral("branchPicker"));
    _branchPicker->setMinimumHeight(40);
    for (const BranchEntry& b : branches)
        _branchPicker->addItem(b.name, b.id);
    if (_branchId)
        _branchPicker->setCurrentIndex(_branchPicker->findData(*_branchId));
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
    // setBranch can move the picker without being called again.
    connect(_branchPicker, &QComboBox::activated, this, [self](int i) {
        if (self)
            self->setBranch(self->_branchPicker->itemData(i).toString());
    });
    fc->addWidget(_branchPicker);

    auto* dayRow = new QWidget(form);
    auto* dh = new QHBoxLayout(dayRow);
    dh->setContentsMargins(0, 6, 0, 6);
    dh->setSpacing(8);
    dh->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::Calendar, colmera::scheme().green, 18, dayRow));
    _dayLabel = new QLabel(dayRow);
    _dayLabel->setObjectName(QStringLiteral("dayLabel"));
    _dayLabel->setTextFormat(Qt::PlainText);
    paintInk(_dayLabel, colmera::scheme().ink, 0, 600);
    dh->addWidget(_dayLabel, 1);
    auto* dayTap = new core::Tappable(
        dayRow,
        [self] {
            if (!self)
                return;
            const QDate today = platform::clock().nowLocal().date();
            // The choice runs from 365 days back to the local date of today. The screen may go
            // away while the picker is open, so self is tested again; a cancelled pick leaves the
            // day as it was.
            const std::optional<QDate> picked
                = platform::ui::pickDate(self, QDate::fromString(self->_date, Qt::ISODate),
                    today.addDays(-365), today, app::tr(QStringLiteral("Business day")),
                    app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
            if (self && picked)
                self->setDay(picked->toString(Qt::ISODate));
        },
        8);
    dayTap->setObjectName(QStringLiteral("dayPicker"));
    fc->addWidget(dayTap);

    // The total is optional to its NumberField as well. That a total is required is decided in
    // manualSalesRowOf, whose refusal is then shown under this input.
    _total = _num(app::tr(QStringLiteral("Total sales")), "totalField", NumberRules::amount().optional());
    _guests = _num(app::tr(QStringLiteral("Guests")), "guestsField", NumberRules::amount().optional());
    _cash = _num(app::tr(QStringLiteral("Cash")), "cashField", NumberRules::amount().optional());
    _card = _num(app::tr(QStringLiteral("Card")), "cardField", NumberRules::amount().optional());
    // Places the parent of each edit, which is the NumberField wrapped around it. Adding the edit
    // itself would pull it out of that wrapper. Top alignment keeps the two inputs level when one
    // of them shows an error line.
    auto pair = [fc](QLineEdit* a, QLineEdit* b) {
        auto* h = new QHBoxLayout;
        h->setSpacing(10);
        h->addWidget(a->parentWidget(), 1, Qt::AlignTop);
        h->addWidget(b->parentWidget(), 1, Qt::AlignTop);
        fc->addLayout(h);
    };
    pair(_total, _guests);
    pair(_cash, _card);
    _notes = new QLineEdit(form);
    _notes->setObjectName(QStringLiteral("notesField"));
    _notes->setPlaceholderText(app::tr(QStringLiteral("Notes (optional)")));
    manualFieldLook(_notes);
    fc->addWidget(_notes);

    _preview = new ManualReceiptPreview(nullptr);
    auto* tile = new core::Tappable(
        _preview,
        [self] {
            if (self)
                self->_pickReceipt();
        },
        10);
    tile->setObjectName(QStringLiteral("receiptTile"));
    _receiptTile = tile;
    fc->addWidget(tile);

    _saveButton = new QPushButton(app::tr(QStringLiteral("Save day")), form);
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setFixedHeight(48);
    paintSolidButton(_saveButton, colmera::accent.name(), 12, QStringLiteral("font-weight:700;"),
        colmera::withOpacity(colmera::accent, 0.55).name(QColor::HexArgb));
    connect(_saveButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->_save();
    });
    fc->addWidget(_saveButton);
    AppCard::Options o;
    o.padding = QMargins(14, 14, 14, 14);
    col->addWidget(new AppCard(form, o, page));

    col->addWidget(new SectionTitle(app::tr(QStringLiteral("Last 14 days")), nullptr, page));
    auto* recent = new QWidget(page);
    recent->setObjectName(QStringLiteral("recentList"));
    _recentCol = new QVBoxLayout(recent);
    _recentCol->setContentsMargins(0, 0, 0, 0);
    _recentCol->setSpacing(8);
    col->addWidget(recent);
    col->addStretch();
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    // Fills the day label through the same path a picked day takes. The list is then drawn once
    // while still empty, so its "no entries" line stands until the first read answers.
    setDay(_date);
    rebuildRecent();
    refreshButtons();
    // The task is not awaited: the coroutine carries on by itself after the constructor returns.
    _loadRecent();
}

ManualSalesScreen::~ManualSalesScreen() = default;

// Returns the inner edit, not the wrapper. The NumberField becomes its parent widget, and the
// constructor, _numbers and prepareSave all go from edit to field through parentWidget().
QLineEdit* ManualSalesScreen::_num(const QString& hint, const char* name, const NumberRules& rules)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setPlaceholderText(hint);
    manualFieldLook(e);
    // A typed figure says what is wrong under itself.
    new NumberField(e, rules, this);
    return e;
}

QList<NumberField*> ManualSalesScreen::_numbers() const
{
    QList<NumberField*> out;
    for (QLineEdit* e : { _total, _guests, _cash, _card })
        out << qobject_cast<NumberField*>(e->parentWidget());
    return out;
}

// The id is stored before the reload because _loadRecent reads it from the member. An id the
// picker doesn't list is kept, but findData gives -1 and the picker then shows no selection.
void ManualSalesScreen::setBranch(const QString& id)
{
    _branchId = id;
    if (_branchPicker && _branchPicker->currentData().toString() != id)
        _branchPicker->setCurrentIndex(_branchPicker->findData(id));
    _loadRecent();
}

// Expects an ISO date such as 2024-03-05: the picker parses it back with Qt::ISODate and it goes
// into the row unchanged. In the label, U+202A opens the left-to-right run and U+202C closes it,
// so the two must stay paired.
void ManualSalesScreen::setDay(const QString& day)
{
    _date = day;
    // The date keeps its left-to-right order inside an Arabic line.
    _dayLabel->setText(app::tr(QStringLiteral("Business day")) + QStringLiteral(": ") + QChar(0x202A) + _date
        + QChar(0x202C));
}

void ManualSalesScreen::_pickReceipt()
{
    QPointer<ManualSalesScreen> self(this);
    platform::ui::BottomSheet* sheet = core::showQcSourceSheet(this, app::tr(QStringLiteral("Camera")),
        app::tr(QStringLiteral("Photo gallery")), app::tr(QStringLiteral("Receipt photo")),
        [self](std::optional<platform::pickers::ImageSource> source) {
            if (!self || !source)
                return;
            const std::optional<platform::pickers::PickedFile> picked
                = platform::pickers::pickers().pickImage(self, *source, 1600, 75);
            // Tested again because the screen can go away while the picker is open. Cancelling
            // keeps a photo attached earlier.
            if (self && picked)
                self->takeReceipt(picked->bytes);
        });
    // The sheet's panel follows the theme, so its words stay readable in the dark.
    if (sheet)
        sheet->setPanelColor(colmera::scheme().surface);
}

void ManualSalesScreen::takeReceipt(QByteArray bytes)
{
    // Decoded before the move, which may leave bytes empty. If the bytes are no image, the tile
    // keeps its placeholder while _photo still holds them, and the type check in prepareSave
    // decides whether they can be sent.
    _photoImage = QImage::fromData(bytes);
    _photo = std::move(bytes);
    refreshReceiptTile();
}

// Filled by position, so the order must follow the fields of ManualSalesForm. Most of them are
// plain strings, and swapping two would still compile.
ManualSalesForm ManualSalesScreen::currentForm() const
{
    return ManualSalesForm { _branchId, _date, _total->text(), _guests->text(), _cash->text(), _card->text(),
        _notes->text() };
}

// Branch, day and photo stay; _save drops the photo itself after a good write.
void ManualSalesScreen::clearForm()
{
    for (QLineEdit* e : { _total, _guests, _cash, _card, _notes })
        e->clear();
}

void ManualSalesScreen::refreshReceiptTile()
{
    _preview->setImage(_photo ? _photoImage : QImage());
}

// Derives the look of the buttons from _saving and _exporting alone, so it has to be called after
// either flag changes.
void ManualSalesScreen::refreshButtons()
{
    _saveButton->setEnabled(!_saving);
    _saveButton->setText(_saving ? app::tr(QStringLiteral("Saving…")) : app::tr(QStringLiteral("Save day")));
    _pdfButton->setVisible(!_exporting);
    if (auto* spinner = findChild<platform::ui::Spinner*>(QStringLiteral("pdfSpinner")))
        spinner->setVisible(_exporting);
}

QCoro::Task<> ManualSalesScreen::_loadRecent()
{
    if (!_branchId)
        co_return;
    QPointer<ManualSalesScreen> self(this);
    // Copied because the user may choose another branch while the read is under way.
    const QString branch = *_branchId;
    // Each read takes a new number and only the latest may fill the list. If branch A is read as 5
    // and a switch to B starts 6, A's late answer finds 6, not 5, and is dropped without a signal.
    const quint64 generation = ++_recentGeneration;
    try {
        // Going back 13 days and counting today gives the 14 days of the heading: on 20 March the
        // first day is 7 March.
        const Json answer
            = co_await platform::backend::BackendClient::instance()
                  .from(QStringLiteral("sales"))
                  .select(QStringLiteral("id, date, amount, covers, cash, card, notes, receipt_path, "
                                         "food_revenue, beverage_revenue, shisha_revenue, "
                                         "dessert_revenue, tax_amount"))
                  .eq(QStringLiteral("branch_id"), branch)
                  .gte(QStringLiteral("date"), cairoBusinessDaysAgo(13))
                  .order(QStringLiteral("date"), platform::backend::SortOrder::Descending)
                  .limit(20)
                  .execute();
        // Only the answer for the branch still chosen is shown.
        if (!self || generation != self->_recentGeneration)
            co_return;
        self->_recent = rowsOf(answer);
        self->rebuildRecent();
        // Sent after a failed read too, so a listener learns that the read is over, not that it
        // succeeded.
        emit self->recentLoaded();
    } catch (...) {
        // A failed read leaves the list as it was; the next branch change or save reads again.
        if (self && generation == self->_recentGeneration)
            emit self->recentLoaded();
    }
}

void ManualSalesScreen::rebuildRecent()
{
    // takeAt hands over the layout item, which is deleted at once. Its widget goes through
    // deleteLater, so it is destroyed only when control is back in the event loop.
    while (QLayoutItem* item = _recentCol->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    QWidget* holder = _recentCol->parentWidget();
    if (_recent.empty()) {
        auto* none = manualText(app::tr(QStringLiteral("No entries yet for this branch")), 13, QFont::Normal,
            colmera::scheme().mutedText, holder);
        none->setObjectName(QStringLiteral("noEntries"));
        none->setHAlign(Qt::AlignHCenter);
        _recentCol->addWidget(none);
        return;
    }
    for (const Json& r : _recent) {
        auto* inner = new QWidget;
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        auto* date = manualText(rowText(r, "date"), 14, QFont::Bold, colmera::scheme().ink, inner);
        date->setObjectName(QStringLiteral("recentDate"));
        h->addWidget(date);
        if (!rowText(r, "receipt_path").isEmpty()) {
            auto* mark
                = new platform::ui::GlyphWidget(platform::ui::Glyph::Gallery, colmera::success, 16, inner);
            mark->setObjectName(QStringLiteral("receiptMark"));
            h->addWidget(mark);
        }
        const bool synced = salesRowIsPosSynced(r);
        auto* source = new StatusChip(synced ? QStringLiteral("POS") : QStringLiteral("Manual"),
            synced ? colmera::scheme().green : colmera::scheme().secondaryText, inner);
        source->setObjectName(QStringLiteral("recentSource"));
        h->addWidget(source);
        h->addStretch();
        const double amount = rowNumber(r, "amount");
        // Whole amounts are shown without decimals and others with two: 1250 asks for 0 places,
        // 1250.5 for 2.
        auto* value = manualText(fmtEgp(amount, amount == std::floor(amount) ? 0 : 2), 14, QFont::Bold,
            colmera::scheme().accent, inner);
        value->setObjectName(QStringLiteral("recentAmount"));
        h->addWidget(value);
        auto* card = new AppCard(inner, holder);
        card->setObjectName(QStringLiteral("recent_") + rowText(r, "date"));
        _recentCol->addWidget(card);
    }
}

// Does all the checks that need no server and shows the message itself, so an empty result means
// the user has already been told. Nothing is written and the form stays as typed.
std::optional<ManualSaveJob> ManualSalesScreen::prepareSave()
{
    const ManualSalesForm form = currentForm();
    // Runs before the row is built, so the fields' own rules get to mark their inputs first.
    if (!NumberField::checkAll(_numbers()))
        return std::nullopt;
    std::variant<Json, ManualSalesRefusal> built = manualSalesRowOf(form);
    if (const auto* refusal = std::get_if<ManualSalesRefusal>(&built)) {
        // A refusal about one field shows under it; one about the form in a snack bar.
        QLineEdit* at = refusal->field.isEmpty() ? nullptr : findChild<QLineEdit*>(refusal->field);
        // Falls back to the snack bar when the refusal names no field, no edit has that name, or
        // the edit isn't wrapped in a NumberField.
        if (auto* number = at ? qobject_cast<NumberField*>(at->parentWidget()) : nullptr) {
            number->setError(refusal->message);
            at->setFocus();
        } else {
            platform::ui::showSnackBar(this, refusal->message, colmera::danger);
        }
        return std::nullopt;
    }
    ManualSaveJob job;
    job.form = form;
    job.row = std::get<Json>(std::move(built));
    if (_photo) {
        // The type is read from the bytes themselves, and both the upload's content type and the
        // extension in the object name come from this result.
        const std::optional<SniffedType> type = sniffImageType(*_photo);
        if (!type) {
            platform::ui::showSnackBar(this,
                app::tr(QStringLiteral("The attached file is not a photo. Pick a JPEG or PNG image.")),
                colmera::danger);
            return std::nullopt;
        }
        job.photo = *_photo;
        job.contentType = type->contentType;
        job.extension = type->extension;
    }
    return job;
}

// Once _saving is set, each way out that finds the screen still alive clears it, refreshes the
// buttons and emits saveFinished. Where the screen is gone, the coroutine returns without touching
// a member.
QCoro::Task<> ManualSalesScreen::_save()
{
    if (_saving)
        co_return; // one save at a time: a second tap while writing does nothing
    QPointer<ManualSalesScreen> self(this);
    std::optional<ManualSaveJob> prepared = prepareSave();
    if (!prepared)
        co_return;
    // The job lives in the coroutine frame, so typing or changing the day during a wait doesn't
    // alter what is saved. The form and photo references below point into it.
    const ManualSaveJob job = std::move(*prepared);
    const ManualSalesForm& form = job.form;
    Json row = job.row;
    const std::optional<QByteArray>& photo = job.photo;
    // No wait lies between the test at the top and this line, so a second tap can't slip in
    // between them.
    _saving = true;
    refreshButtons();
    auto& db = platform::backend::BackendClient::instance();
    bool ok = false;
    try {
        // A day the point of sale already filled is replaced only on confirmation.
        const Json existing
            = co_await db.from(QStringLiteral("sales"))
                  .select(QStringLiteral("id, food_revenue, beverage_revenue, shisha_revenue, "
                                         "dessert_revenue, tax_amount"))
                  .eq(QStringLiteral("branch_id"), *form.branchId)
                  .eq(QStringLiteral("date"), form.day)
                  .limit(1)
                  .execute();
        if (!self)
            co_return;
        const Rows found = rowsOf(existing);
        if (!found.empty() && salesRowIsPosSynced(found.front())) {
            // The question is asked while _saving is set, so the save button stays disabled behind
            // it. self is tested afterwards because the screen may have closed meanwhile.
            const bool replace = confirmOverwrite()(self, form.day);
            if (!self)
                co_return;
            if (!replace) {
                self->_saving = false;
                self->refreshButtons();
                platform::ui::showSnackBar(self,
                    app::tr(QStringLiteral("Not saved: the point-of-sale figures stay")),
                    colmera::scheme().secondaryText);
                emit self->saveFinished(false);
                co_return;
            }
            // The typed total now stands for the day: the synced split no longer adds up to it.
            manualClearSplit(row);
        }
        // The photo goes up before the row is written: an upload that throws skips the write, so
        // no row names a receipt that failed to arrive.
        if (photo) {
            const QString path
                = manualReceiptObjectName(AppState::tenantId(), *form.branchId, form.day, job.extension);
            platform::backend::UploadOptions up;
            up.contentType = job.contentType;
            up.cacheControl = QStringLiteral("3600");
            // Saving a day again can produce the same object name, so an existing object has to be
            // replaced and not refused.
            up.upsert = true;
            co_await db.storage(manualReceiptBucket()).upload(path, *photo, up);
            if (!self)
                co_return;
            row["receipt_path"] = platform::toUtf8(path);
        }
        Json rows = Json::array();
        rows.push_back(row);
        auto write = db.from(QStringLiteral("sales"));
        // Branch and date together identify a row, so saving the same day twice updates one row
        // and doesn't add a second.
        write.upsert(std::move(rows), QStringLiteral("branch_id,date"));
        co_await write.execute();
        if (!self)
            co_return;
        ok = true;
    } catch (...) {
        QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        // The prefix is cut off first because failureLine is given it again. "Could not save: no
        // network" becomes "no network" here, so the user doesn't read the prefix twice.
        const QString prefix = QStringLiteral("Could not save: ");
        if (why.startsWith(prefix))
            why = why.mid(prefix.size());
        self->_saving = false;
        self->refreshButtons();
        platform::ui::showSnackBar(self, failureLine(prefix, why), colmera::danger);
        emit self->saveFinished(false);
        co_return;
    }
    if (ok) {
        platform::ui::showSnackBar(
            self, app::tr(QStringLiteral("Saved")) + QStringLiteral(" · ") + form.day, colmera::success);
        self->clearForm();
        self->_photo.reset();
        self->_photoImage = QImage();
        self->refreshReceiptTile();
        // The save button stays disabled until the list has been read again, so saveFinished(true)
        // comes after the reload has ended. _loadRecent catches its own failures, so a failed
        // reload doesn't turn a good save into an error.
        co_await self->_loadRecent();
        if (!self)
            co_return;
        self->_saving = false;
        self->refreshButtons();
        emit self->saveFinished(true);
    }
}

QCoro::Task<> ManualSalesScreen::_exportPdf()
{
    // Export has its own flag, so it can run while a save is in progress, but not twice at once.
    if (!_branchId || _exporting)
        co_return;
    QPointer<ManualSalesScreen> self(this);
    _exporting = true;
    refreshButtons();
    QString branchName;
    // The name is looked up by id in the app's branch list; it stays empty if the id is not there.
    for (const BranchEntry& b : AppState::instance().branches())
        if (b.id == *_branchId) {
            branchName = b.name;
            break;
        }
    try {
        const QString path = co_await exportDailySalesPdf(*_branchId, branchName, this);
        if (!self)
            co_return;
        self->_lastExportPath = path;
        self->_exporting = false;
        self->refreshButtons();
        emit self->exportFinished(true);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        self->_exporting = false;
        self->refreshButtons();
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Export failed: "), why), colmera::danger);
        emit self->exportFinished(false);
    }
}

QUILLORA_REGISTER_SCREEN(ManualSalesScreen)

} // namespace app
