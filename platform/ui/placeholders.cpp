/*
 * Sees the application's events through one filter and resets the placeholder colour of text
 * fields as they appear or change style. The filter never consumes an event; it hands the field to
 * applyReadablePlaceholder, either at once or queued.
 */
#include "platform/ui/placeholders.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace platform::ui {

namespace {

bool isTextField(const QObject* o)
{
    return qobject_cast<const QLineEdit*>(o) || qobject_cast<const QTextEdit*>(o)
        || qobject_cast<const QPlainTextEdit*>(o);
}

class PlaceholderRule : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isTextField(watched))
            return false;
        auto* field = static_cast<QWidget*>(watched);
        // A field is polished (and its style sheet's colours set) after this filter sees
        // the event, also when shown or moved to another parent: look once that is done.
        // A style change arrives after the new sheet.
        const QEvent::Type t = event->type();
        // The field is also the context of the queued call, so the call is dropped if the field is
        // deleted first.
        if (t == QEvent::Polish || t == QEvent::Show || t == QEvent::ParentChange)
            QMetaObject::invokeMethod(field, [field] { applyReadablePlaceholder(field); }, Qt::QueuedConnection);
        else if (event->type() == QEvent::StyleChange)
            applyReadablePlaceholder(field);
        return false;
    }
};

} // namespace

void applyReadablePlaceholder(QWidget* field)
{
    const QPalette& p = field->palette();
    const QColor text = p.color(QPalette::Active, QPalette::Text);
    const QColor ground = p.color(QPalette::Active, QPalette::Base);
    // Black text on white gives 0 * 0.66 + 1 * 0.34 = 0.34 in each channel, an opaque dark grey.
    constexpr qreal kShare = 0.66;
    const QColor readable = QColor::fromRgbF(text.redF() * kShare + ground.redF() * (1 - kShare),
        text.greenF() * kShare + ground.greenF() * (1 - kShare), text.blueF() * kShare + ground.blueF() * (1 - kShare));
    // An unchanged colour ends here, which spares the field a needless palette change.
    if (p.color(QPalette::Active, QPalette::PlaceholderText) == readable)
        return;
    QPalette changed = p;
    for (const QPalette::ColorGroup g : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        changed.setColor(g, QPalette::PlaceholderText, readable);
    field->setPalette(changed);
}

void installReadablePlaceholders()
{
    static bool installed = false;
    // Before the application object exists this returns with the flag still false, so a later call
    // can install the rule.
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(new PlaceholderRule(qApp));
}

} // namespace platform::ui
