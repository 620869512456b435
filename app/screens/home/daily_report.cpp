/*
 * Gathers the figures of one business day from the backend and writes them as a chat message. load
 * fixes the report day, starts its reads together and awaits them one by one into a
 * DailyReportData; a failed read leaves its fallback there. build needs no backend: it sums the
 * sales rows, takes the payment, comps and delivery splits from the shared day breakdown, and
 * joins the lines. whatsAppLink then carries the finished text. The date helpers hang on one
 * report day, so sales, month-to-date and attendance describe the same period.
 */
#include "app/screens/home/daily_report.h"

#include "app/data/day_breakdown.h"
#include "app/data/sales_repo.h"
#include "app/l10n/translations.h"
#include "app/domain/home/home_rules.h"
#include "app/utils/date_helpers.h"
#include "app/utils/money.h"
#include "app/utils/paged_query.h"
#include "app/utils/values.h"
#include "platform/backend/backend_client.h"
#include "platform/clock/clock.h"
#include "platform/launcher/launcher.h"
#include "app/utils/format.h"

#include <QSet>

namespace app {

namespace {

// Running totals over sales rows. build keeps one for the whole day and one for each branch group,
// and feeds both from the same row so that the groups add up to the total.
struct SalesSums {
    double amount = 0, covers = 0, service = 0, cash = 0, card = 0, food = 0, bev = 0, shisha = 0,
           dessert = 0, tax = 0, disc = 0;

