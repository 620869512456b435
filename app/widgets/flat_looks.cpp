#include "app/widgets/flat_looks.h"

#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"

#include <QWidget>

namespace app {

QString solidButtonSheet(const QString& fill, int radius, const QString& extra, const QString& disabledFill,
    const QString& disabledInk)
{
    QString sheet = QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:%2px;")
                        .arg(fill)
                        .arg(radius)
        + extra + QLatin1Char('}');
    if (disabledFill.isEmpty())
        return sheet;
    sheet += QStringLiteral("QPushButton:disabled{background:") + disabledFill + QLatin1Char(';');
    if (!disabledInk.isEmpty())
        sheet += QStringLiteral("color:") + disabledInk + QLatin1Char(';');
    return sheet + QLatin1Char('}');
}

void paintSolidButton(QWidget* button, const QString& fill, int radius, const QString& extra,
    const QString& disabledFill, const QString& disabledInk)
{
    button->setStyleSheet(solidButtonSheet(fill, radius, extra, disabledFill, disabledInk));
}

QString submitButtonSheet(int radius, int weight, const QString& padding, const QColor& tone, int fontPx)
{
    QString extra;
    if (!padding.isEmpty())
        extra = QStringLiteral("padding:") + padding + QLatin1Char(';');
    extra += QStringLiteral("font-weight:%1;").arg(weight);
    if (fontPx > 0)
        extra += QStringLiteral("font-size:%1px;").arg(fontPx);
    const QColor fill = colmera::fillUnderWhite(tone.isValid() ? tone : colmera::accent);
    return solidButtonSheet(fill.name(), radius, extra, colmera::mutedText.name());
}

void paintSubmitButton(
    QWidget* button, int radius, int weight, const QString& padding, const QColor& tone, int fontPx)
{
    button->setStyleSheet(submitButtonSheet(radius, weight, padding, tone, fontPx));
}

void paintTextButton(QWidget* button, const QString& ink)
{
    paintTextButton(button, ink, 700);
}

void paintTextButton(QWidget* button, const QString& ink, int weight, const QString& extra)
{
    button->setStyleSheet(QStringLiteral("QPushButton{color:%1;font-weight:%2;border:none;background:transparent;")
                              .arg(ink)
                              .arg(weight)
        + extra + QLatin1Char('}'));
}

void paintRoundedFill(QWidget* block, const QString& fill, int radius)
{
    if (radius == 0)
        block->setStyleSheet(QStringLiteral("background:%1;").arg(fill));
    else
        block->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;").arg(fill).arg(radius));
}
void paintPill(QWidget* pill, const QString& ink, const QString& ground, int radius, const QString& padding,
    const QString& extra)
{
    pill->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:%3px;padding:%4;")
                            .arg(ink, ground)
                            .arg(radius)
                            .arg(padding)
        + extra);
}

void paintTintedPill(QWidget* pill, const QColor& ink, const QColor& tone, double alpha, int radius,
    const QString& padding, const QString& extra)
{
    paintPill(pill, ink.name(),
        QStringLiteral("rgba(%1,%2,%3,%4)")
            .arg(tone.red())
            .arg(tone.green())
            .arg(tone.blue())
            .arg(QString::number(alpha)),
        radius, padding, extra);
}

} // namespace app
