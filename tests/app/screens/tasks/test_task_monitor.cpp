/*
 * Checks the monitor of filed task reports: first the small rules behind it (score colour,
 * employee status, shown time, map links), then the whole screen over demo data. The rule tests
 * call plain functions and need no backend. The screen test switches on the demo backend, installs
 * a recording launcher and a map base address, and drives the filters and the detail sheet through
 * the screen's own methods, waiting for a load after each filter that reads again. These switches
 * outlive a test function, so the cleanup slot undoes them.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/config/map_links.h"
#include "app/demo/demo_store.h"
#include "app/screens/tasks/task_monitor_screen.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "platform/launcher/launcher.h"
#include "platform/ui/bottom_sheet.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/app/screens/tasks/task_screen_wait.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using app::Json;

class TestTaskMonitor : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and each data row, also when a check failed and
    // returned early, so a demo session may still be open here.
    void cleanup()
    {
        // The rule tests do not enter the demo, so there is nothing to wait for after them. Where
        // a session is open, it is left before the backend fixture goes.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::launcher::setLauncher(nullptr);
        // The first map link check expects no base address to be set, so a value left behind would
        // fail it.
        qunsetenv("QUILLORA_LINKS_MAP_SEARCH");
    }

    // The expected colours are read from the palette itself: a new shade does not break these
    // rows, a moved threshold does.
    void scoreColours_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("colour");
        // A report without steps must get a colour although 0 / 0 has no ratio; it takes the
        // lowest one.
        QTest::newRow("0 of 0") << qint64(0) << qint64(0) << app::colmera::danger.name();
        // One third is still danger and exactly half is already warning, so this row and the next
        // place the threshold above 2/6 and at or below 3/6.
        QTest::newRow("2 of 6") << qint64(2) << qint64(6) << app::colmera::danger.name();
        QTest::newRow("3 of 6") << qint64(3) << qint64(6) << app::colmera::warning.name();
        QTest::newRow("6 of 6") << qint64(6) << qint64(6) << app::colmera::success.name();
    }
    void scoreColours()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(QString, colour);
        QCOMPARE(app::taskScoreColour(done, total).name(), colour);
    }

    // Each row holds one report and the expected answer of the three filters; the "left" column
    // belongs to the filter value "inactive".
    void statusRule_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("left");
        // A report with no employee, or with is_active null, passes as active. An explicit false
        // is needed to count as left, so no report drops out of both filters.
        QTest::newRow("no employee") << R"({"employees":null})" << true << true << false;
        QTest::newRow("active null") << R"({"employees":{"name":"A","is_active":null}})" << true << true
                                     << false;
        QTest::newRow("active") << R"({"employees":{"is_active":true}})" << true << true << false;
        QTest::newRow("left") << R"({"employees":{"is_active":false}})" << true << false << true;
    }
    void statusRule()
    {
        QFETCH(QString, report);
        QFETCH(bool, all);
        QFETCH(bool, active);
        QFETCH(bool, left);
        const Json r = Json::parse(report.toStdString());
        QCOMPARE(app::taskPassesStatus(r, QStringLiteral("all")), all);
        QCOMPARE(app::taskPassesStatus(r, QStringLiteral("active")), active);
        QCOMPARE(app::taskPassesStatus(r, QStringLiteral("inactive")), left);
    }

    void timesShowAsStoredAndMapLinks()
    {
        // Cairo is the test zone: the stored UTC clock time shows, not Cairo's.
        QCOMPARE(
            app::taskReportTime(Json("2026-03-05T21:30:00+00:00"), false), QStringLiteral("5 Mar · 21:30"));
        // Fractional seconds and a Z suffix read the same as a written offset of zero, and the
        // seconds are not shown.
        QCOMPARE(
            app::taskReportTime(Json("2026-03-05T21:30:00.123Z"), false), QStringLiteral("5 Mar · 21:30"));
        // Text that is no time, and a null, both give an empty string, so a row with a bad time
        // can still be drawn.
        QVERIFY(app::taskReportTime(Json("yesterday"), false).isEmpty());
        QVERIFY(app::taskReportTime(Json(nullptr), false).isEmpty());

        // An empty address means that there is no link to offer. A missing base and a base without
        // https both end this way.
        QVERIFY(app::mapSearchUrl(30.0444, 31.2357).isEmpty()); // no base set
        qputenv("QUILLORA_LINKS_MAP_SEARCH", "http://maps.example.com");
        QVERIFY(app::mapSearchUrl(30.0444, 31.2357).isEmpty()); // not https
        // The base now ends in a slash; the result must still have a single slash before "maps".
        qputenv("QUILLORA_LINKS_MAP_SEARCH", "https://maps.example.com/");
        // The latitude keeps its eight decimals. Qt's default number format has six significant
        // digits and would turn 30.04441234 into 30.0444.
        QCOMPARE(app::mapSearchUrl(30.04441234, 31.2357).toString(),
            QStringLiteral("https://maps.example.com/maps/search/?api=1&query=30.04441234,31.2357"));
        // Search text has to be percent encoded: a bare & would start another parameter and a bare
        // # a fragment, leaving only "Marina" to search for. FullyEncoded compares the form that
        // is sent.
        QCOMPARE(app::mapSearchUrl(QStringLiteral("Marina & Co #2")).toString(QUrl::FullyEncoded),
            QStringLiteral("https://maps.example.com/maps/search/?api=1&query=Marina%20%26%20Co%20%232"));
    }

    // Takes one screen through load, brand, branch, status and detail. The steps build on each
    // other, so each filter is put back before the next part counts rows.
    void demoReportsFilterAndOpen()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        auto launcher = std::make_shared<platform::launcher::RecordingLauncher>();
        platform::launcher::setLauncher(launcher);
        qputenv("QUILLORA_LINKS_MAP_SEARCH", "https://maps.example.com");
        QWidget window;
        window.resize(700, 900);
        // The window is the parent and frees the screen when the function ends, also after a
        // failed check.
        auto* screen = new app::TaskMonitorScreen(&window);
        window.show();
        testsupport::waitScreenLoaded(*screen);
        QCOMPARE(int(screen->reports().size()), 18);
        // Newest first, with the embedded names.
        const Json first = screen->reports().front();
        // "first" is a copy of the row, so it can still be handed to _detail() after the filters
        // below have replaced the list.
        QCOMPARE(app::rowText(app::rowField(first, "task_lists"), "name"), QStringLiteral("Closing checklist"));
        QVERIFY(!app::rowText(app::rowField(first, "branches"), "name").isEmpty());
        QVERIFY(!app::rowText(app::rowField(first, "employees"), "name").isEmpty());
        // Brands listed Z to A, the client's default order.
        QCOMPARE(app::rowText(screen->brandRows().front(), "name"), QStringLiteral("Coast Café"));

        // A brand narrows the branches and the reports; back to every brand lists all.
        screen->chooseBrand(QStringLiteral("demo-brand-coast"));
        // Choosing a brand starts a new read; the counts below hold only once it has finished.
        testsupport::waitScreenLoaded(*screen);
        QCOMPARE(int(screen->_visibleBranches().size()), 1);
        QCOMPARE(int(screen->reports().size()), 6);
        // The brand has a single branch, so narrowing to that branch keeps all 6 reports.
        screen->chooseBranch(app::rowText(screen->_visibleBranches().front(), "id"));
        testsupport::waitScreenLoaded(*screen);
        QCOMPARE(int(screen->reports().size()), 6);
        // An empty id stands for every brand. The branch chosen above must be dropped with it, or
        // the list would stay at 6 instead of returning to 18.
        screen->chooseBrand(QString());
        testsupport::waitScreenLoaded(*screen);
        QCOMPARE(int(screen->_visibleBranches().size()), 4);
        QCOMPARE(int(screen->reports().size()), 18);

        // "Left" works on the loaded rows without reading again.
        screen->chooseStatus(QStringLiteral("inactive"));
        // Asked straight after the call, with no event loop in between, so the rows counted next
        // are those already loaded.
        QVERIFY(!screen->loading());
        // No demo report belongs to an employee marked as having left, so the filter empties the
        // list.
        QCOMPARE(screen->shownCount(), 0);
        screen->chooseStatus(QStringLiteral("all"));

        // The detail: every step, done or not, and the map link of the position.
        platform::ui::DraggableSheet* sheet = testsupport::waitTask(screen->_detail(first));
        QVERIFY(sheet);
        // The step labels are found by object name, so renaming "stepDone" or "stepOpen" in the
        // sheet breaks these counts.
        const int done = sheet->findChildren<QLabel*>(QStringLiteral("stepDone")).size();
        const int open = sheet->findChildren<QLabel*>(QStringLiteral("stepOpen")).size();
        QCOMPARE(done + open, 5);
        // The ticked labels come from the step rows, items_done from the report row; the two have
        // to agree.
        QCOMPARE(done, int(app::rowNumber(first, "items_done")));
        // click() runs the button's handler before it returns, so the recorded address can be
        // checked on the next line.
        sheet->findChild<QPushButton*>(QStringLiteral("locationButton"))->click();
        QCOMPARE(launcher->opened.size(), 1);
        // Comparing up to "query=30." shows that the latitude comes first, without tying the test
        // to the exact demo position.
        QVERIFY(launcher->opened.front().toString().startsWith(
            QStringLiteral("https://maps.example.com/maps/search/?api=1&query=30.")));
        sheet->close();

        // A report with a latitude only: no location button.
        Json half = first;
        // "half" is a copy, so "first" keeps its longitude. One missing coordinate is enough to
        // leave the button out.
        half["gps_lng"] = nullptr;
        sheet = testsupport::waitTask(screen->_detail(half));
        QVERIFY(!sheet->findChild<QPushButton*>(QStringLiteral("locationButton")));
        sheet->close();
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included here,
// after the class.
QUILLORA_TEST(TestTaskMonitor)
#include "test_task_monitor.moc"
