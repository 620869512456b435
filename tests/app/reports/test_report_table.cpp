/*
 * Exercises the report widgets and the functions beneath them: paging, totals, sorting, sizing,
 * the bar chart and the KPI tiles. The table cases build a ReportTable from an options struct, act
 * through calls such as goToPage or tapHeader, and read back its texts. Where the owner decides,
 * as with server pages and sorting, the table only reports the wish through a callback, and new
 * state comes in through setOptions. The layout rules are mostly called directly with small
 * numbers.
 */
#include "app/reports/report_table.h"
#include "app/utils/format.h"
#include "app/utils/values.h"

#include "platform/ui/text_block.h"
#include "tests/support/test_registry.h"

#include <QFontMetricsF>
#include <QTest>

using app::ColType;
using app::Json;
using app::ReportColumn;
using app::ReportTable;
using app::Rows;
using app::TotalMode;

namespace {

// The amount equals the row's index, so n rows sum to n(n - 1) / 2 and a row's name tells its
// place in the whole list.
Rows numberedRows(int n)
{
    Rows rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(Json { { "name", "Row " + std::to_string(i) }, { "amount", i } });
    return rows;
}

std::vector<ReportColumn> nameAmount(TotalMode total = TotalMode::sum)
{
    return { ReportColumn { "name", "Name", ColType::text },
        ReportColumn { "amount", "Amount", ColType::money, total } };
}

} // namespace

class TestReportTable : public QObject {
    Q_OBJECT
private slots:
    void localPagingTexts()
    {
        // Page indices count from 0, the texts from 1. At 50 a page, 120 rows make pages of 50, 50
        // and 20.
        ReportTable t({ .columns = nameAmount(), .rows = numberedRows(120), .pageSize = 50 });
        QVERIFY(t.showsPaging());
        QCOMPARE(t.rangeText(), QStringLiteral("1\u201350 of 120"));
        QCOMPARE(t.pageText(), QStringLiteral("1 / 3"));
        QVERIFY(!t.canGoBack());
        QVERIFY(t.canGoForward());
        t.goToPage(1);
        QCOMPARE(t.rangeText(), QStringLiteral("51\u2013100 of 120"));
        QCOMPARE(t.pageText(), QStringLiteral("2 / 3"));
        QCOMPARE(t.cellText(0, 0), QStringLiteral("Row 50"));
        t.goToPage(2);
        QCOMPARE(t.rangeText(), QStringLiteral("101\u2013120 of 120"));
        QVERIFY(!t.canGoForward());
        // Half-open and 0-based: the end is one past the last row, clipped to 120 instead of 150.
        QCOMPARE(t.shownRange(), std::make_pair(100, 120));
        // The totals cover every row, not the page shown.
        QCOMPARE(t.totalTexts(), QStringList({ "Total", app::fmtEgp(7140) }));

        // Same number of rows keeps the page; another number or a new sort key resets it.
        auto o = t.options();
        t.setOptions(o);
        QCOMPARE(t.currentPage(), 2);
        o.sortKey = QStringLiteral("amount");
        t.setOptions(o);
        QCOMPARE(t.currentPage(), 0);
        // Moved off page 0 first, or the reset for the new row count could not be told from
        // staying put.
        t.goToPage(1);
        o.rows = numberedRows(119);
        t.setOptions(o);
        QCOMPARE(t.currentPage(), 0);
    }

    void smallAndEmptyTables()
    {
        // Exactly one full page leaves nowhere to go, so there is no pager.
        ReportTable small({ .columns = nameAmount(), .rows = numberedRows(50), .pageSize = 50 });
        QVERIFY(!small.showsPaging());
        ReportTable none({ .columns = nameAmount(), .totalCount = 0, .serverPaged = true, .pageSize = 100 });
        QVERIFY(none.showsEmpty());
        QVERIFY(!none.showsPaging());
    }

    // Server rows are a page already cut by the owner, so the table does not slice them. The range
    // comes from page and pageSize, 3 × 100 + 1 = 301, and 8000 / 100 gives 80 pages.
    void serverPagingAsksTheOwner()
    {
        // Declared before the table because onPage captures it by reference.
        QList<int> asked;
        ReportTable t({ .columns = nameAmount(),
            .rows = numberedRows(100),
            .totalCount = 8000,
            .serverPaged = true,
            .pageSize = 100,
            .page = 3,
            .onPage = [&](int p) { asked << p; } });
        QCOMPARE(t.rangeText(), QStringLiteral("301\u2013400 of 8000"));
        QCOMPARE(t.pageText(), QStringLiteral("4 / 80"));
        QCOMPARE(t.cellText(0, 0), QStringLiteral("Row 0")); // the rows are the page
        t.goToPage(4);
        QCOMPARE(asked, QList<int>({ 4 }));
        QCOMPARE(t.currentPage(), 3); // the owner moves the page
    }

