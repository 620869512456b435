#pragma once

// The dark, frosted components of the sign-in screen and its sheets: glass card,
// frosted text field, the main button, the quiet and Google buttons, pills, the status
// banner, the remember-me tick, the entrance reveal, feature lines and the sheet frame.
// No other screen uses them.

#include "app/screens/auth/auth_icons.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QVariantAnimation;
class QTimer;
class QGraphicsDropShadowEffect;

namespace app::signin {

// Paints a circular progress ring into `box` at the given phase (0..1 of a turn).
void paintSpinner(QPainter& p, const QRectF& box, const QColor& color, qreal stroke, qreal phase);

// A frosted panel: fill #1B2F27 at 55 %, hairline border, corner radius 24, inner
// spacing 24, a soft shadow below.
class GlassCard : public QWidget {
    Q_OBJECT
public:
    explicit GlassCard(QWidget* parent = nullptr);
    QVBoxLayout* body() const { return _body; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* _body;
};

// The colours of a text field at rest and with focus.
struct FieldLook {
    QColor fill, fillFocused, border, borderFocused, label, labelFocused, text, icon, iconFocused;
    QColor glow; // around the frame with focus
    QColor shadow; // below the frame at rest
    qreal borderWidthFocused = 1.5;
    qreal radius = 16;
    static FieldLook frost();
    static FieldLook paper();
};

// A one-line text field in a frame that lights up on focus, with a floating label and a
// leading icon; frosted on the sign-in screens, white on paper elsewhere.
class FrostField : public QWidget {
    Q_OBJECT
public:
    FrostField(const QString& label, AuthIcon icon, bool obscure = false, QWidget* parent = nullptr,
        const FieldLook& look = FieldLook::frost());

    QLineEdit* edit() const { return _edit; }
    QString text() const;
    void setText(const QString& t);
    void setLabel(const QString& label);
    void setObscure(bool on);
    bool isObscure() const { return _obscure; }
    void setTrailing(QWidget* w);
    void setSubmitAction(std::function<void()> action) { _submit = std::move(action); }
    bool isFocused() const { return _focused; }
    // 0 idle .. 1 focused (animated over 250 ms).
    qreal focusProgress() const { return _focusT; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void setFocused(bool on);
    void placeChildren();
    bool floating() const;

    FieldLook _look;
    QString _label;
    AuthIconWidget* _icon;
    QLineEdit* _edit;
    QWidget* _trailing = nullptr;
    bool _obscure;
    bool _focused = false;
    qreal _focusT = 0;
    QVariantAnimation* _anim;
    std::function<void()> _submit;
};

// The main call to action: gradient, shadow, spinner while busy, "Welcome!" on success.
class HeroButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HeroButton(const QString& label, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    // No action: disabled (no press look, basic cursor).
    void setAction(std::function<void()> action);
    bool hasAction() const { return bool(_action); }
    void setBusy(bool on);
    void setSuccess(bool on);
    void setSuccessText(const QString& text);
    bool busy() const { return _busy; }
    bool success() const { return _success; }
    bool isPressedLook() const { return _pressed; }

    QSize sizeHint() const override { return { 320, 56 }; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void updateShadow();
    QString _label;
    QString _successText;
    std::function<void()> _action;
    bool _busy = false;
    bool _success = false;
    bool _pressed = false;
    bool _hovered = false;
    qreal _phase = 0;
    QTimer* _spin;
    QGraphicsDropShadowEffect* _shadow;
};

// A round icon button (the eye toggle of a password field, a back arrow).
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(AuthIcon icon, const QColor& color, int iconSize = 20, QWidget* parent = nullptr);
    void setIcon(AuthIcon icon);
    AuthIcon icon() const { return _icon; }
    QSize sizeHint() const override { return { _iconSize + 16, _iconSize + 16 }; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AuthIcon _icon;
    QColor _color;
    int _iconSize;
};

// A quiet full-width button 52 high.
class GhostButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit GhostButton(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 320, 52 }; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// The "Continue with Google" button with the four-colour G mark: white with a dark
// label, or in the dark theme the provider's dark variant (dark fill, light label).
class GoogleButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit GoogleButton(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 320, 52 }; }
    // The G mark, drawn in an 18 by 18 design space scaled to `box`.
    static void paintG(QPainter& p, const QRectF& box);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A small pill-shaped button: icon, label and an optional trailing icon.
class Pill : public QAbstractButton {
    Q_OBJECT
public:
    Pill(AuthIcon icon, const QString& label, const QString& accessibleLabel, QWidget* parent = nullptr);
    void setTrailingIcon(AuthIcon icon);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AuthIcon _icon;
    bool _hasTrailing = false;
    AuthIcon _trailing = AuthIcon::Info;
};

// How a status box looks: red with a message, amber with the offline sentence, or
// amber with a note on what is not set up.
enum class BannerTone { Error, Offline, Notice };

// The status box. Its text can be selected (a file path in a notice can be copied).
class StatusBanner : public QWidget {
    Q_OBJECT
public:
    explicit StatusBanner(QWidget* parent = nullptr);
    void show(BannerTone tone, const QString& message);
    // Offline: the offline sentence; otherwise an error with the message.
    void show(bool offline, const QString& message)
    {
        show(offline ? BannerTone::Offline : BannerTone::Error, message);
    }
    QString shownText() const;
    BannerTone tone() const { return _tone; }
    bool isOffline() const { return _tone == BannerTone::Offline; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor toneColor() const;
    BannerTone _tone = BannerTone::Error;
    AuthIconWidget* _icon;
    QLabel* _text;
};

// "Remember me" with its tick box; a tap anywhere on the row flips it.
class RememberMe : public QAbstractButton {
    Q_OBJECT
public:
    explicit RememberMe(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// Shows its child faded and moved down by (1 - value) x 14 while value runs 0..1.
class Reveal : public QWidget {
    Q_OBJECT
public:
    explicit Reveal(QWidget* child, QWidget* parent = nullptr);
    void setValue(qreal v);
    qreal value() const { return _value; }
    QWidget* child() const { return _child; }

private:
    QWidget* _child;
    qreal _value = 1;
};

// A tile with an accent icon and a muted line of text.
class FeatureLine : public QWidget {
    Q_OBJECT
public:
    FeatureLine(AuthIcon icon, const QString& text, QWidget* parent = nullptr);
    QLabel* label() const { return _text; }

private:
    QLabel* _text;
};

// The frame of every sheet of the sign-in screen: a drag handle, then the children.
class SheetShell : public QWidget {
    Q_OBJECT
public:
    explicit SheetShell(QWidget* parent = nullptr);
    QVBoxLayout* body() const { return _body; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* _body;
};

// Opens a sign-in sheet over the window of `anchor` with `shell` as its content;
// returns when it closes. `closer` receives the function that closes the sheet.
void openSignInSheet(QWidget* anchor, SheetShell* shell, std::function<void(std::function<void()>)> closer);

// A note in a sheet: accent icon and title, the message, and "Got it".
class GlassSheet : public SheetShell {
    Q_OBJECT
public:
    GlassSheet(AuthIcon icon, const QString& title, const QString& message, QWidget* parent = nullptr);
    GhostButton* gotIt() const { return _gotIt; }
    static void show(QWidget* anchor, const QString& title, const QString& message);

private:
    GhostButton* _gotIt;
};

} // namespace app::signin
