/*
 * Runs the delivery screen, its voucher flows and its SMS tab against the demo data, and against a
 * loopback HTTP server where the requests themselves matter. Each test starts with a pinned clock
 * and demo mode switched on, builds its own screen and waits until loading has ended before it
 * reads anything. Actions are tasks: a test either waits for one at once, or holds it unfinished
 * to see what a second tap does meanwhile. Results are checked in the demo tables or the recorded
 * requests as well as in the widgets, which are found by their object names.
 */
#include "app/app_state.h"
#include "app/core/widgets/tappable.h"
#include "app/core/widgets/top_bar_frame.h"
#include "app/demo/demo_store.h"
#include "app/screens/operations/delivery_screen.h"
#include "app/screens/operations/delivery_sms.h"
#include "app/screens/operations/delivery_vouchers.h"
#include "app/utils/date_helpers.h"
#include "app/utils/values.h"
#include "app/core/widgets/number_field.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/text_block.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/platform/backend/backend_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_clock.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using app::DeliveryScreen;
using app::Json;
using app::Rows;

namespace {

// Encodes a real picture, because a redemption refuses bytes that are not a photo. The tests
// expect the stored proof to end in ".jpg" for it.
QByteArray dlvJpeg()
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    // The buffer has to be open for writing before the image is saved into it.
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG");
    return bytes;
}

// Counts in the demo table and not in the screen's own list, so a voucher is noticed even if the
// screen has not reloaded.
std::size_t dlvVoucherCount()
{
    return app::DemoStore::tables().rows("delivery_vouchers").size();
}

// Returns a pointer to the row itself, or nullptr when no voucher has the id. The tests look the
// voucher up again after a further redemption and do not keep an earlier pointer.
const Json* dlvVoucherById(const QString& id)
{
    for (const Json& v : app::DemoStore::tables().rows("delivery_vouchers"))
        if (app::rowText(v, "id") == id)
            return &v;
    return nullptr;
}

// Collects the texts of all text blocks with this object name. Comparing the result with a
// one-entry list also proves that there is just one such block.
QStringList dlvTexts(const QWidget* w, const char* name)
{
    QStringList out;
    for (const auto* t : w->findChildren<platform::ui::TextBlock*>(QString::fromLatin1(name)))
        out << t->text();
    return out;
}

} // namespace

