/*
 * Keeps the list of stored report schedules on screen and lets the user pause, delete, add and
 * preview them. ScheduledReportsScreen::_load reads the rows, ReportSchedule::fromMap turns each
 * into a value, and rebuildBody draws one card per value; a toggle, delete or save writes to the
 * backend first and the cards change only through the reload that follows. AddScheduleDialog
 * collects its controls into one _draft, which scheduleProblem checks before scheduleInsertRow or
 * schedulePreviewBody turns it into JSON. The coroutines hold a QPointer to their widget and test
 * it after a wait, because the user may have closed it meanwhile. The free functions in the rules
 * section touch no widget, so they can be run without a screen.
 */
#include "app/screens/more/scheduled_reports_screen.h"
#include "app/theme/area_colors.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/utils/date_helpers.h"
#include "app/utils/errors.h"
#include "app/utils/format.h"
#include "app/widgets/status_chip.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/date_pickers.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/kit_colors.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spinner.h"
#include "platform/ui/text_block.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace app {

namespace {

// _load sorts by created_at descending before this cap applies, so with more than 200 schedules
// the newest 200 are listed and the older ones do not appear.
constexpr int kScheduleLimit = 200;
// The longest preview that shows no warning. The number is also written out in the warning text of
// schedulePreviewLength, so the two have to change together.
constexpr int kSmsLength = 480;
// The index is the stored day_of_week, with 0 for Sunday. Reordering the names would make existing
// rows show another day.
constexpr std::array<const char*, 7> kScheduleWeekdaysShort { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri",
    "Sat" };
// The long names for the dialog's weekday box, in the same order as the short ones: the position
// of a name is the number saved with the schedule.
constexpr std::array<const char*, 7> kScheduleWeekdays { "Sunday", "Monday", "Tuesday", "Wednesday",
    "Thursday", "Friday", "Saturday" };

// Gives a value only when the column holds a JSON number that wholeInt accepts. A text such as "3"
// counts as no value, and frequencyLabel then shows "?" for the day.
std::optional<int> scheduleWhole(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    return v.is_number() ? wholeInt(v.get<double>()) : std::nullopt;
}

// The fallback replaces null alone. Any other value goes through toText, so a column that holds an
// empty text does not bring back the default.
QString scheduleTextOr(const Json& row, std::string_view column, const QString& fallback)
{
    const Json& v = rowField(row, column);
    return v.is_null() ? fallback : toText(v);
}

platform::ui::TextBlock* scheduleText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

// The small pictures of the screen, drawn on a 24-unit grid.
enum class ScheduleGlyph { Chat, Envelope, Message, Send, Eye, Trash, Clock };

// Maps the 24-unit grid onto the box: the origin moves to the box's centre, the scale is the
// shorter side over 24, and the shift by -12 puts grid point (12, 12) on that centre. A 22-pixel
// box gives a scale of about 0.92, which also thins the 2-unit pen to about 1.8 pixels. The save
// and restore pair keeps the scaling from leaking into whatever the caller paints next.
void paintScheduleGlyph(QPainter& p, const QRectF& box, ScheduleGlyph g, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.center());
    const qreal s = std::min(box.width(), box.height()) / 24.0;
    p.scale(s, s);
    p.translate(-12, -12);
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (g) {
    case ScheduleGlyph::Chat: {
        QPainterPath path;
        path.addEllipse(QRectF(3, 3, 18, 16));
        p.drawPath(path);
        p.drawLine(QPointF(6, 17), QPointF(4, 21));
        p.drawLine(QPointF(4, 21), QPointF(9, 18.6));
        break;
    }
    case ScheduleGlyph::Envelope:
        p.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
        p.drawPolyline(QPolygonF({ QPointF(3.5, 6), QPointF(12, 13), QPointF(20.5, 6) }));
        break;
    case ScheduleGlyph::Message:
        p.drawRoundedRect(QRectF(3, 4, 18, 13), 2.5, 2.5);
        p.drawPolyline(QPolygonF({ QPointF(7, 17), QPointF(7, 21), QPointF(11, 17) }));
        p.drawLine(QPointF(7, 9), QPointF(17, 9));
        p.drawLine(QPointF(7, 12.5), QPointF(14, 12.5));
        break;
    case ScheduleGlyph::Send:
        p.drawPolygon(QPolygonF({ QPointF(3, 4), QPointF(21, 12), QPointF(3, 20), QPointF(6, 12) }));
        p.drawLine(QPointF(6, 12), QPointF(13, 12));
        break;
    case ScheduleGlyph::Eye: {
        QPainterPath path;
        // Two curves that share their end points form the lids. A quadratic curve reaches only
        // halfway to its control point, so the controls at y 2 and y 22 give lids that peak at y 7
        // and y 17, leaving room for the pupil of radius 3 around y 12.
        path.moveTo(2, 12);
        path.quadTo(12, 2, 22, 12);
        path.quadTo(12, 22, 2, 12);
        p.drawPath(path);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    }
    case ScheduleGlyph::Trash:
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawPolyline(QPolygonF({ QPointF(9, 6), QPointF(9, 3.5), QPointF(15, 3.5), QPointF(15, 6) }));
        p.drawPolyline(QPolygonF({ QPointF(6, 6), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18, 6) }));
        p.drawLine(QPointF(10, 10), QPointF(10, 17));
        p.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    case ScheduleGlyph::Clock:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawPolyline(QPolygonF({ QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14) }));
        break;
    }
    p.restore();
}

// Draws into a pixmap of twice the asked size with a pixel ratio of 2, so the painting code still
// works in logical units: size 20 makes 40 by 40 pixels painted as 0 to 20. The transparent fill
// is needed because a new QPixmap starts with undefined contents, and the painter is ended before
// the pixmap is handed to the icon.
QIcon scheduleIcon(ScheduleGlyph g, const QColor& color, int size)
{
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paintScheduleGlyph(p, QRectF(0, 0, size, size), g, color);
    p.end();
    return QIcon(pm);
}

// A glyph on an optional tinted rounded square.
class ScheduleGlyphWidget : public QWidget {
public:
    // `size` fixes the widget's square and `glyphSize` the picture inside it. The tint is derived
    // from the glyph's own colour, so callers pass one colour for both.
    ScheduleGlyphWidget(
        ScheduleGlyph g, const QColor& color, int size, int glyphSize, bool tinted, QWidget* parent)
        : QWidget(parent)
        , _glyph(g)
        , _color(color)
        , _glyphSize(glyphSize)
        , _tinted(tinted)
    {
        setFixedSize(size, size);
    }
    QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_tinted) {
            p.setPen(Qt::NoPen);
            p.setBrush(colmera::withOpacity(_color, 0.10));
            p.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        // Centres the picture: a 44-pixel widget with a 22-pixel glyph leaves (44 - 22) / 2 = 11
        // pixels on each side.
        const QRectF box((width() - _glyphSize) / 2.0, (height() - _glyphSize) / 2.0, _glyphSize, _glyphSize);
        paintScheduleGlyph(p, box, _glyph, _color);
    }

private:
    ScheduleGlyph _glyph;
    QColor _color;
    int _glyphSize;
    bool _tinted;
};

// Send leaves the switch and shares the final return, so a value outside the listed ones also gets
// the Send picture. There is no default label, which lets a compiler warn when a new icon is added
// to the enum but not here.
ScheduleGlyph scheduleGlyphOf(ScheduleChannelIcon icon)
{
    switch (icon) {
    case ScheduleChannelIcon::Chat:
        return ScheduleGlyph::Chat;
    case ScheduleChannelIcon::Envelope:
        return ScheduleGlyph::Envelope;
    case ScheduleChannelIcon::Message:
        return ScheduleGlyph::Message;
    case ScheduleChannelIcon::Send:
        break;
    }
    return ScheduleGlyph::Send;
}

// White text on `fill`, both fading while turned off.
void paintScheduleButton(QWidget* button, const QColor& fill)
{
    paintSolidButton(button, cssColor(fill), 10, QStringLiteral("padding:9px 16px;font-weight:600;"),
        cssColor(colmera::withOpacity(fill, 0.45)), cssColor(colmera::withOpacity(colmera::white, 0.8)));
}

