/*
 * Supplies the guest screens with shared building blocks: styled texts, pills, buttons, empty
 * states, page frames, scrolling lists, figure cards, form sheets and an insert that reports its
 * own failure. A screen sets up its frame once and then exchanges the body under it through
 * guestSwapBody, which guestListBody uses for its loading and its filled state alike. Functions
 * with a reference parameter write the new widget or layout into the caller's variable, while the
 * Qt parent owns the object. A form sheet takes two steps, the constructor and then finishForm,
 * with the fields added in between.
 */
#include "app/screens/crm/guest_kit.h"
#include "app/theme/area_colors.h"
#include "app/widgets/flat_looks.h"
#include "app/widgets/command_center_parts.h"

#include "app/core/widgets/top_bar_frame.h"
#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/utils/errors.h"
#include "app/widgets/app_card.h"
#include "app/widgets/card_list_page.h"
#include "app/widgets/placeholders.h"
#include "app/widgets/screen_scaffold.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/clear_scroll_area.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/refresh_action.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

platform::ui::TextBlock* guestText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

// Lightens five palette colours for a dark page, meaning one whose lightness is below 128 of 255;
// on a light page colours come back unchanged. The match is exact, so a palette colour must be
// passed in before its opacity or shade is altered.
QColor guestOnPage(const QColor& c)
{
    const bool dark = colmera::scheme().page.lightness() < 128;
    if (!dark)
        return c;
    // In Qt a factor of 165 makes the colour 65 percent brighter.
    if (c == colmera::info || c == colmera::danger || c == colmera::success || c == colmera::mutedText
        || c == colmera::warning)
        return c.lighter(165);
    return c;
}

// Runs the colour through guestOnPage itself, so callers pass the plain palette colour. The ground
// is the given fill on a light page, otherwise a 10 percent tint of the text colour.
QWidget* guestPill(const QString& s, const QColor& color, QWidget* parent, QColor fill)
{
    const QColor ink = guestOnPage(color);
    auto* label = new QLabel(parent);
    // Keeps QLabel from reading the text as markup, so a name such as "<b>" shows as typed.
    label->setTextFormat(Qt::PlainText);
    label->setText(s);
    // A fixed light ground is for light pages only; a dark page takes a tint of the text.
    const bool dark = colmera::scheme().page.lightness() < 128;
    const QColor ground = fill.isValid() && !dark ? fill : colmera::withOpacity(ink, 0.10);
    paintPill(label, ink.name(), cssColor(ground), 9, QStringLiteral("2px 8px"),
        QStringLiteral("font-size:11px;font-weight:600;"));
    // The text's width is the upper limit, so a layout with room to spare does not stretch the
    // pill.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QWidget* guestEmpty(const QString& symbol, const QString& title, const QString& line, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("emptyState"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(24, 32, 24, 32);
    col->setSpacing(8);
    col->setAlignment(Qt::AlignHCenter);
    // A radius of 32 on a 64 pixel square makes the badge a circle.
    col->addWidget(guestBadge(symbol, 64, 32, 26, false, box), 0, Qt::AlignHCenter);
    auto* t = guestText(title, 15, QFont::Bold, colmera::scheme().ink, box);
    t->setObjectName(QStringLiteral("emptyTitle"));
    t->setHAlign(Qt::AlignHCenter);
    col->addWidget(t);
    // An empty line adds no widget, which avoids a blank gap under the title.
    if (!line.isEmpty()) {
        auto* l = guestText(line, 12, QFont::Normal, colmera::scheme().mutedText, box);
        l->setHAlign(Qt::AlignHCenter);
        l->setWrap(true);
        col->addWidget(l);
    }
    return box;
}

// Writes the new input into the caller's pointer. The returned box owns it, so the pointer is
// valid just as long as the box lives.
QWidget* guestLabelledField(const QString& label, QLineEdit*& field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(guestText(label, 12, QFont::DemiBold, colmera::scheme().secondaryText, box));
    field = new QLineEdit(box);
    field->setMinimumHeight(40);
    col->addWidget(field);
    return box;
}

