/*
 * Collects the parts of a REST query and runs it. Conditions are encoded when made and kept in two
 * forms, one for a parameter of its own and one for a place inside an or/and list. encodedQuery()
 * and request() join filters, order, paging, body and Prefer options into a request without
 * changing the builder. execute() sends inserts with client-made fingerprints through runInsert
 * and the rest through runRest, while count() sends a HEAD request. The insert path shares its
 * fingerprint and ids with BackendClient, so that a repeat is recognised.
 */
#include "platform/backend/query_builder.h"

#include "platform/backend/backend_client.h"
#include "platform/backend/backend_errors.h"
#include "platform/backend/json_body.h"
#include "platform/core/utf8.h"

#include <QCryptographicHash>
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
    // Backslashes are doubled first; the other way round, those added before quotes would be
    // doubled too. The text a"b becomes "a\"b" and is then percent-encoded as a whole.
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return encodeValue(QLatin1Char('"') + escaped + QLatin1Char('"'));
}

// A value inside an in() or or() list: quoted when it holds a character the list
// syntax gives a meaning to, with \ and " escaped inside the quotes.
QByteArray encodeListValue(const QString& text)
{
    // Percent-encoding alone is not enough, because the server decodes the query before it reads
    // the list. So a,b is sent as %22a%2Cb%22, while open stays as it is.
    static const QString reserved = QStringLiteral(",.:()\"\\");
    // An empty text needs its quotes, or nothing would stand between the commas.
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
    // For example "id, site:branches(name)" becomes "id,site:branches(name)", while a quoted
    // column name keeps the spaces inside it.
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

// An option for a joined table carries that table's name: "branches" and "order" give
// branches.order.
QByteArray prefixed(const QString& referencedTable, const char* name)
{
    if (referencedTable.isEmpty())
        return name;
    return encodeName(referencedTable) + '.' + name;
}

// Replaces the value of a name already present, so the last limit or offset given wins and no
// parameter is sent twice.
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
    // A single object needs no column list. For a list, [{"a":1},{"b":2}] names both a and b,
    // though neither row has both.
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
        // 0.1 already reads back at one digit, while a third needs 16. Any finite double reads
        // back at 17 digits; NaN equals nothing, itself included, so the text set above stays.
        const QString candidate = QString::number(v, 'g', precision);
        if (candidate.toDouble() == v) {
            _text = candidate;
            break;
        }
    }
}

FilterValue::FilterValue(const Json& v)
{
    // A string is taken without its JSON quotes, which would otherwise become part of the value
    // compared.
    if (v.is_string())
        _text = fromUtf8(v.get_ref<const std::string&>());
    else if (v.is_null())
        _text = QStringLiteral("null");
    else
        _text = fromUtf8(v.dump());
}

// Quotes mean something only inside a list; in a parameter of its own they would be part of the
// value. So eq on "a,b" gives eq.a%2Cb alone and eq.%22a%2Cb%22 in a list.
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
    // These fixed words hold no reserved characters, so one text serves both forms.
    c._expression = value == IsValue::Null ? "is.null" : value == IsValue::True ? "is.true" : "is.false";
    c._listExpression = c._expression;
    return c;
}

