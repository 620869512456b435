/*
 * Follows a cycle count from its seeded state to approval, and checks the helpers that the list,
 * the new count dialog and the count sheet rest on. The helper tests cover variance status, money
 * figures, typed quantities, colours and row parsing. The screen tests run the real widgets on
 * demo tables and then read those tables to see what was stored. A count moves from open to
 * counting when its items are loaded, to review when it is submitted, and to approved when the
 * differences are posted as stock movements. Demo mode is entered before and left after each test.
 */
#include "app/demo/demo_people.h"
#include "app/demo/demo_store.h"
#include "app/screens/inventory/cyclecount_screen.h"
#include "app/theme/palette.h"
#include "app/theme/theme_fills.h"
#include "app/widgets/inventory_ui.h"
#include "app/utils/values.h"
#include "tests/app/screens/operations/ops_test_support.h"
#include "tests/support/contrast.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using app::CycFigures;
using app::CycLine;
using app::CycSession;
using app::Json;
using app::Rows;

namespace {

// Ids of three demo counts, named for the stage they are seeded in. The tests depend on those
// stages: the open one has no lines yet, while the other two already have some.
const QString kCycOpenCount = QStringLiteral("dcs00001-0000-4000-8000-000000000001");
const QString kCycCountingCount = QStringLiteral("dcs00001-0000-4000-8000-000000000002");
const QString kCycReviewCount = QStringLiteral("dcs00001-0000-4000-8000-000000000003");

// All lines built here share one id, so they suit the functions that work on values, not a look-up
// by id.
CycLine cycTestLine(double system, std::optional<double> counted, double cost = 1)
{
    CycLine l;
    l.id = QStringLiteral("l");
    l.systemQty = system;
    l.countedQty = counted;
    l.unitCost = cost;
    return l;
}

// The result points into the demo table itself rather than at a copy, and is null when no row has
// the id.
Json* cycTestRow(const char* table, const QString& id)
{
    for (Json& r : app::DemoStore::tables().ensure(table))
        if (app::rowText(r, "id") == id)
            return &r;
    return nullptr;
}

// Compares the column as text. The approval test takes this count before and after, so movements
// seeded for the same product do not disturb it.
int cycTestCount(const char* table, const char* column, const QString& value)
{
    int n = 0;
    for (const Json& r : app::DemoStore::tables().rows(table))
        if (app::rowText(r, column) == value)
            ++n;
    return n;
}

// Searches from the top-level window, so buttons of a dialog laid over the sheet are found too.
// Returns null when there is no match, which lets callers retry until the dialog is up.
QPushButton* cycTestButton(const QWidget& host, const QString& label)
{
    // Widgets waiting for deferred deletion are removed first; otherwise a button of a dialog just
    // closed could be found in place of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QPushButton* b : host.window()->findChildren<QPushButton*>())
        if (b->text() == label && b->isVisible())
            return b;
    return nullptr;
}

// Builds a session from the row as it is stored at this moment, so a later change of status does
// not reach it. The id must exist, since the row is dereferenced at once.
CycSession cycTestSession(const QString& id)
{
    const Json* row = cycTestRow("cycle_count_sessions", id);
    Json copy = *row;
    // The nested line list is put in empty on a copy, which leaves the stored row untouched; the
    // sheet loads its lines itself.
    copy["cycle_count_lines"] = Json::array();
    return CycSession::fromMap(copy);
}

} // namespace

class TestCycleCount : public QObject {
    Q_OBJECT
private slots:
    void init() { opstest::enterDemo(); }
    void cleanup() { opstest::leaveDemo(); }

