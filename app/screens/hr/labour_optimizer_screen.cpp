/*
 * Turns one day's attendance rows into role groups with costs and draws them as cards under a
 * banner and two filter chips. The chips lead to selectBranch and selectDate, which store the
 * filter and call _load; that reads branches and attendance together and, on success, replaces
 * _branches and _rows. rebuild then clears the column and works out everything again from _rows:
 * labourByRole groups and prices the rows, labourDayOf sums the groups, and _roleCard draws each
 * one. The screen stores no derived figure, so a changed rule in the free functions reaches banner
 * and cards alike.
 */
#include "app/screens/hr/labour_optimizer_screen.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/screen_scaffold.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/employee_private.h"
#include "app/data/finance_reads.h"
#include "app/data/ref_data.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/hr_kit.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/palette.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace app {

namespace {

// `expand` decides two things together: left-aligned text and a button that takes the spare width.
// Without it the label is centred and the button keeps its default size policy.
QPushButton* labourChip(platform::ui::Glyph g, const QString& label, bool expand, QWidget* parent)
{
    const colmera::Scheme& s = colmera::scheme();
    auto* b = new QPushButton(platform::ui::glyphIcon(g, s.ink, 16), label, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(36);
    hrOutlinedButtonLook(b, s.surface, s.ink, s.line, 18,
        QStringLiteral("padding:4px 14px;text-align:%1;font-weight:600;")
            .arg(expand ? QStringLiteral("left") : QStringLiteral("center")));
    if (expand)
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

// The branches, and who clocked in on `date` (at `branchId` when one is picked) with
// their private details merged in.
struct LabourRead {
    Rows branches, attendance;
};

// Both parameters are taken by value because this is a coroutine: its frame keeps the copies
// across each co_await, where a reference to the caller's variable could dangle.
QCoro::Task<LabourRead> readLabour(QString date, std::optional<QString> branchId)
{
    Rows branches = co_await RefData::branches();
    auto query = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("attendance"))
                     .select(QStringLiteral("employee_id, employees(name, role)"))
                     .eq(QStringLiteral("date"), date);
    // Without a branch id no filter is added, so the day's rows of all branches come back in one
    // list.
    if (branchId)
        query.eq(QStringLiteral("branch_id"), *branchId);
    // A big group's day passes the backend's 1,000-row cap: read it page by page.
    Rows attendance = co_await readAllPages(std::move(query));
    // Tells the merge where to look: the employee's id sits on the attendance row itself, while
    // the employee's details sit in the nested "employees" object. The query asks for name and
    // role alone, so the salary used later has to come from this merge.
    EmployeePrivate::MergeOptions options;
    options.idKey = QStringLiteral("employee_id");
    options.nested = QStringLiteral("employees");
    Rows merged = co_await EmployeePrivate::merge(std::move(attendance), options);
    co_return LabourRead { std::move(branches), std::move(merged) };
}

} // namespace

// An empty result means "no target", which differs from a target of zero: labourByRole then uses
// the actual head count as the ideal, so such a role can't be over. "Waiter" gives 3, "waiter"
// gives nullopt. The map is built once, on the first call.
std::optional<int> labourIdealOf(const QString& role)
{
    static const std::map<QString, int> ideal { { QStringLiteral("Waiter"), 3 },
        { QStringLiteral("Captain"), 1 }, { QStringLiteral("Cashier"), 1 }, { QStringLiteral("Barista"), 2 },
        { QStringLiteral("Kitchen Staff"), 3 }, { QStringLiteral("Shisha Staff"), 2 },
        { QStringLiteral("Supervisor"), 1 }, { QStringLiteral("Receptionist"), 1 },
        { QStringLiteral("Cleaner"), 1 }, { QStringLiteral("Security"), 1 } };
    const auto it = ideal.find(role);
    return it == ideal.end() ? std::nullopt : std::optional<int>(it->second);
}

// A salary of 5200 gives 5200 / 26 / 8 = 25 an hour, and callers multiply by 8 again for a shift,
// 200. A row without a visible salary still counts as a head in labourByRole but adds nothing to
// the cost, so it also pulls the role's average down.
double labourHourlyCost(const Json& row)
{
    const Json& emp = rowField(row, "employees");
    if (!emp.is_object() || !rowFlag(emp, "_private_visible"))
        return 0;
    return toNum(rowField(emp, "salary")) / 26.0 / 8.0;
}

// The figures stay doubles until they are shown, so sums and averages are taken before any
// formatting, not from formatted amounts.
QString labourMoney(double v)
{
    return fmtNum(v);
}

// Example: five Waiters at 25 an hour each, ideal 3. The hourly sum is 125, shiftCost 125 * 8 =
// 1000, excess 2, saving 2 * 25 * 8 = 400 and fill 5 / 6, about 0.83. An empty input gives an
// empty list.
std::vector<LabourRole> labourByRole(const Rows& rows)
{
    std::vector<LabourRole> roles;
    for (const Json& r : rows) {
        const Json& emp = rowField(r, "employees");
        QString role = rowText(emp, "role");
        // A missing employee, a null role and an empty role all land in one "Other" group. That
        // name is not in the ideal table, so the group is never over.
        if (!emp.is_object() || rowField(emp, "role").is_null() || role.isEmpty())
            role = QStringLiteral("Other");
        // A linear search over a vector keeps the groups in order of first appearance, which a
        // sorted map would lose. The list stays as short as the number of distinct roles.
        auto it
            = std::find_if(roles.begin(), roles.end(), [&](const LabourRole& g) { return g.role == role; });
        if (it == roles.end()) {
            roles.push_back(LabourRole { role });
            // push_back may move the vector's storage and invalidate `it`, so it is taken again
            // from the new end before use.
            it = roles.end() - 1;
        }
        it->rows.push_back(r);
    }
    // The figures need complete groups, hence a second pass. Each group was created together with
    // its first row, so heads is at least 1 and the division by it below is sound.
    for (LabourRole& g : roles) {
        g.heads = static_cast<int>(g.rows.size());
        g.ideal = labourIdealOf(g.role).value_or(g.heads);
        // The lower bound turns a shortage into 0: two Waiters against an ideal of 3 give 0, not
        // -1, so over() stays false and no negative saving arises.
        g.excess = std::clamp(g.heads - g.ideal, 0, 999);
        double hourly = 0;
        for (const Json& r : g.rows)
            hourly += labourHourlyCost(r);
        g.shiftCost = hourly * 8;
        // The saving prices the excess heads at the role's average, not at the pay of the rows
        // marked as over. Waiters at 20, 20, 20 and 30 average 22.5, so one head too many saves
        // 22.5 * 8 = 180, although the fourth row itself costs 240.
        g.saving = g.excess > 0 ? g.excess * (hourly / g.heads) * 8 : 0;
        // A role exactly at its ideal fills half the bar, and twice the ideal or more fills it. A
        // role outside the table has ideal equal to heads and therefore sits at 0.5.
        g.fill = g.ideal > 0 ? std::clamp(g.heads / (2.0 * g.ideal), 0.0, 1.0) : 1.0;
    }
    return roles;
}

// A short-staffed role can't offset an overstaffed one here, because its saving is 0 rather than
// negative. One role over its ideal is enough to mark the whole day. No roles give zero totals and
// a day that is not overstaffed.
LabourDay labourDayOf(const std::vector<LabourRole>& roles)
{
    LabourDay d;
    for (const LabourRole& g : roles) {
        d.totalShiftCost += g.shiftCost;
        d.totalSavings += g.saving;
        d.overstaffed = d.overstaffed || g.over();
    }
    return d;
}

LabourOptimizerScreen::LabourOptimizerScreen(QWidget* parent)
    : QWidget(parent)
    , _date(platform::clock().nowLocal().date().toString(Qt::ISODate))
{
    // _col has to be set before the two calls below: rebuild clears and refills it, and _load
    // rebuilds at once as well.
    _col = hrScreenColumn(this, QStringLiteral("LabourOptimizerScreen"), [this] { _load(); });
    rebuild();
    _load();
}

QCoro::Task<LoadOutcome> LabourOptimizerScreen::_load()
{
    // The flag is set before the redraw so that rebuild shows the loading widget in place of the
    // cards while the read runs.
    _loading = true;
    rebuild();
    // The filters are copied here and captured by value, so the request keeps the values it
    // started with even if another branch or date is chosen meanwhile.
    const QString date = _date;
    const std::optional<QString> branchId = _branchId;
    return _loads.run(
        this, [date, branchId] { return readLabour(date, branchId); },
        [](LabourOptimizerScreen& s, LabourRead read) {
            // Both lists are replaced before settleLoad, which is handed rebuild: the redraw reads
            // _rows, and the branch picker later reads _branches.
            s._branches = std::move(read.branches);
            s._rows = std::move(read.attendance);
            settleLoad(&s, s._loading, &LabourOptimizerScreen::rebuild);
        },
        [](LabourOptimizerScreen& s, const std::exception_ptr& e) {
            settleLoad(&s, s._loading, &LabourOptimizerScreen::rebuild,
                failureLine(QStringLiteral("Could not load labour data: "), failureOwnText(e)));
        });
}

// The id drives the query and the name the chip's label, so the two must be passed as a matching
// pair. nullopt lifts the branch filter.
void LabourOptimizerScreen::selectBranch(const std::optional<QString>& id, const QString& name)
{
    _branchId = id;
    _branchName = name;
    rebuild();
    _load();
}

// The date must be ISO text such as "2024-03-15": it is compared with the date column as it
// stands, and the chip cuts off its first five characters.
void LabourOptimizerScreen::selectDate(const QString& isoDate)
{
    _date = isoDate;
    _load();
}

// Offers the branches stored by the last successful load; before the first one, "All Branches" is
// the sole entry.
void LabourOptimizerScreen::_showBranchPicker()
{
    auto* sheet = new platform::ui::BottomSheet(window(), 0.7);
    sheet->setObjectName(QStringLiteral("branchPicker"));
    sheet->setPanelColor(colmera::scheme().surface);
    // The sheet deletes itself on closing, so the click handlers hold it through a QPointer
    // instead of a raw pointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(12, 12, 12, 16);
    col->setSpacing(2);
    QPointer<LabourOptimizerScreen> self(this);
    QPointer<platform::ui::BottomSheet> guard(sheet);
    // `name` is what selectBranch stores and `shown` is the button's text. They differ for "All
    // Branches", which is stored untranslated because rebuild translates _branchName whenever it
    // draws the chip. Capturing by reference is fine for `add`, which runs within this method.
    auto add = [&](const std::optional<QString>& id, const QString& name, const QString& shown) {
        // A stored name's "&" is a letter, not a keyboard mark.
        auto* b = new QPushButton(QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")), content);
        b->setFlat(true);
        b->setMinimumHeight(40);
        b->setCursor(Qt::PointingHandCursor);
        paintLink(b, colmera::scheme().ink, QStringLiteral("text-align:left;padding:6px 12px;font-size:14px;"));
        // This handler outlives the method, so it copies what it needs. The sheet is closed before
        // the reload starts, and each pointer is tested on its own because either object may be
        // gone by then.
        connect(b, &QPushButton::clicked, content, [self, guard, id, name] {
            if (guard)
                guard->close();
            if (self)
                self->selectBranch(id, name);
        });
        col->addWidget(b);
    };
    add(std::nullopt, QStringLiteral("All Branches"), app::tr(QStringLiteral("All Branches")));
    for (const Json& b : _branches)
        add(rowText(b, "id"), rowText(b, "name"), rowText(b, "name"));
    col->addStretch();
    sheet->setContent(peopleScroll(content, nullptr));
    sheet->open();
}

// Draws one group from figures that labourByRole has already filled in; apart from each row's own
// cost nothing is computed here. Red marks an overstaffed role in the tile, bar and border, green
// any other role in tile and bar.
QWidget* LabourOptimizerScreen::_roleCard(const LabourRole& g)
{
    const colmera::Scheme& s = colmera::scheme();
    const QColor red = scheduleInk(colmera::danger);
    const QColor green = scheduleInk(colmera::success);
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("roleCard"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(4, 2, 4, 2);
    col->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* tile = new QLabel(w);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    hrRoundedFill(tile, colmera::withOpacity(g.over() ? red : green, 0.12));
    tile->setPixmap(g.over() ? shellIconPixmap(QStringLiteral("people"), red, 22)
                             : platform::ui::glyphPixmap(platform::ui::Glyph::Check, green, 22));
    head->addWidget(tile);
    auto* mid = new QVBoxLayout;
    mid->setSpacing(2);
    mid->addWidget(peopleText(app::tr(g.role), 15, QFont::DemiBold, s.ink, w));
    auto* line = peopleText(QString::number(g.heads) + QLatin1Char(' ') + app::tr(QStringLiteral("clocked in"))
            + QStringLiteral(" · ") + app::tr(QStringLiteral("ideal")) + QStringLiteral(": ")
            + ltrIsolated(QString::number(g.ideal))
            + QStringLiteral(" · ") + app::tr(QStringLiteral("cost")) + QStringLiteral(": ")
            + withCurrency(labourMoney(g.shiftCost), QLatin1Char(' ')),
        12, QFont::Normal, s.mutedText, w);
    line->setObjectName(QStringLiteral("roleLine"));
    mid->addWidget(line);
    head->addLayout(mid, 1);
    if (g.over()) {
        auto* badges = new QVBoxLayout;
        badges->setSpacing(2);
        QLabel* over
            = schedulePill(ltrIsolated(QStringLiteral("+") + QString::number(g.excess)) + QLatin1Char(' ') + app::tr(QStringLiteral("over")), red, w);
        over->setObjectName(QStringLiteral("overBadge"));
        badges->addWidget(over, 0, Qt::AlignRight);
        auto* save
            = peopleText(app::trFor(u"LabourOptimizerScreen", QStringLiteral("Save")) + QLatin1Char(' ') + withCurrency(labourMoney(g.saving), QLatin1Char(' ')), 11, QFont::DemiBold, red, w);
        save->setObjectName(QStringLiteral("roleSaving"));
        badges->addWidget(save, 0, Qt::AlignRight);
        head->addLayout(badges);
    }
    col->addLayout(head);
    auto* bar = new QProgressBar(w);
    bar->setObjectName(QStringLiteral("fill"));
    // The bar takes integers, so the 0..1 fill is scaled to a thousand steps: 5 / 6 becomes 833.
    bar->setRange(0, 1000);
    bar->setValue(static_cast<int>(roundHalfAway(g.fill * 1000)));
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    hrProgressLook(bar, s.raised, g.over() ? red : green, 4);
    col->addWidget(bar);
    // heads equals rows.size(), as labourByRole set it, which keeps the index in range. Which rows
    // count as over depends on position alone: with ideal 3 and five heads, rows 3 and 4 are
    // marked, whatever they cost.
    for (int i = 0; i < g.heads; ++i) {
        const Json& r = g.rows[std::size_t(i)];
        const bool over = g.rowOver(i);
        const Json& emp = rowField(r, "employees");
        QString name = rowText(emp, "name");
        // The name is checked for null as well as for a missing employee, so the avatar's initial
        // and the row's title both come from the fallback in either case.
        if (!emp.is_object() || rowField(emp, "name").is_null())
            name = QStringLiteral("Unknown");
        auto* rw = new QWidget(w);
        rw->setObjectName(over ? QStringLiteral("overRow") : QStringLiteral("staffRow"));
        rw->setAttribute(Qt::WA_StyledBackground);
        if (over)
            hrFramedLook(rw, colmera::withOpacity(red, 0.06), colmera::withOpacity(red, 0.3), 10);
        auto* rr = new QHBoxLayout(rw);
        rr->setContentsMargins(8, 6, 8, 6);
        rr->setSpacing(10);
        auto* avatar = new QLabel(name.left(1).toUpper(), rw);
        avatar->setFixedSize(32, 32);
        avatar->setAlignment(Qt::AlignCenter);
        const QColor ac = over ? red : scheduleInk(colmera::accent);
        hrInitialLook(avatar, colmera::withOpacity(ac, 0.14), ac, 16);
        rr->addWidget(avatar);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(peopleText(name, 13, QFont::DemiBold, over ? red : s.ink, rw));
        const double hourly = labourHourlyCost(r);
        // Each amount is an isolate of its own, so "/shift" and "/hr" stay beside their
        // amounts in the line's own direction.
        texts->addWidget(peopleText(withCurrency(labourMoney(hourly * 8), QLatin1Char(' '))
                + QLatin1Char('/') + app::tr(QStringLiteral("shift")) + QStringLiteral(" · ")
                + withCurrency(labourMoney(hourly), QLatin1Char(' ')) + QLatin1Char('/')
                + app::trFor(u"LabourOptimizerScreen", QStringLiteral("hr")),
            11, QFont::Normal, s.mutedText, rw));
        rr->addLayout(texts, 1);
        if (over)
            rr->addWidget(schedulePill(app::tr(QStringLiteral("over ideal")), red, rw));
        col->addWidget(rw);
    }
    AppCard::Options options;
    if (g.over())
        options.borderColor = red;
    return new AppCard(w, options);
}

// Throws away the column's content and builds it again, so no pointer to a child widget may be
// kept from one call to the next. Banner and filters come before the early returns below, which
// keeps the chips usable while loading and on an empty day.
void LabourOptimizerScreen::rebuild()
{
    scheduleClear(_col);
    QPointer<LabourOptimizerScreen> self(this);
    const colmera::Scheme& s = colmera::scheme();
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Labour Optimizer")),
        app::tr(QStringLiteral("Overstaffing & cost control")), nullptr, this));
    // Worked out from _rows, which a running load leaves untouched until it succeeds.
    const std::vector<LabourRole> roles = labourByRole(_rows);
    const LabourDay day = labourDayOf(roles);

    auto* body = new QWidget(this);
    auto* bc = new QVBoxLayout(body);
    bc->setContentsMargins(16, 10, 16, 0);
    bc->setSpacing(10);
    auto* banner = new QWidget(body);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setAttribute(Qt::WA_StyledBackground);
    hrBandLook(banner, day.overstaffed ? colmera::ink : colmera::auroraGreen, 14);
    auto* br = new QHBoxLayout(banner);
    br->setContentsMargins(14, 12, 14, 12);
    br->setSpacing(12);
    auto* icon = new QLabel(banner);
    icon->setPixmap(platform::ui::glyphPixmap(
        day.overstaffed ? platform::ui::Glyph::Warning : platform::ui::Glyph::CheckCircle, Qt::white, 26));
    br->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* headline = peopleText(
        app::tr(day.overstaffed ? QStringLiteral("Overstaffing detected") : QStringLiteral("Staffing optimal")), 15,
        QFont::Bold, Qt::white, banner);
    headline->setObjectName(QStringLiteral("headline"));
    texts->addWidget(headline);
    auto* sub = peopleText(day.overstaffed ? app::tr(QStringLiteral("Potential saving")) + QStringLiteral(": ")
                + withCurrency(labourMoney(day.totalSavings), QLatin1Char(' ')) + QLatin1Char(' ')
                + app::tr(QStringLiteral("today"))
                                           : app::tr(QStringLiteral("All roles within ideal headcount")),
        12, QFont::Normal, colmera::withOpacity(colmera::white, 210 / 255.0), banner);
    sub->setObjectName(QStringLiteral("bannerLine"));
    texts->addWidget(sub);
    br->addLayout(texts, 1);
    auto* cost = new QVBoxLayout;
    cost->setSpacing(0);
    auto* total = peopleText(
        withCurrency(labourMoney(day.totalShiftCost), QLatin1Char(' ')), 17, QFont::Bold, Qt::white, banner);
    total->setObjectName(QStringLiteral("labourCost"));
    total->setHAlign(Qt::AlignRight);
    cost->addWidget(total);
    auto* caption = peopleText(
        app::tr(QStringLiteral("labour cost")), 11, QFont::Normal, colmera::withOpacity(colmera::white, 190 / 255.0), banner);
    caption->setHAlign(Qt::AlignRight);
    cost->addWidget(caption);
    br->addLayout(cost);
    bc->addWidget(banner);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(8);
    QPushButton* branch
        = labourChip(platform::ui::Glyph::Shop, app::tr(_branchName) + QStringLiteral("  ▾"), true, body);
    branch->setObjectName(QStringLiteral("branchChip"));
    connect(branch, &QPushButton::clicked, this, [self] {
        if (self)
            self->_showBranchPicker();
    });
    filters->addWidget(branch, 1);
    // mid(5) drops the year and its dash: "2024-03-15" is shown as "03-15".
    QPushButton* date = labourChip(platform::ui::Glyph::Calendar, scheduleLtr(_date.mid(5)), false, body);
    date->setObjectName(QStringLiteral("dateChip"));
    connect(date, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        // The clock is read once, so the starting day and the upper limit of 30 days ahead belong
        // to the same moment.
        const QDateTime now = platform::clock().nowLocal();
        const std::optional<QDate> d
            = platform::ui::pickDate(self, now.date(), QDate(2024, 1, 1), now.addDays(30).date(),
                app::tr(QStringLiteral("Date")), app::tr(QStringLiteral("OK")), app::tr(QStringLiteral("Cancel")));
        // The screen may be destroyed while the picker is open, so `self` is tested a second time.
        // A cancelled picker gives no date and leaves the filter as it was.
        if (d && self)
            self->selectDate(d->toString(Qt::ISODate));
    });
    filters->addWidget(date);
    bc->addLayout(filters);
    _col->addWidget(body);

