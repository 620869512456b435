#include "platform/backend/query_builder.h"

#include "platform/backend/backend_client.h"
#include "platform/backend/backend_errors.h"
#include "platform/backend/json_body.h"
#include "platform/core/utf8.h"

#include <QUrl>

namespace platform::backend {

namespace {

QByteArray encodeValue(const QString& text)
{
    return QUrl::toPercentEncoding(text);
}

// Text in double quotes, \ and " escaped inside, then encoded.
QByteArray encodeQuoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return encodeValue(QLatin1Char('"') + escaped + QLatin1Char('"'));
}

// A value inside an in() or or() list: quoted when it holds a character the list
// syntax gives a meaning to, with \ and " escaped inside the quotes.
QByteArray encodeListValue(const QString& text)
{
    static const QString reserved = QStringLiteral(",.:()\"\\");
    bool quote = text.isEmpty();
    for (const QChar c : text)
        quote = quote || reserved.contains(c) || c.isSpace();
    return quote ? encodeQuoted(text) : encodeValue(text);
}

QByteArray encodeName(const QString& name)
{
    return QUrl::toPercentEncoding(name);
}

// Select lists lose their white space outside quotes; their own syntax characters stay.
QByteArray encodeSelect(const QString& columns)
{
    QString compact;
    bool quoted = false;
    for (const QChar c : columns) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && c.isSpace())
            continue;
        compact += c;
    }
    return QUrl::toPercentEncoding(compact, ",()*:!");
}

QByteArray prefixed(const QString& referencedTable, const char* name)
{
    if (referencedTable.isEmpty())
        return name;
    return encodeName(referencedTable) + '.' + name;
}

void setParam(QList<QPair<QByteArray, QByteArray>>& params, const QByteArray& name, const QByteArray& value)
{
    for (auto& p : params) {
        if (p.first == name) {
            p.second = value;
            return;
        }
    }
    params.append(qMakePair(name, value));
}

// The union of the keys of a list of rows, in order of first appearance, each quoted,
// comma-separated; empty for anything but a list.
QByteArray rowColumns(const Json& rows)
{
    if (!rows.is_array())
        return {};
    QList<QByteArray> names;
    for (const Json& row : rows) {
        if (!row.is_object())
            continue;
        for (const auto& [key, value] : row.items()) {
            const QByteArray name = encodeQuoted(fromUtf8(key));
            if (!names.contains(name))
                names.append(name);
        }
    }
    return names.join(',');
}

} // namespace

FilterValue::FilterValue(double v)
    : _text(QString::number(v, 'g', 17))
{
    // The shortest form that reads back as the same number.
    for (int precision = 1; precision <= 17; ++precision) {
        const QString candidate = QString::number(v, 'g', precision);
        if (candidate.toDouble() == v) {
            _text = candidate;
            break;
        }
    }
}

FilterValue::FilterValue(const Json& v)
{
    if (v.is_string())
        _text = fromUtf8(v.get_ref<const std::string&>());
    else if (v.is_null())
        _text = QStringLiteral("null");
    else
        _text = fromUtf8(v.dump());
}

Condition Condition::simple(const QString& column, const char* op, const QString& value)
{
    Condition c;
    c._column = encodeName(column);
    c._expression = QByteArray(op) + '.' + encodeValue(value);
    c._listExpression = QByteArray(op) + '.' + encodeListValue(value);
    return c;
}

#define QUILLORA_SIMPLE_CONDITION(fn, op)                                                                    \
    Condition Condition::fn(const QString& column, const FilterValue& value)                                 \
    {                                                                                                        \
        return simple(column, op, value.text());                                                             \
    }
QUILLORA_SIMPLE_CONDITION(eq, "eq")
QUILLORA_SIMPLE_CONDITION(neq, "neq")
QUILLORA_SIMPLE_CONDITION(gt, "gt")
QUILLORA_SIMPLE_CONDITION(gte, "gte")
QUILLORA_SIMPLE_CONDITION(lt, "lt")
QUILLORA_SIMPLE_CONDITION(lte, "lte")
#undef QUILLORA_SIMPLE_CONDITION

Condition Condition::like(const QString& column, const QString& pattern)
{
    return simple(column, "like", pattern);
}

Condition Condition::ilike(const QString& column, const QString& pattern)
{
    return simple(column, "ilike", pattern);
}

Condition Condition::is(const QString& column, IsValue value)
{
    Condition c;
    c._column = encodeName(column);
    c._expression = value == IsValue::Null ? "is.null" : value == IsValue::True ? "is.true" : "is.false";
    c._listExpression = c._expression;
    return c;
}

