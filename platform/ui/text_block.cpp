#include "platform/ui/text_block.h"
#include "platform/ui/kit_colors.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QTextLayout>
#include <vector>

namespace platform::ui {

namespace {
bool hasArabic(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) {
        const ushort u = c.unicode();
        return (u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) || (u >= 0xFB50 && u <= 0xFDFF)
            || (u >= 0xFE70 && u <= 0xFEFF);
    });
}

// What a block's lines depend on: its text, its font, the width they fill and how the
// block breaks and cuts them.
struct LinesKey {
    QString text;
    QString font;
    qreal width;
    int maxLines;
    int mode; // fit, wrap and tabular as bits
    bool operator==(const LinesKey&) const = default;
};

size_t qHash(const LinesKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.font, k.width, k.maxLines, k.mode);
}

// Kept lines, at most this many texts' worth, then started afresh.
constexpr qsizetype kLinesKept = 4096;
} // namespace

void TextBlock::resolveFont()
{
    _font = _given;
    const QString arabic = uiColors().arabicFamily;
    if (hasArabic(_text) && !arabic.isEmpty() && _given.families().value(0) != arabic) {
        QStringList fams = _given.families();
        fams.removeAll(arabic);
        fams.prepend(arabic);
        _font.setFamilies(fams);
    }
}

TextBlock::TextBlock(const QString& text, QWidget* parent)
    : QWidget(parent)
    , _given(font())
    , _text(text)
    , _font(font())
{
    resolveFont();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TextBlock::setText(const QString& text)
{
    if (text == _text)
        return;
    _text = text;
    resolveFont();
    updateGeometry();
    update();
}
void TextBlock::setTextFont(const QFont& f)
{
    _given = f;
    resolveFont();
    updateGeometry();
    update();
}
void TextBlock::setColor(const QColor& c)
{
    _color = c;
    update();
}
void TextBlock::setLineHeight(qreal factor)
{
    _lineHeight = factor;
    updateGeometry();
}
void TextBlock::setMaxLines(int lines)
{
    _maxLines = lines;
    updateGeometry();
}
void TextBlock::setFitWidth(bool on)
{
    _fit = on;
    if (on)
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    updateGeometry();
}
void TextBlock::setTabular(bool on)
{
    _tabular = on;
    updateGeometry();
}
void TextBlock::setHAlign(Qt::Alignment a)
{
    _align = a;
    update();
}
void TextBlock::setWrap(bool on)
{
    _wrap = on;
    updateGeometry();
}

void TextBlock::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LayoutDirectionChange)
        update();
    QWidget::changeEvent(e);
}

qreal TextBlock::lineStep() const
{
    const QFontMetricsF fm(_font);
    if (_lineHeight <= 0)
        return fm.lineSpacing();
    const qreal px = _font.pixelSize() > 0 ? _font.pixelSize() : _font.pointSizeF() * 96.0 / 72.0;
    return std::max(px * _lineHeight, fm.height() * 0.8);
}

