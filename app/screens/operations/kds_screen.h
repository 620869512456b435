#pragma once

// The kitchen display: every point-of-sale order of the business day as a card on a
// dark two-column board, coloured by how long it has taken against the service-time
// target this device keeps, narrowed to one branch on request. The orders come from
// the shared point-of-sale order feed (app/services/pos_order_feed.h), read at start,
// on every poll and on request.

#include "app/utils/json.h"

#include <QColor>
#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QTimer;
class QVBoxLayout;
class QToolButton;

namespace app {

// --- the rules of the board, callable without a widget

// The target choices of the menu, in minutes.
inline constexpr int kKdsTargets[] = { 15, 20, 30, 45, 60 };
inline constexpr int kKdsDefaultTarget = 30;
// The device preference holding the chosen target (an integer).
inline const QString kKdsTargetKey = QStringLiteral("kds_target_min");

// The target stored on this device, or 30 when none (or no integer) is stored.
int kdsStoredTarget();
void kdsStoreTarget(int minutes);

// The minutes an order has taken: a closed order from `time_in` to `time_out`, an
// open one from `time_in` to the business-local clock of `nowUtc`; a span that passes
// midnight counts across it (23:50 -> 00:20 is 30). 0 when `time_in` has no minute; a
// closed order whose `time_out` has none counts 0 as well.
int kdsElapsedMin(const Json& order, const QDateTime& nowUtc);

enum class KdsAge { OnTime, Nearing, Over };
// Over above the target; Nearing above 80 % of it (rounded to a whole minute); else
// on time.
KdsAge kdsAgeOf(int elapsedMin, int targetMin);
QColor kdsAgeColor(KdsAge age);
// "7m", "1h 5m", "2h 0m"; in Arabic "7 د", "1 س 5 د".
QString kdsFmtDur(int minutes);
// How long ago an order closed, from a full ISO `time_out`: "now" (in the future),
// "just now", "12m ago", "1h 5m ago"; empty for a bare clock time or no time.
QString kdsClosedAgo(const Json& order, const QDateTime& now);
// The waiter to show: the trimmed name, or for a numeric code the name held for it
// (first two words of a longer one); none without a name.
std::optional<QString> kdsWaiterOf(const Json& order, const QMap<qint64, QString>& names);
// The card title: "TALABAT" without a table, else "Table" and the number.
QString kdsTitleOf(const Json& order);
// The footer amount: the currency word of the language, a blank and the whole total, grouped.
QString kdsTotalText(const Json& order, bool arabic);
// The user-facing wording of a failed load, from the failure's English text; `shown` is
// that reason in the interface language where the caller has it.
QString kdsFriendlyError(const QString& text, const QString& shown = {});
// The distinct non-empty branch names, sorted by character codes.
QStringList kdsBranches(const Rows& orders);
// The orders of one branch (all for none), in feed order.
Rows kdsFiltered(const Rows& orders, const std::optional<QString>& branch);

// --- the screen

class KdsScreen : public QWidget {
    Q_OBJECT
public:
    // The poll period and the feed's time limit; tests shorten them.
    struct Timings {
        int pollMs = 25000;
        int feedTimeoutMs = 15000;
    };
    static Timings& timings();

    explicit KdsScreen(QWidget* parent = nullptr);
    ~KdsScreen() override;

    // State, for tests.
    const Rows& orders() const { return _orders; }
    const QMap<qint64, QString>& waiterNames() const { return _waiterNames; }
    bool loading() const { return _loading; }
    const std::optional<QString>& error() const { return _error; }
    int targetMin() const { return _targetMin; }
    const std::optional<QString>& branch() const { return _branch; }
    bool loadRunning() const { return _running > 0; }
    int loadsStarted() const { return _loadsStarted; }
    QTimer* pollTimer() const { return _timer; }

    QStringList _branches() const { return kdsBranches(_orders); }
    Rows _filtered() const { return kdsFiltered(_orders, _branch); }
    void setBranch(const std::optional<QString>& branch);
    void _setTarget(int minutes);
    // A silent load is a poll: it never shows the loading state, and it is skipped
    // while another load is still running, so polls never pile up.
    QCoro::Task<> _load(bool silent = false);

signals:
    // After every load that ran to its end, good or failed.
    void loaded();

private:
    void rebuild();
    QWidget* _body(const Rows& shown);
    QWidget* _orderCard(const Json& order, const QDateTime& now);
    QWidget* _legend();
    QWidget* _branchBar();
    void _pollTick();

    Rows _orders;
    QMap<qint64, QString> _waiterNames;
    bool _loading = true;
    std::optional<QString> _error;
    int _targetMin = kKdsDefaultTarget;
    std::optional<QString> _branch;
    QTimer* _timer = nullptr;
    quint64 _generation = 0;
    int _running = 0;
    int _loadsStarted = 0;

    QVBoxLayout* _col = nullptr;
    QWidget* _content = nullptr;
    class AppTopBar* _topBar = nullptr;
    QToolButton* _targetButton = nullptr;
};

} // namespace app
