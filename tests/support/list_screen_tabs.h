#pragma once

// The tabs the list tests and the list benchmark open a screen on before its list is
// looked at: the purchasing hub's catalogue, the delivery vouchers and the SMS audience.

#include "app/screens/operations/delivery_screen.h"
#include "app/screens/purchasing/purchasing_screen.h"

#include <QTabBar>

namespace testsupport {

inline void productsTab(QWidget* screen)
{
    static_cast<app::PurchasingScreen*>(screen)->tabBar()->setCurrentIndex(3);
}

inline void vouchersTab(QWidget* screen)
{
    static_cast<app::DeliveryScreen*>(screen)->setTab(app::DeliveryScreen::VouchersTab);
}

inline void smsTab(QWidget* screen)
{
    static_cast<app::DeliveryScreen*>(screen)->setTab(app::DeliveryScreen::SmsTab);
}

} // namespace testsupport
