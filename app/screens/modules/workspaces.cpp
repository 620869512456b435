/*
 * Holds the catalogue of workspaces and decides which parts of it a user is shown. One builder per
 * workspace assembles sections of module entries from string literals, and kWorkspaces runs them
 * all afresh on each call, so colours and feature switches are read at that moment. workspaceById
 * picks one of them and also turns older ids into a cut-down copy of a current workspace. The
 * visibility functions build on entryVisible, which alone weighs an entry's module key against the
 * access record. Screens are named by text and only looked up in ScreenRegistry when needed, so
 * listing an entry does not create its screen.
 */
#include "app/screens/modules/workspaces.h"

#include "app/theme/palette.h"

#include "app/navigation/screen_registry.h"
#include "app/screens/modules/workspace_feature_source.h"

#include <QHash>

namespace app {

namespace {

// Turns the literals of one table row into an entry. The strings are copied, so the pointers need
// only live for the call. The title matters beyond display: usageKey() is derived from it, so
// rewording a title also changes the key its visits are recorded under.
ModuleEntry entry(const char* icon, const char* title, const char* subtitle, const char* screen,
    const char* moduleKey, bool comingSoon = false)
{
    ModuleEntry e;
    e.icon = QString::fromUtf8(icon);
    e.title = QString::fromUtf8(title);
    e.subtitle = QString::fromUtf8(subtitle);
    e.screen = QString::fromUtf8(screen);
    // A null key leaves moduleKey unset, which entryVisible reads as open to everyone. Converting
    // the null pointer instead would set an empty key, and the entry would then go through the
    // role check.
    if (moduleKey)
        e.moduleKey = QString::fromUtf8(moduleKey);
    e.comingSoon = comingSoon;
    return e;
}

// The title doubles as an identifier: legacyIds() selects sections by exact title, so a section
// renamed in a builder must be renamed there too or it drops out of the older id's view.
WorkspaceSection section(const char* title, QList<ModuleEntry> modules)
{
    return { QString::fromUtf8(title), std::move(modules) };
}

// A workspace's colour: a theme word, and its tint a faint ground of it (both follow the
// installed theme).
enum class WorkspaceTone { Success, Info, Warning, Danger, Secondary };

// Fills the part shared by all workspaces: key, texts, colours and the optional dashboard. The
// caller adds the sections and, where they apply, the figure loader and the adminOnly mark.
Workspace workspace(const char* key, const char* title, const char* subtitle, const char* icon,
    WorkspaceTone tone, const char* dashboard)
{
    Workspace w;
    w.key = QString::fromUtf8(key);
    w.title = QString::fromUtf8(title);
    w.subtitle = QString::fromUtf8(subtitle);
    w.icon = QString::fromUtf8(icon);
    // There is no default branch, so a tone added to the enum needs its own case here; without one
    // the accent would stay at its initial value and the tint would be derived from that.
    switch (tone) {
    case WorkspaceTone::Success:
        w.accent = colmera::success;
        break;
    case WorkspaceTone::Info:
        w.accent = colmera::info;
        break;
    case WorkspaceTone::Warning:
        w.accent = colmera::warning;
        break;
    case WorkspaceTone::Danger:
        w.accent = colmera::danger;
        break;
    case WorkspaceTone::Secondary:
        w.accent = colmera::secondaryText;
        break;
    }
    // Has to follow the switch, because the tint is the chosen accent at 10 percent opacity.
    w.tint = colmera::withOpacity(w.accent, 0.10);
    // Null means the workspace has no dashboard of its own, and w.dashboard then keeps its
    // default.
    if (dashboard)
        w.dashboard = QString::fromUtf8(dashboard);
    return w;
}

// This workspace comes first in kWorkspaces, which also makes it the one workspaceById falls back
// to for an unknown id.
Workspace operationsWorkspace()
{
    Workspace w = workspace("operations", "Operations", "Daily ops, maintenance & branches", "operations",
        WorkspaceTone::Success, "OperationsCommandCenterScreen");
    // The loader is looked up by the workspace key, so it can only be asked for once workspace()
    // has set that key.
    w.kpis = workspaceKpiLoaderFor(w.key);
    // Entries in one section may carry different module keys. A role that may view only "tasks"
    // still gets Monitor with Task Monitor, Daily Ops with Task Report and Setup with Checklists
    // Admin, while Maintenance disappears. The title "Maintenance" is also what the older id
    // "maintenance" selects.
    w.sections = {
        section("Monitor",
            { entry("monitor", "Ops Monitor", "Live multi-branch dashboard", "OperationsMonitorScreen",
                  "operations"),
                entry("store", "Openings", "Opening status", "OpeningsScreen", "operations"),
                entry("task_check", "Task Monitor", "Review verified reports", "TaskMonitorScreen", "tasks"),
                entry("camera", "CCTV", "Camera reports & monitoring", "CctvScreen", "operations") }),
        section("Daily Ops",
            { entry("checklist", "Task Report", "Verified on-site checklist", "TaskReportScreen", "tasks"),
                entry("kitchen", "Kitchen Display", "Live orders", "KdsScreen", "operations"),
                entry("table", "Table Map", "Live table view", "TableMapScreen", "operations"),
                entry("trash", "Waste Log", "Track food waste", "WasteLogScreen", "waste"),
                entry("truck", "Store Orders", "Branch → warehouse stock requests", "StoreRequisitionScreen",
                    "store_orders") }),
        section("Maintenance",
            { entry(
                  "wrench", "Maintenance Hub", "Work orders & assets", "MaintenanceHubScreen", "maintenance"),
                entry("qr", "Scan Asset", "QR → act on the spot", "MaintenanceScanScreen", "maintenance"),
                entry("clipboard", "Work Orders", "Requests & spare parts", "MaintenanceAppScreen",
                    "maintenance"),
                entry("calendar", "Preventive", "Schedules & checklists", "PreventiveMaintenanceScreen",
                    "maintenance"),
                entry("gear", "Equipment", "Register, PM & service logs", "EquipmentScreen", "equipment"),
                entry("chart", "Maintenance Analytics", "KPIs & cost", "MaintenanceAnalyticsScreen",
                    "maintenance"),
                entry("sparkle", "Maintenance Copilot", "Ask the AI assistant", "MaintenanceCopilotScreen",
                    "maintenance"),
                entry("laptop", "IT Support", "Technical support tickets", "ItSupportScreen", "it") }),
        section("Setup",
            { entry("store", "Branches", "All locations", "BranchScreen", "operations"),
                entry("checklist", "Checklists Admin", "Build task lists & items", "TaskListsAdminScreen",
                    "tasks"),
                entry("pin", "Geofencing", "Branch location boundaries", "GeofencingScreen", "settings") }),
    };
    return w;
}

// The feature check changes only the wording of one subtitle here. The list of entries is the same
// either way, and so are the usage keys, since they come from titles.
Workspace peopleWorkspace(const FeatureCheck& hasFeature)
{
    Workspace w = workspace(
        "people", "People", "Staff, time, pay & benefits", "people", WorkspaceTone::Info, "HrScreen");
    w.kpis = workspaceKpiLoaderFor(w.key);
    // Both branches are string literals, which live for the whole program, so holding the bare
    // pointer until entry() copies it is enough.
    const char* attendanceSubtitle
        = hasFeature(QStringLiteral("biotime")) ? "BioTime · clock-ins & hours" : "Clock-ins & hours";
    // The older ids divide these six sections between them: "workforce" takes the first five and
    // "medical" takes Benefits. A new section belongs to neither until its title is added to
    // legacyIds(). My HR is the one entry in the catalogue without a module key, so it shows for
    // every role and keeps this workspace visible even when all its other entries are hidden.
    w.sections = {
        section("People",
            { entry("people", "HR Dashboard", "People overview", "HrScreen", "hr"),
                entry("id_card", "Employees", "Dashboard & documents", "EmployeesDashboardScreen", "hr"),
                entry("document", "Contracts", "Employment contracts", "ContractsScreen", "contracts"),
                entry("person_add", "Recruitment", "Hiring assessments · Talvessa", "TalvessaScreen", "hr"),
                entry(
                    "door", "Access Requests", "Approve people asking to join", "AccessRequestsScreen", "hr"),
                entry("person", "My HR", "Your payslip, attendance & leave", "MyHrScreen", nullptr) }),
        section("Time",
            { entry("clock", "Attendance", attendanceSubtitle, "AttendanceScreen", "attendance"),
                entry("calendar", "Shifts", "Schedule & rosters", "ShiftsScreen", "attendance"),
                entry("calendar", "Schedule", "Shift planning", "ScheduleScreen", "attendance"),
                entry("timer", "Overtime", "OT records & approval", "OvertimeScreen", "attendance"),
                entry("chart", "Labour Optimizer", "Staffing efficiency", "LabourOptimizerScreen", "hr") }),
        section("Leave",
            { entry("beach", "Leave", "Requests & approvals", "LeaveScreen", "leave"),
                entry("scale", "Leave Balances", "Entitlements by employee", "LeaveBalanceScreen", "leave"),
                entry("calendar", "Holidays", "Public & company holidays", "HolidaysScreen", "hr") }),
        section("Pay",
            { entry("money", "Payroll", "Salary register & statutory", "PayrollScreen", "payroll"),
                entry("archive", "Payroll History", "Monthly archive · branch breakdown",
                    "PayrollHistoryScreen", "payroll"),
                entry("plus_minus", "Payroll Adjustments", "One-off additions & deductions",
                    "PayrollAdjustmentsScreen", "payroll"),
                entry("wallet", "Salary Advances", "Advance requests", "SalaryAdvancesScreen", "payroll") }),
        section("Talent & Exits",
            { entry("star", "Performance", "Reviews & ratings", "PerformanceScreen", "hr"),
                entry("school", "Training", "Programs & completion", "TrainingScreen", "hr"),
                entry("exit", "Staff Turnover", "Exits · resign vs termination", "TurnoverScreen", "hr"),
                entry("exit", "Separation", "Offboarding records", "SeparationScreen", "hr"),
                entry("warning", "Misconduct", "Disciplinary records", "MisconductScreen", "misconduct") }),
        section("Benefits",
            { entry("medical", "Benefits Overview", "Insurance plans & enrollment",
                  "MedicalCommandCenterScreen", "hr"),
                entry("shield", "Medical Policies", "Insurance plans & providers", "MedicalPoliciesScreen",
                    "hr"),
                entry("person_add", "Staff Enrollment", "Enroll employees in plans", "StaffEnrollmentScreen",
                    "hr"),
                entry(
                    "family", "Family Enrollment", "Add dependants to plans", "FamilyEnrollmentScreen", "hr"),
                entry("receipt", "Insurance Deductions", "Monthly deductions by policy", "MedInsuranceScreen",
                    "hr") }),
    };
    return w;
}

// Two older ids meet in this workspace: "inventory" covers Stock and Planning, "purchasing" covers
// Buying and Vendors.
Workspace stockWorkspace()
{
    Workspace w = workspace("stock", "Stock & Buying", "Inventory, purchasing & suppliers", "box", WorkspaceTone::Warning, "StockCommandCenterScreen");
    w.kpis = workspaceKpiLoaderFor(w.key);
    // The section an entry sits in does not decide who sees it. Invoice Upload is listed under
    // Buying but checked as "cost_control", so a role with "purchasing" alone sees the other five
    // entries there, and a role with "cost_control" alone sees just this one.
    w.sections = {
        section("Stock",
            { entry("box", "Inventory", "Stock on hand & movements", "InventoryScreen", "inventory"),
                entry("warehouse", "Warehouse", "Storage management", "WarehouseScreen", "inventory"),
                entry("checklist", "Warehouse Picklist", "Pick & dispatch by branch",
                    "WarehousePicklistScreen", "inventory"),
                entry(
                    "swap", "Stock Transfers", "Inter-branch movements", "StockTransfersScreen", "inventory"),
                entry("counter", "Cycle Count", "Stock counts & variance", "CycleCountScreen", "inventory"),
                entry("bell", "Stock Alerts", "Low stock notifications", "StockAlertsScreen", "inventory"),
                entry("barcode", "Product Barcodes", "Attach EAN / barcodes", "ProductBarcodesScreen",
                    "inventory") }),
        section("Planning",
            { entry("refresh", "Replenishment", "Low stock restocking", "ReplenishScreen", "inventory"),
                entry("trend", "Demand Forecast", "Forecasts & reorder suggestions", "ForecastingScreen",
                    "inventory") }),
        section("Buying",
            { entry("cart", "Purchasing Dashboard", "ETA spend, invoices & suppliers", "PurchasingScreen",
                  "purchasing"),
                entry("clipboard", "Purchase Orders", "Create & track supplier POs", "PurchaseOrdersScreen",
                    "purchasing"),
                entry("chat", "Direct Orders", "WhatsApp orders to suppliers", "DirectOrderScreen",
                    "purchasing"),
                entry("gavel", "RFQ / Vendor Bids", "Quotations & supplier bids", "RfqScreen", "purchasing"),
                entry("receipt", "Purchase Invoices", "GRN & invoice entry", "PurchaseInvoiceScreen",
                    "purchasing"),
                entry("upload", "Invoice Upload", "Scan supplier invoices", "InvoiceUploadScreen",
                    "cost_control") }),
        section("Vendors",
            { entry("truck", "Suppliers", "Supplier directory & terms", "SuppliersScreen", "suppliers"),
                entry("list", "Item Master", "Purchasing ingredients catalogue", "ItemMasterScreen",
                    "purchasing") }),
    };
    return w;
}

// No figure loader is set, so the workspace screen skips the loading of figures and shows no
// strip.
Workspace kitchenWorkspace()
{
    Workspace w = workspace("kitchen", "Kitchen & Cost", "Recipes, production & food cost", "kitchen",
        WorkspaceTone::Danger, "CostControlScreen");
    // Cost Control opens the same screen that is named as the dashboard above, so a change of that
    // screen's name has to be made in both places. Cost Summary is checked against "finance",
    // unlike its neighbours, and is hidden from a role that has only "cost_control".
    w.sections = {
        section("Recipes & Menu",
            { entry("book", "Recipes", "Cost & selling price per recipe", "RecipesScreen", "cost_control"),
                entry("build", "Recipe Builder", "Build & cost new recipes", "RecipeBuilderScreen",
                    "cost_control"),
                entry("menu", "Menu", "Menu management", "MenuScreen", "recipes"),
                entry("grid", "Menu Engineering", "Item performance quadrants", "MenuEngineeringScreen",
                    "recipes"),
                entry("tag", "Products", "Product catalogue", "ProductsScreen", "cost_control") }),
        section("Production",
            { entry("factory", "Production Orders", "Batches & center kitchen", "ProductionOrdersScreen",
                  "cost_control"),
                entry("label", "Kitchen Labels", "Prep & expiry labels", "KitchenLabelScreen", "recipes"),
                entry("scale", "Portion Control", "Yields & portioning", "PortionControlScreen",
                    "cost_control") }),
        section("Cost",
            { entry("calculator", "Cost Control", "Recipes, production & food cost hub", "CostControlScreen",
                  "cost_control"),
                entry("percent", "Food Cost", "Theoretical vs actual", "FoodCostScreen", "cost_control"),
                entry("compare", "Theoretical vs Actual", "Variance by product", "TheoreticalVsActualScreen",
                    "cost_control"),
                entry("trash", "Waste Costing", "Cost of logged waste", "WasteCostingScreen", "cost_control"),
                entry("chart", "Cost Summary", "Cost % per branch per month", "CostSummaryScreen",
                    "finance") }),
    };
    return w;
}

Workspace salesWorkspace()
{
    Workspace w = workspace("sales", "Sales & Guests", "Revenue & guest experience", "sales", WorkspaceTone::Success, "GuestCommandCenterScreen");
    w.kpis = workspaceKpiLoaderFor(w.key);
    // Sales Reports is listed here and again in the finance workspace with the same title and
    // screen. Both therefore share the usage key ws:sales_reports, and a visit from one side
    // counts for the other. Giving one of them a new title would split that count.
    w.sections = {
        section("Delivery",
            { entry("scooter", "Delivery", "Delivery orders, customers & offers", "DeliveryScreen",
                "operations") }),
        section("Revenue",
            { entry("report", "Sales Reports", "Daily, items, hourly, waiters · export",
                  "SalesReportsCenterScreen", "reports"),
                entry("trend", "Sales", "Revenue by branch & day", "SalesScreen", "finance"),
                entry("person", "Waiter Sales", "Food sold per captain · by day", "WaiterSalesScreen",
                    "finance"),
                entry("star", "Best Sellers", "Top items across branches", "BestSellersScreen", "reports"),
                entry("pie", "Sales Mix", "Food / beverage / shisha split", "SalesMixScreen", "finance"),
                entry("edit", "Daily Sales Entry", "Manual sales + receipt original", "ManualSalesScreen",
                    "finance") }),
        section("Guests",
            { entry("star", "Guest Reviews", "Google ratings & feedback", "GuestReviewsScreen", "operations"),
                entry("people", "Guest CRM", "Profiles, visits & interactions", "CrmScreen", "operations"),
                entry("gift", "Loyalty & Gift Cards", "Points, tiers & balances", "LoyaltyScreen",
                    "operations"),
                entry(
                    "calendar", "Reservations", "Bookings & waitlist", "ReservationsScreen", "operations") }),
        section("Growth",
            { entry("megaphone", "Marketing Campaigns", "SMS & email outreach", "MarketingScreen",
                  "operations"),
                entry("sms", "Customer Broadcast", "SMS guests by area & restaurant",
                    "CustomerBroadcastScreen", "operations") }),
    };
    return w;
}

// The only builder that passes no dashboard; with its sections present, workspaceVisible goes by
// the entries and never asks for one.
Workspace financeWorkspace()
{
    Workspace w = workspace("finance", "Finance", "Revenue control, accounting & reports", "bank", WorkspaceTone::Info, nullptr);
    w.kpis = workspaceKpiLoaderFor(w.key);
    // Cash Variance is the one entry marked as coming soon. The mark does not hide it: it passes
    // the role check like the others, counts as a visible entry, and a tap on its tile gives a
    // short notice instead of a screen. The sections Overview and Reports are also reached through
    // the older id "executive".
    w.sections = {
        section("Revenue Control",
            { entry("receipt", "Void Receipts", "Void authorizations", "VoidReceiptScreen", "finance"),
                entry("signature", "Signed Receipts", "Officer & hospitality comps", "SignedReceiptScreen",
                    "finance"),
                entry(
                    "scan", "Settlement Scanner", "Scan settlement slips", "ReceiptScannerScreen", "finance"),
                entry("card", "Card Settlements", "Per-network settlement tracking", "CardSettlementsScreen",
                    "finance"),
                entry("search", "Income Auditor", "Cash vs POS reconciliation", "IncomeAuditorScreen",
                    "finance"),
                entry(
                    "scale", "Cash Variance", "Over/short by branch", "CashVarianceScreen", "finance", true),
                entry("people", "Service Charge", "Staff service charge pool", "ServiceChargeScreen",
                    "finance") }),
        section("Overview",
            { entry(
                  "sparkle", "Executive Summary", "Daily CEO briefing", "ExecutiveSummaryScreen", "finance"),
                entry("bank", "Finance Dashboard", "Full financial overview", "FinanceScreen", "finance"),
                entry("chart", "P&L", "Profit & loss", "PnlScreen", "finance"),
                entry("compare", "P&L Compare", "Month over month", "PnlCompareScreen", "finance"),
                entry("swap", "Cash Flow", "Inflows & outflows", "CashFlowScreen", "finance"),
                entry("calendar", "This Month", "Revenue, costs & profit", "BudgetScreen", "finance"),
                entry("target", "Breakeven", "Breakeven analysis", "BreakevenScreen", "finance"),
                entry("lightbulb", "What-If Planner", "Model scenarios before you decide", "WhatIfScreen",
                    "finance"),
                entry("trend", "Analytics", "Trends & insights", "AnalyticsScreen", "reports"),
                entry("store", "Franchise Overview", "Franchisee performance & financials", "FranchiseScreen",
                    "finance") }),
        section("Accounting",
            { entry("book", "General Ledger", "Accounts, journals & balances", "GeneralLedgerScreen",
                  "finance"),
                entry("receipt", "Accounts Payable", "Supplier bills & aging", "ApScreen", "finance"),
                entry("receipt", "Accounts Receivable", "Customer aging & open invoices", "ArScreen",
                    "finance"),
                entry(
                    "document", "Sales Invoices", "Outgoing invoices & billing", "InvoiceScreen", "finance"),
                entry("money", "Payment Runs", "Batch supplier payments", "PaymentsScreen", "finance"),
                entry("bank", "Bank Reconciliation", "Match statements to books", "BankReconciliationScreen",
                    "finance"),
                entry("building", "Fixed Assets", "Register & depreciation", "FixedassetsScreen", "finance"),
                entry(
                    "refresh", "Recurring Billing", "Scheduled invoices & MRR", "RecurringScreen", "finance"),
                entry("folder", "Project Costing", "Openings, events & capex", "ProjectsScreen", "finance"),
                entry("cup", "Smallwares Register", "FF&E snapshot by branch", "SmallwaresScreen",
                    "finance") }),
        section("Treasury & Compliance",
            { entry("safe", "Treasury", "Cash positions", "TreasuryScreen", "finance"),
                entry("wallet", "Funds", "Fund reconciliation", "FundsScreen", "finance"),
                entry("cheque", "Cheques", "Incoming & outgoing", "ChequesScreen", "cheques"),
                entry("cash", "Petty Cash", "Branch petty cash", "PettyCashScreen", "petty_cash"),
                entry("receipt", "Expense Claims", "Reimbursements", "ExpenseClaimsScreen", "expense_claims"),
                entry("percent", "VAT", "Monthly VAT reporting", "VatScreen", "vat"),
                entry("lock", "Month Close", "Period close & lock", "MonthCloseScreen", "finance") }),
        section("Reports",
            { entry("report", "Sales Reports", "Sales Reports Center · export CSV/Excel/PDF",
                  "SalesReportsCenterScreen", "reports"),
                entry("folder", "Report Centre", "13 operational reports + export", "ReportCentreScreen",
                    "reports"),
                entry("schedule", "Scheduled Reports", "Automated report delivery", "ScheduledReportsScreen",
                    "reports") }),
    };
    return w;
}

// Marked adminOnly, so workspaceVisible asks for access to settings before it looks at any entry.
// Holding a module key such as "roles" is not enough by itself to bring this workspace up. No
// figure loader is set.
Workspace adminWorkspace(const FeatureCheck& hasFeature)
{
    Workspace w = workspace("admin", "Admin", "Access, data & platform", "admin", WorkspaceTone::Secondary,
        "AdminCommandCenterScreen");
    w.adminOnly = true;
    // Built ahead of the sections because its length depends on a feature, which the fixed lists
    // below cannot express. With "apex_pos" on it has six entries, without it four, so the section
    // is not empty in either case.
    QList<ModuleEntry> data;
    if (hasFeature(QStringLiteral("apex_pos")))
        data << entry("sync", "POS Sync", "APEX → Quillora live", "PosSyncScreen", "pos");
    if (hasFeature(QStringLiteral("apex_pos")))
        data << entry(
            "history", "Historical Backfill", "Import past APEX sales", "BackfillScreen", "settings");
    // Appended after the two optional entries, so those lead the section when present and the
    // order of the rest stays the same.
    data << entry(
        "plug", "Connect POS", "Foodics & others — automatic daily sales", "PosConnectionsScreen", "settings")
         << entry("upload", "Import Data", "Upload CSV files", "ImportScreen", "settings")
         << entry("database", "Data Migration", "Bring old data into Quillora", "MigrationScreen", "settings")
         << entry("inbox", "Migration Leads", "Incoming migration requests", "MigrationAdminScreen",
                "settings");
    // Access Requests also appears in the people workspace under the same title and screen. There
    // it is checked as "hr" and here as "roles", so who sees it depends on the workspace, yet both
    // record visits under ws:access_requests.
    w.sections = {
        section("Access",
            { entry("key", "Roles & Access", "Roles & permissions", "RolesScreen", "roles"),
                entry("door", "Access Requests", "Approve people asking to join", "AccessRequestsScreen",
                    "roles"),
                entry("check", "Change Approvals", "Approve employee & branch edits", "PendingEditsScreen",
                    "roles"),
                entry("phone", "Devices", "Connected devices", "DevicesScreen", "devices"),
                entry("history", "Audit Log", "All system actions", "AuditLogScreen", "settings"),
                entry("mail", "Voice Box", "Anonymous staff letters (GM & Owner)", "VoiceBoxScreen",
                    "roles") }),
        section("Data & Integrations", data),
        section("Platform",
            { entry("gear", "Settings", "App preferences", "SettingsScreen", "settings"),
                entry("building", "Workspace Settings", "Brands, connections & POS", "TenantSettingsScreen",
                    "settings"),
                entry("megaphone", "Broadcast", "Popup + phone push to all app users", "BroadcastScreen",
                    "settings"),
                entry("sms", "SMS", "Broadcast & credits", "SmsScreen", "settings"),
                entry("signature", "E-Signatures", "Sign contracts & POs", "EsignScreen", "settings"),
                entry("shield", "Product Moderation", "Review submissions", "AdminModerationScreen",
                    "settings"),
                entry("flag", "Onboarding", "Setup wizard", "SetupWizardScreen", "settings") }),
    };
    return w;
}

// What an older id stands for: the key of a current workspace and the titles of the sections to
// keep from it. Both are matched as exact text, so neither may drift from the builders above.
struct LegacyId {
    const char* target;
    QStringList sections;
};

// The table is built once, on the first call, and handed out by reference, so its entries stay
// valid for the life of the program. It can be fixed, unlike the workspaces, because it holds only
// keys and titles and nothing that depends on theme or features. Operations and finance are
// covered only in part: their sections not named here are reached through the current keys alone.
const QHash<QString, LegacyId>& legacyIds()
{
    static const QHash<QString, LegacyId> table = {
        { QStringLiteral("workforce"),
            { "people",
                { QStringLiteral("People"), QStringLiteral("Time"), QStringLiteral("Leave"),
                    QStringLiteral("Pay"), QStringLiteral("Talent & Exits") } } },
        { QStringLiteral("medical"), { "people", { QStringLiteral("Benefits") } } },
        { QStringLiteral("inventory"), { "stock", { QStringLiteral("Stock"), QStringLiteral("Planning") } } },
        { QStringLiteral("purchasing"),
            { "stock", { QStringLiteral("Buying"), QStringLiteral("Vendors") } } },
        { QStringLiteral("maintenance"), { "operations", { QStringLiteral("Maintenance") } } },
        { QStringLiteral("executive"),
            { "finance", { QStringLiteral("Overview"), QStringLiteral("Reports") } } },
    };
    return table;
}

} // namespace

// Lowercases the title, keeps the letters a to z and the digits, and turns each run of other
// characters into one underscore. "P&L Compare" becomes ws:p_l_compare and "RFQ / Vendor Bids"
// becomes ws:rfq_vendor_bids. A run at the end leaves a trailing underscore, and an empty title
// gives just the prefix. Titles that differ only in punctuation or case share a key.
QString usageKeyOf(const QString& title)
{
    QString key = QStringLiteral("ws:");
    bool inRun = false;
    for (const QChar c : title.toLower()) {
        // Compared against plain ranges on purpose of the result: accented or non-Latin letters
        // fall outside them and count as separators, so the key holds ASCII characters only.
        // Capitals need no range because the title is already lowercased.
        const bool keep = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (keep) {
            key += c;
            // Ends the run, so that the next separator writes an underscore again.
            inRun = false;
        } else if (!inRun) {
            // Only the first character of a run writes one: in "Food / beverage" the space, slash
            // and second space give a single underscore.
            key += QLatin1Char('_');
            inRun = true;
        }
    }
    return key;
}

// Computed on each call from the untranslated title, so the key is the same in every display
// language.
QString ModuleEntry::usageKey() const
{
    return usageKeyOf(title);
}

// Asks whether a screen is registered under this name right now. It is independent of comingSoon
// and of the user's role, which are tested elsewhere.
bool ModuleEntry::available() const
{
    return ScreenRegistry::instance().has(screen);
}

// Goes by the name in the entry, so a misspelt screen name still compiles and shows up only when
// the registry is asked, here or in available().
QWidget* ModuleEntry::builder() const
{
    return ScreenRegistry::instance().create(screen);
}

// Returns null without asking the registry when there is no dashboard, so callers must test the
// result before using it.
QWidget* Workspace::dashboardBuilder() const
{
    return hasDashboard() ? ScreenRegistry::instance().create(dashboard) : nullptr;
}

// Uses the feature check in force at the time of the call; the overload below takes one from the
// caller instead.
QList<Workspace> kWorkspaces()
{
    return kWorkspaces(workspaceFeatureCheck());
}

// The order is the order in which visibleWorkspaces returns them, and the first place carries a
// duty of its own: workspaceById answers an unknown id with it. Each call builds the entire
// catalogue, so code that needs it repeatedly should hold on to the result, at the price of
// colours and features staying as they were.
QList<Workspace> kWorkspaces(const FeatureCheck& hasFeature)
{
    return { operationsWorkspace(), peopleWorkspace(hasFeature), stockWorkspace(), kitchenWorkspace(),
        salesWorkspace(), financeWorkspace(), adminWorkspace(hasFeature) };
}

Workspace workspaceById(const QString& id)
{
    return workspaceById(id, workspaceFeatureCheck());
}

// Older ids are tried first, then current keys, then the first workspace as a last resort, so the
// caller always gets a filled workspace. For "medical" the table names "people" and Benefits: the
// result is a copy of the people workspace with the key "medical", no dashboard and that single
// section.
Workspace workspaceById(const QString& id, const FeatureCheck& hasFeature)
{
    const QList<Workspace> all = kWorkspaces(hasFeature);
    // Returns a pointer into the local list, which is valid only until this function ends; both
    // users below copy the workspace before then.
    const auto byKey = [&all](const QString& key) -> const Workspace* {
        for (const Workspace& w : all)
            if (w.key == key)
                return &w;
        return nullptr;
    };
    // The older ids and the current keys do not overlap today. A new workspace must not take the
    // name of an older id, because this lookup would win and its own sections would not be
    // reachable by key.
    const auto legacy = legacyIds().constFind(id);
    if (legacy == legacyIds().constEnd()) {
        const Workspace* w = byKey(id);
        // An empty or unknown id lands here as well and yields the operations workspace.
        return w ? *w : all.first();
    }
    // The pointer is used without a test, so each target in the table must be the key of a
    // workspace that kWorkspaces builds. Removing or renaming a workspace means changing its older
    // ids as well.
    Workspace out = *byKey(QString::fromUtf8(legacy->target));
    // The copy answers to the id that was asked for. What is not changed here still comes from the
    // target, such as its title, colours, figure loader and adminOnly mark.
    out.key = id;
    // The target's dashboard speaks for the full workspace, so the cut-down copy has none, and
    // dashboardBuilder() returns null for it.
    out.dashboard.clear();
    QList<WorkspaceSection> kept;
    // Walks the workspace and not the table, so the sections keep their usual order whatever order
    // the table lists them in. A title in the table that matches no section is passed over
    // silently.
    for (const WorkspaceSection& s : out.sections)
        if (legacy->sections.contains(s.title))
            kept << s;
    out.sections = kept;
    return out;
}

// The one rule on which the section list, the entry count and the workspace check all rest. An
// entry without a module key is shown to everyone. One with a key is put to canView only when the
// access record is loaded, has a role and has a check to call; in the other cases it is shown.
bool entryVisible(const ModuleEntry& entry, const ModuleAccess& access)
{
    if (!entry.moduleKey)
        return true;
    // canView is tested before it is called, because the access record may come without one.
    if (access.loaded && access.roleKey && access.canView)
        return access.canView(*entry.moduleKey);
    return true;
}

// Returns a filtered copy and leaves the workspace as it was. Order is kept, both of the sections
// and of the entries in them. For a role that may view only "leave", the people workspace shrinks
// to the section People with My HR and the section Leave with its first two entries.
QList<WorkspaceSection> visibleSections(const Workspace& ws, const ModuleAccess& access)
{
    QList<WorkspaceSection> out;
    for (const WorkspaceSection& s : ws.sections) {
        WorkspaceSection kept { s.title, {} };
        for (const ModuleEntry& e : s.modules)
            if (entryVisible(e, access))
                kept.modules << e;
        // Dropping empty sections here spares the screens from drawing a tab or heading with
        // nothing under it.
        if (!kept.modules.isEmpty())
            out << kept;
    }
    return out;
}

// Gives the same total as adding up the entries of visibleSections, but without copying them. An
// entry listed in two sections would count twice.
int visibleEntryCount(const Workspace& ws, const ModuleAccess& access)
{
    int n = 0;
    for (const WorkspaceSection& s : ws.sections)
        for (const ModuleEntry& e : s.modules)
            n += entryVisible(e, access) ? 1 : 0;
    return n;
}

// Three questions in a fixed order: whether an adminOnly workspace is barred, whether any entry is
// visible, and, for a workspace without sections, whether it has a dashboard. A dashboard does not
// rescue a workspace whose sections exist but are hidden entirely.
bool workspaceVisible(const Workspace& ws, const ModuleAccess& access)
{
    if (ws.adminOnly && !access.canAccessSettings)
        return false;
    // Looks at the unfiltered sections, so the dashboard decides only where no sections were
    // defined at all.
    if (!ws.sections.isEmpty())
        return visibleEntryCount(ws, access) > 0;
    return ws.hasDashboard();
}

// Keeps or drops whole workspaces and preserves their order. Those returned still carry all their
// entries, including hidden ones, so a caller must run visibleSections on each before drawing it.
QList<Workspace> visibleWorkspaces(const QList<Workspace>& all, const ModuleAccess& access)
{
    QList<Workspace> out;
    for (const Workspace& w : all)
        if (workspaceVisible(w, access))
            out << w;
    return out;
}

} // namespace app