    void varianceStatus_data()
    {
        QTest::addColumn<double>("system");
        QTest::addColumn<QVariant>("counted");
        QTest::addColumn<QString>("status");
        // An invalid variant stands for a line nobody has counted, which is kept apart from a
        // count of 0.
        QTest::newRow("not counted") << 5.0 << QVariant() << "pending";
        // A gap of 0.0004 still matches, while the rows below show that 0.001 already counts as a
        // variance in either direction.
        QTest::newRow("10 against 10.0004") << 10.0004 << QVariant(10.0) << "match";
        QTest::newRow("equal") << 3.0 << QVariant(3.0) << "match";
        QTest::newRow("0.001 over") << 10.0 << QVariant(10.001) << "surplus";
        QTest::newRow("0.001 under") << 10.0 << QVariant(9.999) << "shortage";
        // Zero is a real count: 0 against 3 is a shortage, not a pending line.
        QTest::newRow("nothing left") << 3.0 << QVariant(0.0) << "shortage";
    }
    void varianceStatus()
    {
        QFETCH(double, system);
        QFETCH(QVariant, counted);
        QFETCH(QString, status);
        const CycLine l = cycTestLine(
            system, counted.isValid() ? std::optional<double>(counted.toDouble()) : std::nullopt);
        QCOMPARE(l.varStatus(), status);
        const QColor c = l.varColor();
        QCOMPARE(c,
            status == "match"          ? app::colmera::success
                : status == "surplus"  ? app::colmera::info
                : status == "shortage" ? app::colmera::danger
                                       : app::colmera::mutedText);
    }

    void sheetFiguresAndTexts()
    {
        // A pending line adds nothing to the money figure.
        QList<CycLine> lines { cycTestLine(4, std::nullopt, 50), cycTestLine(10, 8, 30),
            cycTestLine(2, 5, 10), cycTestLine(10.0004, 10, 99) };
        // The second line is 2 short at 30, which is -60, and the third is 3 over at 10, which is
        // +30, so the sum is about -30. The fourth differs by only 0.0004, so it is counted but is
        // no variance.
        CycFigures f = app::cycFigures(lines);
        QCOMPARE(f.lines, 4);
        QCOMPARE(f.counted, 3);
        QCOMPARE(f.variances, 2);
        // The text drops the sign, so the direction is checked on the figure itself.
        QCOMPARE(app::cycMoneyText(f.moneySum, false), QStringLiteral("EGP 30"));
        QVERIFY(f.moneySum < 0);
        QCOMPARE(app::cycMoneyText(-1234.4, true), QStringLiteral("ج.م 1234"));
        f = app::cycFigures({ cycTestLine(1, 1, 5) });
        QCOMPARE(f.moneySum, 0.0); // zero reads as a surplus of 0
        QCOMPARE(app::cycMoneyText(f.moneySum, false), QStringLiteral("EGP 0"));

        // Whole quantities show no decimals and others show three. The difference text keeps this
        // and always carries a sign for the values tried here.
        QCOMPARE(app::cycQtyText(12), QStringLiteral("12"));
        QCOMPARE(app::cycQtyText(2.5), QStringLiteral("2.500"));
        QCOMPARE(app::cycDiffText(2), QStringLiteral("+2"));
        QCOMPARE(app::cycDiffText(-0.25), QStringLiteral("-0.250"));
        QCOMPARE(app::cycDiffText(-3), QStringLiteral("-3"));
        // The filter key goes into the text as it stands.
        QCOMPARE(app::cycEmptyText("all"), QStringLiteral("No all counts"));

        // The header's one action.
        using app::CycAction;
        const CycFigures none;
        // One line of two is counted, so this set has lines but is not complete.
        const CycFigures partly = app::cycFigures({ cycTestLine(1, 1), cycTestLine(1, std::nullopt) });
        const CycFigures all = app::cycFigures({ cycTestLine(1, 1) });
        QCOMPARE(app::cycHeaderAction("open", none, false), CycAction::LoadItems);
        QCOMPARE(app::cycHeaderAction("open", none, true), CycAction::Busy);
        QCOMPARE(app::cycHeaderAction("open", all, false), CycAction::None); // lines already there
        // With no lines at all, zero of zero counted must not pass as complete, or an empty count
        // could be submitted.
        QCOMPARE(app::cycHeaderAction("counting", none, false), CycAction::None);
        QCOMPARE(app::cycHeaderAction("counting", partly, false), CycAction::None);
        QCOMPARE(app::cycHeaderAction("counting", all, false), CycAction::Submit);
        // Approval does not need every line counted; being in review is enough.
        QCOMPARE(app::cycHeaderAction("review", partly, false), CycAction::Approve);
        QCOMPARE(app::cycHeaderAction("approved", all, false), CycAction::None);

        // Filters.
        QList<CycLine> named = lines;
        // Only this line gets a name, so the search further down can find just one. The capitals
        // in the search word show that letter case does not matter.
        named[1].productName = QStringLiteral("Whole Milk");
        QCOMPARE(app::cycFiltered(named, "pending", {}).size(), 1);
        QCOMPARE(app::cycFiltered(named, "variance", {}).size(), 2);
        QCOMPARE(app::cycFiltered(named, "all", "MILK").size(), 1);
    }

