/*
 * Draws one month's profit and loss for a single branch or the whole group. A pick in either
 * filter stores the choice and calls _load(), which redraws the screen as loading and sends month
 * and branch to the get_pnl_summary call. The answer is checked, reduced to four base figures and
 * kept in _figures, from which rebuild() derives every result and margin it shows. The branch list
 * comes from a separate read that may end before or after the figures. Bar and body are thrown
 * away and built anew on each rebuild, so lasting state belongs in the fields, not in the widgets.
 */
#include "app/screens/finance/pnl_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/format_finance.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {

double pnlField(const Json& result, const char* name)
{
    const Json& v = rowField(result, name);
    if (v.is_null())
        return 0;
    // The test is on the JSON type, so a number sent as text, such as "1200", is refused as well.
    // The exception leaves readPnlFigures() and makes the load fail, where a silent 0 would look
    // like a real figure.
    if (!v.is_number())
        throw std::runtime_error(std::string("get_pnl_summary: ") + name + " is not a number");
    return v.get<double>();
}

QComboBox* pnlPicker(QWidget* parent, const QString& name)
{
    const auto& s = colmera::scheme();
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setMinimumHeight(38);
    paintField(box, { .ground = s.surface, .ink = s.ink, .border = s.strongLine, .radius = 10, .padding = QStringLiteral("0 10px") });
    return box;
}

// The P&L figures of `month` (at `branchId`, or the whole group).
QCoro::Task<PnlFigures> readPnlFigures(QString month, std::optional<QString> branchId)
{
    Json params = Json::object();
    params["p_month"] = month.toStdString();
    // The whole group is asked for with an explicit JSON null; the parameter is sent in both
    // cases.
    params["p_branch_id"] = branchId ? Json(branchId->toStdString()) : Json(nullptr);
    const QString name = QStringLiteral("get_pnl_summary");
    const Json result = co_await platform::backend::BackendClient::instance().rpc(name, params);
    co_return pnlFiguresOf(result);
}

} // namespace

// --- rules

PnlFigures pnlFiguresOf(const Json& result)
{
    // Checked before the fields are read: a missing field counts as 0, so an answer of the wrong
    // shape could otherwise pass for a month without activity.
    if (!result.is_object())
        throw std::runtime_error("get_pnl_summary did not answer one object");
    PnlFigures f;
    f.revenue = pnlField(result, "revenue");
    f.payroll = pnlField(result, "payroll");
    f.cogs = pnlField(result, "cogs");
    f.opex = pnlField(result, "opex");
    return f;
}

QStringList pnlMonths(const QDate& today)
{
    QStringList out;
    // Counting back from day 1 means addMonths() never has to shorten a day to fit a month. For
    // 2024-03-31 the list runs from "2024-03" back to "2023-04".
    const QDate first(today.year(), today.month(), 1);
    for (int i = 0; i < 12; ++i)
        out << first.addMonths(-i).toString(QStringLiteral("yyyy-MM"));
    return out;
}

QString pnlMarginText(double fraction)
{
    return fmtPercent1(fraction * 100);
}

// --- the screen

PnlScreen::PnlScreen(QWidget* parent)
    : QWidget(parent)
    , _month(platform::clock().nowLocal().date().toString(QStringLiteral("yyyy-MM")))
{
    setObjectName(QStringLiteral("PnlScreen"));
    // rebuild() puts the bar and the body into this column, so it must exist before the first call
    // below.
    _col = screenColumn(this);
    // A QPointer turns null when the screen is destroyed, so a refresh triggered after that does
    // nothing.
    QPointer<PnlScreen> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    // _loading starts out true, so this first pass draws the filters and the loading widget, not a
    // page of zeros.
    rebuild();
    _loadBranches();
    _load();
}

QString PnlScreen::_branchName(const QString& id) const
{
    // "Branch" stands in both for an id that is not in the list, as before the list has arrived,
    // and for a row with a blank name. The rebuild after the list arrives then puts the real name
    // in the subtitle.
    for (const Json& b : _branches)
        if (rowText(b, "id") == id) {
            const QString name = rowText(b, "name");
            return name.isEmpty() ? QStringLiteral("Branch") : name;
        }
    return QStringLiteral("Branch");
}

QString PnlScreen::subtitle() const
{
    return _month + QStringLiteral(" · ")
        + (_branchId ? _branchName(*_branchId) : app::tr(QStringLiteral("All branches")));
}

void PnlScreen::setMonth(const QString& month)
{
    // The field has to be set before _load(), which copies month and branch at its start and
    // redraws the screen itself, so no separate rebuild() is needed here.
    _month = month;
    _load();
}

void PnlScreen::setBranch(const std::optional<QString>& branchId)
{
    _branchId = branchId;
    _load();
}

