/*
 * Builds the frame of list screens and swaps the body inside it. Callers pass their body pointer
 * by reference, and each swap leaves it at the new body or null. The larger functions first retire
 * the old body, so the later replaceBody calls find null and only place the new one.
 */
#include "app/widgets/screen_scaffold.h"

#include "app/core/widgets/topbar.h"
#include "app/theme/text_style.h"
#include "app/widgets/placeholders.h"
#include "platform/ui/text_block.h"

#include <QStackedWidget>

namespace app {

QVBoxLayout* screenColumn(QWidget* screen, const QString& objectName)
{
    screen->setObjectName(objectName);
    // A plain QWidget subclass paints a style sheet background only with this attribute; the #name
    // selector keeps the colour off the children.
    screen->setAttribute(Qt::WA_StyledBackground, true);
    screen->setStyleSheet(QStringLiteral("#%1{background:%2;}").arg(objectName, colmera::scheme().page.name()));
    return screenColumn(screen);
}

void replaceBody(QLayout* col, QWidget*& body, BodyLeavesAtOnce)
{
    if (!body)
        return;
    if (col)
        col->removeWidget(body);
    body->hide();
    body->setParent(nullptr);
    // With no parent left to free it, the body depends on this deferred deletion.
    body->deleteLater();
    body = nullptr;
}

void replaceBody(QVBoxLayout* col, QWidget*& body, QWidget* fresh)
{
    replaceBody(col, body);
    body = fresh;
    col->addWidget(body, 1);
}

QVBoxLayout* replaceBody(QVBoxLayout* col, QWidget*& body, QWidget* owner, BodyPlacedByCaller,
    const QString& objectName, int spacing)
{
    replaceBody(col, body);
    body = new QWidget(owner);
    if (!objectName.isEmpty())
        body->setObjectName(objectName);
    auto* inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0)
        inner->setSpacing(spacing);
    return inner;
}

bool swapToSpinner(QVBoxLayout* col, QWidget*& body, bool loading, QWidget* owner, QWidget* above)
{
    replaceBody(col, body);
    if (!loading)
        return false;
    replaceBody(col, body, new LoadingWidget({}, owner));
    // The spinner was created last and so lies on top of its siblings until this.
    if (above)
        above->raise();
    return true;
}

QVBoxLayout* replaceBody(
    QVBoxLayout* col, QWidget*& body, QWidget* owner, bool loading, const QString& objectName, int spacing)
{
    if (swapToSpinner(col, body, loading, owner))
        return nullptr;
    QVBoxLayout* inner = replaceBody(col, body, owner, bodyPlacedByCaller, objectName, spacing);
    col->addWidget(body, 1);
    return inner;
}

QStackedWidget* tabPagesBody(QWidget* screen, QVBoxLayout* col, QWidget*& body, bool loading,
    const QString& name, int index, const std::function<QList<QWidget*>()>& pages)
{
    replaceBody(col, body);
    if (loading) {
        replaceBody(col, body, new core::LoadingWidget({}, screen));
        return nullptr;
    }
    auto* stack = new QStackedWidget(screen);
    stack->setObjectName(name);
    for (QWidget* page : pages())
        stack->addWidget(page);
    // Set after the pages are in, since a stack ignores an index it has no page for.
    stack->setCurrentIndex(index);
    replaceBody(col, body, stack);
    return stack;
}

QWidget* centredMessage(const QString& message, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    // Equal stretches above and below keep the text in the vertical middle.
    col->addStretch();
    auto* t = styledText(message, TextStyle::of(14, QFont::DemiBold, colmera::scheme().mutedText), w);
    t->setObjectName(QStringLiteral("emptyText"));
    t->setHAlign(Qt::AlignHCenter);
    col->addWidget(t);
    col->addStretch();
    return w;
}

} // namespace app
