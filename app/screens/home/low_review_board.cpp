/*
 * Shows reviews as cards that turn over one at a time, with dots and a caption below. One card
 * widget is built per review and handed to the stage. A turn starts in _flip, from the timer or
 * from a tap; the animation feeds its progress to the stage, and settle makes the next index the
 * current one when it ends. During a turn the stage paints pictures of the two cards, and at rest
 * the live card widget is on show. A new list stops a running turn and builds the cards again.
 */
#include "app/screens/home/low_review_board.h"

#include "app/core/theme/ql_tokens.h"
#include "app/core/widgets/tappable.h"
#include "app/screens/home/home_panel_rules.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/values.h"
#include "app/widgets/status_chip.h"
#include "platform/ui/mirror.h"
#include "platform/ui/motion.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace app {

namespace {
namespace low_review_board_local {

const QColor kStarAmber(0xF5, 0x9E, 0x0B);
// How fast depth grows with the distance from the centre line. On a card 200 px high turned by 45
// degrees the divisor is 1 - 0.0014 x 0.707 x 100 = 0.90 at the top edge and 1.10 at the bottom
// edge, so the top is drawn about 11 percent larger and the bottom about 9 percent smaller.
constexpr qreal kPerspective = 0.0014;
constexpr qreal kCardRadius = 12;
constexpr int kStarSize = 14;

// Five stars, the first `filled` of them solid, drawn from the start edge.
class StarRow : public QWidget {
public:
    StarRow(int filled, QWidget* parent)
        : QWidget(parent)
        , _filled(filled)
    {
        // Five stars of 14 px and four gaps of 2 px make 78 px. paintEvent steps by the same star
        // size plus 2, so the two must change together.
        setFixedSize(5 * kStarSize + 4 * 2, kStarSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const platform::ui::Mirror m = platform::ui::Mirror::of(this);
        for (int i = 0; i < 5; ++i) {
            const QRectF cell = m.rect(QRectF(i * (kStarSize + 2), 0, kStarSize, kStarSize));
            QPolygonF star;
            const QPointF c = cell.center();
            // Ten corners, 36 degrees apart and starting straight up, alternate between a radius
            // of 7 px and one of about 3 px, which gives the five points.
            for (int k = 0; k < 10; ++k) {
                const qreal r = (k % 2 == 0) ? kStarSize / 2.0 : kStarSize / 4.6;
                const qreal a = -M_PI / 2 + k * M_PI / 5;
                star << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
            }
            if (i < _filled) {
                p.setPen(Qt::NoPen);
                p.setBrush(kStarAmber);
            } else {
                p.setPen(QPen(kStarAmber, 1.2));
                p.setBrush(Qt::NoBrush);
            }
            p.drawPolygon(star);
        }
    }

private:
    int _filled;
};

// The perspective turn about the horizontal centre line of a box of `size`: a turn by
// `angle` radians about the X axis, then the projection with the perspective factor in
// the row that divides by depth.
QTransform flipTransform(QSizeF size, qreal angle)
{
    // The centre of the box is moved to the origin, turned there and moved back; without the two
    // moves the card would turn about its top edge.
    const qreal cx = size.width() / 2;
    const qreal cy = size.height() / 2;
    const QTransform turn(1, 0, 0, 0, std::cos(angle), kPerspective * std::sin(angle), 0, 0, 1);
    return QTransform::fromTranslate(-cx, -cy) * turn * QTransform::fromTranslate(cx, cy);
}

} // namespace low_review_board_local
using namespace low_review_board_local;
} // namespace

// The card area: the cards as pages of a stack (so its height is the tallest card's)
// and, while a turn runs, a blank page under the two pictures it paints.
class LowReviewBoard::Stage : public QWidget {
public:
    explicit Stage(QWidget* parent)
        : QWidget(parent)
    {
        _stack = new QStackedLayout(this);
        _stack->setContentsMargins(0, 0, 0, 0);
        _blank = new QWidget(this);
        _stack->addWidget(_blank);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    // The old cards leave the layout at once and are deleted later; the layout makes the new ones
    // children of the stage. Which page is on show afterwards is not decided here, so a showCard
    // call has to follow, as in rebuildCards.
    void setCards(const QList<QWidget*>& cards)
    {
        for (QWidget* c : std::as_const(_cards)) {
            _stack->removeWidget(c);
            c->deleteLater();
        }
        _cards = cards;
        for (QWidget* c : cards)
            _stack->addWidget(c);
        updateGeometry();
    }

    // Dropping the two pictures makes paintEvent draw nothing, which ends a turn. An index outside
    // the list, as with no reviews, leaves the stack on the page it has.
    void showCard(int i)
    {
        _from = {};
        _to = {};
        if (i >= 0 && i < _cards.size())
            _stack->setCurrentWidget(_cards[i]);
        update();
    }

    // The blank page takes the live card's place because a child widget is painted over its parent
    // and would cover the pictures that paintEvent draws.
    void beginTurn(int from, int to)
    {
        _from = picture(from);
        _to = picture(to);
        _stack->setCurrentWidget(_blank);
        update();
    }

    void setValue(qreal v)
    {
        _value = v;
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        // Starting from 0, a board without reviews asks for no card height. A card that cannot
        // derive its height from a width counts with its size hint.
        int h = 0;
        for (QWidget* c : _cards)
            h = std::max(h, c->hasHeightForWidth() ? c->heightForWidth(w) : c->sizeHint().height());
        return h;
    }
    QSize sizeHint() const override { return QSize(360, heightForWidth(360)); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (_from.isNull() || _to.isNull())
            return;
        // The first half turns the old card from 0 to 90 degrees, the second brings the new one
        // from -90 back to 0: a value of 0.25 gives 45 degrees, 0.75 gives -45. The jump at the
        // middle keeps the new card from appearing upside down.
        const bool first = _value < 0.5;
        const qreal angle = first ? _value * M_PI : -(1 - _value) * M_PI;
        if (std::abs(std::cos(angle)) < 1e-3)
            return; // edge-on
        const QPixmap& pm = first ? _from : _to;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(flipTransform(QSizeF(size()), angle));
        p.drawPixmap(QPointF(0, 0), pm);
    }

private:
    QPixmap picture(int i)
    {
        if (i < 0 || i >= _cards.size())
            return {};
        QWidget* c = _cards[i];
        // The stack lays out only the page on show, so a hidden card may still have an old size;
        // it gets the stage's size before its picture is taken.
        c->setGeometry(rect());
        return c->grab();
    }

    QStackedLayout* _stack;
    QWidget* _blank;
    QList<QWidget*> _cards;
    QPixmap _from;
    QPixmap _to;
    qreal _value = 0;
};

// One dot per review; the current one long and red. A change of the current dot
// slides the widths and colours over a short animation.
class LowReviewBoard::Dots : public QWidget {
public:
    explicit Dots(QWidget* parent)
        : QWidget(parent)
    {
        _anim = new QVariantAnimation(this);
        _anim->setStartValue(0.0);
        _anim->setEndValue(1.0);
        connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            _t = v.toReal();
            update();
        });
        setFixedHeight(6);
    }

