/*
 * Loads six tables from the backend, boils their rows down to one FinanceFigures and draws it as a
 * scrolling page of tiles, attention cards, a revenue chart and module links. The free functions
 * do the date and money rules without touching a widget; the screen only fetches, stores and
 * draws. _load writes _figures or _failure and then has rebuild run, and rebuild picks one body
 * from _loading, _failure and _figures, in that order. The dates of one load come from a single
 * business day, so the query filters and the later sums agree on the same window.
 */
#include "app/screens/finance/finance_screen.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/modules/workspace_module_list.h"
#include "app/screens/modules/workspaces.h"
#include "app/data/finance_reads.h"
#include "app/services/permission_service.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/nav/shell_icon_tile.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "app/widgets/section_title.h"
#include "app/widgets/stat_tile.h"
#include "app/widgets/status_chip.h"
#include "app/widgets/week_bar_chart.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/utils/errors.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace app {

namespace {

// Used by the cheque and approval tiles while their count is not zero.
const QColor& kFinanceOrange = colmera::warning;

platform::ui::TextBlock* financeText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

// The match is exact and case-sensitive. "LOW" has no branch of its own: it takes the info colour,
// as would any other word.
QColor financeSeverityColor(const QString& severity)
{
    if (severity == QLatin1String("HIGH"))
        return colmera::danger;
    if (severity == QLatin1String("MEDIUM"))
        return colmera::warning;
    return colmera::info;
}

// Mutes a tile that has nothing to report: with a danger colour passed in, 0 flags come out grey
// and 3 flags come out red.
QColor financeCountColor(int n, const QColor& on)
{
    return n == 0 ? colmera::mutedText : on;
}

} // namespace

QString financeFmt(double value)
{
    return fmtEgpCompact(value);
}

// Every text here is ISO, the form the query filters and financeFiguresOf compare against. The
// window has to serve both the month-to-date sums and the fourteen day buckets, so it starts at
// whichever needs the older rows. On the 5th, thirteen days back lies in the previous month and
// wins; on the 20th it is only the 7th, so the 1st wins.
FinanceDates financeDatesFor(const QDate& businessDay)
{
    FinanceDates d;
    d.businessDay = businessDay;
    d.today = businessDay.toString(Qt::ISODate);
    d.monthStart = QDate(businessDay.year(), businessDay.month(), 1).toString(Qt::ISODate);
    const QString back13 = businessDay.addDays(-13).toString(Qt::ISODate);
    // Comparing the texts gives the earlier date because ISO dates have fixed-width fields,
    // largest unit first. Another date format would break this minimum.
    d.windowStart = std::min(d.monthStart, back13);
    d.chequeHorizon = businessDay.addDays(30).toString(Qt::ISODate);
    return d;
}

std::array<double, 14> financeDayBuckets(const Rows& sales, const QDate& businessDay)
{
    std::array<double, 14> buckets {};
    for (const Json& row : sales) {
        // Only the first ten characters are parsed, so a value carrying a time after the date
        // still lands on its day.
        const QDate day = QDate::fromString(rowText(row, "date").left(10), Qt::ISODate);
        if (!day.isValid())
            continue;
        // Positive for days gone by, 0 for the business day itself, negative for a row dated
        // later.
        const qint64 back = day.daysTo(businessDay);
        if (back < 0 || back > 13)
            continue;
        // The check above keeps the index within 0 to 13: a row from the business day (back 0)
        // goes to slot 13, one from thirteen days earlier to slot 0. The discount is added back,
        // so the bucket holds revenue before discounts: amount 900 with discount 100 adds 1,000.
        buckets[static_cast<std::size_t>(13 - back)] += rowNumber(row, "amount") + rowNumber(row, "discount_amount");
    }
    return buckets;
}

