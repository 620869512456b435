/*
 * Builds the bottom sheets that show one activity event or a group of them. Both open functions
 * look up a module style and an optional destination from the event's fields, fill a column with a
 * header and a card, and hand it to openSheet, which wraps it in a draggable sheet, adds the
 * button and opens it. In a group the first event decides the style and destination for the whole
 * sheet. Tapping a group row opens the single-event sheet on the same host, so the two paths meet
 * there.
 */
#include "app/widgets/nav/activity_event_sheet.h"

#include "app/core/widgets/tappable.h"
#include "app/l10n/language.h"
#include "app/l10n/translations.h"
#include "app/navigation/screen_registry.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/values.h"
#include "app/widgets/app_card.h"
#include "app/widgets/nav/shell_icon_tile.h"
#include "app/widgets/nav/shell_icons.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/mirror.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {
namespace activity_event_sheet_local {

// A draggable sheet over `host`'s window whose content is one scrolling column.
platform::ui::DraggableSheet* makeSheet(
    QWidget* host, qreal initial, qreal maxFraction, const char* name, QWidget* column)
{
    auto* sheet = new platform::ui::DraggableSheet(host, initial, 0.40, maxFraction);
    sheet->setObjectName(QLatin1String(name));
    // The sheet deletes itself once closed, so whoever keeps the returned pointer past that moment
    // needs a QPointer, as openButton does.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setPanelColor(colmera::scheme().page);
    auto* area = platform::ui::clearScrollArea();
    // The column has no parent until the scroll area takes it over here. Its layout must already
    // be installed by then, which columnOf has done.
    area->setWidget(column);
    sheet->setContent(area);
    return sheet;
}

QVBoxLayout* columnOf(QWidget* column)
{
    // Constructing the layout with the column installs it, which is how openSheet can fetch it
    // again through column->layout().
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(20, 4, 20, 24);
    col->setSpacing(14);
    return col;
}

// Icon tile, heading and the coloured line under it.
QHBoxLayout* header(
    const ActivityModuleStyle& style, const QString& title, const QString& subtitle, QWidget* parent)
{
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(activityModuleTile(style, 44, parent), 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    auto* heading = styledText(title, TextStyle::of(17, QFont::Bold, colmera::scheme().ink), parent);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    heading->setWrap(true);
    names->addWidget(heading);
    // With no subtitle the label is left out altogether, so the heading does not carry an empty
    // line and its spacing.
    if (!subtitle.isEmpty()) {
        auto* sub = styledText(subtitle, TextStyle::of(12.5, QFont::DemiBold, style.color), parent);
        sub->setObjectName(QStringLiteral("sheetSubtitle"));
        sub->setMaxLines(2);
        names->addWidget(sub);
    }
    head->addLayout(names, 1);
    return head;
}

// "Open <destination>" in the module colour: closes the sheet, then pushes the screen on
// the host's navigator.
// A filled button with a forward arrow before its text, both centred; the arrow points
// to the end edge in either direction.
class ActivityOpenButton : public QPushButton {
public:
    ActivityOpenButton(const QString& text, const QColor& fill, QWidget* parent)
        : QPushButton(text, parent)
        , _fill(fill)
    {
        setFont(TextStyle::of(15, QFont::Bold, colmera::white).font(font()));
        setMinimumHeight(50);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // This override replaces the style's own drawing, so the pressed look has to be made here:
        // a darker fill while the button is down.
        p.setBrush(isDown() ? _fill.darker(115) : _fill);
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int textWidth = fontMetrics().horizontalAdvance(text());
        // Icon (18), gap (8) and text are centred as one block. In a button 300 wide with text 100
        // wide, total is 126 and start is 87, so the icon spans 87 to 105 and the text begins at
        // 113, which is start + 26. Both rectangles are worked out left to right and then passed
        // through the mirror, so a change to the icon size or gap must also change the 26 below.
        const qreal total = 18 + 8 + textWidth;
        const qreal start = (width() - total) / 2.0;
        const platform::ui::Mirror m(rtl, width());
        const QRectF icon = m.rect(QRectF(start, (height() - 18) / 2.0, 18, 18));
        platform::ui::paintGlyph(p, icon, platform::ui::Glyph::Forward, colmera::white, rtl);
        p.setPen(colmera::white);
        p.setFont(font());
        // The text rectangle is one unit wider than the measured width, as that width is a rounded
        // whole number and drawText clips to its rectangle.
        p.drawText(m.rect(QRectF(start + 26, 0, textWidth + 1, height())), Qt::AlignCenter, text());
    }

private:
    QColor _fill;
};

QPushButton* openButton(const ActivityModuleStyle& style, const ActivityDestination& destination,
    platform::ui::DraggableSheet* sheet, QWidget* host, QWidget* parent)
{
    auto* go = new ActivityOpenButton(
        app::tr(QStringLiteral("Open")) + QLatin1Char(' ') + app::tr(destination.label), style.color, parent);
    go->setObjectName(QStringLiteral("openRecord"));
    // The click may come after the host or the sheet has been destroyed; a QPointer then reads as
    // null and that step is skipped.
    QPointer<QWidget> target(host);
    QPointer<platform::ui::DraggableSheet> guard(sheet);
    // Copied because the handler outlives this call, while the destination is only a reference to
    // the caller's object.
    const QString screen = destination.screen;
    QObject::connect(go, &QPushButton::clicked, go, [target, guard, screen] {
        if (guard)
            guard->finishWith(QStringLiteral("open"));
        // Tested after the sheet has been finished, so a host that went away during that step is
        // not used.
        if (target)
            openScreenNamed(target, screen);
    });
    return go;
}

// Filled by position at the call sites, so the order of the fields matters: { 0.62, 0.90,
// "activityEventSheet" } sets the starting fraction, the largest fraction and the object name.
struct SheetSize {
    qreal initial;
    qreal max;
    const char* name;
};

// Ends a sheet's column with the "Open" button when there is a destination, and opens
// the sheet over the host's window.
platform::ui::DraggableSheet* openSheet(QWidget* host, const SheetSize& size, QWidget* column,
    const ActivityModuleStyle& style, const std::optional<ActivityDestination>& destination)
{
    // The cast is unchecked: the column must carry the QVBoxLayout that columnOf gave it, and any
    // other layout type would be undefined behaviour.
    auto* col = static_cast<QVBoxLayout*>(column->layout());
    // The sheet has to exist before the button is made, because the button's click handler
    // finishes it.
    auto* sheet = makeSheet(host, size.initial, size.max, size.name, column);
    if (destination)
        col->addWidget(openButton(style, *destination, sheet, host, column));
    // The stretch goes in last, below the button, so spare height gathers at the bottom and short
    // content stays at the top.
    col->addStretch();
    sheet->open();
    return sheet;
}

QWidget* detailCard(const QList<ActivityDetailRow>& rows, QWidget* parent)
{
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    for (const ActivityDetailRow& r : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        auto* label
            = styledText(r.label, TextStyle::of(12.5, QFont::Medium, colmera::scheme().mutedText), box);
        label->setObjectName(QStringLiteral("kvLabel"));
        // One fixed width for the labels makes the values start at the same edge in successive
        // rows; long values wrap in the remaining width.
        label->setFixedWidth(116);
        line->addWidget(label, 0, Qt::AlignTop);
        auto* value = styledText(r.value, TextStyle::of(13.5, QFont::DemiBold, colmera::scheme().ink), box);
        value->setObjectName(QStringLiteral("kvValue"));
        value->setWrap(true);
        line->addWidget(value, 1);
        col->addLayout(line);
    }
    AppCard::Options o;
    o.padding = QMargins(16, 14, 16, 14);
    auto* card = new AppCard(box, o, parent);
    card->setObjectName(QStringLiteral("activityDetails"));
    return card;
}

QWidget* groupRow(const Json& event, QWidget* host, QWidget* parent)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(14, 12, 14, 12);
    h->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString subject = activitySubjectOf(event);
    // The subject is preferred because the sheet's header already shows the title of the first
    // event; the row's own title stands in when there is no subject.
    auto* main = styledText(subject.isEmpty() ? rowText(event, "title") : subject,
        TextStyle::of(14, QFont::DemiBold, colmera::scheme().ink), row);
    main->setObjectName(QStringLiteral("groupRowMain"));
    main->setMaxLines(1);
    texts->addWidget(main);
    // Trimming serves only the test, so a description of blanks adds no line, while other text is
    // shown with its spaces as stored.
    if (const QString d = rowText(event, "description"); !d.trimmed().isEmpty()) {
        auto* desc = styledText(d, TextStyle::of(12.5, QFont::Normal, colmera::scheme().secondaryText), row);
        desc->setMaxLines(1);
        texts->addWidget(desc);
    }
    h->addLayout(texts, 1);
    h->addWidget(
        new platform::ui::GlyphWidget(platform::ui::Glyph::ChevronEnd, colmera::scheme().mutedText, 16, row));
    // The handler keeps a guarded host and its own copy of the event, so it does not depend on the
    // group passed in still existing when the row is tapped.
    QPointer<QWidget> target(host);
    auto* tap = new core::Tappable(
        row,
        [target, event] {
            // The new sheet is opened on the host, not on the group sheet, and nothing here closes
            // the group sheet first.
            if (target)
                showActivityEventSheet(target, event);
        },
        0, false, parent);
    tap->setObjectName(QStringLiteral("groupRow"));
    tap->setCursor(Qt::PointingHandCursor);
    return tap;
}

} // namespace activity_event_sheet_local
using namespace activity_event_sheet_local;
} // namespace

