#include "app/screens/finance/revenue_kit.h"

#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/theme/text_style.h"
#include "app/utils/values.h"
#include "platform/ui/text_block.h"

#include <QPushButton>

namespace app {

QString revenueWhole(double value)
{
    return wholeText(roundHalfAway(value));
}

QString revenueBranchName(const Rows& branches, const QString& id)
{
    for (const Json& b : branches)
        if (text(b, "id") == id)
            return text(b, "name");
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
    w->setAttribute(Qt::WA_StyledBackground, true);
    w->setStyleSheet(QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:%4px;}")
                         .arg(name, fill.name(QColor::HexArgb), border.name(QColor::HexArgb))
                         .arg(radius));
    return w;
}

QPushButton* revenueFab(
    const QString& label, const QString& name, std::function<void()> onTap, QWidget* parent)
{
    auto* fab = new QPushButton(QStringLiteral("+  ") + label, parent);
    fab->setObjectName(name);
    fab->setMinimumHeight(44);
    fab->setStyleSheet(QStringLiteral(
        "QPushButton{background:%1;color:%2;border-radius:22px;padding:0 18px;font-weight:600;}")
                           .arg(colmera::fillUnderWhite(colmera::accent).name(), colmera::white.name()));
    QObject::connect(fab, &QPushButton::clicked, fab, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    return fab;
}

} // namespace app
