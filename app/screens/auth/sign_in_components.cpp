/*
 * Draws the controls of the sign-in screens with QPainter and assembles them into cards, banners
 * and sheets. The setters store state and ask for a repaint; the paint methods turn that state
 * into pixels, with the soft shadows and the spinner drawn by shared helpers. Rows that mix icon
 * and text are laid out from the start edge and passed through a Mirror, so one set of numbers
 * serves both reading directions. Sizes given in constructors and size hints are repeated as
 * offsets in the paint methods, so the two have to change together. Sheets are filled first and
 * then run in a blocking call.
 */
#include "app/screens/auth/sign_in_components.h"
#include "app/widgets/flat_looks.h"
#include "app/theme/area_colors.h"

#include "app/screens/auth/auth_look.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/mirror.h"
#include "platform/ui/motion.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app::signin {

namespace look = app::signin_look;

namespace {

// Blends each channel linearly, alpha included, so a translucent fill can fade into another: alpha
// 0.045 towards 0.08 at t = 0.5 gives 0.0625. t is not clamped here and has to arrive within 0..1.
QColor mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

void paintSoftShadow(
    QPainter& p, const QRectF& r, qreal radius, const QColor& color, qreal blur, QPointF offset)
{
    // A few widening rounded outlines stand in for a blurred shadow.
    const int steps = 6;
    // Pen and brush are changed below, so the painter is handed back as it came.
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = steps; i >= 1; --i) {
        const qreal grow = blur * i / steps / 2;
        QColor c = color;
        c.setAlphaF(color.alphaF() / steps * 0.9);
        p.setBrush(c);
        p.drawRoundedRect(
            r.translated(offset).adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    }
    p.restore();
}

} // namespace

// Draws three quarters of a circle. QPainter counts angles in sixteenths of a degree,
// anticlockwise, so the minus sign makes a growing phase turn clockwise: phase 0.25 starts the arc
// at -1440, a quarter turn on.
void paintSpinner(QPainter& p, const QRectF& box, const QColor& color, qreal stroke, qreal phase)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    // A pen is centred on its path; moving the path in by half the stroke keeps the whole ring
    // inside the box.
    const QRectF r = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    p.drawArc(r, int(-phase * 360 * 16), 270 * 16);
    p.restore();
}

// ---- GlassCard

GlassCard::GlassCard(QWidget* parent)
    : QWidget(parent)
{
    // 16 of the margin carry the shadow; 24 is the card's own inner spacing.
    _body = new QVBoxLayout(this);
    _body->setContentsMargins(16 + 24, 16 + 24, 16 + 24, 16 + 24);
    _body->setSpacing(0);
}

void GlassCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // These 16 pixels are the shadow part of the margins set in the constructor. If one changes
    // without the other, the content no longer sits 24 inside the panel edge.
    const QRectF panel = QRectF(rect()).adjusted(16, 16, -16, -16);
    paintSoftShadow(p, panel, 24, withAlpha(Qt::black, 0.30), 28, QPointF(0, 12));
    p.setPen(QPen(look::hairline, 1));
    p.setBrush(withAlpha(look::glass, 0.55));
    // The half pixel puts the one-pixel outline on pixel centres, so it stays sharp under
    // antialiasing. The other framed controls here do the same.
    p.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
}

// ---- FrostField

namespace {
constexpr int kFieldMargin = 6; // room for the focus glow
constexpr int kFieldHeight = 60;
} // namespace

// Leaves the focused border width and the radius at the struct's defaults, 1.5 and 16.
FieldLook FieldLook::frost()
{
    FieldLook l;
    l.fill = withAlpha(Qt::white, 0.045);
    l.fillFocused = withAlpha(Qt::white, 0.08);
    l.border = look::hairline;
    l.borderFocused = withAlpha(look::accent, 0.75);
    l.label = look::muted;
    l.labelFocused = look::accent;
    l.text = look::text;
    l.icon = look::muted;
    l.iconFocused = look::accent;
    l.glow = withAlpha(look::accent, 0.20);
    l.shadow = withAlpha(Qt::black, 0.12);
    return l;
}

