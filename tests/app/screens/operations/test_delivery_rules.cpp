/*
 * Checks the delivery rules as plain function calls, with no screen, network or store involved:
 * hand-built JSON rows and typed text go in, and totals, labels, filtered rows, voucher texts and
 * links come out. The small helpers at the top build the rows and pull the phones back out, so an
 * expectation can be written as a short list. Expiry checks share one fixed moment instead of the
 * running clock, which keeps them repeatable. Tests with a table are pairs, where the slot ending
 * in _data supplies the rows and its namesake runs once for each of them. The tests share no
 * changing state and can run in any order.
 */
#include "app/screens/operations/delivery_screen.h"
#include "app/screens/operations/delivery_sms.h"
#include "app/screens/operations/delivery_vouchers.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "tests/support/test_registry.h"

#include <QTimeZone>

#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using app::Json;
using app::Rows;

namespace {

// Builds one row from column and value pairs. A column left out is absent from the row, while
// nullptr stores a JSON null; the tests use both forms, since the rules have to cope with either.
Json dlvRow(std::initializer_list<std::pair<const char*, Json>> cols)
{
    // Starting from an explicit object matters for an empty list: a default Json would be null and
    // not an object without columns.
    Json r = Json::object();
    for (const auto& [k, v] : cols)
        r[k] = v;
    return r;
}

// Keeps the order of the rows, so comparing the result checks the order as well as which guests
// are in it.
QStringList dlvPhones(const Rows& rows)
{
    QStringList out;
    for (const Json& r : rows)
        out << app::rowText(r, "phone");
    return out;
}

// The fixed "now" of the voucher tests, in UTC so that the machine's time zone has no effect. The
// expiry rows are placed around it, the nearest one second earlier.
const QDateTime kNow = QDateTime(QDate(2026, 3, 5), QTime(10, 0), QTimeZone::utc());

} // namespace

class TestDeliveryRules : public QObject {
    Q_OBJECT
private slots:
    // Totals follow the brand filter through the summary and a store through the
    // by-store rows; amounts held as text add up, unreadable ones count 0.
    void totalsByBrandAndStore()
    {
        // Two brands with mixed value types: numbers, amounts as text, a fractional count and an
        // unreadable amount. Today's revenue is 1200.50 + 0 for "abc", and the total revenue is
        // 9000 + 500 read from text.
        const Rows summary { dlvRow(
                                 { { "brand", "Azure" }, { "today_count", 3 }, { "today_revenue", "1200.50" },
                                     { "total_count", 30 }, { "total_revenue", 9000 } }),
            dlvRow({ { "brand", "Coast" }, { "today_count", 2.9 }, { "today_revenue", "abc" },
                { "total_count", 5 }, { "total_revenue", "500" } }) };
        // The same orders split by store. The null branch_code stands for orders without a store,
        // and the Coast row leaves out its amounts, which then count as 0.
        const Rows byStore {
            dlvRow({ { "brand", "Azure" }, { "branch_code", "A1" }, { "branch", "Azure Downtown" },
                { "today_count", 2 }, { "today_revenue", 800 }, { "total_count", 20 },
                { "total_revenue", 6000 } }),
            dlvRow({ { "brand", "Azure" }, { "branch_code", nullptr }, { "branch", "Unassigned" },
                { "today_count", 1 }, { "today_revenue", 400.5 }, { "total_count", 10 },
                { "total_revenue", 3000 } }),
            dlvRow({ { "brand", "Coast" }, { "branch_code", "C1" }, { "branch", "Coast" },
                { "today_count", 2 } }),
        };
        app::DeliveryFilter f;
        app::DeliveryTotals t = app::dlvTotals(summary, byStore, f);
        QCOMPARE(t.todayCount, 5); // 2.9 is cut to 2
        QCOMPARE(t.todayRevenue, 1200.5);
        // This is the figure that tells the two sources apart: the by-store rows add up to 9000
        // only, so 9500 shows that an unfiltered total is read from the summary.
        QCOMPARE(t.totalRevenue, 9500.0);
        f.brand = QStringLiteral("Azure");
        QCOMPARE(app::dlvTotals(summary, byStore, f).totalCount, 30);
        // An unset store code means no store filter, whereas a set but empty one picks the row
        // whose code is null. Here that turns Azure's 30 orders into the 10 of "Unassigned".
        f.storeCode = QString(); // the store of orders without a code
        t = app::dlvTotals(summary, byStore, f);
        QCOMPARE(t.todayCount, 1);
        QCOMPARE(t.totalCount, 10);
        // The row without a store code counts as one of the brand's stores. "All" is no brand, so
        // it has no stores to offer.
        QCOMPARE(app::dlvBrandStores(byStore, QStringLiteral("Azure")).size(), std::size_t(2));
        QVERIFY(app::dlvBrandStores(byStore, QStringLiteral("All")).empty());
        // The choices begin with "All", which is not in the data, followed by the brands of the
        // summary.
        QCOMPARE(app::dlvBrands(summary), (QStringList { "All", "Azure", "Coast" }));
    }

