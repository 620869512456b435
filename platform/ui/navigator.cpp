#include "platform/ui/navigator.h"

#include <QAction>
#include <QMouseEvent>

namespace platform::ui {

namespace {
const char* const kPopGuardProperty = "quillora_pop_guard";
using PopGuard = std::function<bool()>;
} // namespace

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent)
{
    auto* backAction = new QAction(this);
    backAction->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back)});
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
        const auto* fn = static_cast<const PopGuard*>(guard.value<void*>());
        if (fn && *fn && !(*fn)())
            return false;
    }
    setCurrentIndex(count() - 2);
    dropPage(topPage);
    emit stackChanged();
    return true;
}

bool Navigator::canPop() const { return count() > 1; }

void Navigator::dropPage(QWidget* page)
{
    removeWidget(page);
    page->hide();
    const QVariant guard = page->property(kPopGuardProperty);
    if (guard.isValid())
        delete static_cast<PopGuard*>(guard.value<void*>());
    page->setProperty(kPopGuardProperty, QVariant());
    page->deleteLater();
}

void Navigator::setPopGuard(QWidget* page, std::function<bool()> mayPop)
{
    const QVariant old = page->property(kPopGuardProperty);
    if (old.isValid())
        delete static_cast<PopGuard*>(old.value<void*>());
    page->setProperty(kPopGuardProperty, QVariant::fromValue<void*>(new PopGuard(std::move(mayPop))));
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
