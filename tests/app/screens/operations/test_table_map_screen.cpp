/*
 * Drives the whole table map screen against the demo backend, through its own methods, its sheets
 * and mouse events sent to the canvas. Each test opens a screen, waits for its load and compares
 * the loaded rows, feeds and positions with the demo data. Where a change must last, the screen is
 * destroyed and a new one opened on the same backend. The clock, preferences, timings and delete
 * question are shared hooks set before each test, so they must be in place before a screen is
 * built.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/screens/operations/table_map_screen.h"
#include "app/utils/values.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/bottom_sheet.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using app::Json;
using app::TableMapScreen;

namespace {

// A screen that has loaded its first branch.
std::unique_ptr<TableMapScreen> tmOpened()
{
    // The size is fixed so that the canvas always fits the floor at the same scale.
    auto s = std::make_unique<TableMapScreen>();
    s->resize(1200, 800);
    // A new screen may not be loading yet, so being idle counts only once a load has started. A
    // timeout merely warns, and the caller's own checks then fail.
    if (!QTest::qWaitFor([&s] { return !s->loading() && s->loadsStarted() > 0; }, 8000))
        qWarning("table map did not load");
    return s;
}

// Must follow a call that has already started a load: the condition is checked at once, and an
// idle screen returns without waiting.
void tmWaitLoad(TableMapScreen& s)
{
    if (!QTest::qWaitFor([&s] { return !s.loading(); }, 8000))
        qWarning("table map load did not end");
}

// Returns a copy of the row, which stays as it was when the screen reloads. Tests dereference the
// result directly only where the table has to exist.
std::optional<Json> tmRowNo(const TableMapScreen& s, int no)
{
    for (const Json& t : s.tables())
        if (int(app::rowNumber(t, "table_no")) == no)
            return t;
    return std::nullopt;
}

// Gives the id to hand to setBranch, or an empty string when no branch bears the name.
QString tmBranchNamed(const TableMapScreen& s, const QString& name)
{
    for (const Json& b : s.branches())
        if (app::rowText(b, "name") == name)
            return app::rowText(b, "id");
    return {};
}

// Sends the event straight to the widget and returns after it was handled, independent of the real
// pointer. The buttons are those still held after the event, so a release passes none.
void tmSendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Encodes a real picture, because the upload reads the kind from the bytes and refuses what is no
// image.
QByteArray tmPngBytes()
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::darkYellow);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

} // namespace

class TestTableMapScreen : public QObject {
    Q_OBJECT
    int _asked = 0;
    // What the replaced delete question replies. Tests set it to false to play a user who
    // declines.
    bool _answer = true;

private slots:
    void init()
    {
        // The demo data has ages such as heartbeats and open checks, so the clock is pinned before
        // the demo is entered.
        testsupport::pinDefaultClock();
        // A new store in memory for each test, so that nothing one screen remembers decides what
        // the next one opens.
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        TableMapScreen::timings() = {};
        _asked = 0;
        _answer = true;
        // Stands in for the delete question, which no one could answer here, and counts how often
        // it is asked.
        TableMapScreen::confirmDelete() = [this](QWidget*, const QString&) {
            ++_asked;
            return _answer;
        };
    }
    void cleanup()
    {
        // The demo is left while its backend is still in place, and only then is that taken away.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(nullptr);
        TableMapScreen::timings() = {};
    }

    // The first branch by name, its floor and the three live sources of the demo.
    void demoFloorInLiveColours()
    {
        auto s = tmOpened();
        QCOMPARE(app::rowText(*s->_branch(), "name"), QStringLiteral("Azure Bistro Downtown"));
        QCOMPARE(s->tables().size(), std::size_t(12));
        QCOMPARE(s->rooms().size(), std::size_t(3));
        QVERIFY(!s->floorplanUrl());
        // Tables come highest number first.
        QCOMPARE(int(app::rowNumber(s->tables().front(), "table_no")), 21);
        // Downtown's PC is live; a live row updated 5 minutes ago is dropped.
        QVERIFY(s->feed().liveFresh);
        QVERIFY(s->feed().liveRows.contains("12"));
        QVERIFY(s->feed().liveRows.contains("VIP"));
        QVERIFY(!s->feed().liveRows.contains("8"));
        QVERIFY(s->feed().posFeedLive);
        auto status = [&s](int no) { return app::table_map::effStatus(s->feed(), *tmRowNo(*s, no)); };
        // With the live feed fresh, table 12 has a live row and is occupied, while 14 has none and
        // its stored "occupied" is overruled. Reserved and cleaning show through. Table 8 is
        // available because its live row was too old to be filed.
        QCOMPARE(status(12), QStringLiteral("occupied"));
        QCOMPARE(status(20), QStringLiteral("occupied")); // "VIP" label, live row "vip"
        QCOMPARE(status(14), QStringLiteral("available")); // manual occupied yields to the feed
        QCOMPARE(status(3), QStringLiteral("reserved"));
        QCOMPARE(status(5), QStringLiteral("cleaning"));
        QCOMPARE(status(8), QStringLiteral("available"));
        // Manual seatings of today.
        QCOMPARE(s->turnsToday().value(app::rowText(*tmRowNo(*s, 2), "id")), 2);
        // Heartbeats: one fresh, one stale, two branches without.
        QCOMPARE(s->feedBeats().size(), 2);
        QCOMPARE(s->branches().size(), std::size_t(4));

        // Marina's PC is stale: the point-of-sale checks decide.
        s->setBranch(tmBranchNamed(*s, QStringLiteral("Azure Bistro Marina")));
        tmWaitLoad(*s);
        QVERIFY(!s->feed().liveFresh);
        QVERIFY(s->feed().posFeedLive);
        QCOMPARE(app::table_map::effStatus(s->feed(), *tmRowNo(*s, 7)), QStringLiteral("occupied"));
        QCOMPARE(app::table_map::effStatus(s->feed(), *tmRowNo(*s, 16)), QStringLiteral("cleaning"));
        // The checks are filed for the chosen branch only. Numbers repeat between branches, so
        // Downtown's check on 12 must not colour a table here.
        QVERIFY(s->feed().openMinsByKey.contains("7"));
        QVERIFY(!s->feed().openMinsByKey.contains("12")); // Downtown's check

        // City Walk: tables without a position take the grid in load order.
        s->setBranch(tmBranchNamed(*s, QStringLiteral("Coast Café City Walk")));
        tmWaitLoad(*s);
        const Json t23 = *tmRowNo(*s, 23);
        // The grid index is the place in the loaded list, highest number first: table 23 takes
        // index 0 and table 10 index 3.
        QCOMPARE(s->positions().value(app::rowText(t23, "id")), app::table_map::defaultPos(0));
        QCOMPARE(s->positions().value(app::rowText(*tmRowNo(*s, 10), "id")), app::table_map::defaultPos(3));
    }

    void tablesAddedMovedDeletedPersistAfterReopen()
    {
        QString branch;
        QString id;
        {
            auto s = tmOpened();
            branch = tmBranchNamed(*s, QStringLiteral("Azure Bistro Marina"));
            s->setBranch(branch);
            tmWaitLoad(*s);
            const std::size_t before = s->tables().size();
            testsupport::waitTask(s->_addTable());
            QCOMPARE(s->tables().size(), before + 1);
            // The new table takes the number after the highest of the floor, which makes it 17.
            const Json added = *tmRowNo(*s, 17);
            id = app::rowText(added, "id");
            QCOMPARE(app::rowText(added, "zone"), QStringLiteral("Sea View"));
            QCOMPARE(app::rowText(added, "shape"), QStringLiteral("rect"));
            QCOMPARE(app::rowText(added, "status"), QStringLiteral("available"));
            QCOMPARE(app::rowNumber(added, "covers"), 4.0);
            // A new table starts in the middle of the floor. The drag below counts from there.
            QCOMPARE(s->positions().value(id), QPointF(0.5, 0.5));
            QVERIFY(!s->busy());

            // A drag in arranging mode writes once, on release.
            s->setArranging(true);
            s->show();
            QVERIFY(QTest::qWaitForWindowExposed(s.get()));
            // Asked for after the mode is switched and the window shown, so the pointer belongs to
            // the canvas now in use.
            app::TableMapCanvas* canvas = s->canvas();
            QVERIFY(canvas);
            QSignalSpy writes(s.get(), &TableMapScreen::writeFinished);
            const QPointF from = canvas->toWidget(canvas->tableBox(added).center());
            // The scale turns floor units into widget pixels. Five moves of 45 by 20 units add up
            // to 225 by 100, or 0.1 of the floor each way, so the table goes from 0.5 to 0.6.
            const qreal k = canvas->scale();
            tmSendMouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
            for (int i = 1; i <= 5; ++i)
                tmSendMouse(
                    canvas, QEvent::MouseMove, from + QPointF(45 * k * i, 20 * k * i), Qt::LeftButton);
            // The moves so far changed the position on the screen only. A write for each move
            // would flood the backend during a drag.
            QCOMPARE(writes.count(), 0);
            tmSendMouse(canvas, QEvent::MouseButtonRelease, from + QPointF(225 * k, 100 * k), Qt::NoButton);
            QTRY_COMPARE(writes.count(), 1);
            QVERIFY(qAbs(s->positions().value(id).x() - 0.6) < 1e-6);
            QVERIFY(qAbs(s->positions().value(id).y() - 0.6) < 1e-6);
        }
        {
            // A second screen has none of the first one's state, so what it shows was read back
            // from the backend.
            auto s = tmOpened();
            s->setBranch(branch);
            tmWaitLoad(*s);
            QVERIFY(tmRowNo(*s, 17));
            QVERIFY(qAbs(s->positions().value(id).x() - 0.6) < 1e-6);
            QVERIFY(qAbs(s->positions().value(id).y() - 0.6) < 1e-6);
            // A delete asks first; "no" keeps the table.
            _answer = false;
            // Declining makes the task return false, and the row must still be there afterwards.
            QVERIFY(!testsupport::waitTask(s->_deleteTable(*tmRowNo(*s, 17))));
            QCOMPARE(_asked, 1);
            QVERIFY(tmRowNo(*s, 17));
            _answer = true;
            QVERIFY(testsupport::waitTask(s->_deleteTable(*tmRowNo(*s, 17))));
            QVERIFY(!tmRowNo(*s, 17));
        }
        {
            auto s = tmOpened();
            s->setBranch(branch);
            tmWaitLoad(*s);
            QVERIFY(!tmRowNo(*s, 17));
        }
    }

    void tableSheetSavesTheWorkingCopy()
    {
        auto s = tmOpened();
        s->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.get()));
        // Works on a copy: 20 covers are never stored, they only open the editor at its upper
        // limit, where plus must be off and minus on.
        Json row = *tmRowNo(*s, 14);
        row["covers"] = 20;
        s->_editTable(row);
        auto* sheet = s->findChild<platform::ui::BottomSheet*>(QStringLiteral("tableEditor"));
        QVERIFY(sheet);
        auto* plus = sheet->findChild<QToolButton*>(QStringLiteral("seatsPlus"));
        auto* minus = sheet->findChild<QToolButton*>(QStringLiteral("seatsMinus"));
        QVERIFY(!plus->isEnabled());
        QVERIFY(minus->isEnabled());
        // Blank name and zone write nulls; "Available" writes a bill of 0.
        Json values { { "label", nullptr }, { "zone", nullptr }, { "status", "available" }, { "bill", 0 },
            { "covers", 6 } };
        sheet->close();
        QVERIFY(testsupport::waitTask(s->_saveTable(row, values)));
        const Json saved = *tmRowNo(*s, 14);
        QVERIFY(app::rowField(saved, "label").is_null());
        // With the label null, the name shown falls back to the table number.
        QCOMPARE(app::table_map::tableLabel(saved), QStringLiteral("T14"));
        QCOMPARE(app::rowNumber(saved, "covers"), 6.0);
    }

    // The sheet's Save writes the working copy: a rotation the editor does not offer
    // stays as stored, a blank name and zone are written as nulls, "Occupied" writes
    // back the loaded bill.
    void sheetSaveKeepsAnUntouchedRotation()
    {
        auto s = tmOpened();
        s->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.get()));
        const Json t8 = *tmRowNo(*s, 8);
        // Puts a rotation and a bill in place first, so that the later save has something it could
        // lose.
        testsupport::waitTask(s->_saveTable(t8, Json { { "rotation", 30 }, { "bill", 120 } }));
        Json row = *tmRowNo(*s, 8);
        QCOMPARE(app::rowNumber(row, "rotation"), 30.0);
        s->_editTable(row);
        auto* sheet = s->findChild<platform::ui::BottomSheet*>(QStringLiteral("tableEditor"));
        QVERIFY(sheet);
        // The nearest choice is shown as checked although 30 is stored. Merely showing it must not
        // count as a choice, or the save would overwrite the 30.
        QVERIFY(sheet->findChild<QAbstractButton*>(QStringLiteral("orientationChip1"))->isChecked());
        sheet->findChild<QLineEdit*>(QStringLiteral("tableZone"))->setText(QStringLiteral("   "));
        sheet->findChild<QAbstractButton*>(QStringLiteral("editStatusChip1"))->click(); // Occupied
        // Attached after the preparing save, so that only the reload caused by the button is
        // counted.
        QSignalSpy loaded(s.get(), &TableMapScreen::loaded);
        auto* save = sheet->findChild<QPushButton*>(QStringLiteral("saveTable"));
        save->click();
        QVERIFY(!save->isEnabled()); // a second tap while writing does nothing
        // The click returns before the write is done. The rows are compared only after the reload
        // has brought back what was stored.
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, 5000);
        const Json saved = *tmRowNo(*s, 8);
        QCOMPARE(app::rowNumber(saved, "rotation"), 30.0);
        QVERIFY(app::rowField(saved, "zone").is_null());
        QVERIFY(app::rowField(saved, "label").is_null());
        QCOMPARE(app::rowText(saved, "status"), QStringLiteral("occupied"));
        QCOMPARE(app::rowNumber(saved, "bill"), 120.0);
    }

    // Outside arranging a tap opens the detail sheet and rooms take no touches; while
    // arranging a tap on a room's plate opens the room sheet and writes nothing.
    void tapsFollowTheMode()
    {
        auto s = tmOpened();
        s->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.get()));
        app::TableMapCanvas* canvas = s->canvas();
        QVERIFY(canvas);
        const Json room = s->rooms().front();
        const QRectF r = s->roomRects().value(app::rowText(room, "id"));
        // A point 20 units in from the room's top left corner, turned from fractions into floor
        // units of 2250 by 1000 and then into widget pixels.
        const QPointF plate = canvas->toWidget(QPointF(r.left() * 2250 + 20, r.top() * 1000 + 20));
        QSignalSpy writes(s.get(), &TableMapScreen::writeFinished);
        tmSendMouse(canvas, QEvent::MouseButtonPress, plate, Qt::LeftButton);
        tmSendMouse(canvas, QEvent::MouseButtonRelease, plate, Qt::NoButton);
        // That nothing opens cannot be waited for, so a sheet is given a short time in which it
        // would have appeared.
        QTest::qWait(50);
        QVERIFY(!s->findChild<platform::ui::BottomSheet*>(QStringLiteral("roomEditor")));
        const Json t1 = *tmRowNo(*s, 1);
        // Aims at the middle of the table's box, so the tap falls on the table and not on the room
        // behind it.
        const QPointF table = canvas->toWidget(canvas->tableBox(t1).center());
        tmSendMouse(canvas, QEvent::MouseButtonPress, table, Qt::LeftButton);
        tmSendMouse(canvas, QEvent::MouseButtonRelease, table, Qt::NoButton);
        QTRY_VERIFY(s->findChild<platform::ui::BottomSheet*>(QStringLiteral("tableDetail")));
        s->findChild<platform::ui::BottomSheet*>(QStringLiteral("tableDetail"))->close();

        s->setArranging(true);
        // The canvas is fetched again after the mode change and given a moment to settle. The tap
        // point is also worked out anew, as the view may have changed.
        canvas = s->canvas();
        QTest::qWait(20);
        const QPointF plate2 = canvas->toWidget(QPointF(r.left() * 2250 + 20, r.top() * 1000 + 20));
        tmSendMouse(canvas, QEvent::MouseButtonPress, plate2, Qt::LeftButton);
        tmSendMouse(canvas, QEvent::MouseButtonRelease, plate2, Qt::NoButton);
        QTRY_VERIFY(s->findChild<platform::ui::BottomSheet*>(QStringLiteral("roomEditor")));
        // A press and release without a move is a tap, so the room must not be saved as if it had
        // been dragged.
        QCOMPARE(writes.count(), 0);
    }

    // A silent poll keeps the user's pan and zoom; a non-silent load fits the floor
    // to the width again.
    void pollsKeepTheView()
    {
        auto s = tmOpened();
        s->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.get()));
        QTRY_VERIFY(s->canvas());
        // The first load fits the whole floor width, 2250 units, into the canvas. This scale is
        // what the last load must return to.
        const qreal fitted = s->canvas()->scale();
        QVERIFY(qAbs(fitted - s->canvas()->width() / 2250.0) < 1e-6);
        // A view no fit would produce, so finding it unchanged after the poll shows that it was
        // kept and not computed again.
        s->canvas()->setView(1.5, QPointF(-300, -200));
        testsupport::waitTask(s->_load(true));
        // The canvas is asked for anew after each load instead of keeping a pointer, since a load
        // may replace it.
        QTRY_VERIFY(s->canvas());
        QCOMPARE(s->canvas()->scale(), 1.5);
        QCOMPARE(s->canvas()->offset(), QPointF(-300, -200));
        testsupport::waitTask(s->_load());
        QTRY_VERIFY(s->canvas());
        QTRY_VERIFY(qAbs(s->canvas()->scale() - fitted) < 1e-6);
    }

    void manualStatusLogsASeating()
    {
        auto s = tmOpened();
        s->setBranch(tmBranchNamed(*s, QStringLiteral("Coast Café City Walk")));
        tmWaitLoad(*s);
        const Json t9 = *tmRowNo(*s, 9);
        const QString id = app::rowText(t9, "id");
        QCOMPARE(s->turnsToday().value(id), 0);
        testsupport::waitTask(s->_setManualStatus(t9, QStringLiteral("occupied")));
        tmWaitLoad(*s);
        QCOMPARE(s->turnsToday().value(id), 1);
        QCOMPARE(app::rowText(*tmRowNo(*s, 9), "status"), QStringLiteral("occupied"));
        QCOMPARE(app::rowNumber(*tmRowNo(*s, 9), "bill"), 385.0); // the loaded bill written back
        testsupport::waitTask(s->_setManualStatus(*tmRowNo(*s, 9), QStringLiteral("occupied")));
        tmWaitLoad(*s);
        QCOMPARE(s->turnsToday().value(id), 2); // the same choice again logs again
        // Freeing the table sets its bill to 0 but is no seating, so the count stays at 2.
        testsupport::waitTask(s->_setManualStatus(*tmRowNo(*s, 9), QStringLiteral("available")));
        tmWaitLoad(*s);
        QCOMPARE(app::rowNumber(*tmRowNo(*s, 9), "bill"), 0.0);
        QCOMPARE(s->turnsToday().value(id), 2);
    }

    void roomsAddedResizedRenamedDeleted()
    {
        QString branch;
        QString id;
        {
            auto s = tmOpened();
            branch = app::rowText(*s->_branch(), "id");
            testsupport::waitTask(s->_addRoom());
            QCOMPARE(s->rooms().size(), std::size_t(4));
            for (const Json& r : s->rooms())
                if (app::rowText(r, "name") == QLatin1String("New Room"))
                    id = app::rowText(r, "id");
            QVERIFY(!id.isEmpty());
            // A new room gets a fixed place and size, from which the numbers below are worked out.
            QCOMPARE(s->roomRects().value(id), QRectF(0.35, 0.35, 0.25, 0.25));
            // The last argument picks the corner: true resizes, false moves. The huge negative
            // step is stopped at the smallest size, 0.06 each way.
            s->moveRoom(id, -100000, -100000, true); // down to the smallest size
            // 225 of 2250 and 100 of 1000 add 0.1 to each side of the position, so 0.35 becomes
            // 0.45.
            s->moveRoom(id, 225, 100, false);
            // One save stores both the new size and the new place. The reopened screen below reads
            // them back.
            testsupport::waitTask(s->_saveRoom(id));
            Json row;
            for (const Json& r : s->rooms())
                if (app::rowText(r, "id") == id)
                    row = r;
            // A blank name is accepted but not stored as such: after reopening the room is called
            // "Room".
            QVERIFY(testsupport::waitTask(s->_renameRoom(row, QStringLiteral("   "))));
        }
        {
            auto s = tmOpened();
            QCOMPARE(app::rowText(*s->_branch(), "id"), branch);
            const QRectF r = s->roomRects().value(id);
            // Compared with a tolerance, since 0.35 + 0.1 need not give exactly 0.45 in floating
            // point.
            QVERIFY(qAbs(r.left() - 0.45) < 1e-9 && qAbs(r.top() - 0.45) < 1e-9);
            QVERIFY(qAbs(r.width() - 0.06) < 1e-9 && qAbs(r.height() - 0.06) < 1e-9);
            Json row;
            for (const Json& room : s->rooms())
                if (app::rowText(room, "id") == id)
                    row = room;
            QCOMPARE(app::rowText(row, "name"), QStringLiteral("Room"));
            const std::size_t tables = s->tables().size();
            QVERIFY(testsupport::waitTask(s->_deleteRoom(row)));
            QCOMPARE(_asked, 1);
            QCOMPARE(s->rooms().size(), std::size_t(3));
            // Deleting a room takes away only the room. The tables standing in it stay on the
            // floor.
            QCOMPARE(s->tables().size(), tables);
        }
    }

    void floorPhotoUploadedUnderAGeneratedName()
    {
        auto s = tmOpened();
        const QString branch = app::rowText(*s->_branch(), "id");
        // Bytes that are no image are refused before anything is stored.
        QSignalSpy writes(s.get(), &TableMapScreen::writeFinished);
        // The refusal is still reported through writeFinished, with false, so a caller waiting for
        // the end of the upload gets an answer.
        testsupport::waitTask(s->_uploadFloorplanBytes(QByteArrayLiteral("%PDF-1.4 not a photo")));
        QCOMPARE(writes.count(), 1);
        QCOMPARE(writes.at(0).at(0).toBool(), false);
        QVERIFY(!s->floorplanUrl());
        testsupport::waitTask(s->_uploadFloorplanBytes(tmPngBytes()));
        QVERIFY(s->floorplanUrl());
        const QString first = *s->floorplanUrl();
        QVERIFY(first.contains(QStringLiteral("floorplans")));
        QVERIFY(first.contains(branch + QStringLiteral("/floor_")));
        QVERIFY(first.endsWith(QStringLiteral(".png"))); // the kind read from the bytes
        QVERIFY(!s->busy());
        // A second upload points the branch to the new object.
        testsupport::pinClock(QStringLiteral("2026-03-10T09:05:00Z"));
        testsupport::waitTask(s->_uploadFloorplanBytes(tmPngBytes()));
        QVERIFY(*s->floorplanUrl() != first);
        // A screen opened afresh reads the address from the branch, which shows that the new one
        // was stored and not merely held by the first screen.
        auto again = tmOpened();
        QCOMPARE(again->floorplanUrl(), s->floorplanUrl());
        // The canvas shows the stored photo in place of the wooden floor.
        again->show();
        QVERIFY(QTest::qWaitForWindowExposed(again.get()));
        QVERIFY(again->canvas());
        // The photo is fetched and decoded after the floor is already shown, so this waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(again->canvas()->photoShown(), 5000);
    }

    void refreshPausedWhileArranging()
    {
        // Set before the screen is built, so that its refresh runs at this pace from the start.
        // The cleanup puts the default back.
        TableMapScreen::timings().pollMs = 40;
        auto s = tmOpened();
        s->setArranging(true);
        const int started = s->loadsStarted();
        // Long enough for about six polls of 40 ms, so an unchanged count means that polling is
        // paused and not just late.
        QTest::qWait(250);
        QCOMPARE(s->loadsStarted(), started);
        s->setArranging(false);
        // Polling takes up again once arranging ends, without a reload being asked for.
        QTRY_VERIFY_WITH_TIMEOUT(s->loadsStarted() > started, 3000);
        // A poll is silent: it never shows the loading state.
        QVERIFY(!s->loading());
    }
};

QUILLORA_TEST(TestTableMapScreen)
#include "test_table_map_screen.moc"
