/*
 * Draws the board of store requisitions, grouped in batches with one card per department, and
 * carries out the decisions taken on it. A load reads the rows into `_rows`; the filters and
 * counts are then worked out from those rows on the device, and `rebuild` replaces everything
 * below the top bar. Approving and rejecting share one guarded update, while a receipt goes
 * through the receive sheet and a server call. All of them mark the row ids in `_busy` while the
 * request runs, and read the board again once the server has answered. Since the screen can be
 * closed during any wait, the coroutines hold a weak pointer to it and test it before going on.
 */
#include "app/screens/operations/store_requisition_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/inventory/warehouse_picklist_screen.h"
#include "app/screens/operations/ops_widgets.h"
#include "app/screens/operations/store_requisition_new.h"
#include "app/screens/operations/store_requisition_receive.h"
#include "app/services/permission_service.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/screen_usage.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/navigator.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcorosignal.h>

namespace app {

namespace {

const QColor& kStoreReqErrorRed = colmera::danger;
const QColor& kStoreReqLight = colmera::line;

// The opacity is written as the fraction from 0 to 1, so 6 % ends the text with 0.06. The colour's
// own alpha is ignored.
QString storeReqRgba(QColor c, qreal opacity)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(opacity);
}

// A full-width box tinted with its colour at 7 %: an icon and the text.
QWidget* storeReqStatusMessage(const QString& icon, const QString& text, const QColor& tone, QWidget* parent)
{
    const QColor color = invInk(tone);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("statusMessage"));
    box->setAttribute(Qt::WA_StyledBackground);
    paintBox(box, colmera::withOpacity(color, 0.07), {}, 10);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(10, 8, 10, 8);
    // The icon is also told whether the layout runs from right to left.
    h->addWidget(invIconLabel(
        shellIconPixmap(icon, color, 16, QGuiApplication::layoutDirection() == Qt::RightToLeft), box));
    QLabel* l = invLabel(text, color, 13, true, box);
    l->setWordWrap(true);
    h->addWidget(l, 1);
    return box;
}

// The one colour plays two parts: for an outlined button it is passed to the outline look as it
// is, for a solid one it first goes through `fillUnderWhite`, as the text on it is white. Both
// looks also receive the "off" colours, because the cards disable these buttons while a request
// runs.
QPushButton* storeReqButton(const QString& text, const QColor& fill, bool outlined, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(38);
    if (outlined)
        paintOutlineButton(b, fill, 10, QStringLiteral("font-weight:600;padding:6px 12px;"), 1.5,
            colmera::offButtonInk.current(), colmera::offButtonLine.current());
    else
        paintSolidButton(b, colmera::fillUnderWhite(fill).name(), 10,
            QStringLiteral("font-weight:600;padding:6px 12px;"), colmera::offButtonFill.current().name());
    return b;
}

QString storeReqLocalNowIso()
{
    return platform::clock().nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QString> storeReqUserId()
{
    return reqSignedInUserId();
}

} // namespace

// Arabic uses one form for each count. English has the singular for exactly 1, so 0 gives "0
// items".
QString reqItemCountText(int count, bool arabic)
{
    if (arabic)
        return QStringLiteral("%1 صنف").arg(count);
    return QStringLiteral("%1 %2").arg(count).arg(
        count == 1 ? QStringLiteral("item") : QStringLiteral("items"));
}

// --- the department card

