#pragma once

// Pieces the dashboards share: the branch in view, opening a screen over the shell,
// header buttons, captions and the scrolling page with its free space at the end.

#include "app/dashboards/dashboard_models.h"

#include <QColor>
#include <QWidget>
#include <functional>

#include <qcorotask.h>

class QScrollArea;
class QHBoxLayout;
class QVBoxLayout;

namespace platform::ui {
class RefreshAction;
class TextBlock;
}

namespace app {

// The preview's branch while a View-As preview names one, else the selected branch.
BranchScope dashBranchInView();
// The owner name of the session, or "Owner".
QString dashOwnerName();

// Pushes a screen over the shell; a missing screen shows "Not available yet".
void dashGo(QWidget* from, QWidget* screen);
// Opens the registered screen of a class name.
void dashGoTo(QWidget* from, const QString& className);

// Text in the sans family (or the display family when `display`).
platform::ui::TextBlock* dashText(const QString& text, qreal size, int weight, const QColor& color,
    QWidget* parent = nullptr, bool display = false);
// A translated, upper-cased caption.
platform::ui::TextBlock* dashCaption(const QString& english, const QColor& color, QWidget* parent = nullptr);

// A disc of `size` in `fill` holding an icon in white.
QWidget* dashDisc(platform::ui::Glyph icon, const QColor& fill, int size, QWidget* parent = nullptr);
// The eye pictogram of the View-As preview.
class ViewAsIcon : public QWidget {
public:
    ViewAsIcon(const QColor& color, int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor _color;
};
// A round header button (36 px) with an icon; `icon` is a widget it takes over.
QWidget* dashRoundButton(QWidget* icon, const QColor& fill, const QColor& border, std::function<void()> onTap,
    const QString& name, QWidget* parent = nullptr);
// The activity button of a header (opens the activity centre).
QWidget* dashActivityButton(QWidget* page);
// The View-As button of a header (opens the View-As sheet).
QWidget* dashViewAsButton(QWidget* page);
// The end of a dashboard header row: the branch switcher, the activity button and, for
// the master user, the View-As button.
void dashHeaderActions(QHBoxLayout* row, QWidget* page);
// A full-width bar button: text then "  ›", in `fill`.
QWidget* dashBarButton(const QString& text, const QColor& fill, std::function<void()> onTap,
    const QString& name, QWidget* parent = nullptr);

// Tiles in `columns` columns, each `aspect` times as wide as high, 10 px apart, filled
// row by row from the start edge.
class DashTileGrid : public QWidget {
public:
    DashTileGrid(const QList<QWidget*>& tiles, int columns, double aspect, QWidget* parent = nullptr);
    int rows() const;
    QRect cellRect(int i) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void place();
    QList<QWidget*> _tiles;
    int _columns;
    double _aspect;
};

// The scroll area filling `host`; each build of the page sets a new content widget.
QScrollArea* dashScrollArea(QWidget* host);
// The column of a page's content widget (side margins 16, gaps 12).
QVBoxLayout* dashColumn(QWidget* content);
// Ends a page: stretch and the 120 px of free space that clears the bar and banner.
void dashEndPage(QVBoxLayout* column);

// Starts `load` with `refresh` busy until it ends. The load reports its own failures;
// anything it still throws is dropped here.
void dashRunLoad(platform::ui::RefreshAction* refresh, std::function<QCoro::Task<void>()> load);

} // namespace app
