/*
 * Lists products with their barcodes, shows how many have one, and lets the user set a code by
 * typing, scanning, reading a photo or picking an online suggestion. The screen reads rows through
 * `_load`, filters them in memory and draws its body anew in `rebuild`; tapping a row opens a
 * sheet with a `BarcodeEditor` for it. The editor keeps the text and its source together, because
 * the source decides the stored status: a looked-up code is saved as unverified, one from another
 * source as confirmed. A successful save closes the sheet and reloads the list, so the row is not
 * patched in place. Work that waits holds a QPointer, since the widget may be gone when it
 * resumes.
 */
#include "app/screens/inventory/product_barcodes_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/inventory/stock_label_align.h"
#include "app/theme/area_colors.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/paged_query.h"
#include "app/utils/picture_codes.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/camera_scan_pane.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/query_builder.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/overlay.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>


namespace app {

namespace {

const QColor& kBarcodeAccent = colmera::accent;
const QColor& kBarcodeGrey = colmera::mutedText;
const QColor& kBarcodeAmber = colmera::warning;
const QColor& kBarcodeGreen = colmera::success;

QLabel* barcodePill(const QString& label, const QColor& color, QWidget* parent)
{
    const QColor ink = invInk(color);
    auto* l = new QLabel(label, parent);
    // Plain text, so markup characters in a label are shown as they are.
    l->setTextFormat(Qt::PlainText);
    paintTintedPill(
        l, ink, color, 0.12, 9, QStringLiteral("2px 9px"), QStringLiteral("font-size:11px;font-weight:700;"));
    return l;
}

QPushButton* barcodeButton(const QString& label, bool filled, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setCursor(Qt::PointingHandCursor);
    if (filled)
        paintSolidButton(b, kBarcodeAccent.name(), 10, QStringLiteral("padding:10px;font-weight:600;"),
            colmera::strongLine.name());
    else
        paintOutlineButton(b, kBarcodeAccent, 10, QStringLiteral("padding:8px 12px;font-weight:600;"), 1,
            colmera::barcodeOffInk.current(), colmera::strongLine);
    return b;
}

// The products whose name or code holds `search` (every product when empty), by
// English name, read page by page.
QCoro::Task<Rows> readProductBarcodes(QString search)
{
    using platform::backend::Condition;
    // A named routine: g++ 12 destroys a capturing temporary of a co_await twice, which
    // released the search text under the screen's own copy.
    const auto page = [search](int first, int last) -> QCoro::Task<Json> {
        // Each page builds its own query, so a range is set only once on it; the filter below has
        // to be added again for each page.
        auto q = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("product_master"))
                     .select(QStringLiteral("id, code, name_ar, name_en, department, unit, barcode, "
                                            "barcode_source, barcode_status"))
                     .order(QStringLiteral("name_en"), platform::backend::SortOrder::Ascending);
        if (!search.isEmpty()) {
            // The stars let the text stand anywhere in the field and ilike ignores case, so "rice"
            // also finds "Basmati Rice". A match in one of the three fields is enough.
            const QString pattern
                = QStringLiteral("*") + platform::backend::likeLiteral(search) + QStringLiteral("*");
            q.orWhere({ Condition::ilike(QStringLiteral("name_en"), pattern),
                Condition::ilike(QStringLiteral("name_ar"), pattern),
                Condition::ilike(QStringLiteral("code"), pattern) });
        }
        const Json rows = co_await q.range(first, last).execute();
        co_return rows;
    };
    // The lambda's coroutine reads `search` through the closure object, so `page` must outlive the
    // calls made on it. Awaiting here, instead of handing the task on, keeps it in this frame
    // until the last page is in.
    co_return co_await fetchAllRows(page);
}

} // namespace

// Both names are trimmed first, so one made of spaces counts as missing, and with both missing a
// dash stands in. The result is never empty; `lookup` also sends it as the query.
QString barcodeItemName(const Json& row)
{
    // The name in the language shown, else the other one.
    const QString en = rowText(row, "name_en").trimmed();
    const QString ar = rowText(row, "name_ar").trimmed();
    const QString first = appIsArabic() ? ar : en;
    const QString second = appIsArabic() ? en : ar;
    if (!first.isEmpty())
        return first;
    return second.isEmpty() ? QStringLiteral("—") : second;
}