Condition Condition::in(const QString& column, const QList<FilterValue>& values)
{
    QByteArray list;
    for (const auto& v : values) {
        // Testing the text built so far is enough to place commas: even an empty first value adds
        // something, since it is written as a pair of quotes. The values 1 and "a,b" give
        // in.(1,%22a%2Cb%22).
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

// Works on a copy and flips the flag, so negating twice gives the first condition back.
Condition Condition::not_(const Condition& condition)
{
    Condition c = condition;
    c._negated = !condition._negated;
    return c;
}

Condition Condition::anyOf(const QList<Condition>& members)
{
    Condition c;
    // A group has no column: a non-empty group word is what marks it as a group in paramName(),
    // paramValue() and member().
    c._groupWord = "or";
    QByteArray list;
    for (const auto& m : members) {
        if (!list.isEmpty())
            list += ',';
        // Members may be groups themselves. A equal to 1, or b not null, gives
        // (a.eq.1,b.not.is.null).
        list += m.member();
    }
    c._expression = "(" + list + ")";
    return c;
}

// Both kinds of group share the list syntax, so only the word in front is changed.
Condition Condition::allOf(const QList<Condition>& members)
{
    Condition c = anyOf(members);
    c._groupWord = "and";
    return c;
}

// The negation of a group goes into the name, as in not.or=(...), but that of a column goes into
// the value, as in a=not.eq.1. paramValue() is the counterpart, and the two must agree or "not."
// would be lost or doubled.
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

// Anything but an array gives an empty list, not an error.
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
        // The pattern signs must match themselves: 50%_a becomes 50\%\_a.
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
    // The text is kept unencoded as well, because an insert that reads its rows back passes it to
    // select() again, which would encode it twice.
    _selectText = columns;
    _selectGiven = true;
    // The method is tested at the time of the call, so select() must come after insert(), update()
    // or remove() for the written rows to be asked back. The test for an earlier entry keeps a
    // second select() from adding it twice.
    if (_method != "GET" && _method != "HEAD" && !_prefer.contains(QStringLiteral("return=representation")))
        _prefer.append(QStringLiteral("return=representation"));
    return *this;
}

void QueryBuilder::setRows(Json rows, MissingKeys missing)
{
    _method = "POST";
    // Must come before the rows are moved into the body.
    _columns = rowColumns(rows);
    _body = std::move(rows);
    _hasBody = true;
    // Asks the backend to fill a key missing from a row with the column's default instead of null.
    if (missing == MissingKeys::Default)
        _prefer.append(QStringLiteral("missing=default"));
}

QueryBuilder& QueryBuilder::insert(Json rows, MissingKeys missing)
{
    // Who sends what where: the same rows of the same user into the same table.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(_table.toUtf8() + '\n' + _client->auth().currentSession().userId().toUtf8() + '\n'
        + (missing == MissingKeys::Default ? "default\n" : "null\n"));
    // Hashed before any id is filled in: newly made ids would give each call another fingerprint,
    // and no retry would be recognised.
    hash.addData(QByteArray::fromStdString(rows.dump()));
    _insertFingerprint = hash.result().toHex();

    // Visits the rows by reference, so the ids below are written into the rows themselves. Entries
    // that are not objects are passed over.
    const auto forEachRow = [&rows](const auto& visit) {
        if (rows.is_array()) {
            for (Json& row : rows)
                if (row.is_object())
                    visit(row);
        } else if (rows.is_object()) {
            visit(rows);
        }
    };
    // Only rows without an id need one. Of three rows where one brings its own, two ids are made,
    // yet _insertIds ends up with all three.
    int fresh = 0;
    forEachRow([&fresh](Json& row) { fresh += row.contains("id") ? 0 : 1; });
    const QStringList made = _client->insertIds(_insertFingerprint, fresh);
    _madeIds = made;
    qsizetype next = 0;
    _insertIds.clear();
    // This pass meets the same rows in the same order as the count, so next cannot run past the
    // end of made.
    forEachRow([&](Json& row) {
        if (!row.contains("id"))
            row["id"] = toUtf8(made.at(next++));
        _insertIds.append(FilterValue(row["id"]));
    });
    // Called after the ids are filled in, so that the column list of a list of rows names id as
    // well.
    setRows(std::move(rows), missing);
    if (_insertIds.isEmpty()) {
        // The empty fingerprint also makes execute() take the plain path through runRest.
        _insertFingerprint.clear(); // no rows: nothing to recognise
        return *this;
    }
    // With id as the conflict column, a row already stored is skipped, not overwritten or refused.
    // Skipped rows are missing from the answer, which answerOfInsert makes up for.
    _prefer.prepend(QStringLiteral("resolution=ignore-duplicates"));
    _onConflict = "id";
    return *this;
}

QueryBuilder& QueryBuilder::upsert(
    Json rows, const QString& onConflict, bool ignoreDuplicates, MissingKeys missing)
{
    // Unlike insert(), this makes no ids and no fingerprint of its own.
    setRows(std::move(rows), missing);
    _prefer.prepend(ignoreDuplicates ? QStringLiteral("resolution=ignore-duplicates")
                                     : QStringLiteral("resolution=merge-duplicates"));
    // "a, b" becomes a,b: the comma stays unencoded because it separates the columns.
    if (!onConflict.isEmpty())
        _onConflict = QUrl::toPercentEncoding(QString(onConflict).remove(QLatin1Char(' ')), ",");
    return *this;
}

// The request is limited only by the filters added to the builder; with none it addresses the
// whole table.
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
    // Filters are added, not replaced, so two on one column both apply: date=gte.x and date=lt.y
    // together make a span.
    _filters.append(qMakePair(condition.paramName(), condition.paramValue()));
    return *this;
}

QueryBuilder& QueryBuilder::orWhere(const QList<Condition>& members, const QString& referencedTable)
{
    const Condition group = Condition::anyOf(members);
    // The name is built here and not taken from paramName(), because a joined table goes in front
    // of it, as in branches.or.
    _filters.append(qMakePair(prefixed(referencedTable, "or"), group.paramValue()));
    return *this;
}