StoreReqDeptCard::StoreReqDeptCard(
    const Json& row, bool arabic, bool manager, bool expanded, bool busy, Actions actions, QWidget* parent)
    : QWidget(parent)
    , _id(rowText(row, "id"))
{
    // The card reads all it shows from the row here and has no way to take a new row later. Apart
    // from folding and unfolding, a change is shown by the board making a new card.
    setObjectName(QStringLiteral("deptCard"));
    const QString status = reqRowStatus(row);
    const QString dept = reqRowDepartment(row);
    const Rows lines = rowsOf(rowField(row, "store_requisition_items"));
    const colmera::Scheme& sc = colmera::scheme();

    auto* frame = new platform::ui::Surface(this);
    frame->setFill(sc.dark ? sc.raised : colmera::fieldFill);
    frame->setBorder(sc.line, 1);
    frame->setRadius(14);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* col = new QVBoxLayout(frame);
    col->setContentsMargins(12, 10, 12, 12);
    col->setSpacing(8);

    // Header: icon, department and count, badge, arrow.
    auto* header = new QWidget(frame);
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(0, 0, 0, 0);
    hh->setSpacing(10);
    hh->addWidget(invIconLabel(deptIconPixmap(dept, colmera::accent, 22), header));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    QLabel* deptName = invLabel(reqDeptLabel(dept, arabic), sc.ink, 15, true, header);
    deptName->setObjectName(QStringLiteral("deptLabel"));
    names->addWidget(deptName);
    QLabel* count = invLabel(reqItemCountText(int(lines.size()), arabic), sc.mutedText, 12, false, header);
    count->setObjectName(QStringLiteral("itemCount"));
    names->addWidget(count);
    hh->addLayout(names, 1);
    hh->addWidget(new StatusBadge(status, arabic, header));
    // Only a card with lines can be unfolded. Without lines `_arrow` stays null and the header is
    // not tappable, which is why `setExpanded` tests the arrow before writing to it.
    if (!lines.empty()) {
        _arrow = invLabel(QString(), sc.mutedText, 14, false, header);
        _arrow->setObjectName(QStringLiteral("expandArrow"));
        hh->addWidget(_arrow);
        QPointer<StoreReqDeptCard> self(this);
        // The tap flips the state held at that moment, not the one the card was built with, so
        // repeated taps fold and unfold in turn.
        auto* tap = new core::Tappable(header, [self] {
            if (self)
                self->setExpanded(!self->_expanded);
        });
        tap->setObjectName(QStringLiteral("deptHeader"));
        col->addWidget(tap);
    } else {
        col->addWidget(header);
    }

    if (reqProgressShown(status))
        col->addWidget(new ReqProgress(status, arabic, frame));

    // This widget is made even when there are no lines, because `setExpanded` uses it without a
    // test.
    _lines = new QWidget(frame);
    _lines->setObjectName(QStringLiteral("deptLines"));
    auto* lv = new QVBoxLayout(_lines);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(4);
    auto* divider = new QWidget(_lines);
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    paintRoundedFill(divider, sc.line.name(QColor::HexArgb), 0);
    lv->addWidget(divider);
    for (const Json& line : lines) {
        auto* r = new QHBoxLayout;
        r->addWidget(invLabel(QStringLiteral("•"), colmera::accent, 13, true, _lines));
        QLabel* name = invLabel(reqItemName(line, arabic), sc.ink, 13, false, _lines);
        name->setObjectName(QStringLiteral("lineName"));
        r->addWidget(name, 1);
        // Trimming removes the space left over when a line has no unit: "12 " becomes "12".
        const QString qty = toText(rowField(line, "qty_requested")) + QLatin1Char(' ') + rowText(line, "unit");
        QLabel* q = invLabel(qty.trimmed(), sc.secondaryText, 13, true, _lines);
        q->setObjectName(QStringLiteral("lineQty"));
        r->addWidget(q);
        lv->addLayout(r);
    }
    col->addWidget(_lines);

    const QString notes = rowText(row, "notes");
    if (!notes.isEmpty()) {
        QLabel* n = invLabel(notes, sc.mutedText, 12, false, frame);
        n->setObjectName(QStringLiteral("requesterNote"));
        QFont f = n->font();
        f.setItalic(true);
        n->setFont(f);
        n->setWordWrap(true);
        col->addWidget(n);
    }
    // This is the field a rejection writes its reason to. It is shown under any status as long as
    // it holds text.
    const QString managerNote = rowText(row, "approval_notes");
    if (!managerNote.isEmpty()) {
        auto* r = new QHBoxLayout;
        r->addWidget(invIconLabel(shellIconPixmap(QStringLiteral("info"), colmera::danger, 14), frame));
        QLabel* m = invLabel((arabic ? QStringLiteral("ملاحظة المدير") : QStringLiteral("Manager note"))
                + QStringLiteral(": ") + managerNote,
            colmera::danger, 12, false, frame);
        m->setObjectName(QStringLiteral("managerNote"));
        m->setWordWrap(true);
        r->addWidget(m, 1);
        col->addLayout(r);
    }

    // Footer by status.
    if (status == QLatin1String("pending") && manager) {
        auto* r = new QHBoxLayout;
        r->setSpacing(8);
        QPushButton* reject = storeReqButton(
            arabic ? QStringLiteral("رفض") : QStringLiteral("Reject"), colmera::danger, true, frame);
        reject->setObjectName(QStringLiteral("rejectButton"));
        QPushButton* approve = storeReqButton(
            arabic ? QStringLiteral("موافقة") : QStringLiteral("Approve"), colmera::accent, false, frame);
        approve->setObjectName(QStringLiteral("approveButton"));
        // Both buttons are off while a request on this row runs. The board refuses a second
        // decision on its own as well, so this is what the user sees of that rule.
        reject->setEnabled(!busy);
        approve->setEnabled(!busy);
        // The action is copied into the handler because `actions` is a parameter of the
        // constructor and is gone by the time of a click. It is called without a test, so the
        // maker of the card has to set it.
        connect(reject, &QPushButton::clicked, this, [a = actions.reject] { a(); });
        connect(approve, &QPushButton::clicked, this, [a = actions.approve] { a(); });
        // The stretch factors share the width in three parts: one for reject and two for approve.
        r->addWidget(reject, 1);
        r->addWidget(approve, 2);
        col->addLayout(r);
    } else if (status == QLatin1String("pending")) {
        // Someone who may not decide sees the same pending row with a message in place of the
        // buttons.
        col->addWidget(storeReqStatusMessage(QStringLiteral("clock"),
            arabic ? QStringLiteral("بانتظار موافقة المدير") : QStringLiteral("Waiting for manager approval"),
            colmera::warning, frame));
    } else if (status == QLatin1String("approved")) {
        col->addWidget(storeReqStatusMessage(QStringLiteral("warehouse"),
            arabic ? QStringLiteral("بانتظار المستودع للتجهيز") : QStringLiteral("Waiting for warehouse"),
            colmera::info, frame));
    } else if (status == QLatin1String("dispatched")) {
        col->addWidget(storeReqStatusMessage(QStringLiteral("truck"),
            arabic ? QStringLiteral("في الطريق إليك") : QStringLiteral("On the way to you"), colmera::storeBrown.current(),
            frame));
        QPushButton* receive
            = storeReqButton(arabic ? QStringLiteral("تأكيد الاستلام") : QStringLiteral("Confirm receipt"),
                colmera::success, false, frame);
        receive->setObjectName(QStringLiteral("confirmReceiptButton"));
        invSetButtonIcon(receive, shellIconPixmap(QStringLiteral("box"), Qt::white, 16));
        receive->setEnabled(!busy);
        connect(receive, &QPushButton::clicked, this, [a = actions.confirmReceipt] { a(); });
        col->addWidget(receive);
    } else if (status == QLatin1String("received")) {
        col->addWidget(storeReqStatusMessage(QStringLiteral("check"),
            arabic ? QStringLiteral("تم الاستلام") : QStringLiteral("Delivered & received"), colmera::success,
            frame));
    } else if (status == QLatin1String("rejected")) {
        col->addWidget(storeReqStatusMessage(QStringLiteral("close"),
            arabic ? QStringLiteral("تم رفض الطلب") : QStringLiteral("Request rejected"), colmera::danger,
            frame));
    }
    // A status that matches none of the branches above leaves the card without a footer. This call
    // also sends `expandedChanged`, but nobody is connected yet, so building a card does not alter
    // the board's record of open cards.
    setExpanded(expanded && !lines.empty());
}

