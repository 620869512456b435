#pragma once

#include "app/core/theme/ql_tokens.h"

#include <QMargins>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <memory>

namespace platform::ui {
class TextBlock;
}

namespace core {

class Tappable;

// A white box with corner radius 12 and a 1-px line border; with onTap a ripple keeps
// the corners.
class QlPanel : public QWidget {
    Q_OBJECT
public:
    QlPanel(QWidget* child, QMargins padding, std::function<void()> onTap = {}, QWidget* parent = nullptr);
    Tappable* tapTarget() const { return _tap; }

private:
    Tappable* _tap = nullptr;
};

// A heading row: title (one line, ellipsis), an optional trailing widget and an optional
// link (text and chevron in deep green) that runs onTap.
class QlSectionHeader : public QWidget {
    Q_OBJECT
public:
    QlSectionHeader(const QString& title, const QString& action = {}, std::function<void()> onTap = {},
                    QWidget* trailing = nullptr, QWidget* parent = nullptr);
    Tappable* link() const { return _link; }

private:
    Tappable* _link = nullptr;
};

class QlSeverityDot : public QWidget {
    Q_OBJECT
public:
    QlSeverityDot(QlSeverity severity, qreal size, QWidget* parent = nullptr);
    QColor color() const { return qlSeverityColor(_severity); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QlSeverity _severity;
};

class QlBadge : public QWidget {
    Q_OBJECT
public:
    QlBadge(const QString& text, QlSeverity severity, QWidget* parent = nullptr);
    QColor color() const { return qlSeverityColor(_severity); }
    QColor background() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QlSeverity _severity;
};

// What a percent-change figure shows.
struct QlDeltaLook {
    QColor color;
    bool arrow;   // false when neutral
    bool up;
    QString text; // whole-number absolute value and "%"
};
QlDeltaLook qlDeltaLook(double pct, bool neutral, bool onDark);

class QlDelta : public QWidget {
    Q_OBJECT
public:
    QlDelta(double pct, bool neutral = false, bool onDark = false, qreal fontSize = 13, QWidget* parent = nullptr);
    QlDeltaLook look() const { return _look; }

private:
    QlDeltaLook _look;
};

// A 1-px line, blank for `indent` at its start edge.
class QlDivider : public QWidget {
    Q_OBJECT
public:
    explicit QlDivider(qreal indent = 0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal _indent;
};

using QlPoints = std::shared_ptr<const QList<QPointF>>;

// The painter of the intraday curve: draws into a canvas of the given size.
class _CurvePainter {
public:
    _CurvePainter(QlPoints today, QlPoints yesterday, QColor lineColor, QColor ghostColor);
    void paint(QPainter& p, QSizeF size) const;
    // True when either list is a different list (identity) from the old painter's.
    bool shouldRepaint(const _CurvePainter& old) const;
    // Where a point lands in a canvas of `size` (both curves share one scale).
    QPointF place(QPointF pt, QSizeF size) const;
    // The dash pieces of yesterday's line (start and end of each dash).
    QList<QLineF> ghostDashes(QSizeF size) const;

private:
    QlPoints _today, _yesterday;
    QColor _line, _ghost;
};

// Today's sales against yesterday's; nothing (no size) with fewer than two points today.
class QlSalesCurve : public QWidget {
    Q_OBJECT
public:
    QlSalesCurve(QlPoints today, QlPoints yesterday, qreal height, QColor lineColor, QColor ghostColor,
                 QWidget* parent = nullptr);
    bool drawsNothing() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    _CurvePainter _painter;
    QlPoints _today;
};

} // namespace core