// Both fills are the same, so on paper focus shows in the border, label, icon and glow alone. The
// colours are read when this is called and a field keeps its own copy of the look, so a field that
// already exists does not follow a later change of the palette.
FieldLook FieldLook::paper()
{
    FieldLook l;
    l.fill = paper_look::field();
    l.fillFocused = paper_look::field();
    l.border = paper_look::border();
    l.borderFocused = paper_look::accent();
    l.label = paper_look::secondary();
    l.labelFocused = paper_look::accent();
    l.text = paper_look::ink();
    l.icon = paper_look::secondary();
    l.iconFocused = paper_look::accent();
    l.glow = withAlpha(paper_look::accent(), 0.10);
    l.shadow = withAlpha(Qt::black, 0.04);
    l.borderWidthFocused = 1.6;
    l.radius = 12;
    return l;
}

// Builds a plain line edit inside a frame this widget paints itself. The line edit owns the text
// and the keyboard focus; the frame follows it through the event filter and the signals connected
// here.
FrostField::FrostField(
    const QString& label, AuthIcon icon, bool obscure, QWidget* parent, const FieldLook& fieldLook)
    : QWidget(parent)
    , _look(fieldLook)
    , _label(label)
    , _obscure(obscure)
{
    // The frame stays out of the tab order; only the inner line edit takes focus, so tabbing does
    // not stop twice on one field.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::IBeamCursor);
    _icon = new AuthIconWidget(icon, _look.icon, 19, this);
    _edit = new QLineEdit(this);
    _edit->setFrame(false);
    _edit->setFont(signInFont(500, 15.5));
    // Turns off the native macOS focus ring, which would be drawn inside the frame's own focus
    // look.
    _edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette pal = _edit->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, _look.text);
    pal.setColor(QPalette::Highlight, withAlpha(_look.iconFocused, 0.45));
    pal.setColor(QPalette::HighlightedText, _look.text);
    _edit->setPalette(pal);
    // Colours stated in the style too: the application's field style would ink them.
    paintField(_edit,
        { .kinds = QStringLiteral("QLineEdit"), .ink = _look.text,
            .extra = QStringLiteral("selection-background-color:%1;selection-color:%2;")
                         .arg(cssColor(withAlpha(_look.iconFocused, 0.45)), cssColor(_look.text)) });
    _edit->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
    _edit->installEventFilter(this);
    // The label is painted by the frame, not by the line edit, and its place depends on whether
    // there is text, so each change of text has to repaint the frame.
    connect(_edit, &QLineEdit::textChanged, this, [this] { update(); });
    // Return runs the submit action if one is set and otherwise moves to the next control, so a
    // form needs an action only on its last field.
    connect(_edit, &QLineEdit::returnPressed, this, [this] {
        if (_submit)
            _submit();
        else
            focusNextChild();
    });
    _anim = new QVariantAnimation(this);
    // This curve slows down without overshooting, so the progress stays within 0..1 as the colour
    // blend expects. A curve that swings past its end would break that.
    _anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _focusT = v.toReal();
        _icon->setColor(mix(_look.icon, _look.iconFocused, _focusT));
        update();
    });
    setMinimumHeight(kFieldHeight + 2 * kFieldMargin);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString FrostField::text() const
{
    return _edit->text();
}

void FrostField::setText(const QString& t)
{
    _edit->setText(t);
}

void FrostField::setLabel(const QString& label)
{
    _label = label;
    _edit->setAccessibleName(label);
    update();
}

