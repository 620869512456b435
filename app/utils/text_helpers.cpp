/*
 * Tidies spacing and case together: "  pETTY   cash " becomes "Petty Cash", and a text of only
 * blanks becomes empty.
 */
#include "app/utils/text_helpers.h"

#include <QRegularExpression>
#include <QStringList>

namespace app {

QString toTitleCase(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    for (QString& w : words)
        w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

} // namespace app
