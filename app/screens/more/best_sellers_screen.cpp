/*
 * Shows the best-selling food items as a board with one column per brand, and opens a sheet with
 * figures per branch when an item is tapped. BestSellersScreen::_load() fetches the branch names,
 * then the ranked rows, and stores them for rebuild(), which groups the rows by brand and draws
 * them. Ranking is left to the backend, so a change of period or sort key sends a new request.
 * Each request takes a number from _generation, and an answer with an older number is dropped.
 * BestSellersBreakdown works from copies of the item code, period and branch names and loads its
 * own rows.
 */
#include "app/screens/more/best_sellers_screen.h"

#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/exec_kit.h"
#include "app/screens/more/more_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format_exec.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/snack_bar.h"
#include "app/utils/format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

QUILLORA_REGISTER_SCREEN(BestSellersScreen)

namespace {

platform::ui::ChoiceChip* bestSellersChip(const QString& label, bool selected, QWidget* parent)
{
    auto* chip = new platform::ui::ChoiceChip(label, parent);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setSelectedColor(colmera::accent);
    return chip;
}

} // namespace

QList<QPair<QString, Rows>> bestSellersByBrand(const Rows& rows)
{
    QList<QPair<QString, Rows>> out;
    for (const Json& r : rows) {
        // A null brand goes into the group Other, together with rows whose brand really is Other.
        const QString brand = rowField(r, "brand").is_null() ? QStringLiteral("Other") : rowText(r, "brand");
        // Groups keep the order in which their brand first appears, and rows keep their order
        // inside a group, which carries the backend's ranking through. Brands A, B, A give A with
        // two rows, then B with one.
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& g) { return g.first == brand; });
        if (it == out.end())
            out.append({ brand, Rows { r } });
        else
            it->second.push_back(r);
    }
    return out;
}

QList<QPair<QString, Rows>> bestSellersColumns(const Rows& rows, const QStringList& brands)
{
    const auto groups = bestSellersByBrand(rows);
    QList<QPair<QString, Rows>> out;
    // `brands` decides both order and membership: a brand without rows gets no column, and a group
    // whose name is not in the list is left out, which goes for Other as well.
    for (const QString& b : brands)
        for (const auto& g : groups)
            if (g.first == b && !g.second.empty())
                out.append(g);
    return out;
}

double bestSellersFill(double units, double largest)
{
    // The test avoids a division by zero when no branch has units, and the clamp turns a negative
    // count into an empty bar. 30 of 120 gives 0.25.
    return largest > 0 ? std::clamp(units / largest, 0.0, 1.0) : 0.0;
}

BestSellersBreakdown::BestSellersBreakdown(
    QString itemCode, QString title, int days, QHash<QString, QString> branchNames, QWidget* parent)
    : QWidget(parent)
    , _itemCode(std::move(itemCode))
    , _title(std::move(title))
    , _days(days)
    , _names(std::move(branchNames))
{
    setObjectName(QStringLiteral("breakdown"));
    _body = new QVBoxLayout(this);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(8);
    rebuild();
}

QCoro::Task<> BestSellersBreakdown::_load()
{
    // This widget may be destroyed during the request, so after the wait its members are used only
    // if the pointer is still set.
    QPointer<BestSellersBreakdown> self(this);
    try {
        Json params { { "p_item_code", _itemCode.toStdString() }, { "p_days", _days } };
        const QString fn = QStringLiteral("quillora_item_branch_breakdown");
        const Json answer = co_await platform::backend::BackendClient::instance().rpc(fn, params);
        if (!self)
            co_return;
        // An answer that is not an array counts as no rows and leads to the empty text, not to an
        // error.
        self->_rows = answer.is_array() ? rowsOf(answer) : Rows {};
        app::settleLoad(self.data(), self->_loading, &BestSellersBreakdown::rebuild);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self)
            co_return;
        app::settleLoad(self.data(), self->_loading, &BestSellersBreakdown::rebuild,
            failureLine(QStringLiteral("Could not load branch breakdown: "), why));
    }
}

