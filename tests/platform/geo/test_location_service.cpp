#include "platform/geo/location_service.h"
#include "tests/support/test_registry.h"

#include <QTest>

#include <qcorotask.h>

using platform::geo::LocationError;
using platform::geo::QtLocationService;

namespace {

// The reason a fix fails; empty when there is one.
QCoro::Task<QString> fixFailure(QtLocationService& service)
{
    try {
        co_await service.currentPosition();
    } catch (const LocationError& e) {
        co_return QString::fromStdString(e.what());
    }
    co_return QString();
}

} // namespace

class TestLocationService : public QObject {
    Q_OBJECT
private slots:
    void theSystemServiceAnswersWithoutAPositionSource()
    {
        // This machine and CI have no position source: the service counts as off and a
        // fix fails with the plain reason (its module found, nothing missing).
        QtLocationService service;
        if (QCoro::waitFor(service.isServiceEnabled()))
            QSKIP("this machine has a position source");
        QCOMPARE(QCoro::waitFor(fixFailure(service)), QStringLiteral("No position source on this device"));
    }
};

QUILLORA_TEST(TestLocationService)
#include "test_location_service.moc"