Condition Condition::in(const QString& column, const QList<FilterValue>& values)
{
    QByteArray list;
    for (const auto& v : values) {
        if (!list.isEmpty())
            list += ',';
        list += encodeListValue(v.text());
    }
    Condition c;
    c._column = encodeName(column);
    c._expression = "in.(" + list + ")";
    c._listExpression = c._expression;
    return c;
}

Condition Condition::not_(const Condition& condition)
{
    Condition c = condition;
    c._negated = !condition._negated;
    return c;
}

Condition Condition::anyOf(const QList<Condition>& members)
{
    Condition c;
    c._groupWord = "or";
    QByteArray list;
    for (const auto& m : members) {
        if (!list.isEmpty())
            list += ',';
        list += m.member();
    }
    c._expression = "(" + list + ")";
    return c;
}

Condition Condition::allOf(const QList<Condition>& members)
{
    Condition c = anyOf(members);
    c._groupWord = "and";
    return c;
}

QByteArray Condition::paramName() const
{
    if (!_groupWord.isEmpty())
        return _negated ? "not." + _groupWord : _groupWord;
    return _column;
}

QByteArray Condition::paramValue() const
{
    if (!_groupWord.isEmpty())
        return _expression;
    return _negated ? "not." + _expression : _expression;
}

QByteArray Condition::member() const
{
    if (!_groupWord.isEmpty())
        return (_negated ? "not." : "") + _groupWord + _expression;
    return _column + '.' + (_negated ? "not." : "") + _listExpression;
}

QList<FilterValue> toFilterValues(const Json& values)
{
    QList<FilterValue> out;
    if (values.is_array())
        for (const Json& v : values)
            out.append(FilterValue(v));
    return out;
}