// The summary, the "missing" filter and the list rows share this test, so their idea of a missing
// code agrees. Codes saved by the editor need no trimming here: barcodeSaveValues has trimmed them
// and stores null for a blank one.
bool barcodeHasCode(const Json& row)
{
    return !rowText(row, "barcode").isEmpty();
}

// Commas and round brackets are dropped wherever they stand: "Milk (1L), full" searches for "Milk
// 1L full". Text made only of these becomes empty, and readProductBarcodes then reads every
// product.
QString barcodeCleanSearch(const QString& text)
{
    QString s = text.trimmed();
    s.remove(QLatin1Char(','));
    s.remove(QLatin1Char('('));
    s.remove(QLatin1Char(')'));
    return s;
}

BarcodeSummary barcodeSummary(const Rows& rows)
{
    BarcodeSummary s;
    s.total = int(rows.size());
    for (const Json& r : rows) {
        if (barcodeHasCode(r))
            ++s.withCode;
        if (rowText(r, "barcode_status") == QLatin1String("unverified"))
            ++s.unverified;
    }
    // An empty list gives 0 instead of dividing by zero. With 2 codes in 3 rows the share is 66.67
    // and 67 is shown.
    s.coverage = s.total == 0 ? 0 : int(roundHalfAway(s.withCode * 100.0 / s.total));
    return s;
}

// Only "missing" and "unverified" leave rows out; any other value, "all" included, passes every
// row. The order of the rows is kept.
Rows barcodeVisible(const Rows& rows, const QString& filter)
{
    Rows out;
    for (const Json& r : rows) {
        if (filter == QLatin1String("missing") && barcodeHasCode(r))
            continue;
        if (filter == QLatin1String("unverified") && rowText(r, "barcode_status") != QLatin1String("unverified"))
            continue;
        out.push_back(r);
    }
    return out;
}

Json barcodeSaveValues(const QString& code, const QString& source)
{
    const QString t = code.trimmed();
    // A blank field clears the barcode: all three columns go to null together, so no source or
    // status is left behind without a code.
    if (t.isEmpty())
        return Json { { "barcode", nullptr }, { "barcode_source", nullptr }, { "barcode_status", nullptr } };
    // Only "lookup" gives "unverified", because a suggestion was matched by product name and still
    // has to be compared with the package. " 12345 " with source "scan" is stored as "12345",
    // confirmed.
    return Json { { "barcode", t.toStdString() }, { "barcode_source", source.toStdString() },
        { "barcode_status", source == QLatin1String("lookup") ? "unverified" : "confirmed" } };
}

// One text for both ways a lookup fails, a request that throws and an answer without a true `ok`.
// It stays English here because `lookup` passes it through the translation.
QString barcodeLookupUnavailable()
{
    return QStringLiteral("Lookup unavailable — try again later");
}

BarcodeLookup barcodeReadLookup(const Json& answer)
{
    BarcodeLookup out;
    // `ok` must be a real boolean true; a missing field or the text "true" counts as a failure.
    // The type is tested before get, which would throw on another type.
    if (!answer.is_object() || !rowField(answer, "ok").is_boolean() || !rowField(answer, "ok").get<bool>()) {
        out.message = barcodeLookupUnavailable();
        return out;
    }
    for (const Json& c : rowsOf(rowField(answer, "candidates")))
        out.suggestions.push_back({ rowText(c, "code"), rowText(c, "name"), rowText(c, "brands") });
    // An accepted answer without candidates is no failure and gets its own message. With
    // suggestions the message stays empty, and `refresh` then hides its label.
    if (out.suggestions.isEmpty())
        out.message = QStringLiteral("No online match found");
    return out;
}

// Decodes on the calling thread. The editor's photo path uses readPictureCodeOffThread instead, so
// the window stays responsive while a large picture is read.
std::optional<QString> barcodeFromImage(const QByteArray& bytes)
{
    return readPictureCode(QImage::fromData(bytes), PictureCode::any);
}

// --- the editor

