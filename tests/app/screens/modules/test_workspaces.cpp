/*
 * Pins the catalogue of workspaces and the rules around it: its order and counts, the entries that
 * depend on feature switches, usage keys, lookup by id, visibility and opening a screen. Tests
 * build the catalogue with fixed switches and hand in access as plain values, so no sign-in is
 * needed. Helpers flatten or search the nested workspaces, sections and entries. Only the last
 * test touches shared state, the screen registry.
 */
#include "app/navigation/screen_registry.h"
#include "app/screens/modules/workspaces.h"
#include "app/theme/palette.h"
#include "tests/support/test_registry.h"

#include <QSet>
#include <QTest>
#include <QWidget>

using app::ModuleAccess;
using app::ModuleEntry;
using app::Workspace;

namespace {

// Builds a feature check with two fixed answers; any other key is off. The flags are captured by
// value because the returned function outlives this call.
app::FeatureCheck switches(bool apex, bool biotime)
{
    return [apex, biotime](const QString& key) {
        if (key == QLatin1String("apex_pos"))
            return apex;
        if (key == QLatin1String("biotime"))
            return biotime;
        return false;
    };
}

// Copies the entries in catalogue order and keeps repeats, so its size counts listings, not
// distinct screens.
QList<ModuleEntry> allEntries(const QList<Workspace>& all)
{
    QList<ModuleEntry> out;
    for (const Workspace& w : all)
        for (const auto& s : w.sections)
            out << s.modules;
    return out;
}

QStringList sectionTitles(const Workspace& w)
{
    QStringList out;
    for (const auto& s : w.sections)
        out << s.title;
    return out;
}

// Returns the first entry with this title, or null. The pointer refers into the given workspace,
// so that workspace has to be a named object that outlives it, not a temporary.
const ModuleEntry* findEntry(const Workspace& w, const QString& title)
{
    for (const auto& s : w.sections)
        for (const auto& e : s.modules)
            if (e.title == title)
                return &e;
    return nullptr;
}

// Describes a signed-in role that may view only the given keys.
ModuleAccess loadedAccess(QSet<QString> allowed, bool settings = true)
{
    ModuleAccess a;
    a.loaded = true;
    // A role key must be set: with none, entries are visible whatever canView says, and the
    // allowed set would have no effect.
    a.roleKey = QStringLiteral("branch_manager");
    a.canView = [allowed](const QString& key) { return allowed.contains(key); };
    a.canAccessSettings = settings;
    return a;
}

} // namespace

// Tests ending in _data supply the rows for the test of the same name, which runs once per row.
class TestWorkspaces : public QObject {
    Q_OBJECT
private slots:
    // The counts are exact on purpose, so adding, moving or dropping an entry means updating the
    // numbers here.
    void catalogueShape()
    {
        const auto all = app::kWorkspaces(switches(true, true));
        QStringList keys;
        int sections = 0;
        for (const auto& w : all) {
            keys << w.key;
            sections += int(w.sections.size());
        }
        // The order matters beyond display: these tests address workspaces by position, such as
        // all[5] for finance and all[6] for admin.
        QCOMPARE(
            keys, QStringList({ "operations", "people", "stock", "kitchen", "sales", "finance", "admin" }));
        QCOMPARE(sections, 29);
        QCOMPARE(allEntries(all).size(), 147);
        // Switching off apex_pos alone removes two entries, 147 down to 145.
        QCOMPARE(allEntries(app::kWorkspaces(switches(false, true))).size(), 145);

        QCOMPARE(sectionTitles(all[0]), QStringList({ "Monitor", "Daily Ops", "Maintenance", "Setup" }));
        QCOMPARE(sectionTitles(all[1]),
            QStringList({ "People", "Time", "Leave", "Pay", "Talent & Exits", "Benefits" }));
        QCOMPARE(sectionTitles(all[5]),
            QStringList({ "Revenue Control", "Overview", "Accounting", "Treasury & Compliance", "Reports" }));

        // Screens: 145 distinct from the entries, four more only as command centres.
        QSet<QString> screens;
        for (const auto& e : allEntries(all))
            screens.insert(e.screen);
        // 147 listings use 145 screens, so some screens are listed more than once. The match with
        // the 145 above is a coincidence: here both switches are on.
        QCOMPARE(screens.size(), 145);
        // Collects only command centres that no entry opens; one that is also an entry's screen
        // stays out.
        QSet<QString> centresOnly;
        for (const auto& w : all)
            if (w.hasDashboard() && !screens.contains(w.dashboard))
                centresOnly.insert(w.dashboard);
        QCOMPARE(centresOnly,
            QSet<QString>({ "OperationsCommandCenterScreen", "StockCommandCenterScreen",
                "GuestCommandCenterScreen", "AdminCommandCenterScreen" }));
        QVERIFY(!all[5].hasDashboard());
        QVERIFY(all[6].adminOnly);
        QCOMPARE(all[0].accent, app::colmera::success);
        // The tint is the success colour at 10 percent opacity, the same colour that operations
        // uses as its accent.
        QCOMPARE(all[4].tint, app::colmera::withOpacity(app::colmera::success, 0.10));
    }

