/*
 * Builds the staff turnover screen: who left, why, when and from which branch, set against the
 * hires of the year. One load reads all exits, the employee index and the hires into the screen's
 * fields; after that, filtering works on those rows in memory and sends no query. Each tap on a
 * filter changes _filters and calls rebuild, which throws the widgets away and derives every
 * figure again, so no widget holds state of its own. The free functions hold the counting rules
 * and take their rows and filters as arguments, apart from the screen. A new load puts the period
 * and the branches back to their defaults but leaves the chosen reasons alone.
 */
#include "app/screens/hr/turnover_screen.h"
#include "app/screens/hr/hr_kit.h"
#include "app/widgets/screen_scaffold.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/schedule_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/errors.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/choice_chip.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/format.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {


// Cuts a number out of the ter_date text by position: for "2024-03-15", from 0 and length 4 gives
// 2024, from 5 and length 2 gives 3. A text that is too short or not numeric there gives 0, which
// callers treat as no year or no month.
int turnoverPart(const Json& row, int from, int length)
{
    const QString d = rowText(row, "ter_date");
    if (d.size() < from + length)
        return 0;
    bool ok = false;
    const int v = d.mid(from, length).toInt(&ok);
    return ok ? v : 0;
}

// Trimmed, so that the branch options and the filter compare the same text even when a row carries
// stray spaces.
QString turnoverBranchOf(const Json& row)
{
    return rowText(row, "branch_name").trimmed();
}

// A whole number from a number column; nullopt when null; throws when not a number.
std::optional<qint64> turnoverWhole(const Json& v, bool throwOnBad)
{
    if (v.is_null())
        return std::nullopt;
    // JSON may carry a whole number as a float, so 7 and 7.0 both give 7, while 7.5 counts as bad.
    // A null never throws, whatever throwOnBad says.
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>())
        return wholeNumber(v.get<double>()).value_or(0);
    // Loading passes true, so a malformed column fails the load; drawing passes false, so one odd
    // row only loses its match with an employee.
    if (throwOnBad)
        throw std::runtime_error("a number was expected");
    return std::nullopt;
}

// The split of resignations (amber, from the start edge) and terminations (red).
class TurnoverSplitBar : public QWidget {
public:
    // amberParts is a percentage from 0 to 100; red takes whatever is left of the width, so the
    // two always fill the bar.
    TurnoverSplitBar(int amberParts, QWidget* parent)
        : QWidget(parent)
        , _amber(amberParts)
    {
        setFixedHeight(12);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Only the clip has round corners; the two fills are plain rectangles, which keeps the
        // line where they meet straight.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        p.setClipPath(clip);
        // With a width of 300 and 40 parts, amber gets 120 pixels and red the other 180. In a
        // right-to-left layout amber starts at x = 180, so it still begins at the reading edge.
        const qreal a = width() * _amber / 100.0;
        const bool rtl = isRightToLeft();
        const QRectF amber(rtl ? width() - a : 0, 0, a, height());
        const QRectF red(rtl ? 0 : a, 0, width() - a, height());
        p.fillRect(red, colmera::danger);
        p.fillRect(amber, colmera::warning);
    }

private:
    int _amber;
};

