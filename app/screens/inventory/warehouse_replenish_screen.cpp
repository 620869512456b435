/*
 * Shows the warehouse branch's stock for one brand and one department, worst level first, and lets
 * a user set order quantities, stock figures and suppliers. Start-up finds the warehouse, its
 * brands and the suppliers, then loads the rows; a change of brand or department loads them again.
 * Edits gather in a pending map by item id and reach the database when Save writes them, after
 * which the rows are reloaded. Most state changes end in a full redraw of the column from the
 * members, while typing updates the existing widgets in place so the field in use survives.
 */
#include "app/screens/inventory/warehouse_replenish_screen.h"

#include "app/core/widgets/number_field.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/inventory/stock_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/i18n_name.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/list_place.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/core/utf8.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace app {

QUILLORA_REGISTER_SCREEN(WarehouseReplenishScreen)

namespace {

// These strings go unchanged into the `category` filter of the row query, so they must match the
// stored values; the chips also take their label and icon from them.
const QStringList& whDepartments()
{
    static const QStringList d { QStringLiteral("kitchen"), QStringLiteral("bar"), QStringLiteral("shisha"),
        QStringLiteral("general") };
    return d;
}

// The switch has no default, so a compiler can warn when StockLevel gains a value; healthy leaves
// it for the shared return, which also gives the function a result on every path.
QString whLevelWord(StockLevel l, bool ar)
{
    switch (l) {
    case StockLevel::critical:
        return ar ? QStringLiteral("حرج") : QStringLiteral("Critical");
    case StockLevel::low:
        return ar ? QStringLiteral("منخفض") : QStringLiteral("Low");
    case StockLevel::healthy:
        break;
    }
    return ar ? QStringLiteral("جيد") : QStringLiteral("Healthy");
}

// An item without a unit gets the bare figure, with no trailing space.
QString whWithUnit(const QString& figure, const QString& unit)
{
    return unit.isEmpty() ? figure : figure + QLatin1Char(' ') + app::tr(unit);
}

// Null and 0 both give an empty string: the card's metrics turn that into a dash, and the editor
// starts with a blank field.
QString whStoredText(const Json& row, const char* column)
{
    const double v = rowNumber(row, column);
    return rowField(row, column).is_null() || v == 0 ? QString() : reqQtyText(v);
}

QPushButton* whChip(const QString& label, bool on, bool enabled, QWidget* parent)
{
    const colmera::Scheme& sc = colmera::scheme();
    auto* b = new QPushButton(label, parent);
    b->setFixedHeight(34);
    b->setEnabled(enabled);
    b->setCursor(Qt::PointingHandCursor);
    paintToggleChip(b, on, colmera::accent, sc.surface, sc.secondaryText, sc.line, 16,
        QStringLiteral("min-height:0px;padding:0 14px;"));
    return b;
}

} // namespace

// With a minimum set, both bounds are inclusive: for a minimum of 10, a quantity of 10 is
// critical, 12 is low (up to 1.3 times the minimum) and 14 is healthy. Without a minimum there is
// no low level, so 0 or less is critical and 1 is already healthy.
StockLevel whLevel(double quantity, double minimum)
{
    if (minimum > 0) {
        if (quantity <= minimum)
            return StockLevel::critical;
        if (quantity <= 1.3 * minimum)
            return StockLevel::low;
        return StockLevel::healthy;
    }
    return quantity <= 0 ? StockLevel::critical : StockLevel::healthy;
}

StockLevel whRowLevel(const Json& row)
{
    return whLevel(rowNumber(row, "quantity"), rowNumber(row, "min_quantity"));
}

// Fills up to the maximum, or to the minimum when the maximum is null. With a maximum of 50 and 12
// in stock it suggests 38; with no maximum, a minimum of 10 and 4 in stock it suggests 6. Stock at
// or above the target gives 0, never a negative order.
double whSuggested(const Json& row)
{
    // The test is for null and not for 0, so a stored maximum of 0 counts as the target and does
    // not fall back to the minimum.
    const double target
        = rowField(row, "max_quantity").is_null() ? rowNumber(row, "min_quantity") : rowNumber(row, "max_quantity");
    const double s = target - rowNumber(row, "quantity");
    return s > 0 ? s : 0;
}

// Reads at most 200 suppliers in order of English name. It catches nothing, so a failed query
// surfaces at the caller's co_await, which in _bootstrap lies inside the try block.
QCoro::Task<Json> whLoadSupplierNames()
{
    co_return co_await platform::backend::BackendClient::instance()
        .from(QStringLiteral("suppliers"))
        .select(QStringLiteral("id, name_en, name_ar"))
        .order(QStringLiteral("name_en"))
        .limit(200)
        .execute();
}

// A number among the pending edits wins over the stored one; nullopt means neither exists, and
// callers then show the suggestion or a blank field.
std::optional<double> whOrderQty(const Json& row, const WhEdits& edits)
{
    const auto it = edits.constFind(QStringLiteral("reorder_qty"));
    if (it != edits.constEnd() && it.value())
        return *it.value();
    if (!rowField(row, "reorder_qty").is_null())
        return rowNumber(row, "reorder_qty");
    return std::nullopt;
}