void FrostField::setObscure(bool on)
{
    _obscure = on;
    _edit->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

// The field becomes the parent of the control, which ties its lifetime to the field. Null is
// accepted and gives the text the full width again.
void FrostField::setTrailing(QWidget* w)
{
    _trailing = w;
    if (w)
        w->setParent(this);
    placeChildren();
}

QSize FrostField::sizeHint() const
{
    return { 320, kFieldHeight + 2 * kFieldMargin };
}

// Depends on the focus flag and not on the animated progress, so the label jumps to its new place
// at once while the colours of the frame fade.
bool FrostField::floating() const
{
    return _focused || !_edit->text().isEmpty();
}

// Starts the fade from the current progress instead of from an end: if focus leaves at 0.6, the
// frame fades from 0.6 to 0 without a jump. The early return keeps a repeated focus event from
// restarting it.
void FrostField::setFocused(bool on)
{
    if (_focused == on)
        return;
    _focused = on;
    _anim->stop();
    const int ms = platform::ui::reducedMotion() ? 0 : 250;
    // With reduced motion the animation never runs, so its value handler does not either.
    // Progress, icon colour and repaint are therefore set here by hand.
    if (ms == 0) {
        _focusT = on ? 1 : 0;
        _icon->setColor(on ? _look.iconFocused : _look.icon);
        update();
        return;
    }
    _anim->setDuration(ms);
    _anim->setStartValue(_focusT);
    _anim->setEndValue(on ? 1.0 : 0.0);
    _anim->start();
}

// Only watches the focus events of the line edit; they are passed on, so the edit still handles
// them itself.
bool FrostField::eventFilter(QObject* o, QEvent* e)
{
    if (o == _edit) {
        if (e->type() == QEvent::FocusIn)
            setFocused(true);
        else if (e->type() == QEvent::FocusOut)
            setFocused(false);
    }
    return QWidget::eventFilter(o, e);
}

// A press on the frame or label, outside the line edit, still puts the cursor into the text.
void FrostField::mousePressEvent(QMouseEvent*)
{
    _edit->setFocus(Qt::MouseFocusReason);
}

void FrostField::resizeEvent(QResizeEvent*)
{
    placeChildren();
}

void FrostField::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // The language can change while the field is shown: icon and trailing control
    // change sides.
    if (e->type() == QEvent::LayoutDirectionChange) {
        placeChildren();
        update();
    }
}

// Example for a field 320 by 72: the frame is 308 by 60 at (6, 6), the icon's slot ends at x = 58
// and the text starts there. Without a trailing control the text ends at 310. A control 36 wide
// sits at x = 270 and the text ends at 266, four pixels before it. The line edit is placed by
// hand, as the field has no layout, so this has to run after each change of size, direction or
// trailing control.
void FrostField::placeChildren()
{
    // Laid out from the start edge, then mirrored for right-to-left: the icon at the
    // start, the trailing control (the eye of a password) at the end.
    const QRectF frame = QRectF(rect()).adjusted(kFieldMargin, kFieldMargin, -kFieldMargin, -kFieldMargin);
    const platform::ui::Mirror m = platform::ui::Mirror::of(this);
    const qreal slot = 48, icon = 19;
    const qreal middle = std::round(frame.center().y());
    _icon->setGeometry(
        m.rect(QRectF(frame.left() + 4 + (slot - icon) / 2, middle - std::floor(icon / 2), icon, icon))
            .toRect());
    qreal trailingW = 0;
    if (_trailing) {
        const QSize ts = _trailing->sizeHint();
        trailingW = ts.width() + 8;
        _trailing->setGeometry(
            m.rect(QRectF(frame.right() - 8 - ts.width(), middle - ts.height() / 2, ts.width(), ts.height()))
                .toRect());
    }
    const qreal start = frame.left() + 4 + slot, end = frame.right() - 4 - trailingW;
    // Never narrower than 10, so a very small field does not give the edit a negative width. The
    // 26 above it leaves room for the floating label, which takes 18 pixels starting 8 below the
    // frame's top.
    _edit->setGeometry(
        m.rect(QRectF(start, frame.top() + 26, std::max<qreal>(10, end - start), 24)).toRect());
}

