/*
 * Checks the fixed asset register from the arithmetic up to the screen: accumulated depreciation,
 * badges and money texts, the draft made from typed input, the new-asset sheet and the net book
 * value. The helper tests call functions on rows built here. The screen tests enter demo mode
 * first and, where they need their own figures, change the demo store before the screen is
 * constructed, since the screen loads from it. Data rows drive the cases in which rounding or the
 * choice of source matters.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/accounting/fixed_asset_screen.h"
#include "app/utils/format.h"
#include "app/utils/format_accounting.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "app/theme/palette.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

using app::Json;
using app::Rows;

namespace {

// Builds entries of 500 each for asset a1, oldest first, with the given book values. A last entry
// of another asset is added; if it were taken for a1, its amount of 9000 or its book value of 1
// would spoil the result.
Rows fixedAssetEntries(const QList<Json>& bookValues)
{
    Rows out;
    for (const Json& b : bookValues)
        out.push_back(Json { { "asset_id", "a1" }, { "amount", 500 }, { "book_value", b } });
    out.push_back(Json { { "asset_id", "other" }, { "amount", 9000 }, { "book_value", 1 } });
    return out;
}

} // namespace

class TestFixedAssets : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // badgesAndMoney installs an Arabic source that would otherwise stay in force and break
        // the English texts other tests expect.
        app::setAppLanguageSource({});
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // The cost is 10,000 throughout. The latest usable book value decides, and the amounts are
    // summed only where none is usable.
    void accumulated_data()
    {
        QTest::addColumn<Rows>("entries");
        QTest::addColumn<double>("accumulated");
        QTest::newRow("cost less the last book value")
            << fixedAssetEntries({ Json(9500), Json(9000), Json(8500) }) << 1500.0;
        QTest::newRow("no book values: the amounts")
            << fixedAssetEntries({ Json(nullptr), Json(nullptr), Json(nullptr) }) << 1500.0;
        // A book value of 12,000 exceeds the cost and would make the depreciation negative, so 2 ×
        // 500 is used.
        QTest::newRow("book value above cost: the amounts")
            << fixedAssetEntries({ Json(9500), Json(12000) }) << 1000.0;
        // Tells the two sources apart: the earlier book value gives 10,000 − 9,000 = 1,000, while
        // the amounts would give 1,500.
        QTest::newRow("latest without book value: the earlier one")
            << fixedAssetEntries({ Json(9500), Json(9000), Json(nullptr) }) << 1000.0;
        QTest::newRow("no entries") << Rows {} << 0.0;
        // A book value of 0 is a real value, not a missing one: the full 10,000 is accumulated
        // although the entry's amount is 500.
        QTest::newRow("fully depreciated") << fixedAssetEntries({ Json(0) }) << 10000.0;
    }
    void accumulated()
    {
        QFETCH(Rows, entries);
        QFETCH(double, accumulated);
        QCOMPARE(app::fixedAssetAccumulated(entries, "a1", 10000), accumulated);
    }

    void badgesAndMoney()
    {
        QCOMPARE(app::fixedAssetBadge("DISPOSED").text, QStringLiteral("Disposed"));
        QCOMPARE(app::fixedAssetBadge("fully_depreciated").text, QStringLiteral("Fully Depreciated"));
        // A status without a badge of its own falls back to Active, but an empty status gives no
        // text.
        QCOMPARE(app::fixedAssetBadge("under_repair").text, QStringLiteral("Active"));
        QVERIFY(app::fixedAssetBadge(QString()).text.isEmpty());
        QCOMPARE(app::fmtLedgerMoney(85000), QStringLiteral("EGP 85,000"));
        // Ledger money puts the minus after the currency.
        QCOMPARE(app::fmtLedgerMoney(-2500), QStringLiteral("EGP -2,500"));
        // In Arabic the currency text changes while the digits and the grouping comma stay. The
        // two parts are checked separately, which leaves their order open.
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        QVERIFY(app::fmtLedgerMoney(85000).contains(QStringLiteral("ج.م")));
        QVERIFY(app::fmtLedgerMoney(85000).contains(QStringLiteral("85,000")));
    }

    // Each row gives the first refusal expected for its input.
    void typedInputs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("salvage");
        QTest::addColumn<QString>("life");
        QTest::addColumn<QString>("refusal");
        // The grouped cost is wrong here too, so this row also fixes the order: the name is
        // checked before the cost.
        QTest::newRow("blank name") << "  "
                                    << "1,250"
                                    << ""
                                    << "60"
                                    << "Enter an asset name";
        QTest::newRow("zero cost") << "Oven"
                                   << "0"
                                   << ""
                                   << "60"
                                   << "Enter the acquisition cost";
        QTest::newRow("negative cost") << "Oven"
                                       << "-5"
                                       << ""
                                       << "60"
                                       << "Enter the acquisition cost";
        QTest::newRow("grouped cost") << "Oven"
                                      << "1,250"
                                      << ""
                                      << "60"
                                      << "Enter the acquisition cost";
        QTest::newRow("grouped salvage") << "Oven"
                                         << "1250"
                                         << "1,0"
                                         << "60"
                                         << "Enter a salvage value from 0 up to the cost";
        QTest::newRow("negative salvage") << "Oven"
                                          << "1250"
                                          << "-1"
                                          << "60"
                                          << "Enter a salvage value from 0 up to the cost";
        QTest::newRow("decimal life") << "Oven"
                                      << "1250"
                                      << ""
                                      << "60.5"
                                      << "Enter the useful life in whole months, like 60";
        QTest::newRow("no life") << "Oven"
                                 << "1250"
                                 << ""
                                 << ""
                                 << "Enter the useful life in whole months, like 60";
        QTest::newRow("zero life") << "Oven"
                                   << "1250"
                                   << ""
                                   << "0"
                                   << "Enter the useful life in whole months, like 60";
        // Spaces around the name and the life are dropped, and an empty salvage value is accepted.
        QTest::newRow("fine") << " Oven "
                              << "1250.5"
                              << ""
                              << " 48 "
                              << "";
    }
    void typedInputs()
    {
        QFETCH(QString, name);
        QFETCH(QString, cost);
        QFETCH(QString, salvage);
        QFETCH(QString, life);
        QFETCH(QString, refusal);
        const app::FixedAssetDraft d
            = app::fixedAssetDraft(name, "  ", cost, salvage, life, QDate(2025, 3, 5), std::nullopt);
        QCOMPARE(d.refusal, refusal);
        // A draft has a row exactly when it has no refusal.
        QCOMPARE(bool(d.row), refusal.isEmpty());
        if (!d.row)
            return;
        QCOMPARE(app::rowText(*d.row, "name"), QStringLiteral("Oven"));
        // A category of blanks is stored as null, while the empty salvage value below becomes 0.
        QVERIFY(app::rowField(*d.row, "category").is_null());
        QCOMPARE(app::rowNumber(*d.row, "cost"), 1250.5);
        QCOMPARE(app::rowNumber(*d.row, "salvage_value"), 0.0);
        QCOMPARE(app::rowNumber(*d.row, "useful_life_months"), 48.0);
        QCOMPARE(app::rowText(*d.row, "acquire_date"), QStringLiteral("2025-03-05"));
        QCOMPARE(app::rowText(*d.row, "method"), QStringLiteral("straight_line"));
        // Without a branch the key is left out of the row altogether, not set to null.
        QVERIFY(!d.row->contains("branch_id"));
    }

    // The new-asset sheet refuses cost, salvage and life under their own fields, with no
    // snack bar over the button: nothing is written and the sheet keeps what was typed.
    void newAssetSheetRefusesUnderTheField_data()
    {
        // The field column is the index of the number field that must show the reason: 0 for cost,
        // 1 for salvage, 2 for life. Text that is not a plain number gets a reason about its
        // format, and a well-formed figure out of range gets the same sentence as in typedInputs.
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("salvage");
        QTest::addColumn<QString>("life");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("reason");
        QTest::newRow("grouped cost") << "12,000"
                                      << "0"
                                      << "60" << 0 << "Use a point for decimals and no thousands separators";
        QTest::newRow("zero cost") << "0"
                                   << ""
                                   << "60" << 0 << "Enter the acquisition cost";
        QTest::newRow("salvage above cost") << "1000"
                                            << "1500"
                                            << "60" << 1 << "Enter a salvage value from 0 up to the cost";
        QTest::newRow("letters in salvage") << "1000"
                                            << "5o"
                                            << "60" << 1 << "Type digits and one decimal point only";
        QTest::newRow("life in years") << "1000"
                                       << ""
                                       << "5.5" << 2 << "Whole numbers only";
        QTest::newRow("no life") << "1000"
                                 << ""
                                 << "0" << 2 << "Enter the useful life in whole months, like 60";
    }
    void newAssetSheetRefusesUnderTheField()
    {
        QFETCH(QString, cost);
        QFETCH(QString, salvage);
        QFETCH(QString, life);
        QFETCH(int, field);
        QFETCH(QString, reason);
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::FixedassetsScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        // Counted before the sheet opens, so that a refused draft which was written after all
        // would show.
        const std::size_t before = app::DemoStore::tables().rows("fixed_assets").size();
        s._openNewAssetSheet();
        auto* sheet = s.window()->findChild<QWidget*>(QStringLiteral("newAssetSheet"));
        QVERIFY(sheet);
        sheet->findChild<QLineEdit*>(QStringLiteral("assetName"))->setText(QStringLiteral("Mixer"));
        // findChildren returns the fields in the order of the child tree, so cost, salvage and
        // life must stay in that order in the sheet, or the indexes here and in the data rows
        // point at the wrong field.
        const auto fields = sheet->findChildren<app::NumberField*>();
        QCOMPARE(fields.size(), 3);
        const QStringList typed { cost, salvage, life };
        for (int i = 0; i < 3; ++i)
            fields[i]->setText(typed[i]);
        auto* create = sheet->findChild<QPushButton*>(QStringLiteral("createAsset"));
        QVERIFY(create);
        create->click();
        // One field alone may show an error, and the typed text must survive in all three.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(fields[i]->error(), i == field ? reason : QString());
            QCOMPARE(fields[i]->text(), typed[i]);
        }
        QVERIFY(!platform::ui::SnackBar::current(sheet));
        QCOMPARE(app::DemoStore::tables().rows("fixed_assets").size(), before);
    }

    // The NBV is cost minus accumulated, to the piastre: three entries of 333.40 on a cost
    // of 1,000.20 leave nothing (red), as does a last book value of 0; 0.30 left is green.
    void nbvInPiastres_data()
    {
        // In piastres the first case is 100,020 − 3 × 33,340 = 0.
        QTest::addColumn<double>("cost");
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<bool>("bookValues");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("green");
        const QList<double> thirds { 333.40, 333.40, 333.40 };
        QTest::newRow("1,000.20 less 3 × 333.40") << 1000.20 << thirds << false << "EGP 0" << false;
        // 100,020 − 99,990 leaves 30 piastres. The text rounds to "EGP 0" as before, so green is
        // the sole sign that something is left.
        QTest::newRow("0.30 left") << 1000.20 << QList<double> { 333.40, 333.40, 333.10 } << false << "EGP 0" << true;
        QTest::newRow("book value down to 0") << 1000.20 << thirds << true << "EGP 0" << false;
        QTest::newRow("no entries") << 1000.20 << QList<double> {} << false << "EGP 1,000" << true;
    }
    void nbvInPiastres()
    {
        QFETCH(double, cost);
        QFETCH(QList<double>, amounts);
        QFETCH(bool, bookValues);
        QFETCH(QString, shown);
        QFETCH(bool, green);
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        // Demo mode must be entered before this point and the screen built after it: the rows of
        // the demo data are replaced here, and the screen reads the tables when it loads.
        Rows& assets = app::DemoStore::tables().ensure("fixed_assets");
        Rows& entries = app::DemoStore::tables().ensure("depreciation_entries");
        // A single asset is left in the register, so the total must equal the value of its row.
        assets = { Json { { "id", "fa-x" }, { "tenant_id", "demo" }, { "name", "Oven" }, { "cost", cost },
            { "status", "active" }, { "created_at", "2026-01-01T08:00:00Z" } } };
        entries.clear();
        // The running book value is reduced in doubles and may end a hair away from 0, which the
        // screen must still treat as nothing left.
        double book = cost;
        int n = 0;
        for (double a : amounts) {
            book -= a;
            // Elements of a braced list are evaluated in order, so n is already raised when the
            // date is built: the first entry falls in 2026-02, the second in 2026-03. The
            // single-digit month holds for up to eight entries.
            entries.push_back(Json { { "id", "dep-x" + std::to_string(++n) }, { "tenant_id", "demo" },
                { "asset_id", "fa-x" }, { "amount", a }, { "book_value", bookValues ? Json(book) : Json(nullptr) },
                { "created_at", "2026-0" + std::to_string(n + 1) + "-01T02:00:00Z" } });
        }
        app::FixedassetsScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        auto* nbv = s.findChild<platform::ui::TextBlock*>(QStringLiteral("nbv"));
        QVERIFY(nbv);
        QCOMPARE(nbv->text(), shown);
        QCOMPARE(nbv->color(), green ? app::colmera::success : app::colmera::danger);
        // The second text block is another figure on the screen; with one asset it must read the
        // same as the first.
        QCOMPARE(s.findChild<platform::ui::TextBlock*>(QStringLiteral("netBookValue"))->text(), shown);
    }

    void demoRegister()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::FixedassetsScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QCOMPARE(int(s.assets().size()), 6);
        // The entries load as a part with its own status; the accumulated figures below mean
        // nothing unless that part arrived.
        QVERIFY(s.dataStatus().ok("depreciation"));
        // The expected sum is taken from the store, so a change to the demo costs does not break
        // this check.
        double gross = 0;
        for (const Json& a : app::DemoStore::tables().rows("fixed_assets"))
            gross += app::rowNumber(a, "cost");
        QCOMPARE(s.grossCost(), gross);
        // The straight line over the useful life ends at the salvage value.
        QCOMPARE(s._accumulated("fa-3", 96000), 90000.0);
        // 14 monthly entries of (485,000 − 35,000) ÷ 84.
        QCOMPARE(app::roundHalfAway(s._accumulated("fa-1", 485000), 2), app::roundHalfAway(14 * 5357.14, 2));
        // Nothing is accumulated for this asset, so the result is 0 and not its cost.
        QCOMPARE(s._accumulated("fa-6", 145000), 0.0);
        QVERIFY(!s._branchName(app::rowField(s.assets().front(), "branch_id")).isEmpty());
        // An unknown branch id gives empty text instead of the raw id.
        QVERIFY(s._branchName(Json("no-such-branch")).isEmpty());

        const app::FixedAssetDraft d
            = app::fixedAssetDraft("Mixer", "", "12000", "500", "60", QDate(2025, 1, 1), std::nullopt);
        // The row passes the draft check first, as _saveAsset is handed a finished row.
        QVERIFY(testsupport::waitTask(s._saveAsset(*d.row)));
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading() && int(s.assets().size()) == 7, 8000);
        // The new asset is expected at the front of the reloaded list. It has no entries yet, so
        // nothing is accumulated.
        QCOMPARE(s._accumulated(app::rowText(s.assets().front(), "id"), 12000), 0.0);
    }
};

QUILLORA_TEST(TestFixedAssets)
#include "test_fixed_assets.moc"
