/*
 * Checks how a task report is filed, from the input rules to the rows written. The helpers come
 * first: phone and code lengths, which answer counts as verified, and the names and types of proof
 * photos. One long test then takes the screen through the demo backend with a fake position and a
 * fake camera, submits, and reads the result back from the demo tables. The last test checks that
 * ticks do not outlive a change of checklist. Tests that enter the demo rely on the cleanup slot
 * to leave it and to drop the fakes.
 */
#include "app/app_state.h"
#include "app/config/app_config.h"
#include "app/demo/demo_store.h"
#include "app/screens/tasks/task_kit.h"
#include "app/screens/tasks/task_report_screen.h"
#include "app/utils/values.h"
#include "platform/geo/location_service.h"
#include "platform/pickers/pickers.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/screens/home/demo_backend_fixture.h"
#include "tests/support/test_registry.h"
#include "tests/support/wait_task.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using app::Json;

namespace {

// Returns a really encoded 40 by 30 picture, because taskImageType() goes by the bytes. It needs
// Qt's JPEG writer; without one, save() fails and the result stays empty.
QByteArray jpegBytes()
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray out;
    // The buffer writes into "out" through this pointer, so "out" is declared first and outlives
    // it.
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 72);
    return out;
}

// Gives an empty string when no bar is showing, so a comparison with the expected message fails
// instead of following a null pointer.
QString snackText(QWidget* w)
{
    auto* s = platform::ui::SnackBar::current(w);
    return s ? s->text() : QString();
}

} // namespace

