/*
 * Draws the company's stock rows as cards grouped by category, with chips that narrow them to one
 * branch and steppers that change a quantity by one. _load reads rows and branches together into
 * _rows and _branches, and rebuild redraws the whole column from those plus _filter, _busy and
 * _loading, so a change of state shows only after a rebuild. The free functions work out what is
 * shown from rows alone and need no widget. A stepper click goes through _updateQty, which marks
 * the row busy, awaits the guarded write, then reloads or redraws.
 */
#include "app/screens/inventory/warehouse_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/inventory/replenish_screen.h"
#include "app/screens/inventory/stock_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/i18n_name.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace app {

namespace {

// The stock rows by category and name, and the branches they are kept at.
struct WarehouseRead {
    Rows rows, branches;
};

// Awaits the two reads one after the other and returns them as a pair, so an exception from either
// leaves the caller with no half-filled result. A column that a card, the branch filter or the low
// test reads has to be named in this select.
QCoro::Task<WarehouseRead> readWarehouse()
{
    const QStringList byCategory { QStringLiteral("category"), QStringLiteral("name") };
    Rows rows = co_await stockInventoryRows(
        QStringLiteral("id, name_en, name, quantity, min_quantity, unit, category, branch_id"), byCategory);
    Rows branches = co_await RefData::branches();
    co_return WarehouseRead { std::move(rows), std::move(branches) };
}

} // namespace

QUILLORA_REGISTER_SCREEN(WarehouseScreen)

bool warehouseIsLow(const Json& row)
{
    // The rule is shared with the replenish screen, so a change to replenishListed also changes
    // the red marks and the low count here.
    return replenishListed(row);
}

double warehouseSteppedQty(double current, int step)
{
    // Clamping happens after the step: 0.5 with a step of -1 stores 0, and 99998.5 with +1 stores
    // 99999.
    return std::clamp(current + step, 0.0, 99999.0);
}

Rows warehouseShownRows(const Rows& rows, const QString& filter)
{
    if (filter == QLatin1String("all"))
        return rows;
    Rows out;
    for (const Json& r : rows)
        if (rowText(r, "branch_id") == filter)
            out.push_back(r);
    return out;
}

QString warehouseBranchName(const Json& row, const Rows& branches)
{
    const QString id = rowText(row, "branch_id");
    // Without this return, a row with no branch could match a branch entry whose id also reads as
    // empty text.
    if (id.isEmpty())
        return {};
    for (const Json& b : branches)
        if (rowText(b, "id") == id)
            return rowText(b, "name");
    return {};
}

QList<QPair<QString, Rows>> warehouseSections(const Rows& shown)
{
    QList<QPair<QString, Rows>> out;
    for (const Json& r : shown) {
        QString cat = rowText(r, "category");
        // The fallback is an ordinary key, so rows without a category share one section with rows
        // stored under the category "Other".
        if (cat.isEmpty())
            cat = QStringLiteral("Other");
        // Sections are found by exact text rather than by comparing with the previous row, so a
        // category that turns up again later rejoins its first section. The linear search suits a
        // short list of categories.
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& s) { return s.first == cat; });
        if (it == out.end()) {
            out.append({ cat, Rows {} });
            // append may reallocate the list and invalidate the iterator, so it is taken again
            // from the new end.
            it = out.end() - 1;
        }
        it->second.push_back(r);
    }
    return out;
}

QString warehouseSubtitle(const Rows& shown)
{
    // Counts within the rows passed in, so the low figure follows the branch filter just as the
    // item count does.
    const auto low
        = std::count_if(shown.begin(), shown.end(), [](const Json& r) { return warehouseIsLow(r); });
    return QString::number(shown.size()) + app::tr(QStringLiteral(" items · ")) + fmtCount(low, QStringLiteral("low stock"));
}

WarehouseScreen::WarehouseScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WarehouseScreen"));
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // _loading starts true, so this first draw shows the loading placeholder while the read is
    // under way. It needs _col, which is set above.
    rebuild();
    _load();
}

