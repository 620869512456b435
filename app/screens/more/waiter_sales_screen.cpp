/*
 * Loads one day's waiter sales lines and draws them as a board of branches, each with its waiters
 * ranked by revenue. Opening the screen reads the food codes, then the employee names, then the
 * day's lines, so the first board can normally filter and name them. The loaded lines stay
 * unfiltered in `_lines`; each `rebuild` filters and groups them afresh, so the food switch needs
 * no new read, while a new date or the refresh button goes through `_load`. Loads may overlap, and
 * a generation counter lets the newest one alone change the screen.
 */
#include "app/screens/more/waiter_sales_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/more/exec_kit.h"
#include "app/screens/more/more_kit.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format_exec.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/snack_bar.h"
#include "app/utils/format.h"
#include "platform/ui/mirror.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

QUILLORA_REGISTER_SCREEN(WaiterSalesScreen)

namespace {

using platform::backend::BackendClient;

// Every row of a table in pages of 1,000, each page ordered by `order` then by the
// tie-break column so that no row is skipped or read twice between pages.
QCoro::Task<Rows> waiterPagedSelect(QString table, QString columns, QString order, QString tieBreak,
    QString eqColumn = {}, QString eqValue = {})
{
    // Captures are copies because the routine runs again for each page, after earlier calls have
    // returned. An empty `eqColumn` reads the table unfiltered.
    PageRoutine page = [table, columns, order, tieBreak, eqColumn, eqValue](int first, int last) {
        auto q = BackendClient::instance().from(table).select(columns);
        if (!eqColumn.isEmpty())
            q.eq(eqColumn, eqValue);
        // Page ranges are positions in the sorted result, so the sort has to be the same for each
        // page. With an empty `tieBreak` this column alone fixes the sequence and must hold no
        // duplicates for that to be certain.
        q.order(order);
        if (!tieBreak.isEmpty())
            q.order(tieBreak);
        return q.range(first, last).execute();
    };
    co_return co_await fetchAllRows(page);
}

QToolButton* waiterBarButton(platform::ui::Glyph g, const QString& name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(platform::ui::glyphIcon(g, colmera::scheme().ink, 18));
    b->setFixedSize(36, 36);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// Works by exclusion: a row with no category, or one in a group not named here, counts as food.
// The match is exact and case-sensitive, so a renamed drink group would start counting as food
// until the list is changed. An item listed under both a drink group and another category stays in
// the set, since one row outside the drinks is enough.
QSet<QString> waiterFoodCodes(const Rows& categories)
{
    static const QStringList drinks { QStringLiteral("Shisha"), QStringLiteral("Hot Drinks"),
        QStringLiteral("Juices & Cocktails"), QStringLiteral("Soft Drinks") };
    QSet<QString> out;
    for (const Json& r : categories) {
        const Json& c = rowField(r, "category");
        if (c.is_null() || !drinks.contains(toText(c)))
            out.insert(rowText(r, "item_code"));
    }
    return out;
}

QHash<QString, QString> waiterNames(const Rows& employees)
{
    QHash<QString, QString> out;
    for (const Json& e : employees)
        if (!rowField(e, "ihalvern_id").is_null() && !rowField(e, "name").is_null())
            out.insert(rowText(e, "ihalvern_id"), rowText(e, "name"));
    return out;
}

// An empty `foodCodes` switches the food test off, so when the categories could not be read the
// board shows all items instead of nothing. Once codes are known, a line without an item code is
// dropped under the food filter. Zero and negative revenue go in either mode, so a line of -20
// beside one of 100 leaves the total at 100.
Rows waiterFiltered(const Rows& lines, bool foodOnly, const QSet<QString>& foodCodes)
{
    Rows out;
    for (const Json& l : lines) {
        if (rowNumber(l, "revenue") <= 0)
            continue;
        if (foodOnly && !foodCodes.isEmpty()
            && (rowField(l, "item_code").is_null() || !foodCodes.contains(rowText(l, "item_code"))))
            continue;
        out.push_back(l);
    }
    return out;
}

// Groups in one pass, adding a branch or waiter when first met, then sorts waiters within branches
// and branches by total. Lines A/w1 100, B/w2 300, A/w3 250 give A 350 with w3 before w1, then B
// 300. A waiter who sold in two branches gets a separate entry in each. The sorts are stable, so
// equal revenue keeps the order of first appearance.
QList<WaiterBranch> waiterByBranch(const Rows& counted)
{
    QList<WaiterBranch> out;
    const QString dash = QStringLiteral("—");
    for (const Json& l : counted) {
        const QString b = rowField(l, "branch_name").is_null() ? dash : rowText(l, "branch_name");
        const QString w = rowField(l, "waiter_name").is_null() ? dash : rowText(l, "waiter_name");
        auto bi = std::find_if(out.begin(), out.end(), [&](const WaiterBranch& x) { return x.name == b; });
        if (bi == out.end()) {
            out.append(WaiterBranch { b, 0, {} });
            // Appending may move the list's storage, so the iterator is taken again instead of
            // reusing the old `end()`. The waiter list below needs the same.
            bi = out.end() - 1;
        }
        auto wi = std::find_if(
            bi->waiters.begin(), bi->waiters.end(), [&](const WaiterEntry& x) { return x.code == w; });
        if (wi == bi->waiters.end()) {
            bi->waiters.append(WaiterEntry { w, 0, 0, {} });
            wi = bi->waiters.end() - 1;
        }
        wi->revenue += rowNumber(l, "revenue");
        wi->qty += rowNumber(l, "qty");
        wi->lines.push_back(l);
        bi->total += rowNumber(l, "revenue");
    }
    for (WaiterBranch& b : out)
        std::stable_sort(b.waiters.begin(), b.waiters.end(),
            [](const WaiterEntry& x, const WaiterEntry& y) { return x.revenue > y.revenue; });
    std::stable_sort(out.begin(), out.end(),
        [](const WaiterBranch& x, const WaiterBranch& y) { return x.total > y.total; });
    return out;
}

QString waiterDateLabel(const QDate& d)
{
    return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

// Starts on the previous business day. `rebuild` runs before `_open` so that the loading state is
// on screen while the reads are under way; the task is not awaited, as a constructor cannot
// suspend.
WaiterSalesScreen::WaiterSalesScreen(QWidget* parent)
    : QWidget(parent)
    , _date(QDate::fromString(cairoBusinessDaysAgo(1), Qt::ISODate))
{
    setObjectName(QStringLiteral("WaiterSalesScreen"));
    _col = execScreenColumn(this);
    rebuild();
    _open();
}

// Reads the two lookups one after the other, then the sales. A failed lookup is logged and does
// not stop the rest: without categories the food filter lets everything through, and without names
// the waiter codes are shown.
QCoro::Task<> WaiterSalesScreen::_open()
{
    QPointer<WaiterSalesScreen> self(this);
    try {
        const Rows categories = co_await waiterPagedSelect(QStringLiteral("menu_item_categories"),
            QStringLiteral("item_code, category"), QStringLiteral("item_code"), QString());
        if (!self)
            co_return;
        self->_foodCodes = waiterFoodCodes(categories);
    } catch (...) {
        qDebug() << "waiter sales: categories not read";
    }
    // The failure path also arrives here after a wait, during which the screen may have been
    // destroyed, so the guard is tested again before any member is used.
    if (!self)
        co_return;
    try {
        const Rows employees = co_await waiterPagedSelect(QStringLiteral("employees"),
            QStringLiteral("ihalvern_id, name"), QStringLiteral("ihalvern_id"), QStringLiteral("id"));
        if (!self)
            co_return;
        self->_names = waiterNames(employees);
    } catch (...) {
        qDebug() << "waiter sales: employees not read";
    }
    if (!self)
        co_return;
    co_await self->_load();
}

// Can be started again while an earlier run is still waiting. After the wait, members are reached
// through `self`, because the widget may be gone by then.
QCoro::Task<> WaiterSalesScreen::_load()
{
    QPointer<WaiterSalesScreen> self(this);
    // Each run keeps its own number. If a second date is picked during run 1, the counter becomes
    // 2, and run 1 finds 1 against 2 and leaves without touching the lines, the loading flag or
    // the error message.
    const quint64 gen = ++_generation;
    _loading = true;
    rebuild();
    try {
        const QString day = _date.toString(Qt::ISODate);
        const Rows lines = co_await waiterPagedSelect(QStringLiteral("waiter_sales"),
            QStringLiteral("waiter_name, item_code, item_name, qty, revenue, branch_name"),
            QStringLiteral("id"), QString(), QStringLiteral("date"), day);
        if (!self || gen != self->_generation)
            co_return;
        self->_lines = lines;
        app::settleLoad(self.data(), self->_loading, &WaiterSalesScreen::rebuild);
    } catch (...) {
        const QString why = failureOwnText(std::current_exception());
        if (!self || gen != self->_generation)
            co_return;
        self->_loading = false;
        // Clears the previous day's lines, which would otherwise be drawn under the new date's
        // heading.
        self->_lines.clear();
        self->rebuild();
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load waiter sales: "), why), colmera::danger);
        emit self->loaded();
    }
}

void WaiterSalesScreen::setFoodOnly(bool on)
{
    _foodOnly = on;
    rebuild();
}

// Returns true when a load was started, not when it has finished. An invalid date or the one
// already chosen changes nothing; the refresh button calls `_load` directly to read the same day
// again. The limits on the day are set in the picker, not here.
bool WaiterSalesScreen::setDate(const QDate& d)
{
    if (!d.isValid() || d == _date)
        return false;
    _date = d;
    _load();
    return true;
}

// Falls back to the code itself, which covers waiters missing from the employee list, a failed
// employee read and the "—" entry.
QString WaiterSalesScreen::_display(const QString& code) const
{
    return _names.contains(code) ? _names.value(code) : code;
}

// Lists the lines already gathered in the entry, so nothing is read again and the rows add up to
// the figure on the tile. They passed the food filter when the board was built, which is why the
// heading follows `_foodOnly`.
void WaiterSalesScreen::_openDetail(const WaiterEntry& waiter)
{
    QVBoxLayout* col = nullptr;
    auto* sheet = taskSheet(this, QStringLiteral("waiterSheet"), _display(waiter.code), &col);
    sheet->setPanelColor(colmera::scheme().surface);
    QWidget* content = sheet->content();
    col->addWidget(execText(app::tr(_foodOnly ? QStringLiteral("Food items") : QStringLiteral("All items"))
            + QStringLiteral(" · ") + waiterDateLabel(_date),
        10, QFont::Normal, colmera::scheme().secondaryText, content));
    Rows lines = waiter.lines;
    std::stable_sort(lines.begin(), lines.end(),
        [](const Json& a, const Json& b) { return rowNumber(a, "revenue") > rowNumber(b, "revenue"); });
    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 0, 0, 0);
    for (const Json& l : lines) {
        auto* row = new QHBoxLayout;
        auto* name = execText(rowText(l, "item_name"), 11, QFont::Normal, colmera::scheme().ink, inner, false);
        name->setObjectName(QStringLiteral("detailItem"));
        row->addWidget(name, 1);
        row->addWidget(execText(QStringLiteral("×") + fmtPlain(rowNumber(l, "qty"), 0), 11, QFont::Normal,
            colmera::scheme().secondaryText, inner, false));
        row->addSpacing(12);
        row->addWidget(
            execText(fmtEgpTenthsSigned(rowNumber(l, "revenue")), 11, QFont::Bold, colmera::scheme().ink, inner, false));
        list->addLayout(row);
    }
    list->addStretch(1);
    scroll->setWidget(inner);
    // The list may take 60% of the window's height but its cap does not fall below 160 pixels. In
    // a window 800 high the cap is 480.
    const int cap = std::max(160, int(window()->height() * 0.6));
    scroll->setMaximumHeight(cap);
    // Allows about 26 pixels a row plus 8: five lines ask for 138, while twenty ask for 528 and
    // are held to a cap of 480, leaving the rest to scrolling.
    scroll->setMinimumHeight(std::min(int(lines.size()) * 26 + 8, cap));
    col->addWidget(scroll);
    sheet->open();
}

// Throws away the column and builds it again from the current state. The top bar and control band
// are drawn in each state; below them comes one of the loading notice, the empty state or the
// board. The loading test comes before the empty one, so a day still being read is not reported as
// having no data.
void WaiterSalesScreen::rebuild()
{
    taskClearColumn(_col);
    const auto& s = colmera::scheme();
    auto* actions = new QWidget(this);
    auto* ah = new QHBoxLayout(actions);
    ah->setContentsMargins(0, 0, 0, 0);
    auto* calendar
        = waiterBarButton(platform::ui::Glyph::Calendar, QStringLiteral("calendarButton"), actions);
    QPointer<WaiterSalesScreen> self(this);
    connect(calendar, &QToolButton::clicked, this, [self] {
        if (!self)
            return;
        const QDate today = platform::clock().nowLocal().date();
        const auto picked = platform::ui::pickDate(self, self->_date, QDate(2024, 1, 1), today,
            app::tr(QStringLiteral("Select date")), app::tr(QStringLiteral("OK")),
            app::tr(QStringLiteral("Cancel")));
        // The screen may be destroyed while the picker is open, so `self` is tested again along
        // with the result, which is empty when no date was chosen.
        if (self && picked)
            self->setDate(*picked);
    });
    ah->addWidget(calendar);
    auto* refresh = waiterBarButton(platform::ui::Glyph::Refresh, QStringLiteral("refreshButton"), actions);
    connect(refresh, &QToolButton::clicked, this, [self] {
        if (self)
            self->_load();
    });
    ah->addWidget(refresh);
    const QString subtitle = app::tr(_foodOnly ? QStringLiteral("Food only") : QStringLiteral("All items"))
        + QStringLiteral(" · ") + waiterDateLabel(_date);
    _col->addWidget(new AppTopBar(QStringLiteral("Waiter Sales"), subtitle, actions, this));

    const Rows counted = waiterFiltered(_lines, _foodOnly, _foodCodes);
    const QList<WaiterBranch> branches = waiterByBranch(counted);
    auto* band = moreControlBand(this);
    auto* bh = new QHBoxLayout(band);
    bh->setContentsMargins(16, 8, 16, 8);
    auto* sw = new QCheckBox(app::tr(QStringLiteral("Food only")), band);
    sw->setObjectName(QStringLiteral("foodOnlySwitch"));
    // Set before the signal is connected: ticking the box emits `toggled`, which would call
    // `setFoodOnly` and re-enter `rebuild` without end.
    sw->setChecked(_foodOnly);
    connect(sw, &QCheckBox::toggled, this, [self](bool on) {
        if (self)
            self->setFoodOnly(on);
    });
    bh->addWidget(sw);
    bh->addStretch(1);
    auto* count = execText(
        fmtCount(branches.size(), QStringLiteral("branches")), 10, QFont::DemiBold, s.mutedText, band, false);
    count->setObjectName(QStringLiteral("branchCount"));
    bh->addWidget(count);
    _col->addWidget(band);
    if (_loading) {
        _col->addWidget(new LoadingWidget(QStringLiteral("Loading waiter sales..."), this), 1);
        return;
    }
    // Tests the filtered result, so this also appears when the day has lines but none passes the
    // filter, and after a failed load.
    if (branches.isEmpty()) {
        auto* empty = new QWidget(this);
        empty->setObjectName(QStringLiteral("emptyState"));
        auto* v = new QVBoxLayout(empty);
        v->addStretch(1);
        for (auto* l : { execText(QStringLiteral("📥"), 26, QFont::Normal, s.mutedText, empty),
                 execText(app::tr(QStringLiteral("No waiter data for %1")).arg(ltrIsolated(waiterDateLabel(_date))), 13, QFont::Bold,
                     s.ink, empty),
                 execText(app::tr(QStringLiteral(
                              "Reads from your Supabase. Per-waiter sales appear here once the POS waiter feed is syncing.")),
                     10, QFont::Normal, s.mutedText, empty) }) {
            l->setAlignment(Qt::AlignCenter);
            v->addWidget(l);
        }
        v->addStretch(1);
        _col->addWidget(empty, 1);
        return;
    }
    QHBoxLayout* h = nullptr;
    QScrollArea* scroll = execBoard(QStringLiteral("branchBoard"), this, &h);
    for (const WaiterBranch& b : branches) {
        QVBoxLayout* list = nullptr;
        h->addWidget(execBoardColumn(b.name, fmtEgpTenthsSigned(b.total),
            fmtCount(b.waiters.size(), QStringLiteral("waiters")), &list, h->parentWidget()));
        // Ranks restart at 1 in each branch and follow the sorted order, so two waiters with equal
        // revenue still get different numbers.
        int rank = 0;
        for (const WaiterEntry& w : b.waiters) {
            auto* tile = new QWidget;
            tile->setObjectName(QStringLiteral("waiterTile"));
            // Keeps the raw code on the tile, since the visible label may be the employee's name.
            tile->setProperty("code", w.code);
            auto* th = new QHBoxLayout(tile);
            th->setContentsMargins(0, 0, 0, 0);
            th->addWidget(execRankBadge(++rank, tile));
            auto* mid = new QVBoxLayout;
            mid->setSpacing(1);
            auto* name = execElided(_display(w.code), 11, QFont::DemiBold, s.ink, tile);
            name->setObjectName(QStringLiteral("waiterName"));
            mid->addWidget(name);
            mid->addWidget(execText(fmtPlain(w.qty, 0) + QLatin1Char(' ') + app::tr(QStringLiteral("items"))
                    + QStringLiteral(" · ") + fmtCount(w.lines.size(), QStringLiteral("lines")),
                9, QFont::Normal, s.mutedText, tile, false));
            th->addLayout(mid, 1);
            auto* end = new QVBoxLayout;
            end->addWidget(execText(fmtEgpTenthsSigned(w.revenue), 11, QFont::Bold, s.ink, tile, false));
            end->addWidget(
                execText(platform::ui::Mirror::of(this).forward(), 12,
                    QFont::Bold, s.mutedText, tile, false),
                0, Qt::AlignRight);
            th->addLayout(end);
            AppCard::Options o;
            o.padding = QMargins(10, 8, 10, 8);
            // The tap comes after this method has returned and `branches` is gone, so the handler
            // holds its own copy of the entry instead of the loop's reference.
            const WaiterEntry entry = w;
            o.onTap = [self, entry] {
                if (self)
                    self->_openDetail(entry);
            };
            list->addWidget(new AppCard(tile, o));
        }
        list->addStretch(1);
    }
    h->addStretch(1);
    _col->addWidget(scroll, 1);
}

} // namespace app
