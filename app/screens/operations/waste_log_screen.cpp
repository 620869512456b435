/*
 * Shows a form for logging wasted stock above a list of logged entries, and writes new ones to the
 * waste_log table. The free functions check the form, name the photo and word an entry without
 * touching the screen. Typed values, the branch and the pending photo live in members, and
 * rebuild() throws the widgets away and draws them again from there. A save checks the form,
 * uploads the photo if there is one, inserts the row, then loads the list again. Because loads and
 * saves wait on the network, they hold the screen through a QPointer and test it after each wait.
 */
#include "app/screens/operations/waste_log_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/number_field.h"
#include "app/core/widgets/qc_kit.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/inventory/stock_kit.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"

#include <algorithm>
#include <QComboBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

QUILLORA_REGISTER_SCREEN(WasteLogScreen)

namespace {

// The upload and the public link both take the bucket name from here, so the link stored in a row
// points where the photo was put. The static string lives until the program ends, which makes the
// returned reference lasting.
const QString& wasteBucket()
{
    static const QString b = QStringLiteral("waste-photos");
    return b;
}

} // namespace

// These English words are what the row stores; the unit box and the entry line translate them only
// for display. Changing a word here leaves rows already saved with the old one. The first unit is
// also the one the box falls back to.
QStringList wasteUnits()
{
    return { QStringLiteral("kg"), QStringLiteral("g"), QStringLiteral("L"), QStringLiteral("pcs"),
        QStringLiteral("portions") };
}

// Stored in English and translated on the chips, as the units are. A chip lights up when its word
// equals the form's category exactly.
QStringList wasteCategories()
{
    return { QStringLiteral("Food"), QStringLiteral("Beverage"), QStringLiteral("Packaging"),
        QStringLiteral("Other") };
}

// The extension comes without its dot, which is added here: 1700000000000 with the extension "jpg"
// gives "waste_1700000000000.jpg". The millisecond time is what tells one photo's name from
// another's.
QString wasteObjectName(qint64 epochMs, const SniffedType& type)
{
    return QStringLiteral("waste_") + QString::number(epochMs) + QLatin1Char('.') + type.extension;
}

// Turns the typed form into a row for waste_log, or into the first refusal met, in the order
// branch, item and quantity, cost. Quantity "2.5" with an empty cost gives quantity 2.5 and cost
// 0, while quantity "0" is refused. Refusal messages are left untranslated; _save() translates
// them.
std::variant<WasteRefusal, Json> wasteRow(const WasteForm& form, const QString& businessDay)
{
    // The true marks a choice still to be made, which _save() shows in the warning colour; the
    // refusals below carry false and show in the danger colour.
    if (!form.branchId || form.branchId->isEmpty())
        return WasteRefusal { QStringLiteral("Select a branch first."), true };
    const std::optional<double> q = parseTypedNumber(form.quantity);
    // Zero and negative quantities are refused. Written as a negated comparison, the test also
    // refuses NaN, which "*q <= 0" would let through.
    if (form.itemName.isEmpty() || !q || !(*q > 0))
        return WasteRefusal { QStringLiteral("Enter an item name and a valid quantity"), false };
    // An empty cost is accepted and stored as 0, so an entry can be logged before its cost is
    // known. Text that is present must parse and must not be negative.
    double cost = 0;
    if (!form.cost.trimmed().isEmpty()) {
        const std::optional<double> c = parseTypedNumber(form.cost);
        if (!c || *c < 0)
            return WasteRefusal { QStringLiteral("Enter the cost as a number, e.g. 1250.50"), false };
        cost = *c;
    }
    const QString reason = form.reason.trimmed();
    return Json { { "branch_id", platform::toUtf8(*form.branchId) },
        { "item_name", platform::toUtf8(form.itemName.trimmed()) }, { "quantity", *q },
        { "unit", platform::toUtf8(form.unit) }, { "cost", cost },
        { "category", platform::toUtf8(form.category) },
        { "reason", form.reason.isEmpty() ? Json(nullptr) : Json(platform::toUtf8(reason)) },
        // The business day, as every reader of the log counts "today".
        { "date", platform::toUtf8(businessDay) } };
}

// Adds up only the rows it is given. _load() fetches at most 50, so a sum over the loaded entries
// is not the cost of the whole log.
double wasteTotalCost(const Rows& entries)
{
    double total = 0;
    for (const Json& e : entries)
        total += rowNumber(e, "cost");
    return total;
}

