#include "app/demo/demo_rest.h"

#include "app/demo/demo_contract.h"
#include "app/demo/demo_extensions.h"
#include "app/demo/demo_store.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/core/utf8.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <algorithm>
#include <deque>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

namespace app {

namespace {

Q_LOGGING_CATEGORY(lcRows, "quillora.demo.rows")

// A list a request makes and drops again (the table's row list, the sort's keys and
// positions), taken from a store kept per thread that holds on to their memory: the next
// request over a big table writes into pages already mapped, not fresh ones, whose faults
// cost more than the work itself on a virtual machine. Nested requests each take their own.
template <typename T> class Scratch {
public:
    Scratch()
    {
        auto& kept = store();
        if (!kept.empty()) {
            _list = std::move(kept.back());
            kept.pop_back();
        }
    }
    ~Scratch()
    {
        auto& kept = store();
        if (kept.size() < kKept) {
            _list.clear();
            kept.push_back(std::move(_list));
        }
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::vector<T>& operator*() { return _list; }
    std::vector<T>* operator->() { return &_list; }

private:
    static constexpr std::size_t kKept = 8;
    static std::vector<std::vector<T>>& store()
    {
        thread_local std::vector<std::vector<T>> kept;
        return kept;
    }
    std::vector<T> _list;
};

QString tableName(std::string_view table)
{
    return QString::fromUtf8(table.data(), qsizetype(table.size()));
}

std::mutex overCapLock;
std::vector<DemoRest::OverCapRead> overCapReads;

void noteOverCap(std::string_view table, const QUrl& url, std::size_t matched, bool cut)
{
    const std::string query = url.query(QUrl::FullyDecoded).toStdString();
    if (cut)
        qCWarning(lcRows).noquote() << "answer cut at" << DemoRest::kMaxRows << "rows:" << tableName(table)
                                    << query.c_str() << "matched" << matched;
    else
        qCDebug(lcRows).noquote() << "read asks past the cap:" << tableName(table) << query.c_str();
    const std::lock_guard lock(overCapLock);
    overCapReads.push_back({ std::string(table), query, matched, cut });
}

using platform::http::Headers;

DemoRestError parseFailure(std::string_view what)
{
    return DemoRestError(400, "PGRST100", "failed to parse filter (" + std::string(what) + ")");
}

bool isReservedParam(std::string_view name)
{
    static constexpr std::string_view reserved[]
        = { "select", "order", "limit", "offset", "on_conflict", "columns", "apikey" };
    return std::find(std::begin(reserved), std::end(reserved), name) != std::end(reserved);
}

std::string_view trimView(std::string_view s)
{
    const auto blank
        = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// A text that is wholly a decimal integer or real number (sign, digits, fraction,
// exponent; blanks around it ignored).
std::optional<double> parseDecimal(std::string_view s)
{
    s = trimView(s);
    if (s.empty())
        return std::nullopt;
    std::size_t i = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        ++i;
    }
    const std::size_t start = i;
    bool digits = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        ++i;
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        bool expDigits = false;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            expDigits = true;
        }
        if (!expDigits)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    double v = 0;
    const std::string_view body = s.substr(start);
    std::from_chars(body.data(), body.data() + body.size(), v);
    return negative ? -v : v;
}

// A text that is wholly a decimal integer.
std::optional<long long> parseInteger(std::string_view s)
{
    s = trimView(s);
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    long long v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

// A date-time text as microseconds since the epoch; a time without offset is read in
// the clock's zone. With `plainDates` a date alone counts as its midnight.
std::optional<qint64> microsOf(std::string_view text, bool plainDates)
{
    const bool hasTime = text.size() >= 16 && (text[10] == 'T' || text[10] == 't' || text[10] == ' ');
    if (text.size() < 10 || text[4] != '-' || text[7] != '-'
        || (!hasTime && !(plainDates && text.size() == 10)))
        return std::nullopt;
    const QDateTime m = parseIsoDateTime(platform::fromUtf8(text));
    if (!m.isValid())
        return std::nullopt;
    qint64 micros = m.toMSecsSinceEpoch() * 1000;
    // The clock keeps milliseconds; the database keeps microseconds.
    if (text.size() > 20 && (text[19] == '.' || text[19] == ',')) {
        std::size_t i = 20;
        int digit = 0;
        qint64 extra = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            if (digit >= 3 && digit < 6)
                extra = extra * 10 + (text[i] - '0');
            ++digit;
            ++i;
        }
        for (int d = std::max(digit, 3); d < 6; ++d)
            extra *= 10;
        micros += digit > 3 ? extra : 0;
    }
    return micros;
}

std::optional<bool> booleanOf(std::string_view text)
{
    const std::string_view t = trimView(text);
    const auto is = [t](std::string_view word) {
        return t.size() == word.size() && std::equal(t.begin(), t.end(), word.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
    };
    if (is("t") || is("true") || is("yes") || is("y") || is("on") || is("1"))
        return true;
    if (is("f") || is("false") || is("no") || is("n") || is("off") || is("0"))
        return false;
    return std::nullopt;
}

// A row's value in a column, trying first the position where the previous row had it
// (rows of one table mostly share their column order).
const Json& columnOf(const Json& row, std::string_view column, std::size_t& hint)
{
    if (row.is_object()) {
        const auto& object = row.get_ref<const Json::object_t&>();
        if (hint < object.size() && object.begin()[static_cast<std::ptrdiff_t>(hint)].first == column)
            return object.begin()[static_cast<std::ptrdiff_t>(hint)].second;
        for (std::size_t i = 0; i < object.size(); ++i)
            if (object.begin()[static_cast<std::ptrdiff_t>(i)].first == column) {
                hint = i;
                return object.begin()[static_cast<std::ptrdiff_t>(i)].second;
            }
    }
    return rowField(row, column);
}

// A value as the database holds it in a column of a kind. A value that does not fit
// the kind keeps only its text form and compares as text.
// Small (32 bytes) and owning nothing, as a sort keeps one per hit and term.
struct Typed {
    enum class T : std::uint8_t { Null, Number, Boolean, Moment, Text };
    T t = T::Null;
    union {
        double number = 0;
        bool boolean;
        qint64 micros;
    };
    // The text form, which a comparison of two values of different types falls back
    // to: a stored text (the row's, or a filter argument's) is referred to, not copied;
    // any other value makes its text only when a comparison needs it.
    const std::string* stored = nullptr;
    const Json* typedValue = nullptr;

    std::string_view textView(std::string& scratch) const
    {
        if (stored)
            return *stored;
        if (typedValue) {
            scratch = DemoRest::textForm(*typedValue);
            return scratch;
        }
        return {};
    }
};
static_assert(sizeof(Typed) <= 32);

Typed cellOf(const Json& v, ColumnKind kind)
{
    Typed c;
    if (v.is_null())
        return c;
    const std::string* s = v.is_string() ? &v.get_ref<const std::string&>() : nullptr;
    if (s)
        c.stored = s;
    switch (kind) {
    case ColumnKind::Number:
        if (v.is_number()) {
            c.t = Typed::T::Number;
            c.number = v.get<double>();
            c.typedValue = &v;
            return c;
        }
        if (const auto n = s ? parseDecimal(*s) : std::nullopt) {
            c.t = Typed::T::Number;
            c.number = *n;
            return c;
        }
        break;
    case ColumnKind::Boolean:
        if (v.is_boolean()) {
            c.t = Typed::T::Boolean;
            c.boolean = v.get<bool>();
            c.typedValue = &v;
            return c;
        }
        if (const auto b = s ? booleanOf(*s) : std::nullopt) {
            c.t = Typed::T::Boolean;
            c.boolean = *b;
            return c;
        }
        break;
    case ColumnKind::Moment:
        if (const auto m = s ? microsOf(*s, true) : std::nullopt) {
            c.t = Typed::T::Moment;
            c.micros = *m;
            return c;
        }
        break;
    case ColumnKind::Text:
        break;
    }
    c.t = Typed::T::Text;
    if (!s)
        c.typedValue = &v;
    return c;
}

// A column's cells as cellOf reads them, where a moment's text is read only once per
// distinct text: many rows share one (a day's date), and reading a moment goes through
// the date parser and the local zone. The texts referred to are the rows' own, which
// outlive the request this serves; past a few thousand distinct texts (times to the
// second, seldom repeated) the rest are read as they come, without being kept.
class CellReader {
public:
    explicit CellReader(ColumnKind kind)
        : _kind(kind)
    {
    }

    Typed operator()(const Json& v)
    {
        if (_kind != ColumnKind::Moment || !v.is_string())
            return cellOf(v, _kind);
        const std::string_view text = v.get_ref<const std::string&>();
        if (const auto found = _seen.find(text); found != _seen.end())
            return found->second;
        Typed c = cellOf(v, _kind);
        if (_seen.size() < kKept)
            _seen.emplace(text, c);
        return c;
    }

private:
    static constexpr std::size_t kKept = 4096;
    ColumnKind _kind;
    std::unordered_map<std::string_view, Typed> _seen;
};

// A filter argument read as a value of the column's kind, as the database casts it. Its
// text is kept in `texts`, which outlives the value (a deque keeps its elements in place).
Typed argumentOf(std::string_view arg, ColumnKind kind, std::deque<std::string>& texts)
{
    Typed a;
    a.stored = &texts.emplace_back(arg);
    const std::string& text = *a.stored;
    switch (kind) {
    case ColumnKind::Number:
        if (const auto n = parseDecimal(arg)) {
            a.t = Typed::T::Number;
            a.number = *n;
            return a;
        }
        throw DemoRestError(400, "22P02", "invalid input syntax for type numeric: \"" + text + "\"");
    case ColumnKind::Boolean:
        if (const auto b = booleanOf(arg)) {
            a.t = Typed::T::Boolean;
            a.boolean = *b;
            return a;
        }
        throw DemoRestError(400, "22P02", "invalid input syntax for type boolean: \"" + text + "\"");
    case ColumnKind::Moment:
        if (const auto m = microsOf(arg, true)) {
            a.t = Typed::T::Moment;
            a.micros = *m;
            return a;
        }
        throw DemoRestError(
            400, "22007", "invalid input syntax for type timestamp with time zone: \"" + text + "\"");
    case ColumnKind::Text:
        break;
    }
    a.t = Typed::T::Text;
    return a;
}

template <typename T> int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Two non-null values: by their kind when both have it, else by their texts in code
// point order (UTF-8 byte order, the "C" collation).
int compareTyped(const Typed& a, const Typed& b)
{
    if (a.t == b.t) {
        switch (a.t) {
        case Typed::T::Number:
            return threeWay(a.number, b.number);
        case Typed::T::Boolean:
            return threeWay(a.boolean, b.boolean);
        case Typed::T::Moment:
            return threeWay(a.micros, b.micros);
        default:
            break;
        }
    }
    std::string scratchA, scratchB;
    const int c = a.textView(scratchA).compare(b.textView(scratchB));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The next comma at or after `from` that is neither inside a double-quoted value nor
// inside parentheses.
std::size_t topLevelComma(std::string_view g, std::size_t from)
{
    bool quoted = false;
    int depth = 0;
    for (std::size_t i = from; i < g.size(); ++i) {
        if (quoted && g[i] == '\\')
            ++i;
        else if (g[i] == '"')
            quoted = !quoted;
        else if (!quoted && g[i] == '(')
            ++depth;
        else if (!quoted && g[i] == ')')
            depth = std::max(0, depth - 1);
        else if (!quoted && depth == 0 && g[i] == ',')
            return i;
    }
    return std::string_view::npos;
}

std::vector<std::string_view> splitMembers(std::string_view g)
{
    std::vector<std::string_view> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = topLevelComma(g, from);
        out.push_back(
            g.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
        if (comma == std::string_view::npos)
            return out;
        from = comma + 1;
    }
}

// "\"a\\\"b\"" as a"b; a value without quotes as itself.
std::string unquoted(std::string_view v)
{
    if (v.size() < 2 || v.front() != '"' || v.back() != '"')
        return std::string(v);
    std::string out;
    const std::string_view inner = v.substr(1, v.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '\\' && i + 1 < inner.size())
            ++i;
        out += inner[i];
    }
    return out;
}

// A like pattern as a regular expression over the whole value: "*" and "%" any run
// of characters (line breaks too), "_" one character, "\x" the character x.
QRegularExpression likePattern(std::string_view arg, bool caseless)
{
    QString rx;
    QString literal;
    const QString a = platform::fromUtf8(arg);
    auto flush = [&] {
        rx += QRegularExpression::escape(literal);
        literal.clear();
    };
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QChar c = a[i];
        if (c == QLatin1Char('\\') && i + 1 < a.size()) {
            literal += a[++i];
        } else if (c == QLatin1Char('*') || c == QLatin1Char('%')) {
            flush();
            rx += QStringLiteral(".*");
        } else if (c == QLatin1Char('_')) {
            flush();
            rx += QLatin1Char('.');
        } else {
            literal += c;
        }
    }
    flush();
    QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
    if (caseless)
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(QRegularExpression::anchoredPattern(rx), options);
}

// One comparison on one column, parsed once for the column's kind.
struct Leaf {
    enum class Op { Eq, Neq, Gt, Gte, Lt, Lte, Like, IsNull, IsTrue, IsFalse, IsUnknown, In };
    std::string column;
    ColumnKind kind = ColumnKind::Text;
    bool negate = false;
    // The column's cells as this request reads them (made at the first row).
    mutable std::optional<CellReader> cells;
    Op op = Op::Eq;
    Typed arg;
    std::vector<Typed> items;
    bool itemsSorted = false;
    std::deque<std::string> argumentTexts; // what `arg` and `items` refer to
    QRegularExpression pattern;