QCoro::Task<> PnlScreen::_loadBranches()
{
    QPointer<PnlScreen> self(this);
    try {
        auto q = platform::backend::BackendClient::instance().from(QStringLiteral("branches"));
        // Names may repeat, so the id settles the order between equal ones. The limit keeps the
        // first 50 active branches by name.
        q.select(QStringLiteral("id, name"))
            .eq(QStringLiteral("is_active"), true)
            .order(QStringLiteral("name"), platform::backend::SortOrder::Ascending)
            .order(QStringLiteral("id"), platform::backend::SortOrder::Ascending)
            .limit(50);
        const Json rows = co_await q.execute();
        // The screen may have been destroyed while the read was waiting, so no member may be
        // touched before this check.
        if (!self)
            co_return;
        self->_branches = rowsOf(rows);
        // Fits either order of arrival: rebuild() goes by the current _loading and _figures, so it
        // adds the names to a waiting page or to a finished one.
        self->rebuild();
    } catch (...) {
        // The picker then offers "All branches" only.
    }
}

QCoro::Task<LoadOutcome> PnlScreen::_load()
{
    // The loading state is drawn before the read begins, so the figures of the previous choice do
    // not stand under the newly picked month or branch.
    _loading = true;
    rebuild();
    // Only the newest load speaks: an older one's failure is not about what is shown.
    return _loads.run(
        this, [month = _month, branchId = _branchId] { return readPnlFigures(month, branchId); },
        [](PnlScreen& s, PnlFigures figures) {
            // Stored before settleLoad() is handed rebuild(), which reads _figures. The failure
            // callback leaves _figures alone.
            s._figures = std::move(figures);
            settleLoad(&s, s._loading, &PnlScreen::rebuild);
        },
        [](PnlScreen& s, const std::exception_ptr& e) {
            settleLoad(&s, s._loading, &PnlScreen::rebuild,
                failureLine(QStringLiteral("Could not load P&L: "), cashErrorText(e)));
        });
}

