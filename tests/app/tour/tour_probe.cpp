/*
 * Measures what a window really shows and reports text and layout faults as short strings.
 * recordTexts paints the window into a device that keeps text runs instead of pixels, and
 * ownerText and coveredOwnerText trace a run back to the widget text it was cut from.
 * englishWordsOnFace then drops words that an AllowList or StoredTexts accounts for, while
 * lightBoxes, coveredControls and cutTexts walk the widget tree, the first with a screenshot
 * beside it. Positions are in window coordinates, so a screenshot must have one pixel per window
 * unit. AllowList::load must run before addDemoNames, which reads the sources that load collected.
 */
#include "tests/app/tour/tour_probe.h"

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_language.h"
#include "app/demo/demo_store.h"
#include "app/demo/demo_tables.h"
#include "app/l10n/translations.h"
#include "app/screens/auth/paper_components.h"
#include "app/utils/values.h"
#include "app/widgets/data_status.h"
#include "app/widgets/placeholders.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spinner.h"
#include "platform/ui/text_block.h"
#include "tests/support/contrast.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTextDocumentFragment>
#include <QTextItem>
#include <QThreadPool>
#include <optional>

#include <algorithm>
#include <cmath>
#include <map>

namespace tour {

namespace {

// Records each text item with the painter's pen, font and transform; draws nothing.
class RecordingEngine final : public QPaintEngine {
public:
    // QPainter emulates what an engine says it lacks, which can turn one drawing call into
    // another. Claiming all features lets text arrive at drawTextItem as text.
    RecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // The painter sends only what changed since the last call, so each member keeps its old value
    // until its own dirty flag is set.
    void updateState(const QPaintEngineState& s) override
    {
        const auto flags = s.state();
        if (flags & DirtyPen)
            _pen = s.pen();
        if (flags & DirtyTransform)
            _transform = s.transform();
        if (flags & DirtyFont)
            _font = s.font();
        if (flags & DirtyOpacity)
            _opacity = s.opacity();
        // The clip, kept in device pixels: a text a scroll area's viewport (or any clip)
        // cuts off is not on the face, and a text cut in part shows only that part.
        if (flags & DirtyClipEnabled)
            _clipOn = s.isClipEnabled();
        if (flags & (DirtyClipRegion | DirtyClipPath)) {
            // The clip is mapped with the transform in force when it is set. A later change of
            // transform must not move it, which is why device pixels are stored and not the
            // painter's own coordinates.
            const QRegion r = (flags & DirtyClipPath)
                ? QRegion(s.clipPath().toFillPolygon(s.transform()).toPolygon())
                : s.transform().map(s.clipRegion());
            switch (s.clipOperation()) {
            case Qt::NoClip:
                _clip.reset();
                break;
            case Qt::ReplaceClip:
                _clip = r;
                _clipOn = true;
                break;
            case Qt::IntersectClip:
                // Intersecting with no earlier clip leaves the new region alone. Two clips narrow
                // each other: x 0 to 100 and then x 60 to 200 leaves 60 to 100.
                _clip = _clip ? _clip->intersected(r) : r;
                _clipOn = true;
                break;
            }
        }
    }

    // Keeps one painted run with its place, colour and size after transform, opacity and clip.
    // Blank runs and runs at an opacity of 0.01 or less are dropped, since they put nothing
    // visible on the face.
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QString t = item.text();
        if (t.trimmed().isEmpty() || _opacity <= 0.01)
            return;
        const QFont f = item.font();
        DrawnText d;
        d.text = t;
        d.color = _pen.color();
        // Pen alpha and painter opacity multiply: a half-transparent pen at opacity 0.5 is stored
        // with alpha 0.25.
        d.color.setAlphaF(d.color.alphaF() * _opacity);
        // The point given is the start of the baseline, so the box begins one ascent above it.
        // With p at (10, 30), ascent 12, descent 4 and width 50, the box is (10, 18) sized 50 by
        // 16.
        d.rect = _transform.mapRect(
            QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
        // The system clip is the area the widget being rendered may paint, and the painter's own
        // clip narrows it. An empty system clip means that none is set, so the painter's clip then
        // stands alone.
        QRegion shown = systemClip();
        if (_clipOn && _clip)
            shown = shown.isEmpty() ? *_clip : shown.intersected(*_clip);
        d.shown = d.rect;
        // The second half of the test tells "no clip at all" from "clipped to nothing". Without
        // it, a run whose clips leave no area would count as shown in full. The region's bounding
        // box is used, so a gap inside a clip of several pieces counts as shown.
        if (!shown.isEmpty() || (_clipOn && _clip))
            d.shown = d.rect.intersected(QRectF(shown.intersected(d.rect.toAlignedRect()).boundingRect()));
        // The determinant is the factor by which areas grow, so its root is the factor for
        // lengths, and a pure rotation gives 1. Scaling both axes by 2 gives a determinant of 4
        // and turns 12 pixels into 24.
        const qreal scale = std::sqrt(std::abs(_transform.determinant()));
        // A font set in points has no pixel size and is converted by the resolution: 9 points at
        // 96 dpi are 12 pixels.
        const qreal px = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * _dpi / 72.0;
        d.pixelSize = px * (scale > 0 ? scale : 1);
        d.bold = f.weight() >= QFont::Bold;
        texts.append(d);
    }

    // Shapes and pictures end in these empty bodies. Text that a widget paints as a path or inside
    // an image therefore leaves no entry in texts.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override { }
    void drawPath(const QPainterPath&) override { }
    void drawRects(const QRectF*, int) override { }
    void drawRects(const QRect*, int) override { }
    void drawLines(const QLineF*, int) override { }
    void drawLines(const QLine*, int) override { }
    void drawEllipse(const QRectF&) override { }
    void drawEllipse(const QRect&) override { }
    void drawPoints(const QPointF*, int) override { }
    void drawPoints(const QPoint*, int) override { }

