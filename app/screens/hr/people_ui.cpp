/*
 * Builds the texts, cards, tabs, sheets and fields that the people screens are put together from.
 * The functions hold no state; most texts pass through peopleText(), and the larger pieces are
 * made from the smaller ones, as a stat tile is a peopleCard() around two texts. Sheets are filled
 * in steps: peopleSheet() hands out a column, and the field functions append to it in call order.
 */
#include "app/screens/hr/people_ui.h"
#include "app/screens/hr/hr_kit.h"

#include "app/l10n/translations.h"
#include "app/theme/colmera_type.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/theme/text_style.h"
#include "app/utils/format.h"
#include "app/widgets/app_card.h"
#include "app/widgets/underline_tabs.h"
#include "app/core/widgets/number_field.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

platform::ui::TextBlock* peopleText(
    const QString& s, qreal size, int weight, const QColor& color, QWidget* parent)
{
    return styledText(s, TextStyle::of(size, weight, color), parent);
}

QString peopleLine(const QString& line)
{
    // U+200F is the invisible right-to-left mark: as the first strong character it sets the
    // direction of the whole line. An empty line stays empty, so a test for emptiness still works
    // on the result.
    return appIsArabic() && !line.isEmpty() ? QChar(0x200F) + line : line;
}

QString peopleMonthName(int month)
{
    // Only the month matters; the year and day merely complete a valid date. Month 2 becomes 1
    // February 2000, from which "MMM" keeps "Feb". A month outside 1 to 12 gives an invalid date.
    return fmtDate(QDateTime(QDate(2000, month, 1), QTime(12, 0)), QStringLiteral("MMM"));
}

platform::ui::TextBlock* peopleAvatar(
    const QString& initials, int side, qreal size, int radius, const QColor& fill, QWidget* parent)
{
    auto* avatar = peopleText(initials, size, QFont::Bold, colmera::white, parent);
    avatar->setFixedSize(side, side);
    avatar->setHAlign(Qt::AlignHCenter);
    // A painted text widget draws no style-sheet ground unless asked to.
    avatar->setAttribute(Qt::WA_StyledBackground);
    hrFillLook(avatar, fill, radius);
    return avatar;
}

QWidget* peopleCard(QWidget* child, QWidget* parent, std::function<void()> onTap, const QColor& edge)
{
    QWidget* inner = child;
    // The default `edge` is an invalid colour, which means no bar: the child then goes into the
    // card without the extra row.
    if (edge.isValid()) {
        inner = new QWidget;
        auto* row = new QHBoxLayout(inner);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto* bar = new QWidget(inner);
        bar->setFixedWidth(4);
        hrFillLook(bar, edge, 2);
        row->addWidget(bar);
        // Adding the child to the row's layout moves it under `inner`, so the card holds the bar
        // and the child as one widget.
        row->addWidget(child, 1);
    }
    AppCard::Options options;
    options.onTap = std::move(onTap);
    return new AppCard(inner, options, parent);
}

QWidget* peopleStat(const QString& value, const QString& label, const QColor& color, QWidget* parent,
    std::function<void()> onTap)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(4, 2, 4, 2);
    col->setSpacing(2);
    auto* v = peopleText(value, 20, QFont::Bold, color, w);
    v->setObjectName(QStringLiteral("statValue"));
    col->addWidget(v);
    auto* l = peopleText(label, 11, QFont::DemiBold, colmera::scheme().mutedText, w);
    l->setMaxLines(2);
    col->addWidget(l);
    // The value's colour is also passed as the edge, so a tile with a valid colour gets a matching
    // bar.
    QWidget* card = peopleCard(w, parent, std::move(onTap), color);
    // The name is built from the label as passed in: "Present" gives "stat:Present". Code that
    // looks a tile up by name depends on that exact text.
    card->setObjectName(QStringLiteral("stat:") + label);
    return card;
}

QWidget* peopleScroll(QWidget* page, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    // Lets the page follow the width of the view; without it the page would keep its own size. The
    // scroll area takes ownership of the page in setWidget().
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    return scroll;
}

QToolButton* peopleToolButton(
    platform::ui::Glyph glyph, const QString& tip, QWidget* parent, std::function<void()> onTap)
{
    auto* b = new QToolButton(parent);
    b->setToolTip(tip);
    b->setIcon(platform::ui::glyphIcon(glyph, colmera::scheme().ink, 18));
    b->setFixedSize(36, 36);
    b->setAutoRaise(true);
    // `onTap` must hold a function here, as it is called without a check.
    QObject::connect(b, &QToolButton::clicked, b, [onTap] { onTap(); });
    return b;
}

QTabBar* peopleTabs(const QStringList& labels, QWidget* parent)
{
    auto* tabs = new QTabBar(parent);
    tabs->setExpanding(true);
    tabs->setDrawBase(false);
    underlineTabLook(tabs, colmera::accentInk(), colmera::scheme().mutedText);
    // Labels are translated here, so pass them untranslated. Their order gives the tab indexes,
    // starting at 0.
    for (const QString& l : labels)
        tabs->addTab(app::tr(l));
    return tabs;
}

QWidget* peopleCentred(const QString& message, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    // Equal stretches above and below keep the message in the middle of the height.
    col->addStretch();
    auto* t = peopleText(message, 14, QFont::DemiBold, colmera::scheme().mutedText, w);
    t->setObjectName(QStringLiteral("emptyText"));
    t->setHAlign(Qt::AlignHCenter);
    col->addWidget(t);
    col->addStretch();
    return w;
}

platform::ui::BottomSheet* peopleSheet(
    QWidget* anchor, const QString& name, const QString& title, QVBoxLayout** column)
{
    auto* sheet = new platform::ui::BottomSheet(anchor, 0.9);
    sheet->setObjectName(name);
    // The sheet deletes itself when closed, and its body, column and fields go with it, so don't
    // keep plain pointers to them past that point.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(10);
    col->addWidget(peopleText(title, 18, QFont::Bold, colmera::scheme().ink, body));
    // The column belongs to `body`, so fields the caller adds to it afterwards still appear in the
    // sheet. `column` is written without a check and must not be null.
    sheet->setContent(body);
    *column = col;
    return sheet;
}

QLineEdit* peopleField(const QString& label, const QString& initial, QWidget* parent, QVBoxLayout* column)
{
    // An empty label adds no caption, and the field's object name is then just "field:".
    if (!label.isEmpty())
        column->addWidget(peopleText(label, 12, QFont::DemiBold, colmera::mutedText, parent));
    auto* edit = new QLineEdit(initial, parent);
    edit->setObjectName(QStringLiteral("field:") + label);
    edit->setMinimumHeight(36);
    column->addWidget(edit);
    return edit;
}

NumberField* peopleNumberField(const QString& label, const QString& initial, const NumberRules& rules,
    QWidget* parent, QVBoxLayout* column)
{
    // peopleField() first adds the caption and a plain field, and replaceIn() then puts the number
    // field in its place in the column. The initial text is set afterwards, on the field that
    // stays.
    NumberField* field = NumberField::replaceIn(column, peopleField(label, QString(), parent, column), rules);
    field->setText(initial);
    return field;
}

} // namespace app