QPushButton* guestPrimaryButton(const QString& label, QWidget* parent)
{
    auto* b = new QPushButton(label, parent);
    b->setMinimumHeight(46);
    b->setCursor(Qt::PointingHandCursor);
    paintSolidButton(b, colmera::accent.name(), 10, QStringLiteral("font-weight:700;"),
        colmera::guestButtonOff.current().name());
    return b;
}

// The label is needed when work ends, because the busy state has replaced the button's text with
// "…"; while busy it is ignored. Disabling the button also stops a second click from starting the
// same work twice.
void guestSetBusy(QPushButton* button, bool busy, const QString& label)
{
    button->setEnabled(!busy);
    button->setText(busy ? QStringLiteral("…") : label);
}

// Returns the row around the button, not the button itself, which can be found by its object name.
// The stretch before it pushes the button to the trailing edge.
QWidget* guestFab(
    const QString& label, const QString& objectName, std::function<void()> onTap, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(16, 6, 16, 14);
    h->addStretch();
    auto* b = new QPushButton(QStringLiteral("+  ") + label, row);
    b->setObjectName(objectName);
    b->setMinimumHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    // Radius 22 is half the minimum height of 44, which gives round ends.
    paintSolidButton(b, colmera::accent.name(), 22, QStringLiteral("padding:0 20px;font-weight:700;"));
    QObject::connect(b, &QPushButton::clicked, row, [onTap = std::move(onTap)] {
        // Calling an empty std::function throws, so a button without an action just does nothing.
        if (onTap)
            onTap();
    });
    h->addWidget(b);
    return row;
}

// Returns the scroll area and hands back, through col, the layout of the page inside it; rows go
// into col, not into the area.
QWidget* guestScrollPage(QWidget* parent, QVBoxLayout*& col, const QString& objectName)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(objectName);
    area->setWidgetResizable(true);
    platform::ui::makeClearScrollArea(area);
    auto* page = new QWidget;
    col = new QVBoxLayout(page);
    col->setContentsMargins(16, 12, 16, 24);
    col->setSpacing(10);
    // The area takes ownership of the page. The layout has to be on the page by now, since Qt does
    // not show a scroll area's widget whose layout is added later; filling that layout afterwards
    // is fine.
    area->setWidget(page);
    return area;
}

// Replaces the caller's body widget and updates its pointer; a null next just removes the old
// body. The next widget must not be the current body, which is already queued for deletion by the
// time it would be inserted. Pointers to children of the old body must not be used afterwards.
void guestSwapBody(QVBoxLayout* host, QWidget*& body, QWidget* next, int stretch, int index)
{
    if (body) {
        host->removeWidget(body);
        body->hide();
        body->setParent(nullptr);
        // Deferred, because the swap may be started by a signal from a widget inside the old body,
        // which must survive until its handler has returned.
        body->deleteLater();
    }
    body = next;
    // Qt appends at a negative index. Where a footer stands below the body, a real index is needed
    // to keep the new body above it.
    if (body)
        host->insertWidget(index, body, stretch);
}

// Paints the given state without storing it, so the caller has to call this again for both buttons
// when a choice moves from one to the other.
void guestSetToggle(QPushButton* button, bool on, bool pill)
{
    const int radius = pill ? 16 : 10;
    const QString padding = pill ? QStringLiteral("padding:0 14px;") : QString();
    if (on)
        paintSolidButton(button, colmera::accent.name(), radius, padding + QStringLiteral("font-weight:700;"));
    else
        paintChip(button, colmera::scheme().surface, colmera::scheme().ink, colmera::scheme().strongLine, radius,
            padding);
}

// The button comes without text; the caller sets it to the current choice.
QPushButton* guestPickButton(platform::ui::Glyph glyph, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setMinimumHeight(40);
    b->setIcon(platform::ui::glyphIcon(glyph, colmera::scheme().mutedText, 16));
    setKindInkStyle(b, QColor(), QStringLiteral("text-align:left;padding:0 10px;"));
    return b;
}