    QList<DrawnText> texts;
    // Set by RecordingDevice, so that point sizes convert at the resolution which the device
    // reports to the painter.
    qreal _dpi = 96;

private:
    QPen _pen;
    QTransform _transform;
    QFont _font;
    qreal _opacity = 1;
    bool _clipOn = false;
    // No value means no clip is set; a value holding an empty region means everything is clipped
    // away. drawTextItem depends on that difference.
    std::optional<QRegion> _clip;
};

// A paint device of a given size with the screen's resolution and no pixels. A widget rendered
// into it lays out its fonts as on that screen, and the runs are then read from texts().
class RecordingDevice final : public QPaintDevice {
public:
    explicit RecordingDevice(QSize size)
        : _size(size)
    {
        // Without a screen the default of 96 stays. The engine gets its copy afterwards, so that
        // both convert with the same number.
        if (QScreen* s = QGuiApplication::primaryScreen())
            _dpi = qRound(s->logicalDotsPerInch());
        _engine._dpi = _dpi;
    }
    QPaintEngine* paintEngine() const override { return &_engine; }
    QList<DrawnText> texts() const { return _engine.texts; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return _size.width();
        case PdmHeight:
            return _size.height();
        case PdmWidthMM:
            // An inch is 25.4 mm, so 960 pixels at 96 dpi are reported as 254 mm.
            return qRound(_size.width() * 25.4 / _dpi);
        case PdmHeightMM:
            return qRound(_size.height() * 25.4 / _dpi);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return _dpi;
        // A ratio of 1 keeps one device unit equal to one window unit; recordTexts moves the
        // recorded boxes by widget offsets without any scaling.
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // The same ratio of 1 in fixed point: QPaintDevice divides this value by the same
            // scale.
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize _size;
    int _dpi = 96;
    // Mutable because paintEngine() is const yet has to hand out an engine that the painter
    // changes.
    mutable RecordingEngine _engine;
};

// The sum of the three channel differences, from 0 for equal colours to 765 for black against
// white. Alpha plays no part.
int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Markup is stripped because the result is compared with painted runs, which hold no tags.
QString plainOf(const QString& text)
{
    if (Qt::mightBeRichText(text))
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

// The widget's own text, for the widgets that carry one.
QString textOf(const QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return plainOf(l->text());
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    // An empty field paints its placeholder, so that is the text it shows.
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text().isEmpty() ? e->placeholderText() : e->text();
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (const auto* t = qobject_cast<const platform::ui::TextBlock*>(w))
        return t->text();
    return {};
}

// Tells visibility and size only. A widget scrolled out of view or lying under another still
// passes; shownRect and childAt settle those cases where they matter.
bool shown(const QWidget* w, const QWidget* window)
{
    return w->isVisible() && w->width() > 0 && w->height() > 0 && w->isVisibleTo(window);
}

} // namespace

// Returns the painted texts in window coordinates, with runs of one line joined. A `within` that
// is null, the window itself or not inside the window is ignored, and the whole window is
// recorded.
QList<DrawnText> recordTexts(QWidget* window, QWidget* within)
{
    QWidget* painted = within && within != window && window->isAncestorOf(within) ? within : window;
    // Rendering puts the painted widget's corner at (0, 0). The offset moves its boxes back to
    // where they stand in the window, so that they fit childAt and a screenshot.
    const QPointF offset = painted == window ? QPointF() : QPointF(painted->mapTo(window, QPoint()));
    RecordingDevice device(painted->size());
    painted->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    // The runs of one line (split by script, direction or figure) back into one text:
    // drawn one after the other, in the same pen and size, on the same baseline, close
    // together.
    QList<DrawnText> out;
    for (DrawnText t : device.texts()) {
        t.rect.translate(offset);
        t.shown.translate(offset);
        if (!out.isEmpty()) {
            DrawnText& last = out.last();
            // The distance between the two boxes whichever comes first, and negative when they
            // overlap. For 10 to 50 and then 53 to 80 it is the larger of 3 and -70, so 3, which
            // joins two runs of 12-pixel text.
            const qreal gap = std::max(t.rect.left() - last.rect.right(), last.rect.left() - t.rect.right());
            if (last.color == t.color && qAbs(last.pixelSize - t.pixelSize) < 0.5 && last.bold == t.bold
                && qAbs(last.rect.bottom() - t.rect.bottom()) <= 1.0 && gap <= t.pixelSize) {
                // Runs come in visual order; a right-to-left line reads from the right.
                const bool rtl = last.text.isRightToLeft() || t.text.isRightToLeft();
                const bool after = rtl ? t.rect.left() < last.rect.left() : t.rect.left() >= last.rect.left();
                last.text = after ? last.text + t.text : t.text + last.text;
                last.rect = last.rect.united(t.rect);
                // A run that is clipped away has an empty shown box that may still carry a
                // position. It is left out of the union, or it would stretch the visible part to
                // where nothing can be seen.
                last.shown = last.shown.isEmpty() ? t.shown
                    : t.shown.isEmpty()           ? last.shown
                                                  : last.shown.united(t.shown);
                continue;
            }
        }
        // Only the latest entry is tried for joining, so a run on another line or in another
        // colour closes the text before it.
        out.append(t);
    }
    return out;
}

// Large text may have the lower ratio, and bold text counts as large sooner: 14 pixels need 3.0 in
// bold but 4.5 in regular weight.
qreal requiredContrast(qreal pixelSize, bool bold)
{
    return pixelSize >= 17.5 || (bold && pixelSize >= 13.5) ? 3.0 : 4.5;
}

// Estimates the colour behind a text from a screenshot. Pixels that are not ink are grouped by
// rough colour, and the mean of the biggest group is returned, so the blended edges of letters are
// outvoted by the plain background.
QColor backgroundBehind(const QImage& shot, const QRect& box, const QColor& text)
{
    const QRect r = box.intersected(shot.rect());
    std::map<int, std::tuple<int, qint64, qint64, qint64>> buckets;
    const QRgb ink = text.rgb();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        // Reading whole QRgb values needs a shot with 32 bits per pixel in that layout; nothing is
        // converted here.
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = line[x];
            // Pixels close to the text's colour are taken as the letters themselves. The text's
            // alpha is ignored here.
            if (distance(p, ink) < 60)
                continue;
            // Five bits of each channel make the key, so that slight shades share a group. (200,
            // 100, 50) becomes 25, 12 and 6, which gives 25 * 1024 + 12 * 32 + 6 = 25990.
            const int key = ((qRed(p) >> 3) << 10) | ((qGreen(p) >> 3) << 5) | (qBlue(p) >> 3);
            auto& [n, sr, sg, sb] = buckets[key];
            ++n;
            sr += qRed(p);
            sg += qGreen(p);
            sb += qBlue(p);
        }
    }
    // Reached when the box lies outside the shot or holds nothing but ink. The text's own colour
    // comes back, which stands for no contrast at all.
    if (buckets.empty())
        return QColor(ink);
    // On a tie the lowest key wins, because max_element keeps the first of equals. The count n is
    // at least 1 in any stored group, so the division below is defined.
    const auto best = std::max_element(buckets.begin(), buckets.end(),
        [](const auto& a, const auto& b) { return std::get<0>(a.second) < std::get<0>(b.second); });
    const auto& [n, sr, sg, sb] = best->second;
    return QColor(int(sr / n), int(sg / n), int(sb / n));
}

// Reads one entry per line; blank lines and lines starting with # are skipped. A line starting
// with @ names a source of demo names and is only stored until addDemoNames runs. A file that
// can't be opened gives an empty list.
AllowList AllowList::load(const QString& path)
{
    AllowList out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        out._entries << line;
        if (line.startsWith(QLatin1Char('@')))
            out._sources << line.mid(1);
        else
            out.addName(line);
    }
    return out;
}

