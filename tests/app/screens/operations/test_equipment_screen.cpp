/*
 * Exercises the equipment and maintenance screens against the demo store, checking what a screen
 * holds and what rows it leaves in the tables. Each test builds a screen in a plain window, waits
 * for loading to end, then either calls the screen's own methods or finds its widgets by object
 * name and clicks them. Slots that return a task are run to the end through waitTask, whose result
 * tells acceptance from refusal, while signals and reloads are polled with the QTRY macros. The
 * expected figures, such as 7 assets and 1 overdue task, hold only if every test starts from the
 * demo's initial rows, which is why init and cleanup enter and leave the demo around each one.
 */
#include "app/app_state.h"
#include "app/demo/demo_store.h"
#include "app/screens/operations/equipment_qr_print_screen.h"
#include "app/screens/operations/equipment_screen.h"
#include "app/screens/operations/maintenance_analytics_screen.h"
#include "app/screens/operations/maintenance_copilot_screen.h"
#include "app/screens/operations/maintenance_hub_screen.h"
#include "app/screens/operations/maintenance_scan_screen.h"
#include "app/screens/operations/preventive_maintenance_screen.h"
#include "app/utils/values.h"
#include "app/widgets/camera_scan_pane.h"
#include "app/core/widgets/number_field.h"
#include "platform/documents/document_output.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/camera_frames.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using app::Json;
using app::Rows;

namespace {

// Hands out a reference to the stored rows, not a copy, so what a caller reads through it follows
// later saves. Tests that need a "before" figure therefore convert the size to an int first.
const app::Rows& eqScreenRows(const char* table)
{
    return app::DemoStore::tables().rows(table);
}

// Counts alerts that meet three conditions at once: the type is pm_overdue, the read flag is not
// set, and the message starts with "[PM-". An alert leaves the count as soon as it is flagged as
// read, which is how the service test sees it go from 1 to 0.
int eqScreenUnreadPmAlerts()
{
    int n = 0;
    for (const Json& a : eqScreenRows("alerts"))
        if (app::rowText(a, "type") == QLatin1String("pm_overdue") && !app::rowFlag(a, "is_read")
            && app::rowText(a, "message").startsWith(QLatin1String("[PM-")))
            ++n;
    return n;
}

// Gives an empty string when no snack bar is up, so a comparison fails with a readable difference
// instead of dereferencing null.
QString eqScreenSnack(QWidget* w)
{
    auto* bar = platform::ui::SnackBar::current(w);
    return bar ? bar->text() : QString();
}

} // namespace