    void totalsRules()
    {
        const ReportColumn sum { "v", "V", ColType::int_, TotalMode::sum };
        const ReportColumn avg { "v", "V", ColType::num2, TotalMode::avg };
        // Only 10 and the numeric string "20" count. The other values are skipped, not taken as 0
        // or 1, so the average divides 30 by 2 and not by 6.
        const Rows mixed { Json { { "v", 10 } }, Json { { "v", "20" } }, Json { { "v", "abc" } },
            Json { { "v", nullptr } }, Json { { "x", 1 } }, Json { { "v", true } } };
        QCOMPARE(app::totalFor(sum, mixed, std::nullopt), Json(30.0));
        QCOMPARE(app::totalFor(avg, mixed, std::nullopt), Json(15.0));
        // With nothing to count the total is null, which keeps it apart from figures that add up
        // to zero.
        const Rows blank { Json { { "v", nullptr } }, Json { { "v", "" } } };
        QVERIFY(app::totalFor(sum, blank, std::nullopt).is_null());
        QVERIFY(app::totalFor(ReportColumn { "v", "V", ColType::int_ }, mixed, std::nullopt).is_null());
        QCOMPARE(app::totalFor(sum, mixed, Json { { "v", 999 } }), Json(999));

        ReportTable t({ .columns
            = { ReportColumn { "name", "Name" }, ReportColumn { "v", "V", ColType::int_, TotalMode::sum },
                ReportColumn { "w", "W", ColType::int_ } },
            .rows = blank });
        // A summed column without figures shows a dash, a column with no total mode shows nothing.
        QCOMPARE(t.totalTexts(), QStringList({ "Total", QStringLiteral("\u2014"), "" }));
        ReportTable noTotals({ .columns = nameAmount(TotalMode::none), .rows = numberedRows(3) });
        QVERIFY(!noTotals.showsTotals());
    }

    // Totals are kept with the rows they were worked out over: each view reads the total
    // of its own rows, whatever another view of the same rows, another mode on the same
    // field or a ratio over it worked out first, and a sort keeps the selection's totals.
    void keptTotalsBelongToTheirRows()
    {
        const auto rows = std::make_shared<const Rows>(Rows { Json { { "v", 10 }, { "w", 2 } },
            Json { { "v", 20 }, { "w", 0 } }, Json { { "v", 30 }, { "w", 3 } } });
        const ReportColumn sum { "v", "V", ColType::int_, TotalMode::sum };
        const ReportColumn avg { "v", "V", ColType::num2, TotalMode::avg };
        // The ratio divides the two sums: 60 / (2 + 0 + 3) = 12 over all rows, 40 / 5 = 8 over
        // rows 0 and 2. The row with w = 0 is therefore never a divisor by itself.
        ReportColumn ratio { "v", "V", ColType::num2, TotalMode::sum };
        ratio.totalRatio = std::make_pair(QStringLiteral("v"), QStringLiteral("w"));
        const app::RowView all(rows);
        const app::RowView some = all.selected({ 0, 2 });
        const app::RowView sorted = app::sortRows(some, &sum, false);
        const app::RowView again(rows);
        // The cases hold references, so the columns and views must outlive the loops. Sum, average
        // and ratio share the field v on purpose: a total kept by field name alone would come back
        // wrong.
        const struct {
            const ReportColumn& column;
            const app::RowView& view;
            double total;
        } cases[] { { sum, all, 60 }, { avg, all, 20 }, { ratio, all, 12 }, { sum, some, 40 },
            { avg, some, 20 }, { ratio, some, 8 }, { sum, sorted, 40 }, { sum, again, 60 } };
        for (int round = 0; round < 2; ++round) // worked out, then read back
            for (const auto& c : cases)
                QCOMPARE(app::totalFor(c.column, c.view, std::nullopt), Json(c.total));
        QCOMPARE(app::totalFor(sum, all, Json { { "v", 7 } }), Json(7)); // the result's own total wins
    }

    void sortsWithMissingNumbersLast()
    {
        // The string "12" must rank as a number above 5; compared as text it would fall below.
        const Rows rows { Json { { "n", "b" }, { "m", 5 } }, Json { { "n", "A" }, { "m", nullptr } },
            Json { { "n", "c" }, { "m", "12" } }, Json { { "n", nullptr }, { "m", 1 } } };
        const ReportColumn money { "m", "M", ColType::money };
        const ReportColumn name { "n", "N", ColType::text };
        const auto keys = [](const Rows& r, const char* k) {
            QStringList out;
            for (const Json& row : r)
                out << app::toText(app::rowField(row, k));
            return out;
        };
        // A missing figure stays last in both directions, so turning the sort round is not a plain
        // reversal. In the text column null counts as an empty string and comes first when
        // ascending.
        QCOMPARE(keys(app::sortRows(rows, &money, false), "m"), QStringList({ "12", "5", "1", "" }));
        QCOMPARE(keys(app::sortRows(rows, &money, true), "m"), QStringList({ "1", "5", "12", "" }));
        QCOMPARE(keys(app::sortRows(rows, &name, true), "n"), QStringList({ "", "A", "b", "c" }));
        QCOMPARE(keys(app::sortRows(rows, nullptr, true), "n"), keys(rows, "n"));
    }