// Keeps the phrases distinct and longest first, the order blankPhrases relies on. With "Nile Bank"
// and "Nile" listed, blanking "Nile" first would leave "Bank" behind as a leftover word.
// Comparison is case-sensitive.
void AllowList::addPhrase(const QString& phrase)
{
    if (phrase.trimmed().isEmpty() || _phrases.contains(phrase))
        return;
    _phrases << phrase;
    std::stable_sort(_phrases.begin(), _phrases.end(),
        [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

// Allows a name together with its initials in capitals. "Blue Nile Trading" adds "BN" and "BT",
// and "Cairo" adds "CA" and "CO". A pair that comes out twice is dropped by addPhrase, and a
// single word of fewer than three letters adds only itself.
void AllowList::addName(const QString& name)
{
    addPhrase(name);
    // The initials a mark or an avatar shows for the name: of its first two words and of
    // its first and last; of a one-word name its first two letters and its first and last.
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto pair = [this](QChar a, QChar b) { addPhrase(QString(a).toUpper() + QString(b).toUpper()); };
    if (words.size() >= 2) {
        pair(words[0][0], words[1][0]);
        pair(words[0][0], words.last()[0]);
    } else if (words.size() == 1 && words[0].size() >= 3) {
        pair(words[0][0], words[0][1]);
        pair(words[0][0], words[0].back());
    }
}

// Turns each stored source into names taken from the demo data. Only string values are used; a row
// without the column is passed over.
void AllowList::addDemoNames()
{
    const auto& tables = app::DemoStore::tables();
    for (const QString& source : _sources) {
        // "table.column", or "column" for that column of every table, or
        // "function().column" for that column of the rows a database function answers.
        const QStringList parts = source.split(QLatin1Char('.'));
        const std::string column = parts.last().toStdString();
        if (parts.size() == 2 && parts[0].endsWith(QStringLiteral("()"))) {
            // The two characters "()" are cut off to get the function's name, and it is called
            // with an empty parameter object. No answer, or one that is not an array, adds
            // nothing.
            const std::optional<app::Json> answer
                = app::DemoExtensions::rpc(parts[0].chopped(2), app::Json::object());
            if (answer && answer->is_array())
                for (const app::Json& row : *answer)
                    if (const auto it = row.find(column); it != row.end() && it->is_string())
                        addName(QString::fromStdString(it->get<std::string>()).trimmed());
            continue;
        }
        // A source such as "clients.name" reads one table, while plain "name" reads that column in
        // all of them.
        const std::vector<std::string> names
            = parts.size() == 2 ? std::vector<std::string> { parts[0].toStdString() } : tables.names();
        for (const std::string& table : names)
            for (const app::Json& row : tables.rows(table))
                if (const auto it = row.find(column); it != row.end() && it->is_string())
                    addName(QString::fromStdString(it->get<std::string>()).trimmed());
    }
}

namespace {

// A saved file's name: the program's exports are named after stored names and its own words.
constexpr const char* kFileName = "[\\w-]+\\.(pdf|csv|xlsx|png|jpg|jpeg|txt|zip)\\b";

// Blanks out of `s` each of `phrases` (longest first) where it stands as whole words.
void blankPhrases(QString& s, const QStringList& phrases)
{
    for (const QString& phrase : phrases) {
        qsizetype at = 0;
        // After a replacement the search goes on from the new space; after a rejected hit it jumps
        // past it, so the loop ends. In "Nilesat Nile" the hit at 0 is refused because an "s"
        // follows, and the one at 8 is blanked.
        while ((at = s.indexOf(phrase, at)) >= 0) {
            const qsizetype end = at + phrase.size();
            // A name ends where the Latin script does: an Arabic word drawn right beside it
            // (a label and its value in one line) is another word.
            const auto latinOrDigit
                = [](QChar c) { return c.isDigit() || (c.isLetter() && c.script() == QChar::Script_Latin); };
            const bool startsWord = at == 0 || !latinOrDigit(s.at(at - 1));
            const bool endsWord = end >= s.size() || !latinOrDigit(s.at(end));
            // A space is put in rather than nothing, so that the words on both sides do not run
            // together.
            if (startsWord && endsWord)
                s.replace(at, phrase.size(), QStringLiteral(" "));
            else
                at = end;
        }
    }
}

} // namespace

// Lists the Latin-script words that remain once addresses, file names and allowed phrases are
// taken out. Repeated words are kept.
QStringList englishWords(const QString& text, const AllowList& allow)
{
    static const QRegularExpression addresses(
        QStringLiteral(
            "[\\w.+-]+@[\\w-]+(\\.[\\w-]+)+|https?://\\S+|www\\.\\S+|\\b[\\w-]+\\.(app|com|io|net|org)\\b|"
            // a file's name, as saved (made of stored names and the program's own file words)
            "\\b")
        + QLatin1String(kFileName));
    // Text without a Latin letter can give no words, so purely Arabic text skips the pattern work.
    if (std::none_of(text.begin(), text.end(),
            [](QChar c) { return c.isLetter() && c.script() == QChar::Script_Latin; }))
        return {};
    QString s = text;
    // This must come before the phrases are blanked. With "Cairo" allowed, blanking first would
    // turn "Cairo.pdf" into " .pdf", which no longer matches as a file name and would report
    // "pdf".
    s.replace(addresses, QStringLiteral(" "));
    blankPhrases(s, allow.phrases());
    QStringList out;
    QString word;
    int letters = 0;
    bool digit = false;
    auto flush = [&] {
        // A word needs two Latin letters and no digit, so "x" and "A4" are dropped, and so is
        // "Q3-report" as a whole.
        if (letters >= 2 && !digit)
            out << word;
        word.clear();
        letters = 0;
        digit = false;
    };
    for (const QChar c : s) {
        const bool latin = c.isLetter() && c.script() == QChar::Script_Latin;
        // These characters hold a word together: "e-mail" stays one word with five letters
        // counted. Digits are kept inside so that flush can reject the whole token instead of
        // reporting its letters alone.
        if (latin || c.isDigit() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('\'')
            || c == QChar(0x2019)) {
            word += c;
            if (latin)
                ++letters;
            if (c.isDigit())
                digit = true;
        } else {
            flush();
        }
    }
    // The last word has no separator after it, so it must be flushed here.
    flush();
    return out;
}

namespace {

// Whether a stored value counts as a stored text (see StoredTexts): one the demo writes
// in Arabic when entered in Arabic.
bool storedText(const QString& text)
{
    if (std::none_of(text.begin(), text.end(),
            [](QChar c) { return c.isLetter() && c.script() == QChar::Script_Latin; }))
        return false;
    const std::string seeded = text.toStdString();
    // The test is whether asking for the Arabic form changes the text. A Latin value that comes
    // back unchanged is not a stored text, so its words are still reported.
    return app::demoTextIn(seeded, true) != seeded;
}

// Walks nested objects and arrays down to their strings and gathers those that storedText accepts.
// Numbers, booleans and nulls are ignored, and the set drops repeats.
void collectStored(const app::Json& value, QSet<QString>& out)
{
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        if (!storedText(text))
            return;
        out.insert(text);
        // A sentence's full stop may be drawn apart from it in a right-to-left line.
        if (text.endsWith(QLatin1Char('.')) && text.size() > 2)
            out.insert(text.chopped(1));
    } else if (value.is_object() || value.is_array()) {
        for (const app::Json& inner : value)
            collectStored(inner, out);
    }
}

// Texts of equal length compare as equal, which keeps stable_sort from changing the order among
// them.
bool longerFirst(const QString& a, const QString& b)
{
    return a.size() > b.size();
}

} // namespace

StoredTexts StoredTexts::of(const app::DemoTables& tables)
{
    QSet<QString> texts;
    for (const std::string& name : tables.names())
        for (const app::Json& row : tables.rows(name))
            collectStored(row, texts);
    StoredTexts out;
    out._texts = QStringList(texts.begin(), texts.end());
    // A QSet has no fixed order. Sorting alphabetically first and then stably by length gives the
    // same list on each run.
    std::sort(out._texts.begin(), out._texts.end());
    std::stable_sort(out._texts.begin(), out._texts.end(), longerFirst);
    return out;
}

// Adds one more text under the same test as of() and restores the longest-first order that
// blankPhrases needs.
void StoredTexts::add(const QString& raw)
{
    const QString text = raw.trimmed();
    if (!storedText(text) || _texts.contains(text))
        return;
    _texts << text;
    std::stable_sort(_texts.begin(), _texts.end(), longerFirst);
}

// Returns the text with stored texts blanked out, or an empty string when the whole text is the
// tail of a stored one.
QString StoredTexts::without(const QString& text) const
{
    // A screen may show the end of a stored line (its detail after a title it words
    // itself): three words or more that end a stored text.
    const QString t = text.trimmed();
    // Two spaces mean three words, and the character before the tail must be a space. With
    // "Invoice sent: paid by bank transfer" stored, "paid by bank transfer" counts as its end,
    // while "by transfer" is too short to be tried.
    if (t.count(QLatin1Char(' ')) >= 2)
        for (const QString& stored : _texts)
            if (stored.size() > t.size() && stored.endsWith(t)
                && stored.at(stored.size() - t.size() - 1).isSpace())
                return QString();
    QString s = text;
    blankPhrases(s, _texts);
    return s;
}

// Like ownerText, but also finds a widget that lies under another one, where childAt would return
// only the upper one.
QString coveredOwnerText(QWidget* window, const DrawnText& run)
{
    const QString own = ownerText(window, run);
    // ownerText returns the run itself when it finds no owner, so an equal result means there may
    // still be a longer text to look for.
    if (own != run.text)
        return own;
    const QPoint at = run.rect.center().toPoint();
    const QString wanted = run.text.trimmed();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Only geometry is compared, not stacking. The first widget in tree order that holds the
        // point and the wanted text is taken.
        if (!shown(w, window) || !QRect(w->mapTo(window, QPoint()), w->size()).contains(at))
            continue;
        if (const QString text = textOf(w); !text.isEmpty() && text.contains(wanted))
            return text;
    }
    return own;
}

// Starts from the words of the painted run and only removes from them. `whole` is the full text of
// the owning widget, needed because a run may be one line or an elided piece of it; a null
// `stored` skips the last step.
QStringList englishWordsOnFace(
    const QString& run, const QString& whole, const AllowList& allow, const StoredTexts* stored)
{
    QStringList words = englishWords(run, allow);
    if (words.isEmpty())
        return words;
    // A run cut out of a saved file's name (the name elided to its room, or drawn apart
    // from its extension) is that name, as its widget holds it whole.
    static const QRegularExpression fileName { QLatin1String(kFileName) };
    QStringList names;
    for (auto it = fileName.globalMatch(whole); it.hasNext();)
        names << it.next().captured(0);
    // Being part of the name is enough: with "report-final.pdf" in the widget, a run elided to
    // "repor…" gives the word "repor", which is dropped.
    words.erase(std::remove_if(words.begin(), words.end(),
                    [&](const QString& w) {
                        return std::any_of(
                            names.begin(), names.end(), [&](const QString& n) { return n.contains(w); });
                    }),
        words.end());
    if (!stored || words.isEmpty())
        return words;
    // A stored sentence wrapped over several lines can be recognised only in the whole text. If
    // the whole does not contain the run, as with an elided one, the run itself is checked.
    const QStringList left
        = englishWords(stored->without(whole.contains(run.trimmed()) ? whole : run), allow);
    // A word goes only if it has vanished from the remaining text too. One that stands both inside
    // a stored text and outside it is still reported.
    words.erase(
        std::remove_if(words.begin(), words.end(), [&](const QString& w) { return !left.contains(w); }),
        words.end());
    return words;
}

// Makes findings comparable between runs and data: "Invoice 1024 of 3" becomes "Invoice # of #",
// so a changed number does not make a new finding.
QString faultText(const QString& text)
{
    QString s = text.simplified();
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    s.replace(digits, QStringLiteral("#"));
    // Direction marks and isolates do not name anything.
    static const QRegularExpression marks(
        QStringLiteral("[\\x{200E}\\x{200F}\\x{061C}\\x{2066}-\\x{2069}\\x{202A}-\\x{202E}]"));
    s.remove(marks);
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // The cut keeps 99 characters and adds an ellipsis, so a result is at most 100 characters
    // long.
    if (s.size() > 100)
        s = s.left(99) + QChar(0x2026);
    return s;
}

// Takes the topmost widget at the middle of the run and climbs from it, because the text may
// belong to a parent of the widget hit there. The run's own text is returned when none of them
// contains it.
QString ownerText(QWidget* window, const DrawnText& run)
{
    QWidget* w = window->childAt(run.rect.center().toPoint());
    // The limit covers the widget itself and two parents, which keeps a distant container from
    // being taken as the owner.
    for (int depth = 0; w && depth < 3; ++depth, w = w->parentWidget()) {
        const QString own = textOf(w);
        if (!own.isEmpty() && own.contains(run.text.trimmed()))
            return own;
    }
    return run.text;
}

namespace {
// The widgets light on purpose on a dark page, by object name: a QR code keeps its white
// quiet zone and black modules in both themes, or a camera cannot read it.
bool lightOnPurpose(const QWidget* widget)
{
    static const QStringList names { QStringLiteral("qrView") };
    return names.contains(widget->objectName());
}
} // namespace

// Lists the outermost widgets whose area in the shot is mostly light, each with a name and its
// share of light pixels. With `within` set, only that widget and those below it are examined, but
// positions still refer to the window.
QList<LightBox> lightBoxes(QWidget* window, const QImage& shot, QWidget* within)
{
    // A summed-area table of the light pixels: the share of light pixels in any box in
    // four reads. A box is light when more than half of it is (its median is light).
    const int w = shot.width(), h = shot.height();
    // The extra row and column stay zero, so a box touching the left or top edge needs no special
    // case.
    std::vector<int> sums(size_t(w + 1) * size_t(h + 1), 0);
    // After the loops, at(x, y) holds the number of light pixels above row y and left of column x.
    auto at = [&](int x, int y) -> int& { return sums[size_t(y) * size_t(w + 1) + size_t(x)]; };
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        int row = 0;
        for (int x = 0; x < w; ++x) {
            // Relative luminance above 0.45 (sRGB about 0.7 of white).
            const QRgb p = line[x];
            // The weights add up to 1, so a grey weighs as its own value: 180 counts as light and
            // 170 does not.
            row += (0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p)) > 178 ? 1 : 0;
            at(x + 1, y + 1) = at(x + 1, y) + row;
        }
    }
    QList<LightBox> out;
    QWidget* from = within ? within : window;
    QList<QWidget*> all { from };
    all += from->findChildren<QWidget*>();
    for (QWidget* widget : all) {
        if (!shown(widget, window) || widget->width() < 40 || widget->height() < 24)
            continue;
        // A label showing a picture is skipped, since its light pixels come from the picture.
        if (const auto* l = qobject_cast<QLabel*>(widget); l && !l->pixmap().isNull())
            continue;
        if (lightOnPurpose(widget))
            continue;
        // findChildren lists a parent before its children, so a light container is already in the
        // list when its contents come up, and they are not reported again.
        bool inside = false;
        for (const LightBox& b : out)
            if (b.widget->isAncestorOf(widget))
                inside = true;
        if (inside)
            continue;
        // The size is tested again after cropping to the shot. That keeps the table reads in range
        // and the division below away from zero.
        const QRect r = QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()).intersected(shot.rect());
        if (r.width() < 40 || r.height() < 24)
            continue;
        // right() and bottom() are the last pixels inside the box, hence the + 1. A box at (10,
        // 20) sized 100 by 30 is at(110, 50) - at(10, 50) - at(110, 20) + at(10, 20); the last
        // term returns the corner that was subtracted twice.
        const int light = at(r.right() + 1, r.bottom() + 1) - at(r.left(), r.bottom() + 1)
            - at(r.right() + 1, r.top()) + at(r.left(), r.top());
        const qreal share = qreal(light) / (qreal(r.width()) * r.height());
        if (share <= 0.5)
            continue;
        // Named by class and object name, the same in both languages; a widget with no
        // object name by its first text too.
        QString name = widget == window ? QStringLiteral("the page")
                                        : QString::fromLatin1(widget->metaObject()->className());
        if (widget != window && !widget->objectName().isEmpty()) {
            name += QLatin1Char('#') + widget->objectName();
        } else if (widget != window) {
            QString first = textOf(widget);
            if (first.isEmpty())
                for (QWidget* c : widget->findChildren<QWidget*>())
                    if (shown(c, window) && !(first = textOf(c)).isEmpty())
                        break;
            if (!first.isEmpty())
                name += QStringLiteral(" \"") + faultText(first).left(40) + QLatin1Char('"');
        }
        // The whole name passes through faultText, so digits in class and object names become #
        // too: a class called app::ErrorWidget2 is listed as app::ErrorWidget#.
        out.append({ widget, faultText(name), share });
    }
    return out;
}