// Expects rows already narrowed by the queries in _load: petty cash and claims are counted without
// a look at their status, while cheques are still filtered here. Empty lists are fine and leave
// their figures at zero.
FinanceFigures financeFiguresOf(const Rows& sales, const Rows& targets, const Rows& cheques,
    const Rows& pettyCash, const Rows& claims, const Rows& alerts, const FinanceDates& dates)
{
    FinanceFigures f;
    MoneySum revenue, serviceSum;
    for (const Json& row : sales) {
        // The sales rows may reach back before the month for the sake of the day buckets, so older
        // ones are left out of the monthly sums. This is a text comparison; a first-of-month row
        // with a time attached is longer than monthStart, sorts after it and is kept.
        if (rowText(row, "date") < dates.monthStart)
            continue;
        revenue.add(rowNumber(row, "amount")).add(rowNumber(row, "discount_amount"));
        const double service = rowNumber(row, "service");
        // A positive service amount on the row is taken as it stands; otherwise the charge is
        // estimated at 12% of the amount after discount. With amount 1,000, a stored service of 95
        // counts as 95 and a stored 0 counts as 120.
        serviceSum += moneySign(service) > 0 ? service : rowNumber(row, "amount") * 0.12;
    }
    f.revenueMtd = revenue.value();
    f.serviceMtd = serviceSum.value();
    const std::array<double, 14> buckets = financeDayBuckets(sales, dates.businessDay);
    // The fourteen buckets split into two weeks: 0 to 6 are the earlier one, 7 to 13 the one
    // ending on the business day. For i = 0 the bar is bucket 7, six days back; for i = 6 it is
    // bucket 13, the business day. The label uses the same offset, so bars and names must be
    // changed together.
    for (int i = 0; i < 7; ++i) {
        f.week[i] = buckets[static_cast<std::size_t>(7 + i)];
        f.thisWeek += f.week[i];
        f.lastWeek += buckets[static_cast<std::size_t>(i)];
        // Noon stands in for the whole day, because midnight does not exist in some time zones on
        // the day the clocks go forward.
        f.weekLabels[i] = fmtDate(QDateTime(dates.businessDay.addDays(-(6 - i)), QTime(12, 0)), QStringLiteral("ddd"));
    }
    // The target rows of the month are added into one group target. Without rows it stays 0, which
    // _revenueSection reads as "no target set".
    for (const Json& row : targets)
        f.monthTarget += rowNumber(row, "target_amount");
    for (const Json& row : cheques) {
        // Lowercased so that the spelling of the status doesn't matter. Whatever is not one of
        // these three, an empty status included, counts as still due.
        const QString status = rowText(row, "status").toLower();
        if (status == QLatin1String("cleared") || status == QLatin1String("bounced")
            || status == QLatin1String("cancelled"))
            continue;
        ++f.chequesDue;
        f.chequesDueAmount += rowNumber(row, "amount");
    }
    f.pendingPetty = int(pettyCash.size());
    f.pendingClaims = int(claims.size());
    // Petty cash and claims share one amount, matching approvals(), which adds their two counts.
    // The attention card shows that count and this amount side by side.
    for (const Json& row : pettyCash)
        f.pendingApprovalsAmount += rowNumber(row, "amount");
    for (const Json& row : claims)
        f.pendingApprovalsAmount += rowNumber(row, "amount");
    // Each alert row counts once, in one figure at most; both variance types feed the same
    // counter. The types handled here mirror the list in the alerts query of _load, so a new type
    // has to be added in both places.
    for (const Json& row : alerts) {
        const QString type = rowText(row, "type");
        if (type == QLatin1String("card_settlement_variance") || type == QLatin1String("settlement_variance"))
            ++f.settlementVariances;
        else if (type == QLatin1String("signed_unsigned"))
            ++f.unsignedComps;
        else if (type == QLatin1String("void_unsigned"))
            ++f.unsignedVoids;
        else if (type == QLatin1String("signature_fraud"))
            ++f.fraudFlags;
    }
    return f;
}

