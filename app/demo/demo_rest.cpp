#include "app/demo/demo_rest.h"

#include "app/demo/demo_store.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "platform/core/utf8.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {

using platform::http::Headers;

class RestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool isReservedParam(std::string_view name)
{
    static constexpr std::string_view reserved[] = {"select", "order", "limit", "offset",
                                                    "on_conflict", "columns", "apikey"};
    return std::find(std::begin(reserved), std::end(reserved), name) != std::end(reserved);
}

std::string_view trimView(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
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

char32_t decodeAt(std::string_view s, std::size_t i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    auto cont = [&](std::size_t k) {
        return i + k < s.size() ? static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F) : 0;
    };
    if (b < 0x80)
        return b;
    if ((b & 0xE0) == 0xC0)
        return (static_cast<char32_t>(b & 0x1F) << 6) | cont(1);
    if ((b & 0xF0) == 0xE0)
        return (static_cast<char32_t>(b & 0x0F) << 12) | (cont(1) << 6) | cont(2);
    return (static_cast<char32_t>(b & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
}

// Compares two UTF-8 texts by their UTF-16 code units; a prefix comes first.
int compareCodeUnits(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    if (i == n)
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    while (i > 0 && (static_cast<unsigned char>(a[i]) & 0xC0) == 0x80)
        --i;
    const char32_t ca = decodeAt(a, i);
    const char32_t cb = decodeAt(b, i);
    auto firstUnit = [](char32_t c) { return c >= 0x10000 ? 0xD800 + ((c - 0x10000) >> 10) : c; };
    const char32_t ua = firstUnit(ca);
    const char32_t ub = firstUnit(cb);
    if (ua != ub)
        return ua < ub ? -1 : 1;
    return ca < cb ? -1 : (ca > cb ? 1 : 0);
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
    return field(row, column);
}

// Whether UTF-8 text holds a character whose UTF-16 order can differ from its code
// point order (U+E000 and above).
bool hasHighCharacters(std::string_view s)
{
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xEE; });
}

