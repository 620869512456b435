/*
 * Supplies small widgets that paint themselves, along with functions that make matching labels,
 * fields and the page ground. The widgets keep only what they need for drawing: a setter stores
 * the value and asks for a repaint, and paintEvent works out the look from that value and from the
 * enabled, pressed and layout-direction state of the widget. Labels and the drop-down list take
 * their colours once when built, while PrimaryButton and SecondaryButton ask for theirs at each
 * paint. What a click does is left to the owner, who connects to the buttons and sets the busy
 * state or the message.
 */
#include "app/screens/auth/paper_components.h"
#include "app/widgets/flat_looks.h"

#include "app/screens/auth/auth_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace app::paper {

namespace look = app::paper_look;

namespace {

} // namespace

IconTile::IconTile(AuthIcon icon, const QColor& color, QWidget* parent, bool solid)
    : QWidget(parent), _icon(icon), _color(color), _solid(solid)
{
    setFixedSize(64, 64);
}

// Only the icon and the colour change; whether the tile is solid is fixed when it is built.
void IconTile::setIcon(AuthIcon icon, const QColor& color)
{
    _icon = icon;
    _color = color;
    update();
}

void IconTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A solid tile passes its colour through fillUnderWhite because the icon on it is white. The
    // tinted tile draws the icon in the colour itself.
    p.setBrush(_solid ? colmera::fillUnderWhite(_color) : withAlpha(_color, 0.12));
    p.drawRoundedRect(rect(), 18, 18);
    // The icon of 28 is centred by the offset of 18, as 18 + 28 + 18 = 64.
    paintAuthIcon(p, QRectF(18, 18, 28, 28), _icon, _solid ? QColor(Qt::white) : _color,
                  layoutDirection() == Qt::RightToLeft);
}

QLabel* title(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // Plain text keeps QLabel from guessing at rich text, so a name containing angle brackets is
    // shown as typed and not read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setFont(paperFont(900, 24));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, look::ink());
    l->setPalette(pal);
    return l;
}

QLabel* sub(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setFont(paperFont(400, 13.5));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, look::secondary());
    l->setPalette(pal);
    return l;
}

PrimaryButton::PrimaryButton(const QString& label, QWidget* parent) : QAbstractButton(parent)
{
    setText(label);
    setFixedHeight(50);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    _spin = authSpinTimer(this, [this] {
        // Each tick adds 0.018 and fmod keeps the phase below 1, so a round takes about 56 ticks:
        // 56 × 0.018 = 1.008 wraps to 0.008, and the ring goes on without a jump.
        _phase = std::fmod(_phase + 0.018, 1.0);
        update();
    });
}

// Being busy is separate from being disabled: the button is not disabled here, so an owner that
// must not start twice has to keep its own guard, as the password screen does with its _busy flag.
void PrimaryButton::setBusy(bool on)
{
    _busy = on;
    authRunSpin(_spin, on);
    update();
}

void PrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A busy button keeps its full colour even when it is disabled as well; only an idle disabled
    // one fades to 45 %.
    const bool live = isEnabled() || _busy;
    const QColor fill = colmera::fillUnderWhite(look::accent());
    p.setBrush(live ? (isDown() ? fill.darker(110) : fill) : withAlpha(fill, 0.45));
    p.drawRoundedRect(rect(), 14, 14);
    if (_busy) {
        signin::paintSpinner(p, QRectF(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20), Qt::white, 2.2, _phase);
        return;
    }
    p.setPen(Qt::white);
    p.setFont(paperFont(700, 15));
    p.drawText(rect(), Qt::AlignCenter, text());
}

SecondaryButton::SecondaryButton(const QString& label, AuthIcon icon, QWidget* parent)
    : QAbstractButton(parent), _icon(icon)
{
    setText(label);
    setFixedHeight(50);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void SecondaryButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(look::border(), 1.2));
    p.setBrush(isDown() ? look::raised() : look::card());
    // Inset by half of the 1.2 pen, because the stroke is centred on the path and its outer half
    // would otherwise be cut off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 14, 14);
    const QColor ink = isEnabled() ? look::ink() : withAlpha(look::ink(), 0.4);
    const QFont f = paperFont(600, 14.5);
    const int textW = QFontMetrics(f).horizontalAdvance(text());
    // Icon, gap and text are centred as one group. With a width of 320 and a text of 120 the group
    // is 150 wide and starts at 85: the icon covers 85 to 105 and the text starts at 115. From
    // right to left the text starts at 85 and the icon at 215.
    const int total = 20 + 10 + textW;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal x0 = width() / 2.0 - total / 2.0;
    paintAuthIcon(p, QRectF(rtl ? x0 + textW + 10 : x0, height() / 2.0 - 10, 20, 20), _icon,
                  isEnabled() ? look::accent() : withAlpha(look::accent(), 0.4), rtl);
    p.setPen(ink);
    p.setFont(f);
    // The box is 2 wider than the measured text, a little slack against clipping through rounding.
    p.drawText(QRectF(rtl ? x0 : x0 + 30, 0, textW + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

TextButton::TextButton(const QString& label, QWidget* parent, const QColor& color)
    : QAbstractButton(parent), _color(color)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TextButton::sizeHint() const
{
    // Uses the font of paintEvent, so both must change together. As the size policy is fixed in
    // both directions, a layout gives the button just this size, with 12 on each side of the text.
    return {QFontMetrics(paperFont(600, 14)).horizontalAdvance(text()) + 24, 40};
}

void TextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(_color, 0.10));
        p.drawRoundedRect(rect(), 10, 10);
    }
    p.setPen(isEnabled() ? _color : withAlpha(_color, 0.4));
    p.setFont(paperFont(600, 14));
    p.drawText(rect(), Qt::AlignCenter, text());
}

