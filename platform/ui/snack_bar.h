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

// How long a snack bar stays when its caller names no time; tests shorten it.
struct SnackTimings {
    int duration = 4000;
};
SnackTimings& snackTimings();

// A floating message along the bottom of an overlay host (see overlayHost): text
// (plain), optional action button, then it goes away by itself and deletes itself. One
// per host: a new one replaces the old. It stays above sheets and dialogs.
class SnackBar : public QWidget {
    Q_OBJECT
public:
    // `msecs` below 0 means the default duration; 0 keeps the bar until closed.
    SnackBar(QWidget* host, const QString& text, const QColor& background, const QString& actionLabel,
        std::function<void()> action, int msecs);

    QString text() const { return _text; }
    QColor background() const { return _background; }
    // The snack bar now shown over the overlay host of `w`, if any.
    static SnackBar* current(const QWidget* w);

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void place();
    QString _text;
    QColor _background;
};

// The one call that shows a snack bar over the overlay host of `anchor`.
SnackBar* showSnackBar(QWidget* anchor, const QString& text, const QColor& background,
    const QString& actionLabel = {}, std::function<void()> action = {}, int msecs = -1);
SnackBar* showSnack(QWidget* anchor, SnackTone tone, const QString& text, const QString& actionLabel = {},
    std::function<void()> action = {});

} // namespace platform::ui
