/*
 * Sums up one month and records it as closed once its checklist allows. _load runs its reads one
 * after another, keeps the results in local variables and moves them to the fields only after the
 * last read, so no half-finished load reaches the page. A successful load sets the first three
 * ticks from its figures; the other five change only through setChecked. rebuild draws the whole
 * page again from the fields. _confirmClose asks the user and _close writes the row; both test
 * canClose first.
 */
#include "app/screens/finance/month_close_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/data/sales_repo.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/pnl_comparison_screen.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/format_finance.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/inventory_ui.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/auth_client.h"
#include "platform/backend/backend_client.h"
#include "platform/core/utf8.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QCheckBox>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

int closeCount(const Rows& rows, std::initializer_list<const char*> statuses)
{
    // A row counts once if its status is exactly one of the given words; case matters. Rows
    // pending, draft and approved against pending and draft give 2.
    return int(std::count_if(rows.begin(), rows.end(), [&](const Json& r) {
        const QString st = rowText(r, "status");
        return std::any_of(
            statuses.begin(), statuses.end(), [&](const char* s) { return st == QLatin1String(s); });
    }));
}

} // namespace

// --- rules

const QStringList& monthCloseItems()
{
    // The order matters: _load and _untickAutomatic reach the first three by position. The English
    // texts are also the keys for checked and setChecked, so a new wording must be carried over
    // wherever an item is looked up.
    static const QStringList items { QStringLiteral("All sales entered and verified"),
        QStringLiteral("Expense claims approved"), QStringLiteral("Purchase invoices matched"),
        QStringLiteral("Petty cash reconciled"), QStringLiteral("Payroll finalized"),
        QStringLiteral("Inventory count completed"), QStringLiteral("Bank reconciliation done"),
        QStringLiteral("VAT computation reviewed") };
    return items;
}

MonthCloseRange monthCloseRange(int year, int month)
{
    // February 2024 gives 2024-02-01, 2024-02-29 and 2024-03-01T00:00:00.000. The last day serves
    // inclusive comparisons on a date; the start of the next month is an exclusive bound for
    // created_at, so an entry late on the 29th is still inside.
    const QDate first(year, month, 1);
    const QDate next = first.addMonths(1);
    return { first.toString(Qt::ISODate), next.addDays(-1).toString(Qt::ISODate),
        next.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000") };
}

QString monthCloseWarning(int pendingClaims, int openOrders)
{
    // A count of zero adds no part, so two zeros give an empty text, which rebuild takes as no
    // warning box.
    QStringList parts;
    if (pendingClaims > 0)
        parts << fmtCount(pendingClaims, QStringLiteral("open expense claims"));
    if (openOrders > 0)
        parts << fmtCount(openOrders, QStringLiteral("open purchase orders"));
    return parts.join(QStringLiteral(" · "));
}

std::pair<int, int> monthCloseStep(int year, int month, int delta)
{
    // Starting from day 1 avoids the shortening addMonths does when the target month has fewer
    // days, and QDate carries the year: January 2024 with delta -1 gives December 2023.
    const QDate d = QDate(year, month, 1).addMonths(delta);
    return { d.year(), d.month() };
}

// --- the screen

MonthCloseScreen::MonthCloseScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MonthCloseScreen"));
    const QDate day = cairoBusinessNow().date();
    _year = day.year();
    _month = day.month();
    for (const QString& item : monthCloseItems())
        _checks.emplace_back(item, false);
    _col = screenColumn(this);
    _col->addWidget(new AppTopBar(
        QStringLiteral("Month Close"), QStringLiteral("Period summary & close checklist"), nullptr, this));
    QPointer<MonthCloseScreen> self(this);
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    rebuild();
    _load();
}

bool MonthCloseScreen::checked(const QString& item) const
{
    for (const auto& [k, v] : _checks)
        if (k == item)
            return v;
    return false;
}

