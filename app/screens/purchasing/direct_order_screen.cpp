/*
 * Builds an order for one supplier and hands it to WhatsApp as text. The constructor starts two
 * reads, suppliers and branch name; a tapped chip runs _selectSupplier, which fills the product
 * list. Edits go into the members and the page is made from them: rebuild() replaces the whole
 * page when its structure changes, while typing a quantity only updates its card and the send
 * button. current() copies the members into a DorOrder, from which the free functions make both
 * the count on the button and the message. Reads may resume after the widget is gone, so they go
 * on through a QPointer.
 */
#include "app/screens/purchasing/direct_order_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/inventory/stock_label_align.h"
#include "app/screens/purchasing/purchase_orders_kit.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/screen_usage.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

QString dorT(bool ar, const char* en, const char* arText)
{
    return ar ? QString::fromUtf8(arText) : QString::fromUtf8(en);
}

// An empty text counts as present; only a null or missing column does not. dorNumber rests on this
// difference.
bool dorPresent(const Json& row, std::string_view key)
{
    const Json& v = rowField(row, key);
    return !v.is_null();
}

} // namespace

QString dorFmt(double quantity)
{
    if (std::isfinite(quantity) && quantity == std::floor(quantity) && std::abs(quantity) < 1e15)
        return wholeText(quantity);
    return QString::number(quantity, 'g', 15);
}

QString dorItemName(const Json& p, bool arabic)
{
    const QString en = rowText(p, "name_en");
    const QString ar = rowText(p, "name_ar");
    if (!arabic) {
        if (!en.isEmpty())
            return en;
        if (!ar.isEmpty())
            return ar;
    } else if (!ar.isEmpty()) {
        return ar;
    }
    if (dorPresent(p, "name_en"))
        return en;
    return QStringLiteral("—");
}

QString dorSupplierName(const Json& s, bool arabic)
{
    const QString first = arabic ? rowText(s, "name_ar") : rowText(s, "name_en");
    if (!first.isEmpty())
        return first;
    return rowText(s, "name_en");
}

// The column is picked first and filtered afterwards: "+12 34-56" gives "123456", and a chosen
// text without digits gives an empty number instead of moving on to the next column.
QString dorNumber(const Json& s)
{
    QString raw;
    if (dorPresent(s, "whatsapp_number"))
        raw = rowText(s, "whatsapp_number");
    else if (dorPresent(s, "phone"))
        raw = rowText(s, "phone");
    else
        raw = rowText(s, "contact");
    QString digits;
    for (const QChar c : raw)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

// Writes a head with branch, supplier and date, an empty line, then one bullet per ordered item.
// Tomato with 2.5 and the unit kg becomes "• Tomato — 2.5 kg"; the custom line Ice with "2 bags"
// becomes "• Ice — 2 bags".
QString dorOrderText(const DorOrder& o, bool ar)
{
    QString out = o.branchName.value_or(QString()) + QStringLiteral(" — ") + dorT(ar, "Order", "طلب")
        + QStringLiteral(": ") + dorSupplierName(o.supplier, ar) + QLatin1Char('\n');
    out += dorT(ar, "Date", "التاريخ") + QStringLiteral(": ") + o.date + QLatin1Char('\n');
    out += QLatin1Char('\n');
    for (const Json& p : o.products) {
        // A product without an entry counts as 0. The negated test also drops NaN, which q <= 0
        // would let through.
        const double q = o.qty.value(rowText(p, "id"), 0);
        if (!(q > 0))
            continue;
        out += QStringLiteral("• ") + dorItemName(p, ar) + QStringLiteral(" — ") + dorFmt(q)
            + QLatin1Char(' ') + rowText(p, "unit") + QLatin1Char('\n');
    }
    // A custom quantity is free text and is not parsed, so it may hold words; a line without a
    // name is dropped even when a quantity was typed.
    for (const DorCustom& c : o.custom) {
        const QString name = c.name.trimmed();
        if (name.isEmpty())
            continue;
        out += QStringLiteral("• ") + name;
        if (!c.qty.trimmed().isEmpty())
            out += QStringLiteral(" — ") + c.qty.trimmed();
        out += QLatin1Char('\n');
    }
    if (!o.notes.trimmed().isEmpty())
        out += QLatin1Char('\n') + o.notes.trimmed() + QLatin1Char('\n');
    return out;
}

// Uses the same tests as dorOrderText, so the number on the send button matches the bullets in the
// message; change both together. It counts items, not amounts: 2.5 of one product and 4 of another
// give 2.
int dorSelectedCount(const DorOrder& o)
{
    int n = 0;
    for (const Json& p : o.products)
        n += o.qty.value(rowText(p, "id"), 0) > 0 ? 1 : 0;
    for (const DorCustom& c : o.custom)
        n += c.name.trimmed().isEmpty() ? 0 : 1;
    return n;
}

QUrl dorWhatsappUrl(const QString& digits, const QString& text)
{
    return platform::launcher::whatsappChatUrl(digits, text);
}

// _col has to exist before rebuild(), which takes the old items out of it. The two reads are not
// awaited: each runs at most to its first wait here and finishes later on its own.
DirectOrderScreen::DirectOrderScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DirectOrderScreen"));
    _col = screenColumn(this);
    ScreenUsage::logVisit(QStringLiteral("direct_order"));
    rebuild();
    _loadSuppliers();
    _loadBranchName();
}

