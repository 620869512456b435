/*
 * Checks the payroll rules without any screen: preparing a month's run, editing one row, filtering
 * and grouping, and sorting payments into bank files, cash or unknown. Small builders make the
 * employee and payroll rows, and each test passes them to pure functions and compares the figures.
 * In the bank tests, accounts are first reduced to one per employee, and that map then feeds both
 * the badge and the export plan. Only the Arabic summary touches shared state, the application
 * language, which it sets back.
 */
#include "app/app_state.h"
#include "app/domain/hr/payroll_rules.h"
#include "app/utils/bank_file_export.h"
#include "app/utils/xlsx_reader.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using app::Rows;

namespace {

// The salary is passed as Json so that it can be null. Null with visible set means no salary on
// record; null with visible off means the reader may not see it, and the run treats the two
// differently.
Json payrollRulesEmployee(const char* id, Json salary, bool visible = true)
{
    return Json { { "id", id }, { "name", std::string("Emp ") + id }, { "salary", salary },
        { "_private_visible", visible } };
}

// cash_recipient_id is always present and is null when no recipient is given, which puts the row
// in the group without a known cashier.
Json payrollRulesRow(
    const char* id, double net, const char* method, const char* name = "N", const char* recipient = nullptr)
{
    Json emp { { "name", name }, { "pay_method", method } };
    emp["cash_recipient_id"] = recipient ? Json(recipient) : Json(nullptr);
    return Json { { "employee_id", id }, { "net_pay", net }, { "employees", emp } };
}

} // namespace

class TestPayrollRules : public QObject {
    Q_OBJECT
private slots:
    void monthRange_data()
    {
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("next");
        // The second date is the first day of the following month, so a range runs from first up
        // to, but not including, next. December therefore ends in another year.
        QTest::newRow("december rolls the year") << "2025-12"
                                                 << "2025-12-01"
                                                 << "2026-01-01";
        QTest::newRow("march") << "2025-03"
                               << "2025-03-01"
                               << "2025-04-01";
        // A month not written as yyyy-MM gives two empty strings; it is not stretched into a guess
        // at 2025-03.
        QTest::newRow("unreadable") << "25-3"
                                    << ""
                                    << "";
    }
    void monthRange()
    {
        QFETCH(QString, month);
        QFETCH(QString, first);
        QFETCH(QString, next);
        const auto range = app::payrollMonthRange(month);
        QCOMPARE(range.first, first);
        QCOMPARE(range.second, next);
    }

    void pickerYearsFollowTheBusinessDate()
    {
        // The first year stays at 2020, and the last is the year of the date passed in.
        QCOMPARE(app::payrollPickerYears(QDate(2031, 2, 1)), qMakePair(2020, 2031));
        QCOMPARE(app::payrollPickerYears(QDate(2026, 12, 31)).second, 2026);
    }

