/*
 * Shows an archive of monthly payroll totals: the picked month's figures, the same month split by
 * branch, and a bar trend of gross pay. Loading takes two steps: _load fetches the monthly
 * summary, orders the month keys newest first and selects the first, then _loadBranches fetches
 * that month's branches. Picking another month, from the combo or from a bar, goes through choose
 * and repeats just the second step. Both steps write their answers into fields and then call
 * rebuild, which redraws the body from those fields. The free functions parse answers and format
 * figures without touching the screen.
 */
#include "app/screens/hr/payroll_history_screen.h"
#include "app/screens/hr/hr_kit.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/hr/people_ui.h"
#include "app/screens/tasks/task_kit.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/widgets/nav/shell_icons.h"
#include "app/widgets/placeholders.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace app {

QUILLORA_REGISTER_SCREEN(PayrollHistoryScreen)

namespace {


// The part after the first dash is the month, so "2025-03" gives 3. A key without a dash, or with
// a month part that is no number, gives 0, which the two callers take as "no month". Larger
// numbers are held at 12, which keeps the month-name lookup within the year.
int payrollHistoryMonthNumber(const QString& key)
{
    const QStringList parts = key.split(QLatin1Char('-'));
    const int m = parts.size() > 1 ? parts[1].toInt() : 0;
    return std::clamp(m, 0, 12);
}

// A bar of the chart that chooses its month when pressed.
class PayrollHistoryBar : public QWidget {
public:
    // The widget keeps a fixed height whatever the month's figure, and the stretch pushes the
    // coloured bar to the bottom, so neighbouring bars share one baseline. The empty space above a
    // short bar belongs to the widget too and can be pressed.
    PayrollHistoryBar(int height, bool on, std::function<void()> tap, QWidget* parent)
        : QWidget(parent)
        , _tap(std::move(tap))
    {
        setFixedHeight(80);
        setCursor(Qt::PointingHandCursor);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(3, 0, 3, 0);
        col->addStretch(1);
        auto* bar = new QWidget(this);
        bar->setFixedHeight(height);
        bar->setAttribute(Qt::WA_StyledBackground);
        hrFillLook(bar, on ? colmera::accent : colmera::withOpacity(colmera::accent, 0.35), 3);
        col->addWidget(bar);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // An empty std::function throws when called, so a bar made without an action ignores the
        // press.
        if (e->button() == Qt::LeftButton && _tap)
            _tap();
    }

private:
    std::function<void()> _tap;
};

} // namespace

// Text is refused even when it looks like a number, such as "1200". The throw ends the parse, so a
// malformed figure reaches the user as a load error naming the column instead of lowering a total
// unnoticed.
double payrollHistoryNumber(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    if (v.is_null())
        return 0;
    if (v.is_number())
        return v.get<double>();
    throw std::runtime_error("the archive holds a figure that is not a number (" + std::string(column) + ")");
}

// The map is local until the end, so a figure that throws in a late row discards the rows read
// before it, and the caller's fields stay as they were.
QMap<QString, PayrollHistoryMonth> payrollHistoryMonths(const Json& answer)
{
    QMap<QString, PayrollHistoryMonth> out;
    if (!answer.is_array())
        return out;
    for (const Json& r : answer) {
        const QString key = rowText(r, "month");
        // A row without a month has no key by which it could be selected or drawn, so it is
        // skipped before its figures are read.
        if (key.isEmpty())
            continue;
        PayrollHistoryMonth m;
        m.gross = payrollHistoryNumber(r, "gross");
        m.net = payrollHistoryNumber(r, "net");
        m.tax = payrollHistoryNumber(r, "tax");
        m.si = payrollHistoryNumber(r, "si");
        m.count = payrollHistoryNumber(r, "emp_count");
        out.insert(key, m);
    }
    return out;
}