    // `inList`: a member of an or/and group, whose values may be double-quoted.
    Leaf(std::string col, std::string_view expression, ColumnKind k, bool inList)
        : column(std::move(col))
        , kind(k)
    {
        std::string_view e = expression;
        while (startsWith(e, "not.")) {
            negate = !negate;
            e.remove_prefix(4);
        }
        const std::size_t dot = e.find('.');
        if (dot == std::string_view::npos)
            throw parseFailure(expression);
        const std::string_view name = e.substr(0, dot);
        const std::string value
            = inList && name != "in" ? unquoted(e.substr(dot + 1)) : std::string(e.substr(dot + 1));
        static const std::pair<std::string_view, Op> comparisons[] = { { "eq", Op::Eq }, { "neq", Op::Neq },
            { "gt", Op::Gt }, { "gte", Op::Gte }, { "lt", Op::Lt }, { "lte", Op::Lte } };
        for (const auto& [n, o] : comparisons)
            if (name == n) {
                op = o;
                arg = argumentOf(value, kind, argumentTexts);
                return;
            }
        if (name == "like" || name == "ilike") {
            op = Op::Like;
            pattern = likePattern(value, name == "ilike");
            return;
        }
        if (name == "is") {
            std::string v;
            for (char c : value)
                v += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (v == "null")
                op = Op::IsNull;
            else if (v == "true")
                op = Op::IsTrue;
            else if (v == "false")
                op = Op::IsFalse;
            else if (v == "unknown")
                op = Op::IsUnknown;
            else
                throw parseFailure(expression);
            return;
        }
        if (name == "in") {
            op = Op::In;
            std::string_view list = value;
            if (list.size() < 2 || list.front() != '(' || list.back() != ')')
                throw parseFailure(expression);
            list = list.substr(1, list.size() - 2);
            if (!list.empty())
                for (std::string_view item : splitMembers(list))
                    items.push_back(argumentOf(unquoted(item), kind, argumentTexts));
            // A list of one type is kept in order, so a value of that type is looked up in
            // it rather than compared with each member (a filter of thousands of ids).
            itemsSorted = !items.empty() && items.front().t != Typed::T::Null
                && std::all_of(items.begin(), items.end(), [&](const Typed& i) { return i.t == items.front().t; });
            if (itemsSorted)
                std::sort(items.begin(), items.end(),
                    [](const Typed& a, const Typed& b) { return compareTyped(a, b) < 0; });
            return;
        }
        static constexpr std::string_view others[] = { "cs", "cd", "ov", "sl", "sr", "nxl", "nxr", "adj",
            "fts", "plfts", "phfts", "wfts", "match", "imatch", "isdistinct" };
        if (std::find(std::begin(others), std::end(others), name) != std::end(others))
            throw DemoRestError(
                400, "PGRST100", "Not available in demo mode: the filter operator " + std::string(name));
        throw parseFailure(expression);
    }

