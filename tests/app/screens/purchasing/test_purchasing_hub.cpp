/*
 * Checks the purchasing hub's calculations and formatting on small hand-made rows, with no screen,
 * store or network behind them. Rows go straight into free functions and static helpers, and the
 * results are compared with figures that can be worked out by hand. The current date is passed in
 * as an argument wherever it matters, so the results do not change with the calendar. Much of the
 * data is null, blank or repeated on purpose, since the order of fallbacks is what these tests pin
 * down.
 */
#include "app/screens/purchasing/catalogue_product.h"
#include "app/screens/purchasing/purchasing_invoices_tab.h"
#include "app/screens/purchasing/purchasing_products_tab.h"
#include "app/screens/purchasing/purchasing_screen.h"
#include "app/screens/purchasing/purchasing_suppliers_tab.h"
#include "app/utils/format_purchasing.h"
#include "app/utils/values.h"
#include "platform/backend/query_builder.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using app::Rows;

namespace {

// Builds one monthly spend row. A null pointer for id, name, category or month becomes a JSON
// null, which lets a test leave out exactly the field it is about.
Json hubSpend(
    const char* id, const char* name, const char* category, double spend, int count, const char* month)
{
    // The null test has to come first because a JSON string cannot be built from a null char
    // pointer. Both branches are wrapped in Json so that the conditional has one type.
    Json r { { "supplier_id", id ? Json(id) : Json(nullptr) },
        { "supplier_name", name ? Json(name) : Json(nullptr) },
        { "category", category ? Json(category) : Json(nullptr) }, { "total_spend", spend },
        { "invoice_count", count } };
    r["month_key"] = month ? Json(month) : Json(nullptr);
    // The year is taken from the first four characters of the month key, so the two fields cannot
    // disagree: "2025-11" gives 2025.
    r["yr"] = month ? Json(QString::fromLatin1(month).left(4).toInt()) : Json(nullptr);
    return r;
}

} // namespace

