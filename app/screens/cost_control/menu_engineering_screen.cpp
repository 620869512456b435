/*
 * Shows how dishes sell against what they earn, as a chart and a grouped list built from rows that
 * a server procedure has already classed. Free functions turn those rows into colours, hints,
 * filtered lists, headings and detail text; the chart and the screen are built on them. Changing
 * the window or brand asks the server again, while changing the class only filters the rows
 * already held. Each state change ends in rebuild(), which empties the column and builds it again
 * from the fields, so no widget holds state that must outlive it.
 */
#include "app/screens/cost_control/menu_engineering_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/cost_control/cost_analysis_kit.h"
#include "app/screens/cost_control/cost_screen_frame.h"
#include "app/screens/inventory/stock_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace app {

QUILLORA_REGISTER_SCREEN(MenuEngineeringScreen)

namespace {

// The class stays the server's own word; callers lower-case it themselves before comparing, and
// the item card shows it translated.
QString menuEngClassOf(const Json& row)
{
    return rowText(row, "classification");
}

// Rounding comes before formatting, so number() gets a whole value and has no half to round in its
// own way.
QString menuEngWhole(double v)
{
    return QString::number(roundHalfAway(v), 'f', 0);
}

// A pill on a faint tint of `color`, its text in `color` or in `text` where given (the
// accent reads on its own tint neither on paper nor on dark).
QWidget* menuEngPill(const QString& label, const QColor& color, QWidget* parent, const QColor& text = {})
{
    QLabel* l = invLabel(label, text.isValid() ? text : color, 11, true, parent);
    // These margins are the space between the text and the edge of the tint painted behind it.
    l->setContentsMargins(8, 2, 8, 2);
    addGroundStyle(l, colmera::withOpacity(color, 0.14), 9);
    return l;
}

} // namespace

// Matches by a contained word rather than equality, so "Plowhorse", "plowhorses" and the bare
// "plow" that the chart passes all give the same colour. The tests run from top to bottom and the
// first hit wins.
QColor menuEngClassColor(const QString& cls)
{
    const QString c = cls.toLower();
    if (c.contains(QLatin1String("star")))
        return colmera::success;
    if (c.contains(QLatin1String("plow")))
        return colmera::info;
    if (c.contains(QLatin1String("puzzle")))
        return colmera::warning;
    if (c.contains(QLatin1String("dog")))
        return colmera::danger;
    return colmera::mutedText;
}

// Uses the same contained words in the same order as menuEngClassColor, so a card's hint and
// colour agree. Change both together when a class is added. The text is an untranslated key; the
// item card passes it through tr().
QString menuEngHint(const QString& cls)
{
    const QString c = cls.toLower();
    if (c.contains(QLatin1String("star")))
        return QStringLiteral("High margin, high volume — protect & feature");
    if (c.contains(QLatin1String("plow")))
        return QStringLiteral("Popular but thin margin — raise price or cut cost");
    if (c.contains(QLatin1String("puzzle")))
        return QStringLiteral("Good margin, low sales — promote or reposition");
    if (c.contains(QLatin1String("dog")))
        return QStringLiteral("Low margin, low sales — fix or remove");
    return {};
}

// Trimming makes " Drinks" and "Drinks" one category for the grouping. The fallback stays in
// English because rebuild() compares against this exact word to decide whether to translate the
// heading.
QString menuEngCategoryOf(const Json& row)
{
    const QString c = rowText(row, "category").trimmed();
    return c.isEmpty() ? QStringLiteral("Uncategorized") : c;
}

Rows menuEngRowsOf(const Json& answer)
{
    if (!answer.is_array())
        return {};
    Rows rows = rowsOf(answer);
    // Checking the numeric columns here makes bad data fail inside _load(), before the rows are
    // stored, rather than later in the middle of building the chart or a card.
    costCheckNumeric(rows, { "units", "net_revenue", "food_cost_total", "net_margin_pct" });
    return rows;
}

