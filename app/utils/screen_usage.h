#pragma once

// Which screens a user opens, so the shell can rank its quick actions and the workspace
// screens can list the frequent ones. Logging is fire-and-forget: it never delays a
// screen and never shows an error.

#include "app/utils/json.h"

#include <QString>
#include <QStringList>
#include <qcorotask.h>

namespace app {

class ScreenUsage {
public:
    ScreenUsage() = delete;

    // Starts the insert of one `screen_visits` row {screen_key} and returns at once; a
    // failure is swallowed.
    static void logVisit(const QString& screenKey);
    // The screen keys visited in the last 30 days, most visited first.
    static QCoro::Task<QStringList> topScreens();

    // The key a workspace tile logs: "ws:" and the title in lower case with every run of
    // characters other than a-z and 0-9 replaced by one "_" ("Petty Cash" -> ws:petty_cash).
    static QString tileKey(const QString& title);
    // The start of the 30-day window: now (UTC) minus 30 days, ISO-8601.
    static QString windowStart();
    // The distinct `screen_key` values of the rows, by count, highest first.
    static QStringList rankKeys(const Rows& rows);
};

} // namespace app
