/*
 * Lists branch stock rows that have dropped to their minimum and lets one tap add ten units to a
 * row. _load() fetches the inventory rows, keeps those that pass replenishListed and moves them
 * into _items; rebuild() then draws the whole page from _loading, _items and _busy. A card's
 * button hands its id and the quantity it was drawn with to _restock(), which makes a guarded
 * write and ends in a reload or a plain repaint. Coroutines here resume after a suspension, so the
 * screen is held through a QPointer and tested before it is touched again.
 */
#include "app/screens/inventory/replenish_screen.h"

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
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {

// The stock rows at or below their minimum, by name.
QCoro::Task<Rows> readReplenishItems()
{
    const QStringList byName { QStringLiteral("name") };
    const Rows rows = co_await stockInventoryRows(
        QStringLiteral("id, name_en, name, quantity, min_quantity, unit, branches(name)"), byName);
    Rows listed;
    // The test runs here on the fetched rows, and push_back keeps them in the order they arrived.
    for (const Json& r : rows)
        if (replenishListed(r))
            listed.push_back(r);
    co_return listed;
}

} // namespace

QUILLORA_REGISTER_SCREEN(ReplenishScreen)

bool replenishListed(const Json& row)
{
    // A null quantity is an unknown count and keeps the row out, whereas a stored 0 goes on to the
    // comparison.
    if (rowField(row, "quantity").is_null())
        return false;
    const double minimum = rowNumber(row, "min_quantity");
    // Equality counts: with a minimum of 5, a quantity of 5 is listed and 5.1 is not. A minimum of
    // 0 keeps the row out even when the quantity is 0.
    return minimum > 0 && rowNumber(row, "quantity") <= minimum;
}

QString replenishFigures(const Json& row)
{
    const Json& b = rowField(row, "branches");
    // A Latin branch name inside an Arabic line is its own direction isolate.
    QString branch = b.is_object() ? rowText(b, "name") : QString();
    // U+2068 opens the isolate and U+2069 closes it, so the two must stay paired; an empty branch
    // gets neither.
    if (appIsArabic() && !branch.isEmpty())
        branch = QChar(0x2068) + branch + QChar(0x2069);
    // Both figures have one fixed decimal, so 12 and 20 read "12.0/20.0". The trim removes the
    // space left at the end when the unit text is empty.
    return (branch + QStringLiteral(" · ") + QString::number(rowNumber(row, "quantity"), 'f', 1) + QLatin1Char('/')
        + QString::number(rowNumber(row, "min_quantity"), 'f', 1) + QLatin1Char(' ') + app::tr(rowText(row, "unit")))
        .trimmed();
}

ReplenishScreen::ReplenishScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ReplenishScreen"));
    _col = screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    // Needs _col from above. _loading starts true, so this first pass draws the top bar and the
    // loading widget.
    rebuild();
    _load();
}

QCoro::Task<LoadOutcome> ReplenishScreen::_load()
{
    // The reader runs apart from the screen's members; the last function stores its result,
    // replacing the former list whole.
    return _loads.runSettled(this, &ReplenishScreen::_loading, &ReplenishScreen::rebuild,
        QStringLiteral("Could not load replenishment items: "), readReplenishItems,
        [](ReplenishScreen& s, Rows listed) { s._items = std::move(listed); });
}

// The id is taken by value so that the coroutine frame owns it across suspensions, when a
// reference to the caller's string could dangle.
QCoro::Task<> ReplenishScreen::_restock(QString id, double loadedQuantity)
{
    // Nothing suspends between this check and the insert below, so two taps on one row cannot both
    // get through.
    if (_busy.contains(id))
        co_return;
    QPointer<ReplenishScreen> self(this);
    _busy.insert(id);
    rebuild();
    // Written only while the row still holds what was loaded: a change made elsewhere
    // meanwhile is not overwritten with a stale sum.
    const StockWriteOutcome done = co_await stockGuardedQuantityWrite(
        id, loadedQuantity + kReplenishStep, loadedQuantity, QStringLiteral("Could not restock: "));
    if (!self)
        co_return;
    // The id must leave _busy before either repaint below, or the new card would still show "…"
    // and stay disabled.
    self->_busy.remove(id);
    stockShowWriteOutcome(self, done);
    // Without a reload the repaint is still needed, because _busy has changed and the button must
    // become usable again.
    if (done.reload)
        co_await self->_load();
    else
        self->rebuild();
    // The reload suspends as well, so the screen may have gone since the previous check.
    if (self)
        emit self->restockDone(done.message);
}