class TestEquipmentScreen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around every test function, and around every data row of the
    // table-driven ones, so rows saved by one case must not reach the next.
    void init() { opstest::enterDemo(); }
    void cleanup() { opstest::leaveDemo(); }

    void registerListsAssetsAndPostsOverdueAlertsOnce()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::EquipmentScreen(&window);
        QSignalSpy passed(screen, &app::EquipmentScreen::alertsPassed);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QTRY_COMPARE(eqScreenUnreadPmAlerts(), 1);
        // Taken as a baseline, since the first load has its own alert pass; the reload below is
        // then measured as one pass more than this.
        const int passes = passed.count();
        QCOMPARE(int(screen->rows().size()), 7);
        QCOMPARE(app::rowText(screen->rows().front(), "name"), QStringLiteral("Combi Oven"));
        QCOMPARE(
            screen->_pmStatus(QStringLiteral("5b1f0c3e9a7d4e21b8c6a0f2d4e6b801")), QStringLiteral("overdue"));
        // A second load finds the unread alert and posts nothing more.
        testsupport::waitTask(screen->_load());
        // The signal comes even when the pass adds no alert. Waiting for it makes sure the second
        // pass has ended before the alert count is read, otherwise an unchanged 1 would prove
        // nothing.
        QTRY_COMPARE(passed.count(), passes + 1);
        QCOMPARE(eqScreenUnreadPmAlerts(), 1);
        // The term is typed in lower case, whereas the demo's fridge is named "Walk-in Fridge".
        screen->setSearch(QStringLiteral("fridge"));
        QCOMPARE(int(screen->_filtered().size()), 1);
        // Each rebuild replaces the counter row: the tiles of the earlier ones are gone, not
        // left shown where they stood.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Widgets given to deleteLater stay children until a DeferredDelete event is handled, and
        // findChildren would still count them. With that queue flushed just above, three tiles and
        // one search field must remain after the load, the reload and the search.
        QCOMPARE(screen->findChildren<QFrame*>(QStringLiteral("statTile")).size(), qsizetype(3));
        QCOMPARE(screen->findChildren<QLineEdit*>(QStringLiteral("searchField")).size(), qsizetype(1));
    }

    // Calls _save directly, first with a name of blanks only, which is refused, then with a padded
    // name. The row is then looked up as "Ice Maker", so the test also depends on the name being
    // trimmed before it is stored.
    void newAssetGetsItsStickerCode()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::EquipmentScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QVERIFY(!testsupport::waitTask(screen->_save("   ", "", "", "Other", "", nullptr)));
        QVERIFY(
            testsupport::waitTask(screen->_save(" Ice Maker ", "", "", "Kitchen Equipment", "", nullptr)));
        // The screen's own list is refreshed after the save, so it is polled until the 7 demo
        // assets have become 8; only then is the stored row searched for.
        QTRY_COMPARE(int(screen->rows().size()), 8);
        const Rows& stored = eqScreenRows("equipment");
        const auto it = std::find_if(stored.begin(), stored.end(),
            [](const Json& r) { return app::rowText(r, "name") == QLatin1String("Ice Maker"); });
        QVERIFY(it != stored.end());
        QVERIFY(app::rowText(*it, "qr_code").startsWith(QLatin1String("QUILLORA-EQ-")));
        QCOMPARE(app::rowText(*it, "status"), QStringLiteral("Operational"));
        // The branch must be stored as null, not as an empty string, so that an asset without a
        // branch can be told from one with a branch id.
        QVERIFY(app::rowField(*it, "branch_id").is_null());
        QCOMPARE(app::rowText(*it, "model"), QString());
    }

    // Follows one overdue task through a recorded service: the task gets new dates, its alert is
    // flagged as read and a log entry appears. The second half checks the interval rules twice,
    // once by calling _insertTask and once through the sheet that _addTask opens.
    void serviceDoneMovesTheTaskOnAndReadsItsAlert()
    {
        QWidget window;
        window.resize(900, 800);
        auto* reg = new app::EquipmentScreen(&window);
        window.show();
        // The register has to load first, because its alert pass posts the unread alert that
        // recording the service is later expected to clear.
        QTRY_COMPARE(eqScreenUnreadPmAlerts(), 1);
        // The iterator is turned into an index, which is valid only while the demo register holds
        // an asset of this name. The row is copied into asset, so it does not depend on the
        // register's list afterwards.
        const Json asset = reg->rows()[std::size_t(std::distance(reg->rows().begin(),
            std::find_if(reg->rows().begin(), reg->rows().end(),
                [](const Json& r) { return app::rowText(r, "name") == QLatin1String("Walk-in Fridge"); })))];
        auto* detail = new app::EquipmentDetailScreen(asset, {}, {}, &window);
        QTRY_VERIFY(!detail->logsLoading());
        QTRY_COMPARE(int(detail->schedules().size()), 2);
        QCOMPARE(int(detail->schedules().size()), 2);
        const Json task = detail->schedules().front();
        // Pins which of the two tasks comes first, as the later checks on stored dates look for
        // this id.
        QCOMPARE(app::rowText(task, "id"), QStringLiteral("demo-eqpm-1"));
        // In 2026 February has 28 days, so 31 January plus 30 days is 2 March. Adding one calendar
        // month would end on 28 February instead, so this date tells day arithmetic from month
        // arithmetic.
        const QDate done(2026, 1, 31);
        // The technician's name goes in with blanks around it and is searched for below as "Omar",
        // so the log entry must hold the trimmed text.
        QVERIFY(testsupport::waitTask(detail->_recordService(task, done, " Omar ", " ok ", nullptr)));
        for (const Json& t : eqScreenRows("equipment_pm_schedules"))
            if (app::rowText(t, "id") == QLatin1String("demo-eqpm-1")) {
                QCOMPARE(app::rowText(t, "last_done_at"), QStringLiteral("2026-01-31"));
                QCOMPARE(app::rowText(t, "next_due_at"), QStringLiteral("2026-03-02"));
            }
        QCOMPARE(eqScreenUnreadPmAlerts(), 0);
        QVERIFY(std::any_of(detail->logs().begin(), detail->logs().end(),
            [](const Json& l) { return app::rowText(l, "done_by_name") == QLatin1String("Omar"); }));
        // A refused interval adds nothing.
        const int before = int(eqScreenRows("equipment_pm_schedules").size());
        QVERIFY(!testsupport::waitTask(detail->_insertTask("Clean", "0", nullptr)));
        QVERIFY(!testsupport::waitTask(detail->_insertTask("Clean", "1,250", nullptr)));
        QVERIFY(testsupport::waitTask(detail->_insertTask("Clean", "14", nullptr)));
        QCOMPARE(int(eqScreenRows("equipment_pm_schedules").size()), before + 1);

        // Through the sheet, the repeat is refused under its field with the text kept.
        QWidget* sheet = detail->_addTask();
        sheet->findChild<QLineEdit*>(QStringLiteral("taskName"))->setText(QStringLiteral("Descale"));
        auto* days = sheet->findChild<app::NumberField*>();
        QVERIFY(days);
        // Each pair is a typed text and the error expected for it. 36501 gets the same message as
        // 0, so the accepted range also ends somewhere below 36501. A fraction and a thousands
        // separator have messages of their own, so "1,250" is never quietly read as 1250 or 1.
        for (const auto& [typed, reason] : { std::pair { "0", "Enter a whole number of days above 0" },
                 std::pair { "36501", "Enter a whole number of days above 0" },
                 std::pair { "7.5", "Whole numbers only" },
                 std::pair { "1,250", "Type the number without thousands separators" } }) {
            days->setText(QString::fromLatin1(typed));
            sheet->findChild<QPushButton*>(QStringLiteral("addTaskButton"))->click();
            QTRY_COMPARE(days->error(), QString::fromLatin1(reason));
            QCOMPARE(days->text(), QString::fromLatin1(typed));
            // The refusal belongs under the field alone: no snack bar may appear, the typed text
            // must stay, and the table must still hold only the one task added earlier with "14".
            QVERIFY(!platform::ui::SnackBar::current(sheet));
            QCOMPARE(int(eqScreenRows("equipment_pm_schedules").size()), before + 1);
        }
    }

    void scannedCodesFindTheirAsset_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("found");
        // The null code stands for the first asset's sticker and is swapped for it in the test
        // body. It can't be read here, because Qt Test runs the _data function before init has
        // entered the demo for any row.
        QTest::newRow("sticker code") << QString() << true;
        QTest::newRow("row id") << "5b1f0c3e9a7d4e21b8c6a0f2d4e6b803" << true;
        QTest::newRow("other case") << "quillora-eq-1765000007919" << false;
        QTest::newRow("unknown") << "QUILLORA-EQ-1" << false;
    }
    // Runs a code through the same entry point the camera uses. A match must report true and open
    // one action sheet; a miss must report false, open none and explain itself in a snack bar.
    void scannedCodesFindTheirAsset()
    {
        QFETCH(QString, code);
        QFETCH(bool, found);
        if (code.isEmpty())
            code = app::rowText(eqScreenRows("equipment").front(), "qr_code");
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::MaintenanceScanScreen(&window);
        window.show();
        QSignalSpy resolved(screen, &app::MaintenanceScanScreen::resolved);
        QSignalSpy shown(screen, &app::MaintenanceScanScreen::actionsShown);
        // Stands in for a user who closes the sheet. The zero timer puts the close off until the
        // event loop runs again, after the code that emitted the signal has returned. The sheet is
        // also the timer's context object, so nothing is called if it is destroyed first.
        connect(screen, &app::MaintenanceScanScreen::actionsShown, screen, [](QWidget* sheet) {
            QTimer::singleShot(
                0, sheet, [sheet] { qobject_cast<platform::ui::BottomSheet*>(sheet)->finishWith({}); });
        });
        // The task is kept but not waited on here, since its progress is followed through the
        // resolved signal and busy().
        auto pending = screen->_onDetect(code);
        QTRY_COMPARE(resolved.count(), 1);
        QTRY_VERIFY(!screen->busy());
        QCOMPARE(resolved.front().front().toBool(), found);
        QCOMPARE(shown.count(), found ? 1 : 0);
        if (!found)
            QCOMPARE(eqScreenSnack(screen), QStringLiteral("No asset matches this code"));
        QVERIFY(!screen->busy());
        // The same code again is suppressed.
        testsupport::waitTask(screen->_onDetect(code));
        QCOMPARE(resolved.count(), 1);
    }

    void scanWithoutCameraOffersTypingAndThePhoto_data()
    {
        // The camera state travels as an int and is cast back to the enum in the test body. In the
        // "none" row the state is active, yet the expected message is about a missing camera, so
        // the empty device list has to decide before the state does.
        QTest::addColumn<int>("cameras");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << 0 << int(platform::scanner::CameraState::active)
                              << "No camera found on this computer";
        QTest::newRow("busy") << 1 << int(platform::scanner::CameraState::busy)
                              << "The camera is in use by another program";
        QTest::newRow("refused") << 1 << int(platform::scanner::CameraState::refused)
                                 << "Access to the camera was refused";
    }
    void scanWithoutCameraOffersTypingAndThePhoto()
    {
        QFETCH(int, cameras);
        QFETCH(int, answer);
        QFETCH(QString, message);
        testsupport::FakeCameraScope camera(cameras);
        // Set before the screen exists, because showing the screen is what makes it ask for the
        // camera.
        camera.log().answer = platform::scanner::CameraState(answer);
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::MaintenanceScanScreen(&window);
        window.show();
        QTRY_VERIFY(screen->pane()->showsFallback());
        QCOMPARE(screen->pane()->fallbackMessage(), message);
        QVERIFY(screen->findChild<QPushButton*>(QStringLiteral("pickPhoto"))->isVisible());
        QVERIFY(screen->findChild<QLineEdit*>(QStringLiteral("codeEntry"))->isVisible());
        QVERIFY(!screen->findChild<QToolButton*>(QStringLiteral("torchButton"))->isEnabled());
        // A failed or refused start must not leave the camera held.
        QVERIFY(!camera.log().open);
        // The top bar's "Enter code" still opens the manual entry.
        QSignalSpy resolved(screen, &app::MaintenanceScanScreen::resolved);
        screen->findChild<QToolButton*>(QStringLiteral("enterCodeButton"))->click();
        // Searched from the window rather than the screen, so the lookup does not depend on which
        // of them the entry form was made a child of.
        auto* field = window.findChild<QLineEdit*>(QStringLiteral("manualCode"));
        QVERIFY(field);
        field->setText(QStringLiteral("  QUILLORA-EQ-1  "));
        window.findChild<QPushButton*>(QStringLiteral("manualOpen"))->click();
        QTRY_COMPARE(resolved.count(), 1);
        // This code belongs to no asset. Getting a result of false still proves that typed text
        // reaches the same lookup as a scanned sticker.
        QCOMPARE(resolved.front().front().toBool(), false);
    }

    // Walks through the camera's whole life on this screen: opened on show, read until a sticker
    // is found, released on hide, taken again on show, and released for good when the window is
    // destroyed.
    void aStickerBeforeTheCameraOpensItsAssetAndClosingReleasesIt()
    {
        testsupport::FakeCameraScope camera(1);
        const QString code = app::rowText(eqScreenRows("equipment").front(), "qr_code");
        // Allocated on the heap because the test deletes the window itself halfway through its
        // checks, to see that destruction releases the camera.
        auto* window = new QWidget;
        window->resize(900, 800);
        auto* screen = new app::MaintenanceScanScreen(window);
        (new QVBoxLayout(window))->addWidget(screen);
        QSignalSpy shown(screen, &app::MaintenanceScanScreen::actionsShown);
        window->show();
        QTRY_VERIFY(camera.log().open);
        QVERIFY(!screen->pane()->showsFallback());
        QVERIFY(screen->pane()->aimingFrame()->isVisible());
        QCOMPARE(screen->pane()->aimingFrame()->size(), QSize(240, 240));
        const QImage scene = testsupport::cameraSceneOf(code);
        // Feeds the same picture several times with a pause, as a live camera would. However many
        // of these frames are decoded, just one sheet may open.
        for (int i = 0; i < 5; ++i) {
            camera.show(scene);
            QTest::qWait(60);
        }
        QTRY_COMPARE(shown.count(), 1);
        QVERIFY(screen->busy());
        // The signal carries the sheet as a plain QWidget pointer, so it is cast back to be
        // finished. Until then the screen stays busy, as checked just above.
        qobject_cast<platform::ui::BottomSheet*>(shown.front().front().value<QWidget*>())->finishWith({});
        QTRY_VERIFY(!screen->busy());
        // The same sticker still in view does not open its sheet again.
        camera.show(scene);
        // No signal tells that a frame was ignored, so the test can only let a fixed time pass and
        // then check that the count is still 1.
        QTest::qWait(400);
        // QUILLORA_SCAN_SHOT=<file> keeps a picture of the screen with the frame in view.
        if (const QString shot = qEnvironmentVariable("QUILLORA_SCAN_SHOT"); !shot.isEmpty())
            window->grab().save(shot);
        camera.show(scene);
        QTest::qWait(100);
        QCOMPARE(shown.count(), 1);
        // Hidden (another page over it), the camera is let go; shown again, taken back.
        window->hide();
        // Read at once, without polling, so the camera has to be released within hide() itself.
        // Opening, by contrast, is allowed to take time and is polled.
        QVERIFY(!camera.log().open);
        window->show();
        QTRY_VERIFY(camera.log().open);
        delete window;
        QVERIFY(!camera.log().open);
        // The camera was opened on both shows and let go on the hide and on the delete; equal
        // counters show that no open was left without its close.
        QCOMPARE(camera.log().opens, camera.log().closes);
    }

    // Calls the two follow-up actions of a scan directly, without showing a window or decoding a
    // code, and checks the rows they write.
    void scannedAssetRaisesWorkOrderAndLogsService()
    {
        QWidget window;
        auto* screen = new app::MaintenanceScanScreen(&window);
        // A hand-made asset row with a null category, which the work order must store as "Other".
        const Json asset { { "id", "5b1f0c3e9a7d4e21b8c6a0f2d4e6b806" }, { "name", "Grease Trap" },
            { "branch_id", "x" }, { "category", nullptr } };
        const int orders = int(eqScreenRows("maintenance_requests").size());
        QVERIFY(testsupport::waitTask(screen->_submitWorkOrder(asset, "high", "Blocked", nullptr)));
        QCOMPARE(int(eqScreenRows("maintenance_requests").size()), orders + 1);
        const Rows& requests = eqScreenRows("maintenance_requests");
        QVERIFY(std::any_of(requests.begin(), requests.end(), [](const Json& r) {
            return app::rowText(r, "equipment_id") == QLatin1String("5b1f0c3e9a7d4e21b8c6a0f2d4e6b806")
                && app::rowText(r, "category") == QLatin1String("Other")
                && app::rowText(r, "status") == QLatin1String("open");
        }));
        // A description of blanks alone is refused; the next call differs only in having text.
        QVERIFY(!testsupport::waitTask(screen->_saveService(asset, "  ", "", "", nullptr)));
        QVERIFY(testsupport::waitTask(screen->_saveService(asset, "Pumped out", "", "", nullptr)));
        const Rows& logs = eqScreenRows("equipment_service_logs");
        QVERIFY(std::any_of(logs.begin(), logs.end(), [](const Json& l) {
            return app::rowText(l, "task_name") == QLatin1String("Pumped out")
                && app::rowText(l, "done_at") == QLatin1String("2026-03-10");
        }));
    }

    // Takes preventive schedules through creating, marking done and raising a work order. Every
    // expected date is counted from 10 March 2026.
    void preventiveScheduleLifecycle()
    {
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::PreventiveMaintenanceScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(int(screen->schedules().size()), 5);
        // The day is passed in rather than read from the clock, so the split of the 5 schedules
        // into 4 active and 1 overdue does not change with the date of the run.
        const app::PreventiveCounts c = app::preventiveCounts(screen->schedules(), QDate(2026, 3, 10));
        QCOMPARE(c.overdue, 1);
        QCOMPARE(c.active, 4);
        // Intervals of 0 days or fewer are refused; the sheet keeps its input.
        Json values { { "task_name", "Pest control" }, { "days", "0" }, { "steps", Json::array({ "Bait" }) },
            { "is_active", true } };
        QVERIFY(!testsupport::waitTask(screen->_save(Json(), values, nullptr)));
        // Counting 30 days from 10 March uses 21 days to reach the 31st and 9 more in April, which
        // gives the next_due of 2026-04-09 checked below. The null Json passed as the first
        // argument makes _save add a schedule instead of changing one.
        values["days"] = "30";
        QVERIFY(testsupport::waitTask(screen->_save(Json(), values, nullptr)));
        const Rows& all = eqScreenRows("preventive_schedules");
        QVERIFY(std::any_of(all.begin(), all.end(), [](const Json& r) {
            return app::rowText(r, "task_name") == QLatin1String("Pest control")
                && app::rowText(r, "next_due") == QLatin1String("2026-04-09");
        }));
        // Mark done re-bases on today and logs the service on the asset.
        Json hood;
        for (const Json& r : screen->schedules())
            if (app::rowText(r, "id") == QLatin1String("demo-pm-2"))
                hood = r;
        const int logs = int(eqScreenRows("equipment_service_logs").size());
        QSignalSpy finished(screen, &app::PreventiveMaintenanceScreen::actionFinished);
        testsupport::waitTask(screen->_markDone(hood));
        for (const Json& r : eqScreenRows("preventive_schedules"))
            if (app::rowText(r, "id") == QLatin1String("demo-pm-2")) {
                QCOMPARE(app::rowText(r, "last_done"), QStringLiteral("2026-03-10"));
                // The next date is 30 days after the service day, so the old due date plays no
                // part in it.
                QCOMPARE(app::rowText(r, "next_due"), QStringLiteral("2026-04-09"));
            }
        QCOMPARE(int(eqScreenRows("equipment_service_logs").size()), logs + 1);
        const int orders = int(eqScreenRows("maintenance_requests").size());
        testsupport::waitTask(screen->_generateWorkOrder(hood));
        QCOMPARE(int(eqScreenRows("maintenance_requests").size()), orders + 1);
        const Rows& requests = eqScreenRows("maintenance_requests");
        QVERIFY(std::any_of(requests.begin(), requests.end(), [](const Json& r) {
            // The work order points back to its schedule through pm_schedule_id and has the
            // category "Preventive", unlike the one raised from a scan.
            return app::rowText(r, "pm_schedule_id") == QLatin1String("demo-pm-2")
                && app::rowText(r, "category") == QLatin1String("Preventive");
        }));
    }

    void qrPrintScreenPrintsTheSelection()
    {
        QByteArray printed;
        // Replaces the system's printing with a handler that keeps the bytes and returns true, as
        // a completed print would. The previous handler is kept so that it can be put back.
        auto old = platform::documents::setPrintHandler([&](QWidget*, const QByteArray& pdf, const QString&) {
            printed = pdf;
            return true;
        });
        QWidget window;
        window.resize(900, 800);
        auto* screen = new app::EquipmentQrPrintScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        QCOMPARE(int(screen->rows().size()), 7);
        screen->filter().category = QStringLiteral("Kitchen Equipment");
        // Only rows passing the category filter are taken, so 3 of the 7 assets end up selected.
        screen->_selectAllShown();
        QCOMPARE(screen->selection().size(), 3);
        testsupport::waitTask(screen->_print());
        // Put back before the last check, because a failing QVERIFY leaves the function at once
        // and the handler refers to the local variable printed.
        platform::documents::setPrintHandler(old);
        QVERIFY(printed.startsWith("%PDF"));
    }

    // At the smallest window the hub's Scan button floats in a band of its own below the
    // list: at the top and at the end of the list it covers no card's action (it once
    // sat over the third card's "Parts ›").
    void scanButtonCoversNoAction()
    {
        app::MaintenanceHubScreen hub;
        hub.resize(1024, 700);
        hub.show();
        QTRY_VERIFY(!hub.loading());
        // Gives the layout time to settle, since the positions read below are used as they stand.
        QTest::qWait(50);
        auto* fab = hub.findChild<QPushButton*>(QStringLiteral("scanFab"));
        auto* scroll = hub.findChild<QScrollArea*>();
        QVERIFY(fab && scroll);
        // All rectangles are mapped to the hub's coordinates so they can be compared. The button
        // floats outside the scrolled content, so its place is measured once for both scroll
        // positions.
        const QRect fabRect(fab->mapTo(&hub, QPoint(0, 0)), fab->size());
        for (int at : { 0, scroll->verticalScrollBar()->maximum() }) {
            scroll->verticalScrollBar()->setValue(at);
            QCoreApplication::processEvents();
            const QRect view(scroll->viewport()->mapTo(&hub, QPoint(0, 0)), scroll->viewport()->size());
            int actions = 0;
            for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
                // Counts buttons and widgets that set a pointing hand themselves. The WA_SetCursor
                // test matters because cursor() otherwise returns the parent's cursor, and every
                // label inside a clickable card would pass as an action.
                const bool tappable = qobject_cast<QAbstractButton*>(w)
                    || (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor);
                if (!w->isVisible() || !tappable)
                    continue;
                // Cut down to the part visible in the viewport, as a widget scrolled out of sight
                // can't be pressed. If the view ends at y 600, a button from 590 to 620 counts
                // with its top 10 pixels only.
                const QRect r = QRect(w->mapTo(&hub, QPoint(0, 0)), w->size()).intersected(view);
                if (r.isEmpty())
                    continue;
                ++actions;
                QVERIFY2(!r.intersects(fabRect),
                    qPrintable(QStringLiteral("%1 %2 under Scan at %3: %4,%5 %6x%7 / view bottom %8 / fab top %9")
                              .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                              .arg(at).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                              .arg(view.bottom()).arg(fabRect.top())));
            }
            // Without this the check would pass even if no action at all had been found.
            QVERIFY(actions > 0);
        }
    }

    // Shows the hub, the analytics and the copilot over the same demo rows and expects them to
    // agree: 7 assets and 1 overdue task in each.
    void hubAnalyticsAndCopilotOverTheDemo()
    {
        QWidget window;
        window.resize(1000, 800);
        auto* hub = new app::MaintenanceHubScreen(&window);
        auto* analytics = new app::MaintenanceAnalyticsScreen(&window);
        window.show();
        QTRY_VERIFY(!hub->loading());
        QTRY_VERIFY(!analytics->loading());
        QCOMPARE(hub->figures().assets, 7);
        QCOMPARE(hub->figures().pmOverdue, 1);
        QCOMPARE(analytics->figures().totalAssets, 7);
        QCOMPARE(analytics->figures().pmActive, 4);
        QCOMPARE(analytics->figures().pmOverdue, 1);
        QVERIFY(analytics->figures().partsSpend >= 1850 + 480);

        auto* copilot = new app::MaintenanceCopilotScreen(&window);
        // The question may only be sent once the snapshot is ready, as the answer quotes its
        // figures.
        QTRY_VERIFY(copilot->snapshotReady());
        QVERIFY(copilot->snapshot().contains(QStringLiteral("Total assets: 7.")));
        testsupport::waitTask(copilot->_send(QStringLiteral("What needs attention today?")));
        QCOMPARE(int(copilot->messages().size()), 3);
        const QString answer = copilot->messages().back().content;
        QVERIFY2(answer.contains(QStringLiteral("1 overdue PM tasks across 7 assets")), qPrintable(answer));
        QVERIFY(!copilot->conversationId().isEmpty());
        // Three messages are on screen but two are stored: the question and its answer. The
        // remaining one exists in the conversation view only.
        QCOMPARE(int(eqScreenRows("ai_messages").size()), 2);
        QCOMPARE(app::rowText(eqScreenRows("ai_conversations").back(), "context_type"),
            QStringLiteral("maintenance"));
    }
};

// The class is defined in a .cpp file and uses Q_OBJECT, so the generated moc code has to be
// included after it.
QUILLORA_TEST(TestEquipmentScreen)
#include "test_equipment_screen.moc"
