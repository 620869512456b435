#pragma once

#include "app/theme/palette.h"
#include "platform/ui/glyphs.h"

#include <QWidget>
#include <functional>

namespace platform::ui {
class TextBlock;
}

namespace app {

class AppCard;

// A key-figure tile: icon, the figure (shrunk to fit, never wrapped), the translated
// label (two lines at most) and an optional third line.
class StatTile : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> onTap {};
        QString sub {};
        QColor subColor = colmera::scheme().mutedText;
    };
    StatTile(const QString& value, const QString& label, platform::ui::Glyph icon, const QColor& color,
        Options options, QWidget* parent = nullptr);
    StatTile(const QString& value, const QString& label, platform::ui::Glyph icon, const QColor& color,
        QWidget* parent = nullptr);

    platform::ui::TextBlock* valueText() const { return _value; }
    platform::ui::TextBlock* labelText() const { return _label; }
    platform::ui::TextBlock* subText() const { return _sub; }
    AppCard* card() const { return _card; }

private:
    void refresh();
    QString _englishLabel;
    AppCard* _card;
    platform::ui::TextBlock* _value;
    platform::ui::TextBlock* _label;
    platform::ui::TextBlock* _sub = nullptr;
};

// A grid of tiles that never scrolls: `columns` cells per row, every cell `tileHeight`
// high, `spacing` between rows and columns; the tiles fill it row by row from the start.
class StatGrid : public QWidget {
    Q_OBJECT
public:
    StatGrid(const QList<QWidget*>& tiles, int columns = 4, qreal tileHeight = 108, qreal spacing = 10,
        QWidget* parent = nullptr);
    int rows() const;
    int gridHeight() const;
    // The cell of tile `i` at the current width.
    QRect cellRect(int i) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    void place();
    QList<QWidget*> _tiles;
    int _columns;
    qreal _tileHeight;
    qreal _spacing;
};

} // namespace app
