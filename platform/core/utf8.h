/*
 * Converts between Qt strings and UTF-8 bytes, passing lengths explicitly so that embedded zero
 * characters survive both ways.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace platform {

inline QString fromUtf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string toUtf8(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

} // namespace platform
