/*
 * Shows daily totals as tappable bars under a header with the week's total and its change against
 * last week. The constructor and setData store the figures, then call rebuildHeader for the texts,
 * chip and visibility, and restart for the growth animation. The animation moves _p from 0 to 1
 * and repaints WeekPlot, which reads the chart's private values, selection and _p while painting.
 * A press travels back from WeekPlot through tapAt, which changes _selected and repaints.
 */
#include "app/widgets/week_bar_chart.h"

#include "app/core/widgets/session_view.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/motion.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace app {

namespace {
constexpr int kGrowMs = 850;
constexpr int kPlotHeight = 150;
} // namespace

QString weekCompact(double v)
{
    // Arabic reads the scale in words ("12 ألف"), never a Latin letter.
    if (v >= 1'000'000)
        return withScale(QString::number(roundHalfAway(v / 1'000'000, 1), 'f', 1), QLatin1Char('M'));
    if (v >= 1'000)
        return withScale(QString::number(roundHalfAway(v / 1'000), 'f', 0), QLatin1Char('k'));
    return QString::number(roundHalfAway(v), 'f', 0);
}

WeekChange weekChange(double thisWeek, double lastWeek)
{
    WeekChange c;
    // Written as a negation so that NaN is turned away along with zero and negative totals, none
    // of which can be the base of a percentage.
    if (!(lastWeek > 0))
        return c;
    c.shown = true;
    c.pct = (thisWeek - lastWeek) / lastWeek * 100;
    c.rising = c.pct >= 0;
    // The sign lives in rising, not in the figure: 750 against 1000 gives pct -25, rising false
    // and "25% ".
    c.figure = QString::number(roundHalfAway(std::abs(c.pct)), 'f', 0) + QStringLiteral("% ");
    return c;
}

int weekBarAt(qreal x, qreal width, int n)
{
    if (n <= 0 || width <= 0)
        return 0;
    // With 7 bars in 700 px a slot is 100 px, so x = 250 gives bar 2. x = 700 gives 7, which the
    // clamp brings back to 6.
    const int i = int(std::floor(x / (width / n)));
    return std::clamp(i, 0, n - 1);
}

// The bar plot; reacts to taps.
class WeekPlot : public QWidget {
public:
    explicit WeekPlot(WeekBarChart* chart)
        : QWidget(chart)
        , _chart(chart)
    {
        setFixedHeight(kPlotHeight);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // In a right-to-left layout the days run from the right: the first value stands at
    // the right end, so a tap is read back in left-to-right terms.
    void mousePressEvent(QMouseEvent* e) override
    {
        const qreal x = e->position().x();
        // In a 700 px plot read from the right, a press at 650 becomes 50 and so hits the first
        // value.
        _chart->tapAt(isRightToLeft() ? width() - x : x);
    }
    void paintEvent(QPaintEvent*) override { _BarPainter(); }

private:
    void _text(QPainter& p, const QString& s, QPointF at, const QColor& c, qreal size, bool bold,
        bool centred, bool right, int weight = -1)
    {
        QFont f;
        f.setFamilies({ QStringLiteral("DM Sans"), QStringLiteral("Cairo") });
        f.setPixelSize(qRound(size));
        f.setWeight(QFont::Weight(weight >= 0 ? weight : (bold ? QFont::ExtraBold : QFont::Normal)));
        p.setFont(f);
        p.setPen(c);
        const QFontMetricsF fm(f);
        const qreal w = fm.horizontalAdvance(s);
        qreal x = at.x();
        if (centred)
            x -= w / 2;
        else if (right)
            x -= w;
        // Texts of the plot run left to right in both languages.
        QTextOption opt;
        opt.setTextDirection(Qt::LeftToRight);
        // at.y() is the top of the text, not its baseline. The spare pixel of width keeps rounding
        // from wrapping the text, as QTextOption wraps at words by default.
        p.drawText(QRectF(x, at.y(), w + 1, fm.height()), s, opt);
    }

    void _BarPainter()
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& v = _chart->_values;
        const int n = int(v.size());
        const qreal w = width(), h = height();
        if (n == 0)
            return;
        const double max = *std::max_element(v.begin(), v.end());
        // The average and the bar heights are divided by max, so it has to be above zero from here
        // on.
        if (max <= 0)
            return;
        double sum = 0;
        for (double x : v)
            sum += x;
        // find stops at the first of several equal maxima, so a tie highlights one day.
        const int top = int(std::find(v.begin(), v.end(), max) - v.begin());
        // At a height of 150, e = 110 is the height of the tallest bar and b = 132 the base line.
        // This leaves 22 px above for the figure and 18 px below for the day label.
        const qreal e = h - 40, b = h - 18, prog = _chart->_p;
        const std::optional<int> sel = _chart->_selected;
        p.setPen(QPen(colmera::scheme().line, 1));
        p.drawLine(QPointF(0, b), QPointF(w, b));
        // Equals b minus the height a bar of the average would have: for an average of half the
        // maximum, 0.5 * 110 + 22 = 77, the same as 132 - 55. It leaves out prog, so the line
        // stands still while the bars grow.
        const qreal a = (1 - (sum / n) / max) * e + 22;
        const bool rtl = isRightToLeft();
        // The dashed average leaves room for its word at the end the days run towards.
        p.setPen(QPen(colmera::withOpacity(colmera::scheme().mutedText, 0.5), 1));
        for (qreal x = rtl ? 30 : 0; x < (rtl ? w : w - 30); x += 8)
            p.drawLine(QPointF(x, a), QPointF(x + 4, a));
        _text(p, SessionView::appWords().tr(QStringLiteral("avg")), QPointF(rtl ? 0 : w, a - 5),
            colmera::scheme().mutedText, 9, false, false, !rtl, QFont::DemiBold);
        const qreal slot = w / n;
        // Figures start to appear at prog 0.55 and are fully shown at 1; 0.775 gives half. prog is
        // already eased, so in a run of 850 ms with OutCubic, 0.55 is reached after about 200 ms.
        const qreal f = std::clamp((prog - 0.55) / 0.45, 0.0, 1.0);
        for (int i = 0; i < n; ++i) {
            const qreal cx = rtl ? w - (i * slot + slot / 2) : i * slot + slot / 2, bw = 0.46 * slot;
            // Half the maximum at prog 0.5 gives 0.5 * 110 * 0.5 = 27.5 px. A zero value draws no
            // bar, yet its figure and label still appear.
            const qreal bh = v[i] / max * e * prog;
            const bool isSel = sel && *sel == i, isTop = i == top;
            const QColor c = isSel ? colmera::accentOnDark
                : isTop            ? colmera::scheme().accent
                                   : colmera::withOpacity(colmera::scheme().accent, 0.5);
            if (bh > 0) {
                p.setPen(Qt::NoPen);
                p.setBrush(c);
                p.drawPath(platform::ui::roundedPath(QRectF(cx - bw / 2, b - bh, bw, bh), 5, true));
            }
            if (f > 0) {
                const QColor tc = isSel ? colmera::accentOnDark
                    : isTop             ? colmera::scheme().accent
                                        : colmera::scheme().mutedText;
                _text(p, _chart->barText(i), QPointF(cx, b - bh - 14),
                    colmera::withOpacity(tc, f * tc.alphaF()), (isSel || isTop) ? 10 : 9, false, true, false,
                    (isSel || isTop) ? QFont::ExtraBold : QFont::DemiBold);
            }
            const QString label = i < _chart->_labels.size() ? _chart->_labels[i] : QString();
            _text(p, label, QPointF(cx, h - 12), isSel ? colmera::scheme().ink : colmera::scheme().mutedText,
                10, false, true, false, isSel ? QFont::ExtraBold : QFont::DemiBold);
        }
    }

    WeekBarChart* _chart;
};

WeekBarChart::WeekBarChart(QList<double> values, QStringList labels, double thisWeekTotal,
    double lastWeekTotal, std::function<QString(double)> formatter, QWidget* parent)
    : QWidget(parent)
    , _values(std::move(values))
    , _labels(std::move(labels))
    , _thisWeek(thisWeekTotal)
    , _lastWeek(lastWeekTotal)
    , _formatter(std::move(formatter))
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _header = new QHBoxLayout;
    _header->setSpacing(0);
    auto* totals = new QVBoxLayout;
    totals->setSpacing(0);
    TextStyle ls;
    ls.size = 11;
    ls.color = colmera::scheme().mutedText;
    _thisWeekLabel = styledText(QString(), ls, this);
    totals->addWidget(_thisWeekLabel);
    TextStyle ts;
    ts.size = 20;
    ts.weight = QFont::ExtraBold;
    ts.color = colmera::scheme().ink;
    _total = styledText(QString(), ts, this);
    _total->setWrap(false);
    totals->addWidget(_total);
    _header->addLayout(totals);
    _header->addStretch(1);
    col->addLayout(_header);
    col->addSpacing(10);
    _plot = new WeekPlot(this);
    col->addWidget(_plot);
    TextStyle es = ls.withSize(13);
    _empty = styledText(QString(), es, this);
    _empty->setHAlign(Qt::AlignHCenter);
    // The same height as the plot, which it replaces when there is nothing to draw, so the chart
    // keeps its height.
    _empty->setFixedHeight(kPlotHeight);
    col->addWidget(_empty);
    col->addSpacing(2);
    _hint = styledText(QString(), ls.withSize(10), this);
    col->addWidget(_hint);

    _c = new QVariantAnimation(this);
    _c->setStartValue(0.0);
    _c->setEndValue(1.0);
    _c->setEasingCurve(QEasingCurve::OutCubic);
    connect(_c, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _p = v.toReal();
        _plot->update();
    });
    connect(&SessionView::appWords(), &SessionView::changed, this, &WeekBarChart::rebuildHeader);
    // Both calls use the texts, the plot and the animation created above, so they come last.
    rebuildHeader();
    restart();
}

void WeekBarChart::setData(
    QList<double> values, QStringList labels, double thisWeekTotal, double lastWeekTotal)
{
    _values = std::move(values);
    _labels = std::move(labels);
    _thisWeek = thisWeekTotal;
    _lastWeek = lastWeekTotal;
    rebuildHeader();
    restart();
}

void WeekBarChart::restart()
{
    // start() does nothing on a running animation, so a run in progress has to be stopped before
    // the bars can grow from zero again.
    _c->stop();
    const int ms = platform::ui::motionMs(kGrowMs);
    if (ms == 0) {
        _p = 1;
        _plot->update();
        return;
    }
    _p = 0;
    _c->setDuration(ms);
    _c->start();
}

QString WeekBarChart::barText(int i) const
{
    if (i < 0 || i >= _values.size())
        return {};
    if (_selected && *_selected == i && _selectedFormatter)
        return _selectedFormatter(_values[i]);
    return weekCompact(_values[i]);
}

bool WeekBarChart::hasPlot() const
{
    return std::any_of(_values.begin(), _values.end(), [](double v) { return v != 0; });
}

void WeekBarChart::tapAt(qreal x)
{
    // weekBarAt answers 0 for no bars, so without this check a tap on an empty chart would select
    // a bar that does not exist.
    if (!hasPlot())
        return;
    const int i = weekBarAt(x, _plot->width(), int(_values.size()));
    // A second tap on the marked bar clears the mark. The header does not depend on the selection,
    // so repainting the plot is enough.
    if (_selected && *_selected == i)
        _selected.reset();
    else
        _selected = i;
    _plot->update();
}

QString WeekBarChart::totalText() const
{
    return _total->text();
}

QString WeekBarChart::changeText() const
{
    return _chip ? _chip->property("chipText").toString() : QString();
}

QWidget* WeekBarChart::_wowChip(const WeekChange& c)
{
    const QColor color = c.rising ? colmera::success : colmera::danger;
    auto* box = new platform::ui::Surface(this);
    box->setFill(colmera::withOpacity(color, 0.12));
    box->setRadius(20);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(3);
    row->addWidget(new platform::ui::GlyphWidget(
        c.rising ? platform::ui::Glyph::ArrowUp : platform::ui::Glyph::ArrowDown, color, 13, box));
    TextStyle ts;
    ts.size = 11;
    ts.weight = QFont::Bold;
    ts.color = color;
    // figure ends in a space, so the words follow it directly: "20% vs last week".
    const QString text = c.figure + SessionView::appWords().tr(QStringLiteral("vs last week"));
    auto* label = styledText(text, ts, box);
    label->setWrap(false);
    row->addWidget(label);
    box->setProperty("chipText", text);
    box->setProperty("rising", c.rising);
    return box;
}

void WeekBarChart::rebuildHeader()
{
    const SessionView& s = SessionView::appWords();
    _thisWeekLabel->setText(s.tr(QStringLiteral("This week")));
    _total->setText(_formatter ? _formatter(_thisWeek) : QString::number(_thisWeek));
    _empty->setText(s.tr(QStringLiteral("No data yet")));
    _hint->setText(s.tr(QStringLiteral("Tap a bar for the exact day total")));
    // Arrow, colour and text all depend on the figures, so the chip is built anew. deleteLater
    // waits for the event loop, hence the pointer is cleared at once so that changeChip and
    // changeText do not use the old one.
    if (_chip) {
        _header->removeWidget(_chip);
        _chip->deleteLater();
        _chip = nullptr;
    }
    const WeekChange c = weekChange(_thisWeek, _lastWeek);
    if (c.shown) {
        _chip = _wowChip(c);
        _header->addWidget(_chip, 0, Qt::AlignBottom);
    }
    const bool plot = hasPlot();
    _plot->setVisible(plot);
    _empty->setVisible(!plot);
}

} // namespace app