void PnlScreen::rebuild()
{
    for (QWidget** w : { &_bar, &_body })
        if (*w) {
            // A pick in one of the pickers leads here while that picker, a child of _body, is
            // still emitting its signal. deleteLater() puts the deletion off until control is back
            // in the event loop; a plain delete would destroy the sender in the middle of its own
            // signal. Taking the widget out of the layout first stops it from holding space until
            // then.
            _col->removeWidget(*w);
            (*w)->deleteLater();
            *w = nullptr;
        }
    _bar = new AppTopBar(QStringLiteral("P & L"), subtitle(), nullptr, this);
    _col->addWidget(_bar);
    const auto& s = colmera::scheme();
    _body = new QWidget(this);
    auto* col = new QVBoxLayout(_body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _col->addWidget(_body, 1);

    // The filter row.
    auto* filters = new QWidget(_body);
    auto* fh = new QHBoxLayout(filters);
    fh->setContentsMargins(16, 10, 16, 6);
    fh->setSpacing(10);
    QPointer<PnlScreen> self(this);
    // The local helpers capture by reference, which works only because they are called before
    // rebuild() returns. The slots connected below outlive this call and therefore capture copies.
    auto labelled = [&](const QString& label, QComboBox* box) {
        auto* v = new QVBoxLayout;
        v->setSpacing(2);
        v->addWidget(revenueText(label, 11, QFont::DemiBold, s.mutedText, filters));
        v->addWidget(box);
        fh->addLayout(v, 1);
    };
    auto* month = pnlPicker(filters, QStringLiteral("monthPicker"));
    for (const QString& m : pnlMonths(platform::clock().nowLocal().date()))
        month->addItem(m, m);
    // findData() gives -1 for a month outside the twelve, and max() turns that into entry 0, so
    // the picker is never left without a selection.
    month->setCurrentIndex(std::max(0, month->findData(_month)));
    // QComboBox emits activated only for a user's pick, not for setCurrentIndex(), so filling the
    // picker starts no load. Picking the entry already shown does emit it, and reads the month
    // again.
    connect(month, &QComboBox::activated, this, [self, month](int i) {
        if (self)
            self->setMonth(month->itemData(i).toString());
    });
    labelled(app::tr(QStringLiteral("Month")), month);
    auto* branch = pnlPicker(filters, QStringLiteral("branchPicker"));
    // This entry carries an invalid QVariant. The slot below tells it from a branch id with
    // isValid() and passes it on as nullopt, the whole group.
    branch->addItem(app::tr(QStringLiteral("All branches")), QVariant());
    for (const Json& b : _branches)
        branch->addItem(rowText(b, "name"), rowText(b, "id"));
    branch->setCurrentIndex(_branchId ? std::max(0, branch->findData(*_branchId)) : 0);
    connect(branch, &QComboBox::activated, this, [self, branch](int i) {
        if (!self)
            return;
        const QVariant v = branch->itemData(i);
        self->setBranch(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
    });
    labelled(app::tr(QStringLiteral("Branch")), branch);
    col->addWidget(filters);

    // The filter row is already in place here, so month and branch can still be changed while a
    // read is running.
    if (_loading) {
        col->addWidget(new LoadingWidget({}, _body), 1);
        return;
    }
    QVBoxLayout* v = nullptr;
    QScrollArea* scroll = plainScrollPage(_body, QMargins(16, 8, 16, 20), 8, &v);
    QWidget* page = v->parentWidget();
    // Shared by both helpers, so the box names number the lines in page order: pnlLine1, pnlLine2,
    // pnlResult3, pnlLine4, pnlLine5, pnlResult6.
    int serial = 0;
    // Costs are held as amounts to subtract, so the sign in front follows the kind of line, given
    // by `income`, and not the number itself.
    auto row = [&](const QString& label, const QColor& color, double amount, bool income) {
        QWidget* box = revenueBox(page, QStringLiteral("pnlLine%1").arg(++serial), s.surface, s.line, 12);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(16, 12, 16, 12);
        h->addWidget(revenueText(app::tr(label), 14, QFont::Normal, s.ink, box), 1);
        auto* value
            = revenueText(fmtLeadSign(income ? QStringLiteral("+") : QStringLiteral("-"), amount) + fmtFinanceWhole(amount), 14,
                QFont::Bold, color, box);
        // Built from the untranslated label, so the object name stays the same in every language.
        value->setObjectName(QStringLiteral("amount_") + label);
        h->addWidget(value);
        v->addWidget(box);
    };
    auto divider = [&](const QString& label, double amount, bool bold) {
        // Breaking even counts as success: only a result below zero is shown in the danger colour.
        const QColor tone = moneySign(amount) >= 0 ? colmera::success : colmera::danger;
        QColor tint = tone;
        // The box is filled with the result's own colour, faintly: about 18% opaque (46 of 255) in
        // the dark scheme and 9% (22 of 255) in the light one.
        tint.setAlpha(s.dark ? 46 : 22);
        QWidget* box = revenueBox(page, QStringLiteral("pnlResult%1").arg(++serial), tint, tint, 12);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(16, 14, 16, 14);
        h->addWidget(
            revenueText(app::tr(label), bold ? 16 : 14, bold ? QFont::ExtraBold : QFont::DemiBold, s.ink, box), 1);
        auto* value = revenueText(fmtFinanceWhole(amount), bold ? 18 : 15, QFont::ExtraBold, tone, box);
        value->setObjectName(QStringLiteral("amount_") + label);
        h->addWidget(value);
        v->addWidget(box);
    };
    // With revenue 1,000, cost of goods 300, payroll 250 and operating expenses 150, gross profit
    // is 700 and net profit 300, and the bars below read 70.0%, 25.0% and 30.0%.
    const PnlFigures& f = _figures;
    row(QStringLiteral("Revenue"), colmera::success, f.revenue, true);
    row(QStringLiteral("Cost of Goods"), colmera::danger, f.cogs, false);
    divider(QStringLiteral("Gross Profit"), f.grossProfit(), false);
    row(QStringLiteral("Payroll"), colmera::danger, f.payroll, false);
    row(QStringLiteral("Operating Expenses"), colmera::danger, f.opex, false);
    divider(QStringLiteral("Net Profit"), f.netProfit(), true);

    QWidget* card = revenueBox(page, QStringLiteral("pnlMargins"), s.surface, s.line, 14);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(16, 14, 16, 14);
    cv->setSpacing(8);
    cv->addWidget(revenueText(app::tr(QStringLiteral("Margin Analysis")), 15, QFont::Bold, s.ink, card));
    auto bar = [&](const QString& label, const QColor& color, double fraction) {
        auto* h = new QHBoxLayout;
        h->addWidget(revenueText(app::tr(label), 13, QFont::Normal, s.secondaryText, card), 1);
        auto* pct = revenueText(pnlMarginText(fraction), 13, QFont::Bold, color, card);
        pct->setObjectName(QStringLiteral("margin_") + label);
        h->addWidget(pct);
        cv->addLayout(h);
        // The track takes thousandths, so 0.25 becomes 250. Only the bar is clamped: payroll of
        // 1,300 on revenue of 1,000 fills it at 1000 while the text beside it still gives 130.0%.
        auto* track = cashProgressTrack(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000)), 6,
            s.dark ? s.raised : colmera::line, color, card);
        cv->addWidget(track);
    };
    bar(QStringLiteral("Gross Margin"), colmera::info, f.grossMargin());
    bar(QStringLiteral("Payroll %"), colmera::warning, f.payrollShare());
    bar(QStringLiteral("Net Margin"), colmera::success, f.netMargin());
    v->addWidget(card);
    v->addStretch();
    col->addWidget(scroll, 1);
}

QUILLORA_REGISTER_SCREEN(PnlScreen)

} // namespace app