void FrostField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(kFieldMargin, kFieldMargin, -kFieldMargin, -kFieldMargin);
    const qreal t = _focusT;
    const qreal radius = _look.radius;
    // The focus glow and the resting shadow cross over: at either end only one of them is painted,
    // in between both are.
    if (t > 0)
        paintSoftShadow(p, frame, radius, withAlpha(_look.glow, t), 12, QPointF(0, 0));
    if (t < 1)
        paintSoftShadow(p, frame, radius, withAlpha(_look.shadow, 1 - t), 6, QPointF(0, 3));
    const QColor fill = mix(_look.fill, _look.fillFocused, t);
    const QColor border = mix(_look.border, _look.borderFocused, t);
    // The outline grows with the focus: with a focused width of 1.6 it is 1 at rest and 1.3
    // halfway.
    p.setPen(QPen(border, 1 + (_look.borderWidthFocused - 1) * t));
    p.setBrush(fill);
    p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    // The label floats above the text once there is text or focus.
    const QRect editRect = _edit->geometry();
    if (floating()) {
        p.setFont(signInFont(600, 12.5));
        p.setPen(_focused ? _look.labelFocused : _look.label);
        p.drawText(QRect(editRect.left(), int(frame.top()) + 8, editRect.width(), 18),
            Qt::AlignVCenter | Qt::AlignLeading, _label);
    } else {
        p.setFont(signInFont(500, 14.5));
        p.setPen(_look.label);
        p.drawText(QRect(editRect.left(), int(frame.top()), editRect.width(), int(frame.height())),
            Qt::AlignVCenter | Qt::AlignLeading, _label);
    }
}

// ---- HeroButton

HeroButton::HeroButton(const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , _label(label)
    , _successText(QStringLiteral("Welcome!"))
{
    setFixedHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label);
    _spin = authSpinTimer(this, [this] {
        // Each tick adds about 0.0178, so a turn takes roughly 56 ticks. The remainder keeps the
        // phase below 1 however long the spinner runs.
        _phase = std::fmod(_phase + 0.016 / 0.9, 1.0);
        update();
    });
    _shadow = new QGraphicsDropShadowEffect(this);
    setGraphicsEffect(_shadow);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_action)
            _action();
    });
    // Starts without an action, so the button is disabled until a caller supplies one.
    setAction({});
    updateShadow();
}

void HeroButton::setLabel(const QString& label)
{
    _label = label;
    setAccessibleName(label);
    update();
}

void HeroButton::setSuccessText(const QString& text)
{
    _successText = text;
    update();
}

// The action decides whether the button is enabled, so callers switch it off by passing an empty
// function. A separate setEnabled call would be overwritten by the next call here.
void HeroButton::setAction(std::function<void()> action)
{
    _action = std::move(action);
    const bool on = bool(_action);
    setEnabled(on);
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A disabled widget gets no mouse release, so the press look is cleared here or the button
    // would stay shrunk.
    if (!on)
        _pressed = false;
    update();
}

// Swaps the label for the spinner and nothing more. Clicks still run the action while busy, so a
// caller that wants none has to take the action away as well.
void HeroButton::setBusy(bool on)
{
    _busy = on;
    authRunSpin(_spin, on);
    update();
}

void HeroButton::setSuccess(bool on)
{
    _success = on;
    updateShadow();
    update();
}

void HeroButton::updateShadow()
{
    const QColor base = _success ? look::success : look::accent;
    _shadow->setColor(withAlpha(base, _hovered ? 0.48 : 0.30));
    _shadow->setBlurRadius(_hovered ? 30 : 20);
    _shadow->setOffset(0, 8);
}

void HeroButton::enterEvent(QEnterEvent* e)
{
    _hovered = true;
    updateShadow();
    QAbstractButton::enterEvent(e);
}

void HeroButton::leaveEvent(QEvent* e)
{
    _hovered = false;
    updateShadow();
    QAbstractButton::leaveEvent(e);
}

void HeroButton::mousePressEvent(QMouseEvent* e)
{
    if (_action) {
        _pressed = true;
        update();
    }
    QAbstractButton::mousePressEvent(e);
}

// The press look is cleared before the base class runs, because the base emits clicked and the
// action runs inside that call.
void HeroButton::mouseReleaseEvent(QMouseEvent* e)
{
    _pressed = false;
    update();
    QAbstractButton::mouseReleaseEvent(e);
}

void HeroButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = rect();
    // Scales about the centre: shift the centre to the origin, shrink, shift back. A button 320
    // wide becomes 310.4, losing 4.8 on each side.
    if (_pressed) {
        p.translate(r.center());
        p.scale(0.97, 0.97);
        p.translate(-r.center());
    }
    QLinearGradient g(r.topLeft(), r.bottomRight());
    if (_success) {
        g.setColorAt(0, look::success);
        g.setColorAt(1, look::successDeep);
    } else {
        g.setColorAt(0, look::accentLight);
        g.setColorAt(1, look::accent);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, 18, 18);
    // Busy is tested before success, so with both set the spinner shows, on the success colours.
    if (_busy) {
        paintSpinner(p, QRectF(r.center() - QPointF(11, 11), QSizeF(22, 22)), Qt::white, 2.4, _phase);
        return;
    }
    p.setPen(Qt::white);
    if (_success) {
        QFont f = signInFont(700, 16);
        p.setFont(f);
        const int textW = QFontMetrics(f).horizontalAdvance(_successText);
        // Icon, gap and text are centred as one group. With a text of 72 in a button 320 wide the
        // total is 100, the icon starts at 110 and the text at 138. The text box is 2 wider than
        // measured so that rounding does not clip it.
        const int total = 20 + 8 + textW;
        const platform::ui::Mirror m = platform::ui::Mirror::of(this);
        const qreal x0 = r.center().x() - total / 2.0;
        paintAuthIcon(p, m.rect(QRectF(x0, r.center().y() - 10, 20, 20)), AuthIcon::CheckCircle, Qt::white);
        p.drawText(m.rect(QRectF(x0 + 28, r.top(), textW + 2, r.height())),
            Qt::AlignVCenter | Qt::AlignLeading, _successText);
        return;
    }
    p.setFont(signInFont(700, 16, 0.2));
    p.drawText(r, Qt::AlignCenter, _label);
}

// ---- IconButton

IconButton::IconButton(AuthIcon icon, const QColor& color, int iconSize, QWidget* parent)
    : QAbstractButton(parent)
    , _icon(icon)
    , _color(color)
    , _iconSize(iconSize)
{
    // The size is fixed from the icon size, which must already be set: an icon of 20 gives a
    // button of 36 by 36.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    // Reached with the tab key but not focused by a click, so pressing the eye leaves the cursor
    // in the password field.
    setFocusPolicy(Qt::TabFocus);
}

void IconButton::setIcon(AuthIcon icon)
{
    _icon = icon;
    update();
}

void IconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(_color, 0.10));
        p.drawEllipse(rect());
    }
    const qreal s = _iconSize;
    paintAuthIcon(p, QRectF((width() - s) / 2, (height() - s) / 2, s, s), _icon,
        isEnabled() ? _color : withAlpha(_color, 0.4), layoutDirection() == Qt::RightToLeft);
}

// ---- GhostButton

GhostButton::GhostButton(const QString& label, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(label);
    setFixedHeight(52);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void GhostButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(look::hairline, 1));
    p.setBrush(withAlpha(Qt::white, isDown() ? 0.09 : (underMouse() ? 0.06 : 0.04)));
    p.drawRoundedRect(r, 16, 16);
    p.setFont(signInFont(700, 14.5));
    p.setPen(isEnabled() ? look::text : withAlpha(look::text, 0.5));
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- GoogleButton

