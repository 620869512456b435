/*
 * Tests the loyalty and marketing rules, first as plain functions and then through the loyalty
 * screen. The draft functions turn typed text into either a refusal message or a JSON row, and the
 * tests read a row's values only when there is no refusal. Sums and counts are taken over rows
 * whose numbers may be stored as strings. The tests that build a screen install the demo backend,
 * enter demo mode and wait for loading to end before they look at lists or open a sheet.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/crm/loyalty_screen.h"
#include "app/screens/crm/marketing_screen.h"
#include "app/theme/palette.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using app::Json;

class TestLoyalty : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    void cleanup()
    {
        // Several tests here never enter demo mode, so there is nothing to leave; when there is,
        // it is left before the backend is removed.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // Only active cards hold money still owed; a void or expired card's leftover does not
    // count, whatever the letter case of the status.
    void giftBalanceSumsActiveCards()
    {
        const app::Rows cards { Json::parse(R"({"status":"active","balance":1000})"),
            Json::parse(R"({"status":"Active","balance":"180.5"})"),
            Json::parse(R"({"status":"void","balance":250})"),
            Json::parse(R"({"status":"Expired","balance":300})"),
            Json::parse(R"({"status":"redeemed","balance":0})"), Json::parse(R"({"balance":99})") };
        // 1000 + 180.5: a balance stored as a string is added like a number, and the card with no
        // status is left out with its 99.
        QCOMPARE(app::loyaltyGiftBalance(cards), 1180.5);
        // 120 - 50 + 0 = 70: negative balances lower the total, and text that is no number counts
        // as 0 instead of failing the sum.
        QCOMPARE(app::loyaltyTotalPoints({ Json::parse(R"({"points_balance":"120"})"),
                     Json::parse(R"({"points_balance":-50})"), Json::parse(R"({"points_balance":"x"})") }),
            70.0);
    }

    void statusPills()
    {
        QCOMPARE(app::loyaltyStatusPill(QStringLiteral("Expired")).text, app::colmera::danger);
        QCOMPARE(app::loyaltyStatusPill(QStringLiteral("ACTIVE")).text, app::colmera::success);
        // A status outside the known set gets the muted colour, not an error.
        QCOMPARE(app::loyaltyStatusPill(QStringLiteral("frozen")).text, app::colmera::mutedText);
        QCOMPARE(app::loyaltyStatusPill(QStringLiteral("used")).ground, QColor(0xEF, 0xE7, 0xD8));
        // The amount is shown in whole pounds, 250.75 as 251, and a card with no initial value
        // gets no line at all.
        QCOMPARE(app::loyaltyInitialLine(250.75), QStringLiteral("of EGP 251"));
        QCOMPARE(app::loyaltyInitialLine(0), QString());
    }

    void accountDrafts_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<double>("written");
        QTest::newRow("empty points are 0") << "0100"
                                            << ""
                                            << "" << 0.0;
        // Points may be negative here, unlike a card value, which has to be above zero.
        QTest::newRow("negative accepted") << "0100"
                                           << "-50"
                                           << "" << -50.0;
        QTest::newRow("decimal") << "0100"
                                 << "12.5"
                                 << "" << 12.5;
        QTest::newRow("text refused") << "0100"
                                      << "abc"
                                      << "Enter a valid number of points" << 0.0;
        // A thousands separator is refused, not dropped, so 1,250 can be read neither as 1250 nor
        // as 1.25.
        QTest::newRow("grouped refused") << "0100"
                                         << "1,250"
                                         << "Enter a valid number of points" << 0.0;
        // A phone of spaces counts as missing, even though the points beside it are valid.
        QTest::newRow("no phone") << "  "
                                  << "10"
                                  << "Phone is required" << 0.0;
    }
    void accountDrafts()
    {
        QFETCH(QString, phone);
        QFETCH(QString, points);
        QFETCH(QString, refusal);
        QFETCH(double, written);
        const app::LoyaltyDraft d = app::loyaltyAccountDraft(phone, points, QStringLiteral(" "));
        QCOMPARE(d.refusal, refusal);
        if (refusal.isEmpty()) {
            QCOMPARE(d.row["points_balance"].get<double>(), written);
            // The tier passed in was a single space. A blank choice leaves the key out of the row
            // instead of storing an empty string.
            QVERIFY(!d.row.contains("tier"));
        }
    }

    void cardDrafts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("zero") << "G1"
                              << "0"
                              << "Enter a valid value";
        QTest::newRow("negative") << "G1"
                                  << "-5"
                                  << "Enter a valid value";
        QTest::newRow("text") << "G1"
                              << "abc"
                              << "Enter a valid value";
        // Both inputs are wrong here; the code is checked first, so its message is the one
        // returned.
        QTest::newRow("code first") << " "
                                    << "abc"
                                    << "Code is required";
        QTest::newRow("valid") << "G1"
                               << "250.75"
                               << "";
    }
    void cardDrafts()
    {
        QFETCH(QString, code);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        const app::LoyaltyDraft all = app::loyaltyCardDraft(code, value, QString(), std::nullopt);
        QCOMPARE(all.refusal, refusal);
        if (!refusal.isEmpty())
            return;
        // Only the valid case gets this far, so its 250.75 can be written out. A new card starts
        // with its balance equal to its initial value.
        QCOMPARE(all.row["initial_value"].get<double>(), 250.75);
        QCOMPARE(all.row["balance"].get<double>(), 250.75);
        QCOMPARE(all.row["status"], Json("active"));
        // No branch and no recipient mean no keys, so the inserted row says nothing about either;
        // the second draft below shows both keys, with the name trimmed.
        QVERIFY(!all.row.contains("branch_id"));
        QVERIFY(!all.row.contains("issued_to"));
        const app::LoyaltyDraft one
            = app::loyaltyCardDraft(code, value, QStringLiteral(" Mona "), QStringLiteral("b-1"));
        QCOMPARE(one.row["branch_id"], Json("b-1"));
        QCOMPARE(one.row["issued_to"], Json("Mona"));
    }

    // The sheets refuse a typed number under its field, with the reason of the field or
    // of the form's own rule; nothing is written and the text stays.
    void sheetsRefuseNumbersUnderTheField_data()
    {
        QTest::addColumn<bool>("card");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        // 0 is a complete number, so this refusal is the form's own rule, in the same words
        // loyaltyCardDraft uses. The other card rows expect a message about the typed text itself.
        QTest::newRow("card value zero") << true << "0"
                                         << "Enter a valid value";
        QTest::newRow("card value grouped") << true << "1,250"
                                            << "Use a point for decimals and no thousands separators";
        QTest::newRow("card value empty") << true << ""
                                          << "Enter a number";
        // loyaltyCardDraft would answer "Enter a valid value" for -5. The different reason
        // expected here shows that the field's own check comes before the form's rule.
        QTest::newRow("card value below zero") << true << "-5"
                                               << "Negative numbers are not allowed here";
        QTest::newRow("points with letters") << false << "12pts"
                                             << "Type digits, one decimal point and a leading minus only";
        // A lone minus could still become a valid number, so it is reported as unfinished, not as
        // a wrong character.
        QTest::newRow("points incomplete") << false << "-"
                                           << "Not a complete number";
    }
    void sheetsRefuseNumbersUnderTheField()
    {
        QFETCH(bool, card);
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        QWidget window;
        window.resize(900, 800);
        auto* s = new app::LoyaltyScreen(&window);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(!s->loading(), 8000);
        const char* table = card ? "gift_cards" : "loyalty_accounts";
        // Counted after loading and before the sheet opens, so the comparison at the end can only
        // differ through a save.
        const std::size_t before = app::DemoStore::tables().rows(table).size();
        QWidget* sheet = card ? s->_showAddCard() : s->_showAddAccount();
        // The first field is filled so that the number is the only thing left to refuse; a missing
        // code or phone would be reported instead.
        sheet->findChild<QLineEdit*>(QStringLiteral("field0"))->setText(QStringLiteral("G-77"));
        auto* number = sheet->findChild<app::NumberField*>();
        QVERIFY(number);
        number->setText(typed);
        // The results are checked right after the click without waiting, so the refusal has to be
        // set while the click is handled.
        sheet->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QCOMPARE(number->error(), reason);
        QCOMPARE(number->text(), typed);
        // The reason belongs under the field only; a snack bar as well would report the same
        // mistake twice.
        QVERIFY(!platform::ui::SnackBar::current(sheet));
        QCOMPARE(app::DemoStore::tables().rows(table).size(), before);
    }

    void loadsTheDemoLists()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::LoyaltyScreen s;
        QTRY_VERIFY_WITH_TIMEOUT(!s.loading(), 8000);
        QCOMPARE(int(s.accounts().size()), 22);
        QCOMPARE(int(s.cards().size()), 6);
        QCOMPARE(app::loyaltyGiftBalance(s.cards()), 1180.0);
        // The card tiles are looked for only after switching to tab 1.
        s.setTab(1);
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("cardTile")));
    }

    // Campaign values read leniently from rows; a draft without a segment or plan
    // writes neither key; a planned local 10:00 in Cairo (UTC+2 in March) is stored 08:00Z.
    void campaignRules()
    {
        QCOMPARE(app::marketingInt(Json("120")), qint64(120));
        // Fractions are cut off, not rounded: 12.7 gives 12. Text that is no number and null both
        // give 0.
        QCOMPARE(app::marketingInt(Json(12.7)), qint64(12));
        QCOMPARE(app::marketingInt(Json("many")), qint64(0));
        QCOMPARE(app::marketingInt(Json()), qint64(0));
        const app::Rows rows { Json::parse(R"({"status":"DRAFT","sent_count":"5"})"),
            Json::parse(R"({"status":"sent","sent_count":12.9})") };
        QCOMPARE(app::marketingDraftCount(rows), qint64(1));
        // 5 from a string plus 12.9 gives 17, not 18, because the fraction is dropped. The draft
        // count above also ignores letter case.
        QCOMPARE(app::marketingTotalSent(rows), qint64(17));
        QCOMPARE(app::marketingStatusColors(QStringLiteral("Sent")).first, app::colmera::success);
        QCOMPARE(
            app::marketingDraft(QStringLiteral("  "), "sms", {}, QStringLiteral("x"), std::nullopt).refusal,
            QStringLiteral("Name is required"));
        QCOMPARE(
            app::marketingDraft(QStringLiteral("A"), "sms", {}, QStringLiteral(" "), std::nullopt).refusal,
            QStringLiteral("Message body is required"));
        // The spaces around the name and body do not cause a refusal, while a segment made only of
        // spaces is treated as not chosen.
        const app::MarketingDraft plain = app::marketingDraft(
            QStringLiteral(" A "), "email", QStringLiteral(" "), QStringLiteral(" Hi "), std::nullopt);
        QVERIFY(!plain.row.contains("segment"));
        QVERIFY(!plain.row.contains("scheduled_for"));
        QCOMPARE(plain.row["status"], Json("draft"));
        // Built in the pinned clock's zone, not the zone of the machine running the test, so the
        // expected UTC text is the same everywhere.
        const QDateTime local(QDate(2026, 3, 12), QTime(10, 0), platform::clock().localZone());
        const app::MarketingDraft planned = app::marketingDraft(
            QStringLiteral("A"), "sms", QStringLiteral("VIP"), QStringLiteral("Hi"), local);
        QCOMPARE(planned.row["scheduled_for"], Json("2026-03-12T08:00:00.000Z"));
        // Reading the stored value back turns 08:00Z into 10:00 AM local time, so the user sees
        // the hour that was planned.
        QCOMPARE(
            *app::marketingFmtDate(planned.row["scheduled_for"]), QStringLiteral("12 Mar 2026, 10:00 AM"));
        // Text that is no date gives an empty optional, so callers must check the result before
        // dereferencing it as the line above does.
        QVERIFY(!app::marketingFmtDate(Json("later")));
    }
};

QUILLORA_TEST(TestLoyalty)
#include "test_loyalty.moc"
