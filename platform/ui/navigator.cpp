/*
 * Keeps a stack of pages on top of QStackedWidget, where index 0 is the root and the last index is
 * the shown page. A new page is added and shown before old ones go through dropPage, so there is a
 * page on display throughout. The back action, the mouse back button and popFrom all end in
 * back(), which asks the top page's guard first. Guards and renewals are dynamic properties of the
 * pages, so the navigator has no tables to keep in step.
 */
#include "platform/ui/navigator.h"

#include <QAction>
#include <QMouseEvent>

namespace platform::ui {

namespace {
// The guard lives in a dynamic property of its page, so it goes with the page however
// the page ends (popped, replaced, or deleted along with the navigator).
const char* const kPopGuardProperty = "quillora_pop_guard";
const char* const kRenewalProperty = "quillora_renewal";
using PopGuard = std::function<bool()>;
using Renewal = std::function<QWidget*()>;
} // namespace

Navigator::Navigator(QWidget* parent)
    : QStackedWidget(parent)
{
    auto* backAction = new QAction(this);
    backAction->setShortcuts({ QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back) });
    backAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(backAction, &QAction::triggered, this, [this] { back(); });
    addAction(backAction);
}

void Navigator::push(QWidget* page)
{
    addWidget(page);
    setCurrentWidget(page);
    emit stackChanged();
}

void Navigator::replace(QWidget* page)
{
    QWidget* old = currentWidget();
    addWidget(page);
    setCurrentWidget(page);
    if (old)
        dropPage(old);
    emit stackChanged();
}

void Navigator::removeAllAndPush(QWidget* root)
{
    // Listed before anything changes, since each dropPage shifts the indexes and the new root must
    // not be among the pages to drop.
    std::vector<QWidget*> old;
    for (int i = 0; i < count(); ++i)
        old.push_back(widget(i));
    addWidget(root);
    setCurrentWidget(root);
    for (QWidget* w : old)
        dropPage(w);
    emit stackChanged();
}

bool Navigator::back()
{
    if (!canPop())
        return false;
    QWidget* topPage = currentWidget();
    const QVariant guard = topPage->property(kPopGuardProperty);
    if (guard.isValid()) {
        // A guard that returns false leaves the stack untouched, and the caller gets the same
        // answer as with a single page.
        const PopGuard mayPop = guard.value<PopGuard>();
        if (mayPop && !mayPop())
            return false;
    }
    setCurrentIndex(count() - 2);
    dropPage(topPage);
    emit stackChanged();
    return true;
}

bool Navigator::canPop() const
{
    return count() > 1;
}

// removeWidget leaves the page a child of the navigator, so it is hidden by hand. Deletion waits
// for the event loop because the page's own button handler may be what called back().
void Navigator::dropPage(QWidget* page)
{
    removeWidget(page);
    page->hide();
    page->deleteLater();
}

void Navigator::setPopGuard(QWidget* page, std::function<bool()> mayPop)
{
    page->setProperty(kPopGuardProperty, mayPop ? QVariant::fromValue(std::move(mayPop)) : QVariant());
}

void Navigator::setRenewal(QWidget* page, std::function<QWidget*()> make)
{
    page->setProperty(kRenewalProperty, make ? QVariant::fromValue(std::move(make)) : QVariant());
}

int Navigator::renewPages()
{
    int renewed = 0;
    for (int i = 0; i < count(); ++i) {
        QWidget* old = widget(i);
        const QVariant renewal = old->property(kRenewalProperty);
        if (!renewal.isValid() || old->property(kPopGuardProperty).isValid())
            continue;
        const Renewal make = renewal.value<Renewal>();
        QWidget* fresh = make ? make() : nullptr;
        if (!fresh)
            continue;
        // Carries the maker over so the page can be renewed again next time, unless make already
        // set one.
        if (!fresh->property(kRenewalProperty).isValid())
            setRenewal(fresh, make);
        const bool wasTop = old == currentWidget();
        // Inserting at i pushes the old page to i + 1 and dropping it closes the gap: A, B becomes
        // A2, A, B and then A2, B, so the loop's next index is B.
        insertWidget(i, fresh);
        if (wasTop)
            setCurrentWidget(fresh);
        dropPage(old);
        ++renewed;
    }
    if (renewed > 0)
        emit stackChanged();
    return renewed;
}

Navigator* Navigator::of(const QWidget* w)
{
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* nav = qobject_cast<Navigator*>(p))
            return nav;
    return nullptr;
}

namespace {
// The page of `nav` that holds `w`, or null.
QWidget* pageOf(const Navigator* nav, const QWidget* w)
{
    const QWidget* cur = w;
    while (cur && cur->parentWidget() != nav)
        cur = cur->parentWidget();
    return const_cast<QWidget*>(cur);
}
} // namespace

bool Navigator::canPopFrom(const QWidget* w)
{
    Navigator* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(w));
    nav = nav ? nav : of(w);
    if (!nav)
        return false;
    QWidget* page = pageOf(nav, w);
    // The root has index 0 and a dropped page awaiting deletion gives -1, so both answer false.
    return page && nav->indexOf(page) > 0;
}

bool Navigator::popFrom(const QWidget* w)
{
    Navigator* nav = of(w);
    if (!nav || pageOf(nav, w) != nav->currentWidget())
        return false;
    return nav->back();
}

void Navigator::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::BackButton && back())
        return;
    QStackedWidget::mousePressEvent(e);
}

} // namespace platform::ui
