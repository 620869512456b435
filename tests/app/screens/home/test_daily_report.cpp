/*
 * Checks how a day's rows become the text of the daily report, and how that text is put into a
 * wa.me link. build() gets a filled DailyReportData plus alert and review counts, so every
 * expected figure can be worked out by hand from the rows. The other tests cover the helpers that
 * pick the day, the month range and the attendance window, collect comps and headcount, and format
 * amounts.
 */
#include "app/screens/home/daily_report.h"
#include "tests/support/test_registry.h"

#include <QTest>
#include <QUrlQuery>

using app::DailyReport;
using app::DailyReportData;
using app::Json;

namespace {

// A null branch leaves out the branches object, and the report then groups the row under "Other".
// A service of 0 makes the report work out 12 % of the amount.
Json sale(const char* branch, double amount, double covers, double cash, double card, double food = 0,
    double bev = 0, double shisha = 0, double dessert = 0, double tax = 0, double disc = 0,
    double service = 0)
{
    Json r = { { "amount", amount }, { "covers", covers }, { "service", service }, { "cash", cash },
        { "card", card }, { "food_revenue", food }, { "beverage_revenue", bev }, { "shisha_revenue", shisha },
        { "dessert_revenue", dessert }, { "tax_amount", tax }, { "discount_amount", disc } };
    if (branch)
        r["branches"] = { { "name", branch } };
    return r;
}

DailyReportData pinnedDay()
{
    DailyReportData d;
    d.reportDay = QDate(2026, 3, 9);
    // Amounts add up to 16,734.5, and the 300 discount is added back, giving a revenue of
    // 17,034.5, printed as 17,035. The 50.7 covers show that a fraction of a guest is dropped.
    d.salesRows = { sale("Zamalek", 10500, 120, 6000, 4000, 6000, 2500, 1000, 500, 1470.4, 300),
        sale("Maadi", 5000, 50.7, 2000, 2500), sale(nullptr, 1234.5, 0, 0, 0) };
    d.mtdRevenue = 250000;
    // The "75" given as text must count like a number, and the staff row must not reach the Comps
    // section.
    d.signedRows = { { { "receipt_type", "officer" }, { "check_amount", 200 } },
        { { "receipt_type", "hospitality" }, { "check_amount", 150 } },
        { { "receipt_type", "discount" }, { "check_amount", "75" } },
        { { "receipt_type", "staff" }, { "check_amount", 999 } } };
    // The row without a method joins Card under C.L, 450 + 100 = 550, beside 300 in cash.
    d.deliveryRows = { { { "total", 300 }, { "payment_method", "cash" } },
        { { "total", 450 }, { "payment_method", "Card" } }, { { "total", 100 } } };
    d.headcount = 14;
    // Takes the place of the 150 from the signed hospitality row, so the report prints 400.
    // posOfficer is not set here, so the officer figure stays at the signed 200.
    d.posHospitality = 400;
    return d;
}

} // namespace