// The order of these checks is the order of the cards on screen; nothing sorts them later. A zero
// count adds no card, and an empty list makes _needsAttention show its all-clear card. Subtitles
// are translated here, while the action word stays in English until the card is drawn.
QList<FinanceAttention> financeAttentionOf(const FinanceFigures& f)
{
    QList<FinanceAttention> out;
    if (f.unsignedComps > 0)
        out << FinanceAttention { QStringLiteral("HIGH"),
            fmtCount(f.unsignedComps, QStringLiteral("discount/comp receipt(s) unsigned")),
            app::tr(QStringLiteral("Officer signature missing — revenue leakage risk")), QStringLiteral("Review"),
            QStringLiteral("SignedReceiptScreen") };
    if (f.settlementVariances > 0)
        out << FinanceAttention { QStringLiteral("HIGH"),
            fmtCount(f.settlementVariances, QStringLiteral("card settlement variance(s)")),
            app::tr(QStringLiteral("Bank settlement ≠ POS total")), QStringLiteral("Reconcile"),
            QStringLiteral("CardSettlementsScreen") };
    if (f.unsignedVoids > 0)
        out << FinanceAttention { QStringLiteral("MEDIUM"),
            fmtCount(f.unsignedVoids, QStringLiteral("void authorization(s) unsigned")),
            app::tr(QStringLiteral("Voided sales without dual signature")), QStringLiteral("Review"),
            QStringLiteral("VoidReceiptScreen") };
    if (f.fraudFlags > 0)
        out << FinanceAttention { QStringLiteral("HIGH"),
            fmtCount(f.fraudFlags, QStringLiteral("signature-fraud flag(s)")),
            app::tr(QStringLiteral("Discount abuse suspected")), QStringLiteral("Investigate"),
            QStringLiteral("SignedReceiptScreen") };
    // The 30 in the title repeats the horizon set in financeDatesFor; change both together or the
    // card will name a different span from the one that was queried.
    if (f.chequesDue > 0)
        out << FinanceAttention { QStringLiteral("MEDIUM"),
            fmtCount(f.chequesDue, QStringLiteral("cheque(s) due in")) + QLatin1Char(' ')
                + fmtDayCount(30),
            app::tr(QStringLiteral("Total")) + QLatin1Char(' ') + financeFmt(f.chequesDueAmount), QStringLiteral("Cheques"),
            QStringLiteral("ChequesScreen") };
    // One card covers petty cash and expense claims together: 3 petty items and 2 claims read as 5
    // to approve.
    if (f.approvals() > 0)
        out << FinanceAttention { QStringLiteral("LOW"),
            fmtCount(f.approvals(), QStringLiteral("expense/petty-cash item(s) to approve")),
            app::tr(QStringLiteral("Total")) + QLatin1Char(' ') + financeFmt(f.pendingApprovalsAmount), QStringLiteral("Approve"),
            QStringLiteral("PettyCashScreen") };
    return out;
}

// --- the screen

FinanceScreen::FinanceScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FinanceScreen"));
    // Must be set before rebuild runs, since rebuild adds and removes the body through it.
    _col = screenColumn(this);
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(app::tr(QStringLiteral("Refresh")));
    refresh->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Refresh, colmera::scheme().ink, 18));
    refresh->setFixedSize(36, 36);
    refresh->setAutoRaise(true);
    // Turns null once the screen is destroyed, so the button and the refresh action do nothing if
    // triggered after that.
    QPointer<FinanceScreen> self(this);
    connect(refresh, &QToolButton::clicked, this, [self] {
        if (self)
            self->_load();
    });
    _col->addWidget(
        new AppTopBar(QStringLiteral("Finance"), QStringLiteral("Finance Command Center"), refresh, this));
    addAction(new platform::ui::RefreshAction(this, [self] {
        if (self)
            self->_load();
    }));
    // _loading starts out true, so this first pass draws the loading face. The task returned by
    // _load is dropped on purpose: a QCoro task starts at once and runs on without its handle.
    rebuild();
    _load();
}

