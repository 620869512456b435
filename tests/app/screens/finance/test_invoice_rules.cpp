/*
 * Checks the invoice arithmetic and texts as plain functions, with no screen and no backend. Typed
 * text goes in as an InvoiceLine, is checked and turned into amounts, and comes out as totals, a
 * row to store, a message, a link or a file name. The tests fix the exact wording and rounding,
 * since these end up in stored rows and in messages to customers. The currency test alone touches
 * shared state, the source of the interface language, and resets it before it checks anything.
 */
#include "app/domain/finance/invoice_rules.h"
#include "app/screens/finance/invoice_look.h"
#include "app/theme/palette.h"
#include "app/utils/format.h"
#include "app/utils/values.h"

#include <QTest>
#include <QUrlQuery>

#include "tests/support/test_registry.h"

using app::InvoiceLine;
using app::Json;

namespace {

// The values are passed as text, because a line holds what the user typed and the rules do the
// parsing. Description and unit keep their defaults.
InvoiceLine invRulesLine(const char* qty, const char* price, const char* disc, const char* vat)
{
    InvoiceLine l;
    l.qty = QString::fromLatin1(qty);
    l.price = QString::fromLatin1(price);
    l.discount = QString::fromLatin1(disc);
    l.vat = QString::fromLatin1(vat);
    return l;
}

} // namespace

class TestInvoiceRules : public QObject {
    Q_OBJECT
private slots:
    void lineAndInvoiceTotals()
    {
        const InvoiceLine l = invRulesLine("3", "100.00", "10", "14");
        const app::InvoiceLineValues v = app::invoiceLineValues(l);
        // The discount comes off before the VAT is worked out: 3 × 100 = 300, 10% is 30, which
        // leaves 270, and 14% of 270 is 37.8. VAT on the full 300 would be 42.
        QCOMPARE(v.gross, 300.0);
        QCOMPARE(v.discountAmt, 30.0);
        QCOMPARE(v.net, 270.0);
        // 37.8 and 307.8 have no exact binary form, so they are compared with a tolerance; 300, 30
        // and 270 can be compared exactly.
        QVERIFY(qFuzzyCompare(v.vatAmt, 37.8));
        QVERIFY(qFuzzyCompare(v.total, 307.8));
        // With a single line the totals must repeat that line's values. The subtotal is the sum
        // before the discount.
        const app::InvoiceTotals t = app::invoiceTotals({ l });
        QCOMPARE(t.subtotal, 300.0);
        QCOMPARE(t.discount, 30.0);
        QVERIFY(qFuzzyCompare(t.tax, 37.8));
        QCOMPARE(app::invoiceMoney(t.grand), QStringLiteral("307.80"));
        QCOMPARE(app::invoiceMoney(1250), QStringLiteral("1,250.00"));
        // An empty price adds nothing and the line is still a line.
        const app::InvoiceTotals two = app::invoiceTotals({ l, invRulesLine("1", "", "0", "14") });
        QCOMPARE(app::invoiceMoney(two.grand), QStringLiteral("307.80"));
        const Json m = app::invoiceItemMap(l);
        // Fixes the number of stored columns, so a column added to the map has to be added here on
        // purpose.
        QCOMPARE(m.size(), std::size_t(7));
        // The line holds text, but the row must hold JSON numbers.
        QVERIFY(m["qty"].is_number() && m["line_total"].is_number());
    }

    void percentagesKeepTheirDecimals()
    {
        // The first argument is the VAT rate for a line that has no row behind it. Its decimals
        // must survive, while a whole rate is written without a trailing ".0".
        QCOMPARE(app::invoiceLineOf(12.5).vat, QStringLiteral("12.5"));
        QCOMPARE(app::invoiceLineOf(14).vat, QStringLiteral("14"));
        const Json row { { "description", "Cake" }, { "qty", 2.5 }, { "unit", "litre" }, { "unit_price", 80 },
            { "discount_pct", 12.5 }, { "vat_pct", 7.25 } };
        // The rate of 14 is passed along with a row that has its own, and the row's 7.25 wins.
        const InvoiceLine l = app::invoiceLineOf(14, &row);
        QCOMPARE(l.discount, QStringLiteral("12.5"));
        QCOMPARE(l.vat, QStringLiteral("7.25"));
        QCOMPARE(l.qty, QStringLiteral("2.5"));
        QCOMPARE(l.price, QStringLiteral("80"));
        QCOMPARE(l.unit, QStringLiteral("litre"));
        // Saved back, 12.5 stays 12.5.
        QCOMPARE(app::invoiceItemMap(l)["discount_pct"].get<double>(), 12.5);
    }