// Gathers signs of failure from known error widgets, from retry buttons and from painted text,
// each with a prefix telling where it was found. The same message may appear under several
// prefixes.
QStringList errorStates(QWidget* window, const QList<DrawnText>& texts)
{
    QStringList out;
    for (auto* w : window->findChildren<app::ErrorWidget2*>())
        if (shown(w, window))
            out << QStringLiteral("error widget: ") + w->messageText()->text();
    for (auto* w : window->findChildren<app::DataStatusBanner*>())
        if (shown(w, window) && !w->message().isEmpty())
            out << QStringLiteral("data banner: ") + w->message();
    for (auto* w : window->findChildren<app::paper::ErrorBox*>())
        if (shown(w, window) && !w->message().isEmpty())
            out << QStringLiteral("error box: ") + w->message();
    // A snack bar is told to be an error by its background alone, which has to equal the error
    // tone's colour.
    for (auto* w : window->findChildren<platform::ui::SnackBar*>())
        if (shown(w, window) && w->background() == platform::ui::snackColor(platform::ui::SnackTone::Error))
            out << QStringLiteral("error snack: ") + w->text();
    const QString retry = QStringLiteral("Retry");
    // Both wordings are accepted whatever language is on, so the check needs no language passed
    // in.
    const QString retryAr = app::trL(retry, true);
    for (auto* b : window->findChildren<QAbstractButton*>())
        if (shown(b, window) && (b->text() == retry || b->text() == retryAr))
            out << QStringLiteral("retry button");
    // The error wording of failed loads, in whatever widget shows it.
    static const QRegularExpression wording(QStringLiteral(
        "Not available in demo mode|No internet connection|offline in tests|The server could not complete|"
        "Could not load|Failed to load|Unknown error"));
    for (const DrawnText& t : texts)
        if (t.text.contains(wording))
            out << QStringLiteral("error text: ") + t.text.simplified();
    out.removeDuplicates();
    return out;
}