QWidget* activityModuleTile(const ActivityModuleStyle& style, int size, QWidget* parent)
{
    // The tile's ground is the module colour at 12 % opacity, with the icon in the full colour on
    // top.
    return new ShellIconTile(style.icon, style.color, colmera::withOpacity(style.color, 0.12), size, parent);
}

platform::ui::DraggableSheet* openActivityEventSheet(QWidget* host, const Json& event)
{
    const ActivityModuleStyle& style = activityStyleOf(rowText(event, "module"));
    const QDateTime at = activityMoment(event);
    // When this holds no value, openSheet leaves the button out and the sheet only informs.
    const auto destination = activityDestinationFor(rowText(event, "record_table"));
    const bool arabic = app::isArabic();

    auto* column = new QWidget;
    auto* col = columnOf(column);
    QString subtitle = app::tr(style.label);
    // An event without a valid time shows the module label alone, with no trailing separator.
    if (at.isValid())
        subtitle += QStringLiteral(" · ") + activityRelTime(at);
    col->addLayout(header(style, activityTitleText(event), subtitle, column));
    if (const QString d = rowText(event, "description"); !d.trimmed().isEmpty()) {
        auto* desc = styledText(d, TextStyle::of(14, QFont::Normal, colmera::scheme().secondaryText), column);
        desc->setObjectName(QStringLiteral("sheetDescription"));
        desc->setWrap(true);
        col->addWidget(desc);
    }
    col->addWidget(detailCard(activityDetailRows(event, arabic), column));
    return openSheet(host, { 0.62, 0.90, "activityEventSheet" }, column, style, destination);
}

