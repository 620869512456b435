#include "app/widgets/card_list_page.h"
#include "app/widgets/list_place.h"

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/widgets/flat_looks.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

QVBoxLayout* pageScreenColumn(QWidget* screen, const QString& objectName)
{
    return screenColumn(screen, objectName);
}

QScrollArea* plainScrollPage(QWidget* parent, const QMargins& margins, int spacing, QVBoxLayout** col)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    *col = new QVBoxLayout(page);
    (*col)->setContentsMargins(margins);
    if (spacing >= 0)
        (*col)->setSpacing(spacing);
    scroll->setWidget(page);
    return scroll;
}

int& columnFeedBatch()
{
    static int batch = kCardBatch;
    return batch;
}

void feedColumnAsSeen(QScrollArea* scroll, QVBoxLayout* col, int at, int count, std::function<QWidget*(int)> make)
{
    feedColumnKeepingPlace(scroll, col, at, count, std::move(make), 0);
}

void feedColumnKeepingPlace(QScrollArea* scroll, QVBoxLayout* col, int at, int count,
    std::function<QWidget*(int)> make, int atOnce)
{
    struct Feed {
        std::function<QWidget*(int)> make;
        int at;
        int count;
        int made = 0; // rows asked of make
        int placed = 0; // widgets it gave
    };
    // A column fed again (a new filter) stops the feed before: only the newest fills it.
    static quint64 feeds = 0;
    const quint64 token = ++feeds;
    col->setProperty("quilloraFeed", token);
    auto feed = std::make_shared<Feed>(Feed { std::move(make), at, count });
    const QPointer<QScrollArea> guard(scroll);
    const QPointer<QVBoxLayout> column(col);
    auto more = [guard, column, feed, token](int least) {
        if (!guard || !column || feed->made >= feed->count
            || column->property("quilloraFeed").toULongLong() != token)
            return;
        const int batch = std::max(columnFeedBatch(), least);
        const int end = feed->count - feed->made > batch ? feed->made + batch : feed->count;
        for (; feed->made < end; ++feed->made)
            if (QWidget* w = feed->make(feed->made))
                column->insertWidget(feed->at + feed->placed++, w);
        column->setProperty("quilloraRowsMade", feed->made);
    };
    more(atOnce);
    if (feed->made >= feed->count)
        return;
    QScrollBar* bar = scroll->verticalScrollBar();
    auto nearEnd = [guard, bar, more] {
        if (guard && bar->value() >= bar->maximum() - 2 * std::max(bar->pageStep(), guard->viewport()->height()))
            more(0);
    };
    // Queued: the next batch is made after the layout that moved the bar, not inside it.
    QObject::connect(bar, &QScrollBar::valueChanged, scroll, nearEnd, Qt::QueuedConnection);
    // A first batch shorter than the view leaves nothing to scroll: the next follows.
    QObject::connect(bar, &QScrollBar::rangeChanged, scroll, nearEnd, Qt::QueuedConnection);
}

int rowsMadeAsSeen(const QScrollArea* scroll)
{
    int most = 0;
    if (scroll && scroll->widget())
        for (const QLayout* l : scroll->widget()->findChildren<QLayout*>())
            most = std::max(most, l->property("quilloraRowsMade").toInt());
    return most;
}

QWidget* pageListAsSeen(QScrollArea* scroll, QVBoxLayout* v, int count, std::function<QWidget*(int, QWidget*)> make)
{
    return pageListKeepingPlace(scroll, v, count, std::move(make), 0);
}

QWidget* pageListKeepingPlace(QScrollArea* scroll, QVBoxLayout* v, int count,
    std::function<QWidget*(int, QWidget*)> make, int atOnce)
{
    auto* host = new QWidget;
    auto* col = new QVBoxLayout(host);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(v->spacing());
    v->addWidget(host);
    if (!scroll) {
        for (int i = 0; i < count; ++i)
            if (QWidget* w = make(i, host))
                col->addWidget(w);
        return host;
    }
    feedColumnKeepingPlace(
        scroll, col, 0, count, [make = std::move(make), host](int i) { return make(i, host); }, atOnce);
    return host;
}

QScrollArea* enclosingScroll(QWidget* w)
{
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p))
            return area;
    return nullptr;
}

QWidget* feedRowsAsSeen(QScrollArea* scroll, QVBoxLayout* v, Rows rows, std::function<QWidget*(const Json&)> tile)
{
    auto kept = std::make_shared<const Rows>(std::move(rows));
    const int count = int(kept->size());
    return pageListAsSeen(scroll, v, count,
        [kept, tile = std::move(tile)](int i, QWidget*) { return tile((*kept)[std::size_t(i)]); });
}

QScrollArea* cardColumnScroll(const Rows& rows, const std::function<QWidget*(const Json&, QWidget*)>& card,
    QWidget* parent, const QMargins& margins, int spacing)
{
    QVBoxLayout* col = nullptr;
    QScrollArea* scroll = plainScrollPage(parent, margins, spacing, &col);
    QWidget* page = col->parentWidget();
    col->addStretch();
    feedColumnAsSeen(scroll, col, 0, int(rows.size()),
        [rows, card, page](int i) { return card(rows[std::size_t(i)], page); });
    return scroll;
}

QWidget* unreadRowsNote(int dropped, QWidget* parent)
{
    if (dropped <= 0)
        return nullptr;
    auto* note = styledText(tr(QStringLiteral("Some rows could not be read and are not shown:")) + QLatin1Char(' ')
            + QString::number(dropped),
        TextStyle::of(12, QFont::Normal, colmera::scheme().mutedText), parent);
    note->setObjectName(QStringLiteral("unreadRows"));
    note->setContentsMargins(16, 4, 16, 4);
    return note;
}

QWidget* emptyListNote(const QString& text, QWidget* parent, const QString& objectName)
{
    auto* none = new QWidget(parent);
    if (!objectName.isEmpty())
        none->setObjectName(objectName);
    auto* v = new QVBoxLayout(none);
    auto* t = styledText(text, TextStyle::of(13, QFont::Normal, colmera::scheme().mutedText), none);
    t->setHAlign(Qt::AlignHCenter);
    v->addStretch();
    v->addWidget(t);
    v->addStretch();
    return none;
}

QWidget* sheetContent(int spacing, QVBoxLayout** col)
{
    auto* content = new QWidget;
    *col = new QVBoxLayout(content);
    (*col)->setContentsMargins(20, 16, 20, 20);
    if (spacing >= 0)
        (*col)->setSpacing(spacing);
    return content;
}

void addFabRow(QVBoxLayout* column, QWidget* fab)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 8, 16, 16);
    row->addStretch();
    row->addWidget(fab);
    column->addLayout(row);
}

void formSubmitLook(QPushButton* button)
{
    paintSubmitButton(button);
}

QPushButton* plusPillFab(const QString& label, const QString& objectName, QWidget* parent)
{
    auto* fab = new QPushButton(platform::ui::glyphIcon(platform::ui::Glyph::Plus, colmera::white, 20), label, parent);
    fab->setObjectName(objectName);
    fab->setMinimumHeight(48);
    paintSubmitButton(fab, 24, 600, QStringLiteral("0 20px"));
    return fab;
}

} // namespace app
