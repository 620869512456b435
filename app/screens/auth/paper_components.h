#pragma once

// The light look on paper of joining a company, the staff portal and setting a
// password: the icon tile at the head of a page, the title and the line under it,
// the filled main button, the outlined second button, the white field and menu, and
// the red message box.

#include "app/screens/auth/auth_icons.h"
#include "app/screens/auth/auth_look.h"
#include "app/screens/auth/sign_in_components.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QWidget>

class QLabel;
class QTimer;

namespace app::paper {

// A 64-pixel square tile tinted with the icon's colour at 12 %.
class IconTile : public QWidget {
    Q_OBJECT
public:
    IconTile(AuthIcon icon, const QColor& color, QWidget* parent = nullptr, bool solid = false);
    void setIcon(AuthIcon icon, const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AuthIcon _icon;
    QColor _color;
    bool _solid; // an accent tile with a white icon
};

// The title of a page: 24, heaviest weight, centred.
QLabel* title(const QString& text, QWidget* parent);
// The line under it: 13.5, secondary colour, centred.
QLabel* sub(const QString& text, QWidget* parent);

// The filled accent button 50 high; a white ring replaces its label while busy.
class PrimaryButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& label, QWidget* parent = nullptr);
    void setBusy(bool on);
    bool busy() const { return _busy; }
    QSize sizeHint() const override { return {320, 50}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool _busy = false;
    qreal _phase = 0;
    QTimer* _spin;
};

// The outlined white button 50 high with a leading icon.
class SecondaryButton : public QAbstractButton {
    Q_OBJECT
public:
    SecondaryButton(const QString& label, AuthIcon icon, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {320, 50}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AuthIcon _icon;
};

// A plain accent text button.
class TextButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TextButton(const QString& label, QWidget* parent = nullptr, const QColor& color = paper_look::accent());
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor _color;
};

// A white field with a floating label and a leading icon.
signin::FrostField* field(const QString& label, AuthIcon icon, QWidget* parent, bool obscure = false);

// A white drop-down menu with a label and a leading icon.
class Menu : public QWidget {
    Q_OBJECT
public:
    Menu(const QString& label, AuthIcon icon, QWidget* parent = nullptr);
    QComboBox* combo() const { return _combo; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString _label;
    QComboBox* _combo;
};

// The red message box under a page; hidden while it has no text.
class ErrorBox : public QWidget {
    Q_OBJECT
public:
    explicit ErrorBox(QWidget* parent = nullptr);
    void setMessage(const QString& message);
    QString message() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* _text;
};

// The back arrow at the top-start corner of a page.
class BackArrow : public QAbstractButton {
    Q_OBJECT
public:
    explicit BackArrow(QWidget* parent = nullptr, const QColor& color = paper_look::ink());
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor _color;
};

// Paints the paper ground.
void paintPaper(QWidget* w);

} // namespace app::paper