void paintScheduleTextButton(QWidget* button, const QColor& ink)
{
    paintLink(button, ink, QStringLiteral("padding:0 12px;min-height:40px;max-height:40px;font-weight:600;"),
        colmera::withOpacity(ink, 0.4));
}

// A caption over a form control.
QWidget* scheduleLabelled(const QString& label, QWidget* control, QWidget* parent)
{
    // The control is moved into the wrapper, so callers may create it without a parent and the
    // wrapper then owns it. Hiding the returned widget hides caption and control together, which
    // refreshDependent relies on for the weekday and month-day blocks.
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(scheduleText(label, 12, QFont::DemiBold, colmera::scheme().secondaryText, w));
    control->setParent(w);
    col->addWidget(control);
    return w;
}

// Starts hidden and empty. showProblem fills and shows the line, the field's own change handler
// hides it again, and fieldError takes "hidden" to mean that the field has no error.
platform::ui::TextBlock* scheduleErrorLine(QWidget* parent)
{
    auto* t = scheduleText({}, 12, QFont::Medium, colmera::scheduleRed.current(), parent);
    t->setWrap(true);
    t->hide();
    return t;
}

void scheduleFailure(QWidget* anchor, const QString& text, const QColor& color)
{
    if (anchor)
        platform::ui::showSnackBar(anchor, text, color);
}

// The dialog follows the theme: its fields and chips take the theme's words.
void scheduleFieldLook(QWidget* w)
{
    // The type name becomes the style's selector. Whatever is neither a combo box nor a line edit
    // is taken for a QPlainTextEdit, so another kind of field needs its own branch here.
    const char* type = qobject_cast<QComboBox*>(w) ? "QComboBox"
        : qobject_cast<QLineEdit*>(w)              ? "QLineEdit"
                                                   : "QPlainTextEdit";
    paintField(w,
        { .kinds = QLatin1String(type), .ground = colmera::scheme().field, .ink = colmera::scheme().ink, .border = colmera::scheme().line,
            .radius = 8, .padding = QStringLiteral("10px 12px"), .extra = QStringLiteral("font-size:15px;"),
            .focus = colmera::deepGreen, .dropWidth = 28, .listSelection = colmera::accentTint });
    // Placeholder text has a palette role of its own, so it gets the muted tone here, apart from
    // the ink given to paintField for typed text.
    QPalette pal = w->palette();
    pal.setColor(QPalette::PlaceholderText, colmera::scheme().mutedText);
    pal.setColor(QPalette::Text, colmera::scheme().ink);
    pal.setColor(QPalette::ButtonText, colmera::scheme().ink);
    w->setPalette(pal);
}

