/*
 * Builds the shared pieces of forms and lists: input styling, fields, choices, rows, panels,
 * buttons, a photo slot, a source sheet and a photo viewer. Constructors assemble child widgets
 * and take most colours from the current scheme as they run, so those colours stay until the piece
 * is built again. Tappable pieces wrap their content in a Tappable and hand it the caller's
 * callback. The sheet and the viewer open without blocking, report through the dialog's finished
 * signal and delete themselves on close.
 */
#include "app/core/widgets/qc_kit.h"

#include "app/core/widgets/ql_components.h"
#include "app/core/widgets/tappable.h"
#include "app/theme/theme_fills.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/backend/backend_client.h"
#include "platform/http/http_transport.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/mirror.h"
#include "platform/ui/overlay.h"
#include "platform/ui/spinner.h"
#include "platform/ui/surface.h"
#include "platform/ui/text_block.h"

#include <QComboBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace core {

using app::styledText;
using platform::ui::Glyph;
using platform::ui::GlyphWidget;

// A missing amount shows as a dash, which keeps it apart from a true zero. The amount is rounded
// before formatting; a negative zero compares equal to 0, so assigning plain 0 drops its sign.
QString qcEgp(std::optional<double> amount)
{
    if (!amount)
        return QStringLiteral("—");
    double whole = app::roundHalfAway(*amount);
    if (whole == 0)
        whole = 0; // no "-0"
    return app::withCurrency(app::fmtNum(whole, 0), QLatin1Char(' '));
}

QString QcInput::styleSheet() const
{
    // The text is the inside of a rule, not a whole sheet: it closes the caller's brace, opens a
    // focus rule and leaves that one open. It works only between an opening "type{" and a final
    // "}", which qcInputSheet supplies.
    return QStringLiteral("background:%1;color:%2;border:1px solid %3;border-radius:8px;padding:12px;"
                          "font-family:'DM Sans';font-size:15px;")
               .arg(app::colmera::scheme().field.name(QColor::HexArgb),
                   app::colmera::scheme().ink.name(QColor::HexArgb),
                   app::colmera::scheme().line.name(QColor::HexArgb))
        + QStringLiteral("}*:focus{border:1.5px solid %1;").arg(app::colmera::scheme().green.name());
}

namespace {
QString qcInputSheet(const char* type, const QcInput& d)
{
    // For QLineEdit the pieces join to "QLineEdit{background:...;}QLineEdit:focus{border:...;}".
    // Swapping the "*" for the type keeps the focus border off other widgets inside the editor.
    return QStringLiteral("%1{").arg(QLatin1String(type))
        + d.styleSheet().replace(
            QStringLiteral("*:focus"), QStringLiteral("%1:focus").arg(QLatin1String(type)))
        + QStringLiteral("}");
}
QPalette hintPalette(QPalette p)
{
    // The sheet sets the colour of typed text but names none for the hint, so the hint gets its
    // muted colour through the palette. The other palette entries are kept as they came.
    p.setColor(QPalette::PlaceholderText, app::colmera::scheme().mutedText);
    return p;
}
} // namespace

void QcInput::applyTo(QLineEdit* e) const
{
    e->setStyleSheet(qcInputSheet("QLineEdit", *this));
    // The label stands in as placeholder when no hint is given. The colours are those of the
    // moment, so an editor that outlives a theme change needs applyTo again.
    e->setPlaceholderText(hint.isEmpty() ? label : hint);
    e->setPalette(hintPalette(e->palette()));
}
void QcInput::applyTo(QPlainTextEdit* e) const
{
    e->setStyleSheet(qcInputSheet("QPlainTextEdit", *this));
    e->setPlaceholderText(hint.isEmpty() ? label : hint);
    e->setPalette(hintPalette(e->palette()));
}
void QcInput::applyTo(QComboBox* b) const
{
    b->setStyleSheet(qcInputSheet("QComboBox", *this));
    // QComboBox shows its placeholder only while no item is current, that is at index -1.
    b->setPlaceholderText(hint.isEmpty() ? label : hint);
}

QcInput qcInput(const QString& hint, const QString& label, QWidget* suffix)
{
    return QcInput { hint, label, suffix };
}

QcContent::QcContent(QWidget* child, int maxWidth, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The cap and the centring work together: on a wide window the child stops at maxWidth and the
    // spare room is split between both sides.
    child->setMaximumWidth(maxWidth);
    row->addWidget(child, 1, Qt::AlignHCenter);
}