Rows menuEngFiltered(const Rows& rows, const QString& filter)
{
    // The word "All" is compared exactly, case included; other words go through the lower-cased
    // search, so "Star" also finds a class sent as "STARS".
    if (filter == QLatin1String("All"))
        return rows;
    const QString word = filter.toLower();
    Rows out;
    for (const Json& r : rows)
        if (menuEngClassOf(r).toLower().contains(word))
            out.push_back(r);
    return out;
}

int menuEngClassCount(const Rows& rows, const QString& word)
{
    const QString w = word.toLower();
    int n = 0;
    // A row with a null class is left out before its text is looked at, so it adds to no chip's
    // number.
    for (const Json& r : rows)
        if (!rowField(r, "classification").is_null() && menuEngClassOf(r).toLower().contains(w))
            ++n;
    return n;
}

QList<MenuEngEntry> menuEngGrouped(const Rows& filtered)
{
    // Counts are gathered in a first pass because a heading is written before its rows are visited
    // and has to know the category's total already.
    std::map<QString, int> counts;
    for (const Json& r : filtered)
        ++counts[menuEngCategoryOf(r)];
    QList<MenuEngEntry> out;
    QString previous;
    bool first = true;
    for (const Json& r : filtered) {
        const QString cat = menuEngCategoryOf(r);
        // A heading opens whenever the category differs from the row before; rows are not sorted
        // here. For the categories A, B, A the result has three headings, A with 2, B with 1 and A
        // with 2 again, so categories appear once only if the rows arrive grouped.
        if (first || cat != previous)
            out.append(MenuEngEntry { true, cat, counts[cat], Json() });
        out.append(MenuEngEntry { false, {}, 0, r });
        previous = cat;
        first = false;
    }
    return out;
}

// Units, net sales and food cost are written for each row, while the margin is dropped when null
// and the channel when empty. With units 12, no margin and no channel, the line ends after the
// food cost.
QString menuEngDetail(const Json& row)
{
    // Money grouped with the interface's currency word, through the format module.
    const auto money = [&](const char* column) {
        return withCurrency(fmtNum(costStrictNum(row, column), 0), QLatin1Char(' '));
    };
    QString s = menuEngWhole(costStrictNum(row, "units")) + QLatin1Char(' ') + app::tr(QStringLiteral("sold"))
        + QStringLiteral(" · ") + app::tr(QStringLiteral("net")) + QLatin1Char(' ') + money("net_revenue")
        + QStringLiteral(" · ") + app::tr(QStringLiteral("food cost")) + QLatin1Char(' ') + money("food_cost_total");
    // The null test comes first so that an unknown margin is left out instead of being read as a
    // number. A known one is shown with one decimal.
    if (!rowField(row, "net_margin_pct").is_null())
        s += QStringLiteral(" · ") + app::tr(QStringLiteral("margin")) + QLatin1Char(' ')
            + QString::number(roundHalfAway(costStrictNum(row, "net_margin_pct"), 1), 'f', 1)
            + QLatin1Char('%');
    const QString channel = rowText(row, "channel");
    if (!channel.isEmpty())
        s += QStringLiteral(" · ") + channel;
    return s;
}

MenuEngQuadrantChart::MenuEngQuadrantChart(const Rows& rows, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("quadrantChart"));
    setMinimumHeight(220);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    double units = 0, margin = 0;
    for (const Json& r : rows) {
        const double u = costStrictNum(r, "units");
        // Items without sales have no margin per unit, and dividing by their units would fail.
        // They get no dot and do not count in the averages, so points() can be smaller than the
        // number of rows.
        if (u <= 0)
            continue;
        // Margin here is net revenue minus food cost for the whole window; a row with 20 units,
        // 100 revenue and 40 cost has a margin of 60 and is drawn at 3 per unit. The colour comes
        // from the server's class, not from where the dot falls.
        const double m = costStrictNum(r, "net_revenue") - costStrictNum(r, "food_cost_total");
        _points.append({ u, m / u, menuEngClassColor(menuEngClassOf(r)) });
        units += u;
        margin += m;
    }
    // Leaves the members at their header defaults, which keep the scale non-zero; it also keeps
    // the averages below from dividing by zero.
    if (_points.isEmpty())
        return;
    // The lines of the classic matrix: popular from 70 % of an even share of the units,
    // profitable from the units-weighted average margin.
    _meanX = 0.7 * units / _points.size();
    // Total margin over total units lets big sellers weigh more than a plain mean of the dots
    // would. It lies between the lowest and highest margin per unit, so this line stays inside the
    // plot as well.
    _meanY = margin / units;
    _maxX = 0;
    _minY = _points.front().y;
    _maxY = _points.front().y;
    for (const Point& p : _points) {
        _maxX = std::max(_maxX, p.x);
        _minY = std::min(_minY, p.y);
        _maxY = std::max(_maxY, p.y);
    }
    // With one dot, or equal margins throughout, the range would be zero and toPlot() would divide
    // by it. Widening it by 1 puts those dots at the bottom of the scale.
    if (_maxY <= _minY)
        _maxY = _minY + 1;
    _maxX = std::max(_maxX, 1.0);
}

