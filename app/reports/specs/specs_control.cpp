/*
 * Defines five control reports on discounts, voids, signed receipts, card settlements and counted
 * cash, as specs with a run operation each. A run reads rows from the backend and passes them to a
 * result builder, which adds the derived cells and works out the headline figures, charts and
 * notes. Discounts, voids and signed receipts read the same ReportRepo::discounts answer and use
 * different parts of it. The builders do no reading themselves, so they can be called with
 * ready-made rows. A column's key must name a field that the backend sends or the builder adds,
 * such as rate, flag, card_share or branch_name.
 */
#include "app/reports/specs/specs_control.h"

#include "app/data/finance_reads.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"

#include <QDateTime>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace app {

namespace {

// Pounds by which card slips may exceed what the POS charged before the day is "Over POS".
constexpr double kControlOverPosSlack = 50;

const FilterSet& controlFilters()
{
    static const FilterSet f { FilterKind::dates, FilterKind::branches, FilterKind::search };
    return f;
}

ReportSpec controlSpec(
    const char* id, const char* group, const char* title, const char* description, platform::ui::Glyph icon)
{
    ReportSpec s;
    s.id = QString::fromLatin1(id);
    s.group = QString::fromLatin1(group);
    s.title = QString::fromUtf8(title);
    s.description = QString::fromUtf8(description);
    s.icon = icon;
    s.order = 2;
    s.filters = controlFilters();
    s.defaultPreset = DatePreset::last30;
    // The run hands back all its rows in one result and the table pages them itself, 50 at a time:
    // 120 rows make three pages. This is why the run functions leave their page argument unnamed.
    s.serverPaged = false;
    s.pageSize = 50;
    return s;
}

// The width comes before accountantOnly here, the reverse of specColumn. Mixing them up still
// compiles, since bool and double convert into each other, and would give a hidden column or a
// width of 1.
ReportColumn controlCol(const char* key, const char* label, ColType type, TotalMode total = TotalMode::none,
    double width = 0, bool accountantOnly = false)
{
    ReportColumn c;
    c.key = QString::fromLatin1(key);
    c.label = QString::fromUtf8(label);
    c.type = type;
    c.total = total;
    c.width = width;
    c.accountantOnly = accountantOnly;
    c.sortable = true;
    return c;
}

ReportMetricDef controlDef(const char* name, const char* definition, const char* formula)
{
    // The texts hold signs such as ÷, Σ and ≤, which reading them as Latin-1 would garble.
    return { QString::fromUtf8(name), QString::fromUtf8(definition), QString::fromUtf8(formula) };
}

QString controlCount(double n)
{
    return fmtNum(n);
}

ReportKpi controlKpi(const char* label, QString value, std::optional<QColor> color = std::nullopt,
    std::optional<QString> sub = std::nullopt)
{
    ReportKpi k;
    k.label = QString::fromUtf8(label);
    k.value = std::move(value);
    k.color = color;
    k.sub = std::move(sub);
    return k;
}

// No rows give 0, so callers that divide by a sum test it first.
double controlSum(const Rows& rows, std::string_view key)
{
    double s = 0;
    for (const Json& r : rows)
        s += rowNumber(r, key);
    return s;
}

// Copies of the rows with their flag text added.
Rows controlFlagged(const Rows& rows, int* flaggedCount)
{
    // The flag column shows a text, while the backend sends is_flagged; the text goes into a copy
    // and the caller's rows stay as they are.
    Rows out;
    out.reserve(rows.size());
    int flagged = 0;
    for (const Json& r : rows) {
        Json copy = r;
        copy["flag"] = controlFlagText(r).toStdString();
        // Counted from the field and not from the text, which depends on the language.
        flagged += rowFlag(r, "is_flagged");
        out.push_back(std::move(copy));
    }
    // A caller that does not need the count may pass null.
    if (flaggedCount)
        *flaggedCount = flagged;
    return out;
}

// One bar per row in the backend's order.
ReportChart controlChartOf(
    const char* title, const Rows& rows, std::string_view labelKey, std::string_view valueKey)
{
    ReportChart c;
    c.title = QString::fromUtf8(title);
    // Labels and values grow in step, so the label at a position belongs to the value at the same
    // position.
    for (const Json& r : rows) {
        c.labels << rowText(r, labelKey);
        c.values << rowNumber(r, valueKey);
    }
    return c;
}

// The filters come by reference and are used by a coroutine, which holds because controlRun keeps
// its copy alive until this task is done.
QCoro::Task<ReportResult> controlRunDiscounts(const ReportFilters& f, ReportView, int)
{
    const ReportDiscounts d = co_await ReportRepo::discounts(f);
    co_return controlDiscountsResult(d.daily);
}

QCoro::Task<ReportResult> controlRunVoids(const ReportFilters& f, ReportView, int)
{
    const ReportDiscounts d = co_await ReportRepo::discounts(f);
    co_return controlVoidsResult(d);
}

QCoro::Task<ReportResult> controlRunSignedReceipts(const ReportFilters& f, ReportView, int)
{
    const ReportDiscounts d = co_await ReportRepo::discounts(f);
    co_return controlSignedReceiptsResult(d);
}

QCoro::Task<ReportResult> controlRunPayments(const ReportFilters& f, ReportView, int)
{
    const Rows rows = co_await ReportRepo::payments(f);
    co_return controlPaymentsResult(rows);
}

QCoro::Task<ReportResult> controlRunCash(const ReportFilters& f, ReportView, int)
{
    const Rows rows = co_await controlReadAudits(f);
    co_return controlCashResult(rows);
}

// The run operations copy their filters in: the screen's value may be replaced while a
// run is awaiting the backend.
ReportSpec::Run controlRun(QCoro::Task<ReportResult> (*run)(const ReportFilters&, ReportView, int))
{
    // The captured pointer is read before the first suspension. Code added after the await should
    // not use captures, because they live in the std::function and not in the coroutine's frame.
    return [run](const ReportFilters& f, ReportView v, int page) -> QCoro::Task<ReportResult> {
        const ReportFilters filters = f;
        ReportResult r = co_await run(filters, v, page);
        co_return r;
    };
}

ReportSpec controlDiscountsSpec()
{
    ReportSpec s = controlSpec("discounts", "discounts", "Discounts",
        "POS discounts given per branch and day, as a share of gross sales.", platform::ui::Glyph::ArrowDown);
    // The rate has no total because shares of different gross figures do not add up; the rate over
    // all rows is a headline figure of controlDiscountsResult.
    s.columns = {
        controlCol("date", "Date", ColType::date, TotalMode::none, 120),
        controlCol("branch_name", "Branch", ColType::text, TotalMode::none, 180),
        controlCol("gross", "Gross", ColType::money, TotalMode::sum),
        controlCol("discount", "Discount", ColType::money, TotalMode::sum),
        controlCol("rate", "Discount %", ColType::pct, TotalMode::none, 100),
    };
    s.metricDefs = {
        controlDef("Discount", "Money given back to guests at the till, as reported by the POS for the day.",
            "discount = sales.discount_amount"),
        controlDef("Discount %", "Discount as a share of gross (list-price) sales.",
            "rate = discount ÷ gross × 100"),
    };
    s.run = controlRun(&controlRunDiscounts);
    return s;
}

ReportSpec controlVoidsSpec()
{
    ReportSpec s = controlSpec("voids", "discounts", "Void Authorisations",
        "Every void logged in Revenue Control, with amount, reason and whether it carries the required signatures.",
        platform::ui::Glyph::Warning);
    // The flag cell is filled in by controlFlagged; without that step the column would stay blank.
    s.columns = {
        controlCol("date", "Date", ColType::date, TotalMode::none, 120),
        controlCol("branch_name", "Branch", ColType::text, TotalMode::none, 170),
        controlCol("item_name", "Item", ColType::text, TotalMode::none, 180),
        controlCol("item_type", "Type", ColType::text, TotalMode::none, 100),
        controlCol("amount", "Amount", ColType::money, TotalMode::sum),
        controlCol("reason", "Reason", ColType::text, TotalMode::none, 200),
        controlCol("signatures_count", "Signatures", ColType::int_, TotalMode::none, 90),
        controlCol("flag", "Flagged", ColType::text, TotalMode::none, 90),
        controlCol("status", "Status", ColType::text, TotalMode::none, 100, true),
    };
    s.metricDefs = {
        controlDef("Void",
            "An item removed from a check after it was ordered, logged with photo and signatures in Revenue Control.",
            "source = void_authorizations"),
        controlDef(
            "Flagged", "Marked by the AI review or a manager as needing a look.", "flagged = is_flagged"),
    };
    s.run = controlRun(&controlRunVoids);
    return s;
}

ReportSpec controlSignedReceiptsSpec()
{
    ReportSpec s = controlSpec("signed_receipts", "discounts", "Signed & Comp Receipts",
        "Officer, hospitality and discount receipts signed off at the branch, by type and signer.",
        platform::ui::Glyph::CheckCircle);
    s.columns = {
        controlCol("date", "Date", ColType::date, TotalMode::none, 120),
        controlCol("branch_name", "Branch", ColType::text, TotalMode::none, 170),
        controlCol("receipt_type", "Type", ColType::text, TotalMode::none, 110),
        controlCol("signer_name", "Signed by", ColType::text, TotalMode::none, 160),
        controlCol("signer_company", "Company", ColType::text, TotalMode::none, 140, true),
        controlCol("check_amount", "Check", ColType::money, TotalMode::sum),
        controlCol("discount_amount", "Discount", ColType::money, TotalMode::sum),
        controlCol("signatures_count", "Signatures", ColType::int_, TotalMode::none, 90),
        controlCol("flag", "Flagged", ColType::text, TotalMode::none, 90),
        controlCol("review_outcome", "Review", ColType::text, TotalMode::none, 110, true),
    };
    s.metricDefs = {
        controlDef("Check", "The full value of the check the receipt covers.",
            "check = signed_receipts.check_amount"),
        controlDef("Discount", "The part of the check written off (discount receipts only).",
            "discount = signed_receipts.discount_amount"),
    };
    s.run = controlRun(&controlRunSignedReceipts);
    return s;
}

ReportSpec controlPaymentsSpec()
{
    ReportSpec s = controlSpec("payments", "payments", "Card Settlements vs POS",
        "Scanned card-terminal settlements per network against what the POS charged that day; the remainder is implied cash and other tenders.",
        platform::ui::Glyph::Check);
    // The zero width of the network columns asks for the default and is there to reach the
    // accountantOnly argument behind it. The card_share and status cells are worked out in
    // controlPaymentsResult.
    s.columns = {
        controlCol("date", "Date", ColType::date, TotalMode::none, 120),
        controlCol("branch_name", "Branch", ColType::text, TotalMode::none, 170),
        controlCol("charged", "POS charged", ColType::money, TotalMode::sum),
        controlCol("card_total", "Cards (slips)", ColType::money, TotalMode::sum),
        controlCol("card_share", "Card %", ColType::pct, TotalMode::none, 80),
        controlCol("visa", "Visa", ColType::money, TotalMode::sum, 0, true),
        controlCol("mastercard", "Mastercard", ColType::money, TotalMode::sum, 0, true),
        controlCol("meeza", "Meeza", ColType::money, TotalMode::sum, 0, true),
        controlCol("amex", "Amex", ColType::money, TotalMode::sum, 0, true),
        controlCol("other_card", "Other cards", ColType::money, TotalMode::sum, 0, true),
        controlCol("other_implied", "Cash & other (implied)", ColType::money, TotalMode::sum, 150),
        controlCol("slips", "Slips", ColType::int_, TotalMode::sum, 70),
        controlCol("status", "Status", ColType::text, TotalMode::none, 120),
    };
    // The 50 EGP in the status text is typed in, so a change of kControlOverPosSlack does not
    // reach it.
    s.metricDefs = {
        controlDef("POS charged",
            "What the POS billed after discounts (the figure a settlement should reconcile to).",
            "charged = sales.amount"),
        controlDef("Cards (slips)", "Sum of the scanned terminal settlement slips for the day, all networks.",
            "cards = Σ card_settlements.card_total"),
        controlDef("Cash & other (implied)",
            "POS charged minus card slips. NOT a cash count — the POS does not report tenders; this is what must have been paid by cash, vouchers or platforms.",
            "implied = charged − cards"),
        controlDef("Status",
            "Reconciled = POS > 0 and cards ≤ POS + 50 EGP (server job); Over POS = cards exceed POS sales; No slip = nothing scanned.",
            "reconciled = card_settlements.reconciled"),
    };
    s.run = controlRun(&controlRunPayments);
    return s;
}

ReportSpec controlCashSpec()
{
    ReportSpec s = controlSpec("cash_reconciliation", "payments", "Cash Reconciliation",
        "Income-audit entries: POS revenue against the cash actually counted, with the variance.",
        platform::ui::Glyph::Calendar);
    // Apart from branch_name, these keys are fields named in the select of controlReadAudits; a
    // further column needs its field added there too.
    s.columns = {
        controlCol("date", "Date", ColType::date, TotalMode::none, 120),
        controlCol("branch_name", "Branch", ColType::text, TotalMode::none, 170),
        controlCol("apex_revenue", "POS revenue", ColType::money, TotalMode::sum),
        controlCol("actual_cash", "Cash counted", ColType::money, TotalMode::sum),
        controlCol("variance", "Variance", ColType::money, TotalMode::sum),
        controlCol("status", "Status", ColType::text, TotalMode::none, 110),
        controlCol("notes", "Notes", ColType::text, TotalMode::none, 220, true),
    };
    s.metricDefs = {
        controlDef("Variance", "Cash counted minus POS revenue, as entered by the income auditor.",
            "variance = income_audits.variance"),
    };
    s.run = controlRun(&controlRunCash);
    return s;
}

} // namespace