// A report-type chip: the theme's surface with a line outline, deep green when chosen.
class ScheduleChip : public QAbstractButton {
public:
    ScheduleChip(const QString& label, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setPointSizeF(9.5);
        f.setWeight(QFont::Medium);
        setFont(f);
    }
    // The text's size plus 14 pixels at each side and 8 above and below. paintEvent centres the
    // text without shortening it, so a chip laid out narrower than its text would cut it off.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return { fm.horizontalAdvance(text()) + 28, fm.height() + 16 };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside
        // the widget; on the bare rect its outer half would be clipped. Half the height as corner
        // radius, below, gives the pill shape.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool on = isChecked();
        p.setPen(QPen(on ? colmera::deepGreen : colmera::scheme().strongLine, 1));
        p.setBrush(on ? colmera::deepGreen : colmera::scheme().surface);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(on ? colmera::white : colmera::scheme().ink);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

// --- rules

QString display12hFromHHMM(const QString& hhmm)
{
    // Only the first two parts count, so a stored "14:30:00" is read as hour 14 and minute 30.
    // Text that has no colon, is not numeric or is out of range comes back unchanged, so the card
    // still shows what is stored.
    const QStringList parts = hhmm.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return hhmm;
    bool okH = false;
    bool okM = false;
    const int h = parts.at(0).toInt(&okH);
    const int m = parts.at(1).toInt(&okM);
    if (!okH || !okM)
        return hhmm;
    const QTime t(h, m);
    if (!t.isValid())
        return hhmm; // "25:00" has no time of day to show
    return fmtClockTime(t);
}

// Reads one backend row without rejecting it: a column that is null or of another kind ends in a
// default or an empty value, so one odd row does not keep the rest of the list from showing.
ReportSchedule ReportSchedule::fromMap(const Json& row)
{
    ReportSchedule s;
    s.id = rowText(row, "id");
    s.name = scheduleTextOr(row, "name", {});
    s.reportType = scheduleTextOr(row, "report_type", {});
    // The report_types list wins. Only when it is not an array, or holds nothing but empty keys,
    // does the single report_type become a one-item list, so readers of reportTypes need not look
    // at reportType as well.
    const Json& types = rowField(row, "report_types");
    if (types.is_array())
        for (const Json& t : types) {
            const QString key = toText(t);
            if (!key.isEmpty())
                s.reportTypes << key;
        }
    if (s.reportTypes.isEmpty() && !s.reportType.isEmpty())
        s.reportTypes << s.reportType;
    // A null frequency, time or channel gets a usable default here, so frequencyLabel and
    // scheduleChannelLook have a value to work on.
    s.frequency = scheduleTextOr(row, "frequency", QStringLiteral("daily"));
    s.sendTime = scheduleTextOr(row, "send_time", QStringLiteral("08:00"));
    s.channel = scheduleTextOr(row, "channel", QStringLiteral("whatsapp"));
    s.dayOfWeek = scheduleWhole(row, "day_of_week");
    s.dayOfMonth = scheduleWhole(row, "day_of_month");
    const Json& recipients = rowField(row, "recipients");
    if (recipients.is_array())
        for (const Json& r : recipients)
            s.recipients << toText(r);
    const Json& active = rowField(row, "is_active");
    // Only a stored false turns the schedule off. Null, or a value that is not a boolean, counts
    // as active.
    s.active = !active.is_boolean() || active.get<bool>();
    // A null or unreadable time leaves lastSent unset; lastSentLine is then empty and the card
    // leaves the line out.
    const Json& sent = rowField(row, "last_sent_at");
    if (!sent.is_null()) {
        const QString written = toText(sent);
        QDateTime m = parseIsoDateTime(written);
        if (m.isValid()) {
            // Shown in the zone it was written in: an instant with "Z" or an offset reads
            // as UTC, a time without one as it stands.
            static const QRegularExpression zoned(QStringLiteral("(Z|[+-]\\d\\d(:?\\d\\d)?)$"));
            // Looks at the end of the text for "Z" or an offset such as "+03", "+0300" or
            // "+03:00". A time written as 09:00 with +03:00 is thus shown as 06:00, while 09:00
            // without a zone stays 09:00.
            if (zoned.match(written.trimmed()).hasMatch())
                m = m.toUTC();
            s.lastSent = m;
        }
    }
    return s;
}

// Builds the card's timing line. A weekly schedule with day 3 reads "Every Wed at" and the time,
// and a missing day shows as "?". A frequency other than the three known codes is returned as
// stored, without a time.
QString ReportSchedule::frequencyLabel() const
{
    const QString t = display12hFromHHMM(sendTime);
    if (frequency == QLatin1String("daily"))
        return app::tr(QStringLiteral("Daily at")) + QLatin1Char(' ') + t;
    if (frequency == QLatin1String("weekly")) {
        QString day = QStringLiteral("?");
        // The range test must come before the lookup, because std::array::at throws when the index
        // is outside 0 to 6. In Arabic the name comes from a real date instead: day 3 gives 4
        // January 2023, a Wednesday.
        if (dayOfWeek && *dayOfWeek >= 0 && *dayOfWeek < int(kScheduleWeekdaysShort.size()))
            day = appIsArabic() // the weekday's name from the formatter; 1 Jan 2023 was a Sunday
                ? fmtDate(QDate(2023, 1, 1 + *dayOfWeek).startOfDay(), QStringLiteral("dddd"))
                : QString::fromLatin1(kScheduleWeekdaysShort.at(std::size_t(*dayOfWeek)));
        else if (dayOfWeek)
            day = QString::number(*dayOfWeek); // a stored day outside the week shows its number
        return app::tr(QStringLiteral("Every")) + QLatin1Char(' ') + day + QLatin1Char(' ') + app::tr(QStringLiteral("at"))
            + QLatin1Char(' ') + t;
    }
    if (frequency == QLatin1String("monthly"))
        return app::tr(QStringLiteral("Monthly on day")) + QLatin1Char(' ')
            + (dayOfMonth ? QString::number(*dayOfMonth) : QStringLiteral("?")) + QLatin1Char(' ')
            + app::tr(QStringLiteral("at")) + QLatin1Char(' ') + t;
    return frequency;
}

QString ReportSchedule::reportsLine() const
{
    QStringList labels;
    for (const QString& key : reportTypes)
        labels << app::tr(scheduleReportLabel(key));
    return labels.join(QStringLiteral(" + "));
}

// Names the first two recipients and counts the rest: five recipients give the first two and "+3
// more", three give "+1 more", and two give no count. An empty list gives an empty text, and _card
// then adds no line.
QString ReportSchedule::recipientsLine() const
{
    if (recipients.isEmpty())
        return {};
    // The numbers and the "+n" kept whole and in order inside an Arabic line.
    QString line = app::tr(QStringLiteral("To:")) + QLatin1Char(' ')
        + ltrIsolated(recipients.mid(0, 2).join(QStringLiteral(", ")));
    if (recipients.size() >= 3)
        line += QLatin1Char(' ') + ltrIsolated(QStringLiteral("+") + QString::number(recipients.size() - 2))
            + QLatin1Char(' ') + app::tr(QStringLiteral("more"));
    return line;
}

QString ReportSchedule::lastSentLine() const
{
    if (!lastSent)
        return {};
    return app::tr(QStringLiteral("Last sent:")) + QLatin1Char(' ') + fmtDate(*lastSent, QStringLiteral("d MMM"))
        + QStringLiteral(" · ") + fmtClockTime(*lastSent);
}

// Matches the channel code exactly, including case. An unknown code still gets a colour and the
// Send picture, so a card can be drawn for it.
ScheduleChannelLook scheduleChannelLook(const QString& channel)
{
    if (channel == QLatin1String("whatsapp"))
        return { colmera::channelWhatsapp.current(), ScheduleChannelIcon::Chat };
    if (channel == QLatin1String("email"))
        return { colmera::channelEmail.current(), ScheduleChannelIcon::Envelope };
    if (channel == QLatin1String("sms"))
        return { colmera::channelSms.current(), ScheduleChannelIcon::Message };
    return { colmera::channelOther.current(), ScheduleChannelIcon::Send };
}

// Splits at commas only, trims each piece and drops the empty ones, so "0100, ,0111," gives two
// entries. Order and repeats are kept. Two numbers on separate lines without a comma stay one
// piece, which scheduleIsPhoneNumber then refuses because of the line break inside it.
QStringList scheduleRecipientsFrom(const QString& text)
{
    QStringList out;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString t = piece.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// Two tests: the shape allows one leading plus and requires a digit at both ends, with digits,
// spaces and hyphens between; then the digits alone are counted and must number 7 to 15. "+20
// 100-123" has 8 digits and passes, "12-34-56" has 6 and fails, and a bracket fails the shape.
bool scheduleIsPhoneNumber(const QString& recipient)
{
    static const QRegularExpression shape(QStringLiteral("^\\+?[0-9](?:[0-9 \\-]*[0-9])?$"));
    if (!shape.match(recipient).hasMatch())
        return false;
    int digits = 0;
    for (const QChar c : recipient)
        digits += c.isDigit();
    return digits >= 7 && digits <= 15;
}

// Returns the first problem found, in the order name, recipients, reports, AI instructions, so the
// dialog marks one field at a time. A preview skips the name and recipients because
// schedulePreviewBody does not send them.
std::optional<ScheduleProblem> scheduleProblem(const ScheduleDraft& draft, ScheduleCheck check)
{
    if (check == ScheduleCheck::Save) {
        if (draft.name.trimmed().isEmpty())
            return ScheduleProblem { ScheduleProblem::Name,
                QStringLiteral("Enter a name for the schedule.") };
        const QStringList recipients = scheduleRecipientsFrom(draft.recipientsText);
        if (recipients.isEmpty())
            return ScheduleProblem { ScheduleProblem::Recipients,
                QStringLiteral("Enter at least one phone number.") };
        // The first bad entry is named in the message. showProblem finds the wording by this exact
        // prefix to translate it apart from the typed text, so both places must keep the same
        // words.
        for (const QString& r : recipients)
            if (!scheduleIsPhoneNumber(r))
                return ScheduleProblem { ScheduleProblem::Recipients,
                    QStringLiteral("Not a phone number: ") + r };
    }
    if (draft.reportTypes.isEmpty())
        return ScheduleProblem { ScheduleProblem::Reports, QStringLiteral("Pick at least one report.") };
    if (draft.wantsAi() && draft.aiPrompt.trimmed().isEmpty())
        return ScheduleProblem { ScheduleProblem::Instructions,
            QStringLiteral("Write what the AI report should say.") };
    return std::nullopt;
}

// Turns a draft into the row to insert and checks nothing itself; _save runs scheduleProblem
// first. Settings that do not apply to the chosen reports or frequency are written as null.
Json scheduleInsertRow(const ScheduleDraft& draft)
{
    Json types = Json::array();
    for (const QString& k : draft.reportTypes)
        types.push_back(k.toStdString());
    Json recipients = Json::array();
    for (const QString& r : scheduleRecipientsFrom(draft.recipientsText))
        recipients.push_back(r.toStdString());
    Json row = Json::object();
    row["name"] = draft.name.trimmed().toStdString();
    // report_type repeats the first entry of report_types, so picking sales and then labour stores
    // sales here and both in the list. With no reports it is null and the list is empty.
    row["report_type"]
        = draft.reportTypes.isEmpty() ? Json(nullptr) : Json(draft.reportTypes.first().toStdString());
    row["report_types"] = std::move(types);
    row["ai_prompt"] = draft.wantsAi() ? Json(draft.aiPrompt.trimmed().toStdString()) : Json(nullptr);
    row["frequency"] = draft.frequency.toStdString();
    // Hour and minute are padded to two digits, so five past eight is stored as "08:05", a form
    // that display12hFromHHMM can read back.
    row["send_time"] = QStringLiteral("%1:%2")
                           .arg(draft.sendTime.hour(), 2, 10, QLatin1Char('0'))
                           .arg(draft.sendTime.minute(), 2, 10, QLatin1Char('0'))
                           .toStdString();
    row["channel"] = draft.channel.toStdString();
    row["recipients"] = std::move(recipients);
    // The draft keeps a weekday and a month day whatever the frequency is. Only the one that
    // belongs to the chosen frequency is stored, so a day picked before switching to daily does
    // not end up in the row.
    row["day_of_week"] = draft.frequency == QLatin1String("weekly") ? Json(draft.dayOfWeek) : Json(nullptr);
    row["day_of_month"]
        = draft.frequency == QLatin1String("monthly") ? Json(draft.dayOfMonth) : Json(nullptr);
    return row;
}

// Carries only what shapes the message: the reports and the AI instructions. A new draft field
// that changes the message has to be added here as well as in scheduleInsertRow, or the preview
// would differ from the stored schedule.
Json schedulePreviewBody(const ScheduleDraft& draft)
{
    Json types = Json::array();
    for (const QString& k : draft.reportTypes)
        types.push_back(k.toStdString());
    Json body = Json::object();
    body["preview"] = true;
    body["report_types"] = std::move(types);
    body["report_type"]
        = draft.reportTypes.isEmpty() ? Json(nullptr) : Json(draft.reportTypes.first().toStdString());
    body["ai_prompt"] = draft.wantsAi() ? Json(draft.aiPrompt.trimmed().toStdString()) : Json(nullptr);
    return body;
}

// An answer that is not an object, or whose "text" is missing or null, gives an empty text, which
// showPreview replaces with its "No content returned." line. The contains test has to come first,
// because the const lookup must not be asked for a key that is not there.
QString schedulePreviewText(const Json& answer)
{
    if (!answer.is_object() || !answer.contains("text") || answer["text"].is_null())
        return {};
    return toText(answer["text"]).trimmed();
}

// QString::size counts UTF-16 units, so most emoji count as two. Exactly 480 is still within the
// limit; 481 sets tooLong and adds the warning.
SchedulePreviewLength schedulePreviewLength(const QString& message)
{
    SchedulePreviewLength out;
    out.text = QString::number(message.size()) + QLatin1Char(' ') + app::tr(QStringLiteral("chars"));
    if (message.size() > kSmsLength) {
        out.tooLong = true;
        out.text += QStringLiteral(" · ") + app::tr(QStringLiteral("over 480 — may split into multiple SMS"));
    }
    return out;
}

// --- the on/off switch of a card

class ScheduleSwitch : public QAbstractButton {
public:
    // The check mark holds the stored state given here. Since nextCheckState does nothing, a click
    // leaves it as it is and only emits clicked, which _card turns into a write.
    explicit ScheduleSwitch(bool on, QWidget* parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setChecked(on);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(44, 26);
        setAccessibleName(QStringLiteral("active"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        p.setPen(Qt::NoPen);
        p.setBrush(on ? colmera::fillUnderWhite(colmera::success) : colmera::scheme().strongLine);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 3, -1, -3), 10, 10);
        const qreal d = 20;
        // The knob sits at the right when exactly one of "on" and "right-to-left" holds. With a
        // width of 44, an on switch puts it at 44 - 20 - 3 = 21 in a left-to-right layout and at 3
        // in a mirrored one.
        const bool atEnd = on != rtl;
        const qreal x = atEnd ? width() - d - 3 : 3;
        p.setBrush(colmera::white);
        p.drawEllipse(QRectF(x, (height() - d) / 2, d, d));
    }
    // The switch shows the stored value until the reload after the write; a click only asks.
    void nextCheckState() override { }
};

// --- the screen

ScheduledReportsScreen::ScheduledReportsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ScheduledReportsScreen"));
    _col = app::screenColumn(this);
    addAction(new platform::ui::RefreshAction(this, [this] { _load(); }));
    _col->addWidget(new AppTopBar(
        QStringLiteral("Scheduled Reports"), QStringLiteral("WhatsApp · Email · SMS"), nullptr, this));

    auto* banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("scheduleBanner"));
    banner->setAttribute(Qt::WA_StyledBackground);
    paintBox(banner, colmera::withOpacity(colmera::accent, 0.10), colmera::withOpacity(colmera::accent, 0.35), 12);
    auto* bh = new QHBoxLayout(banner);
    bh->setContentsMargins(12, 10, 12, 10);
    bh->setSpacing(10);
    bh->addWidget(new platform::ui::GlyphWidget(platform::ui::Glyph::Info, colmera::accent, 20, banner), 0,
        Qt::AlignTop);
    auto* bannerText = scheduleText(
        app::tr(QStringLiteral("Reports auto-send by SMS on your schedule (a background job checks every 15 min). WhatsApp & email auto-send need a provider and aren't available yet — use SMS.")),
        12.5, QFont::Medium, colmera::scheme().ink, banner);
    bannerText->setObjectName(QStringLiteral("bannerText"));
    bannerText->setWrap(true);
    bh->addWidget(bannerText, 1);
    auto* bannerRow = new QWidget(this);
    auto* br = new QVBoxLayout(bannerRow);
    br->setContentsMargins(16, 4, 16, 8);
    br->addWidget(banner);
    _col->addWidget(bannerRow);