int compareNumbers(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// A value's text form without copying a text: a view of the text itself, or of buf.
std::string_view textFormView(const Json& v, std::string& buf)
{
    if (v.is_string())
        return v.get_ref<const std::string&>();
    buf = DemoRest::textForm(v);
    return buf;
}

std::string_view comparableView(const Json& v, std::string& buf)
{
    if (v.is_string())
        return v.get_ref<const std::string&>();
    buf = DemoRest::asComparableString(v);
    return buf;
}

// The numeric reading of a value: a number, or a text form that parses wholly.
std::optional<double> numericReading(const Json& v)
{
    if (v.is_number())
        return v.get<double>();
    std::string buf;
    return parseDecimal(textFormView(v, buf));
}

// A date with a time of day ("2026-03-10T03:00:00Z", "2026-03-10 09:15:00") as
// milliseconds since the epoch; none for anything else, plain dates included.
std::optional<qint64> momentOf(std::string_view text)
{
    if (text.size() < 16 || (text[10] != 'T' && text[10] != ' ') || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const QDateTime m = parseIsoDateTime(QString::fromUtf8(text.data(), qsizetype(text.size())));
    if (!m.isValid())
        return std::nullopt;
    return m.toMSecsSinceEpoch();
}

// One filter expression, parsed once and applied to many values.
struct CompiledExpr {
    enum class Op { Pass, Eq, Neq, Gt, Gte, Lt, Lte, IsNull, IsTrue, IsFalse, In, Like };
    bool negate = false;
    Op op = Op::Pass;
    std::string arg;
    std::optional<double> argNum;
    // The argument as an instant when it is a date with a time of day: such values
    // compare as moments, the way the database compares timestamps.
    std::optional<qint64> argMoment;
    std::vector<std::string> items;
    QRegularExpression pattern;

    explicit CompiledExpr(std::string_view e)
    {
        while (e.substr(0, 4) == "not.") {
            negate = !negate;
            e.remove_prefix(4);
        }
        const std::size_t dot = e.find('.');
        if (dot == std::string_view::npos)
            return;
        const std::string_view name = e.substr(0, dot);
        arg = std::string(e.substr(dot + 1));
        if (name == "eq")
            op = Op::Eq;
        else if (name == "neq")
            op = Op::Neq;
        else if (name == "gt" || name == "gte" || name == "lt" || name == "lte") {
            op = name == "gt" ? Op::Gt : name == "gte" ? Op::Gte : name == "lt" ? Op::Lt : Op::Lte;
            argNum = parseDecimal(arg);
            if (!argNum)
                argMoment = momentOf(arg);
        } else if (name == "is")
            op = arg == "null" ? Op::IsNull : arg == "true" ? Op::IsTrue : Op::IsFalse;
        else if (name == "in") {
            op = Op::In;
            std::string_view list = arg;
            if (list.size() >= 2 && list.front() == '(' && list.back() == ')')
                list = list.substr(1, list.size() - 2);
            std::size_t from = 0;
            while (true) {
                const std::size_t comma = list.find(',', from);
                std::string_view item = trimView(list.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
                if (item.size() > 1 && item.front() == '"' && item.back() == '"')
                    item = item.substr(1, item.size() - 2);
                items.emplace_back(item);
                if (comma == std::string_view::npos)
                    break;
                from = comma + 1;
            }
        } else if (name == "like" || name == "ilike") {
            op = Op::Like;
            QString rx;
            QString literal;
            const QString a = platform::fromUtf8(arg);
            for (qsizetype i = 0; i < a.size(); ++i) {
                const QChar c = a[i];
                if (c == QLatin1Char('\\') && i + 1 < a.size()) {
                    literal += a[++i]; // an escaped character stands for itself
                } else if (c == QLatin1Char('*') || c == QLatin1Char('%')) {
                    rx += QRegularExpression::escape(literal);
                    literal.clear();
                    rx += QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]*");
                } else {
                    literal += c;
                }
            }
            rx += QRegularExpression::escape(literal);
            pattern = QRegularExpression(QRegularExpression::anchoredPattern(rx),
                                         name == "ilike" ? QRegularExpression::CaseInsensitiveOption
                                                         : QRegularExpression::NoPatternOption);
        }
    }

    bool test(const Json& v) const { return run(v) != negate; }

private:
    int compareTo(const Json& v) const
    {
        if (argNum) {
            if (v.is_number())
                return compareNumbers(v.get<double>(), *argNum);
            std::string buf;
            const std::string_view t = textFormView(v, buf);
            if (const auto n = parseDecimal(t))
                return compareNumbers(*n, *argNum);
            return compareCodeUnits(t, arg);
        }
        std::string buf;
        const std::string_view t = textFormView(v, buf);
        if (argMoment)
            if (const auto m = momentOf(t))
                return *m < *argMoment ? -1 : (*m > *argMoment ? 1 : 0);
        return compareCodeUnits(t, arg);
    }

    bool run(const Json& v) const
    {
        switch (op) {
        case Op::Pass:
            return true;
        case Op::Eq:
        case Op::Neq: {
            std::string buf;
            return (comparableView(v, buf) == arg) == (op == Op::Eq);
        }
        case Op::Gt:
            return compareTo(v) > 0;
        case Op::Gte:
            return compareTo(v) >= 0;
        case Op::Lt:
            return compareTo(v) < 0;
        case Op::Lte:
            return compareTo(v) <= 0;
        case Op::IsNull:
            return v.is_null();
        case Op::IsTrue:
            return v.is_boolean() && v.get<bool>();
        case Op::IsFalse:
            return v.is_boolean() && !v.get<bool>();
        case Op::In: {
            std::string buf;
            const std::string_view c = comparableView(v, buf);
            return std::find(items.begin(), items.end(), c) != items.end();
        }
        case Op::Like: {
            std::string buf;
            return pattern.match(platform::fromUtf8(textFormView(v, buf))).hasMatch();
        }
        }
        return true;
    }
};

struct CompiledOrGroup {
    std::vector<std::pair<std::string, CompiledExpr>> members;

    explicit CompiledOrGroup(std::string_view g)
    {
        g = trimView(g);
        if (g.size() >= 2 && g.front() == '(' && g.back() == ')')
            g = g.substr(1, g.size() - 2);
        std::size_t from = 0;
        while (true) {
            const std::size_t comma = commaOutsideQuotes(g, from);
            const std::string_view m = g.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
            const std::size_t dot = m.find('.');
            if (dot != std::string_view::npos)
                members.emplace_back(std::string(m.substr(0, dot)), CompiledExpr(unquotedValue(m.substr(dot + 1))));
            if (comma == std::string_view::npos)
                break;
            from = comma + 1;
        }
    }

    // The next comma at or after `from` that is not inside a double-quoted value or
    // inside parentheses (an in() list stays one member).
    static std::size_t commaOutsideQuotes(std::string_view g, std::size_t from)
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

    // "op.\"value\"" as "op.value": the quotes dropped, \\ and \" read as \ and ".
    static std::string unquotedValue(std::string_view e)
    {
        const std::size_t q = e.find('"');
        if (q == std::string_view::npos || q == 0 || e[q - 1] != '.' || e.size() - q < 2 || e.back() != '"')
            return std::string(e);
        std::string out(e.substr(0, q));
        const std::string_view inner = e.substr(q + 1, e.size() - q - 2);
        for (std::size_t i = 0; i < inner.size(); ++i) {
            if (inner[i] == '\\' && i + 1 < inner.size())
                ++i;
            out += inner[i];
        }
        return out;
    }

    bool test(const Json& row) const
    {
        return std::any_of(members.begin(), members.end(),
                           [&](const auto& m) { return m.second.test(field(row, m.first)); });
    }
};

const std::string* firstParam(const QueryParams& params, std::string_view name)
{
    for (const auto& [n, values] : params)
        if (n == name && !values.empty())
            return &values.front();
    return nullptr;
}

std::optional<std::string> selectOf(const QueryParams& params)
{
    const std::string* s = firstParam(params, "select");
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

// The key of one row on one sort term, worked out once per sort.
struct SortKey {
    std::optional<double> numeric;    // the value's numeric reading
    std::string ownText, ownComp;
    std::string_view text;            // its text form
    std::string_view comparable;      // its comparable text
    std::optional<double> compNumber; // the comparable text read as a number

    bool high = false;                // text or comparable holds characters from U+E000 on

    explicit SortKey(const Json& v)
    {
        numeric = numericReading(v);
        text = textFormView(v, ownText);
        if (v.is_string()) {
            comparable = text;
            compNumber = numeric;
        } else {
            ownComp = DemoRest::asComparableString(v);
            comparable = ownComp;
            compNumber = parseDecimal(comparable);
        }
        high = hasHighCharacters(text) || hasHighCharacters(comparable);
    }
    SortKey(const SortKey&) = delete;
    SortKey& operator=(const SortKey&) = delete;
    SortKey(SortKey&& o) noexcept { *this = std::move(o); }
    SortKey& operator=(SortKey&& o) noexcept
    {
        const bool textOwned = !o.ownText.empty() && o.text.data() == o.ownText.data();
        const bool compOwned = !o.ownComp.empty() && o.comparable.data() == o.ownComp.data();
        const bool compIsText = o.comparable.data() == o.text.data();
        numeric = o.numeric;
        compNumber = o.compNumber;
        high = o.high;
        ownText = std::move(o.ownText);
        ownComp = std::move(o.ownComp);
        text = textOwned ? std::string_view(ownText) : o.text;
        comparable = compOwned ? std::string_view(ownComp) : (compIsText ? text : o.comparable);
        return *this;
    }
};

// cmp of a's value against the comparable text of b's value.
int compareKeys(const SortKey& a, const SortKey& b)
{
    if (a.numeric && b.compNumber)
        return compareNumbers(*a.numeric, *b.compNumber);
    if (!a.high && !b.high) {
        const int c = a.text.compare(b.comparable); // UTF-8 byte order is UTF-16 order here
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return compareCodeUnits(a.text, b.comparable);
}

} // namespace

std::string DemoRest::textForm(const Json& v)
{
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_null())
        return {};
    if (v.is_number_integer())
        return v.is_number_unsigned() ? std::to_string(v.get<std::uint64_t>()) : std::to_string(v.get<std::int64_t>());
    return toText(v).toStdString();
}

std::string DemoRest::asComparableString(const Json& v)
{
    if (v.is_boolean())
        return v.get<bool>() ? "true" : "false";
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::trunc(d)) {
            if (std::abs(d) < 9.2e18)
                return std::to_string(static_cast<long long>(d));
            char buf[400];
            const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 0);
            return std::string(buf, res.ptr);
        }
    }
    return textForm(v);
}

