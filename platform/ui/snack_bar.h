#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

class QTimer;

namespace platform::ui {

// What a snack bar reports: a failure (red), a missing input or partial result (amber),
// a success (green), or plain news in the theme's snack colour.
enum class SnackTone { Neutral, Error, Warning, Success };

QColor snackColor(SnackTone tone);

// A floating message along the bottom of a window: text (plain), optional action
// button, then it goes away by itself. One per window: a new one replaces the old.
class SnackBar : public QWidget {
    Q_OBJECT
public:
    SnackBar(QWidget* window, const QString& text, const QColor& background, const QString& actionLabel,
             std::function<void()> action, int msecs);

    QString text() const { return _text; }
    QColor background() const { return _background; }
    // The snack bar now shown over the window of `w`, if any.
    static SnackBar* current(const QWidget* w);

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void place();
    QString _text;
    QColor _background;
};

// The one call that shows a snack bar over the window of `anchor`.
SnackBar* showSnackBar(QWidget* anchor, const QString& text, const QColor& background,
                       const QString& actionLabel = {}, std::function<void()> action = {}, int msecs = 4000);
SnackBar* showSnack(QWidget* anchor, SnackTone tone, const QString& text, const QString& actionLabel = {},
                    std::function<void()> action = {});

} // namespace platform::ui
