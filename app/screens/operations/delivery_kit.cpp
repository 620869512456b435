/*
 * Builds the small widgets that the delivery screens share: panels, badges, chips, buttons, label
 * and value rows, scrolling lists and bottom sheets. Most are free functions that read the current
 * colour scheme, style a Qt widget and return it for the caller to place. Two classes paint
 * themselves instead: DlvPanel, which also forms the ground of dlvPill, and DlvPayBadge. Several
 * functions set object names, some given by the caller, by which the widgets can be found again.
 * dlvRowList builds on the page that dlvList lays out, so those two must change together.
 */
#include "app/screens/operations/delivery_kit.h"

#include "app/screens/operations/ops_widgets.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/flat_looks.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

QColor dlvCardBlue()
{
    return colmera::info;
}

QColor dlvAmber()
{
    return colmera::warning;
}

void dlvPaintField(QWidget* field)
{
    // A dark scheme uses its own field colour; a light one always gets the paper colour, whatever
    // its field colour is.
    const auto& s = colmera::scheme();
    const QColor ground = s.dark ? s.field : colmera::paper;
    paintField(field,
        { .kinds = QStringLiteral("QLineEdit,QPlainTextEdit"), .ground = ground, .ink = s.ink, .radius = 10,
            .padding = QStringLiteral("8px 10px"), .extra = QStringLiteral("font-size:14px;") });
}

platform::ui::TextBlock* dlvText(
    const QString& s, qreal size, int weight, const QColor& colour, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, colour), parent);
}

DlvPanel::DlvPanel(QColor fill, QColor outline, qreal radius, QWidget* parent)
    : QWidget(parent)
    , _fill(std::move(fill))
    , _outline(std::move(outline))
    , _radius(radius)
{
}

void DlvPanel::setOutline(const QColor& outline)
{
    _outline = outline;
    // Nothing else asks for a repaint when the outline changes, so without this call the old
    // border could stay on screen.
    update();
}

void DlvPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An invalid colour means no border at all; dlvPill relies on this by passing an empty QColor.
    p.setPen(_outline.isValid() ? QPen(_outline, 1) : Qt::NoPen);
    p.setBrush(_fill);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole stroke inside the
    // widget. At 100 by 40 the path runs from 0.5 to 99.5 and from 0.5 to 39.5; without the inset
    // the outer half of the line would be clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
}

DlvPayBadge::DlvPayBadge(bool cash, QWidget* parent)
    : QWidget(parent)
    , _cash(cash)
{
    // The painting uses fixed coordinates made for this size, so a new size means new numbers in
    // paintEvent.
    setFixedSize(38, 38);
}

void DlvPayBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = _cash ? colmera::success : dlvCardBlue();
    p.setPen(Qt::NoPen);
    p.setBrush(colmera::withOpacity(c, 0.14));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    p.setPen(QPen(c, 1.8));
    p.setBrush(Qt::NoBrush);
    // Centred in the 38 px square: 9 + 20 + 9 across and 12 + 14 + 12 down. Cash and card share
    // this outline and differ in colour and in what is drawn inside it.
    const QRectF note(9, 12, 20, 14);
    p.drawRoundedRect(note, 2.5, 2.5);
    // Cash gets a ring in the middle, drawn with the pen still set. The card stripe is a plain
    // fill, so its pen is switched off first; otherwise the stroke would thicken the 2.6 px band.
    if (_cash) {
        p.drawEllipse(note.center(), 3.2, 3.2);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(note.left(), note.top() + 3, note.width(), 2.6));
    }
}