QcSection::QcSection(
    const QString& title, const QString& subtitle, const QList<QWidget*>& children, QWidget* parent)
    : QWidget(parent)
{
    auto* col = new QVBoxLayout(this);
    // The space below belongs to the section itself, so sections stacked with no spacing still
    // stand 24 apart.
    col->setContentsMargins(0, 0, 0, 24);
    col->setSpacing(0);
    col->addWidget(styledText(title, QlText::heading(), this));
    if (!subtitle.isEmpty()) {
        col->addSpacing(2);
        col->addWidget(styledText(subtitle, QlText::small(), this));
    }
    col->addSpacing(12);
    auto* body = new QWidget;
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(12);
    // Adding the children to this layout makes them children of body, so the caller gives up
    // ownership of them.
    for (QWidget* c : children)
        bl->addWidget(c);
    col->addWidget(new QlPanel(body, QMargins(16, 16, 16, 16), {}, this));
}

QcLabel::QcLabel(const QString& text, bool required, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 6);
    row->setSpacing(0);
    auto* t = styledText(text, QlText::small(app::colmera::scheme().ink, QFont::DemiBold), this);
    t->setWrap(false);
    row->addWidget(t);
    if (required) {
        auto* star = styledText(QStringLiteral(" *"), QlText::small(ql::danger, QFont::Bold), this);
        star->setWrap(false);
        row->addWidget(star);
    }
    row->addStretch(1);
}

// Creates either _line or _multi and never both; text, setText and editor choose between them by
// testing _line. The look and font are applied to the editor before a number field adopts it.
QcField::QcField(const QString& hint, const QString& label, bool number, int maxLines,
    std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent)
    , _number(number)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    const QcInput look = qcInput(hint, label);
    QFont f = QlText::body(app::colmera::scheme().ink, QFont::Normal, number).font(font());
    // A number field stays one line with the numeric keyboard whatever maxLines says.
    if (maxLines <= 1 || number) {
        _line = new QLineEdit(this);
        look.applyTo(_line);
        _line->setFont(f);
        // textEdited reports only the user's edits, so a setText on a one-line field does not
        // reach onChanged. The multi-line editor below has no such signal and uses textChanged,
        // which also fires on setText.
        connect(_line, &QLineEdit::textEdited, this, [onChanged](const QString& t) {
            if (onChanged)
                onChanged(t);
        });
        // A number is a typed amount (blank for none) that says why it refuses under itself.
        if (number) {
            // The rules are decimals without a sign, and blank is allowed. The number field
            // becomes the parent of _line, so only the number field goes into this layout.
            _numberField = new app::NumberField(_line, app::NumberRules::amount().optional(), this);
            l->addWidget(_numberField);
        } else {
            l->addWidget(_line);
        }
    } else {
        _multi = new QPlainTextEdit(this);
        look.applyTo(_multi);
        _multi->setFont(f);
        _multi->setInputMethodHints(Qt::ImhMultiLine);
        const int lineH = QFontMetrics(f).lineSpacing();
        // The extra 26 equals the 12 padding and 1 border of the input style, each counted at top
        // and bottom. With a line height of 20, three lines give 20 * 3 + 26 = 86.
        _multi->setFixedHeight(lineH * maxLines + 26);
        connect(_multi, &QPlainTextEdit::textChanged, this, [this, onChanged] {
            if (onChanged)
                onChanged(_multi->toPlainText());
        });
        l->addWidget(_multi);
    }
}

QString QcField::text() const
{
    return _line ? _line->text() : _multi->toPlainText();
}
void QcField::setText(const QString& t)
{
    if (_line)
        _line->setText(t);
    else
        _multi->setPlainText(t);
}
QWidget* QcField::editor() const
{
    // The cast gives both branches a common type; QLineEdit and QPlainTextEdit pointers do not
    // convert to each other.
    return _line ? static_cast<QWidget*>(_line) : _multi;
}