BarcodeEditor::BarcodeEditor(Json row, QWidget* parent)
    : QWidget(parent)
    , _row(std::move(row))
{
    setObjectName(QStringLiteral("BarcodeEditor"));
    // The stored source is kept until the text changes: saving an untouched code that came from a
    // lookup leaves it unverified. A row without a source starts as "manual".
    _source
        = rowField(_row, "barcode_source").is_null() ? QStringLiteral("manual") : rowText(_row, "barcode_source");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(10);
    col->addWidget(stockSheetLabel(barcodeItemName(_row), colmera::ink, 17, true, this));
    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("barcodeField"));
    _field->setPlaceholderText(app::tr(QStringLiteral("Barcode / EAN")));
    // Only a hint for on-screen keyboards: letters can still be entered and are saved.
    _field->setInputMethodHints(Qt::ImhDigitsOnly);
    stockSheetFieldLook(_field, QStringLiteral("8px 12px"));
    _field->setText(rowText(_row, "barcode"));
    // textEdited fires for the user's typing but not for setText, so `useSuggestion` and
    // `useScanned` can fill the field without the source falling back to "manual". With
    // textChanged, suggestions would rely on the order of the two assignments.
    connect(_field, &QLineEdit::textEdited, this, [this](const QString&) {
        _source = QStringLiteral("manual");
        emit changed();
    });
    col->addWidget(_field);
    auto* buttons = new QHBoxLayout;
    auto* scanButton = barcodeButton(app::tr(QStringLiteral("Scan")), false, this);
    scanButton->setObjectName(QStringLiteral("barcodeScan"));
    connect(scanButton, &QPushButton::clicked, this, [this] { _scanPage(); });
    _lookupButton = barcodeButton(app::tr(QStringLiteral("Look up online")), false, this);
    QPointer<BarcodeEditor> self(this);
    connect(_lookupButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->lookup();
    });
    buttons->addWidget(scanButton);
    buttons->addWidget(_lookupButton);
    col->addLayout(buttons);
    _messageLabel = stockSheetLabel(QString(), colmera::mutedText, 12, false, this);
    _messageLabel->setWordWrap(true);
    col->addWidget(_messageLabel);
    _suggestionBox = new QWidget(this);
    // The layout installs itself on the widget given to it, which is why it needs no variable and
    // is reached through layout() below and in `refresh`.
    new QVBoxLayout(_suggestionBox);
    _suggestionBox->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_suggestionBox);
    _saveButton = barcodeButton(app::tr(QStringLiteral("Save")), true, this);
    _saveButton->setObjectName(QStringLiteral("barcodeSave"));
    connect(_saveButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->save();
    });
    col->addWidget(_saveButton);
    // Brings buttons and message into their idle state. The `changed` it emits reaches nobody yet,
    // since listeners can connect only after construction.
    refresh();
}

QString BarcodeEditor::barcodeText() const
{
    return _field->text();
}

// Does what typing would do: setText emits no textEdited, so the source has to be set here by
// hand.
void BarcodeEditor::typeText(const QString& t)
{
    _field->setText(t);
    _source = QStringLiteral("manual");
    refresh();
}

// A suggestion card knows only its index, and a new lookup empties the list, so the index is
// checked before use. Taking the code also sets the source that makes `save` store it as
// unverified.
void BarcodeEditor::useSuggestion(int index)
{
    if (index < 0 || index >= _suggestions.size())
        return;
    _field->setText(_suggestions.at(index).code);
    _source = QStringLiteral("lookup");
    refresh();
}

// Camera and photo both end here. A blank result leaves the text and its source as they were.
void BarcodeEditor::useScanned(const QString& code)
{
    if (code.trimmed().isEmpty())
        return;
    _field->setText(code.trimmed());
    _source = QStringLiteral("scan");
    refresh();
}

// The page reports a code or the wish for a photo by signal and then closes itself, and closing
// deletes it. The returned pointer is therefore good only while the page is open.
BarcodeScanPage* BarcodeEditor::_scanPage()
{
    auto* page = new BarcodeScanPage(this);
    page->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<BarcodeEditor> self(this);
    connect(page, &BarcodeScanPage::codeRead, this, [self](const QString& code) {
        if (self)
            self->useScanned(code);
    });
    connect(page, &BarcodeScanPage::photoChosen, this, [self] {
        if (self)
            self->scanPhoto();
    });
    page->open();
    return page;
}

