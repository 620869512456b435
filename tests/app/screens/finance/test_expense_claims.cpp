/*
 * Checks expense claims from three sides: totals and filters over plain rows, decisions on
 * existing claims, and the filing of a new one. The screen tests run in demo mode with preferences
 * held in memory, and wait for loading to end before they act. Results are read back from the demo
 * store's "expense_claims" table, so a message on screen is not taken as proof of a write. Refused
 * input must leave the number of rows there unchanged.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/finance/expense_claims_screen.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using app::ClaimSheet;
using app::ExpenseClaimsScreen;
using app::Json;

namespace {

QString claimSnack(QWidget* w)
{
    auto* snack = platform::ui::SnackBar::current(w);
    return snack ? snack->text() : QString();
}

// Returns null when no claim has this id. The tests call it again after each decision, so they see
// the stored status and not the screen's own copy.
const Json* claimStored(const QString& id)
{
    for (const Json& r : app::DemoStore::tables().rows("expense_claims"))
        if (app::rowText(r, "id") == id)
            return &r;
    return nullptr;
}

// Finds a claim that was just filed, whose id the test does not know.
const Json* claimByDescription(const QString& d)
{
    for (const Json& r : app::DemoStore::tables().rows("expense_claims"))
        if (app::rowText(r, "description") == d)
            return &r;
    return nullptr;
}

} // namespace

class TestExpenseClaims : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        testsupport::pinDefaultClock();
        platform::setPrefs(std::make_shared<platform::MemoryPreferenceStore>());
        testsupport::useDemoBackend();
        // Demo mode is entered last, once the clock, the preferences and the backend are in place;
        // cleanup undoes this in reverse, with demo mode left first.
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        platform::setPrefs(nullptr);
    }

    void totalsAndFilter()
    {
        const app::Rows claims { Json { { "status", "pending" }, { "amount", 100 } },
            Json { { "status", "approved" }, { "amount", 40 } }, Json { { "amount", 999 } },
            Json { { "status", "rejected" }, { "amount", 5 } }, Json { { "status", "pending" } } };
        const app::ClaimTotals t = app::claimTotalsOf(claims);
        // The claim without an amount still counts as pending but adds 0, so there are two claims
        // worth 100. The 999 without a status goes into neither sum and shows up under All alone.
        QCOMPARE(t.pendingCount, 2);
        QCOMPARE(t.pending, 100.0);
        QCOMPARE(t.approved, 40.0);
        QCOMPARE(app::claimsFiltered(claims, QStringLiteral("All")).size(), std::size_t(5));
        QCOMPARE(app::claimsFiltered(claims, QStringLiteral("Pending")).size(), std::size_t(2));
        QCOMPARE(app::claimsFiltered(claims, QStringLiteral("Rejected")).size(), std::size_t(1));
        QCOMPARE(
            app::claimStatusColor(QStringLiteral("paid")), app::claimStatusColor(QStringLiteral("rejected")));
    }

    void approveOnceThenAlreadyDecided()
    {
        ExpenseClaimsScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        QVERIFY(s.isApprover());
        QString id;
        // The first pending claim: its card is among those made at once.
        for (const Json& c : s.claims())
            if (id.isEmpty() && app::rowText(c, "status") == QLatin1String("pending"))
                id = app::rowText(c, "id");
        QVERIFY(!id.isEmpty());
        QVERIFY(s.findChild<QPushButton*>(QStringLiteral("approve_") + id));
        // The approval is checked in the store first and then on screen, where the button goes
        // once the list is rebuilt, hence the retry.
        testsupport::waitTask(s._updateStatus(id, QStringLiteral("approved")));
        QCOMPARE(app::rowText(*claimStored(id), "status"), QStringLiteral("approved"));
        QTRY_VERIFY(!s.findChild<QPushButton*>(QStringLiteral("approve_") + id));
        // The claim is no longer pending, so the second decision is turned down: the stored status
        // stays approved and the snack bar gives the reason.
        testsupport::waitTask(s._updateStatus(id, QStringLiteral("rejected")));
        QCOMPARE(app::rowText(*claimStored(id), "status"), QStringLiteral("approved"));
        QCOMPARE(claimSnack(&s), QStringLiteral("Already decided"));

        // A claim without a status is offered as pending and can be decided once.
        QString bare;
        // Keeps the last claim found without a status; the check after the loop fails if the demo
        // data has none.
        for (const Json& c : s.claims())
            if (app::rowField(c, "status").is_null())
                bare = app::rowText(c, "id");
        QVERIFY(!bare.isEmpty());
        testsupport::waitTask(s._updateStatus(bare, QStringLiteral("rejected")));
        QCOMPARE(app::rowText(*claimStored(bare), "status"), QStringLiteral("rejected"));
    }

    void gmSeesNoDecisions()
    {
        // The role is written to the preferences after init has entered demo mode, and loadLocal
        // makes the app state read it again. Both must come before the screen is built, so that it
        // starts out as seen by this role.
        platform::prefs().setString(app::AppState::Keys::role, QStringLiteral("gm"));
        app::AppState::instance().loadLocal();
        ExpenseClaimsScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        QVERIFY(!s.isApprover());
        // The pattern matches the approve button of whichever claim, so one left on a single card
        // would fail the test.
        QVERIFY(s.findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^approve_"))).isEmpty());
    }

    // Takes one sheet through its refusals and then files it. The row count from before the sheet
    // opens is the measure for all of them.
    void filing()
    {
        ExpenseClaimsScreen s;
        s.resize(900, 800);
        s.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 5000);
        QVERIFY(!s.employees().empty());
        const std::size_t before = app::DemoStore::tables().rows("expense_claims").size();
        ClaimSheet* sheet = s._addClaim();
        // Amount and description are valid here, which leaves the missing employee as the reason
        // for the first refusal.
        sheet->amountField()->setText(QStringLiteral("120"));
        sheet->descriptionField()->setText(QStringLiteral("  Uber to supplier "));
        testsupport::waitTask(sheet->submit()); // no employee chosen
        QCOMPARE(app::DemoStore::tables().rows("expense_claims").size(), before);
        // From here on the amount is what gets refused. A snack bar still open from the submit
        // above is closed first, or the emptiness check in the loop would see that one.
        sheet->employeePicker()->setCurrentIndex(1);
        // Each refusal says why under the amount field, not in a snack bar.
        if (auto* earlier = platform::ui::SnackBar::current(sheet))
            earlier->close();
        const QList<QPair<QString, QString>> refused { { "0", "Enter a valid amount" },
            { "-3", "Negative numbers are not allowed here" },
            { "abc", "Type digits and one decimal point only" },
            { "1,200", "Use a point for decimals and no thousands separators" } };
        // The same sheet is used for each bad amount, so the error under the field has to change
        // with every submit and not keep the earlier reason.
        for (const auto& [bad, reason] : refused) {
            sheet->amountField()->setText(bad);
            testsupport::waitTask(sheet->submit());
            QCOMPARE(app::DemoStore::tables().rows("expense_claims").size(), before);
            QCOMPARE(sheet->amountBox()->error(), reason);
            QVERIFY(claimSnack(sheet).isEmpty());
        }
        sheet->amountField()->setText(QStringLiteral("120"));
        sheet->categoryPicker()->setCurrentText(QStringLiteral("Food"));
        // A double tap: the second submit starts before the first has been waited for. One of them
        // must do nothing, so the count goes up by exactly one.
        auto first = sheet->submit();
        auto second = sheet->submit();
        testsupport::waitTask(std::move(second));
        testsupport::waitTask(std::move(first));
        QCOMPARE(app::DemoStore::tables().rows("expense_claims").size(), before + 1);
        // The description was typed with spaces around it, and finding it by the bare text shows
        // that it is trimmed before it is stored.
        const Json* row = claimByDescription(QStringLiteral("Uber to supplier"));
        QVERIFY(row);
        QCOMPARE(app::rowText(*row, "status"), QStringLiteral("pending"));
        QCOMPARE(app::rowText(*row, "category"), QStringLiteral("Food"));
        QCOMPARE(app::rowNumber(*row, "amount"), 120.0);
        QVERIFY(app::rowField(*row, "branch_id").is_null()); // All Branches
    }
};

QUILLORA_TEST(TestExpenseClaims)
#include "test_expense_claims.moc"
