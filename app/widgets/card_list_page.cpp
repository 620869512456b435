#include "app/widgets/card_list_page.h"
#include "app/widgets/list_place.h"

#include "app/l10n/translations.h"
#include "app/theme/palette.h"
#include "app/theme/text_style.h"
#include "app/theme/theme_fills.h"
#include "app/widgets/flat_looks.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/text_block.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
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

int& columnFeedLeast()
{
    static int least = 0;
    return least;
}

namespace {

// The height a batch of a column fed as it is seen fills: the height of the window that
// shows `scroll` (no part of the list can be seen past it), or of the screen while that
// window is not yet shown.
int feedViewHeight(const QScrollArea* scroll)
{
    const QWidget* window = scroll->window();
    if (window && window->isVisible() && window->height() > 0)
        return window->height();
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() : 900;
}

} // namespace

void feedColumnAsSeen(QScrollArea* scroll, QVBoxLayout* col, int at, int count, std::function<QWidget*(int)> make)
{
    feedColumnKeepingPlace(scroll, col, at, count, std::move(make), 0);
}

void feedColumnKeepingPlace(QScrollArea* scroll, QVBoxLayout* col, int at, int count,
    std::function<QWidget*(int)> make, int atOnce)
{
    feedGrowingColumn(scroll, col, at, count, std::move(make), atOnce);
}

std::function<void(int)> feedGrowingColumn(QScrollArea* scroll, QVBoxLayout* col, int at, int count,
    std::function<QWidget*(int)> make, int atOnce)
{
    struct Feed {
        std::function<QWidget*(int)> make;
        int at;
        int count;
        int made = 0; // rows asked of make
        int placed = 0; // widgets it gave
        bool watching = false; // the view's bar is followed
    };
    // A column fed again (a new filter) stops the feed before: only the newest fills it.
    static quint64 feeds = 0;
    const quint64 token = ++feeds;
    col->setProperty("quilloraFeed", token);
    auto feed = std::make_shared<Feed>(Feed { std::move(make), at, count });
    const QPointer<QScrollArea> guard(scroll);
    const QPointer<QVBoxLayout> column(col);
    // A batch makes rows until they fill the height of the view and kFeedMargin rows
    // more (and at least `least`), each row counted at the height it asks for. A column
    // emptied under its feed (a list swapped for its spinner) is no longer fed.
    auto more = [guard, column, feed, token](int least) {
        if (!guard || !column || feed->made >= feed->count
            || column->property("quilloraFeed").toULongLong() != token
            || feed->at + feed->placed > column->count())
            return;
        const int from = feed->made;
        const int fewest = std::max(columnFeedLeast(), least);
        const int height = feedViewHeight(guard);
        const int gap = std::max(0, column->spacing());
        int filled = 0;
        int past = 0; // rows made once the height was filled
        while (feed->made < feed->count && (feed->made - from < fewest || past < kFeedMargin)) {
            if (QWidget* w = feed->make(feed->made)) {
                column->insertWidget(feed->at + feed->placed++, w);
                // Shown at once on a shown page: left to the layout's queued show, the row
                // would be out of the page's height for a moment, and a place kept past
                // it lost.
                if (column->parentWidget() && column->parentWidget()->isVisible()
                    && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
                    w->show();
                filled += std::max(kFeedLeastRowHeight, w->sizeHint().height()) + gap;
            }
            ++feed->made;
            if (filled >= height)
                ++past;
        }
        column->setProperty("quilloraRowsMade", feed->made);
    };
    QScrollBar* bar = scroll->verticalScrollBar();
    auto nearEnd = [guard, bar, more] {
        if (guard && bar->value() >= bar->maximum() - 2 * std::max(bar->pageStep(), guard->viewport()->height()))
            more(0);
    };
    // Followed only while rows are left to make.
    auto watch = [guard, bar, feed, more, nearEnd] {
        if (!guard || feed->watching || feed->made >= feed->count)
            return;
        feed->watching = true;
        // A batch that does not reach past the foot of the view (rows shorter than they
        // asked, a taller window) leaves the view at the end: the next follows.
        auto atFoot = [guard, bar, more] {
            if (guard && bar->value() >= bar->maximum())
                more(0);
        };
        // Queued: the next batch is made after the layout that moved the bar, not inside it.
        QObject::connect(bar, &QScrollBar::valueChanged, guard, nearEnd, Qt::QueuedConnection);
        QObject::connect(bar, &QScrollBar::rangeChanged, guard, atFoot, Qt::QueuedConnection);
    };
    more(atOnce);
    watch();
    // More rows came (the next page of the list): made after those before as they are
    // seen, a batch at once when the view waits at the end.
    return [feed, watch, nearEnd](int total) {
        if (total <= feed->count)
            return;
        feed->count = total;
        watch();
        nearEnd();
    };
}

int rowsMadeAsSeen(const QScrollArea* scroll)
{
    int most = 0;
    if (scroll && scroll->widget())
        for (const QLayout* l : scroll->widget()->findChildren<QLayout*>())
            most = std::max(most, l->property("quilloraRowsMade").toInt());
    return most;
}

QScrollArea* listShownIn(const QLayout* col, const QString& name, const char* key, const QVariant& value)
{
    for (int i = 0; i < col->count(); ++i)
        if (auto* area = qobject_cast<QScrollArea*>(col->itemAt(i)->widget()))
            if (area->objectName() == name && area->property(key) == value)
                return area;
    return nullptr;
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
