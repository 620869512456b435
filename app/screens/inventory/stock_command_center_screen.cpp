/*
 * Gathers stock valuation, inventory, pending transfers, the day's waste and unread stock alerts
 * into one set of figures and shows them as a dashboard whose tiles and cards lead to other
 * screens. A load runs from _load through _startLoad to readStockCentre, whose rows stockCcCompute
 * reduces to a StockCcFigures kept in _f. The section builders work from _f and do no reading of
 * their own, so rebuild can run at any time. The counting, percentage, colour and attention rules
 * are free functions that need no widget.
 */
#include "app/screens/inventory/stock_command_center_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/inventory/stock_kit.h"
#include "app/screens/modules/workspace_feature_source.h"
#include "app/screens/modules/workspace_module_list.h"
#include "app/screens/modules/workspaces.h"
#include "app/screens/tasks/task_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/area_colors.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/attention_cards.h"
#include "app/widgets/command_center_parts.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/stat_tile.h"
#include "app/widgets/status_chip.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "app/utils/i18n_name.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace app {

QUILLORA_REGISTER_SCREEN(StockCommandCenterScreen)

namespace {

// The item's name in the interface language where the row has both.
QString stockCcName(const Json& row)
{
    // Trimming comes before the empty test, so a name of only spaces also becomes the dash. The
    // lists of names further down therefore never hold a blank entry.
    const QString n = localizedName(row, appIsArabic()).trimmed();
    return n.isEmpty() ? QStringLiteral("—") : n;
}

// The segmented stock status bar: in stock, low and out, each as wide as its count.
class StockCcBar : public QWidget {
public:
    // The order of the parts is the order they are drawn in from the leading edge, and each count
    // is tied to its colour here. The counts are fixed for the widget's life; new figures get a
    // new bar.
    StockCcBar(int inStock, int low, int out, QWidget* parent)
        : QWidget(parent)
        , _parts { { inStock, colmera::success }, { low, colmera::warning }, { out, colmera::danger } }
    {
        setFixedHeight(12);
        setObjectName(QStringLiteral("stockStatusBar"));
    }

protected:
    // Widths are shares of the sum of the three counts, not of a total passed in. With 6, 3 and 1
    // on a bar 200 wide, the segments are 120, 60 and 20 wide.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The clip has to be set before the first fill: it rounds the two ends of the bar while
        // the segments themselves stay plain rectangles with straight joins.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        p.setClipPath(clip);
        // The ground is painted first so that a bar whose counts are all zero still shows as an
        // empty track when the function returns early below.
        p.fillRect(rect(), colmera::scheme().raised);
        int total = 0;
        for (const auto& [n, c] : _parts)
            total += std::max(0, n);
        // Also keeps the division in the loop below from having a zero divisor.
        if (total <= 0)
            return;
        // The painter does not mirror for right-to-left layouts, so it is done by hand. x measures
        // the distance from the leading edge: on a bar 200 wide a first segment of 120 starts at 0
        // left-to-right and at 80 right-to-left.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        qreal x = 0;
        for (const auto& [n, c] : _parts) {
            // Skips the same counts that the sum above took as 0, so the drawn shares still add up
            // to the full width.
            if (n <= 0)
                continue;
            const qreal w = qreal(width()) * n / total;
            const QRectF r(rtl ? width() - x - w : x, 0, w, height());
            p.fillRect(r, c);
            x += w;
        }
    }

private:
    QList<QPair<int, QColor>> _parts;
};

QLabel* stockCcText(const QString& s, int px, bool bold, const QColor& color, QWidget* parent = nullptr)
{
    return invLabel(s, color, px, bold, parent);
}

} // namespace