// Both the first state and later taps come through here, which keeps the lines and the arrow in
// step. The signal goes out on each call, even when the state is the same as before.
void StoreReqDeptCard::setExpanded(bool on)
{
    _expanded = on;
    _lines->setVisible(on);
    if (_arrow)
        _arrow->setText(on ? QStringLiteral("▲") : QStringLiteral("▼"));
    emit expandedChanged(on);
}

// --- the board

StoreRequisitionScreen::StoreRequisitionScreen(QWidget* parent)
    : QWidget(parent)
{
    // The top bar is made once and stays. What depends on the loaded rows or the filters lives in
    // `_body`, which `rebuild` throws away and makes again.
    setObjectName(QStringLiteral("StoreRequisitionScreen"));
    _col = screenColumn(this);

    _tools = new QToolButton(this);
    _tools->setObjectName(QStringLiteral("toolsButton"));
    _tools->setToolTip(arabic() ? QStringLiteral("أدوات") : QStringLiteral("Tools"));
    _tools->setIcon(QIcon(shellIconPixmap(QStringLiteral("apps"), colmera::accent, 20)));
    _tools->setFixedSize(36, 36);
    _tools->setAutoRaise(true);
    QPointer<StoreRequisitionScreen> self(this);
    connect(_tools, &QToolButton::clicked, this, [self] {
        if (!self)
            return;
        // The menu is made on each click, so its entries follow the language and the rights held
        // at that moment. It is shown with `popup`, which returns at once, and therefore deletes
        // itself on closing.
        auto* menu = new QMenu(self);
        menu->setObjectName(QStringLiteral("toolsMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const bool ar = self->arabic();
        for (const QString& key : self->toolKeys()) {
            QString label, icon;
            if (key == QLatin1String("direct"))
                label = ar ? QStringLiteral("طلب مباشر من المورد") : QStringLiteral("Direct supplier order"),
                icon = QStringLiteral("chat");
            else if (key == QLatin1String("pick"))
                label = ar ? QStringLiteral("قائمة التجهيز") : QStringLiteral("Warehouse pick list"),
                icon = QStringLiteral("checklist");
            else if (key == QLatin1String("replenish"))
                label = ar ? QStringLiteral("تجديد المخزون") : QStringLiteral("Replenishment"),
                icon = QStringLiteral("refresh");
            else
                label = ar ? QStringLiteral("أوامر الشراء") : QStringLiteral("Purchase orders"),
                icon = QStringLiteral("clipboard");
            // Each entry carries its key, and `_openTool` turns the key into a screen. A new tool
            // needs a label above and a branch there; without the label it would appear as
            // purchase orders.
            QAction* a = menu->addAction(QIcon(shellIconPixmap(icon, colmera::accent, 18)), label);
            connect(a, &QAction::triggered, self, [self, key] {
                if (self)
                    self->_openTool(key);
            });
        }
        menu->popup(self->_tools->mapToGlobal(QPoint(0, self->_tools->height())));
    });
    _col->addWidget(new AppTopBar(QStringLiteral("Store Requisitions"), {}, _tools, this));
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));

    // A change in the application's state only redraws the rows already loaded, with the language
    // and rights of the moment. It is skipped during a load, which redraws at its end.
    connect(&AppState::instance(), &AppState::changed, this, [self] {
        if (self && !self->_loading)
            self->rebuild();
    });

    ScreenUsage::logVisit(QStringLiteral("store_requisition"));
    rebuild();
    // The task is not awaited: `_load` deals with its own failures and reports the end through
    // signals.
    _load();
}

StoreRequisitionScreen::~StoreRequisitionScreen() = default;

bool StoreRequisitionScreen::arabic() const
{
    return AppState::instance().isArabic();
}

// The owner counts as a manager even without the edit permission. The answer decides who sees the
// approve and reject buttons and which tools are offered.
bool StoreRequisitionScreen::manager() const
{
    return PermissionService::instance().can(QStringLiteral("store_orders"), QStringLiteral("edit"))
        || AppState::instance().role() == QLatin1String("owner");
}

