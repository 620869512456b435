/*
 * Lays flowing content out on PDF pages, with a vertical cursor kept in device units that moves
 * down from the top margin to the bottom one. Callers give sizes in points; each add method
 * converts them, measures its block, starts a page when the block does not fit, draws at the
 * cursor and moves it on. Horizontal positions and alignments stay logical until place and
 * physical turn them into left and right, which is how one set of drawing code serves both reading
 * directions. Fonts are registered before the first measurement, and finish must come last,
 * because it draws the last footer and completes the bytes.
 */
#include "platform/documents/pdf_writer.h"

#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <numeric>

namespace platform::documents {

// The function-local static runs its initialiser once, on the first call, even when several
// threads arrive together; later calls cost only a check. The font database needs the GUI
// application object to exist by then.
void ensureDocumentFonts()
{
    static const bool loaded = [] {
        // One known family stands for the whole set: when Cairo is already there, no file of the
        // directory is registered.
        if (QFontDatabase::families().contains(QStringLiteral("Cairo")))
            return true;
        const QDir dir(QStringLiteral(":/assets/fonts"));
        bool any = false;
        // The call stands left of the || so that every file is registered; with `any` first, the
        // loop would stop adding fonts after the first success.
        for (const QString& file : dir.entryList({ QStringLiteral("*.ttf") }, QDir::Files, QDir::Name))
            any = QFontDatabase::addApplicationFont(dir.filePath(file)) >= 0 || any;
        return any;
    }();
    Q_UNUSED(loaded);
}

// Works on its own copy and swaps one unit for one unit, so the length and all positions stay the
// same. U+0663 is 3 past U+0660 and becomes '0' + 3, which is "3".
QString withLatinDigits(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
        else if (u == 0x066C) // Arabic thousands separator
            c = QLatin1Char(',');
        else if (u == 0x066B) // Arabic decimal separator
            c = QLatin1Char('.');
    }
    return text;
}

// The member order matters: the buffer writes into bytes, the writer into the buffer and the
// painter onto the writer. Destruction runs in reverse, so each goes before the one it depends on.
// All geometry fields are device units measured from the paper's corner.
struct PdfWriter::Impl {
    Options options;
    QByteArray bytes;
    QBuffer buffer { &bytes };
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    // At 300 dpi this is 300 / 72, about 4.17, so a margin of 36 points is 150 units.
    qreal k = 1; // device units per point
    qreal left = 0, right = 0, top = 0, bottom = 0, pageHeight = 0, pageWidth = 0;
    qreal y = 0;
    int page = 1;
    // Set by finish, so that a second finish is refused and the destructor leaves the ended
    // painter alone.
    bool done = false;
    QHash<quint64, QFont> fonts;

    qreal pt(qreal points) const { return points * k; }

    QString shown(const QString& text) const { return options.latinDigits ? withLatinDigits(text) : text; }

    const QFont& font(qreal pointSize, bool bold)
    {
        // The size in hundredths of a point with the bold flag in the lowest bit: 9 points bold
        // gives 900 * 2 + 1 = 1801. Sizes that agree to the hundredth share a font. The families
        // are not part of the key because the options stay fixed after construction.
        const quint64 key = (static_cast<quint64>(pointSize * 100) << 1) | (bold ? 1U : 0U);
        auto it = fonts.find(key);
        if (it == fonts.end()) {
            QFont f;
            f.setFamilies(options.families);
            f.setPointSizeF(pointSize);
            f.setBold(bold);
            f.setKerning(true);
            it = fonts.insert(key, f);
        }
        return it.value();
    }

    // Physical rectangle for a logical one measured from the content's leading edge.
    QRectF place(qreal x, qreal yy, qreal w, qreal h) const
    {
        // With the right edge at 2000, a box at x = 100 that is 300 wide starts at 1600 and ends
        // at 1900, 100 units in from the right.
        if (options.rightToLeft)
            return QRectF(right - x - w, yy, w, h);
        return QRectF(left + x, yy, w, h);
    }