QString wasteEntryLine(const Json& entry)
{
    QString s = reqQtyText(rowNumber(entry, "quantity")) + QLatin1Char(' ') + app::tr(rowText(entry, "unit"))
        + QStringLiteral(" · ") + app::tr(rowText(entry, "category"));
    // The select in _load() embeds the branch as an object holding its name. When the row has no
    // such object, the line ends after the category.
    const Json& b = rowField(entry, "branches");
    if (b.is_object())
        s += QStringLiteral(" · ") + rowText(b, "name");
    return s;
}

// The column must exist before rebuild(), which clears and fills it. The task returned by _load()
// is not kept: the coroutine runs on by itself, which is why it guards its own access to the
// screen.
WasteLogScreen::WasteLogScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WasteLogScreen"));
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    rebuild();
    _load();
}

// _branch is the one true branch, shared by the list's filter and the new entry. It is laid over
// the copy in _form, which may be out of date since setBranch() does not touch it.
WasteForm WasteLogScreen::form() const
{
    WasteForm f = _form;
    f.branchId = _branch;
    return f;
}

// A form without a branch leaves the current one standing. Only the widgets are redrawn here; the
// list is not loaded again for a new branch.
void WasteLogScreen::setForm(const WasteForm& form)
{
    _form = form;
    if (form.branchId)
        _branch = form.branchId;
    rebuild();
}

// Fixing the filter before loading keeps a null branch null. Otherwise _load() could replace it
// with the branch selected in the app; with null, the query runs without a branch condition.
void WasteLogScreen::setBranch(const std::optional<QString>& branchId)
{
    _branch = branchId;
    _filterFixed = true;
    _load();
}

// The bytes are held in memory until a save and are not checked here; _save() refuses them if they
// are not an image type it recognises.
void WasteLogScreen::setPendingPhoto(QByteArray bytes, QString name)
{
    _photo = std::move(bytes);
    _photoName = std::move(name);
    rebuild();
}

void WasteLogScreen::removePhoto()
{
    _photo.reset();
    _photoName.clear();
    rebuild();
}

// Emits saveDone for refusals and failures as well as for success, so a listener has to tell them
// apart by the message.
void WasteLogScreen::say(const QString& message, const QColor& color)
{
    platform::ui::showSnackBar(this, message, color);
    emit saveDone(message);
}

// Each call takes a new generation number, and an answer is used only while its number is still
// the latest. If load 1 waits for branch A and a switch to branch B starts load 2, the answer to
// load 1 finds 1 against 2 and is dropped, even if it arrives last.
QCoro::Task<> WasteLogScreen::_load()
{
    QPointer<WasteLogScreen> self(this);
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    // The app's selected branch is only a starting value, taken at the first load. Later loads
    // keep what this screen has, even if the app's selection changes.
    if (!_filterFixed && !_branch)
        _branch = AppState::instance().selectedBranchId();
    _filterFixed = true;
    try {
        // After this wait only the screen's existence is tested. An overtaken load goes on to its
        // query, and its result is dropped by the generation test below.
        const Rows branches = co_await RefData::branches();
        if (!self)
            co_return;
        auto query = platform::backend::BackendClient::instance()
                         .from(QStringLiteral("waste_log"))
                         .select(QStringLiteral("id, date, item_name, quantity, unit, category, cost, "
                                                "reason, photo_url, branches(name)"));
        if (self->_branch)
            query.eq(QStringLiteral("branch_id"), *self->_branch);
        query.order(QStringLiteral("created_at")).limit(50);
        const Json rows = co_await query.execute();
        if (!self || generation != self->_generation)
            co_return;
        // Entries and branches are replaced together, after both requests have succeeded, so a
        // failed load leaves the previous ones in place. The count of unread rows feeds the note
        // that rebuild() puts above the entries.
        self->_entries = rowsOf(rows, &self->_unreadRows);
        self->_branches = branches;
        settleLoad(self.data(), self->_loading, &WasteLogScreen::rebuild);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        // A failure of an overtaken load is dropped too; reporting it would end the loading state
        // that belongs to the newer load.
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &WasteLogScreen::rebuild,
            failureLine(QStringLiteral("Could not load waste log: "), why));
    }
}

