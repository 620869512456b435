/*
 * Builds three small widgets and keeps no state between calls. Each function creates its widget
 * under the given parent, styles it through the shared look helpers and hands it back for the
 * caller to place in a layout.
 */
#include "app/screens/hr/payroll_ui.h"
#include "app/screens/hr/hr_kit.h"

#include "app/screens/hr/people_ui.h"
#include "app/theme/palette.h"
#include "app/widgets/nav/shell_icons.h"
#include "platform/ui/text_block.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

QLabel* payrollAvatar(const QString& name, QWidget* parent)
{
    const QString t = name.trimmed();
    auto* a = new QLabel(t.isEmpty() ? QStringLiteral("?") : t.left(1).toUpper(), parent);
    a->setTextFormat(Qt::PlainText);
    a->setFixedSize(36, 36);
    a->setAlignment(Qt::AlignCenter);
    // The radius 18 is half of the 36 px side, which turns the square label into a circle, so
    // change both together.
    hrInitialLook(a, colmera::deepGreen, colmera::white, 18);
    return a;
}

QLabel* payrollBadge(const QString& label, const QColor& colour, QWidget* parent)
{
    auto* b = new QLabel(label, parent);
    // QLabel guesses by default whether a text is rich; plain text shows any markup in a label as
    // typed.
    b->setTextFormat(Qt::PlainText);
    hrLabelPillLook(b, colour, colmera::withOpacity(colour, 0.1), 6, QStringLiteral("2px 6px"),
        QStringLiteral("font-size:10px;font-weight:700;"));
    return b;
}

QWidget* payrollEmptyState(const QString& icon, const QString& message, const QString& action,
    std::function<void()> onTap, QWidget* parent, QPushButton** button)
{
    auto* w = new QWidget(parent);
    auto* c = new QVBoxLayout(w);
    c->addStretch(1);
    auto* glyph = new QLabel(w);
    glyph->setPixmap(shellIconPixmap(icon, colmera::mutedText, 48));
    glyph->setAlignment(Qt::AlignCenter);
    c->addWidget(glyph);
    auto* t = peopleText(message, 15, QFont::DemiBold, colmera::scheme().mutedText, w);
    t->setObjectName(QStringLiteral("emptyText"));
    t->setHAlign(Qt::AlignHCenter);
    c->addWidget(t);
    auto* b = new QPushButton(action, w);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    hrTextButtonLook(b, colmera::accent);
    // The handler keeps its own copy of `onTap`. The check is needed because calling an empty
    // std::function throws.
    QObject::connect(b, &QPushButton::clicked, w, [onTap] {
        if (onTap)
            onTap();
    });
    c->addWidget(b, 0, Qt::AlignHCenter);
    // With 1 part above and 2 below, 300 px of spare height splits into 100 and 200.
    c->addStretch(2);
    if (button)
        *button = b;
    return w;
}

} // namespace app