// Tests for the key and not for a value, so an order quantity typed in the editor counts as
// accepted just like a press on the main button.
bool whAccepted(const WhEdits& edits)
{
    return edits.contains(QStringLiteral("reorder_qty"));
}

// nullopt means that no supplier is embedded in the row, which the card shows as an invitation to
// set one. A supplier with neither name still counts as set and gives an empty string.
std::optional<QString> whSupplierName(const Json& row)
{
    const Json& pm = rowField(row, "product_master");
    const Json& s = rowField(pm, "suppliers");
    if (!s.is_object())
        return std::nullopt;
    QString n = rowText(s, "name_en");
    if (n.isEmpty())
        n = rowText(s, "name_ar");
    return n;
}

// The query returns one row per stock item, so the same brand comes many times; the first row with
// an id decides its name, and rows without a brand id are skipped. A brand without a name is shown
// by its id.
QList<QPair<QString, QString>> whBrandList(const Rows& rows)
{
    QList<QPair<QString, QString>> out;
    for (const Json& r : rows) {
        const QString id = rowText(r, "brand_id");
        if (id.isEmpty() || std::any_of(out.begin(), out.end(), [&](const auto& b) { return b.first == id; }))
            continue;
        QString name = rowText(rowField(r, "brands"), "name");
        if (name.isEmpty())
            name = id;
        out.append({ id, name });
    }
    // The order matters beyond the chips: _bootstrap selects the first entry of this list.
    std::stable_sort(
        out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return out;
}

// Relies on StockLevel declaring its values from most to least urgent. The sort is stable, so rows
// of one level keep the name order the query gave them.
Rows whSortRows(const Rows& rows)
{
    Rows out = rows;
    std::stable_sort(out.begin(), out.end(),
        [](const Json& a, const Json& b) { return int(whRowLevel(a)) < int(whRowLevel(b)); });
    return out;
}

// Has three outcomes: blank text is valid without a value and is later written as null, a readable
// number is valid with its value, and anything else is invalid. Callers must test `valid` first,
// since a missing value alone does not tell blank from refused.
WhTypedValue whReadField(const QString& t)
{
    if (t.trimmed().isEmpty())
        return { true, std::nullopt };
    const std::optional<double> v = numberValue(t, NumberRules::amount());
    if (!v)
        return { false, std::nullopt };
    return { true, v };
}

WarehouseReplenishScreen::WarehouseReplenishScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WarehouseReplenishScreen"));
    _col = screenColumn(this);
    QPointer<WarehouseReplenishScreen> self(this);
    // The task that _loadRows returns is not awaited: a QCoro task starts running at once and
    // carries on after its handle is dropped. The QPointer keeps the action from reaching a
    // destroyed screen.
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self && !self->_error)
            self->_loadRows();
    }));
    rebuild();
    _bootstrap();
}

// Counts fields, not items: one item with two refused fields adds 2. Sets emptied by later
// corrections may remain in the map and add 0. _save refuses to start while this is above 0.
int WarehouseReplenishScreen::invalidFields() const
{
    int n = 0;
    for (const QSet<QString>& s : _invalid)
        n += int(s.size());
    return n;
}

// The pointer leads into `_rows` and is valid only until that list is replaced, so it must not be
// kept across a co_await, during which a load may finish. Returns null for an id that is not in
// the current list.
const Json* WarehouseReplenishScreen::rowById(const QString& id) const
{
    for (const Json& r : _rows)
        if (rowText(r, "id") == id)
            return &r;
    return nullptr;
}

// The signal carries the same text as the snack bar, so a listener learns the outcome without
// reading the widget.
void WarehouseReplenishScreen::say(const QString& message, const QColor& color)
{
    platform::ui::showSnackBar(this, message, color);
    emit notice(message);
}

// The brand chips are disabled during a load as well; this guard also covers calls that do not
// come from a chip.
void WarehouseReplenishScreen::selectBrand(const QString& brandId)
{
    if (_loading)
        return;
    _brand = brandId;
    _loadRows();
}

void WarehouseReplenishScreen::selectDepartment(const QString& department)
{
    if (_loading)
        return;
    _dept = department;
    _loadRows();
}

// Needs no new query, since `_rows` holds the items of every level and rebuild does the filtering.
void WarehouseReplenishScreen::setShowHealthy(bool on)
{
    _showHealthy = on;
    rebuild();
}

void WarehouseReplenishScreen::toggleEditor(const QString& itemId)
{
    if (_open.contains(itemId))
        _open.remove(itemId);
    else
        _open.insert(itemId);
    rebuild();
}

