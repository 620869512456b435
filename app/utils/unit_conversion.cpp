/*
 * Converts between units by way of a shared base in which a gram and a millilitre both count as 1:
 * the source unit's factor multiplies and the reference unit's factor divides.
 */
#include "app/utils/unit_conversion.h"

namespace app {

std::optional<double> unitBaseFactor(const QString& unit)
{
    const QString u = unit.trimmed().toLower();
    if (u.isEmpty())
        return std::nullopt;
    static const QStringList kGrams { "g", "gram", "grams" };
    static const QStringList kKilos { "kg", "kilo", "kilogram", "kilograms" };
    static const QStringList kMillilitres { "ml", "milliliter", "milliliters" };
    static const QStringList kLitres { "l", "liter", "liters", "litre", "litres" };
    if (kGrams.contains(u) || kMillilitres.contains(u))
        return 1.0;
    if (kKilos.contains(u) || kLitres.contains(u))
        return 1000.0;
    return std::nullopt;
}

double convertToReferenceUnit(double qty, const QString& unit, const QString& referenceUnit)
{
    const QString u = unit.trimmed();
    const QString ref = referenceUnit.trimmed();
    if (u.isEmpty() || ref.isEmpty() || u.compare(ref, Qt::CaseInsensitive) == 0)
        return qty;
    const auto from = unitBaseFactor(u);
    const auto to = unitBaseFactor(ref);
    if (!from || !to)
        return qty;
    // 250 "ml" against "kg" gives 250 * 1 / 1000 = 0.25. A factor is 1 or 1000, so the division
    // never meets a zero.
    return qty * *from / *to;
}

} // namespace app