    void runPreparesDraftsForEmployeesWithoutARow()
    {
        // The fourth employee has an empty id and must get no row, since nothing could tie the row
        // to a person.
        const Rows staff { payrollRulesEmployee("a", 8000), payrollRulesEmployee("b", nullptr),
            payrollRulesEmployee("c", 5000), Json { { "id", "" }, { "_private_visible", true } } };
        const app::PayrollAdvances adv
            = app::payrollOpenAdvances({ Json { { "id", "x1" }, { "employee_id", "b" }, { "amount", 500 } },
                Json { { "id", "x2" }, { "employee_id", "b" }, { "amount", 300 } },
                Json { { "id", "x3" }, { "employee_id", "c" }, { "amount", 900 } } });
        // Overtime is summed in whole numbers of a unit finer than the pound, so 100.1 + 0.2 comes
        // back as 100.3 below.
        const QMap<QString, qint64> ot
            = app::payrollSumByEmployee({ Json { { "employee_id", "a" }, { "amount", 100.1 } },
                Json { { "employee_id", "a" }, { "amount", 0.2 } },
                Json { { "employee_id", "b" }, { "amount", 250 } } });
        // "c" already has a row: its advance stays open.
        const app::PayrollRun run
            = app::payrollPrepareRun(staff, { QStringLiteral("c") }, "2025-03", ot, adv);
        QCOMPARE(run.refusal, app::PayrollRefusal::None);
        // "c" is left out because a row exists already, and the blank id is skipped. Only advances
        // of the employees written here are listed, so x3 is not among them.
        QCOMPARE(run.employeeIds, QStringList({ "a", "b" }));
        QCOMPARE(run.advanceIds, QStringList({ "x1", "x2" }));
        const Json& a = run.rows[0];
        QCOMPARE(a["month"], Json("2025-03"));
        QCOMPARE(a["status"], Json("draft"));
        // 8000 salary + 100.3 overtime. "a" has no open advance, so net equals gross.
        QCOMPARE(a["gross_pay"].get<double>(), 8100.3);
        QCOMPARE(a["net_pay"].get<double>(), 8100.3);
        QCOMPARE(a["overtime"].get<double>(), 100.3);
        // No salary on record: gross is the overtime, net may go below zero.
        const Json& b = run.rows[1];
        QCOMPARE(b["base_salary"].get<double>(), 0.0);
        // Both advances of "b" are taken in full, 500 + 300. Net is then 250 - 800 = -550 and is
        // not cut off at zero.
        QCOMPARE(b["deductions_total"].get<double>(), 800.0);
        QCOMPARE(b["gross_pay"].get<double>(), 250.0);
        QCOMPARE(b["net_pay"].get<double>(), -550.0);
        // Figures the run does not work out are written as zero, not left out of the row.
        for (const char* zero :
            { "bonus", "allowances_total", "insurance_employee", "insurance_company", "income_tax" })
            QCOMPARE(a[zero], Json(0));
    }

    void runIsRefusedWhenSalariesAreHidden()
    {
        const Rows staff { payrollRulesEmployee("a", 8000), payrollRulesEmployee("b", nullptr, false) };
        const app::PayrollRun run = app::payrollPrepareRun(staff, {}, "2025-03", {}, {});
        // One hidden salary refuses the whole run, so "a" gets no row either. Otherwise the month
        // would be prepared in part, with a hidden salary taken as zero.
        QCOMPARE(run.refusal, app::PayrollRefusal::SalariesHidden);
        QVERIFY(run.rows.empty());
        QVERIFY(run.advanceIds.isEmpty());
        // The hidden employee already has a row: nothing to write for him, no refusal.
        const app::PayrollRun rest
            = app::payrollPrepareRun(staff, { QStringLiteral("b") }, "2025-03", {}, {});
        QCOMPARE(rest.refusal, app::PayrollRefusal::None);
        QCOMPARE(rest.rows.size(), std::size_t(1));
    }

    void monthTotalsEqualTheSumOfRowsToThePiastre()
    {
        Rows rows;
        for (int i = 0; i < 10; ++i)
            rows.push_back(Json { { "net_pay", 0.1 }, { "gross_pay", 1000.07 } });
        // Fractions have to survive the sum: rounding each row to whole pounds first would give 0
        // here and 10,000 below.
        QCOMPARE(app::payrollTotal(rows, "net_pay"), 1.0);
        QCOMPARE(app::payrollTotal(rows, "gross_pay"), 10000.7);
    }