void MonthCloseScreen::setChecked(const QString& item, bool on)
{
    for (auto& [k, v] : _checks)
        if (k == item)
            v = on;
    rebuild();
}

bool MonthCloseScreen::_allChecked() const
{
    return std::all_of(_checks.begin(), _checks.end(), [](const auto& c) { return c.second; });
}

QString MonthCloseScreen::_periodLabel() const
{
    // Noon on the first leaves hours on both sides, so a small shift of time zone in formatting
    // could not land in another month.
    return fmtDate(QDateTime(QDate(_year, _month, 1), QTime(12, 0)), QStringLiteral("MMMM yyyy"));
}

void MonthCloseScreen::_untickAutomatic()
{
    for (int i = 0; i < 3; ++i)
        _checks[std::size_t(i)].second = false;
}

void MonthCloseScreen::previousMonth()
{
    std::tie(_year, _month) = monthCloseStep(_year, _month, -1);
    _load();
}

void MonthCloseScreen::nextMonth()
{
    // The date is read at each tap, so a page left open over the end of a month can move on to the
    // new one; at the current month the tap does nothing.
    const QDate day = cairoBusinessNow().date();
    if (_year == day.year() && _month == day.month())
        return;
    std::tie(_year, _month) = monthCloseStep(_year, _month, 1);
    _load();
}