QString likeLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('*'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QueryBuilder::QueryBuilder(BackendClient* client, QString table)
    : _client(client)
    , _table(std::move(table))
{
}

QueryBuilder& QueryBuilder::select(const QString& columns)
{
    _select = encodeSelect(columns);
    _selectGiven = true;
    if (_method != "GET" && _method != "HEAD" && !_prefer.contains(QStringLiteral("return=representation")))
        _prefer.append(QStringLiteral("return=representation"));
    return *this;
}

QueryBuilder& QueryBuilder::insert(Json rows, MissingKeys missing)
{
    _method = "POST";
    _columns = rowColumns(rows);
    _body = std::move(rows);
    _hasBody = true;
    if (missing == MissingKeys::Default)
        _prefer.append(QStringLiteral("missing=default"));
    return *this;
}

QueryBuilder& QueryBuilder::upsert(
    Json rows, const QString& onConflict, bool ignoreDuplicates, MissingKeys missing)
{
    insert(std::move(rows), missing);
    _prefer.prepend(ignoreDuplicates ? QStringLiteral("resolution=ignore-duplicates")
                                     : QStringLiteral("resolution=merge-duplicates"));
    if (!onConflict.isEmpty())
        _onConflict = QUrl::toPercentEncoding(QString(onConflict).remove(QLatin1Char(' ')), ",");
    return *this;
}

QueryBuilder& QueryBuilder::update(Json values)
{
    _method = "PATCH";
    _body = std::move(values);
    _hasBody = true;
    return *this;
}

QueryBuilder& QueryBuilder::remove()
{
    _method = "DELETE";
    _hasBody = false;
    return *this;
}

QueryBuilder& QueryBuilder::in(const QString& column, const QStringList& values)
{
    QList<FilterValue> list;
    for (const auto& v : values)
        list.append(FilterValue(v));
    return in(column, list);
}

QueryBuilder& QueryBuilder::where(const Condition& condition)
{
    _filters.append(qMakePair(condition.paramName(), condition.paramValue()));
    return *this;
}

QueryBuilder& QueryBuilder::orWhere(const QList<Condition>& members, const QString& referencedTable)
{
    const Condition group = Condition::anyOf(members);
    _filters.append(qMakePair(prefixed(referencedTable, "or"), group.paramValue()));
    return *this;
}

QueryBuilder& QueryBuilder::order(
    const QString& column, SortOrder direction, Nulls nulls, const QString& referencedTable)
{
    const QByteArray term = encodeName(column) + (direction == SortOrder::Ascending ? ".asc" : ".desc")
        + (nulls == Nulls::First ? ".nullsfirst" : ".nullslast");
    const QByteArray name = prefixed(referencedTable, "order");
    for (auto& o : _orders) {
        if (o.first == name) {
            o.second += ',' + term;
            return *this;
        }
    }
    _orders.append(qMakePair(name, term));
    return *this;
}

QueryBuilder& QueryBuilder::limit(int count, const QString& referencedTable)
{
    setParam(_paging, prefixed(referencedTable, "limit"), QByteArray::number(count));
    return *this;
}

QueryBuilder& QueryBuilder::range(int from, int to, const QString& referencedTable)
{
    setParam(_paging, prefixed(referencedTable, "offset"), QByteArray::number(from));
    setParam(_paging, prefixed(referencedTable, "limit"), QByteArray::number(to - from + 1));
    return *this;
}

QueryBuilder& QueryBuilder::single()
{
    _shape = Shape::Single;
    return *this;
}

QueryBuilder& QueryBuilder::maybeSingle()
{
    _shape = Shape::MaybeSingle;
    return *this;
}

QByteArray QueryBuilder::encodedQuery() const
{
    QList<QByteArray> parts;
    if (_selectGiven)
        parts.append("select=" + _select);
    else if (_method == "GET" || _method == "HEAD")
        parts.append("select=*");
    if (!_columns.isEmpty() && _method == "POST")
        parts.append("columns=" + _columns);
    if (!_onConflict.isEmpty())
        parts.append("on_conflict=" + _onConflict);
    for (const auto& f : _filters)
        parts.append(f.first + '=' + f.second);
    for (const auto& o : _orders)
        parts.append(o.first + '=' + o.second);
    for (const auto& p : _paging)
        parts.append(p.first + '=' + p.second);
    return parts.join('&');
}

http::HttpRequest QueryBuilder::request() const
{
    http::HttpRequest r;
    r.method = _method;
    r.url = _client->endpoint("/rest/v1/" + encodeName(_table), encodedQuery());
    r.timeoutMs = _client->config().requestTimeoutMs;
    r.headers.set("Accept", _shape == Shape::Many ? "application/json" : "application/vnd.pgrst.object+json");
    if (_hasBody) {
        r.headers.set("Content-Type", "application/json");
        r.body = QByteArray::fromStdString(_body.dump());
    }
    if (!_prefer.isEmpty())
        r.headers.set("Prefer", _prefer.join(QLatin1Char(',')).toUtf8());
    return r;
}

namespace {

QCoro::Task<Json> runRest(BackendClient* client, http::HttpRequest request, bool single, bool maybeSingle)
{
    const http::HttpResponse response = co_await client->send(std::move(request));
    if (response.status >= 400) {
        DatabaseError error
            = DatabaseError::fromResponse(response.status, response.reasonPhrase, response.body);
        if (maybeSingle && response.status == 406 && error.details().contains(QLatin1String(" 0 rows")))
            co_return Json(nullptr);
        throw error;
    }
    JsonFault fault = JsonFault::None;
    std::optional<Json> answer = parseJsonBody(response.body, &fault);
    if (!answer)
        throw DatabaseError(QStringLiteral("PGRST102"), unreadableAnswerWording(fault), {}, {}, response.status);
    Json parsed = std::move(*answer);
    if (parsed.is_null() && !single)
        co_return parsed;
    if ((single || maybeSingle) && !parsed.is_object())
        throw DatabaseError(QStringLiteral("PGRST116"),
            QStringLiteral("JSON object requested, multiple (or no) rows returned"),
            QStringLiteral("The answer is not one object"), {}, response.status);
    co_return parsed;
}

QCoro::Task<qint64> runCount(BackendClient* client, http::HttpRequest request)
{
    const http::HttpResponse response = co_await client->send(std::move(request));
    if (response.status >= 400)
        throw DatabaseError::fromResponse(response.status, response.reasonPhrase, response.body);
    const QByteArray range = response.headers.value("content-range");
    const int slash = range.lastIndexOf('/');
    bool ok = false;
    const qint64 total = slash < 0 ? 0 : range.mid(slash + 1).trimmed().toLongLong(&ok);
    if (!ok)
        throw DatabaseError(
            QString(), QStringLiteral("The answer carried no row count"), {}, {}, response.status);
    co_return total;
}

} // namespace

QCoro::Task<Json> QueryBuilder::execute() const
{
    return runRest(_client, request(), _shape == Shape::Single, _shape == Shape::MaybeSingle);
}

QCoro::Task<qint64> QueryBuilder::count() const
{
    http::HttpRequest r = request();
    r.method = "HEAD";
    r.body.clear();
    r.headers.remove("Content-Type");
    r.headers.set("Accept", "application/json");
    r.headers.set("Prefer", "count=exact");
    return runCount(_client, std::move(r));
}

} // namespace platform::backend