void BestSellersBreakdown::rebuild()
{
    taskClearColumn(_body);
    const auto& s = colmera::scheme();
    _body->addWidget(execText(
        QStringLiteral("By branch · last %1 days").arg(_days), 10, QFont::Normal, colmera::mutedText, this));
    if (_loading) {
        _body->addWidget(new LoadingWidget({}, this));
        return;
    }
    if (_rows.empty()) {
        auto* none = execText(
            app::tr(QStringLiteral("No branch data.")), 11, QFont::Normal, colmera::mutedText, this);
        none->setObjectName(QStringLiteral("noBranchData"));
        _body->addWidget(none);
        return;
    }
    double largest = 0;
    for (const Json& r : _rows)
        largest = std::max(largest, rowNumber(r, "units"));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 0, 0, 0);
    for (const Json& r : _rows) {
        auto* entry = new QWidget(inner);
        entry->setObjectName(QStringLiteral("breakdownRow"));
        auto* v = new QVBoxLayout(entry);
        v->setContentsMargins(0, 4, 0, 4);
        auto* row = new QHBoxLayout;
        const QString id = rowText(r, "branch_id");
        // A branch that is not in the map the screen handed over is shown as a dash and keeps its
        // figures.
        auto* name = execText(_names.contains(id) ? _names.value(id) : QStringLiteral("—"), 11,
            QFont::DemiBold, colmera::scheme().ink, entry, false);
        name->setObjectName(QStringLiteral("branchName"));
        row->addWidget(name, 1);
        row->addWidget(
            execText(fmtPlain(rowNumber(r, "units"), 0) + QStringLiteral(" · ") + fmtEgpTenths(rowNumber(r, "revenue")),
                11, QFont::Bold, colmera::scheme().ink, entry, false));
        v->addLayout(row);
        auto* bar = new QProgressBar(entry);
        bar->setObjectName(QStringLiteral("unitsBar"));
        bar->setRange(0, 1000);
        // The bar counts in thousandths, since QProgressBar takes whole numbers: 45 units against
        // a largest of 120 give 0.375, so 375.
        bar->setValue(int(bestSellersFill(rowNumber(r, "units"), largest) * 1000));
        bar->setTextVisible(false);
        bar->setFixedHeight(5);
        moreTrackLook(bar, colmera::scheme().line, colmera::accent, 2);
        v->addWidget(bar);
        list->addWidget(entry);
    }
    list->addStretch(1);
    scroll->setWidget(inner);
    const int host = _sheet ? _sheet->height() : 800;
    // Each row is given 46 pixels, plus 8 for the list, up to 55 percent of the sheet's height,
    // with that cap never below 160. With the fallback height of 800 the cap is 440: 5 rows get
    // 238, while 12 would need 560, get 440 and scroll.
    scroll->setFixedHeight(std::min(int(_rows.size()) * 46 + 8, std::max(160, int(host * 0.55))));
    _body->addWidget(scroll);
    // The sheet sizes itself to its content: measure again once the rows are in.
    QTimer::singleShot(0, this, [sheet = QPointer<QWidget>(_sheet)] {
        // This runs on a later turn of the event loop, and the sheet may be gone by then;
        // qobject_cast gives null for that, as it does when no sheet was set.
        auto* s = qobject_cast<platform::ui::BottomSheet*>(sheet.data());
        if (!s || !s->content())
            return;
        if (s->content()->layout())
            s->content()->layout()->activate();
        s->setMaxHeightFraction(s->maxHeightFraction());
    });
    Q_UNUSED(s);
}

BestSellersScreen::BestSellersScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BestSellersScreen"));
    _col = execScreenColumn(this, [this] { _load(); });
    rebuild();
    _load();
}

void BestSellersScreen::setPeriod(int days)
{
    _period = days;
    _load();
}

void BestSellersScreen::setSortKey(const QString& key)
{
    // The rows in hand are not sorted again here: the key goes to the backend, which may return
    // other items for it.
    _sort = key;
    _load();
}

QCoro::Task<> BestSellersScreen::_load()
{
    QPointer<BestSellersScreen> self(this);
    // Each call takes the next number, and only the latest may write results. If 30 days is tapped
    // as request 5 and 90 days as request 6, the late answer of 5 finds 6 in _generation and
    // stops, leaving _loading to request 6.
    const quint64 gen = ++_generation;
    _loading = true;
    rebuild();
    try {
        const Rows branches = co_await RefData::branches();
        if (!self || gen != self->_generation)
            co_return;
        QHash<QString, QString> names;
        for (const Json& b : branches)
            names.insert(rowText(b, "id"), rowText(b, "name"));
        self->_branchNames = names;
        // The generation still matches here, so _period and _sort are the values this request was
        // started with.
        Json params { { "p_days", self->_period }, { "p_limit", 25 },
            { "p_sort", self->_sort.toStdString() } };
        const QString fn = QStringLiteral("quillora_top_food_sellers_by_brand");
        const Json answer = co_await platform::backend::BackendClient::instance().rpc(fn, params);
        if (!self || gen != self->_generation)
            co_return;
        self->_rows = answer.is_array() ? rowsOf(answer) : Rows {};
        app::settleLoad(self.data(), self->_loading, &BestSellersScreen::rebuild);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        // A failure to get the branch names ends here too, before the rows are requested. An
        // outdated request reports nothing, and _rows is left as it was.
        if (!self || gen != self->_generation)
            co_return;
        app::settleLoad(self.data(), self->_loading, &BestSellersScreen::rebuild,
            failureLine(QStringLiteral("Could not load best sellers: "), why));
    }
}

BestSellersBreakdown* BestSellersScreen::_openBreakdown(const Json& row)
{
    const QString code = rowText(row, "item_code");
    const QString title = rowField(row, "item_name").is_null() ? code : rowText(row, "item_name");
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(this, QStringLiteral("breakdownSheet"), title, &col);
    sheet->setPanelColor(colmera::scheme().surface);
    // The period and the names are copied, so the open sheet keeps its own when the screen loads
    // others.
    auto* body = new BestSellersBreakdown(code, title, _period, _branchNames, sheet->content());
    // The sheet is set before _load(), because drawing the loaded rows uses its height to limit
    // the list.
    body->setSheet(sheet);
    col->addWidget(body);
    sheet->open();
    body->_load();
    return body;
}