const std::vector<ReportSpec>& kControlSpecs()
{
    // Built on the first call and kept until the program ends, so references and pointers to the
    // specs stay valid.
    static const std::vector<ReportSpec> specs { controlDiscountsSpec(), controlVoidsSpec(),
        controlSignedReceiptsSpec(), controlPaymentsSpec(), controlCashSpec() };
    return specs;
}

QString controlFlagText(const Json& row)
{
    return rowFlag(row, "is_flagged") ? tl(QStringLiteral("Yes")) : QString();
}

// The order of the tests decides. Without slips the answer is "No slip" even if the row is marked
// reconciled, and that mark in turn outweighs the amounts. For the rest, 1,000 charged with 1,050
// on cards is still "Awaiting check", as the slack must be exceeded; 1,051 is "Over POS". The
// result is an English code that the caller compares and translates.
QString controlSettlementStatus(const Json& row)
{
    if (rowNumber(row, "slips") == 0)
        return QStringLiteral("No slip");
    if (rowFlag(row, "reconciled"))
        return QStringLiteral("Reconciled");
    if (rowNumber(row, "card_total") > rowNumber(row, "charged") + kControlOverPosSlack)
        return QStringLiteral("Over POS");
    return QStringLiteral("Awaiting check");
}

ReportResult controlDiscountsResult(const Rows& daily)
{
    ReportResult r;
    r.rows.reserve(daily.size());
    for (const Json& d : daily) {
        Json copy = d;
        const double gross = rowNumber(d, "gross");
        // A discount of 50 on a gross of 400 gives 12.5. A gross of zero gives a null cell, not an
        // infinite or undefined number.
        copy["rate"] = gross != 0 ? Json(rowNumber(d, "discount") / gross * 100) : Json(nullptr);
        r.rows.push_back(std::move(copy));
    }
    // Largest discount first; the stable sort leaves rows with equal discounts in the order they
    // came in.
    std::stable_sort(r.rows.begin(), r.rows.end(),
        [](const Json& a, const Json& b) { return rowNumber(a, "discount") > rowNumber(b, "discount"); });

    const double g = controlSum(r.rows, "gross");
    const double d = controlSum(r.rows, "discount");
    const auto withDiscount = std::count_if(
        r.rows.begin(), r.rows.end(), [](const Json& row) { return rowNumber(row, "discount") > 0; });
    r.kpis.push_back(controlKpi("Discount given", fmtEgp(d)));
    // Sum over sum, so large days weigh more: 10 off 100 and 10 off 900 make 20 of 1,000, which is
    // 2%, where the mean of the two daily rates would be about 5.6%.
    r.kpis.push_back(
        controlKpi("Discount rate", g != 0 ? fmtNum(d / g * 100, 2) + QLatin1Char('%') : noValue()));
    r.kpis.push_back(controlKpi("Gross sales", fmtEgp(g)));
    r.kpis.push_back(controlKpi("Branch-days with discounts",
        QString::number(qint64(withDiscount)) + QStringLiteral(" / ")
            + QString::number(qint64(r.rows.size()))));

    // Discount by day, all branches together, dates in text order.
    QMap<QString, double> byDate;
    // The rows are in discount order by now, so the map brings the days back into order by its
    // sorted keys. A new key starts at 0, and the branches of one day add up under it.
    for (const Json& row : r.rows)
        byDate[rowText(row, "date")] += rowNumber(row, "discount");
    // A single day would give a chart of one bar, which says no more than the headline figure.
    if (byDate.size() >= 2) {
        ReportChart c;
        c.title = QStringLiteral("Discount by day");
        for (auto it = byDate.cbegin(); it != byDate.cend(); ++it) {
            // The first ten characters hold the day even when a time follows. A key that does not
            // read as a date is shown as it stands, so its value is not lost from the chart.
            const QDate day = QDate::fromString(it.key().left(10), Qt::ISODate);
            // Noon keeps clear of midnight, which a clock change can skip on some days.
            c.labels << (day.isValid() ? fmtDate(QDateTime(day, QTime(12, 0)), QStringLiteral("d MMM"))
                                       : it.key());
            c.values << it.value();
        }
        r.charts.push_back(std::move(c));
    }
    r.notes << QStringLiteral("The POS reports one discount total per branch-day; there is no per-order or per-reason breakdown in the feed.");
    return r;
}

