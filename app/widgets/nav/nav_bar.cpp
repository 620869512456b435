/*
 * Paints the bottom bar and turns mouse input into the callbacks installed on its items. NavBar
 * lays out five child widgets and paints the pill behind them, while the children paint their own
 * icons and handle their own clicks. On a NavItem, a press starts a timer, and whichever comes
 * first, the timeout or the release, decides between long press and tap. Setters store the new
 * state and call update(), so the change appears at the next paint.
 */
#include "app/widgets/nav/nav_bar.h"

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/widgets/nav/shell_icons.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace app {

namespace {

const QColor kBarFill = colmera::withOpacity(colmera::darkBackground, 235 / 255.0); // dark, translucent
const QColor kMuted = colmera::withOpacity(colmera::white, 0.6);

} // namespace

NavItem::NavItem(const QString& icon, const QString& label, QWidget* parent)
    : QWidget(parent)
    , _icon(icon)
    , _label(label)
    , _hold(new QTimer(this))
{
    _hold->setSingleShot(true);
    _hold->setInterval(500);
    // The flag is raised before the callback runs, so the release that follows is not also taken
    // as a tap. Without a long-press callback it stays false, and a slow press still ends in a
    // tap.
    connect(_hold, &QTimer::timeout, this, [this] {
        if (_onLongPress) {
            _longFired = true;
            _onLongPress();
        }
    });
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
}

// The label is kept untranslated; paintEvent passes it through app::tr each time it draws.
void NavItem::setContent(const QString& icon, const QString& label)
{
    _icon = icon;
    _label = label;
    setAccessibleName(label);
    update();
}

void NavItem::setCurrent(bool on)
{
    _current = on;
    update();
}

void NavItem::tap()
{
    if (_onTap)
        _onTap();
}

void NavItem::longPress()
{
    if (_onLongPress)
        _onLongPress();
}

void NavItem::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    _longFired = false;
    _hold->start();
}

void NavItem::mouseReleaseEvent(QMouseEvent* e)
{
    // Stopping the timer first keeps a short click from firing a long press later. Releasing
    // outside the item cancels the tap.
    _hold->stop();
    if (e->button() == Qt::LeftButton && !_longFired && rect().contains(e->position().toPoint()))
        tap();
    _longFired = false;
}

void NavItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = _current ? colmera::white : kMuted;
    // At a width of 64 the icon spans x 21 to 43 and y 10 to 32, leaving 4 pixels above the label
    // box.
    const QRectF iconBox(width() / 2.0 - 11, 10, 22, 22);
    paintShellIcon(p, iconBox, _icon, c);
    QFont f = font();
    f.setFamily(QStringLiteral("DM Sans"));
    f.setPixelSize(11);
    f.setWeight(_current ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    p.setPen(c);
    const QRectF textBox(2, 36, width() - 4, 16);
    // The metrics must be read after setFont, or the label would be shortened for the wrong font.
    // At a width of 64 the text gets 60 pixels.
    const QString shown = p.fontMetrics().elidedText(app::tr(_label), Qt::ElideRight, int(textBox.width()));
    p.drawText(textBox, Qt::AlignHCenter | Qt::AlignVCenter, shown);
}

PlusItem::PlusItem(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Quick Actions"));
}

void PlusItem::setAngle(qreal degrees)
{
    _angle = degrees;
    update();
}

void PlusItem::tap()
{
    if (_onTap)
        _onTap();
}

void PlusItem::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        tap();
}

void PlusItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2.0, height() / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(colmera::scheme().accent);
    p.drawEllipse(c, 21, 21); // a 42-pixel circle
    // Moving the origin to the centre before rotating makes the plus spin in place; 45 degrees
    // shows it as a cross.
    p.translate(c);
    p.rotate(_angle);
    p.setPen(QPen(colmera::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-8, 0), QPointF(8, 0));
    p.drawLine(QPointF(0, -8), QPointF(0, 8));
}

NavBar::NavBar(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    _dashboard = new NavItem(QStringLiteral("dashboard"), QStringLiteral("Dashboard"), this);
    _activity = new NavItem(QStringLiteral("activity"), QStringLiteral("Activity"), this);
    _plus = new PlusItem(this);
    _slot = new NavItem(QStringLiteral("sparkle"), QStringLiteral("AI"), this);
    _modules = new NavItem(QStringLiteral("apps"), QStringLiteral("Modules"), this);
    // Equal stretch shares the width evenly once there is room: a 560-pixel bar leaves 544 inside
    // its margins, about 109 for each item.
    for (QWidget* w : { static_cast<QWidget*>(_dashboard), static_cast<QWidget*>(_activity),
             static_cast<QWidget*>(_plus), static_cast<QWidget*>(_slot), static_cast<QWidget*>(_modules) })
        row->addWidget(w, 1);
}

// Page indexes are not row positions: the plus is third in the row but has no page, so page 2 is
// the fourth widget. Any other index gives nullptr, which callers must expect.
NavItem* NavBar::itemForPage(int index) const
{
    switch (index) {
    case 0:
        return _dashboard;
    case 1:
        return _activity;
    case 2:
        return _slot;
    case 3:
        return _modules;
    default:
        break;
    }
    return nullptr;
}

void NavBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel border on whole pixels. At the fixed height of 62
    // this leaves 61, so a radius of 30.5 makes the ends full half circles.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A soft shadow, then the pill.
    p.setPen(Qt::NoPen);
    p.setBrush(colmera::withOpacity(colmera::black, 34 / 255.0));
    p.drawRoundedRect(r.translated(0, 2), r.height() / 2, r.height() / 2);
    p.setBrush(kBarFill);
    p.setPen(QPen(colmera::withOpacity(colmera::white, 31 / 255.0), 1));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

} // namespace app