QRectF MenuEngQuadrantChart::plotRect() const
{
    // The 22 pixels on top leave room for the two axis captions, which paintEvent() draws in a
    // strip 20 high. The lower bound of 1 keeps the rectangle from turning inside out when the
    // widget is very small.
    return QRectF(12, 22, std::max(1, width() - 24), std::max(1, height() - 36));
}

QPointF MenuEngQuadrantChart::pointAt(int i) const
{
    return toPlot(_points.at(i).x, _points.at(i).y);
}

QPointF MenuEngQuadrantChart::toPlot(double units, double margin) const
{
    const QRectF r = plotRect();
    // Units start from zero and run from 3 % to 97 % of the width, so a dot at either end is not
    // cut by the frame.
    const double fx = 0.03 + 0.94 * units / _maxX;
    // Margins start from the lowest one present, not from zero, and run from 8 % to 92 % of the
    // height. With margins from 2 to 6, a dot at 4 lands at 0.08 + 0.84 × 0.5, which is half way
    // up. The result is subtracted from the bottom because y grows downwards in Qt.
    const double fy = 0.08 + 0.84 * (margin - _minY) / (_maxY - _minY);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    return { rtl ? r.right() - fx * r.width() : r.left() + fx * r.width(), r.bottom() - fy * r.height() };
}

