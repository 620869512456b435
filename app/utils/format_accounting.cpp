/*
 * Builds ledger amounts from the shared formatter, and bank line amounts with the minus before the
 * currency word.
 */
#include "app/utils/format_accounting.h"

#include "app/utils/format.h"

namespace app {

QString fmtLedgerMoney(double value)
{
    return withCurrency(fmtNum(value, 0), QLatin1Char(' '));
}

QString fmtBankLineAmount(double value)
{
    // Negating first keeps a second minus out of the amount.
    if (value < 0)
        return fmtLeadSign(QStringLiteral("-"), value) + fmtLedgerMoney(-value);
    return fmtLedgerMoney(value);
}

} // namespace app