void TextBlock::layTabular(QTextLayout& layout, const QString& text) const
{
    const QFontMetricsF fm(_font);
    qreal cell = 0;
    for (char d = '0'; d <= '9'; ++d)
        cell = std::max(cell, fm.horizontalAdvance(QChar(d)));
    // A narrow digit at the very start has no character before it to carry its leading
    // half: an invisible word joiner in front takes it.
    const bool lead
        = !text.isEmpty() && text.front().isDigit() && cell - fm.horizontalAdvance(text.front()) > 0.01;
    const QString s = lead ? QChar(0x2060) + text : text;
    layout.setText(s);
    layout.setFont(_font);
    QTextOption opt(Qt::AlignLeft | Qt::AlignAbsolute);
    opt.setTextDirection(Qt::LayoutDirectionAuto);
    opt.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(opt);
    const qreal base = _font.letterSpacingType() == QFont::AbsoluteSpacing ? _font.letterSpacing() : 0;
    // A narrow digit sits in the middle of its cell: half the padding goes after the
    // character before it, half after the digit (letter spacing only ever adds space after
    // a character), so "1" does not leave a gap on one side only.
    std::vector<qreal> extra(std::size_t(s.size()), 0);
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!s.at(i).isDigit())
            continue;
        const qreal pad = cell - fm.horizontalAdvance(s.at(i));
        if (pad <= 0.01)
            continue;
        // Spacing a letter before it would break the joining of Arabic words: then the
        // digit keeps all of its padding.
        const bool shareBefore = i > 0 && !s.at(i - 1).isLetter();
        extra[std::size_t(i)] += shareBefore ? pad / 2 : pad;
        if (shareBefore)
            extra[std::size_t(i - 1)] += pad / 2;
    }
    QList<QTextLayout::FormatRange> ranges;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (extra[std::size_t(i)] <= 0.01)
            continue;
        QTextLayout::FormatRange r;
        r.start = int(i);
        r.length = 1;
        r.format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        r.format.setFontLetterSpacing(base + extra[std::size_t(i)]);
        ranges << r;
    }
    layout.setFormats(ranges);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
}

qreal TextBlock::runWidth(const QString& s) const
{
    if (!_tabular)
        return QFontMetricsF(_font).horizontalAdvance(s);
    QTextLayout layout;
    layTabular(layout, s);
    return layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
}

qreal TextBlock::naturalWidth() const
{
    return runWidth(_text);
}

qreal TextBlock::drawRun(QPainter& p, const QString& s, QPointF at) const
{
    if (!_tabular) {
        p.drawText(at, s);
        return runWidth(s);
    }
    QTextLayout layout;
    layTabular(layout, s);
    if (layout.lineCount() == 0)
        return 0;
    const QTextLine line = layout.lineAt(0);
    layout.draw(&p, QPointF(at.x(), at.y() - line.ascent()));
    return line.naturalTextWidth();
}

std::vector<TextBlock::Line> TextBlock::layoutLines(qreal width) const
{
    // Shaping is the dear part of a layout pass, and while a page settles its layouts
    // ask a block for its height at the same width many times over: the lines of a text
    // laid out once are kept and given again.
    struct Laid {
        std::vector<Line> lines;
        bool elided;
    };
    static QHash<LinesKey, Laid> kept;
    // Fonts added later (a face loaded when first needed) may shape the same text anew.
    static const bool forgetsOnNewFonts = qGuiApp
        && QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] { kept.clear(); });
    Q_UNUSED(forgetsOnNewFonts);
    LinesKey key { _text, _font.key(), width, _maxLines, (_fit ? 1 : 0) | (_wrap ? 2 : 0) | (_tabular ? 4 : 0) };
    if (const auto it = kept.constFind(key); it != kept.constEnd()) {
        _elided = it->elided;
        return it->lines;
    }
    std::vector<Line> lines = [&] {
        _elided = false;
        std::vector<Line> out;
        const QFontMetricsF fm(_font);
        if (_fit || !_wrap || _tabular) {
            QString one = _text;
            one.replace(QLatin1Char('\n'), QLatin1Char(' '));
            if (!_fit && !_tabular && width > 0 && fm.horizontalAdvance(one) > width) {
                one = fm.elidedText(one, Qt::ElideRight, width);
                _elided = true;
            }
            out.push_back({ one, runWidth(one) });
            return out;
        }
        QTextLayout layout(_text, _font);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        opt.setTextDirection(Qt::LayoutDirectionAuto);
        layout.setTextOption(opt);
        layout.beginLayout();
        const qreal w = width > 0 ? width : 1e6;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(w);
            QString t = _text.mid(line.textStart(), line.textLength());
            if (_maxLines > 0 && int(out.size()) == _maxLines - 1
                && line.textStart() + line.textLength() < _text.size()) {
                QString rest = _text.mid(line.textStart()).simplified();
                t = fm.elidedText(rest, Qt::ElideRight, w);
                _elided = t != rest;
                out.push_back({ t, fm.horizontalAdvance(t) });
                break;
            }
            while (t.endsWith(QLatin1Char('\n')) || t.endsWith(QLatin1Char(' ')))
                t.chop(1);
            out.push_back({ t, fm.horizontalAdvance(t) });
        }
        layout.endLayout();
        if (out.empty())
            out.push_back({ QString(), 0 });
        return out;
    }();
    if (kept.size() >= kLinesKept)
        kept.clear();
    kept.insert(std::move(key), Laid { lines, _elided });
    return lines;
}

