// The strict reader of typed numbers and every reader of a typed field built on it
// (amounts, quantities, days, hours, intervals, whole counts) together with the rows
// and drafts the forms make of what was typed. Input: one selector byte choosing the
// reader, then the typed texts separated by U+001F.

#include "app/core/screens/receipt_scanner_screen.h"
#include "app/core/screens/void_signed_rules.h"
#include "app/domain/finance/invoice_rules.h"
#include "app/domain/hr/employee_model.h"
#include "app/domain/hr/payroll_rules.h"
#include "app/screens/accounting/ap_screen.h"
#include "app/screens/accounting/ar_screen.h"
#include "app/screens/accounting/bank_reconciliation_screen.h"
#include "app/screens/accounting/fixed_asset_screen.h"
#include "app/screens/billing/recurring_screen.h"
#include "app/screens/cost_control/forecasting_screen.h"
#include "app/screens/cost_control/invoice_upload_screen.h"
#include "app/screens/cost_control/production_entry_sheet.h"
#include "app/screens/cost_control/recipe_builder_screen.h"
#include "app/screens/cost_control/recipe_kit.h"
#include "app/screens/cost_control/waste_costing_screen.h"
#include "app/screens/crm/loyalty_screen.h"
#include "app/screens/crm/reservations_screen.h"
#include "app/screens/finance/income_auditor_screen.h"
#include "app/screens/hr/leave_data.h"
#include "app/screens/hr/overtime_screen.h"
#include "app/screens/hr/training_dialogs.h"
#include "app/screens/hr/training_models.h"
#include "app/screens/inventory/cyclecount_screen.h"
#include "app/screens/inventory/inventory_screen.h"
#include "app/screens/inventory/stock_transfers_screen.h"
#include "app/screens/inventory/warehouse_replenish_screen.h"
#include "app/screens/medical/medical_rules.h"
#include "app/screens/more/etax_screen.h"
#include "app/screens/operations/delivery_vouchers.h"
#include "app/screens/operations/equipment_screen.h"
#include "app/screens/operations/maintenance_screen.h"
#include "app/screens/operations/manual_sales_screen.h"
#include "app/screens/operations/waste_log_screen.h"
#include "app/screens/procurement/rfq_screen.h"
#include "app/screens/projects/projects_screen.h"
#include "app/screens/purchasing/purchase_invoice_screen.h"
#include "app/screens/purchasing/purchase_orders_rules.h"
#include "app/screens/purchasing/quick_supplier_invoice.h"
#include "app/utils/values.h"
#include "app/widgets/inventory_ui.h"
#include "tests/fuzz/fuzz_main.h"

#include <QDate>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <variant>

namespace {

using app::Json;
using Texts = QStringList;

// The day and the branch are fixed, so the readers below get the same values on every run and only
// the typed texts vary. Due dates and spans are counted from this day: 30 days on is 31 March
// 2026.
const QDate kDay(2026, 3, 1);
const std::optional<QString> kBranch = QStringLiteral("branch-1");

// A row a form would send: it must serialise (valid UTF-8 text, no exception).
void sendable(const std::optional<Json>& row)
{
    // An unset row is a form's refusal and a normal outcome. The text that dump makes is thrown
    // away because only its exception matters: bytes that are not valid UTF-8 make it throw, and
    // that ends the run.
    if (row)
        (void)row->dump();
}
// Takes the results that hold either a row or some kind of refusal. Json must be exactly one of
// the alternatives, or get_if does not compile; when another alternative is held it gives null and
// nothing is checked.
template <typename... Alternatives>
void sendable(const std::variant<Alternatives...>& rowOrRefusal)
{
    if (const auto* row = std::get_if<Json>(&rowOrRefusal))
        (void)row->dump();
}

// Checks what the reader accepts, not what it refuses: a refusal returns early, so refusing too
// much goes unnoticed here. Accepting "1,200", "1e3" or "1 200" stops the run.
void strictNumber(const Texts& t)
{
    const std::optional<double> v = app::parseTypedNumber(t[0]);
    if (!v)
        return;
    fuzzsupport::require(std::isfinite(*v), "a typed number is finite", t[0]);
    // Trimmed first because blanks around a number are allowed: " 12.5 " becomes "12.5" and
    // passes, while "12 5" still holds a blank after trimming and must have been refused.
    const QString s = t[0].trimmed();
    fuzzsupport::require(!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('e'))
            && !s.contains(QLatin1Char('E')) && !s.contains(QLatin1Char(' ')),
        "a typed number has no grouping, exponent or inner blank", t[0]);
}