class TestDailyReport : public QObject {
    Q_OBJECT
private slots:
    void allBranchesReport()
    {
        // The counts are 0 alerts, 2 low reviews and, last, 3 five-star reviews. A zero count
        // drops its line, and with no branch chosen the restaurant name goes in the title.
        const QString text
            = DailyReport::build(pinnedDay(), 0, 2, { std::nullopt, "All Branches", "Nile House" }, 3);
        // Net Sale is the category sum, 6,000 + 2,500 + 1,000 + 500 = 10,000. Service is 12 % of
        // 16,734.5, about 2,008. C.L is what cash and card leave over, 16,734.5 - 8,000 - 6,500 =
        // 2,234.5, rounded up. The guest average is 17,034.5 / 170, about 100. Zamalek's 10,800
        // again includes its discount, and a branch without covers gets no pax.
        const QString expected = QString::fromUtf8("🍽️ *Daily Report — Nile House*\n"
                                                   "Monday  09/03/2026\n"
                                                   "\n"
                                                   "*Revenue*\n"
                                                   "Net Sale:  10,000\n"
                                                   "Service:   2,008\n"
                                                   "Tax:       1,470\n"
                                                   "Revenue:   *17,035*\n"
                                                   "Discount:  300\n"
                                                   "\n"
                                                   "*Payments*\n"
                                                   "Cash:      8,000\n"
                                                   "Card/Visa: 6,500\n"
                                                   "C.L:       2,235\n"
                                                   "\n"
                                                   "*Comps*\n"
                                                   "Officer:   200\n"
                                                   "Hosp:      400\n"
                                                   "Disc:      75\n"
                                                   "\n"
                                                   "*Category*\n"
                                                   "Food:      6,000 (60%)\n"
                                                   "Bev:       2,500 (25%)\n"
                                                   "Shisha:    1,000 (10%)\n"
                                                   "Dessert:   500 (5%)\n"
                                                   "\n"
                                                   "*Covers*\n"
                                                   "Guests:    170\n"
                                                   "Guest AVG: 100\n"
                                                   "\n"
                                                   "*Talabat & Other Delivery*\n"
                                                   "C.L:  550\n"
                                                   "Cash: 300\n"
                                                   "_(already included in Payments C.L above)_\n"
                                                   "\n"
                                                   "*By Branch*\n"
                                                   "• Zamalek — 10,800 (120 pax)\n"
                                                   "• Maadi — 5,000 (50 pax)\n"
                                                   "• Other — 1,235\n"
                                                   "\n"
                                                   "📅 *MTD: 250,000*\n"
                                                   "👥 On Shift: 14\n"
                                                   "🌟 5-Star Reviews: 3\n"
                                                   "⭐ Low Reviews: 2\n"
                                                   "_Sent via Quillora ERP_");
        QCOMPARE(text, expected);
    }

    void oneBranchWithoutCategoriesOrPayments()
    {
        DailyReportData d;
        d.reportDay = QDate(2026, 3, 1);
        // Without category figures Net Sale is derived from the amount instead, and the category
        // section is dropped. With neither cash nor card the Payments heading stands alone,
        // without a C.L line.
        d.salesRows = { sale("Zamalek", 10000, 1234, 0, 0, 0, 0, 0, 0, 500, 200) };
        d.signedRows = { { { "receipt_type", "officer" }, { "check_amount", 80 } } };
        // A 0 here does not override the signed receipts, so Officer still prints 80.
        d.posOfficer = 0;
        // One branch is chosen, so its name is the title. Delivery, headcount and reviews are
        // empty and lose their lines, but MTD is printed even at 0.
        const QString text = DailyReport::build(d, 4, 0, { QString("b-1"), "Zamalek", "Nile House" }, 0);
        const QString expected
            = QString::fromUtf8("🍽️ *Daily Report — Zamalek*\n"
                                "Sunday  01/03/2026\n"
                                "\n"
                                "*Revenue*\n"
                                "Net Sale:  8,500\n" // 10,000 - 12 % service - 500 tax + 200 discount
                                "Service:   1,200\n"
                                "Tax:       500\n"
                                "Revenue:   *10,200*\n"
                                "Discount:  200\n"
                                "\n"
                                "*Payments*\n"
                                "\n"
                                "*Comps*\n"
                                "Officer:   80\n"
                                "Hosp:      0\n"
                                "Disc:      0\n"
                                "\n"
                                "*Covers*\n"
                                "Guests:    1234\n"
                                "Guest AVG: 8\n"
                                "\n"
                                "📅 *MTD: 0*\n"
                                "⚠️ Alerts: 4\n"
                                "_Sent via Quillora ERP_");
        QCOMPARE(text, expected);
    }

    void titleWithoutRestaurantName()
    {
        DailyReportData d;
        d.reportDay = QDate(2026, 3, 9);
        d.salesRows = { sale("Zamalek", 100, 1, 100, 0) };
        // A restaurant name made of blanks counts as none, so the title falls back to the branch
        // label.
        const QString text = DailyReport::build(d, 0, 0, { std::nullopt, "All Branches", "  " }, 0);
        QVERIFY(text.startsWith(QString::fromUtf8("🍽️ *Daily Report — All Branches*\n")));
        QVERIFY(!text.contains("*By Branch*")); // a single branch group
    }