// The count, amount and flags come from the single voids, while the top reason and the chart come
// from the summaries delivered beside them; nothing here checks that the two agree.
ReportResult controlVoidsResult(const ReportDiscounts& d)
{
    ReportResult r;
    int flagged = 0;
    r.rows = controlFlagged(d.voidRows, &flagged);
    r.kpis.push_back(controlKpi("Voids", controlCount(double(r.rows.size()))));
    r.kpis.push_back(controlKpi("Amount voided", fmtEgp(controlSum(r.rows, "amount"))));
    r.kpis.push_back(controlKpi("Flagged", controlCount(flagged),
        flagged >= 1 ? std::optional<QColor>(colmera::danger) : std::nullopt));
    if (d.voidsByReason.empty()) {
        r.kpis.push_back(controlKpi("Top reason", noValue()));
    } else {
        // The first entry is taken as the top one without sorting, so the figure relies on the
        // list arriving with the leading reason in front.
        const Json& top = d.voidsByReason.front();
        r.kpis.push_back(controlKpi("Top reason", rowText(top, "reason"), std::nullopt,
            controlCount(rowNumber(top, "count")) + QLatin1Char(' ') + tl(QStringLiteral("voids"))));
    }
    // A comparison needs two branches, so a result for one branch has no chart.
    if (d.voidsByBranch.size() >= 2)
        r.charts.push_back(
            controlChartOf("Amount voided by branch", d.voidsByBranch, "branch_name", "amount"));
    r.notes << QStringLiteral(
        "Voids are those LOGGED by branch staff in Revenue Control; the POS feed carries no void records.");
    return r;
}

