/*
 * Runs app::getGeoFix against a scripted location service and checks both its result and what it
 * asked for on the way. Tests set the fake's fields, wait for the task, then read its prompt and
 * position counters. The fake is installed globally before each test and removed after it, so no
 * count or permission carries over.
 */
#include "app/utils/geo_stub.h"
#include "platform/geo/location_service.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QTest>

using platform::geo::FakeLocationService;
using platform::geo::Permission;
using testsupport::waitTask;

class TestGeoFix : public QObject {
    Q_OBJECT
    std::shared_ptr<FakeLocationService> _geo;

private slots:
    void init()
    {
        // grantedGivesThePosition sets only a position, so it relies on a new fake starting with
        // the service on and permission granted.
        _geo = std::make_shared<FakeLocationService>();
        platform::geo::setLocationService(_geo);
    }
    void cleanup() { platform::geo::setLocationService(nullptr); }

    void grantedGivesThePosition()
    {
        _geo->position = { 29.9792, 31.1342 };
        const auto fix = waitTask(app::getGeoFix());
        QVERIFY(fix.has_value());
        QCOMPARE(fix->latitude, 29.9792);
        QCOMPARE(fix->longitude, 31.1342);
        QCOMPARE(_geo->prompts, 0);
    }

    void servicesOffAskNothing()
    {
        _geo->serviceOn = false;
        // Denied alone would lead to a prompt, as the next test shows, so zero prompts here prove
        // that the service switch is checked first.
        _geo->permission = Permission::Denied;
        QVERIFY(!waitTask(app::getGeoFix()).has_value());
        QCOMPARE(_geo->prompts, 0);
        QCOMPARE(_geo->positionReads, 0);
    }

    void refusedPromptAsksAgainUntilDeniedForGood()
    {
        _geo->permission = Permission::Denied;
        _geo->promptAnswer = Permission::Denied;
        QVERIFY(!waitTask(app::getGeoFix()).has_value());
        QCOMPARE(_geo->prompts, 1);
        QVERIFY(!waitTask(app::getGeoFix()).has_value());
        QCOMPARE(_geo->prompts, 2);
        // The third call still prompts and receives this answer; the fourth finds it remembered,
        // so the count stays at 3.
        _geo->promptAnswer = Permission::DeniedForever;
        QVERIFY(!waitTask(app::getGeoFix()).has_value());
        QCOMPARE(_geo->prompts, 3);
        QVERIFY(!waitTask(app::getGeoFix()).has_value());
        QCOMPARE(_geo->prompts, 3);
        QCOMPARE(_geo->positionReads, 0);
    }

    void grantedAtThePromptReadsThePosition()
    {
        _geo->permission = Permission::Denied;
        _geo->promptAnswer = Permission::Granted;
        QVERIFY(waitTask(app::getGeoFix()).has_value());
        QCOMPARE(_geo->prompts, 1);
    }

    void everyFailureGivesNothing()
    {
        _geo->failPosition = true;
        QVERIFY(!waitTask(app::getGeoFix()).has_value());
        // Cleared so that the second failure can come only from the service.
        _geo->failPosition = false;
        _geo->failService = true;
        QVERIFY(!waitTask(app::getGeoFix()).has_value());
    }

    // This machine has no position source: the real service gives nothing.
    void platformWithoutASource()
    {
        platform::geo::setLocationService(nullptr);
        QVERIFY(!waitTask(app::getGeoFix(), 40000).has_value());
    }
};

QUILLORA_TEST(TestGeoFix)
#include "test_geo_fix.moc"
