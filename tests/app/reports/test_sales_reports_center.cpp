/*
 * Tests the catalogue of sales reports and the screen that lists it under headings. Favourites and
 * recents live in the preference store, so a test writes them through ReportPrefs and then polls
 * until the screen has caught up. The helpers turn the screen's sections into plain lists and
 * counts, so searches and personal sections can be compared as data.
 */
#include "app/l10n/translations.h"
#include "app/reports/report_prefs.h"
#include "app/reports/report_registry.h"
#include "app/reports/sales_reports_center_screen.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/navigator.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using app::SalesReportsCenterScreen;

namespace {

QStringList headings(const SalesReportsCenterScreen& s)
{
    QStringList out;
    for (const auto& [h, ids] : s.sections())
        out << h;
    return out;
}

// Gives an empty list for a heading that is not shown as well as for one without reports.
QStringList idsUnder(const SalesReportsCenterScreen& s, const QString& heading)
{
    for (const auto& [h, ids] : s.sections())
        if (h == heading)
            return ids;
    return {};
}

// Counts entries, not distinct reports: an id under two headings counts twice. The totals of 23
// need a store without favourites or recents.
int shownCount(const SalesReportsCenterScreen& s)
{
    int n = 0;
    for (const auto& [h, ids] : s.sections())
        n += static_cast<int>(ids.size());
    return n;
}

} // namespace

class TestSalesReportsCenter : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function. The new in-memory store keeps one test's
    // favourites and recents out of the next.
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
    }

    void registryOrder()
    {
        const auto& all = app::kReports();
        QCOMPARE(all.size(), std::size_t(23));
        QSet<QString> ids;
        for (const auto& s : all)
            ids.insert(s.id);
        // The set drops duplicates, so 23 left of 23 means no two reports share an id.
        QCOMPARE(ids.size(), 23);
        for (const auto& c : app::kReportCategories()) {
            const auto in = app::reportsIn(c.key);
            QVERIFY2(!in.empty(), qPrintable(c.key));
            // Compares neighbours from index 1; equal orders are allowed.
            for (std::size_t i = 1; i < in.size(); ++i)
                QVERIFY(in[i - 1].order <= in[i].order);
        }
        QCOMPARE(app::reportsIn(QStringLiteral("performance")).size(), std::size_t(8));
        QCOMPARE(app::reportsIn(QStringLiteral("pos")).size(), std::size_t(2));
        QCOMPARE(app::reportsIn(QStringLiteral("products")).size(), std::size_t(4));
        QCOMPARE(app::reportsIn(QStringLiteral("discounts")).size(), std::size_t(3));
        QVERIFY(app::reportsIn(QStringLiteral("nothing")).empty());
    }

    void freshDeviceShowsEveryCategory()
    {
        SalesReportsCenterScreen s;
        QCOMPARE(s.subtitle(), QStringLiteral("23 reports"));
        QCOMPARE(headings(s),
            QStringList({ "Sales Performance", "POS & Shift", "Product & Menu", "Discounts, Refunds & Voids",
                "Payments & Reconciliation", "Staff & Hospitality", "Delivery & Online",
                "Customer & Loyalty" }));
        QCOMPARE(shownCount(s), 23);
    }

    void searchNarrowsAndClears()
    {
        SalesReportsCenterScreen s;
        s.searchField()->setText(QStringLiteral("void"));
        QCOMPARE(headings(s), QStringList({ "Discounts, Refunds & Voids" }));
        QCOMPARE(idsUnder(s, QStringLiteral("Discounts, Refunds & Voids")).size(), 1);
        s.searchField()->setText(QStringLiteral("VOID"));
        QCOMPARE(shownCount(s), 1);
        // Blank text counts as no search, so the whole catalogue comes back.
        s.searchField()->setText(QStringLiteral("   "));
        QCOMPARE(shownCount(s), 23);
        s.searchField()->setText(QStringLiteral("sales  branch")); // the empty piece narrows nothing
        const int both = shownCount(s);
        s.searchField()->setText(QStringLiteral("sales branch"));
        QCOMPARE(shownCount(s), both);
        s.searchField()->clear();
        QCOMPARE(shownCount(s), 23);
    }

    void favouritesAndRecents()
    {
        const auto& all = app::kReports();
        QStringList ids;
        for (const auto& r : all)
            ids << r.id;
        // Six recents, newest first; the newest is also a favourite; a stale id too.
        for (int i = 5; i >= 0; --i)
            testsupport::waitTask(app::ReportPrefs::touch(ids[i]));
        testsupport::waitTask(app::ReportPrefs::toggleFavourite(ids[0]));
        testsupport::waitTask(app::ReportPrefs::toggleFavourite(QStringLiteral("gone_report")));

        SalesReportsCenterScreen s;
        // Polls because the lists may arrive after construction; the next check does not, so
        // Recent must be ready once Favourites is. There ids[0] is left out as a favourite, and
        // ids[5], the oldest, is not listed.
        QTRY_COMPARE(idsUnder(s, QStringLiteral("Favourites")), QStringList({ ids[0] }));
        QCOMPARE(idsUnder(s, QStringLiteral("Recent")), QStringList({ ids[1], ids[2], ids[3], ids[4] }));
        s.searchField()->setText(QStringLiteral("a"));
        QVERIFY(!headings(s).contains(QStringLiteral("Favourites")));
        QVERIFY(!headings(s).contains(QStringLiteral("Recent")));
        s.searchField()->clear();

        // Opening a report puts it first among the recents.
        platform::ui::Navigator nav;
        // The screen goes onto the navigator before open is called, so depth 2 is the screen plus
        // what it opened.
        auto* screen = new SalesReportsCenterScreen;
        nav.push(screen);
        screen->open(ids[7]);
        QCOMPARE(nav.depth(), 2);
        // value(0) gives an empty string for an empty list, so polling cannot index past the end.
        QTRY_COMPARE(idsUnder(*screen, QStringLiteral("Recent")).value(0), ids[7]);

        screen->toggleFavourite(ids[7]);
        // Becoming a favourite also takes the report out of Recent, so it is not listed in both.
        QTRY_COMPARE(idsUnder(*screen, QStringLiteral("Favourites")), QStringList({ ids[0], ids[7] }));
        QVERIFY(!idsUnder(*screen, QStringLiteral("Recent")).contains(ids[7]));
    }

    void arabicWordsFindReports()
    {
        const app::ReportSpec* voids = nullptr;
        // The pointer is used after the loop, so kReports() has to return a list that outlives it.
        for (const auto& r : app::kReports())
            if (r.title == QStringLiteral("Void Authorisations"))
                voids = &r;
        QVERIFY(voids);
        QVERIFY(app::reportMatches(*voids, QStringLiteral("void"), false));
        const QString arabicTitle = app::trL(voids->title, true).toLower();
        // If both languages gave the same title, its first word would match with the flag off too
        // and the last check would fail. The block therefore runs only when the titles differ.
        if (arabicTitle != voids->title.toLower()) {
            QVERIFY(app::reportMatches(*voids, arabicTitle.section(QLatin1Char(' '), 0, 0), true));
            QVERIFY(!app::reportMatches(*voids, arabicTitle.section(QLatin1Char(' '), 0, 0), false));
        }
    }
};

QUILLORA_TEST(TestSalesReportsCenter)
#include "test_sales_reports_center.moc"