QCoro::Task<> BarcodeEditor::scanPhoto()
{
    QPointer<BarcodeEditor> self(this);
    // Cancelling the picker ends here, before anything in the editor has changed.
    const auto picked = platform::pickers::pickers().pickFile(
        this, { QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)") });
    if (!picked)
        co_return;
    _message = app::tr(QStringLiteral("Reading the picture…"));
    refresh();
    const std::optional<QString> code = co_await readPictureCodeOffThread(picked->bytes, PictureCode::any);
    // The sheet may have been closed during the read, so this test has to come before any member
    // is touched.
    if (!self)
        co_return;
    // Cleared before `useScanned`, which redraws with whatever message is set; otherwise the
    // reading notice would stay beside the new code.
    _message.clear();
    if (code) {
        useScanned(*code);
        co_return;
    }
    _message = app::tr(QStringLiteral("No barcode found in that picture — type the code instead"));
    refresh();
}

// Draws buttons, message and suggestions from the members, so a method first sets its state and
// then calls this. The text field is left alone, which keeps the user's text and cursor. The
// closing `changed` lets the sheet fit its new height.
void BarcodeEditor::refresh()
{
    _lookupButton->setEnabled(!_lookingUp);
    _lookupButton->setText(_lookingUp ? QStringLiteral("…") : app::tr(QStringLiteral("Look up online")));
    _saveButton->setEnabled(!_saving);
    _saveButton->setText(_saving ? QStringLiteral("…") : app::tr(QStringLiteral("Save")));
    _messageLabel->setText(_message);
    _messageLabel->setVisible(!_message.isEmpty());
    QLayout* box = _suggestionBox->layout();
    // takeAt hands the item over but does not delete its widget, so both are freed here. The
    // widget goes by deleteLater because a tap on a card leads through `useSuggestion` back into
    // this loop, and the card must survive its own click handler.
    while (QLayoutItem* item = box->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (!_suggestions.isEmpty()) {
        box->addWidget(stockSheetLabel(app::tr(QStringLiteral("Suggestions (tap to use — please verify)")),
            colmera::secondaryText, 12, true, _suggestionBox));
        for (int i = 0; i < _suggestions.size(); ++i) {
            const BarcodeSuggestion& s = _suggestions.at(i);
            auto* inner = new QWidget;
            auto* c = new QVBoxLayout(inner);
            c->setContentsMargins(0, 0, 0, 0);
            c->addWidget(stockSheetLabel(s.name, colmera::ink, 13, true, inner));
            c->addWidget(
                stockSheetLabel(s.code + (s.brands.isEmpty() ? QString() : QStringLiteral(" · ") + s.brands),
                    colmera::mutedText, 11, false, inner));
            AppCard::Options o;
            o.padding = { 12, 8, 12, 8 };
            o.color = Qt::white;
            o.borderColor = colmera::line;
            QPointer<BarcodeEditor> self(this);
            // Captures the index, not the reference `s`, which would dangle once the list is
            // replaced.
            o.onTap = [self, i] {
                if (self)
                    self->useSuggestion(i);
            };
            box->addWidget(new AppCard(inner, o));
        }
    }
    stockAlignLabels(this);
    emit changed();
}

QCoro::Task<> BarcodeEditor::lookup()
{
    QPointer<BarcodeEditor> self(this);
    // A second call while one is running returns at once, so two answers cannot compete for the
    // list.
    if (_lookingUp)
        co_return;
    _lookingUp = true;
    _message.clear();
    // Emptied before the wait, so old suggestions cannot be tapped while new ones are on their
    // way.
    _suggestions.clear();
    refresh();
    // Declared outside the try so that success and failure share the tail below, which resets the
    // flag and redraws; a path that skipped it would leave the button disabled.
    BarcodeLookup result;
    try {
        Json body = Json::object();
        body["query"] = barcodeItemName(_row).toStdString();
        const Json answer = co_await platform::backend::BackendClient::instance().invoke(
            QStringLiteral("ean-lookup"), body);
        result = barcodeReadLookup(answer);
    } catch (...) {
        result.message = barcodeLookupUnavailable();
    }
    if (!self)
        co_return;
    self->_suggestions = result.suggestions;
    self->_message = app::tr(result.message);
    self->_lookingUp = false;
    self->refresh();
}

// Yields true only when the backend confirms a changed row. Every outcome reached with the editor
// still alive resets `_saving`, or the button would stay disabled.
QCoro::Task<bool> BarcodeEditor::save()
{
    QPointer<BarcodeEditor> self(this);
    if (_saving)
        co_return false;
    _saving = true;
    refresh();
    try {
        // Text and source are read before the wait, so typing during the save does not alter what
        // is sent.
        const Json values = barcodeSaveValues(_field->text(), _source);
        const Json answer = co_await platform::backend::BackendClient::instance()
                                .from(QStringLiteral("product_master"))
                                .update(values)
                                .eq(QStringLiteral("id"), rowField(_row, "id"))
                                .select(QStringLiteral("id"))
                                .execute();
        if (!self)
            co_return false;
        self->_saving = false;
        // The update asks for the id of the row it changed. An update that matches no row is not
        // an exception, so the empty answer is what reveals it.
        if (rowsOf(answer).empty()) {
            self->refresh();
            platform::ui::showSnack(self, platform::ui::SnackTone::Neutral,
                app::tr(QStringLiteral("Could not save")) + QStringLiteral(": the product was not found"));
            co_return false;
        }
        // Redraw first, signal last: the handler of `saved` closes the sheet holding this editor,
        // so no member is touched after the emit.
        self->refresh();
        emit self->saved();
        co_return true;
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return false;
        self->_saving = false;
        self->refresh();
        platform::ui::showSnack(
            self, platform::ui::SnackTone::Neutral, failureLine(QStringLiteral("Could not save"), why));
        co_return false;
    }
}

// --- the screen

ProductBarcodesScreen::ProductBarcodesScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ProductBarcodesScreen"));
    _col = screenColumn(this);
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Product Barcodes")),
        app::tr(QStringLiteral("Attach EAN / barcodes to products")), nullptr, this));
    // Created once and kept for the life of the screen; `rebuild` moves it from page to page, so
    // the typed text survives each redraw.
    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("barcodeSearch"));
    _search->setPlaceholderText(app::tr(QStringLiteral("Search product name or code")));
    _search->setClearButtonEnabled(true);
    // The search runs on Return and not on each key, so one search costs one load. Emptying the
    // field also takes effect only on Return.
    connect(_search, &QLineEdit::returnPressed, this, [this] { submitSearch(_search->text()); });
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    rebuild();
    // The returned task is dropped on purpose: the load starts with the call and reports through
    // its callbacks.
    _load();
}