DirectOrderScreen::~DirectOrderScreen() = default;

// A copy taken at the moment of the call, so the date is the local day on which the text is made,
// not the day the screen was opened.
DorOrder DirectOrderScreen::current() const
{
    DorOrder o;
    o.branchName = _branchName;
    o.supplier = _selected;
    o.products = _products;
    o.qty = _qty;
    o.custom = _custom;
    o.notes = _notes;
    o.date = platform::clock().nowLocal().date().toString(QStringLiteral("yyyy-MM-dd"));
    return o;
}

int DirectOrderScreen::selectedCount() const
{
    return dorSelectedCount(current());
}

QString DirectOrderScreen::orderText() const
{
    return dorOrderText(current(), AppState::instance().isArabic());
}

// Keeps three values per product: the text as typed, whether it was refused, and the number that
// count and message use. Blank text is a valid 0. Text that does not read is also stored as 0 but
// marked refused, which lets _sendWhatsapp stop instead of silently leaving the product out.
void DirectOrderScreen::typeQty(const QString& productId, const QString& t)
{
    _qtyText[productId] = t;
    const std::optional<double> v
        = t.trimmed().isEmpty() ? std::optional<double>(0.0) : numberValue(t, NumberRules::amount());
    _qtyRefused[productId] = !v;
    _qty[productId] = v ? *v : 0;
    // Text set from code reaches the field here. While the user types, both texts already match,
    // so the field is not written again under the cursor.
    if (NumberField* f = _qtyFields.value(productId); f && f->text() != t)
        f->setText(t);
    refreshSend();
}

void DirectOrderScreen::addCustomLine(const QString& name, const QString& qty)
{
    _custom << DorCustom { name, qty };
    rebuild();
}

void DirectOrderScreen::setNotes(const QString& notes)
{
    _notes = notes;
}

QCoro::Task<> DirectOrderScreen::_loadSuppliers()
{
    // The widget can be destroyed while the read is pending; the guard is then null and no member
    // may be touched. It is checked after the wait on both the success and the error path.
    QPointer<DirectOrderScreen> self(this);
    _suppliersLoading = true;
    rebuild();
    try {
        const Json rows = co_await platform::backend::BackendClient::instance()
                              .from(QStringLiteral("suppliers"))
                              .select(QStringLiteral("id, name_en, name_ar, phone, contact, whatsapp_number"))
                              .eq(QStringLiteral("is_direct_order"), true)
                              .eq(QStringLiteral("is_active"), true)
                              .order(QStringLiteral("name_en"), platform::backend::SortOrder::Ascending)
                              .limit(200)
                              .execute();
        if (!self)
            co_return;
        self->_suppliers = rowsOf(rows);
        self->_suppliersLoading = false;
        self->rebuild();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        self->_suppliersLoading = false;
        self->rebuild();
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Error: "), why), colmera::danger);
    }
    // Emitted after a failed read too: it means that loading has ended, not that there are
    // suppliers.
    if (self)
        emit self->suppliersLoaded();
}