QLabel* guestBadge(const QString& s, int size, int radius, int fontPx, bool bold, QWidget* parent, qreal tint)
{
    auto* badge = new QLabel(parent);
    badge->setTextFormat(Qt::PlainText);
    badge->setText(s);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(size, size);
    QString font;
    // A size of 0 or less adds no font size to the style.
    if (fontPx > 0)
        font += QStringLiteral("font-size:%1px;").arg(fontPx);
    if (bold)
        font += QStringLiteral("font-weight:700;");
    paintPill(badge, colmera::scheme().accent.name(), cssColor(colmera::withOpacity(colmera::accent, tint)), radius,
        QStringLiteral("0"), font);
    return badge;
}

QWidget* guestDivider(QWidget* parent, bool vertical)
{
    return ccDivider(parent, vertical);
}

// Has the same look as the caption in guestLabelledField, for inputs that are not a plain line
// edit.
platform::ui::TextBlock* guestFieldLabel(const QString& label, QWidget* parent)
{
    return guestText(label, 12, QFont::DemiBold, colmera::scheme().secondaryText, parent);
}

// Returns the column with the top bar already in it, so what the caller adds lands below the bar.
// An empty reload leaves the screen without a refresh action.
QVBoxLayout* guestScreenFrame(QWidget* screen, const QString& name, const QString& title,
    const QString& subtitle, std::function<void()> reload, QWidget* actions)
{
    screen->setObjectName(name);
    QVBoxLayout* col = screenColumn(screen);
    col->addWidget(new AppTopBar(title, subtitle, actions, screen));
    if (reload) {
        // A reload usually works on the screen, so it is skipped once the screen has been
        // destroyed.
        QPointer<QWidget> self(screen);
        screen->addAction(new platform::ui::RefreshAction(screen, [self, reload = std::move(reload)] {
            if (self)
                reload();
        }));
    }
    return col;
}

// Expects the page made by guestScrollPage, which is the scroll area itself. With another kind of
// widget the cast gives null, and the rows are all built at once.
void guestFeedRows(QVBoxLayout* col, QWidget* page, const Rows& rows, std::function<QWidget*(const Json&)> tile)
{
    auto* area = qobject_cast<QScrollArea*>(page);
    if (!area) {
        for (const Json& r : rows)
            col->addWidget(tile(r));
        return;
    }
    feedRowsAsSeen(area, col, rows, std::move(tile));
}

// Returns true when the list page was built and false while loading, when fill is not called and
// pointers it would set keep their old values. The page handed to fill is the scroll area, as
// guestFeedRows needs it.
bool guestListBody(QWidget* screen, QVBoxLayout* host, QWidget*& body, bool loading, const QString& name,
    const std::function<void(QVBoxLayout* col, QWidget* page)>& fill, int index)
{
    if (loading) {
        guestSwapBody(host, body, new LoadingWidget({}, screen), 1, index);
        return false;
    }
    QVBoxLayout* col = nullptr;
    QWidget* page = guestScrollPage(screen, col, name);
    // Filled before the swap, so the loading widget stays in place until the page is ready.
    fill(col, page);
    col->addStretch();
    guestSwapBody(host, body, page, 1, index);
    return true;
}

// Appends to the end of the host and does not remove an earlier button, so it should run once per
// host; a second call would add a second row.
void guestFooterFab(QVBoxLayout* host, QWidget*& fab, const QString& label, const QString& objectName,
    std::function<void()> onTap, QWidget* screen)
{
    fab = guestFab(label, objectName, std::move(onTap), screen);
    host->addWidget(fab);
}