void MenuEngQuadrantChart::paintEvent(QPaintEvent*)
{
    const colmera::Scheme& sc = colmera::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = plotRect();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.setPen(QPen(sc.line, 1));
    p.drawRoundedRect(r, 8, 8);
    if (_points.isEmpty())
        return;
    // The cross at the means splits the four classes.
    const QPointF cross = toPlot(_meanX, _meanY);
    const double x = cross.x();
    const double y = cross.y();
    p.setPen(QPen(sc.strongLine, 1, Qt::DashLine));
    p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    // "Start" is the side of few units: left of the cross normally, right of it in a right-to-left
    // layout. The boxes swap sides there, so each label stays with its quadrant; the bottom boxes
    // reuse the horizontal extent of the top ones.
    const QRectF startTop(rtl ? x : r.left(), r.top(), rtl ? r.right() - x : x - r.left(), y - r.top());
    const QRectF endTop(rtl ? r.left() : x, r.top(), rtl ? x - r.left() : r.right() - x, y - r.top());
    const QRectF startBottom(startTop.left(), y, startTop.width(), r.bottom() - y);
    const QRectF endBottom(endTop.left(), y, endTop.width(), r.bottom() - y);
    const auto label = [&](const QRectF& box, const QString& word, const QColor& color, Qt::Alignment a) {
        p.setPen(invInk(color));
        p.drawText(box.adjusted(8, 4, -8, -4), int(a), app::tr(word));
    };
    // The sides are already swapped by hand here. Without AlignAbsolute, Qt would mirror left and
    // right once more in a right-to-left layout and undo the swap.
    const Qt::Alignment start = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    const Qt::Alignment end = (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
    label(endTop, QStringLiteral("Stars"), menuEngClassColor(QStringLiteral("star")), end | Qt::AlignTop);
    label(startTop, QStringLiteral("Puzzles"), menuEngClassColor(QStringLiteral("puzzle")),
        start | Qt::AlignTop);
    label(endBottom, QStringLiteral("Plowhorses"), menuEngClassColor(QStringLiteral("plow")),
        end | Qt::AlignBottom);
    label(startBottom, QStringLiteral("Dogs"), menuEngClassColor(QStringLiteral("dog")),
        start | Qt::AlignBottom);
    p.setPen(sc.mutedText);
    f.setBold(false);
    f.setPixelSize(10);
    p.setFont(f);
    p.drawText(QRectF(r.left(), 0, r.width(), 20), int(end | Qt::AlignVCenter),
        app::tr(QStringLiteral("Units sold")));
    p.drawText(QRectF(r.left(), 0, r.width(), 20), int(start | Qt::AlignVCenter),
        app::tr(QStringLiteral("Margin per unit")));
    // Dots are painted last so that they lie over the lines and labels; the slight transparency
    // lets overlapping ones show through.
    for (int i = 0; i < _points.size(); ++i) {
        const QColor c = invInk(_points[i].color);
        p.setPen(QPen(c.darker(115), 1));
        p.setBrush(colmera::withOpacity(c, 0.8));
        p.drawEllipse(pointAt(i), 5, 5);
    }
}

MenuEngineeringScreen::MenuEngineeringScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MenuEngineeringScreen"));
    _col = screenColumn(this);
    // The action holds a guarded pointer, so a refresh that arrives after the screen is gone does
    // nothing.
    QPointer<MenuEngineeringScreen> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self && !self->_filtered().empty())
            self->_load();
    }));
    // The column must exist before this call. Since _loading starts as true, the first build shows
    // the filters and the loading widget, and the two requests then run independently and fill in
    // their parts in whichever order they finish.
    rebuild();
    _loadBrands();
    _load();
}

void MenuEngineeringScreen::setWindow(int days)
{
    _window = days;
    // Redraws first so that the chosen chip and the title change at once, then asks for new rows.
    rebuild();
    _load();
}

void MenuEngineeringScreen::setBrand(const std::optional<QString>& brand)
{
    _brand = brand;
    rebuild();
    _load();
}

// Makes no request: the rows of all classes are already held, so a rebuild is enough.
void MenuEngineeringScreen::setClassFilter(const QString& filter)
{
    _classFilter = filter;
    rebuild();
}

QCoro::Task<> MenuEngineeringScreen::_loadBrands()
{
    QPointer<MenuEngineeringScreen> self(this);
    try {
        const Json answer = co_await platform::backend::BackendClient::instance()
                                .from(QStringLiteral("brands"))
                                .select(QStringLiteral("id, name"))
                                .order(QStringLiteral("name"))
                                .execute();
        // The screen may be destroyed while the request is under way. After the await, members are
        // reached only through this guarded pointer, never through a bare member name.
        if (!self)
            co_return;
        self->_brands = rowsOf(answer);
        self->rebuild();
    } catch (...) {
        // Without brands the brand row stays hidden.
    }
}

QCoro::Task<> MenuEngineeringScreen::_load()
{
    QPointer<MenuEngineeringScreen> self(this);
    // Remembers which load this is. If the user picks 7 days and then 90, the answer for 7 finds a
    // newer generation and is dropped, even when it arrives last.
    const quint64 generation = costBeginLoad(this, _generation, _loading, &MenuEngineeringScreen::rebuild);
    try {
        Json params = Json::object();
        params["p_days"] = _window;
        // The window and brand are read before the first wait, while the screen still exists. A
        // null brand is what the "All Brands" choice sends.
        params["p_brand"] = _brand ? Json(_brand->toStdString()) : Json(nullptr);
        const Json answer = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("quillora_menu_engineering_quadrant"), std::move(params));
        if (!self || generation != self->_generation)
            co_return;
        Rows rows = menuEngRowsOf(answer);
        // Rows are replaced only after the answer has passed the numeric checks, so a failed load
        // leaves the previous ones in place.
        self->_rows = std::move(rows);
        settleLoad(self.data(), self->_loading, &MenuEngineeringScreen::rebuild);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        // A failure of an outdated load is dropped like its answer would be, so it neither ends
        // the newer load nor reports an error for it.
        if (!self || generation != self->_generation)
            co_return;
        settleLoad(self.data(), self->_loading, &MenuEngineeringScreen::rebuild,
            failureLine(QStringLiteral("Could not load menu engineering: "), why));
    }
}