StockCcFigures stockCcCompute(const Rows& valuation, const Rows& inventory, qint64 pendingTransfers,
    const Rows& wasteToday, qint64 unreadAlerts)
{
    // Reads nothing and touches no shared state: the result depends on the arguments and, for the
    // names, on the interface language at the time of the call. After a language change the names
    // in the figures stay as they were until the next load.
    StockCcFigures f;
    f.skuCount = int(valuation.size());
    for (const Json& r : valuation)
        f.stockValue += rowNumber(r, "total_value");
    Rows sorted = valuation;
    // Sorts a copy, largest value first. The stable sort keeps rows of equal value in the order
    // they were read, so ties do not swap places between loads that return the same order.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const Json& a, const Json& b) { return rowNumber(a, "total_value") > rowNumber(b, "total_value"); });
    // Takes at most six rows, whatever their value. Rows worth zero or less can get in when there
    // are few holdings; _topHoldingsSection filters them out when it draws.
    for (std::size_t i = 0; i < sorted.size() && i < 6; ++i) {
        QString name = rowText(sorted[i], "product_name");
        if (name.isEmpty())
            name = QStringLiteral("—");
        f.topHoldings.append({ name, rowNumber(sorted[i], "total_value") });
    }
    for (const Json& r : inventory) {
        const QString name = stockCcName(r);
        const double minimum = rowNumber(r, "min_quantity");
        // Counted before the check below, so a row with no quantity or no minimum can still be one
        // to reorder. It also means that one row can count under both reorder and low or out.
        if (rowNumber(r, "reorder_qty") > 0)
            ++f.reorder;
        // Without a known quantity and a minimum above 0 a row cannot be judged, so it stays out
        // of tracked and cannot move the healthy percentage either way.
        if (rowField(r, "quantity").is_null() || minimum <= 0)
            continue;
        ++f.tracked;
        const double q = rowNumber(r, "quantity");
        // Being above the minimum is healthy; being exactly at it is not. With a minimum of 5, a
        // quantity of 6 is skipped here, 5 counts as low, and 0 or -2 counts as out.
        if (q > 0 && q > minimum)
            continue;
        if (q > 0) {
            // The count goes up for each row while the name list holds distinct names, so low can
            // be larger than the number of names. The list stops at eight, the count does not.
            ++f.low;
            // One name once: an item stocked at several branches is one item to the reader.
            if (f.lowNames.size() < 8 && !f.lowNames.contains(name))
                f.lowNames << name;
        } else {
            ++f.out;
            if (f.outNames.size() < 8 && !f.outNames.contains(name))
                f.outNames << name;
        }
    }
    f.pendingTransfers = pendingTransfers;
    for (const Json& w : wasteToday)
        f.wasteToday += rowNumber(w, "cost");
    f.unreadAlerts = unreadAlerts;
    return f;
}

int stockCcHealthyPct(const StockCcFigures& f)
{
    // Nothing tracked reads as fully healthy, which also avoids dividing by zero.
    if (f.tracked <= 0)
        return 100;
    // Tracked rows are healthy, low or out, and each in just one of these, so the subtraction
    // cannot go below zero for figures from stockCcCompute. With 40 tracked, 3 out and 5 low, 32
    // of 40 gives 80. The cast to double comes before the division, which would otherwise drop the
    // fraction.
    return int(roundHalfAway(double(f.tracked - f.out - f.low) / f.tracked * 100.0));
}

QColor stockCcHealthyColor(int pct)
{
    // Works on the already rounded percentage: 90 and above is success, 75 to 89 is warning, and
    // anything lower is danger. The 80 of the example above shows as warning.
    if (pct >= 90)
        return colmera::success;
    if (pct >= 75)
        return colmera::warning;
    return colmera::danger;
}

QString stockCcEgp(double amount)
{
    return fmtEgpCompact(amount);
}

QList<StockCcAttention> stockCcAttention(const StockCcFigures& f)
{
    // The cards are added from the most to the least urgent, and that is the order they appear in.
    // A zero count adds no card, so an empty list means that all five counts are clear. The action
    // words are left untranslated here because _attentionCard translates them.
    QList<StockCcAttention> out;
    if (f.out > 0)
        out.append({ QStringLiteral("HIGH"), fmtCount(f.out, QStringLiteral("item(s) out of stock")),
            QStringList(f.outNames.mid(0, 3)).join(QStringLiteral(", ")), QStringLiteral("View"),
            QStringLiteral("StockAlertsScreen") });
    if (f.low > 0)
        out.append(
            { QStringLiteral("MEDIUM"), fmtCount(f.low, QStringLiteral("item(s) low on stock")),
                QStringList(f.lowNames.mid(0, 3)).join(QStringLiteral(", ")), QStringLiteral("Replenish"),
                QStringLiteral("ReplenishScreen") });
    // Independent of the low card: a row that is both low and marked for reorder is counted in
    // each, so the two numbers should not be added together.
    if (f.reorder > 0)
        out.append({ QStringLiteral("MEDIUM"),
            fmtCount(f.reorder, QStringLiteral("item(s) at reorder level")),
            app::tr(QStringLiteral("Raise replenishment orders")), QStringLiteral("Reorder"),
            QStringLiteral("ReplenishScreen") });
    if (f.pendingTransfers > 0)
        out.append({ QStringLiteral("LOW"),
            fmtCount(f.pendingTransfers, QStringLiteral("transfer(s) pending")),
            app::tr(QStringLiteral("Awaiting receipt between branches")), QStringLiteral("Transfers"),
            QStringLiteral("StockTransfersScreen") });
    if (f.unreadAlerts > 0)
        out.append(
            { QStringLiteral("LOW"), fmtCount(f.unreadAlerts, QStringLiteral("stock alert(s)")),
                app::tr(QStringLiteral("Unread notifications")), QStringLiteral("Alerts"),
                QStringLiteral("StockAlertsScreen") });
    return out;
}