int DemoRest::cmp(const Json& value, std::string_view text)
{
    const auto n = numericReading(value);
    const auto t = parseDecimal(text);
    if (n && t)
        return compareNumbers(*n, *t);
    std::string buf;
    return compareCodeUnits(textFormView(value, buf), text);
}

bool DemoRest::matches(const Json& value, std::string_view expression) { return CompiledExpr(expression).test(value); }

bool DemoRest::orMatches(const Json& row, std::string_view group) { return CompiledOrGroup(group).test(row); }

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
            out.emplace_back(name, std::vector<std::string>{value});
        else
            it->second.push_back(value);
    }
    return out;
}

RowRefs DemoRest::applyFilters(const RowRefs& rows, const QueryParams& params)
{
    std::vector<std::pair<std::string, CompiledExpr>> columnFilters;
    std::vector<CompiledOrGroup> orGroups;
    for (const auto& [name, values] : params) {
        if (isReservedParam(name))
            continue;
        for (const std::string& v : values) {
            if (name == "or")
                orGroups.emplace_back(v);
            else
                columnFilters.emplace_back(name, CompiledExpr(v));
        }
    }
    if (columnFilters.empty() && orGroups.empty())
        return rows;
    RowRefs out;
    out.reserve(rows.size());
    std::vector<std::size_t> hints(columnFilters.size(), 0);
    for (Json* row : rows) {
        bool pass = true;
        for (std::size_t f = 0; f < columnFilters.size(); ++f)
            if (!columnFilters[f].second.test(columnOf(*row, columnFilters[f].first, hints[f]))) {
                pass = false;
                break;
            }
        for (std::size_t i = 0; pass && i < orGroups.size(); ++i)
            pass = orGroups[i].test(*row);
        if (pass)
            out.push_back(row);
    }
    return out;
}

