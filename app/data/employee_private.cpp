/*
 * Fills employee rows with fields that come from a separate backend call. merge drives the steps:
 * collectIds gathers the ids, fetch sends them and reads the answer, and apply writes the result
 * into the rows. Ids are matched as text throughout, because the answer is an object keyed by id.
 */
#include "app/data/employee_private.h"

#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/core/utf8.h"

namespace app {

// This list decides what apply writes: a field the backend returns but this list lacks never
// reaches a row.
const QStringList& EmployeePrivate::fields()
{
    static const QStringList f { QStringLiteral("salary"), QStringLiteral("ins_sal"),
        QStringLiteral("bank_name"), QStringLiteral("bank_account"), QStringLiteral("bank_code"),
        QStringLiteral("bank_ledger"), QStringLiteral("bank_id"), QStringLiteral("national_id"),
        QStringLiteral("insurance_no") };
    return f;
}

QStringList EmployeePrivate::collectIds(const Rows& rows, const QString& idKey)
{
    const std::string key = platform::toUtf8(idKey);
    QStringList ids;
    QSet<QString> seen;
    for (const Json& row : rows) {
        const Json& v = rowField(row, key);
        if (v.is_null())
            continue;
        const QString id = toText(v);
        if (!seen.contains(id)) {
            seen.insert(id);
            ids << id;
        }
    }
    return ids;
}

std::map<QString, Json> EmployeePrivate::readAnswer(const Json& answer)
{
    std::map<QString, Json> out;
    if (!answer.is_object())
        return out;
    for (auto it = answer.begin(); it != answer.end(); ++it) {
        if (it.value().is_object())
            out.emplace(platform::fromUtf8(it.key()), it.value());
    }
    return out;
}

void EmployeePrivate::apply(Rows& rows, const std::map<QString, Json>& answer, const MergeOptions& options)
{
    const std::string key = platform::toUtf8(options.idKey);
    const std::string nested = platform::toUtf8(options.nested);
    for (Json& row : rows) {
        if (!row.is_object())
            continue;
        Json* target = &row;
        if (!nested.empty()) {
            auto n = row.find(nested);
            // A row without an embedded employee object is left as it is and gets no
            // `_private_visible` either.
            if (n == row.end() || !n->is_object())
                continue;
            target = &*n;
        }
        // The id comes from the outer row even when the fields go into the embedded employee.
        const Json& idValue = rowField(row, key);
        const auto found = idValue.is_null() ? answer.end() : answer.find(toText(idValue));
        const bool visible = found != answer.end();
        for (const QString& f : fields()) {
            // Hidden fields are written as null, replacing any value already there.
            // `_private_visible` tells such a null from a field that is really empty.
            const std::string name = platform::toUtf8(f);
            (*target)[name] = visible ? rowField(found->second, name) : Json();
        }
        (*target)["_private_visible"] = visible;
    }
}

QCoro::Task<std::map<QString, Json>> EmployeePrivate::fetch(QStringList ids)
{
    Json list = Json::array();
    QSet<QString> seen;
    for (const QString& id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            list.push_back(platform::toUtf8(id));
        }
    }
    // Built apart from the co_await: g++ 12 cannot keep a braced list of literals in a
    // coroutine frame.
    Json params = Json::object();
    params["p_ids"] = std::move(list);
    const Json answer = co_await platform::backend::BackendClient::instance().rpc(
        QStringLiteral("employee_private"), std::move(params));
    co_return readAnswer(answer);
}

QCoro::Task<Rows> EmployeePrivate::merge(Rows rows, MergeOptions options)
{
    if (rows.empty())
        co_return rows;
    const QStringList ids = collectIds(rows, options.idKey);
    std::map<QString, Json> answer;
    if (!ids.isEmpty())
        answer = co_await fetch(ids);
    // Runs even when no row had an id and nothing was fetched, so those rows still get null fields
    // and `_private_visible` false.
    apply(rows, answer, options);
    co_return rows;
}

} // namespace app
