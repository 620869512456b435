#pragma once

// Money texts of the accounting screens. Part of the one formatter module (format.h):
// Latin digits, "," between thousands, halves away from zero; the currency word follows
// the display language.

#include <QString>

namespace app {

// The ledger's amount: the currency word, one space and "#,##0": "EGP 12,500", "EGP -1,250".
QString fmtLedgerMoney(double value);

} // namespace app