RowRefs DemoRest::applyOrder(RowRefs rows, const QueryParams& params)
{
    std::vector<std::pair<std::string, bool>> terms; // column, descending
    for (const auto& [name, values] : params) {
        if (name != "order")
            continue;
        for (const std::string& v : values) {
            std::size_t from = 0;
            while (true) {
                const std::size_t comma = v.find(',', from);
                const std::string term = v.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
                const std::size_t dot = term.find('.');
                bool desc = false;
                std::size_t p = 0;
                while (true) {
                    const std::size_t q = term.find('.', p);
                    if (term.compare(p, q == std::string::npos ? std::string::npos : q - p, "desc") == 0)
                        desc = true;
                    if (q == std::string::npos)
                        break;
                    p = q + 1;
                }
                terms.emplace_back(term.substr(0, dot), desc);
                if (comma == std::string::npos)
                    break;
                from = comma + 1;
            }
        }
    }
    if (terms.empty() || rows.size() < 2)
        return rows;

    // Work out every row's keys once; sort positions, then put the rows in that order.
    const std::size_t n = rows.size();
    std::vector<std::vector<SortKey>> keys(terms.size());
    for (std::size_t t = 0; t < terms.size(); ++t) {
        keys[t].reserve(n);
        std::size_t hint = 0;
        for (Json* row : rows)
            keys[t].emplace_back(columnOf(*row, terms[t].first, hint));
    }
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t t = 0; t < terms.size(); ++t) {
            int c = compareKeys(keys[t][a], keys[t][b]);
            if (terms[t].second)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    RowRefs out;
    out.reserve(n);
    for (std::size_t i : order)
        out.push_back(rows[i]);
    return out;
}

RowRefs DemoRest::applyRange(const RowRefs& rows, const QueryParams& params, const Headers& headers)
{
    std::size_t begin = 0;
    std::size_t end = rows.size();
    if (const std::string* offset = firstParam(params, "offset")) {
        const auto o = parseInteger(*offset).value_or(0);
        if (o > 0)
            begin = std::min(end, static_cast<std::size_t>(o));
    }
    if (const std::string* limit = firstParam(params, "limit")) {
        if (const auto l = parseInteger(*limit)) {
            if (*l < 0)
                throw RestError("negative limit");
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
            throw RestError("range ends before it starts");
        const std::size_t from = std::min(left, static_cast<std::size_t>(start));
        const std::size_t to = last < start ? from : std::min(left, static_cast<std::size_t>(last) + 1);
        end = begin + to;
        begin += from;
    }
    return RowRefs(rows.begin() + static_cast<std::ptrdiff_t>(begin), rows.begin() + static_cast<std::ptrdiff_t>(end));
}

QByteArray DemoRest::contentRange(std::size_t returned, std::size_t total)
{
    return "0-" + QByteArray::number(returned == 0 ? 0 : static_cast<qulonglong>(returned - 1)) + "/"
        + QByteArray::number(static_cast<qulonglong>(total));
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
    auto ends = [&](std::string_view s) { return t.size() >= s.size() && t.substr(t.size() - s.size()) == s; };
    if (ends("ches") || ends("sses") || ends("shes") || ends("xes"))
        return std::string(t.substr(0, t.size() - 2));
    if (ends("s"))
        return std::string(t.substr(0, t.size() - 1));
    return std::string(t);
}

namespace {
// "a:b:c" -> ("a", "b"); "a" -> ("a", "a").
std::pair<std::string, std::string> restAliasAndName(std::string_view s)
{
    const std::size_t c1 = s.find(':');
    if (c1 == std::string_view::npos)
        return {std::string(s), std::string(s)};
    const std::size_t c2 = s.find(':', c1 + 1);
    return {std::string(s.substr(0, c1)),
            std::string(s.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1))};
}
} // namespace