    void setState(int count, int current)
    {
        // The dots slide only when the index changes within a list of the same length. With
        // another count the old index may mean a different review, so the new state appears at
        // once.
        const bool moved = count == _count && current != _current;
        _previous = moved ? _current : current;
        _count = count;
        _current = current;
        _anim->stop();
        _t = 1;
        const int ms = platform::ui::motionMs(LowReviewBoard::timings().dotMs);
        if (moved && ms > 0) {
            _t = 0;
            _anim->setDuration(ms);
            _anim->start();
        }
        // The total width stays the same during a slide, as one dot loses what the other gains:
        // five dots take 18 + 4 x 6 + 4 x 6 = 66 px at each moment.
        setMinimumWidth(dotsWidth());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const platform::ui::Mirror m = platform::ui::Mirror::of(this);
        qreal x = (width() - dotsWidth()) / 2.0;
        for (int i = 0; i < _count; ++i) {
            const qreal w = widthOf(i);
            const qreal weight = (w - 6) / 12; // 0 for a plain dot, 1 for the current one
            const QColor& a = colmera::scheme().line;
            const QColor& b = colmera::danger;
            const QColor c = QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * weight,
                a.greenF() + (b.greenF() - a.greenF()) * weight,
                a.blueF() + (b.blueF() - a.blueF()) * weight);
            p.setBrush(c);
            p.drawRoundedRect(m.rect(QRectF(x, 0, w, 6)), 3, 3);
            x += w + kGap;
        }
    }

