/*
 * Checks the rules beneath the SMS and broadcast screens without building a widget or a backend:
 * part counting, credit estimates, parsing of wallets and records, gateway answers, checkout links
 * and guest filtering. Many checks are table-driven: a slot ending in _data fills rows, and Qt
 * Test runs the slot of the same name once per row. The clock is pinned before each test to 09:00
 * UTC on 10 March 2026, 11:00 in Cairo, and the ages and local times expected here are counted
 * from that moment.
 */
#include "app/screens/crm/customer_broadcast_screen.h"
#include "app/screens/more/broadcast_screen.h"
#include "app/screens/more/sms_screen.h"
#include "app/screens/more/sms_tabs.h"
#include "app/services/sms_wallet.h"
#include "app/utils/format.h"
#include "app/utils/values.h"
#include "platform/clock/clock.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"

#include <QTest>

using app::Json;
using app::Rows;

class TestSmsRules : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::pinDefaultClock(); }
    // Runs even after a failed check has left a test early, so the Arabic source set in
    // movementsAndPacks() cannot leak into the tests that follow.
    void cleanup() { app::setAppLanguageSource({}); }

    // --- counting

    void countLineAndParts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line");
        QTest::newRow("empty") << QString() << "0 chars · 0 SMS";
        QTest::newRow("five letters") << "Hello"
                                      << "5 chars · 1 SMS";
        // A single SMS holds 160 characters of the GSM alphabet. The next row adds one character
        // and tips the message into a second part.
        QTest::newRow("160 GSM") << QString(160, QLatin1Char('a')) << "160 chars · 1 SMS";
        QTest::newRow("161 GSM") << QString(161, QLatin1Char('a')) << "161 chars · 2 SMS";
        // The euro sign sits in the GSM extension table and takes two places: 159 + 2 = 161, over
        // the limit of 160. The character count still reads 160, so the two figures on the line
        // are worked out separately.
        QTest::newRow("160 with a euro sign")
            << QString(159, QLatin1Char('a')) + QStringLiteral("€") << "160 chars · 2 SMS";
        // Arabic letters are outside the GSM alphabet, so the message is sent as 16-bit text and a
        // single part holds only 70 characters.
        QTest::newRow("70 Arabic") << QString(70, QChar(0x0645)) << "70 chars · 1 SMS";
        QTest::newRow("71 Arabic") << QString(71, QChar(0x0645)) << "71 chars · 2 SMS";
        // The line counts the text as typed, blanks included.
        QTest::newRow("blanks count") << "  hi  "
                                      << "6 chars · 1 SMS";
    }
    void countLineAndParts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, line);
        QCOMPARE(app::smsComposeCountLine(typed), line);
    }

    void creditEstimates_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("phones");
        QTest::addColumn<qint64>("needed");
        // The estimate is parts times phones. A text of 161 GSM characters is two parts, so fifty
        // phones need 2 x 50 = 100 credits, and 71 Arabic letters to three phones need 2 x 3 = 6.
        QTest::newRow("one part to fifty") << "Hi" << qint64(50) << qint64(50);
        QTest::newRow("161 GSM to fifty") << QString(161, QLatin1Char('x')) << qint64(50) << qint64(100);
        QTest::newRow("71 Arabic to three") << QString(71, QChar(0x0628)) << qint64(3) << qint64(6);
        // No phones means no credits, although the message itself would fill one part.
        QTest::newRow("nobody") << "Hi" << qint64(0) << qint64(0);
    }
    void creditEstimates()
    {
        QFETCH(QString, message);
        QFETCH(qint64, phones);
        QFETCH(qint64, needed);
        QCOMPARE(app::cbcNeeded(message, phones), needed);
    }

    // --- the wallet

    void walletReadWithDefaults()
    {
        const app::SmsWallet none = app::SmsWallet::fromJson(Json::object());
        QCOMPARE(none.balance, 0);
        QCOMPARE(none.allowance, 0);
        QCOMPARE(none.usedMonth, 0);
        QVERIFY(none.history.empty());
        // One wallet with a different irregularity in each field. The fraction 12.9 is cut to 12
        // and not rounded to 13, the text "300" is read as a number, null becomes 0, and the bare
        // 7 in the history is dropped because it is not an object.
        const app::SmsWallet some = app::SmsWallet::fromJson(
            Json { { "balance", 12.9 }, { "allowance", "300" }, { "used_month", nullptr },
                { "history", Json::array({ Json { { "reason", "topup" } }, 7 }) } });
        QCOMPARE(some.balance, 12);
        QCOMPARE(some.allowance, 300);
        QCOMPARE(some.usedMonth, 0);
        QCOMPARE(some.history.size(), std::size_t(1));
        // A list in place of the wallet object gives the zero defaults and does not throw.
        QCOMPARE(app::SmsWallet::fromJson(Json::array()).balance, 0);
    }

    void reasonLabels_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("label");
        QTest::newRow("allowance") << "monthly_allowance"
                                   << "Free monthly SMS";
        QTest::newRow("expired") << "allowance_expired"
                                 << "Unused free SMS expired";
        QTest::newRow("pack") << "stripe_pack"
                              << "SMS pack bought";
        // Two reasons share one label, so the label cannot be mapped back to the reason.
        QTest::newRow("grant") << "manual_grant"
                               << "Credits added";
        QTest::newRow("topup") << "topup"
                               << "Credits added";
        QTest::newRow("broadcast") << "broadcast"
                                   << "Broadcast";
        QTest::newRow("report") << "scheduled_report"
                                << "Scheduled report";
        // An unknown reason and a missing one both end in the general label, so a new kind of
        // ledger entry still gets some text.
        QTest::newRow("other") << "refund"
                               << "SMS sent";
        QTest::newRow("missing") << QString() << "SMS sent";
    }
    void reasonLabels()
    {
        QFETCH(QString, reason);
        QFETCH(QString, label);
        QCOMPARE(app::smsReasonLabel(reason), label);
    }

    void movementsAndPacks()
    {
        // Only a gain gets an added plus sign. A loss carries its own minus, and a missing delta
        // reads as a plain 0.
        QCOMPARE(app::smsDeltaText(Json { { "delta", 500 } }), QStringLiteral("+500"));
        QCOMPARE(app::smsDeltaText(Json { { "delta", -3 } }), QStringLiteral("-3"));
        QCOMPARE(app::smsDeltaText(Json::object()), QStringLiteral("0"));
        QCOMPARE(app::smsDeltaText(Json { { "delta", 1500 } }), QStringLiteral("+1,500"));
        QVERIFY(app::smsActivityTime(Json::object()).isEmpty());
        // A time that cannot be parsed gives an empty text, just as a missing one does.
        QVERIFY(app::smsActivityTime(Json { { "created_at", "yesterday" } }).isEmpty());
        // 10:15 UTC is 12:15 in Cairo (winter).
        QCOMPARE(app::smsActivityTime(Json { { "created_at", "2026-03-09T10:15:00Z" } }),
            QStringLiteral("9 Mar · 12:15"));

        const QList<app::SmsPack>& packs = app::smsPacks();
        QCOMPARE(packs.size(), 3);
        QStringList per;
        for (const app::SmsPack& p : packs)
            per << app::smsPackPerSms(p);
        // The price of one SMS is the pack price over its size, with two decimals: 2,750 / 5,000 =
        // 0.55 for the middle pack. The order of the packs matters, as they are compared by
        // position.
        QCOMPARE(per, (QStringList { "0.60", "0.55", "0.50" }));
        QCOMPARE(app::smsPackTitle(packs.at(1)), QStringLiteral("5,000 SMS"));
        // The space after EGP is a non-breaking one, so typing an ordinary space here would make
        // the comparison fail.
        QCOMPARE(app::smsPackPriceLine(packs.at(1)), QStringLiteral("EGP\u00A02,750 · 0.55 EGP per SMS"));
        // The language comes from a callback and takes effect when a line is worded, so the same
        // pack reads in Arabic without being rebuilt.
        app::setAppLanguageSource([] { return QStringLiteral("ar"); });
        QVERIFY(app::smsPackPriceLine(packs.at(1)).contains(QStringLiteral("0.55 ج.م ")));
    }

    // --- sending outcomes

    void deliveryAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("failed");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("status");
        QTest::newRow("all sent") << R"({"sent":5,"failed":0})" << qint64(5) << qint64(0) << true << "sent";
        // One message that went out is enough for the status "sent", whatever the number of
        // failures. Only a sent count of zero makes it "failed".
        QTest::newRow("partial") << R"({"sent":2,"failed":1})" << qint64(2) << qint64(1) << true << "sent";
        QTest::newRow("none went out")
            << R"({"sent":0,"failed":5})" << qint64(0) << qint64(5) << true << "failed";
        // A missing failed count is taken as 0. It is not worked out as 5 - 4 = 1 from the number
        // of phones.
        QTest::newRow("failed missing") << R"({"sent":4})" << qint64(4) << qint64(0) << true << "sent";
        // Without a numeric sent count nothing is known to have gone out: all failed.
        QTest::newRow("empty object") << "{}" << qint64(0) << qint64(5) << false << "failed";
        // Numeric text is not accepted as a count here, unlike the allowance in the wallet, so the
        // answer counts as unreadable.
        QTest::newRow("sent as text") << R"({"sent":"5"})" << qint64(0) << qint64(5) << false << "failed";
        QTest::newRow("a list") << "[1,2]" << qint64(0) << qint64(5) << false << "failed";
        QTest::newRow("a text") << R"("ok")" << qint64(0) << qint64(5) << false << "failed";
        QTest::newRow("null") << "null" << qint64(0) << qint64(5) << false << "failed";
    }
    void deliveryAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(qint64, sent);
        QFETCH(qint64, failed);
        QFETCH(bool, answered);
        QFETCH(QString, status);
        // The second argument is the number of phones the message was meant for. It becomes the
        // failed count when the answer gives no usable figures, which is where the 5 in the later
        // rows comes from.
        const app::SmsDelivery d = app::smsDeliveryOf(Json::parse(answer.toStdString()), 5);
        QCOMPARE(d.sent, sent);
        QCOMPARE(d.failed, failed);
        QCOMPARE(d.answered, answered);
        QCOMPARE(app::smsFinalStatus(d), status);
    }

    void refusalForWantOfCredits()
    {
        // This refusal is recognised by its error code. Nothing was sent, so the three phones
        // count as failed, while needed and balance are kept as JSON values for the message shown
        // to the user.
        const app::SmsDelivery d = app::smsDeliveryOf(
            Json { { "error", "insufficient_credits" }, { "needed", 30 }, { "balance", 4 } }, 3);
        QVERIFY(d.insufficient);
        QCOMPARE(d.failed, 3);
        QCOMPARE(d.sent, 0);
        QCOMPARE(d.needed, Json(30));
        QCOMPARE(d.balance, Json(4));
        // A different error code must not be reported as a lack of credits.
        QVERIFY(!app::smsDeliveryOf(Json { { "error", "other" } }, 3).insufficient);
    }

    void resultTexts()
    {
        // The part in brackets appears only when something failed; a send to nobody with no
        // failures stays short.
        QCOMPARE(app::smsStaffResultText(0, 0), QStringLiteral("Sent to 0 recipients"));
        QCOMPARE(app::smsStaffResultText(2, 1), QStringLiteral("Sent to 2 recipients (1 failed)"));
        QCOMPARE(app::cbcResultText(48, 2), QStringLiteral("Sent to 48 customers (2 failed)"));
        QCOMPARE(app::cbcResultText(0, 0), QStringLiteral("Sent to 0 customers"));
        // The closing hint is passed in by the caller, so the same wording can point to different
        // places for topping up.
        QCOMPARE(app::smsInsufficientText(Json(30), Json(4), QStringLiteral("Top up in the Credits tab.")),
            QStringLiteral("Not enough SMS credits: needs 30, you have 4. Top up in the Credits tab."));
        // The stamp is the local clock without a zone: 09:00 UTC is 11:00 in Cairo.
        QCOMPARE(app::smsLocalStamp(), QStringLiteral("2026-03-10T11:00:00.000"));
    }

    void recipientGating_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<bool>("ready");
        // Only the choice that belongs to the target type counts. All staff need neither a branch
        // nor a department.
        QTest::newRow("all staff") << "all_employees" << QString() << QString() << true;
        QTest::newRow("branch unchosen") << "branch" << QString() << QString() << false;
        QTest::newRow("branch chosen") << "branch"
                                       << "b1" << QString() << true;
        QTest::newRow("dept unchosen") << "department" << QString() << QString() << false;
        QTest::newRow("dept chosen") << "department" << QString() << "Kitchen" << true;
        // A branch left over from an earlier choice does not satisfy a department target, so stale
        // values cannot open the gate.
        QTest::newRow("a branch does not make a dept") << "department"
                                                       << "b1" << QString() << false;
    }
    void recipientGating()
    {
        QFETCH(QString, type);
        QFETCH(QString, branch);
        QFETCH(QString, dept);
        QFETCH(bool, ready);
        QCOMPARE(app::smsTargetReady(type, branch, dept), ready);
    }

    // --- credit packs

    void checkoutLinks_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("url");
        // An accepted link comes back unchanged, query included. In the other rows the result is
        // an empty QUrl, whose text is empty.
        QTest::newRow("https") << R"({"url":"https://pay.example.com/c/abc?x=1"})"
                               << "https://pay.example.com/c/abc?x=1";
        QTest::newRow("missing") << "{}" << QString();
        QTest::newRow("http") << R"({"url":"http://pay.example.com/c"})" << QString();
        // The raw string needs the extra x delimiter because its text contains a closing bracket
        // followed by a quote, which would end a plain raw literal too early.
        QTest::newRow("script") << R"x({"url":"javascript:alert(1)"})x" << QString();
        QTest::newRow("file") << R"({"url":"file:///etc/passwd"})" << QString();
        // A user part before the host is refused even over https, because the text ahead of the @
        // can be mistaken for the site's name.
        QTest::newRow("user name") << R"({"url":"https://me@pay.example.com/"})" << QString();
        QTest::newRow("not text") << R"({"url":42})" << QString();
        // The scheme is right but the host is empty, so checking the scheme alone would let this
        // through.
        QTest::newRow("no host") << R"({"url":"https:///path"})" << QString();
    }
    void checkoutLinks()
    {
        QFETCH(QString, answer);
        QFETCH(QString, url);
        QCOMPARE(app::smsCheckoutUrlOf(Json::parse(answer.toStdString())).toString(), url);
    }

    void checkoutBodyCarriesThePackAsText()
    {
        const Json body = app::smsCheckoutBody(5000, QStringLiteral("t-1"), QString());
        // The type is checked before the value is read, since 5000 as a number would not satisfy a
        // receiver that expects text.
        QVERIFY(body["pack"].is_string());
        QCOMPARE(QString::fromStdString(body["pack"].get<std::string>()), QStringLiteral("5000"));
        QCOMPARE(QString::fromStdString(body["kind"].get<std::string>()), QStringLiteral("sms_pack"));
        // An empty address is sent as null and not as an empty string; the next check shows a
        // filled one passed on as it is.
        QVERIFY(body["email"].is_null());
        QCOMPARE(QString::fromStdString(app::smsCheckoutBody(1000, "t", "a@b.c")["email"].get<std::string>()),
            QStringLiteral("a@b.c"));
    }

    // --- templates and history

    void templatesReadAndStored()
    {
        // A template may have a text in only one language. The null English text becomes an empty
        // optional, and the missing category is read as "general".
        const auto arabicOnly = app::SmsTemplate::fromMap(Json {
            { "id", "t1" }, { "name", "Uniform" }, { "message_en", nullptr }, { "message_ar", "نص" } });
        QVERIFY(arabicOnly);
        QCOMPARE(arabicOnly->category, QStringLiteral("general"));
        QVERIFY(!arabicOnly->messageEn);
        QCOMPARE(*arabicOnly->messageAr, QStringLiteral("نص"));
        QVERIFY(!app::SmsTemplate::fromMap(Json { { "id", 7 } }));

        // The name is trimmed before it is stored. A message of blanks counts as no message, so
        // both texts become null and no empty strings reach the table.
        const Json row
            = app::smsTemplateInsert(QStringLiteral("  Payday "), QStringLiteral("   "), QString(), "ops");
        QCOMPARE(QString::fromStdString(row["name"].get<std::string>()), QStringLiteral("Payday"));
        QVERIFY(row["message_en"].is_null());
        QVERIFY(row["message_ar"].is_null());
        QCOMPARE(QString::fromStdString(row["category"].get<std::string>()), QStringLiteral("ops"));
        // The default for writing differs from the one for reading: an empty category is stored as
        // "hr", while a row read without one shows "general".
        QCOMPARE(
            QString::fromStdString(app::smsTemplateInsert("n", "", "", "")["category"].get<std::string>()),
            QStringLiteral("hr"));
    }

    void historyRecords()
    {
        // An id and a creation time are enough for a record; the status falls back to "draft".
        // Further down, b3 has no creation time and yields nothing.
        const auto bare = app::SmsBroadcastRecord::fromMap(
            Json { { "id", "b1" }, { "created_at", "2026-03-09T10:15:00Z" } });
        QVERIFY(bare);
        QCOMPARE(bare->status, QStringLiteral("draft"));
        // Draft shares its colour with unknown statuses, so a status the colour table does not
        // know looks like a draft.
        QCOMPARE(app::smsStatusColor(bare->status), app::smsStatusColor(QStringLiteral("anything")));
        // Times are the device's local time: 10:15 UTC reads 12:15 PM in Cairo.
        QCOMPARE(app::smsHistoryTime(*bare), QStringLiteral("9 Mar · 12:15 PM"));
        // The sending time is preferred over the creation time once it is there. It has no zone
        // and is taken as local, so 13:40:05 reads 1:40 PM with no shift, whereas the creation
        // time ending in Z is moved by two hours.
        const auto sent = app::SmsBroadcastRecord::fromMap(Json { { "id", "b2" },
            { "created_at", "2026-03-09T10:15:00Z" }, { "sent_at", "2026-03-09T13:40:05" },
            { "sent_count", 3 }, { "recipient_count", 5 }, { "failed_count", 2 } });
        QVERIFY(sent);
        QCOMPARE(app::smsHistoryTime(*sent), QStringLiteral("9 Mar · 1:40 PM"));
        QCOMPARE(sent->sentCount, 3);
        QCOMPARE(sent->failedCount, 2);
        QVERIFY(!app::SmsBroadcastRecord::fromMap(Json { { "id", "b3" } }));
        QVERIFY(app::smsStatusColor("sent") != app::smsStatusColor("failed"));
        QVERIFY(app::smsStatusColor("sending") != app::smsStatusColor("draft"));
    }

    // --- the in-app broadcast

    void broadcastAges_data()
    {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("age");
        QTest::newRow("30 s") << "2026-03-10T08:59:30Z"
                              << "Just now";
        // Five minutes ahead of the pinned clock gives a negative age. It reads as new, which
        // covers a sender whose clock runs fast.
        QTest::newRow("future") << "2026-03-10T09:05:00Z"
                                << "Just now";
        QTest::newRow("5 min") << "2026-03-10T08:55:00Z"
                               << "5m";
        // Units are cut and not rounded: one second short of an hour is still 59 minutes.
        QTest::newRow("59 min 59 s") << "2026-03-10T08:00:01Z"
                                     << "59m";
        QTest::newRow("3 h") << "2026-03-10T06:00:00Z"
                             << "3h";
        // At two days the text is a date in day, month, year order without leading zeros, and no
        // longer an age.
        QTest::newRow("two days") << "2026-03-08T09:00:00Z"
                                  << "8/3/2026";
        // Local date: 23:30 UTC on the 7th is already the 8th in Cairo.
        QTest::newRow("local date") << "2026-03-07T23:30:00Z"
                                    << "8/3/2026";
        QTest::newRow("unreadable") << "soon" << QString();
    }
    void broadcastAges()
    {
        QFETCH(QString, createdAt);
        QFETCH(QString, age);
        // The current time is an argument, so the function reads no clock and the result depends
        // on its inputs alone.
        QCOMPARE(app::broadcastAge(createdAt, platform::clock().nowUtc()), age);
    }

    void broadcastSenderAndSeen()
    {
        QCOMPARE(app::broadcastSenderName(QString()), QStringLiteral("Owner"));
        QCOMPARE(app::broadcastSenderName(QStringLiteral("Mona")), QStringLiteral("Mona"));
        // Adding a reader keeps the order and never makes a duplicate. An empty id leaves the list
        // as it was, so an unknown user is not recorded.
        QCOMPARE(app::broadcastSeenWith({ "a" }, "b"), (QStringList { "a", "b" }));
        QCOMPARE(app::broadcastSeenWith({ "a" }, "a"), (QStringList { "a" }));
        QCOMPARE(app::broadcastSeenWith({ "a" }, QString()), (QStringList { "a" }));
    }

    // --- the guest broadcast

    void guestMatching()
    {
        // The first two guests share a phone once blanks are trimmed. The fourth and fifth have no
        // usable phone, and their spend of 999 would stand out in the sums. The last has a phone
        // but neither an area nor a brand.
        const Rows guests {
            Json { { "phone", " 0100 " }, { "area", " Maadi " }, { "last_brand", "Azure" },
                { "total_spend", 100 } },
            Json { { "phone", "0100" }, { "area", "Maadi" }, { "last_brand", "Coast" },
                { "total_spend", 50.5 } },
            Json { { "phone", "0111" }, { "area", "Zamalek" }, { "last_brand", "Azure" },
                { "total_spend", nullptr } },
            Json { { "phone", "   " }, { "area", "Zamalek" }, { "last_brand", "Azure" },
                { "total_spend", 999 } },
            Json { { "phone", nullptr }, { "area", "Dokki" }, { "total_spend", 999 } },
            Json { { "phone", "0122" }, { "area", nullptr }, { "last_brand", "  " } },
        };
        // Choices come from the whole guest list, trimmed, sorted and without blanks. Dokki is
        // offered although its only guest has no phone, which is why filtering by it finds nobody
        // further down.
        QCOMPARE(app::cbcDistinct(guests, "area"), (QStringList { "Dokki", "Maadi", "Zamalek" }));
        QCOMPARE(app::cbcDistinct(guests, "last_brand"), (QStringList { "Azure", "Coast" }));

        // An absent filter lets every value through, but a phone is still required: six guests
        // less two without one leaves four.
        const Rows all = app::cbcMatched(guests, std::nullopt, std::nullopt);
        QCOMPARE(all.size(), std::size_t(4));
        // The same phone counts once; both its rows count toward the spend.
        QCOMPARE(app::cbcPhones(all), (QStringList { "0100", "0111", "0122" }));
        // 100 + 50.5, with the null and the missing spend counted as 0. The text on the next line
        // shows whole pounds, so 150.5 reads 151.
        QCOMPARE(app::cbcSpend(all), 150.5);
        QCOMPARE(app::cbcSpendText(app::cbcSpend(all)), QStringLiteral("EGP 151"));

        const Rows maadi = app::cbcMatched(guests, QStringLiteral("Maadi"), std::nullopt);
        QCOMPARE(maadi.size(), std::size_t(2));
        QCOMPARE(app::cbcPhones(maadi), (QStringList { "0100" }));
        // Both filters must hold. Maadi has two guests, but only the second last used Coast, so
        // the spend is 50.5 although the phone is the same.
        const Rows both = app::cbcMatched(guests, QStringLiteral("Maadi"), QStringLiteral("Coast"));
        QCOMPARE(app::cbcPhones(both), (QStringList { "0100" }));
        QCOMPARE(app::cbcSpend(both), 50.5);
        QVERIFY(app::cbcMatched(guests, QStringLiteral("Dokki"), std::nullopt).empty());

        QCOMPARE(app::cbcAudienceLabel(std::nullopt, std::nullopt), QStringLiteral("Customers"));
        QCOMPARE(app::cbcAudienceLabel(QStringLiteral("Maadi"), QStringLiteral("Coast")),
            QStringLiteral("Customers · Maadi · Coast"));
        // A filter that is not set leaves no gap and no stray separator in the label.
        QCOMPARE(app::cbcAudienceLabel(std::nullopt, QStringLiteral("Coast")),
            QStringLiteral("Customers · Coast"));
    }
};

QUILLORA_TEST(TestSmsRules)
#include "test_sms_rules.moc"