    // The label drops the brand from the front of the branch name, but just when a name is left
    // over. The brand passed in is "Azure Bistro" for each row.
    void storeLabel_data()
    {
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("shown");
        QTest::newRow("district") << "Azure Bistro Marina"
                                  << "Marina";
        QTest::newRow("brand alone") << "Azure Bistro"
                                     << "Azure Bistro";
        // After the brand there is nothing but a blank, so cutting it would leave an empty label.
        // The branch comes back untouched, trailing blank included.
        QTest::newRow("brand and blank") << "Azure Bistro "
                                         << "Azure Bistro ";
        QTest::newRow("other") << "Coast Walk"
                               << "Coast Walk";
        QTest::newRow("unassigned") << "Unassigned"
                                    << "Unassigned";
    }
    void storeLabel()
    {
        QFETCH(QString, branch);
        QFETCH(QString, shown);
        // The brand is an argument of its own and is not read from the row, which here has no
        // brand column.
        const QString label = app::dlvStoreLabel(
            dlvRow({ { "branch", branch.toStdString() } }), QStringLiteral("Azure Bistro"));
        QCOMPARE(label, shown);
    }

    // Brand (orders without one are "Other"), store code and search by name in any case
    // or by the first digits of the phone.
    void orderFilter()
    {
        // Each order carries an oddity: a padded store code, an empty brand with a null code, and
        // a row with no code column whose phone is a number instead of text.
        const Rows orders {
            dlvRow({ { "order_no", "1" }, { "brand", "Azure" }, { "branch_code", " A1 " },
                { "customer_name", "mona adel" }, { "customer_phone", "+2010123" } }),
            dlvRow({ { "order_no", "2" }, { "brand", "" }, { "branch_code", nullptr },
                { "customer_name", "Omar" }, { "customer_phone", "+2011999" } }),
            dlvRow({ { "order_no", "3" }, { "brand", "Azure" }, { "customer_name", "Karim" },
                { "customer_phone", 2010555 } }),
        };
        // Reduces the result to order numbers, so a comparison shows which orders passed and in
        // what order.
        auto nos = [](const Rows& rows) {
            QStringList out;
            for (const Json& r : rows)
                out << app::rowText(r, "order_no");
            return out;
        };
        app::DeliveryFilter f;
        f.brand = QStringLiteral("Other");
        QCOMPARE(nos(app::dlvFilterOrders(orders, f)), QStringList { "2" });
        f.brand = QStringLiteral("Azure");
        // "A1" finds the order stored as " A1 ", so the blanks around a stored code do not count.
        f.storeCode = QStringLiteral("A1");
        QCOMPARE(nos(app::dlvFilterOrders(orders, f)), QStringList { "1" });
        // The empty code matches order 3, where the column is absent. Order 2 has a null code too,
        // but its brand keeps it out.
        f.storeCode = QString();
        QCOMPARE(nos(app::dlvFilterOrders(orders, f)), QStringList { "3" });
        // Resets brand and store together, so from here on the search text alone decides.
        f = {};
        f.search = QStringLiteral("  MONA ");
        QCOMPARE(nos(app::dlvFilterOrders(orders, f)), QStringList { "1" });
        // A typed plus sign counts: "+201" begins the phones of orders 1 and 2, but not 2010555,
        // which is held without a plus.
        f.search = QStringLiteral("+201");
        QCOMPARE(nos(app::dlvFilterOrders(orders, f)), (QStringList { "1", "2" }));
        // Without the plus, the digits are compared from the start of the number. 2010123 and
        // 2010555 match, 2011999 does not, and the plus held in order 1 does not get in the way.
        f.search = QStringLiteral("2010");
        QCOMPARE(nos(app::dlvFilterOrders(orders, f)), (QStringList { "1", "3" }));
    }