QCoro::Task<> MonthCloseScreen::_load()
{
    // The screen can be destroyed while a read is waiting, so the pointer is tested after every
    // co_await before a member is touched. The generation number tells this call from later ones,
    // and year and month are copied because the user can page on meanwhile.
    QPointer<MonthCloseScreen> self(this);
    const quint64 generation = ++_generation;
    const int year = _year;
    const int month = _month;
    // Until this load succeeds the ticks the screen sets are not about the month shown.
    _loadedFor.reset();
    _untickAutomatic();
    _loading = true;
    rebuild();
    try {
        const MonthCloseRange range = monthCloseRange(year, month);
        auto& db = platform::backend::BackendClient::instance();
        const double revenue = co_await SalesRepo::revenueBetween(range.first, range.last);
        // Here only the screen's life matters. An overtaken load may go on reading, since it
        // writes nothing until the generation test after the last read.
        if (!self)
            co_return;
        auto claims = db.from(QStringLiteral("expense_claims"));
        claims.select(QStringLiteral("id, amount, status"))
            .gte(QStringLiteral("created_at"), range.first)
            .lt(QStringLiteral("created_at"), range.next);
        const Rows claimRows = co_await readAllPages(claims);
        if (!self)
            co_return;
        Rows approved;
        std::copy_if(claimRows.begin(), claimRows.end(), std::back_inserter(approved),
            [](const Json& r) { return rowText(r, "status") == QLatin1String("approved"); });
        const double approvedSum = financeStrictSum(approved, "amount");
        auto orders = db.from(QStringLiteral("purchase_orders"));
        orders.select(QStringLiteral("id, status"))
            .gte(QStringLiteral("created_at"), range.first)
            .lt(QStringLiteral("created_at"), range.next);
        const Rows orderRows = co_await readAllPages(orders);
        if (!self)
            co_return;
        auto moves = db.from(QStringLiteral("inventory_movements"));
        moves.select(QStringLiteral("id, total_value"))
            .eq(QStringLiteral("movement_type"), QStringLiteral("purchase_receipt"))
            .gte(QStringLiteral("movement_date"), range.first)
            .lte(QStringLiteral("movement_date"), range.last);
        const double purchases = co_await sumAllPages(moves, QStringLiteral("total_value"));
        if (!self)
            co_return;
        auto petty = db.from(QStringLiteral("petty_cash"));
        petty.select(QStringLiteral("id, amount, status"))
            .gte(QStringLiteral("created_at"), range.first)
            .lt(QStringLiteral("created_at"), range.next);
        const Rows pettyRows = co_await readAllPages(petty);
        // A user who pages from March to April in mid-read starts a load with a higher number; the
        // March load then ends here and leaves April's figures and loading flag alone.
        if (!self || generation != self->_generation)
            co_return;
        Rows counted;
        std::copy_if(pettyRows.begin(), pettyRows.end(), std::back_inserter(counted), pnlPettyCashCounts);
        const double pettySum = financeStrictSum(counted, "amount");
        // Only the newest load, of the month still shown, applies.
        self->_revenue = revenue;
        self->_approvedExpenses = approvedSum;
        self->_pendingClaims = closeCount(claimRows, { "pending" });
        self->_openOrders = closeCount(orderRows, { "pending", "draft" });
        self->_purchases = purchases;
        self->_pettyCash = pettySum;
        // Revenue has to be above zero for the first tick, while the other two need a count of
        // zero, so a month with no claims or orders at all passes them.
        self->_checks[0].second = moneySign(revenue) > 0;
        self->_checks[1].second = self->_pendingClaims == 0;
        self->_checks[2].second = self->_openOrders == 0;
        self->_loadedFor = std::make_pair(year, month);
        self->_failure.clear();
        settleLoad(self.data(), self->_loading, &MonthCloseScreen::rebuild);
    } catch (...) {
        // The text is taken first, while the exception is current. A failure of an overtaken load
        // is dropped, so it cannot put its message over a newer month.
        const QString why = cashErrorText(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // The sums keep their old values; clearing _loadedFor is what marks them as not belonging
        // to the month shown.
        self->_loadedFor.reset();
        self->_untickAutomatic();
        self->_failure = failureLine(QStringLiteral("Could not load period data: "), why);
        settleLoad(self.data(), self->_loading, &MonthCloseScreen::rebuild);
    }
}

void MonthCloseScreen::_confirmClose()
{
    if (!canClose())
        return;
    const QString label = _periodLabel();
    if (!platform::ui::confirm(this, QStringLiteral("Close ") + label + QLatin1Char('?'),
            QStringLiteral("This marks ") + label + QStringLiteral(" as closed."),
            app::tr(QStringLiteral("Close Period")), app::tr(QStringLiteral("Cancel"))))
        return;
    _close();
}

QCoro::Task<> MonthCloseScreen::_close()
{
    QPointer<MonthCloseScreen> self(this);
    if (!canClose())
        co_return; // a second tap while the write is in flight, or a month not loaded
    // Raised before the first co_await, so the flag is up before another tap can be handled.
    _closing = true;
    rebuild();
    // Taken before the write, as is the row: should the user page on while it runs, the message
    // still names the month that was written.
    const QString label = _periodLabel();
    try {
        auto& db = platform::backend::BackendClient::instance();
        const auto& session = db.auth().currentSession();
        Json row = Json::object();
        row["year"] = _year;
        row["month"] = _month;
        row["closed_by"] = session.isValid() ? Json(platform::toUtf8(session.userId())) : Json();
        auto q = db.from(QStringLiteral("period_closings"));
        // Conflicts are matched on these three columns, so closing a month a second time updates
        // its row and adds none.
        q.upsert(row, QStringLiteral("tenant_id,year,month"));
        co_await q.execute();
        if (!self)
            co_return;
        // The flag drops before rebuild, so the button is no longer drawn as closing; the signal
        // goes last, when the page is up to date. The failure path keeps the same order.
        self->_closing = false;
        self->rebuild();
        platform::ui::showSnackBar(self, label + QStringLiteral(" closed"), colmera::success);
        emit self->closeFinished(true);
    } catch (...) {
        const QString why = cashErrorText(std::current_exception());
        if (!self)
            co_return;
        self->_closing = false;
        self->rebuild();
        platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not close period: "), why), colmera::danger);
        emit self->closeFinished(false);
    }
}

void MonthCloseScreen::rebuild()
{
    const auto& s = colmera::scheme();
    QVBoxLayout* col = replaceBody(_col, _body, this, false);
    QPointer<MonthCloseScreen> self(this);

    QWidget* periodBar = revenueBox(_body, QStringLiteral("closePeriodBar"), s.surface, s.line, 0);
    auto* ph = new QHBoxLayout(periodBar);
    ph->setContentsMargins(16, 8, 16, 8);
    ph->addStretch();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    auto* prev = new QPushButton(periodBar);
    prev->setObjectName(QStringLiteral("previousMonth"));
    prev->setFlat(true);
    prev->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Back, s.ink, 20, rtl));
    connect(prev, &QPushButton::clicked, this, [self] {
        if (self)
            self->previousMonth();
    });
    ph->addWidget(prev);
    auto* label = revenueText(_periodLabel(), 16, QFont::Bold, s.ink, periodBar);
    label->setObjectName(QStringLiteral("periodLabel"));
    ph->addWidget(label);
    auto* next = new QPushButton(periodBar);
    next->setObjectName(QStringLiteral("nextMonth"));
    next->setFlat(true);
    next->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Forward, s.ink, 20, rtl));
    connect(next, &QPushButton::clicked, this, [self] {
        if (self)
            self->nextMonth();
    });
    ph->addWidget(next);
    ph->addStretch();
    col->addWidget(periodBar);

    // The month bar is already in place here, so the user can go on paging during a load; each
    // step starts a newer one.
    if (_loading) {
        col->addWidget(new LoadingWidget({}, _body), 1);
        return;
    }
    QVBoxLayout* v = nullptr;
    QScrollArea* scroll = plainScrollPage(_body, QMargins(16, 12, 16, 20), 8, &v);
    QWidget* page = v->parentWidget();
    const bool current = figuresCurrent();
    // A failure is shown above the page and not in place of it: the summary stays with dashes and
    // the checklist can still be used.
    if (!_failure.isEmpty())
        v->addWidget(loadFailureFace(_failure, [this] { _load(); }, page));
    v->addWidget(revenueText(app::tr(QStringLiteral("Period Summary")), 15, QFont::Bold, s.ink, page));
    QWidget* summary = revenueBox(page, QStringLiteral("closeSummary"), s.surface, s.line, 12);
    auto* sv = new QVBoxLayout(summary);
    sv->setContentsMargins(16, 10, 16, 10);
    // Captures by reference, which holds because it is called only within this function. The
    // object name uses the untranslated label, so it is the same in either language.
    auto summaryLine = [&](const QString& lbl, const QColor& color, double amount, bool bold) {
        auto* h = new QHBoxLayout;
        h->addWidget(revenueText(app::tr(lbl), 14, bold ? QFont::Bold : QFont::Normal, s.ink, summary), 1);
        // A month whose newest load did not succeed shows no figure rather than a stale one.
        auto* value = revenueText(current ? fmtFinanceCents(amount) : QStringLiteral("—"), 14,
            bold ? QFont::Bold : QFont::DemiBold, color, summary);
        value->setObjectName(QStringLiteral("summary_") + lbl);
        h->addWidget(value);
        sv->addLayout(h);
    };
    summaryLine(QStringLiteral("Revenue"), invInk(colmera::accent), _revenue, false);
    summaryLine(QStringLiteral("Approved Expenses"), colmera::danger, _approvedExpenses, false);
    summaryLine(QStringLiteral("Purchase Receipts"), colmera::warning, _purchases, false);
    summaryLine(QStringLiteral("Petty Cash Used"),
        s.secondaryText, _pettyCash, false);
    auto* rule = new QFrame(summary);
    rule->setFrameShape(QFrame::HLine);
    paintInk(rule, s.line);
    sv->addWidget(rule);
    // Petty cash is listed but not subtracted: revenue 100000, approved expenses 12000 and
    // purchases 35000 give 53000 whatever petty cash holds.
    const double gross = MoneySum().add(_revenue).subtract(_approvedExpenses).subtract(_purchases).value();
    summaryLine(
        QStringLiteral("Gross Contribution"), moneySign(gross) >= 0 ? colmera::success : colmera::danger, gross, true);
    v->addWidget(summary);

    // Counts of an earlier month must not warn about this one, so they are passed on only when the
    // figures are current.
    const QString warning = current ? monthCloseWarning(_pendingClaims, _openOrders) : QString();
    if (!warning.isEmpty()) {
        QWidget* box = revenueBox(
            page, QStringLiteral("closeWarning"), colmera::withOpacity(colmera::warning, 0.12),
            colmera::withOpacity(colmera::warning, 0.45), 10);
        auto* wh = new QHBoxLayout(box);
        wh->setContentsMargins(12, 10, 12, 10);
        auto* icon = new QLabel(box);
        icon->setPixmap(platform::ui::glyphIcon(platform::ui::Glyph::Warning, colmera::warning, 20)
                            .pixmap(20, 20));
        wh->addWidget(icon);
        auto* wt = revenueText(warning, 13, QFont::DemiBold, s.ink, box);
        wt->setObjectName(QStringLiteral("warningText"));
        wh->addWidget(wt, 1);
        v->addWidget(box);
    }

    auto* head = new QHBoxLayout;
    head->addWidget(revenueText(app::tr(QStringLiteral("Close Checklist")), 15, QFont::Bold, s.ink, page), 1);
    const int ticked
        = int(std::count_if(_checks.begin(), _checks.end(), [](const auto& c) { return c.second; }));
    head->addWidget(revenueText(
        QStringLiteral("%1/%2").arg(ticked).arg(_checks.size()), 13, QFont::DemiBold, colmera::scheme().mutedText, page));
    v->addLayout(head);
    QWidget* list = revenueBox(page, QStringLiteral("closeChecklist"), s.surface, s.line, 12);
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(12, 6, 12, 6);
    for (const auto& [item, on] : _checks) {
        auto* box = new QCheckBox(app::tr(item), list);
        box->setObjectName(QStringLiteral("check_") + item);
        // Set before toggled is connected; the other way round, drawing a ticked box would call
        // setChecked, which rebuilds the page and draws the box again without end.
        box->setChecked(on);
        paintCheckBox(box, s.ink, colmera::accent, QStringLiteral("padding:8px 0;font-size:14px;"));
        const QString key = item;
        // setChecked rebuilds the page this box belongs to. Queuing the call lets the box finish
        // its own signal first. The screen is tested again on delivery because it may be gone by
        // then, and the key is a copy since item refers into _checks.
        connect(box, &QCheckBox::toggled, this, [self, key](bool state) {
            if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self, key, state] {
                        if (self)
                            self->setChecked(key, state);
                    },
                    Qt::QueuedConnection);
        });
        lv->addWidget(box);
    }
    v->addWidget(list);

    const bool ready = canClose();
    // Three texts for one button: canClose decides first, and only when it refuses does _closing
    // choose between the write in progress and the unfinished list.
    auto* button = new QPushButton(app::tr(ready
            ? QStringLiteral("Close Period")
            : (_closing ? QStringLiteral("Closing…") : QStringLiteral("Complete all checklist items first"))),
        page);
    button->setObjectName(QStringLiteral("closePeriod"));
    button->setMinimumHeight(48);
    button->setEnabled(ready);
    button->setIcon(
        platform::ui::glyphIcon(platform::ui::Glyph::Check, ready ? colmera::white : colmera::scheme().mutedText, 18));
    paintChip(button, ready ? colmera::fillUnderWhite(colmera::success) : s.raised,
        ready ? colmera::white : colmera::scheme().mutedText, QColor(), 12, QStringLiteral("font-weight:700;"));
    connect(button, &QPushButton::clicked, this, [self] {
        if (self)
            self->_confirmClose();
    });
    v->addWidget(button);
    v->addStretch();
    col->addWidget(scroll, 1);
}

QUILLORA_REGISTER_SCREEN(MonthCloseScreen)

} // namespace app