signin::FrostField* field(const QString& label, AuthIcon icon, QWidget* parent, bool obscure)
{
    return new signin::FrostField(label, icon, obscure, parent, signin::FieldLook::paper());
}

Menu::Menu(const QString& label, AuthIcon icon, QWidget* parent) : QWidget(parent), _label(label)
{
    auto* row = new QHBoxLayout(this);
    // The 6 in each margin is the space outside the painted frame, and the rest is padding inside
    // it. The large top padding keeps the upper part of the frame free for the label that
    // paintEvent draws above the combo box.
    row->setContentsMargins(6 + 18, 6 + 22, 6 + 12, 6 + 4);
    row->setSpacing(10);
    row->addWidget(new AuthIconWidget(icon, look::secondary(), 19, this), 0, Qt::AlignVCenter);
    _combo = new QComboBox(this);
    _combo->setFont(paperFont(500, 15));
    paintField(_combo,
        { .kinds = QStringLiteral("QComboBox"), .ink = look::ink(), .padding = QStringLiteral("0 2px"),
            .dropWidth = 22, .listGround = look::card(), .listSelection = colmera::scheme().accentTint,
            .listExtra = QStringLiteral("selection-color:%1;border:1px solid %2;")
                             .arg(look::ink().name(), cssColor(look::border())) });
    row->addWidget(_combo, 1);
    setMinimumHeight(72);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Menu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the 1-wide line on whole pixels, which keeps it sharp under
    // antialiasing.
    const QRectF frame = QRectF(rect()).adjusted(6.5, 6.5, -6.5, -6.5);
    p.setPen(QPen(look::border(), 1));
    p.setBrush(isEnabled() ? look::field() : look::raised());
    p.drawRoundedRect(frame, 12, 12);
    p.setFont(paperFont(600, 12.5));
    p.setPen(look::secondary());
    // Repeats the numbers of the layout (margin 6 + 18, icon 19, spacing 10), which puts the label
    // at 53, right above the combo box when reading from left to right. A change to the layout has
    // to be made here too.
    const int start = 6 + 18 + 19 + 10;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect labelBox(rtl ? 0 : start, int(frame.top()) + 6, width() - start - 12, 18);
    p.drawText(rtl ? labelBox.translated(-start + 12, 0) : labelBox, Qt::AlignVCenter | Qt::AlignLeading, _label);
}

ErrorBox::ErrorBox(QWidget* parent) : QWidget(parent)
{
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(12, 10, 12, 10);
    _text = new QLabel(this);
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    _text->setFont(paperFont(600, 13));
    QPalette pal = _text->palette();
    pal.setColor(QPalette::WindowText, look::red());
    _text->setPalette(pal);
    l->addWidget(_text, 1);
    // Starts hidden because there is no message yet. A layout gives a hidden widget no space, so
    // the page closes up around it.
    setVisible(false);
}

// The text alone decides whether the box is visible, so an empty string is the way to hide it. The
// label holds the only copy of the message, which message() reads back.
void ErrorBox::setMessage(const QString& message)
{
    _text->setText(message);
    setVisible(!message.isEmpty());
}

QString ErrorBox::message() const
{
    return _text->text();
}

void ErrorBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(look::red(), 0.07));
    p.drawRoundedRect(rect(), 12, 12);
}

BackArrow::BackArrow(QWidget* parent, const QColor& color) : QAbstractButton(parent), _color(color)
{
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    // The button has no text, so a screen reader needs this name to announce it.
    setAccessibleName(QStringLiteral("Back"));
}

void BackArrow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(_color, 0.08));
        p.drawEllipse(rect());
    }
    // The icon of 22 is centred in the 40-pixel button by the offset of 9. The layout direction is
    // passed on because a back arrow points the other way when reading from right to left.
    paintAuthIcon(p, QRectF(9, 9, 22, 22), AuthIcon::Back, _color, layoutDirection() == Qt::RightToLeft);
}

// The colour goes into the Window role, which auto-fill paints with. Child widgets inherit the
// palette, so a child that fills its own background gets the same ground.
void paintPaper(QWidget* w)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, look::paper());
    w->setPalette(pal);
}

} // namespace app::paper