void WarehouseScreen::setBranchFilter(const QString& filter)
{
    // Changing the branch reads nothing from the backend: rebuild filters the rows already held.
    _filter = filter;
    rebuild();
}

QCoro::Task<LoadOutcome> WarehouseScreen::_load()
{
    // Rows and branches are replaced in the same step, so the branch names on the cards come from
    // the same read as the rows they describe.
    return _loads.runSettled(this, &WarehouseScreen::_loading, &WarehouseScreen::rebuild,
        QStringLiteral("Could not load warehouse items: "), readWarehouse,
        [](WarehouseScreen& s, WarehouseRead read) {
            s._rows = std::move(read.rows);
            s._branches = std::move(read.branches);
        });
}

// The parameters are taken by value because the rebuild below clears the card whose click started
// this, and the coroutine still needs id and current after it suspends.
QCoro::Task<> WarehouseScreen::_updateQty(QString id, double current, int step)
{
    // A second click on the same row is dropped while its write is pending; other rows can still
    // be stepped.
    if (_busy.contains(id))
        co_return;
    QPointer<WarehouseScreen> self(this);
    _busy.insert(id);
    rebuild();
    // Only while the row still holds the quantity the card showed.
    std::optional<double> before;
    // A row no longer in _rows, or one whose quantity is null, leaves before empty, so a blank
    // quantity is not passed on as if the number on the card had been stored.
    for (const Json& r : _rows)
        if (rowText(r, "id") == id && !rowField(r, "quantity").is_null())
            before = current;
    const StockWriteOutcome done = co_await stockGuardedQuantityWrite(
        id, warehouseSteppedQty(current, step), before, QStringLiteral("Could not update quantity: "));
    if (!self)
        co_return;
    // The mark has to go before the redraw or reload below, or the card would be drawn again with
    // its buttons disabled.
    self->_busy.remove(id);
    stockShowWriteOutcome(self, done);
    if (done.reload)
        co_await self->_load();
    else
        self->rebuild();
    // The reload suspends again, so the screen may have been destroyed since the earlier check.
    if (self)
        emit self->qtyDone(done.message);
}