// Twelve month bars over their initials; a tap selects the bar's month.
class TurnoverMonthBars : public QWidget {
public:
    // counts[0] is January, while selected is a month from 1 to 12, or empty when the whole year
    // is shown.
    TurnoverMonthBars(std::array<int, 12> counts, std::optional<int> selected, QWidget* parent)
        : QWidget(parent)
        , _counts(counts)
        , _selected(selected)
    {
        setFixedHeight(92);
        setCursor(Qt::PointingHandCursor);
    }
    // Receives the month as 1 to 12. It may be left unset, in which case taps do nothing.
    std::function<void(int month)> onTap;

protected:
    // The full-height column of month index i, used for both painting and hit testing so that the
    // two agree. Right to left, the order is mirrored: January (0) lands in place 11, at the far
    // right.
    QRectF slot(int i) const
    {
        const qreal w = width() / 12.0;
        const int k = isRightToLeft() ? 11 - i : i;
        return QRectF(k * w, 0, w, height());
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int m = *std::max_element(_counts.begin(), _counts.end());
        const colmera::Scheme& s = colmera::scheme();
        QFont small = font();
        small.setPointSizeF(7.5);
        for (int i = 0; i < 12; ++i) {
            const QRectF cell = slot(i);
            // Bars scale to the busiest month, which gets 50 pixels: with a maximum of 6, a month
            // of 3 gets 25. The floor of 2 keeps empty months visible, and the test for m == 0
            // avoids dividing by zero when no month has leavers.
            const qreal h = m == 0 ? 2.0 : std::clamp(_counts[std::size_t(i)] * 50.0 / m, 2.0, 50.0);
            const bool on = _selected && *_selected == i + 1;
            // Bars stand on y = 70 and grow upwards, leaving the strip from 74 to 90 for the
            // initials. The tallest one starts at y = 20, so its count, drawn 14 higher, still
            // fits inside the widget.
            const QRectF bar(cell.center().x() - cell.width() * 0.3, 70 - h, cell.width() * 0.6, h);
            p.setPen(Qt::NoPen);
            p.setBrush(on ? colmera::accent : colmera::withOpacity(colmera::danger, 0.6));
            p.drawRoundedRect(bar, 3, 3);
            p.setFont(small);
            if (_counts[std::size_t(i)] > 0) {
                p.setPen(s.mutedText);
                p.drawText(QRectF(cell.left(), bar.top() - 14, cell.width(), 12), Qt::AlignCenter,
                    QString::number(_counts[std::size_t(i)]));
            }
            QFont f = font();
            f.setBold(on);
            p.setFont(f);
            p.setPen(on ? colmera::accentInk() : s.mutedText);
            p.drawText(QRectF(cell.left(), 74, cell.width(), 16), Qt::AlignCenter, peopleMonthName(i + 1).left(1));
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The whole column answers, not just the painted bar, so a month with a bar of 2 pixels
        // can be tapped as easily as a tall one.
        for (int i = 0; i < 12; ++i)
            if (slot(i).contains(e->position()) && onTap)
                onTap(i + 1);
    }

private:
    std::array<int, 12> _counts;
    std::optional<int> _selected;
};

QLabel* turnoverBadge(const QString& label, const QColor& c, QWidget* parent)
{
    return schedulePill(label, scheduleInk(c), parent);
}

// A chip that toggles: accent with a check when selected, a plus sign otherwise.
QPushButton* turnoverToggleChip(const QString& label, bool on, QWidget* parent)
{
    // The button is not checkable: its look is fixed here from the on argument, and a toggle shows
    // only because the click handler rebuilds the whole panel.
    const colmera::Scheme& s = colmera::scheme();
    auto* b = new QPushButton((on ? QStringLiteral("✓ ") : QStringLiteral("+ ")) + app::tr(label), parent);
    b->setCursor(Qt::PointingHandCursor);
    const QColor accentFill = colmera::fillUnderWhite(colmera::accent);
    if (on)
        hrOutlinedButtonLook(b, accentFill, colmera::white, accentFill, 10,
            QStringLiteral("padding:0px 12px;min-height:0px;font-weight:600;"));
    else
        hrOutlinedButtonLook(
            b, s.raised, s.mutedText, s.line, 10, QStringLiteral("padding:0px 12px;min-height:0px;"));
    return b;
}

platform::ui::TextBlock* turnoverCaption(const QString& t, QWidget* parent)
{
    return peopleText(app::tr(t), 12, QFont::Bold, colmera::scheme().mutedText, parent);
}

// Every exit on record, the staff with a payroll number (to tell who left), the hires of
// each year, and the years and branches to pick with the period shown first.
struct TurnoverRead {
    Rows exits;
    // Keyed by ihalvern_id, the number that exit rows carry too, and not by the employees' own id.
    std::map<qint64, Json> employees;
    // Year to number of hires; a year without an entry reads as 0 in hiresOfYear.
    std::map<int, int> hires;
    QList<int> years;
    QStringList branches;
    // Year first, then the month from 1 to 12.
    std::pair<int, int> period;
};

// Runs the three reads one after another, then derives the options and the opening period from
// them. It touches no screen state: the result goes back as one value, so a failure halfway leaves
// the screen's former data whole.
QCoro::Task<TurnoverRead> readTurnover()
{
    auto& db = platform::backend::BackendClient::instance();
    // The page routines are named first: no lambda inside an awaited call.
    const PageRoutine exitPage = [&db](int first, int last) {
        // Exits without a date are left out at the source, since the year and month filters both
        // read from ter_date.
        return db.from(QStringLiteral("staff_terminations"))
            .select(QStringLiteral("ter_date, ter_reason, reason, brand_name, branch_name, ihalvern_id"))
            .whereNot(platform::backend::Condition::is(
                QStringLiteral("ter_date"), platform::backend::IsValue::Null))
            .order(QStringLiteral("ter_date"), platform::backend::SortOrder::Descending)
            .range(first, last)
            .execute();
    };
    Rows exits = co_await fetchAllRows(exitPage);
    // A stable order across pages, so no employee falls between two of them.
    const PageRoutine peoplePage = [&db](int first, int last) {
        return db.from(QStringLiteral("employees"))
            .select(QStringLiteral("id, ihalvern_id, name, name_ar, department, position_ar"))
            .whereNot(platform::backend::Condition::is(
                QStringLiteral("ihalvern_id"), platform::backend::IsValue::Null))
            .order(QStringLiteral("ihalvern_id"), platform::backend::SortOrder::Ascending)
            .order(QStringLiteral("id"), platform::backend::SortOrder::Ascending)
            .range(first, last)
            .execute();
    };
    Rows people = co_await fetchAllRows(peoplePage);
    const Json hires = co_await db.rpc(QStringLiteral("quillora_hires_by_year"));
    TurnoverRead read;
    read.employees = turnoverEmployeeIndex(people);
    read.hires = turnoverHires(hires);
    read.years = turnoverYearOptions(exits);
    read.branches = turnoverBranchOptions(exits);
    read.period = turnoverDefaultPeriod(platform::clock().nowLocal().date(), read.years);
    // Moved last, because the year and branch options above are still read from exits.
    read.exits = std::move(exits);
    co_return read;
}

} // namespace

