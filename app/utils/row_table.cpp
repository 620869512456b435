#include "app/utils/row_table.h"

#include "platform/core/utf8.h"

#include <algorithm>
#include <memory>
#include <optional>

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

bool rowFlag(const RowRef& row, std::string_view column)
{
    const RowValue v = row.value(column);
    return v.kind == RowValue::Kind::Bool && v.boolean;
}

namespace {

// One page as a task of its own, holding the routine while it runs: a page asked ahead
// may outlive the read that asked it, and a routine that throws as it is called fails
// that page alone, when it is awaited, as a page asked in its turn does.
QCoro::Task<RowTable> askPage(std::shared_ptr<const TablePageRoutine> page, int first, int last)
{
    co_return co_await (*page)(first, last);
}

} // namespace

QCoro::Task<RowTable> fetchAllTable(TablePageRoutine routine, int atMost)
{
    RowTable all;
    const auto page = std::make_shared<const TablePageRoutine>(std::move(routine));
    const auto ask = [&page, atMost](int first) {
        return askPage(page, first, first + std::min(kFetchPageSize, atMost - first) - 1);
    };
    if (atMost <= 0)
        co_return all;
    // The next page is asked while this one is read and parsed; it is kept only once this
    // one came back full. One left behind (after a short page, or when this one fails)
    // finishes on its own and its rows are dropped with it.
    std::optional<QCoro::Task<RowTable>> next = ask(0);
    for (int first = 0; first < atMost; first += kFetchPageSize) {
        const int asked = std::min(kFetchPageSize, atMost - first);
        QCoro::Task<RowTable> current = std::move(*next);
        next.reset();
        if (first + kFetchPageSize < atMost)
            next = ask(first + kFetchPageSize);
        RowTable rows = co_await std::move(current);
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