// Puts the suggestion among the pending edits without writing it to the database. Pressing again
// sets the suggestion anew, replacing a quantity typed in the meantime.
void WarehouseReplenishScreen::acceptSuggestion(const QString& itemId)
{
    const Json* row = rowById(itemId);
    if (!row)
        return;
    // `_pending` is sorted by key, so this list remembers the order in which items were first
    // edited; _save writes in that order. The check must come before the entry is made, or the id
    // would never be added.
    if (!_pending.contains(itemId))
        _pendingOrder << itemId;
    _pending[itemId][QStringLiteral("reorder_qty")] = whSuggested(*row);
    // The suggestion replaces whatever the order field held, so an earlier refusal of its text
    // must no longer block saving.
    _invalid[itemId].remove(QStringLiteral("reorder_qty"));
    rebuild();
}

// Runs on each keystroke, so it updates the card in place: rebuild would replace the field being
// typed in and lose the cursor.
void WarehouseReplenishScreen::editField(const QString& itemId, const QString& column, const QString& t)
{
    const WhTypedValue v = whReadField(t);
    if (!_pending.contains(itemId))
        _pendingOrder << itemId;
    if (v.valid) {
        _pending[itemId][column] = v.value;
        _invalid[itemId].remove(column);
    } else {
        // The field keeps its text; saving waits until it reads as a number.
        _pending[itemId];
        _invalid[itemId].insert(column);
    }
    refreshCard(itemId);
}

// Brings the widgets already on screen in line with the pending edits of one item. It must cover
// whatever typing can change, since no redraw follows: the order button's figure, the Save count
// and the marks on refused fields.
void WarehouseReplenishScreen::refreshCard(const QString& itemId)
{
    const bool ar = app::isArabic();
    // Cards are made as they are scrolled into view, so an item may have no button yet; value()
    // then gives null and this part is skipped.
    if (QPushButton* b = _mainButtons.value(itemId)) {
        if (const Json* row = rowById(itemId)) {
            const WhEdits edits = _pending.value(itemId);
            if (whAccepted(edits)) {
                const std::optional<double> q = whOrderQty(*row, edits);
                b->setText((ar ? QStringLiteral("اطلب") : QStringLiteral("Order")) + QLatin1Char(' ')
                    + whWithUnit(reqQtyText(q ? *q : whSuggested(*row)), rowText(*row, "unit")));
            }
        }
    }
    if (_saveButton) {
        _saveButton->setText((ar ? QStringLiteral("حفظ") : QStringLiteral("Save")) + QStringLiteral(" (")
            + QString::number(_pending.size()) + QLatin1Char(')'));
        // The first edit makes the button appear here, which is why rebuild creates it even when
        // nothing is pending.
        _saveButton->setVisible(!_pending.isEmpty());
    }
    for (QLineEdit* e : findChildren<QLineEdit*>()) {
        const QString key = e->objectName();
        // _card names its fields by item id plus a suffix such as "-q". Including the dash keeps
        // the id 12 from also matching a field called "123-q".
        if (!key.startsWith(itemId + QLatin1Char('-')))
            continue;
        const QString col = e->property("column").toString();
        const bool bad = _invalid.value(itemId).contains(col);
        e->setProperty("invalid", bad);
        e->setStyleSheet(
            bad ? QStringLiteral("QLineEdit{border:2px solid %1;border-radius:8px;}").arg(colmera::lightColors.danger.name())
                : QString());
        // The reason shows under the field that holds the refused text.
        if (auto* field = qobject_cast<NumberField*>(e->parentWidget()))
            field->setError(bad ? numberValueRefusal(e->text(), field->rules()) : QString());
    }
}

// The steps build on each other: the warehouse id is needed to find its brands, and the first
// brand is needed to load rows. Loading stays on throughout, so the chips cannot start a second
// load in between.
QCoro::Task<> WarehouseReplenishScreen::_bootstrap()
{
    QPointer<WarehouseReplenishScreen> self(this);
    _loading = true;
    rebuild();
    try {
        auto& db = platform::backend::BackendClient::instance();
        const Json wh = co_await stockWarehouseBranch();
        // The screen may be destroyed during any wait, so each co_await is followed by this check
        // before a member is touched again.
        if (!self)
            co_return;
        if (!wh.is_object()) {
            // A marker and not a message: rebuild recognises it and shows a text in the user's
            // language.
            self->_error = QStringLiteral("no_warehouse");
            settleLoad(self.data(), self->_loading, &WarehouseReplenishScreen::rebuild);
            co_return;
        }
        self->_warehouseId = rowText(wh, "id");
        const Json brandRows = co_await db.from(QStringLiteral("inventory"))
                                   .select(QStringLiteral("brand_id, brands(name)"))
                                   .eq(QStringLiteral("branch_id"), *self->_warehouseId)
                                   .whereNot(platform::backend::Condition::is(
                                       QStringLiteral("brand_id"), platform::backend::IsValue::Null))
                                   .limit(500)
                                   .execute();
        if (!self)
            co_return;
        self->_brands = whBrandList(rowsOf(brandRows));
        // Without any branded stock the brand stays unset; _loadRows then ends the loading state
        // itself, and the screen shows that there are no items.
        self->_brand
            = self->_brands.isEmpty() ? std::nullopt : std::optional<QString>(self->_brands.front().first);
        const Json suppliers = co_await whLoadSupplierNames();
        if (!self)
            co_return;
        // Read once per screen. The supplier sheet and the local update in _setSupplier both draw
        // on this list, so a refresh of the rows does not pick up new suppliers.
        self->_suppliers = rowsOf(suppliers);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return;
        self->_error = why;
        settleLoad(self.data(), self->_loading, &WarehouseReplenishScreen::rebuild);
        co_return;
    }
    co_await self->_loadRows();
}

