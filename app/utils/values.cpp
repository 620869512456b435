/*
 * Turns loosely typed JSON values into numbers, text and rows, and rounds or narrows doubles.
 * Reads go through rowField, which answers a shared null for what is absent, so toNum and toText
 * need no separate case for a missing column. Two parsers stand side by side: parseNum takes what
 * Qt takes, while parseTypedNumber checks the characters itself first. The integer helpers build
 * on wholeNumber, which holds the range check made before the cast.
 */
#include "app/utils/values.h"

#include "platform/core/utf8.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace app {

namespace {
const Json& nullJson()
{
    // Static, because rowField hands out a reference to it that must outlive the call.
    static const Json n = nullptr;
    return n;
}

// Shortest text that reads back as the same double, in the style of a plain
// decimal ("1500.0", "0.1", "1e+21").
QString realText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, res.ptr);
    // 1500 is written as "1500" and gets ".0"; "0.1" and "1e+21" already show that they are reals
    // and stay as they are.
    if (s.find_first_of(".eE") == std::string::npos && std::abs(d) < 1e21)
        s += ".0";
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

std::optional<double> parseNum(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // QString::toDouble ignores the process locale and takes the usual decimal forms
    // ("1500.50", "-3", ".5", "1e3").
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

std::optional<double> parseTypedNumber(const QString& text)
{
    QString t;
    t.reserve(text.size());
    for (const QChar c : text.trimmed()) {
        const char16_t u = c.unicode();
        // Each digit is mapped by its offset in its block: U+0663 is 3 past U+0660 and becomes
        // '3'. The second range holds the Persian forms of the digits.
        if (u >= 0x0660 && u <= 0x0669)
            t += QChar(char16_t(u'0' + (u - 0x0660)));
        else if (u >= 0x06F0 && u <= 0x06F9)
            t += QChar(char16_t(u'0' + (u - 0x06F0)));
        else if (u == 0x066B)
            t += QLatin1Char('.');
        else
            t += c;
    }
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        ++i;
    qsizetype digits = 0;
    bool point = false;
    qsizetype afterPoint = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
            // The bool adds 1 only once the point has been seen: "1250.50" ends with digits 6 and
            // afterPoint 2.
            afterPoint += point;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // Refuses a lone sign or point, and "5.", which has no digit after its point; ".5" passes.
    if (digits == 0 || (point && afterPoint == 0))
        return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    // A run of digits too large for a double passes the scan above and is refused here.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

double toNum(const Json& v)
{
    if (v.is_number())
        return v.get<double>();
    if (v.is_string())
        return parseNum(platform::fromUtf8(v.get_ref<const std::string&>())).value_or(0.0);
    return 0.0;
}

QString toText(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return {};
    case Json::value_t::string:
        return platform::fromUtf8(v.get_ref<const std::string&>());
    case Json::value_t::boolean:
        return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(v.get<qint64>());
    // Kept apart from the signed case so that a value above the signed 64-bit maximum keeps its
    // digits.
    case Json::value_t::number_unsigned:
        return QString::number(v.get<quint64>());
    case Json::value_t::number_float:
        return realText(v.get<double>());
    default:
        return platform::fromUtf8(v.dump());
    }
}

const Json& rowField(const Json& row, std::string_view column)
{
    if (!row.is_object())
        return nullJson();
    auto it = row.find(column);
    // The reference points into `row`, so it holds only while the row lives and is not changed.
    return it == row.end() ? nullJson() : *it;
}

Rows rowsOf(const Json& list, int* dropped)
{
    Rows out;
    int left = 0;
    if (list.is_array())
        for (const Json& e : list) {
            if (e.is_object())
                out.push_back(e);
            else
                ++left;
        }
    if (dropped)
        *dropped = left;
    return out;
}

bool rowFlag(const Json& row, std::string_view column)
{
    const Json& v = rowField(row, column);
    return v.is_boolean() && v.get<bool>();
}

std::optional<qint64> wholeNumber(double v)
{
    // This must come before the cast, which is undefined for NaN and for values out of range. 2^53
    // itself still passes.
    if (!std::isfinite(v) || std::fabs(v) > kMaxExactWhole)
        return std::nullopt;
    return static_cast<qint64>(v);
}

std::optional<int> wholeInt(double v)
{
    const std::optional<qint64> n = wholeNumber(v);
    // The range is checked on the 64-bit value, before narrowing could wrap it. The fraction is
    // already cut by then, so -3.9 arrives as -3.
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*n);
}

QString wholeText(double v)
{
    const std::optional<qint64> n = wholeNumber(v);
    return n ? QString::number(*n) : QString();
}

double roundHalfAway(double v)
{
    return std::round(v); // std::round rounds halves away from zero
}

double roundHalfAway(double v, int decimals)
{
    if (decimals <= 0 || !std::isfinite(v))
        return roundHalfAway(v);
    // Round the shortest decimal text of v, so that 1.005 (stored as 1.00499...)
    // rounds the way it reads.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string s(buf, res.ptr);
    // The sign is set aside so that the carry works on the magnitude; -1.005 then mirrors 1.005
    // and gives -1.01.
    const bool neg = !s.empty() && s[0] == '-';
    if (neg)
        s.erase(0, 1);
    auto dot = s.find('.');
    // With no more decimals than asked for there is nothing to round: 1.5 to 2 places comes back
    // untouched.
    if (dot == std::string::npos || s.size() - dot - 1 <= static_cast<size_t>(decimals))
        return v;
    // Keeps the wanted digits without the point; the first digit cut off decides. 1.005 to 2
    // places keeps "100", sees '5' and becomes "101", which reads back as 1.01.
    std::string digits = s.substr(0, dot) + s.substr(dot + 1, static_cast<size_t>(decimals));
    const bool up = s[dot + 1 + static_cast<size_t>(decimals)] >= '5';
    if (up) {
        // Adds one to the last digit and carries through nines. 9.995 to 2 places keeps "999",
        // which turns into "000" and then, with the leading 1, "1000".
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0) {
            if (digits[static_cast<size_t>(i)] == '9') {
                digits[static_cast<size_t>(i)] = '0';
                --i;
            } else {
                ++digits[static_cast<size_t>(i)];
                break;
            }
        }
        if (i < 0)
            digits.insert(digits.begin(), '1');
    }
    // Counted from the right after the carry, so an added digit lands before the point: "1000"
    // splits into "10" and "00".
    const size_t intLen = digits.size() - static_cast<size_t>(decimals);
    std::string out = digits.substr(0, intLen) + "." + digits.substr(intLen);
    double r = 0;
    std::from_chars(out.data(), out.data() + out.size(), r); // locale independent
    return neg ? -r : r;
}

} // namespace app