// Rows stay in the order of the answer, and two rows naming the same branch stay two entries;
// nothing is sorted or merged here.
QList<PayrollHistoryBranch> payrollHistoryBranches(const Json& answer)
{
    QList<PayrollHistoryBranch> out;
    if (!answer.is_array())
        return out;
    for (const Json& r : answer) {
        PayrollHistoryBranch b;
        b.branch = rowText(r, "branch");
        b.gross = payrollHistoryNumber(r, "gross");
        b.net = payrollHistoryNumber(r, "net");
        b.tax = payrollHistoryNumber(r, "tax");
        b.si = payrollHistoryNumber(r, "si");
        b.staff = int(payrollHistoryNumber(r, "emps"));
        b.revenue = payrollHistoryNumber(r, "revenue");
        out.append(b);
    }
    return out;
}

// With no usable month the name stays empty and the year part of the key is still shown. The zero
// test comes first because peopleMonthName is given months from 1 to 12.
QString payrollHistoryLabel(const QString& key)
{
    const int month = payrollHistoryMonthNumber(key);
    const QString name = month == 0 ? QString() : peopleMonthName(month);
    return name + QLatin1Char(' ') + key.split(QLatin1Char('-')).value(0);
}

// One letter is ambiguous, as March and May share theirs, so the chart also prints the full labels
// of its first and last month.
QString payrollHistoryLetter(const QString& key)
{
    const int month = payrollHistoryMonthNumber(key);
    if (month == 0)
        return {};
    return peopleMonthName(month).left(1);
}

// The size picks the scale: 2,350,000 becomes 2.35 with M, 47,300 becomes 47 with K, and 850 is
// printed whole. Amounts below 1000, negative ones included, take the unscaled form.
QString payrollHistoryFmt(double value)
{
    // Arabic writes the scale as a word ("47 ألف ج.م"), English its letter ("EGP 47K").
    if (value >= 1000000)
        return withCurrencyScaled(QString::number(roundHalfAway(value / 1000000, 2), 'f', 2), QLatin1Char('M'));
    if (value >= 1000)
        return withCurrencyScaled(QString::number(roundHalfAway(value / 1000), 'f', 0), QLatin1Char('K'));
    return withCurrency(QString::number(roundHalfAway(value), 'f', 0), QLatin1Char(' '));
}

// Net 8,140 of gross 10,000 gives 81.4. Writing the test as !(gross > 0) refuses NaN along with
// zero and negative figures, so the division always has a positive divisor.
QString payrollHistoryRate(double gross, double net)
{
    if (!(gross > 0))
        return {};
    return app::tr(QStringLiteral("Effective rate")) + QLatin1Char(' ')
        + QString::number(roundHalfAway(net / gross * 100, 1), 'f', 1) + QStringLiteral("% ")
        + app::tr(QStringLiteral("net"));
}

// Heights are relative to the largest gross among the months shown. With a maximum of 200,000, a
// month of 200,000 gets 64, one of 50,000 gets 16, and one of 5,000 comes to 2 and is raised to 4
// so that it stays visible. When no month has a positive gross the maximum stays 0 and the list is
// empty, which the chart shows as "No data".
QList<int> payrollHistoryBars(
    const QStringList& newestFirst, const QMap<QString, PayrollHistoryMonth>& months)
{
    QStringList keys = newestFirst.mid(0, 12);
    std::reverse(keys.begin(), keys.end());
    double max = 0;
    for (const QString& k : keys)
        max = std::max(max, months.value(k).gross);
    QList<int> out;
    if (max == 0)
        return out;
    for (const QString& k : keys) {
        const double share = max < 0 ? 0 : months.value(k).gross / max;
        out.append(std::clamp(int(roundHalfAway(share * 64)), 4, 64));
    }
    return out;
}

// The frame helpers set _barSlot and _col, which rebuild uses, so they run before it. The refresh
// action repeats the full _load and therefore returns to the newest month.
PayrollHistoryScreen::PayrollHistoryScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PayrollHistoryScreen"));
    QVBoxLayout* outer = hrBarFrame(this, &_barSlot);
    _col = hrFrameBody(this, outer);
    QPointer<PayrollHistoryScreen> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    rebuild();
    _load();
}