    // rebuildBody inserts at position 2 of the column, so the top bar and the banner row have to
    // be added before this call and the row with the add button after it.
    rebuildBody();

    auto* add = new QPushButton(app::tr(QStringLiteral("Add Schedule")), this);
    add->setObjectName(QStringLiteral("addScheduleButton"));
    add->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Plus, colmera::white, 18));
    add->setCursor(Qt::PointingHandCursor);
    add->setFixedHeight(46);
    paintSolidButton(
        add, colmera::accent.name(), 16, QStringLiteral("padding:12px 20px;font-weight:700;font-size:14px;"));
    connect(add, &QPushButton::clicked, this, [this] { openAddDialog(); });
    auto* fabRow = new QHBoxLayout;
    fabRow->setContentsMargins(16, 8, 16, 16);
    fabRow->addStretch();
    fabRow->addWidget(add);
    _col->addLayout(fabRow);

    // A QCoro task starts running at the call, so the loading view is in place before the
    // constructor returns, and the rows arrive later from the event loop.
    _load();
}

// Finds the cards by the object name that _card gives them. The underscore matters:
// "scheduleList", "scheduleName" and the other inner names lack it and so do not match.
QList<QWidget*> ScheduledReportsScreen::cards() const
{
    QList<QWidget*> out;
    for (QWidget* w : findChildren<QWidget*>())
        if (w->objectName().startsWith(QLatin1String("schedule_")))
            out << w;
    return out;
}

QCoro::Task<> ScheduledReportsScreen::_load()
{
    QPointer<ScheduledReportsScreen> self(this);
    // Every load takes the next number, and an answer counts only while its number is still the
    // latest. If load 5 is waiting when load 6 starts, the answer to 5 finds 6 here and returns
    // without touching the list or the loading flag, which load 6 will settle.
    const quint64 generation = ++_generation;
    _loading = true;
    rebuildBody();
    try {
        using platform::backend::SortOrder;
        const Json rows
            = co_await platform::backend::BackendClient::instance()
                  .from(QStringLiteral("report_schedules"))
                  .select(QStringLiteral("id, report_type, report_types, name, frequency, send_time, "
                                         "channel, day_of_week, day_of_month, recipients, is_active, "
                                         "last_sent_at, created_at"))
                  .order(QStringLiteral("created_at"), SortOrder::Descending)
                  .limit(kScheduleLimit)
                  .execute();
        if (!self || generation != self->_generation)
            co_return;
        // The new list is built aside and moved in once every row is read, so an error on the way
        // leaves the previous schedules untouched.
        QList<ReportSchedule> next;
        for (const Json& r : rowsOf(rows))
            next << ReportSchedule::fromMap(r);
        self->_schedules = std::move(next);
        app::settleLoad(self.data(), self->_loading, &ScheduledReportsScreen::rebuildBody);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self || generation != self->_generation)
            co_return;
        // After a failure the earlier schedules are drawn again with the red bar over them. When
        // the first load fails there are none, so the empty state shows instead. The flag has to
        // be cleared before rebuildBody, which otherwise would draw the spinner again.
        self->_loading = false;
        self->rebuildBody();
        scheduleFailure(
            self, failureLine(QStringLiteral("Could not load scheduled reports: "), why), colmera::danger);
        emit self->loaded();
    }
}

// Changes is_active alone. The id is taken by value because the coroutine goes on after the click
// handler that called it has returned.
QCoro::Task<> ScheduledReportsScreen::_toggle(QString id, bool active)
{
    Json change = Json::object();
    change["is_active"] = active;
    co_await _writeSchedule(std::move(id), std::move(change));
}

QCoro::Task<> ScheduledReportsScreen::_delete(QString id)
{
    co_await _writeSchedule(std::move(id), std::nullopt);
}

// The shared path for toggle and delete: a change means update, no change means delete. It catches
// its own errors, so callers may drop the returned task. After a failure there is no reload and
// none is needed, as the cards still show the stored state.
QCoro::Task<> ScheduledReportsScreen::_writeSchedule(QString id, std::optional<Json> change)
{
    QPointer<ScheduledReportsScreen> self(this);
    try {
        platform::backend::QueryBuilder query
            = platform::backend::BackendClient::instance().from(QStringLiteral("report_schedules"));
        if (change)
            query.update(std::move(*change));
        else
            query.remove();
        // Asking for the id back makes the backend answer with the rows it touched. That is how a
        // write that matched nothing can be told from one that worked; the exception thrown below
        // goes to this function's own catch and ends in the same red bar.
        const Json written
            = co_await query.eq(QStringLiteral("id"), id).select(QStringLiteral("id")).execute();
        if (!self)
            co_return;
        // A row the backend would not change (gone, or not ours) is no success.
        if (rowsOf(written).empty())
            throw std::runtime_error("This schedule no longer exists.");
        co_await self->_load();
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        scheduleFailure(self, failureLine(QStringLiteral("Action failed: "), why), colmera::danger);
    }
    // Emitted after success and failure alike. On success the reload has already been awaited, so
    // a listener finds the list reloaded or its failure reported.
    if (self)
        emit self->actionDone();
}

