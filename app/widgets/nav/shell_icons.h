#pragma once

// The shell's line icons, named as the catalogue and bar options name them. Names
// without a drawing of their own show the initial of the name in a rounded square.

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

namespace app {

void paintShellIcon(QPainter& p, const QRectF& box, const QString& name, const QColor& color);
QPixmap shellIconPixmap(const QString& name, const QColor& color, int size);

} // namespace app