    void add(const Json& r)
    {
        // These keys must match the column list that load selects from "sales"; a column left out
        // there would no longer reach its total.
        amount += rowNumber(r, "amount");
        covers += rowNumber(r, "covers");
        service += rowNumber(r, "service");
        cash += rowNumber(r, "cash");
        card += rowNumber(r, "card");
        food += rowNumber(r, "food_revenue");
        bev += rowNumber(r, "beverage_revenue");
        shisha += rowNumber(r, "shisha_revenue");
        dessert += rowNumber(r, "dessert_revenue");
        tax += rowNumber(r, "tax_amount");
        disc += rowNumber(r, "discount_amount");
    }
};

// The key by which build groups rows. Rows whose branch name is null share the single group
// "Other".
QString branchGroupName(const Json& row)
{
    const Json& b = rowField(row, "branches");
    const Json& name = rowField(b, "name");
    return name.is_null() ? QStringLiteral("Other") : toText(name);
}

// Divides without a check, so the whole must not be zero; build calls it after testing that the
// category sum is positive. A part of 30 in a whole of 120 gives "25%". Each share is rounded by
// itself, so three equal thirds read 33% each.
QString percentOf(double part, double whole)
{
    return wholeText(roundHalfAway(part / whole * 100)) + QLatin1Char('%');
}

// The arguments are taken by value because the coroutine can be suspended after the caller's
// temporaries, such as the formatted window times, are gone.
QCoro::Task<Rows> reportAttendanceRows(QString from, QString to, std::optional<QString> branchId)
{
    // Builds a fresh query for each page asked for. The lower bound is inclusive and the upper one
    // strict, so a clock-in exactly at the next opening belongs to the next day.
    const PageRoutine page = [=](int first, int last) {
        auto q = platform::backend::BackendClient::instance()
                     .from(QStringLiteral("attendance"))
                     .select(QStringLiteral("employee_id"))
                     .gte(QStringLiteral("clock_in"), from)
                     .lt(QStringLiteral("clock_in"), to);
        if (branchId)
            q.eq(QStringLiteral("branch_id"), *branchId);
        // A fixed order by id keeps the pages consistent with each other; without it a row could
        // come back in two ranges or in none.
        return q.order(QStringLiteral("id"), platform::backend::SortOrder::Ascending)
            .range(first, last)
            .execute();
    };
    co_return co_await fetchAllRows(page);
}

// The comps answer, or an empty map when the call fails or runs past its time.
QCoro::Task<Json> reportPosComps(Json body, int timeoutMs)
{
    try {
        // The call is awaited inside the try block, so a failure that arises while it runs is
        // caught here too and not just one thrown at the start.
        co_return co_await platform::backend::BackendClient::instance().invoke(
            QStringLiteral("apex-shift-delivery"), std::move(body), timeoutMs);
    } catch (...) {
        co_return Json::object();
    }
}

} // namespace

// The status is held by reference across every suspension, so the caller must keep it alive until
// the task has finished.
QCoro::Task<DailyReportData> DailyReport::load(
    std::optional<QString> branchId, QString branchName, bool arabic, DataStatus& status, int compsTimeoutMs)
{
    DailyReportData data;
    // The clock is read once. All the reads below use this day, even if the business day changes
    // while they are running.
    data.reportDay = reportDayFor(platform::clock().nowUtc());
    const QString day = data.reportDay.toString(Qt::ISODate);
    const auto [mtdFirst, mtdLast] = mtdRange(data.reportDay);
    const auto [windowStart, windowEnd] = attendanceWindow(data.reportDay);
    const QString id = QStringLiteral("branch_id");

    // The branch key is left out of the request, not sent empty, when the report covers all
    // branches.
    Json body = Json::object();
    body["date"] = day.toStdString();
    if (branchId)
        body["branch_id"] = branchId->toStdString();
    // The delivery table is filtered by the branch's name, not its id. The name counts as a filter
    // when an id was given; otherwise no branch filter is passed.
    const std::optional<QString> branchName_ = branchId ? std::optional<QString>(branchName) : std::nullopt;

    // Started together; each records its own failure.
    auto sales = status.guard<Rows>(
        QStringLiteral("wa_sales"),
        [=] {
            return SalesRepo::dayRows(QStringLiteral("sales"),
                QStringLiteral(
                    "amount, covers, service, cash, card, food_revenue, beverage_revenue, "
                    "shisha_revenue, dessert_revenue, tax_amount, discount_amount, branches(name)"),
                QStringLiteral("date"), day, id, branchId, 2000);
        },
        Rows {}, trL(QStringLiteral("report sales"), arabic));
    auto mtd = status.guard<double>(
        QStringLiteral("wa_mtd"),
        [=] {
            return SalesRepo::revenueBetween(
                mtdFirst.toString(Qt::ISODate), mtdLast.toString(Qt::ISODate), branchId);
        },
        0.0, trL(QStringLiteral("report MTD"), arabic));
    auto signedReceipts = status.guard<Rows>(
        QStringLiteral("wa_signed"),
        [=] {
            return SalesRepo::dayRows(QStringLiteral("signed_receipts"),
                QStringLiteral("receipt_type, check_amount"), QStringLiteral("date"), day, id, branchId, 500);
        },
        Rows {}, trL(QStringLiteral("signed receipts"), arabic));
    auto delivery = status.guard<Rows>(
        QStringLiteral("wa_talabat"),
        [=] {
            return SalesRepo::dayRows(QStringLiteral("talabat_orders"),
                QStringLiteral("total, payment_method"), QStringLiteral("order_date"), day,
                QStringLiteral("branch"), branchName_, 2000);
        },
        Rows {}, trL(QStringLiteral("Talabat orders"), arabic));
    auto attendance = status.guard<Rows>(
        QStringLiteral("wa_att"),
        [=] { return reportAttendanceRows(isoUtcMillis(windowStart), isoUtcMillis(windowEnd), branchId); },
        Rows {}, trL(QStringLiteral("report headcount"), arabic));
    auto comps = reportPosComps(std::move(body), compsTimeoutMs);

    // The tasks are already running, so awaiting them in sequence costs about as long as the
    // slowest one and not the sum of them all.
    data.salesRows = co_await std::move(sales);
    data.mtdRevenue = co_await std::move(mtd);
    data.signedRows = co_await std::move(signedReceipts);
    data.deliveryRows = co_await std::move(delivery);
    data.headcount = headcountOf(co_await std::move(attendance));
    addPosComps(data, co_await std::move(comps));
    co_return data;
}

// When the current business day is the 1st, this gives the last day of the previous month.
QDate DailyReport::reportDayFor(const QDateTime& nowUtc)
{
    return cairoBusinessDateOf(nowUtc).addDays(-1);
}

// The month comes from the report day and not from today: on the 1st of April the report day is
// the 31st of March, and the range is the whole of March.
std::pair<QDate, QDate> DailyReport::mtdRange(const QDate& reportDay)
{
    return { QDate(reportDay.year(), reportDay.month(), 1), reportDay };
}

std::pair<QDateTime, QDateTime> DailyReport::attendanceWindow(const QDate& reportDay)
{
    const QDateTime start = cairoBusinessDayOpen(reportDay);
    return { start, start.addDays(1) };
}

// Adds to the fields instead of setting them, so passing the same answer twice counts it twice.
// load calls it once on a record that starts at zero.
void DailyReport::addPosComps(DailyReportData& data, const Json& answer)
{
    const PosComps comps = posCompsOf(answer);
    data.posOfficer += comps.officer;
    data.posHospitality += comps.hospitality;
    data.posDiscount += comps.discount;
}

// An employee who clocked in twice counts once. Null ids are skipped, as their text would
// otherwise enter the set as one more person.
int DailyReport::headcountOf(const Rows& attendanceRows)
{
    QSet<QString> ids;
    for (const Json& r : attendanceRows)
        if (!rowField(r, "employee_id").is_null())
            ids.insert(rowText(r, "employee_id"));
    return int(ids.size());
}

QString DailyReport::amount(double v)
{
    // The sign is judged after rounding, so -0.4 prints as "0" and not "-0". Grouping works on the
    // absolute value, since a minus sign would be counted as a digit and give "-,123" for -123.
    const double r = roundHalfAway(v);
    QString digits = wholeText(std::abs(r));
    // Walks from the right, so an inserted comma does not shift the places still to come:
    // "1234567" becomes "1234,567", then "1,234,567". Stopping above 0 keeps a comma from leading
    // "123".
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return r < 0 ? QLatin1Char('-') + digits : digits;
}

QString DailyReport::build(const DailyReportData& data, int unreadAlerts, int lowReviews,
    const DailyReportScope& scope, int fiveStarCount)
{
    SalesSums total;
    QList<QPair<QString, SalesSums>> groups; // in first-seen order
    for (const Json& r : data.salesRows) {
        total.add(r);
        const QString name = branchGroupName(r);
        auto it
            = std::find_if(groups.begin(), groups.end(), [&name](const auto& g) { return g.first == name; });
        // Appending may move the list's storage, so the iterator is taken again from the new end.
        if (it == groups.end())
            groups.append({ name, SalesSums {} }), it = groups.end() - 1;
        it->second.add(r);
    }

    // Without a recorded positive service charge, 12% of the amount stands in: an amount of 10,000
    // gives 1,200.
    const double serviceUsed = moneySign(total.service) > 0 ? total.service : 0.12 * total.amount;
    const double categorySum = total.food + total.bev + total.shisha + total.dessert;
    // The category totals win when there are any. Otherwise the net is worked back from the
    // amount: 10,000 less 1,200 service and 1,400 tax, plus 500 discount, gives 7,900.
    const double netSale
        = moneySign(categorySum) > 0 ? categorySum : total.amount - serviceUsed - total.tax + total.disc;
    // Revenue here is before discounts. The branch lines and their sorting use the same sum, so
    // they can be compared with this figure.
    const double revenue = total.amount + total.disc;
    const double guestAvg = total.covers > 0 ? revenue / total.covers : 0;

    const DayBreakdown split = dayBreakdownOf(data.salesRows, data.signedRows, data.deliveryRows,
        PosComps { data.posOfficer, data.posHospitality, data.posDiscount });
    const double otherPayment = split.cl;
    const double officer = split.officer, hospitality = split.hospitality, discount = split.discSigned;
    const double deliveryCash = split.talCash, deliveryOther = split.talCard;

    QStringList lines;
    // The presence of a branch id decides the title, not the branch name. For all branches, a
    // blank tenant name falls back to "All Branches".
    const QString title = scope.branchId           ? scope.branchName
        : scope.restaurantName.trimmed().isEmpty() ? QStringLiteral("All Branches")
                                                   : scope.restaurantName.trimmed();
    lines << QStringLiteral("🍽️ *Daily Report — ") + title + QLatin1Char('*');
    lines << QLocale(QLocale::English).dayName(data.reportDay.dayOfWeek()) + QStringLiteral("  ")
            + data.reportDay.toString(QStringLiteral("dd/MM/yyyy"));
    lines << QString();
    lines << QStringLiteral("*Revenue*");
    // Zero or negative figures drop their line in this section, except Revenue, which is printed
    // in every case.
    if (moneySign(netSale) > 0)
        lines << QStringLiteral("Net Sale:  ") + amount(netSale);
    if (moneySign(serviceUsed) > 0)
        lines << QStringLiteral("Service:   ") + amount(serviceUsed);
    if (moneySign(total.tax) > 0)
        lines << QStringLiteral("Tax:       ") + amount(total.tax);
    lines << QStringLiteral("Revenue:   *") + amount(revenue) + QLatin1Char('*');
    if (moneySign(total.disc) > 0)
        lines << QStringLiteral("Discount:  ") + amount(total.disc);
    lines << QString() << QStringLiteral("*Payments*");
    if (moneySign(total.cash) > 0)
        lines << QStringLiteral("Cash:      ") + amount(total.cash);
    if (moneySign(total.card) > 0)
        lines << QStringLiteral("Card/Visa: ") + amount(total.card);
    // Needs recorded cash or card as well; with neither, this line stays out even when the
    // breakdown gives a positive figure.
    if (moneySign(otherPayment) > 0 && moneySign(total.cash + total.card) > 0)
        lines << QStringLiteral("C.L:       ") + amount(otherPayment);
    lines << QString() << QStringLiteral("*Comps*");
    // The three comps are printed even at zero, unlike the payments.
    lines << QStringLiteral("Officer:   ") + amount(officer);
    lines << QStringLiteral("Hosp:      ") + amount(hospitality);
    lines << QStringLiteral("Disc:      ") + amount(discount);
    lines << QString();
    // This test also keeps percentOf from dividing by zero. With a category sum of 1,000, food of
    // 600 reads "600 (60%)".
    if (moneySign(categorySum) > 0) {
        lines << QStringLiteral("*Category*");
        const auto cat = [&](const char* label, double v) {
            lines << QString::fromUtf8(label) + amount(v) + QStringLiteral(" (") + percentOf(v, categorySum)
                    + QLatin1Char(')');
        };
        cat("Food:      ", total.food);
        cat("Bev:       ", total.bev);
        cat("Shisha:    ", total.shisha);
        cat("Dessert:   ", total.dessert);
        lines << QString();
    }
    lines << QStringLiteral("*Covers*");
    lines << QStringLiteral("Guests:    ") + wholeText(total.covers);
    if (total.covers > 0)
        lines << QStringLiteral("Guest AVG: ") + amount(guestAvg);
    lines << QString();
    if (moneySign(deliveryOther + deliveryCash) > 0) {
        lines << QStringLiteral("*Talabat & Other Delivery*");
        if (moneySign(deliveryOther) > 0)
            lines << QStringLiteral("C.L:  ") + amount(deliveryOther);
        if (moneySign(deliveryCash) > 0)
            lines << QStringLiteral("Cash: ") + amount(deliveryCash);
        lines << QStringLiteral("_(already included in Payments C.L above)_") << QString();
    }
    // One group alone would repeat the totals above, so the section needs at least two.
    if (!scope.branchId && groups.size() >= 2) {
        lines << QStringLiteral("*By Branch*");
        // Largest revenue first; equal branches keep the order in which they were first seen.
        // Sorting must wait until the loop over the rows has finished filling the groups.
        std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
            return a.second.amount + a.second.disc > b.second.amount + b.second.disc;
        });
        for (const auto& [name, g] : groups) {
            QString line = QStringLiteral("• ") + name + QStringLiteral(" — ") + amount(g.amount + g.disc);
            const qint64 pax = wholeNumber(g.covers).value_or(0);
            if (pax >= 1)
                line += QStringLiteral(" (") + QString::number(pax) + QStringLiteral(" pax)");
            lines << line;
        }
        lines << QString();
    }
    // Printed even at 0, which is also the fallback after a failed read. The counts below it
    // appear when they are above zero.
    lines << QStringLiteral("📅 *MTD: ") + amount(data.mtdRevenue) + QLatin1Char('*');
    if (data.headcount > 0)
        lines << QStringLiteral("👥 On Shift: ") + QString::number(data.headcount);
    if (fiveStarCount > 0)
        lines << QStringLiteral("🌟 5-Star Reviews: ") + QString::number(fiveStarCount);
    if (lowReviews > 0)
        lines << QStringLiteral("⭐ Low Reviews: ") + QString::number(lowReviews);
    if (unreadAlerts > 0)
        lines << QStringLiteral("⚠️ Alerts: ") + QString::number(unreadAlerts);
    lines << QStringLiteral("_Sent via Quillora ERP_");
    return lines.join(QLatin1Char('\n'));
}

QUrl DailyReport::whatsAppLink(const QString& text)
{
    // Encoding the whole text keeps its line breaks, "&" and "%" from being read as parts of the
    // link: "25%" becomes "25%25". The encoded bytes are plain ASCII, so the Latin-1 conversion
    // loses nothing.
    return QUrl(QStringLiteral("https://wa.me/?text=") + QString::fromLatin1(QUrl::toPercentEncoding(text)),
        QUrl::StrictMode);
}

} // namespace app