// Replaces the rows with those of the chosen brand and department. Callers may start it while an
// earlier load is still running; the generation number decides whose answer counts.
QCoro::Task<> WarehouseReplenishScreen::_loadRows()
{
    QPointer<WarehouseReplenishScreen> self(this);
    if (!_brand || !_warehouseId) {
        _loading = false;
        _rows.clear();
        rebuild();
        emit loaded();
        co_return;
    }
    // Two refreshes may take 5 and 6, for example. When the answer to 5 arrives, the member
    // already reads 6, so that answer is dropped, whether rows or an error, and loading is left
    // for 6 to finish.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuild();
    try {
        const Json rows
            = co_await platform::backend::BackendClient::instance()
                  .from(QStringLiteral("inventory"))
                  .select(QStringLiteral(
                      "id, name, name_en, unit, quantity, min_quantity, max_quantity, reorder_qty, "
                      "product_master_id, product_master(supplier_id, suppliers(name_en, name_ar))"))
                  .eq(QStringLiteral("branch_id"), *_warehouseId)
                  .eq(QStringLiteral("brand_id"), *_brand)
                  .eq(QStringLiteral("category"), _dept)
                  .order(QStringLiteral("name"))
                  .limit(500)
                  .execute();
        if (!self || generation != self->_generation)
            co_return;
        self->_rows = rowsOf(rows);
        // Edits, error marks and open editors refer to the rows just replaced, so they go with
        // them, on a refresh as well as after a save. This must happen before the redraw, or the
        // new cards would show old edits. A failed load leaves them in place.
        self->_pending.clear();
        self->_pendingOrder.clear();
        self->_invalid.clear();
        self->_open.clear();
        settleLoad(self.data(), self->_loading, &WarehouseReplenishScreen::rebuild);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        self->_error = why;
        settleLoad(self.data(), self->_loading, &WarehouseReplenishScreen::rebuild);
    }
}

// Writes the pending edits one item at a time, each as its own update, and stops at the first
// failure. Nothing undoes the rows already written; a full success ends in a reload, which clears
// the edits.
QCoro::Task<> WarehouseReplenishScreen::_save()
{
    // The flag stays set across the waits, so a second press cannot start a parallel run over the
    // same edits.
    if (_saving || _pending.isEmpty())
        co_return;
    if (invalidFields() > 0) {
        say(app::isArabic() ? QStringLiteral("صحّح الأرقام المعلّمة بالأحمر قبل الحفظ")
                                            : QStringLiteral("Fix the numbers marked in red before saving"),
            colmera::warning);
        co_return;
    }
    QPointer<WarehouseReplenishScreen> self(this);
    _saving = true;
    rebuild();
    // The loop waits between items and the members may change meanwhile, so it works on copies
    // taken here.
    const QStringList order = _pendingOrder;
    const QMap<QString, WhEdits> pending = _pending;
    int written = 0;
    QString failure;
    for (const QString& id : order) {
        const WhEdits edits = pending.value(id);
        if (edits.isEmpty())
            continue;
        Json values = Json::object();
        // Sends only the columns that were edited, so the item's other figures stay as stored. A
        // field left blank goes out as null, which clears the column.
        for (auto it = edits.constBegin(); it != edits.constEnd(); ++it)
            values[platform::toUtf8(it.key())] = it.value() ? Json(*it.value()) : Json(nullptr);
        try {
            co_await platform::backend::BackendClient::instance()
                .from(QStringLiteral("inventory"))
                .update(values)
                .eq(QStringLiteral("id"), id)
                .execute();
        } catch (...) {
            failure = friendlyError(std::current_exception());
        }
        if (!self)
            co_return;
        if (!failure.isEmpty())
            break;
        ++written;
    }
    // Must be reset before either redraw below, since rebuild reads it for the Save button's text
    // and enabled state.
    self->_saving = false;
    if (!failure.isEmpty()) {
        // The changes stay, those already written too: saving again writes them all.
        self->rebuild();
        self->say(failureLine(QStringLiteral("Error: "), failure), colmera::danger);
        co_return;
    }
    self->say(QString::number(written) + QStringLiteral(" saved"), colmera::success);
    co_await self->_loadRows();
}