QStringList StoreRequisitionScreen::toolKeys() const
{
    return reqToolKeys(manager());
}

// Worked out afresh on each call from the loaded rows and both filters. Nothing is stored, so the
// figures cannot lag behind the rows.
ReqBoardFigures StoreRequisitionScreen::figures() const
{
    return reqBoardFigures(_rows, _statusFilter, _branchFilter);
}

// Changing a filter needs no new request: the loaded rows stay and only the drawing is repeated.
// The word "all" is the key of the pill that does not narrow by status.
void StoreRequisitionScreen::setStatusFilter(const QString& status)
{
    _statusFilter = status;
    rebuild();
}

// No value means all branches. The choice also decides which branch a new requisition is started
// for.
void StoreRequisitionScreen::setBranchFilter(const std::optional<QString>& branchId)
{
    _branchFilter = branchId;
    rebuild();
}

// Gives back the text it has shown, so that a caller can send the same words on with `actionDone`.
QString StoreRequisitionScreen::_err(const QString& why)
{
    const QString message = failureLine(QStringLiteral("Error: "), why);
    platform::ui::showSnackBar(this, message, kStoreReqErrorRed);
    return message;
}

QCoro::Task<> StoreRequisitionScreen::_load()
{
    QPointer<StoreRequisitionScreen> self(this);
    // Each load takes the next number, and only the newest may write its answer. If a refresh
    // starts load 2 while load 1 is still waiting, the answer to load 1 finds 2 in `_generation`
    // and is dropped, however late it arrives.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        auto q = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("store_requisitions"))
                     .select(QStringLiteral(
                         "*, branches(name), store_requisition_items(id, qty_requested, qty_dispatched, "
                         "qty_received, qty_on_hand, unit, name_ar, code, inventory(name), "
                         "product_master(name_en))"));
        // The application's branch narrows the request itself, whereas the branch chips on the
        // board narrow only what came back.
        if (const auto& branch = AppState::instance().selectedBranchId())
            q.eq(QStringLiteral("branch_id"), *branch);
        // At most 500 requisitions are read, and the counts on the chips and pills are counts of
        // these rows.
        const Json answer = co_await q.order(QStringLiteral("created_at")).limit(500).execute();
        // The pointer has to be tested first, since the second half of the condition reads a
        // member of the screen.
        if (!self || generation != self->_generation)
            co_return;
        self->_rows = rowsOf(answer);
        settleLoad(self.data(), self->_loading, &StoreRequisitionScreen::rebuild);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // The flag is cleared before the redraw, or the body would show the loading view again.
        // `_rows` is left alone, so after a failed refresh the rows from before are still on the
        // board.
        self->_loading = false;
        self->rebuild();
        self->_err(why);
        emit self->loaded();
    }
}

// The one path for approving and rejecting, for a single row or a whole batch. It refuses ids
// already in work, marks the rest as busy, writes, compares how many rows were changed with how
// many were asked for, and then reloads. `what` is the word put into the message.
QCoro::Task<> StoreRequisitionScreen::_decide(QStringList ids, Json values, QString what)
{
    QPointer<StoreRequisitionScreen> self(this);
    // One busy id stops the entire call: of two ids with the second in work, the first is not sent
    // either.
    for (const QString& id : ids)
        if (_busy.contains(id))
            co_return; // a decision on it is already on its way
    if (ids.isEmpty())
        co_return;
    // The marks are set before the redraw, so that the new cards come up with their buttons off.
    for (const QString& id : ids)
        _busy.insert(id);
    rebuild();
    QString message;
    bool reload = false;
    try {
        // Only rows still pending are decided: a row another manager (or the warehouse)
        // moved on since the board was loaded stays as it is.
        auto q = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("store_requisitions"))
                     .update(values);
        if (ids.size() == 1)
            q.eq(QStringLiteral("id"), ids.front());
        else
            q.in(QStringLiteral("id"), ids);
        // The update asks for the ids it changed, because rows that were no longer pending are
        // passed over without an error. The length of the answer is the only sign of how many were
        // decided.
        const Json written = co_await q.eq(QStringLiteral("status"), QStringLiteral("pending"))
                                 .select(QStringLiteral("id"))
                                 .execute();
        if (!self)
            co_return;
        // Of 3 ids with 2 rows changed, the message reads "2 of 3 approved; the others were
        // already decided". When all were changed it stays empty and no snack is shown.
        const int n = int(rowsOf(written).size());
        const bool ar = self->arabic();
        if (n == 0)
            message = ar ? QStringLiteral("تم البت في هذا الطلب بالفعل")
                         : QStringLiteral("Already decided — the list is refreshed");
        else if (n < ids.size())
            message = ar
                ? QStringLiteral("%1 من %2 %3؛ والباقي تم البت فيه بالفعل").arg(n).arg(ids.size()).arg(what)
                : QStringLiteral("%1 of %2 %3; the others were already decided")
                      .arg(n)
                      .arg(ids.size())
                      .arg(what);
        if (!message.isEmpty())
            platform::ui::showSnackBar(self, message, colmera::warning);
        // Set even when no row was changed: the board was behind the server then, and reading it
        // again is what brings it up to date.
        reload = true;
    } catch (...) {
        if (!self)
            co_return;
        // After a failed request there is nothing new to read, so `reload` stays false and the old
        // rows are only redrawn with their buttons on again.
        message = self->_err(friendlyError(std::current_exception()));
    }
    // The marks go before the reload, as `_load` redraws at its start and would otherwise draw the
    // buttons as still off.
    for (const QString& id : ids)
        self->_busy.remove(id);
    if (reload)
        co_await self->_load();
    else if (self)
        self->rebuild();
    // The reload is another wait during which the screen may be closed, so the pointer is tested
    // once more.
    if (self)
        emit self->actionDone(message);
}