QCoro::Task<> DirectOrderScreen::_loadBranchName()
{
    QPointer<DirectOrderScreen> self(this);
    const std::optional<QString> branch = AppState::instance().selectedBranchId();
    if (!branch)
        co_return;
    try {
        const Json row = co_await platform::backend::BackendClient::instance()
                             .from(QStringLiteral("branches"))
                             .select(QStringLiteral("name"))
                             .eq(QStringLiteral("id"), *branch)
                             .maybeSingle()
                             .execute();
        if (!self)
            co_return;
        // No rebuild follows, as only the message uses the name. A row that is not found clears
        // it; a failed read leaves it as it was and shows nothing, since an order can be sent
        // without it.
        self->_branchName = row.is_object() ? std::optional<QString>(rowText(row, "name")) : std::nullopt;
    } catch (...) {
    }
}

// The supplier comes by value because the coroutine still needs it after a wait, when the caller's
// argument may be gone. Quantities are cleared with the products they belong to; custom lines and
// notes stay and carry over to the next supplier.
QCoro::Task<> DirectOrderScreen::_selectSupplier(Json supplier)
{
    QPointer<DirectOrderScreen> self(this);
    // A later choice wins: a read that ends after another supplier was chosen is dropped.
    const quint64 generation = ++_productGeneration;
    _selected = supplier;
    _products.clear();
    _qty.clear();
    _qtyText.clear();
    _qtyRefused.clear();
    _productsLoading = true;
    rebuild();
    try {
        auto& db = platform::backend::BackendClient::instance();
        const QString select = QStringLiteral("id, code, name_ar, name_en, unit");
        const Json own = co_await db.from(QStringLiteral("product_master"))
                             .select(select)
                             .eq(QStringLiteral("supplier_id"), rowText(supplier, "id"))
                             .eq(QStringLiteral("is_active"), true)
                             .order(QStringLiteral("name_en"), platform::backend::SortOrder::Ascending)
                             .limit(500)
                             .execute();
        // With supplier A chosen as number 1 and B as number 2, A's read resumes with 1 against 2
        // and stops without a rebuild or a signal, so A's products cannot appear under B. The
        // second read and the error path make the same test.
        if (!self || generation != self->_productGeneration)
            co_return;
        Rows rows = rowsOf(own);
        bool full = false;
        // The whole active catalogue is read only when the supplier has no active product of its
        // own; a single tagged product keeps the list to that supplier.
        if (rows.empty()) {
            const Json all = co_await db.from(QStringLiteral("product_master"))
                                 .select(select)
                                 .eq(QStringLiteral("is_active"), true)
                                 .order(QStringLiteral("name_en"), platform::backend::SortOrder::Ascending)
                                 .limit(1000)
                                 .execute();
            if (!self || generation != self->_productGeneration)
                co_return;
            rows = rowsOf(all);
            full = true;
        }
        self->_products = rows;
        self->_fullCatalog = full;
        self->_productsLoading = false;
        self->rebuild();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_productGeneration)
            co_return;
        self->_productsLoading = false;
        self->rebuild();
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Error: "), why), colmera::danger);
    }
    if (self)
        emit self->productsLoaded();
}