class TestPurchasingHub : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with compactAndAmounts by the _data suffix and runs that test once for
    // each row. Values must be streamed in the order and with the types of the columns.
    void compactAndAmounts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("compact");
        QTest::addColumn<QString>("whole");
        // The unit is picked before rounding: 999,999 is under a million, so it is shown in
        // thousands and rounds to 1000K, not 1.0M.
        QTest::newRow("just below a million") << 999999.0 << "1000K"
                                              << "999,999";
        QTest::newRow("a million") << 1000000.0 << "1.0M"
                                   << "1,000,000";
        QTest::newRow("2.4 million") << 2400000.0 << "2.4M"
                                     << "2,400,000";
        QTest::newRow("hundreds") << 950.0 << "950"
                                  << "950";
        // The two formats round separately: 1.2346 thousand becomes 1K, while the whole amount
        // goes up to 1,235.
        QTest::newRow("rounds half away") << 1234.6 << "1K"
                                          << "1,235";
        // The size without its sign picks the unit, and a half rounds away from zero, so -2.5
        // thousand gives -3K.
        QTest::newRow("negative thousands") << -2500.0 << "-3K"
                                            << "-2,500";
        QTest::newRow("zero") << 0.0 << "0"
                              << "0";
    }
    void compactAndAmounts()
    {
        // The names fetched must be the column names declared in the _data function, since Qt
        // looks them up as text at run time.
        QFETCH(double, value);
        QFETCH(QString, compact);
        QFETCH(QString, whole);
        QCOMPARE(app::purchasingCompact(value), compact);
        QCOMPARE(app::purchasingAmount(value), whole);
    }

    void monthLabels_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("march") << "2025-03"
                               << "Mar 2025";
        // A month number outside 1 to 12 is held at the nearest end, so 13 reads as December and
        // 00 as January.
        QTest::newRow("past december") << "2025-13"
                                       << "Dec 2025";
        QTest::newRow("month zero") << "2025-00"
                                    << "Jan 2025";
        // Without a month part there is nothing to convert, and the key is returned as it came.
        QTest::newRow("one part") << "2025"
                                  << "2025";
        // A month that is not a number ends up as January, the same as month zero.
        QTest::newRow("text month") << "2025-xx"
                                    << "Jan 2025";
    }
    void monthLabels()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(app::purchasingMonthLabel(key), label);
    }

    // Years come from the business date, not a fixed list.
    void yearChoicesFollowTheBusinessDate()
    {
        // The list is "All" followed by the business year and each year back to 2021, newest
        // first.
        QCOMPARE(app::purchasingYearChoices(QDate(2026, 3, 10)),
            (QStringList { "All", "2026", "2025", "2024", "2023", "2022", "2021" }));
        QCOMPARE(app::purchasingYearChoices(QDate(2028, 1, 1)).at(1), QStringLiteral("2028"));
        // "All" and the eight years from 2028 back to 2021 make nine entries.
        QCOMPARE(app::purchasingYearChoices(QDate(2028, 1, 1)).size(), 9);
    }

    // Rows are merged by supplier id, by name when there is no id, and under one shared "Unknown"
    // entry when there is neither. The six rows here fold into four suppliers.
    void foldMergesByIdThenNameThenUnknown()
    {
        app::SupplierLookup lookup;
        // Only s1 has an entry, so s9 below shows what happens to a supplier id the lookup does
        // not know.
        lookup.insert("s1", Json { { "id", "s1" }, { "name_en", "Harvest" }, { "name_ar", "هارفست" } });
        const Rows rows { hubSpend("s1", "Harvest Fresh", "food_beverage", 100, 2, "2026-01"),
            hubSpend("s1", "Harvest Fresh", "packaging", 250.5, 3, "2026-02"),
            hubSpend(nullptr, "Souq", nullptr, 900, 1, "2026-02"),
            hubSpend(nullptr, nullptr, nullptr, 10, 1, "2026-02"),
            hubSpend(nullptr, nullptr, "x", 5, 0, "2026-03"),
            hubSpend("s9", "Ghost Co", "dry", 40, 1, "2026-01") };
        const Rows s = app::foldSupplierSpend(rows, lookup);
        QCOMPARE(int(s.size()), 4);
        // The result is ordered by spend, largest first: Souq 900, s1 350.5, Ghost Co 40, Unknown
        // 15.
        QCOMPARE(app::rowText(s[0], "supplier_name"), QStringLiteral("Souq"));
        // A supplier known by name alone keeps a null id; the name used for merging is not put in
        // its place.
        QVERIFY(app::rowField(s[0], "supplier_id").is_null());
        QCOMPARE(app::rowText(s[1], "supplier_id"), QStringLiteral("s1"));
        // 100 + 250.5 from two months and two categories, because the id alone decides that the
        // rows belong together.
        QCOMPARE(app::rowNumber(s[1], "total_spend"), 350.5);
        QCOMPARE(app::rowNumber(s[1], "invoice_count"), 5.0);
        QCOMPARE(app::rowText(s[1], "category"), QStringLiteral("food_beverage")); // first row met
        QCOMPARE(app::rowText(s[1], "name_ar"), QStringLiteral("هارفست"));
        // Ghost Co is not in the lookup: no names, shown under its supplier_name.
        QCOMPARE(app::supplierDisplayName(s[2], false), QStringLiteral("Ghost Co"));
        QCOMPARE(app::rowText(s[3], "supplier_name"), QStringLiteral("Unknown"));
        // The two rows with neither id nor name are added up, 10 + 5, although their categories
        // differ.
        QCOMPARE(app::rowNumber(s[3], "total_spend"), 15.0);
        // Keys keep their order.
        QCOMPARE(QString::fromStdString(s[0].begin().key()), QStringLiteral("supplier_id"));
    }

    void rentNeverCounts()
    {
        // Only a category of "rent" removes a row; a null category stays in.
        const Rows spend { hubSpend("a", "A", "rent", 5000, 1, "2026-01"),
            hubSpend("b", "B", nullptr, 10, 1, "2026-01") };
        QCOMPARE(int(app::purchasingDropRentSpend(spend).size()), 1);
        // For invoices the category sits in the nested supplier, which may itself be null. Such an
        // invoice must be kept, so ids 2 and 3 remain, in their order.
        const Rows invoices { Json { { "id", 1 }, { "suppliers", { { "category", "rent" } } } },
            Json { { "id", 2 }, { "suppliers", nullptr } },
            Json { { "id", 3 }, { "suppliers", { { "category", nullptr } } } } };
        const Rows kept = app::purchasingDropRentInvoices(invoices);
        QCOMPARE(int(kept.size()), 2);
        QCOMPARE(app::rowNumber(kept[0], "id"), 2.0);
    }

    void yearFilters()
    {
        const Rows invoices { Json { { "invoice_date", "2025-12-31" } },
            Json { { "invoice_date", "2026-01-02" } }, Json { { "invoice_date", nullptr } } };
        // "All" keeps the invoice without a date, whereas a chosen year drops it along with those
        // of other years.
        QCOMPARE(int(app::purchasingInvoicesForYear(invoices, "All").size()), 3);
        QCOMPARE(int(app::purchasingInvoicesForYear(invoices, "2026").size()), 1);
        const Rows spend { hubSpend("a", "A", nullptr, 10, 1, "2025-05"),
            hubSpend("a", "A", nullptr, 20, 1, "2026-05") };
        // Only spend rows of the chosen year are folded: supplier a has 10 in 2025 and 20 in 2026,
        // so the total must be 10 and not 30.
        const Rows y = app::purchasingSuppliersForYear({}, spend, {}, "2025");
        QCOMPARE(int(y.size()), 1);
        QCOMPARE(app::rowNumber(y[0], "total_spend"), 10.0);
    }

    // Rows are given as JSON text, so one source row can feed both name functions. The supplier
    // name reads the top-level fields, the invoice name the nested supplier first.
    void names_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("invoice");
        QTest::newRow("english") << QByteArray(
            R"({"name_en":" Harvest ","name_ar":"هارفست","supplier_name":"H","suppliers":{"name_en":"Inv EN","name_ar":""}})")
                                 << false << "Harvest"
                                 << "Inv EN";
        // A blank Arabic name falls back to supplier_name and passes over the English one. The key
        // appears twice in this text, and the parser keeps the later value, "Typed".
        QTest::newRow("arabic, blank arabic name") << QByteArray(
            R"({"name_en":"Harvest","name_ar":"  ","supplier_name":"H","suppliers":{"name_en":"Inv EN","name_ar":" "},"supplier_name":"Typed"})")
                                                   << true << "Typed"
                                                   << "Typed";
        // With no name at all the two functions differ: a supplier is called "Unknown", an invoice
        // shows a dash.
        QTest::newRow("nothing") << QByteArray(R"({"suppliers":null})") << false << "Unknown"
                                 << "—";
    }
    void names()
    {
        QFETCH(QByteArray, row);
        QFETCH(bool, arabic);
        QFETCH(QString, supplier);
        QFETCH(QString, invoice);
        const Json r = Json::parse(row.toStdString());
        QCOMPARE(app::supplierDisplayName(r, arabic), supplier);
        QCOMPARE(app::invoiceSupplierName(r, arabic), invoice);
    }

    void invoiceAndSupplierLines()
    {
        QCOMPARE(app::PurchasingInvoicesTab::subtitleOf(
                     Json { { "invoice_date", "2026-03-04" }, { "invoice_no", "E-1" }, { "source", "eta" } }),
            QStringLiteral("04/03/2026  •  #E-1  · ETA"));
        // The separators stay even when the fields are absent, and the blanks are part of the
        // expected text, down to the two at the end.
        QCOMPARE(app::PurchasingInvoicesTab::subtitleOf(Json::object()), QStringLiteral("—  •  #  "));
        QCOMPARE(app::PurchasingSuppliersTab::subtitleOf(Json::object()), QStringLiteral("—  •  0 invoices"));
    }

    // The dashboard's figures on a fixed spend table, today 10 March 2026.
    void spendFigures()
    {
        const QDate today(2026, 3, 10);
        // The rows cover an out-of-scope category, a null category, a row without a month and one
        // from the previous year, so each filter below has something to leave out.
        const Rows rows { hubSpend("a", "A", "food_beverage", 1000, 4, "2026-03"),
            hubSpend("b", "B", "utilities", 500, 1, "2026-03"),
            hubSpend("a", "A", "food_beverage", 800, 2, "2026-02"),
            hubSpend("c", "C", nullptr, 200, 0, "2026-01"), hubSpend("d", "D", "dry", 300, 1, nullptr),
            hubSpend("a", "A", "food_beverage", 600, 3, "2025-11") };
        const app::SpendFigures year = app::spendFiguresOf(rows, {}, "All", "year", "supplies", 12, today);
        // 1000 + 800 + 200 from January to March 2026. The 600 of November 2025 lies outside the
        // year.
        QCOMPARE(year.total, 2000.0); // utilities out of scope, no month key counts nowhere
        // 4 + 2 + 0 invoices. Supplier c adds money but no invoice, so the average of 2000 / 6
        // includes its 200.
        QCOMPARE(year.invoices, qint64(6));
        QCOMPARE(year.suppliers, 2);
        QCOMPARE(year.average, 2000.0 / 6);
        QCOMPARE(int(year.top.size()), 2);
        // With just two suppliers, the top five hold the whole total, which gives a share of 1.
        QCOMPARE(year.top5Share, 1.0);
        // The month bars follow the scope but not the period: November 2025 is there although the
        // total leaves it out. December has no spend and gets no bar.
        QCOMPARE(int(year.months.size()), 4);
        QCOMPARE(year.months.front().key, QStringLiteral("2025-11"));
        // The scale is the highest month, March with 1000.
        QCOMPARE(year.barScale, 1000.0);
        QVERIFY(year.change);
        QCOMPARE(*year.change, 25.0); // 1000 over 800
        const app::SpendFigures all = app::spendFiguresOf(rows, {}, "All", "all", "all", 2, today);
        // The whole table except the 300 without a month key: 1000 + 500 + 800 + 200 + 600.
        QCOMPARE(all.total, 3100.0);
        QCOMPARE(int(all.months.size()), 2); // the last two months with spend
        // With scope "all", March also includes the utilities, 1000 + 500.
        QCOMPARE(all.barScale, 1500.0);
        const app::SpendFigures month = app::spendFiguresOf(rows, {}, "All", "month", "all", 12, today);
        QCOMPARE(month.total, 1500.0);
        const app::SpendFigures quarter
            = app::spendFiguresOf(rows, {}, "All", "quarter", "supplies", 12, today);
        // March 2026 falls in the first quarter, so the period covers January to March and gives
        // the same 2000 as the year.
        QCOMPARE(quarter.total, 2000.0);
        // Year mode: only that year's months, no window cut.
        const app::SpendFigures y25 = app::spendFiguresOf(rows, {}, "2025", "q4", "supplies", 1, today);
        QCOMPARE(y25.total, 600.0);
        QCOMPARE(int(y25.months.size()), 1);
        QVERIFY(!y25.change); // one month only
        // No row belongs to 2024. The average and the share must come out as 0 instead of a
        // division by zero, and the bar scale falls back to 1 so that it can still be used as a
        // divisor.
        const app::SpendFigures none = app::spendFiguresOf(rows, {}, "2024", "year", "supplies", 12, today);
        QCOMPARE(none.total, 0.0);
        QCOMPARE(none.average, 0.0);
        QCOMPARE(none.top5Share, 0.0);
        QVERIFY(none.months.isEmpty());
        QCOMPARE(none.barScale, 1.0);
    }

    void noChangeWhenPreviousMonthIsZero()
    {
        const Rows rows { hubSpend("a", "A", nullptr, 0, 1, "2026-02"),
            hubSpend("a", "A", nullptr, 700, 1, "2026-03") };
        // A rise from 0 to 700 has no percentage, so the change stays empty instead of being
        // infinite.
        QVERIFY(!app::spendFiguresOf(rows, {}, "All", "year", "all", 12, QDate(2026, 3, 10)).change);
    }

    void periodsAndLabels()
    {
        const QDate today(2026, 3, 10);
        // Even the period "all" needs a month key of the form yyyy-MM: an empty key is refused,
        // and so is the full date on the next line.
        QVERIFY(!app::spendInPeriod("all", "", "All", today));
        QVERIFY(!app::spendInPeriod("all", "2026-03-01", "All", today));
        // The second quarter runs from April to June, so 2025-06 is its last month and 2025-07 is
        // already outside.
        QVERIFY(app::spendInPeriod("q2", "2025-06", "2025", today));
        QVERIFY(!app::spendInPeriod("q2", "2025-07", "2025", today));
        // An unknown period matches no month, while its label further down falls back to "This
        // Year".
        QVERIFY(!app::spendInPeriod("bogus", "2026-03", "All", today));
        QCOMPARE(app::spendPeriodLabel("q3", "2025"), QStringLiteral("Q3 2025"));
        QCOMPARE(app::spendPeriodLabel("month", "All"), QStringLiteral("This Month"));
        QCOMPARE(app::spendPeriodLabel("x", "All"), QStringLiteral("This Year"));
        QCOMPARE(app::spendPeriodOptions("2025").last().label, QStringLiteral("2025"));
        // Spend without a category counts as supplies; "marketing" does not.
        QVERIFY(app::spendInScope("supplies", nullptr));
        QVERIFY(!app::spendInScope("supplies", "marketing"));
        // Above twelve bars there is no room for month names: January shows the short year and
        // February stays blank. With twelve bars February gets its name back.
        QCOMPARE(app::spendBarLabel("2025-01", 13), QStringLiteral("'25"));
        QCOMPARE(app::spendBarLabel("2025-02", 13), QString());
        QCOMPARE(app::spendBarLabel("2025-02", 12), QStringLiteral("Feb"));
    }

    void supplierProducts()
    {
        // Names that differ only in case are one product, and a row without either name is
        // dropped, so five rows give three entries.
        const Rows products { Json { { "name_en", "Rice" }, { "name_ar", nullptr }, { "unit", "kg" } },
            Json { { "name_en", "RICE" }, { "name_ar", nullptr }, { "unit", "sack" } },
            Json { { "name_en", nullptr }, { "name_ar", nullptr }, { "unit", "x" } },
            Json { { "name_en", "Basmati rice" }, { "name_ar", "أرز بسمتي" }, { "unit", nullptr } },
            Json { { "name_en", "apple" }, { "name_ar", "" } } };
        const Rows en = app::supplierProductEntries(products, false);
        QCOMPARE(int(en.size()), 3);
        // Sorting ignores case; otherwise the lower-case "apple" would come after "Rice".
        QCOMPARE(app::rowText(en[0], "name"), QStringLiteral("apple"));
        QCOMPARE(app::rowText(en[1], "name"), QStringLiteral("Basmati rice"));
        QCOMPARE(app::rowText(en[2], "unit"), QStringLiteral("kg")); // the first Rice met
        const Rows ar = app::supplierProductEntries(products, true);
        // Only this product has an Arabic name, and it sorts after the Latin ones.
        QCOMPARE(app::rowText(ar.back(), "name"), QStringLiteral("أرز بسمتي"));
    }

    void catalogueRecord()
    {
        // The record mixes types on purpose: a numeric supplier id, a par level given as text, and
        // nulls next to an empty string.
        const Json row
            = Json::parse(R"({"id":"p1","tenant_id":"t","code":"SKU-1","name_en":null,"name_ar":"أرز",
            "unit":"kg","department":"pastry","brand_id":null,"supplier_id":7,"image_url":"","is_active":null,
            "created_at":"2026-01-01","barcode":"622","par_level":"12.5"})");
        const app::CatalogueProduct p = app::CatalogueProduct::fromRow(row);
        QCOMPARE(p.id, QStringLiteral("p1"));
        // A null column stays an empty optional, so the display name falls back to the Arabic one
        // in both languages.
        QVERIFY(!p.nameEn);
        QCOMPARE(p.displayName(false), QStringLiteral("أرز"));
        QCOMPARE(p.displayName(true), QStringLiteral("أرز"));
        // The id arrives as the number 7 and is kept as text, while the par level below goes from
        // text to a number.
        QCOMPARE(*p.supplierId, QStringLiteral("7"));
        QVERIFY(!p.brandId);
        // An empty image address counts as having no photo, just like none at all.
        QVERIFY(!p.hasPhoto());
        QVERIFY(!p.isActive);
        QVERIFY(p.active()); // a missing flag counts as active
        QCOMPARE(p.parLevel, 12.5);
        QCOMPARE(app::CatalogueProduct::fromRow(Json::object()).displayName(false), QStringLiteral("—"));
        // An explicit false is what makes a product inactive.
        QVERIFY(!app::CatalogueProduct::fromRow(Json { { "is_active", false } }).active());
        // A department outside the table shows as itself, in the general grey (dark enough
        // for its 10 px badge on the light theme).
        QCOMPARE(app::catalogueDepartmentLabel("pastry"), QStringLiteral("pastry"));
        QCOMPARE(app::catalogueDepartmentLabel("bar"), QStringLiteral("Bar"));
        QCOMPARE(app::catalogueDepartmentColour("pastry"), QColor(0x6A, 0x62, 0x58));
        QCOMPARE(app::catalogueDepartmentColour("pastry"), app::catalogueDepartmentColour("general"));
    }

    void editColumns()
    {
        // Texts are trimmed, and a name of blanks becomes null. A supplier that is not chosen is
        // written as null and not left out, so saving the form clears an earlier choice.
        const Json m = app::catalogueEditColumns(
            "  ", " أرز ", "kg ", std::nullopt, QStringLiteral("b1"), QStringLiteral("pastry"), true);
        // Comparing the dumped text checks the column order as well as the values.
        QCOMPARE(QString::fromStdString(m.dump()),
            QStringLiteral(
                R"({"name_en":null,"name_ar":"أرز","unit":"kg","supplier_id":null,"brand_id":"b1","department":"pastry","is_active":true})"));
        Json row { { "id", "p" }, { "name_en", "Old" } };
        // Applying the columns overwrites with nulls too, so the old English name is gone, while a
        // column outside the edit such as id is untouched.
        app::catalogueApplyColumns(row, m);
        QVERIFY(row["name_en"].is_null());
        QCOMPARE(app::rowText(row, "id"), QStringLiteral("p"));
    }

    // The search is one or-group whose values are taken literally.
    void searchGroupIsEscaped()
    {
        // A search of blanks gives no conditions at all, instead of a pattern that would have to
        // match something.
        QVERIFY(app::catalogueSearchGroup("   ").isEmpty());
        const auto group = app::catalogueSearchGroup(" 50%_off,(x) ");
        QCOMPARE(group.size(), 4);
        // The member is percent-encoded for the request, so it is decoded before its text is
        // compared.
        const QString member = QString::fromUtf8(QByteArray::fromPercentEncoding(group.first().member()));
        QVERIFY2(member.startsWith(QStringLiteral("name_en.ilike.")), qPrintable(member));
        // This is a raw string, so two backslashes really stand before each sign. One keeps % and
        // _ from acting as wildcards, and the other protects that backslash inside the quoted
        // value.
        QVERIFY2(member.contains(QStringLiteral(R"(50\\%\\_off)")), qPrintable(member));
        // The comma and parentheses stay inside one quoted value.
        QVERIFY2(member.contains(QLatin1Char('"')), qPrintable(member));
    }

    void pickerAndObjectNames()
    {
        // The blank name is left out of the picker, and the rest are sorted without regard to
        // case, which puts "Alpha" before "beta".
        const app::NameMap names { { "1", "beta" }, { "2", " " }, { "3", "Alpha" }, { "4", "gamma ray" } };
        const auto all = app::cataloguePickerEntries(names);
        QCOMPARE(all.size(), 3);
        QCOMPARE(all.first().second, QStringLiteral("Alpha"));
        // The search text is trimmed, ignores case and may match inside a name: "  RAY " finds
        // "gamma ray".
        QCOMPARE(app::cataloguePickerEntries(names, "  RAY ").size(), 1);
        // Only the last part of the id's path is used and its blank turns into an underscore, so
        // an id cannot lead out of the products folder. Letters, digits and hyphens pass
        // unchanged, as the next case shows.
        QCOMPARE(app::catalogueObjectName("../etc/p 1", 42, "png"), QStringLiteral("products/p_1-42.png"));
        QCOMPARE(app::catalogueObjectName("3f2a-11", 7, "jpg"), QStringLiteral("products/3f2a-11-7.jpg"));
    }
};

// Registers the class with the test runner; the moc include below must stay after the class, whose
// slots it describes.
QUILLORA_TEST(TestPurchasingHub)
#include "test_purchasing_hub.moc"
