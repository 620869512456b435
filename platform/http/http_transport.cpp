#include "platform/http/http_transport.h"

namespace platform::http {

Headers::Headers(std::initializer_list<QPair<QByteArray, QByteArray>> fields)
{
    for (const auto& f : fields)
        add(f.first, f.second);
}

QByteArray Headers::value(const QByteArray& name, const QByteArray& fallback) const
{
    for (const auto& f : _fields)
        if (f.first.compare(name, Qt::CaseInsensitive) == 0)
            return f.second;
    return fallback;
}

bool Headers::contains(const QByteArray& name) const
{
    for (const auto& f : _fields)
        if (f.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void Headers::set(const QByteArray& name, const QByteArray& value)
{
    remove(name);
    _fields.append(qMakePair(name, value));
}

void Headers::add(const QByteArray& name, const QByteArray& value)
{
    _fields.append(qMakePair(name, value));
}

void Headers::remove(const QByteArray& name)
{
    _fields.removeIf([&](const auto& f) { return f.first.compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace platform::http
