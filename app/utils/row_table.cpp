#include "app/utils/row_table.h"

#include "platform/core/utf8.h"

namespace app {

double toNum(const RowValue& v)
{
    if (v.kind == RowValue::Kind::Text)
        return parseNum(platform::fromUtf8(v.text)).value_or(0.0);
    if (v.kind == RowValue::Kind::Nested)
        return 0.0;
    return v.number();
}

QString toText(const RowValue& v)
{
    switch (v.kind) {
    case RowValue::Kind::Missing:
    case RowValue::Kind::Null:
        return {};
    case RowValue::Kind::Text:
        return platform::fromUtf8(v.text);
    case RowValue::Kind::Nested:
        return v.nested ? toText(*v.nested) : QString();
    default:
        // A scalar: its JSON holds no heap node.
        return toText(v.json());
    }
}

bool flag(const RowRef& row, std::string_view column)
{
    const RowValue v = row.value(column);
    return v.kind == RowValue::Kind::Bool && v.boolean;
}

QCoro::Task<RowTable> fetchAllTable(TablePageRoutine page, int atMost)
{
    RowTable all;
    for (int first = 0; first < atMost; first += kFetchPageSize) {
        const int asked = std::min(kFetchPageSize, atMost - first);
        RowTable rows = co_await page(first, first + asked - 1);
        // A server that ignores the range gives no more rows than the page asked.
        rows.truncate(static_cast<std::size_t>(asked));
        const std::size_t got = rows.size();
        all.append(std::move(rows));
        if (got < static_cast<std::size_t>(asked))
            break;
    }
    co_return all;
}

} // namespace app
