/*
 * Reads a query page by page and sums a column of the result. sumAllPages feeds the rows of
 * readAllPages to financeStrictSum, where one value of the wrong type throws and so fails the
 * whole sum.
 */
#include "app/data/finance_reads.h"

#include "app/utils/money.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"

#include <stdexcept>
#include <string>

namespace app {

QCoro::Task<Rows> readAllPages(
    platform::backend::QueryBuilder query, QList<FinanceOrderTerm> order, bool idLast, int atMost)
{
    bool namesId = !idLast;
    for (const FinanceOrderTerm& t : order)
        namesId = namesId || t.column == QLatin1String("id");
    // Each page is its own request, so rows that tie in the order could swap places between two
    // requests and be read twice or missed. The id breaks such ties.
    if (!namesId)
        order.append({ QStringLiteral("id"), platform::backend::SortOrder::Ascending });
    const PageRoutine page = [query, order](int first, int last) {
        // Each page starts from a fresh copy, so order terms and ranges do not pile up on the
        // captured query.
        platform::backend::QueryBuilder q = query;
        for (const FinanceOrderTerm& t : order)
            q.order(t.column, t.direction);
        return q.range(first, last).execute();
    };
    // Moved out: the rows of a long read are not copied on the way to the caller.
    Rows rows = co_await fetchAllRows(page, atMost);
    co_return std::move(rows);
}

double financeStrictNumber(const Json& row, const char* column)
{
    const Json& v = rowField(row, column);
    if (v.is_null())
        return 0;
    if (v.is_number())
        return v.get<double>();
    throw std::runtime_error(std::string("The value of ") + column + " is not a number");
}

double financeStrictSum(const Rows& rows, const char* column)
{
    MoneySum total;
    for (const Json& r : rows)
        total += financeStrictNumber(r, column);
    return total.value();
}

QCoro::Task<double> sumAllPages(
    platform::backend::QueryBuilder query, QString column, QList<FinanceOrderTerm> order)
{
    const Rows rows = co_await readAllPages(std::move(query), std::move(order));
    // Named so that the characters behind c_str() outlive the call.
    const std::string name = column.toStdString();
    co_return financeStrictSum(rows, name.c_str());
}

} // namespace app