bool loading(QWidget* window)
{
    for (auto* s : window->findChildren<platform::ui::Spinner*>())
        if (shown(s, window))
            return true;
    return false;
}

// A fingerprint of class names, texts and row counts in tree order. Equal digests mean that none
// of these changed between two moments; colours, positions and custom painting do not enter it.
QString shownDigest(QWidget* window)
{
    QCryptographicHash h(QCryptographicHash::Md5);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        h.addData(QByteArrayView(w->metaObject()->className()));
        h.addData(textOf(w).toUtf8());
        // Rows of an item view live in its model and not as child widgets, so their number is
        // added. Otherwise a list that has just been filled could look unchanged.
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model())
            h.addData(QByteArray::number(v->model()->rowCount()));
    }
    return QString::fromLatin1(h.result().toHex());
}

// True when no thread of the global pool is working and no timer found here fires within ms
// milliseconds. With ms at 50, a timer with 30 ms left means not quiet and one with 200 ms left
// does not matter.
bool quietFor(int ms)
{
    if (QThreadPool::globalInstance()->activeThreadCount() > 0)
        return false;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return false;
    const auto dueSoon = [&](QObject* o) {
        // A negative remaining time means that the timer is not known, so it is skipped; an
        // overdue one reports 0 and counts as due.
        for (const QAbstractEventDispatcher::TimerInfo& t : dispatcher->registeredTimers(o))
            if (const int left = dispatcher->remainingTime(t.timerId); left >= 0 && left < ms)
                return true;
        return false;
    };
    // Only the dispatcher, the application, visible top-level windows and the objects below them
    // are examined. A timer on an object outside these trees does not hold up the answer.
    QObjectList roots { dispatcher, QCoreApplication::instance() };
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            roots << top;
    for (QObject* root : roots) {
        if (dueSoon(root))
            return false;
        for (QObject* o : root->findChildren<QObject*>())
            if (dueSoon(o))
                return false;
    }
    return true;
}

} // namespace tour