// Built like the voids, with two differences: the flagged count stays uncoloured however high it
// is, and the chart appears from one receipt type on.
ReportResult controlSignedReceiptsResult(const ReportDiscounts& d)
{
    ReportResult r;
    int flagged = 0;
    r.rows = controlFlagged(d.compRows, &flagged);
    r.kpis.push_back(controlKpi("Receipts", controlCount(double(r.rows.size()))));
    r.kpis.push_back(controlKpi("Check value", fmtEgp(controlSum(r.rows, "check_amount"))));
    r.kpis.push_back(controlKpi("Discount written off", fmtEgp(controlSum(r.rows, "discount_amount"))));
    r.kpis.push_back(controlKpi("Flagged", controlCount(flagged)));
    if (!d.comps.empty())
        r.charts.push_back(
            controlChartOf("Check value by receipt type", d.comps, "receipt_type", "check_amount"));
    return r;
}

ReportResult controlPaymentsResult(const Rows& rows)
{
    ReportResult r;
    r.rows.reserve(rows.size());
    // c and k run over all rows, cSlip and kSlip over those with a slip. The card share uses the
    // second pair: with two days of 1,000 charged and one slip of 600, it is 60%, where all days
    // together would give 30% and count the missing slip as no card sales.
    double c = 0, k = 0, cSlip = 0, kSlip = 0;
    int slipDays = 0, over = 0;
    for (const Json& row : rows) {
        Json copy = row;
        const double charged = rowNumber(row, "charged");
        const double cards = rowNumber(row, "card_total");
        copy["card_share"] = charged != 0 ? Json(cards / charged * 100) : Json(nullptr);
        const QString code = controlSettlementStatus(row);
        // The code is kept beside its translation, so the row can still be told apart by status
        // whatever language the visible cell is in.
        copy["_status"] = code.toStdString();
        copy["status"] = tl(code).toStdString();
        c += charged;
        k += cards;
        if (rowNumber(row, "slips") > 0) {
            ++slipDays;
            cSlip += charged;
            kSlip += cards;
        }
        // Compares the code and not the translated cell, which would match in English alone.
        over += code == QLatin1String("Over POS");
        r.rows.push_back(std::move(copy));
    }
    r.kpis.push_back(controlKpi("POS charged", fmtEgp(c)));
    r.kpis.push_back(controlKpi("Card slips", fmtEgp(k), std::nullopt,
        QString::number(slipDays) + QStringLiteral(" / ") + QString::number(qint64(rows.size()))
            + QLatin1Char(' ') + tl(QStringLiteral("branch-days have a slip"))));
    r.kpis.push_back(controlKpi("Card share (days with a slip)",
        cSlip != 0 ? fmtNum(kSlip / cSlip * 100, 1) + QLatin1Char('%') : noValue()));
    r.kpis.push_back(controlKpi(
        "Over POS", controlCount(over), over >= 1 ? std::optional<QColor>(colmera::danger) : std::nullopt));
    r.notes << QStringLiteral("The POS does not report cash/card tenders (sales.cash and sales.card are empty), so the only payment evidence is the scanned settlement slips. Days without a slip show the whole POS figure as implied cash & other.");
    return r;
}

