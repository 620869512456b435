#pragma once

#include "platform/core/json.h"
#include "platform/http/http_transport.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

namespace platform::backend {

class BackendClient;

// A value given to a filter. Texts are taken as they are (never parsed as filter
// syntax), numbers in their decimal form, booleans as true/false, JSON null as null.
class FilterValue {
public:
    FilterValue(const QString& text)
        : _text(text)
    {
    }
    FilterValue(const char* text)
        : _text(QString::fromUtf8(text))
    {
    }
    FilterValue(int v)
        : _text(QString::number(v))
    {
    }
    FilterValue(qint64 v)
        : _text(QString::number(v))
    {
    }
    FilterValue(double v);
    FilterValue(bool v)
        : _text(v ? QStringLiteral("true") : QStringLiteral("false"))
    {
    }
    FilterValue(const Json& v);
    const QString& text() const { return _text; }

private:
    QString _text;
};

// The elements of a JSON array as filter values (for in() on ids read from rows);
// anything but an array gives an empty list.
QList<FilterValue> toFilterValues(const Json& values);

enum class IsValue { Null, True, False };
enum class SortOrder { Descending, Ascending };
enum class Nulls { Last, First };
// What a column a row leaves out becomes when several rows are written at once: null,
// or the column's default (Prefer missing=default).
enum class MissingKeys { Null, Default };

// One filter condition, for a query's own filters, `whereNot` and or-groups. Built only
// through the named constructors, which encode every value.
class Condition {
public:
    static Condition eq(const QString& column, const FilterValue& value);
    static Condition neq(const QString& column, const FilterValue& value);
    static Condition gt(const QString& column, const FilterValue& value);
    static Condition gte(const QString& column, const FilterValue& value);
    static Condition lt(const QString& column, const FilterValue& value);
    static Condition lte(const QString& column, const FilterValue& value);
    static Condition like(const QString& column, const QString& pattern);
    static Condition ilike(const QString& column, const QString& pattern);
    static Condition is(const QString& column, IsValue value);
    static Condition in(const QString& column, const QList<FilterValue>& values);
    static Condition not_(const Condition& condition);
    // Nested groups, for use inside an or-group.
    static Condition anyOf(const QList<Condition>& members);
    static Condition allOf(const QList<Condition>& members);

    // The query parameter this condition makes on its own: name and value, encoded.
    QByteArray paramName() const;
    QByteArray paramValue() const;
    // The condition as a member of an or/and list ("column.op.value"), encoded.
    QByteArray member() const;

private:
    Condition() = default;
    static Condition simple(const QString& column, const char* op, const QString& value);
    QByteArray _column; // encoded; empty for a group
    QByteArray _expression; // encoded "op.value" for a query parameter
    QByteArray _listExpression; // encoded "op.value" with list quoting
    QByteArray _groupWord; // "or" / "and" for a group
    bool _negated = false;
};

// A literal piece of a like/ilike pattern: %, _, * and \ lose their meaning.
// ilike("name", "*" + likeLiteral(query) + "*") matches names that contain query.
QString likeLiteral(const QString& text);

// The most rows the hosted backend puts in one answer.
inline constexpr std::size_t kMaxAnswerRows = 1000;

// A REST request on one table, built step by step and run with execute() or count().
// Every value is percent-encoded and quoted inside in() and or() lists.
class QueryBuilder {
public:
    QueryBuilder(BackendClient* client, QString table);

    // Columns to read, with embeds ("id, amount, site:branches(name)", "branches!inner(name)").
    // After insert/upsert/update/remove it asks for the written rows back.
    QueryBuilder& select(const QString& columns = QStringLiteral("*"));

    // One row (an object) or several (an array). A list of rows names the union of its
    // keys in `columns`, so rows may differ in their keys.
    // Every row without an "id" gets a client-made UUID, and the insert asks the backend
    // to ignore a row whose id it already holds (resolution=ignore-duplicates on id): a
    // retry after a lost or cut answer leaves one record. The same rows sent again by
    // the same user while an earlier sending's outcome is unknown take the same ids
    // (BackendClient::insertIds). Rows the answer leaves out because they were there
    // already are read back by their ids; when the answer is lost, the rows are looked
    // up by their ids before anything is reported, and only when that fails too does
    // execute() throw InsertOutcomeUnknown.
    QueryBuilder& insert(Json rows, MissingKeys missing = MissingKeys::Null);
    // Insert or merge on the conflict columns (default: the primary key). No ids are
    // added: the conflict columns name the record.
    QueryBuilder& upsert(Json rows, const QString& onConflict = {}, bool ignoreDuplicates = false,
        MissingKeys missing = MissingKeys::Null);
    QueryBuilder& update(Json values);
    QueryBuilder& remove();