Json DemoRest::project(const Json& row, const std::optional<std::string>& select, const DemoTables& tables)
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
        const std::size_t paren = item.find('(');
        if (paren != std::string_view::npos) {
            const std::string_view head = item.substr(0, paren);
            const std::string_view inner = item.substr(paren + 1, item.size() - paren - 2);
            const auto [key, table] = restAliasAndName(head);
            out[key] = embed(row, table, inner, tables);
            continue;
        }
        const auto [key, column] = restAliasAndName(item);
        out[key] = field(row, column);
    }
    return out;
}

Json DemoRest::embed(const Json& row, std::string_view table, std::string_view inner, const DemoTables& tables)
{
    const std::string fk = table == "crm_guests" ? "guest_id" : table == "tenants" ? "tenant_id" : singular(table) + "_id";
    const Rows* rows = tables.find(table);
    if (!rows)
        return nullptr;
    const Json& key = field(row, fk);
    if (key.is_null())
        return nullptr;
    for (const Json& candidate : *rows)
        if (field(candidate, "id") == key)
            return project(candidate, std::string(inner), tables);
    return nullptr;
}

DemoAnswer DemoRest::rest(const QByteArray& method, const QUrl& url, const Headers& headers, std::string_view table,
                          const std::optional<std::string>& body, DemoTables& tables)
{
    const QueryParams params = multiParams(url);
    const std::optional<std::string> select = selectOf(params);
    const QByteArray prefer = headers.value("Prefer");
    const bool representation = prefer.contains("return=representation");
    Rows noRows; // stands in for a table the store lacks; never stored
    Rows* stored = tables.find(table);

    auto refs = [](Rows& rows) {
        RowRefs out;
        out.reserve(rows.size());
        for (Json& r : rows)
            out.push_back(&r);
        return out;
    };
    auto projected = [&](const RowRefs& rows) {
        Json out = Json::array();
        for (const Json* r : rows)
            out.push_back(project(*r, select, tables));
        return out;
    };

    if (method == "GET" || method == "HEAD") {
        const RowRefs ordered = applyOrder(applyFilters(refs(stored ? *stored : noRows), params), params);
        const RowRefs page = applyRange(ordered, params, headers);
        DemoAnswer a;
        a.value = method == "HEAD" ? Json(nullptr) : projected(page);
        a.extraHeaders.set("content-range", contentRange(page.size(), ordered.size()));
        return a;
    }

    if (method == "POST") {
        std::vector<Json> records;
        if (body && !body->empty()) {
            Json parsed = Json::parse(*body);
            if (parsed.is_array())
                for (Json& e : parsed)
                    records.push_back(std::move(e));
            else
                records.push_back(std::move(parsed));
        }
        for (const Json& r : records)
            if (!r.is_object())
                throw RestError("an inserted record is not an object");
        Rows& rows = tables.ensure(table);
        const bool merge = prefer.contains("merge-duplicates");
        for (Json& r : records) {
            if (!r.contains("id"))
                r["id"] = DemoStore::newId();
            if (!r.contains("created_at"))
                r["created_at"] = DemoStore::_nowIso();
            if (merge) {
                const Json id = r["id"];
                std::erase_if(rows, [&](const Json& stored) { return field(stored, "id") == id; });
            }
            rows.insert(rows.begin(), r);
        }
        DemoAnswer a;
        a.status = 201;
        if (representation) {
            Json out = Json::array();
            for (const Json& r : records)
                out.push_back(project(r, select, tables));
            a.value = std::move(out);
        }
        return a;
    }

    if (method == "PATCH") {
        Json changes = Json::object();
        if (body && !body->empty()) {
            changes = Json::parse(*body);
            if (!changes.is_object())
                throw RestError("the changes are not an object");
        }
        const RowRefs hit = applyFilters(refs(stored ? *stored : noRows), params);
        for (Json* r : hit)
            for (auto it = changes.begin(); it != changes.end(); ++it)
                (*r)[it.key()] = it.value();
        DemoAnswer a;
        if (representation)
            a.value = projected(hit);
        return a;
    }

    if (method == "DELETE") {
        if (stored) {
            const RowRefs hit = applyFilters(refs(*stored), params);
            std::vector<char> gone(stored->size(), 0);
            for (const Json* r : hit)
                gone[static_cast<std::size_t>(r - stored->data())] = 1;
            std::size_t i = 0;
            std::erase_if(*stored, [&](const Json&) { return gone[i++] != 0; });
        }
        DemoAnswer a;
        a.status = 204;
        return a;
    }

    DemoAnswer a;
    a.value = Json::array();
    return a;
}

} // namespace app