class TestDeliveryScreen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and before each row of a table. Entering the demo is
    // awaited, so a screen built afterwards finds it already on.
    void init()
    {
        testsupport::pinDefaultClock();
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
    }
    // Runs after a failed test too. It leaves the demo only if that is still on, since a test may
    // have replaced the backend in the meantime.
    void cleanup()
    {
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
    }

    // The demo loads every list; a brand with several stores shows store chips, and
    // a store narrows the totals; a past day reads its own orders.
    void loadsOrdersStoresAndPastDay()
    {
        DeliveryScreen screen;
        screen.resize(1000, 800);
        // The wait keeps the event loop turning so that the loading tasks can finish. Reading the
        // lists earlier could find them empty.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
        QVERIFY(!screen.todayOrders().empty());
        QVERIFY(screen.latestOrders().size() > screen.todayOrders().size());
        QVERIFY(screen.customers().size() > 100);
        QVERIFY(screen.vouchers().size() >= 4);
        const app::DeliveryTotals all = screen._totals();
        // The count in the totals and the list of today's orders have to agree while no filter is
        // set.
        QCOMPARE(all.todayCount, qint64(screen.todayOrders().size()));

        screen._pickBrand(QStringLiteral("Azure Bistro"));
        const auto chips = screen.findChildren<QPushButton*>(QStringLiteral("storeChip"));
        QVERIFY(chips.size() >= 3); // "All stores" and the brand's stores
        // Picking a brand sets no store, so the first chip, "All stores", is the selected one.
        QVERIFY(chips.front()->property("selected").toBool());
        // The store of orders without one: the empty code.
        screen._pickStore(QString());
        const app::DeliveryTotals unassigned = screen._totals();
        QCOMPARE(unassigned.todayCount, 1);
        // The single card matches the count of 1. Cards of the previous filter must no longer be
        // children of the screen, or they would be counted here too.
        QCOMPARE(screen.findChildren<QWidget*>(QStringLiteral("orderCard")).size(), 1);
        QVERIFY(screen.findChild<app::AppTopBar*>(QStringLiteral("deliveryTopBar")) != nullptr);
        screen._pickBrand(QStringLiteral("Coast Café"));
        // The store code has to be unset and not merely empty, because an empty code would filter
        // for orders without a store.
        QVERIFY(!screen.filter().storeCode);

        screen.setTab(DeliveryScreen::HistoryTab);
        // Yesterday is taken from the Cairo business day, not from the machine's date, so it is
        // the same day the orders are filed under.
        const QDate yesterday = QDate::fromString(app::cairoBusinessDaysAgo(1), Qt::ISODate);
        testsupport::waitTask(screen._showHistDay(yesterday));
        QVERIFY(!screen.histOrders().empty());
        for (const Json& o : screen.histOrders())
            QCOMPARE(app::rowText(o, "order_date"), yesterday.toString(Qt::ISODate));
        QCOMPARE(dlvTexts(&screen, "dayBarText"), QStringList { app::dlvFmtDay(yesterday) });
        // A search with no hits names the search, not the day.
        screen.setSearch(QStringLiteral("zzz"));
        QCOMPARE(dlvTexts(&screen, "emptyText"), QStringList { QStringLiteral("No orders match \"zzz\"") });
        screen._clearHistDate();
        QVERIFY(!screen.histDate());
    }

    // A voucher is redeemed once: the second redemption finds no active row.
    void redeemOnceThenRefused()
    {
        DeliveryScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
        const QString id = QStringLiteral("dlv-voucher-open");
        // The second photo is optional and left out here, so further down the voucher must not
        // have a cheque_photo_url at all, not even an empty one.
        QVERIFY(testsupport::waitTask(app::dlvRedeemVoucher(id, dlvJpeg(), std::nullopt)));
        const Json* v = dlvVoucherById(id);
        QVERIFY(v);
        QCOMPARE(app::rowText(*v, "status"), QStringLiteral("redeemed"));
        const QString proof = app::rowText(*v, "voucher_photo_url");
        QVERIFY(proof.startsWith(QStringLiteral("v_") + id + QLatin1Char('_')));
        QVERIFY(proof.endsWith(QStringLiteral(".jpg")));
        QVERIFY(!v->contains("cheque_photo_url"));
        // The refused attempt brings a cheque photo on purpose. If it wrote anything, a new proof
        // name or a cheque column would show up in the two checks that follow.
        QVERIFY(!testsupport::waitTask(app::dlvRedeemVoucher(id, dlvJpeg(), dlvJpeg())));
        QCOMPARE(app::rowText(*dlvVoucherById(id), "voucher_photo_url"), proof);
        QVERIFY(!dlvVoucherById(id)->contains("cheque_photo_url"));
        // Bytes that are no photo are refused before anything is written.
        QVERIFY_THROWS_EXCEPTION(std::exception,
            testsupport::waitTask(
                app::dlvRedeemVoucher(QStringLiteral("dlv-voucher-expired"), "not an image", {})));
        // Unreadable bytes throw, while a voucher that is already used answers false. The status
        // is read from the table to show that the voucher can still be redeemed.
        QCOMPARE(app::rowText(*dlvVoucherById(QStringLiteral("dlv-voucher-expired")), "status"),
            QStringLiteral("active"));
    }

    // Creating through the demo: the created voucher comes back with its token and
    // shows first in the reloaded list; its SMS is refused without a phone.
    void createAndSendVoucher()
    {
        DeliveryScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
        const std::size_t before = dlvVoucherCount();
        // Just the brand, name and phone are set; the other fields of the draft keep their
        // defaults.
        app::DeliveryVoucherDraft d;
        d.brand = QStringLiteral("Azure Bistro");
        d.guestName = QStringLiteral("Mona Adel");
        d.guestPhone = QStringLiteral("+201001112223");
        const std::optional<Json> row = testsupport::waitTask(screen.voucherFlows()->_createVoucher(d));
        QVERIFY(row);
        QCOMPARE(dlvVoucherCount(), before + 1);
        QVERIFY(!app::rowText(*row, "token").isEmpty());
        // The list has been reloaded by the time the creating task ends, so no further wait is
        // needed before looking at its first entry.
        QCOMPARE(app::rowText(screen.vouchers().front(), "id"), app::rowText(*row, "id"));
        // The token is compared as it stands, which holds as long as it has no characters that the
        // link would percent-encode.
        QVERIFY(app::dlvVoucherSmsText(*row).contains(QStringLiteral("token=") + app::rowText(*row, "token")));
        QVERIFY(testsupport::waitTask(screen.voucherFlows()->_sendVoucherSms(*row)));
        // Works on a copy, so the stored voucher keeps its phone. A phone of blanks counts as
        // none.
        Json noPhone = *row;
        noPhone["guest_phone"] = " ";
        QVERIFY(!testsupport::waitTask(screen.voucherFlows()->_sendVoucherSms(noPhone)));
    }

    // On a backend that answers later: a second tap while the first insert, voucher SMS
    // or broadcast is in flight sends nothing more.
    void secondTapWhileInFlight()
    {
        // Declared before the screen and therefore destroyed after it, so the server is there for
        // as long as the screen can send requests.
        testsupport::LoopbackHttpServer server;
        int inserts = 0, sms = 0;
        // Counts voucher inserts and SMS calls separately. Any other request gets an empty array,
        // so the screen finishes loading with empty lists.
        server.setHandler([&](const testsupport::RecordedRequest& r) {
            if (r.path == QLatin1String("/rest/v1/delivery_vouchers") && r.method == "POST") {
                ++inserts;
                return testsupport::ScriptedResponse::json(201,
                    R"([{"id":"v9","token":"tok9","brand":"A","guest_name":"Mona","guest_phone":"0100123456",)"
                    R"("discount_pct":20,"scope":"food","status":"active","expires_at":null}])");
            }
            if (r.path == QLatin1String("/functions/v1/notify-sms")) {
                ++sms;
                return testsupport::ScriptedResponse::json(200, R"({"sent":1})");
            }
            return testsupport::ScriptedResponse::json(200, "[]");
        });
        // The demo backend has to go first, because the point of this test is a backend whose
        // answers arrive later, over a real connection.
        testsupport::leaveDemoBackend();
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        // The session store begins empty, so the client starts without a saved session.
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        // The voucher SMS contains a link, and a link is built from an https page only. Without
        // this address the voucher SMS below could not go out.
        qputenv("QUILLORA_PAGES_VOUCHER", "https://web.example/voucher");
        DeliveryScreen screen;
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
        app::DeliveryVoucherDraft d;
        d.guestName = QStringLiteral("Mona");
        // The task is kept and not awaited. It has already run up to its request, which is why
        // creating() is true on the next line and the second call comes back with nothing.
        auto first = screen.voucherFlows()->_createVoucher(d);
        QVERIFY(screen.voucherFlows()->creating());
        QVERIFY(!testsupport::waitTask(screen.voucherFlows()->_createVoucher(d)));
        const std::optional<Json> row = testsupport::waitTask(std::move(first));
        QVERIFY(row);
        // Counted on the server, so this proves that the second call sent no request, beyond its
        // having returned nothing.
        QCOMPARE(inserts, 1);

        // The same pattern for the voucher SMS: hold the first, see the second refused, then let
        // the first finish.
        auto a = screen.voucherFlows()->_sendVoucherSms(*row);
        QVERIFY(!testsupport::waitTask(screen.voucherFlows()->_sendVoucherSms(*row)));
        QVERIFY(testsupport::waitTask(std::move(a)));
        QCOMPARE(sms, 1);

        screen.setTab(DeliveryScreen::SmsTab);
        auto* tab = screen.findChild<app::DeliverySmsTab*>();
        // The server returned no customers, so the typed number is the one recipient of this
        // broadcast.
        tab->findChild<QLineEdit*>(QStringLiteral("extraNumbers"))->setText(QStringLiteral("0100123456"));
        tab->findChild<QPlainTextEdit*>(QStringLiteral("offerMessage"))
            ->setPlainText(QStringLiteral("2 for 1 today"));
        // The spy has to be in place before the sending starts, or the signal could be missed.
        QSignalSpy sent(tab, &app::DeliverySmsTab::sent);
        auto run = tab->_send();
        QVERIFY(tab->sending());
        testsupport::waitTask(tab->_send());
        testsupport::waitTask(std::move(run));
        // The count was 1 after the voucher SMS, so 2 means that one of the two taps on send
        // reached the server. The signal count agrees.
        QCOMPARE(sms, 2);
        QCOMPARE(sent.count(), 1);
        QVERIFY(sent.front().front().toBool());
        // A sent broadcast empties the form.
        QVERIFY(tab->findChild<QPlainTextEdit*>(QStringLiteral("offerMessage"))->toPlainText().isEmpty());
        // Cleared so that later tests do not inherit this page address.
        qunsetenv("QUILLORA_PAGES_VOUCHER");
    }

    // The SMS tab: filters keep the selection, a brand resets the branch, and a voucher
    // run creates one voucher per recipient, counting only those whose SMS went out.
    void smsAudienceAndVoucherRun()
    {
        DeliveryScreen screen;
        screen.resize(1000, 900);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
        screen.setTab(DeliveryScreen::SmsTab);
        auto* tab = screen.findChild<app::DeliverySmsTab*>();
        QVERIFY(tab);
        const app::DlvAudience all = tab->audience();
        // "All" and at least two brands are needed, because the steps below pick the entries at 1
        // and 2.
        QVERIFY(all.brands.size() >= 3);
        // Both phones come from the unfiltered list, so a later brand filter may hide them. They
        // have to stay selected all the same.
        const QString p1 = app::rowText(all.listed.at(0), "phone");
        const QString p2 = app::rowText(all.listed.at(1), "phone");
        tab->toggle(p1);
        tab->toggle(p2);
        tab->setBrandFilter(all.brands.at(1));
        // value(1) gives an empty text if the brand has no branches, where at(1) would go out of
        // range.
        tab->setBranchFilter(tab->audience().branches.value(1));
        // The branch chips depend on the brand, so a branch kept from the previous brand could
        // leave the list empty. It goes back to "All".
        tab->setBrandFilter(all.brands.at(2));
        QCOMPARE(tab->branchFilter(), QStringLiteral("All"));
        QCOMPARE(tab->selection(), (QStringList { p1, p2 }));

        tab->setVoucherMode(true);
        const std::size_t before = dlvVoucherCount();
        // The voucher's numbers are refused under their own fields: nothing is made and no
        // snack bar covers the tab.
        auto* discount = tab->findChild<QLineEdit*>(QStringLiteral("smsDiscount"));
        auto* days = tab->findChild<QLineEdit*>(QStringLiteral("smsDays"));
        // Each row breaks one of the two numbers and names the field that must show the reason:
        // zero, a comma, a fraction, and a whole number that is too large.
        const struct {
            const char* discount;
            const char* days;
            QLineEdit* refused;
            const char* reason;
        } refusals[] = {
            { "0", "14", discount, "Enter a discount %" },
            { "1,5", "14", discount, "Use a point for decimals and no thousands separators" },
            { "15", "7.5", days, "Whole numbers only" },
            { "15", "3651", days, "Enter the valid days as a whole number, e.g. 14" },
        };
        for (const auto& r : refusals) {
            discount->setText(QString::fromLatin1(r.discount));
            days->setText(QString::fromLatin1(r.days));
            testsupport::waitTask(tab->_send());
            QCOMPARE(dlvVoucherCount(), before);
            // The error text belongs to the NumberField that wraps the line edit, so it is reached
            // through the edit's parent.
            QCOMPARE(qobject_cast<app::NumberField*>(r.refused->parentWidget())->error(),
                QString::fromLatin1(r.reason));
            QVERIFY(!platform::ui::SnackBar::current(&screen));
        }
        // The last refusal left 3651 in the days field, so both fields get usable numbers again
        // before the real run.
        days->setText(QStringLiteral("14"));
        discount->setText(QStringLiteral("15"));
        // A typed number too short to dial: its voucher is made, its SMS fails.
        tab->findChild<QLineEdit*>(QStringLiteral("extraNumbers"))->setText(QStringLiteral(" 123 , ") + p1);
        QSignalSpy sent(tab, &app::DeliverySmsTab::sent);
        testsupport::waitTask(tab->_send());
        // Three vouchers for four entries: p1 and p2 are selected, 123 is typed, and the typed p1
        // is a repeat that gets no second voucher.
        QCOMPARE(dlvVoucherCount(), before + 3);
        // The signal reports the run as a whole, so it comes once and not once per voucher.
        QCOMPARE(sent.count(), 1);
        const Rows& rows = app::DemoStore::tables().rows("delivery_vouchers");
        const auto typedAt = std::find_if(rows.begin(), rows.end(),
            [](const Json& r) { return app::rowText(r, "guest_phone") == QLatin1String("123"); });
        QVERIFY(typedAt != rows.end());
        const Json& typed = *typedAt;
        // A typed number has no customer behind it, so its voucher is stored with an empty name.
        QCOMPARE(app::rowText(typed, "guest_name"), QString());
        QCOMPARE(app::rowText(typed, "status"), QStringLiteral("active")); // its SMS failed; it stays
        QCOMPARE(app::rowNumber(typed, "discount_pct"), 15.0);
    }

    // A tapped guest turns their own row and the counter, on and off again; the other
    // rows stay as they were made.
    void smsTapTurnsItsRow()
    {
        DeliveryScreen screen;
        screen.resize(1000, 900);
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
        screen.setTab(DeliveryScreen::SmsTab);
        auto* tab = screen.findChild<app::DeliverySmsTab*>();
        QVERIFY(tab);
        // The rows may appear after loading has ended, so they are waited for. Two are needed: one
        // to tap and one to watch.
        QTRY_VERIFY_WITH_TIMEOUT(tab->findChildren<QWidget*>(QStringLiteral("audienceRow")).size() >= 2, 5000);
        const QList<QWidget*> made = tab->findChildren<QWidget*>(QStringLiteral("audienceRow"));
        const QString phone = made.at(0)->property("phone").toString();
        // A QPointer turns null when its widget is destroyed. The check at the end uses that to
        // prove that the neighbouring row was not rebuilt by the taps.
        const QPointer<QWidget> other = made.at(1);
        for (const bool on : { true, false }) {
            tab->toggle(phone);
            // A widget given to deleteLater stays a child until the event loop deletes it. Sending
            // those events now removes a replaced row, so the search below cannot pick the old
            // one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QWidget* row = nullptr;
            // The row is looked up by phone on each pass and not kept, since a tap may swap the
            // widget for a new one.
            for (QWidget* r : tab->findChildren<QWidget*>(QStringLiteral("audienceRow")))
                row = r->property("phone").toString() == phone ? r : row;
            QVERIFY(row);
            QCOMPARE(row->property("selected").toBool(), on);
            QCOMPARE(row->findChild<QCheckBox*>()->isChecked(), on);
            const auto* counter = tab->findChild<platform::ui::TextBlock*>(QStringLiteral("audienceCounter"));
            QVERIFY2(counter->text().startsWith(QString::number(on ? 1 : 0) + QStringLiteral(" selected")),
                qPrintable(counter->text()));
            // The button to clear the selection exists only while something is selected, so the
            // test is whether it can be found at all.
            QCOMPARE(bool(tab->findChild<QPushButton*>(QStringLiteral("clearSelection"))), on);
        }
        QVERIFY(other);
    }

    // A voucher run without a usable voucher page makes no voucher at all and says what
    // is missing, instead of making each voucher and failing its SMS unseen.
    void voucherRunNeedsTheVoucherPage_data()
    {
        // Both addresses fail the https rule for voucher links, one through its scheme and the
        // other by being no address.
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("a plain http page") << QByteArray("http://web.example/voucher");
        QTest::newRow("no address") << QByteArray("not a page");
    }
    void voucherRunNeedsTheVoucherPage()
    {
        QFETCH(QByteArray, page);
        qputenv("QUILLORA_PAGES_VOUCHER", page);
        DeliveryScreen screen;
        screen.resize(1000, 900);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
        screen.setTab(DeliveryScreen::SmsTab);
        auto* tab = screen.findChild<app::DeliverySmsTab*>();
        QVERIFY(tab);
        tab->toggle(app::rowText(tab->audience().listed.at(0), "phone"));
        tab->setVoucherMode(true);
        tab->findChild<QLineEdit*>(QStringLiteral("smsDiscount"))->setText(QStringLiteral("15"));
        const std::size_t before = dlvVoucherCount();
        QSignalSpy sent(tab, &app::DeliverySmsTab::sent);
        testsupport::waitTask(tab->_send());
        // Unset before the comparisons, because a failed one leaves the test at once and would
        // pass the bad address on to later tests.
        qunsetenv("QUILLORA_PAGES_VOUCHER");
        QCOMPARE(dlvVoucherCount(), before);
        QCOMPARE(sent.count(), 1);
        // The run still reports its end, with false as the first argument, so a listener is not
        // left waiting.
        QVERIFY(!sent.front().front().toBool());
        // Unlike a wrong number, which is shown under its field, a missing page belongs to no
        // field and is reported in the snack bar.
        auto* bar = platform::ui::SnackBar::current(&screen);
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("Could not send: the voucher page address is not set up"));
        QCOMPARE(tab->selection().size(), 1); // the form keeps its recipients
    }

    // The guest picker lists at most 80, narrows by the typed text and gives back the
    // tapped guest; dismissing gives nothing.
    void guestPicker()
    {
        DeliveryScreen screen;
        screen.resize(1000, 800);
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
        // The sheet is already open when this call returns, and the task stays unfinished until a
        // guest is tapped or the sheet is dismissed.
        auto pick = screen._pickGuest();
        auto* sheet = screen.window()->findChild<QDialog*>(QStringLiteral("guestPicker"));
        QVERIFY(sheet);
        QCOMPARE(sheet->findChildren<QWidget*>(QStringLiteral("guestEntry")).size(), 80);
        const QString phone = app::rowText(screen.customers().at(3), "phone");
        // A complete phone number narrows the list to a single guest. The list may be rebuilt a
        // moment later, hence the repeated check.
        sheet->findChild<QLineEdit*>(QStringLiteral("guestSearch"))->setText(phone);
        QTRY_COMPARE(sheet->findChildren<QWidget*>(QStringLiteral("guestEntry")).size(), 1);
        // Space on an entry counts as a tap, and this is what lets the waiting task finish.
        QTest::keyClick(
            sheet->findChildren<core::Tappable*>(QStringLiteral("guestEntry")).front(), Qt::Key_Space);
        const std::optional<Json> chosen = testsupport::waitTask(std::move(pick));
        QVERIFY(chosen);
        QCOMPARE(app::rowText(*chosen, "phone"), phone);

        auto none = screen._pickGuest();
        auto* again = screen.window()->findChild<QDialog*>(QStringLiteral("guestPicker"));
        QTRY_VERIFY(again != nullptr);
        again = nullptr;
        // The first sheet may still be a child of the window after closing. The one to dismiss is
        // therefore picked by being visible, not by being found first.
        for (auto* d : screen.window()->findChildren<QDialog*>(QStringLiteral("guestPicker")))
            if (d->isVisible())
                again = d;
        QVERIFY(again);
        // Dismissing ends the task with an empty optional, which the caller can tell from a chosen
        // guest.
        again->reject();
        QVERIFY(!testsupport::waitTask(std::move(none)));
    }

    // "Pick guest" in the new-voucher form fills its name and phone from the chosen guest.
    void pickGuestFillsTheForm()
    {
        DeliveryScreen screen;
        screen.resize(1000, 800);
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.loading(), 5000);
        screen.voucherFlows()->startNewVoucher();
        auto* form = screen.window()->findChild<QDialog*>(QStringLiteral("newVoucherSheet"));
        QVERIFY(form);
        // Opens the picker while the form stays open, so two dialogs exist at once and are told
        // apart by name.
        form->findChild<QPushButton*>(QStringLiteral("pickGuest"))->click();
        auto* picker = screen.window()->findChild<QDialog*>(QStringLiteral("guestPicker"));
        QVERIFY(picker);
        // With no search typed, the entries follow the order of customers(), so entry 2 is the
        // guest at position 2.
        QTest::keyClick(picker->findChildren<core::Tappable*>(QStringLiteral("guestEntry")).at(2), Qt::Key_Space);
        const Json& guest = screen.customers().at(2);
        // The form is filled once the picker's task continues, which can be a little later, so the
        // name is waited for. The phone is then checked directly.
        QTRY_COMPARE(form->findChild<QLineEdit*>(QStringLiteral("guestName"))->text(), app::rowText(guest, "name"));
        QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("guestPhone"))->text(), app::rowText(guest, "phone"));
    }

    // The SMS request itself, on a loopback backend: always in English, with its reason.
    void notifySmsBody()
    {
        testsupport::LoopbackHttpServer server;
        server.setHandler([](const testsupport::RecordedRequest&) {
            return testsupport::ScriptedResponse::json(200, R"({"sent":2})");
        });
        platform::backend::BackendConfig config;
        config.baseUrl = server.baseUrl();
        config.publicKey = QString::fromLatin1(testsupport::kPublicKey);
        platform::backend::BackendClient::initialize(config,
            std::make_shared<platform::http::NetworkTransport>(),
            std::make_unique<testsupport::MemorySessionStore>(std::make_shared<std::optional<QByteArray>>()));
        // The app is switched to Arabic so that "en" in the request can only come from the SMS
        // rule and not from the current language.
        app::AppState::instance().setLanguage(QStringLiteral("ar"));
        const Json answer = testsupport::waitTask(
            app::dlvNotifySms({ "0100", "0111" }, QStringLiteral("Hello"), QStringLiteral("offer")));
        // Set back before the first comparison, so a failure below does not leave the following
        // tests in Arabic.
        app::AppState::instance().setLanguage(QStringLiteral("en"));
        QCOMPARE(app::dlvBroadcastDone(answer), QStringLiteral("Broadcast sent (2)"));
        const auto requests = server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.front().path, QStringLiteral("/functions/v1/notify-sms"));
        const Json body = Json::parse(requests.front().body.toStdString());
        // Compares the whole body, so an extra or missing field fails as well. The order of the
        // keys does not matter.
        QCOMPARE(body,
            (Json { { "phones", { "0100", "0111" } }, { "message", "Hello" }, { "lang", "en" },
                { "reason", "offer" } }));
    }
};

QUILLORA_TEST(TestDeliveryScreen)
#include "test_delivery_screen.moc"