namespace {
// A filled box with a label, for segments and chips.
platform::ui::Surface* labelBox(const QString& label, const QColor& fill, const QColor& border,
    const QColor& textColor, qreal radius, QMargins pad, const app::TextStyle& style)
{
    auto* box = new platform::ui::Surface;
    box->setFill(fill);
    box->setBorder(border, 1);
    box->setRadius(radius);
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(pad);
    auto* t = styledText(label, style.withColor(textColor), box);
    t->setWrap(false);
    t->setHAlign(Qt::AlignHCenter);
    l->addWidget(t);
    // A fixed policy keeps the box at the size of its label, so a row or flow places it without
    // stretching it. The box has no parent yet; the caller has to put it into a widget.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}
} // namespace

// Draws one box per option and fills those whose value equals the selected one. A tap only reports
// the value: _selected and the fills stay as built, so the owner has to build a new segment to
// move the highlight. If no option matches, no box is filled.
QcSegment::QcSegment(const QList<Option>& options, const QVariant& selected,
    std::function<void(const QVariant&)> onChanged, QWidget* parent)
    : QWidget(parent)
    , _options(options)
    , _selected(selected)
    , _onChanged(std::move(onChanged))
{
    auto* flow = new platform::ui::FlowLayout(this, 8);
    app::TextStyle ts;
    ts.size = 13;
    ts.weight = QFont::DemiBold;
    for (int i = 0; i < _options.size(); ++i) {
        const bool on = _options[i].first == _selected;
        auto* box = labelBox(_options[i].second, on ? ql::deepGreen : app::colmera::scheme().field,
            on ? ql::deepGreen : app::colmera::scheme().line, on ? ql::white : app::colmera::scheme().ink, 8,
            QMargins(14, 9, 14, 9), ts);
        // The lambda keeps the index by value and looks the option up in _options at tap time, so
        // it does not depend on the caller's list.
        flow->addWidget(new Tappable(
            box, [this, i] { tap(i); }, 8));
    }
}

QList<bool> QcSegment::selectedFlags() const
{
    QList<bool> out;
    // The flags follow the option order: with the second of three values selected the result is
    // false, true, false. Options with equal values are flagged together.
    for (const Option& o : _options)
        out << (o.first == _selected);
    return out;
}

void QcSegment::tap(int index)
{
    // An index outside the list or a missing callback is ignored. A tap on the option already
    // selected is still reported.
    if (index >= 0 && index < _options.size() && _onChanged)
        _onChanged(_options[index].first);
}

QcChip::QcChip(
    const QString& label, bool selected, std::function<void()> onTap, QColor color, QWidget* parent)
    : QWidget(parent)
    , _selected(selected)
{
    auto* row = new QHBoxLayout(this);
    // The 8 on the right is the gap to the next chip; QcChipRow sets its own spacing to 0 and
    // relies on it.
    row->setContentsMargins(0, 0, 8, 0);
    auto* box = labelBox(label, selected ? color : app::colmera::scheme().surface,
        selected ? color : app::colmera::scheme().line,
        selected ? ql::white : app::colmera::scheme().secondaryText, 20, QMargins(14, 7, 14, 7),
        QlText::small(app::colmera::scheme().secondaryText, QFont::DemiBold));
    row->addWidget(new Tappable(box, std::move(onTap), 999));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QcChipRow::QcChipRow(const QList<QWidget*>& chips, QWidget* parent)
    : QWidget(parent)
{
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(0);
    for (QWidget* c : chips)
        row->addWidget(c);
    row->addStretch(1);
    auto* scroll = platform::ui::clearScrollArea(this);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(inner);
    // The height is taken from the size hint, so this must come after the chips are added; an
    // earlier call would measure an empty row. Both scroll bars are off, so none takes room from
    // that height.
    scroll->setFixedHeight(inner->sizeHint().height());
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(scroll);
}

// Lays out a severity dot, a column of texts and an optional trailing column with the value and
// badge, then an optional footer below. Each text of the middle column is also recorded in _shown
// in the order it appears, so a new text there needs its own entry. The value, badge and footer
// are not recorded.
QcRow::QcRow(const QString& title, QlSeverity severity, Options o, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    // With a footer the lower padding moves from the row to the footer, whose own bottom margin is
    // 12, so the whole keeps the same space below.
    row->setContentsMargins(16, 12, 16, o.footer ? 0 : 12);
    row->setSpacing(0);
    auto* dotHolder = new QWidget(body);
    auto* dl = new QVBoxLayout(dotHolder);
    dl->setContentsMargins(0, 7, 8, 0);
    dl->addWidget(new QlSeverityDot(severity, 8, dotHolder));
    dl->addStretch(1);
    row->addWidget(dotHolder);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* t = styledText(title, QlText::body(app::colmera::scheme().ink, QFont::DemiBold), body);
    t->setMaxLines(2);
    texts->addWidget(t);
    _shown << title;
    for (const QString& line : o.lines) {
        // A blank line is dropped entirely, so it leaves neither a gap in the column nor an entry
        // in _shown.
        if (line.trimmed().isEmpty())
            continue;
        texts->addWidget(
            styledText(line, QlText::small(app::colmera::scheme().secondaryText, QFont::Medium), body));
        _shown << line;
    }
    if (!o.flagReason.isEmpty()) {
        texts->addSpacing(2);
        texts->addWidget(
            styledText(o.flagReason, QlText::small(qlSeverityColor(severity), QFont::DemiBold), body));
        _shown << o.flagReason;
        _flag = true;
    }
    row->addLayout(texts, 1);
    if (!o.value.isEmpty() || o.badge) {
        row->addSpacing(12);
        auto* end = new QVBoxLayout;
        end->setSpacing(4);
        if (!o.value.isEmpty()) {
            auto* v = styledText(o.value, QlText::body(app::colmera::scheme().ink, QFont::Bold, true), body);
            v->setHAlign(Qt::AlignTrailing);
            end->addWidget(v, 0, Qt::AlignTrailing);
        }
        if (o.badge)
            end->addWidget(o.badge, 0, Qt::AlignTrailing);
        end->addStretch(1);
        row->addLayout(end);
    }
    // Only onTap is moved out of the options, so o.footer can still be read below. The footer sits
    // outside the Tappable, which lets it hold controls of its own without a press on them
    // counting as a tap on the row.
    outer->addWidget(new Tappable(body, std::move(o.onTap), 0));
    if (o.footer) {
        auto* foot = new QWidget;
        auto* fl = new QVBoxLayout(foot);
        fl->setContentsMargins(16, 0, 16, 12);
        fl->addWidget(o.footer);
        outer->addWidget(foot);
    }
}

QcListPanel::QcListPanel(const QString& title, const QList<QWidget*>& rows, int count,
    std::optional<QColor> color, QWidget* parent)
    : QWidget(parent)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 24);
    col->setSpacing(0);
    // The number comes from the caller and not from rows.size(), so a panel may show part of a
    // list under its full count.
    auto* countText = styledText(QString::number(count),
        QlText::small(color.value_or(app::colmera::scheme().mutedText), QFont::Bold, true));
    countText->setWrap(false);
    col->addWidget(new QlSectionHeader(title, {}, {}, countText, this));
    auto* list = new QWidget;
    auto* ll = new QVBoxLayout(list);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        // The divider goes before each row but the first, so three rows get two dividers and none
        // hangs below the last.
        if (i > 0)
            ll->addWidget(new QlDivider(16));
        ll->addWidget(rows[i]);
    }
    // Without rows the list would have no height; 2 keeps a thin strip of the panel visible under
    // the header.
    if (rows.isEmpty())
        list->setMinimumHeight(2);
    col->addWidget(new QlPanel(list, QMargins(), {}, this));
}