ReportResult controlCashResult(const Rows& audits)
{
    ReportResult r;
    r.rows.reserve(audits.size());
    for (const Json& a : audits) {
        Json copy = a;
        const Json& branch = rowField(a, "branches");
        const Json& name = rowField(branch, "name");
        // The branch comes as an object nested in the audit row, while the table reads a flat
        // field. A row without that object, or with a null name, gets a null cell and still counts
        // in the sums.
        copy["branch_name"] = branch.is_object() && !name.is_null() ? name : Json(nullptr);
        r.rows.push_back(std::move(copy));
    }
    // Cents decide the colour: a sum that is zero but for rounding noise is not a shortfall.
    const double variance = moneyRound(controlSum(r.rows, "variance"));
    r.kpis.push_back(controlKpi("Audits", controlCount(double(r.rows.size()))));
    r.kpis.push_back(controlKpi("POS revenue", fmtEgp(controlSum(r.rows, "apex_revenue"))));
    r.kpis.push_back(controlKpi("Cash counted", fmtEgp(controlSum(r.rows, "actual_cash"))));
    // A shortfall alone turns red; a surplus or an even result keeps the normal colour.
    r.kpis.push_back(controlKpi("Net variance", fmtEgp(variance),
        moneySign(variance) < 0 ? std::optional<QColor>(colmera::danger) : std::nullopt));
    r.notes << QStringLiteral(
        "Entries come from the Income Auditor screen; a day without an audit does not appear here.");
    // Reading stops at the limit, so a full answer is the one sign that rows may have been cut
    // off; a range with exactly that many audits gets the note as well. The number in the text is
    // typed in and has to follow kCashAuditLimit.
    if (int(audits.size()) >= kCashAuditLimit)
        r.notes << QStringLiteral(
            "Only the 2,000 most recent audits of the range are shown; narrow the dates to see the older ones.");
    return r;
}

// Takes the filters by value, so the coroutine owns them while it waits for page after page.
QCoro::Task<Rows> controlReadAudits(ReportFilters f)
{
    using platform::backend::SortOrder;
    // Both ends of the date range are included. The branches(name) part brings the branch name
    // along as the nested object that controlCashResult flattens.
    auto q
        = platform::backend::BackendClient::instance()
              .from(QStringLiteral("income_audits"))
              .select(QStringLiteral("date, branch_id, apex_revenue, actual_cash, variance, status, notes, "
                                     "branches(name)"))
              .gte(QStringLiteral("date"), f.from)
              .lte(QStringLiteral("date"), f.to);
    // An empty list means no restriction by branch, so the condition is left out altogether.
    if (!f.branchIds.isEmpty())
        q.in(QStringLiteral("branch_id"), f.branchIds);
    // Newest first, so that when the limit cuts the answer short it is the oldest audits that drop
    // out, as the note in controlCashResult says.
    const QList<FinanceOrderTerm> pageOrder { { QStringLiteral("date"), SortOrder::Descending } };
    const Rows answer = co_await readAllPages(std::move(q), pageOrder, true, kCashAuditLimit);
    co_return ReportRepo::_rows(Json(answer));
}

} // namespace app