int turnoverYearOf(const Json& row)
{
    return turnoverPart(row, 0, 4);
}

int turnoverMonthOf(const Json& row)
{
    return turnoverPart(row, 5, 2);
}

// The distinct years that have exits, newest first; turnoverDefaultPeriod relies on that order
// when it takes the front. The bound of 2000 also drops the 0 that an unreadable date gives.
QList<int> turnoverYearOptions(const Rows& rows)
{
    QList<int> years;
    for (const Json& r : rows) {
        const int y = turnoverYearOf(r);
        if (y > 2000 && !years.contains(y))
            years << y;
    }
    std::sort(years.begin(), years.end(), std::greater<int>());
    return years;
}

// Distinct trimmed names, sorted by character code and not by the rules of a language. Blank names
// get no option. The absence of duplicates matters to _filterPanel, which compares the size of
// this list with that of the selected set.
QStringList turnoverBranchOptions(const Rows& rows)
{
    QStringList names;
    for (const Json& r : rows) {
        const QString b = turnoverBranchOf(r);
        if (!b.isEmpty() && !names.contains(b))
            names << b;
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Opens on the previous month, in the year that month belongs to: on 15 January 2025 with exits in
// 2024, the answer is 2024 and 12. If that year has no exits, the newest year with some is taken
// and the month is kept: on 10 June 2025 with only 2024 and 2023 on offer, it is 2024 and 5.
std::pair<int, int> turnoverDefaultPeriod(const QDate& today, const QList<int>& yearOptions)
{
    // Counting from the first of the month means stepping back never has to shorten the day, as 31
    // March would for February.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
    int year = today.year();
    if (yearOptions.contains(first.year()))
        year = first.year();
    else if (!yearOptions.isEmpty())
        year = yearOptions.front();
    return { year, first.month() };
}

// Tests year, reason and branch but leaves out the month, so that turnoverMonthly can share it
// with turnoverFiltered. An empty set of reasons or branches matches nothing; it does not stand
// for "all".
bool turnoverMatchesNoMonth(const Json& row, const TurnoverFilters& f)
{
    return turnoverYearOf(row) == f.year && f.reasons.contains(rowText(row, "ter_reason"))
        && f.branches.contains(turnoverBranchOf(row));
}

// Adds the month test to the shared filter; with no month set, the whole year passes. Rows keep
// the order in which they came.
Rows turnoverFiltered(const Rows& rows, const TurnoverFilters& f)
{
    Rows out;
    for (const Json& r : rows)
        if (turnoverMatchesNoMonth(r, f) && (!f.month || turnoverMonthOf(r) == *f.month))
            out.push_back(r);
    return out;
}

// Rounds to the nearest whole percent in integers, with halves going up, by adding half of the
// divisor first: 1 of 3 is 203 / 6 = 33, 2 of 3 is 403 / 6 = 67, and 1 of 8 is 208 / 16 = 13. An
// empty whole gives 0 instead of a division by zero.
int turnoverPercent(int part, int whole)
{
    if (whole <= 0)
        return 0;
    return (200 * part + whole) / (2 * whole);
}

// Expects rows that are already filtered. Leavers is the plain row count, so a row whose reason is
// neither of the two named ones would add to it and to neither part.
TurnoverFigures turnoverFigures(const Rows& filtered)
{
    TurnoverFigures f;
    for (const Json& r : filtered) {
        const QString reason = rowText(r, "ter_reason");
        f.resignations += reason == QLatin1String("resignation") ? 1 : 0;
        f.terminations += reason == QLatin1String("termination") ? 1 : 0;
    }
    f.leavers = static_cast<int>(filtered.size());
    f.resignationPct = turnoverPercent(f.resignations, f.leavers);
    f.terminationPct = turnoverPercent(f.terminations, f.leavers);
    // The bar needs only the amber share, since it paints the remainder red.
    f.amberParts = f.resignationPct;
    return f;
}

// Takes the unfiltered rows on purpose: the chosen month is ignored, so the other bars keep their
// counts and can be tapped while one month is selected.
std::array<int, 12> turnoverMonthly(const Rows& rows, const TurnoverFilters& f)
{
    std::array<int, 12> counts {};
    for (const Json& r : rows) {
        const int m = turnoverMonthOf(r);
        // An unreadable date gives month 0, which would index before the start of the array; the
        // range test must come before the subtraction.
        if (m >= 1 && m <= 12 && turnoverMatchesNoMonth(r, f))
            ++counts[std::size_t(m - 1)];
    }
    return counts;
}

// Groups rows by branch, the largest group first. Groups of equal size stay in the order in which
// their branch first appeared, because the sort is stable.
std::vector<TurnoverBranchGroup> turnoverByBranch(const Rows& filtered)
{
    std::vector<TurnoverBranchGroup> groups;
    for (const Json& r : filtered) {
        const QString name = rowText(r, "branch_name");
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.name == name; });
        if (it == groups.end()) {
            groups.push_back(TurnoverBranchGroup { name });
            // Appending may move the vector's storage and make the old iterator invalid, so it is
            // taken afresh from the end.
            it = groups.end() - 1;
        }
        const QString reason = rowText(r, "ter_reason");
        it->resignations += reason == QLatin1String("resignation") ? 1 : 0;
        it->terminations += reason == QLatin1String("termination") ? 1 : 0;
        it->rows.push_back(r);
    }
    std::stable_sort(groups.begin(), groups.end(),
        [](const auto& a, const auto& b) { return a.rows.size() > b.rows.size(); });
    // Dates are compared as text. With year, month and day in that order and zero-padded, text
    // order is date order, so the latest leaver comes first.
    for (TurnoverBranchGroup& g : groups)
        std::stable_sort(g.rows.begin(), g.rows.end(),
            [](const Json& a, const Json& b) { return rowText(a, "ter_date") > rowText(b, "ter_date"); });
    return groups;
}

