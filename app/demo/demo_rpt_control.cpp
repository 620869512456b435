// The demo answers of the control reports and the scheduled reports: the income
// auditor's cash counts, a few stored report schedules, and the message preview of the
// scheduled-report sender.

#include "app/demo/demo_extensions.h"
#include "app/demo/demo_store.h"
#include "app/domain/reports/schedule_report_types.h"
#include "app/utils/date_helpers.h"
#include "app/utils/format.h"
#include "app/utils/values.h"

#include <QDate>
#include <QLocale>

#include <map>

namespace app {

namespace {

// A small fixed spread of counted-cash differences: most days balance, a few are short
// or over by an amount an auditor would write down.
constexpr std::array<int, 12> kDemoAuditVariance { 0, 0, -150, 0, 0, 40, 0, -320, 0, 0, 0, 75 };

// Picks the auditor's remark from the sign and size of the difference. With the amounts of the
// table above, -320 gets the statement remark, -150 the small shortfall, 40 and 75 the tip, and 0
// none.
const char* demoAuditNote(int variance)
{
    // Must be tested before the plain negative case, which would also catch these amounts. Exactly
    // -200 falls through to the small shortfall.
    if (variance < -200)
        return "Short at close; cashier statement attached";
    if (variance < 0)
        return "Small shortfall, change float";
    if (variance > 0)
        return "Over: tip left in the drawer";
    return nullptr;
}

// Derives the audits from the sales rows, so "sales" must be filled before this runs; without
// sales it adds nothing.
void seedIncomeAudits(DemoTables& t)
{
    Rows& audits = t.ensure("income_audits");
    const Rows& sales = t.rows("sales");
    int n = 0;
    for (const Json& s : sales) {
        // Counts skipped sales too, so the skips (3, 10, 17 and so on) and the differences depend
        // only on a sale's position in the table.
        ++n;
        // The auditor skips a branch-day now and then (a day without an audit is simply
        // absent from the report).
        if (n % 7 == 3)
            continue;
        // Rounded once and used for both cash figures, so that they differ by exactly the
        // variance.
        const double pos = roundHalfAway(rowNumber(s, "cash"));
        // The remainder keeps the index within the table, which repeats every 12 sales. The second
        // sale takes index 2, -150: with 5000 in cash, 4850 is counted and the status is "short".
        const int variance = kDemoAuditVariance.at(std::size_t(n) % kDemoAuditVariance.size());
        Json row { { "id", DemoStore::newId() }, { "branch_id", rowField(s, "branch_id") },
            { "date", rowField(s, "date") }, { "apex_revenue", pos }, { "actual_cash", pos + variance },
            { "variance", variance },
            { "status",
                variance == 0      ? "balanced"
                    : variance < 0 ? "short"
                                   : "over" } };
        // Null for a balanced day; it is turned into a JSON null explicitly, because a null char
        // pointer cannot be read as a text.
        const char* note = demoAuditNote(variance);
        row["notes"] = note ? Json(note) : Json(nullptr);
        row["tenant_id"] = rowField(s, "tenant_id");
        row["created_at"] = rowField(s, "created_at");
        audits.push_back(std::move(row));
    }
}

// Adds a daily, a weekly and a monthly schedule that between them cover active and inactive, sent
// and never sent, and a list of report types as well as a single one.
void seedReportSchedules(DemoTables& t)
{
    Rows& schedules = t.ensure("report_schedules");
    const Rows& tenants = t.rows("tenants");
    // front() on an empty table is undefined, so without tenants the schedules get a null tenant.
    const Json tenant = tenants.empty() ? Json(nullptr) : rowField(tenants.front(), "id");
    const QDateTime now = cairoBusinessNow().addSecs(3 * 3600);
    auto iso = [](const QDateTime& m) { return m.toUTC().toString(Qt::ISODate).toStdString(); };
    const QDateTime morning(now.date(), QTime(8, 0), Qt::UTC);
    // Keeps the last sending out of the future: at 06:30 it is yesterday's 08:00, from 08:00 on it
    // is today's.
    const QDateTime lastSent = morning <= now ? morning : morning.addDays(-1);
    // report_type repeats the first entry of report_types; the preview reads the list first and
    // the single type only when the list gives nothing.
    schedules.push_back(Json { { "id", DemoStore::newId() }, { "name", "Morning sales for the owners" },
        { "report_type", "sales_daily" }, { "report_types", Json::array({ "sales_daily", "covers_avg" }) },
        { "ai_prompt", nullptr }, { "frequency", "daily" }, { "send_time", "08:00" }, { "channel", "sms" },
        { "day_of_week", nullptr }, { "day_of_month", nullptr },
        { "recipients", Json::array({ "01001234567", "01112345678", "01223456789" }) }, { "is_active", true },
        { "last_sent_at", iso(lastSent) }, { "created_at", iso(now.addDays(-20)) },
        { "tenant_id", tenant } });
    // A weekly schedule sets day_of_week and leaves day_of_month null; the monthly one below does
    // the reverse.
    schedules.push_back(Json { { "id", DemoStore::newId() }, { "name", "Weekly labour and purchasing" },
        { "report_type", "labour_summary" },
        { "report_types", Json::array({ "labour_summary", "purchase_orders", "petty_cash" }) },
        { "ai_prompt", nullptr }, { "frequency", "weekly" }, { "send_time", "21:30" }, { "channel", "sms" },
        { "day_of_week", 0 }, { "day_of_month", nullptr }, { "recipients", Json::array({ "01001234567" }) },
        { "is_active", true }, { "last_sent_at", nullptr }, { "created_at", iso(now.addDays(-9)) },
        { "tenant_id", tenant } });
    // With report_types null, a preview of this schedule relies on report_type alone.
    schedules.push_back(Json { { "id", DemoStore::newId() }, { "name", "Month-end maintenance digest" },
        { "report_type", "maintenance_sum" }, { "report_types", nullptr }, { "ai_prompt", nullptr },
        { "frequency", "monthly" }, { "send_time", "07:15" }, { "channel", "sms" },
        { "day_of_week", nullptr }, { "day_of_month", 1 },
        { "recipients", Json::array({ "01556677889", "01001234567" }) }, { "is_active", false },
        { "last_sent_at", nullptr }, { "created_at", iso(now.addDays(-3)) }, { "tenant_id", tenant } });
}

// Yesterday's sales over every branch, as the sender's daily summary reads them.
struct DemoDaySales {
    double amount = 0;
    double covers = 0;
    // Counts matching sales rows, which equals the number of branches as long as each has one row
    // a day.
    int branches = 0;
};

// Scans the whole sales table and compares dates as text, so the day must be written as the rows
// write it. A day without sales gives zeros.
DemoDaySales demoSalesOn(const QString& day)
{
    DemoDaySales out;
    for (const Json& s : DemoStore::tables().rows("sales"))
        if (rowText(s, "date") == day) {
            out.amount += rowNumber(s, "amount");
            out.covers += rowNumber(s, "covers");
            ++out.branches;
        }
    return out;
}

QString demoEgp(double v)
{
    // A fixed locale keeps the digit grouping the same on every machine: 12500.5 is shown as "EGP
    // 12,501".
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("EGP ") + english.toString(roundHalfAway(v), 'f', 0);
}

// Builds the message line of one report type. Only the sales types and the AI type use figures
// from the store; other types get their label and a fixed phrase.
QString demoPreviewLine(const QString& key, const QString& aiPrompt)
{
    const QString yesterday = cairoBusinessDaysAgo(1);
    // Read before the type is known, since three of the branches below use it.
    const DemoDaySales day = demoSalesOn(yesterday);
    if (key == QLatin1String("sales_daily"))
        return QStringLiteral("Sales %1: %2 across %3 branches, %4 covers")
            .arg(yesterday, demoEgp(day.amount))
            .arg(day.branches)
            .arg(wholeNumber(day.covers).value_or(0));
    // With no covers the average is shown as 0 instead of dividing by zero; 9000 over 60 covers
    // gives "EGP 150".
    if (key == QLatin1String("covers_avg"))
        return QStringLiteral("Avg check %1 over %2 covers")
            .arg(demoEgp(day.covers > 0 ? day.amount / day.covers : 0))
            .arg(wholeNumber(day.covers).value_or(0));
    // Needs its own scan, because the totals above cover a single day. A sale counts when its date
    // text starts with the current business month.
    if (key == QLatin1String("sales_monthly")) {
        double month = 0;
        const QString prefix = cairoBusinessMonth();
        for (const Json& s : DemoStore::tables().rows("sales"))
            if (rowText(s, "date").startsWith(prefix))
                month += rowNumber(s, "amount");
        return QStringLiteral("Month to date: %1").arg(demoEgp(month));
    }
    // The instructions are cut to 120 characters, and the busiest branch is fixed text, not worked
    // out from the sales.
    if (key == scheduleAiType())
        return QStringLiteral("AI: ")
            + (aiPrompt.isEmpty() ? QStringLiteral("no instructions") : aiPrompt.left(120))
            + QStringLiteral(" — Yesterday %1, busiest branch Downtown.").arg(demoEgp(day.amount));
    return scheduleReportLabel(key) + QStringLiteral(": all in order, nothing pending");
}

// Only a preview builds a text. Any other call gets a fixed answer with a count of 0, and no
// schedule is changed.
Json demoSendScheduledReports(const Json& body)
{
    if (!rowFlag(body, "preview"))
        return Json { { "ok", true }, { "sent", 0 } };
    QStringList keys;
    const Json& types = rowField(body, "report_types");
    if (types.is_array())
        for (const Json& t : types)
            if (!toText(t).isEmpty())
                keys << toText(t);
    // The single type is a fallback only: it is not added when the list has already given a key.
    if (keys.isEmpty() && !rowText(body, "report_type").isEmpty())
        keys << rowText(body, "report_type");
    // The heading always comes first, so a body without any type still gives a one-line message.
    QStringList lines { QStringLiteral("Quillora report") };
    for (const QString& k : keys)
        lines << demoPreviewLine(k, rowText(body, "ai_prompt").trimmed());
    return Json { { "text", lines.join(QLatin1Char('\n')).toStdString() } };
}

} // namespace

} // namespace app

// Both seeders only read tables that the other does not write, so their order here is free.
QUILLORA_DEMO_SEEDER(70_rpt_control, [](app::DemoTables& t) {
    app::seedIncomeAudits(t);
    app::seedReportSchedules(t);
})
QUILLORA_DEMO_FUNCTION(send_scheduled_reports, "send-scheduled-reports", &app::demoSendScheduledReports)
