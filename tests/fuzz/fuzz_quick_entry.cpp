// The quick line of the petty-cash request ("350 gas"): the amount and reason read from
// it, the amount as the amount field then shows it, and the approval dialog's prefill and
// typed amount. Input: the line, then (after U+001F) what the approver types.

#include "app/screens/finance/petty_cash_screen.h"
#include "app/utils/values.h"
#include "tests/fuzz/fuzz_main.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::require;
    fuzzsupport::ensureApplication();
    const QStringList t = fuzzsupport::fields(data, size, 2);
    const QString& line = t[0];
    const app::PettyQuickEntry entry = app::pettyParseQuickEntry(line);
    require(line.trimmed().isEmpty() || !entry.reason.isEmpty(), "a line that is not blank leaves a reason", line);
    if (!entry.amount)
        return 0;
    require(std::isfinite(*entry.amount) && *entry.amount >= 0, "a quick amount is a finite amount, not below 0",
        line);
    // The amount field is then read like any typed amount: what it shows must read back
    // as the same whole amount.
    const QString shown = app::pettyQuickAmountText(*entry.amount);
    const std::optional<double> reread = app::parseTypedNumber(shown);
    require(reread && *reread == app::roundHalfAway(*entry.amount), "the amount field shows the quick amount",
        line + QStringLiteral(" -> ") + shown);
    const QString prefill = app::pettyPrefill(*entry.amount);
    require(app::parseTypedNumber(prefill).has_value(), "the approval prefill reads as a number",
        line + QStringLiteral(" -> ") + prefill);
    if (const auto approved = app::pettyApprovedAmount(t[1], *entry.amount))
        require(std::isfinite(*approved) && *approved > 0, "an approved amount is above 0", t[1]);
    return 0;
}