// Null numbers are skipped and a value that is not a whole number throws, which fails the load.
// When two employees share a number the later row wins; readTurnover sorts by id within a number,
// so that is the one with the highest id.
std::map<qint64, Json> turnoverEmployeeIndex(const Rows& employees)
{
    std::map<qint64, Json> index;
    for (const Json& e : employees)
        if (const std::optional<qint64> n = turnoverWhole(rowField(e, "ihalvern_id"), true))
            index[*n] = e;
    return index;
}

std::map<int, int> turnoverHires(const Json& answer)
{
    // Null is accepted as "no hires", but any other answer that is not a list is an error, so that
    // a changed backend function does not pass for a year without hires.
    if (!answer.is_null() && !answer.is_array())
        throw std::runtime_error("unexpected answer of quillora_hires_by_year");
    std::map<int, int> hires;
    for (const Json& r : rowsOf(answer)) {
        const std::optional<qint64> y = turnoverWhole(rowField(r, "yr"), true);
        const std::optional<qint64> h = turnoverWhole(rowField(r, "hires"), true);
        // A row lacking either value is skipped, while text in place of a number has already
        // thrown above.
        if (y && h)
            hires[int(*y)] = int(*h);
    }
    return hires;
}

// Tries the employee's name, then name_ar, then a fixed text. A missing or malformed number ends
// in that fixed text too, so a leaver without an employee record still gets a card.
QString turnoverLeaverName(const Json& row, const std::map<qint64, Json>& index)
{
    const std::optional<qint64> n = turnoverWhole(rowField(row, "ihalvern_id"), false);
    const auto it = n ? index.find(*n) : index.end();
    if (it == index.end())
        return QStringLiteral("Unknown employee");
    const QString name = rowText(it->second, "name").trimmed();
    if (!name.isEmpty())
        return name;
    const QString ar = rowText(it->second, "name_ar").trimmed();
    return ar.isEmpty() ? QStringLiteral("Unknown employee") : ar;
}

// Gives the month name and year, or just the year when no month is set or it lies outside 1 to 12.
QString turnoverPeriodText(int year, std::optional<int> month)
{
    if (!month || *month < 1 || *month > 12)
        return QString::number(year);
    return peopleMonthName(*month) + QLatin1Char(' ') + QString::number(year);
}