    void days_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QDate>("reportDay");
        QTest::addColumn<QDate>("mtdFrom");
        QTest::newRow("midday") << "2026-03-10T09:00:00Z" << QDate(2026, 3, 9) << QDate(2026, 3, 1);
        // The business day turns at 03:00 UTC: at 02:59 on 10 March it is still the 9th, and the
        // report covers the last finished day, the 8th.
        QTest::newRow("before the 03:00 turn")
            << "2026-03-10T02:59:00Z" << QDate(2026, 3, 8) << QDate(2026, 3, 1);
        // The report day decides the month, so on 1 April the range is still the whole of March.
        QTest::newRow("first business day of a month")
            << "2026-04-01T05:00:00Z" << QDate(2026, 3, 31) << QDate(2026, 3, 1);
        QTest::newRow("second of the month")
            << "2026-04-02T05:00:00Z" << QDate(2026, 4, 1) << QDate(2026, 4, 1);
    }
    void days()
    {
        QFETCH(QString, now);
        QFETCH(QDate, reportDay);
        QFETCH(QDate, mtdFrom);
        const QDate day = DailyReport::reportDayFor(QDateTime::fromString(now, Qt::ISODate));
        QCOMPARE(day, reportDay);
        QCOMPARE(DailyReport::mtdRange(day), std::make_pair(mtdFrom, reportDay));
        // Attendance uses the same 03:00 UTC turn as reportDayFor(), so the window runs past
        // midnight into the next calendar day.
        const auto [start, end] = DailyReport::attendanceWindow(day);
        QCOMPARE(start, QDateTime(reportDay, QTime(3, 0), QTimeZone::utc()));
        QCOMPARE(end, QDateTime(reportDay.addDays(1), QTime(3, 0), QTimeZone::utc()));
    }

    void compsAndHeadcount()
    {
        DailyReportData d;
        // Officer amounts add up to 150.5. The entry without an amount adds nothing, and the staff
        // bucket and the bare "x" change neither total.
        DailyReport::addPosComps(d, Json::parse(R"({"comps":[{"bucket":"officer","amount":100},
            {"bucket":"officer","amount":50.5},{"bucket":"hospitality"},{"bucket":"staff","amount":9},"x"]})"));
        QCOMPARE(d.posOfficer, 150.5);
        QCOMPARE(d.posHospitality, 0.0);
        // Input that is not an object leaves the earlier sums as they are, neither cleared nor
        // added to.
        DailyReport::addPosComps(d, Json::parse(R"([1,2])"));
        QCOMPARE(d.posOfficer, 150.5);
        // Distinct ids are counted: "a" twice is one person, 7 is another, and null or missing ids
        // count for nothing.
        QCOMPARE(DailyReport::headcountOf({ { { "employee_id", "a" } }, { { "employee_id", "a" } },
                     { { "employee_id", nullptr } }, { { "employee_id", 7 } }, Json::object() }),
            2);
    }

    void amountsAndLink()
    {
        QCOMPARE(DailyReport::amount(1234567.5), QStringLiteral("1,234,568"));
        QCOMPARE(DailyReport::amount(-1234), QStringLiteral("-1,234"));
        // Rounding comes before grouping, so 999.5 gains a separator.
        QCOMPARE(DailyReport::amount(999.5), QStringLiteral("1,000"));
        // The & and % have a meaning of their own in a query, so they must be encoded; a raw &
        // would cut the message off after "Daily".
        const QString report = QString::fromUtf8("🍽️ *Daily & Report*\nLine 2 +100%");
        const QUrl link = DailyReport::whatsAppLink(report);
        QCOMPARE(link.host(), QStringLiteral("wa.me"));
        QCOMPARE(link.scheme(), QStringLiteral("https"));
        QCOMPARE(QUrlQuery(link).queryItemValue("text", QUrl::FullyDecoded), report);
        QVERIFY(!link.toString(QUrl::FullyEncoded).contains('&'));
    }
};

QUILLORA_TEST(TestDailyReport)
#include "test_daily_report.moc"