    // True, false, or unknown (a comparison with null), before negation.
    std::optional<bool> run(const Json& v) const
    {
        switch (op) {
        case Op::IsNull:
            return v.is_null();
        case Op::IsUnknown:
            return v.is_null();
        case Op::IsTrue:
        case Op::IsFalse: {
            const Typed c = cellOf(v, ColumnKind::Boolean);
            return c.t == Typed::T::Boolean && c.boolean == (op == Op::IsTrue);
        }
        default:
            break;
        }
        if (v.is_null())
            return std::nullopt;
        if (op == Op::Like)
            return pattern.match(platform::fromUtf8(DemoRest::textForm(v))).hasMatch();
        if (!cells)
            cells.emplace(kind);
        const Typed c = (*cells)(v);
        if (op == Op::In && itemsSorted && c.t == items.front().t) {
            const auto at = std::lower_bound(items.begin(), items.end(), c,
                [](const Typed& i, const Typed& v) { return compareTyped(i, v) < 0; });
            return at != items.end() && compareTyped(*at, c) == 0;
        }
        if (op == Op::In)
            return std::any_of(
                items.begin(), items.end(), [&](const Typed& i) { return compareTyped(c, i) == 0; });
        const int r = compareTyped(c, arg);
        switch (op) {
        case Op::Eq:
            return r == 0;
        case Op::Neq:
            return r != 0;
        case Op::Gt:
            return r > 0;
        case Op::Gte:
            return r >= 0;
        case Op::Lt:
            return r < 0;
        case Op::Lte:
            return r <= 0;
        default:
            return true;
        }
    }

    std::optional<bool> test(const Json& v) const
    {
        const std::optional<bool> r = run(v);
        if (!r)
            return r;
        return *r != negate;
    }
};

// A filter: one comparison, or an and/or group of filters, maybe negated; evaluated
// with SQL's three-valued logic.
struct FilterNode {
    enum class Type { Leaf, And, Or };
    Type type = Type::Leaf;
    bool negate = false;
    std::unique_ptr<Leaf> leaf;
    std::vector<FilterNode> children;
    mutable std::size_t hint = 0;

    std::optional<bool> test(const Json& row) const
    {
        if (type == Type::Leaf)
            return leaf->test(columnOf(row, leaf->column, hint));
        const bool isAnd = type == Type::And;
        bool unknown = false;
        for (const FilterNode& c : children) {
            const std::optional<bool> r = c.test(row);
            if (!r)
                unknown = true;
            else if (*r != isAnd) {
                // A false member decides an and-group, a true member an or-group.
                return negate ? !*r : *r;
            }
        }
        if (unknown)
            return std::nullopt;
        return isAnd != negate;
    }

    static FilterNode group(std::string_view text, bool isAnd, bool negate, const ColumnKinds& kinds)
    {
        const std::string_view t = trimView(text);
        if (t.size() < 2 || t.front() != '(' || t.back() != ')')
            throw parseFailure(text);
        FilterNode n;
        n.type = isAnd ? Type::And : Type::Or;
        n.negate = negate;
        for (std::string_view m : splitMembers(t.substr(1, t.size() - 2))) {
            m = trimView(m);
            bool neg = false;
            std::string_view rest = m;
            if (startsWith(rest, "not.")
                && (startsWith(rest.substr(4), "and(") || startsWith(rest.substr(4), "or("))) {
                neg = true;
                rest.remove_prefix(4);
            }
            if (startsWith(rest, "and(") || startsWith(rest, "or(")) {
                const bool a = startsWith(rest, "and(");
                n.children.push_back(group(rest.substr(a ? 3 : 2), a, neg, kinds));
                continue;
            }
            const std::size_t dot = m.find('.');
            if (m.empty() || dot == std::string_view::npos)
                throw parseFailure(m);
            const std::string column(trimView(m.substr(0, dot)));
            n.children.push_back(leafNode(column, m.substr(dot + 1), kinds, true));
        }
        return n;
    }

    static FilterNode leafNode(
        const std::string& column, std::string_view expression, const ColumnKinds& kinds, bool inList)
    {
        FilterNode n;
        n.leaf = std::make_unique<Leaf>(column, expression, kinds.of(column), inList);
        return n;
    }
};

// Every filter of the query string, as one and-group.
FilterNode compileFilters(const QueryParams& params, const ColumnKinds& kinds)
{
    FilterNode all;
    all.type = FilterNode::Type::And;
    for (const auto& [name, values] : params) {
        if (isReservedParam(name))
            continue;
        for (const std::string& v : values) {
            if (name == "or" || name == "and")
                all.children.push_back(FilterNode::group(v, name == "and", false, kinds));
            else if (name == "not.or" || name == "not.and")
                all.children.push_back(FilterNode::group(v, name == "not.and", true, kinds));
            else if (name.find('.') == std::string::npos)
                all.children.push_back(FilterNode::leafNode(name, v, kinds, false));
            // A dotted name aims at an embedded resource ("branches.order"); it does
            // not filter the rows of this table.
        }
    }
    return all;
}

const std::string* firstParam(const QueryParams& params, std::string_view name)
{
    for (const auto& [n, values] : params)
        if (n == name && !values.empty())
            return &values.front();
    return nullptr;
}

// One term of "order": a column, its direction and where its nulls go.
struct OrderTerm {
    std::string column;
    bool descending = false;
    bool nullsFirst = false;
};

// The terms of every "order" parameter, in order. Throws for a term it cannot read.
std::vector<OrderTerm> orderTerms(const QueryParams& params)
{
    std::vector<OrderTerm> terms;
    for (const auto& [name, values] : params) {
        if (name != "order")
            continue;
        for (const std::string& v : values)
            for (std::string_view raw : splitMembers(v)) {
                const std::string_view term = trimView(raw);
                if (term.empty())
                    continue;
                OrderTerm t;
                std::optional<bool> nulls;
                std::size_t from = 0;
                bool first = true;
                while (true) {
                    const std::size_t dot = term.find('.', from);
                    const std::string_view part = term.substr(
                        from, dot == std::string_view::npos ? std::string_view::npos : dot - from);
                    if (first)
                        t.column = std::string(part);
                    else if (part == "desc")
                        t.descending = true;
                    else if (part == "nullsfirst")
                        nulls = true;
                    else if (part == "nullslast")
                        nulls = false;
                    else if (part != "asc")
                        throw parseFailure(term);
                    first = false;
                    if (dot == std::string_view::npos)
                        break;
                    from = dot + 1;
                }
                // The database's default: nulls sort as the largest value.
                t.nullsFirst = nulls.value_or(t.descending);
                terms.push_back(std::move(t));
            }
    }
    return terms;
}

// Two keys of one term in the term's order: negative when `a` comes first.
int termOrder(const OrderTerm& term, const Typed& a, const Typed& b)
{
    const bool na = a.t == Typed::T::Null, nb = b.t == Typed::T::Null;
    if (na || nb) {
        if (na && nb)
            return 0;
        return na == term.nullsFirst ? -1 : 1;
    }
    const int c = compareTyped(a, b);
    return term.descending ? -c : c;
}

// The first `keep` rows in the terms' order (ties in their given order) of rows offered
// one by one in their given order. Only the kept rows' keys are held: a row's keys are
// read as it is offered, term by term until it is known to fall behind the last kept
// row, so a page of a big table is picked in one pass in the memory of the page.
class TopRows {
public:
    TopRows(const std::vector<OrderTerm>& terms, const ColumnKinds& kinds, std::size_t keep)
        : _terms(terms)
        , _keep(keep)
        , _hints(terms.size(), 0)
        , _offered(terms.size())
    {
        _readers.reserve(terms.size());
        for (const OrderTerm& t : terms)
            _readers.emplace_back(kinds.of(t.column));
        _rows.reserve(keep);
        _offeredAt.reserve(keep);
        _keys.reserve(keep * terms.size());
        _heap.reserve(keep);
    }