// A single row goes the same way as a batch, as a list with one id.
QCoro::Task<> StoreRequisitionScreen::_approve(QString id)
{
    const QStringList ids(id);
    co_await _approveAll(ids);
}

QCoro::Task<> StoreRequisitionScreen::_approveAll(QStringList ids)
{
    // Time and user are taken when the button is pressed. With nobody signed in, `approved_by` is
    // written as null and not left out of the update.
    Json values { { "status", "approved" }, { "approved_at", storeReqLocalNowIso().toStdString() } };
    const auto user = storeReqUserId();
    values["approved_by"] = user ? Json(user->toStdString()) : Json(nullptr);
    co_await _decide(ids, values, QStringLiteral("approved"));
}

// A rejection uses the approval fields: the user who rejects goes into `approved_by` and the
// reason into `approval_notes`, where the card finds the manager's note. An empty reason is
// allowed, and the card then shows no note.
QCoro::Task<> StoreRequisitionScreen::_rejectWith(QString id, QString reason)
{
    const auto user = storeReqUserId();
    Json values { { "status", "rejected" },
        { "approved_by", user ? Json(user->toStdString()) : Json(nullptr) },
        { "approval_notes", reason.toStdString() } };
    const QStringList ids(id);
    co_await _decide(ids, values, QStringLiteral("rejected"));
}

// Asks for a reason and hands it to `_rejectWith`. Nothing is marked as busy while the dialog is
// open, as no request runs yet.
QCoro::Task<> StoreRequisitionScreen::_reject(QString id)
{
    QPointer<StoreRequisitionScreen> self(this);
    const bool ar = arabic();
    QPointer<platform::ui::ModalDialog> dialog(new platform::ui::ModalDialog(
        this, ar ? QStringLiteral("سبب الرفض") : QStringLiteral("Rejection note")));
    dialog->setObjectName(QStringLiteral("rejectDialog"));
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("rejectReason"));
    edit->setPlaceholderText(
        ar ? QStringLiteral("اكتب السبب (اختياري)") : QStringLiteral("Reason (optional)"));
    dialog->setContent(edit);
    QPushButton* cancel = dialog->addAction(
        ar ? QStringLiteral("إلغاء") : QStringLiteral("Cancel"), platform::ui::DialogAction::Quiet);
    QPushButton* reject = dialog->addAction(ar ? QStringLiteral("رفض") : QStringLiteral("Reject"), true);
    reject->setObjectName(QStringLiteral("rejectConfirm"));
    paintSolidButton(reject, colmera::danger.name(), 8, QStringLiteral("padding:6px 14px;"));
    // Both buttons end the dialog through its own slots, so the single wait below covers them, and
    // the result tells them apart.
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(reject, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
    edit->setFocus();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return;
    // The result and the text are read before the dialog is given up for deletion, because the
    // input field belongs to its content.
    const bool accepted = dialog->result() == QDialog::Accepted;
    const QString reason = edit->text().trimmed();
    dialog->deleteLater();
    // This test comes after `deleteLater`, so the dialog is also cleared away when the user
    // cancels or the board has been closed.
    if (!self || !accepted)
        co_return;
    co_await self->_rejectWith(id, reason);
}

// The row is taken by value, because a reload can replace `_rows` while the sheet is open and the
// row is needed again for sending.
QCoro::Task<> StoreRequisitionScreen::_confirmReceipt(Json row)
{
    QPointer<StoreRequisitionScreen> self(this);
    const Json& b = rowField(row, "branches");
    // The joined branch may be absent. The name is then empty and the sheet's title does without
    // it.
    const QString branchName = b.is_object() ? rowText(b, "name") : QString();
    const std::optional<QMap<QString, double>> received = co_await storeReqAskReceipt(
        this, rowsOf(rowField(row, "store_requisition_items")), branchName, arabic());
    // No value means the sheet was closed without a sign-off, and the requisition stays untouched.
    if (!self || !received)
        co_return;
    co_await self->_submitReceipt(row, *received);
}

// Sends the signed-off quantities to the server in one call. The busy mark follows the same order
// as in `_decide`: set before the first redraw, taken away before the reload.
QCoro::Task<> StoreRequisitionScreen::_submitReceipt(Json row, QMap<QString, double> received)
{
    QPointer<StoreRequisitionScreen> self(this);
    const QString id = rowText(row, "id");
    if (_busy.contains(id))
        co_return;
    _busy.insert(id);
    rebuild();
    QString message;
    bool ok = false;
    try {
        // The id goes out as the JSON value that was loaded, while its text form serves only as
        // the key in `_busy`. The quantities are matched to the row's lines by line id.
        const Json params { { "p_req_id", rowField(row, "id") },
            { "p_lines", reqReceiptLines(rowsOf(rowField(row, "store_requisition_items")), received) } };
        co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("confirm_requisition_receipt"), params);
        ok = true;
    } catch (...) {
        if (!self)
            co_return;
        message = self->_err(friendlyError(std::current_exception()));
    }
    if (!self)
        co_return;
    self->_busy.remove(id);
    // After a success the row is read again, since its new state is on the server and not in
    // `_rows`. After a failure a redraw is enough to bring the button back.
    if (ok)
        co_await self->_load();
    else
        self->rebuild();
    // The message is empty after a success and holds the text of the snack after a failure.
    if (self)
        emit self->actionDone(message);
}