// Redraws from the rows already loaded, without a new request.
void ProductBarcodesScreen::setFilter(const QString& filter)
{
    _filter = filter;
    rebuild();
}

// Keeps the text as submitted; `_load` cleans it. A later refresh or save reloads with this text,
// even if the field has been edited since.
void ProductBarcodesScreen::submitSearch(const QString& t)
{
    _appliedSearch = t;
    _load();
}

// --- the camera page

BarcodeScanPage::BarcodeScanPage(QWidget* anchor)
    : platform::ui::OverlayDialog(anchor)
{
    setObjectName(QStringLiteral("BarcodeScanPage"));
    setBarrierColor(colmera::cameraGround.current());
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppTopBar(QStringLiteral("Scan Barcode"), QString(), nullptr, this));
    CameraScanPane::Options o;
    o.kind = PictureCode::any;
    _pane = new CameraScanPane(o, this);
    col->addWidget(_pane, 1);
    QPointer<BarcodeScanPage> self(this);
    // The first code with a text ends the page; any after it are ignored.
    connect(_pane, &CameraScanPane::detected, this, [self](const QString& code) {
        if (!self || !self->_code.isEmpty() || code.trimmed().isEmpty())
            return;
        // Stored before the emit, so a further code arriving while the handlers run already meets
        // the test above.
        self->_code = code.trimmed();
        emit self->codeRead(self->_code);
        self->accept();
    });
    QWidget* fallback = _pane->fallbackActions()->parentWidget();
    auto* photo = barcodeButton(app::tr(QStringLiteral("Read a photo of the barcode")), true, fallback);
    photo->setObjectName(QStringLiteral("pickPhoto"));
    photo->setMaximumWidth(360);
    connect(photo, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        emit self->photoChosen();
        self->reject();
    });
    auto* type = new QPushButton(app::tr(QStringLiteral("Type the code")), fallback);
    type->setCursor(Qt::PointingHandCursor);
    paintOutlineButton(type, colmera::white, 10, QStringLiteral("padding:8px 12px;font-weight:600;"), 1,
        colmera::photoSoftText.current(), colmera::photoSoftText.current());
    type->setObjectName(QStringLiteral("typeCode"));
    type->setMaximumWidth(360);
    // Rejecting is enough: the editor with its text field is waiting under this page.
    connect(type, &QPushButton::clicked, this, &QDialog::reject);
    _pane->fallbackActions()->addWidget(photo, 0, Qt::AlignHCenter);
    _pane->fallbackActions()->addWidget(type, 0, Qt::AlignHCenter);
}