QWidget* BestSellersScreen::_brandColumn(const QString& brand, const Rows& rows)
{
    const auto& s = colmera::scheme();
    double total = 0;
    for (const Json& r : rows)
        total += rowNumber(r, "revenue");
    QVBoxLayout* list = nullptr;
    auto* col = execBoardColumn(
        brand, fmtEgpTenths(total), fmtCount(rows.size(), QStringLiteral("items")), &list, this);
    int rank = 0;
    for (const Json& r : rows) {
        auto* tile = new QWidget;
        tile->setObjectName(QStringLiteral("itemTile"));
        auto* h = new QHBoxLayout(tile);
        h->setContentsMargins(0, 0, 0, 0);
        // Ranks follow the order of the rows and start at 1 in each column; nothing is sorted
        // here.
        h->addWidget(execRankBadge(++rank, tile));
        auto* mid = new QVBoxLayout;
        mid->setSpacing(1);
        // The whole name on one line: the row makes room for it.
        auto* name = execText(rowText(r, "item_name"), 11, QFont::DemiBold, s.ink, tile, false);
        name->setObjectName(QStringLiteral("itemName"));
        name->setToolTip(rowText(r, "item_name"));
        mid->addWidget(name);
        mid->addWidget(execText(fmtPlain(rowNumber(r, "units"), 0) + QLatin1Char(' ') + app::tr(QStringLiteral("sold")), 9, QFont::Normal,
            s.mutedText, tile, false));
        h->addLayout(mid, 1);
        h->addWidget(execText(fmtEgpTenths(rowNumber(r, "revenue")), 11, QFont::Bold, s.ink, tile, false));
        AppCard::Options o;
        o.padding = QMargins(10, 8, 10, 8);
        // `rows` belongs to a list that rebuild() drops when its loop ends, so the tap handler
        // keeps a copy of the row.
        const Json row = r;
        o.onTap = [this, row] { _openBreakdown(row); };
        list->addWidget(new AppCard(tile, o));
    }
    list->addStretch(1);
    return col;
}

void BestSellersScreen::rebuild()
{
    const auto& s = colmera::scheme();
    execPageTop(_col, this, QStringLiteral("Best Sellers"),
        QStringLiteral("Food by brand · last %1 days").arg(_period));
    auto* band = moreControlBand(this);
    auto* bv = new QVBoxLayout(band);
    bv->setContentsMargins(16, 8, 16, 8);
    auto* r1 = new QHBoxLayout;
    for (int days : { 7, 30, 90 }) {
        // U+2066 and U+2069 are the Unicode left-to-right isolate and its end; they keep the
        // number and its unit in order whatever surrounds them. The Arabic label goes without
        // them.
        const QString label = appIsArabic() ? fmtDaysShort(days) : QChar(0x2066) + fmtDaysShort(days) + QChar(0x2069);
        auto* chip = bestSellersChip(label, _period == days, band);
        chip->setObjectName(QStringLiteral("period%1").arg(days));
        connect(chip, &QAbstractButton::clicked, this, [this, days] { setPeriod(days); });
        r1->addWidget(chip);
    }
    r1->addStretch(1);
    auto* count = execText(
        fmtCount(_rows.size(), QStringLiteral("items")), 10, QFont::DemiBold, s.mutedText, band, false);
    count->setObjectName(QStringLiteral("itemCount"));
    r1->addWidget(count);
    bv->addLayout(r1);
    auto* r2 = new QHBoxLayout;
    r2->addWidget(execText(app::tr(QStringLiteral("Rank by")), 10, QFont::Normal, s.mutedText, band, false));
    for (const auto& [key, label] :
        { std::pair { "revenue", "Revenue" }, std::pair { "units", "Units sold" } }) {
        const QString k = QString::fromLatin1(key);
        auto* chip = bestSellersChip(app::tr(QString::fromLatin1(label)), _sort == k, band);
        chip->setObjectName(QStringLiteral("sort_") + k);
        connect(chip, &QAbstractButton::clicked, this, [this, k] { setSortKey(k); });
        r2->addWidget(chip);
    }
    r2->addStretch(1);
    bv->addLayout(r2);
    _col->addWidget(band);
    // The band with the chips is added before this test, so period and order can be changed during
    // a load; _generation then sorts out the answers.
    if (_loading) {
        _col->addWidget(new LoadingWidget(QStringLiteral("Loading best sellers..."), this), 1);
        return;
    }
    if (_rows.empty()) {
        auto* t = taskCentredText(app::tr(QStringLiteral("No food sales in this period")), this);
        t->setObjectName(QStringLiteral("emptyText"));
        _col->addWidget(t, 1);
        return;
    }
    QHBoxLayout* h = nullptr;
    QScrollArea* scroll = execBoard(QStringLiteral("brandBoard"), this, &h);
    for (const auto& [brand, rows] : bestSellersColumns(_rows, AppState::brands()))
        h->addWidget(_brandColumn(brand, rows));
    h->addStretch(1);
    _col->addWidget(scroll, 1);
}

} // namespace app