void StoreRequisitionScreen::_newRequisition()
{
    // The branch chip chosen on the board orders; without one, the application's branch
    // (and, on "All Branches", the page's own picker).
    auto* page = new StoreNewRequisitionPage(nullptr, _branchFilter);
    QPointer<StoreRequisitionScreen> self(this);
    // Connected before the page is opened, so that a send made on it makes the board read its rows
    // again.
    connect(page, &StoreNewRequisitionPage::sent, this, [self] {
        if (self)
            self->_load();
    });
    openScreen(this, page);
}

// Turns a key from the tools menu into a screen. A key it doesn't know opens nothing.
void StoreRequisitionScreen::_openTool(const QString& key)
{
    if (key == QLatin1String("direct")) {
        openScreenNamed(this, QStringLiteral("DirectOrderScreen"));
    } else if (key == QLatin1String("pick")) {
        auto* pick = new WarehousePicklistScreen;
        QPointer<StoreRequisitionScreen> self(this);
        // The pick list is given no signal of its own to report with here, so its destruction
        // serves as the moment to reload: work done on it may have moved requisitions on.
        connect(pick, &QObject::destroyed, this, [self] {
            if (self)
                self->_load();
        });
        openScreen(this, pick);
    } else if (key == QLatin1String("replenish")) {
        openScreenNamed(this, QStringLiteral("WarehouseReplenishScreen"));
    } else if (key == QLatin1String("po")) {
        openScreenNamed(this, QStringLiteral("PurchaseOrdersScreen"));
    }
}