// ---------------------------------------------------------------------------------------
// The checks of the texts on a face and of the controls at the smallest window.

#include "app/core/widgets/tappable.h"

#include <QDir>
#include <QFontMetrics>
#include <QHash>

namespace tour {

namespace {

// Looks at letters only. Arabic digits have a direction class of their own, so a text made of
// nothing but them does not count as right-to-left.
bool hasRtlLetters(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const auto d = c.direction();
        return d == QChar::DirR || d == QChar::DirAL;
    });
}

// Digits of any script as the Latin ones, so a rule reads ٣ like 3.
QString latinDigits(const QString& text)
{
    // One character replaces one character, so positions found in the result also hold in the
    // original. The patterns need this step because \d matches only 0 to 9 by default.
    QString s = text;
    for (QChar& c : s)
        if (c.isDigit() && c.unicode() > 0x7f)
            c = QChar(u'0' + c.digitValue());
    return s;
}

// The group must stay non-capturing: ungroupedMoney inserts it twice into one pattern and reads
// the digits as captures 1 and 2.
const QString kCurrencyWords = QStringLiteral("(?:EGP|LE|ج\\.م|جنيه)");

} // namespace

// Names the Latin number and time forms found in a text meant to be Arabic, each kind at most
// once.
QStringList latinFormsOnArabic(const QString& text)
{
    QStringList out;
    static const QRegularExpression egp(QStringLiteral("\\bEGP\\b"));
    // The closing word boundary keeps units out: "12k" and "3.5 M" match, "12km" does not.
    static const QRegularExpression compact(QStringLiteral("\\d(?:[.,]\\d+)?\\s?[kKM]\\b"));
    static const QRegularExpression meridiem(QStringLiteral("\\d\\s?(?:AM|PM|am|pm)\\b"));
    if (text.contains(egp))
        out << QStringLiteral("EGP");
    if (const auto m = compact.match(latinDigits(text)); m.hasMatch())
        out << QStringLiteral("compact ") + m.captured().right(1);
    if (text.contains(meridiem))
        out << QStringLiteral("AM/PM");
    return out;
}

// Gives at most one finding for a text. "EGP 12500" is reported and "EGP 12,500" is not.
QStringList ungroupedMoney(const QString& text)
{
    QStringList out;
    const QString s = latinDigits(text);
    // A run of five or more digits, or four before a decimal point, with no grouping.
    static const QRegularExpression nearCurrency(QStringLiteral(
        "%1\\s?[\\x{2066}-\\x{2069}\\x{200E}\\x{200F}]*-?(?<!\\d[,.])\\b(\\d{4,})(?:\\.\\d+)?\\b(?![,.]\\d)|"
        "(?<![\\d,.])\\b(\\d{4,})(?:\\.\\d+)?\\b(?![,.]\\d)[\\x{2066}-\\x{2069}\\x{200E}\\x{200F}]*\\s?%1")
                                                     .arg(kCurrencyWords));
    // For amounts without a currency word, two decimals are the sign of money: "12500.00" matches.
    // The conditions around it leave out dates, times, longer numbers and percentages.
    static const QRegularExpression twoDecimals(
        QStringLiteral("(?<![\\d,./:-])\\b\\d{4,}\\.\\d\\d\\b(?![\\d.,%])"));
    auto it = nearCurrency.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        // Only one branch can have matched, so an empty first capture means the number stood
        // before the currency word.
        const QString digits = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        // A year beside a currency word is a date (a "2026 budget"), not an amount.
        if (digits.size() == 4
            && (digits.startsWith(QLatin1String("19")) || digits.startsWith(QLatin1String("20"))))
            continue;
        out << QStringLiteral("ungrouped beside currency");
        break;
    }
    // A text with a currency word was already judged above, so the weaker rule is kept for texts
    // without one.
    if (out.isEmpty() && s.contains(twoDecimals) && !s.contains(QRegularExpression(kCurrencyWords)))
        out << QStringLiteral("ungrouped amount");
    return out;
}

