/*
 * Counts SMS parts by walking the text one code point at a time and adding up septets. The first
 * character outside both GSM sets ends the walk, and the whole text is then measured in UTF-16
 * units instead.
 */
#include "app/utils/sms_segments.h"

#include <QSet>

namespace app {

namespace {

QSet<char32_t> codePointSet(const QString& chars)
{
    QSet<char32_t> s;
    for (const char32_t c : chars.toUcs4())
        s.insert(c);
    return s;
}

// The GSM 03.38 default alphabet without its escape code: 127 characters.
const QSet<char32_t>& gsmBasicSet()
{
    static const QSet<char32_t> set
        = codePointSet(QStringLiteral("@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?"
                                      "¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà"));
    return set;
}

// The extension table without the form feed: each costs an escape and itself.
const QSet<char32_t>& gsmExtensionSet()
{
    static const QSet<char32_t> set = codePointSet(QStringLiteral("^{}\\[~]|€"));
    return set;
}

// Division rounded up: 161 septets at 153 per part give 313 / 153, which is 2.
int divideUp(qsizetype total, int perPart)
{
    return static_cast<int>((total + perPart - 1) / perPart);
}

} // namespace

int smsSegments(const QString& text)
{
    if (text.isEmpty())
        return 0;
    qsizetype septets = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // A surrogate pair is joined into one code point; a lone surrogate stays as it is and
        // matches neither set.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (gsmBasicSet().contains(c)) {
            septets += 1;
        } else if (gsmExtensionSet().contains(c)) {
            septets += 2;
        } else {
            // The septets so far no longer matter: 71 units already take two parts.
            const qsizetype units = text.size();
            return units <= 70 ? 1 : divideUp(units, 67);
        }
    }
    return septets <= 160 ? 1 : divideUp(septets, 153);
}

} // namespace app