// The arguments are taken by value because the coroutine outlives the caller's variables once it
// suspends. The supplier belongs to the catalogue product and not to the stock item, so an item
// without one gives false. The result is true once the update is written, even if the screen has
// gone by then.
QCoro::Task<bool> WarehouseReplenishScreen::_setSupplier(QString itemId, std::optional<QString> supplierId)
{
    const Json* row = rowById(itemId);
    if (!row || rowField(*row, "product_master_id").is_null())
        co_return false;
    // Copied out now because `row` may no longer be valid after the wait.
    const QString pm = rowText(*row, "product_master_id");
    QPointer<WarehouseReplenishScreen> self(this);
    Json values = Json::object();
    values["supplier_id"] = supplierId ? Json(platform::toUtf8(*supplierId)) : Json(nullptr);
    try {
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("product_master"))
            .update(values)
            .eq(QStringLiteral("id"), pm)
            .execute();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            self->say(failureLine(QStringLiteral("Error: "), why), colmera::danger);
        co_return false;
    }
    if (!self)
        co_return true;
    // Stays null when the supplier is being removed; whSupplierName then finds no object and the
    // card offers to set one.
    Json supplier = nullptr;
    if (supplierId)
        for (const Json& s : self->_suppliers)
            if (rowText(s, "id") == *supplierId)
                supplier = Json { { "name_en", rowField(s, "name_en") }, { "name_ar", rowField(s, "name_ar") } };
    // The loaded row is patched by hand in the shape the query returns, with the names under
    // product_master.suppliers. A reload would show the same but would also drop the unsaved
    // edits.
    for (Json& r : self->_rows)
        if (rowText(r, "id") == itemId) {
            Json pmRow = rowField(r, "product_master").is_object() ? r["product_master"] : Json::object();
            pmRow["supplier_id"] = supplierId ? Json(platform::toUtf8(*supplierId)) : Json(nullptr);
            pmRow["suppliers"] = supplier;
            r["product_master"] = pmRow;
        }
    self->rebuild();
    co_return true;
}

void WarehouseReplenishScreen::_pickSupplier(const QString& itemId)
{
    const Json* row = rowById(itemId);
    if (!row || rowField(*row, "product_master_id").is_null())
        return; // an item without a catalogue product has no supplier to set
    const bool ar = app::isArabic();
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(this, QStringLiteral("supplierSheet"),
        ar ? QStringLiteral("اختر المورد") : QStringLiteral("Choose supplier"), &col);
    QWidget* content = col->parentWidget();
    QPointer<WarehouseReplenishScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // Runs only while this function does, so it may capture by reference. The click handler inside
    // it lives on with the button and therefore holds copies and guarded pointers.
    auto entry = [&](const QString& label, std::optional<QString> supplierId) {
        auto* b = new QPushButton(label, content);
        b->setObjectName(QStringLiteral("supplierEntry"));
        b->setMinimumHeight(40);
        paintLink(b, colmera::ink,
            QStringLiteral("text-align:left;border-bottom:1px solid %1;padding:0 6px;").arg(colmera::line.name()));
        // `content` as the context ends the connection together with the sheet.
        connect(b, &QPushButton::clicked, content, [self, guard, itemId, supplierId] {
            if (guard)
                guard->close();
            if (self)
                self->_setSupplier(itemId, supplierId);
        });
        col->addWidget(b);
    };
    entry(ar ? QStringLiteral("بدون مورد") : QStringLiteral("No supplier"), std::nullopt);
    for (const Json& s : _suppliers) {
        QString n = rowText(s, "name_en");
        if (n.isEmpty())
            n = rowText(s, "name_ar");
        entry(n, rowText(s, "id"));
    }
    sheet->open();
}