    void offer(Json* row)
    {
        const std::size_t at = _count++;
        if (_keep == 0)
            return;
        const std::size_t terms = _terms.size();
        if (_heap.size() < _keep) {
            const std::size_t slot = _rows.size();
            _rows.push_back(row);
            _offeredAt.push_back(at);
            for (std::size_t t = 0; t < terms; ++t)
                _keys.push_back(read(*row, t));
            _heap.push_back(slot);
            std::push_heap(_heap.begin(), _heap.end(), later());
            return;
        }
        // Against the last kept row: a row offered later loses a tie.
        const std::size_t last = _heap.front();
        std::size_t t = 0;
        for (; t < terms; ++t) {
            _offered[t] = read(*row, t);
            const int c = termOrder(_terms[t], _offered[t], _keys[last * terms + t]);
            if (c > 0)
                return;
            if (c < 0)
                break;
        }
        if (t == terms)
            return;
        for (++t; t < terms; ++t)
            _offered[t] = read(*row, t);
        std::pop_heap(_heap.begin(), _heap.end(), later());
        _rows[last] = row;
        _offeredAt[last] = at;
        std::copy(
            _offered.begin(), _offered.end(), _keys.begin() + static_cast<std::ptrdiff_t>(last * terms));
        std::push_heap(_heap.begin(), _heap.end(), later());
    }

    // How many rows were offered.
    std::size_t offered() const { return _count; }
    // The kept rows in order.
    RowRefs sorted()
    {
        std::sort(_heap.begin(), _heap.end(), [this](std::size_t a, std::size_t b) { return before(a, b); });
        RowRefs out;
        out.reserve(_heap.size());
        for (std::size_t slot : _heap)
            out.push_back(_rows[slot]);
        return out;
    }

private:
    Typed read(const Json& row, std::size_t t)
    {
        return _readers[t](columnOf(row, _terms[t].column, _hints[t]));
    }

    bool before(std::size_t a, std::size_t b) const
    {
        const std::size_t terms = _terms.size();
        for (std::size_t t = 0; t < terms; ++t)
            if (const int c = termOrder(_terms[t], _keys[a * terms + t], _keys[b * terms + t]))
                return c < 0;
        return _offeredAt[a] < _offeredAt[b];
    }
    // The heap's order: its front is the kept row that comes last.
    struct Later {
        const TopRows* rows;
        bool operator()(std::size_t a, std::size_t b) const { return rows->before(a, b); }
    };
    Later later() const { return Later { this }; }

