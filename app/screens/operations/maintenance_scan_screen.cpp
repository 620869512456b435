#include "app/screens/operations/maintenance_scan_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/operations/equipment_screen.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/area_words.h"
#include "app/theme/colmera_theme.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/picture_codes.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <qcorosignal.h>


namespace app {

QUILLORA_REGISTER_SCREEN(MaintenanceScanScreen)

namespace {

const QString& scanColumns()
{
    static const QString c = QStringLiteral(
        "id, name, name_ar, model, serial_no, qr_code, status, category, branch_id, branches(name)");
    return c;
}

} // namespace

bool maintenanceScanLooksLikeUuid(const QString& code)
{
    static const QRegularExpression re(QStringLiteral("^[0-9a-fA-F-]{32,36}$"));
    return re.match(code).hasMatch();
}

std::optional<QString> maintenanceScanDecode(const QImage& image)
{
    return readPictureCode(image, PictureCode::qr);
}

QString maintenanceScanSubtitle(const Json& asset)
{
    QStringList parts;
    const QString model = text(asset, "model");
    const Json& branch = field(asset, "branches");
    const QString branchName = branch.is_object() ? text(branch, "name") : QString();
    if (!model.isEmpty())
        parts << model;
    if (!branchName.isEmpty())
        parts << branchName;
    return parts.join(QStringLiteral(" · "));
}

Json maintenanceScanWorkOrder(const Json& asset, const QString& priority, const QString& details,
    const QString& userId, const QString& userEmail)
{
    const QString category = text(asset, "category");
    return Json { { "tenant_id", AppState::tenantId().toStdString() },
        { "branch_id", field(asset, "branch_id") }, { "equipment_id", field(asset, "id") },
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
    _col = screenColumn(this);
    rebuild();
}

void MaintenanceScanScreen::rebuild()
{
    taskClearColumn(_col);
    _col->addWidget(new AppTopBar(QStringLiteral("Scan Asset"), QString(), nullptr, this));
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("scanBody"));
    paintBox(body, colmera::cameraGround.now(), {}, 0);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(24, 24, 24, 40);
    v->setSpacing(16);
    v->addStretch(1);
    auto* frame = new QFrame(body);
    frame->setFixedSize(240, 240);
    frame->setObjectName(QStringLiteral("scanFrame"));
    paintBox(frame, {}, {}, 20,
        QStringLiteral("border:3px solid %1;").arg(cssColor(colmera::withOpacity(colmera::white, 230 / 255.0))));
    v->addWidget(frame, 0, Qt::AlignHCenter);
    QPointer<MaintenanceScanScreen> self(this);
    auto* pick = equipmentWideButton(app::tr(QStringLiteral("Read a photo of the sticker")), colmera::accent,
        QStringLiteral("pickPhoto"), body);
    pick->setMaximumWidth(360);
    connect(pick, &QPushButton::clicked, this, [self] {
        if (self)
            self->_pickImage();
    });
    v->addWidget(pick, 0, Qt::AlignHCenter);
    auto* entryRow = new QHBoxLayout;
    auto* entry = taskHintField(
        app::tr(QStringLiteral("Asset code, e.g. ")) + QStringLiteral("QUILLORA-EQ-1700000000000"),
        QStringLiteral("codeEntry"), 40, body);
    entry->setMaximumWidth(280);
    auto* open = equipmentWideButton(
        app::tr(QStringLiteral("Open")), colmera::deepGreen, QStringLiteral("openCode"), body);
    open->setMaximumWidth(80);
    entryRow->addStretch(1);
    entryRow->addWidget(entry);
    entryRow->addWidget(open);
    entryRow->addStretch(1);
    v->addLayout(entryRow);
    auto submit = [self, entry] {
        const QString code = entry->text().trimmed();
        if (!self || code.isEmpty())
            return;
        self->_resolve(code);
    };
    connect(open, &QPushButton::clicked, entry, submit);
    connect(entry, &QLineEdit::returnPressed, entry, submit);
    auto* hint = new QLabel(app::tr(QStringLiteral("Point at the QR sticker on the asset")), body);
    paintPill(hint, colmera::white.name(), cssColor(colmera::withOpacity(colmera::black, 150 / 255.0)), 8,
        QStringLiteral("6px 12px"));
    v->addStretch(1);
    v->addWidget(hint, 0, Qt::AlignHCenter);
    if (_busy) {
        auto* veil = new QLabel(QStringLiteral("…"), body);
        veil->setObjectName(QStringLiteral("busyVeil"));
        paintInk(veil, colmera::white, 22);
        v->addWidget(veil, 0, Qt::AlignHCenter);
    }
    _col->addWidget(body, 1);
}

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

QCoro::Task<> MaintenanceScanScreen::_onDetect(QString code)
{
    if (_busy)
        co_return;
    code = code.trimmed();
    if (code.isEmpty() || code == _lastDetected)
        co_return;
    _lastDetected = code;
    co_await _resolve(code);
}

QCoro::Task<> MaintenanceScanScreen::_resolve(QString code)
{
    QPointer<MaintenanceScanScreen> self(this);
    _busy = true;
    rebuild();
    try {
        auto& db = platform::backend::BackendClient::instance();
        auto byCode = db.from(QStringLiteral("equipment"));
        byCode.select(scanColumns())
            .eq(QStringLiteral("tenant_id"), AppState::tenantId())
            .eq(QStringLiteral("qr_code"), code)
            .maybeSingle();
        Json row = co_await byCode.execute();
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
                connect(sheet, &QDialog::finished, self, [self] {
                    if (!self)
                        return;
                    self->_busy = false;
                    self->rebuild();
                });
                emit self->resolved(true);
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
    if (self) {
        self->_busy = false;
        self->rebuild();
    }
}

QWidget* MaintenanceScanScreen::_showActions(const Json& asset)
{
    QVBoxLayout* col = nullptr;
    const QString name = text(asset, "name").isEmpty() ? QStringLiteral("-") : text(asset, "name");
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
        o.onTap = [self, guard, asset, action] {
            if (guard)
                guard->finishWith(action);
            if (!self)
                return;
            if (action == 0)
                openScreen(self, new EquipmentDetailScreen(asset, {}, {}));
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

QWidget* MaintenanceScanScreen::_logService(const Json& asset)
{
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(this, QStringLiteral("logServiceSheet"),
        app::tr(QStringLiteral("Log service")) + QStringLiteral(" — ") + text(asset, "name"), &col);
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
    connect(save, &QPushButton::clicked, sheet, [self, guard, asset, task, by, notes] {
        if (self)
            self->_saveService(asset, task->text(), by->text(), notes->text(), guard);
    });
    sheet->open();
    return sheet;
}

QCoro::Task<bool> MaintenanceScanScreen::_saveService(
    Json asset, QString task, QString by, QString notes, QPointer<QWidget> sheet)
{
    QPointer<MaintenanceScanScreen> self(this);
    if (task.trimmed().isEmpty() || _writing)
        co_return false;
    _writing = true;
    const Json row { { "tenant_id", AppState::tenantId().toStdString() },
        { "equipment_id", field(asset, "id") }, { "task_name", task.trimmed().toStdString() },
        { "done_at", equipmentLocalToday().toString(Qt::ISODate).toStdString() },
        { "done_by_name", by.trimmed().toStdString() }, { "notes", notes.trimmed().toStdString() } };
    const bool ok = co_await equipmentSheetInsert(QStringLiteral("equipment_service_logs"), row, sheet,
        app::tr(QStringLiteral("Error")) + QStringLiteral(": "));
    if (!self)
        co_return ok;
    self->_writing = false;
    if (ok) {
        platform::ui::showSnackBar(self, app::tr(QStringLiteral("Service logged")), colmera::success);
        emit self->written();
    }
    co_return ok;
}

QWidget* MaintenanceScanScreen::_raiseWorkOrder(const Json& asset)
{
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(this, QStringLiteral("workOrderSheet"),
        app::tr(QStringLiteral("Raise work order")) + QStringLiteral(" — ") + text(asset, "name"), &col);
    auto* priority = equipmentCombo(QStringLiteral("priorityBox"), sheet);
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
        if (self)
            self->_submitWorkOrder(asset, priority->currentData().toString(), details->text(), guard);
    });
    sheet->open();
    return sheet;
}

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
    if (ok) {
        platform::ui::showSnackBar(self, app::tr(QStringLiteral("Work order created")), colmera::success);
        emit self->written();
    }
    co_return ok;
}

} // namespace app
