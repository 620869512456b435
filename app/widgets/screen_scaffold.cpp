#include "app/widgets/screen_scaffold.h"

#include "app/core/widgets/topbar.h"
#include "app/theme/text_style.h"
#include "platform/ui/text_block.h"

#include <QStackedWidget>

namespace app {

QStackedWidget* tabPagesBody(QWidget* screen, QVBoxLayout* col, QWidget*& body, bool loading,
    const QString& name, int index, const std::function<QList<QWidget*>()>& pages)
{
    dropBody(col, body);
    if (loading) {
        body = new core::LoadingWidget({}, screen);
        col->addWidget(body, 1);
        return nullptr;
    }
    auto* stack = new QStackedWidget(screen);
    stack->setObjectName(name);
    for (QWidget* page : pages())
        stack->addWidget(page);
    stack->setCurrentIndex(index);
    body = stack;
    col->addWidget(body, 1);
    return stack;
}

QWidget* centredMessage(const QString& message, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = new QVBoxLayout(w);
    col->addStretch();
    auto* t = styledText(message, TextStyle::of(14, QFont::DemiBold, colmera::scheme().mutedText), w);
    t->setObjectName(QStringLiteral("emptyText"));
    t->setHAlign(Qt::AlignHCenter);
    col->addWidget(t);
    col->addStretch();
    return w;
}

} // namespace app