QueryBuilder& QueryBuilder::order(
    const QString& column, SortOrder direction, Nulls nulls, const QString& referencedTable)
{
    const QByteArray term = encodeName(column) + (direction == SortOrder::Ascending ? ".asc" : ".desc")
        + (nulls == Nulls::First ? ".nullsfirst" : ".nullslast");
    const QByteArray name = prefixed(referencedTable, "order");
    // Orders on the same table share one parameter, and the first call sorts first: date
    // ascending, then id descending, gives date.asc and id.desc in that order, each with its place
    // for nulls.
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
    // Both ends are included, hence the 1: range(20, 29) gives offset=20 and limit=10.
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
    // A read without select() asks for all columns; a write without it sends no select at all.
    if (_selectGiven)
        parts.append("select=" + _select);
    else if (_method == "GET" || _method == "HEAD")
        parts.append("select=*");
    // The method is tested again because update() or remove() leaves an earlier column list in
    // place.
    if (!_columns.isEmpty() && _method == "POST")
        parts.append("columns=" + _columns);
    if (!_onConflict.isEmpty())
        parts.append("on_conflict=" + _onConflict);
    // Every part was encoded when it was added, so nothing may be encoded again here.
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
    // An insert with client-made ids reads its answer as a list: a row left out as a
    // repeat is read back before the shape is checked.
    const bool list = _shape == Shape::Many || !_insertFingerprint.isEmpty();
    // The object type makes the server itself refuse, with status 406, a result that is not
    // exactly one row.
    r.headers.set("Accept", list ? "application/json" : "application/vnd.pgrst.object+json");
    if (_hasBody) {
        r.headers.set("Content-Type", "application/json");
        r.body = QByteArray::fromStdString(_body.dump());
    }
    if (!_prefer.isEmpty())
        r.headers.set("Prefer", _prefer.join(QLatin1Char(',')).toUtf8());
    return r;
}