class TestTaskReport : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // A check that fails in the middle of a test leaves the demo session open; ending it here
        // keeps the next test from starting inside it.
        if (app::AppConfig::isDemo())
            testsupport::waitTask(app::AppState::instance().exitDemo());
        testsupport::leaveDemoBackend();
        // Dropping both fakes keeps a later test from getting this one's position or its unused
        // photos.
        platform::geo::setLocationService(nullptr);
        platform::pickers::setPickers(nullptr);
    }

    // The rows fix two minimum lengths, counted after trimming: 4 characters for a code and 8 for
    // a phone. Digits are not asked for here; the screen test sends "12ab" past the length rule.
    void phoneAndCodeLengths_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<bool>("code");
        QTest::newRow("3 characters") << "123" << false << false;
        QTest::newRow("4 characters") << "1234" << false << true;
        QTest::newRow("7 characters") << "0101234" << false << true;
        // Eleven characters as typed but 7 once trimmed. Counting before trimming would let it
        // pass as a phone.
        QTest::newRow("7 inside blanks") << "  0101234  " << false << true;
        QTest::newRow("8 characters") << "01012345" << true << true;
        // Long enough for a phone as typed, yet nothing is left after trimming.
        QTest::newRow("blanks only") << "         " << false << false;
    }
    void phoneAndCodeLengths()
    {
        QFETCH(QString, typed);
        QFETCH(bool, phone);
        QFETCH(bool, code);
        QCOMPARE(app::taskPhoneAccepted(typed), phone);
        QCOMPARE(app::taskCodeAccepted(typed), code);
    }

    // The answer has to be an object whose "ok" is the boolean true. A loose conversion would also
    // take the text "true" or the number 1, and a phone would count as verified on a malformed
    // answer.
    void onlyBooleanTrueVerifies_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("verified");
        QTest::newRow("true") << R"({"ok":true})" << true;
        QTest::newRow("text true") << R"({"ok":"true"})" << false;
        QTest::newRow("text ok") << R"({"ok":"ok"})" << false;
        QTest::newRow("one") << R"({"ok":1})" << false;
        QTest::newRow("false") << R"({"ok":false})" << false;
        // A missing key is an ordinary "not verified", not an error; the same goes for the list in
        // the next row, even though an accepted object sits inside it.
        QTest::newRow("missing") << R"({"verified":true})" << false;
        QTest::newRow("a list") << R"([{"ok":true}])" << false;
    }
    void onlyBooleanTrueVerifies()
    {
        QFETCH(QString, answer);
        QFETCH(bool, verified);
        QCOMPARE(app::taskOtpVerified(Json::parse(answer.toStdString())), verified);
    }

    void proofNamesAndTypesAreMadeHere()
    {
        // The name is put together from the branch id as folder, the number and the kind of photo.
        // The name of the picked file is not among the arguments, so it cannot get in.
        QCOMPARE(app::taskProofObjectName(QStringLiteral("b-1"), 1700000000123, QStringLiteral("selfie")),
            QStringLiteral("b-1/1700000000123_selfie.jpg"));
        // An id with dots, a slash and a blank. The one slash left is the one between folder and
        // file, so an odd id cannot add folder levels.
        const QString odd = app::taskProofObjectName(QStringLiteral("../x y"), 5, QStringLiteral("outlet"));
        QVERIFY(!odd.contains(QStringLiteral("..")));
        QVERIFY(!odd.contains(QLatin1Char(' ')));
        QCOMPARE(odd.count(QLatin1Char('/')), 1);
        QCOMPARE(app::taskImageType(jpegBytes()), QByteArray("image/jpeg"));
        // The length 12 covers the eight signature bytes and four filler bytes. The escape \x89
        // ends by itself, since P is not a hex digit.
        QCOMPARE(app::taskImageType(QByteArray("\x89PNG\r\n\x1A\n....", 12)), QByteArray("image/png"));
        // Content that is not recognised as a picture gives an empty type.
        QVERIFY(app::taskImageType("<html>not a photo</html>").isEmpty());
    }

    // Goes through the whole form once. Each refusal is checked before the step that would satisfy
    // it, so the order of the blocks matters.
    void demoReportFiledWithItsSteps()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        auto location = std::make_shared<platform::geo::FakeLocationService>();
        // Eight decimals, so the stored latitude checked at the end also shows that nothing is
        // rounded on the way.
        location->position = { 30.04441234, 31.23571234 };
        platform::geo::setLocationService(location);
        auto pickers = std::make_shared<platform::pickers::FakePickers>();
        platform::pickers::setPickers(pickers);

        QWidget window;
        window.resize(700, 900);
        auto* screen = new app::TaskReportScreen(&window);
        window.show();
        // The screen starts its first load by itself; QTRY_VERIFY keeps the event loop running
        // until it is done and fails on a timeout.
        QTRY_VERIFY(!screen->loading());
        // Only active checklists are offered; every active branch.
        QCOMPARE(int(screen->lists().size()), 3);
        QCOMPARE(int(screen->branches().size()), 4);

        // A photo before a branch is refused without opening the camera.
        testsupport::waitTask(screen->_capture(QStringLiteral("selfie")));
        QCOMPARE(snackText(screen), QStringLiteral("Pick a branch first"));
        // The branch id is the folder in the photo's name, so no photo can be stored before a
        // branch is chosen.
        QVERIFY(pickers->imageCalls.isEmpty());

        const Json branch = screen->branches().front();
        screen->chooseBranch(app::rowText(branch, "id"));
        screen->chooseList(QStringLiteral("demo-list-open"));
        // Choosing a checklist reads its steps in the background, so the count is waited for and
        // not read at once.
        QTRY_COMPARE(int(screen->items().size()), 5);
        // A branch and a checklist are not enough: the code, the position and both photos are
        // still missing.
        QVERIFY(!screen->_ready());

        // The phone: 7 characters are refused, 8 are sent; a 3-digit code is refused.
        screen->phoneField()->setText(QStringLiteral(" 0101234 "));
        // The field holds nine characters, but only the 7 left after trimming count, one short of
        // the minimum.
        testsupport::waitTask(screen->_sendOtp());
        QCOMPARE(snackText(screen), QStringLiteral("Enter a valid phone number"));
        QVERIFY(!screen->codeSent());
        screen->phoneField()->setText(QStringLiteral("01012345"));
        testsupport::waitTask(screen->_sendOtp());
        QVERIFY(screen->codeSent());
        QCOMPARE(snackText(screen), QStringLiteral("Code sent by SMS to 01012345"));
        screen->codeField()->setText(QStringLiteral("123"));
        testsupport::waitTask(screen->_verifyOtp());
        QCOMPARE(snackText(screen), QStringLiteral("Enter the code from the SMS"));
        // Four characters pass the length rule, so this code is refused as wrong, with another
        // message than the three characters above.
        screen->codeField()->setText(QStringLiteral("12ab"));
        testsupport::waitTask(screen->_verifyOtp());
        QVERIFY(!screen->verified());
        QCOMPARE(snackText(screen), QStringLiteral("Wrong or expired code"));
        // The refused attempt did not use up the code that was sent: none is requested again
        // before this one is accepted.
        screen->codeField()->setText(QStringLiteral("4821"));
        testsupport::waitTask(screen->_verifyOtp());
        QVERIFY(screen->verified());
        // The phone is locked once verified; otherwise it could be changed afterwards and the
        // report would carry a number that was not checked.
        QVERIFY(!screen->phoneField()->isEnabled());

        testsupport::waitTask(screen->_captureGps());
        QVERIFY(screen->position());
        // One answer is used per photo, in this order: the first for the selfie, the second for
        // the outlet. The first name carries a path and a foreign ending, so the checks below can
        // show that neither the name nor its folders reach the address.
        pickers->answers
            = { platform::pickers::PickedFile { QStringLiteral("../../evil name.php"), jpegBytes() },
                  platform::pickers::PickedFile { QStringLiteral("front.jpg"), jpegBytes() } };
        testsupport::waitTask(screen->_capture(QStringLiteral("selfie")));
        testsupport::waitTask(screen->_capture(QStringLiteral("outlet")));
        // Both photos have to come from the camera, and the refused attempt before the branch was
        // chosen must not have added a call.
        QCOMPARE(pickers->imageCalls,
            QList<platform::pickers::ImageSource>(
                { platform::pickers::ImageSource::Camera, platform::pickers::ImageSource::Camera }));
        QVERIFY(screen->selfieUrl().startsWith(QStringLiteral("https://")));
        QVERIFY(screen->selfieUrl().contains(app::rowText(branch, "id") + QLatin1Char('/')));
        QVERIFY(!screen->selfieUrl().contains(QStringLiteral("evil")));
        // No step ticked is still a report; the checks make it ready.
        QVERIFY(screen->_ready());
        QVERIFY(screen->submitButton()->isEnabled());
        // Two of the five steps are ticked, at positions 1 and 3, which gives the items_done of 2
        // and the two done rows checked below.
        screen->setTick(app::rowText(screen->items()[1], "id"), true);
        screen->setTick(app::rowText(screen->items()[3], "id"), true);

        // The demo starts with reports of its own, so the new one shows as a difference of one,
        // not as a fixed number.
        const std::size_t before = app::DemoStore::tables().rows("task_reports").size();
        testsupport::waitTask(screen->_submit());
        QCOMPARE(snackText(screen), QStringLiteral("Report submitted ✓"));
        const auto& reports = app::DemoStore::tables().rows("task_reports");
        QCOMPARE(reports.size(), before + 1);
        // The test does not know the new report's id, so it finds the row by its photo: names made
        // by taskProofObjectName() end in "_selfie.jpg". This holds as long as no report that
        // comes with the demo has such an address.
        const QString selfie
            = app::rowText(*std::find_if(reports.begin(), reports.end(),
                            [](const Json& x) {
                                return app::rowText(x, "selfie_url").contains(QStringLiteral("_selfie.jpg"));
                            }),
                "selfie_url");
        const Json& r = *std::find_if(reports.begin(), reports.end(),
            [&](const Json& x) { return app::rowText(x, "selfie_url") == selfie; });
        QCOMPARE(app::rowText(r, "list_id"), QStringLiteral("demo-list-open"));
        // No brand is chosen on the screen; the report takes it from the branch row.
        QCOMPARE(app::rowField(r, "brand_id"), app::rowField(branch, "brand_id"));
        QCOMPARE(app::rowNumber(r, "items_total"), 5.0);
        QCOMPARE(app::rowNumber(r, "items_done"), 2.0);
        QCOMPARE(app::rowField(r, "gps_ok"), Json(true));
        QCOMPARE(app::rowField(r, "otp_verified"), Json(true));
        // With no employee behind the report the field is stored as null, not as empty text.
        QVERIFY(app::rowField(r, "employee_id").is_null());
        QCOMPARE(app::rowNumber(r, "gps_lat"), 30.04441234);
        // Each step gets a row of its own, ticked or not, so a report on 5 steps with 2 ticks
        // writes 5 rows.
        int results = 0, done = 0;
        for (const Json& it : app::DemoStore::tables().rows("task_report_items"))
            if (app::rowText(it, "report_id") == app::rowText(r, "id")) {
                ++results;
                done += app::rowFlag(it, "done") ? 1 : 0;
                QVERIFY(!app::rowText(it, "title").isEmpty());
            }
        QCOMPARE(results, 5);
        QCOMPARE(done, 2);

        // Ready for the next report: the branch and phone stay, every check goes.
        QCOMPARE(screen->branchId(), app::rowText(branch, "id"));
        QCOMPARE(screen->phoneField()->text(), QStringLiteral("01012345"));
        QVERIFY(screen->listId().isEmpty());
        // The code and the position prove one report only. If they stayed, the next report could
        // be sent on old proof.
        QVERIFY(!screen->verified() && !screen->codeSent() && !screen->position());
        QVERIFY(screen->selfieUrl().isEmpty() && screen->outletUrl().isEmpty());
        QVERIFY(!screen->submitButton()->isEnabled());
        QCOMPARE(screen->submitButton()->text(), QStringLiteral("Complete all 4 checks to submit"));
    }

    // The screen is neither shown nor placed in a window; its loads run without that.
    void switchingChecklistsDropsTheTicks()
    {
        testsupport::useDemoBackend();
        testsupport::waitTask(app::AppState::instance().enterDemo());
        app::TaskReportScreen screen;
        QTRY_VERIFY(!screen.loading());
        screen.chooseList(QStringLiteral("demo-list-open"));
        QTRY_COMPARE(int(screen.items().size()), 5);
        screen.setTick(app::rowText(screen.items()[0], "id"), true);
        screen.chooseList(QStringLiteral("demo-list-close"));
        // Waiting for "not empty" could be met by the old steps, so the title on the next line
        // confirms that the new checklist has arrived.
        QTRY_VERIFY(!screen.items().empty());
        QCOMPARE(app::rowText(screen.items()[0], "title"), QStringLiteral("Cash up and lock the safe"));
        // Two switches without a wait in between: the steps of the first may arrive late and must
        // not replace those of the second.
        screen.chooseList(QStringLiteral("demo-list-deep"));
        screen.chooseList(QStringLiteral("demo-list-open"));
        QTRY_COMPARE(int(screen.items().size()), 5);
        QCOMPARE(app::rowText(screen.items()[0], "id"), QStringLiteral("demo-list-open-1"));
        // The tick given before the switches is gone.
        screen.setTick(app::rowText(screen.items()[1], "id"), true);
        screen.chooseList(QStringLiteral("demo-list-close"));
        screen.chooseList(QStringLiteral("demo-list-open"));
        QTRY_COMPARE(int(screen.items().size()), 5);
        // A tick alone does not open the button; no branch, code, position or photo has been given
        // here.
        QVERIFY(!screen.submitButton()->isEnabled());
    }
};

QUILLORA_TEST(TestTaskReport)
#include "test_task_report.moc"