// Finds stored codes shown in place of wording. Words joined by underscores, such as
// "in_progress", are reported wherever they stand, unless they belong to a path or an address; the
// listed codes count only when they are the entire text.
QStringList rawCodes(const QString& text, bool arabic)
{
    static const QRegularExpression snake(QStringLiteral("(?<![\\w@./:-])[a-z]+(?:_[a-z]+)+(?![\\w@.:/-])"));
    static const QSet<QString> whole { // role keys
        QStringLiteral("owner"), QStringLiteral("gm"), QStringLiteral("om"), QStringLiteral("hr"),
        QStringLiteral("it"), QStringLiteral("finance"),
        // status codes as stored
        QStringLiteral("pending"), QStringLiteral("approved"), QStringLiteral("rejected"),
        QStringLiteral("draft"), QStringLiteral("submitted"), QStringLiteral("completed"),
        QStringLiteral("cancelled"), QStringLiteral("canceled"), QStringLiteral("active"),
        QStringLiteral("inactive"), QStringLiteral("open"), QStringLiteral("closed"), QStringLiteral("paid"),
        QStringLiteral("unpaid"), QStringLiteral("overdue"), QStringLiteral("received"),
        QStringLiteral("delivered"), QStringLiteral("scheduled"), QStringLiteral("resolved"),
        QStringLiteral("void"), QStringLiteral("posted")
    };
    QStringList out;
    const QString t = text.trimmed();
    static const QSet<QString> unreadable { QStringLiteral("gm"), QStringLiteral("om") };
    // On an Arabic face any listed code is out of place. In English most of them read as normal
    // words, so only the two abbreviations are reported. Case matters: "Pending" is not a raw
    // code.
    if (arabic ? whole.contains(t) : unreadable.contains(t))
        out << t;
    auto it = snake.globalMatch(text);
    while (it.hasNext())
        out << it.next().captured();
    out.removeDuplicates();
    return out;
}

// Lists number runs that a right-to-left line would reorder because nothing fixes their direction.
// Text without right-to-left letters has no such problem and returns at once.
QStringList unisolatedRuns(const QString& text)
{
    if (!hasRtlLetters(text))
        return {};
    QStringList out;
    // Digit groups apart by spaces (a phone number, a code) or a figure with a sign before
    // it: both come out reordered in a right-to-left line (a hyphen alone between digits,
    // as in a date, keeps them in order).
    static const QRegularExpression run(
        QStringLiteral("(?<![\\d\\w])(?:[+\\x{2212}-]?\\d+(?: \\d+)+|[+\\x{2212}-]\\d[\\d.,]*)"));
    static const QRegularExpression marks(QStringLiteral("[\\x{200E}\\x{200F}\\x{061C}]"));
    const QString s = latinDigits(text);
    auto it = run.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        const qsizetype at = m.capturedStart();
        // Inside an isolate: an opening U+2066…U+2068 before it with no U+2069 between.
        int open = 0;
        // Counts the isolates still open where the run starts. A closing mark without an opening
        // one is ignored, so the depth does not fall below zero and hide a later opening.
        for (qsizetype i = 0; i < at; ++i) {
            const char16_t c = s.at(i).unicode();
            if (c >= 0x2066 && c <= 0x2068)
                ++open;
            else if (c == 0x2069 && open > 0)
                --open;
        }
        // A direction mark directly before the run is accepted as well; the test for at > 0 avoids
        // reading before the start of the text.
        if (open > 0 || (at > 0 && marks.match(s.mid(at - 1, 1)).hasMatch()))
            continue;
        // Digits become #, so "-5.5" is listed as "-#.#" and runs that differ only in their
        // figures merge into one finding.
        out << faultText(m.captured());
    }
    out.removeDuplicates();
    return out;
}

// The part of a widget left after cutting it by each parent and by the window, in window
// coordinates. It is empty for a widget scrolled out of view; siblings lying on top are not
// considered.
QRect shownRect(const QWidget* w, const QWidget* window)
{
    QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return r & window->rect();
}

namespace {

// coveredControls and cutTexts use this to leave out a snack bar and everything inside it.
bool inSnackBar(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (qobject_cast<const platform::ui::SnackBar*>(w))
            return true;
    return false;
}

bool isControl(const QWidget* w)
{
    // Must be tested first: a Tappable counts by whether it has a tap, and the casts below are not
    // consulted for it.
    if (const auto* t = qobject_cast<const core::Tappable*>(w))
        return t->hasTap();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QComboBox*>(w);
}

// Builds a readable name from the short class name and the first text found: the widget's own, a
// visible child's, then the accessible name or the tooltip. Going through englishKey gives a known
// text the same name in both languages.
QString controlName(const QWidget* w)
{
    QString t = textOf(w);
    if (t.isEmpty())
        for (QWidget* c : w->findChildren<QWidget*>())
            if (c->isVisible() && !(t = textOf(c)).isEmpty())
                break;
    if (t.isEmpty())
        t = w->accessibleName().isEmpty() ? w->toolTip() : w->accessibleName();
    QString name = QString::fromLatin1(w->metaObject()->className()).section(QLatin1String("::"), -1);
    if (!t.isEmpty())
        name += QStringLiteral(" \"") + faultText(englishKey(t).isEmpty() ? t : englishKey(t)).left(40)
            + QLatin1Char('"');
    return name;
}

// Tells whether a tooltip on the widget or one of its two nearest parents gives the text, judged
// by its first 20 characters. The text must not be empty, as an empty one is found in any tooltip.
bool hoverHolds(const QWidget* w, const QString& text)
{
    for (int depth = 0; w && depth < 3; ++depth, w = w->parentWidget())
        if (!w->toolTip().isEmpty() && w->toolTip().contains(text.left(20)))
            return true;
    return false;
}

} // namespace

