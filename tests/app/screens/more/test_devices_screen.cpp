/*
 * Tests the device rows, the devices screen and the audit log helpers under a pinned clock. Most
 * cases call free functions with hand-made values. One drives a real screen over the demo backend
 * and waits for its asynchronous loads and writes. The clock is pinned before each case and the
 * demo state is taken down after it, so cases do not depend on their order.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/more/audit_log_screen.h"
#include "app/screens/more/devices_screen.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QSignalSpy>
#include <QTest>

using app::Device;
using app::DevicesScreen;
using app::Json;

class TestDevicesScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // Only one case enters demo mode, so the exit is conditional. It runs while the demo
        // backend is still in place, and the backend is dropped afterwards.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // Qt Test runs timeAgo() once for each row here, and QFETCH finds the values by column name,
    // so the names must match in both methods.
    void timeAgo_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("shown");
        QTest::newRow("90 s") << qint64(90) << "Just now";
        // A negative age comes from a device whose clock runs ahead; it reads as fresh, not as a
        // negative count.
        QTest::newRow("future") << qint64(-600) << "Just now";
        QTest::newRow("59 min") << qint64(59 * 60) << "59m ago";
        QTest::newRow("23 h") << qint64(23 * 3600) << "23h ago";
        QTest::newRow("29 d") << qint64(29 * 86400) << "29d ago";
        // Between 29 and 31 days the wording changes from an age to a date. The expected text
        // depends on the pinned clock: 31 days after 7 February 2026 is 10 March.
        QTest::newRow("31 d") << qint64(31 * 86400) << "7 Feb 2026";
    }
    void timeAgo()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, shown);
        const QDateTime now = platform::clock().nowUtc();
        // The timestamp and the reference time come from one reading of the clock, so the age is
        // exactly secondsAgo.
        QCOMPARE(app::deviceTimeAgo(now.addSecs(-secondsAgo), now), shown);
    }

    void rowsWithTheirDefaults()
    {
        // The name, the active flag and the last-seen time are left out on purpose: they fall back
        // to "Unknown", active and empty.
        const Device d = Device::fromMap(Json { { "id", "x" }, { "device_type", "kiosk" },
            { "platform", "tizen" }, { "registered_at", "2026-01-01T00:00:00Z" } });
        QCOMPARE(d.name, QStringLiteral("Unknown"));
        QVERIFY(d.active);
        QVERIFY(!d.lastSeen);
        QCOMPARE(app::deviceTypeColor(d.type), app::colmera::mutedText);
        // With only an id the row is refused by an exception, so the defaults do not stretch to
        // every column.
        QVERIFY_THROWS_EXCEPTION(std::exception, Device::fromMap(Json { { "id", "y" } }));
    }

    void theInsertRowTrimsAndNulls()
    {
        // A name of spaces only is empty after trimming, and then no row is built at all.
        QVERIFY(!app::deviceInsertRow(
            QStringLiteral("   "), "mobile", "android", {}, {}, {}, platform::clock().nowLocal()));
        const auto row = app::deviceInsertRow(QStringLiteral("  Till 2 "), QStringLiteral("pos"),
            QStringLiteral("windows"), QStringLiteral("  "), std::nullopt, QString(),
            platform::clock().nowLocal());
        QVERIFY(row);
        QCOMPARE((*row)["device_name"], Json("Till 2"));
        QVERIFY(
            (*row)["app_version"].is_null() && (*row)["notes"].is_null() && (*row)["branch_id"].is_null());
        // The insert leaves is_active out; Device::fromMap reads a row without it as active.
        QVERIFY(!(*row).contains("is_active"));
    }

    // The dialog explains what deregistration does and promises no sign-out.
    void deregistrationMarksInactive()
    {
        QVERIFY(
            !app::deviceDeregisterText(QStringLiteral("Till")).contains(QLatin1String("This will sign out")));
        QVERIFY(app::deviceDeregisterText(QStringLiteral("Till")).contains(QLatin1String("inactive")));
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        DevicesScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QCOMPARE(s.devices().size(), 3);
        QCOMPARE(s.countShown(), 3);
        // The id is copied out first, because deregistering changes the list that front() refers
        // to.
        const QString id = s.devices().front().id;
        QVERIFY(testsupport::waitTask(s._deregister(id)));
        QCOMPARE(s.devices().size(), 2);
        // Deregistering again changes no row: reported, not shown as success.
        QVERIFY(!testsupport::waitTask(s._deregister(id)));
        QCOMPARE(platform::ui::SnackBar::current(&s)->text(),
            QStringLiteral("Could not deregister: no row was changed"));
        // The row is kept and only marked: the starting filter hides it, giving 2, and "all"
        // brings the count back to 3.
        s.setFilter(QStringLiteral("all"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QCOMPARE(s.countShown(), 3);
    }

    // The audit log's filters and ages.
    void auditCategoriesAndAges()
    {
        const app::Rows rows { Json { { "category", "HR" } }, Json { { "category", "hr" } },
            Json { { "category", nullptr } } };
        // The match is case-sensitive, so "hr" and the null category are left out, while "All"
        // lets the three rows through.
        QCOMPARE(app::auditFiltered(rows, QStringLiteral("HR")).size(), std::size_t(1));
        QCOMPARE(app::auditFiltered(rows, QStringLiteral("All")).size(), std::size_t(3));
        QCOMPARE(app::auditCategoryColor(QStringLiteral("hr")), app::colmera::mutedText);
        const QDateTime now = platform::clock().nowUtc();
        QCOMPARE(app::auditAge(now.addSecs(-30).toString(Qt::ISODate), now), QStringLiteral("0m ago"));
        // Unlike deviceTimeAgo, this age never turns into a date here: 400 days stay "400d ago".
        // An empty timestamp reads as "0m ago".
        QCOMPARE(app::auditAge(now.addDays(-400).toString(Qt::ISODate), now), QStringLiteral("400d ago"));
        QCOMPARE(app::auditAge(QString(), now), QStringLiteral("0m ago"));
    }
};

QUILLORA_TEST(TestDevicesScreen)
#include "test_devices_screen.moc"