    void editorPay_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("saved");
        QTest::newRow("draft") << "draft"
                               << "pending";
        QTest::newRow("pending") << "pending"
                                 << "pending";
        QTest::newRow("missing") << ""
                                 << "pending";
        // Paid is the one status here that an edit keeps; the others, and a missing one, are saved
        // as pending.
        QTest::newRow("paid stays paid") << "paid"
                                         << "paid";
    }
    void editorPay()
    {
        QFETCH(QString, status);
        QFETCH(QString, saved);
        const Json row { { "status", status.toStdString() }, { "base_salary", 9000 },
            { "allowances_total", 400.5 }, { "insurance_employee", 990 }, { "insurance_company", 1687.5 },
            { "income_tax", 450.25 } };
        const Json v = app::payrollEditorUpdate(row, 300, 200, 1000);
        // 9000 base + 400.5 allowances + the 300 and 200 passed in = 9900.5.
        QCOMPARE(v["gross_pay"].get<double>(), 9900.5);
        // 9900.5 - 990 employee insurance - 450.25 tax - the 1000 passed in = 7460.25. The
        // company's insurance share is not taken from the employee.
        QCOMPARE(v["net_pay"].get<double>(), 7460.25);
        QCOMPARE(v["status"], Json(saved.toStdString()));
        QCOMPARE(v["insurance_company"].get<double>(), 1687.5);
    }

    void fieldsShowWholePoundsAndKeepUntouchedAmounts()
    {
        QCOMPARE(app::payrollFieldText(123.6), QStringLiteral("124"));
        // The field shows 123.6 as 124. Text that still equals what was shown returns the stored
        // 123.6, so opening and saving a row does not change its amount; 125 is a real edit and is
        // taken as typed.
        QCOMPARE(app::payrollFieldValue(QStringLiteral("124"), 123.6), std::optional<double>(123.6));
        QCOMPARE(app::payrollFieldValue(QStringLiteral("125"), 123.6), std::optional<double>(125));
        // An emptied field means zero, not the stored 500.
        QCOMPARE(app::payrollFieldValue(QString(), 500), std::optional<double>(0));
        // Text that does not read as a number gives no value at all, so the caller can tell it
        // from a zero.
        QCOMPARE(app::payrollFieldValue(QStringLiteral("1,250"), 0), std::nullopt);
        QCOMPARE(app::payrollFieldValue(QStringLiteral("abc"), 0), std::nullopt);
        // A minus sign is accepted here; this function does not limit the range.
        QCOMPARE(app::payrollFieldValue(QStringLiteral("-50"), 0), std::optional<double>(-50));
    }

    void filtersAndCashGroups()
    {
        Rows rows { payrollRulesRow("1", 100, "cash", "A", "k1"), payrollRulesRow("2", 900, "cash", "B"),
            payrollRulesRow("3", 300, "cash", "C", "k1"), payrollRulesRow("4", 50, "qnb") };
        rows[0]["status"] = "paid";
        rows[3]["status"] = "draft";
        QCOMPARE(app::payrollFiltered(rows, "Cash").size(), std::size_t(3));
        QCOMPARE(app::payrollFiltered(rows, "Paid").size(), std::size_t(1));
        // Two rows have no status and one is a draft. Neither counts as pending for this filter,
        // although the editor saves both as pending.
        QCOMPARE(app::payrollFiltered(rows, "Pending").size(), std::size_t(0));
        QCOMPARE(app::payrollFiltered(rows, "All").size(), std::size_t(4));
        QMap<QString, Json> byId;
        byId.insert("k1", Json { { "id", "k1" }, { "name", "Cashier Kamal" } });
        const auto groups = app::payrollCashGroups(app::payrollFiltered(rows, "Cash"), byId);
        QCOMPARE(groups.size(), 2);
        // Groups are ordered by total, highest first: 900 for the row without a recipient, then
        // 100 + 300 = 400 for k1. The cashier's name comes from the byId map.
        QCOMPARE(groups[0].cashierName, QStringLiteral("Unknown Cashier"));
        QCOMPARE(groups[0].total, 900.0);
        QCOMPARE(groups[1].cashierName, QStringLiteral("Cashier Kamal"));
        QCOMPARE(groups[1].total, 400.0);
        QCOMPARE(groups[1].rows.size(), std::size_t(2));
    }

    void bankPlanChoosesAccountsAndCounts()
    {
        // Employee 3 has two accounts with the primary one second, so taking the first one found
        // would give the wrong bank. Employee 5 has a number where others have text, and the null
        // employee_id belongs to no one.
        const Rows accounts {
            Json { { "employee_id", "1" }, { "bank_name", "CIB" }, { "account_number", "111" },
                { "is_primary", true } },
            Json { { "employee_id", "2" }, { "bank_name", "NBE" }, { "account_number", "222" } },
            Json { { "employee_id", "3" }, { "bank_name", "QNB" }, { "account_number", "333" },
                { "is_primary", false } },
            Json { { "employee_id", "3" }, { "bank_name", "CIB" }, { "account_number", "334" },
                { "is_primary", true } },
            Json { { "employee_id", "5" }, { "bank_name", "QNB" }, { "account_number", 555 },
                { "bank_code", 12 }, { "bank_id", "QNBA" } },
            Json { { "employee_id", nullptr }, { "bank_name", "QNB" } },
            Json { { "employee_id", "6" }, { "bank_name", "Cash" } },
        };
        const Rows rows { payrollRulesRow("1", 4000, "cash"), // cash with a CIB account
            payrollRulesRow("2", 3000, "cib", "Badr"), // NBE only: unknown
            payrollRulesRow("3", 5000.25, "cib", "Sara"), // primary CIB read later
            payrollRulesRow("4", 2000, "qnb", "Zein"), // no account: unknown
            payrollRulesRow("5", 6000, "qnb", "Omar"),
            payrollRulesRow("6", 1000, "qnb", "Hala"), // bank "Cash": unknown
            payrollRulesRow("7", 0, "qnb"), payrollRulesRow("8", -10, "cash") }; // not paid, counted nowhere
        // Employee 5 goes to QNB, 3 to CIB and 1 to cash; 2, 4 and 6 have no account at either
        // bank and count as unknown. Rows 7 and 8 have nothing to pay out and add to no count.
        const app::PayrollBankPlan plan = app::payrollBankPlan(rows, app::payrollChosenAccounts(accounts));
        QCOMPARE(plan.qnb.size(), std::size_t(1));
        QCOMPARE(plan.cib.size(), std::size_t(1));
        QCOMPARE(plan.cash, 1);
        QCOMPARE(plan.unknown, 3);
        // The unknown ones are named.
        QCOMPARE(plan.summary(),
            QStringLiteral("Exported — QNB: 1 · CIB: 1 · cash: 1 (excluded) · 3 unknown: Badr, Zein, Hala"));

        using Kind = app::XlsxCell::Kind;
        // The sheet is written and read back, so the checks apply to the cells as they stand in
        // the file.
        const auto cib = app::readXlsxFirstSheet(app::buildBankXlsx(plan.cib));
        QCOMPARE(cib.size(), 1);
        QCOMPARE(cib[0].size(), 9);
        // These cells stay empty but still hold their place; dropping one would shift the account,
        // name and amount into other columns.
        for (int c : { 0, 1, 2, 3, 7 })
            QCOMPARE(cib[0][c].kind, Kind::Empty);
        QCOMPARE(cib[0][4].text, QStringLiteral("CIBEEGCXXXX"));
        // 334 is the primary account; 333, read before it, is not used.
        QCOMPARE(cib[0][5].text, QStringLiteral("334"));
        QCOMPARE(cib[0][6].text, QStringLiteral("Sara"));
        QCOMPARE(cib[0][8].number, 5000.25);
        const auto qnb = app::readXlsxFirstSheet(app::buildBankXlsx(plan.qnb));
        QCOMPARE(qnb[0].size(), 7);
        QCOMPARE(qnb[0][0].kind, Kind::Number); // the code as stored, a number
        QCOMPARE(qnb[0][0].number, 12.0);
        QCOMPARE(qnb[0][1].text, QStringLiteral("QNBA"));
        // The account number is stored as the number 555 but must be written as text, so that a
        // spreadsheet does not reformat its digits.
        QCOMPARE(qnb[0][2].kind, Kind::Text);
        QCOMPARE(qnb[0][2].text, QStringLiteral("555"));
        QCOMPARE(qnb[0][3].text, QStringLiteral("Omar"));
        QCOMPARE(qnb[0][6].number, 6000.0);
    }

    // The row's badge and the bank file follow one rule: an employee marked "cib" whose
    // account on file is at QNB is shown as QNB and written to the QNB file.
    void badgeAndBankFileFollowOneRule_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("channel");
        // The bank of the account on file outweighs the marked method, but a cash mark wins even
        // when an account exists. An empty channel means the employee cannot be paid through
        // either file.
        QTest::newRow("cib marked, QNB on file") << "cib" << "QNB" << "QNB";
        QTest::newRow("qnb marked, CIB on file") << "qnb" << "CIB" << "CIB";
        QTest::newRow("cash with a CIB account") << "cash" << "CIB" << "cash";
        QTest::newRow("NBE on file") << "cib" << "NBE" << "";
        QTest::newRow("no account") << "cib" << "" << "";
    }
    void badgeAndBankFileFollowOneRule()
    {
        QFETCH(QString, method);
        QFETCH(QString, bank);
        QFETCH(QString, channel);
        const Json row = payrollRulesRow("9", 7000, method.toLatin1().constData(), "Omar Adel");
        Rows accounts;
        // An empty bank name in the data row stands for an employee with no account at all.
        if (!bank.isEmpty())
            accounts.push_back(Json { { "employee_id", "9" }, { "bank_name", bank.toStdString() },
                { "account_number", "900" }, { "is_primary", true } });
        const QMap<QString, Json> chosen = app::payrollChosenAccounts(accounts);
        // The badge and the plan get the same chosen accounts, so a difference between them can
        // only come from the rule itself.
        QCOMPARE(app::payrollPayChannel(row, chosen), channel);
        const app::PayrollBankPlan plan = app::payrollBankPlan({ row }, chosen);
        QCOMPARE(int(plan.qnb.size()), channel == QLatin1String("QNB") ? 1 : 0);
        QCOMPARE(int(plan.cib.size()), channel == QLatin1String("CIB") ? 1 : 0);
        QCOMPARE(plan.cash, channel == QLatin1String("cash") ? 1 : 0);
        // No channel means that the employee is named among the unknown, not silently dropped from
        // the export.
        QCOMPARE(plan.unknownNames, channel.isEmpty() ? QStringList { "Omar Adel" } : QStringList {});
    }

    void summaryLeavesOutEmptyCounts()
    {
        app::PayrollBankPlan plan;
        plan.cib.push_back({});
        // Both banks are shown even at 0, whereas cash and unknown appear only when there is
        // something to count.
        QCOMPARE(plan.summary(), QStringLiteral("Exported — QNB: 0 · CIB: 1"));
        plan.cash = 4;
        // Only the count is set and no names, so the summary ends after "unknown" with no colon or
        // list.
        plan.unknown = 1;
        plan.qnb.resize(2);
        plan.cib.resize(3);
        QCOMPARE(
            plan.summary(), QStringLiteral("Exported — QNB: 2 · CIB: 3 · cash: 4 (excluded) · 1 unknown"));
        // The bank-export snack in Arabic: Arabic words around the counts, the banks' names as they are.
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        const QString arabic = plan.summary();
        // English is restored before the comparison, because a failing QCOMPARE leaves the
        // function at once and later tests would then run in Arabic.
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QCOMPARE(arabic, QStringLiteral("صُدِّر — QNB: 2 · CIB: 3 · نقداً: 4 (مستبعد) · 1 غير معروف"));
    }

    void cleanReason_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("shown");
        // A reason made up only of question marks and blanks says nothing and is shown as empty.
        // One with real text keeps its question mark.
        QTest::newRow("question marks") << "???"
                                        << "";
        QTest::newRow("marks and blanks") << " ? ?\t"
                                          << "";
        QTest::newRow("blanks") << "   "
                                << "";
        QTest::newRow("text") << "Rent?"
                              << "Rent?";
        QTest::newRow("empty") << ""
                               << "";
    }
    void cleanReason()
    {
        QFETCH(QString, reason);
        QFETCH(QString, shown);
        QCOMPARE(app::salaryAdvancesCleanReason(Json(reason.toStdString())), shown);
        // A null reason gives empty text too, so callers need no check of their own.
        QCOMPARE(app::salaryAdvancesCleanReason(Json()), QString());
    }

    void advancesSubtitleCountsPendingButTotalsAll()
    {
        const Rows rows { Json { { "status", "pending" }, { "amount", 1500 } },
            Json { { "status", "approved" }, { "amount", 300.4 } }, Json { { "status", "rejected" } },
            Json { { "amount", 200 } } };
        // A missing status counts as pending, which makes 2. The total takes every status: 1500 +
        // 300.4 + 0 for the row without an amount + 200 = 2000.4, shown as 2,000.
        QCOMPARE(app::salaryAdvancesSubtitle(rows), QStringLiteral("2 pending · EGP 2,000 total"));
    }

    void accountsMaskedToTheirLastFour()
    {
        // Twelve digits become eight dots and the last four. A number too short to hide anything
        // that way is masked completely, or "12" would be shown in full.
        QCOMPARE(app::payrollMaskedAccount(QStringLiteral("100200300400")), QStringLiteral("••••••••0400"));
        QCOMPARE(app::payrollMaskedAccount(QStringLiteral("12")), QStringLiteral("••"));
    }
};

QUILLORA_TEST(TestPayrollRules)
#include "test_payroll_rules.moc"