// Can be started again while an earlier run is still waiting. Until the last await it works on
// locals, then checks that the screen exists and that this run is still the newest before it
// writes a member.
QCoro::Task<> FinanceScreen::_load()
{
    QPointer<FinanceScreen> self(this);
    // The returned number identifies this run. Once a later load has moved _generation on, the
    // comparison after the awaits fails and the older answer is dropped instead of overwriting
    // newer figures.
    const quint64 generation = cashLoadBegins(this, _generation, _loading, &FinanceScreen::rebuild);
    try {
        auto& db = platform::backend::BackendClient::instance();
        // The business day is read once and passed on to the sums, so a day change during the load
        // cannot make the filters and the figures disagree.
        const FinanceDates dates = financeDatesFor(QDate::fromString(cairoBusinessToday(), Qt::ISODate));
        // One read feeds both the month-to-date sums and the fourteen buckets, hence windowStart
        // instead of monthStart as its lower bound.
        auto salesQ = db.from(QStringLiteral("sales"));
        salesQ.select(QStringLiteral("amount, discount_amount, service, date"))
            .gte(QStringLiteral("date"), dates.windowStart)
            .lte(QStringLiteral("date"), dates.today);
        // The period column is matched against the first day of the month, written as an ISO date.
        auto targetsQ = db.from(QStringLiteral("branch_targets"));
        targetsQ.select(QStringLiteral("target_amount"))
            .eq(QStringLiteral("period"), dates.monthStart)
            .limit(50);
        // There is no lower bound on the due date, so open cheques that are already overdue come
        // along too. Their status is sifted in financeFiguresOf.
        auto chequesQ = db.from(QStringLiteral("cheques"));
        chequesQ.select(QStringLiteral("amount, due_date, status"))
            .lte(QStringLiteral("due_date"), dates.chequeHorizon)
            .limit(500);
        auto pettyQ = db.from(QStringLiteral("petty_cash"));
        pettyQ.select(QStringLiteral("amount"))
            .eq(QStringLiteral("status"), QStringLiteral("pending"))
            .limit(500);
        auto claimsQ = db.from(QStringLiteral("expense_claims"));
        claimsQ.select(QStringLiteral("amount"))
            .eq(QStringLiteral("status"), QStringLiteral("pending"))
            .limit(500);
        // Unread means false or null here. A plain test for false would miss the null rows,
        // because in SQL null equals nothing.
        auto alertsQ = db.from(QStringLiteral("alerts"));
        alertsQ.select(QStringLiteral("type"))
            .in(QStringLiteral("type"),
                QStringList { QStringLiteral("signed_unsigned"), QStringLiteral("card_settlement_variance"),
                    QStringLiteral("void_unsigned"), QStringLiteral("settlement_variance"),
                    QStringLiteral("signature_fraud") })
            .orWhere({ platform::backend::Condition::eq(QStringLiteral("is_read"), false),
                platform::backend::Condition::is(
                    QStringLiteral("is_read"), platform::backend::IsValue::Null) })
            .limit(1000);
        // All six start at once; each is awaited in turn.
        // The window's sales pass the backend's 1,000-row cap: they come page by page.
        auto salesT = readAllPages(salesQ);
        auto targetsT = targetsQ.execute();
        auto chequesT = chequesQ.execute();
        auto pettyT = pettyQ.execute();
        auto claimsT = claimsQ.execute();
        auto alertsT = alertsQ.execute();
        // An error in a read surfaces at its await and jumps to the handler below, so _figures is
        // replaced only when all six have answered.
        const Rows sales = co_await std::move(salesT);
        const Json targets = co_await std::move(targetsT);
        const Json cheques = co_await std::move(chequesT);
        const Json petty = co_await std::move(pettyT);
        const Json claims = co_await std::move(claimsT);
        const Json alerts = co_await std::move(alertsT);
        // The pointer is tested first, since the generation can't be read from a screen that is
        // gone.
        if (!self || generation != self->_generation)
            co_return;
        self->_figures = financeFiguresOf(
            sales, rowsOf(targets), rowsOf(cheques), rowsOf(petty), rowsOf(claims), rowsOf(alerts), dates);
        // Cleared before settling, because rebuild would otherwise still find the old failure and
        // draw it in place of the new figures.
        self->_failure.clear();
        settleLoad(self.data(), self->_loading, &FinanceScreen::rebuild);
    } catch (...) {
        const QString why = cashErrorText(std::current_exception());
        // A failure of an overtaken load is dropped as well, so it can't cover the result of a
        // newer one. _figures keeps its earlier content on failure but isn't drawn.
        if (!self || generation != self->_generation)
            co_return;
        self->_failure = failureLine(QStringLiteral("Could not load finance: "), why);
        settleLoad(self.data(), self->_loading, &FinanceScreen::rebuild);
    }
}