private:
    static constexpr qreal kGap = 6;
    qreal widthOf(int i) const
    {
        // A dot that is both previous and current stays at 18 px, which is how a state without
        // movement is drawn.
        const qreal from = i == _previous ? 18 : 6;
        const qreal to = i == _current ? 18 : 6;
        return from + (to - from) * _t;
    }
    int dotsWidth() const
    {
        qreal w = 0;
        for (int i = 0; i < _count; ++i)
            w += widthOf(i);
        return qCeil(w + std::max(0, _count - 1) * kGap);
    }

    QVariantAnimation* _anim;
    int _count = 0;
    int _current = 0;
    int _previous = 0;
    qreal _t = 1;
};

// One set of periods shared by all boards. The values are read when a turn, a slide or the timer
// starts, so a change does not affect what already runs.
LowReviewBoard::Timings& LowReviewBoard::timings()
{
    static Timings t;
    return t;
}

LowReviewBoard::LowReviewBoard(Rows reviews, TimeFormatter timeText, QWidget* parent)
    : QWidget(parent)
    , _reviews(std::move(reviews))
    , _timeText(std::move(timeText))
{
    setObjectName(QStringLiteral("lowReviewBoard"));
    _c = new QVariantAnimation(this);
    _c->setStartValue(0.0);
    _c->setEndValue(1.0);
    connect(_c, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _value = v.toReal();
        _stage->setValue(_value);
    });
    connect(_c, &QVariantAnimation::finished, this, &LowReviewBoard::settle);
    _auto = new QTimer(this);
    connect(_auto, &QTimer::timeout, this, &LowReviewBoard::_flip);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    _stage = new Stage(nullptr);
    _tap = new core::Tappable(_stage, {}, kCardRadius, false, this);
    _tap->setRipple(false);
    col->addWidget(_tap);
    _dots = new Dots(this);
    _dots->setObjectName(QStringLiteral("boardDots"));
    col->addWidget(_dots);
    _caption = styledText(QString(), core::QlText::caption(), this);
    _caption->setObjectName(QStringLiteral("boardCaption"));
    _caption->setHAlign(Qt::AlignHCenter);
    _caption->setWrap(false);
    col->addWidget(_caption);

    // Building the cards touches the stage, the tap target, the dots and the caption, so it has to
    // wait until all four exist.
    rebuildCards();
    _startAuto();
}

// Stopping the animation midway does not emit its finished signal, so settle does not run and
// turned is not emitted for the broken-off turn; the index stays at the card that was turning
// away.
void LowReviewBoard::setReviews(Rows reviews)
{
    _c->stop();
    _value = 0;
    _reviews = std::move(reviews);
    const int n = int(_reviews.size());
    // With index 4 and a new list of three reviews the board moves to index 2; an empty list gives
    // 0.
    _current = n == 0 ? 0 : std::min(_current, n - 1);
    _next = _current;
    rebuildCards();
    _startAuto();
}

bool LowReviewBoard::flipping() const
{
    return _c->state() == QAbstractAnimation::Running;
}

bool LowReviewBoard::autoFlipActive() const
{
    return _auto->isActive();
}

