/*
 * Checks how the text typed for a branch's geofence becomes a stored circle. The first test feeds
 * geofenceParse alone with good and bad input; the second opens the screen over the demo backend
 * and follows a circle from the dialog, through the refusal and the save, to the outlets_coords
 * table and back into the screen's reloaded list. Both go through one cleanup, which leaves the
 * demo before the backend is taken down.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/operations/geofencing_screen.h"
#include "app/utils/values.h"
#include "platform/ui/modal_dialog.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using app::Json;

namespace {

// Searches the whole table even after a match, so that count reveals duplicate rows for a branch.
// The result points into the store, is null when the branch has no circle, and is fetched again
// after each save.
const Json* demoFence(const QString& branchId, int* count = nullptr)
{
    const Json* found = nullptr;
    int n = 0;
    for (const Json& f : app::DemoStore::tables().rows("outlets_coords"))
        if (app::rowText(f, "branch_id") == branchId) {
            found = &f;
            ++n;
        }
    if (count)
        *count = n;
    return found;
}

} // namespace

class TestGeofencingScreen : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // The parsing cases never enter the demo, yet cleanup runs after each of their rows too,
        // so the exit is made only when the demo is on.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // Each row is one set of typed texts and whether it must be accepted as a whole; a single bad
    // field refuses all three.
    void refusals_data()
    {
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lng");
        QTest::addColumn<QString>("radius");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "30.0444"
                               << "31.2357"
                               << "100" << true;
        QTest::newRow("blanks around") << "  30.05 "
                                       << " -31.2"
                                       << " 80 " << true;
        // The limits themselves are allowed: latitude -90, longitude 180 and a radius of 1. The
        // rows with 200, -181 and 0 lie outside them.
        QTest::newRow("edges") << "-90"
                               << "180"
                               << "1" << true;
        QTest::newRow("empty latitude") << ""
                                        << "31.2"
                                        << "100" << false;
        QTest::newRow("comma decimal") << "30,05"
                                       << "31.2"
                                       << "100" << false;
        QTest::newRow("radius with a fraction") << "30"
                                                << "31"
                                                << "12.5" << false;
        QTest::newRow("latitude 200") << "200"
                                      << "31"
                                      << "100" << false;
        QTest::newRow("longitude -181") << "30"
                                        << "-181"
                                        << "100" << false;
        QTest::newRow("radius 0") << "30"
                                  << "31"
                                  << "0" << false;
        QTest::newRow("negative radius") << "30"
                                         << "31"
                                         << "-5" << false;
        // Qt's number parsing accepts "nan", and every comparison with it is false, so a check
        // that only asks whether the value is below or above a limit would let it through.
        QTest::newRow("not a number") << "nan"
                                      << "31"
                                      << "100" << false;
        QTest::newRow("text") << "north"
                              << "31"
                              << "100" << false;
    }
    void refusals()
    {
        QFETCH(QString, lat);
        QFETCH(QString, lng);
        QFETCH(QString, radius);
        QFETCH(bool, accepted);
        QCOMPARE(app::geofenceParse(lat, lng, radius).has_value(), accepted);
    }

    void demoCirclesSetAndFilled()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        QWidget window;
        window.resize(700, 800);
        auto* screen = new app::GeofencingScreen(&window);
        window.show();
        QTRY_VERIFY(!screen->loading());
        // Every branch, the central kitchen included; two have circles.
        QCOMPARE(int(screen->branches().size()), 4);
        QCOMPARE(screen->fences().size(), 2);

        // A branch without a circle opens empty with the radius 100.
        Json walk;
        // Picks a branch that has no circle and is not the back office. If several qualify the
        // last one is used, and a null walk is caught by the check that follows.
        for (const Json& b : screen->branches())
            if (!screen->fences().contains(app::rowText(b, "id")) && !app::rowFlag(b, "is_back_office"))
                walk = b;
        QVERIFY(walk.is_object());
        auto* dialog = screen->_editCoords(walk);
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("latField"))->text(), QString());
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("radiusField"))->text(), QStringLiteral("100"));
        // A latitude of 200 is refused; the dialog keeps what was typed.
        dialog->findChild<QLineEdit*>(QStringLiteral("latField"))->setText(QStringLiteral("200"));
        dialog->findChild<QLineEdit*>(QStringLiteral("lngField"))->setText(QStringLiteral("31.4"));
        dialog->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        // Read straight after the click, so the refusal must happen within it, and the message
        // must belong to the dialog and not to the screen behind it.
        QCOMPARE(platform::ui::SnackBar::current(dialog)->text(), QStringLiteral("Invalid values"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("latField"))->text(), QStringLiteral("200"));
        QVERIFY(!demoFence(app::rowText(walk, "id")));
        // The dialog may be deleted once it closes. The guarded pointer turns null in that case,
        // so the wait below accepts either a deleted or a hidden dialog.
        QPointer<platform::ui::ModalDialog> open(dialog);
        // Only the latitude is typed again. The longitude 31.4 and the preset radius of 100 are
        // still in their fields from before, and the blanks around the latitude must be dropped.
        dialog->findChild<QLineEdit*>(QStringLiteral("latField"))->setText(QStringLiteral(" 30.0131 "));
        dialog->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QTRY_VERIFY(!open || !open->isVisible());
        // The two demo circles and the new one, seen after the screen has reloaded.
        QTRY_COMPARE(screen->fences().size(), 3);
        const Json* stored = demoFence(app::rowText(walk, "id"));
        QVERIFY(stored);
        QCOMPARE(app::rowNumber(*stored, "latitude"), 30.0131);
        QCOMPARE(app::rowNumber(*stored, "radius_m"), 100.0);
        const QString firstStamp = app::rowText(*stored, "updated_at");
        // The time is stored as plain text without a zone mark, neither a trailing Z nor a plus
        // offset.
        QVERIFY(!firstStamp.endsWith(QLatin1Char('Z')) && !firstStamp.contains(QLatin1Char('+')));

        // Saving again updates the one row.
        QVERIFY(testsupport::waitTask(screen->_saveCoords(
            walk, QStringLiteral("30.02"), QStringLiteral("31.41"), QStringLiteral("250"))));
        int rows = 0;
        // Looked up again after the save, this time with the count: a second save for the same
        // branch must change its row and not add another.
        stored = demoFence(app::rowText(walk, "id"), &rows);
        QCOMPARE(rows, 1);
        QCOMPARE(app::rowNumber(*stored, "radius_m"), 250.0);

        // The fill reports its count and reloads.
        testsupport::waitTask(screen->_autoFillFromGoogle());
        // In the demo nothing gets filled, so the message has to report 0, and the busy flag must
        // be cleared even so.
        QCOMPARE(platform::ui::SnackBar::current(screen)->text(),
            QStringLiteral("Filled 0 branch locations from Google"));
        QVERIFY(!screen->autoFilling());
    }
};

QUILLORA_TEST(TestGeofencingScreen)
#include "test_geofencing_screen.moc"