QColor stockCcLevelColor(const QString& level)
{
    // The level strings must match those set in stockCcAttention exactly, including case. Any
    // other text falls through to the info colour, as LOW does.
    if (level == QLatin1String("HIGH"))
        return colmera::danger;
    if (level == QLatin1String("MEDIUM"))
        return colmera::warning;
    return colmera::info;
}

namespace {

// The five reads run together; the stock lists and the day's waste are read in pages, up
// to the counts the centre reads.
QCoro::Task<StockCcFigures> readStockCentre()
{
    auto& db = platform::backend::BackendClient::instance();
    // Taken once, before the reads start, as the business day in Cairo and not the device's own
    // date. The waste figure covers rows with this date only.
    const QString today = cairoBusinessToday();
    using platform::backend::Condition;
    using platform::backend::IsValue;
    // Paged reading needs a fixed row order; without one, a row could turn up on two pages or on
    // none.
    const QList<FinanceOrderTerm> pageOrder { { QStringLiteral("product_id"),
        platform::backend::SortOrder::Ascending } };
    // All five tasks are created before the first co_await. QCoro tasks start running when they
    // are called, so the reads overlap; awaiting each one where it is created would run them one
    // after another.
    auto valuationTask = readAllPages(
        db.from(QStringLiteral("stock_on_hand")).select(QStringLiteral("product_name, qty_on_hand, total_value")),
        pageOrder, false, 3000);
    auto inventoryTask = readAllPages(db.from(QStringLiteral("inventory"))
                                          .select(QStringLiteral("name, name_en, quantity, min_quantity, reorder_qty")),
        {}, true, 5000);
    auto transfersTask
        = db.from(QStringLiteral("stock_transfers")).eq(QStringLiteral("status"), QStringLiteral("pending")).count();
    auto wasteTask = readAllPages(
        db.from(QStringLiteral("waste_log")).select(QStringLiteral("cost")).eq(QStringLiteral("date"), today), {},
        true, 2000);
    // A null is_read counts as unread. It needs its own condition because in SQL a null is not
    // equal to false, and such rows would drop out of the count.
    auto alertsTask = db.from(QStringLiteral("alerts"))
                          .ilike(QStringLiteral("type"), QStringLiteral("%stock%"))
                          .orWhere({ Condition::eq(QStringLiteral("is_read"), false),
                              Condition::is(QStringLiteral("is_read"), IsValue::Null) })
                          .count();
    // The order of these awaits does not affect the figures. A read that throws leaves the
    // coroutine at its await, before stockCcCompute runs, so no figures are built from only some
    // of the reads.
    const Rows valuation = co_await std::move(valuationTask);
    const Rows inventory = co_await std::move(inventoryTask);
    const qint64 pending = co_await std::move(transfersTask);
    const Rows waste = co_await std::move(wasteTask);
    const qint64 alerts = co_await std::move(alertsTask);
    co_return stockCcCompute(valuation, inventory, pending, waste, alerts);
}

} // namespace

StockCommandCenterScreen::StockCommandCenterScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StockCommandCenterScreen"));
    // The column must exist before rebuild is called, since rebuild clears it and fills it again.
    // The first rebuild gives the screen its content at once, without waiting for the reads that
    // _load starts.
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    rebuild();
    _load();
}