void WasteLogScreen::_pickPhoto()
{
    QPointer<WasteLogScreen> self(this);
    platform::ui::BottomSheet* sheet = core::showQcSourceSheet(this, app::tr(QStringLiteral("Camera")),
        app::tr(QStringLiteral("Photo gallery")), app::tr(QStringLiteral("Add photo (optional)")),
        [self](std::optional<platform::pickers::ImageSource> source) {
            // No source means the sheet gave no choice, so the pending photo stays as it was.
            if (!self || !source)
                return;
            const std::optional<platform::pickers::PickedFile> picked
                = platform::pickers::pickers().pickImage(self, *source, 1280, 70);
            // The screen is tested again because it may have gone while the picker was open.
            // Without a picked file, an earlier photo is kept.
            if (self && picked)
                self->setPendingPhoto(picked->bytes, picked->name);
        });
    if (sheet)
        sheet->setPanelColor(colmera::scheme().surface);
}

// Checks come first and change nothing, so a refusal leaves the form as typed. From the point
// where _saving is set, each path that still has a screen must clear it, or the button stays
// disabled and later saves return at once.
QCoro::Task<> WasteLogScreen::_save()
{
    if (_saving)
        co_return; // one save at a time
    QPointer<WasteLogScreen> self(this);
    const auto built = wasteRow(form(), cairoBusinessToday());
    if (const WasteRefusal* refusal = std::get_if<WasteRefusal>(&built)) {
        say(app::tr(refusal->message), refusal->missingInput ? colmera::warning : colmera::danger);
        co_return;
    }
    Json row = std::get<Json>(built);
    std::optional<SniffedType> type;
    if (_photo) {
        // The type is read from the bytes, not from the file's name. It decides both the extension
        // of the stored object and the content type sent with it, so the two agree.
        type = sniffImageType(*_photo);
        if (!type) {
            say(app::tr(QStringLiteral("The attached file is not a photo. Pick a JPEG or PNG image.")),
                colmera::danger);
            co_return;
        }
    }
    // A copy for the whole save: the photo box still works during the upload, and picking or
    // removing a photo there must not change the bytes being sent.
    const std::optional<QByteArray> photo = _photo;
    _saving = true;
    // Redraws the save button as disabled while the requests run.
    rebuild();
    auto& db = platform::backend::BackendClient::instance();
    QString failure;
    if (photo) {
        try {
            const QString path = wasteObjectName(platform::clock().nowUtc().toMSecsSinceEpoch(), *type);
            platform::backend::UploadOptions up;
            up.contentType = type->contentType;
            co_await db.storage(wasteBucket()).upload(path, *photo, up);
            // Set only once the upload has finished, so the row never carries a link to a photo
            // that failed to upload.
            row["photo_url"] = platform::toUtf8(db.storage(wasteBucket()).getPublicUrl(path));
        } catch (...) {
            // The text is only kept here and shown later, since the screen must first be tested
            // for having been closed during the wait.
            failure = app::tr(QStringLiteral("Photo upload failed (")) + friendlyError(std::current_exception())
                + app::tr(QStringLiteral("). Entry not saved — try again."));
        }
        if (!self)
            co_return;
    }
    // A failed upload skips the insert, so an entry is not logged without the photo the user
    // attached.
    if (failure.isEmpty()) {
        try {
            co_await db.from(QStringLiteral("waste_log")).insert(row).execute();
        } catch (...) {
            failure = friendlyError(std::current_exception());
        }
        if (!self)
            co_return;
    }
    self->_saving = false;
    if (!failure.isEmpty()) {
        // Drawn after _saving is cleared, which enables the button again. The form and photo are
        // untouched, so the user can try again without retyping.
        self->rebuild();
        self->say(failure, colmera::danger);
        co_return;
    }
    // Branch, category and unit are kept, ready for the next entry of the same kind.
    self->_form.itemName.clear();
    self->_form.quantity.clear();
    self->_form.cost.clear();
    self->_form.reason.clear();
    self->_photo.reset();
    self->_photoName.clear();
    self->say(app::tr(QStringLiteral("Waste entry logged")), colmera::success);
    // Brings the new entry into the list. Its rebuild is also what shows the emptied fields and
    // the enabled button, as the success path does not redraw by itself.
    self->_load();
}

