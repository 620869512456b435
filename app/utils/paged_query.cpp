#include "app/utils/paged_query.h"

#include <utility>

namespace app {

QCoro::Task<Rows> fetchAllRows(PageRoutine page)
{
    Rows all;
    for (int first = 0;; first += kFetchPageSize) {
        const Json rows = co_await page(first, first + kFetchPageSize - 1);
        if (!rows.is_array())
            break;
        all.insert(all.end(), rows.begin(), rows.end());
        if (rows.size() < static_cast<size_t>(kFetchPageSize))
            break;
    }
    co_return all;
}

} // namespace app