    const std::vector<OrderTerm>& _terms;
    std::size_t _keep;
    std::vector<CellReader> _readers;
    std::vector<std::size_t> _hints;
    std::vector<Typed> _offered; // the keys of the row being offered
    std::vector<Json*> _rows; // by slot
    std::vector<Typed> _keys; // by slot, then term
    std::vector<std::size_t> _offeredAt; // by slot: the row's place among the rows offered
    std::vector<std::size_t> _heap; // slots
    std::size_t _count = 0;
};

// The rows in the terms' order, ties in their given order; only positions `first`
// to `last` (excluded) are certain (see DemoRest::applyOrder).
RowRefs orderWindow(const RowRefs& rows, const std::vector<OrderTerm>& terms, const ColumnKinds& kinds,
    std::size_t first, std::size_t last)
{
    const std::size_t n = rows.size();
    last = std::min(last, n);
    if (terms.empty() || n < 2 || first >= last)
        return rows;
    // Every row's keys are worked out once, typed as the column compares; positions
    // are sorted, then the rows put in that order.
    std::vector<Scratch<Typed>> keyLists(terms.size());
    std::vector<std::vector<Typed>*> keys;
    for (std::size_t t = 0; t < terms.size(); ++t) {
        std::vector<Typed>& list = *keyLists[t];
        CellReader read(kinds.of(terms[t].column));
        list.reserve(n);
        std::size_t hint = 0;
        for (Json* row : rows)
            list.push_back(read(columnOf(*row, terms[t].column, hint)));
        keys.push_back(&list);
    }
    Scratch<std::size_t> positions;
    std::vector<std::size_t>& order = *positions;
    order.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    // Equal keys fall back to the given position: a total order, so a partial sort
    // puts in every position of the window what a stable sort of all rows would.
    const auto before = [&](std::size_t a, std::size_t b) {
        for (std::size_t t = 0; t < terms.size(); ++t)
            if (const int c = termOrder(terms[t], (*keys[t])[a], (*keys[t])[b]))
                return c < 0;
        return a < b;
    };
    const auto begin = order.begin();
    if (first == 0 && last == n) {
        std::sort(begin, order.end(), before);
    } else {
        if (first > 0)
            std::nth_element(begin, begin + static_cast<std::ptrdiff_t>(first), order.end(), before);
        std::partial_sort(begin + static_cast<std::ptrdiff_t>(first), begin + static_cast<std::ptrdiff_t>(last),
            order.end(), before);
    }
    RowRefs out;
    out.reserve(n);
    for (std::size_t i : order)
        out.push_back(rows[i]);
    return out;
}

// The slice of `count` rows that offset, limit and the Range header cut: its first
// row and the one after its last. Throws when it cannot be cut.
std::pair<std::size_t, std::size_t> rangeOf(
    std::size_t count, const QueryParams& params, const platform::http::Headers& headers)
{
    std::size_t begin = 0;
    std::size_t end = count;
    if (const std::string* offset = firstParam(params, "offset")) {
        const auto o = parseInteger(*offset).value_or(0);
        if (o > 0)
            begin = std::min(end, static_cast<std::size_t>(o));
    }
    if (const std::string* limit = firstParam(params, "limit")) {
        if (const auto l = parseInteger(*limit)) {
            if (*l < 0)
                throw DemoRestError(416, "PGRST103", "Requested range not satisfiable",
                    "Limit should be greater than or equal to zero.");
            end = std::min(end, begin + static_cast<std::size_t>(*l));
        }
    }
    const QByteArray range = headers.value("Range");
    if (range.contains('-')) {
        const QList<QByteArray> parts = range.split('-');
        const std::size_t left = end - begin;
        const long long start = parseInteger(parts.value(0).toStdString()).value_or(0);
        const auto explicitEnd = parseInteger(parts.value(1).toStdString());
        const long long last = explicitEnd.value_or(static_cast<long long>(left) - 1);
        if (start < 0 || (explicitEnd && last < start))
            throw DemoRestError(416, "PGRST103", "Requested range not satisfiable");
        const std::size_t from = std::min(left, static_cast<std::size_t>(start));
        const std::size_t to = last < start ? from : std::min(left, static_cast<std::size_t>(last) + 1);
        end = begin + to;
        begin += from;
    }
    return { begin, end };
}

} // namespace

std::vector<DemoRest::OverCapRead> DemoRest::takeOverCapReads()
{
    const std::lock_guard lock(overCapLock);
    return std::exchange(overCapReads, {});
}

DemoRestError::DemoRestError(
    int status, std::string code, const std::string& message, Json details, Json hint)
    : std::runtime_error(message)
    , _status(status)
    , _code(std::move(code))
    , _details(std::move(details))
    , _hint(std::move(hint))
{
}

Json DemoRestError::body() const
{
    return Json { { "code", _code }, { "details", _details }, { "hint", _hint }, { "message", what() } };
}

ColumnKind DemoRest::kindOf(const RowRefs& rows, std::string_view column)
{
    bool anyBool = false, anyNumber = false, anyText = false, other = false;
    bool textsNumeric = true, textsBoolean = true, textsMoments = true;
    std::size_t hint = 0;
    for (const Json* row : rows) {
        const Json& v = columnOf(*row, column, hint);
        if (v.is_null())
            continue;
        if (v.is_boolean())
            anyBool = true;
        else if (v.is_number())
            anyNumber = true;
        else if (v.is_string()) {
            anyText = true;
            const std::string& s = v.get_ref<const std::string&>();
            textsNumeric = textsNumeric && parseDecimal(s).has_value();
            textsBoolean = textsBoolean && booleanOf(s).has_value();
            textsMoments = textsMoments && microsOf(s, false).has_value();
        } else
            other = true;
    }
    if (other)
        return ColumnKind::Text;
    if (anyBool && !anyNumber && textsBoolean)
        return ColumnKind::Boolean;
    if (anyNumber && !anyBool && textsNumeric)
        return ColumnKind::Number;
    if (anyText && !anyBool && !anyNumber && textsMoments)
        return ColumnKind::Moment;
    return ColumnKind::Text;
}

ColumnKind ColumnKinds::of(const std::string& column) const
{
    const auto it = _cache.find(column);
    if (it != _cache.end())
        return it->second;
    const ColumnKind k = [&] {
        if (!_table.empty()) {
            const std::string_view type = DemoContract::product().columnType(_table, column);
            if (type == "numeric" || type == "integer")
                return ColumnKind::Number;
            if (type == "boolean")
                return ColumnKind::Boolean;
            if (type == "timestamptz" || type == "timestamp")
                return ColumnKind::Moment;
            if (!type.empty())
                return ColumnKind::Text;
        }
        return DemoRest::kindOf(_rows, column);
    }();
    _cache.emplace(column, k);
    return k;
}

std::string DemoRest::textForm(const Json& v)
{
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_null())
        return {};
    if (v.is_boolean())
        return v.get<bool>() ? "true" : "false";
    if (v.is_number_integer())
        return v.is_number_unsigned() ? std::to_string(v.get<std::uint64_t>())
                                      : std::to_string(v.get<std::int64_t>());
    if (v.is_number_float())
        return toText(v).toStdString();
    return v.dump();
}

std::string DemoRest::asComparableString(const Json& v)
{
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::trunc(d)) {
            if (const std::optional<qint64> whole = wholeNumber(d))
                return std::to_string(*whole);
            char buf[400];
            const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 0);
            return std::string(buf, res.ptr);
        }
    }
    return textForm(v);
}

bool DemoRest::matches(const Json& value, std::string_view expression)
{
    Json row = Json { { "v", value } };
    RowRefs rows { &row };
    const ColumnKinds kinds(rows);
    return FilterNode::leafNode("v", expression, kinds, false).test(row).value_or(false);
}

bool DemoRest::orMatches(const Json& row, std::string_view group)
{
    Json copy = row;
    RowRefs rows { &copy };
    const ColumnKinds kinds(rows);
    return FilterNode::group(group, false, false, kinds).test(copy).value_or(false);
}

QueryParams DemoRest::multiParams(const QUrl& url)
{
    QueryParams out;
    const QByteArray query = url.query(QUrl::FullyEncoded).toUtf8();
    if (query.isEmpty())
        return out;
    auto decode = [](QByteArray part) {
        part.replace('+', ' ');
        return QByteArray::fromPercentEncoding(part).toStdString();
    };
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        const std::string name = decode(eq < 0 ? pair : pair.left(eq));
        const std::string value = eq < 0 ? std::string() : decode(pair.mid(eq + 1));
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.first == name; });
        if (it == out.end())
            out.emplace_back(name, std::vector<std::string> { value });
        else
            it->second.push_back(value);
    }
    return out;
}

RowRefs DemoRest::applyFilters(const RowRefs& rows, const QueryParams& params, const ColumnKinds* kinds)
{
    const ColumnKinds own(rows);
    const FilterNode filters = compileFilters(params, kinds ? *kinds : own);
    if (filters.children.empty())
        return rows;
    RowRefs out;
    out.reserve(rows.size());
    for (Json* row : rows)
        if (filters.test(*row).value_or(false))
            out.push_back(row);
    return out;
}

RowRefs DemoRest::applyOrder(
    RowRefs rows, const QueryParams& params, const ColumnKinds* kinds, std::size_t first, std::size_t last)
{
    const std::vector<OrderTerm> terms = orderTerms(params);
    const ColumnKinds own(rows);
    return orderWindow(rows, terms, kinds ? *kinds : own, first, last);
}

RowRefs DemoRest::applyRange(
    const RowRefs& rows, const QueryParams& params, const Headers& headers, std::size_t* first)
{
    const auto [begin, end] = rangeOf(rows.size(), params, headers);
    if (first)
        *first = begin;
    return RowRefs(
        rows.begin() + static_cast<std::ptrdiff_t>(begin), rows.begin() + static_cast<std::ptrdiff_t>(end));
}

QByteArray DemoRest::contentRange(std::size_t first, std::size_t returned, std::size_t total)
{
    const QByteArray totalText = QByteArray::number(static_cast<qulonglong>(total));
    if (returned == 0)
        return "*/" + totalText;
    return QByteArray::number(static_cast<qulonglong>(first)) + "-"
        + QByteArray::number(static_cast<qulonglong>(first + returned - 1)) + "/" + totalText;
}

std::vector<std::string> DemoRest::splitTopLevel(std::string_view select)
{
    std::vector<std::string> out;
    int depth = 0;
    std::size_t from = 0;
    for (std::size_t i = 0; i < select.size(); ++i) {
        const char c = select[i];
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == ',' && depth == 0) {
            out.emplace_back(select.substr(from, i - from));
            from = i + 1;
        }
    }
    out.emplace_back(select.substr(from));
    return out;
}

std::string DemoRest::singular(std::string_view t)
{
    auto ends
        = [&](std::string_view s) { return t.size() >= s.size() && t.substr(t.size() - s.size()) == s; };
    if (ends("ches") || ends("sses") || ends("shes") || ends("xes"))
        return std::string(t.substr(0, t.size() - 2));
    if (ends("s"))
        return std::string(t.substr(0, t.size() - 1));
    return std::string(t);
}