// Drops every widget in the column and builds it anew, so anything that must survive has to be in
// a member first. The top bar and branch box are added before the loading test and stay visible
// during a load; the form and entries come after it.
void WasteLogScreen::rebuild()
{
    taskClearColumn(_col);
    const colmera::Scheme& sc = colmera::scheme();
    QPointer<WasteLogScreen> self(this);
    auto* refresh = stockRefreshButton(this, [self] {
        if (self)
            self->_load();
    });
    _col->addWidget(new AppTopBar(QStringLiteral("Waste Log"),
        withCurrencyIn(appIsArabic(), fmtNum(_totalCost()), QLatin1Char(' '))
            + QLatin1Char(' ') + app::tr(QStringLiteral("total waste cost")),
        refresh, this));
    // With fewer than two branches there is nothing to choose. The list is empty until the first
    // load succeeds, so the box appears only then.
    if (_branches.size() >= 2) {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(16, 4, 16, 4);
        h->addWidget(invLabel(app::tr(QStringLiteral("Branch")), sc.secondaryText, 13, true, row));
        auto* box = new QComboBox(row);
        box->setObjectName(QStringLiteral("branchBox"));
        box->setMinimumHeight(36);
        // No "all" choice: until a branch is chosen the box shows its caption.
        box->setPlaceholderText(app::tr(QStringLiteral("Branch")));
        for (const Json& b : _branches)
            box->addItem(rowText(b, "name"), rowText(b, "id"));
        // An index of -1 selects nothing. It comes from having no branch, or from findData() when
        // the branch is not in the list.
        box->setCurrentIndex(_branch ? box->findData(*_branch) : -1);
        // The activated signal comes only from the user's choice, not from setCurrentIndex(). With
        // currentIndexChanged, a redraw could start a load, which redraws again.
        connect(box, &QComboBox::activated, this, [self, box](int) {
            if (!self)
                return;
            const QString id = box->currentData().toString();
            self->setBranch(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
        });
        h->addWidget(box, 1);
        _col->addWidget(row);
    }
    if (_loading) {
        _col->addWidget(new LoadingWidget(QStringLiteral("Loading waste log..."), this), 1);
        // The form is not drawn while loading, but its values stay in _form and come back with the
        // next rebuild.
        return;
    }
    QVBoxLayout* c = nullptr;
    QScrollArea* scroll = taskScrollColumn(this, 24, 10, &c);
    _col->addWidget(scroll, 1);
    c->addWidget(_formCard());
    c->addWidget(invLabel(app::tr(QStringLiteral("Recent Entries")), sc.ink, 16, true));
    if (_entries.empty()) {
        auto* card = new platform::ui::Surface;
        card->setObjectName(QStringLiteral("noEntries"));
        applyInvCardDecoration(card);
        auto* v = new QVBoxLayout(card);
        v->setContentsMargins(16, 18, 16, 18);
        v->addWidget(invLabel(app::tr(QStringLiteral("No waste logged yet")), sc.mutedText, 13, false, card),
            0, Qt::AlignHCenter);
        c->addWidget(card);
    }
    // There is no widget when there is nothing to note, hence the test.
    if (QWidget* unread = unreadRowsNote(_unreadRows, scroll))
        c->addWidget(unread);
    feedRowsAsSeen(scroll, c, _entries, [this](const Json& e) { return _entryCard(e); });
    c->addStretch(1);
}

// Builds the form from _form and writes each change straight back. Text, unit and reason handlers
// do not call rebuild(), as that would replace the field being typed in; choosing a category does,
// to repaint the chips.
QWidget* WasteLogScreen::_formCard()
{
    const colmera::Scheme& sc = colmera::scheme();
    QPointer<WasteLogScreen> self(this);
    auto* card = new platform::ui::Surface;
    card->setObjectName(QStringLiteral("wasteForm"));
    applyInvCardDecoration(card);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(10);
    v->addWidget(invLabel(app::tr(QStringLiteral("Log Waste")), sc.ink, 16, true, card));
    const FieldLook fieldLook { .kinds = QStringLiteral("QLineEdit,QPlainTextEdit"),
            .ground = sc.dark ? sc.field : colmera::paper, .ink = sc.ink, .border = sc.line, .radius = 10,
            .padding = QStringLiteral("6px 10px"), .focus = colmera::accent, .focusWidth = 2 };
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (const QString& cat : wasteCategories()) {
        auto* chip = new QPushButton(app::tr(cat), card);
        chip->setObjectName(QStringLiteral("categoryChip"));
        chip->setProperty("category", cat);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(30);
        const bool on = _form.category == cat;
        paintToggleChip(chip, on, colmera::accent, sc.dark ? sc.raised : colmera::paper, sc.secondaryText, {},
            15, QStringLiteral("padding:0 12px;"));
        connect(chip, &QPushButton::clicked, this, [self, cat] {
            if (!self)
                return;
            self->_form.category = cat;
            self->rebuild();
        });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    v->addLayout(chips);
    // The pointer to member lets one helper serve item name, quantity and cost: it picks the
    // string that fills the field and the one its edits are stored in.
    auto lineField = [&](const QString& label, const QString& name, QString WasteForm::*member) {
        auto* e = new QLineEdit(_form.*member, card);
        e->setObjectName(name);
        e->setPlaceholderText(app::tr(label));
        e->setMinimumHeight(40);
        paintField(e, fieldLook);
        connect(e, &QLineEdit::textChanged, this, [self, member](const QString& t) {
            if (self)
                self->_form.*member = t;
        });
        return e;
    };
    v->addWidget(lineField(
        QStringLiteral("Item name (e.g. Mozzarella)"), QStringLiteral("itemName"), &WasteForm::itemName));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // Quantity and cost are typed numbers; their reasons show under the row.
    auto* quantity = new NumberField(
        lineField(QStringLiteral("Quantity"), QStringLiteral("quantity"), &WasteForm::quantity),
        NumberRules::amount().optional(), card);
    row->addWidget(quantity, 1, Qt::AlignTop);
    auto* unit = new QComboBox(card);
    unit->setObjectName(QStringLiteral("unitBox"));
    for (const QString& u : wasteUnits())
        unit->addItem(app::tr(u), u);
    // findData() gives -1 for a unit not in the list, which max() turns into 0, the first unit, so
    // the box is never blank. The signal is connected afterwards so that this selection does not
    // count as a change by the user.
    unit->setCurrentIndex(std::max(0, unit->findData(_form.unit)));
    unit->setMinimumHeight(40);
    connect(unit, &QComboBox::currentIndexChanged, this, [self, unit](int) {
        if (self)
            self->_form.unit = unit->currentData().toString();
    });
    row->addWidget(unit);
    auto* cost
        = new NumberField(lineField(app::tr(QStringLiteral("Cost")) + QStringLiteral(" (") + egp() + QLatin1Char(')'),
                                    QStringLiteral("cost"), &WasteForm::cost),
            NumberRules::amount().optional(), card);
    row->addWidget(cost, 1, Qt::AlignTop);
    v->addLayout(row);
    v->addWidget(quantity->takeMessage());
    v->addWidget(cost->takeMessage());
    auto* reason = new QPlainTextEdit(_form.reason, card);
    reason->setObjectName(QStringLiteral("reason"));
    reason->setPlaceholderText(app::tr(QStringLiteral("Reason (optional)")));
    reason->setFixedHeight(64);
    paintField(reason, fieldLook);
    connect(reason, &QPlainTextEdit::textChanged, this, [self, reason] {
        if (self)
            self->_form.reason = reason->toPlainText();
    });
    v->addWidget(reason);
    // The photo box.
    auto* photoBox = new QPushButton(card);
    photoBox->setObjectName(QStringLiteral("photoBox"));
    photoBox->setCursor(Qt::PointingHandCursor);
    if (_photo) {
        photoBox->setFixedHeight(140);
        const QImage img = QImage::fromData(*_photo);
        // Bytes that cannot be decoded leave the box without a picture, still removable. A 1280 ×
        // 960 photo becomes 173 × 130 here; one that would be wider than 400 is shrunk further by
        // the icon size.
        if (!img.isNull())
            photoBox->setIcon(QIcon(QPixmap::fromImage(img.scaledToHeight(130, Qt::SmoothTransformation))));
        photoBox->setIconSize(QSize(400, 130));
        // As a child of the photo box, the cross takes its own clicks, so removing the photo does
        // not also open the picker.
        auto* x = new QToolButton(photoBox);
        x->setObjectName(QStringLiteral("removePhoto"));
        x->setText(QStringLiteral("\u2715"));
        paintChip(x, colmera::withOpacity(colmera::black, 0.55), colmera::white, {}, 12,
            QStringLiteral("min-width:24px;min-height:24px;"));
        x->move(8, 8);
        connect(x, &QToolButton::clicked, this, [self] {
            if (self)
                self->removePhoto();
        });
    } else {
        photoBox->setFixedHeight(48);
        photoBox->setText(QStringLiteral("  ") + app::tr(QStringLiteral("Add photo (optional)")));
        // A styled button parts its icon from its text right to left: there the text stands alone.
        if (layoutDirection() != Qt::RightToLeft)
            photoBox->setIcon(QIcon(shellIconPixmap(QStringLiteral("camera"), sc.mutedText, 18)));
    }
    paintChip(photoBox, sc.dark ? sc.field : colmera::paper, sc.mutedText, {}, 10,
        QStringLiteral("border:1px dashed %1;").arg(cssColor(sc.strongLine)));
    connect(photoBox, &QPushButton::clicked, this, [self] {
        if (self)
            self->_pickPhoto();
    });
    v->addWidget(photoBox);
    auto* save = new QPushButton(_saving ? QStringLiteral("…") : app::tr(QStringLiteral("Log Waste")), card);
    save->setObjectName(QStringLiteral("logWaste"));
    // Disabling the button stops a second click; the test at the start of _save() also covers
    // calls that do not come from the button.
    save->setEnabled(!_saving);
    save->setMinimumHeight(46);
    save->setCursor(Qt::PointingHandCursor);
    paintSolidButton(save, colmera::accent.name(), 12, QStringLiteral("font-weight:700;font-size:14px;"),
        colmera::withOpacity(colmera::accentTint, 0.5).name(QColor::HexArgb));
    connect(save, &QPushButton::clicked, this, [self] {
        if (self)
            self->_save();
    });
    v->addWidget(save);
    return card;
}

// Builds one entry's card: photo or bin icon, then name, details and reason, then cost and date.
// Photo and bin both take 44 × 44, so the texts of neighbouring cards line up.
QWidget* WasteLogScreen::_entryCard(const Json& entry)
{
    const colmera::Scheme& sc = colmera::scheme();
    auto* card = new platform::ui::Surface;
    card->setObjectName(QStringLiteral("wasteEntry"));
    applyInvCardDecoration(card);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(12, 10, 14, 10);
    h->setSpacing(12);
    const QString photo = rowText(entry, "photo_url");
    if (!photo.isEmpty()) {
        auto* thumb = new TaskPhotoThumb(photo, 44, card);
        thumb->setObjectName(QStringLiteral("wastePhoto"));
        thumb->setCursor(Qt::PointingHandCursor);
        // A flat button laid over the whole thumbnail receives the click that opens the photo.
        auto* open = new QPushButton(thumb);
        open->setFlat(true);
        open->setGeometry(0, 0, 44, 44);
        paintBareButton(open);
        QPointer<WasteLogScreen> self(this);
        // The link is captured by value, because the entry is only a reference and a later load
        // replaces the rows.
        connect(open, &QPushButton::clicked, this, [self, photo] {
            if (self)
                core::showQcPhoto(self, photo);
        });
        h->addWidget(thumb);
    } else {
        auto* bin = invIconLabel(shellIconPixmap(QStringLiteral("trash"), invInk(colmera::danger), 20), card);
        bin->setObjectName(QStringLiteral("wasteBin"));
        bin->setFixedSize(44, 44);
        bin->setAlignment(Qt::AlignCenter);
        paintRoundedFill(bin, colmera::withOpacity(colmera::danger, 0.08).name(QColor::HexArgb), 10);
        h->addWidget(bin);
    }
    auto* v = new QVBoxLayout;
    v->setSpacing(2);
    // "Unknown" stands in only for a null name; an empty name is shown as it is.
    v->addWidget(
        stockLabel(rowField(entry, "item_name").is_null() ? app::tr(QStringLiteral("Unknown")) : rowText(entry, "item_name"),
            sc.ink, 14, true, this, card));
    QLabel* line = stockLabel(wasteEntryLine(entry), sc.secondaryText, 12, false, this, card);
    line->setObjectName(QStringLiteral("entryLine"));
    v->addWidget(line);
    if (!rowText(entry, "reason").isEmpty()) {
        QLabel* r = stockLabel(rowText(entry, "reason"), sc.mutedText, 11, false, this, card);
        r->setWordWrap(true);
        v->addWidget(r);
    }
    h->addLayout(v, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    QLabel* cost = invLabel(withCurrencyIn(appIsArabic(), fmtNum(rowNumber(entry, "cost")), QLatin1Char(' ')),
        colmera::danger, 14, true, card);
    cost->setObjectName(QStringLiteral("entryCost"));
    // Trailing alignment follows the layout direction, so cost and date keep to the card's outer
    // edge in Arabic too.
    right->addWidget(cost, 0, Qt::AlignTrailing);
    right->addWidget(invLabel(rowText(entry, "date"), sc.mutedText, 11, false, card), 0, Qt::AlignTrailing);
    h->addLayout(right);
    return card;
}

} // namespace app