TurnoverScreen::TurnoverScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TurnoverScreen"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(0, 0, 0, 0);
    _col->setSpacing(0);
    // The year shown until a load brings its own period; it also stays when the first load fails.
    _filters.year = platform::clock().nowLocal().date().year();
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    rebuild();
    _load();
}

// Depends on the year alone: the hires come as yearly totals, so the month, reason and branch
// filters do not change them. The line on the screen is marked "annual" for that reason.
int TurnoverScreen::hiresOfYear() const
{
    const auto it = _hires.find(_filters.year);
    return it == _hires.end() ? 0 : it->second;
}

QString TurnoverScreen::subtitle() const
{
    if (_loading)
        return app::tr(QStringLiteral("Loading…"));
    return fmtCount(turnoverFiltered(_rows, _filters).size(), QStringLiteral("leavers")) + QStringLiteral(" · ")
        + turnoverPeriodText(_filters.year, _filters.month);
}

// A plain function that hands on the task of _loads.run, not a coroutine itself, so the loading
// state is set and drawn at once, before the caller awaits anything.
QCoro::Task<LoadOutcome> TurnoverScreen::_load()
{
    _loading = true;
    rebuild();
    return _loads.run(
        this, readTurnover,
        [](TurnoverScreen& s, TurnoverRead read) {
            // The handlers get the screen as an argument and capture nothing. All fields are set
            // before settleLoad, which is given rebuild and so must find the new data in place.
            s._rows = std::move(read.exits);
            s._employees = std::move(read.employees);
            s._hires = std::move(read.hires);
            s._yearOptions = read.years;
            s._branchOptions = read.branches;
            // Every branch starts selected. Since names the user had switched off are not kept, a
            // refresh shows all branches again.
            s._filters.branches = QSet<QString>(read.branches.begin(), read.branches.end());
            s._filters.year = read.period.first;
            s._filters.month = read.period.second;
            settleLoad(&s, s._loading, &TurnoverScreen::rebuild);
        },
        [](TurnoverScreen& s, const std::exception_ptr& e) {
            // Rows, options and filters are left as they were, so earlier data stays on the screen
            // after a failed refresh.
            settleLoad(&s, s._loading, &TurnoverScreen::rebuild,
                failureLine(QStringLiteral("Could not load turnover data: "), failureOwnText(e)));
        });
}

void TurnoverScreen::_toggleReason(const QString& reason)
{
    // remove returns true only if the value was in the set, so a single call both tests and
    // switches off; otherwise the value is switched on.
    if (!_filters.reasons.remove(reason))
        _filters.reasons.insert(reason);
    rebuild();
}

void TurnoverScreen::_toggleBranch(const QString& branch)
{
    if (!_filters.branches.remove(branch))
        _filters.branches.insert(branch);
    rebuild();
}

// Tapping the selected month again clears it and returns to the whole year, the same as "All
// months" in the combo box.
void TurnoverScreen::_tapMonth(int month)
{
    if (_filters.month && *_filters.month == month)
        _filters.month.reset();
    else
        _filters.month = month;
    rebuild();
}

