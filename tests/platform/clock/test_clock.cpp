/*
 * Checks the shared clock behind platform::clock(): the default moment and zone, a pinned clock
 * that moves on when advance() is called, and setClock(nullptr), after which the reading must lie
 * within five seconds of Qt's own current time.
 */
#include "platform/clock/clock.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void mainPinsTheDefaultMoment()
    {
        QCOMPARE(platform::clock().nowUtc(), testsupport::defaultTestMoment());
        QCOMPARE(platform::clock().localZone().id(), QByteArray("Africa/Cairo"));
        // Cairo is UTC+2 in March.
        QCOMPARE(platform::clock().nowLocal().time(), QTime(11, 0));
    }

    void fixedClockMovesOnlyWhenTold()
    {
        auto c = testsupport::pinClock(QStringLiteral("2026-12-15T02:59:59Z"));
        QCOMPARE(platform::clock().nowUtc().toString(Qt::ISODate), QStringLiteral("2026-12-15T02:59:59Z"));
        // advance() counts in milliseconds: 1000 takes 02:59:59 to 03:00:00.
        c->advance(1000);
        QCOMPARE(platform::clock().nowUtc().time(), QTime(3, 0));
    }

    void nullRestoresTheSystemClock()
    {
        platform::setClock(nullptr);
        const qint64 drift = qAbs(platform::clock().nowUtc().msecsTo(QDateTime::currentDateTimeUtc()));
        QVERIFY(drift < 5000);
    }
};

QUILLORA_TEST(TestClock)
#include "test_clock.moc"