// Opens the sheet and returns its editor, which is usable only as long as the sheet is open, as
// the sheet deletes itself on close.
BarcodeEditor* ProductBarcodesScreen::_editSheet(const Json& row)
{
    auto* sheet = new platform::ui::BottomSheet(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The editor takes the row by value, so a reload may replace the screen's rows while the sheet
    // is open.
    auto* editor = new BarcodeEditor(row);
    platform::ui::useSurfacePalette(editor);
    sheet->setContent(editor);
    QPointer<ProductBarcodesScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // The panel follows the editor's height as suggestions and messages come and go.
    connect(editor, &BarcodeEditor::changed, sheet, [guard] {
        // The zero timer runs after the current event, when the editor has finished its change.
        // With the sheet as context, the call is dropped if the sheet goes first.
        QTimer::singleShot(0, guard.data(), [guard] {
            if (!guard)
                return;
            // Old and new size are the same: Qt sends no resize event when the size stays, so one
            // is made by hand to have the sheet place its content again.
            QResizeEvent e(guard->size(), guard->size());
            QCoreApplication::sendEvent(guard.data(), &e);
        });
    });
    connect(editor, &BarcodeEditor::saved, this, [self, guard] {
        if (guard)
            guard->finishWith(true);
        if (self)
            self->_load();
    });
    sheet->open();
    return editor;
}

// Builds a whole new body from `_loading`, `_rows` and `_filter` and swaps it in, so a change of
// state needs no partial update. Only the search field is carried over from the old body.
void ProductBarcodesScreen::rebuild()
{
    QWidget* next = nullptr;
    if (_loading) {
        next = new LoadingWidget({}, this);
    } else {
        auto* page = new QWidget;
        auto* col = new QVBoxLayout(page);
        col->setContentsMargins(16, 12, 16, 16);
        col->setSpacing(10);

        // Counted over all loaded rows, not the filtered ones: choosing a chip leaves the figures
        // as they are, while a search changes them.
        const BarcodeSummary s = barcodeSummary(_rows);
        auto* card = new QWidget(page);
        card->setObjectName(QStringLiteral("barcodeSummary"));
        card->setAttribute(Qt::WA_StyledBackground);
        paintBox(card, colmera::deepGreen, {}, 16);
        auto* cells = new QHBoxLayout(card);
        cells->setContentsMargins(16, 14, 16, 14);
        // U+2066 and U+2069 isolate the first figure as left-to-right, so "3 / 10" does not turn
        // into "10 / 3" in an Arabic layout.
        const QList<QPair<QString, QString>> figures {
            { QChar(0x2066) + QString::number(s.withCode) + QStringLiteral(" / ") + QString::number(s.total)
                    + QChar(0x2069),
                app::tr(QStringLiteral("have a barcode")) },
            { QString::number(s.coverage) + QLatin1Char('%'), app::tr(QStringLiteral("coverage")) },
            { QString::number(s.unverified), app::tr(QStringLiteral("unverified")) },
        };
        for (const auto& [value, label] : figures) {
            auto* cell = new QVBoxLayout;
            auto* v = new QLabel(value, card);
            v->setTextFormat(Qt::PlainText);
            v->setObjectName(QStringLiteral("barcodeFigure"));
            paintInk(v, colmera::white, 20, 700);
            auto* l = new QLabel(label, card);
            paintInk(l, colmera::withOpacity(colmera::white, 0.75), 11);
            cell->addWidget(v);
            cell->addWidget(l);
            cells->addLayout(cell, 1);
        }
        col->addWidget(card);

        // Moves the field out of the old page before that page is replaced, or it would be
        // destroyed with it. setParent also hides a widget, hence the show further down.
        _search->setParent(page);
        col->addWidget(_search);

        auto* chips = new QHBoxLayout;
        const QList<QPair<QString, QString>> filters { { QStringLiteral("all"), QStringLiteral("All") },
            { QStringLiteral("missing"), QStringLiteral("Missing") },
            { QStringLiteral("unverified"), QStringLiteral("Unverified") } };
        for (const auto& [value, label] : filters) {
            auto* chip = new platform::ui::ChoiceChip(app::tr(label), page);
            chip->setCheckable(true);
            // The chips are made anew on each redraw, so comparing with `_filter` is what keeps a
            // single one checked.
            chip->setChecked(_filter == value);
            chip->setSelectedColor(kBarcodeAccent);
            const QString v = value;
            connect(chip, &QAbstractButton::clicked, this, [this, v] { setFilter(v); });
            chips->addWidget(chip);
        }
        chips->addStretch();
        col->addLayout(chips);

        const Rows shown = _visible();
        if (shown.empty()) {
            auto* t = invLabel(
                app::tr(QStringLiteral("No products")), colmera::scheme().mutedText, 14, false, page);
            t->setObjectName(QStringLiteral("emptyText"));
            t->setAlignment(Qt::AlignHCenter);
            col->addWidget(t);
        }
        QPointer<ProductBarcodesScreen> self(this);
        for (const Json& r : shown) {
            const bool has = barcodeHasCode(r);
            auto* inner = new QWidget;
            auto* h = new QHBoxLayout(inner);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(10);
            h->addWidget(invLabel(has ? QStringLiteral("▮▯▮") : QStringLiteral("⌗"),
                has ? kBarcodeAccent : kBarcodeGrey, 15, true, inner));
            auto* mid = new QVBoxLayout;
            mid->setSpacing(2);
            auto* name = invLabel(barcodeItemName(r), colmera::scheme().ink, 14, true, inner);
            // With the Ignored policy a long name does not widen the card; it gets the width left
            // beside the icon and the pill.
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            mid->addWidget(name);
            QString sub;
            if (has) {
                sub = rowText(r, "barcode");
            } else {
                const QString dept = rowText(r, "department");
                const QString code = rowText(r, "code");
                // In English, code "A12" without a department gives "code A12", and with neither
                // the line is just "no barcode".
                sub = (dept.isEmpty() ? QString() : reqDeptLabel(dept, appIsArabic()) + QStringLiteral(" · "))
                    + (code.isEmpty() ? app::tr(QStringLiteral("no barcode"))
                                      : app::tr(QStringLiteral("code ")) + code);
            }
            mid->addWidget(invLabel(sub, colmera::scheme().mutedText, 12, false, inner));
            h->addLayout(mid, 1);
            if (has) {
                // Any status but "unverified" is shown as confirmed, an empty one included.
                const bool unverified = rowText(r, "barcode_status") == QLatin1String("unverified");
                h->addWidget(barcodePill(
                    app::tr(unverified ? QStringLiteral("Unverified") : QStringLiteral("Confirmed")),
                    unverified ? kBarcodeAmber : kBarcodeGreen, inner));
            } else {
                h->addWidget(invLabel(app::tr(QStringLiteral("Set")), kBarcodeAccent, 13, true, inner));
            }
            AppCard::Options o;
            o.padding = { 14, 10, 14, 10 };
            // The row is captured by value because `shown` ends with this method while the card
            // lives on.
            o.onTap = [self, r] {
                if (self)
                    self->_editSheet(r);
            };
            col->addWidget(new AppCard(inner, o));
        }
        col->addStretch();
        next = stockScroll(page, this);
    }
    // During a load the field belongs to the screen itself and is hidden. This has to happen
    // before the swap below, which drops the page that held it.
    if (_loading)
        _search->setParent(this), _search->hide();
    else
        _search->show();
    stockSwapBody(_col, _body, next);
}

QCoro::Task<LoadOutcome> ProductBarcodesScreen::_load()
{
    // Set and drawn before the read begins, so the loading placeholder stands while the rows are
    // on their way.
    _loading = true;
    rebuild();
    const QString search = barcodeCleanSearch(_appliedSearch);
    // The search text is captured by value, since this method returns before the read is done.
    // Both callbacks get the screen as a parameter instead of capturing `this`.
    return _loads.run(
        this, [search] { return readProductBarcodes(search); },
        [](ProductBarcodesScreen& s, Rows rows) {
            s._rows = std::move(rows);
            settleLoad(&s, s._loading, &ProductBarcodesScreen::rebuild);
        },
        [](ProductBarcodesScreen& s, const std::exception_ptr& e) {
            // After a failure the old rows go too; they would otherwise stand as the result of a
            // search they do not belong to.
            s._rows.clear();
            settleLoad(&s, s._loading, &ProductBarcodesScreen::rebuild,
                failureLine(QStringLiteral("Could not load product barcodes: "), failureOwnText(e)));
        });
}

QUILLORA_REGISTER_SCREEN(ProductBarcodesScreen)

} // namespace app
