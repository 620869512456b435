/*
 * Works out payroll amounts, draft rows, editor updates, cash groups and bank lists from JSON
 * rows, and hands the results back without storing them. Money is turned into whole piastres
 * before it is added and back into a double when it goes into a row or a result. payrollPrepareRun
 * joins employees by id to per-employee maps of the kind payrollSumByEmployee and
 * payrollOpenAdvances build. On the export side, payrollChosenAccounts makes the map that
 * payrollPayChannel and payrollBankPlan both read, and both must be given the same one. No state
 * is kept between calls.
 */
#include "app/domain/hr/payroll_rules.h"

#include "app/l10n/translations.h"
#include "app/utils/bank_file_export.h"
#include "app/utils/format.h"
#include "app/utils/money.h"
#include "app/utils/values.h"

#include <algorithm>
#include <cmath>

namespace app {

qint64 payrollPiastres(double egp)
{
    return toPiastres(egp);
}

double payrollFromPiastres(qint64 piastres)
{
    return fromPiastres(piastres);
}

double payrollAmount(const Json& row, std::string_view column)
{
    return rowNumber(row, column);
}

QString payrollWhole(double egp)
{
    return fmtNum(egp, 0);
}

QString payrollMoney(double amount)
{
    return withCurrency(payrollWhole(amount), QLatin1Char(' '));
}

QString payrollMonthOf(const QDate& day)
{
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM")) : QString();
}

QString payrollNextMonth(const QString& month)
{
    // Adding a day makes the month readable as a date, so a month such as "2025-13" fails here,
    // and addMonths carries December into the next year.
    const QDate first = QDate::fromString(month + QStringLiteral("-01"), Qt::ISODate);
    return first.isValid() ? payrollMonthOf(first.addMonths(1)) : QString();
}

QPair<QString, QString> payrollMonthRange(const QString& month)
{
    const QString next = payrollNextMonth(month);
    if (next.isEmpty())
        return {};
    // The second date already lies outside the month, so a filter on this range has to stop before
    // it; including it would count the 1st in two months.
    return { month + QStringLiteral("-01"), next + QStringLiteral("-01") };
}

QPair<int, int> payrollPickerYears(const QDate& businessToday)
{
    // The lower bound keeps the range from running backwards: a business date in 2019, or an
    // invalid one whose year is 0, still gives 2020 to 2020.
    const int last = std::max(2020, businessToday.year());
    return { 2020, last };
}

PayrollAdvances payrollOpenAdvances(const Rows& advances)
{
    PayrollAdvances out;
    for (const Json& a : advances) {
        const QString who = rowText(a, "employee_id");
        // Both maps are filled under the same key, so each sum has the ids it came from. Advances
        // without an employee gather under the empty key, which payrollPrepareRun never looks up
        // because it skips empty ids.
        out.sum[who] += payrollPiastres(rowNumber(a, "amount"));
        out.ids[who].append(rowText(a, "id"));
    }
    return out;
}

QMap<QString, qint64> payrollSumByEmployee(const Rows& rows)
{
    // An employee without rows gets no key; payrollPrepareRun reads with value(), which gives 0
    // for a missing one.
    QMap<QString, qint64> out;
    for (const Json& r : rows)
        out[rowText(r, "employee_id")] += payrollPiastres(rowNumber(r, "amount"));
    return out;
}

PayrollRun payrollPrepareRun(const Rows& employees, const QSet<QString>& existing, const QString& month,
    const QMap<QString, qint64>& overtime, const PayrollAdvances& advances)
{
    PayrollRun run;
    for (const Json& e : employees) {
        const QString id = rowText(e, "id");
        if (id.isEmpty() || existing.contains(id))
            continue;
        // This test comes after the skip above, so a hidden salary refuses the run only when that
        // employee would get a row.
        if (!rowFlag(e, "_private_visible")) {
            // Rows already prepared for earlier employees are dropped as well, so a refused run
            // carries nothing that could be written in part.
            run = PayrollRun {};
            run.refusal = PayrollRefusal::SalariesHidden;
            return run;
        }
        const qint64 base = payrollPiastres(rowNumber(e, "salary"));
        const qint64 ot = overtime.value(id);
        const qint64 adv = advances.sum.value(id);
        const qint64 gross = base + ot;
        Json row = Json::object();
        // The row gets the id as the JSON value it was read as; the text in `id` serves the
        // lookups.
        row["employee_id"] = rowField(e, "id");
        row["month"] = month.toStdString();
        row["status"] = "draft";
        row["base_salary"] = payrollFromPiastres(base);
        row["allowances_total"] = 0;
        row["overtime"] = payrollFromPiastres(ot);
        row["bonus"] = 0;
        row["deductions_total"] = payrollFromPiastres(adv);
        row["insurance_employee"] = 0;
        row["insurance_company"] = 0;
        row["income_tax"] = 0;
        row["gross_pay"] = payrollFromPiastres(gross);
        // With base 5000, overtime 250.50 and advances of 1000, gross is 525050 piastres and net
        // 425050, written as 4250.50. Advances above the gross give a net below 0, and
        // payrollBankPlan leaves such a row out.
        row["net_pay"] = payrollFromPiastres(gross - adv);
        run.rows.push_back(std::move(row));
        run.employeeIds.append(id);
        // Advances are listed only for employees who got a row, so those of skipped employees are
        // not reported as deducted.
        run.advanceIds.append(advances.ids.value(id));
    }
    return run;
}

PayrollPay payrollEditorPay(const Json& row, double overtime, double bonus, double deductions)
{
    // Base 3000, allowances 200, overtime 150.25 and no bonus make 335025 piastres; deductions
    // 500, insurance 110 and tax 40.25 then leave 270000, a net of 2700. The company's insurance
    // share takes no part in either figure.
    const qint64 gross = payrollPiastres(rowNumber(row, "base_salary"))
        + payrollPiastres(rowNumber(row, "allowances_total")) + payrollPiastres(overtime) + payrollPiastres(bonus);
    const qint64 net = gross - payrollPiastres(deductions) - payrollPiastres(rowNumber(row, "insurance_employee"))
        - payrollPiastres(rowNumber(row, "income_tax"));
    return { payrollFromPiastres(gross), payrollFromPiastres(net) };
}

Json payrollEditorUpdate(const Json& row, double overtime, double bonus, double deductions)
{
    const PayrollPay pay = payrollEditorPay(row, overtime, bonus, deductions);
    Json v = Json::object();
    v["overtime"] = overtime;
    v["bonus"] = bonus;
    v["deductions_total"] = deductions;
    // The parts the editor does not change are written back as numbers, so a missing one is saved
    // as 0 and agrees with the gross and net computed from it.
    v["allowances_total"] = rowNumber(row, "allowances_total");
    v["insurance_employee"] = rowNumber(row, "insurance_employee");
    v["insurance_company"] = rowNumber(row, "insurance_company");
    v["income_tax"] = rowNumber(row, "income_tax");
    v["gross_pay"] = pay.gross;
    v["net_pay"] = pay.net;
    // A paid row was handed out already; correcting an amount never reopens it.
    v["status"] = rowText(row, "status") == QLatin1String("paid") ? "paid" : "pending";
    return v;
}

QString payrollFieldText(double amount)
{
    return payrollWhole(amount);
}

std::optional<double> payrollFieldValue(const QString& typed, double stored)
{
    // The test must use the same formatting that filled the field, or an untouched amount would
    // lose its piastres on save.
    if (typed == payrollFieldText(stored))
        return stored;
    return payrollFieldNumber(typed);
}

std::optional<double> payrollFieldNumber(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return 0.0;
    return parseTypedNumber(typed);
}

QString payrollStatus(const Json& row)
{
    const QString s = rowText(row, "status");
    return s.isEmpty() ? QStringLiteral("draft") : s;
}

Rows payrollFiltered(const Rows& rows, const QString& filter)
{
    if (filter == QLatin1String("All"))
        return rows;
    Rows out;
    for (const Json& r : rows) {
        // "Cash" is tested first because it looks at the employee's pay method, whatever the row's
        // status. The other filters are lowered to match the stored word, "Draft" to "draft".
        if (filter == QLatin1String("Cash")) {
            if (rowText(rowField(r, "employees"), "pay_method") == QLatin1String("cash"))
                out.push_back(r);
        } else if (rowText(r, "status") == filter.toLower()) {
            out.push_back(r);
        }
    }
    return out;
}

double payrollTotal(const Rows& rows, std::string_view column)
{
    // In piastres 0.10 and 0.20 add up to 30, where adding doubles would drift.
    qint64 sum = 0;
    for (const Json& r : rows)
        sum += payrollPiastres(rowNumber(r, column));
    return payrollFromPiastres(sum);
}

QList<PayrollCashGroup> payrollCashGroups(const Rows& rows, const QMap<QString, Json>& employeesById)
{
    QList<PayrollCashGroup> groups;
    QMap<QString, qint64> totals;
    for (const Json& r : rows) {
        // Rows without a recipient share the empty key and so form one group.
        const QString key = rowText(rowField(r, "employees"), "cash_recipient_id");
        auto it = std::find_if(
            groups.begin(), groups.end(), [&](const PayrollCashGroup& g) { return g.recipientId == key; });
        if (it == groups.end()) {
            PayrollCashGroup g;
            g.recipientId = key;
            const auto e = employeesById.constFind(key);
            const QString name = e == employeesById.constEnd() ? QString() : rowText(*e, "name");
            g.cashierName = e == employeesById.constEnd() ? QStringLiteral("Unknown Cashier") : name;
            groups.append(g);
            // Appending can move the list's storage, so the iterator is taken again afterwards.
            it = groups.end() - 1;
        }
        it->rows.push_back(r);
        totals[key] += payrollPiastres(rowNumber(r, "net_pay"));
    }
    // Totals are set before the sort, which compares them.
    for (PayrollCashGroup& g : groups)
        g.total = payrollFromPiastres(totals.value(g.recipientId));
    // Groups with equal totals keep the order in which their first rows appeared.
    std::stable_sort(groups.begin(), groups.end(),
        [](const PayrollCashGroup& a, const PayrollCashGroup& b) { return a.total > b.total; });
    return groups;
}

QMap<QString, Json> payrollChosenAccounts(const Rows& accounts)
{
    QMap<QString, Json> chosen;
    for (const Json& a : accounts) {
        const Json& id = rowField(a, "employee_id");
        // Accounts tied to no employee are left out, or they would compete for one shared key.
        if (id.is_null())
            continue;
        const QString key = toText(id);
        // Of several accounts marked primary the last one read wins, so the order of `accounts`
        // matters.
        if (!chosen.contains(key) || rowFlag(a, "is_primary"))
            chosen.insert(key, a);
    }
    return chosen;
}

QString PayrollBankPlan::summary() const
{
    // The bank names stay as they are; the words around the counts follow the interface.
    QStringList parts { QStringLiteral("QNB: %1").arg(qnb.size()),
        QStringLiteral("CIB: %1").arg(cib.size()) };
    // The bank counts appear even at 0, while cash and unknown are named only when there are some.
    if (cash > 0)
        parts << tr(QStringLiteral("cash: %1 (excluded)")).arg(cash);
    if (unknown > 0) {
        // The names are joined on after arg() has run, so a "%1" inside a name stays as it is.
        QString part = tr(QStringLiteral("%1 unknown")).arg(unknown);
        if (!unknownNames.isEmpty())
            part += QStringLiteral(": ") + unknownNames.join(QStringLiteral(", "));
        parts << part;
    }
    return tr(QStringLiteral("Exported — ")) + parts.join(QStringLiteral(" · "));
}

QString payrollPayChannel(const Json& row, const QMap<QString, Json>& chosen)
{
    // Cash is decided before the account lookup, so a cash-paid employee with a QNB account still
    // counts as cash.
    if (rowText(rowField(row, "employees"), "pay_method") == QLatin1String("cash"))
        return QStringLiteral("cash");
    const auto acc = chosen.constFind(rowText(row, "employee_id"));
    if (acc == chosen.constEnd())
        return {};
    const QString bank = rowText(*acc, "bank_name");
    return bank == QLatin1String("QNB") || bank == QLatin1String("CIB") ? bank : QString();
}

PayrollBankPlan payrollBankPlan(const Rows& rows, const QMap<QString, Json>& chosen)
{
    PayrollBankPlan plan;
    for (const Json& r : rows) {
        const double net = rowNumber(r, "net_pay");
        // Rows with nothing to pay are skipped before any counting, so the four counts add up to
        // the rows with a positive net pay.
        if (!(moneySign(net) > 0))
            continue;
        const QString name = rowText(rowField(r, "employees"), "name");
        const QString channel = payrollPayChannel(r, chosen);
        if (channel == QLatin1String("cash")) {
            ++plan.cash;
        } else if (channel == QLatin1String("QNB")) {
            // The lookup is not checked again: payrollPayChannel names a bank only after finding
            // this same key in `chosen`. A change there that returned a bank without an account
            // would break this line and the CIB one.
            plan.qnb.push_back(qnbSalaryRow(*chosen.constFind(rowText(r, "employee_id")), name, net));
        } else if (channel == QLatin1String("CIB")) {
            plan.cib.push_back(cibSalaryRow(*chosen.constFind(rowText(r, "employee_id")), name, net));
        } else {
            ++plan.unknown;
            // A nameless employee gets a dash, which keeps the list as long as the count.
            plan.unknownNames << (name.isEmpty() ? QStringLiteral("—") : name);
        }
    }
    return plan;
}

QString payrollMaskedAccount(const QString& account)
{
    // Showing the last four of so short a number would show all of it. A ten-character account
    // becomes six dots and its last four characters.
    if (account.size() <= 4)
        return QString(account.size(), QChar(0x2022));
    return QString(account.size() - 4, QChar(0x2022)) + account.right(4);
}

QString salaryAdvancesCleanReason(const Json& reason)
{
    const QString r = toText(reason);
    QString stripped = r;
    stripped.remove(QLatin1Char('?'));
    bool blank = true;
    for (const QChar c : stripped)
        blank = blank && c.isSpace();
    return blank ? QString() : r;
}

QString salaryAdvancesStatus(const Json& row)
{
    const QString s = rowText(row, "status");
    return s.isEmpty() ? QStringLiteral("pending") : s;
}

QString salaryAdvancesSubtitle(const Rows& advances)
{
    int pending = 0;
    qint64 sum = 0;
    for (const Json& a : advances) {
        if (salaryAdvancesStatus(a) == QLatin1String("pending"))
            ++pending;
        // The sum takes in every advance in the list, whatever its status, while the count covers
        // the pending ones, including those with no status.
        sum += payrollPiastres(rowNumber(a, "amount"));
    }
    return QString::number(pending) + QLatin1Char(' ') + app::tr(QStringLiteral("pending")) + QStringLiteral(" · ")
        + withCurrency(payrollWhole(payrollFromPiastres(sum)), QLatin1Char(' ')) + QLatin1Char(' ')
        + app::tr(QStringLiteral("total"));
}

} // namespace app