// Built anew on each rebuild, so the controls are set from _filters here and their handlers only
// change _filters and rebuild.
QWidget* TurnoverScreen::_filterPanel()
{
    QPointer<TurnoverScreen> self(this);
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(turnoverCaption(QStringLiteral("REASON"), w));
    auto* reasons = new QHBoxLayout;
    reasons->setSpacing(8);
    for (const auto& [value, label] :
        { std::pair { "resignation", "Resignation" }, { "termination", "Termination" } }) {
        const QString v = QString::fromLatin1(value);
        QPushButton* chip = turnoverToggleChip(QString::fromLatin1(label), _filters.reasons.contains(v), w);
        chip->setObjectName(QStringLiteral("reason_") + v);
        connect(chip, &QPushButton::clicked, this, [self, v] {
            if (self)
                self->_toggleReason(v);
        });
        reasons->addWidget(chip);
    }
    reasons->addStretch();
    col->addLayout(reasons);

    col->addWidget(turnoverCaption(QStringLiteral("PERIOD"), w));
    auto* period = new QHBoxLayout;
    auto* month = new QComboBox(w);
    month->setObjectName(QStringLiteral("monthChoice"));
    month->setPlaceholderText(app::tr(QStringLiteral("Month")));
    month->addItem(app::tr(QStringLiteral("All months")), 0);
    for (int m = 1; m <= 12; ++m)
        month->addItem(peopleMonthName(m), m);
    // "All months" sits at index 0 and month m at index m, so the month number serves directly as
    // the index.
    month->setCurrentIndex(_filters.month.value_or(0));
    // activated fires only on a choice by the user, not on setCurrentIndex, so filling in the box
    // while building the panel starts no rebuild.
    connect(month, &QComboBox::activated, this, [self, month](int i) {
        if (!self)
            return;
        const int m = month->itemData(i).toInt();
        // The item data 0 stands for the whole year and becomes an empty month, the form the
        // filter functions test for.
        self->_filters.month = m == 0 ? std::nullopt : std::optional<int>(m);
        self->rebuild();
    });
    period->addWidget(month, 1);
    auto* year = new QComboBox(w);
    year->setObjectName(QStringLiteral("yearChoice"));
    year->setPlaceholderText(app::tr(QStringLiteral("Year")));
    for (int y : _yearOptions)
        year->addItem(QString::number(y), y);
    const int at = _yearOptions.indexOf(_filters.year);
    // Index -1 selects nothing and lets the placeholder "Year" show, as before any load has
    // brought years.
    year->setCurrentIndex(_yearOptions.isEmpty() ? -1 : (at < 0 ? 0 : at));
    connect(year, &QComboBox::activated, this, [self, year](int i) {
        if (!self)
            return;
        self->_filters.year = year->itemData(i).toInt();
        self->rebuild();
    });
    period->addWidget(year, 1);
    col->addLayout(period);

    auto* head = new QHBoxLayout;
    head->addWidget(turnoverCaption(app::tr(QStringLiteral("BRANCHES")) + QStringLiteral(" (%1/%2)")
                                        .arg(_filters.branches.size())
                                        .arg(_branchOptions.size()),
                        w),
        1);
    // Comparing sizes is enough, because the set is filled and toggled only with names from
    // _branchOptions, which holds each name once.
    const bool all = _filters.branches.size() == _branchOptions.size();
    auto* mini = new QPushButton(app::tr(all ? QStringLiteral("Clear") : QStringLiteral("All")), w);
    mini->setObjectName(QStringLiteral("branchesAll"));
    mini->setFlat(true);
    mini->setCursor(Qt::PointingHandCursor);
    mini->setFixedHeight(26);
    hrTextButtonLook(mini, colmera::accentInk(), QStringLiteral("min-height:0px;padding:0 6px;"));
    // all is captured as it was when the button was labelled, so a click does what the label says;
    // any change of the filters builds a new button.
    connect(mini, &QPushButton::clicked, this, [self, all] {
        if (!self)
            return;
        self->_filters.branches
            = all ? QSet<QString>() : QSet<QString>(self->_branchOptions.begin(), self->_branchOptions.end());
        self->rebuild();
    });
    head->addWidget(mini, 0, Qt::AlignVCenter);
    col->addLayout(head);
    auto* chips = new QWidget(w);
    auto* flow = new platform::ui::FlowLayout(chips, 6);
    for (const QString& b : _branchOptions) {
        QPushButton* chip = turnoverToggleChip(b, _filters.branches.contains(b), chips);
        connect(chip, &QPushButton::clicked, this, [self, b] {
            if (self)
                self->_toggleBranch(b);
        });
        flow->addWidget(chip);
    }
    col->addWidget(chips);
    return peopleCard(w, nullptr);
}

QWidget* TurnoverScreen::_branchRow(const TurnoverBranchGroup& g)
{
    QPointer<TurnoverScreen> self(this);
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(8);
    row->addWidget(peopleText(g.name, 14, QFont::DemiBold, colmera::scheme().ink, w), 1);
    // Badges with a count of zero are left out, so a branch with resignations only shows a single
    // badge.
    if (g.resignations > 0)
        row->addWidget(
            turnoverBadge(QString::number(g.resignations) + QLatin1Char(' ') + app::tr(QStringLiteral("resign")), colmera::warning, w));
    if (g.terminations > 0)
        row->addWidget(
            turnoverBadge(QString::number(g.terminations) + QLatin1Char(' ') + app::tr(QStringLiteral("term")), colmera::danger, w));
    row->addWidget(peopleText(QString::number(g.rows.size()), 15, QFont::Bold, colmera::scheme().ink, w));
    row->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 16, w));
    // The group comes from a temporary list in rebuild that is gone by the time of a tap, so the
    // handler keeps its own copy, rows included.
    const TurnoverBranchGroup copy = g;
    QWidget* card = peopleCard(w, nullptr, [self, copy] {
        if (self)
            self->_showBranchDetail(copy);
    });
    card->setObjectName(QStringLiteral("branchRow"));
    return card;
}