QWidget* WarehouseScreen::_branchBtn(const QString& value, const QString& label)
{
    const colmera::Scheme& sc = colmera::scheme();
    const bool on = _filter == value;
    // Qt reads a single ampersand in button text as a shortcut marker. Doubling it makes a name
    // such as "Bar & Grill" appear as written.
    auto* b = new QPushButton(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
    b->setObjectName(QStringLiteral("branchChip"));
    b->setProperty("filter", value);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(34);
    paintToggleChip(b, on, colmera::accent, sc.surface, sc.secondaryText, sc.line, 16,
        QStringLiteral("min-height:0px;padding:0 14px;"));
    QPointer<WarehouseScreen> self(this);
    connect(b, &QPushButton::clicked, this, [self, value] {
        if (self)
            self->setBranchFilter(value);
    });
    return b;
}

// Builds one card from a row. A low row is marked in three places: the card's decoration, the
// minimum line and the quantity.
QWidget* WarehouseScreen::_itemCard(const Json& row)
{
    const colmera::Scheme& sc = colmera::scheme();
    const bool ar = app::isArabic();
    const bool low = warehouseIsLow(row);
    const QString id = rowText(row, "id");
    const double q = rowNumber(row, "quantity");
    const QString unit = app::tr(rowText(row, "unit"));
    auto* card = new platform::ui::Surface;
    card->setObjectName(QStringLiteral("warehouseItem"));
    card->setProperty("itemId", id);
    card->setProperty("low", low);
    applyInvCardDecoration(card, low ? colmera::withOpacity(colmera::danger, 0.35) : QColor());
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(14, 10, 10, 10);
    h->setSpacing(10);
    auto* v = new QVBoxLayout;
    v->setSpacing(2);
    // trimmed() on the line after this one drops the space left at the end when the row has no
    // unit.
    v->addWidget(stockLabel(localizedName(row, ar), sc.ink, 14, true, this, card));
    QLabel* min = invLabel((app::tr(QStringLiteral("Min: ")) + QString::number(rowNumber(row, "min_quantity"), 'f', 1)
                               + QLatin1Char(' ') + unit)
                               .trimmed(),
        low ? colmera::danger : sc.mutedText, 12, false, card);
    min->setObjectName(QStringLiteral("minLine"));
    v->addWidget(min);
    // With one branch selected the name would be the same on each card, so it is shown only in the
    // combined view.
    if (_filter == QLatin1String("all")) {
        if (const QString branch = warehouseBranchName(row, _branches); !branch.isEmpty()) {
            QLabel* where = invLabel(branch, sc.secondaryText, 12, true, card);
            where->setObjectName(QStringLiteral("branchLine"));
            v->addWidget(where);
        }
    }
    h->addLayout(v, 1);
    const bool busy = _busy.contains(id);
    QPointer<WarehouseScreen> self(this);
    QPushButton* minus = invStepButton(QStringLiteral("−"), !busy, card);
    minus->setObjectName(QStringLiteral("qtyMinus"));
    QLabel* value = invLabel(QString::number(q, 'f', 1), low ? colmera::danger : sc.ink, 15, true, card);
    value->setObjectName(QStringLiteral("qtyValue"));
    value->setMinimumWidth(54);
    value->setAlignment(Qt::AlignCenter);
    QPushButton* plus = invStepButton(QStringLiteral("+"), !busy, card);
    plus->setObjectName(QStringLiteral("qtyPlus"));
    // The lambdas keep the unrounded quantity, although the label shows one decimal: 2.46 appears
    // as 2.5, and plus asks for 3.46.
    connect(minus, &QPushButton::clicked, this, [self, id, q] {
        if (self)
            self->_updateQty(id, q, -1);
    });
    connect(plus, &QPushButton::clicked, this, [self, id, q] {
        if (self)
            self->_updateQty(id, q, 1);
    });
    h->addWidget(minus);
    h->addWidget(value);
    h->addWidget(plus);
    return card;
}

// Clears the column and builds it again in full. The title bar and branch chips come before the
// early returns, so they stay in place while the body is loading or empty.
void WarehouseScreen::rebuild()
{
    taskClearColumn(_col);
    const colmera::Scheme& sc = colmera::scheme();
    const Rows shown = warehouseShownRows(_rows, _filter);
    _col->addWidget(new AppTopBar(QStringLiteral("Warehouse"), warehouseSubtitle(shown), nullptr, this));
    QHBoxLayout* chips = nullptr;
    QWidget* chipRow = stockChipRow(this, 52, &chips);
    chipRow->setObjectName(QStringLiteral("branchChips"));
    chips->setSpacing(8);
    chips->addWidget(_branchBtn(QStringLiteral("all"), app::tr(QStringLiteral("All Branches"))));
    for (const Json& b : _branches)
        chips->addWidget(_branchBtn(rowText(b, "id"), rowText(b, "name"))); // a branch name as stored
    chips->addStretch(1);
    _col->addWidget(chipRow);
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    if (shown.empty()) {
        _col->addWidget(taskCentredText(app::tr(QStringLiteral("No items found")), this), 1);
        return;
    }
    QVBoxLayout* c = nullptr;
    _col->addWidget(taskScrollColumn(this, 24, 8, &c), 1);
    // Sections are keyed by the stored category text; the heading's wording is made only here and
    // has no effect on the grouping.
    for (const auto& [category, rows] : warehouseSections(shown)) {
        QLabel* heading = invLabel(statusText(category).toUpper(), sc.mutedText, 12, true);
        heading->setObjectName(QStringLiteral("categoryHeading"));
        heading->setContentsMargins(0, 8, 0, 2);
        c->addWidget(heading);
        for (const Json& r : rows)
            c->addWidget(_itemCard(r));
    }
    // The stretch takes up spare height, so a short list stays at the top.
    c->addStretch(1);
}

} // namespace app
