#pragma once

// The landing page of branch managers: one call of `branch_dashboard` for the branch in
// view and the business day gives today's sales against last week, the month against
// its target, the branch's health, its reviews and its pending store orders.

#include "app/utils/json.h"

#include <QColor>
#include <QWidget>
#include <optional>
#include <qcorotask.h>

class QScrollArea;

namespace platform::ui {
class RefreshAction;
}

namespace app {

// Reading rules of the answer.
Json _m(const std::optional<Json>& data, const char* key);
double _n(const Json& v);
// A count: a number truncated toward zero, `fallback` when missing or null.
qint64 bdCount(const Json& section, const char* key, qint64 fallback = 0);
// None when the key is missing or null, else _n.
std::optional<double> bdMaybe(const Json& section, const char* key);

// Health band of a score: "Healthy" (85+), "Good" (70-84), "Needs Attention" (50-69),
// "Critical" (below 50), English, with the band colour.
struct BranchHealthBand {
    QString name;
    QColor color;
};
BranchHealthBand branchHealthBand(qint64 score);

// Today's net against the same weekday a week earlier.
struct LastWeekCompare {
    enum class Trend { rising, falling, plain };
    QString percent; // "12%"
    QString caption; // "vs last Tuesday" / "of last Tuesday" (words translated)
    Trend trend;
    QColor color;
};
std::optional<LastWeekCompare> lastWeekCompare(double todayNet, const Json& lastWeek, const QString& weekday);

// The month card's figures against the target.
struct MonthTargetView {
    bool hasTarget = false;
    double target = 0;
    double progress = 0; // 0..1
    QString percentText; // "112% of target"
    bool reached = false;
    bool onTrack = false;
    QColor color;
    std::optional<double> dailyAverage;
    std::optional<double> projection;
    qint64 daysLeft = 0;
    double remaining = 0;
    double neededPerDay = 0;
    QString neededText; // one or two lines
};
MonthTargetView monthTargetView(const Json& month);

class BranchDashboard : public QWidget {
    Q_OBJECT
public:
    explicit BranchDashboard(QWidget* parent = nullptr);
    ~BranchDashboard() override;

    const std::optional<Json>& data() const { return _data; }
    const std::optional<QString>& status() const { return _status; }
    bool loading() const { return _loading; }
    int callsMade() const { return _calls; }

    QCoro::Task<void> _load();

    // Test support: the allowance of one try and the pause between tries.
    static void setTimingForTests(int tryMs, int pauseMs);

private:
    void _changed();
    void _build();
    void _startLoad();
    QWidget* _header();
    QWidget* _salesCard(bool loadingForm);
    QWidget* _monthCard();
    QWidget* _healthCard();
    QWidget* _reviewsCard();
    QWidget* _storeRow();
    QWidget* _notice(const QString& title, const QString& text, bool retry);

    std::optional<Json> _data;
    std::optional<QString> _status;
    bool _loading = true;
    std::optional<QString> _branchKey;
    quint64 _generation = 0;
    int _calls = 0;
    QScrollArea* _scroll;
    platform::ui::RefreshAction* _refresh;
};

} // namespace app