GoogleButton::GoogleButton(const QString& label, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(label);
    setFixedHeight(52);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// The ring's path runs from 2.2 to 15.8 and its pen is 3.4 wide, so the ring covers 0.5 to 17.5 of
// the 18 units. Scaling the painter scales the pen too, so the proportions hold at any box size.
void GoogleButton::paintG(QPainter& p, const QRectF& box)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    p.scale(box.width() / 18.0, box.height() / 18.0);
    // Four arcs of a thick ring, then the bar of the G.
    const QRectF ring(2.2, 2.2, 13.6, 13.6);
    auto arc = [&](const QColor& c, qreal start, qreal span) {
        // Flat caps let the colours meet exactly; round caps would run into the neighbouring arc.
        p.setPen(QPen(c, 3.4, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(ring, int(start * 16), int(span * 16));
    };
    // Angles run anticlockwise from the right. Each arc starts where the last one ended (40, 145,
    // 215, 325) and the blue one closes at 360, so 0 to 40 stays open as the gap of the G.
    arc(colmera::googleRed.current(), 40, 105); // red, top
    arc(colmera::googleYellow.current(), 145, 70); // yellow, left
    arc(colmera::googleGreen.current(), 215, 110); // green, bottom
    arc(colmera::googleBlue.current(), 325, 35); // blue, right
    p.setPen(Qt::NoPen);
    p.setBrush(colmera::googleBlue.current());
    // The bar runs from the centre at 9 to the ring's outer edge at 17.5 and is centred on the
    // middle line, 7.4 to 10.6.
    p.drawRect(QRectF(9, 7.4, 8.5, 3.2));
    p.restore();
}

void GoogleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The provider's light button, or its dark one in the dark theme.
    const bool dark = colmera::scheme().dark;
    const QColor fill = dark ? look::googleDarkFill : colmera::white;
    p.setPen(dark ? QPen(look::googleDarkOutline, 1) : QPen(Qt::NoPen));
    p.setBrush(isEnabled() ? fill : withAlpha(fill, 0.6));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    const QFont f = signInFont(700, 14.5);
    const int textW = QFontMetrics(f).horizontalAdvance(text());
    const int total = 18 + 10 + textW;
    const platform::ui::Mirror m = platform::ui::Mirror::of(this);
    const qreal x0 = width() / 2.0 - total / 2.0;
    paintG(p, m.rect(QRectF(x0, height() / 2.0 - 9, 18, 18)));
    p.setFont(f);
    p.setPen(dark ? look::googleDarkLabel : look::googleLabel);
    p.drawText(m.rect(QRectF(x0 + 28, 0, textW + 2, height())), Qt::AlignVCenter | Qt::AlignLeading, text());
}

// ---- Pill

Pill::Pill(AuthIcon icon, const QString& label, const QString& accessibleLabel, QWidget* parent)
    : QAbstractButton(parent)
    , _icon(icon)
{
    setText(label);
    setAccessibleName(accessibleLabel);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The extra icon widens the size hint, and the pill's width is fixed to that hint, so the layout
// has to be told.
void Pill::setTrailingIcon(AuthIcon icon)
{
    _hasTrailing = true;
    _trailing = icon;
    updateGeometry();
}

// Must add up to the steps in paintEvent and use the same font. A text of 60 gives 109 wide, or
// 126 with a trailing icon, by 36 high.
QSize Pill::sizeHint() const
{
    const int textW = QFontMetrics(signInFont(600, 12.5)).horizontalAdvance(text());
    return { 14 + 14 + 7 + textW + (_hasTrailing ? 4 + 13 : 0) + 14, 9 + 18 + 9 };
}

void Pill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(look::hairline, 1));
    p.setBrush(withAlpha(Qt::white, isDown() ? 0.10 : 0.05));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    const platform::ui::Mirror m = platform::ui::Mirror::of(this);
    const QFont f = signInFont(600, 12.5);
    const int textW = QFontMetrics(f).horizontalAdvance(text());
    qreal x = 14;
    paintAuthIcon(p, m.rect(QRectF(x, (height() - 14) / 2.0, 14, 14)), _icon, look::muted, m.rtl());
    x += 14 + 7;
    p.setFont(f);
    p.setPen(look::text);
    p.drawText(m.rect(QRectF(x, 0, textW + 2, height())), Qt::AlignCenter, text());
    x += textW + 4;
    if (_hasTrailing)
        paintAuthIcon(p, m.rect(QRectF(x, (height() - 13) / 2.0, 13, 13)), _trailing, look::muted, m.rtl());
}