QDialog* ScheduledReportsScreen::confirmDelete(const ReportSchedule& schedule)
{
    // The dialog opens without blocking and deletes itself when closed, so a caller must not keep
    // the returned pointer beyond that.
    auto* d = new platform::ui::ModalDialog(this, app::tr(QStringLiteral("Delete?")));
    d->setObjectName(QStringLiteral("deleteScheduleDialog"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* label = new QLabel(app::tr(QStringLiteral("Delete \"%1\"?")).arg(schedule.name), d);
    label->setObjectName(QStringLiteral("confirmText"));
    // The name was typed by a user. As plain text, a name with angle brackets in it is shown as
    // written and not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    d->setContent(label);
    QPushButton* no = d->addAction(app::tr(QStringLiteral("Cancel")), platform::ui::DialogAction::Quiet);
    no->setObjectName(QStringLiteral("confirmCancel"));
    // Enter takes the default button, so it cancels rather than deletes.
    no->setDefault(true);
    auto* yes = new QPushButton(app::tr(QStringLiteral("Delete")), d);
    yes->setObjectName(QStringLiteral("confirmAccept"));
    yes->setCursor(Qt::PointingHandCursor);
    // White on the danger word's fill for white text, readable in both themes.
    paintScheduleButton(yes, colmera::fillUnderWhite(colmera::danger));
    d->addActionWidget(yes);
    connect(no, &QPushButton::clicked, d, &QDialog::reject);
    connect(yes, &QPushButton::clicked, d, &QDialog::accept);
    QPointer<ScheduledReportsScreen> self(this);
    // The id is copied because `schedule` may refer to an entry of a list that a reload replaces
    // while the question is still open.
    const QString id = schedule.id;
    connect(d, &QDialog::finished, this, [self, id](int result) {
        if (self && result == QDialog::Accepted)
            self->_delete(id);
    });
    d->open();
    return d;
}

AddScheduleDialog* ScheduledReportsScreen::openAddDialog()
{
    QPointer<ScheduledReportsScreen> self(this);
    // A lambda coroutine reads its captures from the lambda object, which therefore has to live
    // until the coroutine ends; _save keeps its own copy of this function in its frame for that.
    // The QPointer covers a screen that is gone by the time the insert returns.
    auto* d = new AddScheduleDialog(this, [self]() -> QCoro::Task<> {
        if (self)
            co_await self->_load();
    });
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
    return d;
}

// Replaces the whole middle part with the spinner, the empty state or the card list, depending on
// _loading and _schedules. Both must be set before the call. Cards are not updated in place, so a
// change in the data shows only after this runs.
void ScheduledReportsScreen::rebuildBody()
{
    if (_body) {
        _col->removeWidget(_body);
        // Deletion is put off to the event loop, so a signal handler of a widget in the old body
        // can finish before that widget is destroyed.
        _body->deleteLater();
        _body = nullptr;
    }
    if (_loading) {
        _body = new LoadingWidget({}, this);
    } else if (_schedules.isEmpty()) {
        _body = _emptyState();
    } else {
        // Made without a parent because the scroll area takes ownership of it in setWidget below.
        auto* page = new QWidget;
        auto* col = new QVBoxLayout(page);
        col->setContentsMargins(16, 4, 16, 16);
        col->setSpacing(10);
        for (const ReportSchedule& s : _schedules)
            col->addWidget(_card(s));
        col->addStretch();
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("scheduleList"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(page);
        _body = scroll;
    }
    // Position 2 lies between the banner row and the add button, and the stretch of 1 gives the
    // body the height the others leave. A widget added above it in the constructor would shift
    // this number.
    _col->insertWidget(2, _body, 1);
}

QWidget* ScheduledReportsScreen::_emptyState()
{
    auto* w = new QWidget(this);
    w->setObjectName(QStringLiteral("emptyState"));
    auto* col = new QVBoxLayout(w);
    col->addStretch();
    col->addWidget(
        new ScheduleGlyphWidget(ScheduleGlyph::Clock, colmera::scheme().mutedText, 72, 64, false, w), 0,
        Qt::AlignHCenter);
    col->addSpacing(12);
    auto* t = scheduleText(app::tr(QStringLiteral("No scheduled reports\nTap + to create one")), 15,
        QFont::DemiBold, colmera::scheme().mutedText, w);
    t->setObjectName(QStringLiteral("emptyText"));
    t->setHAlign(Qt::AlignHCenter);
    t->setWrap(true);
    col->addWidget(t);
    col->addStretch();
    return w;
}

// Draws one schedule from the values in `s`. The card keeps nothing that follows later changes;
// the click handlers copy what they need, because the list behind `s` is replaced by the next
// load.
QWidget* ScheduledReportsScreen::_card(const ReportSchedule& s)
{
    const ScheduleChannelLook look = scheduleChannelLook(s.channel);
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* icon = new ScheduleGlyphWidget(scheduleGlyphOf(look.icon), look.color, 44, 22, true, inner);
    icon->setObjectName(QStringLiteral("channelIcon"));
    h->addWidget(icon, 0, Qt::AlignTop);

    auto* col = new QVBoxLayout;
    col->setSpacing(3);
    const QColor nameInk = s.active ? colmera::scheme().ink : colmera::scheme().mutedText;
    auto* name = scheduleText(s.name, 15, QFont::Bold, nameInk, inner);
    name->setObjectName(QStringLiteral("scheduleName"));
    col->addWidget(name);
    auto* reports = scheduleText(s.reportsLine(), 12, QFont::Normal, colmera::scheme().secondaryText, inner);
    reports->setObjectName(QStringLiteral("scheduleReports"));
    reports->setWrap(true);
    reports->setMaxLines(2);
    col->addWidget(reports);
    auto* when = new QHBoxLayout;
    when->setSpacing(4);
    when->addWidget(
        new ScheduleGlyphWidget(ScheduleGlyph::Clock, colmera::scheme().mutedText, 14, 13, false, inner));
    auto* freq = scheduleText(s.frequencyLabel(), 12, QFont::Medium, colmera::scheme().secondaryText, inner);
    freq->setObjectName(QStringLiteral("scheduleFrequency"));
    when->addWidget(freq, 1);
    col->addLayout(when);
    // The recipients and last-sent lines are added only when they have text, so a schedule without
    // them gets a shorter card and no blank rows.
    if (const QString to = s.recipientsLine(); !to.isEmpty()) {
        auto* t = scheduleText(to, 11.5, QFont::Normal, colmera::scheme().mutedText, inner);
        t->setObjectName(QStringLiteral("scheduleRecipients"));
        col->addWidget(t);
    }
    if (const QString sent = s.lastSentLine(); !sent.isEmpty()) {
        auto* t = scheduleText(sent, 11.5, QFont::Medium, colmera::success, inner);
        t->setObjectName(QStringLiteral("scheduleLastSent"));
        col->addWidget(t);
    }
    h->addLayout(col, 1);

    auto* sw = new ScheduleSwitch(s.active, inner);
    sw->setObjectName(QStringLiteral("scheduleSwitch"));
    QPointer<ScheduledReportsScreen> self(this);
    const QString id = s.id;
    // A click leaves the switch on its stored value, so the opposite of isChecked is the state
    // being asked for: a switch showing on sends false. The new position appears with the cards of
    // the reload.
    connect(sw, &QAbstractButton::clicked, this, [self, sw, id] {
        if (self)
            self->_toggle(id, !sw->isChecked());
    });
    h->addWidget(sw, 0, Qt::AlignVCenter);
    auto* del = new QToolButton(inner);
    del->setObjectName(QStringLiteral("scheduleDelete"));
    del->setToolTip(app::tr(QStringLiteral("Delete")));
    del->setIcon(scheduleIcon(ScheduleGlyph::Trash, colmera::danger, 20));
    del->setIconSize(QSize(20, 20));
    del->setFixedSize(36, 36);
    del->setAutoRaise(true);
    del->setCursor(Qt::PointingHandCursor);
    // The whole schedule is copied, since confirmDelete needs the name for its question and the id
    // for the delete.
    const ReportSchedule copy = s;
    connect(del, &QToolButton::clicked, this, [self, copy] {
        if (self)
            self->confirmDelete(copy);
    });
    h->addWidget(del, 0, Qt::AlignVCenter);

    AppCard::Options o;
    if (!s.active) {
        o.color = colmera::scheme().raised;
        o.borderColor = colmera::scheme().strongLine;
    }
    auto* card = new AppCard(inner, o);
    // cards() finds the card by this prefix. The id after it sets one schedule's card apart from
    // another's.
    card->setObjectName(QStringLiteral("schedule_") + s.id);
    card->setProperty("active", s.active);
    return card;
}

// --- the dialog

AddScheduleDialog::AddScheduleDialog(QWidget* parent, std::function<QCoro::Task<>()> reload)
    : AddScheduleDialog(parent, std::move(reload),
        Buttons { new QPushButton(app::tr(QStringLiteral("Cancel"))),
            new QPushButton(app::tr(QStringLiteral("Preview"))),
            new QPushButton(app::tr(QStringLiteral("Save"))) })
{
}

// The base class needs the finished buttons as an argument, and this body needs the same pointers
// to name, paint and connect them. The public constructor therefore creates them first and passes
// them on in a Buttons value.
AddScheduleDialog::AddScheduleDialog(QWidget* parent, std::function<QCoro::Task<>()> reload, Buttons b)
    : FormDialog(
        parent, app::tr(QStringLiteral("New Schedule")), new QWidget, { b.cancel, b.preview, b.save })
    , _reload(std::move(reload))
{
    setObjectName(QStringLiteral("addScheduleDialog"));
    QWidget* body = content();
    body->setObjectName(QStringLiteral("scheduleForm"));
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    // 1. the name
    _name = new QLineEdit;
    _name->setObjectName(QStringLiteral("scheduleNameField"));
    scheduleFieldLook(_name);
    col->addWidget(scheduleLabelled(app::tr(QStringLiteral("Schedule Name *")), _name, body));
    _nameError = scheduleErrorLine(body);
    col->addWidget(_nameError);
    // The controls here write each change straight into _draft, and _save and _preview read only
    // that. Typing also hides the field's error, which stays away until the next check.
    connect(_name, &QLineEdit::textChanged, this, [this](const QString& t) {
        _draft.name = t;
        _nameError->hide();
    });

    // 2. the report types
    col->addWidget(scheduleText(app::tr(QStringLiteral("Reports (pick one or more)")), 12, QFont::DemiBold,
        colmera::scheme().secondaryText, body));
    auto* chips = new QWidget(body);
    auto* flow = new platform::ui::FlowLayout(chips, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto& [key, label] : scheduleReportTypes()) {
        const QString shown
            = key == scheduleAiType() ? QStringLiteral("🤖 ") + app::tr(label) : app::tr(label);
        auto* chip = new ScheduleChip(shown, chips);
        chip->setObjectName(QStringLiteral("chip_") + key);
        chip->setProperty("reportType", key);
        // Set before toggled is connected. Otherwise a chip that starts chosen would call
        // toggleType now, which uses _reportsError, _aiBlock and the day blocks before they are
        // built.
        chip->setChecked(_draft.reportTypes.contains(key));
        const QString k = key;
        connect(chip, &QAbstractButton::toggled, this, [this, k](bool on) { toggleType(k, on); });
        flow->addWidget(chip);
        _chips << chip;
    }
    col->addWidget(chips);
    _reportsError = scheduleErrorLine(body);
    col->addWidget(_reportsError);

    // 3. the AI instructions
    _aiBlock = new QWidget(body);
    auto* ai = new QVBoxLayout(_aiBlock);
    ai->setContentsMargins(0, 0, 0, 0);
    ai->setSpacing(4);
    _ai = new QPlainTextEdit;
    _ai->setObjectName(QStringLiteral("scheduleAiField"));
    scheduleFieldLook(_ai);
    _ai->setPlaceholderText(app::tr(QStringLiteral(
        "e.g. Summarize yesterday's sales, flag any branch down >20%, list open maintenance")));
    _ai->setFixedHeight(96);
    ai->addWidget(scheduleLabelled(app::tr(QStringLiteral("AI report instructions")), _ai, _aiBlock));
    auto* aiNote
        = scheduleText(app::tr(QStringLiteral("The AI uses real numbers (sales, covers, branches, labour, POs, maintenance). SMS-length.")),
            11, QFont::Normal, colmera::scheme().mutedText, _aiBlock);
    aiNote->setWrap(true);
    ai->addWidget(aiNote);
    _aiError = scheduleErrorLine(_aiBlock);
    ai->addWidget(_aiError);
    connect(_ai, &QPlainTextEdit::textChanged, this, [this] {
        _draft.aiPrompt = _ai->toPlainText();
        _aiError->hide();
    });
    col->addWidget(_aiBlock);

    // 4. channel and frequency
    auto* pair = new QHBoxLayout;
    pair->setSpacing(10);
    _channel = new QComboBox;
    _channel->setObjectName(QStringLiteral("channelBox"));
    _channel->addItem(app::tr(QStringLiteral("sms")), QStringLiteral("sms"));
    scheduleFieldLook(_channel);
    // Adding the first entry already made it current, before this connection, so the handler does
    // not run for it. The draft's starting channel has to agree with the first entry for that
    // reason.
    connect(_channel, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QString v = i < 0 ? QString() : _channel->itemData(i).toString();
        _draft.channel = v.isEmpty() ? QStringLiteral("sms") : v;
    });
    pair->addWidget(scheduleLabelled(app::tr(QStringLiteral("Channel")), _channel, body), 1);
    _frequency = new QComboBox;
    _frequency->setObjectName(QStringLiteral("frequencyBox"));
    // The codes as written in English; their words in Arabic.
    for (const char* f : { "daily", "weekly", "monthly" })
        _frequency->addItem(
            appIsArabic() ? statusText(QString::fromLatin1(f)) : QString::fromLatin1(f), QString::fromLatin1(f));
    scheduleFieldLook(_frequency);
    // Connected after the entries are added: the first addItem moves the index from -1 to 0, and
    // the handler would then call refreshDependent while the weekday and month-day blocks do not
    // exist yet.
    connect(_frequency, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QString v = i < 0 ? QString() : _frequency->itemData(i).toString();
        _draft.frequency = v.isEmpty() ? QStringLiteral("daily") : v;
        refreshDependent();
    });
    pair->addWidget(scheduleLabelled(app::tr(QStringLiteral("Frequency")), _frequency, body), 1);
    col->addLayout(pair);

    // 5. day of week
    _weekday = new QComboBox;
    _weekday->setObjectName(QStringLiteral("weekdayBox"));
    // Each entry carries its day number as data, 0 for Sunday to 6 for Saturday, and the handler
    // stores that number. frequencyLabel reads the same numbering back, so the Wednesday chosen
    // here as 3 shows as "Wed" on the card.
    for (int d = 0; d < int(kScheduleWeekdays.size()); ++d)
        _weekday->addItem(appIsArabic() // 1 Jan 2023 was a Sunday
                ? fmtDate(QDate(2023, 1, 1 + d).startOfDay(), QStringLiteral("dddd"))
                : QString::fromLatin1(kScheduleWeekdays.at(std::size_t(d))),
            d);
    scheduleFieldLook(_weekday);
    connect(_weekday, &QComboBox::currentIndexChanged, this,
        [this](int i) { _draft.dayOfWeek = i < 0 ? 0 : _weekday->itemData(i).toInt(); });
    _weekdayBlock = scheduleLabelled(app::tr(QStringLiteral("Day of Week")), _weekday, body);
    col->addWidget(_weekdayBlock);

    // 6. day of month
    _monthDay = new QComboBox;
    _monthDay->setObjectName(QStringLiteral("monthDayBox"));
    // Stops at 28 because that is the last day every month has; with 29 to 31 some months would
    // have no such day.
    for (int d = 1; d <= 28; ++d)
        _monthDay->addItem(QString::number(d), d);
    scheduleFieldLook(_monthDay);
    connect(_monthDay, &QComboBox::currentIndexChanged, this,
        [this](int i) { _draft.dayOfMonth = i < 0 ? 1 : _monthDay->itemData(i).toInt(); });
    _monthDayBlock = scheduleLabelled(app::tr(QStringLiteral("Day of Month")), _monthDay, body);
    col->addWidget(_monthDayBlock);

    // 7. send time
    _timeButton = new QPushButton;
    _timeButton->setObjectName(QStringLiteral("sendTimeButton"));
    _timeButton->setIcon(platform::ui::glyphIcon(platform::ui::Glyph::Clock, colmera::scheme().ink, 18));
    _timeButton->setCursor(Qt::PointingHandCursor);
    paintField(_timeButton,
        { .kinds = QStringLiteral("QPushButton"), .ground = colmera::scheme().field, .ink = colmera::scheme().ink,
            .border = colmera::scheme().line, .radius = 8, .padding = QStringLiteral("0 12px"),
            .extra = QStringLiteral("min-height:46px;max-height:46px;text-align:left;font-size:15px;font-weight:500;"),
            .focus = colmera::deepGreen });
    connect(_timeButton, &QPushButton::clicked, this, [this] { _pickTime(); });
    col->addWidget(scheduleLabelled(app::tr(QStringLiteral("Send Time")), _timeButton, body));

    // 8. recipients
    _recipients = new QPlainTextEdit;
    _recipients->setObjectName(QStringLiteral("scheduleRecipientsField"));
    scheduleFieldLook(_recipients);
    _recipients->setPlaceholderText(app::tr(QStringLiteral("Phone numbers, comma-separated")));
    _recipients->setFixedHeight(72);
    col->addWidget(scheduleLabelled(app::tr(QStringLiteral("Recipient phone numbers *")), _recipients, body));
    auto* example = scheduleText(
        QStringLiteral("01001234567, 01112345678"), 11, QFont::Normal, colmera::scheme().mutedText, body);
    col->addWidget(example);
    _recipientsError = scheduleErrorLine(body);
    col->addWidget(_recipientsError);
    connect(_recipients, &QPlainTextEdit::textChanged, this, [this] {
        _draft.recipientsText = _recipients->toPlainText();
        _recipientsError->hide();
    });

    // the actions
    QPushButton* cancel = b.cancel;
    _previewButton = b.preview;
    _saveButton = b.save;
    if (cancel) {
        cancel->setObjectName(QStringLiteral("cancelButton"));
        paintScheduleTextButton(cancel, colmera::scheme().secondaryText);
        cancel->setCursor(Qt::PointingHandCursor);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    if (_previewButton) {
        _previewButton->setObjectName(QStringLiteral("previewButton"));
        paintScheduleTextButton(_previewButton, colmera::accent);
        _previewButton->setCursor(Qt::PointingHandCursor);
        connect(_previewButton, &QPushButton::clicked, this, [this] { _preview(); });
    }
    if (_saveButton) {
        _saveButton->setObjectName(QStringLiteral("saveButton"));
        paintScheduleButton(_saveButton, colmera::accent);
        _saveButton->setCursor(Qt::PointingHandCursor);
        connect(_saveButton, &QPushButton::clicked, this, [this] { _save(); });
    }

    for (QPushButton* button : { cancel, _previewButton, _saveButton }) {
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        button->setFixedHeight(40);
    }

    // These calls come last because they use widgets from all the sections above. They bring the
    // time button, the optional blocks and the two action buttons in line with the draft's
    // starting values.
    setSendTime(_draft.sendTime);
    refreshDependent();
    refreshButtons();
}

// Fits the centred card to the form. It runs when the dialog is shown or resized and whenever
// refreshDependent shows or hides a block, since each of these can change the height the form
// needs or the room it has.
void AddScheduleDialog::fitContent()
{
    if (!wide())
        return; // the page form scrolls over the whole window
    // The card follows the theme: its title is drawn in the theme's ink.
    if (auto* card = findChild<QWidget*>(QStringLiteral("formDialogCard")))
        for (auto* t : card->findChildren<platform::ui::TextBlock*>(QString(), Qt::FindDirectChildrenOnly))
            t->setColor(colmera::scheme().ink);
    // The centred card opens as tall as the form, up to the room the window leaves.
    for (auto* scroll : findChildren<QScrollArea*>()) {
        // Picks the scroll area that holds the form and passes over others that may be in the
        // dialog.
        if (!scroll->widget() || !scroll->widget()->isAncestorOf(content()))
            continue;
        const int w = scroll->width();
        // Wrapped texts make the form's height depend on its width, so the height is asked for the
        // scroll area's current width where the layout supports that.
        const int want
            = content()->hasHeightForWidth() ? content()->heightForWidth(w) : content()->sizeHint().height();
        // The form's height plus 4, capped at the window's height less 200, with that cap never
        // under 200. In a window 900 high a form of 620 gets 624 and one of 800 gets 700 and
        // scrolls; in a window 350 high the cap is 200, not 150.
        scroll->setMinimumHeight(std::min(want + 4, std::max(200, height() - 200)));
    }
}

void AddScheduleDialog::showEvent(QShowEvent* e)
{
    // The base class handles the event first, so fitContent measures after it has done its own
    // work.
    FormDialog::showEvent(e);
    fitContent();
}

void AddScheduleDialog::resizeEvent(QResizeEvent* e)
{
    FormDialog::resizeEvent(e);
    fitContent();
}

QAbstractButton* AddScheduleDialog::chip(const QString& key) const
{
    for (QAbstractButton* c : _chips)
        if (c->property("reportType").toString() == key)
            return c;
    return nullptr;
}

// Gives the error text as shown, so already translated, or an empty text when the field has none.
// isHidden is asked rather than isVisible because the latter is also false for a line that was
// shown while the dialog itself is not on screen.
QString AddScheduleDialog::fieldError(ScheduleProblem::Field field) const
{
    platform::ui::TextBlock* t = nullptr;
    switch (field) {
    case ScheduleProblem::Name:
        t = _nameError;
        break;
    case ScheduleProblem::Recipients:
        t = _recipientsError;
        break;
    case ScheduleProblem::Reports:
        t = _reportsError;
        break;
    case ScheduleProblem::Instructions:
        t = _aiError;
        break;
    }
    return t && !t->isHidden() ? t->text() : QString();
}

// An invalid time is ignored and the draft keeps its last good one. Seconds are dropped, as
// scheduleInsertRow stores hours and minutes only. Setting the time through here keeps the draft
// and the button's text the same.
void AddScheduleDialog::setSendTime(const QTime& t)
{
    if (!t.isValid())
        return;
    _draft.sendTime = QTime(t.hour(), t.minute());
    _timeButton->setText(fmtClockTime(_draft.sendTime));
}

void AddScheduleDialog::_pickTime()
{
    const std::optional<QTime> picked = platform::ui::pickTime(this, _draft.sendTime, QTime(0, 0),
        QTime(23, 59), app::tr(QStringLiteral("Send Time")), app::tr(QStringLiteral("OK")),
        app::tr(QStringLiteral("Cancel")));
    if (picked)
        setSendTime(*picked);
}

// Keeps the reports in the order they were picked, and the first one also becomes report_type.
// Picking A then B, dropping A and picking it again leaves B, A, so B is then the first. The
// contains test prevents a double entry.
void AddScheduleDialog::toggleType(const QString& key, bool on)
{
    if (on && !_draft.reportTypes.contains(key))
        _draft.reportTypes << key;
    else if (!on)
        _draft.reportTypes.removeAll(key);
    _reportsError->hide();
    refreshDependent();
}

// Hiding a block does not clear its value in the draft, so switching from weekly to daily and back
// keeps the chosen day. scheduleInsertRow and schedulePreviewBody leave out what does not apply.
void AddScheduleDialog::refreshDependent()
{
    _aiBlock->setVisible(_draft.wantsAi());
    _weekdayBlock->setVisible(_draft.frequency == QLatin1String("weekly"));
    _monthDayBlock->setVisible(_draft.frequency == QLatin1String("monthly"));
    fitContent();
}

// Derives both buttons from _saving and _previewing, so it has to be called after either flag
// changes. A save blocks both buttons, whereas a preview blocks only its own.
void AddScheduleDialog::refreshButtons()
{
    if (_saveButton) {
        _saveButton->setEnabled(!_saving);
        _saveButton->setText(_saving ? QStringLiteral("…") : app::tr(QStringLiteral("Save")));
    }
    if (_previewButton) {
        _previewButton->setEnabled(!_saving && !_previewing);
        _previewButton->setIcon(
            scheduleIcon(ScheduleGlyph::Eye, _previewing ? colmera::scheme().mutedText : colmera::accent, 18));
        _previewButton->setText(_previewing ? app::tr(QStringLiteral("Preview")) + QStringLiteral("…")
                                            : app::tr(QStringLiteral("Preview")));
    }
}

void AddScheduleDialog::clearProblems()
{
    for (platform::ui::TextBlock* t : { _nameError, _recipientsError, _reportsError, _aiError })
        t->hide();
}

// Shows one problem at its field after hiding earlier ones, so two errors never stand side by
// side. Each of the four fields sets `line`; a new field needs a case here, or `line` would stay
// null.
void AddScheduleDialog::showProblem(const ScheduleProblem& p)
{
    clearProblems();
    QString message = p.message;
    // The typed recipient is shown as typed; only the wording before it is translated.
    const QString notPhone = QStringLiteral("Not a phone number: ");
    if (message.startsWith(notPhone))
        message = app::tr(notPhone) + message.mid(notPhone.size());
    else
        message = app::tr(message);
    platform::ui::TextBlock* line = nullptr;
    QWidget* focus = nullptr;
    switch (p.field) {
    case ScheduleProblem::Name:
        line = _nameError;
        focus = _name;
        break;
    case ScheduleProblem::Recipients:
        line = _recipientsError;
        focus = _recipients;
        break;
    // The reports are a group of chips with no single field to focus, so this case sets only the
    // error line.
    case ScheduleProblem::Reports:
        line = _reportsError;
        break;
    case ScheduleProblem::Instructions:
        line = _aiError;
        focus = _ai;
        break;
    }
    line->setText(message);
    line->show();
    if (focus)
        focus->setFocus();
    // A missing name or number is marked at its field; the report choices are far from
    // the actions, so those checks also say so in a red bar.
    if (p.field == ScheduleProblem::Reports || p.field == ScheduleProblem::Instructions)
        platform::ui::showSnackBar(this, message, colmera::scheduleRed.light);
}

// Checks the draft, inserts the row, then closes and reloads the list. saveFinished reports a
// refused draft, a failed insert and a stored row; a call that the first test ignores, or whose
// dialog is closed before the insert returns, emits nothing.
QCoro::Task<> AddScheduleDialog::_save()
{
    // One insert at a time, and none once the schedule is stored: a second tap while
    // the first is in flight, or after it, does nothing.
    if (_saving || _saved)
        co_return;
    if (const auto problem = scheduleProblem(_draft, ScheduleCheck::Save)) {
        showProblem(*problem);
        emit saveFinished(false);
        co_return;
    }
    clearProblems();
    QPointer<AddScheduleDialog> self(this);
    // Held here: a row stored after the dialog was closed still shows in the list.
    const std::function<QCoro::Task<>()> reload = _reload;
    _saving = true;
    refreshButtons();
    bool ok = false;
    try {
        // The row is built from the draft before the coroutine waits, so edits made while the
        // insert is under way do not reach it.
        co_await platform::backend::BackendClient::instance()
            .from(QStringLiteral("report_schedules"))
            .insert(scheduleInsertRow(_draft))
            .execute();
        // Reached only when the insert did not throw. The reload runs outside this try, so trouble
        // there is not reported as a failed save.
        ok = true;
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (self)
            platform::ui::showSnackBar(self, failureLine(QStringLiteral("Could not save schedule: "), why),
                colmera::scheduleRed.light);
    }
    // The dialog was closed while the insert was running. From here only locals of the coroutine
    // may be used, which is why `reload` was copied before the wait.
    if (!self) {
        if (ok && reload)
            co_await reload();
        co_return;
    }
    if (ok) {
        // The row is stored: close first, then reload the list behind (a failing reload
        // reports itself on the list).
        self->_saved = true;
        self->_saving = false;
        // The flags are settled before the signal, so a listener sees the finished state. accept
        // may lead to the dialog's deletion, so what follows it uses the local `reload` and no
        // member.
        emit self->saveFinished(true);
        self->accept();
        if (reload)
            co_await reload();
        co_return;
    }
    // The dialog stays open with everything typed still in it, and the Save button comes back for
    // another try.
    self->_saving = false;
    self->refreshButtons();
    emit self->saveFinished(false);
}

QCoro::Task<> AddScheduleDialog::_preview()
{
    // Ignored without a signal while a preview or a save is under way. _previewing also stays set
    // while the preview window is open, so a second one cannot be started behind it.
    if (_previewing || _saving)
        co_return;
    if (const auto problem = scheduleProblem(_draft, ScheduleCheck::Preview)) {
        showProblem(*problem);
        emit previewFinished(false);
        co_return;
    }
    QPointer<AddScheduleDialog> self(this);
    _previewing = true;
    refreshButtons();
    try {
        const Json answer = co_await platform::backend::BackendClient::instance().invoke(
            QStringLiteral("send-scheduled-reports"), schedulePreviewBody(_draft));
        if (!self)
            co_return;
        // On success _previewing is left set; the handler in showPreview clears it when that
        // window closes. Only the failure path resets it here, as no window opens then.
        self->showPreview(schedulePreviewText(answer));
        emit self->previewFinished(true);
    } catch (...) {
        const QString why = friendlyError(std::current_exception());
        if (!self)
            co_return;
        platform::ui::showSnackBar(
            self, failureLine(QStringLiteral("Could not generate preview: "), why), colmera::scheduleRed.light);
        self->_previewing = false;
        self->refreshButtons();
        emit self->previewFinished(false);
    }
}

// Opens the preview without blocking. Its finished handler clears _previewing, so this has to stay
// the last step of a successful _preview.
void AddScheduleDialog::showPreview(const QString& message)
{
    auto* d = new platform::ui::ModalDialog(this, app::tr(QStringLiteral("Preview")));
    d->setObjectName(QStringLiteral("schedulePreview"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* body = new QWidget(d);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new ScheduleGlyphWidget(ScheduleGlyph::Eye, colmera::accent, 18, 18, false, body));
    auto* intro
        = scheduleText(app::tr(QStringLiteral("This is what will be sent, using today's live numbers:")), 12,
            QFont::Normal, colmera::secondaryText, body);
    intro->setWrap(true);
    head->addWidget(intro, 1);
    col->addLayout(head);
    auto* frame
        = new QLabel(message.isEmpty() ? app::tr(QStringLiteral("No content returned.")) : message, body);
    frame->setObjectName(QStringLiteral("previewMessage"));
    // Plain text keeps characters such as "<" in the message as they are instead of reading them
    // as markup.
    frame->setTextFormat(Qt::PlainText);
    frame->setWordWrap(true);
    frame->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    paintInk(frame, colmera::ink, 0, 0,
        QStringLiteral("border:1px solid %1;border-radius:8px;padding:10px;").arg(cssColor(colmera::line)));
    col->addWidget(frame);
    // The length belongs to the message itself. For an empty one the frame shows a placeholder,
    // and counting that would mislead.
    if (!message.isEmpty()) {
        const SchedulePreviewLength len = schedulePreviewLength(message);
        auto* count = scheduleText(
            len.text, 11.5, QFont::Medium, len.tooLong ? colmera::warning : colmera::mutedText, body);
        count->setObjectName(QStringLiteral("previewLength"));
        count->setWrap(true);
        col->addWidget(count);
    }
    d->setContent(body);
    QPushButton* close = d->addAction(app::tr(QStringLiteral("Close")), platform::ui::DialogAction::Text);
    close->setObjectName(QStringLiteral("previewClose"));
    connect(close, &QPushButton::clicked, d, &QDialog::accept);
    QPointer<AddScheduleDialog> self(this);
    // finished comes however the window is closed, by the button or by Escape, so the Preview
    // button is released in both cases. The QPointer covers a form dialog that has gone before its
    // preview.
    connect(d, &QDialog::finished, this, [self] {
        if (!self)
            return;
        self->_previewing = false;
        self->refreshButtons();
    });
    _previewDialog = d;
    d->open();
}

QUILLORA_REGISTER_SCREEN(ScheduledReportsScreen)

} // namespace app