    // Must come before the empty test: until the first load succeeds _rows is empty too, and the
    // screen would claim that nobody clocked in.
    if (_loading) {
        _col->addWidget(new LoadingWidget({}, this), 1);
        return;
    }
    if (_rows.empty()) {
        auto* w = new QWidget(this);
        auto* c = new QVBoxLayout(w);
        c->addStretch();
        auto* people = new QLabel(w);
        people->setPixmap(shellIconPixmap(QStringLiteral("people"), s.mutedText, 48));
        people->setAlignment(Qt::AlignCenter);
        c->addWidget(people);
        auto* t = peopleText(
            app::tr(QStringLiteral("No staff clocked in this day")), 14, QFont::DemiBold, s.mutedText, w);
        t->setObjectName(QStringLiteral("emptyText"));
        t->setHAlign(Qt::AlignHCenter);
        c->addWidget(t);
        c->addStretch();
        _col->addWidget(w, 1);
        return;
    }
    auto* host = new QWidget;
    auto* list = new QVBoxLayout(host);
    list->setContentsMargins(16, 10, 16, 16);
    list->setSpacing(10);
    for (const LabourRole& g : roles)
        list->addWidget(_roleCard(g));
    // The stretch takes up the spare height, so a few cards stay at the top instead of spreading
    // out.
    list->addStretch();
    _col->addWidget(peopleScroll(host, this), 1);
}

QUILLORA_REGISTER_SCREEN(LabourOptimizerScreen)

} // namespace app