// Draws the whole column anew from the members, so a caller must set its state first. It stops
// early in two cases: an error shows nothing but its message, and a load shows the chips,
// disabled, above a loading indicator without a Save button.
void WarehouseReplenishScreen::rebuild()
{
    // A redraw of the same list (an editor opened, a suggestion taken) keeps it where it
    // was: the cards it had made are made again at once, the rest as they are seen.
    QScrollArea* old = listShownIn(_col, QStringLiteral("replenishList"), "healthy", _showHealthy);
    // The position and the number of cards made must be read before the column is cleared, which
    // removes the old list.
    const int keptScroll = old ? old->verticalScrollBar()->value() : 0;
    const int keptCards = rowsMadeAsSeen(old);
    taskClearColumn(_col);
    // These pointers belong to the cards just cleared; refreshCard would otherwise reach for
    // buttons that are gone.
    _mainButtons.clear();
    const bool ar = app::isArabic();
    const colmera::Scheme& sc = colmera::scheme();
    QPointer<WarehouseReplenishScreen> self(this);
    if (_error) {
        QLabel* e = invLabel(*_error == QLatin1String("no_warehouse")
                ? (ar ? QStringLiteral("لا يوجد فرع مستودع") : QStringLiteral("No Warehouse branch found"))
                : failureLine(QStringLiteral("Error: "), *_error),
            sc.secondaryText, 15, true, this);
        e->setObjectName(QStringLiteral("errorText"));
        e->setWordWrap(true);
        e->setAlignment(Qt::AlignCenter);
        _col->addStretch(1);
        _col->addWidget(e);
        _col->addStretch(1);
        return;
    }
    _col->addWidget(new AppTopBar(
        QStringLiteral("Warehouse Replenishment"), QStringLiteral("What needs reordering"), nullptr, this));
    QHBoxLayout* brandRow = nullptr;
    QWidget* brandArea = stockChipRow(this, 46, &brandRow);
    brandRow->setContentsMargins(16, 0, 16, 0);
    brandRow->setSpacing(8);
    for (const auto& [id, name] : _brands) {
        // Qt reads a single & in button text as a shortcut mark, so it is doubled: "A&B" would
        // otherwise lose the sign.
        QPushButton* chip = whChip(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")),
            _brand && *_brand == id, !_loading, this);
        chip->setObjectName(QStringLiteral("brandChip"));
        const QString bid = id;
        connect(chip, &QPushButton::clicked, this, [self, bid] {
            if (self)
                self->selectBrand(bid);
        });
        brandRow->addWidget(chip);
    }
    brandRow->addStretch(1);
    _col->addWidget(brandArea);
    QHBoxLayout* deptRow = nullptr;
    QWidget* deptArea = stockChipRow(this, 46, &deptRow);
    deptRow->setContentsMargins(16, 0, 16, 0);
    deptRow->setSpacing(8);
    for (const QString& d : whDepartments()) {
        QPushButton* chip = whChip(reqDeptLabel(d, ar), _dept == d, !_loading, this);
        chip->setObjectName(QStringLiteral("deptChip"));
        if (!ar)
            chip->setIcon(QIcon(deptIconPixmap(d, _dept == d ? Qt::white : colmera::accent, 16)));
        connect(chip, &QPushButton::clicked, this, [self, d] {
            if (self)
                self->selectDepartment(d);
        });
        deptRow->addWidget(chip);
    }
    deptRow->addStretch(1);
    _col->addWidget(deptArea);
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    // Counts all loaded rows and not just those shown, so the toggle can say how many healthy
    // items are hidden. The conditional below picks which of the three counters to raise.
    int critical = 0, low = 0, healthy = 0;
    for (const Json& r : _rows) {
        const StockLevel l = whRowLevel(r);
        (l == StockLevel::critical ? critical : l == StockLevel::low ? low : healthy) += 1;
    }
    if (!_rows.empty()) {
        auto* summary = new QWidget(this);
        summary->setObjectName(QStringLiteral("summaryRow"));
        auto* h = new QHBoxLayout(summary);
        h->setContentsMargins(16, 4, 16, 4);
        h->setSpacing(8);
        auto pill = [&](int n, StockLevel l) {
            const QColor c = stockLevelColor(l);
            QLabel* p = invLabel(
                QStringLiteral("\u25CF ") + QString::number(n) + QLatin1Char(' ') + whLevelWord(l, ar), c, 12,
                true, summary);
            p->setObjectName(
                l == StockLevel::critical ? QStringLiteral("criticalPill") : QStringLiteral("lowPill"));
            p->setFixedHeight(24);
            paintTintedPill(p, invInk(c), c, 0.1, 10, QStringLiteral("3px 10px"));
            h->addWidget(p);
        };
        pill(critical, StockLevel::critical);
        pill(low, StockLevel::low);
        h->addStretch(1);
        auto* toggle = new QPushButton((_showHealthy ? QStringLiteral("\u25C9 ") : QStringLiteral("\u25CE "))
                + (ar ? QStringLiteral("الجيد") : QStringLiteral("Healthy")) + QStringLiteral(" (")
                + QString::number(healthy) + QLatin1Char(')'),
            summary);
        toggle->setObjectName(QStringLiteral("healthyToggle"));
        toggle->setFlat(true);
        paintTextButton(toggle, (_showHealthy ? invInk(colmera::success) : sc.mutedText).name());
        connect(toggle, &QPushButton::clicked, this, [self] {
            if (self)
                self->setShowHealthy(!self->_showHealthy);
        });
        h->addWidget(toggle);
        _col->addWidget(summary);
    }
    Rows shown;
    for (const Json& r : whSortRows(_rows))
        if (_showHealthy || whRowLevel(r) != StockLevel::healthy)
            shown.push_back(r);
    // An empty view has two meanings: the brand and department have no rows at all, or each row is
    // healthy and filtered out.
    if (shown.empty()) {
        _col->addWidget(taskCentredText(_rows.empty()
                                ? (ar ? QStringLiteral("لا توجد أصناف") : QStringLiteral("No items"))
                                : (ar ? QStringLiteral("كل الأصناف بحالة جيدة 🎉")
                                      : QStringLiteral("All stock is healthy 🎉")),
                            this),
            1);
    } else {
        QVBoxLayout* c = nullptr;
        QScrollArea* scroll = taskScrollColumn(this, 24, 10, &c);
        scroll->setObjectName(QStringLiteral("replenishList"));
        // Marks the list with the filter it was built for. The next rebuild compares its own flag
        // through listShownIn, so the scroll position is carried over for the same list and not
        // after the toggle was switched.
        scroll->setProperty("healthy", _showHealthy);
        _col->addWidget(scroll, 1);
        // Cards are made later, as they scroll into view, when this function has long returned and
        // `_rows` may have been replaced. The shared copy keeps the rows and their indexes fixed
        // for as long as the list needs them.
        auto kept = std::make_shared<const Rows>(std::move(shown));
        pageListKeepingPlace(scroll, c, int(kept->size()), [self, kept](int i, QWidget*) -> QWidget* {
            return self ? self->_card((*kept)[std::size_t(i)]) : nullptr;
        }, keptCards);
        c->addStretch(1);
        invRestoreScroll(scroll, keptScroll);
    }
    auto* bottom = new QWidget(this);
    auto* bh = new QHBoxLayout(bottom);
    bh->setContentsMargins(16, 6, 16, 12);
    bh->addStretch(1);
    auto* save = new QPushButton(bottom);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setMinimumHeight(44);
    save->setEnabled(!_saving);
    save->setCursor(Qt::PointingHandCursor);
    paintSolidButton(save, colmera::accent.name(), 14, QStringLiteral("padding:0 20px;font-weight:700;"),
        QStringLiteral("rgba(191,91,33,0.5)"));
    connect(save, &QPushButton::clicked, this, [self] {
        if (self)
            self->_save();
    });
    bh->addWidget(save);
    _col->addWidget(bottom);
    _saveButton = save;
    save->setText(_saving ? QStringLiteral("…")
                          : (ar ? QStringLiteral("حفظ") : QStringLiteral("Save")) + QStringLiteral(" (")
                + QString::number(_pending.size()) + QLatin1Char(')'));
    save->setVisible(!_pending.isEmpty());
}

