/*
 * Turns a free-form status text into a small coloured pill. The constructor fixes the colour,
 * given or looked up by colorFor in the word table, and builds one text line; refresh then fills
 * that line and runs again when the session's words change. Arabic text goes through statusText,
 * which builds on statusWord; otherwise the status is shown as passed in. paintEvent draws the
 * tint behind the text.
 */
#include "app/widgets/status_chip.h"

#include "app/core/widgets/session_view.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPainter>
#include <array>

namespace app {

namespace {
struct StatusWords {
    // An address rather than a copy, so colorFor reads the colour as it is at the moment of the
    // lookup, though the table is built once.
    const QColor* color;
    std::vector<const char*> words;
};
const std::array<StatusWords, 4>& statusTable()
{
    static const std::array<StatusWords, 4> table { {
        { &colmera::success,
            { "approved", "active", "paid", "completed", "complete", "done", "success", "resolved",
                "in stock", "present", "enabled", "received" } },
        { &colmera::warning,
            { "pending", "draft", "review", "processing", "partial", "low", "warning", "in progress",
                "on leave", "awaiting", "hold" } },
        { &colmera::danger,
            { "rejected", "failed", "overdue", "cancelled", "canceled", "void", "out of stock", "absent",
                "error", "critical", "terminated", "disabled", "expired" } },
        { &colmera::info, { "submitted", "sent", "new", "scheduled", "info", "open", "draft order" } },
    } };
    return table;
}
constexpr qreal kStatusChipRadius = 8;
} // namespace

QColor StatusChip::colorFor(const QString& status)
{
    const QString s = status.toLower();
    // The words must be stored in lower case, since the status is lowered before the search.
    // "Payment Overdue" matches nothing in the success and warning lists and stops at "overdue" in
    // the danger list.
    for (const StatusWords& list : statusTable())
        for (const char* w : list.words)
            if (s.contains(QLatin1String(w)))
                return *list.color;
    return colmera::scheme().mutedText;
}

StatusChip::StatusChip(const QString& status, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent)
    , _status(status)
    , _color(color ? *color : colorFor(status))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 3); // 2.5 above and below, rounded to whole pixels
    TextStyle st;
    st.size = 10.5;
    st.weight = QFont::Bold;
    // The word as text: the accent and the deep green take their dark theme's ink.
    st.color = colmera::textWord(_color);
    st.letterSpacing = 0.2;
    st.lineHeight = 1.1;
    _text = styledText(QString(), st, this);
    _text->setWrap(false);
    row->addWidget(_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&SessionView::appWords(), &SessionView::changed, this, &StatusChip::refresh);
    refresh();
}

QString statusWord(const QString& status)
{
    QString word;
    bool start = true;
    for (const QChar c : status.trimmed()) {
        if (c == QLatin1Char('_') || c == QLatin1Char('-') || c.isSpace()) {
            // A run of separators gives one space: in "a--b" the second dash finds the space
            // already there. Leading ones add nothing, and a trailing space goes with the final
            // trim.
            if (!word.isEmpty() && !word.endsWith(QLatin1Char(' ')))
                word += QLatin1Char(' ');
            start = true;
            continue;
        }
        word += start ? c.toUpper() : c.toLower();
        start = false;
    }
    return word.trimmed();
}

QString statusText(const QString& status)
{
    const QString word = statusWord(status);
    if (!app::isArabic())
        return word;
    // A result equal to the word itself counts as no entry for it, so the search goes on with the
    // status as stored.
    if (const QString shown = trFor(u"StatusVocabulary", word); shown != word)
        return shown;
    // A status word the tables hold only as written ("HIGH").
    return tr(status.trimmed());
}

QString StatusChip::shownText() const
{
    return _text->text();
}

void StatusChip::refresh()
{
    _text->setText(SessionView::appWords().arabic() ? statusText(_status) : _status);
    // The size policy is fixed, so the layout has to ask for the size again when the new text is
    // wider or narrower.
    updateGeometry();
}

void StatusChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colmera::withOpacity(_color, 0.10));
    p.drawRoundedRect(QRectF(rect()), kStatusChipRadius, kStatusChipRadius);
}

} // namespace app