// Compares the visible controls in pairs and reports which one lies over the other where they
// overlap noticeably.
QStringList coveredControls(QWidget* window)
{
    struct C {
        QWidget* w;
        QRect r;
    };
    QList<C> all;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!isControl(w) || !shown(w, window) || inSnackBar(w))
            continue;
        const QRect r = shownRect(w, window);
        if (r.width() >= 8 && r.height() >= 8)
            all.append({ w, r });
    }
    QStringList out;
    for (int i = 0; i < all.size(); ++i)
        for (int j = i + 1; j < all.size(); ++j) {
            const C& a = all[i];
            const C& b = all[j];
            // A control inside another overlaps it by design, so such pairs are passed over.
            if (a.w->isAncestorOf(b.w) || b.w->isAncestorOf(a.w))
                continue;
            const QRect both = a.r & b.r;
            if (both.isEmpty())
                continue;
            const qint64 area = qint64(both.width()) * both.height();
            const qint64 small
                = std::min(qint64(a.r.width()) * a.r.height(), qint64(b.r.width()) * b.r.height());
            // Whole-number form of "less than 30 percent of the smaller control". For one of 40 by
            // 20, an overlap of 12 by 20 is 240 of 800 and is examined; 11 by 20 is 220 and is
            // ignored.
            if (area * 10 < small * 3)
                continue;
            // An icon button inside a field is the field's own adornment.
            const C& big = qint64(a.r.width()) * a.r.height() >= qint64(b.r.width()) * b.r.height() ? a : b;
            // `big` is a reference to a or b themselves, not a copy, so comparing addresses tells
            // which of them it is.
            const C& little = &big == &a ? b : a;
            if (big.r.contains(little.r)
                && (qobject_cast<QLineEdit*>(big.w) || qobject_cast<QComboBox*>(big.w)
                    || qobject_cast<core::Tappable*>(big.w)))
                continue;
            QWidget* top = window->childAt(both.center());
            const bool aOnTop = top && (top == a.w || a.w->isAncestorOf(top));
            const bool bOnTop = top && (top == b.w || b.w->isAncestorOf(top));
            // Neither control contains the other, so equal answers mean that neither is on top at
            // the middle: something else is there and the pair tells nothing.
            if (aOnTop == bOnTop)
                continue;
            const C& over = aOnTop ? a : b;
            const C& under = aOnTop ? b : a;
            out << controlName(over.w) + QStringLiteral(" covers ") + controlName(under.w);
        }
    out.removeDuplicates();
    return out;
}

// Reports widgets whose text needs more room than they have. A text given in full by a tooltip
// nearby is not reported.
QStringList cutTexts(QWidget* window)
{
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!shown(w, window) || inSnackBar(w))
            continue;
        const QRect r = shownRect(w, window);
        if (r.width() < 4 || r.height() < 4)
            continue;
        QString text;
        bool cut = false;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // Rich text is skipped because measuring its raw markup as plain characters would give
            // a false width.
            if (!l->pixmap().isNull() || l->text().isEmpty() || Qt::mightBeRichText(l->text()))
                continue;
            text = l->text();
            const QRect c = l->contentsRect();
            const QFontMetrics fm(l->font());
            if (l->wordWrap()) {
                // Wrapped text can't be too wide, so the height it needs at the current width is
                // compared instead, with two pixels to spare for rounding.
                cut = l->heightForWidth(l->width()) > l->height() + 2;
            } else {
                int widest = 0;
                // Without wrapping, line breaks still split the text, so the widest single line
                // decides.
                for (const QString& line : text.split(QLatin1Char('\n')))
                    widest = std::max(widest, fm.horizontalAdvance(line));
                cut = widest > c.width() + 2 - 2 * l->margin() - l->indent() * 0;
            }
        } else if (auto* b = qobject_cast<platform::ui::TextBlock*>(w)) {
            text = b->text();
            cut = !text.isEmpty()
                && (b->elided()
                    || (b->hasHeightForWidth() && b->heightForWidth(b->width()) > b->height() + 2));
        } else if (auto* p = qobject_cast<QAbstractButton*>(w)) {
            text = p->text();
            if (text.isEmpty() || qobject_cast<core::Tappable*>(w))
                continue;
            const QFontMetrics fm(p->font());
            // The button's full width is the limit, with no allowance for padding, so only text
            // wider than the whole button counts.
            cut = fm.horizontalAdvance(text) > p->width();
        } else {
            continue;
        }
        // The widget sits in view only partly (a scrolled list): its hidden part is not cut.
        if (!cut || r.size() != w->size() || hoverHolds(w, text))
            continue;
        out << QString::fromLatin1(w->metaObject()->className()).section(QLatin1String("::"), -1)
                + QStringLiteral(" \"")
                + faultText(englishKey(text).isEmpty() ? text : englishKey(text)).left(60) + QLatin1Char('"');
    }
    out.removeDuplicates();
    return out;
}

// Turns a translated text back into its English key. The table is read from the source tree on the
// first call and kept, so later changes to the files are not seen by a running program.
QString englishKey(const QString& shown)
{
    static const QHash<QString, QString> back = [] {
        QHash<QString, QString> map;
        const QString root = QStringLiteral(QUILLORA_SOURCE_DIR);
        for (const char* folder : { "/app/l10n", "/app/core/l10n" }) {
            const QDir dir(root + QLatin1String(folder));
            for (const QString& name : dir.entryList({ QStringLiteral("*.tsv") }, QDir::Files)) {
                QFile f(dir.filePath(name));
                if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
                    continue;
                for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
                    if (line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char('@')))
                        continue;
                    // A usable line has exactly two columns, English and Arabic, and a filled
                    // second one; other lines are skipped.
                    const QStringList f2 = line.split(QLatin1Char('\t'));
                    if (f2.size() != 2 || f2[1].isEmpty())
                        continue;
                    QString en = f2[0], ar = f2[1];
                    // Line breaks are written in the file as a backslash and an n, and must become
                    // real ones to equal the text a widget holds.
                    en.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
                    ar.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
                    // Several English texts may share one Arabic text. The first one read is kept,
                    // so the order of folders and files decides.
                    if (!map.contains(ar))
                        map.insert(ar, en);
                }
            }
        }
        return map;
    }();
    const QString t = shown.trimmed();
    // Text without right-to-left letters is taken as its own key, which lets callers pass text of
    // either language.
    if (!hasRtlLetters(t))
        return t;
    // An unknown text gives an empty string, and the callers here then fall back to the shown
    // text.
    return back.value(t);
}

} // namespace tour