// Up to the first co_await this runs inside the caller, so the loading state is drawn at once.
// After that the widget may have been destroyed, hence the QPointer and its test before the
// members are touched again.
QCoro::Task<> PayrollHistoryScreen::_load()
{
    QPointer<PayrollHistoryScreen> self(this);
    _loading = true;
    rebuild();
    try {
        const Json answer = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("payroll_monthly_summary"), Json::object());
        if (!self)
            co_return;
        // Parsing goes into locals first. If a figure throws here, the months, keys and selection
        // of the previous load are still intact.
        QMap<QString, PayrollHistoryMonth> months = payrollHistoryMonths(answer);
        QStringList keys = months.keys();
        // Text order matches time order for keys with a four-digit year and a two-digit month:
        // "2025-11" sorts ahead of "2025-09", and "2024-12" comes after both. The newest month is
        // thus at the front.
        std::sort(keys.begin(), keys.end(), std::greater<QString>());
        self->_months = std::move(months);
        self->_keys = keys;
        self->_selected = keys.isEmpty() ? QString() : keys.front();
    } catch (...) {
        const QString why = taskErrorText(std::current_exception());
        if (!self)
            co_return;
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load payroll history: "), why), colmera::danger);
    }
    // Success and a reported failure both arrive here. After a failed first load nothing is
    // selected, so no branches are requested; after a failed refresh the earlier selection stands
    // and its branches are read again.
    self->_loading = false;
    self->rebuild();
    if (!self->_selected.isEmpty())
        co_await self->_loadBranches(self->_selected);
    // Sent once both steps have ended, whether or not they succeeded. The branch step may have
    // outlived the screen, so self is tested again.
    if (self)
        emit self->loaded();
}

// Each call takes a new generation, and an answer is used only while its number is still current.
// If March is call 7 and February call 8, March's late answer finds 7 against 8 and is dropped, so
// it cannot land under February. The month is passed by value because a reference could dangle
// once the coroutine suspends.
QCoro::Task<> PayrollHistoryScreen::_loadBranches(QString month)
{
    QPointer<PayrollHistoryScreen> self(this);
    const quint64 generation = ++_branchGeneration;
    _branchLoading = true;
    // Clearing first keeps the old month's branches from standing under the new month's heading
    // while the answer is awaited.
    _branches.clear();
    rebuild();
    const QStringList parts = month.split(QLatin1Char('-'));
    Json params = Json::object();
    // "2025-03" is sent as the numbers 2025 and 3. A missing part reads as empty text and becomes
    // 0.
    params["p_yr"] = parts.value(0).toInt();
    params["p_mn"] = parts.value(1).toInt();
    try {
        const Json answer = co_await platform::backend::BackendClient::instance().rpc(
            QStringLiteral("payroll_branch_summary"), params);
        if (!self || generation != self->_branchGeneration)
            co_return;
        self->_branches = payrollHistoryBranches(answer);
    } catch (...) {
        const QString why = taskErrorText(std::current_exception());
        if (!self || generation != self->_branchGeneration)
            co_return;
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not load payroll history: "), why), colmera::danger);
    }
    // An overtaken call has returned before this point, so the flag is cleared by the newest
    // request alone.
    self->_branchLoading = false;
    self->rebuild();
}

void PayrollHistoryScreen::choose(const QString& month)
{
    if (month == _selected)
        return;
    // The selection is set before the request because _loadBranches redraws right away, and that
    // redraw takes the summary, the combo entry and the highlighted bar from _selected.
    _selected = month;
    _loadBranches(month);
}