QcSummary::QcSummary(const QList<QcStat>& stats, QWidget* parent)
    : QWidget(parent)
{
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < stats.size(); ++i) {
        // A rule with 12 on either side takes 25, and there is one fewer than there are stats:
        // three stats lose 50 of the width to rules, and the cells share the rest.
        if (i > 0) {
            row->addSpacing(12);
            auto* rule = new platform::ui::Surface(inner);
            rule->setFill(app::colmera::scheme().line);
            rule->setFixedSize(1, 34);
            row->addWidget(rule, 0, Qt::AlignVCenter);
            row->addSpacing(12);
        }
        auto* cell = new QWidget(inner);
        auto* cl = new QVBoxLayout(cell);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->setSpacing(2);
        app::TextStyle vs;
        vs.size = 17;
        vs.weight = QFont::Bold;
        vs.letterSpacing = -0.2;
        vs.lineHeight = 1.25;
        vs.tabular = true;
        // A stat without a colour of its own falls back to the scheme's ink.
        vs.color = stats[i].color.value_or(app::colmera::scheme().ink);
        auto* v = styledText(stats[i].value, vs, cell);
        v->setFitWidth(true);
        cl->addWidget(v);
        app::TextStyle ls;
        ls.size = 12;
        ls.weight = QFont::Medium;
        ls.color = app::colmera::scheme().mutedText;
        auto* label = styledText(stats[i].label, ls, cell);
        label->setWrap(false);
        cl->addWidget(label);
        // Equal stretch on each cell divides the width evenly as far as the contents allow.
        row->addWidget(cell, 1);
    }
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QlPanel(inner, QMargins(16, 12, 16, 12), {}, this));
}

