#pragma once

// What every fuzz target shares: a Qt application object (the code under test reads
// settings, the clock and the locale) made once before the first input, and the input
// as bytes.

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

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

} // namespace fuzzsupport
