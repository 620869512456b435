// Storage object names and file names made from a picked file's name or other outside
// text: the safe base name routine and every object name built on it. Input: one
// selector byte (also the length cap given to the safe base name), then the texts
// separated by U+001F.

#include "app/core/screens/receipt_scanner_screen.h"
#include "app/core/utils/receipt_photos.h"
#include "app/domain/finance/invoice_rules.h"
#include "app/domain/hr/employee_model.h"
#include "app/screens/cost_control/invoice_upload_screen.h"
#include "app/screens/finance/cheques_screen.h"
#include "app/screens/finance/finance_hub_kit.h"
#include "app/screens/finance/petty_cash_screen.h"
#include "app/screens/operations/manual_sales_screen.h"
#include "app/screens/tasks/task_report_screen.h"
#include "platform/documents/export_files.h"
#include "tests/fuzz/fuzz_main.h"

namespace {

using fuzzsupport::require;

constexpr qint64 kMs = 1772323200000;

bool safeChar(QChar c, bool slashAllowed)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.'
        || u == u'_' || u == u'-' || (slashAllowed && u == u'/');
}

// An object name (folders allowed) or, with `slashAllowed` false, a base name: only safe
// characters, and no part that is empty, "." or ".." (nothing climbs out of its folder).
void checkName(const QString& name, bool slashAllowed, const QString& from)
{
    require(!name.isEmpty(), "a name is never empty", from);
    for (const QChar c : name)
        require(safeChar(c, slashAllowed), "a name holds only [A-Za-z0-9._-/]", from + QStringLiteral(" -> ") + name);
    const QStringList parts = name.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // A leading "/" (an empty first part) is the branch folder's own concern.
        if (i == 0 && parts[i].isEmpty() && parts.size() > 1)
            continue;
        require(!parts[i].isEmpty() && parts[i] != QLatin1String(".") && parts[i] != QLatin1String(".."),
            "no part of a name is empty, \".\" or \"..\"", from + QStringLiteral(" -> ") + name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::ensureApplication();
    if (size < 1)
        return 0;
    const int cap = data[0] % 160;
    const QStringList t = fuzzsupport::fields(data + 1, size - 1, 4);
    const QString& picked = t[0];

    const QString base = platform::documents::safeFileName(picked, cap);
    checkName(base, false, picked);
    require(base.size() <= std::max(cap, 8), "a safe base name keeps to its length cap",
        QString::number(cap) + QStringLiteral(": ") + base);
    require(!base.startsWith(QLatin1Char('.')), "a safe base name never starts with a dot", base);
    const QString defaultCap = platform::documents::safeFileName(picked);
    require(defaultCap.size() <= platform::documents::kMaxFileNameLength, "the default cap holds", defaultCap);

    const QString tail = app::cashSafeObjectTail(picked, QStringLiteral("receipt.jpg"));
    checkName(tail, false, picked);
    require(tail.size() <= 80 || tail == QLatin1String("receipt.jpg"), "an object tail keeps to 80", tail);

    checkName(app::pettyReceiptObjectName(kMs, picked), false, picked);
    checkName(app::chequePhotoObjectName(kMs, picked), false, picked);
    checkName(app::chequeScanObjectName(t[1], kMs, picked), false, t[1] + QStringLiteral(" | ") + picked);
    checkName(core::scannerObjectName(kMs, t[1], t[2], picked), false, t[1] + QStringLiteral(" | ") + t[2]);
    // A blank branch names no object at all.
    if (const std::optional<QString> receipt = core::receiptPhotoPath(t[1], t[2], kMs, picked, QStringLiteral("slip.jpg")))
        checkName(*receipt, true, t[1] + QStringLiteral(" | ") + t[2]);
    checkName(app::documentObjectName(t[1], t[2], kMs, t[3]), false, t[1] + QStringLiteral(" | ") + t[2]);
    checkName(app::manualReceiptObjectName(t[1], t[2], t[3], QStringLiteral("jpg")), true,
        t[1] + QStringLiteral(" | ") + t[2] + QStringLiteral(" | ") + t[3]);
    checkName(app::taskProofObjectName(t[1], kMs, QStringLiteral("before")), true, t[1]);
    checkName(app::invObjectPath(kMs, t[1], QStringLiteral("jpg")), false, t[1]);
    checkName(app::invoicePdfFileName(t[1]), false, t[1]);
    return 0;
}
