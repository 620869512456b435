/*
 * Turns a budget and an actual into the figures the project screens show, and builds their small
 * label-and-value widget and icon button. Callers run projectFigures first and pass its results to
 * projectMetric and their progress bars, so one rule decides what counts as over.
 */
#include "app/screens/projects/projects_kit.h"

#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/screens/finance/revenue_kit.h"
#include "app/theme/palette.h"
#include "app/utils/money.h"
#include "platform/ui/text_block.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

ProjectFigures projectFigures(double budget, double actual, bool fullWhenNoBudget)
{
    ProjectFigures f;
    f.budget = budget;
    f.actual = actual;
    f.remaining = moneyMinus(budget, actual);
    // Taken from `remaining` itself, so the flag and the amount shown beside it agree.
    f.over = moneySign(f.remaining) < 0;
    // Also keeps the division away from zero. Budget 200 with actual 50 gives 0.25; actual 300 is
    // held to 1.
    if (moneySign(budget) > 0)
        f.progress = std::clamp(actual / budget, 0.0, 1.0);
    else
        f.progress = (fullWhenNoBudget && moneySign(actual) > 0) ? 1.0 : 0.0;
    return f;
}

QWidget* projectMetric(const QString& englishLabel, const QString& value, const QColor& labelColor,
    const QColor& valueColor, const QString& valueName, QWidget* parent, int valueSize)
{
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    // "Over" is shared with the kitchen screens, where it means late; here it is over budget.
    const bool overBudget = englishLabel == QLatin1String("Over") && app::isArabic();
    const QString label = overBudget ? QStringLiteral("تجاوز") : app::tr(englishLabel);
    v->addWidget(revenueText(label, 11, QFont::Normal, labelColor, box));
    auto* shown = revenueText(value, valueSize, QFont::Bold, valueColor, box);
    shown->setObjectName(valueName);
    v->addWidget(shown);
    return box;
}

QToolButton* projectBarButton(
    platform::ui::Glyph glyph, const QString& englishTip, const QString& name, std::function<void()> onTap)
{
    // Created without a parent; the caller has to put it into a layout or give it an owner.
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setToolTip(app::tr(englishTip));
    b->setIcon(platform::ui::glyphIcon(glyph, colmera::scheme().ink, 18));
    b->setFixedSize(36, 36);
    b->setAutoRaise(true);
    // With the button as context, the connection ends when the button does.
    QObject::connect(b, &QToolButton::clicked, b, [onTap] { onTap(); });
    return b;
}

} // namespace app
