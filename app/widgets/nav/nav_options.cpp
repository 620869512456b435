/*
 * Holds the fixed tables behind the bar's configurable slot and the quick actions, with the rules
 * that pick from them. Table entries carry a screen's class name rather than a widget, so a screen
 * is created only when builder() asks the registry, and available() tells whether that name is
 * registered. effectiveSlotId chooses an id and navSlotById turns an id into an option.
 */
#include "app/widgets/nav/nav_options.h"

#include "app/navigation/screen_registry.h"

namespace app {

QWidget* NavSlot::builder() const
{
    return ScreenRegistry::instance().create(screen);
}
bool NavSlot::available() const
{
    return ScreenRegistry::instance().has(screen);
}
QWidget* QuickAction::builder() const
{
    return ScreenRegistry::instance().create(screen);
}
bool QuickAction::available() const
{
    return ScreenRegistry::instance().has(screen);
}

// Built on the first call and kept until exit, so references into the list, such as those
// navSlotById returns, stay valid.
const QList<NavSlot>& allNavOptions()
{
    static const QList<NavSlot> options = {
        { "ai", "AI", "sparkle", "AiScreen" },
        { "hr", "HR", "people", "HrScreen" },
        { "finance", "Finance", "bank", "FinanceScreen" },
        { "inventory", "Inventory", "box", "StockCommandCenterScreen" },
        { "operations", "Operations", "operations", "OperationsCommandCenterScreen" },
        { "purchasing", "Purchasing", "cart", "PurchasingScreen" },
        { "attendance", "Attendance", "clock", "AttendanceScreen" },
        { "payroll", "Payroll", "money", "PayrollScreen" },
        { "sales", "Sales", "trend", "SalesScreen" },
        { "labour", "Labour Opt.", "chart", "LabourOptimizerScreen" },
    };
    return options;
}

const NavSlot& navSlotById(const QString& id)
{
    for (const NavSlot& s : allNavOptions())
        if (s.id == id)
            return s;
    // An unknown id, such as a stored one no longer in the table, lands here; first() needs the
    // table to be non-empty.
    return allNavOptions().first();
}

// The result is not checked against the option table; navSlotById absorbs an unknown id.
QString effectiveSlotId(bool slotPicked, const QString& storedSlotId, const std::optional<QString>& profileId)
{
    if (slotPicked)
        return storedSlotId;
    if (profileId
        && (*profileId == QLatin1String("hr") || *profileId == QLatin1String("finance")
            || *profileId == QLatin1String("operations")))
        return *profileId;
    return storedSlotId;
}

const QList<QuickAction>& allQuickActions()
{
    static const QList<QuickAction> actions = {
        { "void_receipt", "Log Void", "receipt", "VoidReceiptScreen" },
        { "signed_receipt", "Signed/Comp Receipt", "signature", "SignedReceiptScreen" },
        { "receipt_scanner", "Scan Settlement Slip", "scan", "ReceiptScannerScreen" },
        { "petty_cash", "Petty Cash Entry", "cash", "PettyCashScreen" },
        { "store_requisition", "Submit Requisition", "truck", "StoreRequisitionScreen" },
        { "direct_order", "Direct Order", "chat", "DirectOrderScreen" },
    };
    return actions;
}

// With the keys petty_cash, other, petty_cash, void_receipt the result starts with petty_cash and
// void_receipt: the unknown key matches nothing and the repeat is already taken. Three more follow
// in table order, and direct_order is cut.
QList<QuickAction> rankActions(const QStringList& usageKeysMostUsedFirst)
{
    QList<QuickAction> out;
    const auto taken = [&out](const QString& id) {
        return std::any_of(out.cbegin(), out.cend(), [&id](const QuickAction& a) { return a.id == id; });
    };
    for (const QString& key : usageKeysMostUsedFirst)
        for (const QuickAction& a : allQuickActions())
            if (a.id == key && !taken(a.id))
                out << a;
    for (const QuickAction& a : allQuickActions())
        if (!taken(a.id))
            out << a;
    return out.mid(0, 5);
}

int barBottomOffset(int bottomInset)
{
    // A small inset (under 10) is treated as none.
    if (bottomInset < 10)
        return 12;
    // An inset of 34 gives 22, while 20 would give 8 and is raised to 10.
    return std::max(bottomInset - 12, 10);
}

} // namespace app
