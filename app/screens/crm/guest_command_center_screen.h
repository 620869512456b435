#pragma once

// The landing screen of the "Sales & Guests" workspace: guest health from the last 30
// days of reviews, today's and later bookings, loyalty membership and campaigns waiting
// to go out; what needs attention; the six newest reviews; and the workspace's modules.
// It only reads.

#include "app/utils/json.h"
#include "app/widgets/screen_load.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcorotask.h>

class QVBoxLayout;

namespace app {

// --- rules

struct GuestCcFigures {
    qint64 guests = 0;
    qint64 repeatGuests = 0;
    qint64 reviews30d = 0;
    double avgRating = 0;
    qint64 lowReviews = 0;
    qint64 upcoming = 0;
    qint64 today = 0;
    qint64 loyaltyMembers = 0;
    qint64 campaigns = 0;
};

// The lower bound of the review read: now minus 30 days, as an instant with its zone so
// the backend compares the same moment whatever the device's zone.
QString guestCcReviewStart(const QDateTime& nowUtc);
// Today's start as a wall-clock text (the form bookings are kept in).
QString guestCcTodayStart(const QDateTime& nowLocal);
// The next calendar date after today's local date, "yyyy-MM-dd".
QString guestCcTomorrow(const QDateTime& nowLocal);
// A review's rating: a number as is, missing 0; any other kind throws.
double guestCcRating(const Json& row);
// Fills the review and booking figures (throws on a rating that is not a number).
void guestCcReviewFigures(const Rows& reviews, GuestCcFigures& f);
void guestCcBookingFigures(const Rows& bookings, const QString& tomorrow, GuestCcFigures& f);
// The average tile's text and colour.
QString guestCcAvgText(double avg);
QColor guestCcAvgColor(double avg);
// A review row's pill: the nearest whole rating (halves away from zero) and its colour.
int guestCcPillValue(double rating);
QColor guestCcPillColor(int value);

struct GuestCcAttention {
    QString severity;
    QString title;
    QString detail;
    QString action;
    QString screen;
};
QList<GuestCcAttention> guestCcAttentionCards(const GuestCcFigures& f);
QColor guestCcSeverityColor(const QString& severity);

// --- the screen

class GuestCommandCenterScreen : public QWidget {
    Q_OBJECT
public:
    explicit GuestCommandCenterScreen(QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    const GuestCcFigures& figures() const { return _figures; }
    const Rows& recentReviews() const { return _recent; }

    QCoro::Task<> _load();
    QCoro::Task<LoadOutcome> _startLoad();
    void _go(const QString& className);

signals:
    void loaded();

private:
    void rebuild();
    QWidget* _guestHealth();
    QWidget* _needsAttention();
    QWidget* _recentReviewsSection();
    QWidget* _reviewRow(const Json& row);
    QWidget* _modulesByPriority();

    bool _loading = true;
    GuestCcFigures _figures;
    // Whether any load has given figures: until one has, a failure is no "all clear".
    bool _loadedOnce = false;
    QString _failure;
    Rows _recent;
    ScreenLoad _loads;
    QVBoxLayout* _col = nullptr;
    QWidget* _body = nullptr;
};

} // namespace app