QWidget* TurnoverScreen::_leaverCard(const Json& r)
{
    const colmera::Scheme& s = colmera::scheme();
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(4, 2, 4, 2);
    col->setSpacing(3);
    auto* top = new QHBoxLayout;
    auto* name = peopleText(turnoverLeaverName(r, _employees), 14, QFont::DemiBold, s.ink, w);
    name->setObjectName(QStringLiteral("leaverName"));
    top->addWidget(name, 1);
    const bool resign = rowText(r, "ter_reason") == QLatin1String("resignation");
    top->addWidget(turnoverBadge(app::tr(resign ? QStringLiteral("Resign") : QStringLiteral("Term")),
        resign ? colmera::warning : colmera::danger, w));
    col->addLayout(top);
    const std::optional<qint64> n = turnoverWhole(rowField(r, "ihalvern_id"), false);
    // Without a usable number or a matching employee, the line with department and position is
    // left out and the card shows the exit row's own data.
    const auto it = n ? _employees.find(*n) : _employees.end();
    if (it != _employees.end()) {
        QStringList parts;
        for (const char* c : { "department", "position_ar" })
            if (const QString v = rowText(it->second, c).trimmed(); !v.isEmpty())
                parts << v;
        if (!parts.isEmpty())
            col->addWidget(peopleText(parts.join(QStringLiteral(" · ")), 12, QFont::Normal, s.mutedText, w));
    }
    col->addWidget(peopleText(scheduleLtr(rowText(r, "ter_date")), 12, QFont::Normal, s.mutedText, w));
    if (const QString why = rowText(r, "reason").trimmed(); !why.isEmpty()) {
        auto* reason = new QLabel(why, w);
        reason->setObjectName(QStringLiteral("leaverReason"));
        // The reason is free text from the data; plain format stops QLabel from reading something
        // like "<b>" in it as markup.
        reason->setTextFormat(Qt::PlainText);
        reason->setWordWrap(true);
        QFont f = reason->font();
        f.setItalic(true);
        f.setPointSizeF(9.5);
        reason->setFont(f);
        hrInkLook(reason, s.secondaryText);
        col->addWidget(reason);
    }
    return peopleCard(w, nullptr);
}

// Shows a snapshot: the cards are made once from the rows of the tapped group, so an open sheet
// does not follow later filter changes.
void TurnoverScreen::_showBranchDetail(const TurnoverBranchGroup& group)
{
    auto* sheet = new platform::ui::DraggableSheet(window(), 0.7, 0.4, 0.92);
    sheet->setObjectName(QStringLiteral("branchSheet"));
    sheet->setPanelColor(colmera::scheme().surface);
    // Each tap creates a new sheet; this makes Qt delete it on closing, so that sheets do not pile
    // up under the window.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(peopleText(group.name, 17, QFont::Bold, colmera::scheme().ink, content), 1);
    head->addWidget(peopleText(
        QString::number(group.rows.size()), 17, QFont::Bold, colmera::scheme().mutedText, content));
    col->addLayout(head);
    auto* rule = new QWidget(content);
    rule->setFixedHeight(1);
    hrFillLook(rule, colmera::scheme().line);
    col->addWidget(rule);
    auto* list = new QWidget;
    auto* lc = new QVBoxLayout(list);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->setSpacing(8);
    for (const Json& r : group.rows)
        lc->addWidget(_leaverCard(r));
    lc->addStretch();
    QScrollArea* scroll = platform::ui::clearScrollArea(content);
    // The scroll area takes ownership of list here. Its layout must already be in place, since Qt
    // does not show a widget whose layout is added afterwards.
    scroll->setWidget(list);
    col->addWidget(scroll, 1);
    sheet->setContent(content);
    sheet->open();
}