void PayrollHistoryScreen::rebuild()
{
    const QString subtitle = QString::number(_keys.size()) + QLatin1Char(' ') + app::tr(QStringLiteral("months · legacy import"));
    // The top bar is replaced only when its subtitle, the month count, has changed. Deleting the
    // old one also clears the QPointer, and deleting a null pointer does nothing on the first
    // pass.
    if (!_bar || _barSubtitle != subtitle) {
        delete _bar;
        _barSubtitle = subtitle;
        _bar = new AppTopBar(QStringLiteral("Payroll History"), subtitle, nullptr, this);
        _barSlot->addWidget(_bar);
    }
    taskClearColumn(_col);
    if (_loading) {
        _col->addWidget(new LoadingWidget(app::tr(QStringLiteral("Loading payroll history...")), this), 1);
        return;
    }
    QPointer<PayrollHistoryScreen> self(this);
    auto* picker = new QWidget(this);
    auto* pr = new QHBoxLayout(picker);
    pr->setContentsMargins(16, 10, 16, 4);
    auto* icon = new QLabel(picker);
    icon->setPixmap(shellIconPixmap(QStringLiteral("calendar"), colmera::accentInk(), 18));
    pr->addWidget(icon);
    auto* combo = new QComboBox(picker);
    combo->setObjectName(QStringLiteral("historyMonth"));
    // Each entry carries its raw key as data, so the handler never has to turn a translated label
    // back into a month.
    for (const QString& k : _keys)
        combo->addItem(payrollHistoryLabel(k), k);
    // With nothing selected indexOf gives -1, which leaves the combo without a current entry.
    combo->setCurrentIndex(int(_keys.indexOf(_selected)));
    // activated fires for a choice made by the user and not for setCurrentIndex, so filling the
    // combo during a redraw starts no request.
    connect(combo, &QComboBox::activated, this, [self, combo](int i) {
        if (self)
            self->choose(combo->itemData(i).toString());
    });
    pr->addWidget(combo, 1);
    _col->addWidget(picker);
    QVBoxLayout* c = nullptr;
    auto* scroll = taskScrollColumn(this, 24, 10, &c);
    const QColor muted = colmera::scheme().mutedText;
    auto heading = [&](const QString& t) {
        c->addWidget(peopleText(t, 15, QFont::Bold, colmera::scheme().ink, nullptr));
    };
    // Used for the large summary cards and the small branch cards alike; the caption is 0.6 of the
    // figure's size, so 12 beside 20. Object names use the untranslated label and stay the same in
    // each language.
    auto figure = [](const QString& label, double value, const QColor& colour, qreal size) {
        auto* w = new QWidget;
        auto* col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(2);
        col->addWidget(peopleText(app::tr(label), size * 0.6, QFont::DemiBold, colour, w));
        auto* v = peopleText(payrollHistoryFmt(value), size, QFont::Bold, colour, w);
        v->setObjectName(QStringLiteral("figure:") + label);
        col->addWidget(v);
        return w;
    };
    if (!_selected.isEmpty()) {
        const PayrollHistoryMonth m = _months.value(_selected);
        heading(app::tr(QStringLiteral("Summary")) + QStringLiteral(" · ") + payrollHistoryLabel(_selected));
        auto* grid = new QGridLayout;
        grid->setSpacing(10);
        grid->addWidget(
            peopleCard(figure(QStringLiteral("Gross"), m.gross, colmera::accentInk(), 20), nullptr), 0, 0);
        grid->addWidget(peopleCard(figure(QStringLiteral("Net Pay"), m.net, colmera::success, 20), nullptr), 0, 1);
        grid->addWidget(peopleCard(figure(QStringLiteral("Tax"), m.tax, colmera::warning, 20), nullptr), 1, 0);
        grid->addWidget(
            peopleCard(figure(QStringLiteral("Social Ins."), m.si, colmera::info, 20), nullptr), 1, 1);
        c->addLayout(grid);
        auto* line = new QHBoxLayout;
        auto* people = new QLabel;
        people->setPixmap(shellIconPixmap(QStringLiteral("people"), muted, 16));
        line->addWidget(people);
        auto* count = peopleText(wholeText(m.count) + QLatin1Char(' ') + app::tr(QStringLiteral("employees")), 13,
            QFont::Normal, colmera::scheme().secondaryText, nullptr);
        count->setObjectName(QStringLiteral("historyCount"));
        line->addWidget(count, 1);
        auto* rate
            = peopleText(payrollHistoryRate(m.gross, m.net), 13, QFont::DemiBold, colmera::success, nullptr);
        rate->setObjectName(QStringLiteral("historyRate"));
        line->addWidget(rate);
        c->addLayout(line);
    }
    heading(app::tr(QStringLiteral("By Branch")));
    if (_branchLoading) {
        c->addWidget(new LoadingWidget({}, this));
    } else if (_branches.isEmpty()) {
        c->addWidget(peopleText(app::tr(QStringLiteral("No data")), 13, QFont::Normal, muted, nullptr));
    } else {
        for (const PayrollHistoryBranch& b : _branches) {
            auto* inner = new QWidget;
            auto* col = new QVBoxLayout(inner);
            col->setContentsMargins(0, 0, 0, 0);
            auto* head = new QHBoxLayout;
            head->addWidget(peopleText(b.branch, 14, QFont::Bold, colmera::scheme().ink, inner), 1);
            head->addWidget(peopleText(
                fmtCount(b.staff, QStringLiteral("staff")), 12, QFont::Normal, muted, inner));
            col->addLayout(head);
            auto* figs = new QHBoxLayout;
            figs->addWidget(figure(QStringLiteral("Gross"), b.gross, colmera::accentInk(), 13), 1);
            figs->addWidget(figure(QStringLiteral("Net"), b.net, colmera::success, 13), 1);
            figs->addWidget(figure(QStringLiteral("Tax"), b.tax, colmera::warning, 13), 1);
            figs->addWidget(figure(QStringLiteral("SI"), b.si, colmera::info, 13), 1);
            col->addLayout(figs);
            col->addWidget(peopleText(
                QStringLiteral("⌛ ") + app::tr(QStringLiteral("Salaries % of revenue · from P&L (soon)")), 11,
                QFont::Normal, muted, inner));
            QWidget* card = peopleCard(inner, nullptr);
            card->setObjectName(QStringLiteral("branchCard"));
            c->addWidget(card);
        }
    }
    heading(app::tr(QStringLiteral("Monthly Gross Trend")));
    c->addWidget(peopleCard(_trendChart(), nullptr));
    c->addStretch(1);
    _col->addWidget(scroll, 1);
}