void StoreRequisitionScreen::rebuild()
{
    // A redraw after a tap or a reload keeps the list where it was.
    // The cards it had made are made again at once, so that the kept place is there; the
    // rest come as they are seen.
    int keptScroll = 0;
    int keptCards = 0;
    if (_body)
        if (auto* old = _body->findChild<QScrollArea*>(QStringLiteral("batchList"))) {
            keptScroll = old->verticalScrollBar()->value();
            if (old->widget())
                keptCards = old->widget()->property("quilloraCardsMade").toInt();
        }
    // The old body leaves the layout at once but is deleted later, because a redraw is often
    // started by a click on one of its own buttons. Its scroll position and card count have to be
    // read before this point.
    if (_body) {
        _col->removeWidget(_body);
        _body->deleteLater();
        _body = nullptr;
    }
    const bool ar = arabic();
    _body = new QWidget(this);
    _body->setObjectName(QStringLiteral("boardBody"));
    auto* col = new QVBoxLayout(_body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _col->addWidget(_body, 1);
    // Worked out once per redraw and handed to both filter rows and the list, so the counts and
    // the cards come from the same rows.
    const ReqBoardFigures f = figures();
    // With a single branch there is nothing to choose between, and the row of chips is left out.
    if (f.branches.size() > 1)
        col->addWidget(_branchRow(f));
    col->addWidget(_statusFilterRow(f));

    // During a load the list gives way to the loading view, while the filters above go on showing
    // the figures of the rows from before.
    if (_loading) {
        col->addWidget(new LoadingWidget({}, _body), 1);
    } else if (f.batches.isEmpty()) {
        QLabel* empty = invLabel(ar ? QStringLiteral("لا توجد طلبات") : QStringLiteral("No requisitions"),
            colmera::scheme().mutedText, 15, false, _body);
        empty->setObjectName(QStringLiteral("emptyText"));
        empty->setAlignment(Qt::AlignCenter);
        col->addWidget(empty, 1);
    } else {
        QScrollArea* scroll = platform::ui::clearScrollArea(_body);
        scroll->setObjectName(QStringLiteral("batchList"));
        auto* page = new QWidget;
        auto* pv = new QVBoxLayout(page);
        pv->setContentsMargins(14, 8, 14, 20);
        pv->setSpacing(12);
        // The batches are shared with the function that makes cards later, after this method has
        // returned. A filter or a load that comes in between cannot shift the indexes it uses.
        auto batches = std::make_shared<const QList<Rows>>(f.batches);
        // Never more than there are now: with 12 cards made before and 5 batches left after a
        // filter, 5 are made. With 40 batches, 12 are made at once and 28 are left for scrolling.
        const int eager = std::min(keptCards, int(batches->size()));
        for (int i = 0; i < eager; ++i)
            pv->addWidget(_batchCard((*batches)[i]));
        pv->addStretch();
        // Kept on the page itself for the next redraw to read. It is raised below as further cards
        // are made.
        page->setProperty("quilloraCardsMade", eager);
        scroll->setWidget(page);
        col->addWidget(scroll, 1);
        QPointer<StoreRequisitionScreen> self(this);
        QPointer<QWidget> made(page);
        feedColumnAsSeen(scroll, pv, eager, int(batches->size()) - eager,
            [self, made, batches, eager](int i) -> QWidget* {
                // The screen or this page may be gone when the next card is asked for, for example
                // after another redraw. No card is made then.
                if (!self || !made)
                    return nullptr;
                // The index counts from the first card not yet made. With 12 made at once, index 0
                // is batch number 12 counted from zero, and it brings the number of cards to 13.
                made->setProperty("quilloraCardsMade", eager + i + 1);
                return self->_batchCard((*batches)[eager + i]);
            });
        // The position can be restored only now, when the cards that gave the old list its height
        // are back in place.
        invRestoreScroll(scroll, keptScroll);
    }

    // The button stands outside the three cases above, so a new request can be started during a
    // load and on an empty board too.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 6, 16, 14);
    bottom->addStretch();
    QPushButton* fab = storeReqButton(
        QStringLiteral("+  ") + (ar ? QStringLiteral("طلب جديد") : QStringLiteral("New Request")),
        colmera::accent, false, _body);
    fab->setObjectName(QStringLiteral("newRequestButton"));
    fab->setMinimumHeight(46);
    QPointer<StoreRequisitionScreen> self(this);
    connect(fab, &QPushButton::clicked, this, [self] {
        if (self)
            self->_newRequisition();
    });
    bottom->addWidget(fab);
    col->addLayout(bottom);
}

QWidget* StoreRequisitionScreen::_branchRow(const ReqBoardFigures& f)
{
    const bool ar = arabic();
    QHBoxLayout* h = nullptr;
    QScrollArea* scroll = invChipRow(_body, 70, &h);
    scroll->setObjectName(QStringLiteral("branchChips"));
    QPointer<StoreRequisitionScreen> self(this);
    // The helper takes its surroundings by reference because it runs only within this method. The
    // tap handler outlives the method and therefore copies the key.
    auto chip = [&](const std::optional<QString>& key, const QString& name, int pending) {
        // Two empty values compare as equal, so the chip without a key is the selected one when no
        // branch filter is set.
        const bool selected = _branchFilter == key;
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("branchChip"));
        box->setProperty("branchKey", key ? *key : QString());
        box->setProperty("selected", selected);
        box->setAttribute(Qt::WA_StyledBackground);
        if (selected)
            paintBox(box, colmera::accent, {}, 12);
        else
            paintBox(box, colmera::scheme().surface, colmera::scheme().line, 12);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(12, 6, 12, 6);
        v->setSpacing(0);
        // The whole name: the chips scroll sideways, so a long one is never cut.
        QLabel* n = invLabel(name, selected ? Qt::white : colmera::scheme().ink, 13, true, box);
        v->addWidget(n);
        // White on the selected chip. Otherwise the count draws the eye only when something is
        // pending: warning colour from 1 up, muted at 0.
        const QColor countColor
            = selected ? Qt::white : (pending > 0 ? colmera::warning : colmera::mutedText);
        QLabel* c = invLabel(
            QStringLiteral("%1 %2").arg(pending).arg(ar ? QStringLiteral("معلق") : QStringLiteral("pending")),
            countColor, 11, false, box);
        c->setObjectName(QStringLiteral("chipCount"));
        v->addWidget(c);
        auto* tap = new core::Tappable(
            box,
            [self, key] {
                if (self)
                    self->setBranchFilter(key);
            },
            12);
        h->addWidget(tap);
    };
    // The chip for all branches comes first with the total; the others follow in the order that
    // `chipsByPending` gives.
    chip(std::nullopt, ar ? QStringLiteral("كل الفروع") : QStringLiteral("All branches"), f.totalPending);
    for (const ReqBranch& b : f.chipsByPending())
        chip(b.id, b.name, b.pending);
    h->addStretch();
    return scroll;
}

QWidget* StoreRequisitionScreen::_statusFilterRow(const ReqBoardFigures& f)
{
    QHBoxLayout* h = nullptr;
    QScrollArea* scroll = invChipRow(_body, 52, &h);
    scroll->setObjectName(QStringLiteral("statusFilter"));
    // The first pill counts everything within the chosen scope. The others follow the list of
    // statuses from the figures, each with its own count.
    h->addWidget(_statusSeg(QStringLiteral("all"), f.scopeTotal));
    for (const QString& s : f.pillStatuses())
        h->addWidget(_statusSeg(s, f.statusCounts.value(s)));
    h->addStretch();
    return scroll;
}

QWidget* StoreRequisitionScreen::_statusSeg(const QString& status, int count)
{
    // "all" is a key of the filter and not a status of a row, so it has no status colour and takes
    // the accent.
    const QColor c = status == QLatin1String("all") ? colmera::accent : reqStatusColor(status);
    const bool selected = _statusFilter == status;
    auto* pill = new QWidget;
    pill->setObjectName(QStringLiteral("statusSeg"));
    pill->setProperty("status", status);
    pill->setProperty("selected", selected);
    pill->setAttribute(Qt::WA_StyledBackground);
    // The selected pill is tinted with its own colour, 4 % for the fill and 42 % for the border.
    // The others have no fill, only a thin line from the palette.
    if (selected)
        paintBox(pill, colmera::withOpacity(c, 0.04), colmera::withOpacity(c, 0.42), 16);
    else
        paintBox(pill, {}, colmera::scheme().dark ? colmera::scheme().line : kStoreReqLight, 16);
    auto* h = new QHBoxLayout(pill);
    h->setContentsMargins(12, 5, 12, 5);
    h->setSpacing(6);
    QLabel* label = invLabel(
        reqSegLabel(status, arabic()), selected ? invInk(c) : colmera::mutedText, 13, selected, pill);
    h->addWidget(label);
    QColor countColor = selected ? invInk(c) : colmera::mutedText;
    QLabel* n = invLabel(QString::number(count), countColor, 13, selected, pill);
    n->setObjectName(QStringLiteral("segCount"));
    h->addWidget(n);
    QPointer<StoreRequisitionScreen> self(this);
    auto* tap = new core::Tappable(
        pill,
        [self, status] {
            if (self)
                self->setStatusFilter(status);
        },
        16);
    return tap;
}

