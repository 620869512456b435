/*
 * Fetches report figures from the backend and reduces each answer to lists of rows. Reports that
 * need only dates and branches go through callBaseReport, those with other parameters build them
 * first, and both end in callReport, which awaits the client and hands the answer to _rows.
 * Discounts and targets await the client themselves, since one answer holds several lists and the
 * other reads a table. Nothing is kept between calls, but the shared client has to be initialised
 * first, which startUp does.
 */
#include "app/reports/report_data.h"

#include "platform/backend/backend_client.h"

#include <stdexcept>

namespace app {

namespace {

// Parameters are taken by value so that they live in the coroutine's frame across the await;
// references to a caller's temporaries, such as the object _base returns, would dangle.
QCoro::Task<Rows> callReport(QString name, Json params)
{
    const Json answer = co_await platform::backend::BackendClient::instance().rpc(name, std::move(params));
    co_return ReportRepo::_rows(answer);
}

// Not a coroutine itself: the parameters are built before callReport starts, so f need not outlive
// this call.
QCoro::Task<Rows> callBaseReport(QString name, ReportFilters f)
{
    return callReport(std::move(name), ReportRepo::_base(f));
}

// p_code first, then the common parameters.
Json codeFirst(const char* key, const QString& code, const ReportFilters& f)
{
    Json params = Json::object();
    params[key] = code.toStdString();
    const Json base = ReportRepo::_base(f);
    // Copied after the code, so a base entry of the same name would replace it. With "p_item_code"
    // and "A1" the result holds that pair beside p_from, p_to and p_branches.
    for (auto it = base.begin(); it != base.end(); ++it)
        params[it.key()] = it.value();
    return params;
}

// An absent part reads as an empty list, so it does not fail the other parts.
Rows discountPart(const Json& answer, const char* key)
{
    if (!answer.is_object() || !answer.contains(key))
        return {};
    return ReportRepo::_rows(answer.at(key));
}

} // namespace

// The filters' category, search and sort are not carried here; only salesItems sends them.
Json ReportRepo::_base(const ReportFilters& f)
{
    Json p = Json::object();
    p["p_from"] = f.from.toStdString();
    p["p_to"] = f.to.toStdString();
    p["p_branches"] = f.branchParam();
    return p;
}

Rows ReportRepo::_rows(const Json& answer)
{
    Rows rows;
    if (!answer.is_array())
        return rows;
    rows.reserve(answer.size());
    for (const Json& e : answer) {
        // One bad element fails the whole answer: [{}, 5] throws at the 5 instead of returning the
        // single row before it.
        if (!e.is_object())
            throw std::runtime_error("A report row is not a record");
        rows.push_back(e);
    }
    return rows;
}

QCoro::Task<Rows> ReportRepo::salesDaily(ReportFilters f)
{
    return callBaseReport(QStringLiteral("rpt_sales_daily"), f);
}
QCoro::Task<Rows> ReportRepo::salesMonthly(ReportFilters f)
{
    return callBaseReport(QStringLiteral("rpt_sales_monthly"), f);
}
QCoro::Task<Rows> ReportRepo::hourly(ReportFilters f)
{
    return callBaseReport(QStringLiteral("rpt_hourly"), f);
}
QCoro::Task<Rows> ReportRepo::payments(ReportFilters f)
{
    return callBaseReport(QStringLiteral("rpt_payments"), f);
}
QCoro::Task<Rows> ReportRepo::itemGroups(ReportFilters f)
{
    return callBaseReport(QStringLiteral("rpt_item_groups"), f);
}
QCoro::Task<Rows> ReportRepo::itemsNoSales(ReportFilters f)
{
    return callBaseReport(QStringLiteral("rpt_items_no_sales"), f);
}
QCoro::Task<Rows> ReportRepo::waiterSales(ReportFilters f)
{
    return callBaseReport(QStringLiteral("rpt_waiter_sales"), f);
}

QCoro::Task<Rows> ReportRepo::live(QString day, Json branchIds)
{
    Json p = Json::object();
    p["p_day"] = day.toStdString();
    p["p_branches"] = std::move(branchIds);
    return callReport(QStringLiteral("rpt_live"), std::move(p));
}

// Calls rpc directly because the answer is an object keyed by part, which callReport would turn
// into an empty list.
QCoro::Task<ReportDiscounts> ReportRepo::discounts(ReportFilters f)
{
    const Json answer = co_await platform::backend::BackendClient::instance().rpc(
        QStringLiteral("rpt_discounts"), _base(f));
    ReportDiscounts d;
    d.daily = discountPart(answer, "daily");
    d.comps = discountPart(answer, "comps");
    d.compRows = discountPart(answer, "comp_rows");
    d.voidsByBranch = discountPart(answer, "voids_by_branch");
    d.voidsByReason = discountPart(answer, "voids_by_reason");
    d.voidRows = discountPart(answer, "void_rows");
    co_return d;
}

QCoro::Task<Rows> ReportRepo::itemDays(QString itemCode, ReportFilters f)
{
    return callReport(QStringLiteral("rpt_item_days"), codeFirst("p_item_code", itemCode, f));
}

QCoro::Task<Rows> ReportRepo::waiterItems(QString waiterCode, ReportFilters f)
{
    return callReport(QStringLiteral("rpt_waiter_items"), codeFirst("p_waiter_code", waiterCode, f));
}

QCoro::Task<Rows> ReportRepo::salesItems(ReportFilters f, int limit, int offset)
{
    Json p = _base(f);
    // An unset category goes out as null, but one set to an empty text is sent as that text; an
    // empty search becomes null.
    p["p_category"] = f.category ? Json(f.category->toStdString()) : Json(nullptr);
    p["p_search"] = f.search.isEmpty() ? Json(nullptr) : Json(f.search.toStdString());
    p["p_sort"] = f.sort.isEmpty() ? std::string("revenue") : f.sort.toStdString();
    // For pages of 50 rows, the third is limit 50 with offset 100.
    p["p_limit"] = limit;
    p["p_offset"] = offset;
    return callReport(QStringLiteral("rpt_sales_items"), std::move(p));
}

QCoro::Task<Rows> ReportRepo::talabat(ReportFilters f)
{
    Json p = Json::object();
    p["p_from"] = f.from.toStdString();
    p["p_to"] = f.to.toStdString();
    return callReport(QStringLiteral("rpt_talabat"), std::move(p));
}

// Both bounds are inclusive, so passing the same period twice reads just that period.
QCoro::Task<Rows> ReportRepo::targets(QString firstPeriod, QString lastPeriod)
{
    const Json answer = co_await platform::backend::BackendClient::instance()
                            .from(QStringLiteral("branch_targets"))
                            .select(QStringLiteral("branch_id, period, target_amount"))
                            .gte(QStringLiteral("period"), firstPeriod)
                            .lte(QStringLiteral("period"), lastPeriod)
                            .execute();
    co_return _rows(answer);
}

} // namespace app