QPushButton* dlvChip(const QString& label, DlvChipLook look, std::function<void()> onTap, QWidget* parent)
{
    // A button label takes "&" as a shortcut mark: "Food & Drinks" stays as written.
    auto* b = new QPushButton(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")), parent);
    b->setCursor(Qt::PointingHandCursor);
    const auto& s = colmera::scheme();
    // These are the colours of the Plain look, which is why its case below is empty; every other
    // look replaces all three and the weight.
    QColor fill = s.raised, ink = s.ink, border = s.line;
    QString weight = QStringLiteral("500");
    switch (look) {
    case DlvChipLook::Plain:
        break;
    case DlvChipLook::Filled:
        fill = colmera::accent;
        ink = colmera::white;
        border = fill;
        weight = QStringLiteral("700");
        break;
    case DlvChipLook::Outlined:
        fill = colmera::withOpacity(colmera::accent, 0.10);
        ink = s.dark ? colmera::accentOnDark : colmera::accent;
        border = colmera::accent;
        weight = QStringLiteral("700");
        break;
    case DlvChipLook::Tinted:
        fill = colmera::withOpacity(colmera::accent, 0.20);
        ink = s.dark ? colmera::accentOnDark : colmera::accent;
        border = colmera::withOpacity(colmera::accent, 0.5);
        weight = QStringLiteral("700");
        break;
    }
    paintChip(b, fill, ink, border, 15,
        QStringLiteral("padding:0px 14px;font-weight:%1;min-height:0px;").arg(weight));
    b->setFixedHeight(32);
    // Chips are rebuilt on a choice: a focused one going away would scroll its page.
    b->setFocusPolicy(Qt::NoFocus);
    // An empty callback leaves a chip that does nothing when clicked. The chip itself is the
    // connection's context, so the callback is released with it.
    if (onTap)
        QObject::connect(b, &QPushButton::clicked, b, [onTap = std::move(onTap)] { onTap(); });
    return b;
}

QWidget* dlvScrollRow(const QList<QWidget*>& chips, const QString& name)
{
    auto* scroll = platform::ui::clearScrollArea(nullptr);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Chips of 32 px with the 6 px margins above and below need 44 px, which fits in this height.
    // A change to the chip height in dlvChip has to be matched here.
    scroll->setFixedHeight(46);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(8);
    for (QWidget* c : chips)
        h->addWidget(c);
    // The stretch takes up the spare width, so a few chips stay together at the start of the row
    // instead of spreading out.
    h->addStretch();
    // The scroll area owns the row from here on, and through it the chips. The area itself has no
    // parent yet, so the caller must place it in a layout or delete it.
    scroll->setWidget(row);
    return scroll;
}

QPushButton* dlvButton(const QString& label, bool primary, QWidget* parent)
{
    // Unlike in dlvChip, the label is passed on unchanged, so a caller who wants a visible "&" has
    // to double it.
    auto* b = new QPushButton(label, parent);
    b->setCursor(Qt::PointingHandCursor);
    const auto& s = colmera::scheme();
    if (primary)
        paintSolidButton(b, colmera::accent.name(), 12, QStringLiteral("padding:11px 18px;font-weight:700;"),
            s.raised.name(), s.mutedText.name());
    else
        paintOutline(b, s.dark ? colmera::accentOnDark : colmera::accent, 12,
            QStringLiteral("padding:10px 18px;font-weight:700;"), 1, s.mutedText);
    b->setFixedHeight(44);
    return b;
}

QWidget* dlvPill(const QString& label, const QColor& colour, QWidget* parent)
{
    auto* w = new DlvPanel(colmera::withOpacity(colour, 0.16), QColor(), 9, parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(8, 3, 8, 3);
    auto* t = dlvText(label, 11, QFont::Bold, colour, w);
    t->setObjectName(QStringLiteral("pillText"));
    h->addWidget(t);
    // Keeps the pill at the size of its text; a layout would otherwise be free to stretch the
    // coloured ground.
    w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return w;
}

QWidget* dlvKv(const QString& label, const QString& value, QWidget* parent, const QColor& valueColour)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 3, 0, 3);
    h->addWidget(dlvText(label, 13, QFont::Normal, colmera::scheme().mutedText, w));
    h->addStretch();
    // An invalid valueColour falls back to the scheme's normal ink.
    auto* v = dlvText(value, 13, QFont::Bold, valueColour.isValid() ? valueColour : colmera::scheme().ink, w);
    v->setObjectName(QStringLiteral("kvValue"));
    h->addWidget(v);
    return w;
}

QWidget* dlvDivider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // HexArgb keeps the alpha of the line colour; the default form of name() would drop it and
    // turn a translucent line opaque.
    paintRoundedFill(line, colmera::scheme().line.name(QColor::HexArgb), 0);
    return line;
}

QWidget* dlvEmpty(const QString& message, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    // Equal stretches above and below hold the message in the vertical middle of whatever height
    // the widget gets.
    col->addStretch();
    auto* t = dlvText(message, 14, QFont::DemiBold, colmera::scheme().mutedText, w);
    t->setObjectName(QStringLiteral("emptyText"));
    t->setWrap(true);
    t->setHAlign(Qt::AlignHCenter);
    col->addWidget(t);
    col->addStretch();
    return w;
}

QWidget* dlvList(const QList<QWidget*>& cards, const QString& name)
{
    auto* scroll = platform::ui::clearScrollArea(nullptr);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    // The 80 px at the bottom let the last card scroll up well clear of the lower edge.
    v->setContentsMargins(0, 0, 0, 80);
    v->setSpacing(8);
    for (QWidget* c : cards)
        v->addWidget(c);
    // Keeps a short list at the top with its cards at their natural height. dlvRowList expects
    // this stretch to be the last item of the column.
    v->addStretch();
    scroll->setWidget(page);
    return scroll;
}

QWidget* dlvRowList(Rows rows, std::function<QWidget*(int, const Json&)> card, const QString& name)
{
    // Both casts are unchecked and hold only while dlvList returns a scroll area whose page has a
    // QVBoxLayout.
    QScrollArea* scroll = static_cast<QScrollArea*>(dlvList({}, name));
    auto* v = static_cast<QVBoxLayout*>(scroll->widget()->layout());
    // The rows move into shared storage held by the card builder, so they outlive this function
    // when a card is built later. The Json reference given to card points into that storage; code
    // that needs the row for longer should copy it.
    auto kept = std::make_shared<const Rows>(std::move(rows));
    // Before the closing stretch: the list takes its place in the page's column.
    delete v->takeAt(v->count() - 1);
    pageListAsSeen(scroll, v, int(kept->size()),
        [kept, card = std::move(card)](int i, QWidget*) { return card(i, (*kept)[std::size_t(i)]); });
    // The closing stretch goes back in after the list, so the cards stay at the top as in dlvList.
    v->addStretch();
    return scroll;
}

platform::ui::BottomSheet* dlvSheet(QWidget* host, const QString& name, qreal maxFraction)
{
    // The sheet belongs to the host's whole window, not to the host widget alone, so host must not
    // be null.
    auto* sheet = new platform::ui::BottomSheet(host->window(), maxFraction);
    sheet->setObjectName(name);
    // The sheet deletes itself when closed, so a caller that keeps the pointer past that moment
    // needs a QPointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setPanelColor(colmera::scheme().surface);
    sheet->setTopRadius(20);
    return sheet;
}

} // namespace app