qreal TextBlock::fitScale() const
{
    if (!_fit)
        return 1;
    const qreal nat = naturalWidth();
    return nat > width() && nat > 0 ? width() / nat : 1;
}

QSize TextBlock::sizeHint() const
{
    const QFontMetricsF fm(_font);
    if (_fit)
        return QSize(int(std::ceil(naturalWidth())), int(std::ceil(std::max(lineStep(), fm.height()))));
    const auto lines = layoutLines(_wrap ? 0 : 0);
    qreal w = 0;
    for (const Line& l : lines)
        w = std::max(w, l.width);
    const int h = int(std::ceil(lineStep() * (lines.size() - 1) + fm.height()));
    return QSize(int(std::ceil(w)) + 1, h);
}

QSize TextBlock::minimumSizeHint() const
{
    const QFontMetricsF fm(_font);
    if (_fit || _wrap)
        return QSize(0, int(std::ceil(fm.height())));
    return sizeHint();
}

int TextBlock::heightForWidth(int w) const
{
    const QFontMetricsF fm(_font);
    const auto lines = layoutLines(w);
    return int(std::ceil(lineStep() * (lines.size() - 1) + fm.height()));
}

void TextBlock::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(_color);
    p.setFont(_font);
    const QFontMetricsF fm(_font);
    const Qt::Alignment vis = QStyle::visualAlignment(layoutDirection(), _align);
    if (_fit) {
        const qreal s = fitScale();
        const qreal w = naturalWidth() * s;
        qreal x = 0;
        if (vis & Qt::AlignRight)
            x = width() - w;
        else if (vis & Qt::AlignHCenter)
            x = (width() - w) / 2;
        p.translate(x, (height() - fm.height() * s) / 2);
        p.scale(s, s);
        drawRun(p, _text, QPointF(0, fm.ascent()));
        return;
    }
    const auto lines = layoutLines(width());
    const qreal step = lineStep();
    qreal y = fm.ascent() + (step > fm.height() ? 0 : 0);
    for (const Line& l : lines) {
        qreal x = 0;
        if (vis & Qt::AlignRight)
            x = width() - l.width;
        else if (vis & Qt::AlignHCenter)
            x = (width() - l.width) / 2;
        if (_tabular) {
            drawRun(p, l.text, QPointF(x, y));
        } else {
            // drawText shapes and orders the run by its own direction.
            // Each run keeps the direction of its own first strong letter, so "+3 today"
            // stays readable on a right-to-left screen.
            QTextOption opt(Qt::AlignLeft | Qt::AlignAbsolute);
            opt.setTextDirection(Qt::LayoutDirectionAuto);
            // The lines are already broken: a run drawn a hair wider than it was measured
            // (an italic overhang, a right-to-left painter) must not wrap its last word onto
            // a line below the block, where it is cut off unseen.
            opt.setWrapMode(QTextOption::NoWrap);
            // The rect reaches the block's bottom: a glyph from a fallback face with a
            // taller line (the ⓘ) lowers the line, and a rect of the font's height cut
            // it in half.
            const qreal top = y - fm.ascent();
            p.drawText(QRectF(x, top, l.width + 2, std::max<qreal>(fm.height(), height() - top)), l.text, opt);
        }
        y += step;
    }
}

} // namespace platform::ui
