#include "tests/support/test_clock.h"

#include <QTimeZone>

namespace testsupport {

QDateTime defaultTestMoment()
{
    return QDateTime(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc());
}

QDateTime utc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

std::shared_ptr<platform::FixedClock> pinClock(const QString& isoUtc, const QByteArray& zone)
{
    QDateTime t = QDateTime::fromString(isoUtc, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(isoUtc, Qt::ISODate);
    auto c = std::make_shared<platform::FixedClock>(t.toUTC(), QTimeZone(zone));
    platform::setClock(c);
    return c;
}

std::shared_ptr<platform::FixedClock> pinDefaultClock()
{
    auto c = std::make_shared<platform::FixedClock>(defaultTestMoment(), QTimeZone("Africa/Cairo"));
    platform::setClock(c);
    return c;
}

} // namespace testsupport