// Checks in order: a supplier and at least one item, then no refused quantity, then the launch.
// sent() carries an empty text once the launch succeeded and the error message when it did not;
// the earlier returns emit nothing.
QCoro::Task<> DirectOrderScreen::_sendWhatsapp()
{
    const bool ar = AppState::instance().isArabic();
    if (!_selected.is_object() || selectedCount() == 0)
        co_return;
    // A quantity that does not read says why under its own field; the first one takes
    // the focus. One without a field on the page is named in a snack bar.
    QList<NumberField*> marked;
    bool unmarked = false;
    // Refusals are read from the map because a key may have no field: typeQty takes any product
    // id, and rebuild() empties _qtyFields.
    for (auto it = _qtyRefused.cbegin(); it != _qtyRefused.cend(); ++it)
        if (it.value()) {
            if (NumberField* f = _qtyFields.value(it.key()))
                marked << f;
            else
                unmarked = true;
        }
    if (!marked.isEmpty() || unmarked) {
        NumberField::checkAll(marked);
        // A field still without an error text after the check gives the user no reason, so it
        // brings up the snack bar as well.
        for (const NumberField* f : marked)
            unmarked = unmarked || f->error().isEmpty();
        if (unmarked)
            platform::ui::showSnackBar(this,
                dorT(ar, "Some quantities are not numbers — type them without commas (like 2.5)",
                    "بعض الكميات ليست أرقاماً — اكتبها بدون فواصل (مثل 2.5)"),
                colmera::danger);
        co_return;
    }
    const QString body = orderText();
    const QUrl url = dorWhatsappUrl(dorNumber(_selected), body);
    if (!platform::launcher::launchExternal(url)) {
        const QString message
            = QStringLiteral("Error: ") + dorT(ar, "Could not open WhatsApp", "تعذر فتح واتساب");
        platform::ui::showSnackBar(this, message, colmera::danger);
        emit sent(message);
        co_return;
    }
    // The order exists only as the sent message: nothing is written to the backend.
    emit sent(QString());
}

void DirectOrderScreen::refreshSend()
{
    // There is no send button while suppliers load, when there are none, or before one is chosen.
    if (!_send)
        return;
    const bool ar = AppState::instance().isArabic();
    const int n = selectedCount();
    _send->setEnabled(n > 0);
    _send->setText(n > 0 ? dorT(ar, "Send via WhatsApp", "إرسال عبر واتساب") + QStringLiteral(" (")
                + QString::number(n) + QLatin1Char(')')
                         : dorT(ar, "Select items", "اختر أصنافاً"));
}

