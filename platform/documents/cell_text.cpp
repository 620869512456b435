#include "platform/documents/cell_text.h"

namespace platform::documents {

namespace {

bool isDigit(char16_t u)
{
    return u >= u'0' && u <= u'9';
}

// An optional sign, digits with at most one "." (or "." and digits) and an optional
// exponent: what a spreadsheet reads as a number, never as a formula.
bool isPlainNumber(const QString& text)
{
    const auto* u = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (i < n && (u[i] == u'+' || u[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(u[i]))
        ++i, ++digits;
    if (i < n && u[i] == u'.') {
        ++i;
        while (i < n && isDigit(u[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (u[i] == u'e' || u[i] == u'E')) {
        ++i;
        if (i < n && (u[i] == u'+' || u[i] == u'-'))
            ++i;
        qsizetype exponent = 0;
        while (i < n && isDigit(u[i]))
            ++i, ++exponent;
        if (exponent == 0)
            return false;
    }
    return i == n;
}

} // namespace

QString plainCellText(const QString& text)
{
    const auto* u = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype first = 0;
    while (first < n && !isDirectionControl(u[first]))
        ++first;
    if (first == n)
        return text;
    QString out;
    out.reserve(n - 1);
    out.append(QStringView(u, first));
    for (qsizetype i = first + 1; i < n; ++i)
        if (!isDirectionControl(u[i]))
            out.append(QChar(u[i]));
    return out;
}

QString csvCellText(const QString& text)
{
    QString plain = plainCellText(text);
    // The plain text starts with no direction control: only a formula starter is left.
    if (plain.isEmpty() || csvCellKeepsText(plain.front().unicode()))
        return plain;
    if ((plain.front() == u'-' || plain.front() == u'+') && isPlainNumber(plain))
        return plain;
    return QLatin1Char('\'') + plain;
}

} // namespace platform::documents