    void orderValues()
    {
        // The payment method has to be exactly "CASH": neither lower case nor a longer text that
        // begins with it counts as cash.
        QVERIFY(app::dlvIsCash(dlvRow({ { "payment_method", "CASH" } })));
        QVERIFY(!app::dlvIsCash(dlvRow({ { "payment_method", "cash" } })));
        QVERIFY(!app::dlvIsCash(dlvRow({ { "payment_method", "CASH ON DELIVERY" } })));
        // A branch of blanks counts as missing, so the brand stands in for it, trimmed.
        QCOMPARE(
            app::dlvStoreOf(dlvRow({ { "brand", " Azure " }, { "branch", "  " } })), QStringLiteral("Azure"));
        // Amounts are shown whole with halves rounded away from zero: 1249.5 becomes 1,250 and
        // -0.5 becomes -1.
        QCOMPARE(app::dlvMoney(1249.5, false), QStringLiteral("EGP 1,250"));
        QCOMPARE(app::dlvMoney(-0.5, false), QStringLiteral("EGP -1"));
        QCOMPARE(app::dlvMoney(12345, false), QStringLiteral("EGP 12,345"));
        // Arabic: the currency word before the grouped amount, the amount kept left to right.
        QCOMPARE(app::dlvMoney(12345, true), app::withCurrencyIn(true, QStringLiteral("12,345"), QLatin1Char(' ')));
        QVERIFY(app::dlvMoney(12345, true).contains(QString::fromUtf8("ج.م")));
        QCOMPARE(app::dlvFmtDay(QDate(2026, 3, 5)), QStringLiteral("5 Mar 2026"));
        // Text is read as a plain number with a point. A grouped "1,250" counts as unreadable and
        // gives 0, not 1 or 1250.
        QCOMPARE(app::dlvAmount(dlvRow({ { "total", "12.75" } }), "total"), 12.75);
        QCOMPARE(app::dlvAmount(dlvRow({ { "total", "1,250" } }), "total"), 0.0);
    }

    // The picker: any case, digits of the phone, and only the first 80 matches in the
    // order held (largest spend first).
    void guestPickerMatches()
    {
        Rows customers;
        // Guests 0 to 119 get the phones +20101000 to +20101119, so a phone's last digits tell the
        // guest's position. Number 7 has a name of its own for the search below.
        for (int i = 0; i < 120; ++i)
            customers.push_back(dlvRow({ { "name", i == 7 ? "salma hany" : "Guest " + std::to_string(i) },
                { "phone", "+2010" + std::to_string(1000 + i) } }));
        customers.push_back(dlvRow({ { "phone", "+2012777" } })); // no name
        const Rows all = app::dlvPickerMatches(customers, {});
        // With no search text all 121 guests match, and the cut keeps positions 0 to 79. That is
        // why the last phone ends in 1079.
        QCOMPARE(all.size(), std::size_t(80));
        QCOMPARE(app::rowText(all.front(), "phone"), QStringLiteral("+20101000"));
        QCOMPARE(app::rowText(all.back(), "phone"), QStringLiteral("+20101079"));
        QCOMPARE(dlvPhones(app::dlvPickerMatches(customers, QStringLiteral(" SALMA "))),
            QStringList { "+20101007" });
        // This guest sits at position 120, beyond the first 80. Finding it shows that the limit
        // applies to the matches and not to the guests searched. It also has no name, which must
        // not stop the phone from matching.
        QCOMPARE(
            dlvPhones(app::dlvPickerMatches(customers, QStringLiteral("2012"))), QStringList { "+2012777" });
        // The name is searched as a part of the text, so "guest 11" finds Guest 11 and Guest 110
        // to 119, which makes 11.
        QCOMPARE(app::dlvPickerMatches(customers, QStringLiteral("guest 11")).size(), std::size_t(11));
        QVERIFY(app::dlvPickerMatches({}, QStringLiteral("x")).empty());
    }