void ReplenishScreen::rebuild()
{
    // Emptying the column first makes each call a full redraw instead of a second page below the
    // first.
    taskClearColumn(_col);
    QPointer<ReplenishScreen> self(this);
    const bool ar = app::isArabic();
    const colmera::Scheme& sc = colmera::scheme();
    _col->addWidget(new AppTopBar(QStringLiteral("Replenish"),
        fmtCount(_items.size(), QStringLiteral("items need restocking")), nullptr, this));
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    QVBoxLayout* c = nullptr;
    _col->addWidget(taskScrollColumn(this, 24, 10, &c), 1);
    if (_items.empty()) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("allOk"));
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 60, 0, 0);
        v->setSpacing(8);
        v->addWidget(invIconLabel(shellIconPixmap(QStringLiteral("check"), colmera::success, 56), box), 0,
            Qt::AlignHCenter);
        v->addWidget(invLabel(app::tr(QStringLiteral("All stock levels OK")), sc.ink, 17, true, box), 0,
            Qt::AlignHCenter);
        v->addWidget(
            invLabel(app::tr(QStringLiteral("No items need restocking")), sc.mutedText, 13, false, box), 0,
            Qt::AlignHCenter);
        c->addWidget(box);
    }
    for (const Json& r : _items) {
        const QString id = rowText(r, "id");
        const double q = rowNumber(r, "quantity");
        auto* card = new platform::ui::Surface;
        card->setObjectName(QStringLiteral("replenishCard"));
        card->setProperty("itemId", id);
        applyInvCardDecoration(card);
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(14, 12, 14, 12);
        h->setSpacing(12);
        auto* tile
            = invIconLabel(shellIconPixmap(QStringLiteral("warning"), invInk(colmera::danger), 20), card);
        tile->setFixedSize(40, 40);
        tile->setAlignment(Qt::AlignCenter);
        // HexArgb keeps the 0.08 opacity in the colour text; the plain name() would drop it.
        paintRoundedFill(tile, colmera::withOpacity(colmera::lightColors.danger, 0.08).name(QColor::HexArgb), 10);
        h->addWidget(tile);
        auto* v = new QVBoxLayout;
        v->setSpacing(2);
        v->addWidget(stockLabel(localizedName(r, ar), sc.ink, 14, true, this, card));
        QLabel* figures = stockLabel(replenishFigures(r), sc.mutedText, 12, false, this, card);
        figures->setObjectName(QStringLiteral("replenishFigures"));
        v->addWidget(figures);
        h->addLayout(v, 1);
        const bool busy = _busy.contains(id);
        auto* plus = new QPushButton(busy ? QStringLiteral("…") : QStringLiteral("+10"), card);
        plus->setObjectName(QStringLiteral("plusTen"));
        plus->setEnabled(!busy);
        plus->setMinimumSize(64, 36);
        plus->setCursor(Qt::PointingHandCursor);
        paintSolidButton(plus, colmera::accent.name(), 10, QStringLiteral("font-weight:800;"),
            QStringLiteral("rgba(191,91,33,0.5)"));
        // q is captured by value and becomes the expected quantity of the guarded write: a card
        // drawn with 4 stores 14, and only while the row still holds 4.
        connect(plus, &QPushButton::clicked, this, [self, id, q] {
            if (self)
                self->_restock(id, q);
        });
        h->addWidget(plus);
        c->addWidget(card);
    }
    c->addStretch(1);
}

} // namespace app