    // A tap sends the wanted key and direction to onSort. The sorted column flips its direction;
    // another column starts with the one that suits its type.
    void headerTapsAskForASort()
    {
        QList<QPair<QString, bool>> asked;
        ReportTable t({ .columns
            = { ReportColumn { "name", "Name" }, ReportColumn { "amount", "Amount", ColType::money },
                ReportColumn { "fixed", "Fixed", ColType::int_, TotalMode::none, false, 0, false } },
            .rows = numberedRows(3),
            .sortKey = QStringLiteral("amount"),
            .sortAsc = false,
            .onSort = [&](const QString& k, bool asc) { asked << qMakePair(k, asc); } });
        QCOMPARE(t.headerTexts().at(1), QStringLiteral("Amount \u2193"));
        t.tapHeader(1); // the sorted column flips
        t.tapHeader(0); // a text column starts ascending
        t.tapHeader(2); // not sortable
        QCOMPARE(asked, (QList<QPair<QString, bool>> { { "amount", true }, { "name", true } }));
        auto o = t.options();
        // With the sort on another column, tapping amount starts afresh. Were it still sorted
        // descending, the tap would ask for ascending.
        o.sortKey = QStringLiteral("name");
        t.setOptions(o);
        t.tapHeader(1); // a figure starts from the highest
        QCOMPARE(asked.last(), qMakePair(QStringLiteral("amount"), false));
    }

    void rowTapsGiveTheRecord()
    {
        Json tapped;
        ReportTable t({ .columns = nameAmount(),
            .rows = numberedRows(70),
            .pageSize = 50,
            .onRowTap = [&](const Json& r) { tapped = r; } });
        // Row 2 of page 1 is index 50 + 2 = 52, so the tap has to add the page offset.
        t.goToPage(1);
        t.tapRow(2);
        QCOMPARE(tapped["name"], Json("Row 52"));
    }

    void columnWidthsStretchOrScroll()
    {
        const auto cols = nameAmount();
        auto w = ReportTable::columnWidths(cols, 580); // 180 + 110 = 290, stretched twice
        QCOMPARE(w[0], 360.0);
        QCOMPARE(w[1], 220.0);
        // Too little room does not shrink the columns: they keep their full 290 and the table
        // scrolls.
        w = ReportTable::columnWidths(cols, 100);
        QCOMPARE(w[0] + w[1], 290.0);
    }

    // A large total in a narrow money cell: whole on one line when it fits, else the
    // currency above the number; never a number broken across the lines.
    void figureCellsNeverBreakInsideTheNumber()
    {
        // The widths are measured with the same font that cellLines gets, so the cases do not
        // depend on fixed pixel sizes for the text.
        QFont f;
        f.setPixelSize(13);
        f.setWeight(QFont::Bold);
        const QFontMetricsF fm(f);
        const QString total = app::fmtEgp(2202730);
        const QString number = QStringLiteral("2,202,730");
        QCOMPARE(
            ReportTable::cellLines(total, f, fm.horizontalAdvance(total) + 1, true), QStringList { total });
        const qreal narrow = fm.horizontalAdvance(number) + 2;
        // Guards the next check: if the whole total fitted, one line would be right and the split
        // would go untested.
        QVERIFY(fm.horizontalAdvance(total) > narrow);
        QCOMPARE(
            ReportTable::cellLines(total, f, narrow, true), QStringList({ QStringLiteral("EGP"), number }));
        // Narrower than the number itself: cut with an ellipsis, not wrapped.
        const QStringList cut = ReportTable::cellLines(number, f, fm.horizontalAdvance(number) / 2, true);
        QCOMPARE(cut.size(), 1);
        QVERIFY(cut.first().endsWith(QChar(0x2026)));
        // Text still wraps onto a second line.
        QCOMPARE(ReportTable::cellLines(QStringLiteral("Grilled chicken"), f,
                     fm.horizontalAdvance(QStringLiteral("Grilled")) + 2, false)
                     .size(),
            2);
    }