// Without months the widget stays empty; with months but no positive gross it holds a "No data"
// line.
QWidget* PayrollHistoryScreen::_trendChart()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("trendChart"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    if (_keys.isEmpty())
        return w;
    const QList<int> heights = payrollHistoryBars(_keys, _months);
    if (heights.isEmpty()) {
        col->addWidget(peopleText(
            app::tr(QStringLiteral("No data")), 13, QFont::Normal, colmera::scheme().mutedText, w));
        return w;
    }
    // This must cut and reverse the keys exactly as payrollHistoryBars does, because heights[i] is
    // paired with keys[i] by position alone.
    QStringList keys = _keys.mid(0, 12);
    std::reverse(keys.begin(), keys.end());
    auto* bars = new QHBoxLayout;
    auto* letters = new QHBoxLayout;
    QPointer<PayrollHistoryScreen> self(this);
    for (int i = 0; i < keys.size(); ++i) {
        const QString k = keys[i];
        const bool on = k == _selected;
        auto* bar = new PayrollHistoryBar(
            heights[i], on,
            [self, k] {
                if (self)
                    self->choose(k);
            },
            w);
        bar->setObjectName(QStringLiteral("bar:") + k);
        bars->addWidget(bar, 1);
        auto* l = peopleText(payrollHistoryLetter(k), 11, on ? QFont::Bold : QFont::Normal,
            on ? colmera::accentInk() : colmera::scheme().mutedText, w);
        l->setHAlign(Qt::AlignHCenter);
        letters->addWidget(l, 1);
    }
    col->addLayout(bars);
    col->addLayout(letters);
    // The keys now run oldest to newest, so front and back give the span of the chart.
    col->addWidget(peopleText(app::tr(QStringLiteral("Tap bar to select month")) + QStringLiteral(" · ") + payrollHistoryLabel(keys.front())
            + QStringLiteral(" – ") + payrollHistoryLabel(keys.back()),
        11, QFont::Normal, colmera::scheme().mutedText, w));
    return w;
}

} // namespace app
