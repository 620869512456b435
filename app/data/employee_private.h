#pragma once

// The salary, bank and identity fields of employees, read only through the database
// function `employee_private`, which returns them for the employees whose private data
// the backend lets the signed-in user see.

#include "app/utils/json.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <qcorotask.h>

namespace app {

class EmployeePrivate {
public:
    EmployeePrivate() = delete;

    // The private fields, in this order.
    static const QStringList& fields();

    struct MergeOptions {
        QString idKey = QStringLiteral("id"); // the column holding the employee id
        QString nested; // when set, the column of the embedded employee
    };

    // Adds the private fields and `_private_visible` to every row (or to its embedded
    // employee) and returns the rows. One backend call, each id sent once; none when no
    // row has an id. A failed call fails before any row changes.
    static QCoro::Task<Rows> merge(Rows rows, MergeOptions options);
    static QCoro::Task<Rows> merge(Rows rows) { return merge(std::move(rows), MergeOptions {}); }

    // Calls `employee_private` with the ids (each sent once): id text -> that employee's
    // private fields.
    static QCoro::Task<std::map<QString, Json>> fetch(QStringList ids);

    // The distinct texts of the rows' non-null id values, in first-seen order.
    static QStringList collectIds(const Rows& rows, const QString& idKey);
    // Reads the function's answer: a map from id to fields; anything that is not an
    // object counts as empty, entries whose value is not an object are ignored.
    static std::map<QString, Json> readAnswer(const Json& answer);
    // Writes the fields of `answer` into the rows (see merge).
    static void apply(Rows& rows, const std::map<QString, Json>& answer, const MergeOptions& options);
};

} // namespace app