namespace {

// One item of a select list: "alias:name!hint!hint(inner)" or "alias:column::cast".
struct SelectItem {
    std::string key;
    std::string name;
    std::vector<std::string> hints;
    bool embed = false;
    bool inner = false; // !inner: rows without the embedded row are left out
    std::string innerSelect;
};

SelectItem selectItem(std::string_view item)
{
    SelectItem s;
    std::string_view head = item;
    const std::size_t paren = item.find('(');
    if (paren != std::string_view::npos) {
        s.embed = true;
        head = item.substr(0, paren);
        s.innerSelect = std::string(item.substr(paren + 1, item.size() - paren - 2));
    } else if (const std::size_t cast = head.find("::"); cast != std::string_view::npos) {
        head = head.substr(0, cast);
    }
    std::string_view name = head;
    const std::size_t colon = head.find(':');
    if (colon != std::string_view::npos) {
        s.key = std::string(head.substr(0, colon));
        name = head.substr(colon + 1);
    }
    const std::size_t bang = s.embed ? name.find('!') : std::string_view::npos;
    if (bang != std::string_view::npos) {
        for (std::string_view rest = name.substr(bang + 1);;) {
            const std::size_t next = rest.find('!');
            const std::string_view hint = rest.substr(0, next);
            if (hint == "inner")
                s.inner = true;
            else if (hint != "left")
                s.hints.emplace_back(hint);
            if (next == std::string_view::npos)
                break;
            rest = rest.substr(next + 1);
        }
        name = name.substr(0, bang);
    }
    s.name = std::string(name);
    if (s.key.empty())
        s.key = s.name;
    return s;
}

// An !inner embed of a select list: the embed's head ("table!hint") and its inner list.
struct InnerEmbed {
    std::string head;
    std::string select;
};

std::vector<InnerEmbed> innerEmbeds(const std::optional<std::string>& select)
{
    std::vector<InnerEmbed> out;
    if (!select)
        return out;
    for (const std::string& raw : DemoRest::splitTopLevel(*select)) {
        const SelectItem s = selectItem(trimView(raw));
        if (s.embed && s.inner)
            out.push_back({ s.name + (s.hints.empty() ? std::string() : "!" + s.hints.front()), s.innerSelect });
    }
    return out;
}

// Whether every !inner embed of the select list finds its row.
bool innerEmbedsFound(
    const Json& row, const std::vector<InnerEmbed>& inner, std::string_view table, const DemoTables& tables)
{
    for (const InnerEmbed& e : inner)
        if (DemoRest::embed(row, table, e.head, e.select, tables).is_null())
            return false;
    return true;
}

} // namespace

std::string DemoRest::foreignKey(
    std::string_view from, std::string_view to, std::string_view hint, const DemoTables& tables)
{
    if (!hint.empty()) {
        const std::string prefix = std::string(from) + "_";
        if (hint.size() > prefix.size() + 5 && startsWith(hint, prefix)
            && hint.substr(hint.size() - 5) == "_fkey")
            return std::string(hint.substr(prefix.size(), hint.size() - prefix.size() - 5));
        return std::string(hint);
    }
    if (auto declared = tables.schema().relation(from, to))
        return *declared;
    return singular(to) + "_id";
}

Json DemoRest::project(const Json& row, const std::optional<std::string>& select, const DemoTables& tables,
    std::string_view table)
{
    if (!select || trimView(*select).empty() || trimView(*select) == "*")
        return row;
    Json out = Json::object();
    for (const std::string& raw : splitTopLevel(*select)) {
        const std::string_view item = trimView(raw);
        if (item == "*") {
            if (row.is_object())
                for (auto it = row.begin(); it != row.end(); ++it)
                    out[it.key()] = it.value();
            continue;
        }
        const SelectItem s = selectItem(item);
        if (s.embed) {
            const std::string head = s.name + (s.hints.empty() ? std::string() : "!" + s.hints.front());
            out[s.key] = embed(row, table, head, s.innerSelect, tables);
            continue;
        }
        out[s.key] = rowField(row, s.name);
    }
    return out;
}

Json DemoRest::embed(const Json& row, std::string_view from, std::string_view head, std::string_view inner,
    const DemoTables& tables)
{
    const std::size_t bang = head.find('!');
    const std::string_view to = head.substr(0, bang);
    const std::string_view hint = bang == std::string_view::npos ? std::string_view() : head.substr(bang + 1);
    const Rows* rows = tables.find(to);
    if (!rows)
        return nullptr;
    // A table whose rows point back at this one (declared from the child's side) embeds
    // as the list of its rows that name this row.
    if (hint.empty() && !tables.schema().relation(from, to)) {
        if (const auto back = tables.schema().relation(to, from)) {
            Json children = Json::array();
            const Json& id = rowField(row, "id");
            if (id.is_null())
                return children;
            const std::string idText = asComparableString(id);
            for (const Json& child : *rows) {
                const Json& ref = rowField(child, *back);
                if (!ref.is_null() && asComparableString(ref) == idText)
                    children.push_back(project(child, std::string(inner), tables, to));
            }
            return children;
        }
    }
    const Json& key = rowField(row, foreignKey(from, to, hint, tables));
    if (key.is_null())
        return nullptr;
    const std::string keyText = asComparableString(key);
    for (const Json& candidate : *rows) {
        const Json& id = rowField(candidate, "id");
        if (!id.is_null() && asComparableString(id) == keyText)
            return project(candidate, std::string(inner), tables, to);
    }
    return nullptr;
}

namespace {

// A key's values as texts; none when a column of it is null (nulls never collide).
std::optional<std::vector<std::string>> keyOf(const Json& row, const std::vector<std::string>& columns)
{
    std::vector<std::string> out;
    out.reserve(columns.size());
    for (const std::string& c : columns) {
        const Json& v = rowField(row, c);
        if (v.is_null())
            return std::nullopt;
        out.push_back(DemoRest::asComparableString(v));
    }
    return out;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : ", ") + p;
    return out;
}

// Refuses the write when a written row shares a unique key with another row.
void checkUnique(const std::vector<const Json*>& all, const std::vector<const Json*>& written,
    const std::vector<DemoUniqueKey>& keys)
{
    for (const DemoUniqueKey& key : keys)
        for (const Json* w : written) {
            const auto wk = keyOf(*w, key.columns);
            if (!wk)
                continue;
            for (const Json* other : all)
                if (other != w && keyOf(*other, key.columns) == wk)
                    throw DemoRestError(409, "23505",
                        "duplicate key value violates unique constraint \"" + key.name + "\"",
                        "Key (" + joined(key.columns) + ")=(" + joined(*wk) + ") already exists.");
        }
}

std::vector<std::string> columnList(std::string_view text)
{
    std::vector<std::string> out;
    for (std::string_view c : splitMembers(text)) {
        c = trimView(c);
        if (!c.empty())
            out.push_back(unquoted(c));
    }
    return out;
}

DemoRestError notOneRow(std::size_t n)
{
    return DemoRestError(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
        "The result contains " + std::to_string(n) + " rows");
}

Json parseBody(const std::optional<std::string>& body)
{
    try {
        return Json::parse(*body);
    } catch (const Json::exception&) {
        throw DemoRestError(400, "PGRST102", "Empty or invalid json");
    }
}

