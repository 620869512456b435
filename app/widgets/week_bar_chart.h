#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace platform::ui {
class TextBlock;
}

namespace app {

// A day total written briefly: 1.2M, 15k, 950.
QString weekCompact(double value);

// The week-over-week chip: shown only when last week is above 0.
struct WeekChange {
    bool shown = false;
    bool rising = true;
    double pct = 0;
    QString figure; // the whole-number absolute change followed by "% "
};
WeekChange weekChange(double thisWeek, double lastWeek);

// The bar under a tap at `x` in a plot `width` wide with `n` bars (first or last when
// outside).
int weekBarAt(qreal x, qreal width, int n);

// Daily totals as bars under a header with the week's total and a change chip; the
// tallest day in accent, a dashed average, tap to mark a bar. Bars grow over 850 ms
// (at once when motion is reduced) and figures fade in during the second half.
class WeekBarChart : public QWidget {
    Q_OBJECT
public:
    WeekBarChart(QList<double> values, QStringList labels, double thisWeekTotal, double lastWeekTotal,
        std::function<QString(double)> formatter, QWidget* parent = nullptr);

    // New figures: the bars grow again; the selection stays.
    void setData(QList<double> values, QStringList labels, double thisWeekTotal, double lastWeekTotal);
    std::optional<int> selected() const { return _selected; }
    // The text of the selected bar's figure (the short form when unset).
    void setSelectedFormatter(std::function<QString(double)> formatter)
    {
        _selectedFormatter = std::move(formatter);
    }
    // The figure text a bar shows now.
    QString barText(int i) const;
    void tapAt(qreal x);
    qreal progress() const { return _p; }
    bool hasPlot() const;
    QWidget* plot() const { return _plot; }
    QString totalText() const;
    QWidget* changeChip() const { return _chip; }
    QString changeText() const;

private:
    friend class WeekPlot;
    void rebuildHeader();
    void restart();
    QWidget* _wowChip(const WeekChange& c);

    QList<double> _values;
    QStringList _labels;
    double _thisWeek, _lastWeek;
    std::function<QString(double)> _formatter;
    std::function<QString(double)> _selectedFormatter;
    std::optional<int> _selected;
    qreal _p = 0;
    QVariantAnimation* _c;
    platform::ui::TextBlock* _total;
    platform::ui::TextBlock* _thisWeekLabel;
    platform::ui::TextBlock* _empty;
    platform::ui::TextBlock* _hint;
    class QHBoxLayout* _header;
    QWidget* _chip = nullptr;
    QWidget* _plot;
};

} // namespace app