    // Resolves a logical alignment to left, right or centre. Left and right are taken literally
    // only together with AlignAbsolute; anything else that is not centred, including no horizontal
    // flag at all, counts as leading or trailing.
    Qt::Alignment physical(Qt::Alignment a) const
    {
        const Qt::Alignment h = a & Qt::AlignHorizontal_Mask;
        if (h & Qt::AlignHCenter)
            return Qt::AlignHCenter;
        // Qt gives Leading the same value as Left, and Trailing the same as Right, so only the
        // AlignAbsolute flag tells them apart.
        const bool trailing = (h & Qt::AlignTrailing) && !(h & Qt::AlignAbsolute);
        const bool absRight = (h & Qt::AlignRight) && (h & Qt::AlignAbsolute);
        const bool absLeft = (h & Qt::AlignLeft) && (h & Qt::AlignAbsolute);
        if (absRight)
            return Qt::AlignRight;
        if (absLeft)
            return Qt::AlignLeft;
        // Leading in a right-to-left document is not trailing, so it gives right; in a
        // left-to-right one it gives left.
        const bool toRight = options.rightToLeft ? !trailing : trailing;
        return toRight ? Qt::AlignRight : Qt::AlignLeft;
    }

    // Draws in the page margin, outside the content area, and does not move the cursor. The saved
    // painter state keeps its small font and muted pen away from the block being drawn.
    void drawHeaderFooter(bool header)
    {
        const QString& text = header ? options.headerText : options.footerText;
        if (text.isEmpty())
            return;
        painter.save();
        painter.setFont(font(8, false));
        painter.setPen(options.muted);
        // Only the footer has its "%1" replaced, on a copy, because replace changes the string in
        // place and the option is needed again on the next page.
        const QString line
            = shown(header ? text : QString(text).replace(QStringLiteral("%1"), QString::number(page)));
        const qreal h = QFontMetricsF(painter.font(), writer.get()).height();
        // The gap of 10 points is taken from the margin: with a top margin of 36 points, the
        // header's box ends 26 points below the paper's edge.
        const QRectF rect = header ? QRectF(left, top - pt(10) - h, right - left, h)
                                   : QRectF(left, bottom + pt(10), right - left, h);
        painter.drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, line);
        painter.restore();
    }

    // The order is fixed: the footer belongs to the page being left, so it is drawn before the new
    // page starts and before the number goes up. The header comes after both.
    void breakPage()
    {
        drawHeaderFooter(false);
        writer->newPage();
        ++page;
        y = top;
        drawHeaderFooter(true);
    }

    // Whether a block of `h` fits below the cursor; starts a page when it does not
    // (unless the page is still empty, where nothing would fit better).
    void makeRoom(qreal h)
    {
        // A block that ends exactly at the bottom still fits. At most one page is started,
        // whatever the height, and callers must read the cursor after this call, not before.
        if (y + h > bottom && y > top)
            breakPage();
    }

    // Uses the same one-line test as drawText, so the height reserved belongs to the way the text
    // is then drawn. Empty text still takes the height of one line.
    qreal textHeight(const QFont& f, const QString& text, qreal width)
    {
        // Metrics made for the writer are in its device units; without it they would follow the
        // screen's resolution.
        const QFontMetricsF fm(f, writer.get());
        if (fm.horizontalAdvance(text) <= width && !text.contains(QLatin1Char('\n')))
            return fm.height();
        // The huge height leaves the wrapping bound by the width alone.
        return fm.boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap | Qt::AlignLeft, text).height();
    }

    // Shapes `text` as one line in `deviceFont` (a font for the writer) and returns its
    // width; the layout keeps the glyphs, so drawing it shapes nothing again.
    static qreal shapeLine(QTextLayout& layout, const QString& text, const QFont& deviceFont)
    {
        layout.setText(text);
        layout.setFont(deviceFont);
        // Left-aligned at the layout's origin, so that drawShaped can place the line itself from
        // the returned width.
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        // Without the cache a QTextLayout drops most of its shaping data at endLayout and has to
        // work it out again when drawn.
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e9);
        layout.endLayout();
        return line.naturalTextWidth();
    }

    // Draws a line shaped by shapeLine in `rect` (its top, its alignment), on the baseline
    // drawText would use.
    void drawShaped(const QTextLayout& layout, qreal advance, const QRectF& rect, Qt::Alignment align,
        const QFontMetricsF& fm)
    {
        qreal x = rect.left();
        if (align & Qt::AlignRight)
            x = rect.right() - advance;
        else if (align & Qt::AlignHCenter)
            x = rect.left() + (rect.width() - advance) / 2;
        // The layout is placed by its top and puts its baseline one line ascent lower, so the
        // difference in ascents is taken off. With a metric ascent of 40 and a line ascent of 46,
        // the layout starts 6 units above the rectangle and the baseline lands 40 below its top.
        layout.draw(&painter, QPointF(x, rect.top() + fm.ascent() - layout.lineAt(0).ascent()));
    }

    // Draws text from the top of `rect`; one line fast, more lines wrapped. `advance` is
    // the text's width in `fm` when the caller has measured it already.
    void drawText(
        const QRectF& rect, const QString& text, Qt::Alignment align, const QFontMetricsF& fm, qreal advance = -1)
    {
        // Each text runs in the direction of its first strong letter, so a Latin cell in an
        // Arabic document keeps its punctuation where it belongs (and the other way round);
        // the document's direction decides only where the text sits.
        const Qt::LayoutDirection direction = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        // The direction stays set on the painter between calls, so a run of texts in one direction
        // sets it once.
        if (painter.layoutDirection() != direction)
            painter.setLayoutDirection(direction);
        if (advance < 0)
            advance = fm.horizontalAdvance(text);
        // A line break needs the wrapped path even when the measured width would fit.
        if (advance <= rect.width() && !text.contains(QLatin1Char('\n'))) {
            qreal x = rect.left();
            if (align & Qt::AlignRight)
                x = rect.right() - advance;
            else if (align & Qt::AlignHCenter)
                x = rect.left() + (rect.width() - advance) / 2;
            // This overload takes the baseline, not the top, hence the added ascent.
            painter.drawText(QPointF(x, rect.top() + fm.ascent()), text);
            return;
        }
        // The alignment has already been made physical; AlignAbsolute keeps Qt from mirroring it
        // again for right-to-left text.
        QTextOption option(align | Qt::AlignAbsolute | Qt::AlignTop);
        option.setTextDirection(direction);
        option.setWrapMode(QTextOption::WordWrap);
        painter.drawText(rect, text, option);
    }
};