QWidget* guestFigureCard(const QList<GuestFigure>& figures, int spacing)
{
    auto* inner = new QWidget;
    auto* h = new QHBoxLayout(inner);
    h->setContentsMargins(0, 0, 0, 0);
    // A negative spacing leaves the layout's default; 0 is a real value and closes the gaps.
    if (spacing >= 0)
        h->setSpacing(spacing);
    for (int i = 0; i < figures.size(); ++i) {
        const GuestFigure& f = figures[i];
        // Dividers stand between cells: three figures get two.
        if (i > 0)
            h->addWidget(guestDivider(inner, true));
        auto* cell = new QWidget(inner);
        auto* c = new QVBoxLayout(cell);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(2);
        // Made before the order is known. With a glyph the cell reads glyph, value, label; without
        // one it reads label, value, and the value is larger.
        auto* l = guestText(app::tr(f.label), 11, QFont::Normal, colmera::scheme().mutedText, cell);
        l->setHAlign(Qt::AlignHCenter);
        if (f.glyph)
            c->addWidget(
                new platform::ui::GlyphWidget(*f.glyph, colmera::scheme().accent, 18, cell), 0, Qt::AlignHCenter);
        else
            c->addWidget(l);
        auto* v = guestText(f.value, f.glyph ? 16 : 18, QFont::Bold, colmera::scheme().ink, cell);
        v->setObjectName(f.name);
        v->setHAlign(Qt::AlignHCenter);
        if (f.fit)
            v->setFitWidth(true);
        c->addWidget(v);
        if (f.glyph)
            c->addWidget(l);
        // Equal stretch shares the width evenly among the cells, while the dividers keep their
        // own.
        h->addWidget(cell, 1);
    }
    return new AppCard(inner);
}

// Returns a bare layout whose texts already belong to parent, so it has to be added to a layout of
// that same widget to be placed. Pass valueOut to change the value later, or null when it is
// fixed.
QVBoxLayout* guestEndFigure(const QString& value, qreal size, const QColor& color, const QString& caption,
    QWidget* parent, platform::ui::TextBlock** valueOut)
{
    auto* end = new QVBoxLayout;
    end->setSpacing(0);
    auto* v = guestText(value, size, QFont::Bold, color, parent);
    v->setHAlign(Qt::AlignTrailing);
    end->addWidget(v);
    auto* l = guestText(caption, 11, QFont::Normal, colmera::scheme().mutedText, parent);
    l->setHAlign(Qt::AlignTrailing);
    end->addWidget(l);
    if (valueOut)
        *valueOut = v;
    return end;
}

// Installs the layout on the page, which must not have one yet, because a widget takes a single
// layout.
QVBoxLayout* guestFormColumn(QWidget* page)
{
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(10);
    return col;
}

void guestDressSheet(platform::ui::BottomSheet* sheet, const QString& name)
{
    sheet->setObjectName(name);
    // The sheet deletes itself on closing, so code that goes on afterwards should hold it in a
    // QPointer, as guestInsert does.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setPanelColor(colmera::scheme().page);
}

// Prepares the page and its title but does not show the page in the sheet yet. Fields go into
// _form next, and finishForm then puts the page in place.
GuestFormSheet::GuestFormSheet(QWidget* anchor, qreal heightFraction, const QString& name, const QString& title)
    : platform::ui::BottomSheet(anchor, heightFraction)
{
    guestDressSheet(this, name);
    _page = new QWidget;
    _form = guestFormColumn(_page);
    _form->addWidget(guestText(title, 17, QFont::Bold, colmera::scheme().ink, _page));
}

// Call once, after the last field: the button goes to the end of the form, and this is where the
// page becomes the sheet's content. The returned button can be passed to guestSetBusy.
QPushButton* GuestFormSheet::finishForm(const QString& label, std::function<void()> onTap)
{
    auto* save = guestPrimaryButton(label, _page);
    save->setObjectName(QStringLiteral("saveButton"));
    _form->addWidget(save);
    QPointer<GuestFormSheet> self(this);
    connect(save, &QPushButton::clicked, this, [self, onTap = std::move(onTap)] {
        if (self && onTap)
            onTap();
    });
    setContent(new platform::ui::SheetScrollBody(_page));
    return save;
}

// Inserts one row and reports the outcome as a bool, so a backend error does not reach the caller
// as an exception. The parameters are copies because the coroutine outlives the call that started
// it.
QCoro::Task<bool> guestInsert(QPointer<QWidget> sheet, QString table, Json row, QString failure)
{
    try {
        co_await platform::backend::BackendClient::instance().from(table).insert(row).execute();
    } catch (...) {
        // Has to be taken inside the handler, where the exception is still the current one.
        const QString why = friendlyError(std::current_exception());
        // The sheet may have been closed while the insert ran; the message is then dropped, but
        // the result is still false.
        if (sheet)
            platform::ui::showSnackBar(sheet, failureLine(failure, why), colmera::danger);
        co_return false;
    }
    co_return true;
}

} // namespace app