    QueryBuilder& eq(const QString& column, const FilterValue& value)
    {
        return where(Condition::eq(column, value));
    }
    QueryBuilder& neq(const QString& column, const FilterValue& value)
    {
        return where(Condition::neq(column, value));
    }
    QueryBuilder& gt(const QString& column, const FilterValue& value)
    {
        return where(Condition::gt(column, value));
    }
    QueryBuilder& gte(const QString& column, const FilterValue& value)
    {
        return where(Condition::gte(column, value));
    }
    QueryBuilder& lt(const QString& column, const FilterValue& value)
    {
        return where(Condition::lt(column, value));
    }
    QueryBuilder& lte(const QString& column, const FilterValue& value)
    {
        return where(Condition::lte(column, value));
    }
    QueryBuilder& like(const QString& column, const QString& pattern)
    {
        return where(Condition::like(column, pattern));
    }
    QueryBuilder& ilike(const QString& column, const QString& pattern)
    {
        return where(Condition::ilike(column, pattern));
    }
    QueryBuilder& is(const QString& column, IsValue value) { return where(Condition::is(column, value)); }
    QueryBuilder& in(const QString& column, const QList<FilterValue>& values)
    {
        return where(Condition::in(column, values));
    }
    QueryBuilder& in(const QString& column, const QStringList& values);
    QueryBuilder& where(const Condition& condition);
    QueryBuilder& whereNot(const Condition& condition) { return where(Condition::not_(condition)); }
    // Rows that pass any of the members; on an embedded table when referencedTable is set.
    QueryBuilder& orWhere(const QList<Condition>& members, const QString& referencedTable = {});

    // Without a direction a column sorts descending with nulls last.
    QueryBuilder& order(const QString& column, SortOrder direction = SortOrder::Descending,
        Nulls nulls = Nulls::Last, const QString& referencedTable = {});
    QueryBuilder& limit(int count, const QString& referencedTable = {});
    // Rows from..to, both included, sent as offset and limit.
    QueryBuilder& range(int from, int to, const QString& referencedTable = {});

    // One row as an object (the object Accept header): fails unless the answer is
    // exactly one object.
    QueryBuilder& single();
    // Zero or one row: null when there is none; fails on more, or on an array answer.
    QueryBuilder& maybeSingle();

    // Runs the request: the rows as a JSON array (an object or null for single and
    // maybe-single reads; null for a write that asked for nothing back). An answer
    // keeps at most rowBound() rows, whatever the server sends.
    QCoro::Task<Json> execute() const;
    // The most rows execute() keeps: the limit asked for, else for a read the
    // backend's own answer cap (kMaxAnswerRows), else no bound.
    std::size_t rowBound() const;
    // The exact number of matching rows (HEAD, Prefer count=exact).
    QCoro::Task<qint64> count() const;

    // The request execute() would send (for tests and the demo's own checks).
    http::HttpRequest request() const;

private:
    enum class Shape { Many, Single, MaybeSingle };

    QByteArray encodedQuery() const;
    void setRows(Json rows, MissingKeys missing);

    BackendClient* _client;
    QString _table;
    QByteArray _method = "GET";
    QByteArray _select;
    QString _selectText; // the columns as given to select()
    bool _selectGiven = false;
    QList<QPair<QByteArray, QByteArray>> _filters;
    QList<QPair<QByteArray, QByteArray>> _orders; // parameter name, terms
    QList<QPair<QByteArray, QByteArray>> _paging; // limit/offset parameters
    QByteArray _onConflict;
    QByteArray _columns; // encoded "columns" value of a list of rows
    QStringList _prefer;
    Json _body;
    bool _hasBody = false;
    Shape _shape = Shape::Many;
    // An insert with client-made ids: the rows' ids in body order, and the fingerprint
    // of the rows as the caller gave them (empty for anything else).
    QList<FilterValue> _insertIds;
    QStringList _madeIds; // the ids this builder made, for a retry to repeat
    QByteArray _insertFingerprint;
};

} // namespace platform::backend
