/*
 * Stateless helpers that round an amount, look up a name or build a styled widget under the parent
 * the caller passes in.
 */
#include "app/screens/finance/revenue_kit.h"

#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/theme/text_style.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "platform/ui/text_block.h"

#include <QPushButton>

namespace app {

QString revenueWhole(double value)
{
    // 649.5 gives "650" and -649.5 gives "-650".
    return wholeText(roundHalfAway(value));
}

QString revenueBranchName(const Rows& branches, const QString& id)
{
    // The first match wins, and a matching row without a name looks the same to the caller as no
    // match.
    for (const Json& b : branches)
        if (rowText(b, "id") == id)
            return rowText(b, "name");
    return {};
}

platform::ui::TextBlock* revenueText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

QWidget* revenueBox(
    QWidget* parent, const QString& name, const QColor& fill, const QColor& border, int radius)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    // Lets a style sheet background be painted on a bare QWidget.
    w->setAttribute(Qt::WA_StyledBackground, true);
    paintBox(w, fill, border, radius);
    return w;
}

QPushButton* revenueFab(
    const QString& label, const QString& name, std::function<void()> onTap, QWidget* parent)
{
    auto* fab = new QPushButton(QStringLiteral("+  ") + label, parent);
    fab->setObjectName(name);
    fab->setMinimumHeight(44);
    paintSolidButton(fab, cssColor(colmera::fillUnderWhite(colmera::accent)), 22,
        QStringLiteral("padding:0 18px;font-weight:600;"));
    // The callback is moved into the connection and lives as long as the button. Calling an empty
    // std::function would throw, hence the test.
    QObject::connect(fab, &QPushButton::clicked, fab, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    return fab;
}

} // namespace app