// ---- StatusBanner

StatusBanner::StatusBanner(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    _icon = new AuthIconWidget(AuthIcon::AlertCircle, look::error, 16, this);
    _text = new QLabel(this);
    _text->setWordWrap(true);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(_icon, 0, Qt::AlignTop);
    row->addWidget(_text, 1);
    // Sets the text and colours to the error look with the fallback sentence. It needs the icon
    // and label to exist, so it comes last.
    show(false, {});
}

QColor StatusBanner::toneColor() const
{
    return _tone == BannerTone::Error ? look::error : look::offline;
}

// Sets the content, not the visibility. As both overloads take two arguments and hide QWidget's
// own show(), use setVisible to bring the box up. The message is ignored when offline; for an
// error or a notice an empty one is replaced by a general sentence.
void StatusBanner::show(BannerTone tone, const QString& message)
{
    _tone = tone;
    const QColor c = toneColor();
    _icon->setIcon(tone == BannerTone::Offline
            ? AuthIcon::CloudOff
            : (tone == BannerTone::Notice ? AuthIcon::Info : AuthIcon::AlertCircle));
    _icon->setColor(c);
    QString shown = tone == BannerTone::Offline
        ? authTr(QStringLiteral("You're offline. Check your connection and try again."))
        : (message.isEmpty() ? authTr(QStringLiteral("Something went wrong.")) : message);
    styleSignInText(_text, 500, c, 12.5);
    _text->setText(shown);
    setAccessibleName(shown);
    // Tells assistive technology that the name changed, as the text may be replaced while the box
    // is already on screen.
    QAccessibleEvent ev(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&ev);
    update();
}

QString StatusBanner::shownText() const
{
    return _text->text();
}

void StatusBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = toneColor();
    p.setPen(QPen(withAlpha(c, 0.35), 1));
    p.setBrush(withAlpha(c, 0.10));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---- RememberMe

RememberMe::RememberMe(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setText(QStringLiteral("Remember me"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::toggled, this, [this] { update(); });
}

// Matches paintEvent: the box starts at 3 and the text at 32, so this width of 35 plus the text
// leaves the text 3 pixels to spare.
QSize RememberMe::sizeHint() const
{
    const int textW = QFontMetrics(signInFont(500, 13)).horizontalAdvance(text());
    return { 20 + 9 + textW + 6, 8 + 20 + 8 };
}

void RememberMe::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const platform::ui::Mirror m = platform::ui::Mirror::of(this);
    const QRectF box = m.rect(QRectF(3, (height() - 20) / 2.0, 20, 20));
    // Half of the 1.4 pen, so the outline stays inside the 20 by 20 box.
    const QRectF inner = box.adjusted(0.7, 0.7, -0.7, -0.7);
    if (isChecked()) {
        paintSoftShadow(p, inner, 6, withAlpha(look::accent, 0.35), 8, QPointF(0, 0));
        p.setPen(QPen(look::accent, 1.4));
        p.setBrush(look::accent);
    } else {
        p.setPen(QPen(look::muted, 1.4));
        p.setBrush(Qt::NoBrush);
    }
    p.drawRoundedRect(inner, 6, 6);
    if (isChecked())
        paintAuthIcon(
            p, QRectF(box.center() - QPointF(7.5, 7.5), QSizeF(15, 15)), AuthIcon::Check, Qt::white);
    p.setFont(signInFont(500, 13));
    p.setPen(look::muted);
    p.drawText(m.rect(QRectF(3 + 20 + 9, 0, width() - (3 + 20 + 9), height())),
        Qt::AlignVCenter | Qt::AlignLeading, text());
}

// ---- Reveal

Reveal::Reveal(QWidget* child, QWidget* parent)
    : QWidget(parent)
    , _child(child)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
}

