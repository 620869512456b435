#pragma once

// PDF documents of the whole program, drawn with QPainter on QPdfWriter in the bundled
// Arabic-capable fonts. A right-to-left document shapes Arabic, mirrors its layout (the
// first table column on the right) and may turn Arabic-Indic digits into Latin ones.
// Content flows down the page and over as many pages as it needs; tables break between
// rows and repeat their header row on every page they reach.
//
// Units are PDF points (1/72 inch) throughout.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

namespace platform::documents {

struct PdfStyle {
    qreal pointSize = 10;
    bool bold = false;
    QColor color = QColor(0x11, 0x10, 0x09);
    // Logical alignment: Leading is the right edge in a right-to-left document.
    Qt::Alignment align = Qt::AlignLeading;
};

struct PdfBandLine {
    QString text;
    PdfStyle style;
    qreal spaceBefore = 0;
};

struct PdfTable {
    QStringList headers;
    QList<QStringList> rows;
    // Relative column widths; empty means equal columns.
    QList<qreal> columnWeights;
    // Logical alignment per column; missing entries are Leading.
    QList<Qt::Alignment> columnAlign;
    qreal pointSize = 9;
    QColor ink = QColor(0x11, 0x10, 0x09);
    QColor headerFill = QColor(0xF7, 0xF2, 0xEB);
    QColor grid = QColor(0xE0, 0xDC, 0xD2);
    // Rows at odd positions (from 0) are filled with this; invalid leaves them white.
    QColor stripe = QColor(0xFA, 0xF8, 0xF4);
    qreal padX = 8;
    qreal headerPadY = 6;
    qreal cellPadY = 5;
    bool repeatHeader = true;
    // Rows drawn bold (a total row).
    QSet<int> boldRows;
    // Body columns drawn bold, and body columns drawn in their own ink (a net column in
    // the accent); the header row keeps its look.
    QSet<int> boldColumns;
    QMap<int, QColor> columnInk;
};

class PdfWriter {
public:
    struct Options {
        QPageSize::PageSizeId pageSize = QPageSize::A4;
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        QMarginsF margins { 36, 36, 36, 36 };
        bool rightToLeft = false;
        // Arabic-Indic and Persian digits are drawn as 0-9 (see withLatinDigits).
        bool latinDigits = false;
        QStringList families { QStringLiteral("Cairo") };
        QString documentTitle;
        QString creator = QStringLiteral("Quillora");
        // Drawn small and muted at the top of every page, above the margin's content.
        QString headerText;
        // Drawn at the foot of every page; "%1" in it becomes the page number.
        QString footerText;
        QColor muted = QColor(0x8A, 0x82, 0x78);
        int resolution = 300;
    };

    explicit PdfWriter(const Options& options);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // A paragraph, wrapped at the content width.
    void addText(const QString& text, const PdfStyle& style = {});
    void addSpace(qreal points);
    // A filled box with rounded corners holding lines of text.
    void addBand(const QList<PdfBandLine>& lines, const QColor& fill, qreal radius = 8, qreal padding = 16);
    void addTable(const PdfTable& table);
    // Signature lines side by side in equal columns: each a rule `length` points long and
    // `thickness` thick in `ink`, 4 points of space and its caption under it.
    void addSignatureLines(const QStringList& captions, const PdfStyle& caption, qreal length = 160,
        qreal thickness = 0.5, const QColor& ink = QColor(0x11, 0x10, 0x09));
    // A picture scaled to fit whole inside the content width and `maxHeight` points
    // (never enlarged), centred; it starts a page when it does not fit below the cursor.
    void addImage(const QImage& image, qreal maxHeight);
    void newPage();

    int pageCount() const;
    qreal contentWidth() const;

    // Ends the document and returns its bytes; the writer takes nothing afterwards.
    QByteArray finish();

private:
    struct Impl;
    std::unique_ptr<Impl> _d;
};

// Registers the bundled font files (":/assets/fonts") once, when they are not yet known.
void ensureDocumentFonts();

// The text with Arabic-Indic (U+0660-0669) and Persian (U+06F0-06F9) digits as 0-9 and
// the Arabic thousands and decimal separators as "," and ".".
QString withLatinDigits(QString text);

} // namespace platform::documents