    void typedQuantities()
    {
        QCOMPARE(app::cycReadQty("12"), std::optional<double>(12));
        QCOMPARE(app::cycReadQty("2.5"), std::optional<double>(2.5));
        // A point without a leading digit is accepted, but a point alone is refused below.
        QCOMPARE(app::cycReadQty(".5"), std::optional<double>(0.5));
        // The comma is refused rather than interpreted, as 1,250 could be read as a thousand or as
        // a decimal. A minus is refused because a counted quantity cannot be below zero.
        for (const char* bad : { "", ".", "1.2.3", "1,250", "abc", "-3" })
            QVERIFY2(!app::cycReadQty(bad), bad);
    }

    // A count in review has its own status word, apart from the accent and the other
    // statuses, readable on the card in both themes.
    void reviewHasItsOwnColour_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }
    void reviewHasItsOwnColour()
    {
        QFETCH(bool, dark);
        // The scheme is shared state, so all colours, the ink and the card are read while the
        // chosen theme is active.
        app::colmera::useScheme(dark);
        const QColor review = app::cycStatusColor(QStringLiteral("review"));
        const QColor ink = app::invInk(review);
        const QColor card = app::colmera::scheme().surface;
        QList<QColor> others { app::colmera::accent, app::colmera::accentInk() };
        for (const char* s : { "open", "counting", "approved", "cancelled" })
            others << app::cycStatusColor(QString::fromLatin1(s));
        // The light scheme comes back before the first check, because a failing check returns from
        // the function and would leave the dark one on for later tests.
        app::colmera::useScheme(false);
        QCOMPARE(review, dark ? app::colmera::darkColors.review : app::colmera::lightColors.review);
        for (const QColor& other : others)
            QVERIFY2(review != other, qPrintable(other.name()));
        // 4.5 to 1 is the WCAG AA minimum contrast for normal text. It is measured on the ink
        // derived from the status colour, not on the colour itself.
        QVERIFY(testsupport::contrastRatio(ink, card) >= 4.5);
    }

    void recordsFromRows()
    {
        const CycSession s
            = CycSession::fromMap(Json { { "id", "s1" }, { "branch_id", "b1" }, { "opened_at", nullptr },
                { "created_at", "2026-03-01T14:05:00" }, { "count_type", nullptr }, { "status", nullptr } });
        // The row names no branch, and its null type and status fall back to a full, open count.
        // With no nested lines both line counts are 0.
        QCOMPARE(s.branchName, QStringLiteral("Unknown"));
        QCOMPARE(s.countType, QStringLiteral("full"));
        QCOMPARE(s.status, QStringLiteral("open"));
        QCOMPARE(s.lineCount, 0);
        QCOMPARE(s.countedCount, 0);
        // The opening time is null, so the creation time takes its place: 14:05 reads 2:05 PM.
        QCOMPARE(app::cycOpenedText(s.opened), QStringLiteral("1 Mar 2026 · 2:05 PM"));
        QCOMPARE(app::cycStatusColor("whatever"), app::colmera::mutedText);
        QCOMPARE(app::cycTypeLine(CycSession::fromMap(Json { { "id", "s" }, { "branch_id", "b" },
                     { "count_type", "category" }, { "category_filter", "Dairy" } })),
            QStringLiteral("CATEGORY COUNT · Dairy"));
        // A line with a wrongly typed field fails the whole load.
        const Json good { { "id", "l1" }, { "session_id", "s1" }, { "product_id", "p1" }, { "system_qty", 3 },
            { "unit_cost", 2.5 }, { "counted_qty", nullptr } };
        // A missing product name is tolerated and replaced, unlike a field of the wrong type.
        QCOMPARE(CycLine::fromMap(good).productName, QStringLiteral("Unknown"));
        Json bad = good;
        // Text is not converted to a number, even when it would read as one.
        bad["system_qty"] = "3";
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CycLine::fromMap(bad));
        // Starts again from the good row, so the numeric product id is the only thing that can
        // cause the second exception.
        bad = good;
        bad["product_id"] = 7;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CycLine::fromMap(bad));
    }

    void listFiltersAndNewCount()
    {
        app::CycleCountScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        // Without a chosen filter the list holds active counts only, so an approved or cancelled
        // one would fail here.
        for (const CycSession& s : screen.sessions())
            QVERIFY(app::cycActiveStatuses().contains(s.status));
        QVERIFY(screen.sessions().size() >= 3);
        screen.setFilter("approved");
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 8000);
        // Without this check an empty list would pass the loop below unnoticed.
        QVERIFY(!screen.sessions().isEmpty());
        for (const CycSession& s : screen.sessions())
            QCOMPARE(s.status, QStringLiteral("approved"));

        // The dialog: a category count without its category stores nothing; a full count
        // forgets the category chosen before; notes of blanks are null.
        const QString branch = QString::fromLatin1(app::demoOutletId(1));
        const Rows branches { Json { { "id", branch.toStdString() }, { "name", "Outlet" } } };
        Json inserted;
        // The callback keeps the row the dialog reports after saving; its id is used to find the
        // stored row and to open the sheet.
        app::CycNewCountDialog form(branches, [&](Json row) { inserted = std::move(row); });
        const std::size_t before = app::DemoStore::tables().rows("cycle_count_sessions").size();
        form.setBranch(branch);
        form.setCountType("category");
        // No row is offered while the category is missing, so the save that follows has nothing to
        // insert and the table keeps its size.
        QVERIFY(!form.rowToInsert());
        testsupport::waitTask(form._save());
        QCOMPARE(app::DemoStore::tables().rows("cycle_count_sessions").size(), before);
        form.setCategory("Dairy");
        QCOMPARE(app::rowText(*form.rowToInsert(), "category_filter"), QStringLiteral("Dairy"));
        // Dairy is still set from the step before, so this change of type must clear it; the
        // stored null further down proves it.
        form.setCountType("full");
        form.setNotes("   ");
        testsupport::waitTask(form._save());
        QCOMPARE(app::DemoStore::tables().rows("cycle_count_sessions").size(), before + 1);
        const Json* row = cycTestRow("cycle_count_sessions", app::rowText(inserted, "id"));
        QVERIFY(row);
        QVERIFY(app::rowField(*row, "category_filter").is_null());
        QVERIFY(app::rowField(*row, "notes").is_null());
        QCOMPARE(app::rowText(*row, "status"), QStringLiteral("open"));

        // The sheet opened afterwards is the count just made, even while the filter
        // ("approved") hides it from the list.
        testsupport::waitTask(screen._onCreated(inserted));
        QVERIFY(screen.openDetail());
        QCOMPARE(screen.openDetail()->session().id, app::rowText(inserted, "id"));
        QCOMPARE(screen.openDetail()->session().branchId, branch);
        // The sheet is deleted here, while the screen that opened it and the demo backend still
        // exist.
        delete screen.openDetail();
    }

    void countedSubmittedApproved()
    {
        auto sheet = std::make_unique<app::CountDetailScreen>(cycTestSession(kCycOpenCount));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loading(), 8000);
        QVERIFY(sheet->lines().isEmpty());
        QCOMPARE(sheet->action(), app::CycAction::LoadItems);
        QCOMPARE(sheet->emptyText(), QStringLiteral("Tap \"Load Items\" to snapshot inventory"));
        // Loading copies the stock figures into lines and moves the count to counting, in the
        // sheet and in the table alike.
        testsupport::waitTask(sheet->_initLines());
        QCOMPARE(sheet->sessionStatus(), QStringLiteral("counting"));
        QVERIFY(sheet->lines().size() > 3);
        QCOMPARE(app::rowText(*cycTestRow("cycle_count_sessions", kCycOpenCount), "status"),
            QStringLiteral("counting"));
        // The lines are there but none is counted yet, so submitting is not offered.
        QCOMPARE(sheet->action(), app::CycAction::None);

        // Counted: the first line 1.5 short, the rest as the system holds them.
        const QList<CycLine> lines = sheet->lines();
        // Walks a list taken before the first save, so the system figures used here do not depend
        // on how the sheet updates its own lines. Only index 0 gets a difference.
        for (int i = 0; i < lines.size(); ++i)
            testsupport::waitTask(sheet->_saveLineQty(lines[i].id, lines[i].systemQty - (i == 0 ? 1.5 : 0)));
        const Json* first = cycTestRow("cycle_count_lines", lines[0].id);
        QCOMPARE(app::rowNumber(*first, "counted_qty"), lines[0].systemQty - 1.5);
        QVERIFY(!app::rowText(*first, "counted_at").isEmpty());
        const QStringList pills = sheet->pillTexts();
        // The first pill shows counted lines over all lines, the second the number of variances,
        // and the fourth the direction of the money sum.
        QCOMPARE(pills.at(0), QString::number(lines.size()) + "/" + QString::number(lines.size()));
        QCOMPARE(pills.at(1), QStringLiteral("1"));
        QCOMPARE(pills.at(3), QStringLiteral("Shortage"));
        QCOMPARE(sheet->action(), app::CycAction::Submit);
        sheet->setFilterKey("variance");
        QCOMPARE(sheet->_filtered().size(), 1);

        // A second sheet of the same count, still showing "counting", cannot submit it again.
        auto stale = std::make_unique<app::CountDetailScreen>(cycTestSession(kCycOpenCount));
        // This load must finish before the first sheet submits; only then does the second sheet
        // hold the outdated status the test needs.
        QTRY_VERIFY_WITH_TIMEOUT(!stale->loading(), 8000);
        testsupport::waitTask(sheet->_submitForReview());
        QCOMPARE(app::rowText(*cycTestRow("cycle_count_sessions", kCycOpenCount), "status"),
            QStringLiteral("review"));
        testsupport::waitTask(stale->_submitForReview());
        QVERIFY(stale->findChildren<QWidget*>().size() > 0); // still shown
        QCOMPARE(app::rowText(*cycTestRow("cycle_count_sessions", kCycOpenCount), "status"),
            QStringLiteral("review"));

        // Approval posts one adjustment for the one difference and closes the count.
        const QString product = QString::fromStdString(app::rowText(*first, "product_id").toStdString());
        // Taken before approval, so the later checks measure only what approval adds for this
        // product.
        const int movesBefore = cycTestCount("inventory_movements", "product_id", product);
        // A new sheet is made from the stored row, which now says review; that is what brings up
        // the approve action.
        auto review = std::make_unique<app::CountDetailScreen>(cycTestSession(kCycOpenCount));
        QTRY_VERIFY_WITH_TIMEOUT(!review->loading(), 8000);
        QCOMPARE(review->action(), app::CycAction::Approve);
        QString said;
        // Connected before approving, so the closing message cannot be missed.
        connect(review.get(), &app::CountDetailScreen::finished, this, [&](const QString& m) { said = m; });
        testsupport::waitTask(review->_approve(true));
        QCOMPARE(said, QStringLiteral("Approved — 1 adjustments posted"));
        QCOMPARE(app::rowText(*cycTestRow("cycle_count_sessions", kCycOpenCount), "status"),
            QStringLiteral("approved"));
        QCOMPARE(cycTestCount("inventory_movements", "product_id", product), movesBefore + 1);
        const Json* last = nullptr;
        // The loop has no early exit, so it ends on the last matching movement in table order,
        // even if the product had an earlier one with the same note.
        for (const Json& m : app::DemoStore::tables().rows("inventory_movements"))
            if (app::rowText(m, "product_id") == product
                && app::rowText(m, "notes") == QLatin1String("Cycle count"))
                last = &m;
        QVERIFY(last);
        const Json& posted = *last;
        // The movement carries the difference, counted less system, and not the counted quantity.
        QCOMPARE(app::rowNumber(posted, "qty"), -1.5);
        QCOMPARE(app::rowText(posted, "movement_type"), QStringLiteral("adjustment"));

        // An approved count is read-only and is not approved twice.
        auto done = std::make_unique<app::CountDetailScreen>(cycTestSession(kCycOpenCount));
        QTRY_VERIFY_WITH_TIMEOUT(!done->loading(), 8000);
        QCOMPARE(done->action(), app::CycAction::None);
        QVERIFY(app::cycLocked(done->sessionStatus()));
        // A second approval must leave the movements alone, otherwise the 1.5 would be taken off
        // stock twice.
        testsupport::waitTask(done->_approve(true));
        QCOMPARE(cycTestCount("inventory_movements", "product_id", product), movesBefore + 1);
    }

    void quantityDialogSaves()
    {
        QWidget host;
        host.resize(900, 700);
        auto* sheet = new app::CountDetailScreen(cycTestSession(kCycCountingCount), &host);
        sheet->resize(900, 700);
        host.show();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loading(), 8000);
        // A copy, so the system figure stays at hand for the Match System check after the sheet
        // has changed its own lines.
        const CycLine l = sheet->lines().front();
        sheet->_enterQty(l.id);
        QLineEdit* field = nullptr;
        // The dialog is looked for repeatedly, as it need not exist the moment the call returns.
        QTRY_VERIFY((field = host.findChild<QLineEdit*>("cycQtyField")) != nullptr);
        field->setText("1.2.3"); // refused: the dialog stays with the text
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(host.findChild<QLineEdit*>("cycQtyField"));
        field->setText("7.25");
        QTest::keyClick(field, Qt::Key_Return);
        // Return starts a save that ends later, so the table is polled; the next check makes sure
        // the sheet's own line follows as well.
        QTRY_COMPARE(app::rowNumber(*cycTestRow("cycle_count_lines", l.id), "counted_qty"), 7.25);
        QTRY_VERIFY(sheet->lines().front().countedQty == 7.25);
        // Once counted the row offers "Match System", which closes with the system figure.
        sheet->_enterQty(l.id);
        QPushButton* match = nullptr;
        QTRY_VERIFY((match = cycTestButton(host, "Match System")) != nullptr);
        QTest::mouseClick(match, Qt::LeftButton);
        QTRY_COMPARE(app::rowNumber(*cycTestRow("cycle_count_lines", l.id), "counted_qty"), l.systemQty);
        sheet->_enterQty(l.id);
        QPushButton* ok = nullptr;
        QTRY_VERIFY((ok = cycTestButton(host, "OK")) != nullptr);
        // The field is looked up only after OK is found, since the search for the button has by
        // then cleared away the earlier dialogs and their fields.
        host.findChild<QLineEdit*>("cycQtyField")->setText("9");
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_COMPARE(app::rowNumber(*cycTestRow("cycle_count_lines", l.id), "counted_qty"), 9.0);
    }

    void reviewStillTakesCounts()
    {
        app::CountDetailScreen sheet(cycTestSession(kCycReviewCount));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.loading(), 8000);
        QVERIFY(!sheet.lines().isEmpty());
        QCOMPARE(sheet.action(), app::CycAction::Approve);
        const CycLine l = sheet.lines().front();
        // Lines stay editable in review: a count 3 over is stored, and the action remains Approve
        // instead of falling back to Submit.
        testsupport::waitTask(sheet._saveLineQty(l.id, l.systemQty + 3));
        QCOMPARE(app::rowNumber(*cycTestRow("cycle_count_lines", l.id), "counted_qty"), l.systemQty + 3);
        QCOMPARE(sheet.action(), app::CycAction::Approve);
        // The seeded near-match (+0.0004) is no variance.
        bool nearMatch = false;
        for (const CycLine& line : sheet.lines())
            if (line.countedQty && std::abs(*line.countedQty - line.systemQty - 0.0004) < 1e-9)
                nearMatch = line.varStatus() == QLatin1String("match");
        QVERIFY(nearMatch);
    }
};

QUILLORA_TEST(TestCycleCount)
#include "test_cyclecount.moc"