void Reveal::setValue(qreal v)
{
    _value = std::clamp(v, 0.0, 1.0);
    // Fully shown, the child is painted directly again without the cost of an effect. Removing the
    // effect also deletes it, which is why the code below looks it up each time and creates a new
    // one when the value drops under 1.
    if (_value >= 1) {
        setGraphicsEffect(nullptr);
        layout()->setContentsMargins(0, 0, 0, 0);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(_value);
    const int shift = qRound((1 - _value) * 14);
    layout()->setContentsMargins(0, shift, 0, 14 - shift > 14 ? 0 : 0);
}

// ---- FeatureLine

FeatureLine::FeatureLine(AuthIcon icon, const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* tile = new QFrame(this);
    tile->setFixedSize(34, 34);
    paintKindFill(tile, QStringLiteral("QFrame"), colmera::withOpacity(colmera::white, 13 / 255.0), 10,
        QStringLiteral("border:1px solid %1;").arg(cssColor(colmera::darkLine)));
    auto* tl = new QHBoxLayout(tile);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(new AuthIconWidget(icon, look::accent, 16, tile), 0, Qt::AlignCenter);
    _text = new QLabel(text, this);
    _text->setWordWrap(true);
    styleSignInText(_text, 500, look::muted, 14);
    row->addWidget(tile);
    row->addWidget(_text, 1);
}

// ---- SheetShell

SheetShell::SheetShell(QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(22, 18, 22, 22);
    outer->setSpacing(0);
    auto* handle = new QFrame(this);
    handle->setFixedSize(40, 4);
    paintKindFill(handle, QStringLiteral("QFrame"), colmera::withOpacity(colmera::white, 51 / 255.0), 2);
    outer->addWidget(handle, 0, Qt::AlignHCenter);
    outer->addSpacing(18);
    _body = new QVBoxLayout;
    _body->setSpacing(0);
    outer->addLayout(_body);
    // The height may shrink but not grow past the content, so the sheet is no taller than it needs
    // to be.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void SheetShell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The bottom edge is pushed 24 pixels below the widget, the same as the radius. The lower
    // rounded corners are cut off and the panel ends straight at the bottom.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 24);
    p.setPen(QPen(look::hairline, 1));
    p.setBrush(withAlpha(look::glass, 0.93));
    p.drawRoundedRect(r, 24, 24);
}

// `anchor` must not be null, as its window is read at once. `closer` may be empty.
void openSignInSheet(QWidget* anchor, SheetShell* shell, std::function<void(std::function<void()>)> closer)
{
    // The shell paints its own frosted panel; the sheet only lifts it and dims the rest.
    platform::ui::BottomSheet sheet(anchor->window(), 1.0);
    sheet.setPanelColor(Qt::transparent);
    sheet.setTopRadius(24);
    sheet.setContent(shell);
    // Has to run before exec, which blocks until the sheet closes. The function handed out refers
    // to the local sheet, so it must not be kept and called after this returns.
    if (closer)
        closer([&sheet] { sheet.accept(); });
    sheet.exec();
}

// ---- GlassSheet

GlassSheet::GlassSheet(AuthIcon icon, const QString& title, const QString& message, QWidget* parent)
    : SheetShell(parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new AuthIconWidget(icon, look::accent, 20, this));
    auto* t = new QLabel(title, this);
    styleSignInText(t, 700, look::text, 17);
    row->addWidget(t, 1);
    body()->addLayout(row);
    body()->addSpacing(12);
    auto* m = new QLabel(message, this);
    m->setWordWrap(true);
    styleSignInText(m, 400, look::muted, 13.5);
    body()->addWidget(m);
    body()->addSpacing(20);
    _gotIt = new GhostButton(authTr(QStringLiteral("Got it")), this);
    body()->addWidget(_gotIt);
}

// Blocks until the note is closed. The click connection uses the note as its context, so it ends
// together with the note.
void GlassSheet::show(QWidget* anchor, const QString& title, const QString& message)
{
    auto* sheet = new GlassSheet(AuthIcon::Info, title, message);
    openSignInSheet(anchor, sheet, [sheet](std::function<void()> close) {
        QObject::connect(sheet->gotIt(), &QAbstractButton::clicked, sheet, close);
    });
}

} // namespace app::signin