// Keeps exactly one body under the top bar: loading face, failure face or the full page. The page
// is built anew from _figures each time, so no tile or card has to be updated in place.
void FinanceScreen::rebuild()
{
    if (_body) {
        _col->removeWidget(_body);
        // Deletion is deferred because the call may come from inside the old body: the retry on
        // the failure face starts _load, which leads back here.
        _body->deleteLater();
        _body = nullptr;
    }
    // Tested before the failure, so a retry shows the loading face even though _failure still
    // holds the last message.
    if (_loading) {
        _body = new LoadingWidget(QStringLiteral("Loading financials…"), this);
        _col->addWidget(_body, 1);
        return;
    }
    if (!_failure.isEmpty()) {
        _body = loadFailureFace(_failure, [this] { _load(); }, this);
        _col->addWidget(_body, 1);
        return;
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("financeBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Has no parent until setWidget hands it to the scroll area, which then owns it and everything
    // on it.
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 24);
    col->setSpacing(10);
    col->addWidget(_financeHealth(page));
    col->addWidget(_needsAttention(page));
    col->addWidget(_revenueSection(page));
    col->addWidget(_modulesByPriority(page));
    col->addStretch();
    scroll->setWidget(page);
    _body = scroll;
    _col->addWidget(_body, 1);
}

void FinanceScreen::_go(const QString& screen)
{
    openScreenNamed(this, screen);
}

QWidget* FinanceScreen::_financeHealth(QWidget* parent)
{
    using platform::ui::Glyph;
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("financeHealth"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(new SectionTitle(QStringLiteral("Finance Health"), nullptr, box));
    const FinanceFigures& f = _figures;
    QPointer<FinanceScreen> self(this);
    // Builds one tile. The English label doubles as the object name, for example "tile_Cheques
    // Due", so rewording a label renames the widget. The tap handler holds its own copies of the
    // pointer and the screen name, as it runs long after this function has returned.
    auto tile
        = [&](const QString& value, const char* label, Glyph icon, const QColor& color, const char* screen) {
              StatTile::Options o;
              const QString target = QString::fromLatin1(screen);
              o.onTap = [self, target] {
                  if (self)
                      self->_go(target);
              };
              auto* t = new StatTile(value, QString::fromLatin1(label), icon, color, o, box);
              t->setObjectName(QStringLiteral("tile_") + QString::fromLatin1(label));
              return static_cast<QWidget*>(t);
          };
    // Control Flags is the sum of variances, unsigned comps, unsigned voids and fraud flags, so
    // the two tiles after it repeat parts of it: 2 variances, 1 comp and 1 void show as 4, 2 and
    // 1. A service charge that isn't positive shows a dash. VAT is a plain 14% of the month's
    // revenue, so 100,000 gives 14,000.
    const QList<QWidget*> tiles {
        tile(financeFmt(f.revenueMtd), "Revenue MTD", Glyph::ArrowUp, colmera::success, "PnlScreen"),
        tile(moneySign(f.serviceMtd) > 0 ? financeFmt(f.serviceMtd) : QStringLiteral("—"), "Service Charge", Glyph::Shop,
            colmera::info, "ServiceChargeScreen"),
        tile(QString::number(f.controlFlags()), "Control Flags", Glyph::Warning,
            financeCountColor(f.controlFlags(), colmera::danger), "IncomeAuditorScreen"),
        tile(QString::number(f.settlementVariances), "Settlement Var.", Glyph::Info,
            financeCountColor(f.settlementVariances, colmera::warning), "CardSettlementsScreen"),
        tile(QString::number(f.unsignedComps), "Unsigned Comps", Glyph::Error,
            financeCountColor(f.unsignedComps, colmera::warning), "SignedReceiptScreen"),
        tile(QString::number(f.chequesDue), "Cheques Due", Glyph::Calendar,
            financeCountColor(f.chequesDue, kFinanceOrange), "ChequesScreen"),
        tile(QString::number(f.approvals()), "Approvals", Glyph::CheckCircle,
            financeCountColor(f.approvals(), kFinanceOrange), "PettyCashScreen"),
        tile(financeFmt(f.revenueMtd * 0.14), "VAT (est.)", Glyph::Clock, colmera::scheme().ink, "VatScreen"),
    };
    col->addWidget(new StatGrid(tiles, 4, 108, 10, box));
    return box;
}

QWidget* FinanceScreen::_needsAttention(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("needsAttention"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(new SectionTitle(QStringLiteral("Needs Attention"), nullptr, box));
    const QList<FinanceAttention> cards = financeAttentionOf(_figures);
    // No card means every count behind the cards is zero, so a single green card takes the place
    // of the list and the function ends here.
    if (cards.isEmpty()) {
        auto* inner = new QWidget;
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(
            new platform::ui::GlyphWidget(platform::ui::Glyph::CheckCircle, colmera::success, 22, inner));
        auto* t
            = financeText(app::tr(QStringLiteral("All clear — no control flags or approvals outstanding.")),
                13, QFont::DemiBold, colmera::success, inner);
        h->addWidget(t, 1);
        // The card's own ground, edged in the success word: a tint of it under the success
        // text falls below a readable contrast.
        AppCard::Options o;
        o.borderColor = colmera::success;
        auto* card = new AppCard(inner, o, box);
        card->setObjectName(QStringLiteral("allClear"));
        col->addWidget(card);
        return box;
    }
    QPointer<FinanceScreen> self(this);
    for (const FinanceAttention& a : cards) {
        // One colour per card, shared by the side bar, the chip, the action word and the chevron.
        const QColor c = financeSeverityColor(a.severity);
        auto* inner = new QWidget;
        auto* h = new QHBoxLayout(inner);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        auto* bar = new QWidget(inner);
        bar->setFixedSize(4, 40);
        // Lets this bare widget draw a background that comes from a style sheet.
        bar->setAttribute(Qt::WA_StyledBackground, true);
        paintRoundedFill(bar, cssColor(c), 2);
        h->addWidget(bar);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(new StatusChip(a.severity, c, inner), 0, Qt::AlignLeading);
        auto* title = financeText(a.title, 13, QFont::Bold, colmera::scheme().ink, inner);
        title->setMaxLines(2);
        texts->addWidget(title);
        if (!a.subtitle.isEmpty()) {
            auto* sub = financeText(a.subtitle, 11, QFont::Normal, colmera::scheme().mutedText, inner);
            sub->setMaxLines(1);
            texts->addWidget(sub);
        }
        h->addLayout(texts, 1);
        h->addWidget(financeText(app::tr(a.action), 12, QFont::Bold, c, inner), 0, Qt::AlignVCenter);
        h->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, c, 16, inner), 0,
            Qt::AlignVCenter);
        AppCard::Options o;
        // Copied out of the card because the list is local to this function, while the tap comes
        // later.
        const QString target = a.screen;
        o.onTap = [self, target] {
            if (self)
                self->_go(target);
        };
        auto* card = new AppCard(inner, o, box);
        // Cards of equal severity share this object name; the two properties below tell them apart
        // by title and by the screen they open.
        card->setObjectName(QStringLiteral("attention_") + a.severity);
        card->setProperty("attentionTitle", a.title);
        card->setProperty("opens", a.screen);
        col->addWidget(card);
    }
    return box;
}

QWidget* FinanceScreen::_revenueSection(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("revenueSection"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(new SectionTitle(QStringLiteral("Revenue · This Month"), nullptr, box));

    auto* hero = new QWidget;
    auto* hv = new QVBoxLayout(hero);
    hv->setContentsMargins(0, 0, 0, 0);
    hv->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::ArrowUp, colmera::greenOnDark, 18, hero));
    top->addWidget(financeText(app::tr(QStringLiteral("Live POS revenue, all branches")), 12, QFont::DemiBold,
                       colmera::darkText, hero),
        1);
    // Skipping the chip when no target is set also keeps the division below away from zero.
    if (_figures.monthTarget > 0) {
        // Revenue of 450,000 against a target of 600,000 reads 75%. The value isn't capped, so
        // 660,000 reads 110%.
        const QString pct
            = wholeText(roundHalfAway(_figures.revenueMtd / _figures.monthTarget * 100))
            + QStringLiteral("% ") + app::tr(QStringLiteral("of target"));
        auto* chip = cashPill(pct, colmera::greenOnDark, hero);
        chip->setObjectName(QStringLiteral("targetChip"));
        top->addWidget(chip);
    }
    hv->addLayout(top);
    auto* headline = financeText(
        withCurrency(fmtNum(_figures.revenueMtd), QLatin1Char(' ')), 26, QFont::Bold, colmera::white, hero);
    headline->setObjectName(QStringLiteral("revenueHeadline"));
    hv->addWidget(headline);
    AppCard::Options ho;
    ho.color = colmera::deepGreen;
    ho.borderColor = colmera::deepGreen;
    col->addWidget(new AppCard(hero, ho, box));

    auto* chartBox = new QWidget;
    auto* cv = new QVBoxLayout(chartBox);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->addWidget(financeText(
        app::tr(QStringLiteral("Revenue — Last 7 Days")), 14, QFont::Bold, colmera::scheme().ink, chartBox));
    // financeFmt is passed along so that the chart can write its amounts in the same compact form
    // as the tiles.
    auto* chart = new WeekBarChart(
        _figures.week, _figures.weekLabels, _figures.thisWeek, _figures.lastWeek, &financeFmt, chartBox);
    chart->setObjectName(QStringLiteral("weekChart"));
    cv->addWidget(chart);
    col->addWidget(new AppCard(chartBox, box));
    return box;
}

