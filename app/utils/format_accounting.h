#pragma once

// Money texts of the accounting screens. Part of the one formatter module (format.h):
// Latin digits, "," between thousands, halves away from zero; the currency word follows
// the display language.

#include <QString>

namespace app {

// The ledger's amount: the currency word, one space and "#,##0": "EGP 12,500", "EGP -1,250".
QString fmtLedgerMoney(double value);

// A bank statement line's amount: money out as "-" before the ledger amount of its size
// ("-EGP 1,250"), money in as the ledger amount ("EGP 300").
QString fmtBankLineAmount(double value);

} // namespace app
