#pragma once

// Outline pictograms of the screens before the shell. Icons the shared glyph set holds
// (back, info, check, ...) are drawn by platform::ui::paintGlyph; the rest
// (mail, lock, eye, fingerprint, ...) are drawn here on the same 24-unit grid.

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace app {

enum class AuthIcon {
    Mail, Lock, Eye, EyeOff, Globe, Fingerprint, Face, Badge, Person, PersonAdd, Phone, Sms, Business,
    Apartment, Hourglass, At, Tag, Cancel, TimerOff, Login, Logout, Chart, People, Box, Restaurant, Key,
    AlertCircle, CloudOff, CheckCircle, Check, Play, Back, Info, ChevronDown, Shop,
};

void paintAuthIcon(QPainter& p, const QRectF& box, AuthIcon icon, const QColor& color, bool mirrored = false);

// A fixed-size widget showing one icon; directional icons follow the layout direction.
class AuthIconWidget : public QWidget {
    Q_OBJECT
public:
    AuthIconWidget(AuthIcon icon, const QColor& color, int size, QWidget* parent = nullptr);
    void setIcon(AuthIcon icon);
    void setColor(const QColor& c);
    AuthIcon icon() const { return _icon; }
    QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AuthIcon _icon;
    QColor _color;
};

} // namespace app
