#pragma once

// The public ratings of the tenant's branches on Google and TripAdvisor and the latest
// guest reviews, with the newest low-star reviews first and a filter by branch. Read only.

#include "app/utils/json.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <optional>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules

// A rating as a decimal: the value turned into text and parsed; missing or bad = 0.
double reviewsRating(const Json& row, const char* column);
// The first snapshot of each branch (rows newest first), best rated first.
Rows reviewsLatestPerBranch(const Rows& snapshots);
double reviewsOverall(const Rows& branchRows);
qint64 reviewsTotalCount(const Rows& branchRows);
// The top bar's subtitle: "4.3 avg · 1,234 total", or "Google ratings" without rows.
QString reviewsSubtitle(const Rows& branchRows);
// The first three reviews rated below 5 (a missing rating counts 5).
Rows reviewsLatestLow(const Rows& reviews);
// The reviews of one branch (by its whole embedded name), or all without a filter.
Rows reviewsFiltered(const Rows& reviews, const std::optional<QString>& branch);
// Star states for a value: 2 full, 1 half, 0 empty, five in all.
QList<int> reviewsStars(double value);
// Up to two initials of the trimmed author, upper-cased; "?" for an empty author.
QString reviewsInitials(const QString& author);
// Red up to 2 (a missing rating too), amber at 3, green from 4.
QColor reviewsAvatarColor(double rating);
// A review moment at the fixed Cairo offset (UTC + 3 h): "5 Mar, 2:07 PM"; empty when
// the text is missing or not a date-time.
QString reviewsFmtTime(const QString& isoText);
// The time text of a review card: the moment, else the ready-made relative time.
QString reviewsTimeText(const Json& row);
// A review's age from its "review_time" in the display language ("3 days ago"); the
// source's own wording ("relative_time") only when the time is missing.
QString reviewsAgeText(const Json& row);
// The embedded branch name of a row, empty when missing.
QString reviewsBranchName(const Json& row);
// A branch's chip label: its name without the leading words (the brand) it shares with
// another of `branchNames` ("Azure Downtown" beside "Azure Marina": "Downtown"); the
// whole name when it shares none.
QString reviewsChipLabel(const QString& branchName, const QStringList& branchNames);
// An address that may be opened outside: https only; anything else gives an empty URL
// (an http page is shown as text instead).
QUrl reviewsOpenableUrl(const QString& address);

// --- the screen

class GuestReviewsScreen : public QWidget {
    Q_OBJECT
public:
    explicit GuestReviewsScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const Rows& branchRatings() const { return _branchRatings; }
    const Rows& reviews() const { return _reviews; }
    const QMap<QString, Json>& tripAdvisor() const { return _tripAdvisor; }
    const std::optional<QString>& branchFilter() const { return _filter; }
    void toggleBranch(const QString& name);
    void clearFilter();

    QCoro::Task<> _load();
    void _openUrl(const QString& address);

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _sectionLabel(const QString& text);
    QWidget* _branchCard(const Json& row);
    QWidget* _reviewCard(const Json& row);
    QWidget* _starRow(double value, int size, QWidget* parent);
    QWidget* _filterRow();

    bool _loading = true;
    Rows _branchRatings;
    Rows _reviews;
    QMap<QString, Json> _tripAdvisor;
    std::optional<QString> _filter;
    quint64 _generation = 0;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
    void rebuildBar();
    QWidget* _bar = nullptr;
};

} // namespace app