void StockCommandCenterScreen::_go(const QString& screenClass)
{
    openScreenNamed(this, screenClass);
}

QCoro::Task<> StockCommandCenterScreen::_load()
{
    co_await _startLoad();
}

// Not a coroutine: the callbacks are made and handed over here, outside any coroutine
// frame (g++ 12 mishandles the destruction of such temporaries inside one).
QCoro::Task<LoadOutcome> StockCommandCenterScreen::_startLoad()
{
    // The reader is a free function and the last callback gets the screen as an argument, so
    // neither captures this. Only that last callback writes _f, replacing the whole set of figures
    // at once.
    return _loads.runSettled(this, &StockCommandCenterScreen::_loading, &StockCommandCenterScreen::rebuild,
        QStringLiteral("Could not load inventory: "), readStockCentre,
        [](StockCommandCenterScreen& s, StockCcFigures f) { s._f = std::move(f); });
}

void StockCommandCenterScreen::rebuild()
{
    // Everything, the top bar included, is made anew on each call. A pointer to a child widget
    // must therefore not be kept from one rebuild to the next.
    taskClearColumn(_col);
    auto* refresh = stockRefreshButton(this, [this] { _load(); });
    _col->addWidget(
        new AppTopBar(QStringLiteral("Inventory"), QStringLiteral("Stock Command Center"), refresh, this));
    // Old figures are not shown during a reload: the sections give way to the loading widget until
    // rebuild runs again with the flag cleared. The top bar is added before this return, so
    // refresh stays on screen.
    if (_loading) {
        _col->addWidget(new LoadingWidget(app::tr(QStringLiteral("Loading stock…")), this), 1);
        return;
    }
    // Filled in by taskScrollColumn through its last argument, so the sections can only be added
    // after that call.
    QVBoxLayout* c = nullptr;
    _col->addWidget(taskScrollColumn(this, 24, 20, &c), 1);
    _stockHealth(c);
    _needsAttention(c);
    _stockStatus(c);
    _topHoldingsSection(c);
    _modulesByPriority(c);
    c->addStretch(1);
}

void StockCommandCenterScreen::_stockHealth(QVBoxLayout* c)
{
    const colmera::Scheme& sc = colmera::scheme();
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    v->addWidget(stockCcText(app::tr(QStringLiteral("Stock Health")), 16, true, sc.ink));
    const StockCcFigures& f = _f;
    // A zero count is muted so that only tiles with something to act on carry a strong colour.
    auto grey = [](qint64 n, const QColor& col) { return n > 0 ? col : colmera::mutedText; };
    const int pct = _healthyPct();
    using platform::ui::Glyph;
    // Each tile ends with the class name of the screen it opens. The Healthy tile is shown even
    // with nothing tracked, and then reads 100%.
    const QList<CcTile> tiles {
        { QString::number(f.skuCount), QStringLiteral("SKUs Tracked"), Glyph::Shop, colmera::info,
            QStringLiteral("InventoryScreen") },
        { stockCcEgp(f.stockValue), QStringLiteral("Stock Value"), Glyph::City,
            sc.dark ? sc.ink : colmera::ink, QStringLiteral("InventoryScreen") },
        { QString::number(f.out), QStringLiteral("Out of Stock"), Glyph::Error, grey(f.out, colmera::danger),
            QStringLiteral("StockAlertsScreen") },
        { QString::number(f.low), QStringLiteral("Low Stock"), Glyph::ArrowDown,
            grey(f.low, colmera::warning), QStringLiteral("StockAlertsScreen") },
        { QString::number(f.reorder), QStringLiteral("To Reorder"), Glyph::Refresh,
            grey(f.reorder, colmera::accent), QStringLiteral("ReplenishScreen") },
        { QString::number(f.pendingTransfers), QStringLiteral("Transfers"), Glyph::Forward,
            grey(f.pendingTransfers, colmera::info), QStringLiteral("StockTransfersScreen") },
        { stockCcEgp(f.wasteToday), QStringLiteral("Waste Today"), Glyph::Close, colmera::warning,
            QStringLiteral("InventoryScreen") },
        { QString::number(pct) + QLatin1Char('%'), QStringLiteral("Healthy"), Glyph::CheckCircle,
            stockCcHealthyColor(pct), QStringLiteral("StockAlertsScreen") },
    };
    v->addWidget(
        ccTileGrid(tiles, ccGoTo(this), nullptr, ccHealthTileLook([](const QColor& c) { return invInk(c); }, false)));
    c->addWidget(box);
}

