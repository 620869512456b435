#include "app/utils/paged_query.h"

#include <algorithm>
#include <utility>

namespace app {

QCoro::Task<Rows> fetchAllRows(PageRoutine page, int atMost)
{
    Rows all;
    for (int first = 0; first < atMost; first += kFetchPageSize) {
        const int asked = std::min(kFetchPageSize, atMost - first);
        Json rows = co_await page(first, first + asked - 1);
        if (!rows.is_array())
            break;
        // The page is ours: its rows move into the result instead of being copied.
        auto& list = rows.get_ref<Json::array_t&>();
        // A server that ignores the range gives no more rows than the page asked.
        if (list.size() > static_cast<std::size_t>(asked))
            list.resize(static_cast<std::size_t>(asked));
        const std::size_t got = list.size();
        if (all.empty())
            all = std::move(list);
        else
            all.insert(all.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
        if (got < static_cast<std::size_t>(asked))
            break;
    }
    co_return std::move(all);
}

} // namespace app
