#pragma once

// A shell line icon in `tone` on a rounded square of `tint`: the leading tile of module
// cards, workspace rows, alert cards and activity events.

#include <QColor>
#include <QString>
#include <QWidget>

namespace app {

class ShellIconTile : public QWidget {
public:
    ShellIconTile(const QString& icon, const QColor& tone, const QColor& tint, int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString _icon;
    QColor _tone, _tint;
};

} // namespace app
