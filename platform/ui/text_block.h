#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class QTextLayout;

namespace platform::ui {

// A label that always shows its text as plain text and adds what QLabel lacks: a line
// height factor, a line limit with an ellipsis, shrinking one line to fit its width
// (never growing), and tabular figures (every digit in a cell of the same width, so
// columns of amounts line up whatever the font's own figures are).
class TextBlock : public QWidget {
    Q_OBJECT
public:
    explicit TextBlock(const QString& text = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return _text; }
    void setTextFont(const QFont& f);
    QFont textFont() const { return _font; }
    void setColor(const QColor& c);
    QColor color() const { return _color; }
    // Multiple of the font's pixel size between baselines; 0 keeps the font's own spacing.
    void setLineHeight(qreal factor);
    // At most this many lines, the last cut with an ellipsis; 0 = no limit.
    void setMaxLines(int lines);
    // One line that scales down to fit the width instead of being cut.
    void setFitWidth(bool on);
    void setTabular(bool on);
    // Qt::AlignLeading, Qt::AlignHCenter or Qt::AlignTrailing (logical, mirrors in RTL).
    void setHAlign(Qt::Alignment a);
    void setWrap(bool on);

    // True when the last layout had to cut the text.
    bool elided() const { return _elided; }
    // The scale the text is drawn at (1 unless shrunk to fit).
    qreal fitScale() const;
    // The text's natural one-line width.
    qreal naturalWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return _wrap && !_fit; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    struct Line {
        QString text;
        qreal width;
    };
    std::vector<Line> layoutLines(qreal width) const;
    qreal lineStep() const;
    qreal drawRun(QPainter& p, const QString& s, QPointF baselineStart) const;
    qreal runWidth(const QString& s) const;
    // Lays `s` out on one line with tabular figures: each digit takes the widest digit's
    // advance. The line is shaped and ordered by the bidirectional algorithm like any
    // other, so words and direction isolates among the figures read as they should.
    void layTabular(QTextLayout& layout, const QString& s) const;
    // The font text is laid out in: Arabic text takes the Arabic face first, so its
    // letters get that face's metrics and are never clipped.
    void resolveFont();
    QFont _given;

    QString _text;
    QFont _font;
    QColor _color { 0x1E, 0x1B, 0x14 };
    qreal _lineHeight = 0;
    int _maxLines = 0;
    bool _fit = false;
    bool _tabular = false;
    bool _wrap = true;
    Qt::Alignment _align = Qt::AlignLeading;
    mutable bool _elided = false;
};

} // namespace platform::ui