    void chartLabelsAndTaps()
    {
        // 60 bars in 300 pixels are 5 wide, so a label on every 12th has 60 pixels. With 5 bars in
        // 1000 there is room for all.
        QCOMPARE(app::ReportBarChart::labelStep(60, 300), 12);
        QCOMPARE(app::ReportBarChart::labelStep(5, 1000), 1);
        // At 5 pixels a slot, 299 falls in slot 59, and a position left of the area is clamped to
        // 0. Right to left mirrors the index: 60 - 1 - 59 = 0.
        QCOMPARE(app::ReportBarChart::slotAt(299, 300, 60), 59);
        QCOMPARE(app::ReportBarChart::slotAt(-5, 300, 60), 0);
        QCOMPARE(app::ReportBarChart::valueInSlot(59, 60, true), 0);
        // Labels of the edge bars stay whole inside the area, on either side.
        QCOMPARE(app::ReportBarChart::labelBox(5, 40, 300, 0, 10).left(), 0.0);
        // Centred at 295, a label 40 wide would reach 315, so it is moved left to end at 300.
        QCOMPARE(app::ReportBarChart::labelBox(295, 40, 300, 0, 10).right(), 300.0);
        QCOMPARE(app::ReportBarChart::labelBox(150, 40, 300, 0, 10).center().x(), 150.0);

        app::ReportChart c { "Revenue by day", { "Mon", "Tue", "Wed" }, { 100, 200, 300 },
            QList<double> { 90, 210, 250 }, [](double v) { return QString::number(v); } };
        app::ReportBarChart chart(c);
        chart.resize(300, 260);
        // Shown first so that the layout has sized the bar area before its width is used for the
        // taps.
        chart.show();
        QVERIFY(chart.showsLegend());
        // Gathers the text of every TextBlock descendant, legend or not, so the checks ask only
        // whether a label is among them.
        const auto legendTexts = [](const QWidget& w) {
            QStringList out;
            for (auto* t : w.findChildren<platform::ui::TextBlock*>())
                out << t->text();
            return out;
        };
        QVERIFY(legendTexts(chart).contains(QStringLiteral("Previous period")));
        app::ReportChart named = c;
        named.seriesLabel = QStringLiteral("Actual net");
        named.previousLabel = QStringLiteral("Target");
        app::ReportBarChart namedChart(named);
        QVERIFY(legendTexts(namedChart).contains(QStringLiteral("Target")));
        QVERIFY(!legendTexts(namedChart).contains(QStringLiteral("Previous period")));
        QCOMPARE(chart.headingText(), QStringLiteral("Revenue by day"));
        // Relies on the bar area being the last descendant widget; one added after it would give
        // the taps the wrong width.
        auto* area = chart.findChildren<QWidget*>().last();
        const double w = area->width();
        // Half the width is slot 1 of 3, so the heading gains the label, value and previous value
        // of Tue. Tapping the same bar again clears the selection.
        chart.tapAt(w * 0.5); // the middle bar
        QCOMPARE(chart.headingText(), QStringLiteral("Revenue by day \u00B7 Tue \u00B7 200 \u00B7 210"));
        chart.tapAt(w * 0.5);
        QVERIFY(!chart.selected());
        // The tap lands in slot 2, mirrored to value 3 - 1 - 2 = 0. The selection was cleared
        // before, so the 0 comes from this tap.
        chart.setLayoutDirection(Qt::RightToLeft);
        chart.tapAt(w - 1); // the rightmost bar is the first value
        QCOMPARE(chart.selected(), std::optional<int>(0));
    }

    void kpiLines()
    {
        // Two tiles fit on a line at 390, three at 800 and four at 1024; the last line takes the
        // remainder.
        QCOMPARE(app::ReportKpiRow::lineCounts(5, 390), QList<int>({ 2, 2, 1 }));
        QCOMPARE(app::ReportKpiRow::lineCounts(5, 800), QList<int>({ 3, 2 }));
        QCOMPARE(app::ReportKpiRow::lineCounts(5, 1024), QList<int>({ 4, 1 }));
        app::ReportKpiRow row({ app::ReportKpi { "Net sale", "EGP 1,000" }, app::ReportKpi { "Covers", "12" },
            app::ReportKpi { "Avg", "83", QStringLiteral("per cover") } });
        row.resize(390, 300);
        row.show();
        QCOMPARE(row.tileCount(), 3);
        const auto tiles = row.findChildren<QWidget*>(QStringLiteral("kpiTile"));
        QCOMPARE(tiles.size(), 3);
        QVERIFY(tiles[2]->y() > tiles[0]->y()); // third tile on the second line
        QVERIFY(app::ReportKpiRow({}).isHidden());
        QVERIFY(app::ReportNotes({}).isHidden());
    }
};

// Q_OBJECT in a source file needs the moc output included after the class, so the include below
// must stay last.
QUILLORA_TEST(TestReportTable)
#include "test_report_table.moc"