// Clears the column and then builds one of three bodies under the title and filters: loading,
// empty or the list. The filters are added before the early returns, so the user can still change
// a choice that gave no rows.
void MenuEngineeringScreen::rebuild()
{
    taskClearColumn(_col);
    _col->addWidget(new AppTopBar(QStringLiteral("Menu Engineering"),
        QStringLiteral("Last ") + QString::number(_window) + QStringLiteral(" days"), nullptr, this));
    _col->addWidget(_filterPanel());
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    const Rows filtered = _filtered();
    if (filtered.empty()) {
        auto* empty
            = taskCentredText(app::tr(QStringLiteral("No data — items need both sales (POS) and recipe costs.\nAdd ingredients to recipes first.")),
                this);
        empty->setObjectName(QStringLiteral("noData"));
        _col->addWidget(empty, 1);
        return;
    }
    const colmera::Scheme& sc = colmera::scheme();
    QVBoxLayout* c = nullptr;
    _col->addWidget(taskScrollColumn(this, 24, 8, &c), 1);
    // The chart gets the filtered rows, so its scale and its cross are worked out anew for the
    // class shown.
    auto* chart = new AppCard(new MenuEngQuadrantChart(filtered));
    c->addWidget(chart);
    bool firstHeader = true;
    for (const MenuEngEntry& e : menuEngGrouped(filtered)) {
        if (!e.header) {
            c->addWidget(_itemCard(e.row));
            continue;
        }
        auto* head = new QWidget;
        head->setObjectName(QStringLiteral("categoryHeader"));
        head->setProperty("category", e.category);
        head->setProperty("count", e.count);
        auto* h = new QHBoxLayout(head);
        // The first heading sits closer to the chart; later ones get more space above to part them
        // from the preceding category's cards.
        h->setContentsMargins(0, firstHeader ? 4 : 14, 0, 2);
        h->setSpacing(8);
        // A menu category is shown as typed; only the heading of items without one is ours.
        const bool own = e.category == QLatin1String("Uncategorized");
        h->addWidget(costText(own ? app::tr(e.category) : e.category, sc.ink, 14, true, this, head));
        h->addWidget(menuEngPill(QString::number(e.count), colmera::accent, head, sc.ink));
        auto* line = new QFrame(head);
        line->setFixedHeight(1);
        paintRoundedFill(line, cssColor(sc.line), 0);
        h->addWidget(line, 1);
        c->addWidget(head);
        firstHeader = false;
    }
    c->addStretch(1);
}

QWidget* MenuEngineeringScreen::_brandChip(const QString& label, const std::optional<QString>& brand)
{
    QPointer<MenuEngineeringScreen> self(this);
    // Two empty optionals compare equal, so the "All Brands" chip is marked when no brand is set.
    // The click handler keeps its own copy of the brand, since the argument may be a temporary.
    auto* chip = costChip(
        label, brand == _brand, this,
        [self, brand] {
            if (self)
                self->setBrand(brand);
        },
        colmera::withOpacity(colmera::accent, 0.85));
    chip->setObjectName(QStringLiteral("brandChip"));
    return chip;
}