QWidget* StockCommandCenterScreen::_attentionCard(const StockCcAttention& a)
{
    // Title and subtitle arrive ready to show, while the action is still a key and is translated
    // here.
    return edgeAttentionCard({ a.level, invInk(stockCcLevelColor(a.level)), a.title, QStringLiteral("attentionTitle"),
                                 a.subtitle, QStringLiteral("attentionSubtitle"), app::tr(a.action), a.screen,
                                 ccOpener(this, a.screen) },
        this);
}

void StockCommandCenterScreen::_needsAttention(QVBoxLayout* c)
{
    const colmera::Scheme& sc = colmera::scheme();
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    QLabel* heading = stockCcText(app::tr(QStringLiteral("Needs Attention")), 16, true, sc.ink);
    heading->setContentsMargins(0, 0, 0, 10);
    v->addWidget(heading);
    const QList<StockCcAttention> cards = stockCcAttention(_f);
    for (const StockCcAttention& a : cards)
        v->addWidget(_attentionCard(a));
    // Any single card holds this message back, including one for pending transfers or unread
    // alerts, even when no item is low or out.
    if (cards.isEmpty()) {
        auto* w = stockCcText(QStringLiteral("\u2714  ")
                + app::tr(QStringLiteral("All clear — stock is healthy across the network.")),
            13, true, invInk(colmera::success));
        w->setObjectName(QStringLiteral("allClear"));
        w->setWordWrap(true);
        AppCard::Options o;
        o.color = colmera::stockClearGround.current();
        o.borderColor = colmera::stockClearLine.current();
        v->addWidget(new AppCard(w, o));
    }
    c->addWidget(box);
}