    void keysAndFlags()
    {
        const auto entries = allEntries(app::kWorkspaces(switches(true, true)));
        // A set, because many entries share one module key: 28 distinct keys cover all entries but
        // one.
        QSet<QString> moduleKeys;
        QStringList unkeyed, comingSoon;
        for (const auto& e : entries) {
            // The key is optional. An entry without one cannot be denied by the permission matrix,
            // so the list of such entries is pinned to My HR.
            if (e.moduleKey)
                moduleKeys.insert(*e.moduleKey);
            else
                unkeyed << e.title;
            if (e.comingSoon)
                comingSoon << e.title;
        }
        QCOMPARE(moduleKeys.size(), 28);
        // No entry may carry these keys, so granting or denying them changes no tile.
        QVERIFY(!moduleKeys.contains("dashboard") && !moduleKeys.contains("medical")
            && !moduleKeys.contains("branch_kpis"));
        QCOMPARE(unkeyed, QStringList({ "My HR" }));
        QCOMPARE(comingSoon, QStringList({ "Cash Variance" }));
    }

    // Switches act in two ways: they add or remove entries in the second admin section, and they
    // change the wording of an entry that stays.
    void switchDependentEntries()
    {
        const auto on = app::kWorkspaces(switches(true, true));
        const auto off = app::kWorkspaces(switches(false, false));
        QStringList onTitles, offTitles;
        for (const auto& e : on[6].sections[1].modules)
            onTitles << e.title;
        for (const auto& e : off[6].sections[1].modules)
            offTitles << e.title;
        QCOMPARE(onTitles,
            QStringList({ "POS Sync", "Historical Backfill", "Connect POS", "Import Data", "Data Migration",
                "Migration Leads" }));
        // The remaining four keep their order; the two switched entries simply drop off the front.
        QCOMPARE(
            offTitles, QStringList({ "Connect POS", "Import Data", "Data Migration", "Migration Leads" }));
        // The Attendance entry is there either way, and only its subtitle follows the biotime
        // switch.
        QCOMPARE(findEntry(on[1], "Attendance")->subtitle, QStringLiteral("BioTime · clock-ins & hours"));
        QCOMPARE(findEntry(off[1], "Attendance")->subtitle, QStringLiteral("Clock-ins & hours"));
    }

