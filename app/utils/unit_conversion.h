#pragma once

// Quantities of recipe, portion and production lines are typed in any unit of mass or
// volume and costed against the unit their product's cost is kept in. Mass and volume share
// one base (a millilitre counts as a gram), so "ml" converts against "kg"; a count unit
// ("pcs", "piece", "each") or an unknown unit has no factor and is never converted.

#include <QString>

#include <optional>

namespace app {

// The factor of a unit to its base (g or ml): "g" 1, "kg" 1000, "ml" 1, "l" 1000. The unit is
// trimmed and compared without case; nothing for count units, unknown units and empty text.
std::optional<double> unitBaseFactor(const QString& unit);

// `qty` in `unit` expressed in `referenceUnit`. Unchanged when either unit is empty, when the
// two are the same unit (compared without case), or when either has no factor.
double convertToReferenceUnit(double qty, const QString& unit, const QString& referenceUnit);

} // namespace app