    void typedNumbersAreReadStrictly_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("disc");
        // Holds the label of the field at fault as the user sees it.
        QTest::addColumn<QString>("problem");
        QTest::newRow("plain") << "3"
                               << "100.50"
                               << "12.5"
                               << "";
        QTest::newRow("empty price") << "1"
                                     << ""
                                     << "0"
                                     << "";
        // Amounts are shown with grouping commas, but a typed one is refused: read as far as the
        // comma, 1,250 would become 1.
        QTest::newRow("grouped price") << "1"
                                       << "1,250"
                                       << "0"
                                       << "Price";
        // A decimal comma is refused as well, and not taken for 1.5 or 15.
        QTest::newRow("comma qty") << "1,5"
                                   << "10"
                                   << "0"
                                   << "Qty";
        QTest::newRow("empty qty") << ""
                                   << "10"
                                   << "0"
                                   << "Qty";
        QTest::newRow("words") << "2"
                               << "abc"
                               << "0"
                               << "Price";
        // A number that parses can still be out of range; a negative discount would raise the
        // price.
        QTest::newRow("negative discount") << "2"
                                           << "10"
                                           << "-5"
                                           << "Discount %";
    }
    void typedNumbersAreReadStrictly()
    {
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(QString, disc);
        QFETCH(QString, problem);
        InvoiceLine l;
        // The description is left unset, and the plain row still expects no problem, so a missing
        // description is not reported.
        l.qty = qty;
        l.price = price;
        l.discount = disc;
        l.vat = QStringLiteral("14");
        const std::optional<QString> got = app::invoiceLineProblem(l);
        // No problem comes back as nullopt, folded here into an empty string so that one column
        // can hold both outcomes.
        QCOMPARE(got.value_or(QString()), problem);
    }

    void numbering()
    {
        QCOMPARE(app::invoiceNumberFor(2026, 8), QStringLiteral("INV-2026-0008"));
        QCOMPARE(app::invoiceNumberFor(2026, 1), QStringLiteral("INV-2026-0001"));
        // The number is padded to four digits but not cut to them, so 10000 is written out in
        // full.
        QCOMPARE(app::invoiceNumberFor(2027, 10000), QStringLiteral("INV-2027-10000"));
    }

    void summaryText()
    {
        // The blanks around the client name and the number are removed, 1307.8 is shown grouped
        // with two decimals, and the company name gets a full stop.
        QCOMPARE(
            app::invoiceSummary(QStringLiteral("  Nile Events "), QStringLiteral("INV-2026-0008 "),
                QStringLiteral("EGP"), 1307.8, QStringLiteral("2026-03-24"), QStringLiteral("Azure Group")),
            QStringLiteral(
                "Hello Nile Events,\n\nHere is invoice INV-2026-0008 for EGP 1,307.80, due 2026-03-24.\n\n"
                "Thank you,\nAzure Group."));
        // With no company to sign with, the closing line ends in a full stop and not in a comma
        // with a blank line after it.
        const QString bare = app::invoiceSummary(QStringLiteral("Ola"), QStringLiteral("X-1"),
            QStringLiteral("USD"), 5, QStringLiteral("2026-01-01"), {});
        QVERIFY(bare.endsWith(QStringLiteral("\n\nThank you.")));
        // Two blank lines make four line breaks; a fifth would mean that an empty signature line
        // was left in.
        QCOMPARE(bare.count(QLatin1Char('\n')), 4);
    }

    void chatLinkDigits_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("digits");
        QTest::newRow("plus, blanks, hyphen") << "+20 100-555 0101"
                                              << "201005550101";
        // The zero stays and no country code is put in its place: the function filters characters
        // and does not interpret the number.
        QTest::newRow("leading zero kept") << "0100 555 0303"
                                           << "01005550303";
        QTest::newRow("nothing") << "call me"
                                 << "";
        // Unicode counts these characters as digits too, and QChar::isDigit would accept them, so
        // the filter has to test for 0 to 9 itself.
        QTest::newRow("arabic digits are not 0-9") << "٠١٠"
                                                   << "";
    }
    void chatLinkDigits()
    {
        QFETCH(QString, phone);
        QFETCH(QString, digits);
        QCOMPARE(app::invoiceChatDigits(phone), digits);
    }

    void sendLinks()
    {
        // The ampersand and the line breaks are the point of this message. Left unencoded, the "&"
        // would end the text parameter after "Hello A ".
        const QString message = QStringLiteral("Hello A & B,\n\nHere is invoice INV-1.");
        const QUrl chat = app::invoiceChatUrl(QStringLiteral("201005550101"), message);
        QCOMPARE(chat.scheme(), QStringLiteral("https"));
        QCOMPARE(chat.host(), QStringLiteral("wa.me"));
        QCOMPARE(chat.path(), QStringLiteral("/201005550101"));
        // Decoding has to give back the very same message, so nothing is lost or encoded twice.
        QCOMPARE(QUrlQuery(chat).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), message);

        // A question mark copied as it is from the address would start the query there and turn cc
        // into a header of the mail.
        const QUrl mail = app::invoiceMailUrl(
            QStringLiteral("x@y.example?cc=evil@z.example"), QStringLiteral(" INV-1 "), message);
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        // The address cannot bring its own headers.
        QVERIFY(!QUrlQuery(mail).hasQueryItem(QStringLiteral("cc")));
        QCOMPARE(QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
            QStringLiteral("Invoice INV-1"));
        QCOMPARE(QUrlQuery(mail).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), message);
    }

    void pdfFileName()
    {
        QCOMPARE(
            app::invoicePdfFileName(QStringLiteral(" INV-2026-0008 ")), QStringLiteral("INV-2026-0008.pdf"));
        // With no number the file still gets a usable name.
        QCOMPARE(app::invoicePdfFileName(QString()), QStringLiteral("invoice.pdf"));
        // A slash would make the name a path into another folder. Only its absence and the ending
        // are checked; how the characters are replaced is left open.
        const QString odd = app::invoicePdfFileName(QStringLiteral("../../etc/INV 7"));
        QVERIFY(!odd.contains(QLatin1Char('/')));
        QVERIFY(odd.endsWith(QStringLiteral(".pdf")));
    }

    void recentCustomersOncePerName()
    {
        // Nile comes twice and the second row has no name. The first row for a name wins and the
        // order of the input is kept, so the caller decides which phone number counts by the order
        // of its rows.
        const app::Rows rows { Json { { "client", "Nile" }, { "customer_phone", "new" } },
            Json { { "client", "" } }, Json { { "client", "Cairo" } },
            Json { { "client", "Nile" }, { "customer_phone", "old" } } };
        const app::Rows out = app::invoiceRecentCustomers(rows);
        QCOMPARE(out.size(), std::size_t(2));
        QCOMPARE(app::rowText(out[0], "customer_phone"), QStringLiteral("new"));
        QCOMPARE(app::rowText(out[1], "client"), QStringLiteral("Cairo"));
    }

    void statusColoursNeverGreenForTrouble()
    {
        QCOMPARE(app::invoiceStatusColor(QStringLiteral("paid")), app::colmera::success);
        QCOMPARE(app::invoiceStatusColor(QStringLiteral("overdue")), app::colmera::danger);
        // A status the code does not know is shown as a warning, so it cannot pass for a paid one.
        QCOMPARE(app::invoiceStatusColor(QStringLiteral("whatever")), app::colmera::warning);
        QCOMPARE(app::invoiceStatusLabel(QStringLiteral("draft")), QStringLiteral("Draft"));
    }

    // The invoice's amounts carry the currency as the interface names it: the code in
    // English, the Arabic word in Arabic (never "EGP" on an Arabic face), grouped.
    void amountsInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("amount");
        // Unicode direction marks: LRI and RLI open a left-to-right or right-to-left stretch, and
        // PDI closes it.
        const QString lri(QChar(0x2066)), rli(QChar(0x2067)), pdi(QChar(0x2069));
        QTest::newRow("en EGP") << "en" << "EGP" << "EGP" << "EGP 58,482.00";
        QTest::newRow("en USD") << "en" << "USD" << "USD" << "USD 58,482.00";
        // The outer right-to-left stretch puts the word first in reading order, and the inner one
        // keeps the digits and separators of 58,482.00 from being reordered. Two are opened, so
        // two PDI marks close them.
        QTest::newRow("ar EGP") << "ar" << "EGP" << "ج.م" << rli + "ج.م " + lri + "58,482.00" + pdi + pdi;
        QTest::newRow("ar USD") << "ar" << "USD" << "دولار" << rli + "دولار " + lri + "58,482.00" + pdi + pdi;
        QTest::newRow("ar SAR") << "ar" << "SAR" << "ر.س" << rli + "ر.س " + lri + "58,482.00" + pdi + pdi;
        // A currency without an Arabic word falls back to its code, but the Arabic layout stays.
        QTest::newRow("ar unknown code") << "ar" << "CHF" << "CHF" << rli + "CHF " + lri + "58,482.00" + pdi + pdi;
    }
    void amountsInTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, code);
        QFETCH(QString, word);
        QFETCH(QString, amount);
        // The source is global and is asked for the language when a text is built. The lambda
        // holds its own copy of the string.
        app::setAppLanguageSource([language] { return language; });
        const QString shownWord = app::invoiceCurrencyWord(code);
        const QString shownAmount = app::invoiceAmount(code, 58482);
        // Reset before the comparisons, because a failing QCOMPARE returns at once and would leave
        // this language in force for the tests that follow.
        app::setAppLanguageSource({});
        QCOMPARE(shownWord, word);
        QCOMPARE(shownAmount, amount);
    }
};

QUILLORA_TEST(TestInvoiceRules)
#include "test_invoice_rules.moc"