    // The rule behind the rows: lower-case the title, turn each run of other characters into one
    // underscore, and put ws: in front.
    void usageKey_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::newRow("words") << "Waste Log"
                               << "ws:waste_log";
        QTest::newRow("ampersand") << "P&L"
                                   << "ws:p_l";
        QTest::newRow("ampersand words") << "P&L Compare"
                                         << "ws:p_l_compare";
        // Space, slash and space form one run, so "RFQ / Vendor Bids" gets a single underscore
        // there, not three.
        QTest::newRow("slash run") << "RFQ / Vendor Bids"
                                   << "ws:rfq_vendor_bids";
        QTest::newRow("and run") << "Loyalty & Gift Cards"
                                 << "ws:loyalty_gift_cards";
        QTest::newRow("hyphen") << "E-Signatures"
                                << "ws:e_signatures";
        QTest::newRow("bank") << "Bank Reconciliation"
                              << "ws:bank_reconciliation";
        // A run at the end is not trimmed: the ellipsis leaves a trailing underscore.
        QTest::newRow("trailing run") << "Settings…"
                                      << "ws:settings_";
        QTest::newRow("digits") << "13 Reports"
                                << "ws:13_reports";
    }
    void usageKey()
    {
        QFETCH(QString, title);
        QFETCH(QString, key);
        QCOMPARE(app::usageKeyOf(title), key);
    }

    // A usage key comes from the title alone, so entries with the same title in two workspaces
    // share their visits. The module key is set per entry, so one role may see Access Requests
    // under people but not under admin, or the reverse.
    void sharedTitlesShareKeys()
    {
        const auto all = app::kWorkspaces(switches(true, true));
        QCOMPARE(findEntry(all[4], "Sales Reports")->usageKey(), QStringLiteral("ws:sales_reports"));
        QCOMPARE(findEntry(all[5], "Sales Reports")->usageKey(), QStringLiteral("ws:sales_reports"));
        QCOMPARE(findEntry(all[4], "Sales Reports")->subtitle,
            QStringLiteral("Daily, items, hourly, waiters · export"));
        QCOMPARE(findEntry(all[1], "Access Requests")->moduleKey, std::optional<QString>("hr"));
        QCOMPARE(findEntry(all[6], "Access Requests")->moduleKey, std::optional<QString>("roles"));
        QCOMPARE(findEntry(all[6], "Access Requests")->usageKey(), QStringLiteral("ws:access_requests"));
    }

    // Three kinds of id are covered: catalogue keys, narrower ids that show part of a workspace,
    // and unknown ids, which fall back to operations.
    void lookupById_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<bool>("dashboard");
        const QStringList ops { "Monitor", "Daily Ops", "Maintenance", "Setup" };
        QTest::newRow("empty") << ""
                               << "operations"
                               << "Operations" << ops << true;
        // Ids are matched with their case, so "Finance" is unknown and lands on operations, not on
        // finance.
        QTest::newRow("capital") << "Finance"
                                 << "operations"
                                 << "Operations" << ops << true;
        // A narrower id keeps itself as the key but takes the title of the workspace it points to,
        // here People, and has no command centre.
        QTest::newRow("medical") << "medical"
                                 << "medical"
                                 << "People" << QStringList { "Benefits" } << false;
        QTest::newRow("executive") << "executive"
                                   << "executive"
                                   << "Finance" << QStringList { "Overview", "Reports" } << false;
        // All sections of people except Benefits, which is the part the medical id shows.
        QTest::newRow("workforce") << "workforce"
                                   << "workforce"
                                   << "People"
                                   << QStringList { "People", "Time", "Leave", "Pay", "Talent & Exits" }
                                   << false;
        QTest::newRow("purchasing") << "purchasing"
                                    << "purchasing"
                                    << "Stock & Buying" << QStringList { "Buying", "Vendors" } << false;
        QTest::newRow("maintenance") << "maintenance"
                                     << "maintenance"
                                     << "Operations" << QStringList { "Maintenance" } << false;
        // The full workspace, for contrast with the narrower ids above: all six sections, and a
        // command centre.
        QTest::newRow("people") << "people"
                                << "people"
                                << "People"
                                << QStringList { "People", "Time", "Leave", "Pay", "Talent & Exits",
                                       "Benefits" }
                                << true;
    }
    void lookupById()
    {
        QFETCH(QString, id);
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(QStringList, sections);
        QFETCH(bool, dashboard);
        // Passing the switches keeps the result independent of the features enabled in the running
        // app.
        const Workspace w = app::workspaceById(id, switches(true, true));
        QCOMPARE(w.key, key);
        QCOMPARE(w.title, title);
        QCOMPARE(sectionTitles(w), sections);
        QCOMPARE(w.hasDashboard(), dashboard);
    }

    // A narrower workspace copies subtitle, colours, icon and figures from its target; only its
    // key, sections and command centre differ.
    void legacyCopiesTargetFields()
    {
        const Workspace people = app::workspaceById("people", switches(true, true));
        const Workspace medical = app::workspaceById("medical", switches(true, true));
        QCOMPARE(medical.subtitle, QStringLiteral("Staff, time, pay & benefits"));
        QCOMPARE(medical.accent, people.accent);
        QCOMPARE(medical.tint, people.tint);
        QCOMPARE(medical.icon, people.icon);
        // Compares only whether each has a loader, not whether the two are the same.
        QCOMPARE(bool(medical.kpis), bool(people.kpis));
        QCOMPARE(medical.sections.size(), 1);
        QCOMPARE(medical.sections[0].modules.size(), 5);
    }

    // Of the five rows only one is hidden: an entry with a key, under loaded permissions, for a
    // known role that is denied. If any of these conditions is missing, the entry shows.
    void entryVisibility_data()
    {
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("hasRole");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("visible");
        QTest::newRow("no key, denied") << false << true << true << false << true;
        // Until permissions arrive everything shows, even though canView already answers false.
        QTest::newRow("not loaded") << true << false << true << false << true;
        QTest::newRow("loaded, no role key") << true << true << false << false << true;
        QTest::newRow("denied") << true << true << true << false << false;
        QTest::newRow("allowed") << true << true << true << true << true;
    }
    void entryVisibility()
    {
        QFETCH(bool, keyed);
        QFETCH(bool, loaded);
        QFETCH(bool, hasRole);
        QFETCH(bool, allowed);
        QFETCH(bool, visible);
        ModuleEntry e;
        e.title = "Waste Log";
        // Without this assignment the key stays empty, which is the "no key" case.
        if (keyed)
            e.moduleKey = QStringLiteral("waste");
        ModuleAccess a;
        a.loaded = loaded;
        if (hasRole)
            a.roleKey = QStringLiteral("chef");
        // Ignores the key it is asked about, so the allowed column alone decides.
        a.canView = [allowed](const QString&) { return allowed; };
        QCOMPARE(app::entryVisible(e, a), visible);
    }

    // Walks the rules from single entries up to workspaces: entries are filtered by key, sections
    // and workspaces left empty disappear, and admin has a further condition of its own.
    void workspaceVisibility()
    {
        const auto all = app::kWorkspaces(switches(true, true));
        // Permissions not loaded: everything but the admin workspace for other roles.
        ModuleAccess notLoaded;
        notLoaded.canAccessSettings = false;
        // Six of seven: missing permissions hide nothing by key, but the admin workspace still
        // needs canAccessSettings.
        QCOMPARE(app::visibleWorkspaces(all, notLoaded).size(), 6);
        QCOMPARE(app::visibleEntryCount(all[5], notLoaded), 37);
        notLoaded.canAccessSettings = true;
        QCOMPARE(app::visibleWorkspaces(all, notLoaded).size(), 7);

        // Only "waste" allowed: Operations keeps one entry, People keeps "My HR".
        const ModuleAccess waste = loadedAccess({ "waste" });
        const auto visible = app::visibleWorkspaces(all, waste);
        QStringList keys;
        for (const auto& w : visible)
            keys << w.key;
        // Kitchen is absent although it lists Waste Costing, so that entry is not opened by the
        // waste key.
        QCOMPARE(keys, QStringList({ "operations", "people" }));
        QCOMPARE(app::visibleEntryCount(all[0], waste), 1);
        const auto sections = app::visibleSections(all[0], waste);
        // The other three sections of operations have no visible entry left and are dropped rather
        // than returned empty.
        QCOMPARE(sections.size(), 1);
        QCOMPARE(sections[0].title, QStringLiteral("Daily Ops"));
        QCOMPARE(sections[0].modules[0].title, QStringLiteral("Waste Log"));

        // Admin-only needs the settings roles even when every key is allowed.
        ModuleAccess everything = loadedAccess({}, false);
        // Replaces the empty allowed set, so any refusal that follows can only come from the
        // settings condition.
        everything.canView = [](const QString&) { return true; };
        QVERIFY(!app::workspaceVisible(all[6], everything));
        everything.canAccessSettings = true;
        QVERIFY(app::workspaceVisible(all[6], everything));

        // A workspace without sections shows only with a command centre.
        Workspace bare = all[0];
        // Works on a copy of operations, so the catalogue itself keeps its sections.
        bare.sections.clear();
        QVERIFY(app::workspaceVisible(bare, waste));
        bare.dashboard.clear();
        QVERIFY(!app::workspaceVisible(bare, waste));
    }

    // An entry looks its screen up by name on each call. The same pointer e is therefore
    // unavailable, then available, without rebuilding the workspace.
    void entriesOpenThroughTheRegistry()
    {
        const Workspace ops = app::workspaceById("operations", switches(true, true));
        const ModuleEntry* e = findEntry(ops, "Waste Log");
        // Removed first so the test starts from an unregistered screen, whatever was registered
        // before it.
        app::ScreenRegistry::instance().remove("WasteLogScreen");
        QVERIFY(!e->available());
        // An entry whose screen is not registered gives null instead of a widget, so callers check
        // available() or the result.
        QCOMPARE(e->builder(), nullptr);
        app::ScreenRegistry::instance().add("WasteLogScreen", [](const app::Json&) {
            auto* w = new QWidget;
            w->setObjectName("waste");
            return w;
        });
        QVERIFY(e->available());
        // Each call builds a new widget without a parent, and the caller owns it; the unique
        // pointers delete both.
        std::unique_ptr<QWidget> first(e->builder());
        std::unique_ptr<QWidget> second(e->builder());
        QCOMPARE(first->objectName(), QStringLiteral("waste"));
        QVERIFY(first.get() != second.get());
        // The registry outlives the test, so the stub is taken out again.
        app::ScreenRegistry::instance().remove("WasteLogScreen");
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the .moc file has to be included below
// it.
QUILLORA_TEST(TestWorkspaces)
#include "test_workspaces.moc"
