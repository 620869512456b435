#pragma once

// The shell's line icons, named as the catalogue and bar options name them. Names
// without a drawing of their own show the initial of the name in a rounded square.
// `mirrored` (pass true in right-to-left layouts) turns the icons that point along the
// reading direction (exit, truck, scooter); the others never turn.

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

namespace app {

void paintShellIcon(
    QPainter& p, const QRectF& box, const QString& name, const QColor& color, bool mirrored = false);
QPixmap shellIconPixmap(const QString& name, const QColor& color, int size, bool mirrored = false);
// Whether `name` has a drawing (or a platform glyph) of its own, not the initial fallback.
bool hasShellIcon(const QString& name);

} // namespace app