// Builds the card of one batch: a header, a button for the whole batch if the user may decide, and
// one department card per row. The batch must hold at least one row, since the header reads the
// first one.
QWidget* StoreRequisitionScreen::_batchCard(const Rows& batch)
{
    const bool ar = arabic();
    const bool mgr = manager();
    const colmera::Scheme& sc = colmera::scheme();
    QVBoxLayout* col = nullptr;
    QWidget* card = pickBatchSurface(QStringLiteral("batchCard"), &col);

    // Branch and date are taken from the first row and stand for the whole batch.
    const Json& first = batch.front();
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(invIconLabel(shellIconPixmap(QStringLiteral("store"), colmera::accent, 22), card));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    const Json& b = rowField(first, "branches");
    QLabel* branch = invLabel(b.is_object() ? rowText(b, "name") : QString(), sc.ink, 15, true, card);
    branch->setObjectName(QStringLiteral("batchBranch"));
    names->addWidget(branch);
    const QDate today = platform::clock().nowLocal().date();
    // The first ten characters of the timestamp are its date part. Today's date is passed along so
    // that the text can be put in relation to it.
    QLabel* date = invLabel(
        reqHumanDate(rowText(first, "created_at").left(10), today, ar), sc.mutedText, 12, false, card);
    date->setObjectName(QStringLiteral("batchDate"));
    names->addWidget(date);
    header->addLayout(names, 1);
    // The number of departments is shown from two up; a batch of three rows reads "3 depts".
    if (batch.size() > 1) {
        QLabel* pill = invLabel(
            QString::number(batch.size()) + (ar ? QStringLiteral(" أقسام") : QStringLiteral(" depts")),
            colmera::accentInk(), 12, true, card);
        pill->setObjectName(QStringLiteral("deptsPill"));
        paintPill(pill, colmera::accentInk().name(), storeReqRgba(colmera::accent, 0.06), 10,
            QStringLiteral("3px 9px"));
        header->addWidget(pill);
    }
    col->addLayout(header);

    // Only rows still pending are gathered. Of four departments with one already received, the
    // button offers three and sends just those ids.
    QStringList pendingIds;
    for (const Json& row : batch)
        if (reqIsPending(row))
            pendingIds << rowText(row, "id");
    QPointer<StoreRequisitionScreen> self(this);
    if (mgr && !pendingIds.isEmpty()) {
        QPushButton* all
            = storeReqButton(ar ? QStringLiteral("تأكيد طلب الفرع (%1)").arg(pendingIds.size())
                                : QStringLiteral("Confirm branch order (%1)").arg(pendingIds.size()),
                colmera::accent, false, card);
        all->setObjectName(QStringLiteral("approveAllButton"));
        invSetButtonIcon(all, shellIconPixmap(QStringLiteral("check"), Qt::white, 16));
        // One busy row turns the button off, in line with `_decide`, which would refuse the whole
        // list.
        bool busy = false;
        for (const QString& id : pendingIds)
            busy = busy || _busy.contains(id);
        all->setEnabled(!busy);
        // The ids are those of this redraw. If one has been decided elsewhere since, the update
        // passes over it and the message says so.
        connect(all, &QPushButton::clicked, this, [self, pendingIds] {
            if (self)
                self->_approveAll(pendingIds);
        });
        col->addWidget(all);
    }
    for (const Json& row : batch) {
        const QString id = rowText(row, "id");
        StoreReqDeptCard::Actions actions;
        actions.approve = [self, id] {
            if (self)
                self->_approve(id);
        };
        actions.reject = [self, id] {
            if (self)
                self->_reject(id);
        };
        // Approving and rejecting need only the id, but a receipt needs the lines and the branch
        // as well, so the whole row is copied into the handler.
        actions.confirmReceipt = [self, row] {
            if (self)
                self->_confirmReceipt(row);
        };
        // Whether the card starts unfolded comes from the board's own set of ids, so open cards
        // stay open when a redraw replaces them.
        auto* dept
            = new StoreReqDeptCard(row, ar, mgr, _expanded.contains(id), _busy.contains(id), actions, card);
        // Connected after the card is built, so only later changes are recorded. The card has
        // already folded or unfolded itself, and the board just remembers it without a redraw.
        connect(dept, &StoreReqDeptCard::expandedChanged, this, [self, id](bool on) {
            if (!self)
                return;
            if (on)
                self->_expanded.insert(id);
            else
                self->_expanded.remove(id);
        });
        col->addWidget(dept);
    }
    return card;
}

QUILLORA_REGISTER_SCREEN(StoreRequisitionScreen)

} // namespace app
