#pragma once

// Loads past point-of-sale sales into `sales` one calendar day after another through
// the backend's sync function, with presets, progress, running totals and a log.

#include "app/screens/more/pos_sync_screen.h"

#include <QDate>
#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

class QPushButton;
class QVBoxLayout;

namespace app {

// The first day of the default range and of "All time".
QDate backfillFirstDay();
// The calendar days from `from` to `to`, both included; none when `from` is after `to`.
// Each day is a date, never a moment plus 24 hours, so summer-time changes neither
// repeat nor skip a day.
QList<QDate> backfillDays(const QDate& from, const QDate& to);
// The presets: the 30 days before today through today; the last full calendar year;
// the first day through today.
std::pair<QDate, QDate> backfillLast30(const QDate& today);
std::pair<QDate, QDate> backfillLastYear(const QDate& today);
std::pair<QDate, QDate> backfillAllTime(const QDate& today);
// The amount text: "EGP 1.2M", "EGP 4.5K", "EGP 950" ("ج.م" in Arabic), no grouping.
QString backfillFmt(double amount);
// The log's lines.
QString backfillStartLine(qint64 days);
QString backfillDayLine(const QString& day, qint64 synced, double total);
// A failed day: its error cut to 40 characters.
QString backfillSkipLine(const QString& day, const QString& error);
struct BackfillTotals {
    qint64 daysDone = 0;
    qint64 totalDays = 0;
    qint64 branchesSynced = 0;
    qint64 daysSkipped = 0;
    double revenue = 0;
};
// The six summary lines in the order they are added (each goes on top).
QStringList backfillSummaryLines(const BackfillTotals& t);
// The colour of a log line by how it begins.
QColor backfillLineColor(const QString& line);

class BackfillScreen : public QWidget {
    Q_OBJECT
public:
    struct Timings {
        int pauseMs = 200; // between two days
    };
    static Timings& timings();

    explicit BackfillScreen(QWidget* parent = nullptr);

    bool running() const { return _running; }
    const BackfillTotals& totals() const { return _totals; }
    const QStringList& log() const { return _log; }
    QDate from() const { return _from; }
    QDate to() const { return _to; }
    void setRange(const QDate& from, const QDate& to);
    qint64 dayCount() const;
    QPushButton* startButton() const { return _startButton; }

    QCoro::Task<> _startBackfill();
    void _addLog(const QString& line);

signals:
    void finished();

private:
    void rebuild();
    void pickDate(bool from);

    bool _running = false;
    BackfillTotals _totals;
    QStringList _log;
    QDate _from;
    QDate _to;

    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    QPushButton* _startButton = nullptr;
};

} // namespace app
