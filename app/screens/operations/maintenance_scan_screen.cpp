/*
 * Turns a scanned, photographed or typed code into an asset and offers what can be done with it.
 * Camera and photo reads go through _onDetect, which drops repeats, while typed codes go straight
 * to _resolve. _resolve looks the asset up within the tenant and opens the action sheet, from
 * which the user views the asset, raises a work order or logs a service. _busy pauses detection
 * during a lookup and while the action sheet is open; _writing lets one insert run at a time
 * across both forms.
 */
#include "app/screens/operations/maintenance_scan_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/operations/equipment_screen.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/area_colors.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/picture_codes.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/camera_scan_pane.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/snack_bar.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcorosignal.h>


namespace app {

QUILLORA_REGISTER_SCREEN(MaintenanceScanScreen)

namespace {

// Both lookups in _resolve ask for these columns, so the action sheet gets the same row shape
// either way. branches(name) arrives as a nested object, which maintenanceScanSubtitle reads.
const QString& scanColumns()
{
    static const QString c = QStringLiteral(
        "id, name, name_ar, model, serial_no, qr_code, status, category, branch_id, branches(name)");
    return c;
}

} // namespace

// A test of shape only: 32 to 36 hex digits or hyphens, wherever the hyphens stand. It covers an
// id written with or without them, while "QUILLORA-EQ-1700000000000" fails on its letters and its
// length.
bool maintenanceScanLooksLikeUuid(const QString& code)
{
    static const QRegularExpression re(QStringLiteral("^[0-9a-fA-F-]{32,36}$"));
    return re.match(code).hasMatch();
}

// Gives its result directly on the calling thread; _pickImage awaits the off-thread reader
// instead, so a large photo does not hold up the window.
std::optional<QString> maintenanceScanDecode(const QImage& image)
{
    return readPictureCode(image, PictureCode::qr);
}

// Joins only the parts that exist, so no separator is left dangling: model "X200" and branch
// "North" give "X200 · North", and the model alone gives "X200". An asset without a branch object
// simply has no branch name.
QString maintenanceScanSubtitle(const Json& asset)
{
    QStringList parts;
    const QString model = rowText(asset, "model");
    const Json& branch = rowField(asset, "branches");
    const QString branchName = branch.is_object() ? rowText(branch, "name") : QString();
    if (!model.isEmpty())
        parts << model;
    if (!branchName.isEmpty())
        parts << branchName;
    return parts.join(QStringLiteral(" · "));
}

// Builds the row for maintenance_requests without sending it. The ids are copied as JSON values,
// so they keep their type and a null branch stays null. An asset without a category is filed under
// "Other", and an empty user id becomes null, while the email fills both the email and the name
// field.
Json maintenanceScanWorkOrder(const Json& asset, const QString& priority, const QString& details,
    const QString& userId, const QString& userEmail)
{
    const QString category = rowText(asset, "category");
    return Json { { "tenant_id", AppState::tenantId().toStdString() },
        { "branch_id", rowField(asset, "branch_id") }, { "equipment_id", rowField(asset, "id") },
        { "category", category.isEmpty() ? std::string("Other") : category.toStdString() },
        { "priority", priority.toStdString() }, { "description_ar", details.trimmed().toStdString() },
        { "status", "open" },
        { "reported_by", userId.isEmpty() ? Json(nullptr) : Json(userId.toStdString()) },
        { "reported_by_email", userEmail.toStdString() }, { "reported_by_name", userEmail.toStdString() } };
}

MaintenanceScanScreen::MaintenanceScanScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MaintenanceScanScreen"));
    QVBoxLayout* col = screenColumn(this);
    QPointer<MaintenanceScanScreen> self(this);

    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // Adds each button to the row as it is made, so the order of the calls below is the order on
    // the bar.
    auto barButton = [&](platform::ui::Glyph glyph, const QString& tip, const QString& name) {
        auto* b = new QToolButton(actions);
        b->setObjectName(name);
        b->setToolTip(app::tr(tip));
        b->setIcon(platform::ui::glyphIcon(glyph, colmera::scheme().ink, 20));
        b->setFixedSize(36, 36);
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    _torch = barButton(platform::ui::Glyph::Torch, QStringLiteral("Torch"), QStringLiteral("torchButton"));
    _flip = barButton(platform::ui::Glyph::Refresh, QStringLiteral("Flip camera"), QStringLiteral("flipButton"));
    QToolButton* enter
        = barButton(platform::ui::Glyph::Keyboard, QStringLiteral("Enter code"), QStringLiteral("enterCodeButton"));
    col->addWidget(new AppTopBar(QStringLiteral("Scan Asset"), QString(), actions, this));

    CameraScanPane::Options o;
    o.kind = PictureCode::qr;
    o.hint = app::tr(QStringLiteral("Point at the QR sticker on the asset"));
    _pane = new CameraScanPane(o, this);
    col->addWidget(_pane, 1);
    platform::scanner::CameraScanner* scanner = _pane->scanner();
    connect(_pane, &CameraScanPane::detected, this, [self](const QString& code) {
        if (self)
            self->_onDetect(code);
    });
    // What the camera can do may change while the screen is open, for example after a flip, so the
    // buttons follow the scanner's state.
    connect(scanner, &platform::scanner::CameraScanner::stateChanged, this, [this] { refreshCameraButtons(); });
    // A click flips the check mark by itself. The refresh after setTorch then sets it from the
    // scanner, so the button shows the torch's real state even when the light did not change.
    _torch->setCheckable(true);
    connect(_torch, &QToolButton::clicked, this, [this] {
        _pane->scanner()->setTorch(!_pane->scanner()->torchOn());
        refreshCameraButtons();
    });
    connect(_flip, &QToolButton::clicked, this, [this] { _pane->scanner()->flip(); });
    connect(enter, &QToolButton::clicked, this, [this] { _manualEntry(); });

    // Without a camera: the photo of the sticker, or its code typed.
    QWidget* fallback = _pane->fallbackActions()->parentWidget();
    auto* pick = equipmentWideButton(app::tr(QStringLiteral("Read a photo of the sticker")), colmera::accent,
        QStringLiteral("pickPhoto"), fallback);
    pick->setMaximumWidth(360);
    connect(pick, &QPushButton::clicked, this, [self] {
        if (self)
            self->_pickImage();
    });
    _pane->fallbackActions()->addWidget(pick, 0, Qt::AlignHCenter);
    auto* entryRow = new QHBoxLayout;
    auto* entry = taskHintField(
        app::tr(QStringLiteral("Asset code, e.g. ")) + QStringLiteral("QUILLORA-EQ-1700000000000"),
        QStringLiteral("codeEntry"), 40, fallback);
    entry->setMaximumWidth(280);
    auto* open = equipmentWideButton(
        app::tr(QStringLiteral("Open")), colmera::deepGreen, QStringLiteral("openCode"), fallback);
    open->setMaximumWidth(80);
    entryRow->addStretch(1);
    entryRow->addWidget(entry);
    entryRow->addWidget(open);
    entryRow->addStretch(1);
    _pane->fallbackActions()->addLayout(entryRow);
    // Goes straight to _resolve, past the repeat check of _onDetect, so a typed code can be tried
    // again after a miss. Blank input does nothing.
    auto submit = [self, entry] {
        const QString code = entry->text().trimmed();
        if (!self || code.isEmpty())
            return;
        self->_resolve(code);
    };
    // The entry field is the context of both connections because submit reads it through a plain
    // pointer: when the field goes, the connections go with it.
    connect(open, &QPushButton::clicked, entry, submit);
    connect(entry, &QLineEdit::returnPressed, entry, submit);
    refreshCameraButtons();
}

// Copies the scanner's state to the buttons and keeps none of its own. It runs once at the end of
// the constructor, after a torch click and on each state change of the scanner.
void MaintenanceScanScreen::refreshCameraButtons()
{
    const platform::scanner::CameraScanner* scanner = _pane->scanner();
    _torch->setEnabled(scanner->torchSupported());
    _torch->setChecked(scanner->torchOn());
    _flip->setEnabled(scanner->canFlip());
}

// Sets the screen's flag and the pane's together. _onDetect tests the first, so changing one
// without the other would let the two disagree.
void MaintenanceScanScreen::setBusy(bool busy)
{
    _busy = busy;
    _pane->setBusy(busy);
}

// Opens the dialog without blocking and returns it at once; the code is handled later by the
// accept step. The dialog deletes itself on closing.
QWidget* MaintenanceScanScreen::_manualEntry()
{
    auto* dialog = new platform::ui::ModalDialog(this, app::tr(QStringLiteral("Enter asset code")));
    dialog->setObjectName(QStringLiteral("manualEntry"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("manualCode"));
    field->setPlaceholderText(app::tr(QStringLiteral("QUILLORA-EQ-\u2026")));
    field->setMinimumWidth(280);
    dialog->setContent(field);
    QPushButton* cancel = dialog->addAction(app::tr(QStringLiteral("Cancel")), platform::ui::DialogAction::Quiet);
    QPushButton* open = dialog->addAction(app::tr(QStringLiteral("Open")), true);
    open->setObjectName(QStringLiteral("manualOpen"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<MaintenanceScanScreen> self(this);
    auto accept = [self, dialog, field] {
        // The text is read before accept, because closing the dialog starts its deletion and the
        // field goes with it.
        const QString code = field->text().trimmed();
        dialog->accept();
        if (self && !code.isEmpty())
            self->_resolve(code);
    };
    connect(open, &QPushButton::clicked, dialog, accept);
    connect(field, &QLineEdit::returnPressed, dialog, accept);
    dialog->open();
    field->setFocus();
    return dialog;
}

// Reads the code from a gallery photo. Cancelling the picker ends quietly, while a photo without a
// code shows a message. A code that is found takes the same path as a camera read, including the
// busy and repeat checks.
QCoro::Task<> MaintenanceScanScreen::_pickImage()
{
    QPointer<MaintenanceScanScreen> self(this);
    try {
        const std::optional<platform::pickers::PickedFile> picked = platform::pickers::pickers().pickImage(
            window(), platform::pickers::ImageSource::Gallery, 2000, 92);
        if (!self || !picked)
            co_return;
        const std::optional<QString> code = co_await readPictureCodeOffThread(picked->bytes, PictureCode::qr);
        if (!self)
            co_return;
        if (!code) {
            platform::ui::showSnackBar(
                self, app::tr(QStringLiteral("No QR code found in the picture")), colmera::danger);
            co_return;
        }
        co_await self->_onDetect(*code);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (self)
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Scan failed"), why), colmera::danger);
    }
}

// A camera may report the sticker in view again and again, so a code equal to the last one is
// ignored: A, A, B, A looks up A, B and A when each lookup has finished before the next read.
QCoro::Task<> MaintenanceScanScreen::_onDetect(QString code)
{
    if (_busy)
        co_return;
    code = code.trimmed();
    if (code.isEmpty() || code == _lastDetected)
        co_return;
    // Set after the busy test, so a code dropped during another lookup is not remembered and is
    // still accepted when it is seen later.
    _lastDetected = code;
    co_await _resolve(code);
}

// Looks the code up and reports the outcome through resolved. Detection is paused from here until
// the end of the function, or until the action sheet closes when an asset was found.
QCoro::Task<> MaintenanceScanScreen::_resolve(QString code)
{
    QPointer<MaintenanceScanScreen> self(this);
    setBusy(true);
    try {
        auto& db = platform::backend::BackendClient::instance();
        auto byCode = db.from(QStringLiteral("equipment"));
        byCode.select(scanColumns())
            .eq(QStringLiteral("tenant_id"), AppState::tenantId())
            .eq(QStringLiteral("qr_code"), code)
            .maybeSingle();
        Json row = co_await byCode.execute();
        // The sticker code is tried first. Only when it matches nothing and the text has the shape
        // of an id is a second read made by id, again limited to the tenant.
        if (row.is_null() && maintenanceScanLooksLikeUuid(code)) {
            auto byId = db.from(QStringLiteral("equipment"));
            byId.select(scanColumns())
                .eq(QStringLiteral("tenant_id"), AppState::tenantId())
                .eq(QStringLiteral("id"), code)
                .maybeSingle();
            row = co_await byId.execute();
        }
        if (!self)
            co_return;
        if (!row.is_object()) {
            platform::ui::showSnackBar(
                self, app::tr(QStringLiteral("No asset matches this code")), colmera::danger);
            emit self->resolved(false);
        } else {
            // Scanning stays paused while the action sheet is open.
            auto* sheet = qobject_cast<QDialog*>(self->_showActions(row));
            if (sheet) {
                // finished comes however the sheet is closed, by a choice or by dismissing it, so
                // the pause does not outlast the sheet.
                connect(sheet, &QDialog::finished, self, [self] {
                    if (self)
                        self->setBusy(false);
                });
                emit self->resolved(true);
                // Leaves early so that the setBusy(false) at the end does not resume scanning
                // behind the open sheet.
                co_return;
            }
            emit self->resolved(true);
        }
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (self) {
            platform::ui::showSnackBar(
                self, failureLine(QStringLiteral("Scan failed"), why), colmera::danger);
            emit self->resolved(false);
        }
    }
    // Reached after a miss, after an error, or when the returned sheet is not a QDialog, since no
    // finished signal would then end the pause.
    if (self)
        self->setBusy(false);
}

// Builds a sheet with one card per action and returns it without waiting for a choice. _resolve
// needs that return value to connect to its closing.
QWidget* MaintenanceScanScreen::_showActions(const Json& asset)
{
    QVBoxLayout* col = nullptr;
    const QString name = rowText(asset, "name").isEmpty() ? QStringLiteral("-") : rowText(asset, "name");
    auto* sheet = taskSheet(this, QStringLiteral("actionSheet"), name, &col);
    const QString sub = maintenanceScanSubtitle(asset);
    if (!sub.isEmpty())
        col->addWidget(equipmentText(sub, 12, false, colmera::mutedText, sheet));
    QPointer<MaintenanceScanScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    const QList<std::tuple<QString, QString, QString, int>> rows {
        { QStringLiteral("View asset"), QStringLiteral("Details, PM & service log"),
            QStringLiteral("viewAsset"), 0 },
        { QStringLiteral("Raise work order"), QStringLiteral("Report a fault on this asset"),
            QStringLiteral("raiseWorkOrder"), 1 },
        { QStringLiteral("Log service"), QStringLiteral("Record a completed service"),
            QStringLiteral("logService"), 2 },
    };
    for (const auto& [title, subtitle, objectName, which] : rows) {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto* v = new QVBoxLayout;
        v->addWidget(equipmentText(app::tr(title), 14, true, colmera::ink, w));
        v->addWidget(equipmentText(app::tr(subtitle), 12, false, colmera::mutedText, w));
        h->addLayout(v, 1);
        h->addWidget(equipmentText(QStringLiteral("\u203A"), 18, true, colmera::accent, w));
        AppCard::Options o;
        o.padding = QMargins(12, 8, 12, 8);
        // Sheets keep their light surface in both themes.
        o.color = colmera::fieldFill;
        o.borderColor = colmera::line;
        const int action = which;
        // Closes this sheet before starting the action, so the next sheet or screen does not open
        // on top of it. The closure keeps its own copy of the asset, as the caller's row is gone
        // by the time of the tap.
        o.onTap = [self, guard, asset, action] {
            if (guard)
                guard->finishWith(action);
            if (!self)
                return;
            if (action == 0)
                openScreenBuilt(self, [asset] { return new EquipmentDetailScreen(asset, {}, {}); });
            else if (action == 1)
                self->_raiseWorkOrder(asset);
            else
                self->_logService(asset);
        };
        auto* card = new AppCard(w, o);
        card->setObjectName(objectName);
        col->addWidget(card);
    }
    sheet->open();
    emit actionsShown(sheet);
    return sheet;
}

// Opens the service form. "Done by" starts with the signed-in user's email but can be changed,
// because someone else may have done the work.
QWidget* MaintenanceScanScreen::_logService(const Json& asset)
{
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(this, QStringLiteral("logServiceSheet"),
        app::tr(QStringLiteral("Log service")) + QStringLiteral(" — ") + rowText(asset, "name"), &col);
    auto* task = taskField(col, app::tr(QStringLiteral("Task done")), QStringLiteral("taskDone"), {}, false);
    auto* by = taskField(col, app::tr(QStringLiteral("Done by (name or email)")), QStringLiteral("doneBy"),
        equipmentUserEmail(), false);
    auto* notes
        = taskField(col, app::tr(QStringLiteral("Notes (optional)")), QStringLiteral("notes"), {}, false);
    auto* save = equipmentWideButton(
        app::tr(QStringLiteral("Save")), colmera::success, QStringLiteral("saveButton"), sheet);
    col->addWidget(save);
    QPointer<MaintenanceScanScreen> self(this);
    QPointer<QWidget> guard(sheet);
    // The sheet is the context, so the connection ends with it and the plain field pointers are
    // not used after that. The texts are copied at the click, and the save then no longer depends
    // on the fields.
    connect(save, &QPushButton::clicked, sheet, [self, guard, asset, task, by, notes] {
        if (self)
            self->_saveService(asset, task->text(), by->text(), notes->text(), guard);
    });
    sheet->open();
    return sheet;
}

// Takes its arguments by value because they must outlive the waits. Returns true only when the row
// was inserted. A blank task name, or another write still running, gives false before anything is
// sent.
QCoro::Task<bool> MaintenanceScanScreen::_saveService(
    Json asset, QString task, QString by, QString notes, QPointer<QWidget> sheet)
{
    QPointer<MaintenanceScanScreen> self(this);
    if (task.trimmed().isEmpty() || _writing)
        co_return false;
    // Set before the wait, so a second click on Save during the insert sends no second row.
    // _submitWorkOrder uses the same flag.
    _writing = true;
    const Json row { { "tenant_id", AppState::tenantId().toStdString() },
        { "equipment_id", rowField(asset, "id") }, { "task_name", task.trimmed().toStdString() },
        { "done_at", equipmentLocalToday().toString(Qt::ISODate).toStdString() },
        { "done_by_name", by.trimmed().toStdString() }, { "notes", notes.trimmed().toStdString() } };
    const bool ok = co_await equipmentSheetInsert(QStringLiteral("equipment_service_logs"), row, sheet,
        app::tr(QStringLiteral("Error")) + QStringLiteral(": "));
    // The screen may be gone by now while the row is already stored, so the result is still
    // returned but no member is touched.
    if (!self)
        co_return ok;
    // Cleared after success and failure alike, so a failed insert can be tried again.
    self->_writing = false;
    if (ok) {
        platform::ui::showSnackBar(self, app::tr(QStringLiteral("Service logged")), colmera::success);
        emit self->written();
    }
    co_return ok;
}

// Opens the fault form. The row is built only on submit, from the asset copied into the closure
// and the fields as they stand then.
QWidget* MaintenanceScanScreen::_raiseWorkOrder(const Json& asset)
{
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(this, QStringLiteral("workOrderSheet"),
        app::tr(QStringLiteral("Raise work order")) + QStringLiteral(" — ") + rowText(asset, "name"), &col);
    auto* priority = equipmentCombo(QStringLiteral("priorityBox"), sheet);
    // The label shown and the value stored differ: "Urgent" stores "high". The hub counts "high"
    // and "critical" as high priority, and "normal" only as open.
    for (const auto& [value, label] : { std::pair { "normal", "Normal" }, std::pair { "high", "Urgent" },
             std::pair { "critical", "Critical" } })
        priority->addItem(app::tr(QString::fromLatin1(label)), QString::fromLatin1(value));
    col->addWidget(equipmentText(app::tr(QStringLiteral("Priority")), 11, false, colmera::mutedText, sheet));
    col->addWidget(priority);
    auto* details
        = taskField(col, app::tr(QStringLiteral("Fault Details")), QStringLiteral("faultDetails"), {}, false);
    auto* submit = equipmentWideButton(
        app::tr(QStringLiteral("Submit Request")), colmera::accent, QStringLiteral("submitButton"), sheet);
    col->addWidget(submit);
    QPointer<MaintenanceScanScreen> self(this);
    QPointer<QWidget> guard(sheet);
    connect(submit, &QPushButton::clicked, sheet, [self, guard, asset, priority, details] {
        // currentData gives the stored value, not the translated label, so the row is the same in
        // each language.
        if (self)
            self->_submitWorkOrder(asset, priority->currentData().toString(), details->text(), guard);
    });
    sheet->open();
    return sheet;
}

// Follows the same steps as _saveService and shares its _writing flag, but no field is required:
// empty details are sent as an empty string. The new row has the status "open", so the hub counts
// it among the open work orders at its next load.
QCoro::Task<bool> MaintenanceScanScreen::_submitWorkOrder(
    Json asset, QString priority, QString details, QPointer<QWidget> sheet)
{
    QPointer<MaintenanceScanScreen> self(this);
    if (_writing)
        co_return false;
    _writing = true;
    const Json row
        = maintenanceScanWorkOrder(asset, priority, details, equipmentUserId(), equipmentUserEmail());
    const bool ok = co_await equipmentSheetInsert(QStringLiteral("maintenance_requests"), row, sheet,
        app::tr(QStringLiteral("Could not submit request")) + QStringLiteral(": "));
    if (!self)
        co_return ok;
    self->_writing = false;
    // written is emitted only for a stored row; after a failed insert neither the success message
    // nor the signal appears.
    if (ok) {
        platform::ui::showSnackBar(self, app::tr(QStringLiteral("Work order created")), colmera::success);
        emit self->written();
    }
    co_return ok;
}

} // namespace app