// An insert, or an upsert with "resolution=merge-duplicates" / "ignore-duplicates"
// on the "on_conflict" columns (the primary key when none are named). The whole
// batch is checked before anything is stored.
template <typename Answer>
DemoAnswer insertRows(const QueryParams& params, const QByteArray& prefer,
    const std::optional<std::string>& body, std::string_view table, DemoTables& tables,
    const std::string& tenant, const Answer& answer)
{
    std::vector<Json> records;
    if (body && !body->empty()) {
        Json parsed = parseBody(body);
        if (parsed.is_array())
            for (Json& e : parsed)
                records.push_back(std::move(e));
        else
            records.push_back(std::move(parsed));
    }
    for (const Json& r : records)
        if (!r.is_object())
            throw DemoRestError(400, "PGRST102", "All object keys must match");

    // "columns" names the columns taken from the records; with "missing=default" a
    // named column a record lacks takes its default, else null.
    if (const std::string* columns = firstParam(params, "columns")) {
        const std::vector<std::string> names = columnList(*columns);
        const bool defaults = prefer.contains("missing=default");
        for (Json& r : records) {
            Json kept = Json::object();
            for (const std::string& n : names) {
                if (r.contains(n))
                    kept[n] = r[n];
                else if (!defaults)
                    kept[n] = nullptr;
            }
            r = std::move(kept);
        }
    }

    const bool merge = prefer.contains("resolution=merge-duplicates");
    const bool ignore = prefer.contains("resolution=ignore-duplicates");
    const std::vector<DemoUniqueKey> keys = tables.schema().uniqueKeys(table);
    std::vector<std::string> target = keys.front().columns;
    if (const std::string* onConflict = firstParam(params, "on_conflict"))
        target = columnList(*onConflict);
    if (merge || ignore) {
        const auto same = [&](const DemoUniqueKey& k) {
            return std::is_permutation(k.columns.begin(), k.columns.end(), target.begin(), target.end());
        };
        if (std::none_of(keys.begin(), keys.end(), same))
            throw DemoRestError(
                400, "42P10", "there is no unique or exclusion constraint matching the on_conflict columns");
    }

    Rows& rows = tables.ensure(table);
    Rows next = rows; // existing rows, merged on a copy
    std::vector<Json> added; // new rows, in body order
    // Each record's resulting row: (true, index in added) or (false, index in next).
    std::vector<std::pair<bool, std::size_t>> results;
    std::set<std::size_t> merged;
    // The defaults the database fills, for the columns the table has (a table outside
    // the contract, in a test of this layer alone, has them all).
    const auto* columns = DemoContract::product().columns(table);
    const auto hasColumn = [columns](const char* c) { return !columns || columns->count(c) > 0; };
    for (Json& r : records) {
        const Json payload = r;
        if (!r.contains("id") && hasColumn("id"))
            r["id"] = DemoStore::newId();
        if (!r.contains("created_at") && hasColumn("created_at"))
            r["created_at"] = DemoStore::_nowIso();
        if (!r.contains("tenant_id") && !tenant.empty() && hasColumn("tenant_id"))
            r["tenant_id"] = tenant;
        if (merge || ignore) {
            if (const auto key = keyOf(r, target)) {
                const auto hits = [&](const Json& other) { return keyOf(other, target) == key; };
                // DO NOTHING skips a second proposal of the same key, as the database does;
                // DO UPDATE refuses it.
                if (ignore && std::any_of(added.begin(), added.end(), hits))
                    continue;
                if (std::any_of(added.begin(), added.end(), hits))
                    throw DemoRestError(500, "21000",
                        "ON CONFLICT DO UPDATE command cannot affect row a second time", nullptr,
                        "Ensure that no rows proposed for insertion within the same command "
                        "have duplicate constrained values.");
                const auto found = std::find_if(next.begin(), next.end(), hits);
                if (found != next.end()) {
                    const std::size_t index = static_cast<std::size_t>(found - next.begin());
                    if (ignore)
                        continue;
                    if (!merged.insert(index).second)
                        throw DemoRestError(
                            500, "21000", "ON CONFLICT DO UPDATE command cannot affect row a second time");
                    for (auto it = payload.begin(); it != payload.end(); ++it)
                        (*found)[it.key()] = it.value();
                    results.emplace_back(false, index);
                    continue;
                }
            }
        }
        // A new row takes the columns the database fills on insert (its column defaults).
        DemoExtensions::fillInsertDefaults(table, r);
        added.push_back(std::move(r));
        results.emplace_back(true, added.size() - 1);
    }

    std::vector<const Json*> everyRow, written;
    for (const Json& r : next)
        everyRow.push_back(&r);
    for (const Json& r : added)
        everyRow.push_back(&r);
    for (const auto& [isNew, index] : results)
        written.push_back(isNew ? &added[index] : &next[index]);
    checkUnique(everyRow, written, keys);

    // The answer is built before the rows move into the table: a record the answer
    // cannot show (the object Accept header with other than one row) stores nothing.
    DemoAnswer a = answer(201, written);
    // Each new row goes first, so a batch ends up in reverse body order at the top.
    rows = std::move(next);
    for (Json& r : added)
        rows.insert(rows.begin(), std::move(r));
    return a;
}

} // namespace

namespace {

// The column of a select item or filter name: without a JSON path ("data->>x"), a
// cast or an aggregate ("amount.sum()").
std::string bareColumn(std::string_view name)
{
    name = trimView(name);
    if (const std::size_t arrow = name.find("->"); arrow != std::string_view::npos)
        name = name.substr(0, arrow);
    if (const std::size_t cast = name.find("::"); cast != std::string_view::npos)
        name = name.substr(0, cast);
    if (const std::size_t dot = name.find('.');
        dot != std::string_view::npos && name.find("()") != std::string_view::npos)
        name = name.substr(0, dot);
    return unquoted(trimView(name));
}

void selectNames(std::string_view table, std::string_view select, std::vector<DemoRest::NamedColumn>& out,
    std::vector<std::pair<std::string, std::string>>& aliases)
{
    for (const std::string& raw : DemoRest::splitTopLevel(select)) {
        const std::string_view item = trimView(raw);
        if (item.empty() || item == "*" || item == "count()")
            continue;
        const SelectItem s = selectItem(item);
        if (s.embed) {
            out.push_back({ s.name, {}, std::string(table) });
            aliases.emplace_back(s.key, s.name);
            selectNames(s.name, s.innerSelect, out, aliases);
            continue;
        }
        out.push_back({ std::string(table), bareColumn(s.name) });
    }
}

void groupNames(std::string_view table, std::string_view text, std::vector<DemoRest::NamedColumn>& out)
{
    const std::string_view t = trimView(text);
    if (t.size() < 2 || t.front() != '(' || t.back() != ')')
        throw parseFailure(text);
    for (std::string_view m : splitMembers(t.substr(1, t.size() - 2))) {
        m = trimView(m);
        if (startsWith(m, "not."))
            m.remove_prefix(4);
        if (startsWith(m, "and(") || startsWith(m, "or(")) {
            groupNames(table, m.substr(startsWith(m, "and(") ? 3 : 2), out);
            continue;
        }
        const std::size_t dot = m.find('.');
        if (m.empty() || dot == std::string_view::npos)
            throw parseFailure(m);
        out.push_back({ std::string(table), bareColumn(m.substr(0, dot)) });
    }
}

} // namespace