// The position in this table is the selector, so adding or moving an entry anywhere but at the end
// changes which reader the saved inputs reach. An entry may index t[0] to t[11], since the entry
// point asks for at least 12 texts; a reader that needs more must raise that number. The input can
// hold more separators than that, so an entry given the whole list can see a longer one.
const std::function<void(const Texts&)> kReaders[] = {
    strictNumber,
    [](const Texts& t) { (void)core::scannerFigure(t[0]); (void)core::scannerTxnCount(t[1]); },
    [](const Texts& t) { (void)core::receiptTypedAmount(t[0]); },
    [](const Texts& t) { sendable(app::apBillRow(t[0], t[1], kDay, kDay.addDays(30), t[2])); },
    [](const Texts& t) { sendable(app::arInvoiceRow(t[0], t[1], kDay, kDay.addDays(30), t[2])); },
    [](const Texts& t) { sendable(app::bankAccountDraft(t[0], t[1], t[2], t[3], kBranch).row); },
    [](const Texts& t) { sendable(app::fixedAssetDraft(t[0], t[1], t[2], t[3], t[4], kDay, kBranch).row); },
    [](const Texts& t) { sendable(app::recurringRowOf(t[0], t[1], t[2], t[3], kBranch).row); },
    [](const Texts& t) { sendable(app::forecastManualRow(t[0], t[1], t[2], t[3], kBranch)); },
    [](const Texts& t) {
        // Filled by position, so the texts follow the member order of InvHeader. The line takes
        // t[6] to t[10], which makes this the entry that reads furthest into the list by index.
        const app::InvHeader header { t[0], t[1], t[2], t[3], t[4], t[5] };
        app::InvLine line;
        line.productName = t[6];
        line.qty = t[7];
        line.unit = t[8];
        line.unitPrice = t[9];
        line.lineTotal = t[10];
        (void)app::invBadNumber(header, { line });
        (void)app::invMismatchText(header, { line });
    },
    [](const Texts& t) { (void)app::prodParse(t[0]); (void)app::prodBadNumber(t); },
    [](const Texts& t) {
        app::RecipeEditorLine line;
        line.name = t[0];
        line.unit = t[1];
        line.referenceUnit = t[2];
        line.qtyText = t[3];
        // A refused text becomes 0 here because the field holds a plain number. The last argument
        // of recipeEditorFigures keeps the optional instead, so that call also meets an unset
        // value.
        line.wac = app::parseTypedNumber(t[4]).value_or(0);
        (void)line.lineCost();
        (void)app::recipeEditorFigures({ line }, t[5], t[6], app::parseTypedNumber(t[7]));
    },
    [](const Texts& t) { (void)app::rcpReadTyped(t[0], app::parseTypedNumber(t[1])); },
    [](const Texts& t) {
        app::WasteCostForm form;
        form.itemName = t[0];
        form.quantity = t[1];
        form.unit = t[2];
        form.cost = t[3];
        sendable(app::wasteCostRow(form, t[4]));
    },
    [](const Texts& t) {
        // Each draft has its own three texts, so one input can fill both, and a refusal of the
        // first does not keep the second from being tried.
        sendable(app::loyaltyAccountDraft(t[0], t[1], t[2]).row);
        sendable(app::loyaltyCardDraft(t[3], t[4], t[5], kBranch).row);
    },
    [](const Texts& t) { (void)app::reservationsWholeNumber(t[0]); },
    [](const Texts& t) { (void)app::incomeAuditParse(t[0], t[1]); },
    [](const Texts& t) {
        // The later calls run whatever invoiceLineProblem answers, so they must also cope with a
        // line it would refuse. The totals get the same line twice, so that adding up across lines
        // is reached too.
        app::InvoiceLine line { t[0], t[1], t[2], t[3], t[4], t[5] };
        (void)app::invoiceLineProblem(line);
        (void)app::invoiceLineValues(line);
        (void)app::invoiceTotals({ line, line });
        sendable(app::invoiceItemMap(line));
    },
    [](const Texts& t) {
        const QList<app::EditField> fields { { QStringLiteral("phone"), QStringLiteral("Phone"), {}, false },
            { QStringLiteral("salary"), QStringLiteral("Salary"), QStringLiteral("5000"), true } };
        // One stored value is text and the other a number, so the typed texts are set against both
        // kinds. The keys here, in the field list and in the typed values have to match, or a
        // typed text belongs to no field.
        const Json record { { "phone", "0100" }, { "salary", 5000 } };
        sendable(app::profileEditValues(
            record, fields, { { QStringLiteral("phone"), t[0] }, { QStringLiteral("salary"), t[1] } })
                     .values);
        sendable(app::newEmployeeRow(t[2], t[3], t[4], t[5], kBranch).row);
    },
    [](const Texts& t) {
        // The employee and the span from 1 to 3 March are always filled in, so the day count and
        // the notes are what decides the outcome.
        app::LeaveDraft draft;
        draft.employeeId = QStringLiteral("employee-1");
        draft.from = kDay;
        draft.to = kDay.addDays(2);
        draft.daysText = t[0];
        draft.notes = t[1];
        // A refusal comes as an exception here and counts as a normal answer. The catch names just
        // that type, so a failure of dump inside sendable still gets out and ends the run.
        try {
            sendable(app::leaveRequestRow(draft));
        } catch (const app::LeaveRefused&) {
        }
    },
    [](const Texts& t) { (void)app::overtimeHours(t[0]); (void)app::payrollFieldNumber(t[1]); },
    [](const Texts& t) {
        app::TrainingProgDraft draft;
        draft.name = t[0];
        draft.duration = t[1];
        draft.passScore = t[2];
        draft.recurrence = t[3];
        // Both calls share the try, so a refused program row skips the reading of t[4] for that
        // input. The JSON library's own exceptions do not derive from invalid_argument, so a row
        // that cannot be serialised is not mistaken for a refusal.
        try {
            sendable(app::trainingProgramRow(draft));
            (void)app::trainingTypedWhole(t[4]);
        } catch (const std::invalid_argument&) {
            // Its way of refusing a text that is not a whole number.
        }
    },
    [](const Texts& t) { (void)app::cycReadQty(t[0]); },
    [](const Texts& t) {
        // The type is free text here, not one picked from a list, so the check also meets types it
        // does not know.
        app::InvScrMovementForm form;
        form.type = t[0];
        form.product = t[1];
        form.qty = t[2];
        form.unitCost = t[3];
        sendable(app::invScrCheckMovement(form, kDay).row);
    },
    [](const Texts& t) {
        (void)app::transferPlan(QStringLiteral("a"), QStringLiteral("b"),
            { { t[0], t[1], t[2] }, { t[3], t[4], t[5] } });
    },
    [](const Texts& t) { (void)app::whReadField(t[0]); },
    [](const Texts& t) { sendable(app::medicalTypedAmount(t[0])); },
    [](const Texts& t) {
        const app::EtaxDraft draft { t[0], t[1], t[2], kDay };
        sendable(app::etaxRecordOf(draft, QStringLiteral("t")));
    },
    [](const Texts& t) { (void)app::dlvCheckVoucherForm(t[0], t[1], t[2], t[3], t[4], t[5]); },
    [](const Texts& t) { (void)app::equipmentTypedInterval(t[0]); },
    [](const Texts& t) {
        // Each row is a plain Json, which converts to the optional overload of sendable; the
        // variant template cannot be deduced from it.
        for (const Json& row : app::mtPartRows(QStringLiteral("r"), { { t[0], t[1], t[2] } }).rows)
            sendable(row);
    },
    [](const Texts& t) {
        // Filled by position like the other brace-made forms: swapping two text members of
        // ManualSalesForm would still compile but send the typed texts to other fields.
        const app::ManualSalesForm form { kBranch, t[0], t[1], t[2], t[3], t[4], t[5] };
        sendable(app::manualSalesRowOf(form));
    },
    [](const Texts& t) {
        // The branch is always set, so a form without one is not tried. The sixth text goes in
        // beside the form as an argument of its own.
        app::WasteForm form;
        form.branchId = kBranch;
        form.itemName = t[0];
        form.quantity = t[1];
        form.unit = t[2];
        form.cost = t[3];
        form.reason = t[4];
        sendable(app::wasteRow(form, t[5]));
    },
    [](const Texts& t) { sendable(app::rfqBidRow(QStringLiteral("rfq"), { t[0], t[1], t[2], t[3] }).row); },
    [](const Texts& t) { sendable(app::projectDraft(t[0], t[1], t[2], t[3], kBranch).row); },
    [](const Texts& t) {
        (void)app::purchaseInvoiceNumber(t[0]);
        (void)app::purchaseInvoiceLineTotal({ t[1], t[2], t[3], t[4] });
        (void)app::posTypedOrZero(t[5]);
    },
    [](const Texts& t) { (void)app::quickInvoiceTotalError(t[0]); (void)app::quickInvoiceVatError(t[1]); },
    [](const Texts& t) { (void)app::invReadTypedQty(t[0], !t[1].isEmpty()); },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::ensureApplication();
    if (size < 1)
        return 0;
    // Taken from the table itself, so a new entry is reached without further changes. The selector
    // is one byte, so entries past the first 256 could not be chosen.
    constexpr size_t count = std::size(kReaders);
    // The remainder keeps the index inside the table: byte 0 picks strictNumber, and so does a
    // byte equal to the number of entries. An input of the selector alone is valid and gives the
    // reader twelve empty texts.
    kReaders[data[0] % count](fuzzsupport::fields(data + 1, size - 1, 12));
    return 0;
}
