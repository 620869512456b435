/*
 * Builds the text styles, spinner timer and scroll area that the screens before the shell share,
 * and keeps the busy and error state of their forms in step. The form state belongs to the caller
 * and is passed by reference: authBeginSubmit raises busy, the caller does its work, and
 * authEndSubmit must follow on every path, or later submits stay refused.
 */
#include "app/screens/auth/auth_look.h"
#include "app/theme/palette.h"
#include "app/widgets/flat_looks.h"

#include "app/l10n/translations.h"
#include "platform/ui/motion.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace app {

QColor withAlpha(const QColor& c, qreal opacity)
{
    QColor out = c;
    // The opacity scales the alpha the colour already has: 0.5 on a half-clear colour gives 0.25.
    // Values outside 0..1 are clamped.
    out.setAlphaF(std::clamp(opacity, 0.0, 1.0) * c.alphaF());
    return out;
}

namespace {

QFont::Weight lookWeight(int weight)
{
    // Tested from heavy to light, so a weight between two steps takes the lower one: 650 gives
    // DemiBold. Anything under 400 is Light.
    if (weight >= 900)
        return QFont::Black;
    if (weight >= 800)
        return QFont::ExtraBold;
    if (weight >= 700)
        return QFont::Bold;
    if (weight >= 600)
        return QFont::DemiBold;
    if (weight >= 500)
        return QFont::Medium;
    if (weight >= 400)
        return QFont::Normal;
    return QFont::Light;
}

} // namespace

QFont signInFont(int weight, qreal size, qreal letterSpacing)
{
    QFont f(QStringLiteral("DM Sans"));
    // Qt needs a pixel size above zero, so a size such as 0.3, which rounds to 0, becomes 1.
    f.setPixelSize(std::max(1, qRound(size)));
    f.setWeight(lookWeight(weight));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

void styleSignInText(QLabel* label, int weight, const QColor& color, qreal size, qreal letterSpacing)
{
    // Plain text keeps markup in a message, such as an error, from being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setFont(signInFont(weight, size, letterSpacing));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    label->setPalette(pal);
    label->setAutoFillBackground(false);
}

QFont paperFont(int weight, qreal size)
{
    QFont f = signInFont(weight, size);
    return f;
}

QString authTr(const QString& english)
{
    return app::tr(english);
}

QTimer* authSpinTimer(QObject* owner, std::function<void()> tick)
{
    // The timer is returned stopped; authRunSpin starts it. The owner is both parent and receiver,
    // so no tick runs after it is gone.
    auto* spin = new QTimer(owner);
    spin->setInterval(16);
    QObject::connect(spin, &QTimer::timeout, owner, std::move(tick));
    return spin;
}

void authRunSpin(QTimer* spin, bool on)
{
    if (on && !platform::ui::reducedMotion())
        spin->start();
    else
        spin->stop();
}

QScrollArea* authClearScroll(QWidget* parent, QWidget* content)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    paintKindFill(scroll, QStringLiteral("QScrollArea"), {}, 0);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    // Repeated on purpose: QScrollArea::setWidget turns the widget's background fill on again.
    content->setAutoFillBackground(false);
    // The sign-in pages stand on the dark aurora in both themes: the theme's handle (a
    // faint ink) vanished there, and a card taller than the window showed no bar. A veil
    // of the paper word reads on the aurora.
    scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical{background:transparent;width:10px;margin:2px;}"
                       "QScrollBar::handle:vertical{background:%1;border-radius:3px;min-height:32px;}"
                       "QScrollBar::handle:vertical:hover{background:%2;}"
                       "QScrollBar::add-line,QScrollBar::sub-line{height:0;border:none;background:none;}"
                       "QScrollBar::add-page,QScrollBar::sub-page{background:none;}")
            .arg(cssColor(colmera::withOpacity(colmera::paper, 0.45)), cssColor(colmera::withOpacity(colmera::paper, 0.65))));
    return scroll;
}

bool authBeginSubmit(
    bool& busy, QString& error, const std::optional<QString>& problem, const std::function<void()>& render)
{
    // Checked first, so a second press during a submit changes neither the error nor the drawing.
    if (busy)
        return false;
    if (problem) {
        error = authTr(*problem);
        render();
        return false;
    }
    // State is set before `render`, which draws from it.
    busy = true;
    error.clear();
    render();
    return true;
}

bool authEndSubmit(bool& busy, QString& error, const std::optional<QString>& failure)
{
    busy = false;
    // On success the error is left alone; authBeginSubmit has already cleared it.
    if (failure)
        error = *failure;
    return !failure;
}

} // namespace app
