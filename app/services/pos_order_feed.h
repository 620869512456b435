#pragma once

// The point-of-sale order feed: the business day's orders of every branch as the edge
// function `apex-proxy` (action "orders_today") hands them over, and the store-label
// table that turns the point of sale's store labels into the tenant's branch names.
// The kitchen display and the table map both read the orders through here, so a
// label names the same branch on both.
//
// An order record is the feed's map carried over unchanged except for `branch_name`,
// which holds the branch name. The fields read: `branch_name`, `table_no` (text or
// number; empty or "0" for an order without a table), `waiter_name` (a point-of-sale
// code, matched against the employees' `ihalvern_id`, or a name), `time_in` and
// `time_out` (a clock time "HH:MM[:SS]" or a full ISO timestamp; `time_out` empty or
// starting "00:00" while the order is open), `items` (text), `total` (EGP), `covers`.

#include "app/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <optional>
#include <stdexcept>

#include <qcorotask.h>

namespace app {

// How long one feed call may take before it counts as failed.
inline constexpr int kPosFeedTimeoutMs = 15000;

// --- the store-label table

// The normal form of a store label: trimmed, lower case, every run of white space one
// blank.
QString posStoreKey(const QString& label);
// The table: normal-form store label -> branch name, as the tenant's branches are
// named. The deployment's own table replaces the built-in one through setPosStoreLabels
// (keys are put in normal form there).
const QMap<QString, QString>& posStoreLabels();
void setPosStoreLabels(const QMap<QString, QString>& labels);
// The branch name of a store label: "-" without a label (null or missing), the
// table's name when it holds the label's key, else the label trimmed in its own case.
QString posCanonBranch(const Json& label);

// --- the feed

// A failed feed read; text() is what reaches the person after the screen's prefix.
class PosFeedError : public std::runtime_error {
public:
    explicit PosFeedError(const QString& text)
        : std::runtime_error(text.toStdString())
        , _text(text)
    {
    }
    const QString& text() const { return _text; }

private:
    QString _text;
};

// The failure text of an answer that is not a success: the `error`, `detail` and
// `message` values present joined by " · ", or "The live order feed is not
// available yet." when that leaves nothing or the answer is not a map.
QString posFeedFailureText(const Json& answer);
// The orders of an answer {"status":"success","data":{"orders":[...]}}: the map
// elements of the list, each with its branch name; a missing or null list gives none.
// Any other answer throws PosFeedError with posFeedFailureText.
Rows posOrdersOf(const Json& answer);
// Calls the feed for the business day and gives its orders. A transport failure, an
// error status or a call past `timeoutMs` throws PosFeedError with the client's wording.
QCoro::Task<Rows> fetchPosOrdersToday(int timeoutMs = kPosFeedTimeoutMs);

// --- reading an order

// The minute of the day (0..1439) in business-local time (UTC + 3 hours) of a clock
// time "H:M" (further ":" parts ignored) or of an ISO-8601 timestamp ("2025-03-01T14:00:00",
// "2025-03-01 14:00:00+00"): a timestamp with an offset is moved to business-local time,
// one without is taken as written. None for anything else ("1405", "", "ab:cd").
std::optional<int> posMinuteOfDay(const QString& text);
// The full moment of an ISO timestamp `time_out` (invalid for a bare clock time).
QDateTime posMomentOf(const QString& text);
// True when `time_out` is set and does not start with "00:00".
bool posOrderClosed(const Json& order);
// The trimmed `table_no`, and whether the order has a table (not empty, not "0").
QString posTableOf(const Json& order);
bool posHasTable(const Json& order);
// The waiter code of an order: its trimmed `waiter_name` read as a whole number.
std::optional<qint64> posWaiterCode(const Json& order);
// The codes of the orders that `known` lacks, each once, in order.
QList<qint64> posUnknownWaiterCodes(const Rows& orders, const QMap<qint64, QString>& known);
// Reads the employees of the codes: code -> trimmed name (empty when the name is
// missing); rows whose `ihalvern_id` is not a number are skipped. Throws on failure.
QCoro::Task<QMap<qint64, QString>> fetchPosWaiterNames(QList<qint64> codes);

} // namespace app

namespace app {

// The links of a delivery order, opened only for their own schemes: a `tel:` link of
// its `phone` (digits and a leading "+" only; empty without digits) and an https map
// search of its `address` (empty without one). Both are built with QUrl, never pasted.
QUrl posPhoneLink(const Json& order);
QUrl posMapLink(const Json& order);

} // namespace app
