#pragma once

// What every fuzz target shares: a Qt application object (the code under test reads
// settings, the clock and the locale) made once before the first input, the input as
// bytes or as text fields, and the check that stops the run on a broken promise.

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "quillora-fuzz";
    static char* argv[] = { name, nullptr };
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("TZ", "Africa/Cairo");
        new QGuiApplication(argc, argv);
    }
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The input after its selector byte as text fields separated by U+001F (the unit
// separator), at least `count` of them (missing ones are empty).
inline QStringList fields(const uint8_t* data, size_t size, int count)
{
    QStringList out = QString::fromUtf8(bytes(data, size)).split(QChar(0x1F));
    while (out.size() < count)
        out << QString();
    return out;
}

// A promise of the code under test that the input broke: printed, then the run stops
// as a crash so the input is kept as a finding.
inline void require(bool holds, const char* promise, const QString& detail = {})
{
    if (holds)
        return;
    std::fprintf(stderr, "broken promise: %s\n  %s\n", promise, detail.toUtf8().constData());
    std::abort();
}

} // namespace fuzzsupport