void StockCommandCenterScreen::_stockStatus(QVBoxLayout* c)
{
    // With nothing tracked the whole section is left out, since its bar would be empty and its
    // percentage would be the default 100.
    if (_f.tracked <= 0)
        return;
    const colmera::Scheme& sc = colmera::scheme();
    // With 40 tracked, 3 out and 5 low this is 32, the same count that the percentage is based on.
    // The clamp keeps the bar and legend within 0 and the tracked total whatever figures are
    // passed in.
    const int inStock = std::clamp(_f.tracked - _f.out - _f.low, 0, _f.tracked);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("stockStatus"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    v->addWidget(stockCcText(app::tr(QStringLiteral("Stock Status")), 16, true, sc.ink));
    auto* inner = new QWidget;
    auto* iv = new QVBoxLayout(inner);
    iv->setContentsMargins(0, 0, 0, 0);
    iv->setSpacing(10);
    auto* head = new QHBoxLayout;
    const int pct = _healthyPct();
    QLabel* big
        = stockCcText(QString::number(pct) + QLatin1Char('%'), 26, true, invInk(stockCcHealthyColor(pct)));
    big->setObjectName(QStringLiteral("statusPct"));
    head->addWidget(big);
    head->addWidget(
        stockCcText(app::tr(QStringLiteral("healthy")), 13, false, sc.mutedText), 0, Qt::AlignBottom);
    head->addStretch(1);
    QLabel* tracked
        = stockCcText(QString::number(_f.tracked) + QLatin1Char(' ') + app::tr(QStringLiteral("tracked")), 13,
            true, sc.secondaryText);
    tracked->setObjectName(QStringLiteral("statusTracked"));
    head->addWidget(tracked, 0, Qt::AlignBottom);
    iv->addLayout(head);
    iv->addWidget(new StockCcBar(inStock, _f.low, _f.out, inner));
    // The legend (_legend): a dot, the label and the count of each segment.
    auto* legend = new QHBoxLayout;
    legend->setSpacing(16);
    // The legend's words have their own Arabic here: the shared tables give "Out" and
    // "Low" other senses.
    const bool ar = appIsArabic();
    const QList<std::tuple<QString, int, QColor>> parts {
        { ar ? QStringLiteral("متوفر") : QStringLiteral("In stock"), inStock, colmera::success },
        { ar ? QStringLiteral("منخفض") : QStringLiteral("Low"), _f.low, colmera::warning },
        { ar ? QStringLiteral("نفد") : QStringLiteral("Out"), _f.out, colmera::danger }
    };
    for (const auto& [label, n, col] : parts) {
        QLabel* l = stockCcText(QString(), 12, false, sc.secondaryText);
        // The label is escaped because it goes into rich text. Passing both values to one arg call
        // fills the two places in a single pass, so a percent sign in one value is not taken for a
        // place to fill.
        l->setText(
            QStringLiteral("<span style='color:%1'>\u25CF</span> %2")
                .arg(invInk(col).name(), (label + QLatin1Char(' ') + QString::number(n)).toHtmlEscaped()));
        l->setTextFormat(Qt::RichText);
        l->setObjectName(QStringLiteral("legendEntry"));
        legend->addWidget(l);
    }
    legend->addStretch(1);
    iv->addLayout(legend);
    v->addWidget(new AppCard(inner));
    c->addWidget(box);
}

void StockCommandCenterScreen::_topHoldingsSection(QVBoxLayout* c)
{
    // Keeps the descending order from stockCcCompute and drops holdings worth zero or less, which
    // have no bar to draw. If none is left, the section is omitted.
    QList<QPair<QString, double>> shown;
    for (const auto& h : _f.topHoldings)
        if (h.second > 0)
            shown << h;
    if (shown.isEmpty())
        return;
    const colmera::Scheme& sc = colmera::scheme();
    // The first entry is the largest because of that order, and it sets the scale of the bars.
    // They compare holdings with each other and do not show shares of the total stock value.
    const double largest = shown.front().second;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("topHoldings"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->addWidget(stockCcText(app::tr(QStringLiteral("Biggest Holdings")), 16, true, sc.ink), 1);
    auto* all
        = ccToolLink(app::tr(QStringLiteral("View all")), QStringLiteral("viewAll"), invInk(colmera::accent));
    connect(all, &QToolButton::clicked, this, [this] { _go(QStringLiteral("InventoryScreen")); });
    head->addWidget(all);
    v->addLayout(head);
    auto* inner = new QWidget;
    auto* iv = new QVBoxLayout(inner);
    iv->setContentsMargins(0, 0, 0, 0);
    iv->setSpacing(12);
    for (const auto& [name, value] : shown) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("holdingRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        auto* left = new QVBoxLayout;
        left->setSpacing(4);
        QLabel* n = stockCcText(name, 13, true, sc.ink, row);
        // Ignoring the label's own width lets a long name give way to the space available instead
        // of pushing the row wider.
        n->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        stockPageSide(n, this);
        left->addWidget(n);
        auto* bar = new QProgressBar(row);
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        // A thousand steps instead of a hundred make the bar lengths finer. With a largest value
        // of 5000, a holding of 2000 is set to 400 and the largest itself to 1000.
        bar->setRange(0, 1000);
        bar->setValue(largest > 0 ? int(std::clamp(value / largest, 0.0, 1.0) * 1000) : 0);
        paintProgressBar(bar, colmera::stockBarTrack.current(), colmera::accent, 3);
        left->addWidget(bar);
        h->addLayout(left, 1);
        QLabel* amount = stockCcText(stockCcEgp(value), 13, true, sc.ink, row);
        amount->setObjectName(QStringLiteral("holdingValue"));
        // A shared minimum width lets the bars of different rows end at the same place as long as
        // the amounts fit in it.
        amount->setMinimumWidth(84);
        amount->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        h->addWidget(amount);
        iv->addWidget(row);
    }
    v->addWidget(new AppCard(inner));
    c->addWidget(box);
}

void StockCommandCenterScreen::_modulesByPriority(QVBoxLayout* c)
{
    // The list holds on to the callback below, so it captures a QPointer, which turns null when
    // the screen is destroyed; a press after that does nothing.
    QPointer<StockCommandCenterScreen> self(this);
    const Workspace ws = workspaceById(QStringLiteral("stock"));
    WorkspaceModulesLook look;
    look.iconSize = 36;
    // Module access is read on each rebuild, so a change in access shows up here only after the
    // next one.
    c->addWidget(workspaceModulesList(
        visibleSections(ws, currentModuleAccess()),
        [self](const ModuleEntry& e) {
            if (self)
                self->_go(e.screen);
        },
        look));
}

} // namespace app
