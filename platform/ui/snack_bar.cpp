#include "platform/ui/snack_bar.h"
#include "platform/ui/snack_actions.h"

#include "platform/ui/kit_colors.h"
#include "platform/ui/overlay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QChildEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

namespace platform::ui {

namespace {
const char* const kSnackProperty = "quillora_snack";
constexpr int kSnackMargin = 12;
constexpr int kSnackRadius = 12;
constexpr int kSnackMaxWidth = 560;

// The bar deletes itself when it closes, so the host keeps it through a guarded
// pointer: once the bar is gone the next one finds nothing to replace.
using SnackGuard = QPointer<QObject>;

SnackBar* heldSnack(const QWidget* host)
{
    return host ? qobject_cast<SnackBar*>(host->property(kSnackProperty).value<SnackGuard>().data())
                : nullptr;
}
} // namespace

// One action button at the end of the bar's row; a tap runs the action and closes the bar.
static void addSnackButton(
    SnackBar* bar, QHBoxLayout* row, const QString& label, std::function<void()> action)
{
    auto* button = new QPushButton(label, bar);
    button->setObjectName(QStringLiteral("snackAction"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;color:%1;"
                                         "font-weight:700;padding:4px 8px;min-height:0;}")
                              .arg(uiColors().onSecondary.name()));
    QObject::connect(button, &QPushButton::clicked, bar, [bar, action = std::move(action)] {
        if (action)
            action();
        bar->close();
    });
    row->addWidget(button);
}

SnackTimings& snackTimings()
{
    static SnackTimings timings;
    return timings;
}

QColor snackColor(SnackTone tone)
{
    const UiColors& c = uiColors();
    switch (tone) {
    case SnackTone::Error:
        return c.error;
    case SnackTone::Warning:
        return c.warning;
    case SnackTone::Success:
        return c.success;
    case SnackTone::Neutral:
        break;
    }
    return c.secondary;
}

SnackBar::SnackBar(QWidget* host, const QString& text, const QColor& background, const QString& actionLabel,
    std::function<void()> action, int msecs)
    : QWidget(host)
    , _text(text)
    , _background(uiColors().fillUnderText ? uiColors().fillUnderText(background) : background)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, actionLabel.isEmpty() ? 16 : 8, 12);
    row->setSpacing(8);
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Arabic in the bundled Arabic face, as every other text of the kit, not in whatever
    // face the system would fall back to.
    QFont f;
    f.setFamilies({ uiColors().family, uiColors().arabicFamily });
    f.setPixelSize(13);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, uiColors().onSecondary);
    label->setPalette(pal);
    label->setObjectName(QStringLiteral("snackText"));
    row->addWidget(label, 1);
    if (!actionLabel.isEmpty())
        addSnackButton(this, row, actionLabel, std::move(action));
    if (SnackBar* old = heldSnack(host))
        old->close();
    host->setProperty(kSnackProperty, QVariant::fromValue(SnackGuard(this)));
    host->installEventFilter(this);
    if (msecs < 0)
        msecs = snackTimings().duration;
    if (msecs > 0)
        QTimer::singleShot(msecs, this, &QWidget::close);
    place();
    show();
    raise();
}

SnackBar* SnackBar::current(const QWidget* w)
{
    SnackBar* bar = heldSnack(overlayHost(w));
    return bar && !bar->isHidden() ? bar : nullptr;
}

void SnackBar::place()
{
    QWidget* win = parentWidget();
    const int w = std::min(kSnackMaxWidth, win->width() - 2 * kSnackMargin);
    setFixedWidth(std::max(w, 120));
    const int h = heightForWidth(width()) > 0 ? heightForWidth(width()) : sizeHint().height();
    setFixedHeight(std::max(h, sizeHint().height()));
    move((win->width() - width()) / 2, win->height() - height() - kSnackMargin);
}

bool SnackBar::eventFilter(QObject* o, QEvent* e)
{
    if (o == parentWidget() && e->type() == QEvent::Resize)
        place();
    // A page or a body the host gains after the bar would be drawn over it: the bar
    // goes back on top once the new child is in place.
    if (o == parentWidget() && e->type() == QEvent::ChildAdded
        && static_cast<QChildEvent*>(e)->child()->isWidgetType())
        QMetaObject::invokeMethod(this, &QWidget::raise, Qt::QueuedConnection);
    return false;
}

void SnackBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_background);
    p.drawRoundedRect(QRectF(rect()), kSnackRadius, kSnackRadius);
}

SnackBar* showSnackBar(QWidget* anchor, const QString& text, const QColor& background,
    const QString& actionLabel, std::function<void()> action, int msecs)
{
    if (!anchor)
        return nullptr;
    return new SnackBar(overlayHost(anchor), text, background, actionLabel, std::move(action), msecs);
}

SnackBar* showSnack(QWidget* anchor, SnackTone tone, const QString& text, const QString& actionLabel,
    std::function<void()> action)
{
    return showSnackBar(anchor, text, snackColor(tone), actionLabel, std::move(action));
}

SnackBar* showSnack(QWidget* anchor, SnackTone tone, const QString& text, const QList<SnackAction>& actions)
{
    if (actions.isEmpty())
        return showSnack(anchor, tone, text);
    SnackBar* bar = showSnack(anchor, tone, text, actions.front().label, actions.front().run);
    if (!bar)
        return nullptr;
    auto* row = static_cast<QHBoxLayout*>(bar->layout());
    for (qsizetype i = 1; i < actions.size(); ++i)
        addSnackButton(bar, row, actions[i].label, actions[i].run);
    // The bar measures itself when its host resizes: measure again with every button in.
    QWidget* host = bar->parentWidget();
    QResizeEvent again(host->size(), host->size());
    QCoreApplication::sendEvent(host, &again);
    return bar;
}

} // namespace platform::ui