void showActivityEventSheet(QWidget* host, const Json& event)
{
    // The returned pointer can be dropped because the sheet deletes itself on closing.
    openActivityEventSheet(host, event);
}

platform::ui::DraggableSheet* openActivityGroupSheet(QWidget* host, const ActivityGroup& group)
{
    // Calling front() on an empty group would be undefined, so an empty object stands in; the
    // heading then counts 0 and the card holds no rows.
    const Json first = group.events.empty() ? Json::object() : group.events.front();
    const ActivityModuleStyle& style = activityStyleOf(rowText(first, "module"));
    const auto destination = activityDestinationFor(rowText(first, "record_table"));
    const QString summary = activityGroupSummary(group, app::isArabic());

    auto* column = new QWidget;
    auto* col = columnOf(column);
    // The heading joins the first event's title and the number of events, so three events give the
    // title followed by " · 3".
    col->addLayout(
        header(style, activityTitleText(first) + QStringLiteral(" · ") + QString::number(group.events.size()),
            summary, column));
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    bool firstRow = true;
    for (const Json& e : group.events) {
        // The rule goes before each row except the first, so three events get two rules and none
        // lies at the card's edges.
        if (!firstRow) {
            auto* rule = new QWidget(list);
            rule->setFixedHeight(1);
            // HexArgb writes the alpha into the colour text; the default name() would drop it and
            // draw a translucent line colour as solid.
            rule->setStyleSheet(
                QStringLiteral("background:%1;").arg(colmera::scheme().line.name(QColor::HexArgb)));
            rows->addWidget(rule);
        }
        firstRow = false;
        rows->addWidget(groupRow(e, host, list));
    }
    AppCard::Options o;
    o.padding = QMargins(0, 2, 0, 2);
    auto* card = new AppCard(list, o, column);
    card->setObjectName(QStringLiteral("groupEvents"));
    col->addWidget(card);
    return openSheet(host, { 0.70, 0.92, "activityGroupSheet" }, column, style, destination);
}

void showActivityGroupSheet(QWidget* host, const ActivityGroup& group)
{
    openActivityGroupSheet(host, group);
}

} // namespace app