QcEmpty::QcEmpty(Glyph icon, const QString& title, const QString& body, QWidget* parent)
    : QWidget(parent)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(0);
    col->setAlignment(Qt::AlignCenter);
    auto* disc = new platform::ui::Surface(this);
    disc->setCircle(true);
    disc->setFill(app::colmera::scheme().surface);
    disc->setFixedSize(56, 56);
    auto* dl = new QVBoxLayout(disc);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(new GlyphWidget(icon, app::colmera::scheme().green, 24, disc), 0, Qt::AlignCenter);
    col->addWidget(disc, 0, Qt::AlignHCenter);
    col->addSpacing(16);
    auto* t = styledText(title, QlText::body(app::colmera::scheme().ink, QFont::DemiBold), this);
    t->setHAlign(Qt::AlignHCenter);
    col->addWidget(t);
    // Without a body text the gap is left out too, so the icon and title stay centred as a group.
    if (!body.isEmpty()) {
        col->addSpacing(4);
        auto* b = styledText(body, QlText::small(), this);
        b->setHAlign(Qt::AlignHCenter);
        col->addWidget(b);
    }
}

// A button without a callback or with busy set is disabled: it gets the faded fill and passes no
// callback on, so a second tap cannot start the action again while it runs. busy also puts a
// spinner in place of the icon and label. Both flags are read from the arguments before onTap is
// moved away at the end.
QcPrimaryButton::QcPrimaryButton(const QString& label, std::function<void()> onTap, bool busy,
    std::optional<Glyph> icon, QColor color, QWidget* parent)
    : QWidget(parent)
    , _enabled(onTap && !busy)
    , _showsLabel(!busy)
{
    // White text over the colour: the theme's saturated fill of it (a dark theme's status
    // word is pale).
    const QColor fill = app::colmera::fillUnderWhite(color);
    _bg = _enabled ? fill : app::colmera::withOpacity(fill, 0.5);
    setFixedHeight(50);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    row->addStretch(1);
    if (busy) {
        row->addWidget(new platform::ui::Spinner(ql::white, 20, 2, content));
    } else {
        if (icon)
            row->addWidget(new GlyphWidget(*icon, ql::white, 18, content), 0, Qt::AlignVCenter);
        auto* t = styledText(label, QlText::body(ql::white, QFont::Bold), content);
        t->setWrap(false);
        row->addWidget(t, 0, Qt::AlignVCenter);
    }
    // The stretch here matches the one at the start of the row; the two keep the content centred
    // while the button spans the full width.
    row->addStretch(1);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new Tappable(content, _enabled ? std::move(onTap) : std::function<void()>(), 12));
}

void QcPrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_bg);
    // The fill is painted on the button itself, beneath the Tappable child that covers it, with
    // the same radius of 12 that the Tappable receives.
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

QcSecondaryButton::QcSecondaryButton(const QString& label, std::function<void()> onTap,
    std::optional<Glyph> icon, QColor color, bool compact, QWidget* parent)
    : QWidget(parent)
{
    // Read before onTap is moved into the Tappable below, since a moved-from function no longer
    // tells whether there was a callback. Without one the border, icon and label turn to the
    // scheme's neutral colours.
    const bool active = bool(onTap);
    _border = active ? app::colmera::withOpacity(color, 0.5) : app::colmera::scheme().line;
    _labelColor = active ? color : app::colmera::scheme().mutedText;
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(compact ? QMargins(12, 6, 12, 6) : QMargins(16, 12, 16, 12));
    row->setSpacing(6);
    if (icon)
        row->addWidget(new GlyphWidget(
            *icon, active ? color : app::colmera::scheme().mutedText, compact ? 14 : 16, content));
    const app::TextStyle ts
        = compact ? QlText::caption(_labelColor, QFont::Bold) : QlText::small(_labelColor, QFont::Bold);
    auto* t = styledText(label, ts, content);
    t->setWrap(false);
    row->addWidget(t);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new Tappable(content, std::move(onTap), 8));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QcSecondaryButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(_border, 1));
    p.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so half its width falls outside. Pulling the box in by 0.5
    // keeps the line within the widget: at a width of 40 the path runs from 0.5 to 39.5 and the
    // stroke from 0 to 40.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

QcActionBar::QcActionBar(QWidget* child, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    // The top margin is one more than the bottom because paintEvent draws a line of height 1 along
    // the top edge; the child then has 12 clear on both sides.
    row->setContentsMargins(16, 13, 16, 12);
    child->setMaximumWidth(720);
    // The child takes the room first through its stretch of 1, and the outer stretches get only
    // what its maximum leaves. In a bar 1000 wide, 968 remain inside the margins; the child takes
    // 720 and each side 124.
    row->addStretch(0);
    row->addWidget(child, 1);
    row->addStretch(0);
}

void QcActionBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), app::colmera::scheme().page);
    p.fillRect(QRect(0, 0, width(), 1), app::colmera::scheme().line);
}

QcAddButton::QcAddButton(std::function<void()> onTap, const QString& label, QWidget* parent)
    : QWidget(parent)
{
    auto* content = new QWidget;
    auto* l = new QVBoxLayout(content);
    // The margins and the glyph add up to the fixed size set below: 9 + 22 + 9 = 40. Change them
    // together, or the plus no longer fits the disc.
    l->setContentsMargins(9, 9, 9, 9);
    l->addWidget(new GlyphWidget(Glyph::Plus, ql::white, 22, content));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new Tappable(content, std::move(onTap), 0, true));
    // The label is not drawn; it appears only as the tooltip.
    setToolTip(label);
    setFixedSize(40, 40);
}

void QcAddButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ql::deepGreen);
    p.drawEllipse(QRectF(rect()));
}

// Shows either a prompt with a camera disc or, over the photo, a small retake pill. The photo
// itself is drawn by paintEvent, so the child content stays transparent around the pill. Tapping
// anywhere on the slot runs the same callback in both states.
QcPhotoSlot::QcPhotoSlot(const QByteArray& bytes, std::function<void()> onTap, const QString& label,
    const QString& retakeLabel, qreal height, QWidget* parent)
    : QWidget(parent)
{
    // Bytes that do not decode leave _image null, so the slot then shows the prompt just as it
    // does for no bytes at all.
    if (!bytes.isEmpty())
        _image.loadFromData(bytes);
    setFixedHeight(qRound(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    if (_image.isNull()) {
        col->setContentsMargins(16, 0, 16, 0);
        col->setSpacing(8);
        col->addStretch(1);
        auto* disc = new platform::ui::Surface(content);
        disc->setCircle(true);
        disc->setFill(app::colmera::scheme().surface);
        disc->setFixedSize(48, 48);
        auto* dl = new QVBoxLayout(disc);
        dl->setContentsMargins(0, 0, 0, 0);
        dl->addWidget(
            new GlyphWidget(Glyph::Camera, app::colmera::scheme().green, 22, disc), 0, Qt::AlignCenter);
        col->addWidget(disc, 0, Qt::AlignHCenter);
        auto* t = styledText(label, QlText::small(app::colmera::scheme().ink, QFont::DemiBold), content);
        t->setHAlign(Qt::AlignHCenter);
        col->addWidget(t);
        col->addStretch(1);
    } else {
        col->setContentsMargins(0, 0, 8, 8);
        col->addStretch(1);
        auto* pill = new platform::ui::Surface(content);
        pill->setFill(ql::deepGreen);
        pill->setRadius(8);
        auto* pr = new QHBoxLayout(pill);
        pr->setContentsMargins(8, 4, 8, 4);
        pr->setSpacing(6);
        pr->addWidget(new GlyphWidget(Glyph::Camera, ql::white, 14, pill));
        auto* rt = styledText(retakeLabel, QlText::caption(ql::white, QFont::DemiBold), pill);
        rt->setWrap(false);
        pr->addWidget(rt);
        col->addWidget(pill, 0, Qt::AlignTrailing);
    }
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new Tappable(content, std::move(onTap), 12));
}

void QcPhotoSlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The inset is half of the thicker 1.5 outline, so the stroke stays inside the widget whether
    // or not there is a photo.
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath clip;
    clip.addRoundedRect(r, 12, 12);
    p.fillPath(clip, app::colmera::scheme().field);
    if (!_image.isNull()) {
        // Cover: scale to fill, crop the edges.
        const QSizeF s = QSizeF(_image.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
        p.save();
        p.setClipPath(clip);
        // The scaled size covers the slot and is centred on it, so the excess is cut equally on
        // opposite sides. A square photo in a 300 by 200 area scales to 300 by 300 and loses 50 at
        // the top and 50 at the bottom.
        p.drawImage(
            QRectF(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height()),
            _image);
        // The clip has to go before the outline is drawn; it follows the same path and would cut
        // off the outer half of the stroke.
        p.restore();
    }
    p.setPen(_image.isNull() ? QPen(app::colmera::scheme().strongLine, 1)
                             : QPen(app::colmera::scheme().green, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(clip);
}

// Offers the camera and the gallery and returns at once; the answer comes later through done, with
// nullopt when the sheet closes without a choice. The returned pointer is valid only until the
// sheet closes, because the sheet deletes itself then.
platform::ui::BottomSheet* showQcSourceSheet(QWidget* context, const QString& cameraLabel,
    const QString& galleryLabel, const QString& title,
    std::function<void(std::optional<platform::pickers::ImageSource>)> done)
{
    using platform::pickers::ImageSource;
    auto* sheet = new platform::ui::BottomSheet(context, 0.9);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setTopRadius(20);
    sheet->setObjectName(QStringLiteral("qcSourceSheet"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 8);
    col->setSpacing(0);
    col->addWidget(styledText(title, QlText::heading(), content));
    col->addSpacing(8);
    auto option = [&](Glyph g, const QString& label, ImageSource source, const char* name) {
        auto* body = new QWidget;
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 12, 0, 12);
        row->setSpacing(16);
        row->addWidget(new GlyphWidget(g, app::colmera::scheme().green, 24, body));
        row->addWidget(styledText(label, QlText::body(), body), 1);
        auto* tap = new Tappable(
            body, [sheet, source] { sheet->finishWith(QVariant::fromValue(int(source))); }, 0);
        tap->setObjectName(QLatin1String(name));
        return tap;
    };
    col->addWidget(option(Glyph::Camera, cameraLabel, ImageSource::Camera, "sourceCamera"));
    col->addWidget(new QlDivider(0));
    col->addWidget(option(Glyph::Gallery, galleryLabel, ImageSource::Gallery, "sourceGallery"));
    sheet->setContent(content);
    QObject::connect(sheet, &QDialog::finished, sheet, [sheet, done](int) {
        if (!done)
            return;
        const QVariant v = sheet->value();
        // The test is for a valid variant and not for a number other than zero, so a source whose
        // enum value is 0 still counts as a choice.
        done(v.isValid() ? std::optional<ImageSource>(ImageSource(v.toInt())) : std::nullopt);
    });
    sheet->open();
    return sheet;
}

namespace {
// Pans with the mouse and zooms with the wheel between 1x and 5x of the fitted size.
class PhotoView : public QGraphicsView {
public:
    explicit PhotoView(QWidget* parent)
        : QGraphicsView(parent)
    {
        // The view does not own a scene passed to setScene, so the scene gets the view as its
        // parent and goes with it.
        setScene(new QGraphicsScene(this));
        setBackgroundBrush(Qt::black);
        setFrameShape(QFrame::NoFrame);
        setDragMode(QGraphicsView::ScrollHandDrag);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setRenderHint(QPainter::SmoothPixmapTransform);
    }
    void setImage(const QPixmap& pm)
    {
        scene()->clear();
        scene()->addPixmap(pm);
        // The scene rectangle is set to the pixmap's own bounds, because fit scales to that
        // rectangle and dragging is limited by it.
        scene()->setSceneRect(pm.rect());
        fit();
    }
    qreal zoom() const { return _zoom; }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QGraphicsView::resizeEvent(e);
        fit();
    }
    void wheelEvent(QWheelEvent* e) override
    {
        // A wheel step up multiplies by 1.25 and a step down by 0.8, which undo each other until a
        // limit is met. From 1 the seventh step up gives about 4.77, and the eighth would give
        // 5.96 but stops at 5.
        const qreal next = std::clamp(_zoom * (e->angleDelta().y() > 0 ? 1.25 : 0.8), 1.0, 5.0);
        // scale multiplies the transform already in place, so it gets the ratio of new to old
        // zoom: from 4.77 to 5 that is about 1.05. At a limit the ratio is 1 and nothing moves.
        scale(next / _zoom, next / _zoom);
        _zoom = next;
    }

private:
    // Makes the fitted size the new 1x, so the transform and _zoom have to be reset together.
    // resizeEvent calls this too, so a resize of the view discards the current zoom.
    void fit()
    {
        if (scene()->items().isEmpty())
            return;
        resetTransform();
        fitInView(scene()->sceneRect(), Qt::KeepAspectRatio);
        _zoom = 1;
    }
    qreal _zoom = 1;
};
} // namespace

namespace {
// Fetches the photo through the application's one HTTP client; any failure shows the
// broken-image mark. Started without awaiting, so it catches everything itself.
QCoro::Task<void> loadPhoto(QUrl address, QPointer<QStackedLayout> pages, PhotoView* view, QWidget* broken)
{
    try {
        platform::http::HttpRequest request;
        request.url = address;
        const platform::http::HttpResponse response
            = co_await platform::backend::BackendClient::instance().transport().send(request);
        // The dialog may have been closed during the request. view and broken are raw pointers
        // that live under the same page widget as the layout, so a null pages means they must not
        // be touched either.
        if (!pages)
            co_return;
        QPixmap pm;
        // A status in the 200 range is not enough: a body that is no readable image falls through
        // to the broken mark, as other statuses and exceptions do.
        if (response.status >= 200 && response.status < 300 && pm.loadFromData(response.body)) {
            view->setImage(pm);
            pages->setCurrentWidget(view);
            co_return;
        }
    } catch (...) {
    }
    if (pages)
        pages->setCurrentWidget(broken);
}
} // namespace

// Opens the viewer at once and fills it from one of two routes: a local or resource image is
// loaded before the dialog opens, an https one arrives later while the spinner shows. The spinner
// page is added first, which makes it the current page until a result replaces it. done runs when
// the dialog finishes, also after a failed load. The returned pointer is valid only until the
// dialog closes.
QDialog* showQcPhoto(QWidget* context, const QString& url, std::function<void()> done)
{
    // Black over the whole window, drawn inside it.
    auto* dialog = new platform::ui::OverlayDialog(context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("qcPhotoViewer"));
    dialog->setBarrierColor(Qt::black);
    dialog->setBarrierDismissible(false);
    auto* stack = new QStackedLayout(dialog);
    // Both layers have to be visible together, the photo pages and the strip with the close
    // button. The inner stack keeps its default mode and shows one page at a time.
    stack->setStackingMode(QStackedLayout::StackAll);

    auto* pages = new QWidget(dialog);
    auto* pagesStack = new QStackedLayout(pages);
    auto* loading = new QWidget;
    auto* ll = new QVBoxLayout(loading);
    ll->addWidget(new platform::ui::Spinner(ql::white, 36, 4, loading), 0, Qt::AlignCenter);
    loading->setMinimumHeight(320);
    auto* broken = new QWidget;
    broken->setObjectName(QStringLiteral("photoBroken"));
    auto* bl = new QVBoxLayout(broken);
    bl->addWidget(new GlyphWidget(Glyph::BrokenImage, app::colmera::withOpacity(ql::white, 0.38), 36, broken),
        0, Qt::AlignCenter);
    broken->setMinimumHeight(200);
    auto* view = new PhotoView(pages);
    pagesStack->addWidget(loading);
    pagesStack->addWidget(broken);
    pagesStack->addWidget(view);
    stack->addWidget(pages);

    auto* overlay = new QWidget(dialog);
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* ol = new QHBoxLayout(overlay);
    ol->setContentsMargins(4, 4, 4, 4);
    ol->addStretch(1);
    auto* close = new QToolButton(overlay);
    close->setObjectName(QStringLiteral("photoClose"));
    close->setIcon(platform::ui::glyphIcon(Glyph::Close, ql::white, 24));
    close->setIconSize(QSize(24, 24));
    close->setAutoRaise(true);
    close->setStyleSheet(QStringLiteral("QToolButton{background:transparent;border:none;padding:8px;}"));
    QObject::connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    ol->addWidget(close, 0, Qt::AlignTop);
    // The stack gives its layers the full area, but the fixed height holds this one to a strip at
    // the top, so drags and wheel steps below it reach the photo.
    overlay->setFixedHeight(56);
    stack->addWidget(overlay);
    // pages is the stack's current widget; raising the strip puts the close button above it so
    // that it can be seen and clicked.
    overlay->raise();

    QObject::connect(dialog, &QDialog::finished, dialog, [done](int) {
        if (done)
            done();
    });

    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    // Only https, file and qrc go on. Another scheme, or an address with none such as "photo.jpg",
    // shows the broken mark without sending a request.
    if (!address.isValid()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("file")
            && scheme != QLatin1String("qrc"))) {
        pagesStack->setCurrentWidget(broken);
    } else if (scheme == QLatin1String("file") || scheme == QLatin1String("qrc")) {
        // QPixmap reads resources by a path that starts with a colon, so "qrc:/img/a.png" is
        // turned into ":/img/a.png"; a file address becomes a plain local path.
        QPixmap pm(
            scheme == QLatin1String("qrc") ? QStringLiteral(":") + address.path() : address.toLocalFile());
        if (pm.isNull()) {
            pagesStack->setCurrentWidget(broken);
        } else {
            view->setImage(pm);
            pagesStack->setCurrentWidget(view);
        }
    } else {
        // The task runs on after this call returns, so the dialog opens while the request is
        // pending. The layout goes in as a QPointer because the dialog may be gone when the answer
        // comes.
        loadPhoto(address, QPointer<QStackedLayout>(pagesStack), view, broken);
    }
    dialog->open();
    return dialog;
}

} // namespace core