std::vector<DemoRest::NamedColumn> DemoRest::columnsNamed(std::string_view table, const QueryParams& params)
{
    std::vector<NamedColumn> out;
    std::vector<std::pair<std::string, std::string>> aliases; // embed key to its table
    for (const auto& [name, values] : params)
        if (name == "select")
            for (const std::string& v : values)
                selectNames(table, v, out, aliases);
    // A dotted name ("branches.order", "site.name") aims at an embed by its key.
    auto embedded = [&](const std::string& key) {
        for (const auto& [k, t] : aliases)
            if (k == key)
                return t;
        return key;
    };
    for (const auto& [name, values] : params) {
        std::string on(table);
        std::string_view what = name;
        if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && !startsWith(name, "not.")) {
            on = embedded(name.substr(0, dot));
            what = std::string_view(name).substr(dot + 1);
        }
        if (what == "apikey" || what == "limit" || what == "offset")
            continue;
        for (const std::string& v : values) {
            if (what == "select")
                continue;
            if (what == "order") {
                for (std::string_view term : splitMembers(v)) {
                    term = trimView(term);
                    if (!term.empty() && term.find('(') == std::string_view::npos)
                        out.push_back({ on, bareColumn(term.substr(0, term.find('.'))) });
                }
            } else if (what == "on_conflict" || what == "columns") {
                for (const std::string& c : columnList(v))
                    out.push_back({ on, c });
            } else if (what == "or" || what == "and" || what == "not.or" || what == "not.and") {
                groupNames(on, v, out);
            } else {
                out.push_back({ on, bareColumn(what) });
            }
        }
    }
    return out;
}

DemoAnswer DemoRest::rest(const QByteArray& method, const QUrl& url, const Headers& headers,
    std::string_view table, const std::optional<std::string>& body, DemoTables& tables,
    const std::string& tenant)
{
    const QueryParams params = multiParams(url);
    const std::string* selectParam = firstParam(params, "select");
    const std::optional<std::string> select
        = selectParam ? std::optional<std::string>(*selectParam) : std::nullopt;
    const QByteArray prefer = headers.value("Prefer");
    const bool representation = prefer.contains("return=representation");
    const bool oneObject = headers.value("Accept").contains("application/vnd.pgrst.object+json");
    Rows noRows; // stands in for a table the store lacks; never stored
    const bool reading = method == "GET" || method == "HEAD";
    // A read reaches the table through the const store, so the kinds the store keeps
    // for its columns stay; a read changes no row.
    Rows* stored = reading ? const_cast<Rows*>(std::as_const(tables).find(table)) : tables.find(table);

    // The rows of an answer: an array, or the one object the Accept header asked for.
    auto shaped = [&](const std::vector<const Json*>& rows) {
        if (oneObject) {
            if (rows.size() != 1)
                throw notOneRow(rows.size());
            return project(*rows.front(), select, tables, table);
        }
        Json out = Json::array();
        for (const Json* r : rows)
            out.push_back(project(*r, select, tables, table));
        return out;
    };
    auto answer = [&](int status, const std::vector<const Json*>& rows) {
        DemoAnswer a;
        a.status = status;
        if (representation)
            a.value = shaped(rows);
        return a;
    };

    try {
        Rows& source = stored ? *stored : noRows;
        Scratch<Json*> rowList;
        RowRefs& all = *rowList;
        all.reserve(source.size());
        for (Json& r : source)
            all.push_back(&r);
        // Kept between reads only: a write changes the rows after the kinds are read.
        const ColumnKinds kinds(all, reading && stored ? tables.columnKinds(table) : nullptr, table);

        if (reading) {
            const FilterNode filters = compileFilters(params, kinds);
            const std::vector<InnerEmbed> inner = innerEmbeds(select);
            const auto passes = [&](const Json& row) {
                return (filters.children.empty() || filters.test(row).value_or(false))
                    && (inner.empty() || innerEmbedsFound(row, inner, table, tables));
            };
            const std::vector<OrderTerm> terms = orderTerms(params);
            // The window the request names, whatever the table holds: an unbounded one
            // ends at `endless`.
            constexpr std::size_t endless = std::numeric_limits<std::size_t>::max() / 4;
            const auto [askedFirst, askedEnd] = rangeOf(endless, params, headers);
            // How far into the order the answer can reach, however many rows match: as
            // the hosted backend does, an answer never holds more than its max-rows. A
            // count (HEAD) brings no rows.
            const std::size_t reach = method == "HEAD" ? 0 : std::min(askedEnd, askedFirst + kMaxRows);
            // A page near the front of the order is picked as the rows are filtered;
            // one deep into it puts only its own window in order.
            constexpr std::size_t kPickedInPass = 16384;
            std::size_t matched = 0;
            RowRefs ordered; // from the first row of the order
            Scratch<Json*> hitList;
            RowRefs& hit = *hitList;
            if (reach <= kPickedInPass) {
                TopRows top(terms, kinds, reach);
                for (Json* row : all)
                    if (passes(*row))
                        top.offer(row);
                matched = top.offered();
                ordered = top.sorted();
            } else {
                for (Json* row : all)
                    if (passes(*row))
                        hit.push_back(row);
                matched = hit.size();
            }
            auto [first, last] = rangeOf(matched, params, headers);
            const bool cut = last - first > kMaxRows;
            // A count (HEAD) brings no rows: the cap leaves its total whole.
            if (method != "HEAD" && (cut || (askedEnd != endless && askedEnd - askedFirst > kMaxRows)))
                noteOverCap(table, url, matched, cut);
            if (cut)
                last = first + kMaxRows;
            if (reach > kPickedInPass)
                ordered = orderWindow(hit, terms, kinds, first, last);
            DemoAnswer a;
            if (method == "HEAD") {
                a.value = nullptr;
            } else {
                last = std::min(last, ordered.size());
                first = std::min(first, last);
                a.value
                    = shaped(std::vector<const Json*>(ordered.begin() + static_cast<std::ptrdiff_t>(first),
                        ordered.begin() + static_cast<std::ptrdiff_t>(last)));
            }
            a.extraHeaders.set("content-range", contentRange(first, last - first, matched));
            return a;
        }

        if (method == "POST")
            return insertRows(params, prefer, body, table, tables, tenant, answer);

        if (method == "PATCH") {
            Json changes = Json::object();
            if (body && !body->empty()) {
                changes = parseBody(body);
                if (!changes.is_object())
                    throw DemoRestError(400, "PGRST102", "Empty or invalid json");
            }
            const RowRefs hit = applyFilters(all, params, &kinds);
            if (oneObject && hit.size() != 1)
                throw notOneRow(hit.size());
            // Changed on a copy first, so a refused change leaves the table as it was.
            Rows next = source;
            std::vector<const Json*> written, everyRow;
            for (const Json* r : hit) {
                Json& row = next[static_cast<std::size_t>(r - source.data())];
                for (auto it = changes.begin(); it != changes.end(); ++it)
                    row[it.key()] = it.value();
                written.push_back(&row);
            }
            for (const Json& r : next)
                everyRow.push_back(&r);
            checkUnique(everyRow, written, tables.schema().uniqueKeys(table));
            DemoAnswer a = answer(200, written);
            if (stored)
                *stored = std::move(next);
            return a;
        }

        if (method == "DELETE") {
            const RowRefs hit = applyFilters(all, params, &kinds);
            if (oneObject && hit.size() != 1)
                throw notOneRow(hit.size());
            DemoAnswer a
                = answer(representation ? 200 : 204, std::vector<const Json*>(hit.begin(), hit.end()));
            if (stored) {
                std::vector<char> gone(stored->size(), 0);
                for (const Json* r : hit)
                    gone[static_cast<std::size_t>(r - stored->data())] = 1;
                std::size_t i = 0;
                std::erase_if(*stored, [&](const Json&) { return gone[i++] != 0; });
            }
            return a;
        }

        throw DemoRestError(
            405, "PGRST117", "Not available in demo mode: " + method.toStdString() + " on a table");
    } catch (const DemoRestError& e) {
        DemoAnswer a;
        a.status = e.status();
        a.value = e.body();
        return a;
    }
}

} // namespace app