// Redraws the whole screen from the fields and is called after every change of filters or loading
// state. While loading it stops after the top bar and the loading placeholder, so figures of the
// former load are not shown next to them.
void TurnoverScreen::rebuild()
{
    scheduleClear(_col);
    QPointer<TurnoverScreen> self(this);
    auto* refresh
        = peopleToolButton(platform::ui::Glyph::Refresh, app::tr(QStringLiteral("Refresh")), this, [self] {
              if (self)
                  self->_load();
          });
    refresh->setObjectName(QStringLiteral("refresh"));
    _col->addWidget(new AppTopBar(app::tr(QStringLiteral("Staff Turnover")), subtitle(), refresh, this));
    if (_loading) {
        _col->addWidget(new LoadingWidget(app::tr(QStringLiteral("Loading leavers...")), this), 1);
        return;
    }
    const colmera::Scheme& s = colmera::scheme();
    // Filtered once and shared by the figures, the empty notice and the branch list, so these
    // agree with each other; only the month bars start again from _rows.
    const Rows filtered = turnoverFiltered(_rows, _filters);
    const TurnoverFigures fig = turnoverFigures(filtered);
    auto* host = new QWidget;
    auto* list = new QVBoxLayout(host);
    list->setContentsMargins(16, 10, 16, 20);
    list->setSpacing(10);
    list->addWidget(_filterPanel());

    auto* kpis = new QHBoxLayout;
    kpis->setSpacing(8);
    kpis->addWidget(peopleStat(QString::number(fig.leavers), app::tr(QStringLiteral("Leavers")), s.ink, host), 1);
    kpis->addWidget(peopleStat(QString::number(fig.resignations), app::tr(QStringLiteral("Resignations")),
                        scheduleInk(colmera::warning), host),
        1);
    kpis->addWidget(peopleStat(QString::number(fig.terminations), app::tr(QStringLiteral("Terminations")),
                        scheduleInk(colmera::danger), host),
        1);
    list->addLayout(kpis);
    auto* hires = peopleText(QString::number(hiresOfYear()) + QLatin1Char(' ') + app::tr(QStringLiteral("hires in"))
            + QLatin1Char(' ') + QString::number(_filters.year) + QStringLiteral(" (") + app::tr(QStringLiteral("annual"))
            + QLatin1Char(')'),
        12, QFont::Normal, s.mutedText, host);
    hires->setObjectName(QStringLiteral("hiresLine"));
    list->addWidget(hires);

    // Left out when there are no leavers: both percentages would be 0, and a bar with 0 amber
    // parts paints itself fully red.
    if (fig.leavers > 0) {
        list->addWidget(turnoverCaption(QStringLiteral("Breakdown"), host));
        auto* box = new QWidget;
        auto* bc = new QVBoxLayout(box);
        bc->setContentsMargins(4, 4, 4, 4);
        bc->setSpacing(10);
        bc->addWidget(new TurnoverSplitBar(fig.amberParts, box));
        auto* legend = new QHBoxLayout;
        for (const auto& [label, pct, c] :
            { std::tuple { "Resignation", fig.resignationPct, colmera::warning },
                std::tuple { "Termination", fig.terminationPct, colmera::danger } }) {
            auto* dot = new QWidget(box);
            dot->setFixedSize(10, 10);
            hrFillLook(dot, c, 5);
            legend->addWidget(dot);
            auto* t = peopleText(
                app::tr(QString::fromLatin1(label)) + QLatin1Char(' ') + QString::number(pct) + QLatin1Char('%'), 12,
                QFont::DemiBold, s.secondaryText, box);
            t->setObjectName(QStringLiteral("legend_") + QString::fromLatin1(label));
            legend->addWidget(t);
            legend->addSpacing(16);
        }
        legend->addStretch();
        bc->addLayout(legend);
        list->addWidget(peopleCard(box, nullptr));
    }

    list->addWidget(turnoverCaption(app::tr(QStringLiteral("Monthly")) + QLatin1Char(' ') + QString::number(_filters.year), host));
    auto* bars = new TurnoverMonthBars(turnoverMonthly(_rows, _filters), _filters.month, nullptr);
    bars->setObjectName(QStringLiteral("monthBars"));
    // _tapMonth rebuilds the screen and clears away these very bars. Queuing the call lets their
    // mouse handler finish its loop first, instead of having the widget removed while it is still
    // running.
    bars->onTap = [self](int m) {
        if (self)
            QMetaObject::invokeMethod(
                self,
                [self, m] {
                    if (self)
                        self->_tapMonth(m);
                },
                Qt::QueuedConnection);
    };
    list->addWidget(peopleCard(bars, nullptr));

    list->addWidget(turnoverCaption(QStringLiteral("By Branch"), host));
    // Also reached when the user clears all reasons or all branches, as an empty selection matches
    // no row. The filter panel above stays, so the choice can be undone.
    if (filtered.empty()) {
        auto* none = peopleText(
            app::tr(QStringLiteral("No leavers match these filters")), 13, QFont::Normal, s.mutedText, host);
        none->setHAlign(Qt::AlignHCenter);
        none->setObjectName(QStringLiteral("noLeavers"));
        list->addWidget(peopleCard(none, nullptr));
    } else {
        for (const TurnoverBranchGroup& g : turnoverByBranch(filtered))
            list->addWidget(_branchRow(g));
    }
    list->addStretch();
    _col->addWidget(peopleScroll(host, this), 1);
}

QUILLORA_REGISTER_SCREEN(TurnoverScreen)

} // namespace app