QWidget* FinanceScreen::_modulesByPriority(QWidget* parent)
{
    const PermissionService& perms = PermissionService::instance();
    // True while permissions haven't loaded, or when neither a role nor a preview role is set; the
    // list is then left unfiltered.
    const bool everything = !perms.loaded() || (!perms.roleKey() && !perms.previewRoleKey());
    QList<WorkspaceSection> sections;
    // Taken by value, so swapping in the filtered modules changes this copy and leaves the
    // workspace definition as it was.
    for (WorkspaceSection section : workspaceById(QStringLiteral("finance")).sections) {
        QList<ModuleEntry> visible;
        // Entries without a module key are listed for everyone; the others need canView unless the
        // list is unfiltered.
        for (const ModuleEntry& e : section.modules)
            if (!e.moduleKey || everything || perms.canView(*e.moduleKey))
                visible << e;
        section.modules = visible;
        sections << section;
    }
    QPointer<FinanceScreen> self(this);
    WorkspaceModulesLook look;
    look.iconSize = 36;
    QWidget* box = workspaceModulesList(
        sections,
        [self](const ModuleEntry& e) {
            if (self)
                self->_go(e.screen);
        },
        look, parent);
    box->setObjectName(QStringLiteral("financeModules"));
    return box;
}

QUILLORA_REGISTER_SCREEN(FinanceScreen)

} // namespace app