QWidget* MenuEngineeringScreen::_filterPanel()
{
    const colmera::Scheme& sc = colmera::scheme();
    QPointer<MenuEngineeringScreen> self(this);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("filterPanel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    paintBox(panel, sc.surface, QColor(), 0);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(16, 8, 16, 8);
    v->setSpacing(8);
    auto* windows = new QHBoxLayout;
    windows->setSpacing(6);
    for (int d : { 7, 30, 90 }) {
        auto* chip = costChip(fmtDaysShort(d), d == _window, panel, [self, d] {
            if (self)
                self->setWindow(d);
        });
        chip->setObjectName(QStringLiteral("windowChip"));
        windows->addWidget(chip);
    }
    windows->addStretch(1);
    QLabel* count
        = invLabel(fmtCount(_rows.size(), QStringLiteral("items")), sc.mutedText, 12, false, panel);
    count->setObjectName(QStringLiteral("itemCount"));
    windows->addWidget(count);
    v->addLayout(windows);
    // Brands arrive by their own request; this row appears with the rebuild that follows it.
    if (!_brands.empty()) {
        QHBoxLayout* row = nullptr;
        QWidget* scroll = invChipRow(panel, 40, &row);
        row->addWidget(_brandChip(app::tr(QStringLiteral("All Brands")), std::nullopt));
        for (const Json& b : _brands)
            row->addWidget(_brandChip(rowText(b, "name"), rowText(b, "id")));
        row->addStretch(1);
        v->addWidget(scroll);
    }
    QHBoxLayout* classes = nullptr;
    QWidget* classScroll = invChipRow(panel, 40, &classes);
    for (const QString& word : { QStringLiteral("All"), QStringLiteral("Star"), QStringLiteral("Plowhorse"),
             QStringLiteral("Puzzle"), QStringLiteral("Dog") }) {
        // The numbers come from the unfiltered rows, so choosing "Star" does not turn the other
        // chips to zero. Only the label is translated: the handler keeps the English word, which
        // is what the filter compares with the server's class.
        const QString label = word == QLatin1String("All") ? app::tr(word)
                                                           : app::tr(word) + QStringLiteral(" (")
                + QString::number(menuEngClassCount(_rows, word)) + QLatin1Char(')');
        auto* chip = costChip(label, word == _classFilter, panel, [self, word] {
            if (self)
                self->setClassFilter(word);
        });
        chip->setObjectName(QStringLiteral("classChip"));
        classes->addWidget(chip);
    }
    classes->addStretch(1);
    v->addWidget(classScroll);
    return panel;
}

QWidget* MenuEngineeringScreen::_itemCard(const Json& row)
{
    const colmera::Scheme& sc = colmera::scheme();
    const QString cls = menuEngClassOf(row);
    const QColor tone = menuEngClassColor(cls);
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* edge = new QFrame(inner);
    edge->setFixedWidth(4);
    edge->setMinimumHeight(44);
    costEdgeLook(edge, invInk(tone));
    h->addWidget(edge);
    auto* v = new QVBoxLayout;
    v->setSpacing(3);
    auto* top = new QHBoxLayout;
    QString name = rowText(row, "item_name");
    // The code stands in only for a null name; a name that is present but empty is shown as it is.
    if (rowField(row, "item_name").is_null())
        name = rowText(row, "item_code");
    QLabel* n = costText(name, sc.ink, 14, true, this, inner);
    // Ignoring the text's own width lets a long name give way, so it cannot push the class pill
    // out of the card.
    n->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(n, 1);
    top->addWidget(menuEngPill(app::tr(cls).toUpper(), tone, inner));
    v->addLayout(top);
    QLabel* detail = costText(menuEngDetail(row), sc.mutedText, 11, false, this, inner);
    detail->setObjectName(QStringLiteral("itemDetail"));
    detail->setWordWrap(true);
    v->addWidget(detail);
    QLabel* hint = costText(app::tr(menuEngHint(cls)), tone, 11, false, this, inner);
    QFont f = hint->font();
    f.setItalic(true);
    hint->setFont(f);
    hint->setObjectName(QStringLiteral("itemHint"));
    v->addWidget(hint);
    h->addLayout(v, 1);
    AppCard::Options o;
    o.padding = QMargins(10, 10, 12, 10);
    auto* card = new AppCard(inner, o);
    card->setObjectName(QStringLiteral("itemCard"));
    // Holds the plain class colour, whereas the edge strip is painted with the shade invInk()
    // makes of it.
    card->setProperty("tone", tone);
    return card;
}

} // namespace app
