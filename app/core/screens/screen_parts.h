#pragma once

// Small pieces several screens share: a status move that only lands on a row still in the
// status the screen saw, a scrolling page's column and the end of a load that failed.

#include "app/utils/json.h"

#include <QString>

#include <exception>
#include <functional>

#include <qcorotask.h>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace app {

// Writes `values` on the row `id` of `table` only while its status is still `expected`.
// True when the row changed; false when it had moved on already. A failure is thrown.
QCoro::Task<bool> updateWhileStatus(QString table, QString id, QString expected, Json values);

// A frameless scroll area in `parent` that sizes its content to its width, through
// `scroll`, and the column of that content (margins 16, `spacing` apart) through
// `column`. Answers the content, which the caller sets into the area once filled.
QWidget* scrollColumn(QWidget* parent, int spacing, QScrollArea*& scroll, QVBoxLayout*& column);

// Ends a screen's load that failed with `failure`, when `screen` is given (the screen
// stands and the load is still its latest): `settle` drops its loading state and draws it
// again, a red snack bar over it says `lead` (worded already) and the reason as `wording`
// puts it, then `finished` tells its watchers.
void endFailedLoad(QWidget* screen, const QString& lead, const std::exception_ptr& failure,
    QString (*wording)(const std::exception_ptr&), const std::function<void()>& settle,
    const std::function<void()>& finished);

} // namespace app