// Builds one item's card from its row and the pending edits at that moment. The row is read only
// during this call; the handlers keep the item id, so they look up the current state when pressed.
QWidget* WarehouseReplenishScreen::_card(const Json& row)
{
    const bool ar = app::isArabic();
    const colmera::Scheme& sc = colmera::scheme();
    const QString id = rowText(row, "id");
    const QString unit = rowText(row, "unit");
    const StockLevel level = whRowLevel(row);
    const QColor tone = stockLevelColor(level);
    const WhEdits edits = _pending.value(id);
    QPointer<WarehouseReplenishScreen> self(this);
    auto* card = new platform::ui::Surface;
    card->setObjectName(QStringLiteral("replenishItem"));
    card->setProperty("itemId", id);
    applyInvCardDecoration(card, level == StockLevel::critical ? colmera::withOpacity(tone, 0.4) : QColor());
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(8);
    auto* top = new QHBoxLayout;
    auto* bar = new QFrame(card);
    bar->setFixedSize(4, 20);
    paintRoundedFill(bar, tone.name(), 2);
    top->addWidget(bar);
    top->addWidget(stockLabel(localizedName(row, ar), sc.ink, 14, true, this, card), 1);
    QLabel* lv = invLabel(whLevelWord(level, ar).toUpper(), tone, 11, true, card);
    lv->setObjectName(QStringLiteral("levelPill"));
    top->addWidget(lv);
    v->addLayout(top);
    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(12);
    auto metric = [&](const QString& label, const QString& value, const QColor& c, const QString& name) {
        auto* m = new QVBoxLayout;
        m->setSpacing(0);
        m->addWidget(stockLabel(label, sc.mutedText, 11, false, this, card));
        QLabel* l = stockLabel(value, c, 14, true, this, card);
        l->setObjectName(name);
        m->addWidget(l);
        metrics->addLayout(m, 1);
    };
    // A minimum or maximum of 0 shows as a dash, the same as one never set.
    const auto dashOr = [&](const char* column) {
        const QString s = whStoredText(row, column);
        return s.isEmpty() ? QStringLiteral("—") : whWithUnit(s, unit);
    };
    metric(ar ? QStringLiteral("الحالي") : QStringLiteral("Current"),
        whWithUnit(reqQtyText(rowNumber(row, "quantity")), unit), tone, QStringLiteral("metricCurrent"));
    metric(ar ? QStringLiteral("الحد") : QStringLiteral("Min"), dashOr("min_quantity"), sc.ink,
        QStringLiteral("metricMin"));
    metric(ar ? QStringLiteral("الأقصى") : QStringLiteral("Max"), dashOr("max_quantity"), sc.ink,
        QStringLiteral("metricMax"));
    metric(ar ? QStringLiteral("مقترح") : QStringLiteral("Suggested"),
        whWithUnit(reqQtyText(whSuggested(row)), unit), colmera::accent, QStringLiteral("metricSuggested"));
    v->addLayout(metrics);
    const std::optional<QString> supplier = whSupplierName(row);
    auto* sup = new QPushButton(QStringLiteral("\u26DF  ")
            + (supplier ? *supplier : (ar ? QStringLiteral("تعيين مورد") : QStringLiteral("Set supplier")))
            + QStringLiteral("  \u270E"),
        card);
    sup->setObjectName(QStringLiteral("supplierLine"));
    sup->setFlat(true);
    paintLink(sup, supplier ? sc.secondaryText : invInk(colmera::accent), QStringLiteral("text-align:left;"));
    connect(sup, &QPushButton::clicked, this, [self, id] {
        if (self)
            self->_pickSupplier(id);
    });
    v->addWidget(sup, 0, Qt::AlignLeading);
    if (_open.contains(id)) {
        auto* fields = new QHBoxLayout;
        fields->setSpacing(8);
        const std::optional<double> order = whOrderQty(row, edits);
        auto fieldOf = [&](const QString& label, const QString& suffix, const QString& column,
                           const QString& start, bool accent) {
            auto* fv = new QVBoxLayout;
            fv->setSpacing(2);
            fv->addWidget(invLabel(label, accent ? colmera::accent : sc.mutedText, 11, true, card));
            auto* e = new QLineEdit(start, card);
            // refreshCard finds the field by this name and reads the column from the property, so
            // both must keep this form.
            e->setObjectName(id + suffix);
            e->setProperty("column", column);
            e->setAlignment(Qt::AlignCenter);
            e->setMinimumHeight(36);
            // Qt sends textEdited only for the user's own input, so the starting text set above
            // does not count as an edit.
            connect(e, &QLineEdit::textEdited, this, [self, id, column](const QString& t) {
                if (self)
                    self->editField(id, column, t);
            });
            // Quantities are typed amounts (blank leaves the stored value unset).
            fv->addWidget(new NumberField(e, NumberRules::amount().optional(), card));
            fields->addLayout(fv, 1);
        };
        fieldOf(ar ? QStringLiteral("متاح") : QStringLiteral("On-hand"), QStringLiteral("-q"),
            QStringLiteral("quantity"), reqQtyText(rowNumber(row, "quantity")), false);
        fieldOf(ar ? QStringLiteral("حد") : QStringLiteral("Min"), QStringLiteral("-mn"),
            QStringLiteral("min_quantity"), whStoredText(row, "min_quantity"), false);
        fieldOf(ar ? QStringLiteral("أقصى") : QStringLiteral("Max"), QStringLiteral("-mx"),
            QStringLiteral("max_quantity"), whStoredText(row, "max_quantity"), false);
        fieldOf(ar ? QStringLiteral("اطلب") : QStringLiteral("Order"), QStringLiteral("-o"),
            QStringLiteral("reorder_qty"), order ? reqQtyText(*order) : QString(), true);
        v->addLayout(fields);
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    const bool accepted = whAccepted(edits);
    const double suggestion = whSuggested(row);
    auto* main = new QPushButton(card);
    main->setObjectName(QStringLiteral("mainButton"));
    main->setMinimumHeight(38);
    main->setCursor(Qt::PointingHandCursor);
    // Once an order quantity is pending the button shows it, with the suggestion standing in when
    // the order field was blanked and none is stored. Before that it offers the suggestion and is
    // disabled at 0, when there is nothing to order.
    if (accepted) {
        const std::optional<double> q = whOrderQty(row, edits);
        main->setText(QStringLiteral("\u2713 ") + (ar ? QStringLiteral("اطلب") : QStringLiteral("Order"))
            + QLatin1Char(' ') + whWithUnit(reqQtyText(q ? *q : suggestion), unit));
        paintSolidButton(main, colmera::success.name(), 10, QStringLiteral("font-weight:700;"));
    } else {
        main->setText(ar ? QStringLiteral("اقبل المقترح") : QStringLiteral("Accept suggestion"));
        main->setEnabled(suggestion > 0);
        paintSolidButton(main, colmera::accent.name(), 10, QStringLiteral("font-weight:700;"),
            sc.raised.name(), sc.mutedText.name());
    }
    main->setProperty("accepted", accepted);
    connect(main, &QPushButton::clicked, this, [self, id] {
        if (self)
            self->acceptSuggestion(id);
    });
    // Lets refreshCard change this button's figure while the order quantity is being typed.
    _mainButtons.insert(id, main);
    actions->addWidget(main, 2);
    auto* edit = new QPushButton((_open.contains(id) ? QStringLiteral("\u25B4 ") : QStringLiteral("\u2699 "))
            + (ar ? QStringLiteral("تعديل") : QStringLiteral("Edit")),
        card);
    edit->setObjectName(QStringLiteral("editButton"));
    edit->setMinimumHeight(38);
    paintChip(edit, Qt::transparent, sc.ink, sc.strongLine, 10, {});
    connect(edit, &QPushButton::clicked, this, [self, id] {
        if (self)
            self->toggleEditor(id);
    });
    actions->addWidget(edit, 1);
    v->addLayout(actions);
    return card;
}

} // namespace app