// Replaces the whole page from the members, so anything held only in a widget is lost. Three
// stages end the build early, in this order: suppliers loading, no suppliers, none chosen. After
// them come the product list or its loading sign, and the send button last.
void DirectOrderScreen::rebuild()
{
    _qtyFields.clear();
    // Read before the old list is taken down and given to the new one below; otherwise adding a
    // custom line would lose the user's place.
    int kept = 0;
    if (auto* old = findChild<QScrollArea*>(QStringLiteral("dorItems")))
        kept = old->verticalScrollBar()->value();
    // takeAt hands over the layout item, so it is deleted here. Its widget is only scheduled for
    // deletion, since a click inside it may have led to this call; hiding it keeps it off the page
    // until then.
    while (QLayoutItem* item = _col->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The early returns below make no new button, and refreshSend() would otherwise use a pointer
    // to a deleted one.
    _send = nullptr;
    const bool ar = AppState::instance().isArabic();
    const colmera::Scheme& sc = colmera::scheme();
    QPointer<DirectOrderScreen> self(this);
    _col->addWidget(new AppTopBar(dorT(ar, "Direct Supplier Order", "طلب مباشر من المورد"),
        dorT(ar, "Send a WhatsApp order straight to the supplier", "أرسل طلب واتساب مباشرة للمورد"), nullptr,
        this));
    if (_suppliersLoading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    if (_suppliers.empty()) {
        QLabel* t = invLabel(
            dorT(ar, "No suppliers are flagged for direct ordering yet. Enable it from the Suppliers screen.",
                "لا يوجد مورد مفعّل للطلب المباشر بعد. فعّله من شاشة الموردين."),
            sc.mutedText, 14, false, this);
        t->setObjectName(QStringLiteral("dorNoSuppliers"));
        t->setAlignment(Qt::AlignCenter);
        t->setWordWrap(true);
        t->setContentsMargins(24, 0, 24, 0);
        _col->addWidget(t, 1);
        return;
    }
    QHBoxLayout* chips = nullptr;
    _col->addWidget(invChipRow(this, 48, &chips));
    for (const Json& s : _suppliers) {
        auto* c = new platform::ui::ChoiceChip(dorSupplierName(s, ar));
        c->setObjectName(QStringLiteral("dorChip"));
        c->setCheckable(true);
        c->setChecked(_selected.is_object() && rowText(_selected, "id") == rowText(s, "id"));
        c->setSelectedColor(colmera::accent);
        connect(c, &QAbstractButton::clicked, this, [self, s] {
            if (self)
                self->_selectSupplier(s);
        });
        chips->addWidget(c);
    }
    chips->addStretch();
    if (!_selected.is_object()) {
        QLabel* t = invLabel(
            dorT(ar, "Choose a supplier to start", "اختر مورداً للبدء"), sc.mutedText, 14, false, this);
        t->setObjectName(QStringLiteral("dorChoose"));
        t->setAlignment(Qt::AlignCenter);
        _col->addWidget(t, 1);
        return;
    }
    // Only the list waits for the products: the chips stay usable, so another supplier can be
    // chosen during a load, and the send button already counts custom lines that were kept.
    if (_productsLoading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
    } else {
        QScrollArea* scroll = platform::ui::clearScrollArea(this);
        scroll->setObjectName(QStringLiteral("dorItems"));
        auto* page = new QWidget;
        auto* pv = new QVBoxLayout(page);
        pv->setContentsMargins(14, 6, 14, 12);
        pv->setSpacing(6);
        if (_fullCatalog) {
            QLabel* n = invLabel(
                dorT(ar,
                    "No items are tagged to this supplier yet — showing the full catalog. Tag items via "
                    "Purchase Orders.",
                    "لا توجد أصناف مرتبطة بهذا المورد بعد -- يظهر الكتالوج بالكامل. اربط الأصناف من شاشة "
                    "أوامر الشراء."),
                colmera::warning, 12, false, page);
            n->setObjectName(QStringLiteral("dorFullNotice"));
            n->setWordWrap(true);
            paintTintedPill(n, invInk(colmera::warning), colmera::noticeTone.current(), 0.12, 10, QStringLiteral("8px"));
            pv->addWidget(n);
        }
        for (const Json& p : _products) {
            const QString id = rowText(p, "id");
            auto* card = new platform::ui::Surface(page);
            card->setObjectName(QStringLiteral("dorRow"));
            card->setFill(sc.surface);
            card->setRadius(12);
            const bool on = _qty.value(id, 0) > 0;
            // A refused quantity is tested first: it is stored as 0 and would otherwise look like
            // an untouched card. The edit handler below makes the same choice, so keep the two in
            // step.
            card->setBorder(_qtyRefused.value(id) ? colmera::danger : (on ? colmera::accent : sc.line));
            auto* cardCol = new QVBoxLayout(card);
            cardCol->setContentsMargins(12, 8, 12, 8);
            cardCol->setSpacing(2);
            auto* h = new QHBoxLayout;
            cardCol->addLayout(h);
            auto* names = new QVBoxLayout;
            names->setSpacing(0);
            names->addWidget(invLabel(dorItemName(p, ar), sc.ink, 14, true, card));
            if (!rowText(p, "unit").isEmpty())
                names->addWidget(invLabel(rowText(p, "unit"), sc.mutedText, 11, false, card));
            h->addLayout(names, 1);
            const double q = _qty.value(id, 0);
            // The typed text wins over the number, so a refused entry, whose number is 0, survives
            // a rebuild. Without typed text a 0 is left blank and the placeholder shows.
            auto* f = new QLineEdit(
                _qtyText.contains(id) ? _qtyText.value(id) : (q == 0 ? QString() : dorFmt(q)), card);
            f->setObjectName(QStringLiteral("dorQty"));
            f->setPlaceholderText(QStringLiteral("0"));
            f->setAlignment(Qt::AlignCenter);
            f->setFixedWidth(70);
            // A quantity is an optional amount; the narrow field says what is wrong across
            // the card, under its row.
            auto* qtyField = new NumberField(f, NumberRules::amount().optional(), card);
            _qtyFields.insert(id, qtyField);
            QPointer<platform::ui::Surface> cardGuard(card);
            // Repaints only this card: a rebuild on each key would replace the field being typed
            // in. textEdited fires for user input only, so text set by code does not come back
            // here.
            connect(f, &QLineEdit::textEdited, this, [self, id, cardGuard](const QString& t) {
                if (!self)
                    return;
                self->typeQty(id, t);
                if (cardGuard)
                    cardGuard->setBorder(self->_qtyRefused.value(id)
                            ? colmera::danger
                            : (self->_qty.value(id, 0) > 0 ? colmera::accent : colmera::scheme().line));
            });
            h->addWidget(qtyField);
            cardCol->addWidget(qtyField->takeMessage());
            pv->addWidget(card);
        }
        // The handlers hold a position, not a line, so a removal must be followed by a rebuild
        // that makes rows with new positions. Until then the size test stops a position past the
        // end: after one of three lines is removed, the last old row still holds 2 while the size
        // is 2.
        for (int i = 0; i < _custom.size(); ++i) {
            auto* row = new QHBoxLayout;
            auto* name = new QLineEdit(_custom[i].name, page);
            name->setObjectName(QStringLiteral("dorCustomName"));
            name->setPlaceholderText(dorT(ar, "Item name", "اسم الصنف"));
            auto* qty = new QLineEdit(_custom[i].qty, page);
            qty->setObjectName(QStringLiteral("dorCustomQty"));
            qty->setPlaceholderText(dorT(ar, "Qty", "الكمية"));
            qty->setAlignment(Qt::AlignCenter);
            auto* close = new QToolButton(page);
            close->setObjectName(QStringLiteral("dorCustomClose"));
            close->setText(QStringLiteral("✕"));
            close->setAutoRaise(true);
            paintInk(close, sc.mutedText, 16);
            row->addWidget(name, 3);
            row->addWidget(qty, 1);
            row->addWidget(close);
            pv->addLayout(row);
            connect(name, &QLineEdit::textEdited, this, [self, i](const QString& t) {
                if (self && i < self->_custom.size()) {
                    self->_custom[i].name = t;
                    self->refreshSend();
                }
            });
            // No refreshSend() here: a custom line is counted by its name alone.
            connect(qty, &QLineEdit::textEdited, this, [self, i](const QString& t) {
                if (self && i < self->_custom.size())
                    self->_custom[i].qty = t;
            });
            connect(close, &QToolButton::clicked, this, [self, i] {
                if (!self || i >= self->_custom.size())
                    return;
                self->_custom.removeAt(i);
                // Queued, so the rows are replaced only after the click on this row's button has
                // been handled.
                QMetaObject::invokeMethod(
                    self,
                    [self] {
                        if (self)
                            self->rebuild();
                    },
                    Qt::QueuedConnection);
            });
        }
        auto* add = poKitOutlineButton(dorT(ar, "Add item not in catalog", "إضافة صنف غير مدرج"), page);
        add->setObjectName(QStringLiteral("dorAddCustom"));
        connect(add, &QPushButton::clicked, this, [self] {
            if (self)
                self->addCustomLine();
        });
        pv->addWidget(add);
        pv->addWidget(
            invLabel(dorT(ar, "Notes (optional)", "ملاحظات (اختياري)"), sc.mutedText, 12, false, page));
        auto* notes = new QLineEdit(_notes, page);
        notes->setObjectName(QStringLiteral("dorNotes"));
        notes->setMinimumHeight(44);
        // Notes do not change the count, so a note alone leaves the send button disabled.
        connect(notes, &QLineEdit::textChanged, this, [self](const QString& t) {
            if (self)
                self->_notes = t;
        });
        pv->addWidget(notes);
        pv->addStretch();
        scroll->setWidget(page);
        _col->addWidget(scroll, 1);
        invRestoreScroll(scroll, kept);
    }
    // Made without a text: refreshSend() below sets label and state, and needs _send assigned
    // first.
    _send = poKitButton(QString(), colmera::success, this, QStringLiteral("margin:8px 14px 14px 14px;"));
    _send->setObjectName(QStringLiteral("dorSend"));
    connect(_send, &QPushButton::clicked, this, [self] {
        if (self)
            self->_sendWhatsapp();
    });
    _col->addWidget(_send);
    refreshSend();
    stockAlignLabels(this);
}

} // namespace app

namespace app {
QUILLORA_REGISTER_SCREEN(DirectOrderScreen)
}