    void voucherState_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expires");
        QTest::addColumn<QString>("state");
        // The status is decided before the date: a redeemed voucher shows as "used" although its
        // expiry has passed as well.
        QTest::newRow("redeemed and past") << "redeemed"
                                           << "2026-03-01T00:00:00Z"
                                           << "used";
        // One second before kNow is enough to expire an active voucher.
        QTest::newRow("active past") << "active"
                                     << "2026-03-05T09:59:59Z"
                                     << "expired";
        QTest::newRow("active future") << "active"
                                       << "2026-03-06T00:00:00Z"
                                       << "active";
        QTest::newRow("missing expiry") << "active"
                                        << ""
                                        << "active";
        // A date that cannot be read is treated like a missing one, so the voucher stays active
        // and does not expire by mistake.
        QTest::newRow("unreadable expiry") << "active"
                                           << "soon"
                                           << "active";
    }
    void voucherState()
    {
        QFETCH(QString, status);
        QFETCH(QString, expires);
        QFETCH(QString, state);
        Json v = dlvRow({ { "status", status.toStdString() } });
        // An empty text in the table means that the column is left out altogether, so that row
        // tests a missing key and not an empty value.
        if (!expires.isEmpty())
            v["expires_at"] = expires.toStdString();
        QCOMPARE(app::dlvVoucherState(v, kNow), state);
    }

    // The SMS text: whole discount (halves up), scope label or nothing, the local
    // expiry date or "Limited time".
    void voucherText()
    {
        const QString link = QStringLiteral("https://x.example/voucher?token=t1");
        // 12.5 is rounded up to 13, and the scope "food" is spelled out as "Food only". At 10:00
        // UTC the date is the same in Cairo, so the day does not move.
        QCOMPARE(app::dlvVoucherSmsText(QStringLiteral("Azure"), 12.5, QStringLiteral("food"),
                     QStringLiteral("2026-03-19T10:00:00Z"), link),
            QStringLiteral("Your Azure voucher: 13% off Food only. Valid until 2026-03-19. View: ") + link);
        // A scope without a known label adds nothing, and the blank before the full stop remains.
        // The empty expiry selects "Limited time".
        QCOMPARE(app::dlvVoucherSmsText(QStringLiteral("Coast"), 20, QStringLiteral("brunch"), {}, link),
            QStringLiteral("Your Coast voucher: 20% off . Limited time. View: ") + link);
        // Cairo is ahead of UTC: late in the UTC evening is the next local day.
        QCOMPARE(app::dlvVoucherSmsText(QStringLiteral("A"), 10, QStringLiteral("all"),
                     QStringLiteral("2026-03-19T23:30:00Z"), link)
                     .contains(QStringLiteral("Valid until 2026-03-20")),
            true);
        // On its own, the scope function hands back an unknown scope as it is, unlike the SMS text
        // above, which leaves it out.
        QCOMPARE(app::dlvScopeShown(QStringLiteral("brunch")), QStringLiteral("brunch"));
        QCOMPARE(app::dlvScopeShown(QStringLiteral("drinks")), QStringLiteral("Drinks"));
        QCOMPARE(app::dlvWholeDiscount(12.4), 12);
    }

    // The token can never change the address: it is one percent-encoded query value.
    void voucherLinkEncoding_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("link");
        QTest::newRow("plain") << "https://web.example/voucher"
                               << "abc123"
                               << "https://web.example/voucher?token=abc123";
        // Left as they are, "&" would start a second parameter, "#" would cut the token off, and
        // "+" may be read back as a blank. Each is therefore percent-encoded.
        QTest::newRow("reserved") << "https://web.example/voucher"
                                  << "a b&admin=1#x+y/z"
                                  << "https://web.example/voucher?token=a%20b%26admin%3D1%23x%2By%2Fz";
        // Characters outside ASCII are encoded byte by byte from UTF-8, so "é" becomes the two
        // bytes C3 and A9.
        QTest::newRow("non-ascii") << "https://web.example/voucher" << QString::fromUtf8("é")
                                   << "https://web.example/voucher?token=%C3%A9";
        // A query or fragment already in the page address is dropped, so the link carries one
        // token and not the old one beside it.
        QTest::newRow("old query replaced") << "https://web.example/voucher?token=old#frag"
                                            << "new"
                                            << "https://web.example/voucher?token=new";
        // A page that is not https gives an empty link, which callers can test for. The same holds
        // for a script address and for no address at all.
        QTest::newRow("not https") << "http://web.example/voucher"
                                   << "t"
                                   << "";
        QTest::newRow("script") << "javascript:alert(1)"
                                << "t"
                                << "";
        QTest::newRow("none") << ""
                              << "t"
                              << "";
    }
    void voucherLinkEncoding()
    {
        QFETCH(QString, page);
        QFETCH(QString, token);
        QFETCH(QString, link);
        const QString built = app::dlvVoucherLink(token, page);
        QCOMPARE(built, link);
        // Reads the token back out of the finished link, which shows that the encoding loses
        // nothing. Refused pages have no link to read.
        if (!link.isEmpty())
            QCOMPARE(
                QUrlQuery(QUrl(built)).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), token);
    }

    void proofNames()
    {
        // The name is the identifier, the number and the extension, joined as id_number.extension.
        QCOMPARE(app::dlvProofObjectName(QStringLiteral("v_42"), 1700000000123, QStringLiteral("jpg")),
            QStringLiteral("v_42_1700000000123.jpg"));
        // Slashes in an identifier would turn the object name into a path. The test asks that they
        // and blanks are gone, and leaves open what replaces them.
        const QString odd = app::dlvProofObjectName(QStringLiteral("v_../../x y"), 5, QStringLiteral("png"));
        QVERIFY(!odd.contains(QLatin1Char('/')));
        QVERIFY(!odd.contains(QLatin1Char(' ')));
        QVERIFY(odd.endsWith(QStringLiteral("_5.png")));
    }

    // The new-voucher form: a name is needed; typed numbers are read strictly.
    void voucherForm_data()
    {
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("pct");
        QTest::addColumn<int>("validDays");
        QTest::newRow("defaults") << "20"
                                  << "14"
                                  << "Mona" << true << 20.0 << 14;
        // Blank days fall back to 14, whereas text that is present but not a whole number is
        // refused, as the last two rows show.
        QTest::newRow("blank days") << "12.5"
                                    << " "
                                    << "Mona" << true << 12.5 << 14;
        // A negative number of days is accepted here and gives an expiry before the moment of
        // creation.
        QTest::newRow("negative days") << "10"
                                       << "-2"
                                       << "Mona" << true << 10.0 << -2;
        QTest::newRow("no name") << "20"
                                 << "14"
                                 << "  " << false << 0.0 << 0;
        QTest::newRow("comma discount") << "1,5"
                                        << "14"
                                        << "Mona" << false << 0.0 << 0;
        QTest::newRow("word days") << "20"
                                   << "two"
                                   << "Mona" << false << 0.0 << 0;
        QTest::newRow("fractional days") << "20"
                                         << "1.5"
                                         << "Mona" << false << 0.0 << 0;
    }
    void voucherForm()
    {
        QFETCH(QString, discount);
        QFETCH(QString, days);
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(double, pct);
        QFETCH(int, validDays);
        const app::DlvFormCheck c = app::dlvCheckVoucherForm(
            QStringLiteral("Azure"), discount, days, QStringLiteral("food"), name, QStringLiteral(" 0100 "));
        // The check yields either a draft or a refusal text, never both and never neither. The two
        // comparisons together hold it to that.
        QCOMPARE(c.draft.has_value(), accepted);
        QCOMPARE(c.refusal.isEmpty(), accepted);
        // The draft is an empty optional when the form is refused, so it may be read in this
        // branch only.
        if (accepted) {
            QCOMPARE(c.draft->discountPct, pct);
            QCOMPARE(c.draft->validDays, validDays);
            QCOMPARE(c.draft->guestPhone, QStringLiteral("0100"));
            const Json row = app::dlvVoucherRow(*c.draft, kNow);
            QCOMPARE(app::rowText(row, "status"), QStringLiteral("active"));
            // The expiry is now plus whole days of 86400 seconds: 14 days give 19 March 2026 10:00
            // UTC, and -2 give 3 March. The cast comes before the multiplication so that it is
            // done in 64 bits.
            QCOMPARE(QDateTime::fromString(app::rowText(row, "expires_at"), Qt::ISODateWithMs),
                kNow.addSecs(qint64(validDays) * 86400));
        }
    }

    // The audience: guests with a phone, brand chips from all of them, branch chips
    // from the brand's guests, and at most 300 listed.
    void audienceFilters()
    {
        // B has a padded brand, D a phone of blanks, and E no branch. The checks below depend on
        // these three gaps.
        Rows customers {
            dlvRow({ { "name", "A" }, { "phone", "1" }, { "last_brand", "Azure" },
                { "last_branch", "Marina" } }),
            dlvRow({ { "name", "B" }, { "phone", "2" }, { "last_brand", " Azure " },
                { "last_branch", "Downtown" } }),
            dlvRow(
                { { "name", "C" }, { "phone", "3" }, { "last_brand", "Coast" }, { "last_branch", "Walk" } }),
            dlvRow({ { "name", "D" }, { "phone", "  " }, { "last_brand", "Zeta" },
                { "last_branch", "Nowhere" } }),
            dlvRow({ { "name", "E" }, { "phone", "5" }, { "last_brand", "Coast" } }),
        };
        // D has no usable phone, so neither Zeta nor Nowhere becomes a chip. E is listed but adds
        // no branch chip.
        app::DlvAudience a = app::dlvAudience(customers, QStringLiteral("All"), QStringLiteral("All"));
        QCOMPARE(a.brands, (QStringList { "All", "Azure", "Coast" }));
        QCOMPARE(a.branches, (QStringList { "All", "Downtown", "Marina", "Walk" }));
        QCOMPARE(dlvPhones(a.listed), (QStringList { "1", "2", "3", "5" }));
        // Choosing a branch narrows the list but not the branch chips: Downtown stays on offer. It
        // comes from guest B, whose " Azure " is matched after trimming.
        a = app::dlvAudience(customers, QStringLiteral("Azure"), QStringLiteral("Marina"));
        QCOMPARE(a.branches, (QStringList { "All", "Downtown", "Marina" }));
        QCOMPARE(dlvPhones(a.listed), QStringList { "1" });
        a = app::dlvAudience(customers, QStringLiteral("Coast"), QStringLiteral("All"));
        QCOMPARE(a.branches, (QStringList { "All", "Walk" }));
        // No guest with a phone: only "All", no branch row.
        a = app::dlvAudience({ customers[3] }, QStringLiteral("All"), QStringLiteral("All"));
        QCOMPARE(a.brands, QStringList { "All" });
        QCOMPARE(a.branches, QStringList { "All" });
        QVERIFY(a.listed.empty());
        // With nobody listed, "all are selected" and "none is selected" are both true, so this
        // pins the result for that case: the selection stays empty.
        QVERIFY(app::dlvToggleAll({}, a.listed).isEmpty());

        Rows many;
        for (int i = 0; i < 350; ++i)
            many.push_back(dlvRow({ { "phone", std::to_string(i) } }));
        QCOMPARE(app::dlvAudience(many, QStringLiteral("All"), QStringLiteral("All")).listed.size(),
            std::size_t(300));
    }

    void recipientsAndSelection()
    {
        // Selected phones come first, then the typed ones split at commas and trimmed. Empty
        // pieces are dropped, and the typed 0100 is not added again because it is already
        // selected.
        QCOMPARE(app::dlvRecipients({ "0100", "0111" }, QStringLiteral(" 0122 ,, 0100,  ,0133 ")),
            (QStringList { "0100", "0111", "0122", "0133" }));
        QVERIFY(app::dlvRecipients({}, QStringLiteral(" , ")).isEmpty());
        const Rows listed { dlvRow({ { "phone", "1" } }), dlvRow({ { "phone", "2" } }) };
        // Phone 1 is still unselected, so the toggle adds what is missing. Once both listed phones
        // are selected, the next call removes just those. The 9 is not listed and survives either
        // way.
        QCOMPARE(app::dlvToggleAll({ "9", "2" }, listed), (QStringList { "9", "2", "1" }));
        QCOMPARE(app::dlvToggleAll({ "2", "9", "1" }, listed), QStringList { "9" });
    }

    void broadcastDone()
    {
        // The count is shown when the answer has a "sent" value. Any other shape, even an array
        // with no keys to look up, falls back to the plain text.
        QCOMPARE(app::dlvBroadcastDone(Json { { "sent", 12 } }), QStringLiteral("Broadcast sent (12)"));
        QCOMPARE(app::dlvBroadcastDone(Json { { "ok", true } }), QStringLiteral("Broadcast sent"));
        QCOMPARE(app::dlvBroadcastDone(Json::array()), QStringLiteral("Broadcast sent"));
    }
};

QUILLORA_TEST(TestDeliveryRules)
#include "test_delivery_rules.moc"
