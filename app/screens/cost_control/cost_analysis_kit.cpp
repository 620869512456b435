/*
 * Reads cost columns strictly and builds the small widgets that cost pages are assembled from.
 * costStrictNum is the single reader: it returns the number, or throws CostReadError naming the
 * column, and costCheckNumeric runs it over whole row sets only for that throw. The widgets take
 * their colours when they are built and keep no link to the theme, so a page has to build them
 * again to show a new state or scheme.
 */
#include "app/screens/cost_control/cost_analysis_kit.h"

#include "app/screens/inventory/stock_kit.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/week_bar_chart.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <string>

namespace app {

double costStrictNum(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    if (v.is_null())
        return 0.0;
    // Text that looks like a number, such as "12.5", fails too; nothing is parsed.
    if (!v.is_number())
        throw CostReadError("the value of " + std::string(column) + " is not a number");
    return v.get<double>();
}

void costCheckNumeric(const Rows& rows, std::initializer_list<std::string_view> columns)
{
    for (const Json& r : rows)
        for (std::string_view c : columns)
            costStrictNum(r, c);
}

QString costShort(double amount)
{
    return weekCompact(amount);
}

CostBar::CostBar(double fraction, const QColor& color, const QColor& track, int height, QWidget* parent)
    : QWidget(parent)
    , _fraction(std::clamp(fraction, 0.0, 1.0))
    , _color(color)
    , _track(track)
{
    setObjectName(QStringLiteral("costBar"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CostBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A radius of half the height gives fully round ends. The clip covers both fills, so a short
    // fill follows the rounded end instead of poking out as a square.
    const qreal r = height() / 2.0;
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), r, r);
    p.setClipPath(clip);
    p.fillRect(rect(), _track);
    const qreal w = width() * _fraction;
    if (w <= 0)
        return;
    // Right to left, the fill is anchored at the far edge: 200 px wide at 0.25 gives w = 50,
    // painted from x = 150.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.fillRect(QRectF(rtl ? width() - w : 0, 0, w, height()), _color);
}

QToolButton* costChip(
    const QString& label, bool selected, QWidget* parent, std::function<void()> onTap, const QColor& fill)
{
    const colmera::Scheme& sc = colmera::scheme();
    auto* b = new QToolButton(parent);
    // An isolate keeps "30 d" and "Star (11)" in their own order inside an Arabic page.
    b->setText(QChar(0x2068) + label + QChar(0x2069));
    b->setCheckable(true);
    b->setChecked(selected);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(30);
    const QColor ground = sc.dark ? sc.raised : colmera::paper;
    paintChip(b, selected ? fill : ground, selected ? colmera::white : sc.mutedText, selected ? fill : sc.line, 14,
        QStringLiteral("padding:4px 12px;font-weight:%1;").arg(selected ? 700 : 500));
    // A checkable button flips itself before clicked arrives, so the state is put back first. The
    // chip then shows another selection only once its owner builds it anew.
    QObject::connect(b, &QToolButton::clicked, b, [b, selected, onTap = std::move(onTap)] {
        b->setChecked(selected);
        if (onTap)
            onTap();
    });
    return b;
}

QLabel* costText(
    const QString& text, const QColor& color, int px, bool bold, const QWidget* page, QWidget* parent)
{
    return stockLabel(text, color, px, bold, page, parent);
}

QColor costTrack()
{
    const colmera::Scheme& sc = colmera::scheme();
    return sc.dark ? sc.raised : colmera::line;
}

} // namespace app
