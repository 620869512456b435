#pragma once

// What the screen tour reads of a settled screen: every text drawn when the window is
// painted (with its pen colour, size and place), the colour behind each text, English
// words in a text, and pages or boxes that stay light under the dark theme.
//
// Texts are caught where every widget draws them, in the paint engine: the window is
// painted once more into a device whose engine records each text item instead of
// rasterising it. Labels, buttons, fields, tabs, item views and the widgets that paint
// their own texts (charts, chips, text blocks, the floor map) all pass through it, so
// no widget needs a hook of its own.

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include "tests/support/contrast.h"

class QWidget;

namespace app {
class DemoTables;
}

namespace tour {

struct DrawnText {
    QString text; // one run of the text, as handed to the engine
    QColor color; // the pen, with the painter's opacity
    QRectF rect; // in the window's coordinates
    QRectF shown; // the part of it the clip leaves (a scroll area's viewport cuts the rest)
    qreal pixelSize = 0;
    bool bold = false;
};

// Paints `window` (and everything inside it) through the recording engine. With `within`
// (a sheet's panel, a dialog's card inside the window) only that widget and what it holds
// are painted: the texts of the page under an overlay are hidden by it and are not the
// overlay's; rects stay in the window's coordinates.
QList<DrawnText> recordTexts(QWidget* window, QWidget* within = nullptr);

using testsupport::contrastRatio;
using testsupport::relativeLuminance;
// The ratio a text needs: 3:1 from 18 px, or from 14 px in bold; else 4.5:1.
qreal requiredContrast(qreal pixelSize, bool bold);

// The colour behind a text: the most common colour inside its box in `shot`, leaving
// out the pixels close to the text's own colour. A box filled with the text colour
// alone gives that colour (contrast 1).
QColor backgroundBehind(const QImage& shot, const QRect& box, const QColor& text);

// The words a person may see untranslated and the demo data's own names.
class AllowList {
public:
    // Lines: "# comment", a literal name or code (may hold spaces), "@table.column" for
    // every text of that column in the demo store, "@column" for that column in every
    // table of the demo store, or "@function().column" for that column of the rows a
    // database function of the demo answers when called without parameters.
    static AllowList load(const QString& path);
    // The phrases of the "@" entries, read from the demo store now.
    void addDemoNames();
    QStringList entries() const { return _entries; }
    const QStringList& phrases() const { return _phrases; }
    void addPhrase(const QString& phrase);
    // The name and the initials a mark or an avatar shows for it.
    void addName(const QString& name);

private:
    QStringList _entries;
    QStringList _phrases; // longest first
    QStringList _sources; // "table.column" or "column"
};

// The English words of a text shown in Arabic: Latin words of two letters or more that
// hold no digit (numbers and codes pass), outside e-mail and web addresses and outside
// the allowed phrases.
QStringList englishWords(const QString& text, const AllowList& allow);

// The texts the demo's store holds as they were seeded in the language the demo was
// entered in (English), of those the demo writes in Arabic when entered in Arabic (a row
// under "@screen DemoData": notes, titles, messages). Once the language is switched with
// the demo running they are stored data, shown as stored: on such a face a stored text,
// or the part of a text that is one, is no English to translate. A text the demo never
// localizes (a code, a status, an interface word, a name) is checked as on any face.
class StoredTexts {
public:
    // Every such text cell of every table (nested values too).
    static StoredTexts of(const app::DemoTables& tables);
    void add(const QString& text);
    const QStringList& texts() const { return _texts; }
    // `text` with each stored text in it, standing as whole words, blanked out.
    QString without(const QString& text) const;

private:
    QStringList _texts; // longest first
};

// ownerText, and for a run that another widget covers (a floating button over a card)
// the text of the widget under it that holds the run.
QString coveredOwnerText(QWidget* window, const DrawnText& run);

// The English words of a drawn run on an Arabic face, as englishWords finds them; on a
// face switched away from the demo's entry language (`stored` given), less the words
// that are part of a stored text within `whole`, the text of the widget the run is
// drawn for (a stored text may wrap over several runs). A run cut out of a saved file's
// name within `whole` is that name.
QStringList englishWordsOnFace(
    const QString& run, const QString& whole, const AllowList& allow, const StoredTexts* stored);

// A text as a fault names it: plain, one line, digits as '#', at most 100 characters.
QString faultText(const QString& text);

// The widget whose own text holds the drawn run at `at` (a label, button, field or
// text block), as that widget's whole text; else the run itself.
QString ownerText(QWidget* window, const DrawnText& run);

struct LightBox {
    QWidget* widget;
    QString name; // class, object name and first text
    qreal share; // of its pixels that are light
};
// The outermost visible widgets of 40 × 24 px or more of which more than half is light
// in `shot` (pictures, and the QR codes that must stay light to scan, are left out).
// `within` (a sheet, a dialog) limits the search to that widget and what it holds.
QList<LightBox> lightBoxes(QWidget* window, const QImage& shot, QWidget* within = nullptr);

// The error states on show: an error widget, a data-status banner, an error snack bar,
// an error box, a "Retry" button, or a text in the error wording of a failed load.
QStringList errorStates(QWidget* window, const QList<DrawnText>& texts);

// Whether a spinner is on show (the screen is still loading).
bool loading(QWidget* window);

// A digest of the texts on show, to tell when a screen has stopped changing.
QString shownDigest(QWidget* window);

// Whether nothing the event loop would run can change a window within `ms`: no worker of
// the thread pool is busy and no timer falls due before then, of the top-level widgets
// on show and what they hold, of the application object and of the event dispatcher
// (which holds the timers of single-shot calls). Repeating timers count too.
bool quietFor(int ms);

} // namespace tour

namespace tour {

// The texts a face shows wrongly whatever its widgets, each check naming what it found.
// A word or code the Arabic interface writes in its own form: "EGP" (ج.م), a Latin
// "k"/"M" of a compact amount, "AM"/"PM" of a time of day.
QStringList latinFormsOnArabic(const QString& text);
// Money a person cannot read at a glance: an ungrouped figure of 1,000 or more beside a
// currency word ("EGP 164560", "7500 ج.م"), or an ungrouped amount with two decimals
// and no currency ("58482.00").
QStringList ungroupedMoney(const QString& text);
// Codes shown as stored: snake_case tokens ("in_progress", "branch_manager") and a
// whole text that is a role key or a lower-case status code ("gm", "pending"). On an
// English face a status or label that is an English word as written ("pending", "hr"
// as a category's label) reads as a word; only the role keys no one reads ("gm", "om")
// and the snake_case codes are codes there.
QStringList rawCodes(const QString& text, bool arabic = true);
// In a line holding right-to-left letters, the runs of Latin digits and symbols that
// the bidirectional algorithm reorders unless isolated: digit groups apart by spaces
// ("+20 100 2555 220") or a figure with a leading sign ("-150"); runs inside
// U+2066…U+2069 or right after a direction mark pass.
QStringList unisolatedRuns(const QString& text);

// Controls that another control covers (a floating button over a card's link), as
// "covering ⟂ covered", each by its text or class; inside `window`, in view only.
QStringList coveredControls(QWidget* window);
// Labels and buttons whose text is cut (elided, or wider or taller than the widget
// gives it) with no tooltip holding the whole text.
QStringList cutTexts(QWidget* window);

// The part of `w` that shows inside `window`: its box clipped by every ancestor.
QRect shownRect(const QWidget* w, const QWidget* window);

// The English wording of a text of the interface: itself in English, the English row
// of its Arabic translation otherwise (empty when no row has it).
QString englishKey(const QString& shown);

} // namespace tour