int LowReviewBoard::autoFlipRemainingMs() const
{
    return _auto->isActive() ? _auto->remainingTime() : -1;
}

QString LowReviewBoard::captionText() const
{
    if (_reviews.size() < 2)
        return {};
    return QString::number(_current + 1) + QStringLiteral(" / ") + QString::number(_reviews.size())
        + QStringLiteral(" · tap to flip");
}

void LowReviewBoard::_startAuto()
{
    _auto->stop();
    if (_reviews.size() >= 2)
        _auto->start(timings().autoFlipMs);
}

// A call during a running turn is ignored, so _next stays fixed until settle has used it. After
// the last of five cards, (4 + 1) % 5 leads back to 0.
void LowReviewBoard::_flip()
{
    if (_reviews.size() < 2 || flipping())
        return;
    _next = (_current + 1) % int(_reviews.size());
    const int ms = platform::ui::motionMs(timings().flipMs);
    // Without a positive duration there is no animation to end the turn, so settle is called
    // directly and the card changes at once.
    if (ms <= 0) {
        settle();
        return;
    }
    _value = 0;
    _stage->beginTurn(_current, _next);
    _c->setDuration(ms);
    _c->start();
}

void LowReviewBoard::_tapFlip()
{
    if (_reviews.size() < 2)
        return;
    // The timer restarts first, giving the new card a full period before the next automatic turn,
    // even if this tap falls into a running turn and _flip ignores it.
    _startAuto();
    _flip();
}

// The one place where the current index moves on after a turn. The signal goes out last, so a
// receiver finds the card, the dots and the caption already in their new state.
void LowReviewBoard::settle()
{
    _current = _next;
    _value = 0;
    _stage->setValue(0);
    _stage->showCard(_current);
    refreshFooter();
    emit turned(_current);
}

void LowReviewBoard::rebuildCards()
{
    QList<QWidget*> cards;
    for (const Json& r : _reviews)
        cards << _card(r);
    _stage->setCards(cards);
    _stage->showCard(_current);
    // With fewer than two reviews the handler is cleared, as one may remain from a longer list.
    if (_reviews.size() >= 2)
        _tap->setOnTap([this] { _tapFlip(); });
    else
        _tap->setOnTap({});
    refreshFooter();
}

void LowReviewBoard::refreshFooter()
{
    const bool several = _reviews.size() >= 2;
    _dots->setVisible(several);
    _caption->setVisible(several);
    _dots->setState(int(_reviews.size()), _current);
    _caption->setText(captionText());
}

// The card is returned without a parent; the stage's layout adopts it in setCards. Without a time
// formatter the time stays empty.
QWidget* LowReviewBoard::_card(const Json& review) const
{
    auto* card = new platform::ui::Surface;
    card->setFill(colmera::scheme().raised);
    card->setBorder(colmera::scheme().line, 1);
    card->setRadius(kCardRadius);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new StarRow(reviewFilledStars(review), card));
    const ReviewSourceChip chip = reviewSourceChip(review);
    top->addWidget(new StatusChip(chip.text, chip.color, card));
    top->addStretch(1);
    auto* when = styledText(_timeText ? _timeText(rowText(review, "review_time")) : QString(),
        core::QlText::caption(colmera::scheme().mutedText, QFont::Medium, true), card);
    when->setWrap(false);
    top->addWidget(when);
    col->addLayout(top);

    auto* author
        = styledText(reviewAuthorLine(review), core::QlText::small(colmera::scheme().ink, QFont::Bold), card);
    author->setMaxLines(1);
    col->addWidget(author);

    const QString body = rowText(review, "text");
    if (!body.trimmed().isEmpty()) {
        auto* t = styledText(body, core::QlText::small(colmera::scheme().secondaryText, QFont::Normal), card);
        col->addWidget(t);
    }
    // Shorter cards are stretched to the stage's height; the spare room gathers here, below the
    // text.
    col->addStretch(1);
    return card;
}

} // namespace app
