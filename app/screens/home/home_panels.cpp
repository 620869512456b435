#include "app/screens/home/home_panels.h"

#include <QWidget>

namespace app {

namespace {

QWidget* emptyPanel(const char* name, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

QWidget* homeHealthPanel(const HomeView&, QWidget* parent)
{
    return emptyPanel("homeHealthPanel", parent);
}

QWidget* homeStaffPanel(const HomeView&, QWidget* parent)
{
    return emptyPanel("homeStaffPanel", parent);
}

QWidget* homeActionsPanel(const HomeView&, QWidget* parent)
{
    return emptyPanel("homeActionsPanel", parent);
}

QWidget* homeRevenueControl(QWidget* parent)
{
    return emptyPanel("homeRevenueControl", parent);
}

QWidget* homeQuickAccess(QWidget* parent)
{
    return emptyPanel("homeQuickAccess", parent);
}

} // namespace app