namespace {

QCoro::Task<Json> runRest(
    BackendClient* client, http::HttpRequest request, bool single, bool maybeSingle, std::size_t rowBound)
{
    http::HttpResponse response = co_await client->send(std::move(request));
    if (response.status >= 400) {
        DatabaseError error
            = DatabaseError::fromResponse(response.status, response.reasonPhrase, response.body);
        // For maybeSingle() no row is an answer, not a failure. The space before the 0 matters:
        // "10 rows" contains "0 rows" but not " 0 rows".
        if (maybeSingle && response.status == 406 && error.details().contains(QLatin1String(" 0 rows")))
            co_return Json(nullptr);
        throw error;
    }
    ParsedBody answer = co_await parseJsonBodyOffThread(std::move(response.body), rowBound);
    if (!answer.value)
        throw DatabaseError(
            QStringLiteral("PGRST102"), unreadableAnswerWording(answer.fault), {}, {}, response.status);
    Json parsed = std::move(*answer.value);
    // A write that asks for no rows back has an empty body, which arrives here as null. Only
    // single() insists on an object.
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

// What the insert path needs to know of an insert with client-made ids.
struct InsertFacts {
    // The fields are copies, because the task can outlive the builder that started it, often a
    // temporary.
    QString table;
    QByteArray fingerprint;
    QList<FilterValue> ids; // every row's id, in body order
    QStringList madeIds; // the ids made here
    QString select; // the columns asked back; empty when none were
    bool single = false;
    bool maybeSingle = false;
};

// The rows of `table` with these ids, in the order of the ids; a row not found is left out.
QCoro::Task<Json> rowsByIds(BackendClient* client, const InsertFacts& facts, const QList<FilterValue>& ids)
{
    // A read through the builder has no fingerprint, so execute() takes runRest and does not come
    // back into the insert path.
    QueryBuilder q(client, facts.table);
    q.select(facts.select.isEmpty() ? QStringLiteral("id") : facts.select).in(QStringLiteral("id"), ids);
    const Json found = co_await q.execute();
    Json ordered = Json::array();
    // The server need not keep the order of the list, so the rows are put in the order of the ids.
    // Ids are compared as text, which makes the number 7 and the string "7" equal.
    for (const FilterValue& id : ids)
        if (found.is_array())
            for (const Json& row : found)
                if (row.is_object() && row.contains("id") && FilterValue(row["id"]).text() == id.text()) {
                    ordered.push_back(row);
                    break;
                }
    co_return ordered;
}

// The rows of the answer, with those the backend left out as repeats read back by
// their ids; shaped as the caller asked (a list, one object, or null).
QCoro::Task<Json> answerOfInsert(BackendClient* client, const InsertFacts& facts, Json answer, int status)
{
    if (facts.select.isEmpty())
        co_return answer;
    // One object, a list and an empty answer are all brought to a list, so the checks below need
    // only its size.
    Json rows = answer.is_object() ? Json::array({ std::move(answer) })
        : answer.is_array()        ? std::move(answer)
                                   : Json::array();
    // Fewer rows than ids means that some were skipped as repeats. All are read again, not just
    // the missing ones, to keep the body's order: three sent with one already stored brings two
    // back, and then three are looked up.
    if (rows.size() < size_t(facts.ids.size()))
        rows = co_await rowsByIds(client, facts, facts.ids);
    if (!facts.single && !facts.maybeSingle)
        co_return rows;
    if (rows.size() == 1)
        co_return rows[0];
    if (rows.empty() && facts.maybeSingle)
        co_return Json(nullptr);
    throw DatabaseError(QStringLiteral("PGRST116"),
        QStringLiteral("JSON object requested, multiple (or no) rows returned"),
        QStringLiteral("The answer is not one object"), {}, status);
}

QCoro::Task<Json> runInsert(BackendClient* client, http::HttpRequest request, InsertFacts facts)
{
    // Carries the reason out of the try block, since C++ allows no co_await inside a catch handler
    // and the look-up below needs one.
    std::optional<InsertOutcomeUnknown> unknown;
    try {
        const http::HttpResponse response = co_await client->send(std::move(request));
        if (response.status >= 400) {
            // Refused: the backend stored nothing of it.
            client->insertSettled(facts.fingerprint);
            throw DatabaseError::fromResponse(response.status, response.reasonPhrase, response.body);
        }
        JsonFault fault = JsonFault::None;
        std::optional<Json> answer = parseJsonBody(response.body, &fault);
        // An empty success body counts as an answer too, as it parses to a JSON null; only an
        // unreadable one goes on to the look-up.
        if (answer) {
            // Settled before the rows are shaped, so an error over their number does not leave a
            // stored insert remembered as unknown.
            client->insertSettled(facts.fingerprint);
            co_return co_await answerOfInsert(client, facts, std::move(*answer), response.status);
        }
        unknown.emplace(InsertOutcomeUnknown::Cause::Unreadable);
    } catch (const http::NetworkError& e) {
        // A request that did not go out changed nothing, and an earlier sending of the
        // same rows stays as unknown as it was.
        if (!e.outcomeUnknown())
            throw;
        unknown.emplace(e.stage() == http::NetworkError::Stage::TimedOut ? InsertOutcomeUnknown::Cause::TimedOut
                                                                          : InsertOutcomeUnknown::Cause::AnswerCut);
    }
    // The answer is lost: the rows are looked up by their ids before anything is said.
    bool stored = false;
    Json found;
    try {
        found = co_await rowsByIds(client, facts, facts.ids);
        // Only finding every row proves the insert stored. If two of three are found, the outcome
        // stays unknown.
        stored = found.size() == size_t(facts.ids.size());
    } catch (...) {
        // Not known either way.
    }
    if (stored) {
        client->insertSettled(facts.fingerprint);
        if (facts.select.isEmpty())
            co_return Json(nullptr);
        // The real status went with the lost answer; 201 (Created) stands in for it in an error
        // about the number of rows.
        co_return co_await answerOfInsert(client, facts, std::move(found), 201);
    }
    // Only the made ids are remembered, because insertIds() compares their number with that of the
    // rows lacking one. Passing facts.ids would break the match when some rows bring their own.
    client->insertUnsettled(facts.fingerprint, facts.madeIds);
    // Set on every path that gets here: the try block otherwise returns or throws.
    throw *unknown;
}

} // namespace

QCoro::Task<Json> QueryBuilder::execute() const
{
    // The method is tested as well, because update() or remove() after insert() leaves the
    // fingerprint set.
    if (_method == "POST" && !_insertFingerprint.isEmpty())
        return runInsert(_client, request(),
            InsertFacts { _table, _insertFingerprint, _insertIds, _madeIds, _selectGiven ? _selectText : QString(),
                _shape == Shape::Single, _shape == Shape::MaybeSingle });
    return runRest(_client, request(), _shape == Shape::Single, _shape == Shape::MaybeSingle, rowBound());
}

std::size_t QueryBuilder::rowBound() const
{
    // Only the table's own limit counts, not one such as branches.limit for a joined table. After
    // range(0, 999) the bound is 1000; a negative limit is passed over.
    for (const auto& [name, value] : _paging)
        if (name == "limit") {
            bool ok = false;
            const qlonglong limit = value.toLongLong(&ok);
            if (ok && limit >= 0)
                return static_cast<std::size_t>(limit);
        }
    // Without a limit, only reads are capped; a write gives back all the rows it was asked to
    // return.
    return _method == "GET" ? kMaxAnswerRows : kAllJsonRows;
}

QCoro::Task<qint64> QueryBuilder::count() const
{
    // Starts from the normal request to keep the same address and filters, then drops the body and
    // replaces the Prefer options with the one that makes the server report the exact total in
    // Content-Range.
    http::HttpRequest r = request();
    r.method = "HEAD";
    r.body.clear();
    r.headers.remove("Content-Type");
    r.headers.set("Accept", "application/json");
    r.headers.set("Prefer", "count=exact");
    return runCount(_client, std::move(r));
}

} // namespace platform::backend