// Sets up the page, works out the content edges and starts painting. Resolution and page layout
// come before the painter begins, and the first header comes last because it needs the edges and
// an active painter. Throws when painting cannot start.
PdfWriter::PdfWriter(const Options& options)
    : _d(std::make_unique<Impl>())
{
    ensureDocumentFonts();
    _d->options = options;
    _d->buffer.open(QIODevice::WriteOnly);
    _d->writer = std::make_unique<QPdfWriter>(&_d->buffer);
    QPdfWriter& w = *_d->writer;
    w.setResolution(options.resolution);
    // The writer's own margins are zero, so the origin is the paper's corner and the header and
    // footer can be drawn in the margins; the content margins are applied below through the edges.
    w.setPageLayout(QPageLayout(
        QPageSize(options.pageSize), options.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    w.setTitle(options.documentTitle);
    w.setCreator(options.creator);
    _d->k = options.resolution / 72.0;
    const QRectF full = w.pageLayout().fullRectPoints();
    _d->pageWidth = _d->pt(full.width());
    _d->pageHeight = _d->pt(full.height());
    _d->left = _d->pt(options.margins.left());
    _d->right = _d->pageWidth - _d->pt(options.margins.right());
    _d->top = _d->pt(options.margins.top());
    _d->bottom = _d->pageHeight - _d->pt(options.margins.bottom());
    _d->y = _d->top;
    if (!_d->painter.begin(&w))
        throw std::runtime_error("Could not start the PDF document");
    _d->painter.setLayoutDirection(options.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    _d->painter.setRenderHint(QPainter::Antialiasing);
    _d->drawHeaderFooter(true);
}

// A writer dropped before finish, for instance by an exception, ends its painting here while the
// device still exists. The last page then gets no footer and the bytes are lost.
PdfWriter::~PdfWriter()
{
    if (_d && !_d->done && _d->painter.isActive())
        _d->painter.end();
}

// The page being filled counts too, so a new document already reports 1.
int PdfWriter::pageCount() const
{
    return _d->page;
}

// Converted back to points: portrait A4 is 595 points wide, so with margins of 36 on both sides
// this gives 523.
qreal PdfWriter::contentWidth() const
{
    return (_d->right - _d->left) / _d->k;
}

// Space that runs past the bottom ends the page, and what is left of it is not carried over: the
// next block starts at the top.
void PdfWriter::addSpace(qreal points)
{
    _d->y += _d->pt(points);
    if (_d->y > _d->bottom)
        _d->breakPage();
}

void PdfWriter::addImage(const QImage& image, qreal maxHeight)
{
    if (image.isNull())
        return;
    Impl& d = *_d;
    const qreal width = d.right - d.left;
    // Image pixels count as points at 72 dpi, so a small photo is not blown up.
    const QSizeF natural(d.pt(image.width()), d.pt(image.height()));
    QSizeF box = natural;
    // Only shrinks. An image of 1200 x 800 pixels with 523 points of width and a maximum height of
    // 300 is scaled by the smaller ratio, 300 / 800, to 450 x 300 points.
    if (box.width() > width || box.height() > d.pt(maxHeight))
        box = natural.scaled(QSizeF(width, d.pt(maxHeight)), Qt::KeepAspectRatio);
    box.setHeight(std::min(box.height(), d.bottom - d.top));
    d.makeRoom(box.height());
    const QRectF target(d.left + (width - box.width()) / 2, d.y, box.width(), box.height());
    d.painter.save();
    d.painter.setRenderHint(QPainter::SmoothPixmapTransform);
    d.painter.drawImage(target, image);
    d.painter.restore();
    d.y += box.height();
}

// Breaks even when the current page is still empty, unlike makeRoom.
void PdfWriter::newPage()
{
    _d->breakPage();
}

// Digits are converted before measuring, so the text measured is the text drawn. The paragraph is
// placed as one block and is not split between pages.
void PdfWriter::addText(const QString& text, const PdfStyle& style)
{
    Impl& d = *_d;
    const QFont& f = d.font(style.pointSize, style.bold);
    const QString shown = d.shown(text);
    const qreal width = d.right - d.left;
    const qreal h = d.textHeight(f, shown, width);
    d.makeRoom(h);
    d.painter.setFont(f);
    d.painter.setPen(style.color);
    d.drawText(d.place(0, d.y, width, h), shown, d.physical(style.align), QFontMetricsF(f, d.writer.get()));
    d.y += h;
}

// Goes over the lines twice: the fill has to lie under the text, so the full height must be known
// before anything is drawn. The band is kept whole on one page.
void PdfWriter::addBand(const QList<PdfBandLine>& lines, const QColor& fill, qreal radius, qreal padding)
{
    Impl& d = *_d;
    const qreal pad = d.pt(padding);
    const qreal inner = d.right - d.left - 2 * pad;
    QList<qreal> heights;
    // With padding 16, line heights 20 and 12 and a space of 4 before the second line, the total
    // is 32 + 20 + 12 + 4 = 68. The drawing loop below must add up the same parts.
    qreal total = 2 * pad;
    for (const PdfBandLine& line : lines) {
        const qreal h
            = d.textHeight(d.font(line.style.pointSize, line.style.bold), d.shown(line.text), inner);
        heights << h;
        total += h + d.pt(line.spaceBefore);
    }
    d.makeRoom(total);
    QPainterPath path;
    path.addRoundedRect(QRectF(d.left, d.y, d.right - d.left, total), d.pt(radius), d.pt(radius));
    d.painter.fillPath(path, fill);
    qreal yy = d.y + pad;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const PdfBandLine& line = lines.at(i);
        yy += d.pt(line.spaceBefore);
        const QFont& f = d.font(line.style.pointSize, line.style.bold);
        d.painter.setFont(f);
        d.painter.setPen(line.style.color);
        d.drawText(d.place(pad, yy, inner, heights.at(i)), d.shown(line.text), d.physical(line.style.align),
            QFontMetricsF(f, d.writer.get()));
        yy += heights.at(i);
    }
    d.y += total;
}

// Fixes the column edges first, then takes each row through measuring, a page check and drawing.
// Fills and text are drawn row by row, while the grid lines are collected and drawn when a page is
// left or the table ends.
void PdfWriter::addTable(const PdfTable& table)
{
    Impl& d = *_d;
    // The longest row or the header sets the count; shorter rows are filled up with empty cells.
    qsizetype columns = table.headers.size();
    for (const QStringList& row : table.rows)
        columns = std::max(columns, row.size());
    if (columns == 0)
        return;

    const qreal width = d.right - d.left;
    QList<qreal> weights = table.columnWeights;
    // No weights at all gives equal columns, but a list that is too short gives its missing
    // columns no width, and surplus weights are cut off.
    weights.resize(columns, weights.isEmpty() ? 1.0 : 0.0);
    for (qreal& w : weights)
        w = std::max<qreal>(w, 0.0);
    qreal weightSum = std::accumulate(weights.begin(), weights.end(), 0.0);
    // All weights zero or negative falls back to equal columns, which also keeps the division
    // below from dividing by zero.
    if (weightSum <= 0) {
        std::fill(weights.begin(), weights.end(), 1.0);
        weightSum = static_cast<qreal>(columns);
    }
    // Weights 1, 2, 1 over 2000 units give the edges 0, 500, 1500 and 2000, counted from the
    // leading side.
    QList<qreal> xs(columns + 1, 0.0); // logical column edges
    for (qsizetype c = 0; c < columns; ++c)
        xs[c + 1] = xs[c] + width * weights.at(c) / weightSum;
    QList<Qt::Alignment> aligns(columns);
    for (qsizetype c = 0; c < columns; ++c)
        aligns[c] = d.physical(c < table.columnAlign.size() ? table.columnAlign.at(c) : Qt::AlignLeading);

    const QFont& normal = d.font(table.pointSize, false);
    const QFont& bold = d.font(table.pointSize, true);
    const QFontMetricsF fmNormal(normal, d.writer.get());
    const QFontMetricsF fmBold(bold, d.writer.get());
    const qreal padX = d.pt(table.padX);
    QPen gridPen(table.grid);
    gridPen.setWidthF(d.pt(0.5));

    // Each cell is shaped once, as one line: the shaping that measures it while its row is
    // sized is the one drawn. A cell wider than its column is laid out again, wrapped.
    const QFont deviceNormal(normal, d.writer.get());
    const QFont deviceBold(bold, d.writer.get());
    struct ShapedRow {
        explicit ShapedRow(qsizetype count)
            : lines(std::make_unique<QTextLayout[]>(static_cast<std::size_t>(count)))
            , advances(count, 0.0)
        {
        }
        // A QTextLayout cannot be copied, which rules out a QList of them.
        std::unique_ptr<QTextLayout[]> lines;
        QList<qreal> advances;
    };
    QStringList cells(columns);
    // Reused for each body row. Empty cells keep the values of an earlier row, which does no harm
    // because measuring and drawing both skip them.
    ShapedRow cellLines(columns);
    // A body cell of a bold column is shaped and drawn bold.
    auto cellBold = [&](bool body, qsizetype c) { return body && table.boldColumns.contains(static_cast<int>(c)); };
    // Besides returning the height, it fills `shaped`, which drawRow then draws from, so the two
    // must be called with the same texts. A row of empty cells is still one line high.
    auto rowHeight = [&](const QStringList& texts, const QFontMetricsF& fm, const QFont& deviceFont, qreal padY,
                         ShapedRow& shaped, bool body) {
        qreal h = fm.height();
        for (qsizetype c = 0; c < columns; ++c) {
            const QString& t = texts.at(c);
            if (t.isEmpty())
                continue;
            const bool own = cellBold(body, c);
            QList<qreal>& advances = shaped.advances;
            advances[c] = Impl::shapeLine(shaped.lines[static_cast<std::size_t>(c)], t, own ? deviceBold : deviceFont);
            const qreal cw = xs[c + 1] - xs[c] - 2 * padX;
            // Only a cell that must wrap can raise the row's height. The width is held at 1 or
            // more because a column without width goes negative once its padding is taken off.
            if (advances[c] > cw || t.contains(QLatin1Char('\n')))
                h = std::max(h,
                    (own ? fmBold : fm)
                        .boundingRect(
                            QRectF(0, 0, std::max<qreal>(cw, 1), 1e9), Qt::TextWordWrap | Qt::AlignLeft, t)
                        .height());
        }
        return h + 2 * padY;
    };

    // The grid of the rows on the current page is drawn once when the page is left: a rule
    // at every row edge and each column edge from the first row's top to the last row's
    // foot, after the fills, so no fill covers a rule.
    QList<QLineF> rules;
    // Negative means that no row has been drawn on this page yet.
    qreal gridTop = -1;
    // Must run before the page break, since the column rules end at the cursor and belong to the
    // page being left.
    auto flushGrid = [&] {
        if (gridTop < 0)
            return;
        for (qsizetype c = 0; c <= columns; ++c) {
            const qreal x = d.options.rightToLeft ? d.right - xs[c] : d.left + xs[c];
            rules << QLineF(x, gridTop, x, d.y);
        }
        d.painter.setPen(gridPen);
        d.painter.drawLines(rules);
        rules.clear();
        gridTop = -1;
    };
    // The font last set for a cell, so that font and pen are changed only when a cell differs from
    // the one before.
    const QFont* currentFont = nullptr;
    auto drawRow = [&](const QStringList& texts, const ShapedRow& shaped, qreal h, const QColor& fill,
                       const QFont& f, const QFontMetricsF& fm, qreal padY, bool body) {
        // Only the first row on a page adds a rule at its top; each row adds one at its foot, so
        // neighbours share an edge.
        if (gridTop < 0) {
            gridTop = d.y;
            rules << QLineF(d.left, d.y, d.right, d.y);
        }
        // A row without a fill (or a white one) is the page itself.
        if (fill.isValid() && fill != QColor(Qt::white))
            d.painter.fillRect(QRectF(d.left, d.y, width, h), fill);
        if (currentFont != &f || d.painter.pen().color() != table.ink) {
            d.painter.setFont(f);
            d.painter.setPen(table.ink);
            currentFont = &f;
        }
        for (qsizetype c = 0; c < columns; ++c) {
            const QString& t = texts.at(c);
            if (t.isEmpty())
                continue;
            const QRectF cell = d.place(xs[c] + padX, d.y + padY, xs[c + 1] - xs[c] - 2 * padX, h - 2 * padY);
            const qreal advance = shaped.advances.at(c);
            const bool own = cellBold(body, c);
            const QFont& cf = own ? bold : f;
            const QColor ink = body ? table.columnInk.value(static_cast<int>(c), table.ink) : table.ink;
            if (currentFont != &cf || d.painter.pen().color() != ink) {
                d.painter.setFont(cf);
                d.painter.setPen(ink);
                currentFont = &cf;
            }
            const QFontMetricsF& cfm = own ? fmBold : fm;
            // The same comparison as in rowHeight: a cell that fits is drawn from its stored
            // shaping, and the others are wrapped into the height reserved for them.
            if (advance <= cell.width() && !t.contains(QLatin1Char('\n')))
                d.drawShaped(shaped.lines[static_cast<std::size_t>(c)], advance, cell, aligns.at(c), cfm);
            else
                d.drawText(cell, t, aligns.at(c), cfm, advance);
        }
        rules << QLineF(d.left, d.y + h, d.right, d.y + h);
        d.y += h;
    };

    const bool hasHeader = !table.headers.isEmpty();
    QStringList header(columns);
    for (qsizetype c = 0; c < table.headers.size(); ++c)
        header[c] = d.shown(table.headers.at(c));
    const qreal headerPadY = d.pt(table.headerPadY);
    const qreal cellPadY = d.pt(table.cellPadY);
    // The header has its own shaped lines because it may be drawn again on later pages, after the
    // body rows have overwritten cellLines.
    ShapedRow headerLines(columns);
    const qreal headerH = hasHeader ? rowHeight(header, fmBold, deviceBold, headerPadY, headerLines, false) : 0;
    auto drawHeader
        = [&] { drawRow(header, headerLines, headerH, table.headerFill, bold, fmBold, headerPadY, false); };

    if (hasHeader) {
        // Keeps room for one single-line body row, so that the header is not left alone at the
        // foot of a page.
        const qreal firstH = table.rows.isEmpty() ? 0 : fmNormal.height() + 2 * cellPadY;
        d.makeRoom(headerH + firstH);
        drawHeader();
    }
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const QStringList& row = table.rows.at(r);
        for (qsizetype c = 0; c < columns; ++c)
            cells[c] = c < row.size() ? d.shown(row.at(c)) : QString();
        const bool isBold = table.boldRows.contains(static_cast<int>(r));
        const QFont& f = isBold ? bold : normal;
        const QFontMetricsF& fm = isBold ? fmBold : fmNormal;
        const qreal h = rowHeight(cells, fm, isBold ? deviceBold : deviceNormal, cellPadY, cellLines, true);
        // makeRoom cannot be used here, because the grid has to be drawn before the break and the
        // header repeated after it.
        if (d.y + h > d.bottom && d.y > d.top) {
            flushGrid();
            d.breakPage();
            currentFont = nullptr;
            if (hasHeader && table.repeatHeader)
                drawHeader();
        }
        // Stripes follow the row's index in the table, not its place on the page, so rows 1, 3 and
        // 5 are filled wherever the breaks fall.
        drawRow(cells, cellLines, h, r % 2 == 1 ? table.stripe : QColor(), f, fm, cellPadY, true);
    }
    flushGrid();
}

void PdfWriter::addSignatureLines(
    const QStringList& captions, const PdfStyle& caption, qreal length, qreal thickness, const QColor& ink)
{
    if (captions.isEmpty())
        return;
    Impl& d = *_d;
    const QFont& f = d.font(caption.pointSize, caption.bold);
    const QFontMetricsF fm(f, d.writer.get());
    const qreal column = (d.right - d.left) / captions.size();
    // A rule never exceeds its column: with 523 points of content, three captions leave about 174
    // each and a length of 160 fits, while four leave 130.75 and shorten it to that.
    const qreal rule = std::min(d.pt(length), column);
    const qreal gap = d.pt(4);
    const qreal captionH = fm.height();
    d.makeRoom(d.pt(thickness) + gap + captionH);
    QPen pen(ink);
    pen.setWidthF(d.pt(thickness));
    pen.setCapStyle(Qt::FlatCap);
    for (qsizetype i = 0; i < captions.size(); ++i) {
        const QRectF line = d.place(column * i, d.y, rule, d.pt(thickness));
        d.painter.setPen(pen);
        // A stroke is centred on its path, so the line runs through the middle of the box to fill
        // its thickness exactly; the flat cap keeps the ends from reaching past it.
        const qreal mid = line.top() + line.height() / 2;
        d.painter.drawLine(QPointF(line.left(), mid), QPointF(line.right(), mid));
        d.painter.setFont(f);
        d.painter.setPen(caption.color);
        d.drawText(d.place(column * i, d.y + d.pt(thickness) + gap, rule, captionH), d.shown(captions.at(i)),
            d.physical(Qt::AlignLeading), fm);
    }
    d.y += d.pt(thickness) + gap + captionH;
}

// Draws the last page's footer, which no page break will do, while the painter is still active.
// Ending the painter completes the PDF in the buffer, so the bytes are whole only after that. A
// second call throws.
QByteArray PdfWriter::finish()
{
    if (_d->done)
        throw std::runtime_error("The PDF document is already finished");
    _d->drawHeaderFooter(false);
    _d->done = true;
    _d->painter.end();
    _d->writer.reset();
    _d->buffer.close();
    return _d->bytes;
}

} // namespace platform::documents
