#pragma once

// The latest guest reviews under five stars, one card at a time: every few seconds (or
// on a tap) the card turns about its horizontal axis to the next review, wrapping after
// the last. Dots and a "2 / 5 · tap to flip" caption show where the board stands.

#include "app/utils/json.h"

#include <QWidget>
#include <functional>

class QStackedLayout;
class QTimer;
class QVariantAnimation;

namespace core {
class Tappable;
}
namespace platform::ui {
class TextBlock;
}

namespace app {

class LowReviewBoard : public QWidget {
    Q_OBJECT
public:
    // The periods of the board; tests shorten them and restore them in cleanup.
    struct Timings {
        int flipMs = 460;
        int autoFlipMs = 5000;
        int dotMs = 250;
    };
    static Timings& timings();

    using TimeFormatter = std::function<QString(const QString& isoMoment)>;

    LowReviewBoard(Rows reviews, TimeFormatter timeText, QWidget* parent = nullptr);

    // Hands the board a new list; the shown card stays within it.
    void setReviews(Rows reviews);
    const Rows& reviews() const { return _reviews; }

    int currentIndex() const { return _current; }
    int nextIndex() const { return _next; }
    // The flip's progress, 0 at rest.
    qreal flipValue() const { return _value; }
    bool flipping() const;
    bool autoFlipActive() const;
    // Time left until the next automatic turn; -1 without a timer.
    int autoFlipRemainingMs() const;
    // "2 / 5 · tap to flip", empty with fewer than two reviews.
    QString captionText() const;
    // The tap target over the card.
    core::Tappable* tapTarget() const { return _tap; }

    // Restarts the automatic turn.
    void _startAuto();
    // Turns to the next card.
    void _flip();
    // A tap: restart the timer, then turn.
    void _tapFlip();
    // One review card.
    QWidget* _card(const Json& review) const;

signals:
    // A turn ended on the card at `index`.
    void turned(int index);

private:
    class Stage;
    class Dots;
    void rebuildCards();
    void settle();
    void refreshFooter();

    Rows _reviews;
    TimeFormatter _timeText;
    QVariantAnimation* _c;
    QTimer* _auto;
    int _current = 0;
    int _next = 0;
    qreal _value = 0;
    Stage* _stage;
    core::Tappable* _tap;
    Dots* _dots;
    platform::ui::TextBlock* _caption;
};

} // namespace app
