#pragma once

// Pieces the executive screens share: plain-text labels in the theme's colours, a tinted
// pill, a rank badge, the dark header band of a brand or branch column, and a strip of
// bars drawn from given heights.

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {

// The colour as text on the current theme: deep status colours lifted on the dark one.
QColor execReadable(const QColor& c);
// A top-bar action holding one refresh button that runs `onRefresh`.
QWidget* execRefreshActions(QWidget* parent, std::function<void()> onRefresh);
// A one-line plain-text label that cuts its text with an ellipsis at the end.
QLabel* execElided(
    const QString& text, qreal size, int weight, const QColor& color, QWidget* parent = nullptr);

// A plain-text label (never rich text), wrapped unless `wrap` is off.
QLabel* execText(const QString& text, qreal size, int weight, const QColor& color, QWidget* parent = nullptr,
    bool wrap = true);
// The text in `color` on the colour at 10 % opacity, rounded.
QLabel* execPill(const QString& text, const QColor& color, QWidget* parent = nullptr);
// A section heading shown as written.
QLabel* execHeading(const QString& text, QWidget* parent = nullptr);
// The position badge of a ranked list: 1–3 in the accent colour with white figures, later
// ranks on a neutral ground with grey figures.
QLabel* execRankBadge(int rank, QWidget* parent = nullptr);
// A column of a side-by-side board (300 wide): the dark band with the name and the total,
// the caption under it, and the scrolling list whose column `list` receives.
QWidget* execBoardColumn(const QString& name, const QString& total, const QString& caption,
    QVBoxLayout** list, QWidget* parent = nullptr);
// The side-by-side board itself: a frameless scroll area whose row `row` receives the
// board's columns (16/12 margins, 12 apart).
QScrollArea* execBoard(const QString& objectName, QWidget* parent, QHBoxLayout** row);

// The page drawn again from the top: `col` emptied, then the top bar with the title, the
// subtitle and a refresh button that runs `onRefresh`.
void execPageTopBar(QVBoxLayout* col, QWidget* screen, const QString& title, const QString& subtitle,
    std::function<void()> onRefresh);
// The same for a screen whose refresh runs its `_load` again while the screen lives.
template <class Screen>
void execPageTop(QVBoxLayout* col, Screen* screen, const QString& title, const QString& subtitle)
{
    QPointer<Screen> self(screen);
    execPageTopBar(col, screen, title, subtitle, [self] {
        if (self)
            self->_load();
    });
}

// The screen's own column, edge to edge; with `onRefresh` the screen's refresh action
// runs it.
QVBoxLayout* execScreenColumn(QWidget* screen, std::function<void()> onRefresh = {});
// The line that stands in for the page when its read failed: "Could not load: " and why.
void execLoadFailure(QVBoxLayout* col, const QString& why, QWidget* screen);

// Bars of the given heights, standing on the bottom edge, equal width; the last one in
// `lastColor` when set, the others in `color`.
class ExecBars : public QWidget {
    Q_OBJECT
public:
    ExecBars(
        QList<double> heights, int height, QColor color, QColor lastColor = {}, QWidget* parent = nullptr);
    const QList<double>& heights() const { return _heights; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<double> _heights;
    QColor _color, _lastColor;
};

} // namespace app
