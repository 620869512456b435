// The card actions of the purchase orders screen: placing, receiving, matching the
// supplier's invoice, the preview with its PDF and WhatsApp message, and smart order
// generation.

#include "app/core/widgets/number_field.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/screens/inventory/stock_label_align.h"
#include "app/screens/purchasing/purchase_orders_kit.h"
#include "app/screens/purchasing/purchase_orders_screen.h"
#include "app/data/finance_reads.h"
#include "app/services/permission_service.h"
#include "app/services/purchase_order_writer.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/nav/shell_icons.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/core/utf8.h"
#include "platform/documents/document_output.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include <qcorosignal.h>

namespace app {

namespace {

// The business day as a date: the first day the date pickers offer.
QDate posBusinessToday()
{
    // The pattern has to match the text cairoBusinessToday() returns. A mismatch would give an
    // invalid QDate, and the pickers that derive their first, initial and last days from it would
    // have no usable range.
    return QDate::fromString(cairoBusinessToday(), QStringLiteral("yyyy-MM-dd"));
}

// The calendar date of the local clock, which need not equal the business day above. _writeMatch
// uses it as both the invoice date and the cheque's issue date, so the two records of one match
// carry the same day.
QString posLocalDate()
{
    return platform::clock().nowLocal().date().toString(QStringLiteral("yyyy-MM-dd"));
}

// A figure of a sheet's line: a typed amount (blank is 0) in a narrow field, whose
// reason shows across the sheet under the line's row.
QLineEdit* posFigureField(QLineEdit* edit, QHBoxLayout* row, QVBoxLayout* col)
{
    // The edit is moved into a NumberField that takes its place in the row, so the edit's parent
    // afterwards is that NumberField; posReadFields depends on this to find the checker again. The
    // optional() rule is what lets a blank field pass.
    auto* field = NumberField::replaceIn(row, edit, NumberRules::amount().optional());
    // The message goes to the end of the column as it stands now. Callers therefore add the row to
    // the column first and call this straight afterwards; called later, the reason would appear
    // under some other line.
    col->addWidget(field->takeMessage());
    return edit;
}

// Reads every field of a sheet strictly; marks the refused ones, each with its reason
// under it. True when all read.
bool posReadFields(const QList<QPair<QString, QLineEdit*>>& fields, QMap<QString, double>& out)
{
    // Only edits wrapped by posFigureField have a NumberField as parent. An edit without one is
    // left out of this list but is still parsed by the loop below.
    QList<NumberField*> numbers;
    for (const auto& [id, f] : fields)
        if (auto* n = qobject_cast<NumberField*>(f->parentWidget()))
            numbers << n;
    // The fields are checked together before any value is used, so that one tap shows the reasons
    // for the whole sheet and not just for the first bad figure.
    bool all = NumberField::checkAll(numbers);
    // The loop does not stop at a refused field: the others still get their mark set or cleared.
    // On a false return `out` may hold only some of the figures, so callers read into a local map
    // and drop it on failure.
    for (const auto& [id, f] : fields) {
        const std::optional<double> v = posTypedOrZero(f->text());
        poKitMarkField(f, !v);
        if (!v)
            all = false;
        else
            out[id] = *v;
    }
    return all;
}

// In the handler of a failure: shows it on `screen` while the screen lives.
void posShowFailure(const QPointer<PurchaseOrdersScreen>& screen)
{
    // std::current_exception() is only set while a handler is running, so this must be called
    // directly from a catch block. The text is built before the screen is tested, and nothing is
    // shown when the screen is gone.
    const QString why = friendlyError(std::current_exception());
    if (screen)
        screen->_err(why);
}

} // namespace

// --- placing

QCoro::Task<> PurchaseOrdersScreen::_placeOrder(Json order)
{
    // Runs in two halves: this method builds the sheet and waits for it, then hands the confirmed
    // figures to _writePlacement, which does the writing. The order is taken by value because the
    // coroutine outlives the call that started it. The screen can be destroyed during a wait, so
    // `self` is tested after each co_await before the screen is touched again.
    QPointer<PurchaseOrdersScreen> self(this);
    try {
        const bool ar = app::isArabic();
        const QString orderId = rowText(order, "id");
        const Rows lines = posLines(order);
        QStringList productIds;
        // Lines without a product are skipped and a product on two lines is asked for once. Lines
        // for products P1, P1 and none give the list [P1]; if no product is left, the price query
        // is not sent.
        for (const Json& l : lines)
            if (const QString p = rowText(l, "product_master_id"); !p.isEmpty() && !productIds.contains(p))
                productIds << p;
        QMap<QString, QList<double>> last;
        // Earlier prices are only a hint on the sheet, so their query has its own try block: a
        // failure leaves `last` empty and the order can still be placed. This order's own lines
        // are excluded, as are lines with a null price, since neither says what was paid before.
        if (!productIds.isEmpty()) {
            try {
                const Json rows = co_await platform::backend::BackendClient::instance()
                                      .from(QStringLiteral("po_items"))
                                      .select(QStringLiteral("product_master_id, unit_price, created_at"))
                                      .in(QStringLiteral("product_master_id"), productIds)
                                      .neq(QStringLiteral("po_id"), orderId)
                                      .whereNot(platform::backend::Condition::is(
                                          QStringLiteral("unit_price"), platform::backend::IsValue::Null))
                                      .order(QStringLiteral("created_at"))
                                      .limit(200)
                                      .execute();
                last = posLastPrices(rowsOf(rows));
            } catch (...) {
                // The sheet opens without last prices.
            }
        }
        if (!self)
            co_return;

        QVBoxLayout* col = nullptr;
        QPointer<platform::ui::BottomSheet> sheet = poKitSheet(self, &col);
        sheet->setObjectName(QStringLiteral("posPlaceSheet"));
        QWidget* content = col->parentWidget();
        col->addWidget(poKitLabel((ar ? QStringLiteral("تأكيد الطلب") : QStringLiteral("Place order"))
                + QStringLiteral(" · ") + posSupplierName(order, ar),
            poKitInk(), 17, true, content));
        col->addWidget(poKitLabel(ar ? QStringLiteral("عدّل الكمية/السعر لو اختلف مع المورد")
                                     : QStringLiteral("Adjust qty/price if the supplier differs"),
            poKitMuted(), 12, false, content));
        // The fields are paired with the id of the order line, not of the product, so two lines
        // for the same product keep separate quantities and prices.
        QList<QPair<QString, QLineEdit*>> qtyFields, priceFields;
        for (const Json& l : lines) {
            const QString id = rowText(l, "id");
            auto* row = new QHBoxLayout;
            row->addWidget(poKitLabel(rowText(l, "item_name"), poKitInk(), 13, true, content), 1);
            auto* q = poKitField(
                ar ? QStringLiteral("كمية") : QStringLiteral("qty"), posFmt(rowNumber(l, "quantity")), content);
            q->setObjectName(QStringLiteral("posPlaceQty"));
            q->setAlignment(Qt::AlignCenter);
            q->setFixedWidth(80);
            // A null price opens as a blank field, which keeps "no price yet" apart from a real
            // zero on screen. If it is still blank on confirmation it reads as 0, and 0 is what
            // gets stored.
            auto* p = poKitField(ar ? QStringLiteral("سعر") : QStringLiteral("price"),
                rowField(l, "unit_price").is_null() ? QString() : posFmt(rowNumber(l, "unit_price")), content);
            p->setObjectName(QStringLiteral("posPlacePrice"));
            p->setAlignment(Qt::AlignCenter);
            p->setFixedWidth(90);
            row->addWidget(q);
            row->addWidget(p);
            col->addLayout(row);
            // Quantity comes before price so that their messages stand in that order under the
            // row. Both calls must follow col->addLayout(row).
            posFigureField(q, row, col);
            posFigureField(p, row, col);
            qtyFields << qMakePair(id, q);
            priceFields << qMakePair(id, p);
            // A product that is absent from the map, or a line without one, yields an empty list
            // here, and the "last paid" label is then left out.
            const QList<double> prices = last.value(rowText(l, "product_master_id"));
            if (!prices.isEmpty()) {
                QStringList shown;
                for (double v : prices)
                    shown << posFmt(v);
                QLabel* lp = poKitLabel((ar ? QStringLiteral("آخر الأسعار") : QStringLiteral("last paid"))
                        + QStringLiteral(": ") + shown.join(QStringLiteral("  ·  ")),
                    poKitMuted(), 11, false, content);
                lp->setObjectName(QStringLiteral("posLastPaid"));
                col->addWidget(lp);
            }
        }
        // The picked date is shared by the two button handlers: the picker writes it and the
        // confirm handler reads it. It stays empty when no date is picked, which later becomes a
        // null expected_delivery.
        auto expected = std::make_shared<std::optional<QDate>>();
        auto* dateRow = new QHBoxLayout;
        QLabel* dateText
            = poKitLabel(ar ? QStringLiteral("تاريخ التوريد المتوقع") : QStringLiteral("Expected delivery"),
                poKitInk(), 13, false, content);
        dateRow->addWidget(dateText, 1);
        auto* pick = poKitOutlineButton(ar ? QStringLiteral("اختر") : QStringLiteral("Pick"), content);
        dateRow->addWidget(pick);
        col->addLayout(dateRow);
        // With `content` as the context object the connection ends when the sheet's content is
        // destroyed, so the raw pointer to the date label, a child of that content, cannot be used
        // after its end.
        connect(pick, &QPushButton::clicked, content, [sheet, expected, dateText, ar] {
            if (!sheet)
                return;
            // The day is read at the tap and not when the sheet was built, so a sheet left open
            // past the day change offers the right first day. The picker starts two days ahead and
            // accepts today up to 365 days ahead.
            const QDate today = posBusinessToday();
            const std::optional<QDate> d
                = platform::ui::pickDate(sheet, today.addDays(2), today, today.addDays(365),
                    ar ? QStringLiteral("تاريخ التوريد المتوقع") : QStringLiteral("Expected delivery"),
                    ar ? QStringLiteral("حسناً") : QStringLiteral("OK"),
                    ar ? QStringLiteral("إلغاء") : QStringLiteral("Cancel"));
            // Cancelling the picker keeps a date chosen earlier; there is no way here to go back
            // to no date.
            if (!d)
                return;
            *expected = *d;
            dateText->setText(d->toString(QStringLiteral("yyyy-MM-dd")));
        });
        auto* notes = poKitField(
            ar ? QStringLiteral("ملاحظات") : QStringLiteral("Notes"), rowText(order, "notes"), content);
        notes->setObjectName(QStringLiteral("posPlaceNotes"));
        col->addWidget(notes);
        auto* confirmBtn = poKitButton(
            ar ? QStringLiteral("تم الطلب") : QStringLiteral("Mark Order Placed"), colmera::accent, content);
        confirmBtn->setObjectName(QStringLiteral("posPlaceConfirm"));
        col->addWidget(confirmBtn);
        // Carries the figures out of the sheet. The handler copies them in only after both sets of
        // fields have read, so the code after the wait gets either a full placement or, without a
        // confirmation, does not look at it.
        auto placement = std::make_shared<Placement>();
        connect(confirmBtn, &QPushButton::clicked, content,
            [sheet, qtyFields, priceFields, placement, expected, notes] {
                if (!sheet)
                    return;
                Placement p;
                // Both sets are read before either result is tested. Joining the calls with &&
                // would skip the price fields whenever a quantity is refused and leave their marks
                // out of date.
                const bool qOk = posReadFields(qtyFields, p.qty);
                const bool pOk = posReadFields(priceFields, p.price);
                if (!qOk || !pOk)
                    return;
                p.expected = *expected;
                p.notes = notes->text();
                *placement = p;
                sheet->finishWith(true);
            });
        // The wait ends on confirmation or when the sheet is closed in another way. Only
        // finishWith(true) gives a valid result here, so an invalid one means nothing was
        // confirmed and nothing is written.
        const QVariant v = co_await poKitRun(sheet);
        if (!self || !v.isValid())
            co_return;
        co_await self->_writePlacement(order, *placement);
    } catch (...) {
        posShowFailure(self);
    }
}

// Writes the confirmed figures: the order's lines first, then the order itself with its new
// status, then a reload. The status goes last so that a failed line update leaves the order
// unplaced; a second attempt simply writes the same absolute figures again. Returns whether the
// order was moved to "placed".
QCoro::Task<bool> PurchaseOrdersScreen::_writePlacement(Json order, Placement placement)
{
    QPointer<PurchaseOrdersScreen> self(this);
    const bool ar = app::isArabic();
    const QString orderId = rowText(order, "id");
    // The claim is taken before the first write, and a refused claim ends the call with nothing
    // sent. From here on, a path that goes on using the screen has to give the order back through
    // _release or _actionFailed.
    if (!_claim(orderId))
        co_return false;
    QString message;
    bool placed = false;
    try {
        auto& db = platform::backend::BackendClient::instance();
        const Rows lines = posLines(order);
        for (const Json& l : lines) {
            const QString id = rowText(l, "id");
            // A line missing from the placement keeps its stored figure. With a stored quantity of
            // 10 and no entry for its id, 10 is written back; an entry of 0 is a real entry and
            // writes 0.
            const Json values { { "quantity", placement.qty.value(id, rowNumber(l, "quantity")) },
                { "unit_price", placement.price.value(id, rowNumber(l, "unit_price")) } };
            co_await db.from(QStringLiteral("po_items"))
                .update(values)
                .eq(QStringLiteral("id"), id)
                .execute();
            if (!self)
                co_return false;
        }
        // The maps are completed on copies, using the same fallback as the line updates, so that
        // the order's amount is worked out from the very figures just written to the lines.
        QMap<QString, double> qty = placement.qty, price = placement.price;
        for (const Json& l : lines) {
            const QString id = rowText(l, "id");
            if (!qty.contains(id))
                qty[id] = rowNumber(l, "quantity");
            if (!price.contains(id))
                price[id] = rowNumber(l, "unit_price");
        }
        Json extra = Json::object();
        extra["placed_at"]
            = platform::toUtf8(platform::clock().nowLocal().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        // The key is always sent, as an explicit null when no date was picked, rather than being
        // left out of the values passed on with the move.
        extra["expected_delivery"] = nullptr;
        if (placement.expected)
            extra["expected_delivery"]
                = platform::toUtf8(placement.expected->toString(QStringLiteral("yyyy-MM-dd")));
        extra["notes"] = platform::toUtf8(placement.notes.trimmed());
        extra["amount"] = posPlacedAmount(lines, qty, price);
        // The status the order had when its card was loaded is passed as the one to move from. A
        // false answer is treated as the order having moved on meanwhile: it is reported as an
        // error, `placed` stays false, and the reload below shows the current state.
        const bool moved
            = co_await movePurchaseOrder(orderId, rowText(order, "status"), QStringLiteral("placed"), extra);
        if (!self)
            co_return false;
        // The order is released before the reload, so the cards are not redrawn with this order
        // still claimed.
        self->_release(orderId);
        if (!moved) {
            message = ar ? QStringLiteral("تم تحديث هذا الطلب بالفعل — أعد التحميل")
                         : QStringLiteral("This order was already moved on — the list is reloaded");
            self->_err(message);
        }
        placed = moved;
        co_await self->_load();
    } catch (...) {
        // C++ does not allow co_await inside a handler, so a failure is reported here without the
        // reload that the normal path does.
        if (!self)
            co_return false;
        message = self->_actionFailed(orderId);
    }
    co_return self ? self->_announce(message, placed) : placed;
}

// --- receiving

QCoro::Task<> PurchaseOrdersScreen::_receive(Json order)
{
    // Follows the pattern of _placeOrder: build the sheet, wait for it, then pass the collected
    // figures to _writeReceipt. Quantities and expiry dates travel separately, both keyed by the
    // id of the order line.
    QPointer<PurchaseOrdersScreen> self(this);
    try {
        const bool ar = app::isArabic();
        const Rows lines = posLines(order);
        QVBoxLayout* col = nullptr;
        QPointer<platform::ui::BottomSheet> sheet = poKitSheet(self, &col);
        sheet->setObjectName(QStringLiteral("posReceiveSheet"));
        QWidget* content = col->parentWidget();
        col->addWidget(poKitLabel(ar ? QStringLiteral("استلام التوريد") : QStringLiteral("Receive delivery"),
            poKitInk(), 17, true, content));
        col->addWidget(poKitLabel(ar ? QStringLiteral("الكمية المستلمة وتاريخ الصلاحية")
                                     : QStringLiteral("Received qty + expiry date"),
            poKitMuted(), 12, false, content));
        QList<QPair<QString, QLineEdit*>> fields;
        // Filled as soon as a date is picked, unlike the quantities, which are copied out only on
        // confirmation. A line whose expiry was not picked has no entry at all, so the receipt can
        // tell it from a dated one.
        auto expiry = std::make_shared<QMap<QString, QDate>>();
        for (const Json& l : lines) {
            const QString id = rowText(l, "id");
            auto* row = new QHBoxLayout;
            auto* names = new QVBoxLayout;
            names->addWidget(poKitLabel(rowText(l, "item_name"), poKitInk(), 13, true, content));
            names->addWidget(poKitLabel(
                (ar ? QStringLiteral("مطلوب ") : QStringLiteral("ord ")) + posFmt(rowNumber(l, "quantity")),
                poKitMuted(), 11, false, content));
            row->addLayout(names, 1);
            // The field opens with the ordered quantity, so a complete delivery needs only a
            // confirmation. Clearing it counts as 0 received, not as the ordered quantity.
            auto* recv = poKitField(
                ar ? QStringLiteral("مستلم") : QStringLiteral("recv"), posFmt(rowNumber(l, "quantity")), content);
            recv->setObjectName(QStringLiteral("posRecvQty"));
            recv->setAlignment(Qt::AlignCenter);
            recv->setFixedWidth(80);
            row->addWidget(recv);
            auto* exp = poKitOutlineButton(ar ? QStringLiteral("صلاحية") : QStringLiteral("expiry"), content);
            exp->setObjectName(QStringLiteral("posRecvExpiry"));
            row->addWidget(exp);
            col->addLayout(row);
            posFigureField(recv, row, col);
            fields << qMakePair(id, recv);
            // The line's id and its button are captured by value for this row. Picking again
            // replaces the earlier date, because the map holds one date per line id.
            connect(exp, &QPushButton::clicked, content, [sheet, expiry, id, exp, ar] {
                if (!sheet)
                    return;
                // An expiry date starts at 90 days ahead and may lie between today and 3650 days
                // ahead; a day already past cannot be chosen.
                const QDate today = posBusinessToday();
                const std::optional<QDate> d = platform::ui::pickDate(sheet, today.addDays(90), today,
                    today.addDays(3650), ar ? QStringLiteral("صلاحية") : QStringLiteral("Expiry date"),
                    ar ? QStringLiteral("حسناً") : QStringLiteral("OK"),
                    ar ? QStringLiteral("إلغاء") : QStringLiteral("Cancel"));
                if (!d)
                    return;
                (*expiry)[id] = *d;
                exp->setText(d->toString(QStringLiteral("yyyy-MM-dd")));
            });
        }
        auto* confirmBtn
            = poKitButton(ar ? QStringLiteral("تأكيد الاستلام") : QStringLiteral("Confirm receipt"),
                colmera::success, content);
        confirmBtn->setObjectName(QStringLiteral("posRecvConfirm"));
        col->addWidget(confirmBtn);
        auto received = std::make_shared<QMap<QString, double>>();
        connect(confirmBtn, &QPushButton::clicked, content, [sheet, fields, received] {
            if (!sheet)
                return;
            QMap<QString, double> r;
            // The sheet stays open when a quantity is refused, with the reasons shown, and
            // `received` is left untouched.
            if (!posReadFields(fields, r))
                return;
            *received = r;
            sheet->finishWith(true);
        });
        const QVariant v = co_await poKitRun(sheet);
        if (!self || !v.isValid())
            co_return;
        co_await self->_writeReceipt(order, *received, *expiry);
    } catch (...) {
        posShowFailure(self);
    }
}

// Sends the whole receipt as one call to the server function receive_po, so this code makes no
// line-by-line writes of its own. The claim, release and reload follow the same order as in
// _writePlacement. Returns whether the server call succeeded.
QCoro::Task<bool> PurchaseOrdersScreen::_writeReceipt(
    Json order, QMap<QString, double> received, QMap<QString, QDate> expiry)
{
    QPointer<PurchaseOrdersScreen> self(this);
    const bool ar = app::isArabic();
    const QString orderId = rowText(order, "id");
    if (!_claim(orderId))
        co_return false;
    QString message;
    bool done = false;
    try {
        const Json params { { "p_po_id", rowField(order, "id") },
            { "p_lines", posReceiveLines(posLines(order), received, expiry) } };
        co_await platform::backend::BackendClient::instance().rpc(QStringLiteral("receive_po"), params);
        if (!self)
            co_return false;
        self->_release(orderId);
        message = ar ? QStringLiteral("تم الاستلام") : QStringLiteral("Received");
        self->_ok(message);
        // Set as soon as the server has answered and before the reload, because the goods count as
        // received whether or not the list can be read again.
        done = true;
        co_await self->_load();
    } catch (...) {
        if (!self)
            co_return false;
        message = self->_actionFailed(orderId);
    }
    co_return self ? self->_announce(message, done) : done;
}

// --- the invoice match

QCoro::Task<> PurchaseOrdersScreen::_matchInvoice(Json order)
{
    // Asks for the supplier's invoice number and total, then leaves the comparison with the order
    // and the writing to _writeMatch. The invoice number is passed on as typed and may be empty;
    // only the total is checked here.
    QPointer<PurchaseOrdersScreen> self(this);
    try {
        const bool ar = app::isArabic();
        const double amount = rowNumber(order, "amount");
        QPointer<platform::ui::ModalDialog> dialog = new platform::ui::ModalDialog(
            self, ar ? QStringLiteral("مطابقة الفاتورة") : QStringLiteral("Match invoice"));
        dialog->setObjectName(QStringLiteral("posMatchDialog"));
        auto* content = new QWidget;
        content->setMinimumWidth(320);
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(poKitLabel((ar ? QStringLiteral("قيمة أمر الشراء") : QStringLiteral("PO amount"))
                + QStringLiteral(": ") + posMoney(amount),
            poKitMuted(), 13, false, content));
        auto* number = poKitField(
            ar ? QStringLiteral("رقم الفاتورة") : QStringLiteral("Invoice no"), QString(), content);
        number->setObjectName(QStringLiteral("posMatchNumber"));
        col->addWidget(number);
        // The field opens with the order's own amount, so an invoice that agrees needs no typing
        // of the total.
        auto* total = poKitField(ar ? QStringLiteral("إجمالي الفاتورة") : QStringLiteral("Invoice total"),
            posFmt(amount), content);
        total->setObjectName(QStringLiteral("posMatchTotal"));
        col->addWidget(total);
        // The invoice total is a typed amount; a refused one says why under the field.
        auto* totalField = NumberField::replaceIn(col, total, NumberRules::amount());
        dialog->setContent(content);
        stockAlignLabels(content);
        QPushButton* cancel = dialog->addAction(
            ar ? QStringLiteral("إلغاء") : QStringLiteral("Cancel"), platform::ui::DialogAction::Quiet);
        QPushButton* match = dialog->addAction(ar ? QStringLiteral("مطابقة") : QStringLiteral("Match"), true);
        match->setObjectName(QStringLiteral("posMatchConfirm"));
        // The total leaves the dialog through this shared value. It is set only after the field
        // has passed its check, just before accept().
        auto typed = std::make_shared<std::optional<double>>();
        connect(cancel, &QPushButton::clicked, dialog, [dialog] {
            if (dialog)
                dialog->reject();
        });
        connect(match, &QPushButton::clicked, dialog, [dialog, total, totalField, typed] {
            if (!dialog)
                return;
            const bool read = totalField->check();
            poKitMarkField(total, !read);
            if (!read)
                return;
            *typed = totalField->value();
            dialog->accept();
        });
        dialog->open();
        // The finished signal comes for both buttons, since accept() and reject() each emit it, so
        // the wait cannot miss a cancel.
        co_await qCoro(dialog.data(), &QDialog::finished);
        // The dialog may have been destroyed by the time the wait ends, so the pointer is tested
        // first. The has_value() test is what makes the double dereference of `typed` further down
        // valid.
        const bool confirmed = dialog && dialog->result() == QDialog::Accepted && typed->has_value();
        const QString invoiceNo = number ? number->text() : QString();
        // Deletion is deferred until the result and the invoice number have been read from the
        // dialog's widgets.
        if (dialog)
            dialog->deleteLater();
        if (!self || !confirmed)
            co_return;
        co_await self->_writeMatch(order, invoiceNo, **typed);
    } catch (...) {
        posShowFailure(self);
    }
}

// Records the invoice and then takes one of two paths. A total that matches the order stores the
// invoice, moves the order to "invoiced" and issues a pending cheque, in that order. Any other
// total stores the invoice as a discrepancy and raises an alert. Returns whether the path was
// completed; a cheque that could not be issued still counts as written, with its own message.
QCoro::Task<bool> PurchaseOrdersScreen::_writeMatch(Json order, QString invoiceNo, double total)
{
    QPointer<PurchaseOrdersScreen> self(this);
    const bool ar = app::isArabic();
    const QString orderId = rowText(order, "id");
    if (!_claim(orderId))
        co_return false;
    QString message;
    bool written = false;
    try {
        auto& db = platform::backend::BackendClient::instance();
        const double amount = rowNumber(order, "amount");
        const QString supplier = posSupplierName(order);
        const QString today = posLocalDate();
        const bool matched = posInvoiceMatches(total, amount);
        std::string invoiceStatus = "discrepancy";
        if (matched)
            invoiceStatus = "matched";
        // Both paths insert this same record; only the status differs. The order's and supplier's
        // ids are copied as raw JSON values so that their stored type is kept, while the texts go
        // through toUtf8.
        Json invoice { { "invoice_no", platform::toUtf8(invoiceNo.trimmed()) },
            { "supplier_id", rowField(order, "supplier_id") }, { "supplier_name", platform::toUtf8(supplier) },
            { "total", total }, { "invoice_date", platform::toUtf8(today) },
            { "source", std::string("manual") }, { "po_id", rowField(order, "id") } };
        invoice["status"] = invoiceStatus;
        if (matched) {
            // A matched invoice written by an earlier attempt that failed later on is
            // reused, so a retry records the invoice once.
            const Json earlier = co_await db.from(QStringLiteral("purchase_invoices"))
                                     .select(QStringLiteral("id"))
                                     .eq(QStringLiteral("po_id"), orderId)
                                     .eq(QStringLiteral("status"), QStringLiteral("matched"))
                                     .limit(1)
                                     .execute();
            if (!self)
                co_return false;
            if (rowsOf(earlier).empty())
                co_await db.from(QStringLiteral("purchase_invoices")).insert(invoice).execute();
            if (!self)
                co_return false;
            // The order's status goes first and only from "received": a retry after any
            // later failure finds it invoiced and issues no second cheque.
            bool moved
                = co_await movePurchaseOrder(orderId, QStringLiteral("received"), QStringLiteral("invoiced"));
            // A refused move alone does not show whether the cheque is still owed. This branch is
            // entered only when a matched invoice was found before this attempt; if this attempt
            // had to insert the invoice itself, a refused move stays refused.
            if (!moved && !rowsOf(earlier).empty()) {
                // An earlier try matched this invoice and invoiced the order, its answer
                // lost before the cheque: with no cheque for the order yet, this try
                // issues it.
                const Json cheques = co_await db.from(QStringLiteral("cheques"))
                                         .select(QStringLiteral("id"))
                                         .eq(QStringLiteral("purpose"), posChequePurpose(order))
                                         .limit(1)
                                         .execute();
                const Json stands = co_await db.from(QStringLiteral("purchase_orders"))
                                        .select(QStringLiteral("status"))
                                        .eq(QStringLiteral("id"), orderId)
                                        .execute();
                const Rows standing = rowsOf(stands);
                // Suppose a first try stored the invoice and moved the order, but the answer was
                // lost. The second try finds one invoice, is refused the move, finds no cheque and
                // sees "invoiced", so `moved` becomes true and the cheque is issued. A third try
                // finds that cheque and stops. An order in any other status, or one that no longer
                // exists, also stops.
                moved = rowsOf(cheques).empty() && !standing.empty()
                    && rowText(standing.front(), "status") == QLatin1String("invoiced");
            }
            // The waits in the block above use only the backend client and local values, so one
            // test of the screen after them is enough.
            if (!self)
                co_return false;
            if (!moved) {
                // This path ends here by itself: it releases the order, reloads and emits
                // actionDone directly instead of reaching _announce at the end.
                self->_release(orderId);
                message = ar ? QStringLiteral("هذا الأمر مُفوتر بالفعل — لم يُصدر شيك آخر")
                             : QStringLiteral("This order is already invoiced — no cheque was issued");
                self->_err(message);
                co_await self->_load();
                if (self)
                    emit self->actionDone(message);
                co_return false;
            }
            // The right to create either cheques or finance records is enough. Without both, the
            // invoice and the order's new status still stand; the cheque is skipped and the
            // message asks the user to tell Finance.
            const PermissionService& perms = PermissionService::instance();
            const bool mayIssue
                = perms.canCreate(QStringLiteral("cheques")) || perms.canCreate(QStringLiteral("finance"));
            QString chequeFailure;
            bool issued = false;
            if (mayIssue) {
                const Json cheque { { "direction", "out" }, { "party_name", platform::toUtf8(supplier) },
                    { "amount", total }, { "status", "pending" }, { "issue_date", platform::toUtf8(today) },
                    { "purpose", platform::toUtf8(posChequePurpose(order)) } };
                // The cheque has its own handler because the invoice and the status are already
                // stored by now. Letting the failure reach the outer handler would report the
                // whole match as failed; instead its reason is kept and put into the message.
                try {
                    co_await db.from(QStringLiteral("cheques")).insert(cheque).execute();
                    issued = true;
                } catch (...) {
                    chequeFailure = friendlyError(std::current_exception());
                }
                if (!self)
                    co_return false;
            }
            self->_release(orderId);
            written = true;
            // Three outcomes are told apart: a failure text means the insert was tried and
            // refused, `issued` means it went through, and neither means the user lacked the
            // right. Only the first is shown as an error.
            if (!chequeFailure.isEmpty()) {
                message
                    = (ar ? QStringLiteral("تطابقت الفاتورة وأصبح الأمر مُفوتراً، لكن تعذر إصدار الشيك: ")
                          : QStringLiteral(
                              "Invoice matched and the order invoiced, but the cheque could not be issued: "))
                    + chequeFailure
                    + (ar ? QStringLiteral(" — أبلغ المالية لإصداره")
                          : QStringLiteral(" — ask Finance to issue it"));
                self->_err(message);
            } else {
                message = issued ? (ar ? QStringLiteral("تطابقت — تم إصدار شيك")
                                       : QStringLiteral("Matched — cheque issued"))
                                 : (ar ? QStringLiteral("تطابقت — أبلغ المالية لإصدار الشيك")
                                       : QStringLiteral("Matched — ask Finance to issue the cheque"));
                self->_ok(message);
            }
        } else {
            // On this path the order keeps its status and no cheque is written; the stored invoice
            // and the alert leave the decision to accounting. The invoice goes first, so an alert
            // is not raised for an invoice that failed to be stored.
            co_await db.from(QStringLiteral("purchase_invoices")).insert(invoice).execute();
            if (!self)
                co_return false;
            const Json alert { { "type", "po_invoice_mismatch" },
                { "message", platform::toUtf8(posMismatchMessage(invoiceNo, total, amount, supplier)) },
                { "is_read", false } };
            co_await db.from(QStringLiteral("alerts")).insert(alert).execute();
            if (!self)
                co_return false;
            self->_release(orderId);
            written = true;
            message = ar ? QStringLiteral("تم رصد فرق — بانتظار المحاسبة")
                         : QStringLiteral("Discrepancy flagged for accounting");
            self->_ok(message);
        }
        co_await self->_load();
    } catch (...) {
        if (!self)
            co_return false;
        message = self->_actionFailed(orderId);
    }
    co_return self ? self->_announce(message, written) : written;
}

// --- preview, WhatsApp and PDF

void PurchaseOrdersScreen::_preview(const Json& order, bool arabic)
{
    // The `arabic` argument chooses the language of the supplier's name and most labels,
    // independently of the interface language that the other sheets read.
    QVBoxLayout* col = nullptr;
    auto* sheet = poKitSheet(this, &col, 0.8);
    sheet->setObjectName(QStringLiteral("posPreviewSheet"));
    // Nothing waits for this sheet, as the method returns right after opening it, so it must
    // delete itself on closing. The guarded pointers below cover a tap that arrives when the sheet
    // or the screen is already gone.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QWidget* content = col->parentWidget();
    col->addWidget(poKitLabel(posSupplierName(order, arabic), poKitInk(), 17, true, content));
    if (const QString n = rowText(order, "po_number"); !n.isEmpty())
        col->addWidget(poKitLabel(QStringLiteral("PO #") + n, poKitMuted(), 12, false, content));
    auto line = [content, col] {
        auto* d = new QFrame(content);
        d->setFixedHeight(1);
        paintRoundedFill(d, colmera::line.name(), 0);
        col->addWidget(d);
    };
    line();
    for (const Json& l : posLines(order)) {
        auto* row = new QHBoxLayout;
        row->addWidget(poKitLabel(rowText(l, "item_name"), poKitInk(), 13, false, content), 1);
        // Builds the text of quantity, unit and price. With figures formatted as 5 and 12 and the
        // unit "box" it reads "5 box  @ 12"; a null price drops the part from "@" on, so that a
        // missing price is not shown as zero.
        QString q = posFmt(rowNumber(l, "quantity")) + QLatin1Char(' ') + rowText(l, "unit");
        if (!rowField(l, "unit_price").is_null())
            q += QStringLiteral("  @ ") + posFmt(rowNumber(l, "unit_price"));
        QLabel* ql = poKitLabel(q, poKitInk(), 13, true, content);
        ql->setObjectName(QStringLiteral("posPreviewQty"));
        row->addWidget(ql);
        col->addLayout(row);
    }
    line();
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(poKitLabel(arabic ? QStringLiteral("الإجمالي") : QStringLiteral("Total"), poKitInk(),
                            14, true, content),
        1);
    QLabel* total = poKitLabel(posMoney(rowNumber(order, "amount")), colmera::accent, 15, true, content);
    total->setObjectName(QStringLiteral("posPreviewTotal"));
    totalRow->addWidget(total);
    col->addLayout(totalRow);
    auto* buttons = new QHBoxLayout;
    auto* pdf = poKitOutlineButton(arabic ? QStringLiteral("PDF") : QStringLiteral("Download PDF"), content);
    pdf->setObjectName(QStringLiteral("posPreviewPdf"));
    auto* wa = poKitButton(app::tr(QStringLiteral("WhatsApp")), colmera::success, content);
    wa->setObjectName(QStringLiteral("posPreviewWhatsapp"));
    buttons->addWidget(pdf, 1);
    buttons->addWidget(wa, 1);
    col->addLayout(buttons);
    stockAlignLabels(sheet);
    QPointer<PurchaseOrdersScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // The order is captured by copy: the method's reference may no longer be valid when the button
    // is tapped. The sheet is finished first, so that the PDF or WhatsApp step starts from the
    // screen and not from a sheet that is still open.
    connect(pdf, &QPushButton::clicked, content, [self, guard, order] {
        if (guard)
            guard->finishWith(1);
        if (self)
            self->_pdf(order);
    });
    connect(wa, &QPushButton::clicked, content, [self, guard, order] {
        if (guard)
            guard->finishWith(2);
        if (self)
            self->_whatsapp(order);
    });
    sheet->open();
}

// The message text and address are put together by posWhatsappUrl; this only hands the result to
// the platform and reports a launch that was refused.
void PurchaseOrdersScreen::_whatsapp(const Json& order)
{
    if (!platform::launcher::launchExternal(posWhatsappUrl(order)))
        _err(QStringLiteral("Could not open WhatsApp"));
}

// There is no co_await in here, and a QCoro task starts at once, so the whole body runs inside the
// call. That is why `this` is used without the guarded pointer of the other tasks; adding a wait
// would make one necessary.
QCoro::Task<> PurchaseOrdersScreen::_pdf(Json order)
{
    try {
        const QByteArray bytes = posOrderPdf(order);
        // Exceptions from building or sharing the file have to be caught here, because the button
        // handler drops the returned task and would not see them.
        platform::documents::shareFile(this, posPdfName(order), bytes);
    } catch (...) {
        _err(failureLine(QStringLiteral("PDF: "), std::current_exception()));
    }
    co_return;
}

// --- smart generation

QCoro::Task<PosGenFigures> PurchaseOrdersScreen::_genFigures()
{
    // Counts what a generation would cover, for display only. A failure does not leave this
    // method: it comes back as `counted` = false, which _smartGenerate reads as "unknown" and not
    // as zero.
    PosGenFigures f;
    try {
        auto& db = platform::backend::BackendClient::instance();
        const Json wh = co_await db.from(QStringLiteral("branches"))
                            .select(QStringLiteral("id"))
                            .ilike(QStringLiteral("name"), QStringLiteral("%warehouse%"))
                            .maybeSingle()
                            .execute();
        // Without a branch whose name contains "warehouse" there is no stock to count, so the
        // figures are returned as not counted and the inventory is not read.
        if (!wh.is_object() || rowText(wh, "id").isEmpty()) {
            f.counted = false;
            co_return f;
        }
        // Only the warehouse's rows with a reorder quantity above 0 are read. The supplier id is
        // fetched through the product because suppliers are counted as well as products.
        const Rows rows = co_await readAllPages(
            db.from(QStringLiteral("inventory"))
                .select(QStringLiteral("product_master_id, reorder_qty, product_master(supplier_id)"))
                .eq(QStringLiteral("branch_id"), rowText(wh, "id"))
                .gt(QStringLiteral("reorder_qty"), 0),
            {}, true, 6000);
        f = posGenFigures(rows);
    } catch (...) {
        f = PosGenFigures {};
        f.counted = false;
    }
    co_return f;
}

// Shows what is about to be ordered and asks for a confirmation before _generate runs. The figures
// are read before the sheet is built, so it opens complete and does not change while it is shown.
QCoro::Task<> PurchaseOrdersScreen::_smartGenerate()
{
    QPointer<PurchaseOrdersScreen> self(this);
    try {
        const bool ar = app::isArabic();
        const PosGenFigures f = co_await _genFigures();
        if (!self)
            co_return;
        QVBoxLayout* col = nullptr;
        QPointer<platform::ui::BottomSheet> sheet = poKitSheet(self, &col);
        sheet->setObjectName(QStringLiteral("posSmartSheet"));
        QWidget* content = col->parentWidget();
        auto* head = new QHBoxLayout;
        auto* icon = new QLabel(content);
        icon->setFixedSize(44, 44);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(shellIconPixmap(QStringLiteral("sparkle"), colmera::accent, 24));
        paintRoundedFill(icon, colmera::withOpacity(colmera::accentTint, 0.12).name(QColor::HexArgb), 12);
        head->addWidget(icon);
        auto* titles = new QVBoxLayout;
        titles->addWidget(
            poKitLabel(ar ? QStringLiteral("مشتريات اليوم") : QStringLiteral("Today's Purchasing"),
                poKitInk(), 17, true, content));
        titles->addWidget(poKitLabel(ar ? QStringLiteral("من كميات إعادة الطلب بالمستودع")
                                        : QStringLiteral("From warehouse reorder quantities"),
            poKitMuted(), 12, false, content));
        head->addLayout(titles, 1);
        col->addLayout(head);
        // Makes one tile of icon, value and caption. It returns the tile without placing it; the
        // caller adds it to the row.
        auto genStat = [content](const QString& value, const QString& caption, const QString& iconName) {
            auto* tile = new QWidget(content);
            tile->setObjectName(QStringLiteral("posGenStat"));
            paintBox(tile, colmera::paper, {}, 12);
            auto* v = new QVBoxLayout(tile);
            auto* i = new QLabel(tile);
            i->setPixmap(shellIconPixmap(iconName, colmera::accent, 20));
            v->addWidget(i);
            QLabel* val = poKitLabel(value, poKitInk(), 22, true, tile);
            val->setObjectName(QStringLiteral("posGenValue"));
            v->addWidget(val);
            QLabel* cap = poKitLabel(caption, poKitMuted(), 12, false, tile);
            cap->setObjectName(QStringLiteral("posGenCaption"));
            v->addWidget(cap);
            return tile;
        };
        if (f.counted) {
            auto* tiles = new QHBoxLayout;
            // The singular is used only for an English count of exactly 1; a count of 0 takes the
            // plural.
            tiles->addWidget(genStat(QString::number(f.suppliers),
                ar ? QStringLiteral("موردين")
                   : (f.suppliers == 1 ? QStringLiteral("Supplier") : QStringLiteral("Suppliers")),
                QStringLiteral("truck")));
            tiles->addWidget(genStat(QString::number(f.products),
                ar ? QStringLiteral("أصناف") : QStringLiteral("Products"), QStringLiteral("box")));
            col->addLayout(tiles);
        } else {
            QLabel* g = poKitLabel(ar
                    ? QStringLiteral("سيتم توليد الأوامر من كميات إعادة الطلب.")
                    : QStringLiteral("Orders will be generated from warehouse reorder quantities."),
                poKitMuted(), 13, false, content);
            g->setObjectName(QStringLiteral("posGenGeneric"));
            col->addWidget(g);
        }
        // Only a count that was really taken and came to zero blocks the button. With counted =
        // false and products = 0 this is false, so the orders can still be generated when the
        // figures could not be read.
        const bool nothing = f.counted && f.products == 0;
        if (nothing) {
            QLabel* hint = poKitLabel(ar
                    ? QStringLiteral(
                        "لا توجد أصناف تحتاج إعادة طلب حالياً. عيّن كمية إعادة الطلب في التجديد أولاً.")
                    : QStringLiteral("Nothing to order yet — set reorder quantities in Replenishment first."),
                colmera::warning, 13, false, content);
            hint->setObjectName(QStringLiteral("posGenHint"));
            col->addWidget(hint);
        }
        auto* go = poKitButton(ar ? QStringLiteral("توليد الأوامر") : QStringLiteral("Generate orders"),
            colmera::accent, content);
        go->setObjectName(QStringLiteral("posGenGo"));
        go->setEnabled(!nothing);
        col->addWidget(go);
        connect(go, &QPushButton::clicked, content, [sheet] {
            if (sheet)
                sheet->finishWith(QStringLiteral("confirmed"));
        });
        const QVariant v = co_await poKitRun(sheet);
        // An invalid result converts to an empty string, so this one comparison covers both a
        // dismissed sheet and any result other than the confirmation.
        if (!self || v.toString() != QLatin1String("confirmed"))
            co_return;
        co_await self->_generate();
    } catch (...) {
        posShowFailure(self);
    }
}

// Runs the server's order generation once at a time and reloads the list. Success and failure meet
// at the end, where the busy flag is cleared, the screen is redrawn and actionDone carries the
// message.
QCoro::Task<> PurchaseOrdersScreen::_generate()
{
    QPointer<PurchaseOrdersScreen> self(this);
    if (_generating)
        co_return;
    // Set before the first wait, so a second call made while the server is working returns at the
    // test above. The rebuild follows at once so that the screen is drawn with the flag set.
    _generating = true;
    rebuild();
    QString message;
    try {
        const Json result = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("generate_purchase_orders"));
        if (!self)
            co_return;
        message = QString::number(posGeneratedCount(result)) + QStringLiteral(" PO(s) generated");
        self->_ok(message);
        // The reload happens while the busy flag is still set, so a new generation cannot start
        // before the list shows the orders just made.
        co_await self->_load();
    } catch (...) {
        // The text is taken inside the handler, where the exception is still current, and kept for
        // the signal below. Because the handler does not return, a failure also goes through the
        // clean-up that follows.
        message = failureLine(QStringLiteral("Error: "), std::current_exception());
        if (self)
            platform::ui::showSnackBar(self, message, colmera::danger);
    }
    // Tested again because the reload is a wait too. If the screen is gone, so is the flag, and
    // there is nothing left to reset.
    if (!self)
        co_return;
    self->_generating = false;
    // Redrawn after the flag is cleared; the other way round, the screen would keep its busy look
    // until something else redrew it. The signal comes last, so a listener finds the screen
    // settled.
    self->rebuild();
    emit self->actionDone(message);
}

} // namespace app
